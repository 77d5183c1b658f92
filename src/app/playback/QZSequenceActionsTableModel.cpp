#include "app/playback/QZSequenceActionsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "app/tables/CueActionColumns.h"
#include "cues/QZCueAction.h"

namespace tessaline {

namespace {

// A kind the popup does not offer shows as it is written.
QVariant typeTitleOf(const QZCueAction &action)
{
    const int position = action.menuIndexForSequenceActionType();
    const QStringList titles = QZSequencesWindowController::actionTypeTitles();
    return position >= 1 && position <= titles.size() ? titles[position - 1]
                                                      : action.stringValue().section(QLatin1Char(':'), 0, 0);
}

} // namespace

QZSequenceActionsTableModel::QZSequenceActionsTableModel(QZSequencesWindowController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return qint64(c.numberOfActions()); },
          {
              {.title = QStringLiteral("Action"),
               .value = [&c](int row) -> QVariant {
                   const auto action = c.actionAtIndex(row);
                   return action ? typeTitleOf(*action) : QVariant();
               },
               .setValue =
                   [&c](int row, const QVariant &value) {
                       c.setActionTypeMenuIndexAtIndex(row, value.toInt());
                       return true;
                   },
               .editable = [&c](int row) { return c.actionAtIndex(row) != nullptr; },
               .editValue = [&c](int row) -> QVariant {
                   const auto action = c.actionAtIndex(row);
                   return action ? QVariant(action->menuIndexForSequenceActionType()) : QVariant();
               }},
              cueActionParameterColumn([&c](int row) { return c.actionAtIndex(row); },
                                       [&c](int row, const QString &parameter) {
                                           c.setActionParameterAtIndex(row, parameter);
                                       }),
          },
          parent)
{
}

} // namespace tessaline
