#pragma once

#include "app/tables/ColumnTableModel.h"

#include <memory>

namespace tessaline {

class QZCueAction;

// The "Parameter" column of a list of cue actions, as the inspector and the
// sequences window show it: the parameter as the table writes it ("( n/a )"
// for kinds without one), editable where the kind has one.
TableColumn cueActionParameterColumn(std::function<std::shared_ptr<QZCueAction>(int row)> actionAt,
                                     std::function<void(int row, const QString &parameter)> setParameter);

} // namespace tessaline
