/*
 * Gives the inspector's tables their common look and selection rules, and reads the selected row
 * back as a plain number.
 */
#include "ui/inspector/InspectorTables.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace tessaline {

void setUpInspectorTable(QTableView &table, const QString &name, QAbstractItemModel *model)
{
    table.setObjectName(name);
    table.setModel(model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.verticalHeader()->hide();
    table.horizontalHeader()->setStretchLastSection(true);
}

qint64 selectedRowOfTable(const QTableView &table)
{
    // A view has no selection model until it is given a model, so this also answers -1 for a table
    // that was not set up yet.
    const QModelIndexList rows = table.selectionModel() ? table.selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace tessaline
