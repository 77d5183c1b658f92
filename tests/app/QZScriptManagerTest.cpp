// The script manager against real script files in a temporary folder, run as
// real child processes.
#include "app/scripting/QZScriptErrorAlert.h"
#include "app/scripting/QZScriptManager.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include "app/AppTestSupport.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Scripts are written into a temporary folder, and what the manager posts about them is collected
// in two lists: completed takes the output of runs that succeeded, errors the text of those that
// failed. Tests wait for these lists to fill, since runs finish in the background.
class ScriptManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The defaults are shared by the whole process. A path remembered by an earlier test would
        // add its own entry to the menus compared here.
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(QZScriptManager::kLastScriptPathKey));
        CTNotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(QZScriptManager::kScriptCompleteNotification), nullptr,
            [this](const CTNotification &n) { completed << *n.payloadAs<QString>(); });
        CTNotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(QZScriptManager::kScriptErrorNotification), nullptr,
            [this](const CTNotification &n) { errors << *n.payloadAs<QString>(); });
    }
    // Both observers capture this, so one left registered would write into a fixture that is
    // already destroyed.
    void TearDown() override { CTNotificationCenter::defaultCenter().removeObserver(this); }

    // A shell script at the relative path; executable unless told otherwise.
    QString script(const QString &relative, const QString &body, bool executable = true)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Opening for writing truncates, so a test may write the same script again, as the hung
        // script test does with Next in each round.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir folder;
    QStringList completed;
    QStringList errors;
};

// Flattens a menu into text so that a whole layout fits in one comparison: a separator becomes
// "-", and a submenu Cues holding A and B becomes "Cues(A,B)".
QStringList titles(const std::vector<QZScriptMenuItem> &items)
{
    QStringList out;
    for (const QZScriptMenuItem &item : items) {
        QString title = item.title;
        if (item.kind == QZScriptMenuItem::Kind::Separator)
            title = QStringLiteral("-");
        if (!item.children.empty())
            title += QLatin1Char('(') + titles(item.children).join(QLatin1Char(',')) + QLatin1Char(')');
        out << title;
    }
    return out;
}

TEST_F(ScriptManager, MenuFollowsTheFolderLayout)
{
    script(QStringLiteral("Show.sh"), QStringLiteral("true"));
    script(QStringLiteral("Cues/B"), QStringLiteral("true"));
    script(QStringLiteral("Cues/A.py"), QStringLiteral("true"));
    script(QStringLiteral("Cues/notes.txt"), QStringLiteral("true"), false);
    script(QStringLiteral("qzhelpers/Helper"), QStringLiteral("true"));
    script(QStringLiteral(".hidden/Secret"), QStringLiteral("true"));
    // Folders with nothing to run (the user's folder made at launch) show no submenu.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("tessaline")));
    script(QStringLiteral("Notes/readme"), QStringLiteral("true"), false);

    QZScriptManager manager({folder.path()});
    EXPECT_TRUE(manager.hasScriptMenu());
    // B was written before A, yet the menu lists A first, and A.py appears without its extension.
    // The qzhelpers folder, the hidden folder, files that are not executable and folders left with
    // nothing to run do not appear.
    EXPECT_EQ(titles(manager.menuItems()), QStringList({QStringLiteral("Cues(A,B)"), QStringLiteral("Show")}));
    EXPECT_EQ(manager.pathForScriptWithTitle(QStringLiteral("A")), folder.filePath(QStringLiteral("Cues/A.py")));
    // A script kept out of the menu cannot be reached by its title either; the lookup answers with
    // a null string.
    EXPECT_TRUE(manager.pathForScriptWithTitle(QStringLiteral("Helper")).isNull());
    EXPECT_TRUE(manager.pathForScriptWithTitle(QStringLiteral("notes")).isNull());
}

TEST_F(ScriptManager, LaterFolderReplacesTheTitlesPathAndNoScriptsRemovesTheMenu)
{
    QTemporaryDir user;
    script(QStringLiteral("Show"), QStringLiteral("true"));
    const QString userShow = user.filePath(QStringLiteral("Show"));
    // QFile::copy() takes the permissions along, so the copy is executable and counts as a script.
    QFile::copy(folder.filePath(QStringLiteral("Show")), userShow);
    QZScriptManager manager({folder.path(), user.path()});
    EXPECT_EQ(manager.pathForScriptWithTitle(QStringLiteral("Show")), userShow);
    // The menu keeps both entries of the same title. Only the lookup by title prefers the later
    // folder.
    EXPECT_EQ(titles(manager.menuItems()), QStringList({QStringLiteral("Show"), QStringLiteral("Show")}));

    QTemporaryDir empty;
    EXPECT_FALSE(QZScriptManager({empty.path()}).hasScriptMenu());
}

TEST_F(ScriptManager, RunsInRequestOrderWithTheShowInTheEnvironment)
{
    const QString out = folder.filePath(QStringLiteral("out.txt"));
    // A sleeps before it writes. If both ran at once, B would reach the file first, so the order
    // of lines in it proves that runs are queued. Only done-a goes to standard output, as the rest
    // is redirected to the file.
    const QString a = script(QStringLiteral("Cues/A"),
                             QStringLiteral("sleep 0.2; echo \"A $TESSALINE_SHOW_PATH|$TESSALINE_SHOW_NAME\" >> '%1'; echo done-a").arg(out));
    const QString b = script(QStringLiteral("Cues/B"), QStringLiteral("echo B >> '%1'").arg(out));
    QZScriptManager manager({folder.path()});
    // The provider supplies the path and name that the script sees as environment variables.
    manager.setShowProvider([] { return QZScriptShow{QStringLiteral("/shows/Gala.qzcues"), QStringLiteral("Gala")}; });

    manager.runScriptWithPathRemember(a, false);
    manager.runScriptWithPathRemember(b, false);
    // The main thread is free while A sleeps.
    EXPECT_TRUE(waitFor([&] { return manager.isRunning(); }));
    EXPECT_TRUE(waitFor([&] { return completed.size() == 2; }));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("A /shows/Gala.qzcues|Gala\nB\n"));
    // The payload is the script's standard output without the newline that echo adds.
    EXPECT_EQ(completed.front(), QStringLiteral("done-a"));
}

TEST_F(ScriptManager, LastScriptIsRememberedAndOffered)
{
    const QString show = script(QStringLiteral("Show"), QStringLiteral("true"));
    QZScriptManager manager({folder.path()});
    // True asks for the path to be remembered, which is what puts the separator and Run Show into
    // the menu after a reload.
    manager.runScriptWithPathRemember(show, true);
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }));
    EXPECT_EQ(CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(QZScriptManager::kLastScriptPathKey)), show);
    manager.reloadScripts();
    EXPECT_EQ(titles(manager.menuItems()), QStringList({QStringLiteral("Show"), QStringLiteral("-"), QStringLiteral("Run Show")}));
    // While scripts are locked a reload keeps the menu as it was. The file is deleted first, so a
    // reload that did rescan would lose Show and not return three items.
    manager.setLockScripts(true);
    QFile::remove(show);
    manager.reloadScripts();
    EXPECT_EQ(manager.menuItems().size(), 3u);
}

TEST_F(ScriptManager, FailingScriptPostsTheErrorAndAlerts)
{
    auto alerts = std::make_shared<ScriptedAlerts>();
    // The presenter is global, so it is replaced before anything can raise an alert and reset at
    // the end of the test.
    AlertPresenter::setCurrent(alerts);
    QZScriptErrorAlert errorAlert;
    // With a non-zero exit code the run counts as failed, and its standard error, trimmed, becomes
    // the text of the error.
    const QString bad = script(QStringLiteral("Bad"), QStringLiteral("echo 'no such cue' >&2; exit 3"));
    QZScriptManager manager({folder.path()});
    manager.runScriptWithPath(bad);
    manager.runScriptWithPath(folder.filePath(QStringLiteral("missing")));
    ASSERT_TRUE(waitFor([&] { return !alerts->asked.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("no such cue")});
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Script Error")});
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_FALSE(errorAlert.isOpen());
    AlertPresenter::setCurrent(nullptr);
}

TEST_F(ScriptManager, NonExecutableFileIsAnError)
{
    // The file exists but lacks the executable bit, so the process cannot be started at all and
    // the error text is the manager's own.
    const QString plain = script(QStringLiteral("Plain"), QStringLiteral("true"), false);
    QZScriptManager manager({folder.path()});
    manager.runScriptWithPath(plain);
    ASSERT_TRUE(waitFor([&] { return errors.size() == 1; }));
    EXPECT_TRUE(errors.front().contains(QStringLiteral("could not start")));
    // A failed start must not leave the manager marked as running, or later runs would wait for a
    // script that never began.
    EXPECT_FALSE(manager.isRunning());
}

// /proc says whether a process still runs (a zombie has ended).
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain some, hence the search for the last one. In "42 (sleep) S 1" the bracket is at 9 and
    // the state at 11. Without a bracket the result is -1 + 2 = 1, which the check below rejects.
    const int state = line.lastIndexOf(')') + 2;
    return state > 1 && state < line.size() && line[state] != 'Z';
}

// A script that hangs holds up the queue only until a run waits for it past
// the limit: then it and what it started are stopped (killed when it ignores
// SIGTERM), the error is posted and the waiting runs go on.
TEST_F(ScriptManager, HungScriptIsStoppedWhenOthersWaitPastTheLimit)
{
    // Stubborn ignores SIGTERM, and a signal ignored by the shell is also ignored by the sleep it
    // starts. Stopping that pair takes a kill.
    const struct
    {
        const char *name;
        const char *prologue;
    } cases[] = {{"Hang", ""}, {"Stubborn", "trap '' TERM; "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        completed.clear();
        errors.clear();
        const QString pidFile = folder.filePath(QStringLiteral("pid"));
        // Removed so that the wait below cannot pick up the process id of the previous round.
        QFile::remove(pidFile);
        // The script writes down the id of the sleep it started and then waits for it. This makes
        // it possible to check that the child is stopped too, not just the shell.
        const QString hang = script(QLatin1String(c.name), QLatin1String(c.prologue)
                                                              + QStringLiteral("sleep 30 & echo $! > '%1'; wait").arg(pidFile));
        const QString next = script(QStringLiteral("Next"), QStringLiteral("echo next"));
        // The clock moves only when the test moves it, so the limit is reached without real
        // waiting. The manager reads it by reference, so it is declared first and outlives the
        // manager.
        std::chrono::steady_clock::time_point now{};
        QZScriptManager manager({folder.path()});
        manager.setClock([&] { return now; });

        manager.runScriptWithPath(hang);
        // The shell creates the file before echo writes to it, so its size is awaited and not its
        // mere existence.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(pidFile).size() > 0; }));
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        ASSERT_TRUE(processRuns(child));

        // Short of the limit a further run waits its turn.
        now += QZScriptManager::kHungAfter - std::chrono::seconds(1);
        manager.runScriptWithPath(next);
        // Here the wait is meant to run out: nothing may finish or fail yet. Next is the one
        // queued run, as the script already running is not counted.
        EXPECT_FALSE(waitFor([&] { return !completed.isEmpty() || !errors.isEmpty(); }, 300));
        EXPECT_EQ(manager.queuedRuns(), 1);

        // The clock now stands exactly at the limit since Hang started, while the first Next has
        // been queued for only one second of it. The limit is thus measured from the start of the
        // running script, and reaching it is enough.
        now += std::chrono::seconds(1);
        manager.runScriptWithPath(next);
        // Both requests for Next are carried out, the one that waited and the one that triggered
        // the stop. Only the hung script yields an error.
        EXPECT_TRUE(waitFor([&] { return completed.size() == 2; }));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QStringLiteral("was stopped")));
        EXPECT_EQ(completed, QStringList({QStringLiteral("next"), QStringLiteral("next")}));
        // The child may take a moment to disappear after the signal, so its end is waited for.
        EXPECT_TRUE(waitFor([&] { return !processRuns(child); }));
    }
}

// A run that waits behind a hung script is held no longer than the limit,
// though nothing more is asked for meanwhile.
TEST_F(ScriptManager, ARunWaitingPastTheLimitStopsTheHungScriptByItself)
{
    // This script prints something before it hangs. The comparison of completed below shows that
    // the output of a stopped run is not reported as a completion.
    const QString hang = script(QStringLiteral("Hang"), QStringLiteral("echo started; sleep 30"));
    const QString next = script(QStringLiteral("Next"), QStringLiteral("echo next"));
    std::chrono::steady_clock::time_point now{};
    QZScriptManager manager({folder.path()});
    manager.setClock([&] { return now; });
    manager.runScriptWithPath(hang);
    // Hang has to be running before the clock moves. Were its start taken from the later time,
    // only one second would pass and the limit would not be reached.
    ASSERT_TRUE(waitFor([&] { return manager.isRunning(); }));
    now += QZScriptManager::kHungAfter - std::chrono::milliseconds(500);
    // Next is queued with half a second left, and the clock is then moved to half a second past
    // the limit. No further call asks the manager for a run, so it has to notice the overrun on
    // its own.
    manager.runScriptWithPath(next);
    now += std::chrono::seconds(1); // the limit passes while Next waits
    EXPECT_TRUE(waitFor([&] { return completed == QStringList{QStringLiteral("next")}; })) << errors.join(u'|').toStdString();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("was stopped")));
}

} // namespace
