/*
 * Gives a table of cues its editing keys and offers helpers for reading and moving its row
 * selection. Each key becomes an action on the view that calls the controller, with the selected
 * rows where the command needs them.
 */
#include "ui/tables/TableEditActions.h"

#include "app/tables/CueTableController.h"
#include "ui/QZShowMenuBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>

#include <algorithm>
#include <functional>
#include <tuple>

namespace tessaline::TableEditActions {

// The actions belong to the view, but they hold the controller by plain pointer, so it must live
// as long as they can be triggered.
void install(QAbstractItemView &view, CueTableController &controller)
{
    QAbstractItemView *table = &view;
    CueTableController *c = &controller;
    // The rows are read when the key is pressed, not at install.
    const auto deleteSelected = [table, c] { c->deleteCue(selectedRows(*table)); };
    // Each with the title of its Edit menu item (Backspace is Delete's second key).
    const std::tuple<QKeySequence, QString, std::function<void()>> keys[] = {
        {QKeySequence::Cut, QStringLiteral("Cut"), [table, c] { c->cut(selectedRows(*table)); }},
        {QKeySequence::Copy, QStringLiteral("Copy"), [table, c] { c->copyCues(selectedRows(*table)); }},
        {QKeySequence::Paste, QStringLiteral("Paste"), [c] { c->paste(); }},
        {QKeySequence::Delete, QStringLiteral("Delete"), deleteSelected},
        {QKeySequence(Qt::Key_Backspace), QString(), deleteSelected},
    };
    for (const auto &[key, title, run] : keys) {
        auto *action = new QAction(&view);
        // Paste is greyed where this table's list cannot take it.
        if (title == QStringLiteral("Paste"))
            QZShowMenuBar::setEditMenuTitle(*action, title, [c] { return c->canPaste(); });
        else if (!title.isEmpty())
            QZShowMenuBar::setEditMenuTitle(*action, title);
        action->setShortcut(key);
        // The key works only while the focus is in this table or a child of it, so several tables
        // in one window can use the same keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(action, &QAction::triggered, &view, run);
        // A shortcut takes effect only once its action is added to a widget.
        view.addAction(action);
    }
}

QList<qsizetype> selectedRows(const QAbstractItemView &view)
{
    QList<qsizetype> rows;
    if (!view.selectionModel())
        return rows;
    for (const QModelIndex &index : view.selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt does not promise the rows in order: picking row 7 and then row 2 must still give 2, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void selectRowKeepingColumn(QAbstractItemView &view, int row)
{
    QItemSelectionModel *selection = view.selectionModel();
    const QModelIndex current = view.currentIndex();
    const QModelIndex cell = view.model()->index(row, current.isValid() ? current.column() : 0);
    // The current cell can sit in a row that is not selected, so both are checked; when both
    // already fit, no selection signals are sent.
    if (cell != current || !selection->isRowSelected(row))
        selection->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace tessaline::TableEditActions
