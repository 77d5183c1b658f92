// Art-Net nodes answer polls on the Art-Net port, whatever the console's DMX
// input does: with Network DMX on, Art-Net to polled nodes and the input
// off, a node's reply on 6454 makes it a node of the console (the Nodes
// window's list, from which each node gets its universes). The fixed port
// needs a network namespace of the test's own (the test program starts
// itself again under "unshare").
#include "AppTestSupport.h"
#include "common/OwnNetworkNamespace.h"

#include "app/TessalineAppDelegate.h"
#include "dmx/ArtNetControlPackets.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "platform/UdpSocket.h"


namespace tessaline::test {
namespace {

TEST_F(AppTest, ANodeAnsweringOnTheArtNetPortIsHeardWithTheInputOff)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("AppTest.ANodeAnsweringOnTheArtNetPort*")))
        return;

    prefs().setIntegerForKey(0, QStringLiteral("send_dmx_protocol"));
    prefs().setBoolForKey(false, QStringLiteral("artnet_unicast"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_art_if"));
    // The node: its own loopback address, the Art-Net port, output port 1 on universe 0.
    const quint32 nodeAddress = UdpSocket::ipv4(127, 0, 0, 2);
    UdpSocket node;
    ASSERT_EQ(node.open(), 0);
    ASSERT_EQ(node.setReuseAddressAndPort(), 0);
    ASSERT_EQ(node.bind(nodeAddress, 6454), 0);

    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    delegate.enableEthernet();
    const auto out = QZDMXEthernetInterface::sharedArtNetInterface();
    ASSERT_TRUE(out);
    ASSERT_FALSE(out->isListening()) << "DMX input is off";

    ArtNetControlPackets::ReplyFields fields;
    fields.address = nodeAddress;
    fields.shortName = QStringLiteral("Truss node");
    fields.ports = {{0x80, 0, 0x80, 0, 0}};
    auto reply = ArtNetControlPackets::artPollReply(fields);
    reply[20] = 0x12; // another maker's OEM code: not the console's own reply
    reply[21] = 0x34;
    ASSERT_TRUE(waitFor([&] {
        node.sendTo(reply.data(), reply.size(), UdpSocket::ipv4(127, 0, 0, 1), 6454);
        return waitFor([&] { return out->artPollReplyList().numberOfNodes() == 1; }, 200);
    })) << "the reply reached the console";

    delegate.terminate();
    delegate.applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test
