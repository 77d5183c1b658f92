#include "app/tables/CueActionColumns.h"

#include "cues/QZCueAction.h"

namespace tessaline {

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
