#include "ui/FreshLaunch.h"
#include "app/TessalineAppDelegate.h"
#include "document/QZCueDocument.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveStateKeeper.h"
#include "foundation/QZApplicationSupport.h"
#include "playback/QZLiveStateRecord.h"
#include "app/QZDMXOutputSwitches.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/TessalineApplication.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZTableWindows.h"

#include "common/WaitFor.h"
#include "cues/QZCueList.h"
#include "platform/CTError.h"
#include "platform/UdpSocket.h"
#include "remote/OscDump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

#include <csignal>

namespace tessaline::test {
namespace {

// The whole program in this process: it starts, shows a show window, and
// closing that window quits through the ordered steps.
TEST(Application, StartsWithAShowWindowAndClosingItQuits)
{
    clearLaunchState();
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    bool sawWindow = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(tessaline.shows().numberOfOpenDocuments(), 1);
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        sawWindow = QTest::qWaitForWindowExposed(window) && window->commandField()->isVisible();
        if (const QString shot = qEnvironmentVariable("TESSALINE_SCREENSHOT"); !shot.isEmpty()) {
            // The picture shows levels typed in the window.
            QTest::keyClicks(window->commandField(), QStringLiteral("1>10@50"));
            QTest::keyClick(window->commandField(), Qt::Key_Return);
            QTest::keyClicks(window->commandField(), QStringLiteral("15>18@75"));
            QTest::keyClick(window->commandField(), Qt::Key_Return);
            QTest::keyClicks(window->commandField(), QStringLiteral("21>24"));
            tessaline.shows().showAt(0)->updateCueDisplay();
            window->grab().save(shot);
            // The typed levels are only for the picture: closing asks nothing.
            tessaline.shows().showAt(0)->document().updateChangeCount(CTDocument::ChangeKind::Cleared);
        }
        window->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(tessaline.shows().numberOfOpenDocuments(), 0);
    EXPECT_EQ(QZFadeBufferManager::sharedFadeBufferManager(), nullptr) << "the output engine was released";
    // The quit remembered the live states.
    EXPECT_TRUE(CTUserDefaults::standardUserDefaults().objectForKey(QStringLiteral("live_ethernet_status")).isValid());
}

// The live state a crashed session left that cannot be put back is said in
// the show window itself (not only in the log): the stage was not put back
// and the output waits for the operator. The word goes once the operator
// sets a level in the window.
TEST(Application, ARefusedLiveStateIsSaidInTheShowWindowUntilTheOperatorActs)
{
    clearLaunchState();
    QTemporaryDir folder;
    const QString show = folder.filePath(QStringLiteral("refused.qzcues"));
    {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error)) << error.description().toStdString();
    }
    const QString record = QZLiveStateKeeper::recordPathForShow(show);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    {
        QFile damaged(record);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("<tessaline_live_state><master>");
    }
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline"), show}));
    QString said, afterActing;
    bool shownAtLaunch = false, shownAfterActing = true;
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        shownAtLaunch = QTest::qWaitForWindowExposed(window) && window->stageNotice()->isVisible();
        said = window->stageNotice()->text();
        // Read whole: the wrapped text is given the height it needs.
        QLabel *notice = window->stageNotice();
        for (const QSize size : {QSize(1366, 768), QSize(700, 600)}) {
            window->resize(size);
            QCoreApplication::processEvents();
            shownAtLaunch = shownAtLaunch && notice->height() >= notice->heightForWidth(notice->width());
        }
        QTest::keyClicks(window->commandField(), QStringLiteral("1@50"));
        QTest::keyClick(window->commandField(), Qt::Key_Return);
        shownAfterActing = window->stageNotice()->isVisible();
        tessaline.shows().showAt(0)->document().updateChangeCount(CTDocument::ChangeKind::Cleared);
        window->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(shownAtLaunch);
    EXPECT_TRUE(said.contains(QStringLiteral("not put back")) && said.contains(QStringLiteral("not a complete record"))
                && said.contains(QStringLiteral("Output waits for you")))
        << said.toStdString();
    EXPECT_FALSE(shownAfterActing) << "the stage is the operator's once they act";
}

// A show brought back after a crash is in the mode it was in (Live), not
// the one its file was saved in, and unchanged. A record refused (left days
// ago) brings the show back without its stage, and the log says so rather
// than that it came back with it.
TEST(Application, AShowBackAfterACrashIsInItsModeAndARefusedStageIsNotSaidToBeBack)
{
    QTemporaryDir folder;
    const QString show = folder.filePath(QStringLiteral("modes.qzcues"));
    {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setMasterDisplayMode(0);
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error)) << error.description().toStdString();
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const qint64 written : {now, now - 3LL * 24 * 3600 * 1000}) {
        const bool fresh = written == now;
        SCOPED_TRACE(fresh ? "a record of now" : "a record of days ago");
        clearLaunchState();
        QZLiveStateRecord record;
        record.show = show;
        record.key = QZCueDocument::showPathKey(show);
        record.writtenMs = written;
        record.levels = {0, 0, 40};
        record.mode = 4;
        const QString path = QZLiveStateKeeper::recordPathForShow(show);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(record.bytes());
        }
        TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
        bool live = false, edited = true;
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(tessaline.shows().numberOfOpenDocuments(), 1);
            QZCueDocument &document = tessaline.shows().showAt(0)->document();
            QCoreApplication::processEvents();
            live = document.liveMode();
            edited = document.isDocumentEdited();
            document.updateChangeCount(CTDocument::ChangeKind::Cleared);
            tessaline.shows().showAt(0)->mainWindow()->close();
        });
        EXPECT_EQ(tessaline.run(), 0);
        QFile logFile(QDir(QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("logs/tessaline.log")));
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(logFile.readAll());
        if (fresh) {
            EXPECT_TRUE(live) << "back in Live";
            EXPECT_FALSE(edited);
            EXPECT_TRUE(log.contains(QStringLiteral("1 show(s) of the last session came back with their stage.")));
        } else {
            EXPECT_FALSE(live) << "a refused record sets no mode";
            EXPECT_FALSE(log.contains(QStringLiteral("came back with their stage"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("1 show(s) of the last session came back without their stage.")))
                << log.toStdString();
        }
    }
}

// A quit from outside (SIGTERM, the session ending) asks nothing, even with
// unsaved changes: a question nobody can answer would hang the shut-down.
TEST(Application, AQuitFromOutsideNeverWaitsOnTheUnsavedChangesQuestion)
{
    clearLaunchState();
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    bool edited = false;
    QString asked;
    // Any question that opens is noted and answered, so a fault fails the test instead of hanging it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            asked = modal->windowTitle();
            modal->close();
            QCoreApplication::exit(1);
        }
    });
    watcher.start(50);
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        QTest::keyClicks(window->commandField(), QStringLiteral("1@50"));
        QTest::keyClick(window->commandField(), Qt::Key_Return);
        QTimer::singleShot(0, [&] {
            edited = tessaline.shows().showAt(0)->document().isDocumentEdited();
            tessaline.delegate().terminate();
        });
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(edited);
    EXPECT_EQ(asked, QString());
}

// The show file keeps the notes window's top as its distance from the top
// of the main screen's visible area (the frame mirrored against that
// area's height): the program reads the real screen for it, both ways.
TEST(Application, TheNotesWindowIsKeptAgainstTheMainScreensHeight)
{
    clearLaunchState();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Notes.qzcues"));
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(visible.height(), 400);
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    tessaline.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tessaline.shows().numberOfOpenDocuments() == 1; }));
    QZShowWindowController *show = tessaline.shows().showAt(0);
    QWidget *notes = QZTableWindows::openNotes(*show).window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes));
    QCoreApplication::processEvents(); // the placement that comes with opening passes
    notes->setGeometry(QRect(visible.left() + 40, visible.top() + 100, 600, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return show->document().isDocumentEdited(); })) << "the move is kept";
    CTError error;
    ASSERT_TRUE(show->saveDocumentAs(path, &error)) << error.description().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    EXPECT_NE(saved.indexOf("<frame_y>100.000000</frame_y>"), -1) << saved.toStdString();
    EXPECT_NE(saved.indexOf("<frame_h>300.000000</frame_h>"), -1);

    // A file that keeps the window 60 below the top opens it there.
    QByteArray moved = saved;
    moved.replace("<frame_y>100.000000</frame_y>", "<frame_y>60.000000</frame_y>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(moved);
    file.close();
    tessaline.shows().closeAllDocuments();
    ASSERT_TRUE(tessaline.shows().openDocumentAtPath(path, &error)) << error.description().toStdString();
    show = tessaline.shows().showAt(0);
    ASSERT_TRUE(show);
    QWidget *reopened = show->auxWindowIfMade(QStringLiteral("Notes"));
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened));
    // (The window may be wider than asked: it keeps the width its buttons need.)
    EXPECT_EQ(reopened->geometry().topLeft(), QPoint(visible.left() + 40, visible.top() + 60));
    EXPECT_EQ(reopened->geometry().height(), 300);
    EXPECT_FALSE(show->document().isDocumentEdited());
}

QAction *menuAction(QWidget &window, const QString &menuTitle, const QString &actionTitle)
{
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        if (menu->text().remove(QLatin1Char('&')) == menuTitle)
            for (QAction *action : menu->menu()->actions())
                if (action->text().remove(QLatin1Char('&')) == actionTitle)
                    return action;
    return nullptr;
}

TEST(Application, TheLiveMenuSwitchesNetworkDMXAndQuitEndsTheProgram)
{
    clearLaunchState();
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    bool switchedOn = false, shownChecked = false, buttonOn = false, answeredInTheWindow = false;
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *window = tessaline.shows().showAt(0)->mainWindow();
        QAction *button = nullptr;
        for (QAction *action : window->findChild<QToolBar *>()->actions())
            if (action->text() == QStringLiteral("Network DMX"))
                button = action;
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isChecked());
        QAction *network = menuAction(*window, QStringLiteral("Live"), QStringLiteral("Network DMX"));
        QAction *quit = menuAction(*window, QStringLiteral("File"), QStringLiteral("Quit"));
        ASSERT_TRUE(network && quit);
        network->trigger();
        switchedOn = tessaline.delegate().dmxOutputs().ethernetEnabled();
        // A fresh install sends neither Art-Net nor sACN: the switch says so
        // where the operator looks, in the command field.
        answeredInTheWindow = window->commandStatus()->isVisible()
                              && window->commandStatus()->text()
                                     == QLatin1String(QZDMXOutputSwitches::kNoNetworkOutputMessage)
                              && window->commandField()->geometry().contains(
                                  window->commandStatus()->geometry().translated(window->commandField()->pos()));
        QMetaObject::invokeMethod(qobject_cast<QMenu *>(network->parent()), "aboutToShow");
        shownChecked = network->isChecked();
        // The toolbar follows the switch's notification.
        buttonOn = waitFor([&] { return button->isChecked() && button->objectName() == QStringLiteral("EthDMX_onTemplate"); });
        quit->trigger();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_TRUE(switchedOn);
    EXPECT_TRUE(answeredInTheWindow);
    EXPECT_TRUE(shownChecked);
    EXPECT_TRUE(buttonOn);
    EXPECT_FALSE(tessaline.delegate().dmxOutputs().ethernetEnabled()) << "quit closes the network interfaces";
    EXPECT_TRUE(CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("live_ethernet_status")));
}

// The real program as a service manager or a terminal runs it.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Number texts must not follow the user's locale.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        program.setProcessEnvironment(env);
        program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    QString logText() const
    {
        QFile log(home.path() + QStringLiteral("/data/tessaline/logs/tessaline.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    QString settingsText() const
    {
        QFile conf(home.path() + QStringLiteral("/config/brennholtworkshops/Tessaline.conf"));
        return conf.open(QIODevice::ReadOnly) ? QString::fromUtf8(conf.readAll()) : QString();
    }
    bool waitForLog(const QString &text)
    {
        QDeadlineTimer deadline(30000);
        while (!logText().contains(text)) {
            if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
                return false;
            program.waitForFinished(50);
        }
        return true;
    }
    QTemporaryDir home;
    QProcess program;
};

TEST_F(ProgramTest, SafeStartLogsItAndSIGTERMQuitsThroughTheOrderedShutDown)
{
    program.setArguments({QStringLiteral("--safe-start")});
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitForLog(QString::fromLatin1(TessalineAppDelegate::kSafeStartMessage)));

    // The log of the very first launch is in the user's support folder.
    const QString log = logText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Tessaline Log, "))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QLatin1Char('\n')));

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The quit steps ran: live states remembered, safe start's choices kept.
    const QString settings = settingsText();
    EXPECT_TRUE(settings.contains(QStringLiteral("live_ethernet_status=false"))) << settings.toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("reopen_last_file=false")));
    EXPECT_TRUE(settings.contains(QStringLiteral("send_dmx_protocol=-10")));
}

// SIGTERM while a sheet of the launch is open (the options of cue text named
// on the command line) ends the program, not only the sheet.
TEST_F(ProgramTest, SIGTERMDuringTheLaunchSheetQuits)
{
    const QString cues = home.path() + QStringLiteral("/cues.asc");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/usitt_1991.asc"), cues));
    program.setArguments({cues});
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    // The log is begun before the shows named at start are opened.
    ASSERT_TRUE(waitForLog(QStringLiteral("Tessaline Log, ")));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program outlived its SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// --help and --version answer on standard output from a terminal with no
// display at all, without starting the window system.
TEST_F(ProgramTest, HelpAndVersionAnswerWithoutADisplay)
{
    QProcessEnvironment env = program.processEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    const std::pair<const char *, const char *> cases[] = {{"--help", "Usage: tessaline"},
                                                           {"--version", "Tessaline 0.1"}};
    for (const auto &[option, answer] : cases) {
        program.setArguments({QLatin1String(option)});
        program.start();
        ASSERT_TRUE(program.waitForFinished(20000)) << option;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(program.exitCode(), 0) << option;
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(answer)) << option;
        EXPECT_EQ(program.readAllStandardError(), QByteArray()) << option;
    }
}

// SIGTERM while the "cue exists, replace?" question is open (asked for a
// record that came over OSC) ends the question and quits as any SIGTERM does.
TEST_F(ProgramTest, SIGTERMQuitsWithTheReplaceQuestionOpen)
{
    const QString show = home.path() + QStringLiteral("/show.tsl");
    {
        QZCueDocument doc;
        doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(show, &error));
    }
    OscDump surface;
    UdpSocket probe;
    ASSERT_EQ(probe.open(), 0);
    ASSERT_EQ(probe.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    const quint16 oscIn = probe.localPort();
    probe.close();
    {
        QSettings conf(home.path() + QStringLiteral("/config/brennholtworkshops/Tessaline.conf"), QSettings::IniFormat);
        for (const char *key : {"remember_live_status", "live_osc_in_status", "live_osc_out_status",
                                "osc_allow_send_cmdline_change"})
            conf.setValue(QLatin1String(key), true);
        conf.setValue(QStringLiteral("osc_port"), oscIn);
        conf.setValue(QStringLiteral("osc_ip_address"), QStringLiteral("127.0.0.1"));
        conf.setValue(QStringLiteral("osc_out_connection_string"), QStringLiteral("127.0.0.1:%1").arg(surface.port()));
    }
    program.setArguments({show});
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));

    // Record cue 1 again from the surface, once a second, until the question
    // is echoed back (OSC in opens a moment after the start).
    QElapsedTimer sent;
    const bool asked = surface.waitForLine(
        QStringLiteral("overwrite?"),
        [&] {
            if (sent.isValid() && sent.elapsed() < 1000)
                return;
            sent.start();
            QProcess::execute(QStringLiteral("oscsend"), {QStringLiteral("127.0.0.1"), QString::number(oscIn),
                                                          QStringLiteral("/cmd.tessaline"), QStringLiteral("s"),
                                                          QStringLiteral("record:1")});
        },
        30000);
    ASSERT_TRUE(asked) << surface.output().toStdString();

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the open question held the quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tessaline::test
