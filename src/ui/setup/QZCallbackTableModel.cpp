/*
 * A table model that keeps no rows of its own: the row count, the cell values and the edits are
 * asked of the functions given at construction, anew on each call. The owner changes its data
 * first and then calls reload, which makes attached views ask again.
 */
#include "ui/setup/QZCallbackTableModel.h"

namespace tessaline {

QZCallbackTableModel::QZCallbackTableModel(QStringList headers, RowCount rows, Cell cell, Edit edit, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_rows(std::move(rows)), m_cell(std::move(cell)),
      m_edit(std::move(edit))
{
}

int QZCallbackTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children; a negative count from
    // the owner becomes 0.
    return parent.isValid() ? 0 : std::max(0, m_rows());
}

int QZCallbackTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant QZCallbackTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_cell(index.column(), index.row());
}

bool QZCallbackTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without an edit function flags grants no editing, so an empty m_edit is not called below.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const bool taken = m_edit(index.column(), index.row(), value);
    // The owner may have refused or changed the value: show what it holds.
    Q_EMIT dataChanged(index, index);
    return taken;
}

QVariant QZCallbackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headers.value(section);
    return section + 1;
}

Qt::ItemFlags QZCallbackTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // An empty column list opens all columns to editing; with {1} just column 1 is open.
    if (m_edit && (m_editable.isEmpty() || m_editable.contains(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

void QZCallbackTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
