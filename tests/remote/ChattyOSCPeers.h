#pragma once

// OSC-over-TCP peers, each from its own loopback address, that send a SLIP
// frame every tick and connect again at once whenever the endpoint closes
// them, as a hostile or badly written client does. Run on a thread of their
// own; stopped when told or when destroyed.
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaline::test {

class ChattyOSCPeers
{
public:
    // from: the first peer's address in host order (0x7f000002 is 127.0.0.2); the others follow it.
    ChattyOSCPeers(quint16 port, int peers, quint32 from, QByteArray frame,
                   std::chrono::milliseconds tick = std::chrono::milliseconds(100))
        : m_port(port)
        , m_frame(std::move(frame))
        , m_tick(tick)
    {
        for (int i = 0; i < peers; ++i)
            m_peers.push_back(Peer{from + quint32(i), -1});
        m_thread = std::thread([this] { run(); });
    }
    ~ChattyOSCPeers() { stop(); }
    ChattyOSCPeers(const ChattyOSCPeers &) = delete;
    ChattyOSCPeers &operator=(const ChattyOSCPeers &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (Peer &p : m_peers) {
            if (p.fd >= 0)
                ::close(p.fd);
            p.fd = -1;
        }
    }
    // Connections opened so far, the first of each peer included.
    long connections() const { return m_connections; }

private:
    struct Peer
    {
        quint32 from;
        int fd;
    };

    void connectPeer(Peer &p)
    {
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (p.fd < 0)
            return;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(p.from);
        // Never from another address than asked: a peer that cannot bind stays away.
        if (::bind(p.fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            ::close(p.fd);
            p.fd = -1;
            return;
        }
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(m_port);
        if (::connect(p.fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0) {
            ::close(p.fd);
            p.fd = -1;
            return;
        }
        ++m_connections;
    }

    // Closed by the endpoint: the stream ended, or was reset.
    static bool dropped(int fd)
    {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void run()
    {
        while (!m_stop) {
            for (Peer &p : m_peers) {
                if (p.fd >= 0 && dropped(p.fd)) {
                    ::close(p.fd);
                    p.fd = -1;
                }
                if (p.fd < 0)
                    connectPeer(p);
                if (p.fd >= 0)
                    ::send(p.fd, m_frame.constData(), std::size_t(m_frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(m_tick);
        }
    }

    const quint16 m_port;
    const QByteArray m_frame;
    const std::chrono::milliseconds m_tick;
    std::vector<Peer> m_peers;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_connections{0};
    std::thread m_thread;
};

} // namespace tessaline::test
