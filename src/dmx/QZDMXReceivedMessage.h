#pragma once

#include "playback/QZDMXAddressUse.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <mutex>

// One received universe of DMX: up to 512 slots with their count, the
// universe as the source numbers it, the sender's identity, its priority, the
// packet's sequence number and the arrival time.
//
// Threads: a producer fills a message on its receiving thread before handing
// it to the input merge; from then on only the merge writes its timestamp
// (under the merge's lock). m_lock guards the slots and their count while
// readFromIncomingBytesLength fills them and while a reader holds slotsLock().
// The other fields are written before the hand-over and only read after it.
namespace tessaline {

class QZDMXReceivedMessage
{
public:
    static constexpr int kSlots = 512;
    static constexpr qint64 kDefaultPriority = 100;

    QZDMXReceivedMessage() = default;
    QZDMXReceivedMessage(const quint8 *bytes, int length);

    // Copies min(length, 512) bytes into the first slots and sets the count
    // (nothing and a count of 0 for a length below 1). Takes the lock.
    void readFromIncomingBytesLength(const quint8 *bytes, int length);
    // Copies min(length, 512) bytes over the first slots without changing the
    // count or locking; answers the number copied.
    int copyBytesLength(const quint8 *bytes, int length);
    // All 512 slots 0, count 512.
    void zeroDMXData();
    // Per slot, the higher of the two values.
    void mergeMessage(const QZDMXReceivedMessage &other);
    // True when this message is 1 to 19 steps behind the previous one of its source.
    bool outOfSequenceForLastMessage(const QZDMXReceivedMessage &previous) const;

    // Hold while reading DMXArrayForRead on another thread than the producer's.
    std::unique_lock<std::mutex> slotsLock() const { return std::unique_lock(m_lock); }
    const quint8 *DMXArrayForRead() const { return m_slotsData.data(); }
    int dmxArraySize() const { return m_slotsLength; }
    int receivedUniverse() const { return m_universeindex; }
    void setReceivedUniverse(int universe) { m_universeindex = universe; }
    QString sourceID() const { return m_sourceID; }
    void setSourceID(const QString &source) { m_sourceID = source; }
    qint64 priority() const { return m_priority; }
    void setPriority(qint64 priority) { m_priority = priority; }
    quint8 sequence() const { return m_sequence; }
    void setSequence(quint8 sequence) { m_sequence = sequence; }
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double seconds) { m_timestamp = seconds; }

private:
    mutable std::mutex m_lock;
    int m_slotsLength = 0;
    int m_universeindex = 0;
    std::array<quint8, kSlots> m_slotsData{};
    QString m_sourceID{QStringLiteral("")};
    qint64 m_priority = kDefaultPriority;
    quint8 m_sequence = 0;
    double m_timestamp = 0;
};

} // namespace tessaline
