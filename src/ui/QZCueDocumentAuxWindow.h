#pragma once

#include <QMainWindow>

namespace tessaline {

class QZShowWindowController;

// An auxiliary window of a show (cue sheet, track sheet, setup, notes): undo
// and redo act on the show's undo manager, saving saves the show, and its
// menus carry the show's live actions (GO, Back, Stop, Hold, Quick Mode) and
// the openers of the show's other windows. The show's window
// controller is not owned; it closes these windows with the main window.
// Main thread.
class QZCueDocumentAuxWindow : public QMainWindow
{
    Q_OBJECT
public:
    QZCueDocumentAuxWindow(QZShowWindowController &show, QWidget *parent = nullptr);
    QZShowWindowController &show() const { return m_show; }

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

private:
    QZShowWindowController &m_show;
};

} // namespace tessaline
