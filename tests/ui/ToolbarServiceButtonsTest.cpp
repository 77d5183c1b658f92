// The show window's toolbar buttons of the shared services: each shows
// whether its service runs, whichever way it was switched, and a click
// switches it as the Live menu does.
#include "app/AppTestSupport.h"
#include "app/QZLiveServices.h"
#include "app/TessalineAppDelegate.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QToolBar>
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
    ASSERT_TRUE(shows.openUntitledDocument());
    QZShowWindowController *show = shows.showAt(0);
    show->installServiceButtons(delegate);
    show->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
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

} // namespace
} // namespace tessaline::test
