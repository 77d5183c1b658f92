// What comes in at the show's doors from outside, judged where it lands: the
// command words read alike on D-Bus (gdbus), the web (curl) and OSC
// (oscsend), a flood of OSC levels, commands and GOs that keeps every level
// sent once, and a flood of refusals that writes a few log lines.
#include "RemoteShowRig.h"

#include "AppTestSupport.h"
#include "remote/HTTPTestSupport.h"

#include "app/QZLiveServices.h"
#include "app/QZNetSharingService.h"
#include "app/QZShowSharing.h"
#include "app/TessalineAppDelegate.h"
#include "cues/QZCueList.h"
#include "cues/QZSub.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "platform/UdpSocket.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZLiveController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZOSCInbox.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZOSCSendMessage.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>
#include <functional>
#include <thread>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

class DoorReadings : public RemoteShowDoors
{
protected:
    DoorReadings()
        : RemoteShowDoors(16)
    {
    }
    void SetUp() override
    {
        RemoteShowDoors::SetUp();
        if (HasFatalFailure())
            return;
        // Cue n brings channel n to full at once, cue only; cue 1 is next,
        // and a GO is taken however soon it follows another.
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
        const auto setup = doc.channelsSetup();
        for (int n = 1; n <= 3; ++n) {
            auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
            cue->setUp(0);
            cue->setDown(0);
            doc.setCueChannelSubindexLevel(cue, n, 0, 100);
        }
        playback->liveController().windowDidBecomeKey();
        ASSERT_TRUE(playback->setLiveCueNextCueWithNumberString(QStringLiteral("1")));
        playback->effectList().addNewPresetEffect();
        chase = playback->effectList().effectAtIndex(0);
        chase->setName(QStringLiteral("Chase"));
        chase->setPresetReferences({1, 2});
        QZSequenceList &sequences = playback->sequenceList();
        sequences.addNewSequence();
        sequence = sequences.sequenceAtIndex(0);
        sequences.addEvent(sequence);
        sequences.setTimeOfEvent(sequence, sequence->eventAtIndex(0), 600, false);

        // The web: the application's server on 127.0.0.1 sharing this show.
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        prefs.setIntegerForKey(0, QStringLiteral("net_sharing_port"));
        prefs.setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_netsharing_ip"));
        TessalineAppDelegate::Options options;
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        options.sharingOptions.bindAddress = QHostAddress::LocalHost;
        options.sharingOptions.publish = false;
        app = std::make_unique<TessalineAppDelegate>(opener, std::move(options));
        doc.setFileURL(QStringLiteral("/shows/Doors.tessaline"));
        sharing = std::make_unique<QZShowSharing>(*app, doc, &remote->commandLine(), &playback->liveController());
        app->shareOnNetwork();
        ASSERT_TRUE(app->liveServices().isActive(QZLiveServices::NetSharing));
        webPort = app->netSharing()->server()->chosenPort();
    }
    void TearDown() override
    {
        playback->effectList().stopAllEffects();
        playback->sequenceList().stopAllSequences();
        sharing.reset();
        app.reset();
        RemoteShowDoors::TearDown();
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        for (const char *key : {"no_double_go", "no_double_go_time", "net_sharing_port", "preferred_netsharing_ip"})
            prefs.removeObjectForKey(QLatin1String(key));
    }
    // A command as the remote page's field sends it; the answer's body.
    QByteArray webCommand(const QString &command)
    {
        const CurlResult answer = runCurl(
            {QStringLiteral("http://127.0.0.1:%1/Doors.tessaline?cmdline=%2")
                 .arg(webPort)
                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(command)))});
        EXPECT_EQ(answer.exitCode, 0);
        return answer.out;
    }

    FakeOpener opener;
    std::unique_ptr<TessalineAppDelegate> app;
    std::unique_ptr<QZShowSharing> sharing;
    quint16 webPort = 0;
    std::shared_ptr<QZEffect> chase;
    std::shared_ptr<QZSequence> sequence;
};

// GO, a sequence's start and stop and an effect's start and stop, sent as
// text from each door in turn, act as they do over OSC: the next cue runs,
// the sequence and the effect run and stop.
TEST_F(DoorReadings, CommandWordsReadAsOSCReadsThemAtEveryDoor)
{
    const std::pair<const char *, std::function<void(const QString &)>> doors[] = {
        {"OSC", [this](const QString &c) { oscCommand(c); }},
        {"D-Bus", [this](const QString &c) { gdbusCommand(c); }},
        {"web", [this](const QString &c) { EXPECT_EQ(webCommand(c), QByteArray(QZShowWebPages::kCommandReceived)) << c.toStdString(); }},
    };
    int cue = 0;
    for (const auto &[door, send] : doors) {
        SCOPED_TRACE(door);
        send(QStringLiteral("GO"));
        ++cue;
        EXPECT_TRUE(waitFor([&] {
            const auto current = doc.liveCue()->currentCue();
            return current && current->number() == cue;
        })) << "GO ran cue " << cue;
    }
    for (const auto &[door, send] : doors) {
        SCOPED_TRACE(door);
        send(QStringLiteral("SEQStart:Sequence 1"));
        EXPECT_TRUE(waitFor([&] { return sequence->running(); }));
        send(QStringLiteral("SEQStop:Sequence 1"));
        EXPECT_TRUE(waitFor([&] { return !sequence->running(); }));
        send(QStringLiteral("EFXstart:Chase"));
        EXPECT_TRUE(waitFor([&] { return chase->effectIsRunning(); }));
        send(QStringLiteral("EFXstop:Chase"));
        EXPECT_TRUE(waitFor([&] { return !chase->effectIsRunning(); }));
    }
}

// The surface's messages as its thread would send them, paced by what the
// console's receiving thread has taken (so the kernel drops none), while
// the main thread is held: nothing leaves the inbox until the flood is over.
class HeldFlood
{
public:
    HeldFlood(QZOSCInService &in, quint16 port)
        : m_in(in), m_port(port)
    {
        m_open = m_peer.open() == 0;
    }
    bool open() const { return m_open; }
    void send(const QZOSCSendMessage &message)
    {
        m_peer.sendTo(message.bytes(), message.length(), UdpSocket::ipv4(127, 0, 0, 1), m_port);
        if (++m_sent % 64 == 0)
            taken();
    }
    // Waits (on the count, not the clock) until the receiving thread has
    // pushed every message sent.
    bool taken()
    {
        for (int i = 0; i < 20000 && m_in.counts().received < m_sent; ++i)
            std::this_thread::sleep_for(1ms);
        return m_in.counts().received == m_sent;
    }

private:
    QZOSCInService &m_in;
    quint16 m_port;
    UdpSocket m_peer;
    bool m_open = false;
    quint64 m_sent = 0;
};

bool drained(const QZOSCInService &in)
{
    const QZOSCInbox::Counts c = in.counts();
    return c.delivered + c.dropped + c.refused + c.merged >= c.received;
}

// Five channels each get one level, sent once, among thousands of levels
// for another channel, key presses and GOs that the console cannot keep up
// with. Room is made by dropping values a newer one for the same address
// stands for, never a value nothing replaces: all five reach the wire.
TEST_F(DoorReadings, ALevelSentOnceSurvivesAFloodOfLevelsCommandsAndGos)
{
    HeldFlood flood(*oscIn, port);
    ASSERT_TRUE(flood.open());
    const auto level = [](int channel, float value) {
        return QZOSCSendMessage::messageWithValue(QStringLiteral("/qzchannel/%1").arg(channel), value);
    };
    const QZOSCSendMessage key = QZOSCSendMessage::messageWithValue(QStringLiteral("/key.tessaline/clear"), 1.0f);
    const QZOSCSendMessage go = QZOSCSendMessage::messageWithValue(QStringLiteral("/cmd.tessaline/GO"), 1.0f);
    // The flood's first GO runs; the double-GO guard refuses the rest, so
    // the GO lane is as busy as ever while no GO's new look stands in for
    // the lone levels judged below, whatever order the lanes take.
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, QStringLiteral("no_double_go"));
    defaults.setObjectForKey(3600.0, QStringLiteral("no_double_go_time"));
    playback->liveController().windowDidBecomeKey();
    constexpr int kRounds = 6000;
    for (int i = 0; i < kRounds; ++i) {
        if (i % 500 == 250 && i / 500 < 5)
            flood.send(level(10 + i / 500, 0.6f));
        flood.send(level(8, float(i % 100) / 100));
        flood.send(key);
        flood.send(go);
    }
    flood.send(level(8, 0.2f));
    ASSERT_TRUE(flood.taken());
    const QZOSCInbox::Counts held = oscIn->counts();
    EXPECT_GT(held.dropped + held.refused, 0u) << "the flood stayed within the budget: it tests nothing";

    EXPECT_TRUE(waitFor([&] { return drained(*oscIn); }, 60000));
    defaults.removeObjectForKey(QStringLiteral("no_double_go_time"));
    EXPECT_TRUE(wireCarries({{10, 153}, {11, 153}, {12, 153}, {13, 153}, {14, 153}, {8, 51}}))
        << [&] {
               std::string levels;
               for (int ch : {8, 10, 11, 12, 13, 14})
                   levels += std::to_string(ch) + "=" + std::to_string(doc.liveCue()->levelForChannelSubindex(ch, 0)) + " ";
               const QZOSCInbox::Counts c = oscIn->counts();
               return levels + "received " + std::to_string(c.received) + " merged " + std::to_string(c.merged)
                      + " dropped " + std::to_string(c.dropped) + " refused " + std::to_string(c.refused);
           }();
}

// A surface floods the console with GOs inside the double-GO time and with
// commands for cues that do not exist: each refusal is counted in a few log
// lines, not written once for every message.
TEST_F(DoorReadings, AFloodOfRefusalsWritesAFewCountedLogLines)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(true, QStringLiteral("no_double_go"));
    prefs.setObjectForKey(QStringLiteral("600"), QStringLiteral("no_double_go_time"));
    playback->liveController().windowDidBecomeKey();
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("test.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QStringLiteral("test"));

    HeldFlood flood(*oscIn, port);
    ASSERT_TRUE(flood.open());
    // In batches the console takes whole (the GOs' own lane is bounded).
    constexpr int kBatches = 8;
    constexpr int kEach = 200;
    for (int b = 0; b < kBatches; ++b) {
        for (int i = 0; i < kEach; ++i) {
            flood.send(QZOSCSendMessage::messageWithValue(QStringLiteral("/cmd.tessaline/GO"), 1.0f));
            flood.send(QZOSCSendMessage::messageWithValue(QStringLiteral("/cmd.tessaline/q%1").arg(100 + b * kEach + i),
                                                          1.0f));
        }
        ASSERT_TRUE(flood.taken());
        ASSERT_TRUE(waitFor([&] { return drained(*oscIn); }, 60000));
    }
    const QZOSCInbox::Counts counts = oscIn->counts();
    EXPECT_EQ(counts.refused + counts.dropped, 0u) << "every message reached the show";
    CTLog::endSharedCTLog();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    const auto count = [&](const char *text) {
        return std::count_if(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.contains(text); });
    };
    EXPECT_GE(count("double-go prevented"), 2);
    EXPECT_LE(count("double-go prevented"), 12);
    EXPECT_GE(count("does not exist."), 2);
    EXPECT_LE(count("does not exist."), 12);
    EXPECT_EQ(count("[1024 times so far]"), 2) << "each kind is counted";
}

// A level or a master that is no finite number (NaN, infinity, a word) is
// refused with the reason at every door; the stage stays as it was rather
// than going dark.
TEST_F(DoorReadings, ALevelOrMasterThatIsNoNumberIsRefusedWithTheReasonAtEveryDoor)
{
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("test.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QStringLiteral("test"));
    gdbusCommand(QStringLiteral("5@50"));
    ASSERT_TRUE(wireCarries({{5, 128}}));
    const QStringList osc[] = {
        {QStringLiteral("/cmd.tessaline/master@%p"), QStringLiteral("f"), QStringLiteral("nan")},
        {QStringLiteral("/cmd.tessaline/qmaster@%p"), QStringLiteral("f"), QStringLiteral("inf")},
        {QStringLiteral("/cmd.tessaline/master@nan"), QStringLiteral("f"), QStringLiteral("1")},
        {QStringLiteral("/cmd.tessaline"), QStringLiteral("s"), QStringLiteral("master@nan")},
        {QStringLiteral("/qzchannel/5"), QStringLiteral("f"), QStringLiteral("nan")},
        {QStringLiteral("/0/dmx/4"), QStringLiteral("f"), QStringLiteral("-inf")},
        {QStringLiteral("/fader.tessaline/1/level"), QStringLiteral("f"), QStringLiteral("nan")},
    };
    int marker = 0;
    for (const QStringList &message : osc) {
        oscsend(message);
        // A level sent after it says when it was taken.
        oscsend({QStringLiteral("/qzchannel/6"), QStringLiteral("f"), QString::number(++marker / 10.0)});
        EXPECT_TRUE(wireCarries({{6, int(std::lround(marker / 10.0 * 255))}, {5, 128}})) << message.join(u' ').toStdString();
        EXPECT_EQ(playback->masterLevel(), 1.0f) << message.join(u' ').toStdString();
    }
    const GdbusReply dbus = gdbusCallOnShow(remote->scripting().objectPath(),
                                            QLatin1String(QZShowScripting::kInterfaceName)
                                                + QStringLiteral(".doCommandFromScript"),
                                            {QStringLiteral("master@nan")});
    EXPECT_NE(dbus.exitCode, 0);
    EXPECT_TRUE(dbus.err.contains(QLatin1String("\"nan\" is no level"))) << dbus.err.toStdString();
    const CurlResult web = runCurl({QStringLiteral("-i"),
                                    QStringLiteral("http://127.0.0.1:%1/Doors.tessaline?cmdline=master%40nan").arg(webPort)});
    EXPECT_TRUE(web.out.startsWith("HTTP/1.1 400 ")) << web.out.left(200).constData();
    EXPECT_TRUE(web.out.contains("\"nan\" is no level")) << web.out.constData();
    EXPECT_EQ(playback->masterLevel(), 1.0f);
    EXPECT_TRUE(wireCarries({{5, 128}}));

    CTLog::endSharedCTLog();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_GE(text.count("is not a finite number"), 5) << text.constData();
    EXPECT_GE(text.count("is no level"), 2) << text.constData();
}

// A command that holds a line break or a NUL is refused at the web door
// with the reason, nothing of it reaches the stage, and those bytes are
// never sent back.
TEST_F(DoorReadings, ACommandHoldingControlBytesIsRefusedAndNeverEchoed)
{
    for (const char *sent : {"5@50%0AX-Injected:%201", "5@50%00tail", "5@50%0D%0A"}) {
        const CurlResult web = runCurl(
            {QStringLiteral("http://127.0.0.1:%1/Doors.tessaline?cmdline=%2").arg(webPort).arg(QLatin1String(sent)),
             QStringLiteral("-w"), QStringLiteral("|%{http_code}")});
        EXPECT_TRUE(web.out.endsWith("|400")) << sent << ": " << web.out.constData();
        const QByteArray body = web.out.left(web.out.lastIndexOf('|'));
        EXPECT_FALSE(body.contains('\0') || body.contains('\n') || body.contains('\r') || body.contains("X-Injected"))
            << sent;
    }
    EXPECT_TRUE(wireCarries({{5, 0}}));
}

// The grand master set at any door goes to the surface; a master the
// surface sent itself is not sent back to the control it came from, while
// the surface's other control for it (a user action) follows.
TEST_F(DoorReadings, AMasterFromAnyDoorReachesTheSurfaceButNotAsAnEchoToItsSender)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    QZOSCAction &action = remote->remote().oscActions().addNewOSCAction();
    action.setAddressPatternWithString(QStringLiteral("/desk/gm"));
    action.setCommand(QStringLiteral("master@%p"));

    // Every master packet the surface hears, as "address value", until one
    // carries the awaited text.
    QStringList heard;
    const auto hear = [&](const QString &awaited) {
        return waitFor([&] {
            std::array<char, 512> packet{};
            const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
            // One float argument: the address, ",f", then the value's four bytes.
            if (n > 8 && QByteArray(packet.data(), int(n)).contains(",f")) {
                float value = 0;
                const quint32 bits = qFromBigEndian<quint32>(packet.data() + n - 4);
                std::memcpy(&value, &bits, sizeof value);
                heard << QStringLiteral("%1 %2").arg(QString::fromLatin1(packet.data())).arg(double(value), 0, 'f', 2);
            }
            return heard.contains(awaited);
        });
    };
    const QString fixed = QStringLiteral("/cmd.tessaline/master@%p ");
    gdbusCommand(QStringLiteral("master@70"));
    EXPECT_TRUE(hear(fixed + QStringLiteral("0.70"))) << "D-Bus: " << heard.join(u',').toStdString();
    EXPECT_EQ(webCommand(QStringLiteral("master@60")), QByteArray(QZShowWebPages::kCommandReceived));
    EXPECT_TRUE(hear(fixed + QStringLiteral("0.60"))) << "web: " << heard.join(u',').toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral("/desk/gm 0.60")));

    // From the surface's fixed control: its action address follows, the
    // fixed address hears no echo; the next door's master goes out again.
    oscsend({QStringLiteral("/cmd.tessaline/master@%p"), QStringLiteral("f"), QStringLiteral("0.5")});
    EXPECT_TRUE(hear(QStringLiteral("/desk/gm 0.50")));
    gdbusCommand(QStringLiteral("master@40"));
    EXPECT_TRUE(hear(fixed + QStringLiteral("0.40")));
    EXPECT_FALSE(heard.contains(fixed + QStringLiteral("0.50"))) << heard.join(u',').toStdString();
    // And from the action's address: the fixed address follows, the action hears no echo.
    oscsend({QStringLiteral("/desk/gm"), QStringLiteral("f"), QStringLiteral("0.3")});
    EXPECT_TRUE(hear(fixed + QStringLiteral("0.30")));
    gdbusCommand(QStringLiteral("master@20"));
    EXPECT_TRUE(hear(QStringLiteral("/desk/gm 0.20")));
    EXPECT_FALSE(heard.contains(QStringLiteral("/desk/gm 0.30"))) << heard.join(u',').toStdString();
    EXPECT_FLOAT_EQ(playback->masterLevel(), 0.2f);

    QZOSCSenderInterface::closeSharedOSCSenderInterface();
    prefs.removeObjectForKey(QStringLiteral("osc_allow_send_sub_change"));
}

// A browser-like stranger repeating a command without the page's token is
// refused every time, and the refusals are counted in a few log lines
// however much the path it asks for changes.
TEST_F(DoorReadings, RefusedCrossSiteRequestsAreCountedInAFewLogLines)
{
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("test.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QStringLiteral("test"));
    constexpr int kRequests = 400;
    const CurlResult answers = runCurl(
        {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}\n"),
         QStringLiteral("-H"), QStringLiteral("Origin: http://stranger.example"), QStringLiteral("-H"),
         QStringLiteral("Sec-Fetch-Site: cross-site"),
         QStringLiteral("http://127.0.0.1:%1/Doors.tessaline?cmdline=GO&n=[1-%2]").arg(webPort).arg(kRequests)},
        60000);
    CTLog::endSharedCTLog();
    EXPECT_EQ(answers.exitCode, 0);
    EXPECT_EQ(answers.out.count("403\n"), kRequests) << "every one refused";
    EXPECT_FALSE(doc.liveCue()->currentCue()) << "no GO ran";

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    const qsizetype lines = text.count("not sent by this console's own pages");
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 12) << text.left(2000).constData();
    EXPECT_TRUE(text.contains("[256 times so far]")) << "the refusals are counted";
}

// A command word that names no sequence or effect, or a sub level that is no
// number, is refused with the reason at D-Bus and the web, not answered as
// done.
TEST_F(DoorReadings, AWordNamingNothingOrASubLevelThatIsNoNumberIsRefusedWithTheReason)
{
    ASSERT_TRUE(doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get()));
    const std::pair<const char *, const char *> refused[] = {
        {"SEQStart:Nobody", "No sequence is named \u201cNobody\u201d."},
        {"SEQStop:Nobody", "No sequence is named \u201cNobody\u201d."},
        {"EFXstart:Nothing", "No effect is named \u201cNothing\u201d."},
        {"EFXstop:Nothing", "No effect is named \u201cNothing\u201d."},
        {"SUB-1@inf", "\"inf\" is no level"},
        {"SUB-1@x", "\"x\" is no level"},
        {"SUB-1@50", "a sub's level comes with the value, or is typed as sub:1@50."},
        {"SUB-9", "\"SUB-9\" names no sub."},
    };
    for (const auto &[command, reason] : refused) {
        SCOPED_TRACE(command);
        const GdbusReply dbus = gdbusCallOnShow(remote->scripting().objectPath(),
                                                QLatin1String(QZShowScripting::kInterfaceName)
                                                    + QStringLiteral(".doCommandFromScript"),
                                                {QString::fromUtf8(command)});
        EXPECT_NE(dbus.exitCode, 0);
        EXPECT_TRUE(dbus.err.contains(QString::fromUtf8(reason))) << dbus.err.toStdString();
        const CurlResult web = runCurl({QStringLiteral("-i"), QStringLiteral("http://127.0.0.1:%1/Doors.tessaline?cmdline=%2")
                                                                  .arg(webPort)
                                                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                                                      QString::fromUtf8(command))))});
        EXPECT_TRUE(web.out.startsWith("HTTP/1.1 400 ")) << web.out.left(200).constData();
        EXPECT_TRUE(web.out.contains(reason)) << web.out.constData();
    }
    EXPECT_FALSE(sequence->running());
    EXPECT_FALSE(chase->effectIsRunning());
    const auto sub = std::dynamic_pointer_cast<QZSub>(doc.subs()->existingCueForCueNumber(1));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->masterLevel(), 0) << "the sub stays where it was";
}

} // namespace
