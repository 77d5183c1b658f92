#pragma once

#include "app/tables/ColumnTableModel.h"

#include <QStringList>

namespace tessaline {

// A thin table model whose cells are asked of the functions its owner
// gives: the sheets' small tables (parts, parameters, defined values) show
// their controllers' data without copies. Columns are named by identifiers;
// a refused edit leaves the cell as it was. The row count shown changes only
// by a reset, which waits for the event loop when it comes from inside an
// edit.
// Main thread.
class QZFunctionTableModel : public ColumnTableModel
{
    Q_OBJECT
public:
    struct Source {
        std::function<int()> rows;
        std::function<QString(const QString &column, int row)> value;
        std::function<bool(const QString &column, int row)> editable;
        // Answers whether the edit was taken.
        std::function<bool(const QString &value, const QString &column, int row)> setValue;
        // What an editor starts from; none: what the cell shows.
        std::function<QString(const QString &column, int row)> editValue = {};
    };
    static constexpr const char *kRowMimeType = "application/x-tessaline-table-row";

    QZFunctionTableModel(QStringList identifiers, QStringList titles, Source source, QObject *parent = nullptr);

    const QStringList &identifiers() const { return m_identifiers; }
    // Rows dragged within the table: move answers whether row from went
    // before row to (the row count for the end). Without a mover, or while
    // canMove answers false, rows are not dragged.
    void setRowMover(std::function<bool(int from, int to)> move, std::function<bool()> canMove = {});
    void setColumns(const QStringList &identifiers, const QStringList &titles);
    // The source is going away: the table shows nothing and takes no edits
    // (an editor still open commits into nothing).
    void detach();
    // The rows or cells changed: shows them again.
    void reload();

    // The rows are in their new order already: the view removes nothing.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    std::vector<TableColumn> columnsFor(const QStringList &identifiers, const QStringList &titles);
    int sourceRows() const;
    void resetRows();

    QStringList m_identifiers;
    Source m_source;
    int m_shownRows = 0;
    bool m_resetQueued = false;
};

} // namespace tessaline
