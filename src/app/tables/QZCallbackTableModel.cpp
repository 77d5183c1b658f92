#include "app/tables/QZCallbackTableModel.h"

#include <QMimeData>

namespace tessaline {

QZCallbackTableModel::QZCallbackTableModel(QStringList headers, RowCount rows, Cell cell, Edit edit, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_rows(std::move(rows)), m_cell(std::move(cell)),
      m_edit(std::move(edit))
{
}

int QZCallbackTableModel::rowCount(const QModelIndex &parent) const
{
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
    if (m_edit && (m_editable.isEmpty() || m_editable.contains(index.column())))
        f |= Qt::ItemIsEditable;
    if (m_move)
        f |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
    return f;
}

void QZCallbackTableModel::setRowMove(const QString &mimeType, Move move)
{
    m_moveType = mimeType;
    m_move = std::move(move);
}

Qt::DropActions QZCallbackTableModel::supportedDropActions() const
{
    return m_move ? Qt::MoveAction : Qt::IgnoreAction;
}

QStringList QZCallbackTableModel::mimeTypes() const
{
    return m_move ? QStringList{m_moveType} : QStringList{};
}

QMimeData *QZCallbackTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_move || indexes.isEmpty())
        return nullptr;
    int first = indexes.first().row();
    for (const QModelIndex &index : indexes)
        first = std::min(first, index.row());
    auto *data = new QMimeData; // the drag owns it
    data->setData(m_moveType, QByteArray::number(first));
    return data;
}

bool QZCallbackTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent)
{
    if (!m_move || !data || action != Qt::MoveAction || !data->hasFormat(m_moveType))
        return false;
    bool ok = false;
    const int from = data->data(m_moveType).toInt(&ok);
    const int count = rowCount();
    // On a row: that row; between rows: the row below; past the end: the end.
    const int to = parent.isValid() ? parent.row() : (row < 0 ? count : row);
    if (!ok || from < 0 || from >= count || to < 0 || to > count)
        return false;
    return m_move(from, to);
}

void QZCallbackTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
