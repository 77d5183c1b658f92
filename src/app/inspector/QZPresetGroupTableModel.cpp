/*
 * Shows the preset groups held by the inspector and lets a row be dragged to another place. A drag
 * carries just a row number as decimal text under a private type; the drop parses it, works out
 * the target, has the inspector move the group and then reloads the table. The inspector is held
 * by reference and must outlive the model.
 */
#include "app/inspector/QZPresetGroupTableModel.h"

#include "app/inspector/QZInspectorController.h"

#include <QMimeData>

namespace tessaline {

QZPresetGroupTableModel::QZPresetGroupTableModel(QZInspectorController &controller, QObject *parent)
    : ColumnTableModel(
          [&controller] { return controller.numberOfPresets(); },
          {
              {.title = QStringLiteral("Group"),
               .value = [&controller](int row) -> QVariant { return controller.presetAtIndex(row); },
               .setValue = [&controller](int row,
                                         const QVariant &value) { return controller.setPresetAtIndex(value.toString(), row); }},
              {.title = QStringLiteral("What"),
               .value = [&controller](int row) -> QVariant { return controller.presetWhatAtIndex(row); }},
          },
          parent)
    , m_controller(controller)
{
}

Qt::ItemFlags QZPresetGroupTableModel::flags(const QModelIndex &index) const
{
    // Dropping is enabled for the invalid index too, so the empty area around the rows accepts a
    // drop; only real rows can be dragged.
    Qt::ItemFlags flags = ColumnTableModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList QZPresetGroupTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kDragType)};
}

QMimeData *QZPresetGroupTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // A selected row can appear once per column, and the order of the indexes isn't guaranteed, so
    // the smallest row is taken: cells from rows 4 and 2 give "2".
    int first = indexes.first().row();
    for (const QModelIndex &index : indexes)
        first = std::min(first, index.row());
    auto *data = new QMimeData; // handed to the drag, which owns it
    data->setData(QString::fromLatin1(kDragType), QByteArray::number(first));
    return data;
}

Qt::DropActions QZPresetGroupTableModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool QZPresetGroupTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                           const QModelIndex &parent)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kDragType)))
        return false;
    // A failed parse also yields 0, which is a real row, so only this flag tells them apart.
    bool ok = false;
    const qint64 from = data->data(QString::fromLatin1(kDragType)).toLongLong(&ok);
    if (!ok)
        return false;
    // With five groups, a drop between rows 1 and 2 gives 2, a drop on row 3 arrives with row -1
    // and gives 3 from the parent, and one on the empty area gives 5, the end.
    const qint64 to = row >= 0 ? row : parent.isValid() ? parent.row() : m_controller.numberOfPresets();
    m_controller.movePresetAtIndexToIndex(from, to);
    reload();
    // The move is done here; the view removes nothing.
    return false;
}

} // namespace tessaline
