// The show window's toolbar buttons of the shared services: each shows
// whether its service runs, whichever way it was switched, and a click
// switches it as the Live menu does.
#include "ui/Screenshot.h"
#include "app/AppTestSupport.h"
#include "app/QZLiveServices.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "dmx/USBWidgetTestSupport.h"
#include "platform/CTNotificationCenter.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZMainMenu.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QTime>
#include <QToolButton>

namespace tessaline::test {
namespace {

class ToolbarServiceButtonsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        AppTest::TearDown();
    }
    // A new show's window with the service buttons, on screen.
    QZShowWindowController *openShowWithButtons(TessalineAppDelegate &delegate)
    {
        if (!shows.openUntitledDocument())
            return nullptr;
        QZShowWindowController *show = shows.showAt(0);
        show->installServiceButtons(delegate);
        show->showWindow();
        return QTest::qWaitForWindowExposed(show->mainWindow()) ? show : nullptr;
    }
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
};

TEST_F(ToolbarServiceButtonsTest, OSCButtonsShowTheServicesStateAndSwitchThem)
{
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("osc_ip_address"));
    prefs().setIntegerForKey(0, QStringLiteral("osc_port"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1:9"), QStringLiteral("osc_out_connection_string"));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    options.sharingOptions.publish = false;
    TessalineAppDelegate delegate(opener, std::move(options));
    QZShowWindowController *show = openShowWithButtons(delegate);
    ASSERT_TRUE(show);
    auto *toolbar = show->mainWindow()->findChild<QToolBar *>(QStringLiteral("toolbar"));
    ASSERT_TRUE(toolbar);
    const auto button = [&](const QString &title) -> QToolButton * {
        for (QAction *action : toolbar->actions())
            if (action->text() == title)
                return qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
        return nullptr;
    };
    QToolButton *oscIn = button(QStringLiteral("OSC"));
    QToolButton *oscOut = button(QStringLiteral("OSC Out"));
    ASSERT_TRUE(oscIn && oscOut);
    EXPECT_TRUE(oscIn->isEnabled() && oscOut->isEnabled()) << "a greyed button does not show its state";
    EXPECT_FALSE(oscIn->isChecked());
    EXPECT_FALSE(oscOut->isChecked());

    // Switched from the Live menu: the buttons follow.
    delegate.enableOSC();
    delegate.enableOSCOut();
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::OSCIn));
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::OSCOut));
    EXPECT_TRUE(waitFor([&] { return oscIn->isChecked() && oscOut->isChecked(); }));

    // A click switches the service, and the button shows what came of it.
    QTest::mouseClick(oscIn, Qt::LeftButton);
    QTest::mouseClick(oscOut, Qt::LeftButton);
    EXPECT_FALSE(delegate.liveServices().isActive(QZLiveServices::OSCIn));
    EXPECT_FALSE(delegate.liveServices().isActive(QZLiveServices::OSCOut));
    EXPECT_TRUE(waitFor([&] { return !oscIn->isChecked() && !oscOut->isChecked(); }));

    // A service that cannot start leaves its button off.
    prefs().setObjectForKey(QString(), QStringLiteral("osc_ip_address"));
    QTest::mouseClick(oscIn, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(delegate.liveServices().isActive(QZLiveServices::OSCIn));
    EXPECT_FALSE(oscIn->isChecked());
    shows.closeAllDocuments();
}

// A show opened while the launch runs (a file named on the command line)
// has its toolbar before the outputs come on. USB output left on at the last
// quit comes on with the launch: its button shows it, as every button shows
// what its Live menu item says, and a click switches it off.
TEST_F(ToolbarServiceButtonsTest, EveryButtonAgreesWithItsSwitchFromLaunch)
{
    prefs().setBoolForKey(true, QStringLiteral("usb_out_enabled"));
    prefs().setIntegerForKey(0, QStringLiteral("net_sharing_port"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_netsharing_ip"));
    // A widget chosen by a name no device answers to: the switch is on, waiting for it.
    prefs().setObjectForKey(QStringLiteral("Tessaline test widget"), QLatin1String(DMXConnectionKey));
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    options.sharingOptions.publish = false;
    TessalineAppDelegate delegate(shows, std::move(options));
    delegate.applicationWillFinishLaunching();
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *show = shows.showAt(0);
    QZMainMenu::addApplicationMenus(*show->mainWindow()->menuBar(), delegate, {});
    show->installServiceButtons(delegate);
    show->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.dmxOutputs().usbDMXEnabled());

    auto *toolbar = show->mainWindow()->findChild<QToolBar *>(QStringLiteral("toolbar"));
    ASSERT_TRUE(toolbar);
    QMenu *live = nullptr;
    for (QAction *menu : show->mainWindow()->menuBar()->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QLatin1String("Live"))
            live = menu->menu();
    ASSERT_TRUE(live);
    const auto action = [](const QList<QAction *> &actions, const QString &title) -> QAction * {
        for (QAction *a : actions)
            if (a->text() == title || a->text().startsWith(title + QLatin1Char(':')) || a->objectName() == title)
                return a;
        return nullptr;
    };
    // Each toolbar button beside its Live menu item (the sharing item, whose
    // text says where it shares, by its name).
    const std::pair<const char *, const char *> pairs[] = {
        {"Network DMX", "Network DMX"}, {"USB DMX", "USB DMX"}, {"Share", "shareOnNetwork"},
        {"MIDI In", "MIDI In"},         {"MSC", "MSC Out"},     {"OSC", "OSC In"},
        {"OSC Out", "OSC Out"},
    };
    const auto agree = [&] {
        Q_EMIT live->aboutToShow();
        for (const auto &[button, item] : pairs) {
            QAction *b = action(toolbar->actions(), QLatin1String(button));
            QAction *i = action(live->actions(), QLatin1String(item));
            if (!b || !i || b->isChecked() != i->isChecked())
                return false;
        }
        return true;
    };
    QAction *usb = action(toolbar->actions(), QStringLiteral("USB DMX"));
    ASSERT_TRUE(usb);
    const auto states = [&] {
        QString out;
        for (const auto &[button, item] : pairs) {
            QAction *b = action(toolbar->actions(), QLatin1String(button));
            QAction *i = action(live->actions(), QLatin1String(item));
            out += QStringLiteral("%1:%2/%3 ").arg(QLatin1String(button)).arg(b ? int(b->isChecked()) : -1).arg(i ? int(i->isChecked()) : -1);
        }
        return out.toStdString();
    };
    EXPECT_TRUE(waitFor([&] { return usb->isChecked() && agree(); })) << "the button shows USB output on " << states();

    QTest::mouseClick(toolbar->widgetForAction(usb), Qt::LeftButton);
    EXPECT_FALSE(delegate.dmxOutputs().usbDMXEnabled()) << "a click switches it off";
    EXPECT_TRUE(waitFor([&] { return !usb->isChecked() && agree(); }));

    // A change of the computer's addresses ends sharing (its address would
    // be wrong): the button and the item show it off.
    QAction *share = action(toolbar->actions(), QStringLiteral("Share"));
    ASSERT_TRUE(share);
    QTest::mouseClick(toolbar->widgetForAction(share), Qt::LeftButton);
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::NetSharing));
    EXPECT_TRUE(waitFor([&] { return share->isChecked() && agree(); })) << states();
    CTNotificationCenter::defaultCenter().postNotificationName(
        QLatin1String(NetworkIPv4ConfigurationChangedNotification));
    EXPECT_TRUE(waitFor([&] { return !delegate.liveServices().isActive(QZLiveServices::NetSharing); }));
    EXPECT_TRUE(waitFor([&] { return !share->isChecked() && agree(); })) << states();
    delegate.applicationWillTerminate();
}

// A widget pulled out shows on the show window's USB DMX button, with the
// time it stopped answering, and the messages window's lines carry their
// times; plugged back, the button says it is connected again.
TEST_F(ToolbarServiceButtonsTest, AUSBWidgetThatStopsAnsweringShowsOnItsButtonWithTheTime)
{
    CTMessageWindowController::makeSharedMessages();
    const auto closeMessages = qScopeGuard([] { CTMessageWindowController::applicationWillTerminate(); });
    auto pty = std::make_unique<PtyWidget>();
    const QString path = pty->path();
    prefs().setObjectForKey(path, QLatin1String(DMXConnectionKey));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    QZShowWindowController *show = openShowWithButtons(delegate);
    ASSERT_TRUE(show);
    auto *toolbar = show->mainWindow()->findChild<QToolBar *>(QStringLiteral("toolbar"));
    ASSERT_TRUE(toolbar);
    QAction *button = nullptr;
    for (QAction *a : toolbar->actions())
        if (a->text() == QLatin1String("USB DMX"))
            button = a;
    ASSERT_TRUE(button);

    delegate.dmxOutputs().enableUSBDMX();
    QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
    ASSERT_TRUE(usb);
    // Output passes are the test's own.
    const auto says = [&](const QRegularExpression &text) {
        return waitFor(
            [&] {
                usb->prepareBufferForWrite();
                usb->finishBufferWrite();
                return text.match(button->text()).hasMatch();
            },
            20000);
    };
    const QRegularExpression connected(QStringLiteral("^USB DMX: connected$"));
    EXPECT_TRUE(says(connected)) << button->text().toStdString();
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("usb-widget: connected"))) << button->toolTip().toStdString();
    show->mainWindow()->resize(1366, 768);
    saveScreenshot(*show->mainWindow(), "usb-connected.png");

    pty->unplug();
    const QRegularExpression gone(QStringLiteral("^USB DMX: not answering since (\\d\\d:\\d\\d:\\d\\d)$"));
    EXPECT_TRUE(says(gone)) << button->text().toStdString();
    saveScreenshot(*show->mainWindow(), "usb-not-answering.png");
    const QTime since = QTime::fromString(gone.match(button->text()).captured(1), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(since.isValid());
    EXPECT_LE(std::abs(since.secsTo(QTime::currentTime())), 60) << "the time it went";
    CTMessageWindowController &messages = *CTMessageWindowController::sharedMessages();
    const QRegularExpression timedLine(
        QStringLiteral("(^|\\n)\\d\\d:\\d\\d:\\d\\d  USB DMX widget usb-widget stopped answering"));
    EXPECT_TRUE(waitFor([&] { return timedLine.match(messages.plainText()).hasMatch(); }))
        << messages.plainText().toStdString();

    // Plugged back under the same name.
    PtyWidget again;
    ASSERT_TRUE(QFile::link(again.path(), path));
    EXPECT_TRUE(says(connected)) << button->text().toStdString();
    delegate.dmxOutputs().closeUSBDMX();
    EXPECT_TRUE(waitFor([&] { return button->text() == QLatin1String("USB DMX"); })) << button->text().toStdString();
    shows.closeAllDocuments();
}

} // namespace
} // namespace tessaline::test
