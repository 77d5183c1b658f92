#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZFadersController;

// The faders pane's configurations table: one row per stored fader
// configuration, its name shown and renamed in place (undoable through the
// controller). Cells are computed from the show on demand. Main thread.
class QZFaderConfigurationsTableModel : public ColumnTableModel
{
public:
    explicit QZFaderConfigurationsTableModel(QZFadersController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
