/*
 * Shows one strip per fader, with label, slider and buttons, and a menu for storing, editing,
 * importing and exporting fader configurations. User actions go to the controller with the strip's
 * index, and showFaderAtIndex is the way back, setting a strip's widgets without echoing the level
 * as a new move. The constructor registers the pane with the controller and the display refresh
 * once its widgets exist, and the destructor undoes both. Changes to the configurations reach the
 * table through a queued reload of its model.
 */
#include "ui/playback/QZFadersView.h"

#include "app/playback/QZFaderConfigurationsTableModel.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/QZPopupButton.h"
#include "ui/playback/QZFaderSetupSheet.h"
#include "ui/FilePanel.h"

#include <QDir>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessaline {

namespace {
// Shared by the import and export panels. The extension is repeated as the default suffix in
// exportFaderSetup, so both have to change together.
constexpr const char *kFileFilter = "Fader setups (*.qzfaders)";
}

QZFadersView::QZFadersView(QZDocumentPlayback &playback, QZMIDIActions *midiActions, QWidget *parent)
    : QWidget(parent), m_playback(playback), m_controller(playback, midiActions)
{
    setObjectName(QStringLiteral("fadersPane"));
    auto *grid = new QGridLayout(this);
    // Compact enough for the inspector's standard height: the sliders take
    // what the labels, the buttons and the configurations menu leave.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The loop index is the grid column, the position in m_strips and the fader index handed to
    // the controller, so the three must stay aligned. Object names count from one: index 0 becomes
    // "fader1".
    for (int i = 0; i < QZFadersController::kNumberOfSliders; ++i) {
        Strip &s = m_strips[size_t(i)];
        s.label = new QLabel(this);
        s.label->setAlignment(Qt::AlignCenter);
        s.label->setMinimumWidth(56);
        s.slider = new QSlider(Qt::Vertical, this);
        // Slider positions are whole numbers, so a level from 0 to 100 is held multiplied by
        // kSliderScale, which gives steps finer than one. The page step below moves by 10 levels.
        s.slider->setRange(0, 100 * kSliderScale);
        s.slider->setMinimumHeight(60);
        s.slider->setPageStep(10 * kSliderScale);
        s.slider->setObjectName(QStringLiteral("fader%1").arg(i + 1));
        s.next = new QToolButton(this);
        s.next->setArrowType(Qt::RightArrow);
        s.next->setToolTip(QStringLiteral("Next preset"));
        s.prev = new QToolButton(this);
        s.prev->setArrowType(Qt::LeftArrow);
        s.prev->setToolTip(QStringLiteral("Previous preset"));
        s.setup = new QToolButton(this);
        s.setup->setText(QStringLiteral("\u2026"));
        s.setup->setToolTip(QStringLiteral("Fader setup"));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(s.prev);
        buttons->addWidget(s.setup);
        buttons->addWidget(s.next);
        grid->addWidget(s.label, 0, i, Qt::AlignHCenter);
        grid->addWidget(s.slider, 1, i, Qt::AlignHCenter);
        grid->addLayout(buttons, 2, i, Qt::AlignHCenter);
        // Undoes the scaling: with a scale of 10, for example, position 425 reaches the controller
        // as level 42.5. The cast to double keeps the fraction.
        connect(s.slider, &QSlider::valueChanged, this,
                [this, i](int value) { m_controller.sliderChanged(i, double(value) / kSliderScale); });
        connect(s.next, &QToolButton::clicked, this, [this, i] { m_controller.nextButton(i); });
        connect(s.prev, &QToolButton::clicked, this, [this, i] { m_controller.prevButton(i); });
        connect(s.setup, &QToolButton::clicked, this, [this, i] {
            // One setup sheet serves the whole pane, so while it is open the setup button of every
            // strip does nothing.
            if (m_setupSheet)
                return;
            // A child of the pane, so that it goes with the show.
            m_setupSheet = QZFaderSetupSheet::runSheet(this, m_controller.faderList(), i,
                                                       [this, i] { m_controller.faderNeedsDisplayAtIndex(i); });
        });
    }
    m_configPopup = new QZPopupButton(this);
    m_configPopup->setText(QStringLiteral("Configurations"));
    m_configMenu = new QMenu(this);
    m_configPopup->setPopupMenu(m_configMenu);
    // The menu's entries are made by this handler rather than here, so they reflect the
    // configurations at the time it runs.
    m_configPopup->setUpdateHandler([this](QMenu &menu) { fillConfigurationsMenu(menu); });
    grid->addWidget(m_configPopup, 3, 0, 1, QZFadersController::kNumberOfSliders, Qt::AlignLeft);
    grid->setRowStretch(1, 1);

    m_configModel = new QZFaderConfigurationsTableModel(m_controller, this);
    // The table follows every edit and undo; an edit in a cell ends before it reloads.
    m_controller.setConfigurationsHandler([this] {
        // Passing this as the context drops a reload that is still queued when the pane is
        // destroyed.
        QMetaObject::invokeMethod(this, [this] { m_configModel->reload(); }, Qt::QueuedConnection);
    });

    // Registration comes last because showFaderAtIndex uses the strip widgets without checking
    // them for null.
    m_controller.setView(this);
    m_playback.displayRefresh().addObserver(this);
}

// The display refresh belongs to the playback object, which is only referenced here, so the pane
// has to deregister or leave a dangling observer behind. The view and the handler are cleared
// before the members and child widgets are destroyed.
QZFadersView::~QZFadersView()
{
    m_playback.displayRefresh().removeObserver(this);
    m_controller.setView(nullptr);
    m_controller.setConfigurationsHandler(nullptr);
}

// This and the lookups below return nullptr for an index outside the strips, negative ones
// included, so callers can pass an unchecked index but must check the result.
QSlider *QZFadersView::sliderAtIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_strips.size()) ? m_strips[size_t(index)].slider : nullptr;
}

QZFaderSetupSheet *QZFadersView::setupSheet() const
{
    return m_setupSheet;
}

QToolButton *QZFadersView::setupButtonAtIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_strips.size()) ? m_strips[size_t(index)].setup : nullptr;
}

QLabel *QZFadersView::labelAtIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_strips.size()) ? m_strips[size_t(index)].label : nullptr;
}

QToolButton *QZFadersView::nextButtonAtIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_strips.size()) ? m_strips[size_t(index)].next : nullptr;
}

QToolButton *QZFadersView::prevButtonAtIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_strips.size()) ? m_strips[size_t(index)].prev : nullptr;
}

// Updates one strip and ignores an index that has no strip. buttonsEnabled governs the preset
// buttons only; the setup button stays usable.
void QZFadersView::showFaderAtIndex(qint64 index, double level, const QString &label, bool buttonsEnabled)
{
    if (index < 0 || index >= qint64(m_strips.size()))
        return;
    Strip &s = m_strips[size_t(index)];
    // Showing a level is not a move: it must not go back to the show.
    const QSignalBlocker quiet(s.slider);
    // While the user holds the slider, its position is left alone so that the handle does not jump
    // away from the mouse. The label and buttons are still updated.
    if (!s.slider->isSliderDown())
        s.slider->setValue(int(std::lround(level * kSliderScale)));
    s.label->setText(label);
    s.next->setEnabled(buttonsEnabled);
    s.prev->setEnabled(buttonsEnabled);
}

// Rebuilds the menu from nothing on each call. clear also deletes the old actions that the menu
// owns, so entries and their connections do not pile up.
void QZFadersView::fillConfigurationsMenu(QMenu &menu)
{
    menu.clear();
    const auto items = m_controller.configurationItems();
    bool library = false;
    for (const auto &item : items) {
        // A separator goes in where an item below kLibraryTag follows one at or above it. Tags of
        // kLibraryTag, kLibraryTag + 1, 0 and 1 give a single line, before the 0. The order of the
        // items comes from the controller and is kept.
        if (item.tag < QZFadersController::kLibraryTag && library) {
            menu.addSeparator();
            library = false;
        }
        library = item.tag >= QZFadersController::kLibraryTag;
        // The tag is copied because the action outlives the loop variable; the controller finds
        // the chosen item by this number.
        const qint64 tag = item.tag;
        menu.addAction(item.title, this, [this, tag] { m_controller.configurationItemSelected(tag); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Save Configuration"), this, [this] { saveConfiguration(); });
    menu.addAction(QStringLiteral("Edit Configurations…"), this, [this] { showConfigurationsTable(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Import Fader Setup"), this, [this] { importFaderSetup(); });
    menu.addAction(QStringLiteral("Export Fader Setup"), this, [this] { exportFaderSetup(); });
}

// The dialog is built on the first call and reused afterwards, since closing it merely hides it.
// The model belongs to the pane and keeps following changes while the dialog is closed.
QDialog *QZFadersView::showConfigurationsTable()
{
    if (!m_configSheet) {
        m_configSheet = new QDialog(this);
        m_configSheet->setWindowTitle(QStringLiteral("Fader Configurations"));
        auto *layout = new QVBoxLayout(m_configSheet);
        m_configTable = new QTableView(m_configSheet);
        m_configTable->setObjectName(QStringLiteral("faderConfigurations"));
        m_configTable->setModel(m_configModel);
        m_configTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_configTable->setSelectionMode(QAbstractItemView::SingleSelection);
        m_configTable->horizontalHeader()->setStretchLastSection(true);
        m_configTable->verticalHeader()->hide();
        layout->addWidget(m_configTable);
        auto *buttons = new QHBoxLayout;
        m_removeConfig = new QToolButton(m_configSheet);
        m_removeConfig->setText(QStringLiteral("Remove"));
        buttons->addWidget(m_removeConfig);
        buttons->addStretch();
        auto *done = new QToolButton(m_configSheet);
        done->setText(QStringLiteral("Done"));
        buttons->addWidget(done);
        layout->addLayout(buttons);
        connect(m_removeConfig, &QToolButton::clicked, this, [this] {
            const QModelIndexList rows = m_configTable->selectionModel()->selectedRows();
            // No reload is requested here; the handler set in the constructor takes care of it
            // when the controller reports the change. Without a selected row the click does
            // nothing.
            if (!rows.isEmpty())
                m_controller.removeConfigurationAtIndex(rows.first().row());
        });
        connect(done, &QToolButton::clicked, m_configSheet, &QDialog::accept);
        m_configSheet->resize(260, 240);
    }
    // open returns at once and makes the dialog window-modal, so the caller gets the pointer while
    // the dialog is still showing.
    m_configSheet->open();
    return m_configSheet;
}

// Returns before a name is entered; the configuration is added later, from the sheet's callback.
// The sheet is attached to the top-level window, not to this pane.
void QZFadersView::saveConfiguration()
{
    CTTextEntrySheetManager::runTextEntrySheetWithWindow(
        window(), [this](const QString &name) { m_controller.addConfiguration(name); },
        QStringLiteral("Enter Title of Fader Configuration"),
        QStringLiteral("Additional fader options are located in the Setup window->faders tab."), QString());
}

void QZFadersView::importFaderSetup()
{
    FilePanel::run(window(),
                   {.title = QStringLiteral("Import Fader Setup"), .path = QDir::homePath(),
                    .filter = QLatin1String(kFileFilter), .acceptLabel = QStringLiteral("Import")},
                   [this](const QString &path) { m_controller.importFaderListFromFilePath(path); }, this);
}

// Unlike the import, this sets save, and the default suffix matches the extension in kFileFilter,
// so that exported files show up in the import panel.
void QZFadersView::exportFaderSetup()
{
    FilePanel::run(window(),
                   {.title = QStringLiteral("Export Fader Setup"), .path = QDir::homePath(),
                    .filter = QLatin1String(kFileFilter), .save = true, .defaultSuffix = QStringLiteral("qzfaders")},
                   [this](const QString &path) { m_controller.exportFaderListToFilePath(path); }, this);
}

} // namespace tessaline
