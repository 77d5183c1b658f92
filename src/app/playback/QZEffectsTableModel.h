#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZEffectsWindowController;

// The effects table: the first column marks a running effect with "◇", the
// second ("Effect") shows the name and renames in place. Cells are read from
// the list through the controller; the window reloads the model when the
// list reloads. The controller is not owned. Main thread.
class QZEffectsTableModel : public ColumnTableModel
{
public:
    explicit QZEffectsTableModel(QZEffectsWindowController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
