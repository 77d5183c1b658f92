#include "ui/QZMainMenu.h"

#include "app/QZNetSharingService.h"
#include "app/TessalineAppDelegate.h"
#include "remote/QZOSCSenderInterface.h"
#include "ui/CTMessageWindowController.h"
#include "ui/prefs/QZPrefsWindow.h"
#include "ui/tables/PageSetupPrinting.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <functional>

namespace tessaline {

namespace {

struct LiveItem
{
    const char *title;
    void (TessalineAppDelegate::*toggle)();
    std::function<bool(TessalineAppDelegate &)> isOn;
};

bool serviceOn(TessalineAppDelegate &d, QZLiveServices::Switch which)
{
    return d.liveServices().isActive(which);
}

// A menu item's text cut in its middle to half the screen's width: a long
// address list or reason never pushes the menu off a small screen.
QString shortMenuText(const QMenu &menu, const QString &text)
{
    const QScreen *screen = menu.screen() ? menu.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return text;
    return QFontMetrics(menu.font()).elidedText(text, Qt::ElideMiddle, screen->availableGeometry().width() / 2);
}

} // namespace

QMenu *QZMainMenu::menuTitled(const QMenuBar &bar, const QString &title)
{
    QMenu *found = nullptr;
    for (QAction *action : bar.actions())
        if (action->menu() && action->text() == title)
            found = action->menu();
    return found;
}

QMenu *QZMainMenu::addApplicationMenus(QMenuBar &bar, TessalineAppDelegate &delegate, std::function<bool()> mayQuit)
{
    // File comes first, before the show's own menus.
    // The show window may have made it already for its own items.
    QMenu *file = menuTitled(bar, QStringLiteral("&File"));
    if (!file) {
        file = new QMenu(QStringLiteral("&File"), &bar);
        bar.insertMenu(bar.actions().value(0), file);
    }
    file->addSeparator();
    QAction *pageSetup = file->addAction(QStringLiteral("Page Setup…"));
    pageSetup->setObjectName(QStringLiteral("pageSetupAction"));
    QObject::connect(pageSetup, &QAction::triggered, pageSetup,
                     [&bar] { PageSetupPrinting::runPageLayout(bar.window()); });
    QZPrefsWindow::addMenuItem(*file);
    QAction *quit = file->addAction(QStringLiteral("&Quit"));
    // Ctrl+Q on every desktop (the platform's standard key may be unset).
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, quit, [&delegate, mayQuit = std::move(mayQuit)] {
        if (!mayQuit || mayQuit())
            delegate.terminate();
    });

    const LiveItem items[] = {
        {"Network DMX", &TessalineAppDelegate::enableEthernet,
         [](TessalineAppDelegate &d) { return d.dmxOutputs().ethernetEnabled(); }},
        {"USB DMX", &TessalineAppDelegate::enableUSBDMX,
         [](TessalineAppDelegate &d) { return d.dmxOutputs().usbDMXEnabled(); }},
        {"MIDI In", &TessalineAppDelegate::listenForMIDI,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::MIDIIn); }},
        {"MSC Out", &TessalineAppDelegate::sendMSC,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::MSCOut); }},
        {"OSC In", &TessalineAppDelegate::enableOSC,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::OSCIn); }},
        {"OSC Out", &TessalineAppDelegate::enableOSCOut,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::OSCOut); }},
        {"Share on Network", &TessalineAppDelegate::shareOnNetwork,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::NetSharing); }},
        {"Update Script", &TessalineAppDelegate::toggleUpdateScriptActive,
         [](TessalineAppDelegate &d) { return serviceOn(d, QZLiveServices::UpdateScript); }},
    };
    // The show window may have made the Live menu for its GO, Back and the rest.
    QMenu *live = menuTitled(bar, QStringLiteral("&Live"));
    if (!live)
        live = bar.addMenu(QStringLiteral("&Live"));
    else
        live->addSeparator();
    for (const LiveItem &item : items) {
        QAction *action = live->addAction(QLatin1String(item.title));
        action->setCheckable(true);
        const auto toggle = item.toggle;
        QObject::connect(action, &QAction::triggered, action, [&delegate, toggle] { (delegate.*toggle)(); });
        QObject::connect(live, &QMenu::aboutToShow, action,
                         [&delegate, action, isOn = item.isOn] { action->setChecked(isOn(delegate)); });
        if (toggle == &TessalineAppDelegate::enableOSCOut) {
            // On without a target it sends nothing: the item says why.
            action->setObjectName(QStringLiteral("oscOut"));
            QObject::connect(live, &QMenu::aboutToShow, action, [live, action] {
                const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
                const QString problem = sender ? sender->targetProblem() : QString();
                const QString text = problem.isEmpty() ? QStringLiteral("OSC Out")
                                                       : QStringLiteral("OSC Out (sends nothing: %1)").arg(problem);
                action->setText(shortMenuText(*live, text));
                action->setToolTip(text);
            });
        }
        if (toggle == &TessalineAppDelegate::shareOnNetwork) {
            // While off the item says who could reach the show (the default
            // serves this computer only, and how to open it to a phone);
            // while on, where it is served and that the pages take commands
            // from anyone who reaches them (no sign-in).
            action->setObjectName(QStringLiteral("shareOnNetwork"));
            // The item stays short enough for a small screen; the whole of
            // what it says shows as its tip.
            live->setToolTipsVisible(true);
            QObject::connect(live, &QMenu::aboutToShow, action, [&delegate, live, action] {
                const QZNetSharingService *sharing = delegate.netSharing();
                if (!sharing)
                    return;
                const bool local = sharing->servesThisComputerOnly();
                const QString reach = local ? QStringLiteral("this computer only")
                                            : QStringLiteral("anyone who reaches it can run commands");
                QString text = QStringLiteral("Share on Network (%1)").arg(reach);
                QString tip = text;
                if (sharing->isActive())
                    tip = text = QStringLiteral("Stop Sharing %1 (%2)").arg(sharing->servedAddressDescription(), reach);
                else if (local)
                    tip = QStringLiteral("Shared with this computer only: to reach the show from a phone, choose the "
                                         "HTTP sharing interface in Preferences \u203A Network.");
                action->setText(shortMenuText(*live, text));
                action->setToolTip(tip);
            });
        }
    }
    live->addSeparator();
    QAction *zero = live->addAction(QStringLiteral("Zero Network DMX"));
    QObject::connect(zero, &QAction::triggered, zero, [&delegate] { delegate.shutdownDMX(); });
    QObject::connect(live, &QMenu::aboutToShow, zero,
                     [&delegate, zero] { zero->setEnabled(delegate.dmxOutputs().ethernetEnabled()); });
    // The USB widget is closed while it is unplugged and replugged.
    QAction *unplug = live->addAction(QStringLiteral("Unplug or Replug USB Widget\u2026"));
    unplug->setObjectName(QStringLiteral("plugUnplugWidget"));
    QObject::connect(unplug, &QAction::triggered, unplug, [&delegate] { delegate.dmxOutputs().plugUnplugWidget(); });
    QObject::connect(live, &QMenu::aboutToShow, unplug,
                     [&delegate, unplug] { unplug->setEnabled(delegate.dmxOutputs().usbDMXEnabled()); });

    // A show's window may have its Window menu already.
    QMenu *window = menuTitled(bar, QStringLiteral("&Window"));
    if (!window)
        window = bar.addMenu(QStringLiteral("&Window"));
    else
        window->addSeparator();
    QAction *messages = window->addAction(QStringLiteral("Messages"));
    QObject::connect(messages, &QAction::triggered, messages, [] {
        if (CTMessageWindowController *m = CTMessageWindowController::sharedMessages())
            m->showMessagesWindow();
    });
    return file;
}

} // namespace tessaline
