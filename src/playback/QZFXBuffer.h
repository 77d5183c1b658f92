#pragma once

#include "playback/QZFadeBufferOwner.h"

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
// Owns: the fade buffer (registered as an FX buffer with the manager while
// this lives), the buffer cue, the step waiting to start.
// Threads: start, stop, clear and step come from the main thread; the step
// fades advance, end and chain on the output thread (the fade-buffer owner
// calls). The buffer cue is read and written only under the show's live-state
// lock. The running, active and pending-start flags and the master are
// atomics; the waiting step is guarded by m_lock, which is never held while
// calling the effect or the fade buffer. Nothing here allocates on the output
// thread: steps are prepared fades made on the main thread.
class QZFXBuffer : public QZFadeBufferOwner
{
public:
    QZFXBuffer(QZEffect &effect, QZDocumentPlayback &playback);
    ~QZFXBuffer() override;
    QZFXBuffer(const QZFXBuffer &) = delete;
    QZFXBuffer &operator=(const QZFXBuffer &) = delete;

    const std::shared_ptr<QZFadeBuffer> &fadeBuffer() const { return m_fadebuffer; }
    // The faded levels; read under the show's live-state lock.
    const std::shared_ptr<QZCue> &bufferCue() const { return m_buffercue; }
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
    void zeroBufferCue();

    QZEffect &m_owner;
    QZDocumentPlayback &m_playback;
    std::shared_ptr<QZFadeBuffer> m_fadebuffer;
    std::shared_ptr<QZCue> m_buffercue;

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
};

} // namespace tessaline
