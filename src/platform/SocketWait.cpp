/*
 * Blocks on a socket and an eventfd in one poll(), so that a thread waiting for traffic can be
 * released by another through signalWakeDescriptor(). The wait does not read the eventfd's count
 * back, so one signal ends later waits on it too. The other helpers convert IPv4 addresses and
 * ports to and from sockaddr_in.
 */
#include "platform/SocketWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline {

bool waitForDescriptor(int fd, short events, int wakeFd, std::chrono::milliseconds timeout)
{
    if (fd < 0)
        return false;
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    // Fixed once, so that retries after EINTR use up the same timeout rather than restart it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int wait = -1;
        if (timeout.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Clamped because poll() takes a negative value as no limit.
            wait = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // The wake wins when both are ready.
        if (count == 2 && fds[1].revents)
            return false;
        // Errors and hang-ups count as ready too; the caller's next socket call reports them.
        return fds[0].revents != 0;
    }
}

void signalWakeDescriptor(int wakeFd)
{
    if (wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter already wakes every waiter; nothing to add.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

quint16 descriptorLocalPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) < 0)
        return 0;
    return ntohs(sa.sin_port);
}

sockaddr_in socketAddress(quint32 address, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

int makeWakeDescriptor()
{
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

} // namespace tessaline
