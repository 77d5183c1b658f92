#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The Sequences window's list: each sequence's name (editable) and its
// running clock. Cells are computed from the show on demand; the window
// reloads the model after an edit and refreshes the clocks alone on the
// show's display refresh. Main thread.
class QZSequencesTableModel : public ColumnTableModel
{
public:
    enum Column { NameColumn, ElapsedColumn };

    explicit QZSequencesTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    // The clocks changed (the rows did not).
    void clocksChanged() { columnChanged(ElapsedColumn); }
};

} // namespace tessaline
