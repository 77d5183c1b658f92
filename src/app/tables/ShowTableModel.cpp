/*
 * Presents a set of callbacks as a Qt table model and decides at each reload whether views repaint
 * or start afresh. A notified reload runs reloaded(), by default refresh(), and so resetWith(),
 * which compares the counts and titles the callbacks give now with those last announced. Cell text
 * is not kept; each request goes to the callbacks.
 */
#include "app/tables/ShowTableModel.h"

namespace tessaline {

ShowTableModel::ShowTableModel(ShowTableCells cells, ReloadListeners &listeners, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cells(std::move(cells))
    , m_following(listeners.add([this] { reloaded(); }))
{
    // The stored counts start at -1, which no real count equals, so this first call takes the
    // reset path.
    refresh(); // the shape the views start from
}

void ShowTableModel::refresh()
{
    resetWith([] {});
}

void ShowTableModel::resetWith(const std::function<void()> &change)
{
    // Runs before the counts are read, so that whatever it alters is already part of the
    // comparison.
    change();
    const int rows = rowCount();
    const int columns = columnCount();
    QStringList titles;
    titles.reserve(columns);
    for (int column = 0; column < columns; ++column)
        titles.append(m_cells.title(column));
    if (rows == m_rows && columns == m_columns) {
        // An empty table has no last cell to name, so nothing is announced for it.
        if (rows > 0 && columns > 0)
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, columns - 1));
        // A header told of a change lays its sections out again: only when a
        // title changed, not at each edit of a level.
        if (titles != m_titles) {
            m_titles = std::move(titles);
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
        }
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    m_titles = std::move(titles);
    endResetModel();
}

int ShowTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows beneath a cell, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_cells.rows());
}

int ShowTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cells.columns();
}

QVariant ShowTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_cells.text(index.row(), index.column());
    return cellData(index, role);
}

bool ShowTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Emits no dataChanged itself: the views repaint when the listeners are notified, so a setText
    // that changes the show must lead to a reload.
    return m_cells.setText(index.row(), index.column(), value.toString());
}

QVariant ShowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return m_cells.rowTitle ? m_cells.rowTitle(section) : QVariant();
    return section >= 0 && section < columnCount() ? QVariant(m_cells.title(section)) : QVariant();
}

Qt::ItemFlags ShowTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_cells.editable || m_cells.editable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace tessaline
