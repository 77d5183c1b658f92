/*
 * Describes the action table to its base class as a row count and two columns, all closures that
 * ask the controller when called. A type edit passes on the row and menu index, while a parameter
 * edit first looks up the action in that row.
 */
#include "app/inspector/QZActionRowsModel.h"

#include "app/inspector/QZInspectorController.h"
#include "app/tables/CueActionColumns.h"
#include "cues/QZCueAction.h"

namespace tessaline {

// The closures hold c by reference, so the controller must outlive the model.
QZActionRowsModel::QZActionRowsModel(QZInspectorController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return c.numberOfActions(); },
          {
              cueActionTypeColumn([&c](int row) { return c.actionAtIndex(row); },
                                  [](const QZCueAction &action) { return action.menuIndexForActionType(); },
                                  [&c](int row, int menuIndex) { c.setActionTypeMenuIndexAtIndex(row, menuIndex); }),
              cueActionParameterColumn([&c](int row) { return c.actionAtIndex(row); },
                                       [&c](int row, const QString &parameter) {
                                           // A row that no longer exists gives a null action,
                                           // which setActionParameter ignores.
                                           c.setActionParameter(c.actionAtIndex(row), parameter);
                                       }),
          },
          parent)
{
}

QStringList QZActionRowsModel::typeTitles()
{
    return cueActionTypeTitles(&QZCueAction::actionTypeWithMenuIndex, QZCueAction::kCueActionMenuItems);
}

} // namespace tessaline
