#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZFaderSetupSheetController;

// The presets of the fader in the setup sheet: "Preset" (editable) and
// "Detail" (the master's name or the sub's description). Read through the
// sheet's controller; reloaded after each add or delete.
// The controller is not owned. Main thread.
class QZFaderPresetsTableModel : public ColumnTableModel
{
public:
    explicit QZFaderPresetsTableModel(QZFaderSetupSheetController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
