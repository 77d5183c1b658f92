// A show driven from outside as an operator's surface would, through its
// real command line.
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "RemoteShowRig.h"
#include "remote/ConnectionFlood.h"
#include "remote/OSCTestSupport.h"

#include "app/QZOSCInService.h"
#include "app/QZShowRemoteControl.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"
#include "remote/QZOSCInbox.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSendMessage.h"
#include "remote/QZOSCReceivedNotifier.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZWarningAlertSheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

// Stays up until a remote key answers it.
struct OpenSheet : QZWarningAlertSheet
{
    void beginSheet(const AlertRequest &request, std::function<void(int)>) override
    {
        asked << request.messageText;
        visible = true;
    }
    void endSheet() override { visible = false; }
    bool isVisible() const override { return visible; }
    QStringList asked;
    bool visible = false;
};

class ShowRemoteControl : public RemoteShowFixture
{
protected:
    ShowRemoteControl()
        : RemoteShowFixture(600)
    {
    }
    // The GO guard's preference goes back to its default for the next test.
    ~ShowRemoteControl() override
    {
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
    }
    // Cue 1, channel 7 at full with no fade, waits as the next cue, and a GO
    // is taken however soon it follows another.
    bool armCueOne()
    {
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
        auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
        cue->setUp(0);
        cue->setDown(0);
        doc.setCueChannelSubindexLevel(cue, 7, 0, 100);
        playback->liveController().windowDidBecomeKey();
        return playback->setLiveCueNextCueWithNumberString(QStringLiteral("1"));
    }
    // Handles events until an ArtDmx packet for the universe holds the level
    // at the slot (from 1).
    bool waitForArtDmx(int universe, int slot, int level)
    {
        bool found = false; // each look reads what came since the last, so a hit is kept
        return waitFor([&] {
            readQueuedPackets(receiver, 10ms, [&](const char *packet, qint64 n) {
                found = found || artDmxSlot(packet, n, slot, universe) == level;
            });
            return found;
        });
    }
};

TEST_F(ShowRemoteControl, ChannelAndDMXAddressLevelsReachArtNet)
{
    oscsend({QStringLiteral("/qzchannel/5"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(waitForArtDmx(0, 5, 128));
    oscsend({QStringLiteral("/1/dmx/9"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(waitForArtDmx(1, 10, 128));
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(522, 0), 50);
}

// With "Remote commands always act live", a surface's channel fader moved
// while the window shows a cue sets the stage: the show goes live, and
// neither that cue nor (with tracking) the cues after it change.
TEST_F(ShowRemoteControl, AChannelFaderAlwaysActsLiveWhenThePreferenceSaysSo)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(true, QStringLiteral("oscmidi_always_live"));
    doc.setTrackingMode(true);
    const auto setup = doc.channelsSetup();
    auto one = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    auto two = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, setup.get());
    doc.setCueChannelSubindexLevel(one, 5, 0, 20);
    doc.setCueChannelSubindexLevel(two, 5, 0, 20);
    doc.setModeToLive(false);
    doc.setCurrentQZCue(one);
    ASSERT_FALSE(doc.liveMode());

    oscsend({QStringLiteral("/qzchannel/5"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(waitForArtDmx(0, 5, 128)) << "on stage";
    EXPECT_TRUE(doc.liveMode());
    EXPECT_DOUBLE_EQ(one->levelForChannelSubindex(5, 0), 20) << "the cue shown keeps its level";
    EXPECT_DOUBLE_EQ(two->levelForChannelSubindex(5, 0), 20) << "nothing tracked on";
    prefs.removeObjectForKey(QStringLiteral("oscmidi_always_live"));
}

TEST_F(ShowRemoteControl, KeysTypeOnTheShowsCommandLine)
{
    oscsend({QStringLiteral("/tessaline/key/7"), QStringLiteral("f"), QStringLiteral("0.0")});
    oscsend({QStringLiteral("/tessaline/key/3"), QStringLiteral("f"), QStringLiteral("1.0")});
    EXPECT_TRUE(waitFor([&] { return remote->commandLine().currentCommand() == QStringLiteral("3"); }));
}

TEST_F(ShowRemoteControl, RemoteEnterAnswersTheOverwriteQuestion)
{
    OpenSheet sheet;
    remote->remote().warningAlert().setSheet(&sheet);
    remote->remote().warningAlert().setSlice(20ms);
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    doc.setCueChannelSubindexLevel(cue, 1, 0, 10);
    // The operator's surface presses Enter once the question is up.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (remote->remote().warningAlert().existingWarningAlertDismissable())
            oscsend({QStringLiteral("/key.tessaline/enter"), QStringLiteral("f"), QStringLiteral("1.0")});
    });
    press.start(50);
    QZOSCMessage record(QStringLiteral("/cmd.tessaline"));
    record.addArgument(QZOSCArgument::argumentWithString(QStringLiteral("1@70;record:5")));
    remote->remote().dispatcher().oscMessageReceived(record);
    EXPECT_TRUE(waitFor([&] { return !sheet.asked.isEmpty() && !sheet.visible; }));
    EXPECT_DOUBLE_EQ(doc.cues()->existingCueForCueNumber(5)->levelForChannelSubindex(1, 0), 70);
}

} // namespace

// A sub moved on the console goes back to the OSC surface as feedback.
TEST_F(ShowRemoteControl, SubLevelsGoBackToTheOSCSurface)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    auto sub = std::dynamic_pointer_cast<QZSub>(
        doc.subs()->cueForCueNumberCreateChannelsSetup(3, true, doc.channelsSetup().get()));
    ASSERT_TRUE(sub);
    doc.subChangedLevel(*sub, 50);

    bool heard = false;
    EXPECT_TRUE(waitFor([&] {
        std::array<char, 512> packet{};
        const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
        heard = heard || (n > 0 && QByteArray(packet.data(), int(n)).startsWith("/cmd.tessaline/SUB-3"));
        return heard;
    }));
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("osc_allow_send_sub_change"));
}

// A sub level typed on the command line goes to the surface once.
TEST_F(ShowRemoteControl, ATypedSubLevelGoesToTheSurfaceOnce)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    ASSERT_TRUE(doc.subs()->cueForCueNumberCreateChannelsSetup(3, true, doc.channelsSetup().get()));
    remote->commandLine().interpretExternalCommandString(QStringLiteral("sub:3@50"));
    // A second level marks the end of what the first one sent.
    remote->commandLine().interpretExternalCommandString(QStringLiteral("sub:3@60"));

    QList<QByteArray> subPackets;
    EXPECT_TRUE(waitFor([&] {
        std::array<char, 512> packet{};
        const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
        if (n > 0 && QByteArray(packet.data()).startsWith("/cmd.tessaline/SUB-3"))
            subPackets.append(QByteArray(packet.data(), int(n)));
        return subPackets.size() >= 2 && !subPackets.last().contains(subPackets.first().right(4));
    }));
    EXPECT_EQ(subPackets.size(), 2) << "each level sent once";
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("osc_allow_send_sub_change"));
}

// The grand master goes to the surface's fixed address and to the addresses
// of the show's OSC actions that set it.
TEST_F(ShowRemoteControl, MasterLevelGoesBackToTheOSCSurfaceAndItsActions)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    QZOSCAction &action = remote->remote().oscActions().addNewOSCAction();
    action.setAddressPatternWithString(QStringLiteral("/desk/gm"));
    action.setCommand(QStringLiteral("master@%p"));
    playback->setMasterLevel(0.25f);

    QSet<QByteArray> heard;
    EXPECT_TRUE(waitFor([&] {
        std::array<char, 512> packet{};
        const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
        if (n > 0)
            heard.insert(QByteArray(packet.data()));
        return heard.contains("/cmd.tessaline/master@%p") && heard.contains("/desk/gm");
    }));
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("osc_allow_send_sub_change"));
}

namespace {

// An OSC surface on 127.0.0.1: it sends from the socket it listens on, as
// phones and tablets do, and reads what the console feeds back.
struct Surface
{
    Surface()
    {
        EXPECT_EQ(socket.open(), 0);
        EXPECT_EQ(socket.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    }
    void send(quint16 console, const QString &address, float value)
    {
        const QZOSCSendMessage message = QZOSCSendMessage::messageWithValue(address, value);
        EXPECT_EQ(socket.sendTo(message.bytes(), message.length(), UdpSocket::ipv4(127, 0, 0, 1), console), 0);
    }
    // The values fed to the address, in order, until one equals the marker
    // (the last); all that came when the marker never does.
    std::vector<float> valuesUntil(const QString &address, float marker)
    {
        std::vector<float> values;
        waitFor([&] {
            std::array<char, 1500> packet{};
            for (qint64 n; (values.empty() || values.back() != marker)
                           && (n = socket.receive(packet.data(), packet.size(), 10ms, nullptr)) > 0;) {
                test::Recorder recorder;
                QZOSCPacketDecoder decoder(&recorder);
                decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(packet.data()), std::size_t(n));
                for (const QZOSCMessage &m : recorder.messages())
                    if (m.addressPatternString() == address && (values.empty() || values.back() != marker))
                        values.push_back(m.floatAtIndex(0));
            }
            return !values.empty() && values.back() == marker;
        });
        return values;
    }
    // Fed the marker, and not its own value before it.
    ::testing::AssertionResult notEchoed(const QString &address, float own, float marker)
    {
        const std::vector<float> values = valuesUntil(address, marker);
        if (values.empty() || values.back() != marker)
            return ::testing::AssertionFailure() << "the marker never came";
        if (std::find(values.begin(), values.end(), own) != values.end())
            return ::testing::AssertionFailure() << "its own value came back";
        return ::testing::AssertionSuccess();
    }
    UdpSocket socket;
};

} // namespace

// Two surfaces, the main and the second OSC destination: what one moves is
// fed back to the other, never echoed to itself. Each surface's next message
// after the move is the console's own next change, so an echo would show.
TEST_F(ShowRemoteControl, AMoveFromOneSurfaceIsFedBackToTheOtherOnly)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    Surface a, b;
    prefs.setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    prefs.setBoolForKey(true, QStringLiteral("osc_allow_send_channel_change"));
    prefs.setObjectForKey(QStringLiteral("127.0.0.1:%1").arg(b.socket.localPort()),
                          QStringLiteral("osc_second_send_address_port"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(
        QStringLiteral("127.0.0.1:%1").arg(a.socket.localPort()));
    remote->remote().oscActions().setActions({QZOSCAction(QStringLiteral("/desk/ch5"), QStringLiteral("5@%p"))});
    const QString master = QStringLiteral("/cmd.tessaline/master@%p");
    const QString channel = QStringLiteral("/desk/ch5");

    a.send(port, master, 0.4f);
    EXPECT_EQ(b.valuesUntil(master, 0.4f), std::vector<float>{0.4f}) << "B follows A";
    playback->setMasterLevel(0.6f);
    EXPECT_TRUE(a.notEchoed(master, 0.4f, 0.6f));
    b.send(port, master, 0.3f);
    EXPECT_EQ(a.valuesUntil(master, 0.3f), std::vector<float>{0.3f}) << "A follows B";
    playback->setMasterLevel(0.8f);
    EXPECT_TRUE(b.notEchoed(master, 0.3f, 0.8f));

    // A channel level moved from A: B follows, A is not sent its own level.
    // Channel feedback is the level after the master, so the master goes to full first.
    playback->setMasterLevel(1.0f);
    a.send(port, channel, 0.5f);
    ASSERT_TRUE(waitFor([&] { return doc.liveCue()->levelForChannelSubindex(5, 0) == 50; }));
    playback->liveChannelsChanged();
    const std::vector<float> toB = b.valuesUntil(channel, 0.5f);
    EXPECT_TRUE(!toB.empty() && toB.back() == 0.5f) << "B follows A's channel";
    remote->commandLine().interpretExternalCommandString(QStringLiteral("5@100"));
    playback->liveChannelsChanged();
    EXPECT_TRUE(a.notEchoed(channel, 0.5f, 1.0f));

    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    for (const char *key : {"osc_allow_send_sub_change", "osc_allow_send_channel_change", "osc_second_send_address_port"})
        prefs.removeObjectForKey(QLatin1String(key));
}

// GO and Back tell the surface the running, next and last cue, as texts on
// the console's own addresses.
TEST_F(ShowRemoteControl, RunningNextAndLastCueGoToTheOSCSurface)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(true, QStringLiteral("osc_allow_send_cmdline_change"));
    prefs.setBoolForKey(false, QStringLiteral("no_double_go"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    for (float number : {1.0f, 2.0f, 3.0f})
        doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
    playback->liveController().windowDidBecomeKey();
    ASSERT_TRUE(playback->setLiveCueNextCueWithNumberString(QStringLiteral("1")));

    // Each message: its address, "=", its one text argument.
    QStringList heard;
    const auto hears = [&](const QStringList &expected, int timeoutMs = kEventWaitMs) {
        return waitFor([&] {
            std::array<char, 512> packet{};
            const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
            if (n > 0) {
                const QByteArray bytes(packet.data(), int(n));
                const int tags = bytes.indexOf(",s");
                if (tags > 0)
                    heard << QString::fromUtf8(bytes.constData()) + QLatin1Char('=')
                                 + QString::fromUtf8(bytes.constData() + ((tags + 4 + 3) & ~3));
            }
            for (const QString &message : expected)
                if (!heard.contains(message))
                    return false;
            return true;
        }, timeoutMs);
    };
    playback->liveController().go();
    EXPECT_TRUE(hears({QStringLiteral("/2/running_cue=Running: 1"), QStringLiteral("/2/next_cue=2")}))
        << heard.join(QLatin1Char('|')).toStdString();
    playback->liveController().go();
    EXPECT_TRUE(hears({QStringLiteral("/2/running_cue=Running: 2"), QStringLiteral("/2/last_cue=1"),
                       QStringLiteral("/2/next_cue=3")}))
        << heard.join(QLatin1Char('|')).toStdString();

    // With the command-line gate closed nothing is told.
    prefs.setBoolForKey(false, QStringLiteral("osc_allow_send_cmdline_change"));
    heard.clear();
    playback->liveController().go();
    EXPECT_FALSE(hears({QStringLiteral("/2/running_cue=Running: 3")}, 500));
    EXPECT_TRUE(heard.isEmpty()) << heard.join(QLatin1Char('|')).toStdString();

    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    prefs.removeObjectForKey(QStringLiteral("osc_allow_send_cmdline_change"));
    prefs.removeObjectForKey(QStringLiteral("no_double_go"));
}

#include "../remote/OscDump.h"
#include "cues/QZGroupList.h"
#include "platform/CTNotificationCenter.h"

namespace {

// liblo's oscdump stands for the operator's OSC surface, with the console's
// feedback switched on.
class SurfaceFeedback : public ShowRemoteControl
{
protected:
    void SetUp() override
    {
        ShowRemoteControl::SetUp();
        for (const char *key : kSwitches)
            prefs().setBoolForKey(true, QLatin1String(key));
        QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(dump.port()));
    }
    void TearDown() override
    {
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
        for (const char *key : kSwitches)
            prefs().removeObjectForKey(QLatin1String(key));
        ShowRemoteControl::TearDown();
    }
    static CTUserDefaults &prefs() { return CTUserDefaults::standardUserDefaults(); }
    // Handles events until oscdump has printed a line holding the text.
    bool heard(const QString &text, int timeoutMs = kEventWaitMs)
    {
        return waitFor([&] { return dump.waitForLine(text, {}, 1); }, timeoutMs);
    }

    static constexpr const char *kSwitches[] = {"osc_allow_send_cmdline_change", "osc_allow_send_sub_change"};
    test::OscDump dump;
};

// Two surfaces on one computer (two oscdumps, the main and the second
// destination) that send from another port than the one they listen on
// (oscsend): the console cannot tell which sent a move, so both are told it.
TEST_F(SurfaceFeedback, SurfacesOnOneComputerSendingFromAnotherPortEachHearTheMoves)
{
    test::OscDump second;
    prefs().setBoolForKey(true, QStringLiteral("osc_allow_send_channel_change"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1:%1").arg(second.port()),
                            QStringLiteral("osc_second_send_address_port"));
    // The second destination is read when the sender is made.
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(dump.port()));
    remote->remote().oscActions().setActions({QZOSCAction(QStringLiteral("/desk/ch5"), QStringLiteral("5@%p"))});

    oscsend({QStringLiteral("/cmd.tessaline/master@%p"), QStringLiteral("f"), QStringLiteral("0.4")});
    const QString master = QStringLiteral("/cmd.tessaline/master@%p f 0.400000");
    EXPECT_TRUE(waitFor([&] { return second.waitForLine(master, {}, 1); })) << second.output().toStdString();
    EXPECT_TRUE(heard(master)) << dump.output().toStdString();

    oscsend({QStringLiteral("/desk/ch5"), QStringLiteral("f"), QStringLiteral("0.5")});
    ASSERT_TRUE(waitFor([&] { return doc.liveCue()->levelForChannelSubindex(5, 0) == 50; }));
    playback->liveChannelsChanged();
    // Channel feedback is the level after the master: 0.4 of 50 %.
    const QString channel = QStringLiteral("/desk/ch5 f 0.200000");
    EXPECT_TRUE(waitFor([&] { return second.waitForLine(channel, {}, 1); })) << second.output().toStdString();
    EXPECT_TRUE(heard(channel)) << dump.output().toStdString();

    prefs().removeObjectForKey(QStringLiteral("osc_allow_send_channel_change"));
    prefs().removeObjectForKey(QStringLiteral("osc_second_send_address_port"));
}

// The command line and the dimmer check are echoed as the operator types.
TEST_F(SurfaceFeedback, TheCommandLineAndTheDimmerCheckReachTheSurface)
{
    oscsend({QStringLiteral("/tessaline/key/7"), QStringLiteral("f"), QStringLiteral("1.0")});
    EXPECT_TRUE(heard(QStringLiteral("/1/cmdline s \"7\""))) << dump.output().toStdString();
    remote->commandLine().interpretExternalCommandString(QStringLiteral("dimmer:12"));
    EXPECT_TRUE(heard(QStringLiteral("/1/dimmer s \"12\""))) << dump.output().toStdString();
}

// A surface found over the network is brought in line: every sub, the
// masters and the command line go out.
TEST_F(SurfaceFeedback, AFoundSurfaceIsSentEverySubAndMaster)
{
    auto sub = std::dynamic_pointer_cast<QZSub>(
        doc.subs()->cueForCueNumberCreateChannelsSetup(3, true, doc.channelsSetup().get()));
    ASSERT_TRUE(sub);
    sub->setMasterLevel(50);
    playback->setMasterLevel(0.75f);
    ASSERT_TRUE(heard(QStringLiteral("/cmd.tessaline/master@%p f 0.750000")));
    EXPECT_FALSE(dump.output().contains(QStringLiteral("/cmd.tessaline/SUB-3")));

    CTNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(OSCOutFoundConnectionNotification),
                                                               QZOSCSenderInterface::sharedOSCSenderInterface().get());
    EXPECT_TRUE(heard(QStringLiteral("/cmd.tessaline/SUB-3 f 0.500000"))) << dump.output().toStdString();
    EXPECT_TRUE(heard(QStringLiteral("/cmd.tessaline/manual@%p f 1.000000")));
    EXPECT_TRUE(heard(QStringLiteral("/1/cmdline s")));
}

// "Send all channels": every live change sends the channel records.
TEST_F(SurfaceFeedback, AllChannelsGoToTheQZChannelsAddress)
{
    prefs().setBoolForKey(true, QStringLiteral("osc_allow_send_all_channels"));
    // The change that came in over OSC is not sent back to its surface; the
    // next live change is.
    oscsend({QStringLiteral("/qzchannel/5"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(waitFor([&] {
        playback->liveChannelsChanged();
        return dump.waitForLine(QStringLiteral("/qzchannels/ b"), {}, 1);
    })) << dump.output().toStdString();
    prefs().removeObjectForKey(QStringLiteral("osc_allow_send_all_channels"));
}

// What a surface hears and sends: a channel's level goes back as its level
// (0.5 for 50 %, in percent for "%f"), not as its DMX byte over 255, and a
// text the surface sends is read as UTF-8.
TEST_F(SurfaceFeedback, ChannelLevelsGoBackAsLevelsAndTextsAreReadAsUTF8)
{
    prefs().setBoolForKey(true, QStringLiteral("osc_allow_send_channel_change"));
    prefs().setBoolForKey(true, QStringLiteral("respond_to_qlab"));
    remote->remote().oscActions().setActions(
        {QZOSCAction(QStringLiteral("/surface/one"), QStringLiteral("1@%p")),
         QZOSCAction(QStringLiteral("/surface/two"), QStringLiteral("2@%f"))});
    const auto setup = doc.channelsSetup();
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    cue->setUp(0);
    cue->setDown(0);
    doc.setCueChannelSubindexLevel(cue, 1, 0, 50);
    doc.setCueChannelSubindexLevel(cue, 2, 0, 33);
    playback->liveController().windowDidBecomeKey();
    ASSERT_TRUE(playback->setLiveCueNextCueWithNumberString(QStringLiteral("1")));
    playback->liveController().go();
    EXPECT_TRUE(waitFor([&] {
        playback->liveChannelsChanged();
        return dump.waitForLine(QStringLiteral("/surface/one f 0.500000"), {}, 1)
               && dump.waitForLine(QStringLiteral("/surface/two f 33.000000"), {}, 1);
    })) << dump.output().toStdString();

    oscsend({QStringLiteral("/cue/1/what"), QStringLiteral("s"), QStringLiteral("Caf\u00e9 \u2013 Akt 1")});
    EXPECT_TRUE(waitFor([&] { return cue->what() && cue->what()->string() == QStringLiteral("Caf\u00e9 \u2013 Akt 1"); }))
        << (cue->what() ? cue->what()->string().toStdString() : std::string("none"));
    prefs().removeObjectForKey(QStringLiteral("osc_allow_send_channel_change"));
    prefs().removeObjectForKey(QStringLiteral("respond_to_qlab"));
}

// "Include group 4?" asked in live mode is echoed to the surface and
// answered by its Enter key, as the overwrite question is.
TEST_F(SurfaceFeedback, TheIncludeGroupQuestionIsAnsweredFromTheSurface)
{
    OpenSheet sheet;
    remote->remote().warningAlert().setSheet(&sheet);
    remote->remote().warningAlert().setSlice(20ms);
    const auto setup = doc.channelsSetup();
    auto group = doc.groups()->cueForNumberStringCreateChannelsSetup(QStringLiteral("4"), true, setup.get());
    group->setChannelSubindexLevel(2, 0, 100);
    doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    playback->liveController().windowDidBecomeKey();
    ASSERT_TRUE(playback->setLiveCueNextCueWithNumberString(QStringLiteral("1")));
    playback->liveController().go();
    ASSERT_TRUE(doc.liveCue()->currentCue());

    bool echoed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!remote->remote().warningAlert().existingWarningAlertDismissable())
            return;
        echoed = echoed || dump.waitForLine(QStringLiteral("Include group 4 in cue 1?"), {}, 1);
        if (echoed)
            oscsend({QStringLiteral("/key.tessaline/enter"), QStringLiteral("f"), QStringLiteral("1.0")});
    });
    press.start(50);
    remote->commandLine().interpretExternalCommandString(QStringLiteral("Group:4"));
    press.stop();
    EXPECT_TRUE(echoed) << dump.output().toStdString();
    EXPECT_EQ(sheet.asked, QStringList{QStringLiteral("Directly include group?")});
    EXPECT_TRUE(doc.liveCue()->currentCue()->presets().contains(QStringLiteral("4")));
    EXPECT_TRUE(remote->commandLine().currentCommand().isEmpty()) << "the Enter answered, it typed nothing";
}

} // namespace

// Remote commands (as the web pages and scripts hand them to the command
// line) each close an undo group: the history keeps the preferred number of
// them (the oldest go as new ones come), and undo still steps back through
// the recent ones.
TEST_F(ShowRemoteControl, RemoteCommandsKeepTheUndoHistoryWithinItsLimit)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setIntegerForKey(25, QString::fromLatin1(QZCueDocument::kLevelsOfUndoKey));
    CTUndoManager &undo = doc.undoManager();
    int most = 0;
    for (int i = 1; i <= 400; ++i) {
        remote->commandLine().interpretExternalCommandString(QStringLiteral("3@%1").arg(i % 100));
        drainEvents();
        most = std::max(most, undo.undoGroupCount());
    }
    EXPECT_EQ(most, 25);
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(3, 0), 0); // 400 % 100
    undo.undo();
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(3, 0), 99);
    undo.undo();
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(3, 0), 98);

    // A smaller limit applies from the next command on.
    prefs.setIntegerForKey(5, QString::fromLatin1(QZCueDocument::kLevelsOfUndoKey));
    remote->commandLine().interpretExternalCommandString(QStringLiteral("3@50"));
    drainEvents();
    EXPECT_EQ(undo.undoGroupCount(), 5);
    prefs.removeObjectForKey(QString::fromLatin1(QZCueDocument::kLevelsOfUndoKey));
}

namespace {

// A page for every GET, as the show's pages answer.
struct PlainPages : QZNetSharingDelegate
{
    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &) override
    {
        handle.setHTML(QStringLiteral("<p>page</p>"));
    }
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &,
                                                       const QZHTTPArgs &) override
    {
        handle.setHTML(QStringLiteral("<p>page</p>"));
    }
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &, const QString &, const QZHTTPArgs *) override {}
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &, const QString &, const QString &) override {}
};

QZNetSharingController::Options loopbackWebOptions()
{
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    return options;
}

// The sharing server on 127.0.0.1 flooded from 127.0.0.2 by connections that
// each send a request, read the answer and connect again at once.
struct FloodedWebServer
{
    // A connection waiting for a slot of its address is dropped after the
    // head's time limit; a sanitizer build on a loaded machine can take that
    // long to answer the ones before it, which is not what is judged here.
    static QZNetSharingController::Options options()
    {
        QZNetSharingController::Options options = loopbackWebOptions();
        options.headTimeout = std::chrono::seconds(60);
        return options;
    }
    PlainPages pages;
    QZNetSharingController web{&pages, 0, options()};
    std::unique_ptr<test::ConnectionFlood> flood;

    bool start(int connections)
    {
        if (!web.beginNetSharing())
            return false;
        flood = std::make_unique<test::ConnectionFlood>(
            web.chosenPort(), connections, "GET /Show/window.html HTTP/1.1\r\nHost: console\r\n\r\n", 0x7f000002);
        return true;
    }
    // Stops the flood; true once the server has let go of every connection.
    bool stop()
    {
        flood->stop();
        return waitFor([&] { return web.numberOfConnections() == 0 && web.numberOfWaitingConnections() == 0; });
    }
};

} // namespace

// One web client opening far more connections than its address may hold,
// each reconnecting as soon as it is answered, as a load tool does: its
// requests keep being answered, and a level sent over OSC meanwhile still
// reaches Art-Net.
TEST_F(ShowRemoteControl, AWebFloodFromOneAddressStopsNeitherItselfNorOSC)
{
    FloodedWebServer server;
    ASSERT_TRUE(server.start(256));
    const test::ConnectionFlood &flood = *server.flood;
    EXPECT_TRUE(waitFor([&] { return flood.answered() >= 2000; }, 60000))
        << flood.answered() << " answered, " << flood.failed() << " failed";

    oscsend({QStringLiteral("/qzchannel/5"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(waitForArtDmx(0, 5, 128));
    const long before = flood.answered();
    EXPECT_TRUE(waitFor([&] { return flood.answered() > before; }, 30000)) << "still answered";
    EXPECT_TRUE(server.stop());
    EXPECT_EQ(flood.failed(), 0) << "no connection was pushed out";
}

// One address holding 1,000 connections to the web server, each reconnecting
// as soon as it is answered, keeps nothing else from the console: a GO sent
// over OSC meanwhile runs its cue to the wire, and the flood is still answered.
TEST_F(ShowRemoteControl, AGoOverOSCActsWhileOneAddressHoldsAThousandWebConnections)
{
    // Both ends of every connection live in this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    ASSERT_GE(files.rlim_cur, rlim_t(2200)) << "too few descriptors for the flood";
    ASSERT_TRUE(armCueOne());

    FloodedWebServer server;
    ASSERT_TRUE(server.start(1000));
    const test::ConnectionFlood &flood = *server.flood;
    ASSERT_TRUE(waitFor([&] { return flood.answered() >= 1000; }, 60000))
        << flood.answered() << " answered, " << flood.failed() << " failed";

    oscsend({QStringLiteral("/cmd.tessaline/GO"), QStringLiteral("f"), QStringLiteral("1.0")});
    EXPECT_TRUE(waitForArtDmx(0, 7, 255));
    const long before = flood.answered();
    EXPECT_TRUE(waitFor([&] { return flood.answered() > before; }, 30000)) << "still answered";
    EXPECT_TRUE(server.stop());
}

namespace {

// One OSC datagram: an address and one float argument.
QByteArray oscFloatMessage(const QByteArray &address, float value)
{
    QByteArray bytes = address;
    do
        bytes.append('\0');
    while (bytes.size() % 4);
    bytes.append(",f\0\0", 4);
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((bits >> shift) & 0xff));
    return bytes;
}

} // namespace

// A surface's fader sends 5,000 levels a second beside a web client holding
// 64 connections, while the main thread is busy (here: sending them) for a
// whole second. The receiving thread keeps reading the socket and merges the
// levels, so the last level is not lost to a full socket buffer: it reaches
// the wire.
TEST_F(ShowRemoteControl, TheLastValueOfAnOSCFloodBesideAWebFloodReachesTheWire)
{
    FloodedWebServer server;
    ASSERT_TRUE(server.start(64));
    const test::ConnectionFlood &flood = *server.flood;
    ASSERT_TRUE(waitFor([&] { return flood.answered() >= 500; }, 60000))
        << flood.answered() << " answered, " << flood.failed() << " failed";

    UdpSocket peer;
    ASSERT_EQ(peer.open(), 0);
    const auto send = [&](const QByteArray &datagram) {
        peer.sendTo(datagram.constData(), std::size_t(datagram.size()), UdpSocket::ipv4(127, 0, 0, 1), port);
    };
    constexpr int kLevels = 5000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLevels; ++i) {
        // Paced at 5,000 a second; the main thread handles no event meanwhile.
        const auto due = start + std::chrono::microseconds(200) * i;
        while (std::chrono::steady_clock::now() < due) {
        }
        send(oscFloatMessage("/qzchannel/5", float(i % 100) / 100.0f));
    }
    send(oscFloatMessage("/qzchannel/5", 1.0f)); // above every level of the flood
    EXPECT_TRUE(waitForArtDmx(0, 5, 255)) << "the last level is on the wire";
    const long before = flood.answered();
    EXPECT_TRUE(waitFor([&] { return flood.answered() > before; }, 30000)) << "the web is still answered";
    EXPECT_TRUE(server.stop());
}

namespace {

// A page that holds the main thread 5 ms to build, as a large show's lists
// can. The first request runs first() once; every page notes whether
// goTaken() held when it was built.
struct SlowPages : QZNetSharingDelegate
{
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &) override
    {
        if (built++ == 0)
            first();
        if (!goTaken())
            ++builtBeforeGo;
        const auto end = std::chrono::steady_clock::now() + 5ms;
        while (std::chrono::steady_clock::now() < end) {
        }
        handle.setHTML(QStringLiteral("<p>page</p>"));
    }
    std::function<void()> first;
    std::function<bool()> goTaken;
    int built = 0;
    int builtBeforeGo = 0;
};

// A browser's connection that sent its request without running the event
// loop (so a burst of them reaches the server at once), then reads its
// answer while the test handles events.
class SentRequest
{
public:
    SentRequest(quint16 port, const QByteArray &request)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port);
        m_sent = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0
                 && ::send(m_fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) == request.size();
    }
    ~SentRequest()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SentRequest(const SentRequest &) = delete;
    SentRequest &operator=(const SentRequest &) = delete;

    bool sent() const { return m_sent; }
    // Reads what has come; true once the server has closed its side.
    bool answered()
    {
        char buffer[4096];
        ssize_t n;
        while (!m_closed && (n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) {
            m_closed = n == 0;
            m_answer.append(buffer, qsizetype(n));
        }
        return m_closed;
    }
    const QByteArray &answer() const { return m_answer; }

private:
    int m_fd = -1;
    bool m_sent = false;
    bool m_closed = false;
    QByteArray m_answer;
};

} // namespace

// Sixty-four browsers ask at once for a page that takes the main thread 5 ms
// to build (a third of a second in all), and a GO comes over OSC while the
// first of them is answered. The web is answered in bounded turns, so the GO
// is taken between its answers rather than after them all, and its cue
// reaches the wire; every browser still gets its page.
TEST_F(ShowRemoteControl, AGoOverOSCIsTakenBetweenTheAnswersOfABurstOfSlowPages)
{
    ASSERT_TRUE(armCueOne());

    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    const quint64 takenBefore = oscIn->counts().delivered;
    SlowPages pages;
    pages.first = [&] {
        const quint64 queued = oscIn->counts().received;
        const QByteArray go = oscFloatMessage("/cmd.tessaline/GO", 1.0f);
        surface.sendTo(go.constData(), std::size_t(go.size()), UdpSocket::ipv4(127, 0, 0, 1), port);
        // Until the OSC thread has queued it for the main thread.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (oscIn->counts().received == queued && std::chrono::steady_clock::now() < deadline)
            QThread::yieldCurrentThread();
    };
    pages.goTaken = [&] { return oscIn->counts().delivered > takenBefore; };
    QZNetSharingController::Options options = loopbackWebOptions();
    constexpr int kBrowsers = 64;
    options.maxConnectionsPerAddress = kBrowsers;
    QZNetSharingController web(&pages, 0, options);
    ASSERT_TRUE(web.beginNetSharing());

    std::vector<std::unique_ptr<SentRequest>> browsers;
    for (int i = 0; i < kBrowsers; ++i) {
        browsers.push_back(std::make_unique<SentRequest>(
            web.chosenPort(), "GET /Show/window.html HTTP/1.1\r\nHost: console\r\n\r\n"));
        ASSERT_TRUE(browsers.back()->sent());
    }
    EXPECT_TRUE(waitForArtDmx(0, 7, 255)) << "the GO's cue is on the wire";
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(browsers.begin(), browsers.end(), [](const auto &b) { return b->answered(); });
    }, 30000));
    for (const auto &browser : browsers)
        EXPECT_TRUE(browser->answer().startsWith("HTTP/1.1 200 ")) << browser->answer().left(100).constData();
    EXPECT_EQ(pages.built, kBrowsers);
    EXPECT_LT(pages.builtBeforeGo, kBrowsers / 2) << "pages built before the main thread took the GO";
}

// A surface floods the console with commands it cannot keep up with: 10,000
// "8>512@50" a second (each costs the main thread far more than 0.1 ms). A
// GO sent in the middle of the flood runs its cue to the wire while the flood
// still goes on, a web request sent meanwhile is answered while it goes on,
// and the commands the console could not take are counted in the log.
TEST_F(ShowRemoteControl, AGoAndTheWebAreTakenInTheMiddleOfAFloodOfOSCCommands)
{
    ASSERT_TRUE(armCueOne());
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("test.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QStringLiteral("test"));
    FloodedWebServer server; // without its flood: one request below
    ASSERT_TRUE(server.web.beginNetSharing());

    constexpr int kRate = 10000;
    constexpr int kSeconds = 6;
    std::atomic<bool> flooding{true};
    std::atomic<bool> sendGo{false};
    std::atomic<int> sent{0};
    const quint64 overtakenBefore = oscIn->counts().overtook;
    std::thread surface([&] {
        UdpSocket peer;
        if (peer.open() != 0)
            return;
        const QZOSCSendMessage levels =
            QZOSCSendMessage::messageWithString(QStringLiteral("/cmd.tessaline"), QStringLiteral("8>512@50"));
        const QZOSCSendMessage go = QZOSCSendMessage::messageWithValue(QStringLiteral("/cmd.tessaline/GO"), 1.0f);
        const auto start = std::chrono::steady_clock::now();
        // The flood outruns the console's socket on a loaded machine, and the
        // system drops datagrams there before the console sees them: a GO
        // the console never received is sent again, as a surface's operator
        // would press it again, until the console has one.
        int goSentAt = -1;
        for (int i = 0; i < kRate * kSeconds; ++i) {
            const auto due = start + std::chrono::microseconds(1000000 / kRate) * i;
            while (std::chrono::steady_clock::now() < due)
                std::this_thread::yield();
            peer.sendTo(levels.bytes(), levels.length(), UdpSocket::ipv4(127, 0, 0, 1), port);
            sent = i + 1;
            const bool unseen =
                goSentAt >= 0 && i - goSentAt >= kRate / 5 && oscIn->counts().overtook == overtakenBefore;
            if (sendGo.exchange(false) || unseen) {
                peer.sendTo(go.bytes(), go.length(), UdpSocket::ipv4(127, 0, 0, 1), port);
                goSentAt = i;
            }
        }
        flooding = false;
    });
    // A third of the way in, the main thread well behind: a GO, and a page.
    ASSERT_TRUE(waitFor([&] { return sent >= kRate * kSeconds / 3; }, 20000));
    sendGo = true;
    SentRequest page(server.web.chosenPort(), "GET /Show/cues.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(page.sent());
    const bool goOnTheWire = waitForArtDmx(0, 7, 255);
    const bool goDuringTheFlood = flooding;
    const QZOSCInbox::Counts atGo = oscIn->counts();
    const int sentAtGo = sent;
    const bool pageAnswered = waitFor([&] { return page.answered() || !flooding; }, 20000) && page.answered();
    const bool pageDuringTheFlood = flooding;
    surface.join();
    const std::string inbox = "received " + std::to_string(atGo.received) + ", delivered "
                              + std::to_string(atGo.delivered) + ", overtaken " + std::to_string(atGo.overtook)
                              + ", dropped " + std::to_string(atGo.dropped) + ", refused "
                              + std::to_string(atGo.refused) + " of " + std::to_string(sentAtGo) + " sent";
    EXPECT_TRUE(goOnTheWire) << inbox;
    EXPECT_TRUE(goDuringTheFlood) << "the GO waited for the flood's backlog; " << inbox;
    EXPECT_TRUE(pageAnswered && pageDuringTheFlood) << "the web waited for the flood's backlog";
    EXPECT_TRUE(page.answer().startsWith("HTTP/1.1 200 ")) << page.answer().left(100).constData();

    const QZOSCInbox::Counts counts = oscIn->counts();
    EXPECT_GT(counts.dropped + counts.refused, 0u) << "the console kept up with the whole flood";
    EXPECT_TRUE(waitFor([&] { return oscIn->counts().delivered + oscIn->counts().dropped + oscIn->counts().refused
                                      + oscIn->counts().merged >= oscIn->counts().received; },
                        30000));
    server.web.endNetSharing();
    CTLog::endSharedCTLog();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("messages dropped so far") || text.contains("messages refused so far"))
        << text.right(2000).constData();
}
