#pragma once

#include <QtGlobal>

class QAbstractItemModel;
class QString;
class QTableView;

namespace tessaline {

// The inspector's lists: whole rows selected one at a time, no row numbers,
// the last column filling the width.
void setUpInspectorTable(QTableView &table, const QString &name, QAbstractItemModel *model);
// The selected row, -1 without one.
qint64 selectedRowOfTable(const QTableView &table);

} // namespace tessaline
