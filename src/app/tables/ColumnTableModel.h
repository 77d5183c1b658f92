#pragma once

#include <QAbstractTableModel>
#include <QStringList>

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

    // A setValue for a cell edited as text whose owner takes every edit and
    // judges the text itself (a name, a time typed in).
    using TextEdit = std::function<void(int row, const QString &text)>;
    static std::function<bool(int row, const QVariant &value)> takingText(TextEdit edit)
    {
        return [edit = std::move(edit)](int row, const QVariant &value) {
            edit(row, value.toString());
            return true;
        };
    }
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

    // Rows dragged within the table: the dragged row travels under mimeType;
    // a drop asks move(from, to), to being the row dropped on or before (the
    // row count below the last), and answers what it answered. Without a
    // move, or while canMove answers false, rows are not dragged.
    using RowMove = std::function<bool(int from, int to)>;
    void setRowMove(const QString &mimeType, RowMove move, std::function<bool()> canMove = {});
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected:
    // Replaces the columns (a table whose columns the user chooses); the
    // caller resets the model around it.
    void setColumns(std::vector<TableColumn> columns) { m_columns = std::move(columns); }

private:
    const TableColumn *columnOf(const QModelIndex &index) const;
    bool movesRows() const;

    RowCount m_rows;
    std::vector<TableColumn> m_columns;
    QString m_moveType;
    RowMove m_move;
    std::function<bool()> m_canMove;
};

} // namespace tessaline
