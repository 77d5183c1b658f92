// The Live menu's sharing item says where the show is served and that
// whoever reaches that address can run commands.
#include "app/AppTestSupport.h"
#include "app/QZLiveServices.h"
#include "app/QZNetSharingService.h"
#include "app/TessalineAppDelegate.h"
#include "ui/QZMainMenu.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tessaline::test {
namespace {

class ShareMenuItemTest : public AppTest
{
};

TEST_F(ShareMenuItemTest, TheItemNamesTheServedAddressAndWhatItOpens)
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

    Q_EMIT live->aboutToShow();
    EXPECT_EQ(item->text(), QStringLiteral("Share on Network at http://127.0.0.1:0 (anyone who reaches it can run commands)"));
    item->trigger();
    ASSERT_TRUE(delegate.liveServices().isActive(QZLiveServices::NetSharing));
    const quint16 port = delegate.netSharing()->server()->chosenPort();
    Q_EMIT live->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->text(), QStringLiteral("Share on Network at http://127.0.0.1:%1 (anyone who reaches it can run commands)")
                                .arg(port));
    item->trigger();
    drainEvents();
}

} // namespace
} // namespace tessaline::test
