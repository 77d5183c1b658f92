/*
 * Checks the value rules of the network DMX configuration: its defaults, how an Art-Net port
 * address is packed from net, subnet and universe, and how a page moves the universe. Most tests
 * build a fresh config on the stack, set a few fields and read the derived values back, so no
 * state passes between tests. No socket is opened; UdpSocket serves just to build expected
 * addresses.
 */
#include "dmx/QZDMXEthernetConfig.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

using namespace tessaline;

TEST(QZDMXEthernetConfig, DefaultsOfANewConfiguration)
{
    const auto c = QZDMXEthernetConfig::dmxEthernetConfig();
    EXPECT_EQ(c->sacnInUniverse(), 1);
    EXPECT_EQ(c->sacnOutUniverse(), 1);
    EXPECT_EQ(c->outprotocol(), 0);
    EXPECT_EQ(c->acnPriority(), 100);
    EXPECT_FALSE(c->sendToTarget());
    EXPECT_TRUE(c->useAnyInADDR());
    EXPECT_TRUE(c->targetAddress().isNull());
    EXPECT_EQ(c->shortName(), QStringLiteral("QZDMXEthernet"));
    EXPECT_EQ(c->singleUniverse(), 0);
}

// A port address holds 7 bits of net, 4 of subnet and 4 of universe. Each setter replaces its own
// field and leaves the others: subnet 3 put into 0x1205 gives 0x1235.
TEST(QZDMXEthernetConfig, PortAddressArithmetic)
{
    EXPECT_EQ(QZDMXEthernetConfig::setSubSwInPortAddress(3, 0x1205), 0x1235);
    EXPECT_EQ(QZDMXEthernetConfig::setUnivInPortAddress(9, 0x1235), 0x1239);
    EXPECT_EQ(QZDMXEthernetConfig::portAddress2NetSw(0x7FFF), 127);
    EXPECT_EQ(QZDMXEthernetConfig::setNetSwInPortAddress(200, 0x0135), ((200 & 127) << 8) | 0x35);
    EXPECT_EQ(QZDMXEthernetConfig::portAddress2SubSw(0x1235), 3);
    EXPECT_EQ(QZDMXEthernetConfig::portAddress2Univ(0x1239), 9);

    QZDMXEthernetConfig c;
    c.setArtNetOutNetSw(0x1FF); // & 255, then 7 bits
    c.setArtNetOutSubNetSw(4);
    c.setArtNetOutUniv(17);     // 4 bits
    EXPECT_EQ(c.artOutPortAddress(), (127 << 8) | 0x41);
    EXPECT_EQ(c.artNetOutHighBytePortAddress(), 127);
    c.setArtNetInNetSw(2);
    c.setArtNetInSubNetSw(1);
    c.setArtNetInUniv(5);
    EXPECT_EQ(c.artInPortAddress(), 0x0215);
    EXPECT_EQ(c.artNetInNetSw(), 2);
    EXPECT_EQ(c.artNetInSubSw(), 1);
    EXPECT_EQ(c.artNetInUniv(), 5);
}

// Up to 15 the page is simply added. Past that the sum skips 0: 15 + 1 gives 1 and 14 + 11 gives
// 10, while 15 + 16 comes round to 0.
TEST(QZDMXEthernetConfig, UniverseForPageWrapsPastFifteen)
{
    struct Case { int universe, page, expected; };
    for (const Case k : {Case{0, 0, 0}, Case{3, 4, 7}, Case{15, 0, 15}, Case{15, 1, 1}, Case{15, 16, 0}, Case{14, 11, 10}}) {
        QZDMXEthernetConfig c;
        c.setArtOutPortAddress(0x0230 | k.universe);
        c.setArtInPortAddress(0x0230 | k.universe);
        EXPECT_EQ(c.artNetOutUnivForPage(k.page), k.expected) << k.universe << "+" << k.page;
        EXPECT_EQ(c.artNetInUnivForPage(k.page), k.expected);
        // The wrap does not carry into the subnet, so the upper four bits stay 3.
        EXPECT_EQ(c.artNetOutLowBytePortAddressForPage(k.page), 0x30 | k.expected);
    }
}

TEST(QZDMXEthernetConfig, SacnPagesAndSingleUniverse)
{
    QZDMXEthernetConfig c;
    c.setSacnOutUniverse(255);
    c.setSacnInUniverse(255);
    // Universe 255 plus page 1 is 256, which is high byte 1 and low byte 0.
    EXPECT_TRUE(c.sacnEnabledForPage(5));
    EXPECT_EQ(c.sacnOutHighByteUniverseForPage(1), 1);
    EXPECT_EQ(c.sacnOutLowByteUniverseForPage(1), 0);
    EXPECT_EQ(c.sacnInHighByteUniverseForPage(1), 1);
    EXPECT_EQ(c.sacnInLowByteUniverseForPage(1), 0);

    // The single universe counts from 1 and pages from 0, so 3 enables page 2; 0 means no
    // restriction.
    c.setSingleUniverse(3);
    EXPECT_TRUE(c.sacnEnabledForPage(2));
    EXPECT_FALSE(c.sacnEnabledForPage(1));
    // With a single universe the page no longer moves the universe.
    EXPECT_EQ(c.sacnOutHighByteUniverseForPage(1), 0);
    EXPECT_EQ(c.sacnOutLowByteUniverseForPage(1), 255);
    c.setSingleUniverse(2);
    EXPECT_FALSE(c.sacnEnabledForPage(2));
}

TEST(QZDMXEthernetConfig, BindAddresses)
{
    QZDMXEthernetConfig c;
    c.setSacnBindAddress(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.bindAddressForSACN(), 0u) << "any address while useAnyInADDR is on";
    c.setUseAnyInADDR(false);
    EXPECT_EQ(c.bindAddressForSACN(), UdpSocket::ipv4(127, 0, 0, 1));
    c.setSacnBindAddress(QStringLiteral("not an address"));
    EXPECT_EQ(c.bindAddressForSACN(), 0u);
    // Art-Net still binds to any address here; the configured one is offered as a preference.
    c.setArtnetBindAddress(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(c.bindAddressForArtNet(), 0u);
    EXPECT_EQ(c.preferredAddressForArtNet(), QStringLiteral("10.0.0.2"));
}

TEST(QZDMXEthernetConfig, DuplicateChangesOnlyTheInputProtocol)
{
    QZDMXEthernetConfig c;
    c.setTargetAddress(QStringLiteral("127.0.0.1"));
    c.setAcnPriority(150);
    c.setOutprotocol(2);
    const auto copy = c.duplicateConfigWithInputProtocol(2);
    EXPECT_EQ(copy->inprotocol(), 2);
    // Comparing whole configs also catches a field the copy would lose.
    QZDMXEthernetConfig expected = c;
    expected.setInprotocol(2);
    EXPECT_EQ(*copy, expected);
}
