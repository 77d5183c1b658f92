// A crash or a power cut, as the real program meets it: killed with SIGKILL
// (no quit step runs) and started again, judged on an Art-Net receiver on
// loopback and in the files the crashed run left behind.
//
// Art-Net uses its fixed port, so this runs inside a network namespace of its
// own (the test program starts itself again under "unshare"), with a session
// bus of its own for the program's scripting doors.
#include "common/ConsoleProcess.h"
#include "common/LoopbackArtNet.h"
#include "common/PlaceShow.h"
#include "common/OwnNetworkNamespace.h"
#include "common/PrivateSessionBus.h"
#include "common/WaitFor.h"

#include "app/scripting/QZShowScripting.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZLiveStateRecord.h"
#include "platform/UdpSocket.h"
#include "remote/QZOSCSendMessage.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <memory>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

constexpr int kTimeoutMs = 30000;

// The first slots of an ArtDmx packet (slot 1 first).
using Frame = std::array<int, 8>;

QString writeShow(const QString &path, double fade = 6);

class CrashRecovery : public ::testing::Test
{
protected:
    void TearDown() override
    {
        killProcesses({program.get(), &bus});
    }

    // The program's home, its session bus and the Art-Net receiver (the
    // console itself binds 127.0.0.1:6454, the receiver is 127.0.0.2).
    void prepare(const QByteArray &preferences)
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(wire.open(), 0);
        ASSERT_EQ(wire.setReuseAddressAndPort(), 0);
        ASSERT_EQ(wire.bind(UdpSocket::ipv4(127, 0, 0, 2), 6454), 0);
        busAddress = startSessionBus(bus, kTimeoutMs);
        ASSERT_FALSE(busAddress.isEmpty());
        ASSERT_TRUE(writeConsolePreferences(
            home, "remember_live_status=true\nreopen_last_file=true\nsend_dmx_protocol=0\n"
                  "artnet_unicast=true\nartnet_unicast_address=127.0.0.2\npreferred_dmx_art_if=127.0.0.1\n" +
                      preferences));
    }

    void start(const QStringList &arguments = {})
    {
        program = startConsole(home, busAddress, arguments, kTimeoutMs);
        ASSERT_TRUE(program);
    }

    // SIGKILL: what a crash or a power cut leaves is what the running
    // program had written by then.
    void crash()
    {
        ::kill(pid_t(program->processId()), SIGKILL);
        ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
        // What the receiver holds from before is not the next start's.
        std::array<char, 1024> packet{};
        while (wire.receive(packet.data(), packet.size(), 20ms, nullptr) > 0) {
        }
    }

    // A method of show 1's scripting interface; its exit code.
    int callShow(const QString &method, const QStringList &arguments = {})
    {
        QProcess call;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        call.setProcessEnvironment(env);
        const QStringList words = {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                   QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                                   QStringLiteral("/shows/1"), QStringLiteral("--method"),
                                   QLatin1String(QZShowScripting::kInterfaceName) + QLatin1Char('.') + method};
        call.start(QStringLiteral("gdbus"), words + arguments);
        return call.waitForFinished(kTimeoutMs) && call.exitStatus() == QProcess::NormalExit ? call.exitCode() : -1;
    }
    // Calls a method that acts (a GO) until it is taken: the first seconds
    // after a launch, while the outputs are not on yet, it is refused.
    bool callShowUntilTaken(const QString &method, const QStringList &arguments = {})
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (callShow(method, arguments) != 0) {
            if (deadline.hasExpired() || program->state() != QProcess::Running)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }
    // Calls until the show answers (its door opens a moment after the start).
    bool callShowOnceUp(const QString &method)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (callShow(method) != 0) {
            if (deadline.hasExpired() || program->state() != QProcess::Running)
                return false;
            // Each call is a process of its own, started at the program's
            // expense on a loaded machine: one a moment, not one after another.
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // True at the first ArtDmx packet carrying those levels (slot from 1).
    bool waitForWire(const std::map<int, int> &levels)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        std::array<char, 1024> packet{};
        while (!deadline.hasExpired()) {
            const qint64 n = wire.receive(packet.data(), packet.size(), 100ms, nullptr);
            bool all = n > 0;
            for (const auto &[slot, value] : levels)
                all = all && artDmxSlot(packet.data(), n, slot) == value;
            if (all)
                return true;
        }
        return false;
    }

    // The next ArtDmx packet's first slots (slot from 1), or none before the timeout.
    std::optional<Frame> nextFrame(std::chrono::milliseconds timeout)
    {
        std::array<char, 1024> packet{};
        QDeadlineTimer deadline(int(timeout.count()));
        while (!deadline.hasExpired()) {
            const qint64 n = wire.receive(packet.data(), packet.size(), 50ms, nullptr);
            if (!artDmxSlot(packet.data(), n, int(Frame().size())))
                continue;
            Frame slots{};
            for (int i = 0; i < int(slots.size()); ++i)
                slots[size_t(i)] = *artDmxSlot(packet.data(), n, i + 1);
            return slots;
        }
        return std::nullopt;
    }

    // Started again with no arguments: the first ArtDmx frame after it.
    // How soon it comes is printed, not judged: it depends on the build and
    // the machine's load (the optimised program: about a second).
    std::optional<Frame> relaunchForFirstFrame()
    {
        const auto launched = std::chrono::steady_clock::now();
        start();
        const auto first = nextFrame(std::chrono::milliseconds(kTimeoutMs));
        const auto after =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
        std::printf("first frame %lld ms after the relaunch\n", static_cast<long long>(after.count()));
        return first;
    }

    // Files under the program's home whose names match.
    QStringList filesNamed(const QString &pattern) const
    {
        QStringList found;
        QDirIterator it(home.path(), {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // The first session of each test: the show opened from its file and
    // Network DMX switched on at the console; cue 1 GOne and its fade under
    // way when asked for.
    void startShow(bool go, const QByteArray &preferences = {}, double fade = 6)
    {
        prepare(preferences);
        showPath = home.filePath(QStringLiteral("show.qzcues"));
        ASSERT_EQ(writeShow(showPath, fade), QString());
        start({showPath});
        ASSERT_TRUE(callShowOnceUp(QStringLiteral("ethernetOn")));
        if (!go)
            return;
        ASSERT_EQ(callShow(QStringLiteral("liveGo")), 0);
        ASSERT_TRUE(waitForWire({{3, 255}})) << "cue 1 on the wire";
    }

    QString readText(const QString &relative) const
    {
        QFile file(home.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    UdpSocket wire;
    QProcess bus;
    QString busAddress;
    std::unique_ptr<QProcess> program;
    QString showPath;
};

// The show of the test: cue 1 fades channels 1 to 3 to full, in 6 s unless
// asked otherwise.
QString writeShow(const QString &path, double fade)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib(); // its 100 channels, patched one to one
    const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    cue->setChannelSubindexLevel(1, 0, 100);
    cue->setChannelSubindexLevel(2, 0, 100);
    cue->setChannelSubindexLevel(3, 0, 100);
    cue->setUp(fade);
    cue->setDown(fade);
    CTError error;
    return doc.saveDocumentAs(path, &error) ? QString() : error.description();
}

// The look of a cue of the place show on slots 1 to 7 (none: all dark).
Frame placeLook(int cue)
{
    Frame look{};
    if (cue > 0)
        look[size_t(cue - 1)] = 255;
    return look;
}

::testing::AssertionResult sameLook(const Frame &seen, const Frame &wanted, int tolerance = 0)
{
    for (int slot = 0; slot < kPlaceShowCues; ++slot)
        if (std::abs(seen[size_t(slot)] - wanted[size_t(slot)]) > tolerance) {
            auto failure = ::testing::AssertionFailure() << "slots 1-7 are";
            for (int i = 0; i < kPlaceShowCues; ++i)
                failure << ' ' << seen[size_t(i)];
            failure << ", not";
            for (int i = 0; i < kPlaceShowCues; ++i)
                failure << ' ' << wanted[size_t(i)];
            return failure;
        }
    return ::testing::AssertionSuccess();
}

// Each way the stage or the place changes, killed a moment after it: the
// relaunch with no arguments sends the look that was sent last (never one
// from before the change), held until the operator acts, and the next GO
// runs the cue that was next. A cue that never ran (no GO, a GO refused
// while the output was not on yet) is still next.
// Each change is a test of its own, so they run side by side.
constexpr const char *kChanges[] = {"GO",          "GoToCue",     "Back", "AFollow",
                                    "StopInAFade", "HoldInAFade", "NoGO", "ARefusedGO"};

class CrashRecoveryAfter : public CrashRecovery, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(CrashRecoveryAfter, AKillBringsBackTheLookSentAndTheNextCue)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!insideOwnNetworkNamespace(QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name()),
                                   600000))
        return;
    prepare({});
    showPath = home.filePath(QStringLiteral("place.qzcues"));
    // A GO (or a command that GOes) pressed again, as an operator would,
    // until the wire shows it ran: while the output is not on yet, or
    // right after another GO, it is refused.
    const auto until = [&](const QString &method, const QStringList &arguments, const std::function<bool(const Frame &)> &ran) {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!deadline.hasExpired()) {
            if (callShow(method, arguments) == 0)
                for (QDeadlineTimer look(3000); !look.hasExpired();)
                    if (const auto frame = nextFrame(100ms); frame && ran(*frame))
                        return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    const auto shows = [](int cue) {
        return [cue](const Frame &frame) { return static_cast<bool>(sameLook(frame, placeLook(cue))); };
    };
    const auto go = [&](int cue) { return until(QStringLiteral("liveGo"), {}, shows(cue)); };
    const auto goTo = [&](int cue, const std::function<bool(const Frame &)> &ran) {
        return until(QStringLiteral("doCommandFromScript"), {QStringLiteral("GoToCue:%1").arg(cue)}, ran);
    };
    // Cue 3's fade under way: channel 3 on its way up.
    const auto midFade = [&] {
        return goTo(3, [](const Frame &frame) { return frame[2] >= 40; })
               && nextFrame(100ms).value_or(Frame{})[2] < 200;
    };
    constexpr int kLastSent = -1;
    struct Case
    {
        const char *name;
        std::function<bool()> act;
        int onStage;  // the cue whose look comes back (kLastSent: the look sent last)
        int afterGo;  // the cue whose look the next GO brings
        bool refusedGo = false;
        bool alsoKilledLater = false; // and 5 s after the change
    };
    const Case cases[] = {
        {"GO", [&] { return go(1); }, 1, 2, false, true},
        {"Go To Cue", [&] { return go(1) && goTo(6, shows(6)); }, 6, 7},
        {"Back", [&] { return go(1) && goTo(5, shows(5)) && until(QStringLiteral("liveBack"), {}, shows(1)); }, 1, 2},
        {"a follow", [&] { return goTo(4, shows(5)); }, 5, 6},
        {"Stop in a fade", [&] { return midFade() && callShow(QStringLiteral("liveStop")) == 0; }, kLastSent, 5},
        {"Hold in a fade", [&] { return midFade() && callShow(QStringLiteral("liveHold")) == 0; }, kLastSent, 3},
        {"no GO", [] { return true; }, 0, 1},
        {"a refused GO", [] { return true; }, 0, 1, true},
    };
    static_assert(std::size(cases) == std::size(kChanges));
    const Case &c = cases[GetParam()];
    for (const int killAfterMs : {50, 1000, 5000}) {
        if (killAfterMs == 5000 && !c.alsoKilledLater)
            continue;
        SCOPED_TRACE(std::string(c.name) + ", killed after " + std::to_string(killAfterMs) + " ms");
        ASSERT_EQ(writePlaceShow(showPath), QString());
        start({showPath});
        ASSERT_TRUE(callShowOnceUp(QStringLiteral("exportCSVPatch")));
        if (c.refusedGo && callShow(QStringLiteral("liveGo")) == 0) {
            // The output came on before the door answered: nothing to refuse.
            std::printf("%s: the GO was taken, not refused\n", c.name);
            crash();
            continue;
        }
        ASSERT_EQ(callShow(QStringLiteral("ethernetOn")), 0);
        ASSERT_TRUE(c.act()) << "the change made";
        // The frames until the kill: the last is the look sent last.
        std::optional<Frame> lastSent;
        QDeadlineTimer killAt(killAfterMs);
        while (!killAt.hasExpired())
            if (const auto frame = nextFrame(std::chrono::milliseconds(std::max<qint64>(1, killAt.remainingTime()))))
                lastSent = frame;
        crash();

        start();
        const std::optional<Frame> first = nextFrame(std::chrono::milliseconds(kTimeoutMs));
        ASSERT_TRUE(first) << "nothing on the wire after the relaunch";
        if (c.onStage == kLastSent) {
            ASSERT_TRUE(lastSent) << "nothing on the wire before the kill";
            EXPECT_TRUE(sameLook(*first, *lastSent, 3)) << "the first frame after the relaunch";
            EXPECT_GT((*first)[2], 0);
            EXPECT_LT((*first)[2], 255);
        } else {
            EXPECT_TRUE(sameLook(*first, placeLook(c.onStage))) << "the first frame after the relaunch";
        }
        // Held as it is until the operator acts.
        for (QDeadlineTimer settled(1500); !settled.hasExpired();) {
            if (const auto frame = nextFrame(100ms)) {
                ASSERT_TRUE(sameLook(*frame, *first, 1)) << "the stage moved by itself after the relaunch";
            }
        }
        // The GO after it runs the cue that was next (its look reached
        // however long its fade and follow take).
        ASSERT_TRUE(callShowUntilTaken(QStringLiteral("liveGo")));
        std::optional<Frame> after;
        for (QDeadlineTimer deadline(kTimeoutMs); !deadline.hasExpired() && !(after && sameLook(*after, placeLook(c.afterGo)));)
            after = nextFrame(100ms);
        ASSERT_TRUE(after) << "nothing on the wire after the GO";
        EXPECT_TRUE(sameLook(*after, placeLook(c.afterGo))) << "the GO after the relaunch does not run cue " << c.afterGo;
        // A clean end: nothing is left for the next case.
        ::kill(pid_t(program->processId()), SIGTERM);
        ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
        std::array<char, 1024> packet{};
        while (wire.receive(packet.data(), packet.size(), 20ms, nullptr) > 0) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachChange, CrashRecoveryAfter, ::testing::Range<size_t>(0, std::size(kChanges)),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(kChanges[info.param]); });

// A crash in the middle of a fade, with a cue recorded and not saved: the
// relaunch (nothing but the program, nobody answering anything) brings the
// stage back by itself, without a dark frame, and the fade ends at its
// target; the recorded cue is in the temporary copy it offers.
TEST_F(CrashRecovery, AKillMidFadeComesBackToTheFadesTargetAndKeepsTheUnsavedCue)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.AKillMidFade*"), 180000))
        return;
    // The first session: cue 1's fade set going, cue 5 recorded (not
    // saved) while it runs.
    ASSERT_NO_FATAL_FAILURE(startShow(false));
    ASSERT_EQ(callShow(QStringLiteral("liveGo")), 0);
    ASSERT_EQ(callShow(QStringLiteral("doCommandFromScript"), {QStringLiteral("record cue:5")}), 0);
    // On disk within a second of the record.
    ASSERT_TRUE(waitFor([&] { return !filesNamed(QStringLiteral("show~*~tmp.qzcues")).isEmpty(); }))
        << "no temporary copy after the record";
    std::optional<Frame> frame;
    Frame lastBeforeCrash{};
    QDeadlineTimer fading(kTimeoutMs);
    while (!fading.hasExpired() && (!frame || (*frame)[1] < 60))
        if ((frame = nextFrame(100ms)))
            lastBeforeCrash = *frame;
    ASSERT_GE(lastBeforeCrash[1], 60) << "cue 1 fading in; last frame " << lastBeforeCrash[0] << ","
                                      << lastBeforeCrash[1] << "," << lastBeforeCrash[2];
    ASSERT_LT(lastBeforeCrash[1], 230) << "killed in the middle of the fade";
    crash();
    const QString crashedLog = readText(QStringLiteral("data/tessaline/logs/tessaline.log"));
    ASSERT_FALSE(crashedLog.isEmpty());

    // The next start, as the operator makes it: nothing but the program.
    start();
    QDeadlineTimer tenSeconds(10000);
    bool atTarget = false;
    int frames = 0;
    while (!atTarget && !tenSeconds.hasExpired()) {
        const auto seen = nextFrame(100ms);
        if (!seen)
            continue;
        ++frames;
        // No lit channel goes dark again.
        ASSERT_GT((*seen)[0], 0) << "frame " << frames << ": channel 1 went dark";
        ASSERT_GT((*seen)[1], 0) << "frame " << frames << ": channel 2 went dark";
        // Channel 3 fades with them: never back below where it was at the kill.
        ASSERT_GE((*seen)[2], lastBeforeCrash[2]) << "frame " << frames << ": channel 3 went back";
        atTarget = (*seen)[0] == 255 && (*seen)[1] == 255 && (*seen)[2] == 255;
    }
    EXPECT_TRUE(atTarget) << "the fade's target is not on the wire 10 s after the relaunch (" << frames << " frames)";
    // The stage stays as it is.
    for (int i = 0; i < 5; ++i) {
        if (const auto seen = nextFrame(300ms)) {
            EXPECT_TRUE((*seen)[0] == 255 && (*seen)[1] == 255);
        }
    }

    // The crashed session's log is kept beside the new one.
    EXPECT_EQ(readText(QStringLiteral("data/tessaline/logs/tessaline_past.log")), crashedLog);
    EXPECT_TRUE(readText(QStringLiteral("data/tessaline/logs/tessaline.log")).startsWith(QStringLiteral("Tessaline Log")));
    // The copy on offer, kept aside while it is asked about, holds the cue
    // recorded and never saved.
    const QStringList copies = filesNamed(QStringLiteral("show unsaved *.qzcues"));
    ASSERT_EQ(copies.size(), 1);
    QZCueDocument recovered;
    CTError error;
    ASSERT_TRUE(recovered.readFromURLOfTypeError(copies[0], QLatin1String(QZCueDocument::kShowFileType), &error))
        << error.description().toStdString();
    EXPECT_TRUE(recovered.cues()->existingCueForCueNumber(5));
    crash();
}

// Killed in the middle of a fade: the relaunch (no arguments) puts the
// stage back as soon as it is read, its first frame at or past the last frame
// before the kill and short of the target, the fade going on from there,
// and no frame of zeros before or after; a level of the cue that was
// changed and never saved fades on to its new level.
TEST_F(CrashRecovery, FadeKilledMidwayIsBackFromWhereItStood)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.FadeKilledMidway*"), 180000))
        return;
    // A fade of 30 s: still running when the relaunch is back, however long it takes.
    ASSERT_NO_FATAL_FAILURE(startShow(false, {}, 30));
    // Cue 1 also brings channel 4 to 80 %, an edit never saved.
    ASSERT_EQ(callShow(QStringLiteral("setMode"), {QStringLiteral("cues")}), 0);
    ASSERT_EQ(callShow(QStringLiteral("doCommandFromScript"), {QStringLiteral("4@80")}), 0);
    ASSERT_EQ(callShow(QStringLiteral("setMode"), {QStringLiteral("live")}), 0);
    ASSERT_EQ(callShow(QStringLiteral("liveGo")), 0);
    std::optional<Frame> frame;
    Frame lastBeforeCrash{};
    QDeadlineTimer fading(kTimeoutMs);
    while (!fading.hasExpired() && (!frame || (*frame)[1] < 60))
        if ((frame = nextFrame(100ms)))
            lastBeforeCrash = *frame;
    ASSERT_GE(lastBeforeCrash[1], 60);
    ASSERT_LT(lastBeforeCrash[1], 200) << "killed in the middle of the fade";
    ASSERT_GT(lastBeforeCrash[3], 0) << "channel 4's unsaved level fading in";
    crash();

    const auto first = relaunchForFirstFrame();
    ASSERT_TRUE(first) << "nothing on the wire after the relaunch";
    EXPECT_GE((*first)[1], lastBeforeCrash[1]) << "the first frame is behind the last before the kill";
    EXPECT_LT((*first)[1], 255) << "the first frame jumped to the target";
    EXPECT_GE((*first)[3], lastBeforeCrash[3]);
    EXPECT_GE((*first)[2], lastBeforeCrash[2]) << "channel 3 went back";
    Frame last = *first;
    QDeadlineTimer fadeEnd(40000);
    while (!(last[1] == 255 && last[3] == 204) && !fadeEnd.hasExpired())
        if (const auto seen = nextFrame(100ms)) {
            ASSERT_GE((*seen)[1], last[1]) << "the fade went back";
            ASSERT_GE((*seen)[2], last[2]) << "channel 3 went back";
            ASSERT_GT((*seen)[3], 0) << "channel 4 went dark";
            last = *seen;
        }
    EXPECT_EQ(last[1], 255);
    EXPECT_EQ(last[3], 204) << "the unsaved level is on stage";
    for (int i = 0; i < 3; ++i) {
        if (const auto seen = nextFrame(1500ms)) {
            EXPECT_EQ((*seen)[3], 204);
        }
    }
    crash();
}

// A record damaged after a crash (empty, cut short, random bytes, a master
// that is not a number) puts nothing on the wire: the nodes keep what they
// hold, past the usual delay of the outputs, until the operator acts.
TEST_F(CrashRecovery, ADamagedRecordSendsNothingUntilTheOperatorActs)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.ADamagedRecord*"), 240000))
        return;
    ASSERT_NO_FATAL_FAILURE(startShow(true));
    QStringList records;
    ASSERT_TRUE(waitFor([&] { return !(records = filesNamed(QStringLiteral("*.xml")).filter(QStringLiteral("/live/"))).isEmpty(); }));
    crash();
    QFile recordFile(records[0]);
    ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
    const QByteArray good = recordFile.readAll();
    recordFile.close();
    ASSERT_TRUE(good.contains("<master>"));
    QByteArray nanMaster = good;
    nanMaster.replace(QRegularExpression(QStringLiteral("<master>[^<]*</master>")).match(QString::fromUtf8(good)).captured(0).toUtf8(),
                      "<master>nan</master>");
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"random", QByteArray::fromHex("5a17c3e9004fb21d88aa01ff7e")},
        {"master nan", nanMaster},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        QFile damaged(records[0]);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(bytes);
        damaged.close();
        start();
        ASSERT_TRUE(callShowOnceUp(QStringLiteral("exportCSVPatch")));
        // Past the outputs' usual delay: still nothing sent.
        EXPECT_FALSE(nextFrame(6500ms)) << "a frame went out before the operator acted";
        ASSERT_EQ(callShow(QStringLiteral("liveGo")), 0);
        // Its fade under way is enough: its end is not what is judged.
        std::optional<Frame> fading;
        for (QDeadlineTimer deadline(kTimeoutMs); !deadline.hasExpired() && !(fading && (*fading)[2] > 0);)
            fading = nextFrame(100ms);
        EXPECT_TRUE(fading && (*fading)[2] > 0) << "the operator's GO reaches the stage";
        crash();
    }
}

// An untitled show, never saved, killed and relaunched with no arguments:
// its look is back (its record has a key of its own), with no dark frame.
TEST_F(CrashRecovery, AnUntitledShowKilledComesBackWithItsLook)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.AnUntitledShow*"), 180000))
        return;
    prepare({});
    start();
    ASSERT_TRUE(callShowOnceUp(QStringLiteral("ethernetOn")));
    ASSERT_EQ(callShow(QStringLiteral("setMode"), {QStringLiteral("live")}), 0);
    ASSERT_EQ(callShow(QStringLiteral("doCommandFromScript"), {QStringLiteral("1>2@80")}), 0);
    ASSERT_TRUE(waitForWire({{1, 204}, {2, 204}})) << "the look on the wire";
    // Recorded a moment after the change: a record holding channels 1 and 2
    // up (one written before the change holds them dark).
    ASSERT_TRUE(waitFor([&] {
        for (const QString &path : filesNamed(QStringLiteral("untitled-*.xml"))) {
            QFile file(path);
            const auto record =
                file.open(QIODevice::ReadOnly) ? QZLiveStateRecord::fromBytes(file.readAll(), nullptr) : std::nullopt;
            if (record && record->levels.size() >= 2 && record->levels[0] > 0 && record->levels[1] > 0)
                return true;
        }
        return false;
    })) << "no record of the untitled show's look";
    crash();

    const auto first = relaunchForFirstFrame();
    ASSERT_TRUE(first) << "nothing on the wire after the relaunch";
    EXPECT_EQ((*first)[0], 204);
    EXPECT_EQ((*first)[1], 204);
    for (int i = 0; i < 3; ++i) {
        if (const auto seen = nextFrame(2000ms)) {
            EXPECT_EQ((*seen)[0], 204) << "channel 1 changed after the relaunch";
        }
    }
    crash();
}

// A crash in a burst of level changes (a fader moving over OSC): the
// relaunch brings back one of the looks of the last half second. A loaded
// machine applies the messages later than they were sent, so the looks of
// the last half second are those sent in it and those the wire showed in it.
TEST_F(CrashRecovery, AKillInABurstOfOSCLevelsComesBackWithARecentLook)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.AKillInABurst*"), 180000))
        return;
    constexpr quint16 kOSCPort = 53111;
    ASSERT_NO_FATAL_FAILURE(
        startShow(true, QByteArray("osc_ip_address=127.0.0.1\nosc_port=") + QByteArray::number(kOSCPort) + "\n"));
    ASSERT_EQ(callShow(QStringLiteral("oscInOn")), 0);

    UdpSocket osc;
    ASSERT_EQ(osc.open(), 0);
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, int>> seen; // when, DMX value of channel 4 (sent or on the wire)
    const auto until = Clock::now() + 3s;
    for (int step = 0; Clock::now() < until; ++step) {
        const int percent = 10 + (step * 7) % 80;
        const QZOSCSendMessage m =
            QZOSCSendMessage::messageWithValue(QStringLiteral("/qzchannel/4"), float(percent) / 100);
        osc.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), kOSCPort);
        seen.push_back({Clock::now(), int(std::lround(percent * 255.0 / 100))});
        // The 15 ms between messages are spent reading the wire.
        const auto next = Clock::now() + 15ms;
        std::array<char, 1024> packet{};
        for (auto now = Clock::now(); now < next; now = Clock::now()) {
            const qint64 n = wire.receive(packet.data(), packet.size(),
                                          std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + 1ms, nullptr);
            if (const auto slot = artDmxSlot(packet.data(), n, 4))
                seen.push_back({Clock::now(), int(*slot)});
        }
    }
    // Killed in the middle of the burst.
    const auto killedAt = Clock::now();
    crash();
    std::set<int> recent;
    for (const auto &[when, value] : seen)
        if (killedAt - when <= 500ms)
            recent.insert(value);

    start();
    std::optional<int> restored;
    QDeadlineTimer deadline(kTimeoutMs);
    while (!restored && !deadline.hasExpired())
        if (const auto frame = nextFrame(100ms)) {
            ASSERT_GT((*frame)[0], 0) << "channel 1 went dark";
            if ((*frame)[3] != 0)
                restored = (*frame)[3];
            else
                ADD_FAILURE() << "channel 4 went dark";
        }
    ASSERT_TRUE(restored) << "nothing on the wire 30 s after the relaunch";
    const bool isRecent = std::any_of(recent.begin(), recent.end(), [&](int v) { return std::abs(v - *restored) <= 1; });
    QStringList values;
    for (int v : recent)
        values << QString::number(v);
    EXPECT_TRUE(isRecent) << "restored " << *restored << ", not a level of the last half second ("
                          << values.join(u' ').toStdString() << ")";
    crash();
}

// A clean quit (a stop signal) keeps to the ordered quit: the stage is
// zeroed, no live state is left to bring back, and the next start comes
// back as a show opened anew.
TEST_F(CrashRecovery, ACleanQuitLeavesNoLiveStateBehind)
{
    if (!insideOwnNetworkNamespace(QStringLiteral("CrashRecovery.ACleanQuit*"), 180000))
        return;
    ASSERT_NO_FATAL_FAILURE(startShow(true));
    ASSERT_TRUE(waitFor([&] { return !filesNamed(QStringLiteral("*.xml")).filter(QStringLiteral("/live/")).isEmpty(); }))
        << "the live state is recorded while the show runs";
    ::kill(pid_t(program->processId()), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(kTimeoutMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(waitForWire({{3, 0}})) << "zeroed at quit";
    EXPECT_TRUE(filesNamed(QStringLiteral("*.xml")).filter(QStringLiteral("/live/")).isEmpty());

    start();
    EXPECT_TRUE(waitForWire({{3, 0}})) << "Network DMX back, the show as opened";
    ASSERT_TRUE(callShowOnceUp(QStringLiteral("liveGo")));
    EXPECT_TRUE(waitForWire({{3, 255}}));
    crash();
}

} // namespace
} // namespace tessaline::test
