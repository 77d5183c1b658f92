#include "platform/MainThreadWake.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaline {

// The eventfd and notifier that every wake made on one thread shares, and
// the list of those wakes. The list is touched only on that thread (adding,
// removing, dispatching); other threads touch only the flags and the fd.
class MainThreadWake::Shared
{
public:
    Shared()
    {
        m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_fd < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { activated(); });
    }
    ~Shared()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Shared(const Shared &) = delete;
    Shared &operator=(const Shared &) = delete;

    // The thread's shared wake, made with its first wake and gone with its last.
    static std::shared_ptr<Shared> forThisThread()
    {
        thread_local std::weak_ptr<Shared> current;
        std::shared_ptr<Shared> shared = current.lock();
        if (!shared) {
            shared = std::make_shared<Shared>();
            current = shared;
        }
        return shared;
    }

    bool valid() const { return m_fd >= 0; }
    void add(MainThreadWake *wake) { m_wakes.push_back(wake); }
    void remove(MainThreadWake *wake)
    {
        const auto it = std::find(m_wakes.begin(), m_wakes.end(), wake);
        if (it == m_wakes.end())
            return;
        // A dispatch may be walking the list (a handler destroying a wake):
        // the slot is emptied now and closed up once no dispatch runs.
        if (m_dispatching > 0) {
            *it = nullptr;
            m_holes = true;
        } else {
            m_wakes.erase(it);
        }
    }

    // Any thread. Inside a batch the write waits for the batch's end.
    void signal();
    void write()
    {
        const std::uint64_t one = 1;
        // Non-blocking; the counter cannot overflow with one write per pending wake.
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }

    // This thread's open batches and the shared wakes whose writes wait for
    // the outermost one's end (a thread signals one or two threads' wakes at
    // most; beyond that they write at once).
    struct Batched
    {
        static constexpr int kCapacity = 4;
        int depth = 0;
        int count = 0;
        Shared *held[kCapacity] = {};
    };
    static thread_local Batched s_batch;

private:
    void activated()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
        // Cleared before the flags are read: a report after this wakes again.
        m_pending.store(false);
        ++m_dispatching;
        // By index: a handler may add wakes (appended, seen this round or the
        // next) or remove them (emptied slots), and may even run a nested
        // event loop that dispatches again.
        for (std::size_t i = 0; i < m_wakes.size(); ++i) {
            MainThreadWake *wake = m_wakes[i];
            if (wake && wake->m_pending.exchange(false) && wake->m_handler)
                wake->m_handler();
        }
        if (--m_dispatching == 0 && m_holes) {
            m_wakes.erase(std::remove(m_wakes.begin(), m_wakes.end(), nullptr), m_wakes.end());
            m_holes = false;
        }
    }

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::atomic<bool> m_pending{false};
    std::vector<MainThreadWake *> m_wakes;
    int m_dispatching = 0;
    bool m_holes = false;
};

void MainThreadWake::Shared::signal()
{
    if (m_pending.exchange(true))
        return;
    if (s_batch.depth > 0 && s_batch.count < Batched::kCapacity) {
        s_batch.held[s_batch.count++] = this;
        return;
    }
    write();
}

thread_local MainThreadWake::Shared::Batched MainThreadWake::Shared::s_batch;

MainThreadWake::Batch::Batch()
{
    ++Shared::s_batch.depth;
}

MainThreadWake::Batch::~Batch()
{
    Shared::Batched &batch = Shared::s_batch;
    if (--batch.depth > 0)
        return;
    for (int i = 0; i < batch.count; ++i)
        batch.held[i]->write();
    batch.count = 0;
}

MainThreadWake::MainThreadWake(std::function<void()> handler)
    : m_shared(Shared::forThisThread()), m_handler(std::move(handler))
{
    m_shared->add(this);
}

MainThreadWake::~MainThreadWake()
{
    m_shared->remove(this);
}

void MainThreadWake::signal()
{
    // The wake's own flag first: the dispatch clears the shared flag before
    // it reads this one, so a report is never left unhandled.
    if (!m_shared->valid() || m_pending.exchange(true))
        return;
    m_shared->signal();
}

} // namespace tessaline
