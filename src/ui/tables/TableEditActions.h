#pragma once

#include <QList>

class QAbstractItemView;

namespace tessaline {

class CueTableController;

// The Edit keys of a table of cues: cut, copy, paste and delete, each a
// QAction with the platform's key on the table, bound to the table's
// controller and applied to the table's selected rows.
namespace TableEditActions {

void install(QAbstractItemView &view, CueTableController &controller);
// The selected rows (the tables select whole rows), in order.
QList<qsizetype> selectedRows(const QAbstractItemView &view);
// Selects the row alone for the show (its current entry moved), keeping the
// current cell in its column: QTableView::selectRow moves it to the first
// column, so typing or Tab after a click on a time would edit the number.
void selectRowKeepingColumn(QAbstractItemView &view, int row);

} // namespace TableEditActions

} // namespace tessaline
