/*
 * Turns GO, Back, Stop, Hold and fader moves into calls on a document's playback, and keeps the
 * texts, colours and slider values a live window shows. A GO first passes goIsRefused(); doGo() or
 * directgo() then picks the cue through numberToGo(), starts the fade and hands the answer to the
 * GO trace. Reports of a cue starting or finishing come in through setRunningCue(), which also
 * feeds the stack that back() pops. Fader levels can also arrive through atomics and a main-thread
 * wake, which refreshFaders() collects. The rest of the display state is plain fields, with
 * changed() called after an update so that the window redraws.
 */
#include "playback/QZLiveController.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZCueTime.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "platform/MainThreadWake.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZGoTrace.h"
#include "playback/QZOutputReadiness.h"
#include "playback/QZPlaybackFeedback.h"

#include <mutex>

namespace tessaline {

namespace {

// Tells the show's remote surfaces, when it has any.
template <typename Tell>
void tellFeedback(QZDocumentPlayback &playback, Tell tell)
{
    // A show without remote surfaces has no feedback object; the lambda is then not run at all.
    if (QZPlaybackFeedback *feedback = playback.feedback())
        tell(*feedback);
}

} // namespace

// A null clock falls back to the steady clock, so the guards can read m_clock without a check. The
// wake is bound to refreshFaders(), the one place where flagged fader changes are picked up.
QZLiveController::QZLiveController(QZDocumentPlayback &playback, std::shared_ptr<const QZPlaybackClock> clock)
    : m_playback(playback),
      m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock()),
      m_wake(std::make_unique<MainThreadWake>([this] { refreshFaders(); }))
{
    m_secondFaderMode = int(CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("live_second_fader_mode")));
    // The fields follow the next cue wherever it moves, whoever moved it.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification),
        static_cast<const QZCueDocument *>(&playback.document()), [this](const CTNotification &) {
            // Settles the cue shown as on stage first. With false it steps in only when the shown
            // number no longer names a cue, for example after a renumbering.
            followCueOnStage(false);
            updateGoCueFields();
        });
}

QZLiveController::~QZLiveController()
{
    // The observer's lambda holds this, so it has to be gone before the members it uses are.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZLiveController::windowDidBecomeKey()
{
    // The keys and guard intervals are cached here, so a changed preference takes effect the next
    // time the window becomes key, not at once.
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    m_goKey = int(d.integerForKey(QStringLiteral("live_go_key_code")));
    m_stopKey = int(d.integerForKey(QStringLiteral("live_stop_key_code")));
    m_backKey = int(d.integerForKey(QStringLiteral("live_back_key_code")));
    m_holdKey = int(d.integerForKey(QStringLiteral("live_hold_key_code")));
    m_scriptKey = int(d.integerForKey(QStringLiteral("live_script_key_code")));
    // A bounce guard that is switched off is kept as interval 0, which checkBounce() takes as no
    // guard.
    m_noBounce = d.boolForKey(QStringLiteral("key_no_bounce")) ? d.doubleForKey(QStringLiteral("key_no_bounce_time")) : 0;
    m_noDoubleGo = d.boolForKey(QStringLiteral("no_double_go")) ? d.doubleForKey(QStringLiteral("no_double_go_time")) : 0;
}

void QZLiveController::changed()
{
    // The window is optional: without one the controller still runs GOs and keeps its fields, and
    // only the redraw is skipped.
    if (m_window)
        m_window->liveDisplayChanged();
}

void QZLiveController::focus()
{
    if (m_window)
        m_window->makeKeyControlFirstResponder();
}

// Looks up what a GO would run without staging anything, so it can be asked at will. A typed
// number wins over the document's next cue, and the result is null when that number names no cue.
// numberToGo() is the variant that changes state.
std::shared_ptr<QZCue> QZLiveController::cueGoRuns() const
{
    const QZCueDocument &doc = m_playback.document();
    if (m_typingNext)
        return doc.cues()->existingCueForNumberString(QZCueTime::cueFormattedFloat(floatValue(m_typedNext)));
    return doc.nextCue();
}

// Decides the cue for a GO and consumes what was staged or typed for it. An empty result means
// sayNoCueToGo() has already told the operator and left its text in m_goRefusal, which the callers
// add to their trace line.
std::optional<float> QZLiveController::numberToGo()
{
    QZCueDocument &doc = m_playback.document();
    // A staged cue is the live cue's next cue: this GO consumes it.
    clearStagedCue();
    // A typed number becomes the live cue's next cue here, so the read further down finds it. When
    // it names no cue the GO ends: falling through would run the old next cue in place of the one
    // asked for.
    if (m_typingNext && !stageTypedNextCue(m_typedNext)) {
        sayNoCueToGo(QZCueTime::cueFormattedFloat(floatValue(m_typedNext)));
        return std::nullopt;
    }
    doc.keepLiveNextCueOnList();
    if (const auto &next = doc.liveCue()->nextCue())
        return next->number();
    sayNoCueToGo(QString());
    return std::nullopt;
}

// Keeps the text twice because the two copies live differently. m_goRefusal belongs to the GO
// being handled and is cleared when the next one begins; m_goRefusalShown stays beside the field
// until a GO finds a cue, a typed number is staged or the next cue moves.
void QZLiveController::sayNoCueToGo(const QString &number)
{
    const QString text = number.isEmpty() ? QStringLiteral("GO: there is no next cue")
                                          : QStringLiteral("GO: there is no cue %1").arg(number);
    CTRepeatedLog::log(text);
    if (m_window)
        m_window->addMessage(text, QZLiveWindow::Colour::Yellow);
    // The question mark stands only until readNextCue() next works out the time label.
    m_goTimeLabel = QStringLiteral("?");
    m_goRefusal = text;
    m_goRefusalShown = text;
    CTNotificationCenter::defaultCenter().postNotificationName(
        QLatin1String(kGoRefusedNotification), static_cast<const QZCueDocument *>(&m_playback.document()),
        {{QLatin1String(kGoRefusedText), text}});
    changed();
}

// Makes a cue the live cue's next cue and remembers its number. False means no cue has that number
// or the playback did not take it, and m_stagedCue is then unchanged. directgo() tests that number
// to decide whether to go on after releasing a hold.
bool QZLiveController::setStagedCueForGo(float number)
{
    const auto cue = m_playback.document().cues()->existingCueForCueNumber(number);
    if (!cue || !m_playback.setLiveCueNextCue(cue))
        return false;
    m_stagedCue = cue->number();
    return true;
}

// Text is turned into a number and formatted again before the lookup, so what counts is its
// numeric value, not its spelling. On failure the controller's typing state is untouched and the
// caller decides what becomes of the text; on success the typed text has done its work and is
// dropped.
bool QZLiveController::stageTypedNextCue(const QString &text)
{
    const QString number = QZCueTime::cueFormattedFloat(floatValue(text));
    if (!m_playback.setLiveCueNextCueWithNumberString(number))
        return false;
    clearStagedCue();
    m_typingNext = false;
    m_typedNext.clear();
    m_goRefusalShown.clear();
    updateGoCueFields();
    return true;
}

// ---- guards ----

bool QZLiveController::checkDoubleGo()
{
    const double now = m_clock->now();
    // The first GO is always taken: there is no last GO yet.
    if (m_lastGoTime) {
        const double elapsed = now - *m_lastGoTime;
        // With an interval of 0.5 s and a GO taken at 10.0, one at 10.25 has elapsed 0.25 and is
        // refused, while one at 10.6 has elapsed 0.6 and is taken.
        if (m_noDoubleGo >= elapsed) {
            const QString text = stringWithFormat("double-go prevented (%1.3f)", elapsed);
            // A flood of GOs writes a few lines, counted.
            CTRepeatedLog::log(text);
            if (m_window)
                m_window->addMessage(text, QZLiveWindow::Colour::Yellow);
            m_goRefusal = text;
            return true;
        }
    }
    // Only a GO that is taken moves the time. A refused one leaves it, so repeated presses cannot
    // push the end of the interval further away.
    m_lastGoTime = now;
    return false;
}

// True means the press is to be swallowed. The live keys share one last time, so a Stop pressed
// within the interval after GO counts as a bounce too. A swallowed press does not restart the
// interval.
bool QZLiveController::checkBounce()
{
    const double now = m_clock->now();
    // Without an interval nothing bounces, even two presses in one instant.
    if (m_noBounce > 0 && m_lastKeyTime && m_noBounce >= now - *m_lastKeyTime)
        return true;
    m_lastKeyTime = now;
    return false;
}

// Answers for the GO or Back being run and uses up the one-shot m_tempDisableQuick, so asking
// twice can give two answers. m_disableQuick comes first and leaves the one-shot for later.
// nextGoIsQuick() gives the same answer without using anything up.
bool QZLiveController::shouldDoQuickMode()
{
    if (m_disableQuick)
        return false;
    if (m_tempDisableQuick) {
        m_tempDisableQuick = false;
        return false;
    }
    const bool option = m_window && m_window->optionKeyHeld();
    // The Option key inverts the mode: quick mode on with Option held gives a timed fade, quick
    // mode off with Option held gives a quick one.
    return m_quickmode != option;
}

bool QZLiveController::nextGoIsQuick() const
{
    return !m_disableQuick && !m_tempDisableQuick && m_quickmode != (m_window && m_window->optionKeyHeld());
}

void QZLiveController::unmarkOnGo()
{
    if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("unmark_on_go"))) {
        QZCueDocument &doc = m_playback.document();
        {
            // The lock covers only the change to the live cue; it is released before focus() calls
            // into the window.
            std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
            doc.liveCue()->markAll(false);
        }
        focus();
    }
}

// ---- GO ----

QString QZLiveController::sourceName(Source source)
{
    // The words are made to follow "GO n from" in the trace line. Without a default label a
    // compiler can warn when a new source is not handled here.
    switch (source) {
    case Source::Window: return QStringLiteral("the window");
    case Source::Key: return QStringLiteral("the GO key");
    case Source::DBus: return QStringLiteral("D-Bus");
    case Source::OSC: return QStringLiteral("OSC");
    case Source::MIDI: return QStringLiteral("MIDI");
    case Source::Web: return QStringLiteral("the web");
    case Source::CommandLine: return QStringLiteral("the command line");
    case Source::Action: return QStringLiteral("a cue action");
    case Source::Other: break;
    }
    return QStringLiteral("elsewhere");
}

QString QZLiveController::outputWaitingText()
{
    // An empty text means the outputs are not being waited for; goIsRefused() relies on that.
    return QZOutputReadiness::waiting() ? QString::fromLatin1(QZOutputReadiness::kWaitingText) : QString();
}

void QZLiveController::traceGo(Source source, const QString &answer, bool started)
{
    // With the debug category off, a GO that started something is still passed on, while refusals
    // and GOs that started nothing are dropped.
    if (!QZGoTrace::category().isDebugEnabled() && !started)
        return;
    // The generation is read at this point, so a started GO must be traced after its fade was
    // started. The 0 given otherwise tells the trace to await no output pass.
    m_playback.goTrace().answered(sourceName(source), answer, started ? m_playback.fadeBuffer()->generation() : 0,
                                  m_clock->now());
}

// Has effects beyond its answer: it clears the last refusal and, through checkDoubleGo(), records
// the time of an accepted GO. Call it once per GO, since a second call could refuse the GO as its
// own double. When the window's key view cannot take focus it returns true with m_goRefusal empty,
// which go() reads as fields being edited.
bool QZLiveController::goIsRefused(Source source)
{
    m_goRefusal.clear();
    // Before the double-GO guard, which would otherwise count this GO.
    if (const QString waiting = outputWaitingText(); !waiting.isEmpty()) {
        m_goRefusal = QStringLiteral("GO: ") + waiting;
        CTLog::log(m_goRefusal);
        if (m_window)
            m_window->addMessage(m_goRefusal, QZLiveWindow::Colour::Yellow);
        return true;
    }
    // A GO a cue action asks for belongs to the GO that ran the cue.
    if (source != Source::Action && checkDoubleGo())
        return true;
    // Only a GO from the window needs its key view focused; remote, key and
    // action GOs must never die on a field being edited.
    return source == Source::Window && m_window && !m_window->makeKeyControlFirstResponder();
}

// A fader resting at exactly 0 makes the coming fade a manual one. It also unmarks levels when
// that preference is on, so it is called only after a cue was found: a GO that finds none leaves
// the marks alone.
bool QZLiveController::manualFromFader()
{
    const bool manual = m_manualFaderLevel.load() == 0;
    if (manual)
        m_faderLabelColour = QZLiveWindow::Colour::Red;
    unmarkOnGo();
    return manual;
}

void QZLiveController::go(Source source)
{
    // A GO that arrives while a cue action's GO is under way counts as that action's, whatever
    // door it names, so neither the double-GO guard nor the focus test can refuse it.
    if (m_actionGoDepth > 0)
        source = Source::Action;
    if (goIsRefused(source)) {
        traceGo(source, m_goRefusal.isEmpty() ? QStringLiteral("refused: the window's fields are being edited")
                                              : QStringLiteral("refused: ") + m_goRefusal,
                false);
        return;
    }
    doGo(source);
}

// Goes straight to doGo(), past goIsRefused(), so the wait for the outputs does not hold it back
// either.
void QZLiveController::cueStartActionGo()
{
    doGo(Source::Action);
}

void QZLiveController::nonQuickGo(Source source)
{
    m_disableQuick = true;
    go(source);
    // doGo() clears the flag itself when it runs to the end, but not when the GO is refused or
    // only resumes a held fade. Without this line a later GO would lose quick mode.
    m_disableQuick = false;
}

void QZLiveController::doGo(Source source)
{
    // Cleared again here because cueStartActionGo() does not pass goIsRefused(). traceStartedGo()
    // takes any text found later as a refusal from this GO.
    m_goRefusal.clear();
    m_stopped = false;
    // While a fade is held, GO only lets it run on. The next cue, the typed number and the marks
    // stay as they are for the GO after it.
    if (m_holding) {
        stopHolding();
        traceGo(source, QStringLiteral("resumed the held fade"), true);
        return;
    }
    const std::optional<float> toGo = numberToGo();
    if (!toGo) {
        traceGo(source, QStringLiteral("started nothing: ") + m_goRefusal, false);
        m_liveCueTime.reset();
        m_liveCueTimeIsQuick = false;
        m_disableQuick = false;
        return;
    }
    const float number = *toGo;
    m_goRefusalShown.clear();
    const bool manual = manualFromFader();
    bool allowFollow = true;
    // shouldDoQuickMode() stands first so that its one-shot is used up by this GO even when a cue
    // time is already set. A time that is set wins over quick mode.
    if (shouldDoQuickMode() && !m_liveCueTime) {
        m_liveCueTime = QZCueTime::zeroCueTime();
        m_liveCueTimeIsQuick = true;
        allowFollow = false;
    }
    m_playback.startFadeToCueNumberAllowFollowManual(number, allowFollow, manual);
    traceStartedGo(source, number, manual);
    if (m_goObserver)
        m_goObserver();
    // The time override holds for this one start. Left in place, it would shorten the next fade
    // and block quick mode, which needs it unset.
    m_liveCueTime.reset();
    m_liveCueTimeIsQuick = false;
    m_disableQuick = false;
    changed();
}

// Differs from go() in two ways: quick mode plays no part, and a held fade does not always end the
// matter. Auto-follow is always allowed.
void QZLiveController::directgo(Source source)
{
    if (goIsRefused(source)) {
        traceGo(source, QStringLiteral("refused: ") + m_goRefusal, false);
        return;
    }
    m_stopped = false;
    if (m_holding) {
        stopHolding();
        // With a staged cue the GO releases the hold and then goes on to start that cue; without
        // one, resuming was all it had to do. The test must come before numberToGo(), which clears
        // the staged cue.
        if (m_stagedCue <= 0) {
            traceGo(source, QStringLiteral("resumed the held fade"), true);
            return;
        }
    }
    const std::optional<float> toGo = numberToGo();
    if (!toGo) {
        traceGo(source, QStringLiteral("started nothing: ") + m_goRefusal, false);
        return;
    }
    const float number = *toGo;
    m_goRefusalShown.clear();
    const bool manual = manualFromFader();
    m_playback.startFadeToCueNumberAllowFollowManual(number, true, manual);
    traceStartedGo(source, number, manual);
    if (m_goObserver)
        m_goObserver();
    changed();
}

void QZLiveController::traceStartedGo(Source source, float number, bool manual)
{
    const QString cue = QZCueTime::cueFormattedFloat(number);
    // The text was empty when the start call was made, so anything in it now was put there while
    // the start ran, and the GO is not reported as started.
    if (!m_goRefusal.isEmpty())
        traceGo(source, QStringLiteral("started nothing: ") + m_goRefusal, false);
    else if (manual)
        traceGo(source, QStringLiteral("manual fade to cue %1 armed: the manual fader at 0 moves it").arg(cue), false);
    else
        traceGo(source, QStringLiteral("started cue %1").arg(cue), true);
}

// Hands the number over as if it were typed, and numberToGo() stages it inside the GO. If the GO
// is refused first, or only resumes a held fade, the typed number stays for a later GO until the
// next cue moves.
void QZLiveController::goToCueNamed(const QString &number)
{
    setGoCueFieldText(number);
    go();
}

// Starts the fade directly, without the GO guards, the next cue or a trace line, and with neither
// follow nor manual mode.
void QZLiveController::goToSubNamed(const QString &number)
{
    unmarkOnGo();
    m_playback.startFadeToSubNumberAllowFollowManual(floatValue(number), false, false);
}

// ---- scenes ----

void QZLiveController::goToSceneNumber(qint64 number)
{
    const QZLiveScenes &scenes = m_playback.document().windowAttributes().scenes();
    // Scene numbers count from 1 and list indexes from 0: scene 3 is read at index 2, and 0 or a
    // number past the end does nothing.
    if (number < 1 || number > scenes.count())
        return;
    const QString target = scenes.sceneAtIndex(number - 1)->cueString();
    const QZCueDocument &doc = m_playback.document();
    static const QString kSubPrefix = QStringLiteral("SUB-");
    if (target.startsWith(kSubPrefix)) {
        // "SUB-12" gives "12". A target that names no sub or cue is dropped here, before the main
        // thread is asked to do anything.
        const QString name = target.mid(kSubPrefix.size());
        if (doc.subForString(name))
            performOnMainThread([this, name] { goToSubNamed(name); }, true);
    } else if (doc.cueForString(target)) {
        performOnMainThread([this, target] { goToCueNamed(target); }, true);
    }
}

void QZLiveController::addScene()
{
    m_playback.document().windowAttributes().scenes().addNewScene();
}

void QZLiveController::deleteScene(qint64 selectedRow)
{
    QZLiveScenes &scenes = m_playback.document().windowAttributes().scenes();
    // Rows count from 0; a row outside the list, such as -1, is ignored.
    if (selectedRow >= 0 && selectedRow < scenes.count())
        scenes.removeSceneAtIndex(selectedRow);
}

// ---- Back, Stop, Hold ----

void QZLiveController::back()
{
    // The top of the stack is the cue now on stage, so it is dropped first and the one below
    // becomes the target. From 1, 2, 3 this drops 3 and takes 2, leaving 1; when cue 2 reports its
    // start, setRunningCue() shows 1 as the last cue and pushes 2 again. With a single entry the
    // target is that cue itself.
    if (m_backStack.size() >= 2) {
        m_backStack.removeLast();
        m_lastCueField = QZCueTime::cueFormattedFloat(m_backStack.last());
        tellFeedback(m_playback, [&](QZPlaybackFeedback &f) { f.lastCueChanged(m_lastCueField); });
    }
    if (!m_backStack.isEmpty()) {
        const float target = m_backStack.takeLast();
        // A hold left on would apply to the fade about to start.
        stopHolding();
        unmarkOnGo();
        if (shouldDoQuickMode() && !m_liveCueTime) {
            m_liveCueTime = QZCueTime::zeroCueTime();
            m_liveCueTimeIsQuick = true;
            // Back passes false for follow and manual in both branches; the quick one differs only
            // in the zero cue time set around the call.
            m_playback.startFadeToCueNumberAllowFollowManual(target, false, false);
            m_liveCueTime.reset();
            m_liveCueTimeIsQuick = false;
        } else {
            m_playback.startFadeToCueNumberAllowFollowManual(target, false, false);
        }
        m_disableQuick = false;
    }
    clearStagedCue();
    focus();
    changed();
}

void QZLiveController::nonQuickBack()
{
    m_disableQuick = true;
    back();
    m_disableQuick = false;
}

void QZLiveController::stop()
{
    m_stopped = true;
    // The stopped fade lets go of its hold as well (a later fade must not
    // start held), and nothing runs any more: the controls say so and the
    // running cue is not pushed on the Back stack again.
    const bool running = m_playback.document().liveCue()->isRunning();
    m_playback.fadeBuffer()->stopFade();
    if (m_holding) {
        m_runningCueColour = QZLiveWindow::Colour::Live;
        m_runningCueField.clear();
        m_runningFadeLabel.clear();
    }
    m_holding = false;
    // Tells the playback only when a cue was running as Stop arrived; that was read before
    // stopFade() was called.
    if (running)
        m_playback.fadeHasStopped();
    clearStagedCue();
    focus();
    changed();
}

// Holds a running fade. The Hold key passes false and so never releases a hold here; the button
// may, but only when the playback reports no running cue. toggleHold() is the call that switches
// either way.
void QZLiveController::hold(bool fromButton)
{
    QZFadeBuffer &buffer = *m_playback.fadeBuffer();
    if (buffer.inManualMode()) {
        // A manual fade cannot be held.
    } else if (m_playback.liveCueIsRunning()) {
        buffer.setHolding(true);
        m_holding = true;
        // The output stops the fade at its next pass: a crash after it must
        // not find the fade still running in the record.
        m_playback.stageChanged(true);
        m_runningCueColour = QZLiveWindow::Colour::Red;
    } else if (fromButton && m_holding) {
        stopHolding();
    }
    focus();
    changed();
}

void QZLiveController::toggleHold()
{
    if (m_holding)
        stopHolding();
    else
        hold(false);
}

// May be called with nothing held, as back() does: the colour then stays, while the flag and the
// buffer are still set to not holding.
void QZLiveController::stopHolding()
{
    if (m_holding)
        m_runningCueColour = QZLiveWindow::Colour::LightGreen;
    m_holding = false;
    m_playback.fadeBuffer()->setHolding(false);
    m_playback.stageChanged(true);
    changed();
}

void QZLiveController::setQuickmodeUpdateUI(bool on)
{
    m_quickmode = on;
    // The time label reads "Quick" or the cue's own time depending on this mode, so it has to be
    // worked out again.
    updateGoCueFields();
}

// ---- fields ----

void QZLiveController::setGoCueFieldText(const QString &text)
{
    // Only notes the text. Nothing is looked up until stageTypedNextCue() runs, either from
    // goCueFieldChanged() or at the next GO.
    m_typingNext = true;
    m_typedNext = text;
}

void QZLiveController::goCueFieldChanged(const QString &text)
{
    setGoCueFieldText(text);
    if (!stageTypedNextCue(text)) {
        // A number that names no cue leaves the next cue as it was, and every
        // view with it: the field shows that cue again and says why beside it.
        const QString why = QStringLiteral("Next: there is no cue %1").arg(QZCueTime::cueFormattedFloat(floatValue(text)));
        m_typingNext = false;
        m_typedNext.clear();
        // Must come before m_goRefusalShown is set below: readNextCue() clears that text when it
        // finds that the next cue has moved.
        updateGoCueFields();
        CTRepeatedLog::log(why);
        if (m_window)
            m_window->addMessage(why, QZLiveWindow::Colour::Yellow);
        m_goRefusalShown = why;
    }
    focus();
    changed();
}

// A cue means it has started; null means the running one has finished. The Back stack grows only
// on a start.
void QZLiveController::setRunningCue(const std::shared_ptr<QZCue> &cue)
{
    if (cue) {
        m_runningCue = cue;
        m_runningCueLabel = QStringLiteral("Running:");
        m_runningCueField = cue->numberString();
        // Read before the new cue is pushed, while the top is still the cue that ran before. With
        // 1 on the stack and cue 2 starting, the last cue shows 1 and the stack becomes 1, 2.
        if (!m_backStack.isEmpty()) {
            m_lastCueField = QZCueTime::cueFormattedFloat(m_backStack.last());
            tellFeedback(m_playback, [&](QZPlaybackFeedback &f) { f.lastCueChanged(m_lastCueField); });
        }
        m_backStack.append(cue->number());
        m_runningCueColour = QZLiveWindow::Colour::LightGreen;
    } else {
        m_runningCueLabel = QStringLiteral("Finished:");
        m_runningFadeLabel.clear();
        // If the current cue is missing or has no number, the field keeps the number of the cue
        // that ran.
        const auto &current = m_playback.document().liveCue()->currentCue();
        if (current && !current->numberString().isEmpty())
            m_runningCueField = current->numberString();
        // A finished fade cannot be held. Left set, the flag would make the next GO resume instead
        // of starting a cue.
        m_holding = false;
        m_runningCueColour = QZLiveWindow::Colour::Live;
        terminateManualFade();
    }
    tellFeedback(m_playback, [&](QZPlaybackFeedback &f) {
        f.runningCueChanged(m_runningCueLabel + QLatin1Char(' ') + m_runningCueField);
    });
    changed();
}

// Rebuilds the Back stack and the labels from a recorded place. With last "4" and cue 5 on stage,
// a finished fade gives the stack 4, 5, so Back goes to 4; a running one gives only 4, and
// setRunningCue() adds 5. Without a cue on stage nothing is touched, and a last text that is no
// number leaves the last cue empty.
void QZLiveController::restorePlace(const std::shared_ptr<QZCue> &onStage, const QString &last, bool running)
{
    if (!onStage)
        return;
    m_backStack.clear();
    m_lastCueField.clear();
    bool isNumber = false;
    const float lastNumber = last.toFloat(&isNumber);
    if (isNumber) {
        m_backStack.append(lastNumber);
        m_lastCueField = QZCueTime::cueFormattedFloat(lastNumber);
    }
    // A resumed fade reports its start as a GO's does, which puts its cue on
    // the stack then.
    if (!running)
        m_backStack.append(onStage->number());
    m_runningCue = onStage;
    m_runningCueLabel = running ? QStringLiteral("Running:") : QStringLiteral("Finished:");
    m_runningCueField = onStage->numberString();
    m_runningCueColour = running ? QZLiveWindow::Colour::LightGreen : QZLiveWindow::Colour::Live;
    tellFeedback(m_playback, [&](QZPlaybackFeedback &f) {
        f.lastCueChanged(m_lastCueField);
        f.runningCueChanged(m_runningCueLabel + QLatin1Char(' ') + m_runningCueField);
    });
    changed();
}

// Redraws even when nothing differs, for callers that changed other display state.
// followShowChange() redraws only when the next cue's number or time did.
void QZLiveController::updateGoCueFields()
{
    readNextCue();
    changed();
}

void QZLiveController::followShowChange()
{
    if (readNextCue())
        changed();
}

// Brings the next-cue fields up to date and returns whether what they show has changed. A
// renumbered next cue counts as moved, as does a different cue under the same number.
bool QZLiveController::readNextCue()
{
    const std::shared_ptr<QZCue> next = m_playback.document().nextCue();
    const QString number = next ? next->numberString() : QString();
    // A number typed into the field, and why the last GO found nothing, give
    // way once the next cue moves.
    const bool moved = next != m_shownNext.lock() || number != m_shownNextNumber;
    if (moved) {
        m_shownNext = next;
        m_shownNextNumber = number;
        m_typingNext = false;
        m_typedNext.clear();
        m_goRefusalShown.clear();
    }
    const QString time = !next ? QString() : nextGoIsQuick() ? QStringLiteral("Quick") : next->timeDescriptionString();
    // Compared before the two fields are overwritten below, or it would find no difference.
    const bool shownChanged = moved || number != m_goCueField || time != m_goTimeLabel;
    m_goCueField = number;
    m_goTimeLabel = time;
    // The first call tells the surfaces even when there is no next cue, which would not count as a
    // move.
    if (moved || !m_nextTold) {
        m_nextTold = true;
        tellFeedback(m_playback, [&](QZPlaybackFeedback &f) { f.nextCueChanged(m_goCueField); });
    }
    return shownChanged;
}

// Corrects the number shown as on stage while no fade runs. An empty label means nothing has been
// shown there yet, so there is nothing to correct. With putOnStage the current cue's number is
// taken even if the shown one still names a cue.
void QZLiveController::followCueOnStage(bool putOnStage)
{
    const QZLiveCue &live = *m_playback.document().liveCue();
    if (live.isRunning() || m_runningCueLabel.isEmpty())
        return;
    if (!putOnStage && m_playback.document().cues()->existingCueForNumberString(m_runningCueField))
        return;
    const auto &current = live.currentCue();
    const QString number = current ? current->numberString() : QString();
    if (number.isEmpty() || number == m_runningCueField)
        return;
    m_runningCueField = number;
    tellFeedback(m_playback, [&](QZPlaybackFeedback &f) {
        f.runningCueChanged(m_runningCueLabel + QLatin1Char(' ') + m_runningCueField);
    });
    changed();
}

void QZLiveController::updateDisplay()
{
    // m_runningCue stays set after its fade has finished, so the live cue has to be asked whether
    // it still runs.
    if (m_runningCue && !m_playback.document().liveCue()->isRunning())
        m_runningFadeLabel.clear();
    changed();
}

// True means the key was used up, which includes a bounced press and a script key without a
// handler. Only the first character counts, and a key with Command held is left to others. If two
// functions share a key, the order of the tests below decides, GO first.
bool QZLiveController::keyControlReceived(const QString &characters, bool commandHeld)
{
    if (commandHeld || characters.isEmpty())
        return false;
    const int key = characters.at(0).unicode();
    // Only a live key bounces: a key typed for the command line just after
    // another one (a level that ran at its second digit, then Return) is
    // never swallowed, and it does not start a bounce interval either.
    if (key != m_goKey && key != m_stopKey && key != m_holdKey && key != m_backKey && key != m_scriptKey)
        return false;
    if (checkBounce())
        return true;
    if (key == m_goKey)
        go(Source::Key);
    else if (key == m_stopKey)
        stop();
    else if (key == m_holdKey)
        hold(false);
    else if (key == m_backKey)
        back();
    else if (m_scriptKeyHandler)
        m_scriptKeyHandler();
    return true;
}

// ---- masters and the second fader ----

void QZLiveController::masterFaderChanged(float value)
{
    m_playback.setMasterLevel(value);
}

void QZLiveController::setMasterLevel(float level)
{
    // Clearing the flag keeps a refresh already under way to the main thread from reading the
    // level over this one.
    m_masterNeedsUpdate.store(false);
    m_masterSlider = level;
    changed();
}

void QZLiveController::updateMasterFaderIfNeeded()
{
    // The exchange returns the old flag, so only the first change of a burst signals: three
    // changes before the refresh cause one wake. refreshFaders() clears the flag, and the next
    // change signals again.
    if (!m_masterNeedsUpdate.exchange(true))
        m_wake->signal();
}

void QZLiveController::manualFaderChanged(float value)
{
    // The window redraws the fader from this: it shows where the operator put it.
    if (m_secondFaderMode >= 0 && m_secondFaderMode <= 2)
        m_secondSlider = value;
    switch (m_secondFaderMode) {
    case 0:
        // Only this mode stores the manual level, so moving the fader as a subs or cue master does
        // not change whether the next GO is manual.
        m_manualFaderLevel.store(value);
        m_playback.fadeBuffer()->setManualFadePercentage(value);
        m_goButtonHidden = value == 0;
        m_playback.manualFaderChanged(value);
        break;
    case 1: m_playback.setSubsMasterLevel(value); break;
    case 2: m_playback.setCueMasterLevel(value); break;
    default: break;
    }
}

void QZLiveController::setManualFadeLevel(float level)
{
    m_manualNeedsUpdate.store(false);
    m_manualFaderLevel.store(level);
    // In the other modes the slider shows a master, so the level is only stored;
    // changeSecondFaderMode() picks it up on a return to mode 0.
    if (m_secondFaderMode == 0)
        m_secondSlider = level;
    m_goButtonHidden = level == 0;
    changed();
}

void QZLiveController::updateManualFaderWith(float level)
{
    // The level is stored before the flag is raised, so a refresh that sees the flag also finds
    // the level. The two master variants below keep the same order.
    m_manualFaderLevel.store(level);
    if (!m_manualNeedsUpdate.exchange(true))
        m_wake->signal();
}

void QZLiveController::updateSubsMasterFaderWith(float level)
{
    m_subsMasterFaderLevel.store(level);
    if (!m_subsMasterNeedsUpdate.exchange(true))
        m_wake->signal();
}

void QZLiveController::updateCueMasterFaderWith(float level)
{
    m_cueMasterFaderLevel.store(level);
    if (!m_cueMasterNeedsUpdate.exchange(true))
        m_wake->signal();
}

void QZLiveController::refreshFaders()
{
    ++m_refreshes;
    if (m_masterNeedsUpdate.exchange(false))
        m_masterSlider = m_playback.masterLevel();
    // Loaded rather than exchanged, since setManualFadeLevel() lowers the flag itself.
    if (m_manualNeedsUpdate.load()) {
        const float level = m_manualFaderLevel.load();
        setManualFadeLevel(level);
        m_playback.manualFaderChanged(level);
    }
    // The exchange must stand before the mode test. The other way round, a change made in another
    // mode would leave the flag up, and later changes would no longer signal.
    if (m_subsMasterNeedsUpdate.exchange(false) && m_secondFaderMode == 1)
        m_secondSlider = m_subsMasterFaderLevel.load();
    if (m_cueMasterNeedsUpdate.exchange(false) && m_secondFaderMode == 2)
        m_secondSlider = m_cueMasterFaderLevel.load();
    changed();
}

// The slider takes over the level already in force for the new mode, so switching moves no output.
// A mode other than 0, 1 or 2 is stored but leaves slider and label as they were.
void QZLiveController::changeSecondFaderMode(int mode)
{
    m_secondFaderMode = mode;
    if (mode == 2) {
        m_secondSlider = m_playback.cueMasterLevel();
        m_faderLabel = QStringLiteral("Cue");
    } else if (mode == 1) {
        m_secondSlider = m_playback.subsMasterLevel();
        m_faderLabel = QStringLiteral("Subs");
    } else if (mode == 0) {
        m_secondSlider = m_manualFaderLevel.load();
        m_faderLabel = QStringLiteral("Manual");
    }
    CTUserDefaults::standardUserDefaults().setIntegerForKey(mode, QStringLiteral("live_second_fader_mode"));
    changed();
}

void QZLiveController::manualSliderDoubleClick()
{
    m_playback.convertToManualFade();
}

void QZLiveController::convertToManualWithPercentage(double percentage)
{
    // Takes the same route as a fader moved from outside: the slider follows at the next refresh,
    // while the label colour changes at once.
    updateManualFaderWith(float(percentage));
    m_faderLabelColour = QZLiveWindow::Colour::Red;
}

void QZLiveController::terminateManualFade()
{
    m_faderLabelColour = QZLiveWindow::Colour::Black;
}

void QZLiveController::setRunningFadeString(const QString &text)
{
    // A report that comes after the fade stopped or ended shows nothing
    // beside "Finished:".
    m_runningFadeLabel = m_playback.document().liveCue()->isRunning() ? text : QString();
    if (auto *feedback = m_playback.feedback())
        feedback->runningFadeStringChanged(m_runningCueLabel + QLatin1Char(' ') + m_runningCueField
                                           + QStringLiteral("   ") + m_runningFadeLabel);
    // Sends the progress notice instead of changed(), since only the fade text is new.
    if (m_window)
        m_window->liveProgressChanged();
}

} // namespace tessaline
