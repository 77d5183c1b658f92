/*
 * Fills a message's slots from received bytes, merges two messages slot by slot and compares their
 * sequence numbers. Only readFromIncomingBytesLength takes the lock; the rest leave locking to the
 * caller.
 */
#include "dmx/QZDMXReceivedMessage.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

namespace {
constexpr int kBehindWindow = 19; // how many steps behind still count as old
}

QZDMXReceivedMessage::QZDMXReceivedMessage(const quint8 *bytes, int length)
{
    readFromIncomingBytesLength(bytes, length);
}

void QZDMXReceivedMessage::readFromIncomingBytesLength(const quint8 *bytes, int length)
{
    const std::lock_guard guard(m_lock);
    m_slotsLength = 0;
    if (length < 1 || !bytes)
        return;
    m_slotsLength = std::min(length, kSlots);
    std::memcpy(m_slotsData.data(), bytes, std::size_t(m_slotsLength));
}

int QZDMXReceivedMessage::copyBytesLength(const quint8 *bytes, int length)
{
    if (length < 1 || !bytes)
        return 0;
    const int count = std::min(length, kSlots);
    std::memcpy(m_slotsData.data(), bytes, std::size_t(count));
    return count;
}

void QZDMXReceivedMessage::zeroDMXData()
{
    m_slotsData.fill(0);
    m_slotsLength = kSlots;
}

void QZDMXReceivedMessage::mergeMessage(const QZDMXReceivedMessage &other)
{
    // All 512 slots are compared whatever the counts, and this message's own count stays.
    for (int i = 0; i < kSlots; ++i)
        m_slotsData[std::size_t(i)] = std::max(m_slotsData[std::size_t(i)], other.m_slotsData[std::size_t(i)]);
}

bool QZDMXReceivedMessage::outOfSequenceForLastMessage(const QZDMXReceivedMessage &previous) const
{
    // The distance wraps with the 8-bit counter: 250 after 5 gives 245, at least 237, so it is
    // old; 5 after 250 gives 11 and is newer. An equal number gives 0 and passes.
    const int d = (int(m_sequence) - int(previous.m_sequence) + 256) % 256;
    return d >= 256 - kBehindWindow;
}

} // namespace tessaline
