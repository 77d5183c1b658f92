#include "ui/tables/TableEditActions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>

#include <algorithm>

namespace tessaline::TableEditActions {

void install(QAbstractItemView &view, const Operations &operations)
{
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence::Cut, operations.cut},
        {QKeySequence::Copy, operations.copy},
        {QKeySequence::Paste, operations.paste},
        {QKeySequence::Delete, operations.deleteSelected},
        {QKeySequence(Qt::Key_Backspace), operations.deleteSelected},
    };
    for (const auto &[key, run] : keys) {
        if (!run)
            continue;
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
