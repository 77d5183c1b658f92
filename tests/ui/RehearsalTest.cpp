// A rehearsal with the real program, through its own doors: the show is
// patched from the shipped profiles and programmed over D-Bus, saved, exported
// and reopened from the File menu and the command line, and run with GO; the
// judge is an Art-Net listener on 127.0.0.1, and the document's levels are
// read back over D-Bus at every step.
//
// Art-Net goes to the fixed port 6454, so the rehearsal runs in a network
// namespace of its own (this test program again, under unshare), with a
// private X server and session bus.
#include "ui/RehearsalRig.h"

#include <QProcess>
#include <QThread>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace tessaline::test {
namespace {

// The shipped profiles, each patched as a channel at an address.
QString patchFromShippedProfiles(const std::vector<std::pair<QString, int>> &rig)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<channels_setup>\n<channels>\n");
    int channel = 0;
    for (const auto &[profile, address] : rig) {
        QFile file(QStringLiteral(TESSALINE_SHARE_DIR "/channel_setups/") + profile + QStringLiteral(".qzprofile"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QString chan = QString::fromUtf8(file.readAll());
        chan = chan.mid(chan.indexOf(QStringLiteral("<chan ")));
        chan.replace(QStringLiteral("<chan n=\"1\">"), QStringLiteral("<chan n=\"%1\">").arg(++channel));
        chan.replace(QStringLiteral("</type>"), QStringLiteral("</type>\n<address>%1</address>").arg(address));
        xml += chan;
    }
    return xml + QStringLiteral("</channels>\n</channels_setup>\n");
}

// What each cue holds: its levels in the document and on the wire.
struct CueLook {
    QString cue;
    std::map<QString, double> levels;
    Wire wire;
};

// The dimmers at 1-4, the RGB LED at 11-13, the moving spot from 21.
const std::vector<CueLook> kStack = {
    {QStringLiteral("1"),
     {{QStringLiteral("1"), 50}, {QStringLiteral("2"), 0}, {QStringLiteral("5.23"), 100}},
     {{1, 128}, {2, 0}, {3, 0}, {4, 0}, {11, 255}, {12, 0}, {13, 0}}},
    {QStringLiteral("2"),
     {{QStringLiteral("1"), 0}, {QStringLiteral("2"), 80}, {QStringLiteral("3"), 60}, {QStringLiteral("5.23"), 100}},
     {{1, 0}, {2, 204}, {3, 153}, {4, 0}, {11, 255}, {12, 0}, {13, 0}}},
    {QStringLiteral("3"),
     {{QStringLiteral("2"), 80}, {QStringLiteral("3"), 60}, {QStringLiteral("4"), 100}},
     {{1, 0}, {2, 204}, {3, 153}, {4, 255}, {11, 255}, {12, 0}, {13, 0}}},
    {QStringLiteral("4"),
     {{QStringLiteral("2"), 0}, {QStringLiteral("4"), 0}, {QStringLiteral("5.23"), 0}, {QStringLiteral("5.25"), 100}},
     {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {11, 0}, {12, 0}, {13, 255}}},
};

// A show file keeps a level as its DMX value: 50 % comes back as 128/255,
// within half a DMX step.
constexpr double kFileLevelStep = 0.2;

// Every cue of the stack holds what was recorded (to the show file's step).
void expectStackInDocument(RehearsalRig &rig, const char *when)
{
    for (const CueLook &look : kStack)
        for (const auto &[channel, value] : look.levels)
            EXPECT_NEAR(rig.level(look.cue, channel), value, kFileLevelStep)
                << when << ": cue " << look.cue.toStdString() << " channel " << channel.toStdString();
}

// GO through the stack from cue 1: cues 1 to 3 each on a GO, cue 4 on cue 3's
// follow; the document keeps its cues all along.
void goThroughTheStack(RehearsalRig &rig, const char *when)
{
    for (std::size_t i = 0; i < kStack.size(); ++i) {
        if (i < 3) {
            // What the wire carried before this GO says nothing about it.
            rig.drainWire();
            // A GO refused while the last one is still taken in or before
            // the output is on (an error, nothing done) is pressed again.
            const Reply go = rig.callUntilTaken(QStringLiteral("liveGo"), when);
            ASSERT_EQ(go.code, 0) << when << ": GO to cue " << i + 1 << ": " << go.err.toStdString();
        }
        ASSERT_TRUE(rig.waitForWire(kStack[i].wire)) << when << ": cue " << kStack[i].cue.toStdString()
                                                     << " on the wire" << (i == 3 ? " after the follow" : "");
        expectStackInDocument(rig, when);
    }
}


TEST(Rehearsal, PatchRecordGoSaveReopenExportAndRunTheAsciiShow)
{
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig))
        return;

    // Patch: four dimmers, an RGB LED and a moving spot from the shipped profiles.
    ASSERT_TRUE(rig.startProgram());
    const QString patch = patchFromShippedProfiles({{QStringLiteral("Dimmer"), 1},
                                                    {QStringLiteral("Dimmer"), 2},
                                                    {QStringLiteral("Dimmer"), 3},
                                                    {QStringLiteral("Dimmer"), 4},
                                                    {QStringLiteral("RGB LED"), 11},
                                                    {QStringLiteral("Moving Spot 16-bit"), 21}});
    ASSERT_FALSE(patch.isEmpty()) << "the shipped profiles are missing";
    ASSERT_EQ(rig.show(QStringLiteral("importXMLChannelSummaryFromScript"), {patch}).code, 0);
    ASSERT_TRUE(rig.keys(QStringLiteral("Import Channel Data"), {QStringLiteral("Return")}));
    const QString patched = QStringLiteral("1,1,1,1,0\n2,1,2,1,1\n3,1,3,1,2\n4,1,4,1,3\n5,1,11,1,4\n6,1,21,1,5\n");
    ASSERT_TRUE(waitFor([&] { return rig.show(QStringLiteral("exportCSVPatch")).out == patched; }, kTimeoutMs))
        << rig.show(QStringLiteral("exportCSVPatch")).out.toStdString();

    // Record the stack blind, in cue display: cue 2 has a second part with its
    // own time, cue 3 follows on to cue 4.
    const QStringList program = {
        QStringLiteral("1@50"), QStringLiteral("5.Red@FL"), QStringLiteral("time: 0"),
        QStringLiteral("record: 2"), QStringLiteral("cue: 2"), QStringLiteral("1@00"), QStringLiteral("2@80"),
        QStringLiteral("time: 0"), QStringLiteral("part:2")};
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code, 0);
    for (const QString &command : program) {
        const Reply reply = rig.show(QStringLiteral("doCommandFromScript"), {command});
        // A new part is a question to the operator, answered in the window.
        if (command == QLatin1String("part:2")) {
            ASSERT_TRUE(reply.err.contains(QLatin1String(QZShowScripting::kOperatorQuestionError)))
                << reply.err.toStdString();
            continue;
        }
        ASSERT_EQ(reply.code, 0) << command.toStdString() << ": " << reply.err.toStdString();
    }
    ASSERT_TRUE(rig.keys(QStringLiteral("Tessaline$"), {QStringLiteral("Return")})) << rig.windowTitles();
    ASSERT_TRUE(rig.waitForWindowGone(QStringLiteral("Tessaline$"))) << "the question stayed open";
    const QStringList rest = {
        QStringLiteral("3@60"), QStringLiteral("time: 1"), QStringLiteral("record: 3"), QStringLiteral("cue: 3"),
        QStringLiteral("4@100"), QStringLiteral("time: 0 downtime: 0 follow: 5"), QStringLiteral("record: 4"),
        QStringLiteral("cue: 4"), QStringLiteral("1>4@00"), QStringLiteral("5.Red@00"), QStringLiteral("5.Blue@FL"),
        QStringLiteral("time: 0")};
    for (const QString &command : rest) {
        const Reply reply = rig.show(QStringLiteral("doCommandFromScript"), {command});
        ASSERT_EQ(reply.code, 0) << command.toStdString() << ": " << reply.err.toStdString();
    }
    expectStackInDocument(rig, "recorded");

    // Live: GO through it.
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
    goThroughTheStack(rig, "first run");

    // Save it from the File menu, quit, and open the file named on the command line.
    ASSERT_TRUE(rig.keys(QStringLiteral("Untitled"), {QStringLiteral("alt+f"), QStringLiteral("a")}));
    ASSERT_TRUE(rig.type(QStringLiteral("Save Show As"), QStringLiteral("rehearsal.qzcues")));
    ASSERT_TRUE(rig.keys(QStringLiteral("Save Show As"), {QStringLiteral("Return")}));
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^rehearsal")).isEmpty()) << "the show was not saved";
    ASSERT_TRUE(QFileInfo::exists(rig.path(QStringLiteral("rehearsal.qzcues"))));
    ASSERT_TRUE(rig.stopProgram());
    ASSERT_TRUE(rig.startProgram({rig.path(QStringLiteral("rehearsal.qzcues"))}));
    expectStackInDocument(rig, "reopened");
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
    goThroughTheStack(rig, "reopened");

    // Export it as ASCII cue text (File › Save a Copy), then open that as a show and run it.
    ASSERT_TRUE(rig.keys(QStringLiteral("^rehearsal"), {QStringLiteral("alt+f"), QStringLiteral("y")}));
    ASSERT_TRUE(rig.type(QStringLiteral("Save a Copy"), QStringLiteral("rehearsal.asc")));
    ASSERT_TRUE(rig.keys(QStringLiteral("Save a Copy"), {QStringLiteral("Return")}));
    ASSERT_TRUE(rig.keys(QStringLiteral("ASCII Options"), {QStringLiteral("Return")}));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(rig.path(QStringLiteral("rehearsal.asc"))).size() > 0; }, kTimeoutMs));
    ASSERT_TRUE(rig.stopProgram());
    ASSERT_TRUE(rig.startProgram({rig.path(QStringLiteral("rehearsal.asc"))}, false));
    ASSERT_TRUE(rig.keys(QStringLiteral("ASCII Options"), {QStringLiteral("Return")}));
    ASSERT_TRUE(rig.waitForBus());
    expectStackInDocument(rig, "ASCII opened");
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);
    goThroughTheStack(rig, "ASCII show");
    // The notes of what was changed as the file was read, when there are any.
    if (rig.shows(QStringLiteral("Tessaline$")))
        rig.keys(QStringLiteral("Tessaline$"), {QStringLiteral("Return")});
    EXPECT_TRUE(rig.stopProgram());
}

// A console whose X server goes away ends at once with an error status, as
// Qt ends it, and neither crashes nor hangs on the way out: OSC commands
// pour in meanwhile, so its receiving thread is waiting for the main thread
// when that thread leaves.
TEST(Rehearsal, LosingTheDisplayEndsTheProgramWithoutACrash)
{
    constexpr quint16 kOSCPort = 18000; // the namespace's own loopback
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig, "live_osc_in_status=true\nosc_ip_address=127.0.0.1\nosc_port=18000\n"))
        return;
    // An exit from inside the running application leaves its objects to the
    // system: that is not what the leak checker is here for. A memory fault
    // found on the way out must not pass for Qt's exit status.
    ASSERT_TRUE(rig.startProgram(
        {}, true, {{QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=66")}}));

    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        UdpSocket socket;
        if (socket.open() != 0)
            return;
        // "/cmd.tessaline" with one string argument, "1@50".
        static const char message[] = "/cmd.tessaline\0\0,s\0\0" "1@50\0\0\0";
        while (flooding.load())
            socket.sendTo(message, sizeof message, UdpSocket::ipv4(127, 0, 0, 1), kOSCPort);
    });
    QThread::msleep(500);
    rig.loseDisplay();
    QProcess &program = rig.program();
    const bool ended = program.waitForFinished(kTimeoutMs);
    flooding = false;
    flood.join();
    ASSERT_TRUE(ended) << "it hung on the way out";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 1);
}

} // namespace
} // namespace tessaline::test
