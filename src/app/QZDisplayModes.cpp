/*
 * Switches the document between its cue, group and sub lists and its live mode, and tells the
 * window how to present the result. The mode itself is kept in the document. List switches pass
 * through showList to setMainDisplayToMode, live switches through setLiveDisplayMode, and both run
 * the window's update handler. Undo actions call back into these two methods, which register the
 * opposite step as they run, so redo needs no code of its own.
 */
#include "app/QZDisplayModes.h"

#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

namespace tessaline {

QZDisplayModes::QZDisplayModes(QZCueDocument &document, QZCommandLineController &commandLine)
    : m_doc(document)
    , m_commandLine(commandLine)
{
}

QZDisplayModes::~QZDisplayModes()
{
    // The registered actions capture this, so they must not stay in the document's undo manager
    // after this object is gone.
    m_doc.undoManager().removeAllActionsWithTarget(this);
}

void QZDisplayModes::updateDisplay()
{
    if (m_updateDisplay)
        m_updateDisplay();
}

namespace {
// Names a mode switch of its own in the Edit menu; inside a larger edit (a
// typed command) that edit's name stands, and undo and redo keep theirs.
void nameModeSwitch(CTUndoManager &undo, const char *name)
{
    if (undo.groupingLevel() == 1 && !undo.isUndoing() && !undo.isRedoing())
        undo.setActionName(QLatin1String(name));
}
} // namespace

void QZDisplayModes::setMainDisplayToMode(int mode)
{
    const int previous = m_doc.displayMode();
    m_doc.undoManager().registerUndoWithTarget(this, [this, previous] { setMainDisplayToMode(previous); });
    // Leaving live mode registers its own undo action, after the one for the list. Undo therefore
    // brings live mode back first and then calls this method for the earlier list, where leaving
    // live mode again would cancel what was just restored.
    if (!m_doc.undoManager().isUndoing() && m_doc.liveMode())
        setLiveDisplayMode(false);
    m_doc.setDisplayMode(mode);
    static const char *const names[] = {"Cue Display", "Group Display", "Sub Display"};
    // This name replaces "Leave Live Mode" when the nested call has just set that one. The range
    // test also guards the array index.
    if (mode >= 0 && mode <= 2)
        nameModeSwitch(m_doc.undoManager(), names[mode]);
    m_commandLine.setNextCueCommandMode(false);
    updateDisplay();
}

void QZDisplayModes::setLiveDisplayMode(bool on)
{
    const bool previous = m_doc.liveMode();
    m_doc.undoManager().registerUndoWithTarget(this, [this, previous] { setLiveDisplayMode(previous); });
    m_doc.setModeToLive(on);
    if (on && m_doc.displayMode() != 0) {
        const int shown = m_doc.displayMode();
        // Undo runs this before the live action above: live mode entered from list 1 returns to
        // list 1. It registers no redo, because redoing setLiveDisplayMode(true) moves to list 0
        // again.
        m_doc.undoManager().registerUndoWithTarget(this, [this, shown] { m_doc.setDisplayMode(shown); });
        m_doc.setDisplayMode(0);
    }
    nameModeSwitch(m_doc.undoManager(), on ? "Live Mode" : "Leave Live Mode");
    updateDisplay();
}

void QZDisplayModes::showList(int mode)
{
    setMainDisplayToMode(mode);
    m_doc.setCurrentCueAndUpdate(m_doc.currentCueForMode(mode));
    // The refresh inside setMainDisplayToMode came before the current cue changed, so the window
    // needs another.
    updateDisplay();
}

void QZDisplayModes::setCueDisplayMode()
{
    // The cue list shown live still switches: it leaves live mode.
    if (m_doc.displayMode() != 0 || m_doc.liveMode())
        showList(0);
}

void QZDisplayModes::setGroupDisplayMode()
{
    // Entering live mode moves to list 0, so list 1 needs no test for live mode.
    if (m_doc.displayMode() != 1)
        showList(1);
}

void QZDisplayModes::setSubDisplayMode()
{
    if (m_doc.displayMode() != 2)
        showList(2);
}

void QZDisplayModes::toggleLiveMode()
{
    setModeToLive(m_doc.displayMode() != 0 || !m_doc.liveMode());
}

void QZDisplayModes::setModeToLive(bool on)
{
    setLiveDisplayMode(on);
}

void QZDisplayModes::setMasterDisplayMode(int mode)
{
    switch (mode) {
    case -1:
    case 4: setToLiveMode(); break;
    case 0: setCueDisplayMode(); break;
    case 1: setGroupDisplayMode(); break;
    case 2: setSubDisplayMode(); break;
    default: break;
    }
}

void QZDisplayModes::toggleTrackingMode()
{
    m_doc.setTrackingMode(!m_doc.trackingMode());
    updateDisplay();
}

QZDisplayModes::MenuState QZDisplayModes::menuState() const
{
    switch (m_doc.displayMode()) {
    case 1: return {"group_menu_title", kGroupColumn, false, true};
    case 2: return {"sub_menu_title", kSubColumn, false, true};
    default:
        return m_doc.liveMode() ? MenuState{"cue_menu_title", kLiveColumn, false, false}
                                : MenuState{"cue_menu_title", kCueColumn, true, true};
    }
}

} // namespace tessaline
