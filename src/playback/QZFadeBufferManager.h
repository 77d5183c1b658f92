#pragma once

#include "playback/QZPlaybackClock.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline {

class MainThreadWake;
class QZDMXOutputInterface;
class QZOutputRecordHolds;
class QZFadeBuffer;
class QZSequence;

// The process-wide owner of the Main Output Loop: one thread that, while
// anything changed or runs, advances every fade buffer, lets each show refresh
// its live and submaster levels, mixes and writes every DMX output, then lets
// the shows schedule display refreshes. While levels move (fades, sequences,
// effects), passes start on a grid of absolute deadlines one period apart
// (the pass's own time never adds to the spacing). A change arriving
// otherwise wakes a pass at once when the last packets left at least a
// period ago, else a period after they left: packets stay a period apart.
// When only a display refresh is still pending, the loop looks at the
// displays on the grid without computing or writing anything, and a change
// cuts that wait short. Only a pass that ends past the next deadline counts
// (and is logged) as an overrun. With nothing to do the thread waits on a
// condition variable.
//
// Owns: the output thread, immutable snapshots of the buffer, FX buffer,
// sequence and output lists (replaced whole on every change), the wake of the main thread
// for overrun reports.
// Threads: lists, period and outputs are changed from the main thread;
// outputLoopNeedsUpdate from any thread; passes run on the output thread (or
// on the caller's thread through runPass, for tests); m_loopLock guards the
// two wanted flags, m_running, m_waiting, m_lookWaiting and m_recordWaiting (the output hold is an atomic, the
// record holds guard their own), and a look at the displays holds
// the pass lock like a pass. Adding or removing a
// buffer returns only after a pass (or look) that may hold the old list has ended, so a
// removed buffer's owner is never called afterwards; never call them holding
// a show's live-state lock, which that pass may be waiting for.
class QZFadeBufferManager
{
public:
    using Buffers = std::vector<std::shared_ptr<QZFadeBuffer>>;
    using Interfaces = std::vector<std::shared_ptr<QZDMXOutputInterface>>;
    using Sequences = std::vector<std::shared_ptr<QZSequence>>;
    static constexpr double kMinimumOutputSpeed = 0.023;

    // startThread false: no thread; passes run only through runPass().
    explicit QZFadeBufferManager(bool startThread = true,
                                 std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZFadeBufferManager();
    QZFadeBufferManager(const QZFadeBufferManager &) = delete;
    QZFadeBufferManager &operator=(const QZFadeBufferManager &) = delete;

    // The shared instance (main thread), made from the "output_speed" preference.
    static void initSharedFadeBufferManager();
    static QZFadeBufferManager *sharedFadeBufferManager();
    static void releaseSharedFadeBufferManager();
    // Any thread; nothing without a shared instance.
    static void sharedFadeBufferManagerOutputNeedsUpdate();
    static bool sharedFadeBufferManagerWillUpdate();
    // Tests and tools install their own instance (nullptr to clear); the
    // caller keeps it alive while installed.
    static void setSharedFadeBufferManager(QZFadeBufferManager *manager);

    // Seconds; never below 0.023.
    void setOutputSpeed(double seconds);
    double outputSpeed() const { return m_dmxSpeed.load(); }

    void addFadeBuffer(const std::shared_ptr<QZFadeBuffer> &buffer);
    void removeFadeBuffer(QZFadeBuffer *buffer);
    void addFXFadeBuffer(const std::shared_ptr<QZFadeBuffer> &buffer);
    void removeFXFadeBuffer(QZFadeBuffer *buffer);
    std::shared_ptr<const Buffers> buffers() const;
    // Running sequences in seconds mode, advanced once per pass. Adding wakes
    // the loop; removing returns after a pass that may hold the sequence.
    void addSequence(const std::shared_ptr<QZSequence> &sequence);
    void removeSequence(const QZSequence *sequence);

    // The outputs of every pass, a snapshot made off the output thread.
    void setInterfacesForDMXOutput(Interfaces interfaces);
    std::shared_ptr<const Interfaces> interfacesForDMXOutput() const;

    void outputLoopNeedsUpdate();
    // Outputs held: passes compute as usual but write nothing to any output,
    // so the nodes keep the look they hold (a launch after an unclean end,
    // until the stage that was on is back or the operator acts). Releasing
    // writes the current frame at once. Any thread.
    void holdOutput() { m_outputHeld.store(true); }
    void releaseOutput();
    bool outputHeld() const { return m_outputHeld.load(); }
    // Main thread, before a change whose record must be in place before it
    // goes out (a GO): the next pass waits while the answer, or a copy of
    // it, lives, and never longer than QZOutputRecordHolds::kLongestMs.
    std::shared_ptr<const void> holdUntilRecorded();
    // Any thread: only a display refresh was asked for; the loop looks at the
    // displays without computing or sending anything.
    void outputLoopNeedsDisplayLook();
    bool willUpdate() const;
    // Stops every cue fade and ends and joins the output thread.
    void stopALL();
    void stopUpdating() { stopALL(); }
    bool isRunning() const;
    // The thread waits for work (no pass due).
    bool isWaiting() const;

    // One pass now (clock time); returns whether more work is wanted.
    bool runPass();
    quint64 passCount() const { return m_passCount.load(); }
    // Looks at the displays that computed and sent nothing (display refresh only).
    quint64 displayLookCount() const { return m_displayLookCount.load(); }
    quint64 overrunCount() const { return m_overrunCount.load(); }
    // Seconds the output thread's latest pass took (for measurements).
    double lastPassSeconds() const { return m_lastPassSeconds.load(); }

private:
    // What a pass asks for next: another pass because levels still move,
    // another look because a display refresh is still pending.
    struct PassResult
    {
        bool levels = false;
        bool display = false;
    };
    PassResult pass();
    // The displays' turn of a pass alone; answers whether a refresh is still pending.
    bool lookAtDisplays();
    void outputLoop();
    // Sets one of the wanted flags (under m_loopLock) and wakes the loop;
    // nothing once the loop has stopped.
    void raiseLoopFlag(bool &wanted);
    void requestRealtime();
    void replaceList(std::shared_ptr<const Buffers> &list, const std::shared_ptr<QZFadeBuffer> &add,
                     const QZFadeBuffer *remove);
    void reportToMainThread();

    const std::shared_ptr<const QZPlaybackClock> m_clock;
    mutable std::mutex m_listLock;
    std::shared_ptr<const Buffers> m_buffers;
    std::shared_ptr<const Buffers> m_fxbuffers;
    std::shared_ptr<const Interfaces> m_interfaces;
    std::shared_ptr<const Sequences> m_sequences;
    std::mutex m_passLock;

    mutable std::mutex m_loopLock;
    std::condition_variable m_loopCondition;
    bool m_running = true;
    bool m_outputloopNeedsUpdate = false; // a full pass is wanted
    bool m_displayLookWanted = false;     // only a look at the displays is wanted
    bool m_waiting = false;     // waiting for work: any flag wakes it
    bool m_lookWaiting = false; // waiting to look: only a full pass cuts it short
    bool m_recordWaiting = false; // waiting for a change's record: the end of its hold wakes it
    std::atomic<double> m_dmxSpeed{kMinimumOutputSpeed};
    std::atomic<bool> m_outputHeld{false};
    const std::shared_ptr<QZOutputRecordHolds> m_recordHolds;
    std::thread m_thread;

    std::atomic<quint64> m_passCount{0};
    std::atomic<quint64> m_displayLookCount{0};
    std::atomic<quint64> m_overrunCount{0};
    std::atomic<double> m_lastPassSeconds{0};
    std::atomic<quint64> m_overrunsLogged{0};
    std::atomic<double> m_lastOverrun{0};
    std::atomic<bool> m_realtimeRefused{false};
    bool m_realtimeReported = false;
    std::unique_ptr<MainThreadWake> m_wake;
};

} // namespace tessaline
