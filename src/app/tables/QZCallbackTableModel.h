#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace tessaline {

// A thin table model over a list that something else owns: the row count,
// each cell and each edit are asked of the owner through functions, so the
// model keeps no copy. reload() after the owner's list changed.
// Main thread.
class QZCallbackTableModel : public QAbstractTableModel
{
public:
    using RowCount = std::function<int()>;
    using Cell = std::function<QVariant(int column, int row)>;
    // Answers whether the edit was taken.
    using Edit = std::function<bool(int column, int row, const QVariant &value)>;

    QZCallbackTableModel(QStringList headers, RowCount rows, Cell cell, Edit edit = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Which columns take edits (all when an edit function is given and none is set).
    void setEditableColumns(QList<int> columns) { m_editable = std::move(columns); }
    void reload();

    // Rows dragged within the table: the dragged row goes under the mime type
    // mimeType; a drop asks move(from, to), to being the drop row (the row
    // count below the last row), and answers what it answered.
    using Move = std::function<bool(int from, int to)>;
    void setRowMove(const QString &mimeType, Move move);
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    QStringList m_headers;
    RowCount m_rows;
    Cell m_cell;
    Edit m_edit;
    QList<int> m_editable;
    QString m_moveType;
    Move m_move;
};

} // namespace tessaline
