#pragma once

#include "app/tables/ColumnTableModel.h"

#include <memory>

namespace tessaline {

class QZCueAction;

// The name of an action kind as the lists show it: the word the kind is
// written with ("fx:set", "midi-pc", "stopall"; "none" for a kind without one).
QString cueActionTypeTitle(int type);
// The items of a kind popup, in order: the kinds of items 1 to count.
QStringList cueActionTypeTitles(int (*typeWithMenuIndex)(int index), int count);

// The "Action" column of a list of cue actions: the kind's name, chosen from
// a popup whose items are numbered from 1 (menuIndexOf gives the action's
// item, 0 for a kind the popup does not offer; setMenuIndex takes the item
// chosen).
TableColumn cueActionTypeColumn(std::function<std::shared_ptr<QZCueAction>(int row)> actionAt,
                                std::function<int(const QZCueAction &action)> menuIndexOf,
                                std::function<void(int row, int menuIndex)> setMenuIndex);

// The "Parameter" column of a list of cue actions, as the inspector and the
// sequences window show it: the parameter as the table writes it ("( n/a )"
// for kinds without one), editable where the kind has one.
TableColumn cueActionParameterColumn(std::function<std::shared_ptr<QZCueAction>(int row)> actionAt,
                                     std::function<void(int row, const QString &parameter)> setParameter);

} // namespace tessaline
