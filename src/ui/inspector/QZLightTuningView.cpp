/*
 * Shows the controller's levels in a table, sliders, an XY pad and colour controls, and sends the
 * operator's changes back to it. A widget's signal becomes a controller call; state returns
 * through the reload handler, which runs showState to fill the widgets again. While they are being
 * filled m_showing is set, and the slider and table selection handlers then do nothing, so
 * displayed values are not mistaken for input. A change of table row takes a shorter path: it is
 * stored in the controller and showSelection refreshes just the controls that depend on the row.
 */
#include "ui/inspector/QZLightTuningView.h"

#include "app/inspector/QZParameterLevelsTableModel.h"
#include "app/inspector/QZLightTuningController.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/FieldText.h"
#include "ui/inspector/InspectorTables.h"
#include "ui/inspector/QZXYControlView.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessaline {

namespace {

// Sliders run in tenths of a percent.
constexpr int kSliderScale = 10;

// Rounds to the nearest step: 29.97 percent becomes 299.7 and then 300, where plain truncation
// would show 299.
int sliderValue(double percent)
{
    return int(std::lround(percent * kSliderScale));
}

// The division is done in double to keep the tenths: a slider at 457 gives 45.7 percent, not 45.
double percentOf(const QSlider *slider)
{
    return double(slider->value()) / kSliderScale;
}

// The range is 0 to 1000 and a page step is 100, which is 10 percent. The slider has no parent
// here; the layout that receives it supplies one.
QSlider *plainSlider(const QString &name)
{
    auto *slider = new QSlider(Qt::Vertical);
    slider->setObjectName(name);
    slider->setRange(0, 100 * kSliderScale);
    slider->setPageStep(10 * kSliderScale);
    return slider;
}

} // namespace

// Creates most widgets without a parent and lets the layouts adopt them. The reload handler goes
// in last, because showState touches the sliders, labels and buttons that the body makes along the
// way.
QZLightTuningView::QZLightTuningView(QZLightTuningController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new QZParameterLevelsTableModel(controller, this))
    , m_table(new QTableView)
    , m_xy(new QZXYControlView)
    , m_coarseFine(new QComboBox)
    , m_colorWell(new QPushButton)
    , m_colorTitle(new QLineEdit)
    , m_defined(new QComboBox)
    , m_panTiltHome(new QPushButton(QStringLiteral("Home")))
    , m_beamHome(new QPushButton(QStringLiteral("Home")))
    , m_colorHome(new QPushButton(QStringLiteral("Home")))
    , m_intensityHome(new QPushButton(QStringLiteral("Home")))
    , m_levelHome(new QPushButton(QStringLiteral("Home")))
    , m_colorTabs(new QTabWidget)
{
    setObjectName(QStringLiteral("channelControls"));
    setUpInspectorTable(*m_table, QStringLiteral("channelTable"), m_model);
    // Typing on the current cell opens its editor, so a level can be entered without a double
    // click.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setMinimumWidth(180);

    m_level = makeSlider(QStringLiteral("levelSlider"), QZLightTuningController::kIntensity);
    m_pan = makeSlider(QStringLiteral("panSlider"), QZLightTuningController::kPan);
    m_tilt = makeSlider(QStringLiteral("tiltSlider"), QZLightTuningController::kTilt);
    m_iris = makeSlider(QStringLiteral("irisSlider"), QZLightTuningController::kIris);
    m_beam = makeSlider(QStringLiteral("beamSlider"), QZLightTuningController::kBeam);
    m_edge = makeSlider(QStringLiteral("edgeSlider"), QZLightTuningController::kEdge);

    m_coarseFine->setObjectName(QStringLiteral("coarseFineControl"));
    m_coarseFine->addItems({QStringLiteral("Coarse"), QStringLiteral("Fine")});
    // Connected after the items are added: the first item added becomes current by itself, and
    // that change should not reach the pad as a choice.
    connect(m_coarseFine, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_xy->setDeltaMultiplier(index == 0 ? 1.0 : QZLightTuningController::kFineDeltaMultiplier);
    });
    m_xy->setMinimumSize(120, 120);
    // Both percentages are read from the pad at the time of the call; the handler itself brings
    // just the axis flag.
    m_xy->setChangedHandler([this](bool horizontal) {
        m_controller.xyControlChanged(horizontal, m_xy->xpercent(), m_xy->ypercent());
    });
    m_xy->setMagnifyHandler([this](double delta) { m_controller.deltaBeamIris(delta); });

    m_colorWell->setObjectName(QStringLiteral("colorWell"));
    m_colorWell->setMinimumSize(60, 40);
    // A flat button leaves its face unpainted in most styles; with the automatic fill, the
    // palette's Button colour set in showState becomes the visible swatch.
    m_colorWell->setFlat(true);
    m_colorWell->setAutoFillBackground(true);
    connect(m_colorWell, &QPushButton::clicked, this, &QZLightTuningView::openColorWell);
    // The well's own menu copies its colour and pastes a copied one.
    m_colorWell->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction *copyColor = new QAction(QStringLiteral("Copy Colour"), m_colorWell);
    copyColor->setObjectName(QStringLiteral("copyColorAction"));
    connect(copyColor, &QAction::triggered, this, [this] { m_controller.copyColor(); });
    QAction *pasteColor = new QAction(QStringLiteral("Paste Colour"), m_colorWell);
    pasteColor->setObjectName(QStringLiteral("pasteColorAction"));
    connect(pasteColor, &QAction::triggered, this, [this] { m_controller.pasteColor(); });
    m_colorWell->addActions({copyColor, pasteColor});
    m_colorTitle->setObjectName(QStringLiteral("colorTitle"));
    m_colorTitle->setPlaceholderText(QStringLiteral("colour name"));
    connect(m_colorTitle, &QLineEdit::returnPressed, this, [this] {
        // Entered: the field shows again what the controls hold (the full
        // name of the colour found), though it keeps the focus.
        m_colorTitle->setModified(false);
        // Comes after the flag is cleared: a reload caused by this call runs showState, which
        // passes over a focused field still marked as modified.
        m_controller.colorTitleChanged(m_colorTitle->text());
    });
    m_defined->setObjectName(QStringLiteral("definedValuePopup"));
    // The activated signal comes from the operator's choice alone, so showSelection can clear and
    // refill this list without sending a defined value to the controller.
    connect(m_defined, &QComboBox::activated, this, [this](int index) { m_controller.definedValueSelected(index); });

    m_intensityHome->setObjectName(QStringLiteral("intensityHome"));
    // The parameter selected in the table alone (a gobo, a frame).
    m_levelHome->setObjectName(QStringLiteral("levelHome"));
    m_levelHome->setToolTip(QStringLiteral("Sets the selected parameter to its home level."));
    connect(m_levelHome, &QPushButton::clicked, this, [this] { m_controller.levelHomePushed(); });
    m_panTiltHome->setObjectName(QStringLiteral("panTiltHome"));
    m_beamHome->setObjectName(QStringLiteral("beamHome"));
    m_colorHome->setObjectName(QStringLiteral("colorHome"));
    connect(m_intensityHome, &QPushButton::clicked, this, [this] { m_controller.intensityHomePushed(); });
    connect(m_panTiltHome, &QPushButton::clicked, this, [this] { m_controller.panTiltHomePushed(); });
    connect(m_beamHome, &QPushButton::clicked, this, [this] { m_controller.beamHomePushed(); });
    connect(m_colorHome, &QPushButton::clicked, this, [this] { m_controller.colorHomePushed(); });

    m_addPositionDV = addDefinedValueButton(
        QStringLiteral("addPositionDefinedValue"),
        QStringLiteral("Adds a defined value using current position levels to the selected channels' position "
                       "subchannels."),
        QZLightTuningController::positionSubindices());
    m_addBeamDV = addDefinedValueButton(
        QStringLiteral("addBeamDefinedValue"),
        QStringLiteral("Adds a defined value using current beam levels to the selected channels' beam subchannels."),
        QZLightTuningController::beamSubindices());
    m_addColorDV = addDefinedValueButton(
        QStringLiteral("addColorDefinedValue"),
        QStringLiteral("Adds a defined value using current color levels to the selected channels' color "
                       "subchannels."),
        QZLightTuningController::colorSubindices());

    // Colour: the well and its name on one page, the colour sliders on the other.
    auto *wellPage = new QWidget;
    auto *wellLayout = new QVBoxLayout(wellPage);
    wellLayout->setContentsMargins(2, 2, 2, 2);
    wellLayout->addWidget(m_colorWell);
    wellLayout->addWidget(m_colorTitle);
    wellLayout->addWidget(m_colorHome);
    wellLayout->addWidget(m_addColorDV);
    wellLayout->addStretch(1);
    auto *slidersPage = new QWidget;
    auto *slidersLayout = new QGridLayout(slidersPage);
    slidersLayout->setContentsMargins(2, 2, 2, 2);
    // A slider is tied to its slot for good, while the row, level and label it shows are read from
    // the controller at each showState. Object names count from 1, so slot 0 is colorSlider1.
    for (int slot = 0; slot < QZLightTuningController::kColorSliderCount; ++slot) {
        QSlider *slider = plainSlider(QStringLiteral("colorSlider%1").arg(slot + 1));
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("colorLabel%1").arg(slot + 1));
        label->setAlignment(Qt::AlignHCenter);
        slidersLayout->addWidget(slider, 0, slot, Qt::AlignHCenter);
        slidersLayout->addWidget(label, 1, slot);
        connect(slider, &QSlider::sliderPressed, this, [this] { m_controller.beginDrag(); });
        connect(slider, &QSlider::sliderReleased, this, [this] { m_controller.endDrag(); });
        // Works like the handler in makeSlider, but reports the slot instead of a subindex; the
        // controller resolves what the slot currently stands for.
        connect(slider, &QSlider::valueChanged, this, [this, slot, slider] {
            if (!m_showing)
                m_controller.colorSliderChanged(slot, percentOf(slider));
        });
        m_colorSliders[size_t(slot)] = slider;
        m_colorLabels[size_t(slot)] = label;
    }
    m_colorTabs->setObjectName(QStringLiteral("colorTabs"));
    m_colorTabs->addTab(wellPage, QStringLiteral("Colour"));
    m_colorTabs->addTab(slidersPage, QStringLiteral("Sliders"));

    auto *xyColumn = new QVBoxLayout;
    xyColumn->addWidget(m_xy, 1);
    xyColumn->addWidget(m_coarseFine);
    xyColumn->addWidget(m_panTiltHome);
    xyColumn->addWidget(m_addPositionDV);

    auto *controls = new QHBoxLayout;
    // The slider columns have no stretch factor, so spare width goes to the pad and the colour
    // tabs in the ratio 2 to 3.
    controls->addWidget(makeSliderColumn(QStringLiteral("Int"), m_level, m_intensityHome));
    controls->addWidget(makeSliderColumn(QStringLiteral("Pan"), m_pan));
    controls->addWidget(makeSliderColumn(QStringLiteral("Tilt"), m_tilt));
    controls->addLayout(xyColumn, 2);
    controls->addWidget(makeSliderColumn(QStringLiteral("Iris"), m_iris));
    auto *beam = makeSliderColumn(QStringLiteral("Beam"), m_beam, m_beamHome);
    // makeSliderColumn takes a single button, so this one is appended to the finished column and
    // sits below Home.
    beam->layout()->addWidget(m_addBeamDV);
    controls->addWidget(beam);
    controls->addWidget(makeSliderColumn(QStringLiteral("Edge"), m_edge));
    controls->addWidget(m_colorTabs, 3);

    auto *left = new QVBoxLayout;
    left->addWidget(m_table, 1);
    auto *selected = new QHBoxLayout;
    selected->addWidget(m_defined, 1);
    selected->addWidget(m_levelHome);
    left->addLayout(selected);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(left, 2);
    layout->addLayout(controls, 5);

    // A table view gets a new selection model when its model is set, so this connection must
    // follow the table's set-up; one made earlier would listen to an object no longer in use.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // showState selects a row itself. Without this return that would be stored as the
        // operator's choice and refresh the selection controls in the middle of the fill.
        if (m_showing)
            return;
        // The row is stored first, because showSelection asks the controller for values of its
        // selected row.
        m_controller.setSelectedRow(selectedRowOfTable(*m_table));
        showSelection();
    });
    // Set before the reload below, so that the first state finds a handler and complete widgets.
    m_controller.setReloadHandler([this] { showState(); });
    m_controller.reload();
}

QZLightTuningView::~QZLightTuningView()
{
    // The handler captures this view, so it must go before the view does. The controller is held
    // by reference and has to outlive the view for this call to work.
    m_controller.setReloadHandler(nullptr);
}

// Binds a slider to one subindex for its lifetime. Press and release enclose a mouse drag in
// beginDrag and endDrag; keys and the wheel change the value without a press, so those changes
// arrive outside such a pair.
QSlider *QZLightTuningView::makeSlider(const QString &name, qint64 subindex)
{
    QSlider *slider = plainSlider(name);
    connect(slider, &QSlider::sliderPressed, this, [this] { m_controller.beginDrag(); });
    connect(slider, &QSlider::sliderReleased, this, [this] { m_controller.endDrag(); });
    connect(slider, &QSlider::valueChanged, this, [this, slider, subindex] {
        // setValue emits valueChanged too. Without the check, a stored level of 33.333 shown as
        // 333 would be written back as 33.3 merely by being displayed.
        if (!m_showing)
            m_controller.setSubindexLevelUpdate(subindex, percentOf(slider), true);
    });
    return slider;
}

// Stacks the slider, which takes the spare height, over its title and an optional button; a null
// home leaves the button out.
QWidget *QZLightTuningView::makeSliderColumn(const QString &title, QSlider *slider, QPushButton *home)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1, Qt::AlignHCenter);
    auto *label = new QLabel(title);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    if (home)
        layout->addWidget(home);
    return column;
}

// The subindices and the prompt text are captured by value, because the click comes long after
// this call has returned. The controller is called from the sheet's callback with the title
// entered, not from the click itself.
QPushButton *QZLightTuningView::addDefinedValueButton(const QString &name, const QString &detail,
                                                    QList<qint64> subindices)
{
    auto *button = new QPushButton(QStringLiteral("Add…"));
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, detail, subindices] {
        CTTextEntrySheetManager::runTextEntrySheetWithWindow(
            window(),
            [this, subindices](const QString &title) { m_controller.addDefinedValueSubindices(title, subindices); },
            QStringLiteral("Enter Title of Defined Value"), detail, QString());
    });
    return button;
}

// A subindex the controller lacks gives a disabled slider at 0. Call this with m_showing set, or
// that 0 would go out through valueChanged as a new level.
void QZLightTuningView::setSliderFromList(QSlider *slider, qint64 subindex)
{
    const bool present = m_controller.hasSubindex(subindex);
    slider->setEnabled(present);
    // A slider being dragged keeps the position under the pointer.
    if (!slider->isSliderDown())
        slider->setValue(present ? sliderValue(m_controller.levelForSubindex(subindex)) : 0);
}

// Refreshes the whole view from the controller, and is what the reload handler runs. The table
// comes first and the selection controls last, all under one m_showing span.
void QZLightTuningView::showState()
{
    // A level typed into the table is committed first; the table then shows
    // the new state.
    const QWidget *focus = QApplication::focusWidget();
    // An open cell editor is a child of the viewport, so focus inside it means a level is being
    // typed. The call then repeats itself from the event loop until the editor has lost focus; the
    // timer's context object drops the retry if the view is destroyed.
    if (focus && m_table->viewport()->isAncestorOf(focus)) {
        QTimer::singleShot(0, this, [this] { showState(); });
        return;
    }
    // Set after the early return above, which would otherwise leave the flag on and the sliders
    // mute until a later pass.
    m_showing = true;
    m_model->reload();
    // Asked for after the model reload, since selectRow needs the new rows in place. A negative
    // row means that nothing is selected.
    const qint64 row = m_controller.rowToSelect();
    if (row >= 0)
        m_table->selectRow(int(row));
    else
        m_table->clearSelection();
    using C = QZLightTuningController;
    setSliderFromList(m_level, C::kIntensity);
    m_intensityHome->setEnabled(m_controller.hasSubindex(C::kIntensity));
    setSliderFromList(m_pan, C::kPan);
    setSliderFromList(m_tilt, C::kTilt);
    setSliderFromList(m_iris, C::kIris);
    setSliderFromList(m_beam, C::kBeam);
    setSliderFromList(m_edge, C::kEdge);
    // One subindex of the group is enough: with pan but no tilt, Home and Add are enabled while
    // the tilt slider stays disabled.
    const bool position = m_controller.hasSubindex(C::kPan) || m_controller.hasSubindex(C::kTilt);
    const bool beam = m_controller.hasSubindex(C::kIris) || m_controller.hasSubindex(C::kBeam)
                      || m_controller.hasSubindex(C::kEdge);
    m_panTiltHome->setEnabled(position);
    m_addPositionDV->setEnabled(position);
    m_beamHome->setEnabled(beam);
    m_addBeamDV->setEnabled(beam);

    // Set only when it changes: a palette set again repaints the well at
    // every refresh (ten a second while a fader moves).
    const auto &color = m_controller.previewColor();
    // Without a preview colour the well is white, which by itself does not mean that it is
    // disabled.
    const QColor well = color ? color->toQColor() : QColor(Qt::white);
    // m_shownWell is empty before the first pass, so the first colour is applied even when it is
    // white.
    if (!m_shownWell || *m_shownWell != well) {
        QPalette palette = m_colorWell->palette();
        palette.setColor(QPalette::Button, well);
        m_colorWell->setPalette(palette);
        m_shownWell = well;
    }
    // A scroller whose frame has no level yet, or whose frame names no
    // library colour, shows no colour but still takes one.
    const bool takesColor = color || m_controller.takesColor();
    m_colorWell->setEnabled(takesColor);
    m_colorHome->setEnabled(takesColor);
    // Stricter than the controls above: a defined value is made from current levels, so there has
    // to be a colour, not just the ability to take one.
    m_addColorDV->setEnabled(bool(color));
    // A name being typed is left alone.
    if (!m_colorTitle->hasFocus() || !m_colorTitle->isModified())
        setTextIfChanged(*m_colorTitle, m_controller.colorTitle());
    m_colorTitle->setEnabled(takesColor);

    for (int slot = 0; slot < C::kColorSliderCount; ++slot) {
        const auto &state = m_controller.colorSliders()[size_t(slot)];
        QSlider *slider = m_colorSliders[size_t(slot)];
        // A slot without a row is hidden, so fewer colour parameters leave fewer sliders on the
        // page.
        slider->setVisible(state.row >= 0);
        // As in setSliderFromList, a slider held by the pointer is not moved; its label is still
        // updated.
        if (!slider->isSliderDown())
            slider->setValue(sliderValue(state.level));
        m_colorLabels[size_t(slot)]->setText(state.label);
    }
    showSelection();
    m_showing = false;
}

void QZLightTuningView::showSelection()
{
    // This runs both inside showState, with the flag already set, and alone from the selection
    // handler. Restoring the earlier value instead of false keeps the outer fill guarded until it
    // ends.
    const bool wasShowing = m_showing;
    m_showing = true;
    const auto xy = m_controller.xyValuesForSelection();
    // Each axis is optional; one without a value leaves the pad where it stood on that axis.
    if (xy.x)
        m_xy->setXpercent(*xy.x);
    if (xy.y)
        m_xy->setYpercent(*xy.y);
    const auto menu = m_controller.definedValueMenuForSelection();
    m_levelHome->setEnabled(m_controller.selectedRow() >= 0);
    // The titles depend on the selected row, so the list is rebuilt each time. With no titles it
    // stays empty and disabled, and selectedIndex is not used.
    m_defined->clear();
    m_defined->addItems(menu.titles);
    m_defined->setEnabled(!menu.titles.isEmpty());
    if (!menu.titles.isEmpty())
        m_defined->setCurrentIndex(int(menu.selectedIndex));
    m_showing = wasShowing;
}

// The dialog opens without blocking and deletes itself on closing, so the result arrives through
// colorSelected. That signal is sent on acceptance, so cancelling changes no level.
void QZLightTuningView::openColorWell()
{
    auto *dialog = new QColorDialog(this);
    dialog->setObjectName(QStringLiteral("colorWellDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With no preview colour the dialog keeps its own starting colour.
    if (const auto &color = m_controller.previewColor())
        dialog->setCurrentColor(color->toQColor());
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &chosen) {
        // The model keeps its own colour values; QColor is only the dialog's.
        m_controller.setColor(CTColor::colorWithRGB(CTColor::Space::GenericRGB, chosen.redF(), chosen.greenF(),
                                                    chosen.blueF(), 1.0));
    });
    dialog->open();
}

} // namespace tessaline
