#include "playback/QZFXBuffer.h"

#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZPreparedFade.h"

namespace tessaline {

QZFXBuffer::QZFXBuffer(QZEffect &effect, QZDocumentPlayback &playback)
    : m_owner(effect), m_playback(playback)
{
    QZCueDocument &doc = playback.document();
    m_buffercue = std::make_shared<QZCue>(&doc, doc.channelsSetup().get());
    m_fadebuffer = std::make_shared<QZFadeBuffer>(this, playback.clock());
    if (auto *manager = playback.manager())
        manager->addFXFadeBuffer(m_fadebuffer);
}

QZFXBuffer::~QZFXBuffer()
{
    fxBufferOwnerWillClose();
}

void QZFXBuffer::fxBufferOwnerWillClose()
{
    if (m_closing.exchange(true))
        return;
    m_fxrunning.store(false);
    m_fadebuffer->stopFade();
    // Removal waits for a pass that may still hold this owner.
    if (auto *manager = m_playback.manager())
        manager->removeFXFadeBuffer(m_fadebuffer.get());
    m_fadebuffer->setOwner(nullptr);
    m_fadebuffer->setChannelsSetup(nullptr);
}

void QZFXBuffer::setupWithChannelsSetup(QZChannelsSetup *setup)
{
    std::lock_guard<std::recursive_mutex> live(m_playback.document().liveStateLock());
    m_buffercue->setupWithQZChannelsSetup(setup);
    m_readVersion.reset();
}

void QZFXBuffer::setMasterLevel(double level)
{
    m_masterLevel.store(level);
    m_owner.updateSubBufferForFadeProgress();
}

void QZFXBuffer::setActive(bool active)
{
    m_active.store(active);
    m_owner.updateSubBufferForFadeProgress();
}

void QZFXBuffer::startEffect()
{
    m_owner.resetCounter();
    m_active.store(true);
    // Outputs get ready for fading here, on the main thread: a device they
    // open is open before the first step starts on the output thread.
    m_playback.outputsPrepareForFade();
    if (m_fxrunning.load()) {
        // The end of the step in progress chains to the first step again,
        // fading from where the levels are now.
        m_fadebuffer->stopFade();
        return;
    }
    if (m_owner.nitpmode())
        if (const auto &main = m_playback.fadeBuffer())
            m_fadebuffer->copyHTPFromBuffer(*main);
    m_fxrunning.store(true);
    startFadeToStep(m_owner.nextStep());
}

void QZFXBuffer::stepEffect()
{
    if (m_fadebuffer->fading())
        m_fadebuffer->stopFade();
    startFadeToStep(m_owner.nextStep());
}

void QZFXBuffer::startFadeToStep(const std::shared_ptr<const QZPreparedFade> &step)
{
    if (m_closing.load())
        return;
    if (!step || !step->cue()) {
        // No further step: the list ended (or a step names nothing).
        m_owner.stopEffect();
        return;
    }
    const QZCueTime time = m_owner.effectTimeForRunning(step->cueTime());
    auto setup = m_playback.sendsDMXAsChannels() ? nullptr : m_playback.document().channelsSetup();
    m_fadebuffer->prepareFadeWithPreparedFadeCueTimeCueNumberChannelsSetup(*step, time, step->cueNumber(),
                                                                        std::move(setup));
    {
        std::lock_guard<std::recursive_mutex> live(m_playback.document().liveStateLock());
        m_buffercue->copyMarksFromCue(*step->cue());
    }
    std::shared_ptr<const QZPreparedFade> previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = std::exchange(m_currentStep, step);
    }
    m_fadebuffer->startFade();
}

void QZFXBuffer::stopEffect()
{
    m_fxrunning.store(false);
    m_fadebuffer->stopFade();
    m_needsToStartCue.store(false);
    std::shared_ptr<const QZPreparedFade> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        dropped = std::exchange(m_cueToStart, nullptr);
    }
    m_owner.effectStopped();
}

void QZFXBuffer::zeroBufferCue()
{
    {
        std::lock_guard<std::recursive_mutex> live(m_playback.document().liveStateLock());
        m_buffercue->clearLevelsForSubindex(-2);
        m_readVersion.reset();
    }
    m_fadebuffer->clearCueBuffer();
    m_owner.updateSubBufferForFadeProgress();
}

void QZFXBuffer::clearEffect()
{
    stopEffect();
    m_active.store(false);
    zeroBufferCue();
}

void QZFXBuffer::clearBuffer()
{
    m_active.store(false);
    zeroBufferCue();
}

void QZFXBuffer::updateSubBufferCueNitpModeNiMasterMode(QZCue &subbuffer, bool nitp, bool niMaster,
                                                        const QZCue *liveCue) const
{
    if (!m_active.load())
        return;
    const double master = m_masterLevel.load();
    const float p = float(master / 100.0);
    if (nitp && niMaster && master < 100 && liveCue)
        subbuffer.copyLevelsFromCueAtPercentNiProportionalTo(*m_buffercue, p, *liveCue);
    else
        subbuffer.copyLevelsFromCueAtPercentNimodeSkipMyMarkedMarks(*m_buffercue, p, nitp, false, nitp ? 3 : 2);
}

// ---- output thread ----

bool QZFXBuffer::updateOutputForFadeBuffer()
{
    const bool r = m_owner.updateOutputForFade();
    if (!m_needsToStartCue.exchange(false))
        return r;
    std::shared_ptr<const QZPreparedFade> step;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        step = std::exchange(m_cueToStart, nullptr);
    }
    startFadeToStep(step);
    return true;
}

void QZFXBuffer::updateFadeProgress()
{
    if (m_closing.load())
        return;
    {
        std::lock_guard<std::recursive_mutex> live(m_playback.document().liveStateLock());
        std::lock_guard<std::mutex> guard(m_fadebuffer->bufferLock());
        // A step that has reached its levels and waits for the next one
        // leaves them as they are: nothing to read or merge again.
        const quint64 version = m_fadebuffer->cueBufferVersion();
        if (m_readVersion && *m_readVersion == version)
            return;
        m_readVersion = version;
        m_buffercue->readLevelsFromArrayInitialIndexMaxlength(m_fadebuffer->cueBuffer(), 0,
                                                              qint64(m_fadebuffer->cueBuffer().size()));
    }
    m_owner.updateSubBufferForFadeProgress();
}

void QZFXBuffer::fadeHasEnded(float, quint64)
{
    m_owner.fxFadeHasEnded();
    if (!m_fxrunning.load() || m_owner.manualStep())
        return;
    auto next = m_owner.nextStep();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cueToStart = std::move(next);
    }
    m_needsToStartCue.store(true);
}

} // namespace tessaline
