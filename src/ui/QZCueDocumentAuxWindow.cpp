#include "ui/QZCueDocumentAuxWindow.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowMenuItems.h"
#include "ui/QZShowWindowController.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tessaline {

QZCueDocumentAuxWindow::QZCueDocumentAuxWindow(QZShowWindowController &show, QWidget *parent)
    : QMainWindow(parent)
    , m_show(show)
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *saveAction = file->addAction(QStringLiteral("Save"));
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, [this] { QZShowFileActions::save(m_show); });
    QZShowMenuItems::addUndoItems(*menuBar()->addMenu(QStringLiteral("&Edit")), m_show);
    QZShowMenuItems::addLiveItems(*menuBar()->addMenu(QStringLiteral("&Live")), m_show);
    QZShowMenuItems::addWindowItems(*menuBar()->addMenu(QStringLiteral("&Window")), m_show);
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
