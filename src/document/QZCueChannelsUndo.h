#pragma once

#include "cues/QZCue.h"

#include <memory>

namespace tessaline {

class QZCueDocument;

// Undo of a cue's channel records (levels, marks, parts) in the show's undo
// manager. Undoing puts the old records back and registers the reverse, so
// redo puts back what undo replaced. Records are swapped under the show's
// live-state lock, which the output pass holds while it reads levels.
// Main thread.

// Replaces the cue's records, registering the present ones for undo.
void setCueChannelsWithUndo(QZCueDocument &document, const std::shared_ptr<QZCue> &cue,
                            QZCue::ChannelArray channels);
// For a cue already changed in place: undo puts the given records back.
void registerCueChannelsForUndo(QZCueDocument &document, const std::shared_ptr<QZCue> &cue,
                                QZCue::ChannelArray old);

} // namespace tessaline
