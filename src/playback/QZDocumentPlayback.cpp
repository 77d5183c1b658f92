#include "playback/QZDocumentPlayback.h"

#include "cues/QZCue.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZShowFileElements.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "platform/MainThreadWake.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZPlaybackFeedback.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZEffectList.h"
#include "playback/QZFaderList.h"
#include "playback/QZLiveController.h"
#include "playback/QZSequenceList.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

// A cue fade ended or was stopped, so what is on stage is settled. In live
// mode the refresh that follows asks for the update script; in the other
// display modes no refresh does, though the stage changed.
void askForUpdateScriptOutsideLiveMode(QZDocumentPlayback &playback)
{
    if (!playback.document().liveMode())
        playback.runUpdateScript();
}

// A captured (marked) level of the live cue is what was set by hand: the
// fade's read-back leaves it standing, so a GO while the slot is still on
// its way keeps the level set rather than where the slot happened to be.
void keepCapturedLevels(const QZCue &live, std::vector<double> &levels, qint64 slots)
{
    const qint64 last = std::min(slots, qint64(levels.size()));
    qint64 slot = 0;
    for (const QZQChannel &record : live.channels())
        for (const QZQLevel &level : record.levels()) {
            if (slot >= last)
                return;
            if (level.mark())
                levels[size_t(slot)] = level.level();
            ++slot;
        }
}

} // namespace

QZDocumentPlayback::QZDocumentPlayback(QZCueDocument &document, std::shared_ptr<const QZPlaybackClock> clock,
                                       QZFadeBufferManager *manager)
    : m_doc(document),
      m_manager(manager),
      m_clock(clock),
      m_fadeBuffer(std::make_shared<QZFadeBuffer>(this, clock)),
      m_liveController(std::make_unique<QZLiveController>(*this, clock)),
      m_displayRefresh(std::make_unique<QZDisplayRefresh>(
          clock,
          [this] {
              // A refresh request needs a look at the display, not a pass
              // that would resend unchanged levels.
              if (auto *m = this->manager())
                  m->outputLoopNeedsDisplayLook();
          },
          [this] { return m_closing.load() || m_doc.isReverting(); })),
      m_wake(std::make_unique<MainThreadWake>([this] { reportsArrived(); }))
{
    m_displayRefresh->setAfterFullRefreshHandler([this] {
        // A refresh in live mode with no cue fading shows the levels on stage:
        // the update script follows them (after a GO, once its fade is over).
        if (m_doc.liveMode() && !liveCueIsRunning())
            runUpdateScript();
        m_liveController->updateDisplay();
    });
    m_doc.setCueDisplayNeedsUpdateHandler([this] { m_displayRefresh->cueDisplayNeedsUpdate(); });
    m_doc.setCueDisplayNeedsSimpleUpdateHandler([this] { m_displayRefresh->cueDisplayNeedsSimpleUpdate(); });
    const auto setup = document.channelsSetup();
    m_subbuffer = std::make_shared<QZCue>(&document, setup.get());
    m_isubbuffer = std::make_shared<QZCue>(&document, setup.get());
    readPreferences();
    m_doc.setFadeBuffer(m_fadeBuffer.get());
    restoreOutputState();
    m_doc.setCueActionHandler([this](const QZCueAction &action) { executeCueAction(action); });
    m_doc.setStopAllHandler([this] { stopAll(); });
    m_doc.setChannelsSetupChangedHandler([this](QZChannelsSetup *s) { setupSubBuffersWithChannelsSetup(s); });
    m_doc.setOutputNeedsUpdateHandler([] { QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate(); });
    m_doc.setSendCurrentCueHandler([this] { sendCurrentCueToDMXInterface(); });
    m_doc.setUpdateSubBufferHandler([this] { updateSubBuffer(); });
    if (auto *m = this->manager())
        m->addFadeBuffer(m_fadeBuffer);
    m_effects = std::make_unique<QZEffectList>(*this);
    m_sequences = std::make_unique<QZSequenceList>(*this);
    m_faders = std::make_unique<QZFaderList>(*this);
    // The effects' buffers read their fades back by the patch's slots: left
    // on an old layout, an effect would play on the channels that now hold
    // those slots. They follow once the cues they step through are laid out.
    m_doc.setPatchLaidOutHandler([this] { m_effects->setupWithChannelsSetup(m_doc.channelsSetup().get()); });
    m_doc.setChannelInsertedOrDeletedHandler([this](qint64 number, bool inserted) {
        m_effects->channelInsertedOrDeleted(number, inserted);
        m_sequences->channelInsertedOrDeleted(number, inserted);
    });
    m_doc.setContentChangedHandler([this] {
        if (m_effects)
            m_effects->stepCuesMayHaveChanged();
        // Every edit, undo and redo reaches the windows on the next full
        // refresh, whether or not the edit asked for one itself (a record's
        // list swap, an undo of it).
        m_doc.cueDisplayNeedsUpdate();
        // The next cue's number and times as they now stand.
        m_liveController->followShowChange();
    });
    readListsFromShowFile();
    m_doc.setSubChangedHandler([this](QZSub &sub, float level) { subChangedLevel(sub, level); });
    QZShowFileElements &elements = m_doc.fileElements();
    elements.setElementSource(QLatin1String(QZFaderList::kElement), [this] { return m_faders->xmlobject(); });
    elements.setElementSource(QLatin1String(QZEffectList::kElement), [this] { return m_effects->xmlobject(); });
    elements.setElementSource(QLatin1String(QZSequenceList::kElement), [this] { return m_sequences->xmlobject(); });
    m_doc.setShowFileReadHandler([this] { readListsFromShowFile(); });
    // The first pass lays the cue buffer out on the patch: until then the
    // buffer is empty, and subs and effects raised before any cue went out
    // would merge into nothing.
    sendCurrentCueToDMXInterface();
    // The show chose its live cue's next cue as its window loaded, before
    // this controller existed: GO reads that cue from the GO field.
    m_liveController->updateGoCueFields();
}

void QZDocumentPlayback::subChangedLevel(QZSub &sub, float level)
{
    // A sub that names an effect works as that effect's master; effects and
    // faders change on the main thread only.
    if (!isMainThread())
        return;
    if (const QString effect = sub.effectString(); !effect.isEmpty())
        m_effects->executeEFXSubmaster(effect + stringWithFormat("@%f", double(level)));
    const auto what = sub.what();
    m_faders->subChangedLevel(sub.numberString(), what ? what->string() : QString(), level);
    if (m_feedback)
        m_feedback->subChangedLevel(sub, level);
}

void QZDocumentPlayback::readListsFromShowFile()
{
    const QZShowFileElements &elements = m_doc.fileElements();
    const auto effects = elements.copyOfElementAsRead(QLatin1String(QZEffectList::kElement));
    m_effects->readFromXMLObject(effects.get());
    const auto sequences = elements.copyOfElementAsRead(QLatin1String(QZSequenceList::kElement));
    m_sequences->readFromXMLObject(sequences.get());
    const auto faders = elements.copyOfElementAsRead(QLatin1String(QZFaderList::kElement));
    m_faders->readFromXMLObject(faders.get());
}

QZDocumentPlayback::~QZDocumentPlayback()
{
    m_doc.setShowFileReadHandler(nullptr);
    m_doc.setContentChangedHandler(nullptr);
    m_doc.setChannelInsertedOrDeletedHandler(nullptr);
    m_doc.setPatchLaidOutHandler(nullptr);
    QZShowFileElements &elements = m_doc.fileElements();
    // The file keeps what the lists hold now.
    m_doc.setSubChangedHandler(nullptr);
    for (const char *name : {QZEffectList::kElement, QZSequenceList::kElement, QZFaderList::kElement}) {
        const QString key = QLatin1String(name);
        elements.setElement(key, elements.copyOfElement(key));
        elements.setElementSource(key, nullptr);
    }
    m_effects->documentWillClose();
    // The pass reads the effect list under the live-state lock; the list is
    // taken out under it and goes outside it (its buffers leave the loop,
    // which waits for the pass).
    std::unique_ptr<QZEffectList> effects;
    {
        std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
        effects = std::move(m_effects);
    }
    effects.reset();
    m_sequences.reset();
    m_faders.reset();
    setClosing(true);
    m_doc.setCueActionHandler(nullptr);
    m_doc.setStopAllHandler(nullptr);
    m_doc.setChannelsSetupChangedHandler(nullptr);
    m_doc.setOutputNeedsUpdateHandler(nullptr);
    m_doc.setSendCurrentCueHandler(nullptr);
    m_doc.setUpdateSubBufferHandler(nullptr);
    m_doc.setCueDisplayNeedsUpdateHandler(nullptr);
    m_doc.setCueDisplayNeedsSimpleUpdateHandler(nullptr);
    m_doc.setFadeBuffer(nullptr);
}

void QZDocumentPlayback::updateSequencesWindow()
{
    if (m_sequences)
        m_sequences->updateSequencesInterface();
}

QZFadeBufferManager *QZDocumentPlayback::manager() const
{
    return m_manager ? m_manager : QZFadeBufferManager::sharedFadeBufferManager();
}

void QZDocumentPlayback::setClosing(bool closing)
{
    const bool was = m_closing.exchange(closing);
    if (closing && !was) {
        // The manager's removal waits for a pass that still holds this owner.
        m_fadeBuffer->stopFade();
        if (auto *m = manager())
            m->removeFadeBuffer(m_fadeBuffer.get());
        m_fadeBuffer->setOwner(nullptr);
        m_fadeBuffer->setChannelsSetup(nullptr);
    }
}

QZSubList *QZDocumentPlayback::subList() const
{
    return dynamic_cast<QZSubList *>(m_doc.subs().get());
}

void QZDocumentPlayback::restoreOutputState()
{
    const QString state = m_doc.takeOutputStateToRestore();
    if (state.isNull())
        return;
    m_fadeBuffer->setBufferStateWithString(state);
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    if (const auto &liveCue = m_doc.liveCue())
        liveCue->readLevelsFromArrayInitialIndexMaxlength(m_fadeBuffer->cueBuffer(), 0,
                                                          m_fadeBuffer->dmxArraySize());
}

void QZDocumentPlayback::setupSubBuffersWithChannelsSetup(QZChannelsSetup *setup)
{
    m_subbuffer->setupWithQZChannelsSetup(setup);
    m_isubbuffer->setupWithQZChannelsSetup(setup);
}

void QZDocumentPlayback::readPreferences()
{
    const CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    m_sendAsChannels.store(defaults.boolForKey(QStringLiteral("senddmx_as_channels")));
    m_markOverSub.store(defaults.boolForKey(QStringLiteral("mark_over_sub")));
    m_allowQuickActions = defaults.boolForKey(QStringLiteral("allow_quickmode_actions"));
    m_diagnostics = defaults.boolForKey(QStringLiteral("osc_diagnostic_messages"));
}

void QZDocumentPlayback::wakeOutputLoop()
{
    if (auto *m = manager())
        m->outputLoopNeedsUpdate();
}

void QZDocumentPlayback::outputsPrepareForFade()
{
    if (auto *m = manager()) {
        const auto outputs = m->interfacesForDMXOutput();
        for (const auto &out : *outputs)
            out->prepareForFade();
    }
}

void QZDocumentPlayback::outputsFadeFinished()
{
    if (auto *m = manager()) {
        const auto outputs = m->interfacesForDMXOutput();
        for (const auto &out : *outputs)
            out->fadeFinished();
    }
}

// ---- starting fades ----

void QZDocumentPlayback::startFadeToCueNumberAllowFollowManual(float number, bool allowFollow, bool manual)
{
    m_followenabled = allowFollow;
    auto cue = m_doc.cues()->existingCueForCueNumber(number);
    if (!cue)
        return;
    startFadeToQZCueStopIfFadingManual(cue, true, manual);
}

void QZDocumentPlayback::startFadeToSubNumberAllowFollowManual(float number, bool allowFollow, bool manual)
{
    m_followenabled = allowFollow;
    QZSubList *subs = subList();
    auto sub = subs ? subs->existingCueForCueNumber(number) : nullptr;
    if (!sub)
        return;
    startFadeToQZCueStopIfFadingManual(sub, true, manual);
}

void QZDocumentPlayback::requestGo()
{
    if (m_startDepth > 0) {
        m_goRequested = true;
        return;
    }
    m_liveController->cueStartActionGo();
}

void QZDocumentPlayback::startFadeToQZCueStopIfFadingManual(const std::shared_ptr<QZCue> &cue, bool stopIfFading,
                                                            bool manual)
{
    const bool outermost = m_startDepth == 0;
    // The new look goes out once its record is in place (or a moment later
    // at most), so a crash right after the GO never brings back the look
    // from before it.
    if (outermost && m_fadeStartObserver)
        if (QZFadeBufferManager *output = manager())
            m_recordHold = output->holdUntilRecorded();
    ++m_startDepth;
    // A chain of GOs that comes back to a cue without a fade in between ends
    // there instead of running for ever.
    if (cue && !m_chain.insert(cue.get()).second) {
        CTLog::reportStatusLevel(
            QStringLiteral("Cue %1 started again by its own actions; chain stopped").arg(cue->numberString()), StatusLevelError);
        m_liveController->setLiveCueTime(std::nullopt);
        m_liveController->setLiveCueTimeIsQuick(false);
    } else {
        startFadeBody(cue, stopIfFading, manual);
    }
    --m_startDepth;
    if (!outermost)
        return;
    // GOs asked for during the start run now, one after another, without the
    // double-GO guard (they are part of the GO that started them).
    while (m_goRequested) {
        m_goRequested = false;
        ++m_startDepth;
        m_liveController->cueStartActionGo();
        --m_startDepth;
    }
    m_chain.clear();
    if (m_fadeStartObserver)
        m_fadeStartObserver();
    m_recordHold.reset();
}

void QZDocumentPlayback::startFadeBody(const std::shared_ptr<QZCue> &cue, bool stopIfFading, bool manual)
{
    QZLiveCue &live = *m_doc.liveCue();
    QZLiveController &controller = *m_liveController;
    auto finish = [&] {
        controller.setLiveCueTime(std::nullopt);
        controller.setLiveCueTimeIsQuick(false);
    };

    if (cue && cue->actionsOnly()) {
        // A next cue its actions stage (a cue start, a GO-field action) is
        // what the GO they ask for runs, not the cue after this one.
        const quint64 stagedBefore = m_nextCueStagings;
        cue->executeActions();
        const std::shared_ptr<QZCue> stagedByActions = m_nextCueStagings != stagedBefore ? live.nextCue() : nullptr;
        const std::shared_ptr<QZCue> previous = live.currentCue();
        setLiveCueCurrentCue(cue);
        if (live.isRunning()) {
            if (previous && previous->followon() != -1)
                fadeHasEnded(cue->number(), m_fadeBuffer->generation());
            else
                setLiveCueCurrentCue(previous);
        }
        if (cue->followon() == 0) {
            {
                std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
                live.setIsRunning(false);
            }
            requestGo();
        }
        if (stagedByActions)
            setLiveCueNextCue(stagedByActions);
        updateAuxWindowsForRunningCue();
        finish();
        return;
    }

    if (stopIfFading && live.isRunning()) {
        m_interruptedcue = m_fadeBuffer->fadeCueNumber();
        {
            std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
            live.setIsRunning(false);
        }
        m_fadeBuffer->stopFade();
        controller.terminateManualFade();
    }
    outputsPrepareForFade();
    if (!cue) {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        live.setIsRunning(false);
        finish();
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        live.setIsRunning(true);
    }
    if (!std::dynamic_pointer_cast<QZSub>(cue)) {
        setLiveCueCurrentCue(cue);
        updateAuxWindowsForRunningCue();
    }

    // The cue goes out with what it plays (tracked, with its group presets),
    // however it was started; the stored cue stays as it is.
    // Its levels refer to its copy's parts, so the fade times them by those.
    const auto played = m_doc.trackedLevels().playedCue(*cue);
    QZFadeBuffer::ChannelLevelRefs refs;
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        refs = played->allChannelLevelsUnlessMarkedInCue(&live);
    }
    auto setup = m_sendAsChannels.load() ? nullptr : m_doc.channelsSetup();
    if (controller.liveCueTime()) {
        m_fadeBuffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(
            refs, *controller.liveCueTime(), cue->number(), nullptr, std::move(setup));
    } else {
        const QZFadeBuffer::Parts parts = played->parts();
        // A follow-on time ends a fade early so that the cue after it takes
        // over; a fade that starts no follow (Back, a stop before) runs to its end.
        QZCueTime time = cue->cuetime();
        if (!m_followenabled)
            time.setFollowon(-1);
        m_fadeBuffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(refs, time, cue->number(), &parts,
                                                                                 std::move(setup));
    }
    if (manual) {
        m_fadeBuffer->startManualFade();
    } else {
        // A follow-on is timed from when it was due, however late the main
        // thread got to it, so a chain of follow-ons keeps its times.
        if (std::exchange(m_startingFollowOn, false))
            m_fadeBuffer->startFadeDueAt(m_followOnDue);
        else
            m_fadeBuffer->startFade();
        if (m_diagnostics)
            CTLog::log(stringWithFormat("fade to cue %f started ", double(cue->number())) +
                       QDateTime::currentDateTime().toString(Qt::ISODate));
    }
    const bool quick = controller.quickmode() || controller.liveCueTimeIsQuick();
    if (!quick || m_allowQuickActions)
        cue->executeActions();
    finish();
}

void QZDocumentPlayback::convertToManualFade()
{
    if (!m_doc.liveCue()->isRunning())
        return;
    m_fadeBuffer->convertToManualFade();
    m_liveController->convertToManualWithPercentage(m_fadeBuffer->upFadePercentage());
}

// ---- reports from the fade buffer ----

void QZDocumentPlayback::fadeHasStarted()
{
    m_interruptedcue = 0;
}

void QZDocumentPlayback::fadeHasEnded(float cueNumber, quint64 generation)
{
    m_endNumber.store(cueNumber);
    m_endGeneration.store(generation);
    m_endPending.store(true);
    m_wake->signal();
}

void QZDocumentPlayback::updateFadeProgress()
{
    // The fade moved the buffer's cue levels on: the live cue is behind them
    // until the main thread has read them back.
    m_liveCueBehind.store(true);
    const bool wasPending = m_progressPending.exchange(true);
    if (m_progressPace.stepReported(m_clock->now(), wasPending, moreFadeStepsFollow()))
        m_wake->signal();
}

bool QZDocumentPlayback::moreFadeStepsFollow() const
{
    return m_fadeBuffer->autoFading() && !m_fadeBuffer->holding();
}

void QZDocumentPlayback::flushHeldProgress()
{
    if (!m_progressPace.holding())
        return;
    if (m_progressPace.flushHeld(m_clock->now(), m_progressPending.load(), moreFadeStepsFollow()))
        m_wake->signal();
}

void QZDocumentPlayback::fadeHasStopped()
{
    doFadeHasStopped();
}

void QZDocumentPlayback::doFadeHasStopped()
{
    // What the stopped fade reached stays on stage; the cue no longer runs.
    if (m_doc.liveCue()->isRunning()) {
        outputsFadeFinished();
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        m_doc.liveCue()->setIsRunning(false);
    }
    updateAuxWindowsForRunningCue();
    displayChanged();
    askForUpdateScriptOutsideLiveMode(*this);
    fadeOver();
}

void QZDocumentPlayback::reportsArrived()
{
    if (m_progressPending.load())
        fadeProgress();
    if (m_endPending.exchange(false)) {
        m_fadeEndingNumber = m_endNumber.load();
        doFadeHasEnded();
    }
    if (m_displayPending.exchange(false))
        displayChanged();
    if (m_effectProgressPending.exchange(false)) {
        // An effect stepping: in live mode the display follows, and the
        // update script while a manual fade is being pulled; outside live
        // mode the script follows whenever no timed cue fade runs.
        const bool manual = m_fadeBuffer->inManualMode();
        if (m_doc.liveMode()) {
            displayChanged();
            if (manual)
                runUpdateScript();
        } else if (!m_doc.liveCue()->isRunning() || manual) {
            runUpdateScript();
        }
    }
    if (m_liveChannelsPending.exchange(false))
        liveChannelsChanged();
    if (m_goWrittenPending.exchange(false))
        m_goTrace.reportWritten();
}

void QZDocumentPlayback::doFadeHasEnded()
{
    m_liveController->setFollowCountdownString(QStringLiteral(""));
    if (m_feedback)
        m_feedback->fadeEnded();
    setSubsFadeMode(0);
    QZLiveCue &live = *m_doc.liveCue();
    if (m_closing.load() || m_doc.isReverting()) {
        outputsFadeFinished();
        live.setIsRunning(false);
        return;
    }
    const float n = m_fadeEndingNumber;
    m_fadeEndingNumber = 0;
    // The end of any fade but the buffer's latest is stale: a GO has started
    // another since, and that one reports its own end.
    if (m_endGeneration.load() != m_fadeBuffer->generation())
        return;
    if (!liveCueIsRunning())
        return;
    if (m_interruptedcue != 0 && QZCueTime::cueNumberMatchesNumber(n, m_interruptedcue)) {
        m_interruptedcue = 0;
        return;
    }
    m_followenabled = m_followenabled && !m_liveController->stopped();
    const bool follow = m_followenabled && !m_liveController->quickmode();
    const std::shared_ptr<QZCue> current = live.currentCue();
    if (follow && current && current->followon() >= 0) {
        if (!QZCueTime::cueNumberMatchesNumber(current->number(), n))
            return;
        m_startingFollowOn = true;
        m_followOnDue = m_fadeBuffer->endDueTime();
        startFadeToQZCueStopIfFadingManual(m_doc.cues()->nextCueLinkFx(current.get(), true, true), false, false);
        m_startingFollowOn = false;
        return;
    }
    outputsFadeFinished();
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        live.setIsRunning(false);
    }
    updateAuxWindowsForRunningCue();
    displayChanged();
    askForUpdateScriptOutsideLiveMode(*this);
    m_interruptedcue = 0;
    fadeOver();
}

void QZDocumentPlayback::fadeProgress()
{
    if (m_closing.load() || m_doc.isReverting()) {
        m_liveCueBehind.store(false);
        return;
    }
    m_progressPending.store(false);
    readBackFadeLevels();
    m_liveController->setFollowCountdownString(m_fadeBuffer->followCountdownString());
    m_liveController->setRunningFadeString(m_fadeBuffer->fadeProgressString());
    // The channel display shows the live cue: its redraw follows the fade at
    // the throttled rate, drawn with the progress texts when it is due.
    if (m_doc.liveMode())
        m_displayRefresh->redrawFromMainThread();
    const float saved = m_subsFadeLevel;
    if (m_subsFadeMode == 1)
        setSubsMasterLevel(float(m_fadeBuffer->upFadePercentage() * (1 - saved) + saved));
    else if (m_subsFadeMode == 2)
        setSubsMasterLevel(float(saved - m_fadeBuffer->downFadePercentage() * saved));
    // The update script follows a fade step by step only when allowed.
    if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("allow_fade2run_script")))
        runUpdateScript();
    reportLiveChannels();
    if (m_feedback)
        m_feedback->fadeProgressChanged(m_fadeBuffer->upFadePercentage(), m_fadeBuffer->downFadePercentage());
    const auto &config = m_doc.currentDisplayConfig();
    if (!config || !config->disableCueListProgress())
        setCueListFadePercentage(m_fadeBuffer->compositeFadePercentage());
    followFadeSteps();
}

void QZDocumentPlayback::readBackFadeLevels()
{
    // Read back under the live-state lock, so the output thread never
    // resends the live cue between this read and the live cue taking it.
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    m_liveCueBehind.store(false);
    {
        std::lock_guard<std::mutex> guard(m_fadeBuffer->bufferLock());
        const auto levels = m_fadeBuffer->cueBuffer();
        m_levelCopy.assign(levels.begin(), levels.end());
    }
    keepCapturedLevels(*m_doc.liveCue(), m_levelCopy, m_fadeBuffer->dmxArraySize());
    m_doc.liveCue()->readLevelsFromArrayInitialIndexMaxlength(m_levelCopy, 0, m_fadeBuffer->dmxArraySize());
}

void QZDocumentPlayback::catchUpWithOutput()
{
    if (m_closing.load() || m_doc.isReverting())
        return;
    // A cue that runs while its fade no longer does ended on the output
    // thread a moment ago: its last step may not be told here yet.
    const bool endedUntold = m_doc.liveCue()->isRunning() && !m_fadeBuffer->fading();
    if (m_liveCueBehind.load() || endedUntold)
        readBackFadeLevels();
}

void QZDocumentPlayback::fadeOver()
{
    if (m_fadeOverObserver)
        m_fadeOverObserver();
}

void QZDocumentPlayback::followFadeSteps()
{
    using Follower = QZFadeProgressPace::Follower;
    const bool everyStep = m_subsFadeMode != 0 || !m_windowsSeen ||
                           (m_feedback && m_feedback->followsEveryFadeStep()) ||
                           CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("allow_fade2run_script"));
    m_progressPace.setFollower(everyStep ? Follower::EveryStep : m_windowsSeen() ? Follower::Window : Follower::Nobody);
}

bool QZDocumentPlayback::liveCueIsRunning() const
{
    return m_doc.liveCue()->isRunning() && !m_liveController->holding();
}

void QZDocumentPlayback::setCueForFade(const std::shared_ptr<QZCue> &cue)
{
    setLiveCueNextCue(cue);
}

bool QZDocumentPlayback::goToCue(const QString &description)
{
    const auto list = m_doc.currentCueList();
    const auto cue = list ? list->cueForDescriptionString(description) : nullptr;
    if (!cue)
        return false;
    if (m_doc.liveMode())
        setCueForFade(cue);
    m_doc.setCurrentCueAndUpdate(cue);
    return true;
}

void QZDocumentPlayback::setCueSheetSelectedCueAndGo(const std::shared_ptr<QZCue> &cue, bool go, bool cueSheetIsMain)
{
    // In cue display a pick chooses the cue to edit; the live side's next
    // cue stays what GO was going to run.
    if (m_doc.displayMode() == 0 && !m_doc.liveMode()) {
        m_doc.setCurrentCueAndUpdate(cue);
        return;
    }
    // In quick mode a pick in the cue sheet is itself the GO, when the sheet
    // is where the operator works.
    const bool fire = m_doc.liveMode() && m_liveController->quickmode() ? cueSheetIsMain : go;
    if (m_doc.liveMode() || fire)
        setCueForFade(cue);
    m_doc.setCurrentQZCue(cue);
    if (fire)
        m_liveController->go();
}

void QZDocumentPlayback::cueSheetSettingSelectedCueByOption()
{
    m_liveController->setTempDisableQuickFlag();
}

void QZDocumentPlayback::setLiveCueCurrentCue(const std::shared_ptr<QZCue> &cue)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        m_doc.liveCue()->setCurrentQZCue(cue);
    }
    m_liveController->followCueOnStage(true);
    m_liveController->updateGoCueFields();
    m_doc.announceCurrentEntry();
}

bool QZDocumentPlayback::setLiveCueNextCue(const std::shared_ptr<QZCue> &cue)
{
    // The go field's refresh can come back here; the outer call finishes the work.
    if (m_settingLiveCueNextCue)
        return true;
    if (!cue || m_doc.cues()->indexOfCue(cue.get()) == QZCue::kNotFound)
        return false;
    stageLiveCueNextCue(cue);
    return true;
}

void QZDocumentPlayback::putBackLiveCueNextCue(const std::shared_ptr<QZCue> &cue)
{
    if (cue)
        setLiveCueNextCue(cue);
    else if (!m_settingLiveCueNextCue && m_doc.liveCue()->nextCue())
        stageLiveCueNextCue(nullptr);
}

void QZDocumentPlayback::stageLiveCueNextCue(const std::shared_ptr<QZCue> &cue)
{
    ++m_nextCueStagings;
    m_settingLiveCueNextCue = true;
    // Live, the inspector edits the next cue: what is typed for it goes into it first.
    if (m_doc.liveMode())
        m_doc.commitPendingEdits();
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        m_doc.liveCue()->setNextCue(cue);
    }
    m_liveController->updateGoCueFields();
    m_doc.announceCurrentEntry();
    if (m_doc.liveMode())
        displayChanged();
    m_settingLiveCueNextCue = false;
}

bool QZDocumentPlayback::setLiveCueNextCueWithNumberString(const QString &number)
{
    return setLiveCueNextCue(m_doc.cues()->existingCueForNumberString(number));
}

void QZDocumentPlayback::setLiveCueCurrentAndNextCue(const std::shared_ptr<QZCue> &cue)
{
    if (m_doc.liveMode())
        m_doc.commitPendingEdits();
    {
        std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
        m_doc.liveCue()->setCurrentCue(cue);
        m_doc.liveCue()->setNextCue(cue);
    }
    m_liveController->updateGoCueFields();
    m_doc.announceCurrentEntry();
    if (m_doc.liveMode())
        displayChanged();
}

void QZDocumentPlayback::updateLiveCueCurrentCuePresets()
{
    const auto *groups = dynamic_cast<const QZGroupList *>(m_doc.groups().get());
    if (!m_doc.liveMode() || !groups)
        return;
    // Reads the live cue, which the output thread writes (subs setting levels live).
    std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
    m_doc.liveCue()->updateCurrentCuePresets(*groups);
}

// ---- GO, Hold, Back, Stop and quick mode from the show ----

void QZDocumentPlayback::go()
{
    m_liveController->go();
}

void QZDocumentPlayback::hold()
{
    m_liveController->hold();
}

void QZDocumentPlayback::toggleHold()
{
    m_liveController->toggleHold();
}

void QZDocumentPlayback::back()
{
    m_liveController->back();
}

void QZDocumentPlayback::stop()
{
    m_liveController->stop();
}

void QZDocumentPlayback::toggleQuickmode()
{
    m_liveController->toggleQuickmode();
    m_liveController->updateGoCueFields();
}

void QZDocumentPlayback::updateAuxWindowsForRunningCue()
{
    const QZLiveCue &live = *m_doc.liveCue();
    const std::shared_ptr<QZCue> current = live.currentCue();
    if (live.isRunning()) {
        m_liveController->setRunningCue(current);
        if (current)
            selectInCueTables(m_doc.cues()->existingCueForCueNumber(current->number()));
    } else {
        m_liveController->setRunningCue(nullptr);
        // Between fades the lists mark the cue GO runs.
        selectInCueTables(m_doc.nextCue());
        setCueListFadePercentage(0);
    }
}

void QZDocumentPlayback::selectInCueTables(const std::shared_ptr<QZCue> &cue)
{
    if (cue && m_cueTables.selectCueWithNumber)
        m_cueTables.selectCueWithNumber(cue->number());
}

void QZDocumentPlayback::setCueListFadePercentage(double fraction)
{
    m_cueListFadePercentage = fraction;
    if (m_cueTables.setCueFadePercentage)
        m_cueTables.setCueFadePercentage(fraction);
}

void QZDocumentPlayback::stopAll()
{
    m_liveController->stop();
    stopAllButCue();
}

void QZDocumentPlayback::stopAllButCue()
{
    // Stopped effects hold their last look; stopping all takes them off stage.
    m_effects->stopAllEffects();
    m_effects->clearAllEffects();
    m_sequences->stopAllSequences();
}

// ---- masters and subs ----

float QZDocumentPlayback::masterLevel() const
{
    return m_fadeBuffer->masterLevel();
}

float QZDocumentPlayback::cueMasterLevel() const
{
    return m_fadeBuffer->cueMasterLevel();
}

float QZDocumentPlayback::subsMasterLevel() const
{
    return m_fadeBuffer->subsMasterLevel();
}

void QZDocumentPlayback::setMasterLevel(float level)
{
    m_fadeBuffer->setMasterLevel(level);
    updateSubBuffer();
    m_liveController->setMasterLevel(level);
    m_faders->masterChangedLevel(QStringLiteral("m"), level * 100.0);
    if (m_feedback && isMainThread())
        m_feedback->masterChanged(level);
}

void QZDocumentPlayback::setCueMasterLevel(float level)
{
    m_fadeBuffer->setCueMasterLevel(level);
    m_liveController->updateCueMasterFaderWith(level);
    updateSubBuffer();
    m_faders->masterChangedLevel(QStringLiteral("qm"), level * 100.0);
}

void QZDocumentPlayback::setSubsMasterLevel(float level)
{
    m_fadeBuffer->setSubsMasterLevel(level);
    m_liveController->updateSubsMasterFaderWith(level);
    updateSubBuffer();
    m_faders->masterChangedLevel(QStringLiteral("sm"), level * 100.0);
}

void QZDocumentPlayback::setSubMasterLevel(QZSub &sub, float level)
{
    sub.setMasterLevel(level);
    m_doc.subChangedLevel(sub, level);
    updateSubBuffer();
}

void QZDocumentPlayback::setSubForStringMasterLevel(const QString &name, float level)
{
    // A sub is named by its "what" text first, then by its number.
    if (auto sub = std::dynamic_pointer_cast<QZSub>(m_doc.subForSubName(name))) {
        if (sub->masterLevel() != level)
            setSubMasterLevel(*sub, level);
    } else if (name == QLatin1String("sm")) {
        setSubsMasterLevel(level / 100);
    } else if (name == QLatin1String("qm")) {
        setCueMasterLevel(level / 100);
    } else if (name == QLatin1String("m")) {
        m_fadeBuffer->setMasterLevel(level / 100);
        updateSubBuffer();
        m_liveController->updateMasterFaderIfNeeded();
    }
}

void QZDocumentPlayback::manualFaderChanged(float level)
{
    if (m_feedback)
        m_feedback->manualChanged(level);
}

double QZDocumentPlayback::combinedLiveLevelForChannelSubindex(qint64 channel, qint64 subindex) const
{
    std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
    const QZLiveCue &live = *m_doc.liveCue();
    const double l = live.levelForChannelSubindex(channel, subindex);
    const double g = std::clamp(double(masterLevel()), 0.0, 1.0);
    if (m_markOverSub.load() && live.markForChannelSubindex(channel, subindex))
        return g * l;
    return g * std::max(m_subbuffer->levelForChannelSubindex(channel, subindex), l);
}

void QZDocumentPlayback::setSubBuffer(std::shared_ptr<QZCue> cue)
{
    std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
    m_subbuffer = std::move(cue);
}

void QZDocumentPlayback::setInhibitiveSubBuffer(std::shared_ptr<QZCue> cue)
{
    std::lock_guard<std::recursive_mutex> guard(m_doc.liveStateLock());
    m_isubbuffer = std::move(cue);
}

void QZDocumentPlayback::synchAllSubsAndMasters(bool fromNotification)
{
    if (m_feedback && m_feedback->synchRemoteSurfaces(fromNotification))
        return;
    // Without an OSC sender there is no remote surface to bring in line: a
    // direct call still refreshes the live channels and the sub buffer.
    if (!fromNotification) {
        liveChannelsChanged();
        updateSubBuffer();
    }
}

void QZDocumentPlayback::updateSubBufferForFadeProgress()
{
    updateSubBuffer();
    // The display mode is the main thread's: it decides there.
    if (!m_effectProgressPending.exchange(true))
        m_wake->signal();
}

void QZDocumentPlayback::setSubsFadeMode(int mode)
{
    m_subsFadeMode = mode;
    if (mode != 0)
        m_subsFadeLevel = subsMasterLevel();
    followFadeSteps();
}

void QZDocumentPlayback::clearAllSubmasters()
{
    if (QZSubList *subs = subList())
        subs->clearMasterLevels();
    updateSubBuffer();
    // The surfaces' sub faders go down with them.
    synchAllSubsAndMasters();
    setSubsMasterLevel(1.0f);
}

void QZDocumentPlayback::stageChanged(bool atOnce)
{
    if (m_stageChangeObserver && isMainThread())
        m_stageChangeObserver(atOnce);
}

void QZDocumentPlayback::sendCurrentCueToDMXInterface()
{
    stageChanged();
    if (m_fadeBuffer->autoFading())
        return;
    m_currentCueWantsSent.store(true);
    wakeOutputLoop();
}

void QZDocumentPlayback::updateSubBuffer()
{
    if (m_closing.load() || m_doc.isReverting())
        return;
    stageChanged();
    m_subbufferNeedsUpdate.store(true);
    wakeOutputLoop();
}

void QZDocumentPlayback::liveChannelsChanged()
{
    reportLiveChannels();
    runUpdateScript();
}

void QZDocumentPlayback::reportLiveChannels()
{
    ++m_liveChannelReports;
    if (m_feedback)
        m_feedback->liveChannelsChanged();
}

void QZDocumentPlayback::runUpdateScript()
{
    if (m_feedback)
        m_feedback->runUpdateScript();
}

void QZDocumentPlayback::runUpdateScriptImmediately()
{
    if (m_feedback)
        m_feedback->runUpdateScriptImmediately();
}

// ---- output thread ----

void QZDocumentPlayback::setFadeBufferChannelsSetup()
{
    m_fadeBuffer->setChannelsSetup(m_sendAsChannels.load() ? nullptr : m_doc.channelsSetup());
}

bool QZDocumentPlayback::updateFadeBufferWithCurrentCueIfNeeded()
{
    if (!m_currentCueWantsSent.load() || m_closing.load() || m_doc.isReverting())
        return false;
    // Blocking: the main thread holds the lock only for single short edits,
    // so the pass waits microseconds at most and never skips its turn.
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    // A fade's last levels not yet read back into the live cue would be undone
    // by sending the live cue now: the send waits for the read-back.
    if (m_liveCueBehind.load())
        return true;
    m_currentCueWantsSent.store(false);
    const std::shared_ptr<QZLiveCue> &liveCue = m_doc.liveCue();
    // What is laid out here is mixed and written in this same pass, so no
    // further pass is asked for: it would only resend the same levels and
    // hold the next change back by a period.
    if (liveCue && !m_fadeBuffer->fading())
        m_fadeBuffer->updateCueBufferWithCue(*liveCue);
    if (liveCue && !liveCue->isRunning())
        m_displayPending.store(true);
    m_liveChannelsPending.store(true);
    m_wake->signal();
    return false;
}

bool QZDocumentPlayback::updateFadeBufferWithSubbufferCueIfNeeded()
{
    if (!m_subbufferNeedsUpdate.load() || m_closing.load() || m_doc.isReverting())
        return false;
    std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
    m_subbufferNeedsUpdate.store(false);
    m_subbuffer->clearLevelsForSubindex(-2);
    m_isubbuffer->clearLevelsForSubindex(-3);
    QZLiveCue *liveCue = m_doc.liveCue().get();
    if (QZSubList *subs = subList())
        subs->updateSubBufferCueInhibitBufferCueLiveCueMaster(*m_subbuffer, *m_isubbuffer, liveCue,
                                                              m_fadeBuffer->subsMasterLevel());
    if (m_effects)
        m_effects->updateSubBufferCue(*m_subbuffer, liveCue);
    m_fadeBuffer->updateSubBufferWithCueInhibitiveUnlessMarkedInCue(*m_subbuffer, *m_isubbuffer,
                                                                    m_markOverSub.load() ? liveCue : nullptr);
    if (liveCue && !liveCue->isRunning()) {
        m_displayPending.store(true);
        m_wake->signal();
    }
    // Mixed and written in this same pass, as above.
    return false;
}

void QZDocumentPlayback::levelsWritten(quint64 pass)
{
    if (m_goTrace.levelsWritten(m_fadeBuffer->computedGeneration(), pass, m_clock->now())
        && !m_goWrittenPending.exchange(true))
        m_wake->signal();
}

bool QZDocumentPlayback::updateDisplayOnOutputLoop()
{
    flushHeldProgress();
    return m_displayRefresh->updateDisplayOnOutputLoop();
}

void QZDocumentPlayback::displayChanged()
{
    ++m_displayRefreshes;
    m_displayRefresh->cueDisplayNeedsUpdate();
}

// ---- cue actions ----

void QZDocumentPlayback::setEffectCounter(int count)
{
    m_effectCounter = count;
    // A cue's link-while action reads the counter through its document.
    m_doc.setRunningEffects(count);
}

void QZDocumentPlayback::executeCueAction(const QZCueAction &action)
{
    const QString &parameter = action.parameter();
    switch (action.actionType()) {
    case QZCueAction::kCueStartAction:
        if (setLiveCueNextCueWithNumberString(parameter))
            requestGo();
        return;
    case QZCueAction::kSubsFadeUpAction: setSubsFadeMode(1); return;
    case QZCueAction::kSubsFadeDownAction: setSubsFadeMode(2); return;
    case QZCueAction::kClearSubsAction: clearAllSubmasters(); return;
    case QZCueAction::kStopAllAction: stopAllButCue(); return;
    case QZCueAction::kCounterSetAction: setEffectCounter(intValue(parameter)); return;
    case QZCueAction::kCounterIfSetAction:
        if (m_effectCounter < 1)
            setEffectCounter(intValue(parameter));
        return;
    case QZCueAction::kLinkWhileAction: setEffectCounter(m_effectCounter - 1); return;
    case QZCueAction::kCounterNextAction:
        if (!m_liveController->setStagedCueForGo(floatValue(parameter)))
            CTLog::log(QStringLiteral("fx:next %1: there is no such cue; the next cue stays").arg(parameter));
        return;
    case QZCueAction::kGoFieldAction: setLiveCueNextCueWithNumberString(parameter); return;
    case QZCueAction::kEFXStartAction: m_effects->executeEFXStart(parameter); return;
    case QZCueAction::kEFXStopAction: m_effects->executeEFXStop(parameter); return;
    case QZCueAction::kEFXStepAction: m_effects->executeEFXStep(parameter); return;
    case QZCueAction::kEFXClearAction: m_effects->executeEFXClear(parameter); return;
    case QZCueAction::kEFXMasterAction: m_effects->executeEFXMaster(parameter); return;
    case QZCueAction::kEFXRateAction: m_effects->executeEFXRate(parameter); return;
    case QZCueAction::kSEQStartAction: m_sequences->executeSEQStart(parameter); return;
    case QZCueAction::kSEQStopAction: m_sequences->executeSEQStop(parameter); return;
    default:
        if (m_externalActions)
            m_externalActions(action);
        return;
    }
}

} // namespace tessaline
