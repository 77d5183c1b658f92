/*
 * Carries a signal number out of the asynchronous handler into the Qt event loop through a
 * file-level pipe, since a plain function handler has no object to reach. The handlers go in after
 * the pipe exists, and the destructor puts the old ones back before it closes the pipe.
 */
#include "app/UnixSignalQuit.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline {

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_oldTerm;
struct sigaction g_oldInt;

void onSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; a full pipe means a quit is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

UnixSignalQuit::UnixSignalQuit(std::function<void(int)> handler)
    : m_handler(std::move(handler))
{
    // Non-blocking on both ends: onSignal must not stall on a full pipe, and the read loop in
    // activated() must end on an empty one. On failure m_notifier stays null and the destructor
    // has nothing to undo.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { activated(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &g_oldTerm);
    sigaction(SIGINT, &action, &g_oldInt);
}

UnixSignalQuit::~UnixSignalQuit()
{
    if (!m_notifier)
        return;
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGINT, &g_oldInt, nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void UnixSignalQuit::activated()
{
    unsigned char byte = 0;
    int last = 0;
    // Drains the pipe so that several signals make one call: SIGINT (2) followed by SIGTERM (15)
    // calls the handler once, with 15.
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last && m_handler)
        m_handler(last);
}

} // namespace tessaline
