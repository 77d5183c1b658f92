/*
 * Keeps one row of a MIDI action table: the message it answers to, the value last received and the
 * feedback it sends. Type, note and channel come from XML, a trigger number or a short text, and
 * the match methods compare a message with them. After a match, setVelocityWithMIDIMessage must
 * store the message's value before level() can turn it into a percentage. Sending a value also
 * stamps the time from which receiveIsSuspendedAfterSend measures the echo hold.
 */
#include "remote/QZMIDIAction.h"

#include "platform/CTNumberText.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMSCSender.h"

namespace tessaline {

namespace {
const QString kNote = QStringLiteral("note");
const QString kAct = QStringLiteral("act");
const QString kChan = QStringLiteral("chan");

// Types and the first trigger number of each.
struct TriggerRange
{
    int type;
    int base;
};
// Bases must stay in ascending order: setTrigger searches from the end and takes the first base
// not above the number, so 130 becomes control change 2.
constexpr TriggerRange kTriggerRanges[] = {
    {QZMIDIAction::NoteOn, 0},           {QZMIDIAction::ControlChange, 128}, {QZMIDIAction::NoteOff, 256},
    {QZMIDIAction::ZeroVelocity, 384},   {QZMIDIAction::ProgramChange, 512}, {QZMIDIAction::PitchBend, 640},
};
constexpr int kLastTrigger = 655;
} // namespace

QZMIDIAction::QZMIDIAction(std::shared_ptr<const QZPlaybackClock> clock)
    : m_clock(std::move(clock))
{
}

QZMIDIAction::QZMIDIAction(const CTXMLObject &element, std::shared_ptr<const QZPlaybackClock> clock)
    : QZMIDIAction(std::move(clock))
{
    // The trigger is read before the channel, since a pitch bend trigger sets the channel too and
    // a stored channel must win. Without a note element the row becomes note on 0.
    const auto note = element.oneChildWithIdent(kNote);
    setTrigger(note ? intValue(note->data()) : 0);
    if (const auto act = element.oneChildWithIdent(kAct))
        m_action = act->data();
    if (const auto chan = element.oneChildWithIdent(kChan))
        m_channel = intValue(chan->data());
}

std::shared_ptr<QZMIDIAction> QZMIDIAction::midiActionWithXMLObject(const CTXMLObject &element,
                                                                    std::shared_ptr<const QZPlaybackClock> clock)
{
    return std::make_shared<QZMIDIAction>(element, std::move(clock));
}

CTXMLObject::Ptr QZMIDIAction::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("midi_action"));
    const int t = trigger();
    element->addChildWithIdentIntData(kNote, t);
    element->addChildWithIdentData(kAct, m_action);
    // From 512 up (program change and pitch bend) the channel is written even when it is 0; for
    // the other types a missing element already reads back as 0.
    if (t >= 512 || m_channel != 0)
        element->addChildWithIdentIntData(kChan, m_channel);
    return element;
}

int QZMIDIAction::trigger() const
{
    // A pitch bend row is numbered by channel, because its m_note holds part of the received value
    // and changes with each message.
    if (m_type == PitchBend)
        return 640 + m_channel;
    for (const TriggerRange &r : kTriggerRanges)
        if (r.type == m_type)
            return r.base + m_note;
    return m_note;
}

void QZMIDIAction::setTrigger(int t)
{
    // A number past the last trigger leaves the row as it was.
    if (t > kLastTrigger)
        return;
    if (t >= 640) {
        m_type = PitchBend;
        m_channel = t - 640;
        return;
    }
    for (int i = int(std::size(kTriggerRanges)) - 1; i >= 0; --i) {
        // Below 128, negative numbers included, is a note on.
        if (t >= kTriggerRanges[i].base || i == 0) {
            m_type = kTriggerRanges[i].type;
            m_note = t - kTriggerRanges[i].base;
            return;
        }
    }
}

// Reads the form that stringWithTypeNoteChannel writes: "cc-7:2" is control change 7 on channel 2,
// "pc3-12" is program 12 on channel 3. Text with no known prefix changes nothing.
void QZMIDIAction::setupWithString(const QString &text)
{
    static const struct
    {
        const char *prefix;
        int type;
    } prefixed[] = {{"on-", NoteOn}, {"off-", NoteOff}, {"zv-", ZeroVelocity}, {"cc-", ControlChange}};
    for (const auto &p : prefixed) {
        if (text.startsWith(QLatin1String(p.prefix))) {
            m_type = p.type;
            setNoteAndChannelWithString(text.mid(qsizetype(qstrlen(p.prefix))));
            return;
        }
    }
    if (text.startsWith(QLatin1String("pc"))) {
        const QStringList pieces = text.mid(2).split(QLatin1Char('-'));
        if (pieces.size() == 2) {
            m_type = ProgramChange;
            m_channel = intValue(pieces[0]);
            m_note = intValue(pieces[1]);
        }
    } else if (text.startsWith(QLatin1String("pb-"))) {
        m_type = PitchBend;
        m_channel = intValue(QStringView(text).mid(3));
    }
}

void QZMIDIAction::setNoteAndChannelWithString(const QString &text)
{
    // Without a colon the channel goes back to 0, which stands for the default channel.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    m_note = intValue(colon < 0 ? QStringView(text) : QStringView(text).left(colon));
    m_channel = colon < 0 ? 0 : intValue(QStringView(text).mid(colon + 1));
}

QString QZMIDIAction::stringWithTypeNoteChannel(int type, int note, int channel)
{
    const char *prefix = nullptr;
    switch (type) {
    case NoteOn: prefix = "on"; break;
    case NoteOff: prefix = "off"; break;
    case ZeroVelocity: prefix = "zv"; break;
    case ControlChange: prefix = "cc"; break;
    case ProgramChange: return stringWithFormat("pc%i-%i", channel, note);
    case PitchBend: return stringWithFormat("pb-%i", channel);
    default: return QLatin1String("");
    }
    return channel == 0 ? stringWithFormat("%s-%i", prefix, note) : stringWithFormat("%s-%i:%i", prefix, note, channel);
}

bool QZMIDIAction::isSimilarType(int kind) const
{
    // A zero-velocity row has a type of its own, but its message arrives as a note on;
    // matchesMessageIsDefaultChannel then checks that the velocity is 0.
    return kind == m_type || (m_type == ZeroVelocity && kind == NoteOn);
}

bool QZMIDIAction::matchesChannelIsDefaultChannel(int channel, bool isDefaultChannel) const
{
    return (m_channel == 0 && isDefaultChannel) || m_channel == channel;
}

bool QZMIDIAction::matchesMessageIsDefaultChannel(const QZMIDIMessage &message, bool isDefaultChannel) const
{
    if (!isSimilarType(message.message()))
        return false;
    if (!matchesChannelIsDefaultChannel(message.channel(), isDefaultChannel))
        return false;
    // Both data bytes of a pitch bend are its value, so there is no note to compare.
    if (m_type == PitchBend)
        return true;
    return message.dataOne() == m_note && (m_type != ZeroVelocity || message.dataTwo() == 0);
}

void QZMIDIAction::setVelocityWithMIDIMessage(const QZMIDIMessage &message)
{
    switch (m_type) {
    case NoteOff:
    case ProgramChange:
    // These messages act as plain triggers, so they count as full value and level() gives 100.
    case ZeroVelocity: m_velocity = 127; break;
    case PitchBend:
        m_note = message.dataOne();
        m_velocity = message.dataTwo();
        break;
    default: m_velocity = message.dataTwo(); break;
    }
}

float QZMIDIAction::level() const
{
    if (m_type == PitchBend) {
        // The second data byte is the high part: 64 and 0 give 64 * 128 + 0 = 8192, about 50
        // percent. The top two values both give exactly 100.
        const int v = m_velocity * 128 + m_note;
        return v < 16382 ? float(v / 16383.0 * 100.0) : 100.0f;
    }
    return m_velocity < 126 ? float(m_velocity / 127.0 * 100.0) : 100.0f;
}

void QZMIDIAction::sendLevelDefaultChannel(float percent, int defaultChannel)
{
    const auto sender = QZMSCSender::sharedMSCSender();
    if (!sender)
        return;
    // Pitch bend takes the percentage itself, for finer steps than the 0 to 127 that the other
    // types are scaled to.
    if (m_type == PitchBend)
        sender->sendPitchBendLevel(m_channel > 0 ? m_channel : defaultChannel, percent);
    else
        sendValueDefaultChannel(int(roundHalfAway(double(percent) * 1.27)), defaultChannel);
}

void QZMIDIAction::sendFloatDefaultChannel(float fraction, int defaultChannel)
{
    sendValueDefaultChannel(int(roundHalfAway(double(fraction) * 127.0)), defaultChannel);
}

void QZMIDIAction::sendValueDefaultChannel(int value, int defaultChannel)
{
    const auto sender = QZMSCSender::sharedMSCSender();
    if (!sender)
        return;
    // Every type but control change is answered with a note on, note off and program change rows
    // included.
    if (m_type == ControlChange)
        sender->sendControlChangeValue(m_note, value);
    else
        sender->sendNoteOnVelocityChannel(m_note, value, m_channel >= 1 ? m_channel : defaultChannel);
    timestampSendVelocity(value);
}

void QZMIDIAction::timestampSendVelocity(int value)
{
    m_stimestamp = m_clock->now();
    m_svelocity = value;
}

bool QZMIDIAction::receiveIsSuspendedAfterSend() const
{
    // Before the first send there is no stamp, and nothing is suspended.
    return m_stimestamp && m_clock->now() - *m_stimestamp < kEchoHoldSeconds;
}

} // namespace tessaline
