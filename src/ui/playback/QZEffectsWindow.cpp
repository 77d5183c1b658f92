/*
 * Builds the window for a show's effects: the effect list, the steps of the chosen effect, its
 * times and flags, and the running controls. The controller holds the current effect and carries
 * out the commands; the table models and widgets read from it. A button or field calls the
 * controller, and the controller's refresh handlers call reload() or updateSlider() to bring the
 * widgets up to date. Those two write to widgets with signals blocked where a change would
 * otherwise return as a user's command. Questions and file choices pass through askText, askStep
 * and chooseFile, and the step questions count from 1 while the controller counts from 0.
 */
#include "ui/playback/QZEffectsWindow.h"

#include "app/playback/QZEffectChannelStepsModel.h"
#include "app/playback/QZEffectStepsTableModel.h"
#include "app/playback/QZEffectsTableModel.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNumberText.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "ui/QZShowMenuBar.h"
#include "ui/playback/QZStoredWindowFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

#include <cmath>

namespace tessaline {

// Widgets come first, then connections, then the refresh handlers and the first reload, because
// reload() touches nearly every widget made here. The controller works on the list and undo
// manager passed in, so both have to stay alive as long as the window.
QZEffectsWindow::QZEffectsWindow(QZEffectList &list, CTUndoManager &undo, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(list, undo)
{
    setObjectName(QStringLiteral("effectsWindow"));
    m_effectsModel = new QZEffectsTableModel(m_controller, this);
    m_stepsModel = new QZEffectStepsTableModel(m_controller, this);
    auto *grid = new QGridLayout(this);

    m_effects = new QTableView(this);
    // Setting the model creates the selection model that is connected further down; setting
    // another model later would leave that connection on the old one.
    m_effects->setModel(m_effectsModel);
    m_effects->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_effects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_effects->horizontalHeader()->setStretchLastSection(true);
    m_effects->setColumnWidth(0, 24);
    m_effects->verticalHeader()->hide();
    // Effects are put in order by dragging their rows.
    m_effects->setDragEnabled(true);
    m_effects->setAcceptDrops(true);
    m_effects->setDragDropMode(QAbstractItemView::InternalMove);
    m_effects->setDragDropOverwriteMode(false);
    m_effects->setDropIndicatorShown(true);
    // A dropped row is moved in the effect list through the controller, whose answer is returned
    // to the model.
    m_effectsModel->setRowMove(QLatin1String(QZEffectsWindowController::kEffectRowDragType),
                               [this](int from, int to) { return m_controller.moveEffectAtIndexToIndex(from, to); });
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_step = new QPushButton(QStringLiteral("Step"), this);
    m_master = new QSlider(Qt::Horizontal, this);
    // The slider works in whole numbers, so a level is multiplied by kSliderScale: level 50 sits
    // at 50 * kSliderScale, and the handler divides by the same number as a double to keep the
    // fraction.
    m_master->setRange(0, 100 * kSliderScale);
    m_master->setPageStep(10 * kSliderScale);

    // Add offers its choices in a menu that does not hold the event loop.
    m_addMenu = new QMenu(this);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Filled at each click, so the menu shows the choices as the controller gives them at that
        // moment.
        fillAddMenu();
        m_addMenu->popup(m_add->mapToGlobal(QPoint(0, m_add->height())));
    });

    // The steps: cue numbers, or the channel steps of a channel effect.
    m_stepPages = new QStackedWidget(this);
    auto *cuePage = new QWidget(m_stepPages);
    auto *cueGrid = new QGridLayout(cuePage);
    cueGrid->setContentsMargins(0, 0, 0, 0);
    m_steps = new QTableView(cuePage);
    m_steps->setModel(m_stepsModel);
    m_steps->horizontalHeader()->setStretchLastSection(true);
    m_addStep = new QPushButton(QStringLiteral("Add Step"), cuePage);
    m_removeStep = new QPushButton(QStringLiteral("Remove Step"), cuePage);
    m_offset = new QPushButton(QStringLiteral("Offset..."), cuePage);
    cueGrid->addWidget(m_steps, 1, 0, 1, 3);
    cueGrid->addWidget(m_addStep, 2, 0);
    cueGrid->addWidget(m_removeStep, 2, 1);
    cueGrid->addWidget(m_offset, 2, 2);
    // The cue page is added first and so has index 0; the channel page gets index 1. reload()
    // chooses between them by these numbers.
    m_stepPages->addWidget(cuePage);
    auto *channelPage = new QWidget(m_stepPages);
    buildChannelPage(channelPage);
    m_stepPages->addWidget(channelPage);

    m_tap = new QPushButton(QStringLiteral("Tap"), this);
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    QLayout *settings = buildSettings();

    auto *running = new QGridLayout;
    // Two by two, so the window fits a small screen.
    running->addWidget(m_start, 0, 0);
    running->addWidget(m_stop, 0, 1);
    running->addWidget(m_clear, 1, 0);
    running->addWidget(m_step, 1, 1);
    running->addWidget(new QLabel(QStringLiteral("Master"), this), 2, 0, 1, 2);
    running->addWidget(m_master, 3, 0, 1, 2);
    grid->addWidget(m_effects, 0, 0, 1, 2);
    grid->addWidget(m_add, 1, 0);
    grid->addWidget(m_delete, 1, 1);
    grid->addLayout(running, 2, 0, 1, 2);
    auto *editor = new QGridLayout;
    editor->addWidget(m_stepPages, 0, 0, 1, 4);
    editor->addLayout(settings, 1, 0, 1, 4);
    editor->addWidget(m_tap, 2, 2);
    editor->addWidget(m_export, 2, 3);
    grid->addLayout(editor, 0, 2, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 4);

    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.deleteEffect(); });
    connect(m_start, &QPushButton::clicked, this, [this] { m_controller.startEffect(); });
    // Holding Alt while clicking Stop or Clear passes true to the controller; the key is read at
    // the moment of the click.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_controller.stopEffect(allKeyHeld()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_controller.clearEffect(allKeyHeld()); });
    connect(m_step, &QPushButton::clicked, this, [this] { m_controller.stepEffect(); });
    connect(m_master, &QSlider::valueChanged, this,
            [this](int value) { m_controller.masterLevelChanged(double(value) / kSliderScale); });
    connect(m_addStep, &QPushButton::clicked, this, [this] { m_controller.addCueStep(); });
    connect(m_removeStep, &QPushButton::clicked, this, [this] {
        const QModelIndex row = m_steps->currentIndex();
        // With no current cell there is no step to take away, and the click does nothing.
        if (row.isValid())
            m_controller.removeCueStepAtIndex(row.row());
    });
    connect(m_offset, &QPushButton::clicked, this, [this] {
        askText(QStringLiteral("Offset cue numbers"),
                QStringLiteral("Offset the cue/sub numbers in the list by +/- the entered value."),
                QStringLiteral("0"), [this](const QString &text) { m_controller.offsetCueNumbers(doubleValue(text)); });
    });
    connect(m_tap, &QPushButton::clicked, this, [this] {
        // The controller gets the time of the tap in seconds since the clock was started. A null
        // answer means there is no time to show yet, and the Follow field keeps its text.
        const QString follow = m_controller.tap(double(m_tapClock.nsecsElapsed()) / 1e9);
        if (!follow.isNull())
            m_follow->setText(follow);
    });
    connect(m_export, &QPushButton::clicked, this, [this] { exportEffect(); });
    connect(m_effects->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &row) {
                // Choosing the effect that is already current is skipped, so the table and the
                // controller do not keep answering each other.
                if (row.isValid() && row.row() != m_controller.currentIndex())
                    m_controller.selectEffectAtIndex(row.row());
            });

    // The Edit menu's commands, with their keys while the window is in front.
    // Delete has no key here: the window's fields and step table take it.
    // Cut, Copy and Delete act on the chosen effect: greyed without one.
    const auto edit = [this](const QString &title, QKeySequence key, std::function<void()> run) {
        auto *action = new QAction(this);
        QZShowMenuBar::setEditMenuTitle(*action, title);
        action->setShortcut(key);
        // The shortcut works wherever the focus is in this window, but a line edit being typed in
        // claims Cut, Copy and Paste for its own text first.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
        return action;
    };
    m_effectCommands = {edit(QStringLiteral("Cut"), QKeySequence::Cut, [this] { m_controller.cutEffect(); }),
                        edit(QStringLiteral("Copy"), QKeySequence::Copy, [this] { m_controller.copyEffect(); }),
                        edit(QStringLiteral("Delete"), QKeySequence(), [this] { m_controller.deleteEffect(); })};
    // Left out of m_effectCommands on purpose of use: reload() greys those without a chosen
    // effect, while Paste remains available.
    edit(QStringLiteral("Paste"), QKeySequence::Paste, [this] { m_controller.pasteEffect(); });

    // Started before any tap can arrive, since each tap is measured from here.
    m_tapClock.start();
    // Set once the widgets exist, because a refresh from the controller goes straight into them.
    m_controller.setRefreshHandlers([this] { reload(); }, [this] { updateSlider(); });
    setWindowTitle(QStringLiteral("Effects"));
    resize(960, 560);
    QZCueDocument &document = list.playback().document();
    QZCueDocWindowAttributes &attributes = document.windowAttributes();
    // Restores and saves the window's place and size through the document's attributes. The
    // functions hold references to the document, which therefore has to outlive them; the last one
    // counts a changed frame as a change to the document.
    new QZStoredWindowFrame(
        *this,
        {[&attributes] { return attributes.effectsWindowLocation(); },
         [&attributes](QPointF point) { attributes.setEffectsWindowLocation(point); },
         [&attributes] { return attributes.effectsWindowSize(); },
         [&attributes](QSizeF size) { attributes.setEffectsWindowSize(size); }},
        [&document] { document.updateChangeCount(CTDocument::ChangeKind::Done); });
    reload();
    updateSlider();
}

// The handlers refer to this window, and the controller is still alive until the members are
// destroyed. Clearing them keeps a late refresh from reaching widgets that are going away.
QZEffectsWindow::~QZEffectsWindow()
{
    m_controller.setRefreshHandlers(nullptr, nullptr);
}

// Asks for the state of the keyboard now, not the modifiers that came with the last event handled.
bool QZEffectsWindow::allKeyHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

// Brings the tables, buttons, step page and settings in line with the controller. Each table is
// skipped on its own while one of its cells is open, so an edit in the steps does not stop the
// effect list from updating.
void QZEffectsWindow::reload()
{
    // A table whose cell is being edited redraws that cell itself; a reset
    // would take the editor away under it.
    const auto editing = [](const QTableView *table) { return table->indexWidget(table->currentIndex()) != nullptr; };
    if (!editing(m_effects))
        m_effectsModel->reload();
    if (!editing(m_steps))
        m_stepsModel->reload();
    // The test works because an open editor is returned as the widget of its cell, and this window
    // puts no other widgets into cells.
    if (m_channelSteps->indexWidget(m_channelSteps->currentIndex()) == nullptr) {
        // Keep the selected cell across the reset, as the outline shows it.
        const int row = selectedChannelRow(), sub = selectedSubchannel(), step = selectedStep();
        m_channelModel->reset();
        // A reset leaves the tree's rows closed, so the channels are opened again before the old
        // cell is looked up.
        m_channelSteps->expandAll();
        m_channelSteps->setColumnWidth(QZEffectChannelStepsModel::kChannelColumn, 72);
        m_channelSteps->setColumnWidth(QZEffectChannelStepsModel::kSubchannelColumn, 96);
        // A row of -1 means nothing was selected and nothing is restored. With channel 1,
        // parameter 0 and step 2, the cell is the first child of the second top row, in column 2 +
        // kFirstStepColumn.
        if (row >= 0) {
            const QModelIndex channel = m_channelModel->index(row, 0);
            // A cell left of the step columns gives a negative step and comes back as column 0.
            const int column = step >= 0 ? step + QZEffectChannelStepsModel::kFirstStepColumn : 0;
            m_channelSteps->setCurrentIndex(sub >= 0 ? m_channelModel->index(sub, column, channel)
                                                     : m_channelModel->index(row, column));
        }
    }
    const auto effect = m_controller.currentEffect();
    const qint64 current = m_controller.currentIndex();
    if (current >= 0) {
        // Blocked so that showing the controller's choice in the table does not return through
        // currentRowChanged as a new choice.
        const QSignalBlocker quiet(m_effects->selectionModel());
        m_effects->selectRow(int(current));
    }
    const bool running = effect && effect->effectIsRunning();
    // Start is for a chosen effect that is not running. Stop is greyed just when a chosen effect
    // is not running: with no effect chosen, Start is off and Stop stays on.
    m_start->setEnabled(effect && !running);
    m_stop->setEnabled(running || !effect);
    m_delete->setEnabled(effect != nullptr);
    for (QAction *command : m_effectCommands)
        command->setEnabled(effect != nullptr);
    // Disabling the stacked pages also disables the tables and buttons on them.
    for (QWidget *w : {static_cast<QWidget *>(m_stepPages), static_cast<QWidget *>(m_tap),
                       static_cast<QWidget *>(m_export)})
        w->setEnabled(effect != nullptr);
    // Page 1 holds the channel steps, page 0 the cue numbers, in the order the constructor added
    // them.
    m_stepPages->setCurrentIndex(m_controller.currentChannelEffect() ? 1 : 0);
    updateSettings();
    updateSlider();
}

// Lays out eight time fields, four to a row, and the flags below them, and ties each to the
// controller by its position. The returned layout has no parent until the constructor adds it to
// the editor's grid.
QLayout *QZEffectsWindow::buildSettings()
{
    using Field = QZEffectsWindowController::Field;
    using Flag = QZEffectsWindowController::Flag;
    auto *grid = new QGridLayout;
    // The order has to match the controller's Field values, because the position in this list is
    // cast to Field below. The titles also serve as the object names of the fields.
    static const char *const kFieldTitles[] = {"Up", "Down", "Follow", "In", "Out", "Clear", "Duration", "Rate %"};
    for (int i = 0; i < 8; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setMaximumWidth(80);
        edit->setObjectName(QLatin1String(kFieldTitles[i]));
        m_fields[i] = edit;
        // A label and its field take two columns: number 5, Clear, goes to row 1 with its label in
        // column 2 and its field in column 3.
        grid->addWidget(new QLabel(QLatin1String(kFieldTitles[i]), this), i / 4, (i % 4) * 2);
        grid->addWidget(edit, i / 4, (i % 4) * 2 + 1);
        const auto which = Field(i);
        connect(edit, &QLineEdit::editingFinished, this,
                [this, edit, which] {
                    // The selected step is passed along because a field may stand for that step's
                    // time in a channel effect; it is read when editing ends, not when the field
                    // is built.
                    m_controller.fieldChanged(which, edit->text(), selectedStep());
                    // The value as it was taken, formatted, even while the field keeps the focus.
                    edit->setText(m_controller.fieldText(which, selectedStep()));
                });
    }
    // Follow and Rate are second pointers to widgets already in m_fields, not further fields, so
    // they are enabled and filled along with the rest.
    m_follow = m_fields[int(Field::Follow)];
    m_rate = m_fields[int(Field::Rate)];
    for (int i = 0; i < QZEffectsWindowController::kFlagCount; ++i) {
        const auto which = Flag(i);
        auto *box = new QCheckBox(QZEffectsWindowController::flagTitle(which), this);
        m_flags[i] = box;
        // Three boxes to a row, the third one wider, so that 2 + 2 + 4 columns match the eight
        // used by the fields above. Flag 5 goes to row 3, column 4.
        grid->addWidget(box, 2 + i / 3, (i % 3) * 2, 1, i % 3 == 2 ? 4 : 2);
        // The signal also fires when code changes the box, which is why updateSettings() blocks
        // it.
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { m_controller.setFlag(which, on); });
    }
    m_override = m_flags[int(Flag::Override)];
    return grid;
}

// Runs at the end of every reload and whenever the current channel cell changes, as the times
// shown can depend on the selected step.
void QZEffectsWindow::updateSettings()
{
    const auto effect = m_controller.currentEffect();
    const qint64 step = selectedStep();
    for (int i = 0; i < 8; ++i) {
        m_fields[i]->setEnabled(effect != nullptr);
        // The field being typed in keeps its text; a refresh from a running effect would otherwise
        // overwrite it.
        if (!m_fields[i]->hasFocus())
            m_fields[i]->setText(m_controller.fieldText(QZEffectsWindowController::Field(i), step));
    }
    // Enables all flags by whether an effect is chosen. The line for UseSubs has to stay after
    // this loop, which would otherwise switch that box on again for a channel effect.
    for (int i = 0; i < QZEffectsWindowController::kFlagCount; ++i) {
        // Without the blocker, showing another effect's flags would set them through the
        // controller as if the user had clicked.
        const QSignalBlocker quiet(m_flags[i]);
        m_flags[i]->setEnabled(effect != nullptr);
        m_flags[i]->setChecked(m_controller.flag(QZEffectsWindowController::Flag(i)));
    }
    // A channel effect plays its own levels: subs mean nothing there.
    m_flags[int(QZEffectsWindowController::Flag::UseSubs)]->setEnabled(effect && !m_controller.currentChannelEffect());
}

// Builds the page for channel effects: a tree with channels at the top, their parameters below and
// a column for each step, followed by the buttons that work on the current cell.
void QZEffectsWindow::buildChannelPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    m_channelModel = new QZEffectChannelStepsModel(m_controller, this);
    m_channelSteps = new QTreeView(page);
    // Set before the connection to the selection model below, since the view makes that selection
    // model when it gets the model.
    m_channelSteps->setModel(m_channelModel);
    // Single cells are selected, not rows, because the column says which step is meant.
    m_channelSteps->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_channelSteps->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed);
    m_channelSteps->header()->setStretchLastSection(false);
    m_channelSteps->header()->setDefaultSectionSize(40);
    m_channelSteps->header()->setSectionsMovable(true);
    // Dragging a step column moves that step; the columns are then rebuilt in order.
    connect(m_channelSteps->header(), &QHeaderView::sectionMoved, this, [this](int logical, int, int to) {
        QHeaderView *header = m_channelSteps->header();
        {
            const QSignalBlocker quiet(header);
            // Puts the dragged section back where it was, so that visual and logical positions
            // stay equal; the data is moved instead. Blocking the header keeps this second move
            // from calling the handler again.
            header->moveSection(to, logical);
        }
        const int first = QZEffectChannelStepsModel::kFirstStepColumn;
        // With kFirstStepColumn taken off, the section numbers become step numbers. If either end
        // of the drag lies in the leading columns no step moves, and the section has already gone
        // back.
        if (logical >= first && to >= first)
            m_controller.channelSteps().moveChannelStep(logical - first, to - first);
    });
    grid->addWidget(m_channelSteps, 0, 0, 1, 4);
    // A step column chosen shows that step's times, while the effect has them.
    connect(m_channelSteps->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateSettings(); });

    // Makes a button, places it in the grid and remembers it for channelButton(). The references
    // it captures are used just while this function runs; the run functions passed in keep only
    // the window.
    const auto button = [&](const QString &text, int row, int column, std::function<void()> run) {
        auto *b = new QPushButton(text, page);
        grid->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, std::move(run));
        m_channelButtons.append(b);
    };
    // These functions read the selected row, parameter and step when clicked, so they follow the
    // selection without being connected again.
    button(QStringLiteral("Add Step"), 1, 0, [this] { m_controller.addCueStep(); });
    button(QStringLiteral("Remove Step"), 1, 1, [this] { m_controller.removeCueStepAtIndex(selectedStep()); });
    button(QStringLiteral("Add From Highlighted"), 1, 2, [this] { m_controller.channelSteps().addStepFromHilitedChannels(); });
    button(QStringLiteral("Add Channel"), 2, 0, [this] { m_controller.channelSteps().addEffectChannel(); });
    button(QStringLiteral("Remove Channel"), 2, 1, [this] { m_controller.channelSteps().removeEffectChannel(selectedChannelRow()); });
    button(QStringLiteral("Duplicate Channel"), 2, 2,
           [this] { m_controller.channelSteps().duplicateEffectChannel(selectedChannelRow()); });
    button(QStringLiteral("Add Parameter"), 3, 0, [this] { m_controller.channelSteps().addEffectSubchannel(selectedChannelRow()); });
    button(QStringLiteral("Remove Parameter"), 3, 1,
           [this] { m_controller.channelSteps().removeEffectSubchannel(selectedChannelRow(), selectedSubchannel()); });
    // The last argument gives the direction: false for Rotate, true for Reverse Rotate.
    button(QStringLiteral("Rotate"), 4, 0, [this] { m_controller.channelSteps().rotateSteps(selectedChannelRow(), false); });
    button(QStringLiteral("Reverse Rotate"), 4, 1, [this] { m_controller.channelSteps().rotateSteps(selectedChannelRow(), true); });
    // The step comes from the question, the channel from the selection at the moment the question
    // is answered.
    button(QStringLiteral("Copy Levels..."), 5, 0, [this] {
        askStep(QStringLiteral("Copy levels of step"),
                [this](qint64 step) { m_controller.channelSteps().copyLevelsOfRowAtStep(selectedChannelRow(), step); });
    });
    button(QStringLiteral("Paste Levels..."), 5, 1, [this] {
        askStep(QStringLiteral("Paste levels into step"),
                [this](qint64 step) { m_controller.channelSteps().pasteLevelsIntoRowAtStep(selectedChannelRow(), step); });
    });
    // Base Channel and Convert are made without the helper, so channelButton() does not find them;
    // they have members of their own.
    m_baseChannel = new QPushButton(QStringLiteral("Base Channel..."), page);
    m_convert = new QPushButton(QStringLiteral("Convert to Cues..."), page);
    grid->addWidget(m_baseChannel, 2, 3);
    grid->addWidget(m_convert, 3, 3);
    connect(m_baseChannel, &QPushButton::clicked, this, [this] {
        askText(QStringLiteral("Set base channel"),
                QStringLiteral("Sets the lowest channel number while maintaining relative sequence."),
                QStringLiteral("0"), [this](const QString &text) { m_controller.channelSteps().setBaseChannelNumber(intValue(text)); });
    });
    connect(m_convert, &QPushButton::clicked, this, [this] {
        askText(QStringLiteral("Convert steps into cues"),
                QStringLiteral("Create or Replace existing stating with cue number:"), QStringLiteral("1000"),
                [this](const QString &text) {
                    // A blank answer converts nothing, instead of being read as a cue number.
                    if (!text.trimmed().isEmpty())
                        m_controller.channelSteps().convertStepsIntoCues(floatValue(text));
                });
    });
}

// Compares the exact text of the button, including the dots in "Copy Levels...". Renaming a button
// therefore changes what callers have to ask for; an unknown text gives nullptr.
QPushButton *QZEffectsWindow::channelButton(const QString &text) const
{
    for (QPushButton *b : m_channelButtons)
        if (b->text() == text)
            return b;
    return nullptr;
}

int QZEffectsWindow::selectedChannelRow() const
{
    return QZEffectChannelStepsModel::channelRowOf(m_channelSteps->currentIndex());
}

// A result below 0 means no parameter row is selected, which is how reload() tells a channel row
// from a parameter row.
int QZEffectsWindow::selectedSubchannel() const
{
    return QZEffectChannelStepsModel::subchannelOf(m_channelSteps->currentIndex());
}

// Counts steps from 0. Without a current cell the result is -1, and a cell in a leading column can
// give other negative numbers, so test for less than 0 and not for -1.
int QZEffectsWindow::selectedStep() const
{
    const QModelIndex index = m_channelSteps->currentIndex();
    return index.isValid() ? index.column() - QZEffectChannelStepsModel::kFirstStepColumn : -1;
}

void QZEffectsWindow::fillAddMenu()
{
    // Clearing also deletes the actions the menu made at the last click, so the entries do not
    // pile up.
    m_addMenu->clear();
    const QStringList choices = m_controller.addEffectChoices();
    // Each action keeps its own copy of the number, which has to be the position in the
    // controller's list because chooseAddEffect() is called with it.
    for (int i = 0; i < choices.size(); ++i)
        m_addMenu->addAction(choices[i], this, [this, i] { chooseAddEffect(i); });
}

// The controller deals with the other choices itself. Import is reported back because it needs a
// file from the user, and a cancelled dialog leaves the list as it was.
void QZEffectsWindow::chooseAddEffect(int choice)
{
    if (m_controller.chooseAddEffect(choice) != QZEffectsWindowController::kImportChoice)
        return;
    const QString path = chooseFile(false);
    if (!path.isEmpty())
        m_controller.importEffectFromPath(path);
}

void QZEffectsWindow::exportEffect()
{
    // Checked before the file dialog, so the user is not asked for a name when there is nothing to
    // write.
    if (!m_controller.currentEffect())
        return;
    const QString path = chooseFile(true);
    if (!path.isEmpty())
        m_controller.exportCurrentEffectToPath(path);
}

QString QZEffectsWindow::chooseFile(bool save)
{
    // When a chooser function is set it replaces both dialogs, and its path is returned unchanged,
    // without the suffix added below.
    if (m_fileChooser)
        return m_fileChooser(save);
    const QString filter = QStringLiteral("Effects (*.%1)").arg(QLatin1String(QZEffectList::kFileRoot));
    if (!save)
        return QFileDialog::getOpenFileName(this, QStringLiteral("Import Effect"), QDir::homePath(), filter);
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Effect"),
                                                QZApplicationSupport::userSupportPath(), filter);
    const QString suffix = QStringLiteral(".") + QLatin1String(QZEffectList::kFileRoot);
    // A name without the suffix gets it, and one that has it in capitals is kept as typed. An
    // empty path from a cancelled dialog stays empty, as callers take that to mean no file.
    if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

// Offers the steps as 1, 2, 3 and so on, and passes the choice on counted from 0: picking 3 calls
// chosen with 2. Nothing is asked without a channel effect, a step and a selected channel.
void QZEffectsWindow::askStep(const QString &title, std::function<void(qint64)> chosen)
{
    const auto effect = m_controller.currentChannelEffect();
    if (!effect || effect->steps() < 1 || selectedChannelRow() < 0)
        return;
    QStringList steps;
    for (qint64 i = 1; i <= effect->steps(); ++i)
        steps << stringWithFormat("%i", int(i));
    askText(title, QStringLiteral("Choose the step."), steps.first(),
            [chosen = std::move(chosen)](const QString &text) { chosen(intValue(text) - 1); }, steps);
}

// Opens a question on the window and returns at once; answered runs later with the text if the
// user accepts, and does not run on Cancel. With items the answer is picked from a list, otherwise
// it is typed.
void QZEffectsWindow::askText(const QString &title, const QString &detail, const QString &defaultText,
                              std::function<void(const QString &)> answered, const QStringList &items)
{
    // One question at a time: while a sheet is open a further request is dropped, not queued.
    if (m_sheet || !m_controller.currentEffect())
        return;
    m_sheet = new QInputDialog(this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->setWindowTitle(title);
    m_sheet->setLabelText(title + QStringLiteral("\n") + detail);
    if (!items.isEmpty()) {
        m_sheet->setComboBoxItems(items);
        m_sheet->setComboBoxEditable(false);
    }
    // Set after the items, so that the default can be found among them.
    m_sheet->setTextValue(defaultText);
    connect(m_sheet, &QInputDialog::textValueSelected, this, std::move(answered));
    // The sheet deletes itself on closing; clearing the pointer then is what allows the next
    // question.
    connect(m_sheet, &QObject::destroyed, this, [this] { m_sheet = nullptr; });
    m_sheet->open();
}

// Shows the current effect's master level, or 0 without an effect. While the user holds the slider
// it is left alone, so a refresh does not pull it from under the pointer.
void QZEffectsWindow::updateSlider()
{
    const auto effect = m_controller.currentEffect();
    if (m_master->isSliderDown())
        return;
    // Keeps the level shown from being sent back to the controller as a new one.
    const QSignalBlocker quiet(m_master);
    // Rounded, not cut off: if kSliderScale were 10, a level held as 33.299999 would become 333
    // and not 332.
    m_master->setValue(effect ? int(std::lround(effect->masterLevel() * kSliderScale)) : 0);
}

} // namespace tessaline
