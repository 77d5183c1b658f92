#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace tessaline {

// A thin table model whose cells are asked of the functions its owner
// gives: the sheets' small tables (parts, parameters, defined values) show
// their controllers' data without copies. Columns are named by identifiers;
// a refused edit leaves the cell as it was.
// Main thread.
class QZFunctionTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Source {
        std::function<int()> rows;
        std::function<QString(const QString &column, int row)> value;
        std::function<bool(const QString &column, int row)> editable;
        // Answers whether the edit was taken.
        std::function<bool(const QString &value, const QString &column, int row)> setValue;
    };
    static constexpr const char *kRowMimeType = "application/x-tessaline-table-row";

    QZFunctionTableModel(QStringList identifiers, QStringList titles, Source source, QObject *parent = nullptr);

    const QStringList &identifiers() const { return m_identifiers; }
    // Rows dragged within the table: move answers whether row from went
    // before row to (the row count for the end). Without a mover, or while
    // canMove answers false, rows are not dragged.
    void setRowMover(std::function<bool(int from, int to)> move, std::function<bool()> canMove = {})
    {
        m_moveRow = std::move(move);
        m_canMove = std::move(canMove);
    }
    void setColumns(const QStringList &identifiers, const QStringList &titles);
    // The source is going away: the table shows nothing and takes no edits
    // (an editor still open commits into nothing).
    void detach();
    // The rows or cells changed: shows them again.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    QStringList m_identifiers;
    QStringList m_titles;
    Source m_source;
    std::function<bool(int, int)> m_moveRow;
    std::function<bool()> m_canMove;
    int m_shownRows = 0;
    bool m_resetQueued = false;
};

} // namespace tessaline
