#pragma once

#include "foundation/CTXMLObject.h"
#include "playback/QZPlaybackClock.h"

#include <QString>

#include <memory>
#include <optional>

// One row of a show's MIDI action table: an incoming message (note on, note
// off, zero-velocity note on, control change, program change or pitch bend,
// on the default channel or a given one) bound to a console command string,
// with the value last received and the value last sent back as feedback.
// Threads: the main thread (received messages are announced there).
namespace tessaline {

class QZMIDIMessage;

class QZMIDIAction
{
public:
    enum Type { NoteOff = 8, NoteOn = 9, ControlChange = 11, ProgramChange = 12, PitchBend = 14, ZeroVelocity = 25 };
    // How long after sending feedback the row ignores what comes back.
    static constexpr double kEchoHoldSeconds = 0.2;

    explicit QZMIDIAction(std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    static std::shared_ptr<QZMIDIAction> midiAction() { return std::make_shared<QZMIDIAction>(); }
    QZMIDIAction(const CTXMLObject &element, std::shared_ptr<const QZPlaybackClock> clock);
    static std::shared_ptr<QZMIDIAction> midiActionWithXMLObject(
        const CTXMLObject &element, std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    CTXMLObject::Ptr xmlobject() const;

    int trigger() const;
    void setTrigger(int trigger);
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int note() const { return m_note; }
    void setNote(int note) { m_note = note; }
    int channel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }
    int velocity() const { return m_velocity; }
    void setVelocity(int velocity) { m_velocity = velocity; }
    const QString &action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    void setupWithString(const QString &text);
    void setNoteAndChannelWithString(const QString &text);
    static QString stringWithTypeNoteChannel(int type, int note, int channel);
    QString stringRepresentation() const { return stringWithTypeNoteChannel(m_type, m_note, m_channel); }

    bool matchesMessageIsDefaultChannel(const QZMIDIMessage &message, bool isDefaultChannel) const;
    bool isSimilarType(int kind) const;
    bool matchesChannelIsDefaultChannel(int channel, bool isDefaultChannel) const;
    void setVelocityWithMIDIMessage(const QZMIDIMessage &message);
    // The stored value in percent.
    float level() const;

    // Feedback through the shared MIDI sender (nothing without one).
    void sendLevelDefaultChannel(float percent, int defaultChannel);
    void sendFloatDefaultChannel(float fraction, int defaultChannel);
    void sendValueDefaultChannel(int value, int defaultChannel);
    void timestampSendVelocity(int value);
    bool receiveIsSuspendedAfterSend() const;
    int sentVelocity() const { return m_svelocity; }

private:
    int m_note = 0;
    int m_velocity = 0;
    int m_channel = 0;
    // When feedback was last sent; none yet at first.
    std::optional<double> m_stimestamp;
    int m_svelocity = 0;
    QString m_action = QLatin1String("");
    int m_type = NoteOn;
    std::shared_ptr<const QZPlaybackClock> m_clock;
};

} // namespace tessaline
