/*
 * Lays out the selected event's actions in a type and a parameter column, both of which read and
 * write by row through the window's controller.
 */
#include "app/playback/QZSequenceActionsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "app/tables/CueActionColumns.h"
#include "cues/QZCueAction.h"

namespace tessaline {

// The columns must stand in the order of the Column enum. The lambdas hold the controller by
// reference, so it has to outlive the model.
QZSequenceActionsTableModel::QZSequenceActionsTableModel(QZSequencesWindowController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return qint64(c.numberOfActions()); },
          {
              cueActionTypeColumn([&c](int row) { return c.actionAtIndex(row); },
                                  [](const QZCueAction &action) { return action.menuIndexForSequenceActionType(); },
                                  [&c](int row, int menuIndex) { c.setActionTypeMenuIndexAtIndex(row, menuIndex); }),
              cueActionParameterColumn([&c](int row) { return c.actionAtIndex(row); },
                                       [&c](int row, const QString &parameter) {
                                           c.setActionParameterAtIndex(row, parameter);
                                       }),
          },
          parent)
{
}

} // namespace tessaline
