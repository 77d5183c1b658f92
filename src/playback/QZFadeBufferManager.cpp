/*
 * Runs the output thread that mixes the shows' buffers into frames and writes them to the DMX
 * outputs. Callers change lists that are replaced rather than edited, and raise a flag under
 * m_loopLock. outputLoop sleeps until a flag is up, waits for the pacing's due time, then runs
 * pass(), or lookAtDisplays() when only a display refresh is pending. What either one answers
 * raises the flags again, so moving levels keep the loop going without outside wakes. A pass takes
 * its lists once while holding m_passLock, and removals take that lock to wait the pass out.
 */
#include "playback/QZFadeBufferManager.h"

#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThreadWake.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferOwner.h"
#include "playback/QZOutputPacing.h"
#include "playback/QZOutputRecordHolds.h"
#include "playback/QZSequence.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

namespace tessaline {

namespace {

// Guards both pointers below. s_shared may name an instance installed by the caller, which s_owned
// does not hold.
std::mutex s_sharedLock;
QZFadeBufferManager *s_shared = nullptr;
std::unique_ptr<QZFadeBufferManager> s_owned;

} // namespace

// A null clock falls back to the steady clock. The lists start empty but not null, so passes and
// list copies dereference them without a check.
QZFadeBufferManager::QZFadeBufferManager(bool startThread, std::shared_ptr<const QZPlaybackClock> clock)
    : m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock()),
      m_buffers(std::make_shared<const Buffers>()),
      m_fxbuffers(std::make_shared<const Buffers>()),
      m_interfaces(std::make_shared<const Interfaces>()),
      m_sequences(std::make_shared<const Sequences>()),
      m_recordHolds(std::make_shared<QZOutputRecordHolds>([this] { outputLoopNeedsUpdate(); })),
      m_wake(std::make_unique<MainThreadWake>([this] { reportToMainThread(); }))
{
    // Started in the body, once every member exists, because the loop uses them at once. Without a
    // thread m_running is false, so raised flags are ignored and passes come only from runPass.
    if (startThread)
        m_thread = std::thread([this] { outputLoop(); });
    else
        m_running = false;
}

QZFadeBufferManager::~QZFadeBufferManager()
{
    // A record's write may still hold a token: its end wakes nothing now.
    m_recordHolds->clearWake();
    // Joins the thread before the members it uses are destroyed.
    stopALL();
}

// ---- shared instance ----

void QZFadeBufferManager::initSharedFadeBufferManager()
{
    auto manager = std::make_unique<QZFadeBufferManager>();
    manager->setOutputSpeed(CTUserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("output_speed")));
    std::lock_guard<std::mutex> guard(s_sharedLock);
    s_owned = std::move(manager);
    s_shared = s_owned.get();
}

QZFadeBufferManager *QZFadeBufferManager::sharedFadeBufferManager()
{
    std::lock_guard<std::mutex> guard(s_sharedLock);
    return s_shared;
}

void QZFadeBufferManager::setSharedFadeBufferManager(QZFadeBufferManager *manager)
{
    std::lock_guard<std::mutex> guard(s_sharedLock);
    s_shared = manager;
}

void QZFadeBufferManager::releaseSharedFadeBufferManager()
{
    // Taken out under the lock but stopped after it is released: stopping joins the output thread,
    // and a pass that calls one of the static functions would otherwise wait for s_sharedLock
    // forever. An installed instance that is not the owned one stays in place.
    std::unique_ptr<QZFadeBufferManager> owned;
    {
        std::lock_guard<std::mutex> guard(s_sharedLock);
        owned = std::move(s_owned);
        if (s_shared == owned.get())
            s_shared = nullptr;
    }
    if (owned)
        owned->stopUpdating();
}

void QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate()
{
    // Held through the call, so the shared instance cannot be released between the check and its
    // use.
    std::lock_guard<std::mutex> guard(s_sharedLock);
    if (s_shared)
        s_shared->outputLoopNeedsUpdate();
}

bool QZFadeBufferManager::sharedFadeBufferManagerWillUpdate()
{
    std::lock_guard<std::mutex> guard(s_sharedLock);
    return s_shared && s_shared->willUpdate();
}

// ---- settings and lists ----

void QZFadeBufferManager::setOutputSpeed(double seconds)
{
    // NaN fails every comparison, so the self-comparison is what catches it. 0.01 and NaN both
    // become 0.023, while 0.04 is kept.
    m_dmxSpeed.store(seconds < kMinimumOutputSpeed || !(seconds == seconds) ? kMinimumOutputSpeed : seconds);
}

// Copies the list, edits the copy and swaps it in, so a pass keeps iterating over an unchanged
// list. Adding a buffer already present leaves a single entry. Must not be called from inside a
// pass, which already holds the non-recursive m_passLock.
void QZFadeBufferManager::replaceList(std::shared_ptr<const Buffers> &list, const std::shared_ptr<QZFadeBuffer> &add,
                                      const QZFadeBuffer *remove)
{
    std::shared_ptr<const Buffers> old;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        auto copy = std::make_shared<Buffers>(*list);
        if (add && std::find(copy->begin(), copy->end(), add) == copy->end())
            copy->push_back(add);
        if (remove)
            std::erase_if(*copy, [remove](const auto &b) { return b.get() == remove; });
        old = std::exchange(list, std::move(copy));
    }
    // A pass that took the old list ends before this returns; the old list is
    // then released here, not on the output thread.
    std::lock_guard<std::mutex> pass(m_passLock);
}

void QZFadeBufferManager::addFadeBuffer(const std::shared_ptr<QZFadeBuffer> &buffer)
{
    if (!buffer)
        return;
    replaceList(m_buffers, buffer, nullptr);
    outputLoopNeedsUpdate();
}

void QZFadeBufferManager::removeFadeBuffer(QZFadeBuffer *buffer)
{
    if (!buffer)
        return;
    buffer->stopFade();
    // The list may have held the last reference, so the buffer must not be touched after this
    // call.
    replaceList(m_buffers, nullptr, buffer);
    outputLoopNeedsUpdate();
}

// Does not wake the loop: the effect's buffer first advances in the next pass that something else
// asks for.
void QZFadeBufferManager::addFXFadeBuffer(const std::shared_ptr<QZFadeBuffer> &buffer)
{
    if (buffer)
        replaceList(m_fxbuffers, buffer, nullptr);
}

void QZFadeBufferManager::removeFXFadeBuffer(QZFadeBuffer *buffer)
{
    if (!buffer)
        return;
    buffer->stopFade();
    replaceList(m_fxbuffers, nullptr, buffer);
}

void QZFadeBufferManager::addSequence(const std::shared_ptr<QZSequence> &sequence)
{
    if (!sequence)
        return;
    {
        // No wait for the running pass here, unlike removal: every sequence of the old list is
        // also in the new one, so none loses its last reference through the swap.
        std::lock_guard<std::mutex> guard(m_listLock);
        if (std::find(m_sequences->begin(), m_sequences->end(), sequence) == m_sequences->end()) {
            auto copy = std::make_shared<Sequences>(*m_sequences);
            copy->push_back(sequence);
            m_sequences = std::move(copy);
        }
    }
    outputLoopNeedsUpdate();
}

void QZFadeBufferManager::removeSequence(const QZSequence *sequence)
{
    std::shared_ptr<const Sequences> old;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        auto copy = std::make_shared<Sequences>(*m_sequences);
        // The pointer is only compared, so one that is not in the list, or null, removes nothing.
        std::erase_if(*copy, [sequence](const auto &s) { return s.get() == sequence; });
        old = std::exchange(m_sequences, std::move(copy));
    }
    std::lock_guard<std::mutex> pass(m_passLock);
}

std::shared_ptr<const QZFadeBufferManager::Buffers> QZFadeBufferManager::buffers() const
{
    std::lock_guard<std::mutex> guard(m_listLock);
    return m_buffers;
}

void QZFadeBufferManager::setInterfacesForDMXOutput(Interfaces interfaces)
{
    auto list = std::make_shared<const Interfaces>(std::move(interfaces));
    std::shared_ptr<const Interfaces> old;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        old = std::exchange(m_interfaces, std::move(list));
    }
    std::lock_guard<std::mutex> pass(m_passLock);
    // Drops the old outputs while the pass lock keeps any pass from running, and before the loop
    // is woken for the new ones.
    old.reset();
    outputLoopNeedsUpdate();
}

std::shared_ptr<const QZFadeBufferManager::Interfaces> QZFadeBufferManager::interfacesForDMXOutput() const
{
    std::lock_guard<std::mutex> guard(m_listLock);
    return m_interfaces;
}

// ---- wake and stop ----

void QZFadeBufferManager::outputLoopNeedsUpdate()
{
    raiseLoopFlag(m_outputloopNeedsUpdate);
}

std::shared_ptr<const void> QZFadeBufferManager::holdUntilRecorded()
{
    return m_recordHolds->hold();
}

void QZFadeBufferManager::releaseOutput()
{
    // The exchange lets only the call that really ended the hold wake the loop; releasing twice
    // costs no extra pass.
    if (m_outputHeld.exchange(false))
        outputLoopNeedsUpdate();
}

void QZFadeBufferManager::outputLoopNeedsDisplayLook()
{
    raiseLoopFlag(m_displayLookWanted);
}

// wanted must be one of the two flags guarded by m_loopLock; its address tells which kind of
// request this is. A display request does not interrupt a wait for a look, since that look will
// serve it.
void QZFadeBufferManager::raiseLoopFlag(bool &wanted)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_loopLock);
        if (!m_running)
            return;
        // Set under the lock the loop holds while testing its conditions, so a request cannot fall
        // between the test and the sleep.
        wanted = true;
        // A loop in a pass or waiting for a pass's deadline sees the flag
        // when it gets there: waking it would only cost both threads a
        // context switch, and during a fade that is every report.
        wake = m_waiting || m_recordWaiting || (m_lookWaiting && &wanted == &m_outputloopNeedsUpdate);
    }
    if (wake)
        m_loopCondition.notify_one();
}

bool QZFadeBufferManager::willUpdate() const
{
    std::lock_guard<std::mutex> guard(m_loopLock);
    // Both flags are cleared before a full pass starts, so during one this is true only for
    // requests that arrived since.
    return m_outputloopNeedsUpdate || m_displayLookWanted;
}

bool QZFadeBufferManager::isWaiting() const
{
    std::lock_guard<std::mutex> guard(m_loopLock);
    return m_waiting;
}

bool QZFadeBufferManager::isRunning() const
{
    std::lock_guard<std::mutex> guard(m_loopLock);
    return m_running;
}

// Stops the fades of the show buffers, not those of the FX list. A second call finds no thread to
// join, as when the destructor follows releaseSharedFadeBufferManager. Must not run on the output
// thread, which would join itself.
void QZFadeBufferManager::stopALL()
{
    const auto buffers = this->buffers();
    for (const auto &buffer : *buffers)
        buffer->stopFade();
    {
        // Cleared under the lock so the loop cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> guard(m_loopLock);
        m_running = false;
    }
    m_loopCondition.notify_all();
    // Joined, not slept on: no pass runs once this returns.
    if (m_thread.joinable())
        m_thread.join();
}

// ---- the loop ----

bool QZFadeBufferManager::runPass()
{
    // As the output thread does: a change whose record is not in place yet waits for it.
    while (m_recordHolds->holding())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop's flags are neither read nor set here; a caller that gets true has to run the next
    // pass itself.
    const PassResult result = pass();
    return result.levels || result.display;
}

// The order carries a change through in one pass: sequences and fades advance first, then the
// owners refresh their cue levels. FX buffers advance before the owners refresh their sub buffers,
// through which effects reach the outputs. Only then are the composites mixed, written and
// reported.
QZFadeBufferManager::PassResult QZFadeBufferManager::pass()
{
    std::lock_guard<std::mutex> passGuard(m_passLock);
    std::shared_ptr<const Buffers> buffers;
    std::shared_ptr<const Buffers> fxbuffers;
    std::shared_ptr<const Interfaces> interfaces;
    std::shared_ptr<const Sequences> sequences;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        buffers = m_buffers;
        fxbuffers = m_fxbuffers;
        interfaces = m_interfaces;
        sequences = m_sequences;
    }
    // The pass's reports to the main thread (progress, ends, a display
    // refresh) wake it once, after the outputs were written. Ends before the
    // lists and the pass lock, which keep every signalled wake alive.
    const MainThreadWake::Batch reports;
    bool more = false;
    // Here and below, |= calls every item even when more is already true; a short-circuiting ||
    // would leave the later ones without their step.
    for (const auto &sequence : *sequences)
        more |= sequence->updateSequenceOnOutputLoop();
    for (const auto &buffer : *buffers)
        more |= buffer->updateOutputForFade();
    for (const auto &buffer : *buffers)
        if (auto *owner = buffer->owner())
            more |= owner->updateFadeBufferWithCurrentCueIfNeeded();
    for (const auto &buffer : *fxbuffers)
        more |= buffer->updateOutputForFade();
    for (const auto &buffer : *buffers)
        if (auto *owner = buffer->owner())
            more |= owner->updateFadeBufferWithSubbufferCueIfNeeded();
    for (const auto &buffer : *buffers)
        buffer->updateCompositeBufferForOutput();
    // Effects reach the outputs through their show's sub buffer, not directly.
    const bool held = m_outputHeld.load();
    // The hold was read once for the whole pass, so the outputs and the levelsWritten reports
    // agree even if it changes meanwhile.
    for (const auto &interface : *interfaces) {
        if (held)
            break;
        interface->prepareBufferForWrite();
        // Reset for each output: with three buffers the first is written and the other two are
        // added to it. With no buffers the output is still prepared and finished.
        bool first = true;
        for (const auto &buffer : *buffers) {
            if (first)
                buffer->writeDMXToInterface(*interface);
            else
                buffer->addDMXToInterface(*interface);
            first = false;
        }
        interface->finishBufferWrite();
    }
    // Stored only at the end, so passCount() counts finished passes; the first one is number 1.
    // Plain load and store suffice because m_passLock lets one pass run at a time. Held passes
    // count too, but report no written levels.
    const quint64 passNumber = m_passCount.load() + 1;
    if (!interfaces->empty() && !held)
        for (const auto &buffer : *buffers)
            if (auto *owner = buffer->owner())
                owner->levelsWritten(passNumber);
    // Kept apart from more, so a pending display refresh leads to another look and not to another
    // computed and sent frame.
    bool display = false;
    for (const auto &buffer : *buffers)
        if (auto *owner = buffer->owner())
            display |= owner->updateDisplayOnOutputLoop();
    m_passCount.store(passNumber);
    return {more, display};
}

bool QZFadeBufferManager::lookAtDisplays()
{
    std::lock_guard<std::mutex> passGuard(m_passLock);
    std::shared_ptr<const Buffers> buffers;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        buffers = m_buffers;
    }
    const MainThreadWake::Batch reports;
    bool more = false;
    for (const auto &buffer : *buffers)
        if (auto *owner = buffer->owner())
            more |= owner->updateDisplayOnOutputLoop();
    m_displayLookCount.fetch_add(1);
    return more;
}

// Applies to the calling thread, so it has to run on the output thread itself. A refusal is not
// fatal: the loop continues at its normal priority and the main thread logs it.
void QZFadeBufferManager::requestRealtime()
{
    sched_param param{};
    // Capped by the platform's maximum: 99 gives 10. An error answer of -1 is passed on and
    // refused by the call below.
    param.sched_priority = std::min(10, sched_get_priority_max(SCHED_FIFO));
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
        m_realtimeRefused.store(true);
        m_wake->signal();
    }
}

void QZFadeBufferManager::outputLoop()
{
    using Clock = QZOutputPacing::Clock;
    requestRealtime();
    // Held for the whole loop except inside the waits and while a pass or look runs, so that code
    // called from there can raise flags.
    std::unique_lock<std::mutex> lock(m_loopLock);
    QZOutputPacing pacing;
    while (true) {
        // Tells raiseLoopFlag that a notify is needed; set under the lock, before the wait gives
        // it up.
        m_waiting = true;
        m_loopCondition.wait(lock, [this] { return m_outputloopNeedsUpdate || m_displayLookWanted || !m_running; });
        m_waiting = false;
        if (!m_running)
            break;
        // Read anew each round, so a changed output speed takes effect without restarting the
        // thread, but does not shorten a wait already begun.
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_dmxSpeed.load()));
        if (!m_outputloopNeedsUpdate) {
            // Only a display refresh is still pending: the displays are looked
            // at without computing or sending anything, so packets that carry
            // nothing new never hold a level change back; a change cuts the
            // wait short.
            m_lookWaiting = true;
            m_loopCondition.wait_until(lock, pacing.lookDue(Clock::now()),
                                       [this] { return m_outputloopNeedsUpdate || !m_running; });
            m_lookWaiting = false;
            if (!m_running)
                break;
            // Still no level change, so the look is due. Otherwise control falls through to the
            // full pass, which also serves the displays.
            if (!m_outputloopNeedsUpdate) {
                // Cleared before unlocking and combined with the answer afterwards, so a request
                // made during the look is not lost.
                m_displayLookWanted = false;
                lock.unlock();
                const bool more = lookAtDisplays();
                lock.lock();
                m_displayLookWanted = m_displayLookWanted || more;
                pacing.lookRan(period);
                continue;
            }
        }
        // A change whose record is not in place yet goes out once it is (or
        // its hold's time is over); the token's end wakes the loop.
        m_recordWaiting = true;
        // The end of a hold arrives through outputLoopNeedsUpdate, the callback given to the holds
        // in the constructor. The loop tests again and rereads the deadline after each wait, since
        // another hold may have begun.
        while (m_running && m_recordHolds->holding())
            m_loopCondition.wait_until(lock, m_recordHolds->deadline(),
                                       [this] { return !m_recordHolds->holding() || !m_running; });
        m_recordWaiting = false;
        if (!m_running)
            break;
        const Clock::time_point due = pacing.fullPassDue(Clock::now(), period);
        if (Clock::now() < due) {
            // Only a stop ends this wait early. With a period of 0.023 s, a change 10 ms after the
            // last packets left waits about 13 ms more, and further changes in that time go out in
            // the same pass.
            m_loopCondition.wait_until(lock, due, [this] { return !m_running; });
            if (!m_running)
                break;
        }
        // Cleared just before the pass takes its lists: later would erase requests made during it.
        // The display flag goes too, because a full pass ends with the displays' turn.
        m_outputloopNeedsUpdate = false;
        m_displayLookWanted = false;
        lock.unlock();
        // The measured time includes any wait for m_passLock inside pass().
        const Clock::time_point start = Clock::now();
        const PassResult result = pass();
        const Clock::time_point end = Clock::now();
        m_lastPassSeconds.store(std::chrono::duration<double>(end - start).count());
        lock.lock();
        // A wake during the pass is kept.
        m_outputloopNeedsUpdate = m_outputloopNeedsUpdate || result.levels;
        m_displayLookWanted = m_displayLookWanted || result.display;
        // Only a pass that ran past the next deadline is an overrun; the next
        // pass then starts at once and the grid restarts from it.
        if (const auto over = pacing.passRan(start, end, result.levels, period)) {
            m_overrunCount.fetch_add(1);
            m_lastOverrun.store(std::chrono::duration<double>(*over).count());
            m_wake->signal();
        }
    }
}

// Called through m_wake, which lets the output thread leave logging to the main thread. The
// refusal is logged once per instance.
void QZFadeBufferManager::reportToMainThread()
{
    if (m_realtimeRefused.load() && !m_realtimeReported) {
        m_realtimeReported = true;
        CTLog::log(QStringLiteral("Main Output Loop: real-time scheduling refused; running at normal priority"));
    }
    const quint64 overruns = m_overrunCount.load();
    // Overruns since the last report share one line showing the latest duration: if the count went
    // from 3 to 5, one line is logged, and an unchanged count logs none. The value is negated, so
    // 0.004 s over appears as -0.004000.
    if (overruns != m_overrunsLogged.exchange(overruns))
        CTLog::log(stringWithFormat("Output loop excessive time between updates: %f\n", -m_lastOverrun.load()));
}

} // namespace tessaline
