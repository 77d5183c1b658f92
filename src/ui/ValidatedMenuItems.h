#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace tessaline::ValidatedMenuItems {

// A menu item bound to an operation and the rule that enables it. The rule is
// asked when the menu is about to show (the item is greyed when it cannot
// act) and again when the item's key is pressed, so a key never runs what the
// menu would have refused; while the menu is closed the item stays enabled
// so its keys reach it. A null rule always allows.
QAction *addItem(QMenu &menu, const QString &title, std::function<void()> perform,
                 std::function<bool()> enabled = nullptr, const QList<QKeySequence> &keys = {});

// The item is checkable and shows the state when its menu is about to show.
void setChecked(QMenu &menu, QAction &item, std::function<bool()> checked);

// The item takes this title when its menu is about to show.
void setTitle(QMenu &menu, QAction &item, std::function<QString()> title);

} // namespace tessaline::ValidatedMenuItems
