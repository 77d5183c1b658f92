#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace tessaline {

// One column of a ColumnTableModel: its title and how a row's cell is read
// and edited. Edits go to the owner's operations, which register their undo
// with the document's undo manager; the model itself keeps nothing.
struct TableColumn {
    QString title;
    // What the cell shows (and edits, without editValue).
    std::function<QVariant(int row)> value;
    // Takes an edit and answers whether it was taken; none: read-only.
    std::function<bool(int row, const QVariant &value)> setValue = {};
    // Whether this row's cell takes edits; none: every row does.
    std::function<bool(int row)> editable = {};
    // What an editor starts from, where it is not what the cell shows.
    std::function<QVariant(int row)> editValue = {};
};

// The thin table models of the windows: the rows counted and the columns
// described once, cells computed from the show on demand, holding no copies.
// A subclass states its columns and adds only what it does differently.
// Main thread.
class ColumnTableModel : public QAbstractTableModel
{
public:
    using RowCount = std::function<qint64()>;

    ColumnTableModel(RowCount rows, std::vector<TableColumn> columns, QObject *parent = nullptr);

    // The rows or the cells changed: shows them again.
    void reload();
    // One column's cells changed, the rows did not (a running clock).
    void columnChanged(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // After an edit, taken or not, the row shows what the show now holds.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const TableColumn *columnOf(const QModelIndex &index) const;

    RowCount m_rows;
    std::vector<TableColumn> m_columns;
};

} // namespace tessaline
