#include "platform/MainThreadWake.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tessaline {

MainThreadWake::MainThreadWake(std::function<void()> handler) : m_handler(std::move(handler))
{
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { activated(); });
}

MainThreadWake::~MainThreadWake()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void MainThreadWake::signal()
{
    if (m_fd < 0 || m_pending.exchange(true))
        return;
    const std::uint64_t one = 1;
    // Non-blocking; the counter cannot overflow with one write per pending wake.
    [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}

void MainThreadWake::activated()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
    // Cleared first: a report during the handler wakes again.
    m_pending.store(false);
    if (m_handler)
        m_handler();
}

} // namespace tessaline
