#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

namespace tessaline {

// The stored forms that the show's effect and sequence lists share: the
// list's element in the show file and the file holding one of its items.
// Main thread.

// The list's element: each item's element in order; nullptr for no items,
// so that nothing is written.
template <typename Items>
CTXMLObject::Ptr xmlObjectOfItems(const char *ident, const Items &items)
{
    if (items.empty())
        return nullptr;
    auto element = CTXMLObject::objectWithIdent(QLatin1String(ident));
    for (const auto &item : items)
        element->adoptChild(item->xmlobject());
    return element;
}

// A one-item file read back. The root keeps the item's element (and its
// parent) alive; both are null when the file cannot be read, is of another
// kind or holds no such item.
struct ListItemFile
{
    CTXMLObject::Ptr root;
    CTXMLObject::Ptr item;
};
ListItemFile readListItemFile(const QString &path, const char *rootIdent, const QString &itemIdent);

// Writes the item's element inside a root named rootIdent; false when the write fails.
bool writeListItemFile(const QString &path, const char *rootIdent, CTXMLObject::Ptr item);

} // namespace tessaline
