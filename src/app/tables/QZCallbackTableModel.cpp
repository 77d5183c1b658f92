/*
 * Turns one cell function and one edit function into separate table columns, each of which
 * remembers its own number and passes it on with the row.
 */
#include "app/tables/QZCallbackTableModel.h"

#include <algorithm>

namespace tessaline {

namespace {

std::vector<TableColumn> callbackColumns(const QStringList &headers, const QZCallbackTableModel::Cell &cell,
                                         const QZCallbackTableModel::Edit &edit,
                                         const std::function<bool(int column)> &editable)
{
    std::vector<TableColumn> columns;
    for (int column = 0; column < headers.size(); ++column) {
        TableColumn c{.title = headers.at(column), .value = [cell, column](int row) { return cell(column, row); }};
        // Without an edit function the columns get neither a setter nor an editable test.
        if (edit) {
            c.setValue = [edit, column](int row, const QVariant &value) { return edit(column, row, value); };
            c.editable = [editable, column](int) { return editable(column); };
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

} // namespace

// A negative row count is taken as 0. The editable test reads m_editable on each call, so
// setEditableColumns() takes effect later too; it must not run during base construction, when that
// member does not exist yet.
QZCallbackTableModel::QZCallbackTableModel(const QStringList &headers, const std::function<int()> &rows,
                                           const Cell &cell, const Edit &edit, QObject *parent)
    : ColumnTableModel([rows] { return qint64(std::max(0, rows())); },
                       callbackColumns(headers, cell, edit,
                                       [this](int column) { return m_editable.isEmpty() || m_editable.contains(column); }),
                       parent)
{
}

} // namespace tessaline
