#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessaline {

// Turns SIGTERM and SIGINT into one call of a handler on the main thread, so a
// service manager's or a terminal's stop quits through the same ordered
// shut-down as the Quit menu (output zeroed, threads joined). The signal
// handler only writes a byte to a pipe; the main thread reads it.
// One instance at a time; made and destroyed on the main thread.
class UnixSignalQuit
{
public:
    explicit UnixSignalQuit(std::function<void(int signal)> handler);
    ~UnixSignalQuit();
    UnixSignalQuit(const UnixSignalQuit &) = delete;
    UnixSignalQuit &operator=(const UnixSignalQuit &) = delete;

private:
    void activated();

    std::function<void(int)> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tessaline
