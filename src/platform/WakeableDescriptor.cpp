/*
 * Owns a socket and an eventfd, so that one thread can end another's wait(). shutDown() and
 * reset() set the closed flag before disturbing the socket, so a woken waiter that checks it finds
 * it set; whichever comes first wins and the other does nothing.
 */
#include "platform/WakeableDescriptor.h"

#include "platform/SocketWait.h"

#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

WakeableDescriptor::WakeableDescriptor()
    : m_wake(makeWakeDescriptor())
{
}

WakeableDescriptor::~WakeableDescriptor()
{
    shutDown();
    // Closed only here: while another thread may still use the number, the kernel must not give it
    // to a new file.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
}

void WakeableDescriptor::adopt(int fd)
{
    m_fd = fd;
    m_closed = false;
}

void WakeableDescriptor::shutDown()
{
    if (m_closed.exchange(true))
        return;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    signalWakeDescriptor(m_wake);
}

void WakeableDescriptor::reset()
{
    if (m_closed.exchange(true))
        return;
    if (m_fd >= 0) {
        // Disconnecting a TCP socket (AF_UNSPEC) aborts it: the peer gets a reset.
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        if (::connect(m_fd, &unspecified, sizeof unspecified) != 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }
    signalWakeDescriptor(m_wake);
}

bool WakeableDescriptor::wait(short events, std::chrono::milliseconds timeout) const
{
    return waitForDescriptor(m_fd, events, m_wake, timeout);
}

} // namespace tessaline
