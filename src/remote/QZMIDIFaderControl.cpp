/*
 * Links a show's fader list to MIDI in both directions. The constructor registers the object as
 * the list's output and as observer of two notifications. Channel messages go to the fader list
 * first, and only a pitch bend it leaves untaken is read as a motor fader move. System exclusive
 * messages are told apart by byte 5, which drives the connection handshake. What goes out needs
 * the shared sender, and without one the send methods do nothing.
 */
#include "remote/QZMIDIFaderControl.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZMSCSender.h"

namespace tessaline {

namespace {

constexpr int kNoteOff = 8;
constexpr int kPitchBend = 14;
constexpr int kMackieHostQuery = 1;
constexpr int kMackieConnectionConfirmed = 3;
// Six bytes up to and including the query code, eight serial bytes (6 to 13) and four challenge
// bytes (14 to 17).
constexpr int kMackieQueryLength = 18;
constexpr int kMackieSerialStart = 6;
constexpr int kMackieChallengeStart = 14;

} // namespace

QZMIDIFaderControl::QZMIDIFaderControl(QZFaderList &faders) : m_faders(faders)
{
    // The list now holds a plain pointer to this object until the destructor clears it, so the
    // list must outlive this object.
    m_faders.setMidiOutput(this);
    QZMIDIPostQueue::observeMessages(this, QZMIDIPostQueue::kDataReceived,
                                     [this](const QZMIDIMessage &message) { midiMessageReceived(message); });
    QZMIDIPostQueue::observeMessages(this, QZMIDIPostQueue::kMackieReceived,
                                     [this](const QZMIDIMessage &message) { mackieSysExReceived(message); });
}

QZMIDIFaderControl::~QZMIDIFaderControl()
{
    // Both handlers capture this, so they have to be gone before the object is.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    m_faders.setMidiOutput(nullptr);
}

void QZMIDIFaderControl::midiMessageReceived(const QZMIDIMessage &message)
{
    if (message.count() < 2)
        return;
    const int type = message.message();
    // A note off counts as 127 whatever its release velocity: 80 3C 00 is passed on as 127. The
    // type goes along with it, so the list can still tell it from a note on.
    const qint64 value = type == kNoteOff ? 127 : message.dataTwo();
    const qint64 taken = m_faders.midiReceivedControlChannelDefaultValue(
        type, message.dataOne(), message.channel(), message.channel() == QZMIDIListener::defaultMIDIChannel(), value);
    // A pitch bend that no fader takes is a control surface's fader move.
    if (taken == QZFaderList::kNotTaken && type == kPitchBend && m_faders.midiEnabled())
        handleMackieFaderMessageCode(message, message.msgByteAtIndex(0));
}

void QZMIDIFaderControl::handleMackieFaderMessageCode(const QZMIDIMessage &message, int code)
{
    const qint64 index = code & 15;
    // For E2 00 40 the index is 2 and the value 0 + 128 * 64 = 8192, which sets about 50 percent;
    // 7F 7F gives 16383 and exactly 100. An index beyond the last fader is ignored.
    if (index < m_faders.numberOfFaders())
        m_faders.setLevelFaderIndex(message.valueFromBytesStartingAtIndex(1) / 16383.0 * 100.0, index);
}

std::optional<std::vector<std::uint8_t>> QZMIDIFaderControl::hostConnectionReply(const QZMIDIMessage &query)
{
    if (query.count() != kMackieQueryLength || query.msgByteAtIndex(5) != kMackieHostQuery)
        return std::nullopt;
    // Data bytes inside a system exclusive message must have the top bit clear, so what is copied
    // from the query is cut to 7 bits.
    const auto at = [&](int i) { return query.msgByteAtIndex(i) & 0x7F; };
    std::vector<std::uint8_t> reply{0xF0, 0x00, 0x00, 0x66, std::uint8_t(at(4)), 0x02};
    for (int i = kMackieSerialStart; i < kMackieChallengeStart; ++i)
        reply.push_back(std::uint8_t(at(i)));
    // The surface checks the host by this answer to its four challenge bytes.
    const int l1 = at(kMackieChallengeStart), l2 = at(kMackieChallengeStart + 1),
              l3 = at(kMackieChallengeStart + 2), l4 = at(kMackieChallengeStart + 3);
    // The sums can go negative or past 127, and the 7F mask brings each back to a data byte.
    // Challenge 01 02 03 04 gives 05 05 7B 2F.
    reply.push_back(std::uint8_t(0x7F & (l1 + (l2 ^ 0xA) - l4)));
    reply.push_back(std::uint8_t(0x7F & ((l3 >> 4) ^ (l1 + l4))));
    reply.push_back(std::uint8_t(0x7F & ((l4 - (l3 << 2)) ^ (l1 | l2))));
    reply.push_back(std::uint8_t(0x7F & (l2 - l3 + (0xF0 ^ (l4 << 4)))));
    reply.push_back(0xF7);
    return reply;
}

void QZMIDIFaderControl::mackieSysExReceived(const QZMIDIMessage &message)
{
    // A message too short to have a byte 5 reads as 0 there and ends in the default branch.
    switch (message.msgByteAtIndex(5)) {
    case kMackieHostQuery:
        if (const auto sender = QZMSCSender::sharedMSCSender())
            if (const auto reply = hostConnectionReply(message))
                sender->sendPacketData(int(reply->size()), reply->data());
        break;
    case kMackieConnectionConfirmed:
        m_faders.synchToSubLevels();
        CTLog::log(QStringLiteral("Mackie Connection Confirmed"));
        break;
    default:
        CTLog::log(QStringLiteral("__unknown Mackie Sysex__"));
        message.printBytes();
        break;
    }
}

void QZMIDIFaderControl::sendPitchBendLevel(qint64 control, double level)
{
    if (const auto sender = QZMSCSender::sharedMSCSender())
        sender->sendPitchBendLevel(int(control), level);
}

void QZMIDIFaderControl::sendControlChangeValueChannel(qint64 control, qint64 value, qint64 channel)
{
    if (const auto sender = QZMSCSender::sharedMSCSender())
        sender->sendControlChangeValueChannel(int(control), int(value), int(channel));
}

bool QZMIDIFaderControl::allowsFaderChanges() const
{
    return QZMSCSender::sharedMSCSender()
           && CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("midi_allow_send_fader_change"));
}

} // namespace tessaline
