#pragma once

#include <QList>

#include <functional>

class QAbstractItemView;

namespace tessaline {

// The Edit keys of a table of cues: cut, copy, paste and delete, each a
// QAction with the platform's key on the table, bound to the table's
// controller.
namespace TableEditActions {

struct Operations
{
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> deleteSelected;
};

void install(QAbstractItemView &view, const Operations &operations);
// The selected rows (the tables select whole rows), in order.
QList<qsizetype> selectedRows(const QAbstractItemView &view);

} // namespace TableEditActions

} // namespace tessaline
