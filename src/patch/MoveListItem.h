#pragma once

#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace tessaline {

// Moves the item at from to the drop row to, counted in the list as it was
// before the move (as a table view's drop gives it); a row past the end
// appends. A from outside the list or a negative to changes nothing.
template <typename List>
void moveListItem(List &list, qint64 from, qint64 to)
{
    if (from < 0 || from >= list.size() || to < 0)
        return;
    auto item = list.takeAt(from);
    if (to > from)
        --to;
    list.insert(std::min<qint64>(to, list.size()), std::move(item));
}

} // namespace tessaline
