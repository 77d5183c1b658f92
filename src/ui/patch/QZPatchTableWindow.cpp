/*
 * Puts a show's patch on screen through three parts: the controller holds rows, columns and order,
 * the function table model asks it for cells through callbacks, and the view displays them. An
 * edit goes from the view through the model to the controller, whose answer comes back as a
 * message and a refused flag. The controller's handlers and the show's display updates drive
 * reloads the other way. Display updates are skipped while the window is hidden, because showing
 * it reloads the table.
 */
#include "ui/patch/QZPatchTableWindow.h"

#include "ui/ShowWindowTitles.h"

#include "app/patch/QZPatchTableController.h"
#include "document/QZCueDocument.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/QZShowWindowController.h"
#include "ui/patch/PatchWindows.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/patch/QZPatchTableView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaline {

namespace {

// The columns a user may show or hide, with the by-address switch beside them.
constexpr const char *kToggledColumns[] = {"typeName", "patch", "group", "use", "color", "home", "park"};

// Keeps the order of the columns, as identifiersOf does, so that entry i of both lists belongs to
// the same column when the model takes them together.
QStringList titlesOf(const QList<QZPatchTableController::Column> &columns)
{
    QStringList titles;
    for (const auto &c : columns)
        titles.append(QZPatchTableController::titleForColumn(c.identifier));
    return titles;
}

QStringList identifiersOf(const QList<QZPatchTableController::Column> &columns)
{
    QStringList ids;
    for (const auto &c : columns)
        ids.append(c.identifier);
    return ids;
}

} // namespace

QZPatchTableWindow::QZPatchTableWindow(QZShowWindowController &show, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_show(show),
      m_controller(std::make_unique<QZPatchTableController>(show.document()))
{
    // Named for its show, like every window of the show.
    ShowWindowTitles::name(*this, show.document(), QStringLiteral("Patch"));
    QZPatchTableController &controller = *m_controller;

    QZFunctionTableModel::Source source;
    source.rows = [&controller] { return int(controller.numberOfRows()); };
    source.value = [&controller](const QString &column, int row) { return controller.objectValue(column, row); };
    source.editable = [&controller](const QString &column, int row) { return controller.shouldEdit(column, row); };
    source.editValue = [&controller](const QString &column, int row) { return controller.editValue(column, row); };
    // The label and the table used here are created further down; that is fine because this runs
    // when a cell is edited, after the constructor. The refused flag has to be set before
    // returning, since the view reads it when the editor closes.
    source.setValue = [this](const QString &value, const QString &column, int row) {
        const auto result = m_controller->setObjectValue(value, column, row);
        m_message->setText(result.message);
        m_table->setLastEditRefused(!result.accepted);
        return result.accepted;
    };
    m_model = new QZFunctionTableModel(identifiersOf(controller.columns()), titlesOf(controller.columns()),
                                       std::move(source), this);

    m_table = new QZPatchTableView(this);
    m_table->setModel(m_model);
    // A right click adds the row's channel to the highlighted ones, and the
    // sheet it opens changes them all: the table shows them all selected.
    m_table->setSetupRowHandler([this](int row) {
        m_controller->setupSelectedRow(row);
        selectHighlightedRows();
    });
    QObject::connect(m_table->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int section) {
        // The header reports a section number, and the model's identifiers turn it into the column
        // the controller knows.
        if (section >= 0 && section < m_model->identifiers().size())
            m_controller->mouseDownInHeaderOfColumn(m_model->identifiers().at(section));
        // A press on a header can change the order, so the check box is brought in line. The
        // toggled handler then finds the order already equal and does not set it again.
        m_byAddress->setChecked(m_controller->addressOrder());
    });
    // The signal also comes when columnsChanged sets a different width from code, so those widths
    // pass through the controller too.
    QObject::connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
                     [this](int section, int, int size) { m_controller->setColumnWidth(section, size); });

    m_byAddress = new QCheckBox(QStringLiteral("By Address"), this);
    QObject::connect(m_byAddress, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_controller->addressOrder())
            m_controller->setAddressOrder(on);
    });
    auto *columnsButton = new QToolButton(this);
    columnsButton->setText(QStringLiteral("Columns"));
    columnsButton->setPopupMode(QToolButton::InstantPopup);
    auto *columnsMenu = new QMenu(columnsButton);
    for (const char *id : kToggledColumns) {
        QAction *action = columnsMenu->addAction(QZPatchTableController::titleForColumn(QLatin1String(id)));
        action->setCheckable(true);
        // Connected to triggered, not toggled: the setChecked below, done each time the menu
        // opens, would otherwise switch the column itself.
        QObject::connect(action, &QAction::triggered, this,
                         [this, id] { m_controller->toggleColumnWithIdentifier(QLatin1String(id)); });
        QObject::connect(columnsMenu, &QMenu::aboutToShow, action, [this, action, id] {
            action->setChecked(m_controller->hasColumnWithIdentifier(QLatin1String(id)));
        });
    }
    columnsButton->setMenu(columnsMenu);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_message->setWordWrap(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_byAddress);
    bar->addWidget(columnsButton);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_message);

    controller.setReloadHandler([this] { m_model->reload(); });
    controller.setColumnsChangedHandler([this] { columnsChanged(); });
    controller.setPatchNoteHandler([this](const QString &note) { m_message->setText(note); });
    controller.setSetupChannelHandler([this](qint64 channel) { openChannelSetupSheet(m_show, channel); });
    // The model already has its columns from its constructor; this call also applies the
    // controller's column widths to the view.
    columnsChanged();
    resize(620, 520);
    // A show may have no playback, and the destructor makes the same check before it removes the
    // observer.
    if (QZDocumentPlayback *playback = show.playback())
        playback->displayRefresh().addObserver(this);
    // The Level, Home and Park cells read the current entry at the current
    // parameter: they follow every display update of the show, which a new
    // current entry (the show's notification) and a parameter chosen (the
    // toolbar, the command line) both bring.
    show.addDisplayFollower([self = QPointer<QZPatchTableWindow>(this)] {
        // The destructor does not take this follower back, so the guarded pointer is what stops a
        // late display update from reaching a deleted window.
        if (self && self->isVisible())
            self->m_model->reload();
    });
}

QZPatchTableWindow::~QZPatchTableWindow()
{
    // The show's playback goes before its windows only when the show closes,
    // and then it no longer calls anyone.
    if (QZDocumentPlayback *playback = m_show.playback())
        playback->displayRefresh().removeObserver(this);
    // The model is a child object and is deleted by the QWidget base, after m_controller has gone
    // with the other members. Its callbacks refer to that controller, so they are cut off first.
    m_model->detach();
}

// A refresh has the controller reload its channels, while a redraw below only reads the cells
// again from the rows it already has.
void QZPatchTableWindow::cueDisplayNeedsRefresh()
{
    if (isVisible())
        m_controller->reloadChannelTable();
}

void QZPatchTableWindow::cueDisplayNeedsRedraw()
{
    if (isVisible())
        m_model->reload();
}

QString QZPatchTableWindow::message() const
{
    return m_message->text();
}

int QZPatchTableWindow::columnOfIdentifier(const QString &identifier) const
{
    return int(m_model->identifiers().indexOf(identifier));
}

// Sets the model's columns first, since the widths are then given by position in that same list.
void QZPatchTableWindow::columnsChanged()
{
    const auto &columns = m_controller->columns();
    m_model->setColumns(identifiersOf(columns), titlesOf(columns));
    // A width of 0 or less leaves the view's own width for that column.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).width > 0)
            m_table->setColumnWidth(i, int(columns.at(i).width));
}

// Builds one range per highlighted row: rows 2 and 5 of an eight-column table give columns 0 to 7
// of each. Going through the selection model allows several rows although the view lets the user
// select one at a time.
void QZPatchTableWindow::selectHighlightedRows()
{
    QItemSelection rows;
    const int lastColumn = m_model->columnCount() - 1;
    for (const qint64 row : m_controller->highlightedRows())
        rows.select(m_model->index(int(row), 0), m_model->index(int(row), lastColumn));
    // Replaces the whole selection in one step; with no highlighted rows the empty selection
    // clears it.
    m_table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void QZPatchTableWindow::showEvent(QShowEvent *event)
{
    // The patch may have changed elsewhere (command line, setup sheet) while hidden.
    m_controller->reloadChannelTable();
    // Comes after the reload, so that the highlighted row numbers are looked up in the table as it
    // is now.
    selectHighlightedRows();
    QWidget::showEvent(event);
}

} // namespace tessaline
