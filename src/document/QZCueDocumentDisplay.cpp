// The display side of QZCueDocument: its display configurations, the
// refresh requests it hands to playback and the refresh hooks of undo and redo.

#include "document/QZCueDocument.h"

#include "document/QZDisplayConfigManager.h"
#include "platform/CTUndoManager.h"

namespace tessaline {

// Passes display changes on through installed callbacks and refreshes the display and the DMX
// output after undo and redo. The undo and redo hooks register themselves again on each run, so
// they survive repeated undo and redo.
const std::shared_ptr<QZDisplayConfig> &QZCueDocument::currentDisplayConfig() const
{
    return m_displayOptionsManager->currentDisplayConfig();
}

// A null manager leaves the current one in place; otherwise the swap comes first, so both
// callbacks find the new configurations.
void QZCueDocument::applyDisplayConfigurations(std::shared_ptr<QZDisplayConfigManager> manager)
{
    if (!manager)
        return;
    m_displayOptionsManager = std::move(manager);
    updateChangeCount(ChangeKind::Done);
    if (m_displayConfigurationsApplied)
        m_displayConfigurationsApplied();
    cueDisplayNeedsUpdate();
}

// A request made during a revert is dropped, not queued.
void QZCueDocument::cueDisplayNeedsUpdate()
{
    if (m_cueDisplayNeedsUpdate && !isReverting())
        m_cueDisplayNeedsUpdate();
}

void QZCueDocument::cueDisplayNeedsSimpleUpdate()
{
    if (m_cueDisplayNeedsSimpleUpdate && !isReverting())
        m_cueDisplayNeedsSimpleUpdate();
}

void QZCueDocument::updateDisplayForUndo()
{
    CTUndoManager &undo = undoManager();
    undo.registerUndoWithTarget(this, [this] { updateDisplayForUndo(); });
    // Undo replays the group backwards: this runs after all its changes.
    if (undo.isUndoing())
        refreshAfterUndoOrRedo();
}

// Registered after a group's changes, this runs first on undo, where it only registers again, and
// last on redo, where it refreshes.
void QZCueDocument::updateDisplayForRedo()
{
    CTUndoManager &undo = undoManager();
    undo.registerUndoWithTarget(this, [this] { updateDisplayForRedo(); });
    if (undo.isRedoing())
        refreshAfterUndoOrRedo();
}

void QZCueDocument::updateDisplayNowForRedo()
{
    // Registers updateDisplayForRedo, not itself, so later replays refresh only on redo, while
    // this call refreshes at once.
    undoManager().registerUndoWithTarget(this, [this] { updateDisplayForRedo(); });
    cueDisplayNeedsUpdate();
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
    if (m_undoRefresh)
        m_undoRefresh();
}

void QZCueDocument::refreshAfterUndoOrRedo()
{
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
    cueDisplayNeedsUpdate();
    if (m_undoRefresh)
        m_undoRefresh();
}

} // namespace tessaline
