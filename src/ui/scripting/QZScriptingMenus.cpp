/*
 * Fills a show window's menu bar with its script, upload and help entries and ties them to that
 * window's show. install() runs once for a bar; the Scripts menu it adds is then refilled by
 * fillScriptsMenu() at install, when the script manager reports a change, and on opening. The
 * entries keep references to the show and the delegate, so both have to outlive the menus. The
 * script manager and the remote control are looked up when an entry is used, and an entry that
 * finds none does nothing.
 */
#include "ui/scripting/QZScriptingMenus.h"

#include "app/QZShowRemoteControl.h"
#include "app/TessalineAppDelegate.h"
#include "app/integration/QZApplicationIntegration.h"
#include "app/integration/QZResourceCopier.h"
#include "app/scripting/QZScriptManager.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/tables/QZChannelSummaryImportDialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tessaline {

namespace {

// Called when a script is started, not when the menu is filled, so a show saved under another name
// since then is passed on with its present URL and name.
QZScriptShow showOf(QZShowWindowController &show)
{
    return {show.document().fileURL(), show.document().displayName()};
}

// Walks the item tree depth first: a folder becomes a submenu, filled by the same function from
// its children.
void addItems(QMenu &menu, const std::vector<QZScriptMenuItem> &items, QZShowWindowController &show)
{
    for (const QZScriptMenuItem &item : items) {
        switch (item.kind) {
        case QZScriptMenuItem::Kind::Separator:
            menu.addSeparator();
            break;
        case QZScriptMenuItem::Kind::Folder:
            addItems(*menu.addMenu(item.title), item.children, show);
            break;
        case QZScriptMenuItem::Kind::Script:
        case QZScriptMenuItem::Kind::LastScript: {
            QAction *action = menu.addAction(item.title);
            const bool last = item.kind == QZScriptMenuItem::Kind::LastScript;
            // The shortcut belongs to the action, so it exists only once the menu has been filled;
            // install() therefore fills the menu before it is first opened.
            if (last)
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+/")));
            // Copied because the action outlives this loop and may not hold on to the item.
            const QString path = item.path;
            QObject::connect(action, &QAction::triggered, action, [path, last, &show] {
                // The flag is true for a listed script and false for the last-script entry.
                if (QZScriptManager *scripts = QZScriptManager::sharedScriptManager())
                    scripts->runScriptWithPathRememberShow(path, !last, showOf(show));
            });
            break;
        }
        }
    }
}

// The title is compared with its ampersand, so it must be spelled just as where the menu is made;
// otherwise a second File menu is added at the end of the bar.
QMenu *fileMenu(QMenuBar &bar)
{
    for (QAction *action : bar.actions())
        if (action->menu() && action->text() == QLatin1String("&File"))
            return action->menu();
    return bar.addMenu(QStringLiteral("&File"));
}

template <typename Fn>
void addAction(QMenu &menu, const QString &title, Fn fn)
{
    QAction *action = menu.addAction(title);
    QObject::connect(action, &QAction::triggered, action, fn);
}

} // namespace

void QZScriptingMenus::fillScriptsMenu(QMenu &menu, QZShowWindowController &show)
{
    // Clearing comes before the manager is asked for, so without a manager the menu ends up empty
    // instead of keeping old entries.
    menu.clear();
    if (QZScriptManager *scripts = QZScriptManager::sharedScriptManager())
        addItems(menu, scripts->menuItems(), show);
}

void QZScriptingMenus::install(QMenuBar &bar, TessalineAppDelegate &delegate, QZShowWindowController &show)
{
    QMenu *scripts = bar.addMenu(QStringLiteral("Scr&ipts"));
    QObject::connect(scripts, &QMenu::aboutToShow, scripts, [scripts, &show] {
        // The rescan has to come before the fill, which only reads the manager's last scan.
        if (QZScriptManager *manager = QZScriptManager::sharedScriptManager())
            manager->reloadScripts();
        fillScriptsMenu(*scripts, show);
    });
    const auto showIfScripts = [scripts, &show] {
        const QZScriptManager *manager = QZScriptManager::sharedScriptManager();
        scripts->menuAction()->setVisible(manager && manager->hasScriptMenu());
        fillScriptsMenu(*scripts, show);
    };
    showIfScripts();
    // A window made before the script manager (a show opened at start) learns of it here.
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    center.addObserver(scripts, QLatin1String(QZScriptManager::kScriptsMenuChangedNotification), nullptr,
                       [showIfScripts](const CTNotification &) { showIfScripts(); });
    // The observer is registered under the menu's address and its callback uses the menu, so the
    // registration must end with it.
    QObject::connect(scripts, &QObject::destroyed, [scripts] {
        CTNotificationCenter::defaultCenter().removeObserver(scripts);
    });

    // A script's channel summary waits for the options on this window.
    if (QZShowRemoteControl *remote = show.remoteControl())
        remote->scripting().setImportSheetPresenter([&show](std::shared_ptr<QZChannelSummaryImportSheet> sheet) {
            QZChannelSummaryImportDialog::open(show.mainWindow(), std::move(sheet));
        });

    QMenu *file = fileMenu(bar);
    // Takes the last entry of the File menu to be Quit: with five entries that is index 4. In an
    // empty menu the index is -1, value() gives null, and inserting before null appends.
    QAction *quit = file->actions().value(file->actions().size() - 1);
    auto *box = new QAction(QStringLiteral("Upload to Box…"), file);
    auto *dropbox = new QAction(QStringLiteral("Upload to Dropbox…"), file);
    // Each insertion lands directly before Quit, which gives the order Box, Dropbox, separator,
    // Quit.
    file->insertAction(quit, box);
    file->insertAction(quit, dropbox);
    file->insertSeparator(quit);
    QObject::connect(box, &QAction::triggered, box, [&show] {
        if (QZShowRemoteControl *remote = show.remoteControl())
            remote->upload().uploadToBox();
    });
    QObject::connect(dropbox, &QAction::triggered, dropbox, [&show] {
        if (QZShowRemoteControl *remote = show.remoteControl())
            remote->upload().uploadToDropbox();
    });

    QMenu *help = bar.addMenu(QStringLiteral("&Help"));
    addAction(*help, QStringLiteral("Tessaline Manual"), [] { QZResourceCopier().openManual(); });
    addAction(*help, QStringLiteral("Operator's Reference"), [] { QZResourceCopier().openOperatorReference(); });
    help->addSeparator();
    addAction(*help, QStringLiteral("Check for Update…"), [&delegate] { delegate.integration().checkForUpdate(); });
    help->addSeparator();
    addAction(*help, QStringLiteral("Copy Example Scripts to Downloads"), [] { QZResourceCopier().copyBuiltinScripts(); });
    addAction(*help, QStringLiteral("Install User Dimmer Profiles"), [] { QZResourceCopier().copyUserProfiles(); });
    addAction(*help, QStringLiteral("Copy Two Scene Preset Demo to Downloads"),
              [] { QZResourceCopier().copyOSCTwoSceneFiles(); });
    addAction(*help, QStringLiteral("Open Library Folder"), [] { QZResourceCopier().openUserLibraryFolder(); });
    addAction(*help, QStringLiteral("Arduino Sketches"), [] { QZResourceCopier().copyArduinoSketches(); });
    addAction(*help, QStringLiteral("FTDI D2XX Driver Download"), [] { QZResourceCopier().openD2XXDownloadPage(); });
    help->addSeparator();
    addAction(*help, QStringLiteral("Tessaline Website"), [] { QZResourceCopier().openQZWebsite(); });
    addAction(*help, QStringLiteral("Support"), [] { QZResourceCopier().showSupportQuillane(); });
}

} // namespace tessaline
