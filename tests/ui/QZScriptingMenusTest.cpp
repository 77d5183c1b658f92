// The Scripts menu of a real show window, and URLs handed from a second
// start of the real program to the first.
#include "ui/FreshLaunch.h"
#include "app/integration/QZURLHandOver.h"
#include "app/AppTestSupport.h"
#include "document/QZCueDocument.h"
#include "platform/CTUserDefaults.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/TessalineApplication.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

namespace tessaline::test {
namespace {

// Gives the submenu in the window's menu bar whose title matches, ignoring the & that marks a
// mnemonic, so "&Help" is found as "Help". text() returns a copy, so removing the & leaves the
// real title alone. Without a match the result is null, which callers assert on before use.
QMenu *menuTitled(QWidget &window, const QString &title)
{
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == title)
            return menu->menu();
    return nullptr;
}

// Plants a shell script in the user's script folder, triggers it through the menu, and reads back
// the file it wrote to see which show name it was given.
TEST(ScriptingMenus, AScriptFromTheMenuRunsForItsShow)
{
    clearLaunchState();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/tessaline/scripts/Mine");
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir out;
    const QString script = folder + QStringLiteral("/Hello");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only %1 is filled in here, with the temporary folder. The shell expands $TESSALINE_SHOW_NAME
    // when the script runs, so the file records what the program put in the environment.
    file.write(QStringLiteral("#!/bin/sh\necho \"$TESSALINE_SHOW_NAME\" > '%1/env'\n").arg(out.path()).toUtf8());
    file.close();
    // A newly written file has no execute bit, and a #! script needs one to be started directly.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    QStringList titles;
    QString showName;
    bool ran = false;
    // A zero timer fires once the event loop turns, so this body runs inside run() below. It hands
    // its findings out through the captured locals, which are checked after run() returns.
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        showName = tessaline.shows().showAt(0)->document().displayName();
        QMenu *scripts = menuTitled(*window, QStringLiteral("Scripts"));
        ASSERT_TRUE(scripts);
        // The menu is never popped up here, so the signal Qt sends before showing one is emitted
        // by hand, ahead of reading the actions.
        Q_EMIT scripts->aboutToShow();
        QAction *hello = nullptr;
        for (QAction *action : scripts->actions()) {
            titles << action->text();
            // value(0) gives null for an empty submenu, where first() would be invalid; the
            // assertion below then reports it.
            if (action->menu() && action->text() == QLatin1String("Mine"))
                hello = action->menu()->actions().value(0);
        }
        ASSERT_TRUE(hello);
        hello->trigger();
        // The script is a separate process, so its output file appears some time after trigger()
        // returns.
        ran = waitFor([&] { return QFile::exists(out.filePath(QStringLiteral("env"))); });
        window->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(ran);
    // Our example scripts come first, then the user's.
    EXPECT_TRUE(titles.contains(QStringLiteral("Show Info"))) << titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Mine")));
    QFile env(out.filePath(QStringLiteral("env")));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    // Also rules out an empty name, with which the comparison below could pass without proving
    // anything.
    EXPECT_TRUE(showName.startsWith(QStringLiteral("Untitled")));
    // trimmed() drops the newline that echo adds.
    EXPECT_EQ(QString::fromUtf8(env.readAll().trimmed()), showName);
    // The script lies outside the temporary folder, so nothing else here removes it.
    QFile::remove(script);
}

// The downloads folder of a fresh account may not exist yet: the Help menu's
// copy makes it (where the XDG user folders say it is), as the other copies do.
TEST(ScriptingMenus, TheTwoSceneDemoIsCopiedIntoADownloadsFolderThatDidNotExist)
{
    clearLaunchState();
    QTemporaryDir home;
    // The parent "new account" is missing too, so creating just the last folder would not be
    // enough.
    const QString downloads = home.filePath(QStringLiteral("new account/Downloads"));
    const QString dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/user-dirs.dirs");
    QFile dirsFile(dirs);
    ASSERT_TRUE(dirsFile.open(QIODevice::WriteOnly));
    dirsFile.write(QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(downloads).toUtf8());
    dirsFile.close();
    // Confirms that Qt reads the file just written, before anything is copied to the location it
    // names.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloads);
    ASSERT_FALSE(QFileInfo::exists(downloads));

    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    const auto alerts = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<AlertPresenter> previous;
    QTimer::singleShot(0, [&] {
        // The presenter is swapped once the loop is running, and the old one is kept to be put
        // back after run().
        previous = AlertPresenter::current();
        AlertPresenter::setCurrent(alerts);
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        QMenu *help = menuTitled(*window, QStringLiteral("Help"));
        ASSERT_TRUE(help);
        for (QAction *action : help->actions())
            if (action->text() == QLatin1String("Copy Two Scene Preset Demo to Downloads"))
                action->trigger();
        window->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    AlertPresenter::setCurrent(previous);
    // Left in place, this file would keep pointing later lookups at a temporary folder that is
    // gone.
    QFile::remove(dirs);
    EXPECT_TRUE(QFileInfo(downloads + QStringLiteral("/Two Scene Preset Demo.qzcues")).isFile());
    // Comparing the whole list means that a second alert, or a different one, fails the test as
    // well.
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Success!")});
}

// A show named on the command line opens before the scripts are scanned; its
// window still gets the Scripts menu once they are.
TEST(ScriptingMenus, AShowOpenedAtStartHasTheScriptsMenu)
{
    clearLaunchState();
    QTemporaryDir folder;
    const QString show = folder.filePath(QStringLiteral("opened.qzcues"));
    // The show is opened from a throwaway copy, so the shared test data stays untouched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/rich_show.qzcues"), show));

    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline"), show}));
    bool visible = false;
    QStringList titles;
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        QMenu *scripts = menuTitled(*window, QStringLiteral("Scripts"));
        ASSERT_TRUE(scripts);
        // Asks about the menu's title in the bar, not whether the menu is popped open. aboutToShow
        // is not emitted in this test, so the entries must already be there.
        visible = scripts->menuAction()->isVisible();
        for (QAction *action : scripts->actions())
            titles << action->text();
        window->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(titles.contains(QStringLiteral("Show Info"))) << titles.join(QLatin1Char(',')).toStdString();
}

// Runs the built program twice as real processes that share one environment, and so one socket
// name and one log.
TEST(ScriptingMenus, ASecondStartHandsItsURLToTheRunningConsoleAndEnds)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The process id keeps test runs going on at the same time off each other's socket.
    const QString socket = QStringLiteral("tessaline-urls-program-test-%1").arg(QCoreApplication::applicationPid());
    env.insert(QLatin1String(QZURLHandOver::kSocketNameVariable), socket);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {QStringLiteral("--safe-start")});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Listening once its socket answers.
    ASSERT_TRUE(waitFor([&] {
        // Each try uses a new socket and waits up to 100 ms; waitFor repeats it for up to 30
        // seconds while the first program starts.
        QLocalSocket probe;
        probe.connectToServer(socket);
        return probe.waitForConnected(100);
    }, 30000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("gopher://elsewhere")});
    // A second start that stayed open as a console of its own would run into this timeout.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);

    // Follows from XDG_DATA_HOME as set above.
    const QString logPath = home.path() + QStringLiteral("/data/tessaline/logs/tessaline.log");
    EXPECT_TRUE(waitFor([&] {
        // The file is reopened on every try, since it may not exist yet or may still lack the
        // line.
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("Unknown scheme: gopher");
    }, 20000));
    ::kill(pid_t(first.processId()), SIGTERM);
    // Checks only that the process ends after SIGTERM, not its exit code.
    EXPECT_TRUE(first.waitForFinished(20000));
}

} // namespace
} // namespace tessaline::test
