// The Live menu's sharing item says who can reach the show: while off, that
// the default serves this computer only and how to open it to a phone; while
// on, where it is served and that whoever reaches it can run commands.
#include "app/AppTestSupport.h"
#include "app/QZLiveServices.h"
#include "app/QZNetSharingService.h"
#include "app/TessalineAppDelegate.h"
#include "ui/QZMainMenu.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>

namespace tessaline::test {
namespace {

class ShareMenuItemTest : public AppTest
{
};

TEST_F(ShareMenuItemTest, TheItemSaysWhoCanReachTheShowAndWhereItIsServed)
{
    prefs().setIntegerForKey(0, QStringLiteral("net_sharing_port"));
    prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_netsharing_ip"));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    options.sharingOptions.publish = false;
    TessalineAppDelegate delegate(opener, std::move(options));
    QMenuBar bar;
    QZMainMenu::addApplicationMenus(bar, delegate, {});
    QMenu *live = nullptr;
    for (QAction *a : bar.actions())
        if (a->menu() && a->text() == QLatin1String("&Live"))
            live = a->menu();
    ASSERT_TRUE(live);
    QAction *item = live->findChild<QAction *>(QStringLiteral("shareOnNetwork"));
    ASSERT_TRUE(item);

    // Off: the default serves this computer only, and the item says how to reach it from a phone.
    Q_EMIT live->aboutToShow();
    EXPECT_EQ(item->text(), QStringLiteral("Share on Network (this computer only)"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Shared with this computer only: to reach the show from a phone, choose "
                                              "the HTTP sharing interface in Preferences \u203A Network."));
    EXPECT_TRUE(live->toolTipsVisible());
    item->trigger();
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::NetSharing));
    const quint16 port = delegate.netSharing()->server()->chosenPort();
    Q_EMIT live->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Stop Sharing http://127.0.0.1:%1 (this computer only)").arg(port));
    EXPECT_TRUE(item->text().startsWith(QStringLiteral("Stop Sharing http://")));
    item->trigger();
    drainEvents();
    ASSERT_FALSE(delegate.liveServices().isActive(QZLiveServices::NetSharing));

    // Every interface: whoever reaches the port can run commands.
    prefs().setObjectForKey(QStringLiteral("0.0.0.0"), QStringLiteral("preferred_netsharing_ip"));
    Q_EMIT live->aboutToShow();
    EXPECT_EQ(item->text(), QStringLiteral("Share on Network (anyone who reaches it can run commands)"));
    item->trigger();
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::NetSharing));
    Q_EMIT live->aboutToShow();
    EXPECT_TRUE(item->toolTip().startsWith(QStringLiteral("Stop Sharing http://")));
    EXPECT_TRUE(item->toolTip().endsWith(QStringLiteral(" and every interface (anyone who reaches it can run commands)")))
        << item->toolTip().toStdString();
    // However many addresses, the item fits a small screen (half its width).
    const int room = live->screen()->availableGeometry().width() / 2;
    EXPECT_LE(QFontMetrics(live->font()).horizontalAdvance(item->text()), room) << item->text().toStdString();
    EXPECT_TRUE(item->text().startsWith(QStringLiteral("Stop Sharing http://")));
    item->trigger();
    drainEvents();
}

} // namespace
} // namespace tessaline::test
