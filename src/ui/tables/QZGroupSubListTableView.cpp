/*
 * Selection runs both ways between the table's rows and the document's current group or sub. A
 * mouse press passes the row under the pointer to the controller, and the document's current-entry
 * notification comes back through selectCurrentEntry as a row selection. The controller's mode
 * decides which kind of entry is followed and how the exported page is named.
 */
#include "ui/tables/QZGroupSubListTableView.h"

#include "app/tables/QZGroupSubListTableModel.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "ui/FilePanel.h"
#include "ui/tables/TableEditActions.h"
#include "ui/tables/TablePrinting.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace tessaline {

QZGroupSubListTableView::QZGroupSubListTableView(QZGroupSubListWindowController &controller, QWidget *parent)
    : QTableView(parent)
    , m_controller(controller)
    , m_model(new QZGroupSubListTableModel(controller, this))
    , m_saveHTML(new QAction(QStringLiteral("Save HTML…"), this))
{
    m_saveHTML->setObjectName(QStringLiteral("saveHTML"));
    connect(m_saveHTML, &QAction::triggered, this, &QZGroupSubListTableView::saveHTMLWithPanel);
    // setModel also creates the selection model that selectCurrentEntry reads, so it comes before
    // the observer is added.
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
    // The observer's lambda captures this view; a notification after the view is gone would run on
    // a destroyed object.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZGroupSubListTableView::selectCurrentEntry()
{
    const QZCueDocument &doc = m_controller.cueDocument();
    const auto entry = m_controller.mode() == QZGroupSubListWindowController::GroupMode ? doc.currentQZGroup()
                                                                                        : doc.currentQZSub();
    const auto list = m_controller.cueList();
    const qint64 row = entry && list ? list->indexOfCue(entry.get()) : QZCue::kNotFound;
    // A missing or unlisted entry, or one the model has no row for, changes nothing. A row already
    // selected is left alone too, which keeps a multiple selection: with rows 2 to 4 selected and
    // row 3 becoming current, the three stay selected.
    if (row == QZCue::kNotFound || row >= model()->rowCount() || selectionModel()->isRowSelected(int(row)))
        return;
    TableEditActions::selectRowKeepingColumn(*this, int(row));
}

void QZGroupSubListTableView::saveHTMLWithPanel()
{
    const bool groups = m_controller.mode() == QZGroupSubListWindowController::GroupMode;
    QZCueDocument &doc = m_controller.cueDocument();
    // Both texts go into one arg call, so a title that itself holds %2 is kept as typed. The title
    // Hamlet in group mode gives Hamlet-Group List.html.
    const QString name = QStringLiteral("%1-%2.html")
                             .arg(doc.nameForAuxWindowTitle(),
                                  groups ? QStringLiteral("Group List") : QStringLiteral("Sub List"));
    TablePrinting::chooseSavePath(window(), FilePanel::pathInShowFolder(doc, name), QStringLiteral("HTML (*.html)"),
                                  [this](const QString &path) { m_controller.exportHTMLDataToFile(path); });
}

void QZGroupSubListTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_saveHTML);
    menu.exec(event->globalPos());
}

void QZGroupSubListTableView::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // The base class has updated the selection by now; the controller then gets the row, or -1 for
    // a press outside the rows.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_controller.rowWasSelected(index.isValid() ? index.row() : -1);
}

void QZGroupSubListTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called and the edit triggers leave out double-clicks, so the edit
    // call below is what opens the editor, for columns other than 0.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (index.column() == 0)
        m_controller.rowWasSelected(index.row());
    else
        edit(index);
}

} // namespace tessaline
