#pragma once

// Many connections from one loopback address to a local HTTP server, each
// sending one request, reading the answer to its end and connecting again at
// once, as a load tool does. Runs on a thread of its own so the server's
// event loop keeps running; stops when told, when destroyed, or after its
// longest run, whichever comes first.
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline::test {

class ConnectionFlood
{
public:
    // from: the client address in host order (127.0.0.x).
    ConnectionFlood(quint16 port, int connections, QByteArray request, quint32 from,
                    std::chrono::seconds longest = std::chrono::seconds(60))
        : m_port(port)
        , m_request(std::move(request))
        , m_from(from)
        , m_longest(longest)
        , m_slots(std::size_t(connections))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ConnectionFlood() { stop(); }
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Answers read to their end that began with a 200 status.
    long answered() const { return m_answered; }
    // Connections that ended without an answer (reset, refused, closed early).
    long failed() const { return m_failed; }

private:
    struct Slot
    {
        int fd = -1;
        bool sent = false;
        QByteArray received;
    };

    void open(Slot &slot)
    {
        slot = Slot();
        slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot.fd < 0)
            return;
        const int one = 1;
        ::setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(m_from);
        ::bind(slot.fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(m_port);
        ::connect(slot.fd, reinterpret_cast<const sockaddr *>(&server), sizeof server);
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        event.data.ptr = &slot;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, slot.fd, &event);
    }

    void finish(Slot &slot)
    {
        if (slot.received.startsWith("HTTP/1.1 200 "))
            ++m_answered;
        else
            ++m_failed;
        ::close(slot.fd);
        open(slot);
    }

    void handle(Slot &slot, quint32 events)
    {
        if (!slot.sent && (events & EPOLLOUT) && !(events & EPOLLERR)) {
            // Small enough to go in one write on a fresh connection.
            if (::send(slot.fd, m_request.constData(), std::size_t(m_request.size()), MSG_NOSIGNAL) != m_request.size()) {
                finish(slot);
                return;
            }
            slot.sent = true;
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.ptr = &slot;
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, slot.fd, &event);
        }
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::recv(slot.fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    if (slot.received.size() < 64)
                        slot.received.append(buffer, qsizetype(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return;
                if (n < 0 && errno == EINTR)
                    continue;
                finish(slot); // the end of the answer, or an error
                return;
            }
        }
    }

    void run()
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (Slot &slot : m_slots)
            open(slot);
        const auto end = std::chrono::steady_clock::now() + m_longest;
        std::vector<epoll_event> events(256);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()), 50);
            for (int i = 0; i < n; ++i)
                handle(*static_cast<Slot *>(events[std::size_t(i)].data.ptr), events[std::size_t(i)].events);
        }
        for (Slot &slot : m_slots)
            if (slot.fd >= 0)
                ::close(slot.fd);
        ::close(m_epoll);
    }

    const quint16 m_port;
    const QByteArray m_request;
    const quint32 m_from;
    const std::chrono::seconds m_longest;
    std::vector<Slot> m_slots;
    int m_epoll = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_answered{0};
    std::atomic<long> m_failed{0};
    std::thread m_thread;
};

} // namespace tessaline::test
