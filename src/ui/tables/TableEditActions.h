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

} // namespace TableEditActions

} // namespace tessaline
