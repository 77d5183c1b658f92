#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

// One outgoing OSC message encoded into a fixed buffer: from an address and one
// value of a fixed kind, from a whole message (forwarding), or as the SLIP
// frame of another encoded message (OSC over TCP). An encoding that would not
// fit in kMessageCapacity bytes has length 0 and is logged
// ("osc send message too long"). The SLIP frame of a full-size message may be
// up to twice as long; the buffer holds it whole, so a frame is never cut.
// Threads: a value type, used by one thread at a time.
namespace tessaline {

class QZOSCMessage;

class QZOSCSendMessage
{
public:
    static constexpr std::size_t kMessageCapacity = 4096;
    static constexpr std::size_t kSlipCapacity = 2 * kMessageCapacity + 2;

    QZOSCSendMessage() = default;

    static QZOSCSendMessage messageWithValue(const QString &address, float value);
    static QZOSCSendMessage messageWithInteger(const QString &address, qint32 value);
    static QZOSCSendMessage messageWithString(const QString &address, const QString &text);
    static QZOSCSendMessage messageWithString1String2(const QString &address, const QString &first,
                                                      const QString &second);
    static QZOSCSendMessage messageWithData(const QString &address, const QByteArray &data);
    static QZOSCSendMessage messageWith(const QZOSCMessage &message);
    static QZOSCSendMessage messageWithSlipEncodedMessage(const QZOSCSendMessage &message);

    bool setBytesWithAddressValue(const QString &address, float value);
    bool setBytesWithAddressInteger(const QString &address, qint32 value);
    bool setBytesWithAddressString(const QString &address, const QString &text);
    bool setBytesWithAddressString1String2(const QString &address, const QString &first, const QString &second);
    bool setBytesWithAddressData(const QString &address, const QByteArray &data);
    bool setBytesWithOSCMessage(const QZOSCMessage &message);
    bool setBytesWithAddressOnly(const QString &address);
    // Return the padded address length, or 0 on failure.
    std::size_t setBytesWithAddressString(const QString &address);
    std::size_t setBytesWithAddressPattern(const QStringList &parts);

    // Writes one byte (escaped for SLIP when asked) and returns the next index.
    std::size_t addByteToMessageAtIndexSlipEscape(std::uint8_t byte, std::size_t index, bool slipEscape);
    static void addIntToBytes(qint32 value, std::uint8_t *bytes);
    static void addFloatToBytes(float value, std::uint8_t *bytes);

    const std::uint8_t *bytes() const { return m_messagebytes.data(); }
    std::size_t length() const { return m_length; }
    QByteArray toByteArray() const;

private:
    class Writer;
    bool fail();
    template <typename Body>
    bool fixedForm(const QString &address, Body body);

    std::array<std::uint8_t, kSlipCapacity> m_messagebytes{};
    std::size_t m_length = 0;
};

} // namespace tessaline
