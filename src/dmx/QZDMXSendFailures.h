#pragma once

#include <QtGlobal>

#include <array>
#include <atomic>

namespace tessaline {

// The send failures of a network output, each reported once until a send
// of the same page (or any page, for a failure that concerns none) works
// again. A failure seen while sending only sets bits; report() formats and
// logs them later, off the output thread.
//
// Threads: record and success on any sending thread (the output loop
// included: they never allocate or block), report on the send thread. All
// state is atomics.
class QZDMXSendFailures
{
public:
    // Failure bits: 1 << page for a page; failures that concern no page have their own.
    static constexpr int kNoPageFailureBit = 16;

    // False when the failure is already reported (nothing new to wake for).
    bool record(int bit, int error, quint32 address);
    void success(int page);
    // Logs the failures recorded since the last call, unless suspended, and
    // alerts the user once for them.
    void report(bool suspended);
    bool pending() const { return m_pending.load() != 0; }
    quint64 flags() const { return m_flags.load(); }

private:
    std::atomic<quint64> m_flags{0};
    std::atomic<quint64> m_pending{0};
    std::array<std::atomic<int>, kNoPageFailureBit + 1> m_errno{};
    std::array<std::atomic<quint32>, kNoPageFailureBit + 1> m_address{};
};

} // namespace tessaline
