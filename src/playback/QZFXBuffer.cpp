#include "playback/QZFXBuffer.h"

#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZPreparedFade.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaline {

QZFXBuffer::QZFXBuffer(QZEffect &effect, QZDocumentPlayback &playback)
    : m_owner(effect), m_playback(playback)
{
    QZCueDocument &doc = playback.document();
    m_buffercue = std::make_shared<QZCue>(&doc, doc.channelsSetup().get());
    m_flat.reserveForPass();
    m_flat.readCue(*m_buffercue);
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
    // The new layout keeps the levels and marks that match, so the cue holds
    // the current ones first.
    if (m_flat.usable())
        m_flat.writeToCue(*m_buffercue);
    m_buffercue->setupWithQZChannelsSetup(setup);
    m_flat.readCue(*m_buffercue);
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
    startFadeToStepDueAt(step, std::nullopt);
}

void QZFXBuffer::startFadeToStepDueAt(const std::shared_ptr<const QZPreparedFade> &step, std::optional<double> due)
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
        takeMarksOfStep(*step);
    }
    std::shared_ptr<const QZPreparedFade> previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = std::exchange(m_currentStep, step);
    }
    if (due)
        m_fadebuffer->startFadeDueAt(*due);
    else
        m_fadebuffer->startFade();
}

void QZFXBuffer::takeMarksOfStep(const QZPreparedFade &step)
{
    if (m_flat.usable()) {
        const QZFlatLevels &marks = step.flatLevels();
        if (m_matchedStepsOwnLayout != m_flat.layoutId()) {
            m_matchedStepsOwnLayout = m_flat.layoutId();
            m_matchedStepLayouts.fill(0);
        }
        const auto end = m_matchedStepLayouts.end();
        bool match = marks.usable() && std::find(m_matchedStepLayouts.begin(), end, marks.layoutId()) != end;
        if (!match && marks.sameLayoutAs(m_flat)) {
            match = true;
            m_matchedStepLayouts[m_nextMatchedStep++ % m_matchedStepLayouts.size()] = marks.layoutId();
        }
        if (match) {
            m_flat.copyMarksFrom(marks);
            return;
        }
        // Laid out otherwise: the marks go by channel and subindex, as the cue pairs them.
        m_flat.writeToCue(*m_buffercue);
        m_buffercue->copyMarksFromCue(*step.cue());
        m_flat.readCue(*m_buffercue);
        return;
    }
    m_buffercue->copyMarksFromCue(*step.cue());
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
        m_flat.clear();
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
    if (m_flat.usable())
        m_flat.writeToCue(*m_buffercue);
    const double master = m_masterLevel.load();
    const float p = float(master / 100.0);
    if (nitp && niMaster && master < 100 && liveCue)
        subbuffer.copyLevelsFromCueAtPercentNiProportionalTo(*m_buffercue, p, *liveCue);
    else
        subbuffer.copyLevelsFromCueAtPercentNimodeSkipMyMarkedMarks(*m_buffercue, p, nitp, false, nitp ? 3 : 2);
}

namespace {

// to[i] = the higher of from[i] * p and to[i] (at single precision, as a
// cue keeps levels), marked when raised; the product and the comparison in
// double as the cue merge makes them. Two slots at a time where SSE2 is
// there: max_pd keeps its second operand for equal values and NaNs, as the
// comparison does.
void mergeHighestAtPercent(const double *from, double *to, quint8 *marks, qsizetype n, float p)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128d pd = _mm_set1_pd(double(p));
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_mul_pd(_mm_loadu_pd(from + i), pd);
        const __m128d t = _mm_loadu_pd(to + i);
        const int raised = _mm_movemask_pd(_mm_cmpgt_pd(v, t));
        _mm_storeu_pd(to + i, _mm_cvtps_pd(_mm_cvtpd_ps(_mm_max_pd(v, t))));
        marks[i] = quint8(marks[i] | (raised & 1));
        marks[i + 1] = quint8(marks[i + 1] | (raised >> 1));
    }
#endif
    for (; i < n; ++i) {
        const double v = from[i] * p;
        if (v > to[i]) {
            to[i] = double(float(v));
            marks[i] = 1;
        }
    }
}

} // namespace

bool QZFXBuffer::mergesFlatInto(const QZFlatLevels &subbuffer) const
{
    if (!m_flat.usable() || !subbuffer.usable())
        return false;
    if (subbuffer.layoutId() != m_comparedSubLayout || m_flat.layoutId() != m_comparedOwnLayout) {
        m_comparedSubLayout = subbuffer.layoutId();
        m_comparedOwnLayout = m_flat.layoutId();
        m_layoutsMatch = m_flat.sameLayoutAs(subbuffer);
    }
    return m_layoutsMatch;
}

bool QZFXBuffer::updateFlatSubBufferNitpModeNiMasterMode(QZFlatLevels &subbuffer, bool nitp, bool niMaster,
                                                         const QZCue *liveCue) const
{
    if (!m_active.load())
        return true;
    const double master = m_masterLevel.load();
    // Parameters proportional to the live cue need the live cue's records.
    if ((nitp && niMaster && master < 100 && liveCue) || !mergesFlatInto(subbuffer))
        return false;
    const float p = float(master / 100.0);
    const qsizetype n = subbuffer.numberOfSlots();
    const double *from = m_flat.levels();
    double *to = subbuffer.levels();
    quint8 *toMarks = subbuffer.marks();
    // As the cue merge does: the higher of the scaled level and the sub
    // buffer's takes the slot and marks it; in nitp mode a marked parameter
    // is taken as it stands (marked), an unmarked one left alone.
    if (nitp) {
        const quint8 *marks = m_flat.marks();
        const quint8 *parameters = m_flat.parameters();
        for (qsizetype i = 0; i < n; ++i) {
            if (parameters[i]) {
                if (marks[i]) {
                    to[i] = from[i];
                    toMarks[i] = 1;
                }
                continue;
            }
            const double v = from[i] * p;
            if (v > to[i]) {
                to[i] = double(float(v));
                toMarks[i] = 1;
            }
        }
        return true;
    }
    mergeHighestAtPercent(from, to, toMarks, n, p);
    return true;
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
    // Timed from the end of the step before, not from this pass, so a chase
    // keeps its rate over any number of steps.
    startFadeToStepDueAt(step, m_cueToStartDue.load());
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
        const std::span<const double> levels = m_fadebuffer->cueBuffer();
        if (m_flat.usable()) {
            const size_t n = std::min(size_t(m_flat.numberOfSlots()), levels.size());
            double *to = m_flat.levels();
            // Single precision, as the cue would keep them.
            for (size_t i = 0; i < n; ++i)
                to[i] = double(float(levels[i]));
        } else {
            m_buffercue->readLevelsFromArrayInitialIndexMaxlength(levels, 0, qint64(levels.size()));
        }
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
    m_cueToStartDue.store(m_fadebuffer->endDueTime());
    m_needsToStartCue.store(true);
}

} // namespace tessaline
