#include "ui/tables/QZGroupSubListTableView.h"

#include "app/tables/QZGroupSubListTableModel.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "ui/tables/TableEditActions.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"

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
    // The table selects the group (sub) that became current, whoever made
    // it so: a new one added with + or pasted, one chosen elsewhere.
    QZCueDocument &doc = m_controller.cueDocument();
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification),
        static_cast<const QZCueDocument *>(&doc), [this](const CTNotification &) { selectCurrentEntry(); });
}

QZGroupSubListTableView::~QZGroupSubListTableView()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZGroupSubListTableView::selectCurrentEntry()
{
    const QZCueDocument &doc = m_controller.cueDocument();
    const auto entry = m_controller.mode() == QZGroupSubListWindowController::GroupMode ? doc.currentQZGroup()
                                                                                        : doc.currentQZSub();
    const auto list = m_controller.cueList();
    const qint64 row = entry && list ? list->indexOfCue(entry.get()) : QZCue::kNotFound;
    if (row == QZCue::kNotFound || row >= model()->rowCount() || selectionModel()->isRowSelected(int(row)))
        return;
    selectRow(int(row));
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
