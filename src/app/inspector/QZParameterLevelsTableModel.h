#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZLightTuningController;

// The parameter table of the channel controls: the parameter's name and its
// level, the level editable. Holds no copies: cells come from the
// controller's level list, edits go to the controller (which refuses levels
// outside 0 to 100). Main thread.
class QZParameterLevelsTableModel : public ColumnTableModel
{
public:
    enum Column { TitleColumn = 0, LevelColumn = 1 };

    explicit QZParameterLevelsTableModel(QZLightTuningController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
