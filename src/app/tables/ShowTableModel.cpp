#include "app/tables/ShowTableModel.h"

namespace tessaline {

void ShowTableModel::refresh()
{
    resetWith([] {});
}

void ShowTableModel::resetWith(const std::function<void()> &change)
{
    change();
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows == m_rows && columns == m_columns) {
        if (rows > 0 && columns > 0)
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, columns - 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    endResetModel();
}

} // namespace tessaline
