#include "ui/QZCueDocumentAuxWindow.h"

#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowWindowController.h"

#include <QAction>
#include <QKeySequence>

namespace tessaline {

QZCueDocumentAuxWindow::QZCueDocumentAuxWindow(QZShowWindowController &show, QWidget *parent)
    : QMainWindow(parent)
    , m_show(show)
{
    auto *undoAction = new QAction(QStringLiteral("Undo"), this);
    undoAction->setShortcut(QKeySequence::Undo);
    connect(undoAction, &QAction::triggered, this, [this] { undo(); });
    auto *redoAction = new QAction(QStringLiteral("Redo"), this);
    redoAction->setShortcut(QKeySequence::Redo);
    connect(redoAction, &QAction::triggered, this, [this] { redo(); });
    auto *saveAction = new QAction(QStringLiteral("Save"), this);
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, [this] { QZShowFileActions::save(m_show); });
    addActions({undoAction, redoAction, saveAction});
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
