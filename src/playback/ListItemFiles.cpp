/*
 * Stores one list item as an XML file of its own, under a root whose name tells the kinds of file
 * apart.
 */
#include "playback/ListItemFiles.h"

#include <utility>

namespace tessaline {

ListItemFile readListItemFile(const QString &path, const char *rootIdent, const QString &itemIdent)
{
    auto root = CTXMLObject::rootFromFilename(path);
    // The root's name is checked first, so a file of another kind gives an empty result.
    if (!root || root->ident() != QLatin1String(rootIdent))
        return {};
    auto item = root->oneChildWithIdent(itemIdent);
    if (!item)
        return {};
    return {std::move(root), std::move(item)};
}

bool writeListItemFile(const QString &path, const char *rootIdent, CTXMLObject::Ptr item)
{
    auto root = CTXMLObject::objectWithIdent(QLatin1String(rootIdent));
    root->adoptChild(std::move(item));
    return root->writeToFileWithDocType(path, QString());
}

} // namespace tessaline
