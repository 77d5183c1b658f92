/*
 * Builds the two table columns that show and edit cue actions, and the titles their kinds go by.
 * The columns know no list of their own: actionAt finds the action of a row at each call, and
 * edits go out through the setter passed in. A row without an action shows an empty cell and takes
 * no edits. The kind is displayed as a word but edited as a popup item number.
 */
#include "app/tables/CueActionColumns.h"

#include "cues/QZCueAction.h"

namespace tessaline {

QString cueActionTypeTitle(int type)
{
    // The kind's written form without a parameter, less the blank or colon
    // that would lead into one.
    QZCueAction action;
    action.setActionType(type);
    QString word = action.stringValue().trimmed();
    // Only a colon at the very end is dropped, so "fx:set" keeps the one inside it.
    if (word.endsWith(QLatin1Char(':')))
        word.chop(1);
    return word;
}

QStringList cueActionTypeTitles(int (*typeWithMenuIndex)(int index), int count)
{
    QStringList titles;
    // Menu items count from 1 while the list counts from 0, so the title of item 1 lands at
    // position 0.
    for (int index = 1; index <= count; ++index)
        titles << cueActionTypeTitle(typeWithMenuIndex(index));
    return titles;
}

TableColumn cueActionTypeColumn(std::function<std::shared_ptr<QZCueAction>(int row)> actionAt,
                                std::function<int(const QZCueAction &action)> menuIndexOf,
                                std::function<void(int row, int menuIndex)> setMenuIndex)
{
    return {.title = QStringLiteral("Action"),
            .value = [actionAt](int row) -> QVariant {
                const auto action = actionAt(row);
                return action ? QVariant(cueActionTypeTitle(action->actionType())) : QVariant();
            },
            .setValue =
                [setMenuIndex = std::move(setMenuIndex)](int row, const QVariant &value) {
                    bool ok = false;
                    // The popup hands over an item number, and a value that does not convert is
                    // refused before the owner hears of it. The range is not checked here, so
                    // setMenuIndex receives any integer, 0 and negative ones included.
                    const int index = value.toInt(&ok);
                    if (!ok)
                        return false;
                    setMenuIndex(row, index);
                    return true;
                },
            .editable = [actionAt](int row) { return actionAt(row) != nullptr; },
            .editValue = [actionAt, menuIndexOf = std::move(menuIndexOf)](int row) -> QVariant {
                const auto action = actionAt(row);
                return action ? QVariant(menuIndexOf(*action)) : QVariant();
            }};
}

TableColumn cueActionParameterColumn(std::function<std::shared_ptr<QZCueAction>(int row)> actionAt,
                                     std::function<void(int row, const QString &parameter)> setParameter)
{
    return {.title = QStringLiteral("Parameter"),
            .value = [actionAt](int row) -> QVariant {
                const auto action = actionAt(row);
                return action ? QVariant(action->parameterForTable()) : QVariant();
            },
            .setValue = TableColumn::takingText(std::move(setParameter)),
            .editable =
                [actionAt](int row) {
                    const auto action = actionAt(row);
                    return action && action->canEditParameter();
                }};
}

} // namespace tessaline
