// The Live menu's guided unplug of the USB widget: the widget's device is
// closed while the operator is asked to unplug it, and opened again once the
// question is answered.
#include "app/AppTestSupport.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "dmx/USBWidgetTestSupport.h"
#include "ui/QZMainMenu.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace tessaline::test {
namespace {

// Answers with the first button, after a look at what holds while the question waits.
class LookingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked << request.messageText + u'|' + request.informativeText + u'|' + request.buttonTitles.join(u',');
        if (whileAsked)
            whileAsked();
        return 0;
    }
    QStringList asked;
    std::function<void()> whileAsked;
};

// How many descriptors of this process are open on the device.
int openDescriptorsOn(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++count;
    return count;
}

class USBWidgetUnplugTest : public AppTest
{
protected:
    QAction *unplugItem(QMenuBar &bar)
    {
        for (QAction *a : bar.actions())
            if (a->menu() && a->text() == QLatin1String("&Live")) {
                Q_EMIT a->menu()->aboutToShow();
                return a->menu()->findChild<QAction *>(QStringLiteral("plugUnplugWidget"));
            }
        return nullptr;
    }
};

TEST_F(USBWidgetUnplugTest, TheWidgetIsClosedWhileUnpluggedAndOpenedAgainAfterDone)
{
    PtyWidget pty;
    prefs().setObjectForKey(pty.path(), QLatin1String(DMXConnectionKey));
    FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate delegate(opener, std::move(options));
    QMenuBar bar;
    QZMainMenu::addApplicationMenus(bar, delegate, {});
    QAction *item = unplugItem(bar);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled()) << "no USB widget to unplug";

    delegate.dmxOutputs().enableUSBDMX();
    QZDMXUSBWidgetManager *usb = delegate.dmxOutputs().usbWidgetManager();
    ASSERT_TRUE(usb);
    // The widget opens its device to send.
    const auto sends = [&] {
        pty.clear();
        return waitFor(
            [&] {
                usb->prepareBufferForWrite();
                usb->finishBufferWrite();
                return !pty.bytes().isEmpty();
            });
    };
    ASSERT_TRUE(sends());
    const int mine = 1; // the test's own end of the device
    ASSERT_EQ(openDescriptorsOn(pty.path()), mine + 1);
    item = unplugItem(bar);
    ASSERT_TRUE(item->isEnabled());

    const auto alerts = std::make_shared<LookingAlerts>();
    bool closedWhileAsked = false;
    alerts->whileAsked = [&] {
        // Output passes go on meanwhile and make no widget.
        for (int pass = 0; pass < 5; ++pass) {
            usb->prepareBufferForWrite();
            usb->finishBufferWrite();
        }
        closedWhileAsked = usb->sharedQZDMXInterface() == nullptr && openDescriptorsOn(pty.path()) == mine;
    };
    AlertPresenter::setCurrent(alerts);
    item->trigger();
    // The steps for both moments: before a pull and after a replug.
    ASSERT_EQ(alerts->asked.size(), 1);
    const QString asked = alerts->asked.front();
    EXPECT_TRUE(asked.contains(QStringLiteral("Before a pull: unplug the widget, then click Done."))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("After a replug"))) << asked.toStdString();
    EXPECT_TRUE(asked.endsWith(QStringLiteral("|Done"))) << asked.toStdString();
    EXPECT_TRUE(closedWhileAsked);

    // Done: the widget there now is opened and sends again.
    ASSERT_TRUE(waitFor([&] { return usb->sharedQZDMXInterface() != nullptr; }));
    EXPECT_TRUE(sends());
    EXPECT_EQ(openDescriptorsOn(pty.path()), mine + 1);
    delegate.dmxOutputs().closeUSBDMX();
}

} // namespace
} // namespace tessaline::test
