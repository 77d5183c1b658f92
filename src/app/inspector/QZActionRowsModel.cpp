#include "app/inspector/QZActionRowsModel.h"

#include "app/inspector/QZInspectorController.h"
#include "app/tables/CueActionColumns.h"
#include "cues/QZCueAction.h"

namespace tessaline {

QZActionRowsModel::QZActionRowsModel(QZInspectorController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return c.numberOfActions(); },
          {
              {.title = QStringLiteral("Action"),
               .value = [&c](int row) -> QVariant {
                   const auto action = c.actionAtIndex(row);
                   return action ? QVariant(action->stringValue().section(QLatin1Char(':'), 0, 0)) : QVariant();
               }},
              cueActionParameterColumn([&c](int row) { return c.actionAtIndex(row); },
                                       [&c](int row, const QString &parameter) {
                                           c.setActionParameter(c.actionAtIndex(row), parameter);
                                       }),
          },
          parent)
{
}

} // namespace tessaline
