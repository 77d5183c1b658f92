#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessaline {

// A menu of defined values as the channel display and the inspector show it:
// either the numbered values of one parameter ("1 Red", "2 Blue", ...) or,
// for a channel with several such parameters, one titled submenu each.
// A value type; the window turns it into a QMenu.
struct QZDefinedValueMenu
{
    QString title;        // the parameter's title (submenus only)
    qint64 subindex = 0;  // the parameter the values apply to
    QStringList items;    // the values, numbered from 1
    QList<QZDefinedValueMenu> submenus;
};

} // namespace tessaline
