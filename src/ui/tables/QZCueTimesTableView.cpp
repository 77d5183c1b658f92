/*
 * Carries the selection both ways between the table and the show. A selection made in the table
 * goes to the controller together with the modifiers saved at the mouse press; one made by the
 * show arrives as a notification or through selectCueWithNumber and is applied under
 * m_selectingCue, which keeps it from being reported back. Column widths also go both ways: read
 * from the controller at the start and after a model reset, and written back when the header is
 * resized.
 */
#include "ui/tables/QZCueTimesTableView.h"

#include "app/tables/QZCueTimesTableModel.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "platform/CTNotificationCenter.h"
#include "ui/AppearanceFollower.h"
#include "ui/tables/TableEditActions.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace tessaline {

QZCueTimesTableView::QZCueTimesTableView(QZCueTimesWindowController &controller, QWidget *parent)
    : QTableView(parent), m_controller(controller), m_model(new QZCueTimesTableModel(controller, this))
{
    // Has to come before the connections below: setModel gives the view the selection model whose
    // signal is connected.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyColumnWidths();
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyColumnWidths(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChangedByUser(); });
    // Setting widths from applyColumnWidths raises this signal too; the comparison keeps a width
    // equal to the stored one from being written back. The list is a copy, so a change counts only
    // once the whole list is handed to the controller.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Column widths are the show's own (they are saved with it).
        auto columns = m_controller.columns();
        if (column < columns.size() && columns[column].width != width) {
            columns[column].width = width;
            m_controller.setupTableColumns(columns);
        }
    });
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueTimesWindowController::kSelectRowNotification), &m_controller,
        [this](const CTNotification &n) { selectRowFromShow(n.userInfo.value(QStringLiteral("row")).toInt()); });
    TableEditActions::install(*this, m_controller);
    // Rows are painted for the desktop's light or dark scheme, and follow a switch.
    AppearanceFollower::follow(*this, [model = m_model](bool dark) { model->setDarkAppearance(dark); });
}

QZCueTimesTableView::~QZCueTimesTableView()
{
    // The registered callback captures this and must not be called after the view is gone.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

QList<qsizetype> QZCueTimesTableView::selectedRowNumbers() const
{
    return TableEditActions::selectedRows(*this);
}

void QZCueTimesTableView::applyColumnWidths()
{
    const auto &columns = m_controller.columns();
    for (int c = 0; c < columns.size(); ++c)
        setColumnWidth(c, int(columns[c].width));
}

void QZCueTimesTableView::selectionChangedByUser()
{
    // The show made this selection itself; reporting it would select the cue in the show again.
    if (m_selectingCue)
        return;
    m_controller.selectionDidChange(selectedRowNumbers(), m_mouseModifiers & Qt::ShiftModifier,
                                    m_mouseModifiers & Qt::AltModifier);
}

void QZCueTimesTableView::selectCueWithNumber(float number)
{
    // A negative row means that the number has no row, and the selection stays as it is.
    const qsizetype row = m_controller.rowIndexForCueNumber(number);
    if (row >= 0)
        selectRowFromShow(int(row));
}

void QZCueTimesTableView::selectRowFromShow(int row)
{
    const int count = m_model->rowCount();
    if (row < 0 || row >= count)
        return;
    // The show selects its cue at every refresh (a fader's dozens a
    // second): a row that is already the one selected stays as it is, and
    // the operator's scrolling with it.
    if (currentIndex().row() == row && selectionModel()->isRowSelected(row, QModelIndex())
        && selectionModel()->selectedRows().size() == 1)
        return;
    // The selection signal runs selectionChangedByUser while the row is being selected, so the
    // flag has to be up before that and come down only afterwards.
    m_selectingCue = true;
    // Keep a few of the following rows in view.
    const int target = row < 4 ? row : (row < count - 4 ? row + 3 : count - 1);
    // With 20 rows, row 2 scrolls to itself, row 10 to row 13 and row 17 to the last, 19. If the
    // target is already visible, nothing scrolls.
    scrollTo(m_model->index(target, 0));
    TableEditActions::selectRowKeepingColumn(*this, row);
    m_selectingCue = false;
}

void QZCueTimesTableView::mousePressEvent(QMouseEvent *event)
{
    // Saved before the base class handles the press, because that changes the selection and the
    // resulting signal carries no modifiers.
    m_mouseModifiers = event->modifiers();
    QTableView::mousePressEvent(event);
}

void QZCueTimesTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click beside or below the cells does nothing.
    if (!index.isValid())
        return;
    // Double-click is not among the edit triggers set in the constructor and the base class is not
    // called, so editing starts here explicitly, and column 0 stays out of it.
    if (index.column() == 0)
        m_controller.doCueNumberDoubleClick(index.row(), event->modifiers() & Qt::ControlModifier,
                                            event->modifiers() & Qt::AltModifier);
    else
        edit(index);
}

void QZCueTimesTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The first string is the identifier the controller knows the column by, the second the menu
    // title.
    static const char *const columns[][2] = {{"up", "Up"},          {"down", "Down"},
                                             {"follow", "Follow"},  {"waitup", "Wait Up"},
                                             {"waitdown", "W. Down"}, {"link", "Link"},
                                             {"what", "What"}};
    for (const auto &column : columns) {
        const QString id = QLatin1String(column[0]);
        QAction *action = menu.addAction(QLatin1String(column[1]));
        action->setCheckable(true);
        // The menu is built anew at each opening, so the check marks match the controller's
        // columns at that moment.
        action->setChecked(m_controller.hasColumnWithIdentifier(id));
        connect(action, &QAction::triggered, this, [this, id] { m_controller.toggleColumnWithIdentifier(id); });
    }
    // The highlighted channels' levels, tracked to the cue under the pointer.
    const int row = rowAt(event->pos().y());
    // rowAt gives -1 below the last row, and the two tracking commands are then left out.
    if (row >= 0) {
        menu.addSeparator();
        const QString number = m_model->index(row, 0).data().toString();
        for (const bool back : {false, true}) {
            QAction *track = menu.addAction((back ? QStringLiteral("Backtrack to Cue %1")
                                                  : QStringLiteral("Track Forward to Cue %1")).arg(number));
            track->setObjectName(back ? QStringLiteral("backtrackToRow") : QStringLiteral("trackForwardToRow"));
            track->setEnabled(m_controller.canTrackToRow(row));
            // Row and direction are captured by value, since back changes with the loop and the
            // command runs later.
            connect(track, &QAction::triggered, this, [this, row, back] { m_controller.trackToRow(row, back); });
        }
    }
    // exec returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace tessaline
