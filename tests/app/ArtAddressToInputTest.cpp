// An ArtAddress from another controller programs the console's Art-Net input
// end to end: a real datagram to the input port, the running interface, the
// stored preference, and the interface made from it at the next start.
#include "AppTestSupport.h"
#include "common/OwnNetworkNamespace.h"

#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "platform/UdpSocket.h"

#include <QCoreApplication>

#include <array>
#include <cstring>

namespace tessaline::test {
namespace {

// Net 1, sub-net 3, universe 5 for the first port, each with bit 7 set: take it.
std::array<quint8, 107> artAddress(quint8 net, quint8 sub, quint8 universe)
{
    std::array<quint8, 107> p{};
    std::memcpy(p.data(), "Art-Net", 8);
    p[9] = 0x60;
    p[11] = 14;
    p[12] = net;
    p[100] = universe; // SwOut[0]
    p[104] = sub;
    return p;
}

std::unique_ptr<TessalineAppDelegate> launched(FakeOpener &opener)
{
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    auto delegate = std::make_unique<TessalineAppDelegate>(opener, std::move(options));
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    delegate->enableEthernet();
    return delegate;
}

// Art-Net input uses its fixed port, so this runs inside a network namespace
// of its own (the test program starts itself again under "unshare").
TEST_F(AppTest, ArtAddressProgramsTheInputPortAddressAndItIsKeptAfterQuit)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("AppTest.ArtAddressPrograms*")))
        return;

    const QString key = QStringLiteral("dmxin_artportaddress");
    prefs().setIntegerForKey(0, QStringLiteral("dmxin_protocol"));
    prefs().setIntegerForKey(0, key);
    {
        FakeOpener opener;
        auto delegate = launched(opener);
        const auto input = QZDMXEthernetInterface::sharedArtNetInterface();
        ASSERT_TRUE(input);
        ASSERT_TRUE(input->setEnableDMXIn(true));

        UdpSocket controller;
        ASSERT_EQ(controller.open(), 0);
        ASSERT_EQ(controller.bind(UdpSocket::ipv4(127, 0, 0, 3), 0), 0);
        // Bit 7 clear: no change.
        const auto ignored = artAddress(0x01, 0x03, 0x05);
        ASSERT_EQ(controller.sendTo(ignored.data(), ignored.size(), UdpSocket::ipv4(127, 0, 0, 2), 6454), 0);
        const auto program = artAddress(0x81, 0x83, 0x85);
        ASSERT_EQ(controller.sendTo(program.data(), program.size(), UdpSocket::ipv4(127, 0, 0, 2), 6454), 0);
        EXPECT_TRUE(waitFor([&] { return prefs().integerForKey(key) == 0x135; })) << prefs().integerForKey(key);
        EXPECT_EQ(input->config()->artNetInNetSw(), 1);
        EXPECT_EQ(input->config()->artNetInSubSw(), 3);
        EXPECT_EQ(input->config()->artNetInUniv(), 5);

        delegate->terminate();
        delegate->applicationWillTerminate();
    }
    EXPECT_EQ(prefs().integerForKey(key), 0x135) << "kept after quit";
    FakeOpener opener;
    auto delegate = launched(opener);
    const auto input = QZDMXEthernetInterface::sharedArtNetInterface();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->config()->artInPortAddress(), 0x135) << "the next start listens there";
    delegate->terminate();
    delegate->applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test
