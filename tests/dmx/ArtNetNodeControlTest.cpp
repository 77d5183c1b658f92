// Node discovery and programming over Art-Net: periodic polls and sACN
// universe discovery, the Art-Net control socket, ArtAddress, ArtCommand and
// RDM (tables of devices, GET and SET requests, responses into device lists).
#include "DMXInputTestPackets.h"
#include "DMXTestSupport.h"

#include "dmx/ArtNetControlPackets.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXPagesConfig.h"
#include "dmx/QZRdmDeviceList.h"
#include "dmx/RDMMessages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaline;
using namespace tessaline::test;

namespace {

using UID = RDMMessages::UID;

const quint32 kNode = UdpSocket::ipv4(10, 0, 0, 20);
constexpr quint8 kOut = QZArtPollReplyRecord::kPortOutputs;
constexpr quint8 kIn = QZArtPollReplyRecord::kPortInputs;
// In a UID the first two bytes name the manufacturer and the other four the device. kB and kC
// differ only in the last byte, so a comparison that stopped short would mix them up.
const UID kA{0x71, 0x7A, 0x01, 0x02, 0x03, 0x04};
const UID kB{0x00, 0x01, 0x00, 0x00, 0x00, 0x05};
const UID kC{0x00, 0x01, 0x00, 0x00, 0x00, 0x06};
const UID kD{0x00, 0x02, 0x00, 0x00, 0x00, 0x07};

// An RDM response as ArtRdm carries it (without start code, with checksum).
std::vector<quint8> rdmResponse(const UID &source, quint16 pid, const QByteArray &data, quint8 type = 0,
                                quint8 commandClass = RDMMessages::kGetCommandResponse, int address = 2)
{
    // The RDM length counts the start code but not the checksum. For a label of 10 bytes it is 34,
    // and the packet has 24 + 34 + 1 = 59 bytes: the start code is left out and two checksum bytes
    // are added.
    const int length = 24 + int(data.size());
    auto d = artNet(DMXInputPackets::kOpRdm, 24 + length + 1);
    d[12] = 1;
    d[23] = quint8(address);
    quint8 *m = d.data() + 24;
    // Without the start code every offset here is one lower than in a request built by
    // RDMMessages: the length byte is m[1] here and r[2] there.
    m[0] = RDMMessages::kSubStartCode;
    m[1] = quint8(length);
    // Destination comes before source: a response is addressed to the console and comes from the
    // device.
    std::copy(RDMMessages::kConsoleUID.begin(), RDMMessages::kConsoleUID.end(), m + 2);
    std::copy(source.begin(), source.end(), m + 8);
    // Type 0 is an acknowledgement; the port test below passes 2 for a refusal.
    m[15] = type;
    m[19] = commandClass;
    m[20] = quint8(pid >> 8);
    m[21] = quint8(pid & 0xFF);
    m[22] = quint8(data.size());
    std::memcpy(m + 23, data.constData(), std::size_t(data.size()));
    // The sum starts with the start code although the packet does not carry it, because the RDM
    // checksum covers the whole message. It is written high byte first, right after the data.
    int sum = RDMMessages::kStartCode;
    for (int i = 0; i < length - 1; ++i)
        sum += m[i];
    m[length - 1] = quint8((sum >> 8) & 0xFF);
    m[length] = quint8(sum & 0xFF);
    return d;
}

DMXInputPackets::Bytes responseOf(const std::vector<quint8> &artRdm)
{
    // Skips the 24 bytes of Art-Net header, so the result begins at the sub-start code. It is a
    // view into the argument: a temporary packet lasts only to the end of the full expression,
    // which is enough for the nested calls below but not for keeping the view.
    return DMXInputPackets::Bytes(artRdm).subspan(24);
}

bool isArtNet(const QByteArray &d, quint16 opCode)
{
    // The size test comes first so that bytes 8 and 9 exist before they are read. The length of 8
    // includes the identifier's closing zero, and the OpCode is compared low byte first.
    return d.size() >= 10 && d.startsWith(QByteArray("Art-Net", 8)) && byteAt(d, 8) == (opCode & 0xFF)
           && byteAt(d, 9) == (opCode >> 8);
}

int countArtNet(const std::vector<MemoryDatagramSocket::Datagram> &sent, quint16 opCode)
{
    return int(std::count_if(sent.begin(), sent.end(), [&](const auto &d) { return isArtNet(d.data, opCode); }));
}

QZDMXEthernetConfig artNetBroadcastConfig()
{
    QZDMXEthernetConfig c;
    c.setOutprotocol(QZDMXEthernetConfig::kProtocolArtNet2);
    return c;
}

// The DMX pages configuration is shared by the whole process, so every test sets up its own and
// releases it, and settings do not carry over from one test to the next.
class NodeControl : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }
};

} // namespace

// ---------------------------------------------------------------- packets

TEST(ArtNetControlPackets, ArtAddressLayouts)
{
    using namespace ArtNetControlPackets;
    const ArtAddress command = artAddressCommand(0x90);
    // The twelve bytes are the identifier with its zero, OpCode 0x6000 low byte first, and
    // protocol version 14 high byte first.
    EXPECT_EQ(std::memcmp(command.data(), "Art-Net\0\x00\x60\x00\x0e", 12), 0);
    EXPECT_EQ(command[106], 0x90);
    // All else: no change. The switches say so with 0x7F, since 0 resets a
    // node's port address to its physical switches.
    EXPECT_EQ(command[12], 0x7F);
    // Bytes 96 to 103 are the eight port fields and 104 is the sub-net, which makes nine fields
    // holding 0x7F.
    EXPECT_EQ(std::count(command.begin() + 96, command.begin() + 105, 0x7F), 9);
    // The zeros cover both name fields, whose first byte being zero leaves the node's names as
    // they are.
    EXPECT_EQ(std::count(command.begin() + 13, command.begin() + 96, 0), 96 - 13);
    EXPECT_EQ(command[105], 0);

    // Net 0x12, sub-net 3, universe 4 to SwOut[1] (index 5).
    const ArtAddress port = artAddressSetPortAddress(0x1234, 5);
    // Bit 7 marks a value to be programmed: net 0x12 becomes 0x92, sub-net 3 becomes 0x83 and
    // universe 4 becomes 0x84. Index 5 counts from byte 96, so the universe goes to byte 101 and
    // the other seven port fields keep 0x7F.
    EXPECT_EQ(port[12], 0x92);
    EXPECT_EQ(port[104], 0x83);
    EXPECT_EQ(port[101], 0x84);
    EXPECT_EQ(std::count(port.begin() + 96, port.begin() + 104, 0x7F), 7);
    // An index beyond the eight port fields programs net and sub-net only.
    const ArtAddress beyond = artAddressSetPortAddress(0x1234, 9);
    EXPECT_EQ(std::count(beyond.begin() + 96, beyond.begin() + 104, 0x7F), 8);

    // Names by bytes within their fields, each ending in a zero byte, no
    // character split.
    const ArtAddress names = artAddressSetPortName(QString(10, QChar(0xE9)), QString(70, QLatin1Char('L')));
    // Each of these characters takes two bytes in UTF-8. The field is bytes 14 to 31 with 17
    // usable, so eight characters fit and the ninth is dropped whole.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(names.data() + 14)), QString(8, QChar(0xE9)).toUtf8());
    EXPECT_EQ(names[31], 0);
    // The long name field is bytes 32 to 95: 63 usable bytes and a zero, so 7 of the 70 letters
    // are cut.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(names.data() + 32)), QByteArray(63, 'L'));
    EXPECT_EQ(names[95], 0);
    EXPECT_EQ(names[12], 0x7F) << "renaming leaves the net alone";
    EXPECT_EQ(std::count(names.begin() + 96, names.begin() + 105, 0x7F), 9) << "and every port";
}

TEST(ArtNetControlPackets, ArtCommandTodRequestAndArtRdm)
{
    using namespace ArtNetControlPackets;
    const auto command = artCommand(QStringLiteral("SwoutText=Playback&"));
    ASSERT_TRUE(command);
    // 16 bytes of header, 19 characters of text and the closing zero. The length in byte 15 counts
    // that zero, hence 20.
    ASSERT_EQ(command->size(), 16u + 19u + 1u);
    EXPECT_EQ((*command)[9], 0x24);
    EXPECT_EQ((*command)[12], 0xFF);
    EXPECT_EQ((*command)[13], 0xFF);
    EXPECT_EQ((*command)[15], 20);
    EXPECT_EQ(command->back(), 0);
    // 254 characters is the longest text taken, 255 bytes with its zero. Empty and longer texts
    // give no packet instead of a shortened one, since a cut command could mean something else.
    EXPECT_TRUE(artCommand(QString(254, QLatin1Char('a'))));
    for (int n : {0, 255, 300})
        EXPECT_FALSE(artCommand(QString(n, QLatin1Char('a')))) << n;

    const auto tod = artTodRequest(3, 0x45);
    EXPECT_EQ(tod[9], 0x80);
    // The net has its own byte, and the address byte 0x45 joins sub-net 4 and universe 5. Byte 23
    // says that one address follows.
    EXPECT_EQ(tod[21], 3);
    EXPECT_EQ(tod[22], 0);
    EXPECT_EQ(tod[23], 1);
    EXPECT_EQ(tod[24], 0x45);

    RDMMessages::Request request{};
    const int length = RDMMessages::buildRDMGetRequest(request, kB, RDMMessages::kConsoleUID,
                                                       RDMMessages::kPidDeviceLabel, 9);
    const auto rdm = artRdm(std::span(request).first(std::size_t(length)), 1, 0x23);
    ASSERT_TRUE(rdm);
    // The header is 24 bytes, the message loses its start code and gains two checksum bytes:
    // length - 1 + 2 + 24. A GET of 24 bytes makes a packet of 49.
    ASSERT_EQ(rdm->size(), std::size_t(length + 25));
    EXPECT_EQ(DMXInputPackets::artNetOpCode(*rdm), DMXInputPackets::kOpRdm);
    EXPECT_TRUE(DMXInputPackets::artRdmChecksumHolds(*rdm)) << "what we send passes our own check";
    EXPECT_EQ((*rdm)[12], 1);
    EXPECT_EQ((*rdm)[20], 1);
    EXPECT_EQ((*rdm)[21], 1);
    EXPECT_EQ((*rdm)[23], 0x23);
    EXPECT_EQ((*rdm)[24], RDMMessages::kSubStartCode) << "the start code is left out";
    // A message shorter than its length byte, or below the RDM header, is not sent.
    EXPECT_FALSE(artRdm(std::span(request).first(std::size_t(length - 1)), 0, 0));
    // The length byte now agrees with the span, so it is the minimum size that refuses this one
    // and not the mismatch tested just above.
    request[2] = 3;
    EXPECT_FALSE(artRdm(std::span(request).first(3), 0, 0));
}

TEST(RDMMessages, GetAndSetRequests)
{
    RDMMessages::Request r{};
    // A GET without data is 24 bytes and carries no checksum; artRdm appends that when it wraps
    // the message.
    ASSERT_EQ(RDMMessages::buildRDMGetRequest(r, kB, RDMMessages::kConsoleUID, RDMMessages::kPidDeviceLabel, 7), 24);
    const std::vector<quint8> get(r.begin(), r.begin() + 24);
    // Read in order: start codes, length 0x18, the destination UID, the console's UID, transaction
    // 7, and then at byte 20 the command class, the parameter 0x0082 high byte first and a data
    // length of 0.
    EXPECT_EQ(get, (std::vector<quint8>{0xCC, 0x01, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x71, 0x7A, 0x01,
                                        0x00, 0x00, 0x00, 7, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x82, 0x00}));

    // The start address travels high byte first: 0x01, 0x2C is 1 x 256 + 44 = 300. Its two bytes
    // raise the message length from 24 to 26.
    const std::array<quint8, 2> address{0x01, 0x2C};
    ASSERT_EQ(RDMMessages::buildRDMSetRequest(r, kB, RDMMessages::kConsoleUID, RDMMessages::kPidDMXStartAddress, address, 8), 26);
    EXPECT_EQ(r[2], 26);
    EXPECT_EQ(r[20], 0x30);
    EXPECT_EQ(r[21], 0x00);
    EXPECT_EQ(r[22], 0xF0);
    EXPECT_EQ(r[23], 2);
    EXPECT_EQ(r[24], 0x01);
    EXPECT_EQ(r[25], 0x2C);
    // Parameter data that the length byte cannot count are refused.
    const std::vector<quint8> tooLong(RDMMessages::kMaxParameterData + 1, 'x');
    // A length of 0 is the sign of refusal, so callers have to test it before they send the
    // buffer.
    EXPECT_EQ(RDMMessages::buildRDMSetRequest(r, kB, RDMMessages::kConsoleUID, RDMMessages::kPidDeviceLabel, tooLong, 1), 0);
}

// ---------------------------------------------------------------- devices

TEST(QZRdmDeviceList, TablesOfDevicesKeepWhatWasReadAndDropWhatIsGone)
{
    QZRdmDeviceList list = QZRdmDeviceList::deviceListWithTODData(todData({kA, kB, kC}));
    ASSERT_EQ(list.devices().size(), 3u);
    EXPECT_TRUE(list.receivedGetResponseRDMData(responseOf(rdmResponse(kB, RDMMessages::kPidDeviceLabel, "Front wash"))));

    // The new table decides which devices exist and in what order, but a device present in both
    // keeps its properties. Building a fresh list here would lose the label just read for kB, and
    // it would have to be asked for again.
    list.updateWithTODData(todData({kB, kD}));
    ASSERT_EQ(list.devices().size(), 2u);
    EXPECT_EQ(list.devices()[0].uid(), kB);
    EXPECT_EQ(list.devices()[0].deviceLabel(), QStringLiteral("Front wash"));
    EXPECT_EQ(list.devices()[1].uid(), kD);
    EXPECT_EQ(list.deviceForUID(kA), nullptr);

    // A count larger than the UIDs carried reads only those carried.
    EXPECT_EQ(QZRdmDeviceList::deviceListWithTODData(todData({kA, kB}, 2, 0, 0, 200)).devices().size(), 2u);
    auto cut = todData({kA, kB});
    // The second UID is left with five of its six bytes. Only whole UIDs are read, so one device
    // remains.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(QZRdmDeviceList::deviceListWithTODData(cut).devices().size(), 1u);
    // A table with no devices is a valid answer and gives an empty list.
    EXPECT_TRUE(QZRdmDeviceList::deviceListWithTODData(todData({})).devices().empty());
}

TEST(QZRdmDevice, GetResponsesFillTheProperties)
{
    struct Case
    {
        const char *name;
        quint16 pid;
        QByteArray data;
        QString label;        // expected device label (null: none)
        qint64 startAddress;
    };
    // The rows sit on both sides of each limit: a label of 29 bytes is taken and one of 30 is not,
    // and a start address must be exactly two bytes. Data that cannot be used leave the label null
    // or the address 0. The byte arrays with a zero or control byte state their size.
    const Case cases[] = {
        {"label of 12 bytes", RDMMessages::kPidDeviceLabel, "Stage left 1", QStringLiteral("Stage left 1"), 0},
        {"empty label", RDMMessages::kPidDeviceLabel, "", QString(), 0},
        {"29 bytes", RDMMessages::kPidDeviceLabel, QByteArray(29, 'x'), QString(29, QLatin1Char('x')), 0},
        {"30 bytes", RDMMessages::kPidDeviceLabel, QByteArray(30, 'x'), QString(), 0},
        {"not UTF-8", RDMMessages::kPidDeviceLabel, "ab\xff", QString(), 0},
        {"start address 300", RDMMessages::kPidDMXStartAddress, QByteArray("\x01\x2C", 2), QString(), 300},
        {"start address of 3 bytes", RDMMessages::kPidDMXStartAddress, QByteArray("\x01\x2C\x00", 3), QString(), 0},
        {"other parameter", 0x0060, "abc", QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QZRdmDeviceList list = QZRdmDeviceList::deviceListWithTODData(todData({kA}));
        // The result is true even for unusable data or a parameter that is not stored: it says
        // that the message was well formed and its device known, not that a property changed.
        EXPECT_TRUE(list.receivedGetResponseRDMData(responseOf(rdmResponse(kA, c.pid, c.data))));
        const QZRdmDevice &device = list.devices()[0];
        EXPECT_EQ(device.deviceLabel(), c.label);
        // Qt treats a null and an empty string as equal, so the comparison above cannot tell a
        // label never set from an empty one.
        EXPECT_EQ(device.deviceLabel().isNull(), c.label.isNull());
        EXPECT_EQ(device.startAddress(), c.startAddress);
    }

    QZRdmDeviceList list = QZRdmDeviceList::deviceListWithTODData(todData({kA}));
    // The text is the manufacturer in hexadecimal, then the four device bytes. Once a start
    // address is known it goes in front, as the check after the next response shows.
    EXPECT_EQ(list.devices()[0].stringValue(), QStringLiteral("717a: 1 2 3 4"));
    list.receivedGetResponseRDMData(responseOf(rdmResponse(kA, RDMMessages::kPidDMXStartAddress, QByteArray("\x01\x2C", 2))));
    EXPECT_EQ(list.devices()[0].stringValue(), QStringLiteral("300-717a: 1 2 3 4"));
    list.receivedGetResponseRDMData(responseOf(rdmResponse(kA, RDMMessages::kPidManufacturerLabel, "Maker")));
    list.receivedGetResponseRDMData(responseOf(rdmResponse(kA, RDMMessages::kPidDeviceModelDescription, "Par 64")));
    EXPECT_EQ(list.devices()[0].mfgLabel(), QStringLiteral("Maker"));
    EXPECT_EQ(list.devices()[0].modelLabel(), QStringLiteral("Par 64"));

    // A response from a UID not in the list, or one whose length byte claims
    // more than it carries, is not taken.
    EXPECT_FALSE(list.receivedGetResponseRDMData(responseOf(rdmResponse(kB, RDMMessages::kPidDeviceLabel, "x"))));
    auto claimsMore = rdmResponse(kA, RDMMessages::kPidDeviceLabel, "abcdef");
    // Byte 25 is the RDM length, which is really 24 + 6 = 30. The claimed 53 would mean 29 bytes
    // of label, a size the table above accepts, so the label limit alone would not stop a read
    // past the data.
    claimsMore[25] = 53;
    EXPECT_FALSE(list.receivedGetResponseRDMData(responseOf(claimsMore)));
    EXPECT_TRUE(QZRdmDevice::stringFromArtRDMMessage(responseOf(claimsMore)).isNull());
}

// A table of devices is matched to a port by sender, net, address and bind index. The stored table
// then takes in RDM responses and survives a newer reply from the same node.
TEST(QZArtPollReplyRecordList, TablesAndResponsesReachTheirNodesPort)
{
    QZArtPollReplyRecordList list;
    // Bind index 1; port 0 outputs universe 2, port 1 only inputs universe 2.
    list.addPollReply(pollReply(kNode, {{kOut, 0, 2}, {kIn, 2, 0}}, 1), kNode, 0);
    const quint32 stranger = UdpSocket::ipv4(10, 0, 0, 99);

    // Each of these four differs from the node's port in one respect only, in turn the sender,
    // net, address and bind index, so every part of the match is tested by itself.
    EXPECT_FALSE(list.addTODDataSender(todData({kA}), stranger));
    EXPECT_FALSE(list.addTODDataSender(todData({kA}, 2, 0, /*net*/ 1), kNode));
    EXPECT_FALSE(list.addTODDataSender(todData({kA}, /*address*/ 3), kNode));
    EXPECT_FALSE(list.addTODDataSender(todData({kA}, 2, /*bind*/ 2), kNode));
    EXPECT_TRUE(list.addTODDataSender(todData({kA, kB}, 2, /*bind 0 matches 1*/ 0), kNode));
    // The reference taken next points into this list, so the snapshot is held in a variable; later
    // changes are read from a new call to replyList.
    const auto snapshot = list.replyList();
    const auto &devices = snapshot->at(0).portDevices(0);
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->devices().size(), 2u);
    // Port 1 has universe 2 as an input, and the table is for output ports, so matching on the
    // number alone would wrongly fill it.
    EXPECT_FALSE(list.replyList()->at(0).portDevices(1));

    // Only acknowledged GET responses are taken.
    EXPECT_FALSE(list.artRDMReceivedSender(rdmResponse(kA, RDMMessages::kPidDeviceLabel, "nack", 2), kNode));
    // Class 0x31 is a SET response: it confirms a change and holds no value that was asked for.
    EXPECT_FALSE(list.artRDMReceivedSender(rdmResponse(kA, RDMMessages::kPidDeviceLabel, "set", 0, 0x31), kNode));
    EXPECT_FALSE(list.artRDMReceivedSender(rdmResponse(kA, RDMMessages::kPidDeviceLabel, "away"), stranger));
    EXPECT_TRUE(list.artRDMReceivedSender(rdmResponse(kA, RDMMessages::kPidDeviceLabel, "Truss 2"), kNode));

    // A refreshed reply keeps the devices and what was read of them.
    list.addPollReply(pollReply(kNode, {{kOut, 0, 2}, {kIn, 2, 0}}, 1, "#0001 [0002] OK"), kNode, 1);
    // Same address and bind index, so the reply replaces the record instead of adding a second
    // one.
    ASSERT_EQ(list.numberOfNodes(), 1);
    const auto refreshed = list.replyList();
    const auto &kept = refreshed->at(0).portDevices(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->devices()[0].deviceLabel(), QStringLiteral("Truss 2"));
    EXPECT_EQ(list.replyList()->at(0).portAddressLSBForOutputPort(0), 2);
    EXPECT_EQ(list.replyList()->at(0).portAddressLSBForOutputPort(1), 0) << "no second output port";
}

// ---------------------------------------------------------------- periodic packets and the control socket

TEST_F(NodeControl, PollsEveryThreeSecondsAndNotSoonAfterAPollHeard)
{
    // Time comes from the test's own clock, so intervals are exact and nothing sleeps. Each take
    // empties what was sent, and each count therefore covers only the step before it.
    MemoryOutput m(artNetBroadcastConfig(), /*controlPlane=*/true);
    m.start(Frame::pattern(1));
    auto sent = m.take();
    ASSERT_EQ(countArtNet(sent, DMXInputPackets::kOpPoll), 1);
    const auto poll = std::find_if(sent.begin(), sent.end(), [](const auto &d) { return isArtNet(d.data, DMXInputPackets::kOpPoll); });
    EXPECT_EQ(poll->data.size(), 14);
    EXPECT_EQ(byteAt(poll->data, 12), 0x06);
    EXPECT_EQ(poll->address, UdpSocket::ipv4(192, 0, 2, 255));
    ASSERT_TRUE(m.out->isListeningForControl());
    ASSERT_EQ(m.controlWires.size(), 1u);

    m.clock->advance(2.9);
    m.out->sendIfDue();
    EXPECT_EQ(countArtNet(m.take(), DMXInputPackets::kOpPoll), 0);

    // A poll heard from another controller is answered and counts as ours.
    m.controlWires[0]->inject(bytes(artNet(DMXInputPackets::kOpPoll, 14)), UdpSocket::ipv4(192, 0, 2, 50), 6454);
    // The answer has to be out before the clock moves on, or the poll heard could be stamped with
    // the later time and the sums below would shift.
    ASSERT_TRUE(m.controlWires[0]->waitForSent(1, 5s));
    EXPECT_TRUE(isArtNet(m.controlWires[0]->sent()[0].data, DMXInputPackets::kOpPollReply));
    // Now 4.9 s after our own poll but only 2.0 s after the one heard, so the wait is measured
    // from the later of the two.
    m.clock->advance(2.0);
    m.out->sendIfDue();
    EXPECT_EQ(countArtNet(m.take(), DMXInputPackets::kOpPoll), 0);
    // 3.1 s after the poll heard, the interval is over and we poll again.
    m.clock->advance(1.1);
    m.out->sendIfDue();
    EXPECT_EQ(countArtNet(m.take(), DMXInputPackets::kOpPoll), 1);
}

TEST_F(NodeControl, NodesFoundByPollingGetTheirUniversesAndExpire)
{
    MemoryOutput m(artNetBroadcastConfig(), /*controlPlane=*/true);
    m.start(Frame::pattern(1));
    ASSERT_EQ(m.controlWires.size(), 1u);
    // The body names no address, so the node can only be reached at the address the datagram came
    // from, which the check on the sent frame confirms.
    m.controlWires[0]->inject(bytes(pollReply(0, {{kOut, 0, 0}})), kNode, 6454);
    ASSERT_TRUE(waitUntil([&] { return m.out->artPollReplyList().numberOfNodes() == 1; }));
    // Drops what went out before the node was known; the next count is then of frames addressed to
    // a known node.
    m.take();
    writePass(*m.out, Frame::pattern(1));
    const auto sent = m.take();
    ASSERT_EQ(countArtNet(sent, DMXInputPackets::kOpDmx), 1);
    EXPECT_EQ(sent.back().address, kNode);

    // Silent from here: stale at the first clean-up after 15 s, gone at the next.
    for (double step : {16.0, 3.1}) {
        // Each step needs its own pass, because one clean-up only marks the node and the next
        // removes it. A single advance of 19.1 s with one pass would leave it in the list.
        m.clock->advance(step);
        m.out->sendIfDue();
    }
    EXPECT_EQ(m.out->artPollReplyList().numberOfNodes(), 0);
}

// Our own reply to a poll comes back to the Art-Net port; another console
// answering with the same codes from its own address is a node.
TEST_F(NodeControl, OurOwnPollReplyIsNoNode)
{
    MemoryOutput m(artNetBroadcastConfig(), /*controlPlane=*/true);
    m.start(Frame::pattern(1));
    ASSERT_NE(m.out->controlPort(), 0);
    ArtNetControlPackets::ReplyFields fields;
    fields.shortName = QStringLiteral("Tessaline");
    const auto reply = ArtNetControlPackets::artPollReply(fields);
    // The message is handed straight to the receiver, so the result can be read at once. It is
    // taken for our own because it comes from this host and from our control port.
    m.out->receiver().receivedArtNetMessage(reply, UdpSocket::ipv4(127, 0, 0, 1), m.out->controlPort(), false);
    EXPECT_EQ(m.out->artPollReplyList().numberOfNodes(), 0);
    // The same bytes and port from another address make a node. The contents must not decide this,
    // or a second console of the same kind would never be listed.
    m.out->receiver().receivedArtNetMessage(reply, kNode, m.out->controlPort(), false);
    EXPECT_EQ(m.out->artPollReplyList().numberOfNodes(), 1);
}

TEST_F(NodeControl, TheControlSocketYieldsToArtNetInput)
{
    MemoryOutput m(artNetBroadcastConfig(), /*controlPlane=*/true);
    m.start(Frame::pattern(1));
    ASSERT_TRUE(m.out->isListeningForControl());
    ASSERT_TRUE(m.out->setEnableDMXIn(true));
    EXPECT_TRUE(m.out->isListening());
    EXPECT_FALSE(m.out->isListeningForControl()) << "one socket on the Art-Net port";
    // A pass may open the control socket when it is missing, so this checks that it stays shut
    // while input holds the port.
    m.out->sendIfDue();
    EXPECT_FALSE(m.out->isListeningForControl());
    m.out->setEnableDMXIn(false);
    // Turning input off brings the control socket back at once, without waiting for a pass.
    EXPECT_TRUE(m.out->isListeningForControl());
    m.out->stopSending();
    // After sending has stopped, a late pass must not open the socket again.
    m.out->sendIfDue();
    EXPECT_FALSE(m.out->isListeningForControl());
}

TEST_F(NodeControl, SACNAnnouncesItsUniversesEveryTenSeconds)
{
    QZDMXEthernetConfig config;
    config.setOutprotocol(QZDMXEthernetConfig::kProtocolSACN);
    config.setSacnOutUniverse(7);
    MemoryOutput m(config, /*controlPlane=*/true);
    m.start(Frame::pattern(3));
    // Picks the discovery packets out by their multicast address; the universe data taken along
    // with them is dropped.
    auto discovery = [&] {
        std::vector<QByteArray> found;
        for (const auto &d : m.take())
            if (d.address == UdpSocket::ipv4(239, 255, 250, 214))
                found.push_back(d.data);
        return found;
    };
    const auto first = discovery();
    ASSERT_EQ(first.size(), 1u);
    const QByteArray &p = first[0];
    // 120 bytes come before the universe list, and three universes of two bytes each make 126.
    ASSERT_EQ(p.size(), 126);
    EXPECT_EQ(p.mid(4, 9), QByteArray("ASC-E1.17"));
    // Each layer's length runs from its own length field to the end of the packet, under the flag
    // bits 0x7000: 126 - 16 = 110 here, then 126 - 38 = 88 and 126 - 112 = 14. A change in the
    // number of universes alters all three.
    EXPECT_EQ((byteAt(p, 16) << 8) | byteAt(p, 17), 0x7000 + 110);
    EXPECT_EQ(byteAt(p, 21), 8);
    EXPECT_EQ((byteAt(p, 38) << 8) | byteAt(p, 39), 0x7000 + 88);
    EXPECT_EQ(byteAt(p, 43), 2);
    EXPECT_EQ(p.mid(44, 10), QByteArray("Tessaline\0", 10));
    EXPECT_EQ((byteAt(p, 112) << 8) | byteAt(p, 113), 0x7000 + 14);
    EXPECT_EQ(byteAt(p, 117), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((byteAt(p, 120 + 2 * i) << 8) | byteAt(p, 121 + 2 * i), 7 + i);
    EXPECT_FALSE(m.out->isListeningForControl()) << "sACN output needs no Art-Net port";

    m.clock->advance(9.9);
    m.out->sendIfDue();
    EXPECT_TRUE(discovery().empty());
    // 9.9 s were too early; 10.1 s after the first announcement the next one is due, and it is
    // sent once.
    m.clock->advance(0.2);
    m.out->sendIfDue();
    EXPECT_EQ(discovery().size(), 1u);
}

TEST_F(NodeControl, ArtAddressProgramsOurInputAndIsNeverBroadcast)
{
    MemoryOutput m(artNetBroadcastConfig(), /*controlPlane=*/true);
    m.start(Frame::pattern(1));
    m.take();
    // ArtAddress reprograms whoever receives it, so a broadcast address is refused; one packet
    // would otherwise change every node on the network.
    EXPECT_FALSE(m.out->sendArtAddressCommand(0x90, UdpSocket::ipv4(10, 0, 0, 255)));
    EXPECT_TRUE(m.out->sendArtAddressSetPortAddress(0x0123, 4, kNode));
    const auto sent = m.take();
    // Exactly one packet also shows that the refused broadcast left nothing queued.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data.size(), 107);
    EXPECT_EQ(sent[0].address, kNode);
    EXPECT_FALSE(m.out->sendArtCommand(QString(300, QLatin1Char('c')), kNode));

    // Received: a value with bit 7 clear changes nothing, one with it set is taken.
    auto address = artNet(DMXInputPackets::kOpAddress, 107);
    // Byte 100 is the fifth port field, the first of the output fields, and it is the one that
    // sets the console's input universe.
    address[100] = 0x05;
    m.out->receiver().receivedArtNetMessage(address, kNode, 6454, false);
    EXPECT_EQ(m.out->config()->artNetInUniv(), 0);
    // With bit 7 set the low bits are taken: 0x85 gives universe 5, 0x83 sub-net 3 and 0x81 net 1.
    // All three travel in one packet, and together they form the new input address.
    address[100] = 0x85;
    address[104] = 0x83;
    address[12] = 0x81;
    m.out->receiver().receivedArtNetMessage(address, kNode, 6454, false);
    EXPECT_EQ(m.out->config()->artNetInUniv(), 5);
    EXPECT_EQ(m.out->config()->artNetInSubSw(), 3);
    EXPECT_EQ(m.out->config()->artNetInNetSw(), 1);
}

// A node on 127.0.0.1 with real sockets: found by our poll, sent its
// universe, asked for its table of devices, and a device label read by RDM.
TEST_F(NodeControl, FakeNodeOnLoopbackIsFoundSentDMXAndAnswersRDM)
{
    UdpSocket node;
    ASSERT_EQ(openLoopbackReceiver(node), 0);
    QZDMXEthernetInterface out(artNetBroadcastConfig(), loopbackOutputOptions(node.localPort(), true), loopbackBroadcast);
    const quint32 loopback = UdpSocket::ipv4(127, 0, 0, 1);

    // Waits for the next datagram of an OpCode, skipping the rest.
    auto nextOf = [&](quint16 opCode) {
        std::array<char, 1500> buffer{};
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const qint64 n = node.receive(buffer.data(), buffer.size(), 100ms);
            if (n > 0 && isArtNet(QByteArray(buffer.data(), int(n)), opCode))
                return QByteArray(buffer.data(), int(n));
        }
        return QByteArray();
    };

    writePass(out, Frame::pattern(1));
    ASSERT_FALSE(nextOf(DMXInputPackets::kOpPoll).isEmpty());
    // The node answers to the control port, which is 0 until the control socket is open.
    ASSERT_TRUE(waitUntil([&] { return out.controlPort() != 0; }));
    const auto reply = pollReply(0, {{kOut, 0, 0}});
    ASSERT_EQ(node.sendTo(reply.data(), reply.size(), loopback, out.controlPort()), 0);
    ASSERT_TRUE(waitUntil([&] { return out.artPollReplyList().numberOfNodes() == 1; }));

    // Another seed gives other levels, so the check on the first slot ties the packet to this
    // pass.
    writePass(out, Frame::pattern(1, 5));
    const QByteArray dmx = nextOf(DMXInputPackets::kOpDmx);
    // An 18-byte header and 512 slots.
    ASSERT_EQ(dmx.size(), 530);
    EXPECT_EQ(byteAt(dmx, 18), Frame::pattern(1, 5).levels[0]);

    ASSERT_TRUE(out.sendArtRdmTODRequest(loopback, 0, 0));
    ASSERT_FALSE(nextOf(0x8000).isEmpty());
    // The table must name address 0, the universe this node outputs, or it would match none of its
    // ports.
    const auto tod = todData({kA, kB}, 0);
    ASSERT_EQ(node.sendTo(tod.data(), tod.size(), loopback, out.controlPort()), 0);
    // Datagrams are taken in on the receiving side while the test goes on, so the result is polled
    // for. Each try fetches a fresh list and checks that the table exists before it counts the
    // devices.
    ASSERT_TRUE(waitUntil([&] {
        const auto nodes = out.artPollReplyList().replyList();
        return !nodes->empty() && nodes->at(0).portDevices(0) && nodes->at(0).portDevices(0)->devices().size() == 2;
    }));

    RDMMessages::Request request{};
    const int length = RDMMessages::buildRDMGetRequest(request, kB, RDMMessages::kConsoleUID, RDMMessages::kPidDeviceLabel,
                                                       out.nextRDMTransaction());
    // Only the bytes that were built are passed on: the request buffer is larger, and the span's
    // size has to agree with the message's length byte.
    ASSERT_TRUE(out.sendRawArtRDM(std::span(request).first(std::size_t(length)), loopback, 0, 0));
    const QByteArray get = nextOf(DMXInputPackets::kOpRdm);
    ASSERT_FALSE(get.isEmpty());
    const std::vector<quint8> getBytes(get.begin(), get.end());
    EXPECT_TRUE(DMXInputPackets::artRdmChecksumHolds(getBytes));
    // The answer carries address 0 like the table, so that it reaches the port that holds kB.
    const auto answer = rdmResponse(kB, RDMMessages::kPidDeviceLabel, "Front wash 3", 0, RDMMessages::kGetCommandResponse, 0);
    ASSERT_EQ(node.sendTo(answer.data(), answer.size(), loopback, out.controlPort()), 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto nodes = out.artPollReplyList().replyList();
        const auto &devices = nodes->at(0).portDevices(0);
        // Devices keep the order of the table, kA and then kB, so the label is expected at index
        // 1.
        return devices && devices->devices()[1].deviceLabel() == QStringLiteral("Front wash 3");
    }));
    out.close();
}
