/*
 * Checks the list of this machine's IPv4 addresses, the searches over it and the notification sent
 * when it changes. The searches are static and work on the shared instance, so that must be
 * created before them and released after. Most of the tests replace the machine's lists with
 * made-up ones, in which the broadcast address at an index belongs to the address at the same
 * index. The last test changes real addresses, inside a network namespace so that the machine's
 * own stay untouched.
 */
#include "foundation/QZNetworkIPv4Notifier.h"

#include "common/WaitFor.h"
#include "platform/CTNotificationCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaline;

namespace {


// The shared instance for one test, released at its end.
class QZNetworkIPv4NotifierShared : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZNetworkIPv4Notifier::createSharedQZNetworkIPv4Notifier();
        notifier = QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier();
        ASSERT_TRUE(notifier);
    }
    void TearDown() override
    {
        // The fixture gives up its own reference first, so that it does not keep the instance
        // alive past the release.
        notifier.reset();
        QZNetworkIPv4Notifier::releaseSharedQZNetworkIPv4Notifier();
    }
    void useAddresses(const QStringList &addresses, const QStringList &broadcasts)
    {
        // Both lists go in with one call, so no search can meet new addresses beside old
        // broadcasts.
        notifier->setIpv4AddressesBroadcastAddresses(addresses, broadcasts);
    }

    std::shared_ptr<QZNetworkIPv4Notifier> notifier;
};

TEST_F(QZNetworkIPv4NotifierShared, ReadsThisMachinesAddressesAndWatches)
{
    EXPECT_TRUE(notifier->callbackAdded());
    const QStringList addresses = notifier->ipv4Addresses();
    const QStringList broadcasts = notifier->broadcastAddresses();
    EXPECT_TRUE(addresses.contains(QStringLiteral("127.0.0.1")));
    // The sizes must agree because an index found in one list is used in the other.
    ASSERT_EQ(addresses.size(), broadcasts.size());
    EXPECT_EQ(broadcasts.at(addresses.indexOf(QStringLiteral("127.0.0.1"))), QStringLiteral("")); // lo has none
    EXPECT_EQ(addresses, localIPv4AddressStrings());
    EXPECT_TRUE(QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(QZNetworkIPv4Notifier::findIPv4InterfaceAddressWithPrefix(QStringLiteral("127.")),
              QStringLiteral("127.0.0.1"));

    // A second create keeps the one instance.
    QZNetworkIPv4Notifier::createSharedQZNetworkIPv4Notifier();
    // Comparing the shared pointers compares the objects they point to, so a second instance with
    // equal lists would fail.
    EXPECT_EQ(QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier(), notifier);
}

TEST(QZNetworkIPv4Notifier, WithoutSharedInstanceNothingIsFound)
{
    // This holds only if earlier tests released the shared instance, which the fixture's TearDown
    // does.
    ASSERT_FALSE(QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier());
    EXPECT_FALSE(QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(QZNetworkIPv4Notifier::findIPv4AddressBestMatching(QStringLiteral("127.0.0.2")).isNull());
    QZNetworkIPv4Notifier::releaseSharedQZNetworkIPv4Notifier(); // harmless
}

TEST_F(QZNetworkIPv4NotifierShared, BestMatch)
{
    useAddresses({"192.168.1.5", "10.0.2.7", "10.0.3.9"}, {"192.168.1.255", "10.0.2.255", ""});
    struct Case { const char *wanted; const char *address; const char *broadcast; };
    const Case cases[] = {
        {"10.0.1.20", "10.0.2.7", "10.0.2.255"}, // score 2; the earlier of two equal scores
        {"10.0.3.1", "10.0.3.9", ""},            // score 3; empty broadcast text
        {"192.168.1.5", "192.168.1.5", "192.168.1.255"},
        {"172.16.0.1", nullptr, nullptr},        // every score 0
        {"10.0.1", nullptr, nullptr},            // three parts: not scored
        {"", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const QString address = QZNetworkIPv4Notifier::findIPv4AddressBestMatching(QString::fromLatin1(c.wanted));
        const QString broadcast = QZNetworkIPv4Notifier::findBroadcastAddressBestMatching(QString::fromLatin1(c.wanted));
        // A nullptr stands for "nothing found". QString treats null and empty text as equal, so
        // isNull is needed here; EXPECT_EQ would also accept an empty answer.
        if (c.address == nullptr) {
            EXPECT_TRUE(address.isNull()) << c.wanted;
            EXPECT_TRUE(broadcast.isNull()) << c.wanted;
        } else {
            EXPECT_EQ(address, QString::fromLatin1(c.address)) << c.wanted;
            EXPECT_EQ(broadcast, QString::fromLatin1(c.broadcast)) << c.wanted;
        }
    }
    EXPECT_EQ(QZNetworkIPv4Notifier::matchScoreForAddressToParts("10.0.2.7", {"10", "0", "2", "7"}), 4);
    // Counting stops at the first part that differs: 0, 2 and 7 agree here, yet the score is 0.
    EXPECT_EQ(QZNetworkIPv4Notifier::matchScoreForAddressToParts("10.0.2.7", {"11", "0", "2", "7"}), 0);
    // An address without four parts scores 0, although its three parts all agree.
    EXPECT_EQ(QZNetworkIPv4Notifier::matchScoreForAddressToParts("10.0.2", {"10", "0", "2", "7"}), 0);

    // A broadcast list shorter than the address list answers nil, not past its end.
    notifier->setIpv4Addresses({"10.0.2.7"});
    notifier->setBroadcastAddresses({});
    EXPECT_EQ(notifier->ipv4Addresses(), QStringList{"10.0.2.7"});
    EXPECT_TRUE(QZNetworkIPv4Notifier::findBroadcastAddressBestMatching("10.0.2.1").isNull());
}

TEST_F(QZNetworkIPv4NotifierShared, NonLocalSearches)
{
    // Loopback comes first and two addresses share a prefix, so the answers show which end of the
    // list a search favours.
    useAddresses({"127.0.0.1", "192.168.1.5", "10.0.0.2", "10.0.0.3"}, {"", "", "", ""});
    using N = QZNetworkIPv4Notifier;
    // The prefix is tried before the preferred address, and the first address that has it wins.
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("10.", "192.168.1.5"), "10.0.0.2");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("2.", "192.168.1.5"), "192.168.1.5");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("2.", "1.2.3.4"), "10.0.0.3");
    // An empty prefix matches nothing rather than everything, so this also falls through to the
    // last address.
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("", QString()), "10.0.0.3");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("10.0.0.2", "192."), "10.0.0.2");
    // The later of the two 10. addresses is the answer, unlike the prefix search above, which
    // gives 10.0.0.2.
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("1.1.1.1", "10."), "10.0.0.3");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("1.1.1.1", "2."), "10.0.0.3");
    EXPECT_EQ(N::findIPv4InterfaceAddressWithPrefix("10."), "10.0.0.2");
    EXPECT_TRUE(N::findIPv4InterfaceAddressWithPrefix("").isNull());

    // Loopback only: found only when asked for by prefix, preference or address.
    useAddresses({"127.0.0.1"}, {""});
    // The last resort takes non-local addresses only, and none is left, so the answer is null.
    EXPECT_TRUE(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("10.", "1.2.3.4").isNull());
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("127.", QString()), "127.0.0.1");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressWithPrefixPreferredAddress("10.", "127.0.0.1"), "127.0.0.1");
    EXPECT_TRUE(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("10.0.0.1", "10.").isNull());
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("127.0.0.1", "10."), "127.0.0.1");
    EXPECT_EQ(N::findNonLocalIPv4InterfaceAddressAlternatePrefix("10.0.0.1", "127"), "127.0.0.1");
}

TEST_F(QZNetworkIPv4NotifierShared, LookupsOnOtherThreadsWhileTheListsAreReplaced)
{
    // The loop below also puts the machine's real lists in place, so their broadcasts are valid
    // answers for the readers.
    const QStringList ownBroadcasts = QZNetworkIPv4Notifier::readInterfaceAddresses().broadcastAddresses;
    std::atomic<bool> stop{false};
    std::atomic<long> lookups{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Address and broadcast come from one snapshot, whichever it is.
                const QString found = QZNetworkIPv4Notifier::findBroadcastAddressBestMatching("10.0.0.9");
                // A null answer is allowed, as the machine's own lists may hold nothing that
                // matches. ADD_FAILURE records the failure without leaving the thread's loop.
                if (!found.isNull() && found != QStringLiteral("10.0.0.255") && !ownBroadcasts.contains(found))
                    ADD_FAILURE() << found.toStdString();
                ++lookups;
            }
        });
    }
    // Runs on past 2000 rounds until 100 lookups are done, so slow-starting readers can't leave
    // the test with nothing tried.
    for (int round = 0; round < 2000 || lookups.load() < 100; ++round) {
        const QString tail = QString::number(round % 250);
        useAddresses({"192.168.0." + tail, "10.0.0." + tail}, {"192.168.0.255", "10.0.0.255"});
        useAddresses({"10.0.0." + tail}, {"10.0.0.255"});
        notifier->getIPv4InterfaceAddresses(); // this machine's own lists in between
    }
    // The readers loop until this is set, so it must come before the joins. The joins must come
    // before the locals they refer to go away.
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
}

// Adds and removes an address inside a network namespace of its own: the
// notification must arrive and the lists must follow. The outer run starts
// this program again under "unshare -n"; the inner run does the work.
TEST(QZNetworkIPv4NotifierNamespace, AddressAddedAndRemoved)
{
    if (qEnvironmentVariableIsEmpty("TESSALINE_IN_NETNS")) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (unshare.isEmpty() || ip.isEmpty())
            GTEST_SKIP() << "needs unshare and ip (util-linux, iproute2)";
        QStringList mode;
        // Plain -n needs privileges; -r first maps the user to root in a user namespace. Each is
        // tried with the same command the inner run starts with, so a mode that can't set up lo is
        // passed over.
        for (const QStringList &candidate : {QStringList{"-n"}, QStringList{"-r", "-n"}}) {
            if (QProcess::execute(unshare, candidate + QStringList{ip, "link", "set", "lo", "up"}) == 0) {
                mode = candidate;
                break;
            }
        }
        if (mode.isEmpty())
            GTEST_SKIP() << "this machine does not let the test make a network namespace";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this variable the inner run would take the outer branch and start yet another
        // copy.
        env.insert(QStringLiteral("TESSALINE_IN_NETNS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Merged, so that the message below shows the inner run's output from both channels when
        // it fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(unshare, mode + QStringList{QCoreApplication::applicationFilePath(),
                                                "--gtest_filter=QZNetworkIPv4NotifierNamespace.AddressAddedAndRemoved"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // A new network namespace starts with lo down. Bringing it up before the instance is created
    // keeps that change out of the notifications counted below.
    ASSERT_EQ(QProcess::execute(ip, {"link", "set", "lo", "up"}), 0);
    QZNetworkIPv4Notifier::createSharedQZNetworkIPv4Notifier();
    const auto notifier = QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier();
    ASSERT_TRUE(notifier->callbackAdded());
    int posted = 0;
    // The address of posted serves as the observer's key and is used again to remove it. Observing
    // must begin before the address is added.
    CTNotificationCenter::defaultCenter().addObserver(
        &posted, QString::fromLatin1(NetworkIPv4ConfigurationChangedNotification), nullptr,
        [&posted](const CTNotification &) { ++posted; });
    const QString added = QStringLiteral("10.213.7.1");

    ASSERT_EQ(QProcess::execute(ip, {"addr", "add", added + "/24", "dev", "lo"}), 0);
    // Waits for both signs, the notification and the changed list.
    EXPECT_TRUE(waitFor([&] { return posted > 0 && QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(added); }));
    EXPECT_EQ(QZNetworkIPv4Notifier::findIPv4AddressBestMatching("10.213.7.200"), added);

    // The count so far is kept because posted is already above 0. A late notification about the
    // adding can't end the wait alone, since the address must be gone as well.
    const int before = posted;
    ASSERT_EQ(QProcess::execute(ip, {"addr", "del", added + "/24", "dev", "lo"}), 0);
    EXPECT_TRUE(waitFor([&] { return posted > before && !QZNetworkIPv4Notifier::hasIPv4InterfaceMatching(added); }));
    EXPECT_EQ(notifier->ipv4Addresses(), QStringList{QStringLiteral("127.0.0.1")});

    // The callback refers to the local posted, so it must be removed before this function returns.
    CTNotificationCenter::defaultCenter().removeObserver(&posted);
    QZNetworkIPv4Notifier::releaseSharedQZNetworkIPv4Notifier();
    // The local pointer still holds the instance, so this shows that the release itself ends the
    // watching, not the destructor.
    EXPECT_FALSE(notifier->callbackAdded());
}

} // namespace
