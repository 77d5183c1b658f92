#include "ui/QZCueDocumentAuxWindow.h"

#include "app/QZDisplayModes.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowMenuItems.h"
#include "ui/QZShowWindowController.h"
#include "ui/ValidatedMenuItems.h"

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
    QAction *saveAsAction = file->addAction(QStringLiteral("Save As\u2026"));
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    connect(saveAsAction, &QAction::triggered, this, [this] { QZShowFileActions::saveAs(m_show); });
    file->addSeparator();
    QAction *closeAction = file->addAction(QStringLiteral("Close"));
    closeAction->setShortcut(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    QZShowMenuItems::addUndoItems(*menuBar()->addMenu(QStringLiteral("&Edit")), m_show);
    QMenu *live = menuBar()->addMenu(QStringLiteral("&Live"));
    QAction *liveMode = ValidatedMenuItems::addItem(*live, QStringLiteral("Live Mode"), [this] {
        if (QZDisplayModes *modes = m_show.displayModes())
            modes->toggleLiveMode();
    });
    ValidatedMenuItems::setChecked(*live, *liveMode, [this] { return m_show.document().liveMode(); });
    live->addSeparator();
    QZShowMenuItems::addLiveItems(*live, m_show);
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
