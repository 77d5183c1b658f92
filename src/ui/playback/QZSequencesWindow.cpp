/*
 * Lists a show's sequences on one page and edits the events and actions of one of them on another,
 * while the controller holds the selection and state. Clicks, commands and table selections go to
 * the controller, whose refresh handler leads back to reload(), which sets the tables, selection,
 * page and buttons from it again. Clock ticks take a shorter way through the display refresh. Two
 * flags keep these paths apart: one mutes selection signals during a reload, the other puts a
 * reload off while a cell editor is open. Construction ends with a reload, and destruction cuts
 * both callbacks.
 */
#include "ui/playback/QZSequencesWindow.h"
#include "ui/ShowWindowTitles.h"

#include "app/playback/QZSequenceActionsTableModel.h"
#include "app/playback/QZSequenceEventsTableModel.h"
#include "app/playback/QZSequencesTableModel.h"
#include "cues/QZCueAction.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZSequenceList.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/playback/QZActionTypeDelegate.h"
#include "ui/playback/QZCueActionEditSheet.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/FilePanel.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tessaline {

namespace {

constexpr const char *kFileFilter = "Sequences (*.qzsequence)";

// setModel also creates the table's selection model, so selectionModel() can be connected to only
// after this; setting another model later would leave those connections behind.
QTableView *makeTable(QWidget *parent, QAbstractItemModel *model, const QString &name)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    return table;
}

// The row selected in a table, -1 for none.
qint64 selectedRow(const QTableView *table)
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the model clears the selection: -1 for none, or 3 in a table of three rows, whose
// last row is 2.
void selectRow(QTableView *table, qint64 row)
{
    if (row >= 0 && row < table->model()->rowCount())
        table->selectRow(int(row));
    else
        table->clearSelection();
}

} // namespace

// Qt::Window makes this a separate window although owner is its parent and deletes it. The order
// of the body matters: the models are given the controller, the tables need the models, the
// connections need the tables, and the refresh handler and the observer need all of them before
// the first reload.
QZSequencesWindow::QZSequencesWindow(QZDocumentPlayback &playback, QWidget &owner)
    : QWidget(&owner, Qt::Window), m_playback(playback), m_controller(playback)
{
    setObjectName(QStringLiteral("sequencesWindow"));
    ShowWindowTitles::name(*this, playback.document(), QStringLiteral("Sequences"));
    m_sequencesModel = new QZSequencesTableModel(m_controller, this);
    m_eventsModel = new QZSequenceEventsTableModel(m_controller, this);
    m_actionsModel = new QZSequenceActionsTableModel(m_controller, this);

    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->hide(); // Edit and Done turn the pages
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);

    auto *listPage = new QWidget(m_tabs);
    auto *listLayout = new QVBoxLayout(listPage);
    m_sequences = makeTable(listPage, m_sequencesModel, QStringLiteral("sequencesTable"));
    listLayout->addWidget(m_sequences);
    auto *listButtons = new QHBoxLayout;
    // The names given here are the keys updateButtons() looks the buttons up by, so a name changed
    // here must be changed there too. Add and Import are not in its lists and stay enabled with no
    // sequence selected.
    addButton(listButtons, QStringLiteral("Start"), QStringLiteral("start"), [this] { m_controller.startSequence(); });
    addButton(listButtons, QStringLiteral("Stop"), QStringLiteral("stop"), [this] { m_controller.stopSequence(); });
    listButtons->addStretch();
    addButton(listButtons, QStringLiteral("Add"), QStringLiteral("add"), [this] { m_controller.addSequence(); });
    addButton(listButtons, QStringLiteral("Delete"), QStringLiteral("delete"), [this] { m_controller.deleteSequence(); });
    addButton(listButtons, QStringLiteral("Edit"), QStringLiteral("edit"), [this] { m_controller.editSequence(); });
    addButton(listButtons, QStringLiteral("Offset…"), QStringLiteral("offset"), [this] { offsetSequenceCueNumbers(); });
    addButton(listButtons, QStringLiteral("Import…"), QStringLiteral("import"), [this] { importSequence(); });
    addButton(listButtons, QStringLiteral("Export…"), QStringLiteral("export"), [this] { exportSequence(); });
    listLayout->addLayout(listButtons);
    m_tabs->addTab(listPage, QStringLiteral("Sequences"));

    auto *editPage = new QWidget(m_tabs);
    auto *editLayout = new QVBoxLayout(editPage);
    auto *modes = new QHBoxLayout;
    m_timecode = new QCheckBox(QStringLiteral("Timecode"), editPage);
    m_timeLabel = new QLabel(editPage);
    m_sorted = new QCheckBox(QStringLiteral("Keep times sorted"), editPage);
    m_sorted->setChecked(m_controller.keepTimesSorted());
    modes->addWidget(m_timecode);
    modes->addWidget(m_timeLabel);
    modes->addWidget(m_sorted);
    modes->addStretch();
    addButton(modes, QStringLiteral("Done"), QStringLiteral("done"), [this] { m_controller.doneEditingSequence(); });
    editLayout->addLayout(modes);
    auto *tables = new QHBoxLayout;
    auto *eventsColumn = new QVBoxLayout;
    m_events = makeTable(editPage, m_eventsModel, QStringLiteral("eventsTable"));
    eventsColumn->addWidget(m_events);
    auto *eventButtons = new QHBoxLayout;
    addButton(eventButtons, QStringLiteral("+"), QStringLiteral("addEvent"), [this] { m_controller.addEvent(); });
    addButton(eventButtons, QStringLiteral("-"), QStringLiteral("removeEvent"), [this] { m_controller.removeEvent(); });
    addButton(eventButtons, QStringLiteral("Test"), QStringLiteral("testEvent"), [this] { m_controller.testEvent(); });
    eventsColumn->addLayout(eventButtons);
    auto *actionsColumn = new QVBoxLayout;
    m_actions = makeTable(editPage, m_actionsModel, QStringLiteral("actionsTable"));
    // The view does not own the delegate, so the table is made its parent. It has to be set before
    // the loop below connects closeEditor, or closing a type editor would not run a reload that
    // was put off.
    m_actions->setItemDelegateForColumn(QZSequenceActionsTableModel::TypeColumn, new QZActionTypeDelegate(QZSequencesWindowController::actionTypeTitles(), m_actions));
    actionsColumn->addWidget(m_actions);
    auto *actionButtons = new QHBoxLayout;
    addButton(actionButtons, QStringLiteral("+"), QStringLiteral("addAction"), [this] { m_controller.addAction(); });
    addButton(actionButtons, QStringLiteral("-"), QStringLiteral("removeAction"), [this] { m_controller.removeAction(); });
    addButton(actionButtons, QStringLiteral("Test"), QStringLiteral("testAction"), [this] { m_controller.testAction(); });
    addButton(actionButtons, QStringLiteral("Edit…"), QStringLiteral("editAction"), [this] { editAction(); });
    actionsColumn->addLayout(actionButtons);
    tables->addLayout(eventsColumn, 1);
    tables->addLayout(actionsColumn, 2);
    editLayout->addLayout(tables);
    m_tabs->addTab(editPage, QStringLiteral("Edit"));

    // Connected to clicked, not toggled: setChecked() in reload() does not emit it, so a reload
    // cannot write the mode back to the controller.
    connect(m_timecode, &QCheckBox::clicked, this, [this](bool on) { m_controller.setUsesTimecode(on); });
    connect(m_sorted, &QCheckBox::clicked, this, [this](bool on) { m_controller.setKeepTimesSorted(on); });
    // selectionChanged also comes from selectRow() during reload(). m_reloading drops those
    // signals, so a half-restored selection does not overwrite the controller's. When the operator
    // clears the selection, the controller gets -1.
    connect(m_sequences->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            m_controller.selectSequenceAtIndex(selectedRow(m_sequences));
    });
    connect(m_events->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            m_controller.selectEventAtIndex(selectedRow(m_events));
    });
    connect(m_actions->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading) {
            m_controller.selectActionAtIndex(selectedRow(m_actions));
            updateButtons();
        }
    });
    connect(m_actions, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == QZSequenceActionsTableModel::ParameterColumn)
            editAction();
    });

    // The Edit menu's commands, with their keys while the window is in front;
    // they act on the sequence chosen in the list. Undo and Redo are the
    // show's menu items, which name the step and hold their keys. Delete has
    // no key here: the tables' editors take it.
    const auto edit = [this](const QString &title, QKeySequence key, std::function<void()> run) {
        auto *action = new QAction(this);
        QZShowMenuBar::setEditMenuTitle(*action, title);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        // An action's shortcut works only once the action belongs to a widget, here the window
        // itself.
        addAction(action);
        return action;
    };
    m_sequenceCommands = {edit(QStringLiteral("Cut"), QKeySequence::Cut, [this] { m_controller.cutSequence(); }),
                          edit(QStringLiteral("Copy"), QKeySequence::Copy, [this] { m_controller.copySequence(); }),
                          edit(QStringLiteral("Delete"), QKeySequence(), [this] { m_controller.deleteSequence(); })};
    m_pasteCommand = edit(QStringLiteral("Paste"), QKeySequence::Paste, [this] { m_controller.pasteSequence(); });

    m_controller.setRefreshHandler([this] {
        // A reset would take an open editor away under the operator's hands
        // (a running show refreshes often): the tables reload once it closes.
        for (const QTableView *table : {m_sequences, m_events, m_actions})
            if (table->indexWidget(table->currentIndex())) {
                // A flag, not a count: ten refreshes during one edit lead to a single reload,
                // which reads the controller's state at that time.
                m_reloadAfterEditing = true;
                return;
            }
        reload();
    });
    // Only the actions table has a delegate for the type column; the others return null there and
    // are skipped. The connection is queued so that the view has finished closing the editor
    // before the tables reload, and exchange() clears the flag, so an edit with no refresh behind
    // it reloads nothing.
    for (const QTableView *table : {m_sequences, m_events, m_actions})
        for (const QAbstractItemDelegate *delegate :
             {table->itemDelegate(), table->itemDelegateForColumn(QZSequenceActionsTableModel::TypeColumn)})
            if (delegate)
                connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
                    if (std::exchange(m_reloadAfterEditing, false))
                        reload();
                }, Qt::QueuedConnection);
    // Registered only now because a clock tick calls updateButtons(), which needs the buttons and
    // the edit commands to exist.
    m_playback.displayRefresh().addObserver(this);
    resize(560, 380);
    QZCueDocument &document = m_playback.document();
    QZCueDocWindowAttributes &attributes = document.windowAttributes();
    // No size is kept for this window, so the restore uses the one just set by resize(). Stored y
    // counts up from the bottom of the main screen: with that bottom at 1080, a window 380 high
    // stored at y 400 gets its top at 1080 - (400 + 380) = 300, before it is fitted to the screen.
    // The lambdas hold references, so the document must outlive the window.
    new QZStoredWindowFrame(
        *this,
        {[&attributes] { return attributes.sequencesWindowLocation(); },
         [&attributes](QPointF point) { attributes.setSequencesWindowLocation(point); }, {}, {}},
        [&document] { document.updateChangeCount(CTDocument::ChangeKind::Done); });
    reload();
}

QZSequencesWindow::~QZSequencesWindow()
{
    // Must run while the playback still exists, since the display refresh is reached through it.
    // The refresh handler captures this and touches the tables, so it is cleared before the
    // members and child widgets go.
    m_playback.displayRefresh().removeObserver(this);
    m_controller.setRefreshHandler(nullptr);
}

void QZSequencesWindow::addMenuItem(QMenu &windowMenu, QWidget &owner, std::function<void()> open)
{
    QAction *item = windowMenu.addAction(QStringLiteral("Sequences"));
    item->setObjectName(QLatin1String(kMenuActionName));
    QObject::connect(item, &QAction::triggered, &owner, std::move(open));
}

// Keeps one window per owner by looking for an existing direct child first. Closing only hides the
// window, so showing it again brings back the same one with its page and selection.
QZSequencesWindow &QZSequencesWindow::showSequencesWindow(QZDocumentPlayback &playback, QWidget &owner)
{
    auto *window = owner.findChild<QZSequencesWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new QZSequencesWindow(playback, owner); // owned by owner
    bringWindowToFront(*window);
    window->m_sequences->setFocus();
    return *window;
}

// Searches all levels, since the layouts move the buttons from the window to their page. An
// unknown name gives null.
QPushButton *QZSequencesWindow::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QPushButton *QZSequencesWindow::addButton(QLayout *layout, const QString &title, const QString &name,
                                          std::function<void()> run)
{
    auto *button = new QPushButton(title, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, std::move(run));
    layout->addWidget(button);
    return button;
}

// Runs on clock ticks, so it avoids reload(), which would disturb the selection and any open
// editor each time. The buttons follow because a sequence may have started or stopped.
void QZSequencesWindow::sequencesTableNeedsReload()
{
    m_sequencesModel->clocksChanged();
    updateButtons();
}

void QZSequencesWindow::reload()
{
    // The models reload before the rows are selected, because selectRow() checks the controller's
    // indexes against the new row counts. The selection handlers are muted meanwhile, so the
    // buttons are updated at the end instead.
    m_reloading = true;
    m_sequencesModel->reload();
    m_eventsModel->reload();
    m_actionsModel->reload();
    selectRow(m_sequences, m_controller.selectedSequenceIndex());
    selectRow(m_events, m_controller.selectedEventIndex());
    selectRow(m_actions, m_controller.selectedActionIndex());
    m_reloading = false;
    m_tabs->setCurrentIndex(m_controller.isEditing() ? 1 : 0);
    m_timecode->setChecked(m_controller.usesTimecode());
    m_timeLabel->setText(m_controller.timeLabel());
    updateButtons();
}

void QZSequencesWindow::updateButtons()
{
    const bool sequence = m_controller.selectedSequence() != nullptr;
    const bool event = m_controller.selectedEvent() != nullptr;
    const auto action = m_controller.selectedAction();
    button(QStringLiteral("start"))->setEnabled(m_controller.startEnabled());
    button(QStringLiteral("stop"))->setEnabled(m_controller.stopEnabled());
    for (const char *name : {"delete", "edit", "export", "offset"})
        button(QLatin1String(name))->setEnabled(sequence);
    for (const char *name : {"removeEvent", "testEvent", "addAction"})
        button(QLatin1String(name))->setEnabled(event);
    for (const char *name : {"removeAction", "testAction"})
        button(QLatin1String(name))->setEnabled(action != nullptr);
    button(QStringLiteral("editAction"))->setEnabled(action && action->canEditParameter());
    // The Edit menu's commands belong to the list of sequences, not to the
    // sequence being edited.
    for (QAction *command : m_sequenceCommands)
        command->setEnabled(sequence && !m_controller.isEditing());
    // A disabled action's shortcut is off too, so while a sequence is edited the cut, copy and
    // paste keys do not act on the list. Pasting needs no selected sequence, unlike the other
    // commands.
    m_pasteCommand->setEnabled(!m_controller.isEditing());
}

CTTextEntrySheet *QZSequencesWindow::offsetSequenceCueNumbers()
{
    // Returns null and shows no sheet when no sequence is selected, so callers have to check the
    // result.
    if (!m_controller.selectedSequence())
        return nullptr;
    return CTTextEntrySheetManager::runTextEntrySheetWithWindow(
        this, [this](const QString &text) { m_controller.offsetSequenceCueNumbers(text); },
        QStringLiteral("Offset cue numbers"),
        QStringLiteral("Offset the cue numbers of cue start actions +/- the entered value."), QStringLiteral("0"));
}

void QZSequencesWindow::importSequence()
{
    FilePanel::run(this,
                   {.title = QStringLiteral("Import Sequence"), .path = QDir::homePath(),
                    .filter = QLatin1String(kFileFilter), .message = QStringLiteral("Choose file to import.")},
                   [this](const QString &path) { importSequenceFromPath(path); }, this);
}

void QZSequencesWindow::importSequenceFromPath(const QString &path)
{
    const QString message = m_controller.importSequenceFromPath(path);
    // A null string means there is nothing to report. An empty message that is not null would
    // still bring up the alert.
    if (message.isNull())
        return;
    AlertRequest alert;
    alert.messageText = QStringLiteral("Import Sequence");
    alert.informativeText = message;
    alert.buttonTitles = {QStringLiteral("OK")};
    AlertPresenter::current()->runModal(alert);
}

void QZSequencesWindow::exportSequence()
{
    if (!m_controller.selectedSequence())
        return;
    FilePanel::run(this,
                   {.title = QStringLiteral("Export Sequence"), .path = QDir::homePath(),
                    .filter = QLatin1String(kFileFilter), .save = true, .defaultSuffix = QStringLiteral("qzsequence")},
                   [this](const QString &path) { m_controller.exportSequenceToPath(path); }, this);
}

void QZSequencesWindow::editAction()
{
    const auto action = m_controller.selectedAction();
    // Checked again because a double click in the table gets here without the Edit button, which
    // is disabled in these cases.
    if (!action || !action->canEditParameter())
        return;
    // The answer may come after the window or the action has gone, so the callback owns neither
    // and does nothing if either is missing. lock() keeps the action alive while its parameter is
    // stored.
    QPointer<QZSequencesWindow> self(this);
    std::weak_ptr<QZCueAction> edited = action;
    const auto store = [self, edited](const QString &parameter) {
        if (const auto stillThere = edited.lock(); stillThere && self)
            self->m_controller.namedStep(QStringLiteral("Action Parameter"), [&] {
                self->m_controller.sequenceList().setActionParameter(stillThere, parameter);
            });
    };
    // A script action takes a file path as its parameter, picked in a panel; other actions use the
    // sheet. Both hand their answer to the same callback.
    if (action->isAppleScriptAction()) {
        FilePanel::run(this, {.title = QStringLiteral("Choose Script"), .path = QDir::homePath()}, store, this);
        return;
    }
    QZCueActionEditSheet::runSheet(this, *action, m_playback, store);
}

} // namespace tessaline
