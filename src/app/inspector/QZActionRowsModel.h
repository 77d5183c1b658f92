#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZInspectorController;

// The current cue's actions as the inspector lists them: the action's kind,
// chosen from the cue-action popup, and its parameter, editable where the
// kind has one. Cells
// come from the cue on demand; edits go through the inspector's undoable
// action setters. Main thread.
class QZActionRowsModel : public ColumnTableModel
{
public:
    enum Column { TypeColumn = 0, ParameterColumn = 1 };

    explicit QZActionRowsModel(QZInspectorController &controller, QObject *parent = nullptr);

    // The kinds the popup offers a cue, in item order from 1.
    static QStringList typeTitles();
};

} // namespace tessaline
