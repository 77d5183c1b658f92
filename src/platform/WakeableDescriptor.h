#pragma once

#include <atomic>
#include <chrono>

namespace tessaline {

// A socket descriptor paired with a wake descriptor, so that shutDown() on
// any thread ends a wait on the owner's thread. The descriptor is released
// only by the destructor: no thread ever polls a descriptor number the
// system may already have given to another file.
// Threads: the owner thread adopts and waits; shutDown() and isClosed() from
// any thread (the closed flag is atomic, the descriptors fixed until the
// destructor).
class WakeableDescriptor
{
public:
    WakeableDescriptor();
    ~WakeableDescriptor();
    WakeableDescriptor(const WakeableDescriptor &) = delete;
    WakeableDescriptor &operator=(const WakeableDescriptor &) = delete;

    // -1 until a descriptor is adopted.
    int fd() const { return m_fd; }
    // Takes an open socket descriptor, which counts as open from now on.
    void adopt(int fd);
    bool isClosed() const { return m_closed; }
    // Shuts the socket down both ways and wakes a wait, the first time only.
    void shutDown();
    // The same for a connected TCP socket, ending it with a reset instead of
    // an orderly end (the descriptor stays ours, unconnected, until the destructor).
    void reset();
    // Waits until the socket is ready for the poll events; false on timeout,
    // error or shutDown().
    bool wait(short events, std::chrono::milliseconds timeout) const;

private:
    int m_fd = -1;
    int m_wake = -1;
    std::atomic<bool> m_closed{true};
};

} // namespace tessaline
