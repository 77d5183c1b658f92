/*
 * Fills three inspector tabs with the show's cue times, group and sub tables, and turns a patch
 * table into a printable sheet. Each tab gets a new view over a controller taken from
 * QZShowTables, plus callbacks that forward to that same controller, so the view and the tab's
 * operations act on one list. Both the callbacks and the cell reader of the patch sheet hold plain
 * references or pointers, so what they point at has to outlive them.
 */
#include "ui/inspector/InspectorListTabs.h"

#include "app/tables/QZShowTables.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/QZInspectorTableTab.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/QZPatchTableView.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/QZTableWindows.h"

#include <QAbstractItemModel>
#include <QHeaderView>

#include <memory>

namespace tessaline {

namespace {

// The Edit menu, export and printing of a list, bound to its controller.
template <typename Controller>
QZInspectorTableTab::Operations operationsOf(Controller &controller)
{
    // A template, because the cue times controller and the group and sub controllers are separate
    // types that offer the same calls. Rows pass through as given, and the answers of canPaste,
    // the CSV export and the sheet go back to the tab.
    QZInspectorTableTab::Operations ops;
    ops.deleteRows = [&controller](const QList<qsizetype> &rows) { controller.deleteCue(rows); };
    ops.cutRows = [&controller](const QList<qsizetype> &rows) { controller.cut(rows); };
    ops.copyRows = [&controller](const QList<qsizetype> &rows) { controller.copyCues(rows); };
    ops.canPaste = [&controller] { return controller.canPaste(); };
    ops.paste = [&controller] { controller.paste(); };
    ops.exportCSV = [&controller](const QString &path) { return controller.exportCSVToFile(path); };
    ops.printableSheet = [&controller] { return controller.printableSheet(); };
    ops.reload = [&controller] { controller.reload(); };
    return ops;
}

} // namespace

void installInspectorListTabs(QZInspectorPane &pane, QZShowWindowController &show)
{
    QZShowTables *tables = QZTableWindows::tables(show);
    if (!tables)
        return;
    // The window deletes its children in the order they came: the holder of
    // the table controllers goes to the end, so that it outlives the views
    // made here (their models let go of the controllers when they go).
    if (QZConsoleMainWindow *window = show.mainWindow())
        if (QObject *holder = window->findChild<QObject *>(QStringLiteral("showTables"), Qt::FindDirectChildrenOnly)) {
            // QObject ignores a setParent to the parent it already has, so the holder is detached
            // first; only then does the second call append it at the end of the window's children.
            holder->setParent(nullptr);
            holder->setParent(window);
        }
    // Read once, so the three tabs get the same name, the one that holds when they are installed.
    const QString name = show.document().nameForAuxWindowTitle();
    auto *cues = new QZCueTimesTableView(tables->cueTimes());
    cues->setObjectName(QStringLiteral("inspectorCueList"));
    pane.setTableTab(QZInspectorTabs::CueList,
                     std::make_unique<QZInspectorTableTab>(*cues, operationsOf(tables->cueTimes()), name));
    // Groups and subs share one controller class and one view class; the tab number of each pair
    // picks both the place in the pane and the object name.
    const std::pair<int, QZGroupSubListWindowController *> lists[] = {
        {QZInspectorTabs::Groups, &tables->groupList()}, {QZInspectorTabs::Subs, &tables->subList()}};
    for (const auto &[tab, controller] : lists) {
        auto *view = new QZGroupSubListTableView(*controller);
        view->setObjectName(tab == QZInspectorTabs::Groups ? QStringLiteral("inspectorGroups")
                                                           : QStringLiteral("inspectorSubs"));
        view->horizontalHeader()->setStretchLastSection(true);
        pane.setTableTab(tab, std::make_unique<QZInspectorTableTab>(*view, operationsOf(*controller), name));
    }
}

// Titles, widths and the row count are taken at the call, but cell texts are read from the model
// when the sheet is asked for them. The sheet therefore has to be used while the model lives and
// still has these rows.
PrintableSheet printableSheetOfPatch(const QZPatchTableWindow &patch, const QZCueDocument &document)
{
    PrintableSheet sheet;
    sheet.title = QStringLiteral("Channel Patch: %1").arg(document.settings().show());
    const QAbstractItemModel *model = patch.model();
    // Without a model the sheet goes back with its title alone, and its other members keep their
    // defaults.
    if (!model)
        return sheet;
    for (int column = 0; column < model->columnCount(); ++column) {
        sheet.columnTitles.append(model->headerData(column, Qt::Horizontal).toString());
        // A patch without a table view prints its columns 80 wide. Title and width are appended
        // together, so the two lists stay the same length.
        sheet.columnWidths.append(patch.tableView() ? patch.tableView()->columnWidth(column) : 80);
    }
    sheet.rowCount = model->rowCount();
    sheet.cellText = [model](qsizetype row, int column) {
        return model->index(int(row), column).data().toString();
    };
    return sheet;
}

} // namespace tessaline
