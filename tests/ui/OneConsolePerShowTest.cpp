// Who may change a show, whole-program: while a question of a show is open
// no door programs it; a show file is open in one console only (a second
// start naming it hands it over and ends); and what the operator must
// answer or read stays in front, with no window manager to raise it.
//
// Art-Net, OSC and the web go to fixed ports, so these run in a network
// namespace of their own, with a private X server and session bus.
#include "RehearsalRig.h"

#include "document/QZCueDocument.h"
#include "document/QZOperatorQuestions.h"
#include "platform/CTError.h"

namespace tessaline::test {
namespace {

constexpr quint16 kOSCPort = 18000;
constexpr quint16 kWebPort = 18080;

// An empty saved show.
bool writeEmptyShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    CTError error;
    return doc.saveDocumentAs(path, &error);
}

// A GET to the program's web door: the status and the body.
Reply webGet(const QString &pathAndQuery)
{
    const Reply reply = runTool(QStringLiteral("curl"),
                                {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                                 QStringLiteral("http://127.0.0.1:%1%2").arg(kWebPort).arg(pathAndQuery)});
    const qsizetype cut = reply.out.lastIndexOf(u'\n');
    if (reply.code != 0 || cut < 0)
        return {-1, {}, reply.err};
    return {reply.out.mid(cut + 1).toInt(), reply.out.left(cut), {}};
}

// While "Replace?" is open, a command from every door is refused with the
// one answer and changes nothing, while Hold still acts; the window's Cancel
// then leaves the cue as it was.
TEST(OneConsolePerShow, EveryDoorRefusesProgrammingWhileAQuestionOfTheShowIsOpen)
{
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig, QStringLiteral("live_osc_in_status=true\nosc_ip_address=127.0.0.1\nosc_port=%1\n"
                                                   "live_sharing_status=true\nnet_sharing_port=%2\n")
                                        .arg(kOSCPort)
                                        .arg(kWebPort)
                                        .toUtf8()))
        return;
    ASSERT_TRUE(rig.startProgram());
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code, 0);
    ASSERT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("1@50")}).code, 0);
    ASSERT_TRUE(waitFor([] { return webGet(QStringLiteral("/")).code == 200; }, kTimeoutMs)) << "the web door opens";

    const Reply asked = rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("record cue:1")});
    ASSERT_TRUE(asked.err.contains(QLatin1String(QZShowScripting::kOperatorQuestionError))) << asked.err.toStdString();
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("Tessaline$")).isEmpty()) << rig.windowTitles();
    EXPECT_FALSE(rig.windowTitled(QStringLiteral("^Untitled - Tessaline$")).isEmpty())
        << "the question names its show; " << rig.windowTitles();

    const QString refusal = QLatin1String(QZOperatorQuestions::kOpenMessage);
    const Reply web = webGet(QStringLiteral("/Untitled?cmdline=6%4060"));
    EXPECT_EQ(web.code, 400);
    EXPECT_EQ(web.out, refusal);
    EXPECT_EQ(webGet(QStringLiteral("/Untitled?cmdline=GO")).code, 400);
    const Reply dbus = rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("5@50")});
    EXPECT_TRUE(dbus.err.contains(QLatin1String(QZShowScripting::kQuestionOpenError))) << dbus.err.toStdString();
    EXPECT_TRUE(dbus.err.contains(refusal)) << dbus.err.toStdString();
    EXPECT_NE(rig.show(QStringLiteral("sortCues")).code, 0) << "an edit other than a command is held too";
    ASSERT_TRUE(rig.osc(kOSCPort, "/cmd1.tessaline/7@70", 1.0f));
    EXPECT_EQ(rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("HOLD")}).code, 0) << "Hold still acts";

    ASSERT_TRUE(rig.keys(QStringLiteral("Tessaline$"), {QStringLiteral("Escape")}));
    ASSERT_TRUE(rig.waitForWindowGone(QStringLiteral("Tessaline$")));
    for (const char *channel : {"5", "6", "7"})
        EXPECT_NEAR(rig.level(QStringLiteral("1"), QLatin1String(channel)), 0, 0.2) << "channel " << channel;
    EXPECT_NEAR(rig.level(QStringLiteral("1"), QStringLiteral("1")), 50, 0.3);
    const Reply answered = rig.show(QStringLiteral("doCommandFromScript"), {QStringLiteral("5@50")});
    EXPECT_EQ(answered.code, 0) << "answered, the doors act: " << answered.err.toStdString();
}

// A start naming a show the running console has open hands it over and
// ends: the show stays open once; one naming another show opens it there.
TEST(OneConsolePerShow, ASecondStartNamingAShowHandsItToTheRunningConsoleAndEnds)
{
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig))
        return;
    const QString a = rig.path(QStringLiteral("a.qzcues")), b = rig.path(QStringLiteral("b.qzcues"));
    ASSERT_TRUE(writeEmptyShow(a) && writeEmptyShow(b));
    ASSERT_TRUE(rig.startProgram({a}));
    std::unique_ptr<QProcess> first = rig.takeProgram();

    for (const QString &named : {a, b}) {
        ASSERT_TRUE(rig.startProgram({named}, false));
        ASSERT_TRUE(rig.program().waitForFinished(kTimeoutMs)) << "the second start ends";
        EXPECT_EQ(rig.program().exitCode(), 0);
    }
    rig.putProgramBack(std::move(first));
    ASSERT_TRUE(rig.running());
    EXPECT_TRUE(waitFor([&] { return rig.showNumber(2, QStringLiteral("exportCSVPatch")).code == 0; }, kTimeoutMs))
        << "b opened in the running console";
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("^b\\.qzcues")).isEmpty()) << rig.windowTitles();
    EXPECT_EQ(rig.windowsTitled(QStringLiteral("^a\\.qzcues")).size(), 1) << rig.windowTitles();
    EXPECT_NE(rig.showNumber(3, QStringLiteral("exportCSVPatch")).code, 0) << "a was not opened twice";
}

// A show named at launch that cannot be read leaves the untitled show the
// launch opens instead, and the alert saying why is in front of it.
TEST(OneConsolePerShow, TheAlertOfAShowThatCannotBeOpenedAtLaunchIsInFront)
{
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig))
        return;
    const QString damaged = rig.path(QStringLiteral("damaged.qzcues"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("<qzcues><cue number=") > 0);
    file.close();
    ASSERT_TRUE(rig.startProgram({damaged}));
    const QString alert = rig.waitForWindow(QStringLiteral("^Tessaline$"));
    ASSERT_FALSE(alert.isEmpty()) << rig.windowTitles();
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("^Untitled")).isEmpty()) << rig.windowTitles();
    // The visible windows bottom to top: the alert is above the show.
    EXPECT_TRUE(waitFor([&] {
        const QStringList stack = rig.windowsTitled(QStringLiteral(".*"));
        return stack.indexOf(alert) > stack.indexOf(rig.windowTitled(QStringLiteral("^Untitled")));
    }, 10000)) << rig.windowTitles();
}

// With no session bus to hand a show over, a console started on a show
// another console has open opens it read-only and says where it is held:
// its Save is refused and the file keeps the holder's bytes.
TEST(OneConsolePerShow, WithNoSessionBusAShowAnotherConsoleHoldsOpensReadOnlyAndSaysWhere)
{
    RehearsalRig rig;
    if (!startedInOwnNamespace(rig))
        return;
    const QString a = rig.path(QStringLiteral("a.qzcues"));
    ASSERT_TRUE(writeEmptyShow(a));
    ASSERT_TRUE(rig.startProgram({a}));
    const qint64 holder = rig.program().processId();
    std::unique_ptr<QProcess> first = rig.takeProgram();
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    ASSERT_TRUE(rig.startProgram({a}, false, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                               QStringLiteral("unix:path=%1").arg(rig.path(QStringLiteral("no-bus")))}}));
    const QString readOnly = QStringLiteral("^a\\.qzcues \\(read-only\\)");
    ASSERT_FALSE(rig.waitForWindow(readOnly).isEmpty()) << rig.windowTitles();
    const auto logSays = [&](const QString &text) {
        for (const QString &log : QDir(rig.path(QStringLiteral("data/tessaline/logs"))).entryList(QDir::Files)) {
            QFile read(rig.path(QStringLiteral("data/tessaline/logs/") + log));
            if (read.open(QIODevice::ReadOnly) && QString::fromUtf8(read.readAll()).contains(text))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return logSays(QStringLiteral("is open in another Tessaline (process %1 on").arg(holder)); },
                        kTimeoutMs))
        << "where the show is held is said";

    // What the second console says (it runs beside another, the show is
    // held) is read and put away; then its Save is refused in a window.
    ASSERT_FALSE(rig.waitForWindow(QStringLiteral("Tessaline$")).isEmpty()) << rig.windowTitles();
    ASSERT_TRUE(waitFor([&] {
        // The top one takes the keys.
        const QStringList alerts = rig.windowsTitled(QStringLiteral("Tessaline$"));
        const QString alert = alerts.isEmpty() ? QString() : alerts.last();
        if (!alert.isEmpty())
            rig.keysTo(alert, {QStringLiteral("Return")});
        return alert.isEmpty() && !rig.windowTitled(readOnly).isEmpty();
    }, kTimeoutMs)) << rig.windowTitles();
    ASSERT_TRUE(rig.keys(readOnly, {QStringLiteral("ctrl+s")}));
    EXPECT_FALSE(rig.waitForWindow(QStringLiteral("Tessaline$")).isEmpty()) << "the refusal is told; " << rig.windowTitles();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved) << "the read-only show wrote over the holder's file";
    file.close();
    EXPECT_TRUE(rig.stopProgram());
    rig.putProgramBack(std::move(first));
    ASSERT_TRUE(rig.running());

    // The holder ends uncleanly: its lock stays, naming a process that is
    // gone, and the relaunch opens the show to be saved, not read-only. A
    // clean stop then lets the file go.
    const QString lock = rig.path(QStringLiteral(".~lock.a.qzcues#"));
    EXPECT_TRUE(QFileInfo::exists(lock)) << "the read-only console's stop leaves the holder's lock";
    ::kill(pid_t(holder), SIGKILL);
    ASSERT_TRUE(rig.program().waitForFinished(kTimeoutMs));
    ASSERT_TRUE(QFileInfo::exists(lock));
    ASSERT_TRUE(rig.startProgram({a}));
    const QString relaunched = rig.waitForWindow(QStringLiteral("^a\\.qzcues"));
    ASSERT_FALSE(relaunched.isEmpty()) << rig.windowTitles();
    EXPECT_FALSE(rig.windowTitled(QStringLiteral("^a\\.qzcues")).contains(QLatin1String("read-only")))
        << rig.windowTitles();
    ASSERT_TRUE(rig.stopProgram());
    EXPECT_FALSE(QFileInfo::exists(lock)) << "a clean stop lets the file go";
}

} // namespace
} // namespace tessaline::test
