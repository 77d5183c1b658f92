/*
 * Gives the OSC tests raw input bytes and a place to see what comes out. Packet appends fields in
 * OSC wire form through chained calls, without checking that the result is a valid message.
 * Recorder serves an endpoint or decoder as its delegate: delivering threads append under one
 * mutex, while the test reads copies or sleeps until enough messages have come. waitUntilTrue
 * covers other conditions by polling.
 */
#pragma once

#include "common/WaitFor.h"
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace tessaline::test {

// Builds OSC bytes by hand, so tests can write what our encoder never would.
class Packet
{
public:
    Packet &text(const char *s)
    {
        m_bytes.append(s);
        m_bytes.append('\0');
        // The terminating zero is already in, so a four-character string takes eight bytes, not
        // four. Padding counts from the start of the packet, so unaligned raw() bytes before the
        // text change how much is added.
        while (m_bytes.size() % 4)
            m_bytes.append('\0');
        return *this;
    }
    Packet &int32(qint32 v)
    {
        const quint32 u = quint32(v);
        // Most significant byte first, whatever the host's order: 1 becomes 00 00 00 01.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char(u >> shift));
        return *this;
    }
    Packet &float32(float f)
    {
        qint32 bits;
        std::memcpy(&bits, &f, 4);
        return int32(bits);
    }
    Packet &double64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        // High word first, so the two halves together form one big-endian 64-bit value.
        int32(qint32(bits >> 32));
        return int32(qint32(bits));
    }
    Packet &raw(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // A bundle element: its size, then its bytes.
    Packet &element(const Packet &p) { return int32(qint32(p.size())).raw(p.bytes()); }
    // The time tag 0, 1 is OSC's value for "immediately"; with the padded name the header is 16
    // bytes.
    static Packet bundle() { return Packet().text("#bundle").int32(0).int32(1); }

    const QByteArray &bytes() const { return m_bytes; }
    qint32 size() const { return qint32(m_bytes.size()); }
    const std::uint8_t *data() const { return reinterpret_cast<const std::uint8_t *>(m_bytes.constData()); }

private:
    QByteArray m_bytes;
};

// Records what an endpoint or decoder delivers; safe from any thread.
class Recorder : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &message) override
    {
        std::lock_guard lock(m_lock);
        m_messages.push_back(message);
        m_changed.notify_all();
    }
    void oscInterfaceErrorLevel(const QString &text, int level) override
    {
        std::lock_guard lock(m_lock);
        m_reports.emplace_back(text, level);
    }
    std::vector<QZOSCMessage> messages() const
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    std::vector<std::pair<QString, int>> reports() const
    {
        std::lock_guard lock(m_lock);
        return m_reports;
    }
    QStringList addresses() const
    {
        QStringList list;
        // messages() takes the lock and returns a copy, so this method must not hold the
        // non-recursive mutex itself.
        for (const QZOSCMessage &m : messages())
            list << m.addressPatternString();
        return list;
    }
    bool waitForMessages(std::size_t count, int timeoutMs = kEventWaitMs)
    {
        std::unique_lock lock(m_lock);
        // The count is the total since the last clear(), so messages already here end the wait at
        // once. No Qt events are handled meanwhile.
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_messages.size() >= count; });
    }
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_messages.clear();
        m_reports.clear();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<QZOSCMessage> m_messages;
    std::vector<std::pair<QString, int>> m_reports;
};

} // namespace tessaline::test

#include <functional>
#include <thread>

namespace tessaline::test {

// Waits for a condition set by another thread, without handling events.
inline bool waitUntilTrue(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // A last look, so a condition that came true while this thread was not running still
        // counts.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}

} // namespace tessaline::test
