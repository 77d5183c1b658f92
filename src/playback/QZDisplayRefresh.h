#pragma once

#include "playback/QZPlaybackClock.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tessaline {

class MainThreadWake;
class QZDisplayRefreshObserver;

// A show's display refresh, decoupled from the rate of changes: a request
// (an edit, an undo, a fade step, received DMX) only raises a flag and wakes
// the Main Output Loop. Each pass asks updateDisplayOnOutputLoop() whether a
// refresh is due; it posts a full refresh at most every 0.1 s, a simple
// redraw or a sequences-table reload at most every 0.075 s, and a full
// refresh skips the others in its pass. A refresh already posted and not yet
// run is never posted again, so a busy main thread never gets a queue of
// them: one collapsed wake carries whatever is posted.
//
// Owns: the wake of the main thread (made on the main thread).
// Threads: requests from any thread (atomic flags; the wake of the output
// loop is the callback given, which must not block). The output thread runs
// updateDisplayOnOutputLoop and alone writes the request times. The main
// thread runs the handlers, which alone clear the flags and write the
// update times (atomics the output thread reads), and the observers.
class QZDisplayRefresh
{
public:
    static constexpr double kFullRefreshInterval = 0.1;
    static constexpr double kSimpleRefreshInterval = 0.075;
    static constexpr double kSequencesTableInterval = 0.075;
    // How much sooner than its interval a main-thread redraw may run.
    static constexpr double kMainThreadRedrawLead = 0.025;

    // wakeOutputLoop: asks the output loop for a pass (any thread).
    // suspended: true while the show closes or reverts (any thread).
    QZDisplayRefresh(std::shared_ptr<const QZPlaybackClock> clock, std::function<void()> wakeOutputLoop,
                     std::function<bool()> suspended = nullptr);
    ~QZDisplayRefresh();
    QZDisplayRefresh(const QZDisplayRefresh &) = delete;
    QZDisplayRefresh &operator=(const QZDisplayRefresh &) = delete;

    // Requests, any thread; nothing while suspended.
    void cueDisplayNeedsUpdate();
    void cueDisplayNeedsSimpleUpdate();
    // Seen on the next pass that runs anyway: no wake.
    void setSequencesTableNeedsUpdate();
    bool cueDisplayNeedsUpdateFlag() const { return m_full.needed.load(); }
    bool cueDisplayNeedsSimpleUpdateFlag() const { return m_simple.needed.load(); }
    bool sequencesTableNeedsUpdateFlag() const { return m_sequences.needed.load(); }

    // Output thread: posts what is due; answers whether a full refresh or a
    // redraw is still wanted (the loop then keeps looking, sending nothing).
    bool updateDisplayOnOutputLoop();

    // Main thread: a redraw wanted by the main thread's own work (a fade's
    // levels just read back) runs at once when its interval has passed and
    // no refresh is on its way, so the channel display is drawn in the same
    // paint as the window's other changes of that moment; otherwise it is
    // requested as cueDisplayNeedsSimpleUpdate does.
    void redrawFromMainThread();

    // Main thread: the handlers the throttle posts (callable directly).
    void updateCueDisplay();
    void updateCueDisplaySimply();
    void updateSequencesTable();

    // Main thread: told at once to every observer (a surface synchronisation).
    void reloadChannelControls();
    void redisplayAllFaders();

    // Main thread. Observers are not owned; remove one before it goes.
    void addObserver(QZDisplayRefreshObserver *observer);
    void removeObserver(QZDisplayRefreshObserver *observer);
    // Runs after each full refresh's observers (playback's live-mode work).
    void setAfterFullRefreshHandler(std::function<void()> handler) { m_afterFullRefresh = std::move(handler); }

    // What ran on the main thread (headless callers and tests).
    quint64 fullRefreshCount() const { return m_full.count.load(); }
    quint64 simpleRefreshCount() const { return m_simple.count.load(); }
    quint64 sequencesTableRefreshCount() const { return m_sequences.count.load(); }
    // A refresh has been posted and not yet run.
    bool refreshPosted() const;

private:
    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    // One kind of refresh (full, simple, sequences table): the same steps
    // with its own interval and times.
    struct Refresh
    {
        explicit Refresh(double interval) : interval(interval) {}
        const double interval;
        std::atomic<bool> needed{false};
        // Written on the main thread, read by the output thread.
        std::atomic<double> updated{kNever};
        // Output thread only.
        double requested = kNever;
        // Set by the output thread when it posts, cleared by the main thread
        // when the handler has been called.
        std::atomic<bool> posted{false};
        std::atomic<quint64> count{0};
    };

    bool isSuspended() const { return m_suspended && m_suspended(); }
    // Any thread: raises the flag unless suspended, and wakes the output loop if asked.
    void request(Refresh &refresh, bool wakeOutputLoop);
    // Whether interval has passed since the later of both times.
    bool isDue(double now, double updated, double requested, double interval) const;
    // Output thread: posts the refresh when it is wanted and due (unless it is
    // still posted); answers whether it was wanted and due.
    bool postIfDue(Refresh &refresh);
    void postedArrived();
    // Main thread: clears the flag, counts and tells every observer.
    void run(Refresh &refresh, void (QZDisplayRefreshObserver::*tell)());
    void tellObservers(void (QZDisplayRefreshObserver::*tell)());

    const std::shared_ptr<const QZPlaybackClock> m_clock;
    const std::function<void()> m_wakeOutputLoop;
    const std::function<bool()> m_suspended;

    Refresh m_full{kFullRefreshInterval};
    Refresh m_simple{kSimpleRefreshInterval};
    Refresh m_sequences{kSequencesTableInterval};
    std::vector<QZDisplayRefreshObserver *> m_observers;
    std::function<void()> m_afterFullRefresh;
    std::unique_ptr<MainThreadWake> m_wake;
};

} // namespace tessaline
