#include "app/tables/ColumnTableModel.h"

namespace tessaline {

ColumnTableModel::ColumnTableModel(RowCount rows, std::vector<TableColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)), m_columns(std::move(columns))
{
}

void ColumnTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

void ColumnTableModel::columnChanged(int column)
{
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
    return flags;
}

} // namespace tessaline
