// A rehearsal with the real program, through its own doors: the show is
// patched from the shipped profiles and programmed over D-Bus, saved, exported
// and reopened from the File menu and the command line, and run with GO; the
// judge is an Art-Net listener on 127.0.0.1, and the document's levels are
// read back over D-Bus at every step.
//
// Art-Net goes to the fixed port 6454, so the rehearsal runs in a network
// namespace of its own (this test program again, under unshare), with a
// private X server and session bus.
#include "app/scripting/QZCueScripting.h"
#include "app/scripting/QZShowScripting.h"
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

constexpr char kInsideVariable[] = "TESSALINE_REHEARSAL_INSIDE";
constexpr int kTimeoutMs = 60000;

// Levels by DMX slot (from 1).
using Wire = std::map<int, int>;

struct Reply {
    int code = -1;
    QString out;
    QString err;
};

Reply runTool(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return {-1, {}, QStringLiteral("%1 did not finish").arg(program)};
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(tool.readAllStandardError()).trimmed()};
}

// The rig around the program: X server, session bus, Art-Net listener, home.
class RehearsalRig
{
public:
    ~RehearsalRig()
    {
        stopProgram();
        for (QProcess *helper : {&m_bus, &m_x}) {
            helper->kill();
            helper->waitForFinished();
        }
    }

    // Empty when every piece started, else why not. morePreferences: lines
    // added to the program's preferences.
    QString start(const QByteArray &morePreferences = {})
    {
        if (!m_home.isValid())
            return QStringLiteral("no temporary folder");
        if (m_wire.open() != 0 || m_wire.bind(UdpSocket::ipv4(127, 0, 0, 1), 6454) != 0)
            return QStringLiteral("cannot listen on 127.0.0.1:6454");
        m_x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x800x24")});
        if (!m_x.waitForStarted() || !waitFor([&] { return m_x.canReadLine(); }, kTimeoutMs))
            return QStringLiteral("no X server");
        m_display = QLatin1Char(':') + QString::fromUtf8(m_x.readLine()).trimmed();
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !waitFor([&] { return m_bus.canReadLine(); }, kTimeoutMs))
            return QStringLiteral("no session bus");
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QDir(m_home.path()).mkpath(QStringLiteral("config/brennholtworkshops"));
        QFile conf(m_home.filePath(QStringLiteral("config/brennholtworkshops/Tessaline.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the preferences");
        // Network DMX on from the start, as Art-Net to this computer alone.
        conf.write("[General]\nremember_live_status=true\nlive_ethernet_status=true\nsend_dmx_protocol=0\n"
                   "artnet_unicast=true\nartnet_unicast_address=127.0.0.1\n" + morePreferences);
        return QString();
    }

    QString path(const QString &name) const { return m_home.filePath(name); }

    // Starts the program with the arguments and waits until show 1 answers on the bus.
    bool startProgram(const QStringList &arguments = {}, bool waitForShow = true,
                      const std::map<QString, QString> &extraEnvironment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : extraEnvironment)
            env.insert(name, value);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_home.path());
        m_program->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
        m_program->setArguments(arguments);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start();
        return m_program->waitForStarted(kTimeoutMs) && (!waitForShow || waitForBus());
    }

    bool waitForBus()
    {
        return waitUntil([&] { return show(QStringLiteral("exportCSVPatch")).code == 0 || !running(); }) && running();
    }

    bool running() const { return m_program && m_program->state() == QProcess::Running; }
    QProcess &program() { return *m_program; }

    // The X server goes away under the program.
    void loseDisplay()
    {
        m_x.kill();
        m_x.waitForFinished();
    }

    // The first visible window whose title matches the pattern.
    QString windowTitled(const QString &pattern)
    {
        const QRegularExpression title(pattern);
        const Reply ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral(".*")});
        for (const QString &id : ids.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (title.match(xdotool({QStringLiteral("getwindowname"), id}).out).hasMatch())
                return id;
        return QString();
    }

    // The titles of the visible windows, for a failure's message.
    std::string windowTitles()
    {
        QStringList titles;
        const Reply ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral(".*")});
        for (const QString &id : ids.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            titles << QLatin1Char('"') + xdotool({QStringLiteral("getwindowname"), id}).out + QLatin1Char('"');
        return ("windows shown: " + titles.join(QStringLiteral(", "))).toStdString();
    }

    // Whether a window of that title (a pattern) shows now.
    bool shows(const QString &title)
    {
        return running()
               && !windowTitled(title).isEmpty();
    }

    // SIGTERM, as a service manager ends it; true when it ended well.
    bool stopProgram()
    {
        if (!running())
            return false;
        ::kill(pid_t(m_program->processId()), SIGTERM);
        const bool ended = m_program->waitForFinished(kTimeoutMs);
        if (!ended) {
            m_program->kill();
            m_program->waitForFinished();
        }
        return ended && m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0;
    }

    // A method of show 1's scripting interface.
    Reply show(const QString &method, const QStringList &arguments = {})
    {
        return gdbus(QStringLiteral("/shows/1"),
                     QLatin1String(QZShowScripting::kInterfaceName) + QLatin1Char('.') + method, arguments);
    }

    // The level of "channel" or "channel.subindex" in a cue of show 1, -1 when it cannot be read.
    double level(const QString &cue, const QString &channel)
    {
        const Reply reply = gdbus(QStringLiteral("/shows/1/cues/") + QZCueScripting::pathElementForNumber(cue),
                                  QLatin1String(QZCueScripting::kInterfaceName)
                                      + QStringLiteral(".getLevelByScript"),
                                  {channel});
        static const QRegularExpression number(QStringLiteral("^\\(([-0-9.e]+),\\)$"));
        const auto match = number.match(reply.out);
        return reply.code == 0 && match.hasMatch() ? match.captured(1).toDouble() : -1;
    }

    // Types keys into the window of that title (xdotool's key names).
    bool keys(const QString &windowTitle, const QStringList &keyNames)
    {
        const QString window = waitForWindow(windowTitle);
        if (window.isEmpty())
            return false;
        if (xdotool({QStringLiteral("windowfocus"), window}).code != 0)
            return false;
        for (const QString &key : keyNames)
            if (xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}).code != 0)
                return false;
        return true;
    }

    bool type(const QString &windowTitle, const QString &text)
    {
        const QString window = waitForWindow(windowTitle);
        return !window.isEmpty() && xdotool({QStringLiteral("windowfocus"), window}).code == 0
               && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}).code == 0;
    }

    // The id of the program's visible window of that title (a pattern), once
    // it shows. The X server is the rig's own: every window is the program's.
    QString waitForWindow(const QString &title)
    {
        if (!running())
            return QString();
        QString id;
        waitUntil([&] {
            id = windowTitled(title);
            return !id.isEmpty() || !running();
        });
        return id;
    }

    // Reads the packets that arrived since the last call and the next ones:
    // true at the first that carries the levels at those slots.
    bool waitForWire(const Wire &levels)
    {
        return waitUntil([&] {
            std::array<char, 1024> packet{};
            while (true) {
                const qint64 n = m_wire.receive(packet.data(), packet.size(), 20ms, nullptr);
                if (n <= 0)
                    return false;
                bool all = true;
                for (const auto &[slot, value] : levels)
                    all = all && artDmxSlot(packet.data(), n, slot) == value;
                if (all)
                    return true;
            }
        });
    }

private:
    bool waitUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    Reply gdbus(const QString &path, const QString &method, const QStringList &arguments)
    {
        QProcess call;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        call.setProcessEnvironment(env);
        call.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                        QStringLiteral("--dest"),
                                                        QLatin1String(QZShowScripting::kServiceName),
                                                        QStringLiteral("--object-path"), path,
                                                        QStringLiteral("--method"), method}
                                                + arguments);
        if (!call.waitForFinished(kTimeoutMs))
            return {};
        return {call.exitCode(), QString::fromUtf8(call.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(call.readAllStandardError()).trimmed()};
    }

    Reply xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kTimeoutMs))
            return {};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), {}};
    }

    QTemporaryDir m_home;
    UdpSocket m_wire;
    QProcess m_x;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_program;
};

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
            // A GO refused while the last one is still taken in (an error,
            // nothing done) is pressed again.
            Reply go;
            ASSERT_TRUE(waitFor(
                [&] {
                    go = rig.show(QStringLiteral("liveGo"));
                    if (go.code != 0)
                        std::cerr << when << ": GO refused: " << go.err.toStdString() << '\n';
                    return go.code == 0;
                },
                kTimeoutMs))
                << when << ": GO to cue " << i + 1 << ": " << go.err.toStdString();
        }
        ASSERT_TRUE(rig.waitForWire(kStack[i].wire)) << when << ": cue " << kStack[i].cue.toStdString()
                                                     << " on the wire" << (i == 3 ? " after the follow" : "");
        expectStackInDocument(rig, when);
    }
}

#if defined(__SANITIZE_THREAD__)
#define TESSALINE_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALINE_TEST_UNDER_TSAN 1
#endif
#endif

// The running test again, in a network namespace of its own with its
// loopback up (so its Art-Net and buses meet nobody else's); that run's
// result is this one's.
void rerunInOwnNetworkNamespace()
{
    const Reply probe = runTool(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("ip"),
                                                           QStringLiteral("link"), QStringLiteral("set"),
                                                           QStringLiteral("lo"), QStringLiteral("up")});
    if (probe.code != 0)
        GTEST_SKIP() << "no user and network namespace here: " << probe.err.toStdString();
    const QString filter = QStringLiteral("--gtest_filter=Rehearsal.") +
                           QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kInsideVariable), QStringLiteral("1"));
    inside.setProcessEnvironment(env);
    inside.start(QStringLiteral("unshare"),
                 {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("ip link set lo up && exec \"$0\" \"$1\""),
                  QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), filter});
    ASSERT_TRUE(inside.waitForFinished(600000));
    EXPECT_EQ(inside.exitCode(), 0) << "the run inside failed (its output is above)";
}

// Whether the running test goes on here with its rig started: false when
// it cannot run in this build, or when it ran again in a namespace of its
// own, whose result is then this one's.
[[nodiscard]] bool startedInOwnNamespace(RehearsalRig &rig, const QByteArray &morePreferences = {})
{
    bool underThreadChecker = false;
#ifdef TESSALINE_TEST_UNDER_TSAN
    underThreadChecker = true;
#endif
    if (underThreadChecker) {
        // The whole program under the thread checker reports the X and D-Bus
        // libraries' own hand-overs, which it cannot see; the rehearsals run
        // in the sanitizer build, and the threads are checked suite by suite.
        [] { GTEST_SKIP() << "not under ThreadSanitizer"; }();
        return false;
    }
    if (!qEnvironmentVariableIsSet(kInsideVariable)) {
        rerunInOwnNetworkNamespace();
        return false;
    }
    const QString why = rig.start(morePreferences);
    if (!why.isEmpty())
        ADD_FAILURE() << why.toStdString();
    return why.isEmpty();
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
    const QString patched = QStringLiteral("('1,1,1,1,0\\n2,1,2,1,1\\n3,1,3,1,2\\n4,1,4,1,3\\n5,1,11,1,4\\n6,1,21,1,5\\n',)");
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
    ASSERT_TRUE(rig.keys(QStringLiteral("^Tessaline$"), {QStringLiteral("Return")})) << rig.windowTitles();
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
    if (rig.shows(QStringLiteral("^Tessaline$")))
        rig.keys(QStringLiteral("^Tessaline$"), {QStringLiteral("Return")});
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
