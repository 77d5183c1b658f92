/*
 * Runs the address check on made-up lists of the machine's addresses and looks at what it leaves
 * in the preferences. An address that is gone or unset is replaced by one that exists, and the
 * check returns the keys it changed. The last test makes several calls in a row, because the check
 * remembers a replaced choice between them.
 */
#include "AppTestSupport.h"

#include "app/QZNetworkAddressCheck.h"

namespace tessaline::test {
namespace {

using NetworkAddressCheckTest = AppTest;

TEST_F(NetworkAddressCheckTest, VanishedOrUnsetAddressesTakeTheLastNonLoopbackAddress)
{
    const QString art = QStringLiteral("preferred_dmx_art_if");
    const QString sacn = QStringLiteral("preferred_dmx_out_if");
    const QString sharing = QStringLiteral("preferred_netsharing_ip");
    const QString osc = QStringLiteral("osc_ip_address");
    prefs().setObjectForKey(QStringLiteral("10.0.0.5"), art);      // still there
    prefs().setObjectForKey(QStringLiteral("0.0.0.0"), sacn);      // any interface: never replaced
    prefs().setObjectForKey(QStringLiteral("192.168.9.9"), sharing); // vanished
    prefs().setObjectForKey(QString(), osc);                        // never set

    const QStringList changed = QZNetworkAddressCheck::checkNetworkAddresses(
        {QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.5"), QStringLiteral("fe80::1"),
         QStringLiteral("172.16.0.2")},
        prefs());

    EXPECT_EQ(changed, (QStringList{sharing, osc}));
    EXPECT_EQ(prefs().stringForKey(art), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(prefs().stringForKey(sacn), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(prefs().stringForKey(sharing), QStringLiteral("172.16.0.2"));
    EXPECT_EQ(prefs().stringForKey(osc), QStringLiteral("172.16.0.2"));
}

TEST_F(NetworkAddressCheckTest, OnlyLoopbackChangesNothing)
{
    const QString art = QStringLiteral("preferred_dmx_art_if");
    prefs().setObjectForKey(QStringLiteral("10.1.1.1"), art);
    EXPECT_TRUE(QZNetworkAddressCheck::checkNetworkAddresses({QStringLiteral("127.0.0.1")}, prefs()).isEmpty());
    EXPECT_EQ(prefs().stringForKey(art), QStringLiteral("10.1.1.1"));
}

TEST_F(NetworkAddressCheckTest, TheUsersChoiceComesBackWithItsAddress)
{
    const QString art = QStringLiteral("preferred_dmx_art_if");
    prefs().setObjectForKey(QStringLiteral("10.0.0.5"), art);

    // The show network is unplugged: the Wi-Fi address stands in for it.
    QZNetworkAddressCheck::checkNetworkAddresses({QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.20")},
                                                 prefs());
    EXPECT_EQ(prefs().stringForKey(art), QStringLiteral("192.168.1.20"));
    // A further change without the show network keeps the user's choice aside.
    QZNetworkAddressCheck::checkNetworkAddresses({QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.21")},
                                                 prefs());
    EXPECT_EQ(prefs().stringForKey(art), QStringLiteral("192.168.1.21"));

    // Plugged in again: the console goes back to the interface the user chose.
    const QStringList changed = QZNetworkAddressCheck::checkNetworkAddresses(
        {QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.5"), QStringLiteral("192.168.1.21")}, prefs());
    EXPECT_TRUE(changed.contains(art));
    EXPECT_EQ(prefs().stringForKey(art), QStringLiteral("10.0.0.5"));
    // The stored choice is cleared once it is in use again, so it cannot override a later one.
    EXPECT_FALSE(prefs().objectForKey(QZNetworkAddressCheck::chosenKeyFor(art)).isValid());
}

} // namespace
} // namespace tessaline::test
