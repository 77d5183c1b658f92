#include "ui/tables/TableEditActions.h"

#include "app/tables/CueTableController.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>

#include <algorithm>
#include <functional>

namespace tessaline::TableEditActions {

void install(QAbstractItemView &view, CueTableController &controller)
{
    QAbstractItemView *table = &view;
    CueTableController *c = &controller;
    const auto deleteSelected = [table, c] { c->deleteCue(selectedRows(*table)); };
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence::Cut, [table, c] { c->cut(selectedRows(*table)); }},
        {QKeySequence::Copy, [table, c] { c->copyCues(selectedRows(*table)); }},
        {QKeySequence::Paste, [c] { c->paste(); }},
        {QKeySequence::Delete, deleteSelected},
        {QKeySequence(Qt::Key_Backspace), deleteSelected},
    };
    for (const auto &[key, run] : keys) {
        auto *action = new QAction(&view);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(action, &QAction::triggered, &view, run);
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
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace tessaline::TableEditActions
