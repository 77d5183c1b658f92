/*
 * Checks the exact bytes a sender puts on its port for show control commands, channel messages and
 * fade progress, and the cases in which it must send nothing. The sender owns a fake port whose
 * state the fixture shares, so results are read from the list of sent messages. The last test uses
 * the shared instance instead of the fixture's own sender.
 */
#include "remote/QZMSCSender.h"

#include "remote/QZMIDIMessage.h"

#include "MIDITestSupport.h"

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::FakeMIDIOutput;
using tessaline::test::midiBytes;

namespace {

class QZMSCSenderTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeMIDIOutput::State> port = std::make_shared<FakeMIDIOutput::State>();
    // Copies port, so it must be declared after it. Its default channel 10 goes out as 9 in the
    // status byte, as in 0x99 and 0xB9.
    QZMSCSender sender{0x7F, 1, QStringLiteral("Desk"), 10, std::make_unique<FakeMIDIOutput>(port)};

    // After a call that sent nothing this still returns the earlier message, so such tests check
    // the list itself.
    QByteArray lastSent() const { return port->sent.isEmpty() ? QByteArray() : port->sent.last().second; }
};

TEST_F(QZMSCSenderTest, MSCCommandBytes)
{
    // The backslash becomes a 0x00 separator, and another 0x00 closes the text before 0xF7. The
    // next call names no device and takes the sender's 0x7F.
    sender.sendMSCCommandDeviceFormatString(1, 0x7F, 1, QStringLiteral("12.5\\1"));
    EXPECT_EQ(lastSent(), midiBytes({0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x01, 0x31, 0x32, 0x2E, 0x35, 0x00, 0x31, 0x00, 0xF7}));
    sender.sendMSCCommandFormatString(2, 1, QString());
    EXPECT_EQ(lastSent(), midiBytes({0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x02, 0x00, 0xF7}));
    EXPECT_EQ(port->sent.last().first, QStringLiteral("Desk"));
}

TEST_F(QZMSCSenderTest, MSCKeepsEveryByteOfTheFrameBelow80)
{
    // A device, format or character above 7 bits would end the message early on the wire.
    sender.sendMSCCommandDeviceFormatString(0x81, 0x85, 0x101, QString(QChar(0xE9)));
    // Each value keeps its low 7 bits: 0x81 gives 0x01, 0x85 gives 0x05, 0x101 gives 0x01 and 0xE9
    // gives 0x69.
    EXPECT_EQ(lastSent(), midiBytes({0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01, 0x69, 0x00, 0xF7}));
}

TEST_F(QZMSCSenderTest, MSCTextIsBoundedByTheMessage)
{
    sender.sendMSCCommandString(1, QString(QZMSCSender::kMaximumTextLength, QLatin1Char('1')));
    // Six bytes before the text and two after it leave 120 characters of the 128; one more drops
    // the command instead of cutting it.
    EXPECT_EQ(lastSent().size(), 128);
    port->sent.clear();
    sender.sendMSCCommandString(1, QString(QZMSCSender::kMaximumTextLength + 1, QLatin1Char('1')));
    EXPECT_TRUE(port->sent.isEmpty());
}

TEST_F(QZMSCSenderTest, NoCommandFormatSendsNoMSC)
{
    sender.setCommandFormat(0);
    sender.sendMSCCommandString(1, QStringLiteral("1"));
    EXPECT_TRUE(port->sent.isEmpty());
}

TEST_F(QZMSCSenderTest, ChannelMessages)
{
    struct Row
    {
        std::function<void()> send;
        QByteArray bytes;
    };
    // A bend level is a percentage held to 0 to 100 and spread over 16383: 50 gives 8191, sent low
    // 7 bits first as 0x7F, 0x3F. Channel 20 wraps to 0x93, as 19 & 15 = 3.
    const Row rows[] = {
        {[&] { sender.sendNoteOnVelocity(60, 100); }, midiBytes({0x99, 60, 100})},
        {[&] { sender.sendNoteOffVelocityChannel(60, 0, 1); }, midiBytes({0x80, 60, 0})},
        {[&] { sender.sendProgramChangeChannel(5, 16); }, midiBytes({0xCF, 5})},
        {[&] { sender.sendControlChangeValue(7, 127); }, midiBytes({0xB9, 7, 127})},
        {[&] { sender.sendPitchBendLevel(1, 50); }, midiBytes({0xE0, 0x7F, 0x3F})},
        {[&] { sender.sendPitchBendLevel(1, 100); }, midiBytes({0xE0, 0x7F, 0x7F})},
        {[&] { sender.sendPitchBendLevel(17, 150); }, midiBytes({0xE0, 0x7F, 0x7F})},
        {[&] { sender.sendPitchBendLevel(2, -5); }, midiBytes({0xE1, 0x00, 0x00})},
        // Out-of-range numbers keep to their bits: nothing becomes a status byte.
        {[&] { sender.sendNoteOnVelocityChannel(200, 300, 20); }, midiBytes({0x93, 0x48, 0x2C})},
    };
    for (const Row &r : rows) {
        r.send();
        EXPECT_EQ(lastSent(), r.bytes) << r.bytes.toHex().constData();
    }
}

TEST_F(QZMSCSenderTest, FadeProgressControllers)
{
    sender.setUpControlChange(7);
    sender.setUpControlChangeInitialValue(0);
    sender.setUpControlChangeTargetValue(127);
    sender.setDownControlChange(8);
    sender.setDownControlChangeTargetValue(100);
    sender.setDownControlChangeChannel(2);
    sender.updateFadeProgressControlChangeWithUpDown(0.5, 0.25);
    ASSERT_EQ(port->sent.size(), 2);
    EXPECT_EQ(port->sent[0].second, midiBytes({0xB9, 7, 63})); // 63.5 truncated
    // Down has no initial value set and starts from 0: 0.25 * 100 = 25.
    EXPECT_EQ(port->sent[1].second, midiBytes({0xB1, 8, 25}));
    // The reset forgets both controllers, so the next update adds no message.
    sender.resetProgressControlChanges();
    sender.updateFadeProgressControlChangeWithUpDown(1, 1);
    EXPECT_EQ(port->sent.size(), 2);
}

TEST_F(QZMSCSenderTest, MissingDestinationSendsNothing)
{
    sender.setDestination(QStringLiteral("Nobody"));
    sender.sendNoteOnVelocity(1, 1);
    sender.setDestination(QString());
    sender.sendMSCCommandString(1, QStringLiteral("1"));
    QZMIDIMessage m;
    m.addMessageByte(0xF8);
    sender.sendMessage(m);
    EXPECT_TRUE(port->sent.isEmpty());
}

TEST_F(QZMSCSenderTest, SharedSenderAndDestinations)
{
    EXPECT_EQ(QZMSCSender::sharedMSCSender(), nullptr);
    const auto shared = QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        1, 1, QStringLiteral("Faders"), 3, std::make_unique<FakeMIDIOutput>(port));
    EXPECT_EQ(QZMSCSender::sharedMSCSender(), shared);
    EXPECT_EQ(shared->destinationNames(true), port->destinations);
    EXPECT_EQ(port->rescans, 1);
    // The local pointer still holds the sender, yet the class no longer hands it out.
    QZMSCSender::releaseSharedMSCSender();
    EXPECT_EQ(QZMSCSender::sharedMSCSender(), nullptr);
}

} // namespace
