/*
 * Checks that stored preferences become the right Art-Net and sACN configurations. A test writes
 * keys into the shared user defaults, lets QZPrefsController fill a config, with the boolean
 * argument choosing the protocol, and reads the config back. The fixture empties the defaults
 * before and after each test, so no key carries over. One test also drives output passes to a
 * loopback receiver to show that a protocol set to off sends nothing, and another follows old keys
 * as they are rewritten in the store.
 */
#include "DMXTestSupport.h"

#include "app/QZPrefsController.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

class NetworkPreferences : public ::testing::Test
{
protected:
    void SetUp() override { CTUserDefaults::standardUserDefaults().removePersistentDomain(); }
    void TearDown() override { CTUserDefaults::standardUserDefaults().removePersistentDomain(); }
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
};

} // namespace

TEST_F(NetworkPreferences, FreshInstallSendsNothing)
{
    QZDMXEthernetConfig artnet, sacn;
    QZPrefsController::setupDMXEthernetConfigForArtNet(artnet, true);
    QZPrefsController::setupDMXEthernetConfigForArtNet(sacn, false);
    EXPECT_EQ(artnet.outprotocol(), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_EQ(sacn.outprotocol(), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_FALSE(artnet.sendToTarget());
    EXPECT_EQ(artnet.shortName(), QStringLiteral("Tessaline"));
    EXPECT_EQ(sacn.sacnOutUniverse(), 1);
    EXPECT_EQ(sacn.sacnInUniverse(), 1);

    // Even with a pass running and the send thread up, nothing leaves.
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    Receiver rx;
    for (const QZDMXEthernetConfig &config : {artnet, sacn}) {
        auto output = loopbackOutput(config, rx.port());
        QZDMXEthernetInterface &out = *output;
        writePass(out, Frame::pattern(12));
        // The count rises although the protocol is off, so it counts passes handled and not
        // datagrams. Waiting for it shows that the receiver is empty because nothing was sent, not
        // because no pass had run yet.
        ASSERT_TRUE(waitUntil([&] { return out.sendCount() >= 1; }));
        writePass(out, Frame::pattern(12));
        EXPECT_EQ(out.sendCount(), 2u);
        EXPECT_TRUE(rx.queued().isEmpty());
    }
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}

TEST_F(NetworkPreferences, ConfigurationsFromPreferences)
{
    d.setIntegerForKey(1, QStringLiteral("send_dmx_protocol"));
    // An Art-Net port address packs net, sub-net and universe: 0x0123 is net 1, sub-net 2,
    // universe 3.
    d.setIntegerForKey(0x0123, QStringLiteral("senddmx_artportaddress"));
    d.setIntegerForKey(0, QStringLiteral("senddmx_sacnuniverse"));
    d.setIntegerForKey(2, QStringLiteral("dmxin_protocol"));
    d.setIntegerForKey(7, QStringLiteral("dmxin_sacnuniverse"));
    d.setIntegerForKey(180, QStringLiteral("acn_priority"));
    d.setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("artnet_unicast_address"));
    d.setBoolForKey(true, QStringLiteral("artnet_unicast"));
    d.setObjectForKey(QStringLiteral("127.0.0.2"), QStringLiteral("sacn_unicast_address"));
    d.setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
    d.setIntegerForKey(4, QStringLiteral("sacn_single_universe"));
    d.setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_out_if"));

    QZDMXEthernetConfig artnet, sacn;
    QZPrefsController::setupDMXEthernetConfigForArtNet(artnet, true);
    QZPrefsController::setupDMXEthernetConfigForArtNet(sacn, false);
    EXPECT_EQ(artnet.outprotocol(), 1);
    EXPECT_EQ(artnet.artOutPortAddress(), 0x0123);
    EXPECT_EQ(artnet.sacnOutUniverse(), 1) << "at least 1";
    EXPECT_EQ(artnet.inprotocol(), 2);
    EXPECT_EQ(artnet.sacnInUniverse(), 7);
    EXPECT_EQ(artnet.acnPriority(), 180);
    // The unicast flag set above belongs to Art-Net. The sACN config still loads its own target
    // address below, but does not send to it because no flag of its own was set.
    EXPECT_TRUE(artnet.sendToTarget());
    EXPECT_EQ(artnet.targetAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(artnet.singleUniverse(), 0);
    EXPECT_FALSE(artnet.useAnyInADDR());
    // sACN output depends on sacn_out_enabled, not on send_dmx_protocol, which is 1 here.
    EXPECT_EQ(sacn.outprotocol(), 2);
    EXPECT_FALSE(sacn.sendToTarget());
    EXPECT_EQ(sacn.targetAddress(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(sacn.singleUniverse(), 4);
    EXPECT_EQ(sacn.bindAddressForSACN(), UdpSocket::ipv4(127, 0, 0, 1));
}

TEST_F(NetworkPreferences, OlderKeysAreFoldedOnce)
{
    d.setIntegerForKey(2, QStringLiteral("send_dmx_protocol")); // sACN in the Art-Net key
    d.setIntegerForKey(0x0200, QStringLiteral("senddmx_artportaddress"));
    d.setIntegerForKey(3, QStringLiteral("senddmx_subnet"));
    d.setIntegerForKey(9, QStringLiteral("senddmx_universe"));
    d.setIntegerForKey(4, QStringLiteral("dmxin_universe"));
    QZDMXEthernetConfig artnet;
    QZPrefsController::setupDMXEthernetConfigForArtNet(artnet, true);
    EXPECT_EQ(artnet.outprotocol(), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_EQ(d.integerForKey(QStringLiteral("send_dmx_protocol")), QZDMXEthernetConfig::kProtocolOff);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("sacn_out_enabled")));
    // The old sub-net and universe replace the low byte and the net is kept: 0x0200 with sub-net 3
    // and universe 9 gives 0x0200 + 0x30 + 9 = 0x0239.
    EXPECT_EQ(artnet.artOutPortAddress(), 0x0239);
    EXPECT_EQ(artnet.artInPortAddress(), 0x0004);
    // The old keys are removed and the combined address is stored under the newer key, so a later
    // call finds nothing left to fold.
    EXPECT_FALSE(d.objectForKey(QStringLiteral("senddmx_subnet")).isValid());
    EXPECT_FALSE(d.objectForKey(QStringLiteral("dmxin_universe")).isValid());
    EXPECT_EQ(d.integerForKey(QStringLiteral("senddmx_artportaddress")), 0x0239);
}
