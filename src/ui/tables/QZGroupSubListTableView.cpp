#include "ui/tables/QZGroupSubListTableView.h"

#include "app/tables/QZGroupSubListTableModel.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "ui/tables/TableEditActions.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace tessaline {

QZGroupSubListTableView::QZGroupSubListTableView(QZGroupSubListWindowController &controller, QWidget *parent)
    : QTableView(parent), m_controller(controller), m_model(new QZGroupSubListTableModel(controller, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    TableEditActions::install(*this, m_controller);
}

void QZGroupSubListTableView::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_controller.rowWasSelected(index.isValid() ? index.row() : -1);
}

void QZGroupSubListTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (index.column() == 0)
        m_controller.rowWasSelected(index.row());
    else
        edit(index);
}

} // namespace tessaline
