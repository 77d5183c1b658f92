/*
 * Turns a submitted cell edit into a step to the same column one row lower, and a right press on a
 * row into a call of the handler the owner set.
 */
#include "ui/patch/QZPatchTableView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <utility>

namespace tessaline {

QZPatchTableView::QZPatchTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
}

void QZPatchTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Return (the delegate's submit) moves down one row in the same column
    // instead of leaving the table where it was.
    const QModelIndex current = currentIndex();
    // The refusal is reported while the value is being set, before the editor closes. Reading and
    // clearing the flag at each close keeps one refusal from holding back the next edit.
    const bool refused = std::exchange(m_lastEditRefused, false);
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint
                                                                                      : hint);
    if (refused || hint != QAbstractItemDelegate::SubmitModelCache || !current.isValid() || !model())
        return;
    // A submit in row 4 goes on to row 5; below the last row there is no valid index and nothing
    // more opens.
    const QModelIndex below = model()->index(current.row() + 1, current.column());
    if (!below.isValid())
        return;
    setCurrentIndex(below);
    if (below.flags() & Qt::ItemIsEditable)
        edit(below);
}

void QZPatchTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) {
            setCurrentIndex(at);
            if (m_setupRow)
                m_setupRow(at.row());
        }
        // The base class does not see a right press, so it starts no selection or edit of its own.
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace tessaline
