#pragma once

// The program run whole, as an operator and a show-control peer meet it: a
// private X server and session bus, a home of its own, an Art-Net listener
// on 127.0.0.1:6454 as the judge of the stage, D-Bus calls, OSC datagrams and
// keys typed into its windows. Art-Net goes to the fixed port, so a test that
// uses the rig runs again in a network namespace of its own.
#include "app/scripting/QZCueScripting.h"
#include "app/scripting/QZShowScripting.h"
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace tessaline::test {

using namespace std::chrono_literals;

inline constexpr char kInsideVariable[] = "TESSALINE_REHEARSAL_INSIDE";
inline constexpr int kTimeoutMs = 60000;
inline constexpr int kToolTimeoutMs = 10000;

// Levels by DMX slot (from 1).
using Wire = std::map<int, int>;

struct Reply {
    int code = -1;
    QString out;
    QString err;
};

inline Reply runTool(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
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
        QDBusConnection::disconnectFromBus(busConnectionName());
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

    // Starts the program with the arguments and waits until show 1 answers on
    // the bus; extraEnvironment is set over the rig's own.
    bool startProgram(const QStringList &arguments = {}, bool waitForShow = true,
                      const std::map<QString, QString> &extraEnvironment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Last, so that a start may differ in any of the above (no session bus).
        for (const auto &[name, value] : extraEnvironment)
            env.insert(name, value);
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_home.path());
        m_program->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
        m_program->setArguments(arguments);
        m_program->setProcessChannelMode(m_errorFile.isEmpty() ? QProcess::ForwardedChannels
                                                               : QProcess::ForwardedOutputChannel);
        if (!m_errorFile.isEmpty())
            m_program->setStandardErrorFile(m_errorFile);
        m_program->start();
        return m_program->waitForStarted(kTimeoutMs) && (!waitForShow || waitForBus());
    }

    bool waitForBus()
    {
        Reply last;
        const bool answered = waitUntil([&] {
            last = show(QStringLiteral("exportCSVPatch"));
            return last.code == 0 || !running();
        });
        if (!answered || !running())
            std::cerr << "show 1 did not answer on the bus: "
                      << (running() ? last.err.toStdString() : "the program ended") << '\n';
        return answered && running();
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
        const QStringList ids = windowsTitled(pattern);
        return ids.isEmpty() ? QString() : ids.first();
    }

    // The ids of the visible windows whose titles match the pattern.
    QStringList windowsTitled(const QString &pattern)
    {
        const QRegularExpression title(pattern);
        QStringList found;
        const Reply ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral(".*")});
        for (const QString &id : ids.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (title.match(xdotool({QStringLiteral("getwindowname"), id}).out).hasMatch())
                found << id;
        return found;
    }

    // Types keys into the window of that id.
    bool keysTo(const QString &window, const QStringList &keyNames)
    {
        if (xdotool({QStringLiteral("windowfocus"), window}).code != 0)
            return false;
        for (const QString &key : keyNames)
            if (xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}).code != 0)
                return false;
        return true;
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
        return showNumber(1, method, arguments);
    }
    // The same of show N (numbered as the program opened them).
    Reply showNumber(int number, const QString &method, const QStringList &arguments = {})
    {
        return call(QStringLiteral("/shows/%1").arg(number), QLatin1String(QZShowScripting::kInterfaceName), method,
                    arguments);
    }

    // The running program, taken out of the rig so that another one can be
    // started beside it on the same home; put back to be driven again.
    std::unique_ptr<QProcess> takeProgram() { return std::move(m_program); }
    void putProgramBack(std::unique_ptr<QProcess> program) { m_program = std::move(program); }

    // Calls a method of show 1 that acts (a GO) until it answers success,
    // once per try: a try that succeeded is never repeated. Every refusal is
    // told to the log with its reason. Answers the last reply.
    Reply callUntilTaken(const QString &method, const char *when)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        Reply reply;
        while (true) {
            reply = show(method);
            if (reply.code == 0 || deadline.hasExpired())
                return reply;
            std::cerr << when << ": " << method.toStdString() << " refused: " << reply.err.toStdString() << '\n';
            // A refused GO is pressed again as an operator would, a moment later.
            QThread::msleep(100);
        }
    }

    // The level of "channel" or "channel.subindex" in a cue of show 1 (or
    // of show N), -1 when it cannot be read.
    double level(const QString &cue, const QString &channel, int show = 1)
    {
        const Reply reply = call(QStringLiteral("/shows/%1/cues/").arg(show) + QZCueScripting::pathElementForNumber(cue),
                                 QLatin1String(QZCueScripting::kInterfaceName), QStringLiteral("getLevelByScript"),
                                 {channel});
        bool ok = false;
        const double value = reply.out.toDouble(&ok);
        return reply.code == 0 && ok ? value : -1;
    }

    // Types keys into the window of that title (xdotool's key names).
    bool keys(const QString &windowTitle, const QStringList &keyNames)
    {
        const QString window = waitForWindow(windowTitle);
        return !window.isEmpty() && keysTo(window, keyNames);
    }

    // Types a name into a file dialog's name field. The field is taken by its
    // shortcut and its text selected first: a dialog that has only just
    // mapped may still hold focus in its file list, where the letters would
    // search the list and leave the proposed name in place.
    bool type(const QString &windowTitle, const QString &text)
    {
        const QString window = waitForWindow(windowTitle);
        return !window.isEmpty() && keysTo(window, {QStringLiteral("alt+n"), QStringLiteral("ctrl+a")})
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
        if (id.isEmpty())
            std::cerr << "no window titled \"" << title.toStdString() << "\"; " << windowTitles() << std::endl;
        return id;
    }

    // True once no window of that title (a pattern) shows: an answer typed
    // into a question is taken when its window goes, and only then may the
    // next call over the bus expect the question to be over.
    bool waitForWindowGone(const QString &title)
    {
        return waitUntil([&] { return !running() || windowTitled(title).isEmpty(); }) && running();
    }

    // Forgets the packets that arrived so far: what is read next went out
    // after this (a GO's packets are told from the ones before it).
    void drainWire()
    {
        std::array<char, 1024> packet{};
        while (m_wire.receive(packet.data(), packet.size(), 0ms, nullptr) > 0) {
        }
    }

    // Reads the packets as they arrive (those since the last read first):
    // true at the first that carries the levels at those slots, false when
    // none did within the time.
    bool waitForWire(const Wire &levels, int timeoutMs = kTimeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        std::array<char, 1024> packet{};
        while (!deadline.hasExpired()) {
            const auto wait = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
            const qint64 n = m_wire.receive(packet.data(), packet.size(), wait, nullptr);
            if (n <= 0)
                continue;
            bool all = true;
            for (const auto &[slot, value] : levels)
                all = all && artDmxSlot(packet.data(), n, slot) == value;
            if (all)
                return true;
        }
        return false;
    }

    // The next ArtDmx packet's first slots (slot 1 first), empty when none
    // came within the time.
    std::vector<int> nextFrame(int timeoutMs, int slots = 8)
    {
        QDeadlineTimer deadline(timeoutMs);
        std::array<char, 1024> packet{};
        while (!deadline.hasExpired()) {
            const auto wait = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
            const qint64 n = m_wire.receive(packet.data(), packet.size(), wait, nullptr);
            if (!artDmxSlot(packet.data(), n, slots))
                continue;
            std::vector<int> levels;
            for (int slot = 1; slot <= slots; ++slot)
                levels.push_back(*artDmxSlot(packet.data(), n, slot));
            return levels;
        }
        return {};
    }

    // An OSC message with one float argument to the program on 127.0.0.1.
    bool osc(quint16 port, const QByteArray &address, float value)
    {
        if (!m_oscOut.isOpen() && m_oscOut.open() != 0)
            return false;
        QByteArray message = address;
        message.append(char(0));
        while (message.size() % 4)
            message.append(char(0));
        message.append(",f\0\0", 4);
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8)
            message.append(char((bits >> shift) & 0xff));
        return m_oscOut.sendTo(message.constData(), std::size_t(message.size()), UdpSocket::ipv4(127, 0, 0, 1), port)
               == 0;
    }

    // The program's standard error goes to that file from its next start.
    void setErrorFile(const QString &path) { m_errorFile = path; }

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

    // A blocking call on the rig's bus, as any show-control peer makes it:
    // the answer's values as text, one a line, or the error's name and text.
    Reply call(const QString &path, const QString &interface, const QString &method,
               const QStringList &arguments)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, busConnectionName());
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                                              interface, method);
        for (const QString &argument : arguments)
            message << argument;
        const QDBusMessage answer = bus.call(message, QDBus::Block, kTimeoutMs);
        if (answer.type() != QDBusMessage::ReplyMessage)
            return {1, {}, answer.errorName() + QStringLiteral(": ") + answer.errorMessage()};
        QStringList values;
        for (const QVariant &value : answer.arguments())
            values << value.toString();
        return {0, values.join(QLatin1Char('\n')), {}};
    }

    QString busConnectionName() const
    {
        return QStringLiteral("rehearsal-%1").arg(quintptr(this), 0, 16);
    }

    Reply xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        // One call is given a short while: a call that stalls is told and
        // ended, and the waits that search for a window try again, so only
        // a display that stays stuck fails the test.
        if (!tool.waitForFinished(kToolTimeoutMs)) {
            std::cerr << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString() << " did not finish\n";
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), {}};
    }

    QTemporaryDir m_home;
    UdpSocket m_wire;
    UdpSocket m_oscOut;
    QString m_errorFile;
    QProcess m_x;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_program;
};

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
inline void rerunInOwnNetworkNamespace()
{
    const Reply probe = runTool(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("ip"),
                                                           QStringLiteral("link"), QStringLiteral("set"),
                                                           QStringLiteral("lo"), QStringLiteral("up")});
    if (probe.code != 0)
        GTEST_SKIP() << "no user and network namespace here: " << probe.err.toStdString();
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kInsideVariable), QStringLiteral("1"));
    inside.setProcessEnvironment(env);
    inside.start(QStringLiteral("unshare"),
                 {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("ip link set lo up && exec \"$0\" \"$1\""),
                  QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), filter});
    ASSERT_TRUE(inside.waitForFinished(-1));
    EXPECT_EQ(inside.exitCode(), 0) << "the run inside failed (its output is above)";
}

// Whether the running test goes on here with its rig started: false when
// it cannot run in this build, or when it ran again in a namespace of its
// own, whose result is then this one's.
[[nodiscard]] inline bool startedInOwnNamespace(RehearsalRig &rig, const QByteArray &morePreferences = {})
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

} // namespace tessaline::test
