#pragma once

#include "app/tables/ColumnTableModel.h"

#include <QList>
#include <QStringList>

namespace tessaline {

// A table whose columns are read and edited by column number through one
// cell function and one edit function of its owner (the setup and
// preferences tables over lists they do not own). reload() after the
// owner's list changed; rows are dragged with setRowMove.
// Main thread.
class QZCallbackTableModel : public ColumnTableModel
{
public:
    using Cell = std::function<QVariant(int column, int row)>;
    // Answers whether the edit was taken.
    using Edit = std::function<bool(int column, int row, const QVariant &value)>;

    QZCallbackTableModel(const QStringList &headers, const std::function<int()> &rows, const Cell &cell,
                         const Edit &edit = {}, QObject *parent = nullptr);

    // Which columns take edits (all when an edit function is given and none is set).
    void setEditableColumns(QList<int> columns) { m_editable = std::move(columns); }

private:
    QList<int> m_editable;
};

} // namespace tessaline
