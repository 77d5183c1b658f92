#include "AppTestSupport.h"
#include "common/OwnNetworkNamespace.h"

#include "app/TessalineAppDelegate.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/UdpSocket.h"
#include "playback/QZDocumentPlayback.h"


#include <array>
#include <cstring>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

// Shows as the delegate opens them, with their playback in the output loop.
class PlayingOpener : public FakeOpener
{
public:
    bool openUntitledDocument() override
    {
        FakeOpener::openUntitledDocument();
        doc = std::make_unique<QZCueDocument>();
        doc->windowControllerDidLoadNib();
        playback = std::make_unique<QZDocumentPlayback>(*doc);
        return true;
    }
    void closeAllDocuments() override
    {
        playback.reset();
        doc.reset();
        FakeOpener::closeAllDocuments();
    }
    std::unique_ptr<QZCueDocument> doc;
    std::unique_ptr<QZDocumentPlayback> playback;
};

struct ArtDmx
{
    bool valid = false;
    std::array<quint8, 512> levels{};
};

// The next ArtDmx; other Art-Net packets (the console's polls) are skipped.
ArtDmx receiveArtDmx(UdpSocket &socket, std::chrono::milliseconds timeout)
{
    std::array<char, 1024> packet{};
    qint64 n = -1;
    bool other = true;
    while (other) {
        n = socket.receive(packet.data(), packet.size(), timeout, nullptr);
        other = n >= 10 && std::memcmp(packet.data(), "Art-Net", 8) == 0 && quint8(packet[9]) != 0x50;
    }
    ArtDmx frame;
    if (n < 18 + 512 || std::memcmp(packet.data(), "Art-Net", 8) != 0 || quint8(packet[9]) != 0x50)
        return frame;
    frame.valid = true;
    std::memcpy(frame.levels.data(), packet.data() + 18, 512);
    return frame;
}

bool allZero(const ArtDmx &frame)
{
    return std::all_of(frame.levels.begin(), frame.levels.end(), [](quint8 b) { return b == 0; });
}

// Art-Net uses its fixed port, so this runs inside a network namespace of
// its own (the test program starts itself again under "unshare").
TEST_F(AppTest, QuitWithZeroingOnSendsAnAllZeroFrameAfterTheOutputLoopStops)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("AppTest.QuitWithZeroing*")))
        return;

    prefs().setIntegerForKey(0, QStringLiteral("send_dmx_protocol"));
    prefs().setBoolForKey(true, QStringLiteral("artnet_unicast"));
    // The console binds 127.0.0.1:6454 itself; the receiver is another loopback address.
    prefs().setObjectForKey(QStringLiteral("127.0.0.2"), QStringLiteral("artnet_unicast_address"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_dmx_art_if"));
    prefs().setBoolForKey(true, QStringLiteral("zero_output_on_shutdown"));
    UdpSocket receiver;
    ASSERT_EQ(receiver.open(), 0);
    ASSERT_EQ(receiver.setReuseAddressAndPort(), 0);
    ASSERT_EQ(receiver.bind(UdpSocket::ipv4(127, 0, 0, 2), 6454), 0);

    PlayingOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    delegate.enableEthernet();
    ASSERT_TRUE(opener.playback);

    opener.doc->liveCue()->setChannelSubindexLevel(1, 0, 100);
    opener.playback->sendCurrentCueToDMXInterface();
    bool lit = false;
    for (int i = 0; i < 200 && !lit; ++i) {
        const ArtDmx frame = receiveArtDmx(receiver, 50ms);
        lit = frame.valid && frame.levels[0] == 255;
    }
    ASSERT_TRUE(lit) << "channel 1 at full goes out as Art-Net";

    delegate.terminate();
    // Whatever the last passes sent, the last frame is dark and none follows it.
    ArtDmx last;
    for (ArtDmx f = receiveArtDmx(receiver, 500ms); f.valid; f = receiveArtDmx(receiver, 300ms))
        last = f;
    ASSERT_TRUE(last.valid);
    EXPECT_TRUE(allZero(last));
    delegate.applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test
