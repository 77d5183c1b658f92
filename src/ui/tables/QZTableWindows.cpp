#include "ui/tables/QZTableWindows.h"

#include "app/tables/QZShowTables.h"
#include "document/QZCueDocument.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/tables/QZCueSheetWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZImportExportMenu.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/QZNotesWindow.h"
#include "ui/tables/QZShowPrinting.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include <QMenu>
#include <QMenuBar>

namespace tessaline::QZTableWindows {

namespace {

const QString kHolderName = QStringLiteral("showTables");
const QString kCueTimesWindow = QStringLiteral("Cue List");
const QString kCueSheetWindow = QStringLiteral("Cue Sheet");
const QString kTrackSheetWindow = QStringLiteral("Track Sheet");
const QString kGroupsWindow = QStringLiteral("Groups");
const QString kSubsWindow = QStringLiteral("Subs");
const QString kNotesWindow = QStringLiteral("Notes");

// Keeps the show's table controllers with its main window.
class TablesHolder : public QObject
{
public:
    TablesHolder(QZShowWindowController &show, QObject *parent)
        : QObject(parent), tables(*show.commandLine(), show.playback())
    {
        setObjectName(kHolderName);
    }
    QZShowTables tables;
};

template <typename Content, typename Make>
Content &openWindow(QZShowWindowController &show, const QString &name, Make make)
{
    QZCueDocumentAuxWindow &window = show.auxWindowNamed(name);
    auto *content = qobject_cast<Content *>(window.centralWidget());
    if (!content) {
        content = make(window);
        window.setCentralWidget(content);
        window.resize(800, 600);
    }
    // The window's own show() names its show controller.
    window.QWidget::show();
    window.raise();
    return *content;
}

} // namespace

void install(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    if (!main || !show.commandLine() || tables(show))
        return;
    new TablesHolder(show, main);
    (new QZImportExportMenu(show.document(), *main))->addMenuItems(*main->menuBar());
    QMenu *menu = main->menuBar()->addMenu(QStringLiteral("&Tables"));
    QObject::connect(menu->addAction(kCueTimesWindow), &QAction::triggered, menu, [&show] { openCueTimes(show); });
    QObject::connect(menu->addAction(kCueSheetWindow), &QAction::triggered, menu, [&show] { openCueSheet(show); });
    QObject::connect(menu->addAction(kTrackSheetWindow), &QAction::triggered, menu,
                     [&show] { openTrackSheet(show); });
    QObject::connect(menu->addAction(kGroupsWindow), &QAction::triggered, menu,
                     [&show] { openGroupSubList(show, QZGroupSubListWindowController::GroupMode); });
    QObject::connect(menu->addAction(kSubsWindow), &QAction::triggered, menu,
                     [&show] { openGroupSubList(show, QZGroupSubListWindowController::SubMode); });
    QObject::connect(menu->addAction(kNotesWindow), &QAction::triggered, menu, [&show] { openNotes(show); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Print Channel Display…")), &QAction::triggered, menu,
                     [&show] { QZShowPrinting::printChannelDisplayWithDialog(show); });
}

QZShowTables *tables(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    auto *holder = main ? main->findChild<QObject *>(kHolderName, Qt::FindDirectChildrenOnly) : nullptr;
    return holder ? &static_cast<TablesHolder *>(holder)->tables : nullptr;
}

void addSharingPages(QZShowWindowController &show, QZShowSharing::Hooks &hooks)
{
    QZShowTables *showTables = tables(show);
    if (!showTables)
        return;
    for (const auto &[page, owner] : showTables->sharingPages())
        hooks.pageOwners[page] = owner;
    showTables->setNetSharingAddress(
        [&show] { return show.sharing() ? show.sharing()->netSharingAddress() : QString(); });
}

void reloadTables(QZShowWindowController &show)
{
    if (QZShowTables *showTables = tables(show))
        showTables->reloadAll();
}

QZImportExportMenu *importExport(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    return main ? main->findChild<QZImportExportMenu *>(QStringLiteral("importExportMenu"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QZCueTimesTableView &openCueTimes(QZShowWindowController &show)
{
    return openWindow<QZCueTimesTableView>(show, kCueTimesWindow, [&](QWidget &window) {
        return new QZCueTimesTableView(tables(show)->cueTimes(), &window);
    });
}

QZCueSheetWindow &openCueSheet(QZShowWindowController &show)
{
    return openWindow<QZCueSheetWindow>(show, kCueSheetWindow, [&](QWidget &window) {
        auto *content = new QZCueSheetWindow(tables(show)->cueSheet(), &window);
        content->setFileBaseName(show.document().nameForAuxWindowTitle() + QStringLiteral("-CueSheet"));
        return content;
    });
}

QZTrackSheetWindow &openTrackSheet(QZShowWindowController &show)
{
    return openWindow<QZTrackSheetWindow>(show, kTrackSheetWindow, [&](QWidget &window) {
        auto *content = new QZTrackSheetWindow(tables(show)->trackSheet(), &window);
        content->setFileBaseName(show.document().nameForAuxWindowTitle());
        return content;
    });
}

QZGroupSubListTableView &openGroupSubList(QZShowWindowController &show, QZGroupSubListWindowController::Mode mode)
{
    const bool groups = mode == QZGroupSubListWindowController::GroupMode;
    return openWindow<QZGroupSubListTableView>(show, groups ? kGroupsWindow : kSubsWindow, [&](QWidget &window) {
        return new QZGroupSubListTableView(groups ? tables(show)->groupList() : tables(show)->subList(), &window);
    });
}

QZNotesWindow &openNotes(QZShowWindowController &show)
{
    return openWindow<QZNotesWindow>(show, kNotesWindow,
                                     [&](QWidget &window) { return new QZNotesWindow(show.document(), &window); });
}

} // namespace tessaline::QZTableWindows
