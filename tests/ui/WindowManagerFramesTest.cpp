// The windows of a show under a real window manager: a private Xvfb screen
// of 1920×1080 with openbox on it. Each window opens with its whole frame (the
// title bar openbox draws and the bottom edge) on the screen, from a stored
// frame as from a default one, and reopening a show leaves it unchanged.
// The checks run in a second start of this program on that display (the
// tests here run on the offscreen platform).
#include "ui/Screenshot.h"
#include "ui/ShowWindowFixture.h"

#include "common/WaitFor.h"

#include "document/QZCueDocWindowAttributes.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZShowFileActions.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTableWindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

namespace tessaline::test {
namespace {

constexpr char kChildVariable[] = "TESSALINE_WINDOW_MANAGER_DISPLAY";
constexpr int kWaitMs = 30000;

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs a program to its end (or kills it at the deadline).
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

TEST(WindowManagerFrames, ShowWindowsOpenWholeOnTheScreenUnderOpenbox)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        GTEST_SKIP() << "needs Xvfb and openbox (scripts/setup installs them)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // The server picks a free display itself and says which.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(kWaitMs));
    QByteArray number;
    QDeadlineTimer deadline(kWaitMs);
    while (!number.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running)
        if (server.waitForReadyRead(100))
            number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // openbox runs its start-up command once it manages the screen.
    const QString ready = folder.filePath(QStringLiteral("ready"));
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.start(openbox, {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    ASSERT_TRUE(manager.waitForStarted(kWaitMs));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ready) || manager.state() != QProcess::Running; }, kWaitMs));
    ASSERT_TRUE(QFileInfo::exists(ready)) << "openbox did not start on " << display.toStdString();

    QProcess child;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QLatin1String(kChildVariable), display);
    // The second start runs both checks and writes no report over this one's.
    for (const char *name : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QLatin1String(name));
    // No session bus: libdbus would start one for the display.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WindowManagerFramesOnScreen.*")});
    ASSERT_TRUE(child.waitForStarted(kWaitMs));
    const bool finished = child.waitForFinished(300000);
    stop(child);
    const QString output = QString::fromLocal8Bit(child.readAll());
    stop(manager);
    stop(server);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << output.toStdString();
}

// Runs only inside the display the test above starts.
class WindowManagerFramesOnScreen : public ShowWindowFixture
{
protected:
    WindowManagerFramesOnScreen() : ShowWindowFixture(Output::None) {}
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kChildVariable))
            GTEST_SKIP() << "runs on the display with openbox that WindowManagerFrames starts";
        ASSERT_TRUE(folder.isValid());
        ShowWindowFixture::SetUp();
    }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            ShowWindowFixture::TearDown();
    }

    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Drawn with openbox's frame, and the whole of it on the screen. Waits,
    // as the window manager frames and places a window in its own time.
    static ::testing::AssertionResult wholeOnScreen(const QWidget &window)
    {
        const auto whole = [&window] {
            return window.isVisible() && window.frameGeometry() != window.geometry()
                && screen().contains(window.frameGeometry());
        };
        if (waitFor(whole, kWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << qPrintable(window.windowTitle()) << " drawn at " << qPrintable(describe(window.frameGeometry()))
               << " (its area " << qPrintable(describe(window.geometry())) << ") on a screen of "
               << qPrintable(describe(screen()));
    }
    // Every window of a show is on the screen, each with the whole frame.
    static void expectWhole(QZShowWindowController &show, const std::string &where)
    {
        EXPECT_TRUE(wholeOnScreen(*show.mainWindow())) << where;
        ASSERT_TRUE(show.playbackPanes());
        EXPECT_TRUE(wholeOnScreen(show.playbackPanes()->showEffectsWindow())) << where;
        EXPECT_TRUE(wholeOnScreen(*QZTableWindows::openCueSheet(show).window())) << where;
    }
    QZShowWindowController &reopen(const QString &path)
    {
        shows.closeAllDocuments();
        CTError error;
        EXPECT_TRUE(shows.openDocumentAtPath(path, &error)) << error.description().toStdString();
        QZShowWindowController *opened = shows.showAt(0);
        EXPECT_TRUE(opened);
        return *opened;
    }

    QTemporaryDir folder;
};

// The Messages window, raised by an error, and a cue sheet of a new show
// open whole on the screen, as the window manager places them.
TEST_F(WindowManagerFramesOnScreen, TheMessagesWindowAndTheCueSheetOpenWhole)
{
    CTMessageWindowController::makeSharedMessages();
    CTMessageWindowController *messages = CTMessageWindowController::sharedMessages();
    ASSERT_TRUE(messages);
    messages->addMessageLevel(QStringLiteral("Failed to bind input socket."), 1);
    ASSERT_TRUE(waitFor([&] { return messages->window()->isVisible(); }, kWaitMs));
    EXPECT_TRUE(wholeOnScreen(*messages->window()));
    EXPECT_TRUE(wholeOnScreen(*QZTableWindows::openCueSheet(*show).window()));
    saveScreenScreenshot("openbox-messages-cue-sheet.png");
    CTMessageWindowController::applicationWillTerminate();
}

// New shows after one saved as large as the screen, with their effects
// windows and cue sheets.
TEST_F(WindowManagerFramesOnScreen, ANewShowOpensWhole)
{
    shows.closeAllDocuments();
    auto &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setDoubleForKey(screen().width(), QStringLiteral("wframe_w"));
    defaults.setDoubleForKey(screen().height(), QStringLiteral("wframe_h"));
    ASSERT_TRUE(shows.openUntitledDocument());
    show = shows.showAt(0);
    expectWhole(*show, "a new show");
    EXPECT_FALSE(show->document().isDocumentEdited());
    // The next new show, framed as the first one is.
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *second = shows.showAt(1);
    ASSERT_TRUE(second);
    expectWhole(*second, "a second new show");
    EXPECT_FALSE(second->document().isDocumentEdited());
}

// A show saved where windows had no frame (or on a larger screen): its main
// window as large as the screen, the effects window at its top edge and
// the cue sheet at its bottom. Opened, every frame is on the screen and the
// show is unchanged; saved and opened again, it opens just so.
TEST_F(WindowManagerFramesOnScreen, AStoredShowOpensWholeAndUnchanged)
{
    QZCueDocWindowAttributes &attributes = show->document().windowAttributes();
    // Stored frames count y upwards from the main screen's bottom edge.
    const QRect area = screen();
    const int bottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    attributes.setEffectsWindowLocation(QPointF(area.x(), bottom - area.top() - 400));
    attributes.setEffectsWindowSize(QSizeF(500, 400));
    attributes.setCueSheetFrame(QRectF(area.right() + 1 - 700, bottom - area.bottom() - 1, 700, 300));
    CTError error;
    const auto data = show->document().dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error);
    ASSERT_TRUE(data);
    QString text = QString::fromUtf8(*data);
    const std::pair<const char *, int> stored[] = {
        {"wframe_x", area.x()}, {"wframe_y", bottom - area.bottom() - 1}, {"wframe_w", area.width()},
        {"wframe_h", area.height()}, {"window_flags", (1 << 5) | (1 << 9)}};
    for (const auto &[key, value] : stored) {
        const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(key)));
        ASSERT_TRUE(text.contains(element)) << key;
        text.replace(element, QStringLiteral("<%1>%2</%1>").arg(QLatin1String(key)).arg(value));
    }
    const QString path = folder.filePath(QStringLiteral("Frames.qzcues"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    QZShowWindowController &opened = reopen(path);
    expectWhole(opened, "stored frames");
    EXPECT_FALSE(opened.document().isDocumentEdited()) << "opening is no change";

    // Saved as it opened, and opened again: where it was, unchanged.
    ASSERT_TRUE(QZShowFileActions::save(opened));
    const QRect mainFrame = opened.mainWindow()->frameGeometry();
    const QRect effectsFrame = opened.playbackPanes()->showEffectsWindow().frameGeometry();
    QZShowWindowController &again = reopen(path);
    expectWhole(again, "reopened");
    EXPECT_EQ(again.mainWindow()->frameGeometry(), mainFrame);
    EXPECT_EQ(again.playbackPanes()->showEffectsWindow().frameGeometry(), effectsFrame);
    EXPECT_FALSE(again.document().isDocumentEdited()) << "opening is no change";
}

} // namespace
} // namespace tessaline::test
