/*
 * Pins down how a MIDI action converts between its text form, its trigger number and its XML, and
 * how it reacts to received messages. Text sets type, note and channel; the trigger packs type and
 * note into one number; matching decides whether a message belongs to the action, and a separate
 * call then takes the value that level() scales to percent. The expected numbers are a storage
 * format too, since the XML holds the trigger.
 */
#include "remote/QZMIDIAction.h"

#include "remote/QZMIDIMessage.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

QZMIDIMessage messageOf(std::initializer_list<int> bytes)
{
    QZMIDIMessage m;
    for (int b : bytes)
        m.addMessageByte(b);
    return m;
}

TEST(QZMIDIAction, TextFormsAndTriggers)
{
    struct Row
    {
        const char *text;
        int type, note, channel, trigger;
        const char *written;
    };
    // Each type has a block of 128 triggers: on from 0, cc from 128, off from 256, zv from 384, pc
    // from 512, pb from 640. So "cc-7:2" gives 128 + 7 = 135. Pitch bend has no note and adds its
    // channel instead: 640 + 5 = 645. The last three texts leave a new action at its default,
    // on-0.
    const Row rows[] = {
        {"on-60", 9, 60, 0, 60, "on-60"},
        {"cc-7:2", 11, 7, 2, 135, "cc-7:2"},
        {"off-5", 8, 5, 0, 261, "off-5"},
        {"zv-60:1", 25, 60, 1, 444, "zv-60:1"},
        {"pc3-10", 12, 10, 3, 522, "pc3-10"},
        {"pb-5", 14, 0, 5, 645, "pb-5"},
        {"pc3", 9, 0, 0, 0, "on-0"},    // not two pieces: unchanged
        {"xyz", 9, 0, 0, 0, "on-0"},    // unknown: unchanged
        {"on-", 9, 0, 0, 0, "on-0"},
    };
    for (const Row &r : rows) {
        QZMIDIAction a;
        a.setupWithString(QLatin1String(r.text));
        EXPECT_EQ(a.type(), r.type) << r.text;
        EXPECT_EQ(a.note(), r.note) << r.text;
        EXPECT_EQ(a.channel(), r.channel) << r.text;
        EXPECT_EQ(a.trigger(), r.trigger) << r.text;
        EXPECT_EQ(a.stringRepresentation(), QLatin1String(r.written)) << r.text;
        // Only the type is compared, because for most types the trigger does not carry the
        // channel: 135 says cc-7 but not ":2".
        QZMIDIAction back;
        back.setTrigger(a.trigger());
        EXPECT_EQ(back.type(), a.type()) << r.text;
    }
}

TEST(QZMIDIAction, SetTriggerLimits)
{
    QZMIDIAction a;
    a.setupWithString(QStringLiteral("cc-7:2"));
    // Above the pitch bend block, so the action keeps all it had.
    a.setTrigger(700);
    EXPECT_EQ(a.stringRepresentation(), QStringLiteral("cc-7:2"));
    a.setTrigger(645);
    EXPECT_EQ(a.type(), QZMIDIAction::PitchBend);
    EXPECT_EQ(a.channel(), 5);
    // The 5 went to the channel; the note is left over from cc-7.
    EXPECT_EQ(a.note(), 7);
    // Negative numbers are not refused: they fall in the note-on block and become the note as they
    // are.
    a.setTrigger(-3);
    EXPECT_EQ(a.type(), QZMIDIAction::NoteOn);
    EXPECT_EQ(a.note(), -3);
}

TEST(QZMIDIAction, Matching)
{
    QZMIDIAction on, zv, pb, ch2;
    on.setupWithString(QStringLiteral("on-60"));
    zv.setupWithString(QStringLiteral("zv-60"));
    pb.setupWithString(QStringLiteral("pb-1"));
    ch2.setupWithString(QStringLiteral("on-60:2"));
    const QZMIDIMessage zero = messageOf({0x90, 60, 0}), loud = messageOf({0x90, 60, 100});
    // A note-on action takes velocity 0 as well; zv takes nothing but velocity 0.
    EXPECT_TRUE(on.matchesMessageIsDefaultChannel(zero, true));
    EXPECT_TRUE(on.matchesMessageIsDefaultChannel(loud, true));
    EXPECT_FALSE(on.matchesMessageIsDefaultChannel(loud, false)); // another channel than the default
    EXPECT_FALSE(on.matchesMessageIsDefaultChannel(messageOf({0x90, 61, 100}), true));
    EXPECT_TRUE(zv.matchesMessageIsDefaultChannel(zero, true));
    EXPECT_FALSE(zv.matchesMessageIsDefaultChannel(loud, true));
    // Pitch bend compares its own channel, 1 for status 0xE0, so the default-channel flag does not
    // matter here.
    EXPECT_TRUE(pb.matchesMessageIsDefaultChannel(messageOf({0xE0, 5, 9}), false));
    EXPECT_FALSE(pb.matchesMessageIsDefaultChannel(messageOf({0xE1, 5, 9}), false));
    EXPECT_TRUE(ch2.matchesMessageIsDefaultChannel(messageOf({0x91, 60, 1}), false));
    // An explicit channel 2 is not overruled by the flag: this message is on channel 1.
    EXPECT_FALSE(ch2.matchesMessageIsDefaultChannel(loud, true));
}

TEST(QZMIDIAction, ReceivedValuesAndLevels)
{
    QZMIDIAction pb;
    pb.setupWithString(QStringLiteral("pb-1"));
    // The first data byte is the low seven bits: 0x40 * 128 + 0 = 8192, about half of 16383.
    pb.setVelocityWithMIDIMessage(messageOf({0xE0, 0x00, 0x40}));
    EXPECT_EQ(pb.note(), 0);
    EXPECT_EQ(pb.velocity(), 64);
    EXPECT_FLOAT_EQ(pb.level(), float(8192 / 16383.0 * 100));
    // One below the maximum already counts as full, as does 126 for a controller below.
    pb.setVelocityWithMIDIMessage(messageOf({0xE0, 0x7E, 0x7F})); // 16382
    EXPECT_FLOAT_EQ(pb.level(), 100);

    QZMIDIAction cc, off;
    cc.setupWithString(QStringLiteral("cc-7"));
    cc.setVelocityWithMIDIMessage(messageOf({0xB0, 7, 126}));
    EXPECT_FLOAT_EQ(cc.level(), 100);
    cc.setVelocityWithMIDIMessage(messageOf({0xB0, 7, 50}));
    EXPECT_FLOAT_EQ(cc.level(), float(50 / 127.0 * 100));
    off.setupWithString(QStringLiteral("off-7"));
    // The release velocity 3 is not used; a note-off counts as 127.
    off.setVelocityWithMIDIMessage(messageOf({0x80, 7, 3}));
    EXPECT_EQ(off.velocity(), 127);
}

TEST(QZMIDIAction, XMLRoundTrip)
{
    QZMIDIAction pc;
    pc.setupWithString(QStringLiteral("pc3-10"));
    pc.setAction(QStringLiteral("GO"));
    const auto element = pc.xmlobject();
    // The note element holds the whole trigger, 512 + 10, so the type survives without an element
    // of its own; the channel needs one.
    EXPECT_EQ(element->oneChildWithIdent(QStringLiteral("note"))->data(), QStringLiteral("522"));
    EXPECT_EQ(element->oneChildWithIdent(QStringLiteral("chan"))->data(), QStringLiteral("3"));
    const auto back = QZMIDIAction::midiActionWithXMLObject(*element);
    EXPECT_EQ(back->stringRepresentation(), QStringLiteral("pc3-10"));
    EXPECT_EQ(back->action(), QStringLiteral("GO"));

    QZMIDIAction on;
    on.setupWithString(QStringLiteral("on-60"));
    // Channel 0, meaning the default channel, is left out.
    EXPECT_FALSE(on.xmlobject()->oneChildWithIdent(QStringLiteral("chan")));
    const auto empty = QZMIDIAction::midiActionWithXMLObject(*CTXMLObject::objectWithIdent(QStringLiteral("midi_action")));
    EXPECT_EQ(empty->stringRepresentation(), QStringLiteral("on-0"));
    EXPECT_EQ(empty->action(), QStringLiteral(""));
}

} // namespace
