/*
 * Builds MIDI and MSC messages as bytes and sends them to one named destination through the output
 * port. Channel messages go through sendChannelMessage and sendPacketData, MSC through
 * sendMSCCommandDeviceFormatString, and both end in send, which logs failures. A null destination
 * or a missing port makes sending a silent no-op. Fade progress is sent as control changes, whose
 * up and down controllers are off while negative.
 */
#include "remote/QZMSCSender.h"

#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZSharedInstance.h"

#include <algorithm>
#include <array>

namespace tessaline {

namespace {
QZSharedInstance<QZMSCSender> &sharedSender()
{
    static QZSharedInstance<QZMSCSender> instance;
    return instance;
}

// Keeps the low seven bits, since a set high bit would mark a status byte: 200 goes out as 72.
constexpr std::uint8_t data7(int value)
{
    return std::uint8_t(value & 0x7F);
}

// Clamps while still 64 bits wide, so a huge value cannot wrap when narrowed to int.
constexpr int clampValue(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}
} // namespace

std::shared_ptr<QZMSCSender> QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
    int device, int format, const QString &destination, int channel, std::unique_ptr<QZMIDIOutputPort> port)
{
    // The port is moved inside the lambda, so if that is not run, the port passed in is destroyed
    // on return.
    return sharedSender().initIfNone([&] {
        return std::make_shared<QZMSCSender>(device, format, destination, channel, std::move(port));
    });
}

std::shared_ptr<QZMSCSender> QZMSCSender::sharedMSCSender()
{
    return sharedSender().get();
}

void QZMSCSender::releaseSharedMSCSender()
{
    sharedSender().take();
}

bool QZMSCSender::suppressChannelLoopback()
{
    // The stored setting allows the pass-through, so the answer is its negation.
    return !CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("midi_allow_pass_channel_change"));
}

bool QZMSCSender::sendChannelsPlaybackOnly()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("midi_send_channel_change_playback_only"));
}

QZMSCSender::QZMSCSender(int device, int format, QString destination, int channel,
                         std::unique_ptr<QZMIDIOutputPort> port)
    : m_mscdevice(device),
      m_cmdFormat(format),
      m_channel(channel),
      m_upccchannel(channel),
      m_downccchannel(channel),
      m_destination(std::move(destination)),
      m_port(std::move(port))
{
    // A sender whose port did not open is made all the same: its sends fail and are logged.
    if (m_port && m_port->open() != 0)
        CTLog::log(QStringLiteral("MIDI Client Create Error"));
}

QStringList QZMSCSender::destinationNames(bool rescan)
{
    if (!m_port)
        return {};
    if (rescan)
        m_port->rescan();
    // Read after the rescan, so the list includes devices that have just appeared.
    return m_port->destinationNames();
}

void QZMSCSender::sendMSCCommandDeviceFormatString(int command, int device, int format, const QString &text)
{
    if (m_destination.isNull())
        return;
    // Must come before the copy: the buffer has a fixed size and has to hold the text plus eight
    // framing bytes.
    if (text.size() > kMaximumTextLength) {
        CTLog::log(QStringLiteral("MSC text longer than %1 characters not sent: %2").arg(kMaximumTextLength).arg(text));
        return;
    }
    std::array<std::uint8_t, QZMIDIMessage::kCapacity> bytes{};
    std::size_t n = 0;
    for (const int b : {0xF0, 0x7F, int(data7(device)), 0x02, int(data7(format)), int(data7(command))})
        bytes[n++] = std::uint8_t(b);
    // A backslash becomes the zero byte that separates MSC fields, such as cue and cue list.
    // Device 1, format 1, command 1 and text "5" give F0 7F 01 02 01 01 35 00 F7.
    for (const QChar c : text)
        bytes[n++] = c == QLatin1Char('\\') ? 0 : data7(c.unicode());
    bytes[n++] = 0x00;
    bytes[n++] = 0xF7;
    send(bytes.data(), n, "MIDISendSysex error");
}

void QZMSCSender::sendMSCCommandFormatString(int command, int format, const QString &text)
{
    sendMSCCommandDeviceFormatString(command, m_mscdevice, format, text);
}

void QZMSCSender::sendMSCCommandString(int command, const QString &text)
{
    if (m_cmdFormat >= 1)
        sendMSCCommandDeviceFormatString(command, m_mscdevice, m_cmdFormat, text);
}

// Channels count from 1 but travel as 0 to 15 in the low half of the status byte: base 0x90 on
// channel 3 gives 0x92, and 17 wraps round to channel 1. A length of 2 leaves the second data byte
// unsent, as a program change needs.
void QZMSCSender::sendChannelMessage(int base, int channel, int first, int second, int length)
{
    const std::uint8_t bytes[3] = {std::uint8_t(base | ((channel - 1) & 0x0F)), data7(first), data7(second)};
    sendPacketData(length, bytes);
}

void QZMSCSender::sendProgramChangeChannel(int program, int channel)
{
    sendChannelMessage(0xC0, channel, program, 0, 2);
}

void QZMSCSender::sendControlChangeValueChannel(int controller, int value, int channel)
{
    sendChannelMessage(0xB0, channel, controller, value, 3);
}

void QZMSCSender::sendNoteOnVelocityChannel(int note, int velocity, int channel)
{
    sendChannelMessage(0x90, channel, note, velocity, 3);
}

void QZMSCSender::sendNoteOffVelocityChannel(int note, int velocity, int channel)
{
    sendChannelMessage(0x80, channel, note, velocity, 3);
}

// Scales a level of 0 to 100 to 14 bits and sends the low seven first: 50 gives 8191, sent as 127
// then 63. Levels outside the range are clamped to the ends.
void QZMSCSender::sendPitchBendLevel(int channel, double level)
{
    const int v = clampValue(truncateToInt64(level * 163.83), 0, 16383);
    sendChannelMessage(0xE0, channel, v & 0x7F, (v >> 7) & 0x7F, 3);
}

void QZMSCSender::sendMessage(const QZMIDIMessage &message)
{
    sendPacketData(message.count(), message.bytes());
}

void QZMSCSender::sendPacketData(int length, const std::uint8_t *data)
{
    // Also keeps a negative length from turning into a huge size_t.
    if (length > 0)
        send(data, std::size_t(length), "MIDISend error");
}

void QZMSCSender::send(const std::uint8_t *bytes, std::size_t length, const char *failure)
{
    if (m_destination.isNull() || !m_port)
        return;
    const int status = m_port->send(m_destination, bytes, length);
    // Only negative codes are failures; kNoDestination is positive, so an absent device is not
    // logged.
    if (status < 0)
        CTLog::log(QLatin1String(failure));
}

void QZMSCSender::updateFadeProgressControlChangeWithUpDown(double up, double down)
{
    // Interpolates between the end values and drops the fraction: 0 to 127 at 0.5 gives 63, and
    // 127 to 0 at 0.25 gives 95. Fractions beyond 0 to 1 are held within 0 to 127.
    const auto value = [](int initial, int target, double fraction) {
        return clampValue(truncateToInt64((target - initial) * fraction + initial), 0, 127);
    };
    if (m_upcc >= 0)
        sendControlChangeValueChannel(m_upcc, value(m_upccinitial, m_upcctarget, up), m_upccchannel);
    if (m_downcc >= 0)
        sendControlChangeValueChannel(m_downcc, value(m_downccinitial, m_downcctarget, down), m_downccchannel);
}

// Turns both progress controllers off without sending anything; channels and end values are kept.
void QZMSCSender::resetProgressControlChanges()
{
    m_upcc = -1;
    m_downcc = -1;
}

} // namespace tessaline
