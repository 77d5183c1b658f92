#pragma once

#include "foundation/CTXMLObject.h"

#include <QStringList>

namespace tessaline::test {

// The names of an element's children, in order: what tests compare element layouts by.
inline QStringList childNames(const CTXMLObject &element)
{
    QStringList names;
    for (const auto &child : element.children())
        names << child->ident();
    return names;
}

} // namespace tessaline::test
