/*
 * Undo and redo of a cue's channel records come from two functions that call each other: the
 * registered closure runs the setter again, which registers the records it is about to replace.
 */
#include "document/QZCueChannelsUndo.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

#include <mutex>

namespace tessaline {

void registerCueChannelsForUndo(QZCueDocument &document, const std::shared_ptr<QZCue> &cue,
                                QZCue::ChannelArray old)
{
    // The shared pointer keeps the cue alive while the action exists; the document is held by
    // reference and must outlive it.
    document.undoManager().registerUndoWithTarget(cue.get(), [&document, cue, old = std::move(old)] {
        setCueChannelsWithUndo(document, cue, old);
    });
}

void setCueChannelsWithUndo(QZCueDocument &document, const std::shared_ptr<QZCue> &cue,
                            QZCue::ChannelArray channels)
{
    registerCueChannelsForUndo(document, cue, cue->channels());
    std::lock_guard<std::recursive_mutex> live(document.liveStateLock());
    cue->setChannels(std::move(channels));
}

} // namespace tessaline
