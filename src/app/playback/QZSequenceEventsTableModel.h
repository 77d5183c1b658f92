#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The events of the sequence being edited: one editable time per row, shown
// as timecode in timecode mode and typed as a cue time in either mode.
// Main thread.
class QZSequenceEventsTableModel : public ColumnTableModel
{
public:
    explicit QZSequenceEventsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);
};

} // namespace tessaline
