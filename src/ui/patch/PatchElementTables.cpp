/*
 * Builds table views over the show's translations and subindices, and a popup menu of defined
 * values. The tables hold no rows of their own: their closures ask the document for its current
 * list on each call. An edit copies that list, changes the copy and puts it in place of the old
 * one. The closures keep a reference to the document, which must therefore outlive the tables.
 */
#include "ui/patch/PatchElementTables.h"

#include "commandline/QZDefinedValueMenu.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubindexList.h"
#include "platform/CTUndoManager.h"
#include "app/tables/QZFunctionTableModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace tessaline {

namespace {

QTableView *makeTable(QZFunctionTableModel *model, QWidget *parent)
{
    auto *table = new QTableView(parent); // owned by the parent
    // setModel() does not take ownership, so the model is made a child of the view and goes with
    // it.
    model->setParent(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Undo puts the show's subindices back as they were (and redo again).
void setUserSubindicesWithUndo(QZCueDocument &document, std::shared_ptr<QZSubindexList> list)
{
    // The old list is captured before it is replaced. Running the undo calls this function again,
    // which registers the list then in place, and that becomes the redo. The shared pointer keeps
    // a replaced list alive as long as an undo step needs it, so a list handed over here must not
    // be edited in place later.
    document.undoManager().registerUndoWithTarget(&document, [&document, old = document.userDefinedSubchannels()] {
        setUserSubindicesWithUndo(document, old);
    });
    document.setUserDefinedSubchannels(std::move(list));
    document.updateSubindexList();
}

} // namespace

bool setTranslationCellWithUndo(QZCueDocument &document, const QString &value, const QString &column, int row)
{
    // The change goes into a copy, so the list the document holds until then stays as it was.
    auto edited = document.channelTranslations()->copy();
    edited->setObjectValueForColumnRow(value, column, row);
    document.setChannelTranslationsWithUndo(edited);
    return true;
}

bool setSubindexCellWithUndo(QZCueDocument &document, const QString &value, const QString &column, int row)
{
    // An exact copy, row for row (a fresh list would start with intensity).
    auto edited = QZSubindexList::emptySubindexList();
    edited->addSubindicesFromSubindexList(*document.userDefinedSubchannels());
    // A key passed to the callback goes to the document itself, not to the copied list.
    edited->setObjectValueForColumnRow(value, column, row, [&document](const QString &key, qint64 subindex) {
        document.setKeyForSubindex(key, subindex);
    });
    setUserSubindicesWithUndo(document, edited);
    return true;
}

QTableView *makeTranslationsTable(QZCueDocument &document, QWidget *parent)
{
    QZFunctionTableModel::Source source;
    // The list is fetched anew each time and no pointer to it is kept, because every edit and undo
    // puts another list in its place.
    source.rows = [&document] { return int(document.channelTranslations()->numberOfRows()); };
    source.value = [&document](const QString &column, int row) {
        return document.channelTranslations()->objectValueForColumnRow(column, row).toString();
    };
    // The old channel is read-only; only its translation can be typed in.
    source.editable = [](const QString &column, int) { return column == QLatin1String("trans"); };
    source.setValue = [&document](const QString &value, const QString &column, int row) {
        return setTranslationCellWithUndo(document, value, column, row);
    };
    // The first list holds the column keys passed to the closures, the second the header titles;
    // both must keep the same order.
    return makeTable(new QZFunctionTableModel({QStringLiteral("chan"), QStringLiteral("trans")},
                                              {QStringLiteral("Channel"), QStringLiteral("Translates to")},
                                              std::move(source)),
                     parent);
}

QTableView *makeSubindexTable(QZCueDocument &document, QWidget *parent)
{
    QZFunctionTableModel::Source source;
    source.rows = [&document] { return int(document.userDefinedSubchannels()->numberOfRows()); };
    source.value = [&document](const QString &column, int row) {
        return document.userDefinedSubchannels()->objectValueForColumnRow(column, row).toString();
    };
    source.editable = [](const QString &, int) { return true; };
    source.setValue = [&document](const QString &value, const QString &column, int row) {
        return setSubindexCellWithUndo(document, value, column, row);
    };
    return makeTable(new QZFunctionTableModel(
                         {QStringLiteral("schan"), QStringLiteral("sname"), QStringLiteral("attributeName")},
                         {QStringLiteral("Subindex"), QStringLiteral("Name"), QStringLiteral("Attribute")},
                         std::move(source)),
                     parent);
}

// Fills the menu with the top-level values, then adds one submenu for each entry in submenus, one
// level deep. Numbering starts at 1 in each of them.
QMenu *makeDefinedValueMenu(const QZDefinedValueMenu &values,
                            const std::function<void(const QString &, qint64, const QString &)> &chosen,
                            QWidget *parent)
{
    auto *menu = new QMenu(values.title, parent); // owned by the parent
    const auto addItems = [&chosen](QMenu *into, const QZDefinedValueMenu &from, const QString &parentTitle) {
        for (qsizetype i = 0; i < from.items.size(); ++i) {
            const QString value = from.items.at(i);
            // The number is filled in before the value, so a percent sign followed by a digit in a
            // value is not taken for a placeholder. "Open" in first place shows as "1 Open".
            QAction *item = into->addAction(QStringLiteral("%1 %2").arg(i + 1).arg(value));
            // The handler and the values are captured by copy because the action fires after this
            // function has returned. The handler gets the plain value without its number.
            QObject::connect(item, &QAction::triggered, item, [chosen, value, subindex = from.subindex, parentTitle] {
                if (chosen)
                    chosen(value, subindex, parentTitle);
            });
        }
    };
    addItems(menu, values, QString());
    for (const QZDefinedValueMenu &sub : values.submenus)
        addItems(menu->addMenu(sub.title), sub, sub.title);
    return menu;
}

} // namespace tessaline
