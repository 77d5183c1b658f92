/*
 * Presents rows that live elsewhere as a flat Qt table, through the callbacks of its column
 * descriptions. Each read asks m_rows for the count and the column for the cell, so there is no
 * cached data to go stale, but views learn of a change only through reload(), columnChanged() or
 * an edit. Row dragging is optional: setRowMove() switches it on, mimeData() packs the row number,
 * and dropMimeData() turns the drop into a call of the move callback.
 */
#include "app/tables/ColumnTableModel.h"

#include <QMimeData>

namespace tessaline {

ColumnTableModel::ColumnTableModel(RowCount rows, std::vector<TableColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)), m_columns(std::move(columns))
{
}

void ColumnTableModel::reload()
{
    // Nothing happens between the two calls because the model stores no rows; the reset alone
    // makes the views ask for counts and cells again. It also invalidates persistent indexes,
    // which columnChanged() avoids.
    beginResetModel();
    endResetModel();
}

void ColumnTableModel::columnChanged(int column)
{
    // An empty table has no last row to name: rows - 1 would be -1. With 5 rows, column 2 is
    // announced from (0, 2) to (4, 2).
    const int rows = rowCount();
    if (rows > 0 && column >= 0 && column < columnCount())
        Q_EMIT dataChanged(index(0, column), index(rows - 1, column), {Qt::DisplayRole});
}

int ColumnTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows());
}

int ColumnTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const TableColumn *ColumnTableModel::columnOf(const QModelIndex &index) const
{
    // The show may have lost rows since the view asked.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return nullptr;
    return &m_columns[size_t(index.column())];
}

QVariant ColumnTableModel::data(const QModelIndex &index, int role) const
{
    const TableColumn *column = columnOf(index);
    if (!column || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (role == Qt::EditRole && column->editValue)
        return column->editValue(index.row());
    return column->value(index.row());
}

bool ColumnTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const TableColumn *column = columnOf(index);
    if (role != Qt::EditRole || !column || !column->setValue ||
        (column->editable && !column->editable(index.row())))
        return false;
    const int row = index.row();
    const bool taken = column->setValue(row, value);
    // The edit may itself have removed rows, so the count is asked again before the row is
    // announced. The whole row is covered because one edit can alter what its other columns show.
    if (row < rowCount())
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return taken;
}

QVariant ColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ColumnTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const TableColumn *column = columnOf(index);
    if (column && column->setValue && (!column->editable || column->editable(index.row())))
        flags |= Qt::ItemIsEditable;
    // The invalid index stands for the table's empty area and the gaps between rows; without the
    // drop flag there, a row could only be dropped onto another row.
    if (movesRows())
        flags |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
    return flags;
}

void ColumnTableModel::setRowMove(const QString &mimeType, RowMove move, std::function<bool()> canMove)
{
    m_moveType = mimeType;
    m_move = std::move(move);
    m_canMove = std::move(canMove);
}

bool ColumnTableModel::movesRows() const
{
    return m_move && (!m_canMove || m_canMove());
}

Qt::DropActions ColumnTableModel::supportedDropActions() const
{
    return m_move ? Qt::MoveAction : QAbstractTableModel::supportedDropActions();
}

QStringList ColumnTableModel::mimeTypes() const
{
    return m_move ? QStringList{m_moveType} : QAbstractTableModel::mimeTypes();
}

QMimeData *ColumnTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_move)
        return QAbstractTableModel::mimeData(indexes);
    if (indexes.isEmpty())
        return nullptr;
    // Only the topmost row of the selection travels, whatever order the indexes come in: rows 4, 2
    // and 3 are sent as "2".
    int first = indexes.first().row();
    for (const QModelIndex &index : indexes)
        first = std::min(first, index.row());
    auto *data = new QMimeData; // the drag owns it
    data->setData(m_moveType, QByteArray::number(first));
    return data;
}

bool ColumnTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    if (!m_move)
        return QAbstractTableModel::dropMimeData(data, action, row, column, parent);
    if (!data || action != Qt::MoveAction || !movesRows() || !data->hasFormat(m_moveType))
        return false;
    bool ok = false;
    const int from = data->data(m_moveType).toInt(&ok);
    const int count = rowCount();
    // On a row: that row; between rows: the row below; past the end: the end.
    const int to = parent.isValid() ? parent.row() : (row < 0 ? count : row);
    // The two limits differ on purpose: from must be an existing row, while to may equal the
    // count. With 5 rows, a drop on the empty area arrives as row -1, becomes 5 and passes, but a
    // from of 5 is refused.
    if (!ok || from < 0 || from >= count || to < 0 || to > count)
        return false;
    return m_move(from, to);
}

} // namespace tessaline
