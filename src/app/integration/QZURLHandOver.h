#pragma once

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaline {

// Hands URLs from a second start of the program to the one already running:
// the running console listens on a local socket named for its user folder,
// in the session's run folder ($XDG_RUNTIME_DIR); a second start
// with URL arguments sends them there and exits. A console that starts with
// URLs and finds none running handles them itself once it listens.
// Main thread.
class QZURLHandOver
{
public:
    using Handler = std::function<void(const QString &url)>;

    // name: the socket's name (one per user folder by default).
    explicit QZURLHandOver(Handler handler, QString name = defaultName());
    ~QZURLHandOver();
    QZURLHandOver(const QZURLHandOver &) = delete;
    QZURLHandOver &operator=(const QZURLHandOver &) = delete;

    bool isListening() const { return m_server.isListening(); }
    static QString defaultName();

    // Sends the URLs to a running console; false when none answers.
    static bool sendToRunningInstance(const QStringList &urls, const QString &name = defaultName());
    // For main(): takes the URL arguments out of the list; true when they
    // went to a running console (this start should then end).
    static bool handOverURLArguments(QStringList &arguments, const QString &name = defaultName());
    // URLs this start was given with no console running, handled on listening.
    static QStringList &pendingURLs();

    static constexpr int kMaxURLBytes = 8192;
    // Test-only: the socket's name, so parallel tests keep apart.
    static constexpr const char *kSocketNameVariable = "TESSALINE_URL_SOCKET";

private:
    QLocalServer m_server;
    Handler m_handler;
};

} // namespace tessaline
