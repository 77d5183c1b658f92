#pragma once

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessaline {

// The sharing server's listening socket. It accepts only while its owner
// lets it: while accepting is off, new clients wait unread in the kernel's
// listen queue and the main thread is not woken for them at all. Each
// accepted descriptor goes to the owner, which then owns it.
// Threads: main thread only (the socket's notifier runs in its event loop).
class QZHTTPListener
{
public:
    using Accepted = std::function<void(int descriptor, const QHostAddress &peer)>;

    explicit QZHTTPListener(Accepted accepted);
    ~QZHTTPListener();
    QZHTTPListener(const QZHTTPListener &) = delete;
    QZHTTPListener &operator=(const QZHTTPListener &) = delete;

    // IPv4 only; false with the reason in error.
    bool listen(const QHostAddress &address, quint16 port, int backlog, QString &error);
    bool isListening() const { return m_fd >= 0; }
    quint16 port() const;
    void setAccepting(bool accepting);

private:
    void acceptPending();
    void restAfterFailure();

    static constexpr std::chrono::milliseconds kRestAfterFailure{250};

    Accepted m_accepted;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_accepting = true;
    bool m_resting = false;
};

} // namespace tessaline
