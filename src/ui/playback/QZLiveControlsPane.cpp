/*
 * Builds the live controls pane and joins its widgets to the live controller of the show's
 * playback. User actions go from the widgets to that controller, and refresh() copies the
 * controller's state back into the widgets, with signals blocked where setting a widget would look
 * like a new action. Fade reports take a narrower path: liveProgressChanged() limits their rate
 * and showProgress() writes only two labels. The scene buttons are rebuilt from the document's
 * scenes when the labels or the view's size differ from the last layout. The constructor registers
 * the pane with the controller, the display refresh and the notification centre, and the
 * destructor has to undo all three.
 */
#include "ui/playback/QZLiveControlsPane.h"

#include "app/playback/QZLiveScenesTableModel.h"
#include "app/playback/SceneButtonLayout.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZOutputReadiness.h"
#include "platform/CTNotificationCenter.h"
#include "ui/CTKeyControlView.h"
#include "ui/CTMessageWindowController.h"
#include "ui/CommandKeys.h"
#include "ui/QZSeenAgain.h"
#include "ui/QZWindowCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessaline {

namespace {

// Live has no colour of its own here: it leaves the switch and takes the window text colour of the
// given palette, so such text follows the widget's theme.
QColor colourFor(QZLiveWindow::Colour colour, const QPalette &palette)
{
    switch (colour) {
    case QZLiveWindow::Colour::Red: return QColor(230, 40, 40);
    case QZLiveWindow::Colour::LightGreen: return QColor::fromRgbF(0.5f, 1.0f, 0.5f);
    case QZLiveWindow::Colour::LightGrey: return QColor::fromRgbF(0.815686f, 0.815686f, 0.815686f);
    case QZLiveWindow::Colour::Yellow: return QColor(230, 200, 0);
    case QZLiveWindow::Colour::Black: return QColor(Qt::black);
    case QZLiveWindow::Colour::Live: break;
    }
    return palette.color(QPalette::WindowText);
}

void setTextColour(QLabel *label, const QColor &colour)
{
    // A new palette repolishes the label: only for a new colour.
    if (label->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Shows a controller level on a slider without sending it back. A slider the user is holding is
// left alone, since refresh() also runs during a drag and would pull the handle from under the
// mouse. With signals on, setValue would emit valueChanged, which hands the rounded level to the
// controller and calls refresh() again.
void showLevel(QSlider *slider, float level)
{
    if (slider->isSliderDown())
        return;
    const QSignalBlocker quiet(slider);
    // Rounds to the nearest step: a level of 0.2996 gives 299.6 and shows as 300, where plain
    // truncation would show 299. The slider's own range holds the result between 0 and
    // kSliderScale.
    slider->setValue(int(std::lround(level * QZLiveControlsPane::kSliderScale)));
}

// The key control's keys go to the live controller as the channel display's
// keys do on an empty command line.
class LiveKeys : public CTKeyControlListener
{
public:
    // Keeps a reference, so the controller has to outlive this listener.
    explicit LiveKeys(QZLiveController &live) : m_live(live) {}
    bool keyControlReceived(QKeyEvent &event) override
    {
        // The controller's answer is returned unchanged, so it alone decides which keys count as
        // live keys.
        return m_live.keyControlReceived(commandCharactersForKeyEvent(event),
                                         event.modifiers() & Qt::ControlModifier);
    }

private:
    QZLiveController &m_live;
};

QSlider *levelSlider(QWidget *parent, const QString &name)
{
    auto *slider = new QSlider(Qt::Vertical, parent);
    slider->setObjectName(name);
    // The range matches the scale, so value / kSliderScale is a level from 0 to 1 in the
    // valueChanged handlers, and showLevel() does the reverse.
    slider->setRange(0, QZLiveControlsPane::kSliderScale);
    // Low enough that the pane's height holds the fader with its label and
    // mode pop-up: a squeezed column puts the pop-up over the fader's foot.
    slider->setMinimumHeight(80);
    return slider;
}

QPushButton *liveButton(QWidget *parent, const QString &title, const QColor &colour)
{
    auto *button = new QPushButton(title, parent);
    button->setMinimumSize(72, 36);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    QPalette p = button->palette();
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(p);
    // Fills the button's whole rectangle with the palette's Button colour, so the colour does not
    // depend only on how the style paints the button.
    button->setAutoFillBackground(true);
    return button;
}

} // namespace

// Makes the widgets first, connects them next and registers with the outside last. Most widget
// pointers have no initial value, so refresh() must not run before all of them are set.
QZLiveControlsPane::QZLiveControlsPane(QZDocumentPlayback &playback, QWidget *parent)
    : QWidget(parent), m_playback(playback), m_seenAgain(new QZSeenAgain(*this, [this] { refresh(); })),
      m_progressTimer(new QTimer(this))
{
    // Single shot, because one pending timeout stands for every report that arrives in the
    // meantime. It goes back through liveProgressChanged(), so whether the window is seen is
    // checked again when the time is up.
    m_progressTimer->setSingleShot(true);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { liveProgressChanged(); });
    setObjectName(QStringLiteral("liveControlsPane"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);

    // The cue texts.
    auto *texts = new QGridLayout;
    m_lastCueField = new QLabel(this);
    m_runningCueLabel = new QLabel(QStringLiteral("Running:"), this);
    m_runningCueField = new QLabel(this);
    m_runningFadeLabel = new QLabel(this);
    m_followCountdownLabel = new QLabel(this);
    {
        // The progress text changes on every report of a fade: at a fixed
        // size the label redraws itself without laying the pane out again.
        const QFontMetrics metrics(m_runningFadeLabel->font());
        // The sample is measured in the font the label has now, with 4 pixels to spare. A wider
        // text would be cut off, so a longer progress format needs a longer sample here.
        m_runningFadeLabel->setFixedSize(metrics.horizontalAdvance(QStringLiteral("(...) 100% / 100%")) + 4,
                                         metrics.height());
    }
    m_goCueField = new QLineEdit(this);
    m_goCueField->setMaximumWidth(90);
    m_goTimeLabel = new QLabel(this);
    m_goRefusalLabel = new QLabel(this);
    m_goRefusalLabel->setObjectName(QStringLiteral("goRefusalLabel"));
    setTextColour(m_goRefusalLabel, QColor(200, 120, 0));
    texts->addWidget(new QLabel(QStringLiteral("Last:"), this), 0, 0, Qt::AlignRight);
    texts->addWidget(m_lastCueField, 0, 1);
    texts->addWidget(m_runningCueLabel, 1, 0, Qt::AlignRight);
    texts->addWidget(m_runningCueField, 1, 1);
    texts->addWidget(m_runningFadeLabel, 1, 2);
    texts->addWidget(new QLabel(QStringLiteral("Next:"), this), 2, 0, Qt::AlignRight);
    texts->addWidget(m_goCueField, 2, 1);
    texts->addWidget(m_goTimeLabel, 2, 2);
    texts->addWidget(m_goRefusalLabel, 2, 3);
    texts->addWidget(m_followCountdownLabel, 3, 1, 1, 2);
    m_outputWaitingLabel = new QLabel(this);
    // One line, not wrapped: the dock gives the pane less than it asks for
    // at launch, and a wrapped label then draws two lines in one's height.
    setTextColour(m_outputWaitingLabel, QColor(200, 120, 0));
    texts->addWidget(m_outputWaitingLabel, 4, 0, 1, 4);
    m_capturedLabel = new QLabel(this);
    m_capturedLabel->setObjectName(QStringLiteral("capturedLabel"));
    m_unmark = new QPushButton(QStringLiteral("Unmark"), this);
    m_unmark->setObjectName(QStringLiteral("unmarkButton"));
    m_unmark->setToolTip(QStringLiteral("Release the captured channels"));
    m_unmark->hide();
    auto *captured = new QHBoxLayout;
    captured->addWidget(m_capturedLabel);
    captured->addWidget(m_unmark);
    captured->addStretch(1);
    texts->addLayout(captured, 5, 0, 1, 4);
    texts->setColumnStretch(3, 1);
    grid->addLayout(texts, 0, 0, 1, 2);

    // The buttons.
    auto *buttons = new QGridLayout;
    m_go = liveButton(this, QStringLiteral("GO"), QColor(0, 110, 0));
    m_manualGo = liveButton(this, QStringLiteral("Manual GO"), QColor(0, 70, 90));
    m_back = liveButton(this, QStringLiteral("Back"), QColor(0, 0, 102));
    m_stop = liveButton(this, QStringLiteral("Stop"), QColor(102, 0, 0));
    m_hold = liveButton(this, QStringLiteral("Hold"), QColor(110, 60, 0));
    m_quick = new QCheckBox(QStringLiteral("Quick"), this);
    buttons->addWidget(m_go, 0, 0);
    // Shares the cell of the GO button. refresh() shows exactly one of the two, depending on
    // goButtonHidden().
    buttons->addWidget(m_manualGo, 0, 0);
    buttons->addWidget(m_hold, 0, 1);
    buttons->addWidget(m_back, 1, 0);
    buttons->addWidget(m_stop, 1, 1);
    buttons->addWidget(m_quick, 2, 0, 1, 2);
    m_keyControl = new CTKeyControlView(this);
    m_keyControl->setObjectName(QStringLiteral("liveKeyControl"));
    m_keyControl->setDrawsFocusIndication(true);
    m_keyControl->setToolTip(QStringLiteral("Live keys: GO, Stop, Hold and Back while this has the focus"));
    auto *keysLabel = new QLabel(QStringLiteral("Live Keys"), m_keyControl);
    keysLabel->setAlignment(Qt::AlignCenter);
    (new QGridLayout(m_keyControl))->addWidget(keysLabel);
    // The pane owns the listener and the view gets only a plain pointer to it, which the
    // destructor clears.
    m_keyListener = std::make_unique<LiveKeys>(playback.liveController());
    m_keyControl->setListener(m_keyListener.get());
    buttons->addWidget(m_keyControl, 3, 0, 1, 2);
    grid->addLayout(buttons, 1, 0, Qt::AlignTop);

    // The masters.
    auto *faders = new QGridLayout;
    m_master = levelSlider(this, QStringLiteral("grandMaster"));
    // A page step is a tenth of the range: 1000 / 10 = 100 steps, a level change of 0.1.
    m_master->setPageStep(kSliderScale / 10);
    m_second = levelSlider(this, QStringLiteral("secondFader"));
    m_second->setPageStep(kSliderScale / 10);
    // Lets eventFilter() see the double click before the slider does.
    m_second->installEventFilter(this);
    m_faderLabel = new QLabel(this);
    m_mode = new QComboBox(this);
    m_mode->addItems({QStringLiteral("Manual"), QStringLiteral("Subs"), QStringLiteral("Cue")});
    faders->addWidget(new QLabel(QStringLiteral("Master"), this), 0, 0, Qt::AlignHCenter);
    faders->addWidget(m_faderLabel, 0, 1, Qt::AlignHCenter);
    faders->addWidget(m_master, 1, 0, Qt::AlignHCenter);
    faders->addWidget(m_second, 1, 1, Qt::AlignHCenter);
    faders->addWidget(m_mode, 2, 1);
    grid->addLayout(faders, 1, 1, Qt::AlignTop);

    // The scene buttons, and the table that edits them.
    auto *tabs = new QTabWidget(this);
    m_scenesView = new QWidget(tabs);
    m_scenesView->setObjectName(QStringLiteral("scenesView"));
    m_scenesView->setMinimumSize(240, 120);
    // The buttons are placed by hand and not by a layout, so eventFilter() has to watch for this
    // view's resizes and place them again.
    m_scenesView->installEventFilter(this);
    tabs->addTab(m_scenesView, QStringLiteral("Scenes"));
    auto *editor = new QWidget(tabs);
    auto *editorLayout = new QGridLayout(editor);
    // The table edits the same scenes of the document from which resetSceneButtonsIfNeeded() takes
    // its labels, so the two tabs have no copies to keep in step.
    m_scenesModel = new QZLiveScenesTableModel(m_playback.document().windowAttributes().scenes(), this);
    m_scenesTable = new QTableView(editor);
    m_scenesTable->setModel(m_scenesModel);
    m_scenesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_scenesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_scenesTable->setDragDropMode(QAbstractItemView::InternalMove);
    m_scenesTable->setDefaultDropAction(Qt::MoveAction);
    m_scenesTable->horizontalHeader()->setStretchLastSection(true);
    m_addScene = new QPushButton(QStringLiteral("Add"), editor);
    m_deleteScene = new QPushButton(QStringLiteral("Delete"), editor);
    editorLayout->addWidget(m_scenesTable, 0, 0, 1, 3);
    editorLayout->addWidget(m_addScene, 1, 0);
    editorLayout->addWidget(m_deleteScene, 1, 1);
    editorLayout->setColumnStretch(2, 1);
    tabs->addTab(editor, QStringLiteral("Edit Scenes"));
    grid->addWidget(tabs, 0, 2, 2, 1);
    grid->setColumnStretch(2, 1);
    connect(m_addScene, &QPushButton::clicked, this, [this] { m_scenesModel->addScene(); });
    connect(m_deleteScene, &QPushButton::clicked, this, [this] {
        const QModelIndexList rows = m_scenesTable->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_scenesModel->deleteSceneAtRow(rows.first().row());
    });
    // Brings the buttons up to date at once after a model reset. A label changed in any other way
    // is picked up by the next refresh().
    connect(m_scenesModel, &QAbstractItemModel::modelReset, this, [this] { resetSceneButtonsIfNeeded(); });

    QZLiveController &controller = live();
    connect(m_go, &QPushButton::clicked, this, [this] { live().go(QZLiveController::Source::Window); });
    connect(m_manualGo, &QPushButton::clicked, this, [this] { live().go(QZLiveController::Source::Window); });
    connect(m_back, &QPushButton::clicked, this, [this] { live().back(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { live().stop(); });
    connect(m_hold, &QPushButton::clicked, this, [this] { live().hold(true); });
    connect(m_unmark, &QPushButton::clicked, this, [this] {
        if (m_unmarkHandler)
            m_unmarkHandler();
        // The order matters: the handler changes what is captured, refresh() then counts again and
        // may hide this button, and hiding a widget that has the focus passes the focus on.
        // Setting the focus last makes sure it ends on the key control.
        refresh();
        // The live keys go on working from the key control.
        m_keyControl->setFocus(Qt::OtherFocusReason);
    });
    connect(m_quick, &QCheckBox::toggled, this, [this](bool on) { live().setQuickmodeUpdateUI(on); });
    // valueChanged comes from dragging, keys and the wheel alike. A value of 250 reaches the
    // controller as 250 / 1000 = 0.25; the cast to float prevents an integer division, which would
    // give 0 for everything below the top.
    connect(m_master, &QSlider::valueChanged, this,
            [this](int value) {
                live().masterFaderChanged(float(value) / kSliderScale);
                refresh();
            });
    connect(m_second, &QSlider::valueChanged, this,
            [this](int value) {
                live().manualFaderChanged(float(value) / kSliderScale);
                refresh();
            });
    // activated comes only from a choice by the user, not from setCurrentIndex() in refresh(). The
    // index is itself the mode number, 0 for Manual, 1 for Subs and 2 for Cue, so the order of the
    // items must match the controller's modes.
    connect(m_mode, &QComboBox::activated, this, [this](int mode) {
        live().changeSecondFaderMode(mode);
        refresh();
    });
    // GO reads the field as it stands, typed or shown.
    connect(m_goCueField, &QLineEdit::textEdited, this, [this](const QString &text) { live().setGoCueFieldText(text); });
    // After Return the controller has the last word: refresh() replaces the typed text if
    // goCueField() now differs from it.
    connect(m_goCueField, &QLineEdit::returnPressed, this, [this] {
        live().goCueFieldChanged(m_goCueField->text());
        refresh();
    });

    // From here on the controller can call back into the pane, so this has to follow the making of
    // the widgets.
    controller.setWindow(this);
    controller.windowDidBecomeKey();
    // Passes the controller the mode it already has, so opening the pane does not change the mode.
    // The master level likewise comes from the playback and not from the slider's starting value.
    controller.changeSecondFaderMode(controller.secondFaderMode());
    controller.setMasterLevel(m_playback.masterLevel());
    m_playback.displayRefresh().addObserver(this);
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(QZOutputReadiness::kChangedNotification),
                                                      nullptr, [this](const CTNotification &) { refresh(); });
    refresh();
}

// Ends the registrations while the pane is still whole, so that none of them can call into a
// half-destroyed widget. The key listener is a member and is destroyed right after this body,
// while the key control is a child widget that lives until the QWidget destructor; without the
// reset it would hold a dangling pointer in between.
QZLiveControlsPane::~QZLiveControlsPane()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    m_playback.displayRefresh().removeObserver(this);
    live().setWindow(nullptr);
    m_keyControl->setListener(nullptr); // the listener goes before the view
}

QZLiveController &QZLiveControlsPane::live() const
{
    return m_playback.liveController();
}

void QZLiveControlsPane::addMessage(const QString &text, Colour colour)
{
    // Without a shared messages window the text is dropped.
    if (CTMessageWindowController *messages = CTMessageWindowController::sharedMessages())
        messages->addMessage(text, colourFor(colour, palette()));
}

bool QZLiveControlsPane::optionKeyHeld() const
{
    // The modifiers of the last input event: asking the keyboard itself is a
    // round trip to the display server, and the GO label asks at every change.
    return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

// The list holds guarded pointers, and a button that has been deleted elsewhere is skipped. A
// position in the result therefore matches the scene's position only while every button exists.
QList<QPushButton *> QZLiveControlsPane::sceneButtons() const
{
    QList<QPushButton *> buttons;
    for (const auto &button : m_sceneButtons)
        if (button)
            buttons.append(button);
    return buttons;
}

// Can be called at any time on the main thread and as often as needed: it only reads the
// controller and the document, and sets the widgets to match. It writes the two progress texts as
// well, but leaves the timing of showProgress() alone.
void QZLiveControlsPane::refresh()
{
    const QZLiveController &c = live();
    m_lastCueField->setText(c.lastCueField());
    m_runningCueLabel->setText(c.runningCueLabel().isEmpty() ? QStringLiteral("Running:") : c.runningCueLabel());
    m_runningCueField->setText(c.runningCueField());
    m_runningFadeLabel->setText(c.runningFadeLabel());
    m_followCountdownLabel->setText(c.followCountdownLabel());
    // The field shows what GO runs: a number typed into it, until the next
    // cue moves, then that cue, even while the field keeps the focus.
    if (m_goCueField->text() != c.goCueField())
        m_goCueField->setText(c.goCueField());
    m_goTimeLabel->setText(c.goTimeLabel());
    m_goRefusalLabel->setText(c.goRefusalShown());
    const QString waiting = QZLiveController::outputWaitingText();
    // Capitalises the first letter only: "waiting for output" becomes "W" + "aiting for output".
    // The empty case is taken first because at(0) needs at least one character.
    m_outputWaitingLabel->setText(waiting.isEmpty() ? QString() : waiting.at(0).toUpper() + waiting.mid(1));
    m_outputWaitingLabel->setVisible(!waiting.isEmpty());
    m_faderLabel->setText(c.faderLabel());
    setTextColour(m_faderLabel, colourFor(c.faderLabelColour(), palette()));
    const QColor running = colourFor(c.runningCueColour(), palette());
    setTextColour(m_runningCueLabel, running);
    setTextColour(m_runningCueField, running);
    // The two GO buttons get opposite answers from one flag, so their shared cell is never empty
    // and never holds both.
    m_go->setVisible(!c.goButtonHidden());
    m_manualGo->setVisible(c.goButtonHidden());
    {
        // Without the blocker, setChecked() would emit toggled and send the controller its own
        // state as if the user had clicked.
        const QSignalBlocker quiet(m_quick);
        m_quick->setChecked(c.quickmode());
    }
    {
        const QSignalBlocker quiet(m_mode);
        // A mode outside the box's items leaves the last shown choice in place.
        if (c.secondFaderMode() >= 0 && c.secondFaderMode() < m_mode->count())
            m_mode->setCurrentIndex(c.secondFaderMode());
    }
    // A click lets the button spring back up, so the pressed look has to be set again from the
    // controller for as long as it is holding.
    m_hold->setDown(c.holding());
    const qint64 captured = capturedChannels();
    // A count of 1 reads "1 channel" and 3 reads "3 channels"; 0 empties the label.
    m_capturedLabel->setText(captured == 0 ? QString()
                             : QStringLiteral("Captured: %1 channel%2, kept through GO until unmarked")
                                   .arg(captured)
                                   .arg(captured == 1 ? QString() : QStringLiteral("s")));
    m_unmark->setVisible(captured != 0 && m_unmarkHandler);
    showLevel(m_master, c.masterSlider());
    showLevel(m_second, c.secondSlider());
    resetSceneButtonsIfNeeded();
}

// Refreshes at once, since the Unmark button's visibility depends on the handler. An empty handler
// hides the button.
void QZLiveControlsPane::setUnmarkHandler(std::function<void()> handler)
{
    m_unmarkHandler = std::move(handler);
    refresh();
}

// Counts channels, not marks: each channel adds 1 if at least one of its levels is marked. With
// three marked levels on one channel and none on another the result is 1. Outside live mode, or
// without a live cue, it is 0.
qint64 QZLiveControlsPane::capturedChannels() const
{
    QZCueDocument &doc = m_playback.document();
    if (!doc.liveMode())
        return 0;
    // The OSC channel path marks live levels from its own thread.
    std::lock_guard<std::recursive_mutex> live(doc.liveStateLock());
    // Read only after the lock is taken and used only while it is held, since both the cue and its
    // levels are shared with the other thread.
    const auto &liveCue = doc.liveCue();
    if (!liveCue)
        return 0;
    qint64 count = 0;
    for (const QZQChannel &channel : liveCue->channels())
        count += std::any_of(channel.levels().begin(), channel.levels().end(),
                             [](const QZQLevel &level) { return level.mark(); });
    return count;
}

// Called from every refresh(), so it first compares the labels, in order, and the view's size with
// those of the last layout and usually stops there. Rebuilding each time would also delete a
// button while the user is pressing it. Swapping two scenes with the same label changes nothing
// here, and the buttons stay right because they hold positions and not scenes.
void QZLiveControlsPane::resetSceneButtonsIfNeeded()
{
    const QZLiveScenes &scenes = m_playback.document().windowAttributes().scenes();
    QStringList labels;
    for (const auto &scene : scenes.scenes())
        labels << scene->label();
    if (labels == m_sceneLabels && m_scenesView->size() == m_scenesSize)
        return;
    m_sceneLabels = labels;
    m_scenesSize = m_scenesView->size();
    // A guarded pointer whose button is already gone gives null, and deleting null does nothing.
    for (const auto &button : m_sceneButtons)
        delete button.data();
    m_sceneButtons.clear();
    // The loop runs over the frames but indexes the labels, so there must never be more frames
    // than labels. With fewer frames, the last scenes get no button.
    const QList<QRectF> frames = sceneButtonFrames(labels.size(), QSizeF(m_scenesSize));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        auto *button = new QPushButton(labels[i], m_scenesView);
        button->setGeometry(frames[i].toRect());
        // Scene numbers start at 1: the first button, i = 0, calls goToScene(1).
        const qint64 tag = i + 1;
        connect(button, &QPushButton::clicked, this, [this, tag] { live().goToScene(tag); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        m_sceneButtons.append(button);
    }
}

void QZLiveControlsPane::changeEvent(QEvent *event)
{
    // The live keys and GO guards follow the preferences each time the
    // window comes forward.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        live().windowDidBecomeKey();
    QWidget::changeEvent(event);
}

// Leaves the moment of drawing to m_seenAgain, which was given refresh() as its redraw in the
// constructor. liveDisplayChanged() also ends up here.
void QZLiveControlsPane::cueDisplayNeedsRedraw()
{
    m_seenAgain->redrawWhenSeen();
}

// Draws now, later or not at all for the moment. While the window is not seen, the report becomes
// a request for a full redraw. Otherwise the first report is drawn at once, and one that comes too
// soon waits for the rest of the interval: if the interval were 100 ms and the last drawing 30 ms
// ago, the timer would start with 70 ms.
void QZLiveControlsPane::liveProgressChanged()
{
    if (!QZWindowCoverage::isSeen(*this)) {
        m_seenAgain->redrawWhenSeen();
        return;
    }
    const qint64 interval = qint64(QZDisplayRefresh::kSimpleRefreshInterval * 1000);
    // One reading of the elapsed time: two readings could straddle the end of
    // the interval and leave a negative remainder, which no timer accepts.
    const qint64 remaining = m_progressShown.isValid() ? interval - m_progressShown.elapsed() : 0;
    // A running timer is left as it is. It already ends when the interval does, and the texts are
    // read only when drawn, so reports in between need no storing.
    if (remaining > 0) {
        if (!m_progressTimer->isActive())
            m_progressTimer->start(int(remaining));
        return;
    }
    showProgress();
}

// Stops the timer because a report can get here directly while a timeout is still pending, which
// would then draw the same texts twice. Starting the clock also makes it valid, which ends the
// special case of the first report.
void QZLiveControlsPane::showProgress()
{
    m_progressTimer->stop();
    m_progressShown.start();
    const QZLiveController &c = live();
    m_runningFadeLabel->setText(c.runningFadeLabel());
    m_followCountdownLabel->setText(c.followCountdownLabel());
}

bool QZLiveControlsPane::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the second fader turns a running timed fade into a
    // manual one.
    if (watched == m_second && event->type() == QEvent::MouseButtonDblClick) {
        live().manualSliderDoubleClick();
        // Keeps the double click from the slider, which would otherwise handle it like another
        // press and could move. The first click of the pair has already reached it.
        return true;
    }
    // The view already has its new size when this event arrives, so the comparison with the last
    // layout sees the change. The event is not consumed and goes on to the view.
    if (watched == m_scenesView && event->type() == QEvent::Resize)
        resetSceneButtonsIfNeeded();
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaline
