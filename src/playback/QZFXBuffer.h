#pragma once

#include "playback/QZFadeBufferOwner.h"
#include "playback/QZFlatLevels.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tessaline {

class QZChannelsSetup;
class QZCue;
class QZDocumentPlayback;
class QZEffect;
class QZFadeBuffer;
class QZPreparedFade;

// The output buffer of one effect: a private fade buffer in which the steps
// run as ordinary timed fades, a buffer cue holding the faded levels with the
// step's marks, and the master (percent) by which those levels merge into the
// show's sub buffer. Its fade buffer is never written to DMX: the effect
// reaches the outputs only through the show's sub buffer.
//
// The faded levels and the step's marks are kept flat (slot by slot, as the
// fade buffer holds them) and merge slot by slot into a flat copy of the sub
// buffer when both are laid out alike; the buffer cue then only serves the
// merges that need the cue's own operations (a layout that differs or does not
// fit, levels of parameters proportional to the live cue) and is brought up to
// date from the flat levels just before them.
//
// Owns: the fade buffer (registered as an FX buffer with the manager while
// this lives), the buffer cue and its flat levels, the step waiting to start.
// Threads: start, stop, clear and step come from the main thread; the step
// fades advance, end and chain on the output thread (the fade-buffer owner
// calls). The buffer cue, the flat levels and the layout match kept for the
// merge are read and written only under the show's live-state lock. The
// running, active and pending-start flags, the waiting step's due time and
// the master are atomics; the waiting step is guarded by m_lock, which is
// never held while calling the effect or the fade buffer. Nothing here allocates on the output thread:
// steps are prepared fades made on the main thread.
class QZFXBuffer : public QZFadeBufferOwner
{
public:
    QZFXBuffer(QZEffect &effect, QZDocumentPlayback &playback);
    ~QZFXBuffer() override;
    QZFXBuffer(const QZFXBuffer &) = delete;
    QZFXBuffer &operator=(const QZFXBuffer &) = delete;

    const std::shared_ptr<QZFadeBuffer> &fadeBuffer() const { return m_fadebuffer; }
    // Stops, unregisters the fade buffer; no fade starts afterwards.
    void fxBufferOwnerWillClose();
    void setupWithChannelsSetup(QZChannelsSetup *setup);

    double masterLevel() const { return m_masterLevel.load(); }
    // The effect limits the level to 0-100 before.
    void setMasterLevel(double level);
    bool effectIsRunning() const { return m_fxrunning.load(); }
    bool active() const { return m_active.load(); }
    void setActive(bool active);

    // Main thread.
    void startEffect();
    void stepEffect();
    // Any thread (a list that runs out stops its effect on the output thread).
    void stopEffect();
    void clearEffect();
    void clearBuffer();
    void startFadeToStep(const std::shared_ptr<const QZPreparedFade> &step);

    // Output thread, during the show's sub-buffer rebuild (live-state lock held).
    void updateSubBufferCueNitpModeNiMasterMode(QZCue &subbuffer, bool nitp, bool niMaster, const QZCue *liveCue) const;
    // The same into the sub buffer's flat levels; false (nothing merged) when
    // this merge needs the cue's own operations.
    bool updateFlatSubBufferNitpModeNiMasterMode(QZFlatLevels &subbuffer, bool nitp, bool niMaster,
                                                 const QZCue *liveCue) const;

    // QZFadeBufferOwner.
    bool bufferBelongsToEffect() const override { return true; }
    bool updateOutputForFadeBuffer() override;
    void fadeHasStarted() override {}
    void updateFadeProgress() override;
    void fadeHasEnded(float cueNumber, quint64 generation) override;
    void setFadeBufferChannelsSetup() override {}
    bool updateFadeBufferWithCurrentCueIfNeeded() override { return false; }
    bool updateFadeBufferWithSubbufferCueIfNeeded() override { return false; }
    bool updateDisplayOnOutputLoop() override { return false; }

private:
    // The step's fade starts now, or from when it was due (a chained step).
    void startFadeToStepDueAt(const std::shared_ptr<const QZPreparedFade> &step, std::optional<double> due);
    void zeroBufferCue();
    // The step's marks into the flat levels or the buffer cue (live-state lock held).
    void takeMarksOfStep(const QZPreparedFade &step);
    // Whether the merge may pair the flat levels with those given, slot by slot.
    bool mergesFlatInto(const QZFlatLevels &subbuffer) const;

    QZEffect &m_owner;
    QZDocumentPlayback &m_playback;
    std::shared_ptr<QZFadeBuffer> m_fadebuffer;
    std::shared_ptr<QZCue> m_buffercue;
    // The buffer cue's levels flat; when not usable, the buffer cue itself
    // holds the levels (under the show's live-state lock).
    QZFlatLevels m_flat;
    // The sub-buffer layout last compared with the flat levels' and the
    // answer (under the show's live-state lock).
    mutable quint64 m_comparedSubLayout = 0;
    mutable quint64 m_comparedOwnLayout = 0;
    mutable bool m_layoutsMatch = false;
    // Step layouts found alike the flat levels' (by layout id, for the flat
    // layout m_matchedStepsOwnLayout), so a step starting compares each once
    // (under the show's live-state lock).
    std::array<quint64, 16> m_matchedStepLayouts{};
    quint64 m_matchedStepsOwnLayout = 0;
    size_t m_nextMatchedStep = 0;

    std::mutex m_lock;
    std::shared_ptr<const QZPreparedFade> m_cueToStart;
    // The step fading now, kept so its shared lists outlive the fade.
    std::shared_ptr<const QZPreparedFade> m_currentStep;

    // The fade buffer's cue-buffer version last read into the buffer cue
    // (under the show's live-state lock).
    std::optional<quint64> m_readVersion;

    std::atomic<double> m_masterLevel{100};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_fxrunning{false};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_needsToStartCue{false};
    // When the waiting step is due: the end of the step before, as timed.
    std::atomic<double> m_cueToStartDue{0};
};

} // namespace tessaline
