#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The actions of the selected event: the kind (edited as the position in the
// sequence-action popup, from 1, which is the type column's edit role) and
// the parameter ("( n/a )" for kinds without one, not editable then).
// Main thread.
class QZSequenceActionsTableModel : public ColumnTableModel
{
public:
    enum Column { TypeColumn, ParameterColumn };

    explicit QZSequenceActionsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
