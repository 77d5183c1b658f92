/*
 * Tests the OSC sender from its text preferences down to the datagrams it emits. Two tests send
 * over real loopback sockets to an OscDump reader; the others mostly use an in-memory wire, which
 * records what was sent and can be told to fail. The fixture clears the preferences and closes the
 * shared sender around each test, because both outlive a single test. Second target and loopback
 * switch are set before a sender is created, while the forwarding preferences are changed under a
 * living sender and apply to the next forwarded message.
 */
#include "OSCTestSupport.h"
#include "OscDump.h"

#include "platform/CTUserDefaults.h"
#include "platform/MemoryDatagramSocket.h"
#include "platform/MemoryStreamSocket.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSenderInterface.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

const quint32 kLoopback = UdpSocket::ipv4(127, 0, 0, 1);

// Decodes what a memory wire was asked to send.
std::vector<QZOSCMessage> decodeSent(const std::vector<MemoryDatagramSocket::Datagram> &sent)
{
    // One decoder reads all datagrams in the order they were sent, so callers may pick a message
    // by its position.
    Recorder recorder;
    QZOSCPacketDecoder decoder(&recorder);
    for (const auto &d : sent)
        decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(d.data.constData()), std::size_t(d.data.size()));
    return recorder.messages();
}

// GoogleTest builds a new fixture object for each test, so each one starts with an unused wire,
// but the preferences and the shared sender are process-wide and have to be reset by hand.
class QZOSCSenderTest : public ::testing::Test
{
protected:
    // Also called in the middle of a test to drop the preferences set so far.
    void SetUp() override
    {
        auto &defaults = CTUserDefaults::standardUserDefaults();
        // A preference that a test sets must be in this list, or its value reaches the tests that
        // run later.
        for (const char *key : {"osc_second_send_address_port", "osc_disable_loopback_prevent", "osc_allow_forward_messages",
                                "osc_forwarding_address", "osc_allow_send_sub_change"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }
    void TearDown() override
    {
        // Runs after each test, also where no shared sender was ever created, and comes before the
        // preferences are cleared.
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
        SetUp();
    }
    // Replaces only the datagram side of the transport. A test that needs its own stream socket or
    // no browsing changes the returned copy.
    QZOSCSenderInterface::Transport memory()
    {
        QZOSCSenderInterface::Transport t;
        t.datagram = MemoryDatagramSocket::factory(wire);
        return t;
    }
    // Shared with the socket factory, so the test can inspect it at any time. Senders created from
    // memory() within one test all write to this same wire.
    std::shared_ptr<MemoryDatagramSocket::Wire> wire = std::make_shared<MemoryDatagramSocket::Wire>();
};

TEST_F(QZOSCSenderTest, OscdumpReceivesExactAddressesAndTypes)
{
    OscDump dump;
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), dump.port());
    ASSERT_TRUE(sender->hasGoodConnection());
    // UDP does not tell the sender whether anybody listens, so this line has to arrive before the
    // messages below are sent, once each.
    ASSERT_TRUE(dump.waitForLine("/1/cmdline f 0.500000", [&] { sender->sendMessageValue("/1/cmdline", 0.5f); }));
    sender->sendMessageString1String2("/cmdline", "@content", "");
    sender->sendMessageInteger("/count", 7);
    QZOSCMessage m(QStringLiteral("/fwd/me"));
    m.addArgument(QZOSCArgument::argumentWithInt(42));
    m.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::TrueType));
    m.addArgument(QZOSCArgument::argumentWithString("s"));
    m.addArgument(QZOSCArgument::argumentWithDouble(2.5));
    sender->sendMessage(m);
    sender->sendMessageValue1Value2("/xy", 0.25f, 0.75f);
    // Waits for the message sent last. The checks below read the output without waiting and rely
    // on the earlier messages having come in before it.
    EXPECT_TRUE(dump.waitForLine("/xy ff 0.250000 0.750000"));
    // The empty string goes out as a single space.
    EXPECT_TRUE(dump.output().contains("/cmdline ss \"@content\" \" \""));
    EXPECT_TRUE(dump.output().contains("/count i 7"));
    EXPECT_TRUE(dump.output().contains("/fwd/me iTsd 42 #T \"s\" 2.5"));
}

TEST_F(QZOSCSenderTest, TcpHostsGetSlipFramesThatOscdumpReads)
{
    OscDump dump(true);
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9);
    EXPECT_TRUE(dump.waitForLine("/go f 1.000000", [&] {
        // The "tcp" in front of the host selects the stream transport for this one send, and host
        // and port come from the call, not from the sender's own target. Without a value, "/go"
        // carries the float 1.
        sender->sendToPortString(QStringLiteral("tcp127.0.0.1"), dump.port(), QStringLiteral("/go"));
    }));
}

TEST_F(QZOSCSenderTest, TextSyntaxOfSendToHost)
{
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, memory());
    struct Row
    {
        const char *text;
        const char *address;
        std::uint8_t type;
        const char *sv;
    };
    // The text behind the address decides the type: nothing gives the float 1, "0.5" a float, "7"
    // an integer, and quotes keep "hello there" together as one string without the quotes.
    const Row rows[] = {
        {"/go", "/go", QZOSCArgument::FloatType, "1.000000"},
        {"/level 0.5", "/level", QZOSCArgument::FloatType, "0.500000"},
        {"/count 7", "/count", QZOSCArgument::IntType, "7"},
        {"/name \"hello there\"", "/name", QZOSCArgument::StringType, "hello there"},
    };
    for (const Row &r : rows) {
        EXPECT_TRUE(sender->sendToPortString(QStringLiteral("127.0.0.1"), 53000, QString::fromLatin1(r.text))) << r.text;
        // Taking the datagrams also empties the wire, so each row sees only its own.
        const auto sent = wire->takeSent();
        ASSERT_EQ(sent.size(), 1u);
        // The port of the call wins over the sender's own 9000.
        EXPECT_EQ(sent[0].port, 53000);
        const auto got = decodeSent(sent);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].addressPatternString(), r.address);
        ASSERT_EQ(got[0].argumentCount(), 1);
        EXPECT_EQ(got[0].argumentAtIndex(0)->type(), r.type) << r.text;
        EXPECT_EQ(got[0].stringAtIndex(0), r.sv) << r.text;
    }
}

TEST_F(QZOSCSenderTest, MainAndSecondTargetsAndFailures)
{
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("127.0.0.2:9001"),
                                                           QStringLiteral("osc_second_send_address_port"));
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, memory());
    sender->sendMessageString("/empty", QString());
    auto sent = wire->takeSent();
    // One message gives one datagram for each target, the main one first.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, kLoopback);
    EXPECT_EQ(sent[1].address, UdpSocket::ipv4(127, 0, 0, 2));
    EXPECT_EQ(sent[1].port, 9001);
    EXPECT_EQ(decodeSent(sent)[0].stringAtIndex(0), " ");

    // From here on the wire refuses each datagram, as if the host could not be reached, until the
    // error is set back to 0.
    wire->setSendError(EHOSTUNREACH);
    sender->sendMessageValue("/x", 1);
    wire->setSendError(0);
    EXPECT_TRUE(sender->hasGoodConnection()); // a fixed host keeps its target
    sender->sendMessageValue("/x", 1);
    EXPECT_EQ(wire->takeSent().size(), 2u); // the failed ones were not sent

    SetUp(); // no second target
    auto none = std::make_unique<QZOSCSenderInterface>(QString(), memory());
    EXPECT_FALSE(none->hasGoodConnection());
    none->sendMessageValue("/x", 1);
    // The take above emptied the wire, so anything found here would come from the sender without a
    // target.
    EXPECT_TRUE(wire->sent().empty());
}

TEST_F(QZOSCSenderTest, LoopbackGuardMutesOneFeedbackToTheAddressItCameInAndOnlyToItsSender)
{
    // The %p is an ordinary part of these addresses and is passed through as it stands.
    const QString master = QStringLiteral("/cmd.tessaline/master@%p");
    const QString manual = QStringLiteral("/cmd.tessaline/manual@%p");
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, memory());
    const QZOSCSenderInterface::Peer surface{kLoopback, 9000};
    // Remembers which peer changed this control. The next takeEchoTo for the same address hands
    // that peer out, so that the feedback can leave it out.
    sender->disableToPreventLoopback(master, surface);
    EXPECT_FALSE(sender->takeEchoTo(manual)); // another control is fed back
    const auto echo = sender->takeEchoTo(master);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->port, 9000);
    // Taking uses the entry up. If it stayed, later changes made elsewhere would not reach the
    // surface either.
    EXPECT_FALSE(sender->takeEchoTo(master)) << "muted once";
    sender->disableToPreventLoopback(QString(), surface); // a door without an address arms nothing
    EXPECT_FALSE(sender->takeEchoTo(QString()));

    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_disable_loopback_prevent"));
    // Created after the switch was set. Arming it has no effect, so there is no echo to take and
    // feedback would go to all targets.
    auto unguarded = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, memory());
    unguarded->disableToPreventLoopback(master, surface);
    EXPECT_FALSE(unguarded->takeEchoTo(master));
}

// Surfaces at 127.0.0.1:9000 (main) and 127.0.0.2:9001 (second): an echo
// reaches every target but its sender.
TEST_F(QZOSCSenderTest, AnEchoSkipsTheTargetThatSentTheChange)
{
    CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("127.0.0.2:9001"),
                                                           QStringLiteral("osc_second_send_address_port"));
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, memory());
    const quint32 second = UdpSocket::ipv4(127, 0, 0, 2);
    struct Row
    {
        const char *case_;
        // nullopt stands for a change that came from no peer, while a default Peer means that
        // there was a sender but its address is not known.
        QZOSCSenderInterface::Echo echo;
        // Ports in the order of sending, main target first; the comparison below checks the order
        // too.
        std::vector<quint16> reached;
    };
    const Row rows[] = {
        {"no echo", std::nullopt, {9000, 9001}},
        {"from the main target's port", QZOSCSenderInterface::Peer{kLoopback, 9000}, {9001}},
        {"from the second target's port", QZOSCSenderInterface::Peer{second, 9001}, {9000}},
        {"from another port of the main target's computer", QZOSCSenderInterface::Peer{kLoopback, 5555}, {9001}},
        {"from a computer that is no target", QZOSCSenderInterface::Peer{UdpSocket::ipv4(127, 0, 0, 9), 9000},
         {9000, 9001}},
        {"from a sender not known", QZOSCSenderInterface::Peer{}, {}},
    };
    for (const Row &r : rows) {
        sender->sendMessageValue(QStringLiteral("/cmd.tessaline/master@%p"), 0.4f, r.echo);
        std::vector<quint16> reached;
        for (const auto &d : wire->takeSent())
            reached.push_back(d.port);
        EXPECT_EQ(reached, r.reached) << r.case_;
    }
}

TEST_F(QZOSCSenderTest, ForwardingGoesToTheForwardTargetWhoeverSentIt)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // Forwarding is a static call that works through the shared sender, so that one has to exist
    // first.
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:9000"), memory());
    QZOSCMessage m(QStringLiteral("/unknown"));
    QZOSCSenderInterface::forwardOSCMessage(m);
    EXPECT_TRUE(wire->takeSent().empty()); // forwarding off

    defaults.setBoolForKey(true, QStringLiteral("osc_allow_forward_messages"));
    QZOSCSenderInterface::forwardOSCMessage(m);
    auto sent = wire->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Without a forwarding address, the main target receives the message.
    EXPECT_EQ(sent[0].port, 9000);

    // The shared sender is not created again, so the new address has to be picked up at the next
    // forward. It takes the place of the main target: still one datagram, not two.
    defaults.setObjectForKey(QStringLiteral("127.0.0.9:9100"), QStringLiteral("osc_forwarding_address"));
    QZOSCSenderInterface::forwardOSCMessage(m);
    sent = wire->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, UdpSocket::ipv4(127, 0, 0, 9));
    EXPECT_EQ(sent[0].port, 9100);

    // The source now has the same address as the forwarding target, and the message is sent all
    // the same.
    m.setSourceAddress(UdpSocket::ipv4(127, 0, 0, 9)); // another program on the sender's computer
    QZOSCSenderInterface::forwardOSCMessage(m);
    sent = wire->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, UdpSocket::ipv4(127, 0, 0, 9));
    EXPECT_EQ(sent[0].port, 9100);
    defaults.setObjectForKey(QString(), QStringLiteral("osc_forwarding_address"));
    // With the forwarding address empty, the main target is the destination again. As the message
    // came from there, it is not sent back.
    m.setSourceAddress(kLoopback); // from the main target
    QZOSCSenderInterface::forwardOSCMessage(m);
    EXPECT_TRUE(wire->takeSent().empty());
}

TEST_F(QZOSCSenderTest, PeersFoundByNameBecomeTargets)
{
    QZOSCSenderInterface::Transport t = memory();
    // Keeps the sender from searching the network; the test plays the part of the browser by
    // calling the resolve methods itself.
    t.browse = false;
    QZOSCSenderInterface any(QStringLiteral("*"), t);
    EXPECT_FALSE(any.hasGoodConnection());
    // With "*" this peer is resolved too, although the next step shows that it does not become a
    // target.
    EXPECT_TRUE(any.shouldResolveServiceNamed(QStringLiteral("QZ_OSC other desk")));
    any.netServiceDidResolveAddressPort(QStringLiteral("QZ_OSC other desk"), QStringLiteral("127.0.0.5"), 8000);
    EXPECT_FALSE(any.hasGoodConnection()); // another console is not a surface
    any.netServiceDidResolveAddressPort(QStringLiteral("Surface"), QStringLiteral("127.0.0.6"), 8001);
    EXPECT_TRUE(any.hasGoodConnection());
    EXPECT_EQ(any.netaddress(), "127.0.0.6");

    QZOSCSenderInterface touch(QStringLiteral("TouchOSC"), t);
    EXPECT_TRUE(touch.shouldResolveServiceNamed(QStringLiteral("TouchOSC on iPad")));
    // Peers of this kind are resolved beside the name asked for. Their address is kept apart in
    // ostrelmnetaddress, so it does not make a good connection.
    EXPECT_TRUE(touch.shouldResolveServiceNamed(QStringLiteral("Ostrelm_OSC mac")));
    EXPECT_FALSE(touch.shouldResolveServiceNamed(QStringLiteral("Lemur")));
    touch.netServiceDidResolveAddressPort(QStringLiteral("Ostrelm_OSC mac"), QStringLiteral("127.0.0.7"), 9);
    EXPECT_FALSE(touch.hasGoodConnection());
    EXPECT_EQ(touch.ostrelmnetaddress(), "127.0.0.7");
    touch.netServiceDidResolveAddressPort(QStringLiteral("TouchOSC on iPad"), QStringLiteral("127.0.0.8"), 9000);
    EXPECT_TRUE(touch.hasGoodConnection());
    wire->takeSent();

    // A failed datagram to a peer found by name drops it until it is found again.
    wire->setSendError(EHOSTUNREACH);
    touch.sendMessageValue("/x", 1);
    wire->setSendError(0);
    // Unlike the fixed host in the test of main and second targets, which keeps its target after
    // the same error.
    EXPECT_FALSE(touch.hasGoodConnection());
}

// A stream socket whose connect waits until the test lets it go: a peer that
// does not answer.
class StalledConnect : public StreamSocket
{
public:
    // The sender owns the socket, so the test keeps only the shared flag and lets the connect go
    // through it.
    explicit StalledConnect(std::shared_ptr<std::atomic<bool>> release) : m_release(std::move(release)) {}
    int connect(quint32, quint16, std::chrono::milliseconds) override
    {
        // Bounded at ten seconds, so a test that never sets the flag still comes to an end.
        waitUntilTrue([&] { return m_release->load(); }, 10s);
        // The connect fails even after the release, so nothing is ever sent over this socket.
        return ETIMEDOUT;
    }
    qint64 send(const void *, std::size_t) override { return -1; }
    qint64 receive(void *, std::size_t, std::chrono::milliseconds) override { return -1; }
    void close() override {}
    bool isOpen() const override { return false; }
    quint32 peerAddress() const override { return 0; }
    quint16 peerPort() const override { return 0; }

private:
    std::shared_ptr<std::atomic<bool>> m_release;
};

TEST_F(QZOSCSenderTest, ATcpSendNeverWaitsForThePeer)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Atomic because the factory runs on the sender's TCP thread while the test reads the count.
    auto connects = std::make_shared<std::atomic<int>>(0);
    QZOSCSenderInterface::Transport t = memory();
    // Captures both pointers by value, so flag and counter live as long as the factory does.
    t.stream = [release, connects] {
        ++*connects;
        return std::unique_ptr<StreamSocket>(std::make_unique<StalledConnect>(release));
    };
    auto sender = QZOSCSenderInterface::oscSenderWithAddressPort(QStringLiteral("127.0.0.1"), 9000, t);
    // Returns while the connection is still waiting for its peer.
    EXPECT_TRUE(sender->sendToPortString(QStringLiteral("tcp127.0.0.1"), 53000, QStringLiteral("/go")));
    // The first connect is still stalled, so true means that the message was accepted, not that it
    // was delivered.
    EXPECT_TRUE(sender->sendToPortString(QStringLiteral("tcp127.0.0.1"), 53000, QStringLiteral("/go")));
    // The connect happens on another thread, hence the wait. Two messages to the same peer have
    // caused one connect at this point.
    EXPECT_TRUE(waitUntilTrue([&] { return connects->load() == 1; }));
    // A host that is no address is refused at once, within the call.
    EXPECT_FALSE(sender->sendToPortString(QStringLiteral("tcpnot-an-address"), 53000, QStringLiteral("/go")));
    // Must come before the reset: that joins the thread still held in connect, which would
    // otherwise last until the ten seconds are over.
    release->store(true);
    sender.reset(); // joins the TCP thread
}

} // namespace

namespace {

// The OSC Out switch made from the preference's text: without a usable
// target it says why (the Live menu shows it), and with one says nothing.
TEST_F(QZOSCSenderTest, ASenderWithoutAUsableTargetSaysWhy)
{
    // A text with a colon is judged as address and port, so a host name in front of it is a
    // problem. A text without one is taken as the name of a peer that may still be found.
    const struct
    {
        const char *text;
        const char *problem; // empty: none
    } cases[] = {
        {"127.0.0.1:9000", ""},
        {"", "no address:port set in Preferences"},
        {"stage.example:9000", "\u201cstage.example:9000\u201d is no IPv4 address and port"},
        {"Surface", "no peer named \u201cSurface\u201d found yet"},
    };
    for (const auto &c : cases) {
        QZOSCSenderInterface::Transport t = memory();
        // Without browsing, no real peer called "Surface" can turn up and change the last row.
        t.browse = false;
        const auto sender = QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QString::fromUtf8(c.text), t);
        ASSERT_TRUE(sender) << c.text;
        // The expected texts hold curly quotes in UTF-8, so fromLatin1, used in the other tables,
        // would garble them.
        EXPECT_EQ(sender->targetProblem(), QString::fromUtf8(c.problem)) << c.text;
        // The two must agree for each row: a problem is named exactly when there is no good
        // connection.
        EXPECT_EQ(sender->hasGoodConnection(), sender->targetProblem().isEmpty()) << c.text;
        // Each row starts without a shared sender. If the assertion above ends the test early,
        // TearDown closes it.
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
    }
}

} // namespace
