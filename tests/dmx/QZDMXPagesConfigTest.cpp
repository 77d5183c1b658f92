/*
 * Checks the table that gives each DMX page its Art-Net address and its sACN universe, together
 * with an on/off flag for each protocol. Tables are built from text, from defaults or from older
 * stored preferences, then changed through setters that leave the old value in place when a new
 * one is out of range or already taken. The later tests use process-wide state, the user defaults
 * and the shared table, and clear it again before they end. The shared table is handed out as
 * snapshots, so an edit shows only to callers who fetch it again.
 */
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// Builds the expected text separately from the class. The fields of a page are net, sub-net,
// Art-Net universe, Art-Net flag, sACN universe and sACN flag, so page 0 is 0,0,0,1,1,1 and page
// 11 is 0,0,11,1,12,1.
QString defaultText()
{
    QStringList pages;
    for (int p = 0; p < 12; ++p)
        pages << QStringLiteral("0,0,%1,1,%2,1").arg(p).arg(p + 1);
    return pages.join(QLatin1Char(';'));
}

} // namespace

TEST(QZDMXPagesConfig, DefaultTextAndRoundTrip)
{
    const QZDMXPagesConfig config;
    EXPECT_EQ(config.numberOfPages(), 12);
    EXPECT_EQ(config.stringRepresentation(), defaultText());

    // Uses the ends of the ranges, 15 for net and sub-net and -1 for no universe, which must
    // survive reading and writing unchanged.
    const QString custom = QStringLiteral("1,2,3,0,100,1;15,15,-1,1,-1,0");
    const QZDMXPagesConfig read(custom, 2);
    EXPECT_EQ(read.stringRepresentation(), custom);
    EXPECT_TRUE(QZDMXPagesConfig(QString(), 0).stringRepresentation().isNull());
}

TEST(QZDMXPagesConfig, BadPageTextsGiveDefaultPages)
{
    // Too few fields, too few pages, values out of range.
    const QZDMXPagesConfig fiveFields(QStringLiteral("1,1,1,1,1;1,1,1,1,9,1"), 12);
    // A page with a missing field falls back to its default without shifting the ones after it:
    // page 1 still reads its 9.
    EXPECT_EQ(*fiveFields.configForPage(0), QZDMXPageConfig(0));
    EXPECT_EQ(fiveFields.configForPage(1)->sacn_univ(), 9);

    const QZDMXPagesConfig threePages(QStringLiteral("1,0,0,1,50,1;1,0,1,1,51,1;1,0,2,1,52,1"), 12);
    for (int p = 3; p < 12; ++p)
        EXPECT_EQ(*threePages.configForPage(p), QZDMXPageConfig(p)) << p;
    EXPECT_EQ(threePages.configForPage(2)->sacn_univ(), 52);

    // Allowed are 0..15 for net and sub-net, -1..15 for the Art-Net universe and -1..63998 for the
    // sACN universe. The last text holds a number too large for 32 bits.
    for (const char *bad : {"-1,0,0,1,1,1", "16,0,0,1,1,1", "0,-3,0,1,1,1", "0,0,16,1,1,1", "0,0,-2,1,1,1",
                            "0,0,0,1,63999,1", "0,0,0,1,-2,1", "0,0,99999999999,1,1,1"}) {
        // The bad text is used for two pages and the second is checked, which shows that the
        // fallback is the default of that page's own index.
        const QZDMXPagesConfig read(QString::fromLatin1(bad) + QStringLiteral(";") + QString::fromLatin1(bad), 12);
        EXPECT_EQ(*read.configForPage(1), QZDMXPageConfig(1)) << bad;
    }
}

TEST(QZDMXPagesConfig, CheckedSetters)
{
    QZDMXPagesConfig c;
    // Setters take the value first and the page second.
    c.setArtNetUniverseForPage(5, 2); // page 5 already has net 0, sub 0, universe 5
    EXPECT_EQ(c.artNetUniverseForPage(2), 2);
    c.setArtNetUniverseForPage(-1, 2);
    EXPECT_EQ(c.artNetUniverseForPage(2), -1);
    c.setArtNetUniverseForPage(-1, 3); // -1 may repeat
    EXPECT_EQ(c.artNetUniverseForPage(3), -1);
    c.setArtNetUniverseForPage(16, 4);
    EXPECT_EQ(c.artNetUniverseForPage(4), 4);

    c.setArtNetNetworkForPage(-1, 0);
    c.setArtNetNetworkForPage(16, 0);
    EXPECT_EQ(c.artNetNetworkForPage(0), 0);
    c.setArtNetNetworkForPage(15, 0);
    EXPECT_EQ(c.artNetNetworkForPage(0), 15);
    c.setArtNetSubnetForPage(-1, 1);
    EXPECT_EQ(c.artNetSubnetForPage(1), 0);
    c.setArtNetSubnetForPage(7, 1);
    EXPECT_EQ(c.artNetSubnetForPage(1), 7);
    // The low byte holds the sub-net in its upper four bits and the universe in its lower four: 7
    // and 1 give 0x71.
    EXPECT_EQ(c.artNetOutLowBytePortAddressForPage(1), 0x71);
    EXPECT_EQ(c.artNetOutHighBytePortAddressForPage(0), 15);
    c.setArtNetUniverseForPage(0, 6);
    EXPECT_EQ(c.artNetUniverseForPage(6), 0) << "page 0 moved to net 15, so universe 0 is free on net 0";

    c.setSacnUniverseForPage(63999, 0);
    EXPECT_EQ(c.sacnUniverseForPage(0), 1);
    c.setSacnUniverseForPage(63998, 0);
    EXPECT_EQ(c.sacnUniverseForPage(0), 63998);
    // 63998 is 249 * 256 + 254, so the bytes are 249 and 254.
    EXPECT_EQ(c.sacnOutHighByteUniverseForPage(0), 63998 >> 8);
    EXPECT_EQ(c.sacnOutLowByteUniverseForPage(0), 63998 & 255);
    c.setSacnUniverseForPage(3, 0); // used by page 2
    EXPECT_EQ(c.sacnUniverseForPage(0), 63998);
    c.setSacnUniverseForPage(-1, 0);
    c.setSacnUniverseForPage(-1, 1);
    EXPECT_EQ(c.sacnUniverseForPage(1), -1);
    // Pages 0 and 1 both hold -1 now, but -1 means no universe and so finds no page.
    EXPECT_EQ(c.configForSACNUniverse(-1), nullptr);
    EXPECT_EQ(c.configForSACNUniverse(5), c.configForPage(4));
}

TEST(QZDMXPagesConfig, StatesAndEnables)
{
    QZDMXPagesConfig c;
    EXPECT_TRUE(c.artNetEnabledForPage(0));
    EXPECT_EQ(c.artNetStateForPage(0), 1);
    c.setArtNetUniverseForPage(-1, 0);
    // The flag is still on, but without a universe the page does not count as enabled, and its
    // state is -1 rather than 1.
    EXPECT_FALSE(c.artNetEnabledForPage(0));
    EXPECT_EQ(c.artNetStateForPage(0), -1);
    EXPECT_FALSE(c.artNetHasUniverseForPage(0));
    c.setArtNetEnabledForPage(false, 0);
    // A flag that is off wins over a missing universe, so the state goes from -1 to 0.
    EXPECT_EQ(c.artNetStateForPage(0), 0);

    // For sACN 0 counts as no universe, while on Art-Net 0 is an ordinary one.
    c.setSacnUniverseForPage(0, 1);
    EXPECT_FALSE(c.sacnEnabledForPage(1));
    EXPECT_EQ(c.sacnStateForPage(1), -1);
    c.setSacnEnabledForPage(false, 1);
    EXPECT_EQ(c.sacnStateForPage(1), 0);
    EXPECT_FALSE(c.sacnEnabledForPage(12)) << "a page that does not exist";
    EXPECT_EQ(c.configForPage(12), nullptr);
}

TEST(QZDMXPagesConfig, FillNetSubnetSkipsTakenAddresses)
{
    QZDMXPagesConfig c(QStringLiteral("0,0,0,1,1,1;0,0,1,1,2,1;3,4,1,1,3,1"), 3);
    // Page 0 can move to 3/4/0, which is free. Page 1 would become 3/4/1 and collide with page 2,
    // so it keeps its address while the others are filled.
    c.fillNetSubnet(3, 4);
    EXPECT_EQ(c.artNetNetworkForPage(0), 3);
    EXPECT_EQ(c.artNetSubnetForPage(0), 4);
    EXPECT_EQ(c.artNetNetworkForPage(1), 0) << "3/4/1 belongs to page 2";
    c.fillNetSubnet(-1, 4);
    c.fillNetSubnet(16, 4);
    EXPECT_EQ(c.artNetNetworkForPage(0), 3);
}

TEST(QZDMXPagesConfig, OldPreferences)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.setIntegerForKey(0x0213, QStringLiteral("senddmx_artportaddress")); // net 2, sub 1, universe 3
    d.setIntegerForKey(10, QStringLiteral("senddmx_sacnuniverse"));
    d.setIntegerForKey(3, QStringLiteral("sacn_single_universe"));
    const QZDMXPagesConfig c = QZDMXPagesConfig::configWithOldPrefs();
    for (int p = 0; p < 12; ++p) {
        EXPECT_EQ(c.artNetNetworkForPage(p), 2);
        EXPECT_EQ(c.artNetSubnetForPage(p), 1);
        EXPECT_EQ(c.sacnUniverseForPage(p), 10 + p);
        // The stored 3 counts pages from 1, so sACN is on for page index 2 alone. Art-Net is not
        // affected by it.
        EXPECT_EQ(c.configForPage(p)->sacn_enabled(), p == 2) << p;
        EXPECT_TRUE(c.configForPage(p)->artnet_enabled());
    }
    // The base universe 3 plus page 11.
    EXPECT_EQ(c.artNetUniverseForPage(11), 14);

    // Universes past 15 wrap instead of spilling into the sub-net.
    d.setIntegerForKey(0x0019, QStringLiteral("senddmx_artportaddress"));
    const QZDMXPagesConfig wrapped = QZDMXPagesConfig::configWithOldPrefs();
    EXPECT_EQ(wrapped.artNetUniverseForPage(6), 15);
    EXPECT_EQ(wrapped.artNetUniverseForPage(7), 1);
    EXPECT_EQ(wrapped.artNetSubnetForPage(7), 1);
    EXPECT_EQ(wrapped.artNetOutLowBytePortAddressForPage(7), 0x11);

    // A base near the top leaves the pages past 63998 without an sACN universe.
    d.setIntegerForKey(63995, QStringLiteral("senddmx_sacnuniverse"));
    const QZDMXPagesConfig top = QZDMXPagesConfig::configWithOldPrefs();
    // 63995 + 3 is the highest universe allowed; page 4 would need 63999 and gets -1.
    EXPECT_EQ(top.sacnUniverseForPage(3), 63998);
    EXPECT_EQ(top.sacnUniverseForPage(4), -1);

    // No base stored yet: page 1 goes out on universe 1.
    d.removeObjectForKey(QStringLiteral("senddmx_sacnuniverse"));
    EXPECT_EQ(QZDMXPagesConfig::configWithOldPrefs().sacnUniverseForPage(0), 1);
    // The defaults are shared by the whole process, so the keys are removed to keep them out of
    // other tests.
    d.removePersistentDomain();
}

TEST(QZDMXPagesConfig, SharedTableIsReplacedNotEdited)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QStringLiteral("0,0,7,1,9,1"));
    const auto before = QZDMXPagesConfig::sharedDMXPagesConfig();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->artNetUniverseForPage(0), 7);
    // The text describes one page; the table is filled up to 12.
    EXPECT_EQ(before->numberOfPages(), 12);

    QZDMXPagesConfig::setSharedArtNetUniverseForPage(13, 0);
    QZDMXPagesConfig::toggleSacnEnabledForPage(0);
    QZDMXPagesConfig::setSharedSacnUniverseForPage(2, 0); // page 1's universe
    EXPECT_EQ(before->artNetUniverseForPage(0), 7) << "a reader's snapshot never changes under it";
    const auto after = QZDMXPagesConfig::sharedDMXPagesConfig();
    EXPECT_EQ(after->artNetUniverseForPage(0), 13);
    EXPECT_FALSE(after->configForPage(0)->sacn_enabled());
    // The last edit asked for universe 2, which page 1 holds, so it was refused and 9 remains.
    EXPECT_EQ(after->sacnUniverseForPage(0), 9);

    QZDMXPagesConfig::resetSharedToDefault();
    EXPECT_EQ(QZDMXPagesConfig::sharedStringRepresentation(), defaultText());

    // Called without a text, the init below reads the table from this key.
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("0,1,2,1,3,0"), QLatin1String(DMXPagesConfigKey));
    QZDMXPagesConfig::initSharedDMXPagesConfig();
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig()->artNetSubnetForPage(0), 1);
    CTUserDefaults::standardUserDefaults().removePersistentDomain();

    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig(), nullptr);
    EXPECT_TRUE(QZDMXPagesConfig::sharedStringRepresentation().isNull());
    QZDMXPagesConfig::setSharedArtNetUniverseForPage(3, 0); // no table: nothing happens
}
