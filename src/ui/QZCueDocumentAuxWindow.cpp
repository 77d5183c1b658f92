/*
 * Fills the window's menu bar from the show and passes undo and redo on to the document's undo
 * manager, so all such windows of a show step through one history. The show is held by reference
 * and must outlive the window.
 */
#include "ui/QZCueDocumentAuxWindow.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "ui/QZShowMenuBar.h"
#include "ui/QZShowWindowController.h"

#include <QMenuBar>

namespace tessaline {

QZCueDocumentAuxWindow::QZCueDocumentAuxWindow(QZShowWindowController &show, QWidget *parent)
    : QMainWindow(parent)
    , m_show(show)
{
    QZShowMenuBar::fill(*menuBar(), *this, show);
}

void QZCueDocumentAuxWindow::undo()
{
    m_show.document().undoManager().undo();
}

void QZCueDocumentAuxWindow::redo()
{
    m_show.document().undoManager().redo();
}

bool QZCueDocumentAuxWindow::canUndo() const
{
    return m_show.document().undoManager().canUndo();
}

bool QZCueDocumentAuxWindow::canRedo() const
{
    return m_show.document().undoManager().canRedo();
}

} // namespace tessaline
