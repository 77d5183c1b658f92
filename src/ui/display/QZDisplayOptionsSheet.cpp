/*
 * Shows the display configurations of a show in a table and edits the selected one through buttons
 * and colour wells. User actions go straight to the controller, and refresh() then reads the whole
 * state back into the widgets, so the controller stays the one source of what is shown. The
 * handlers listen to clicked(), which setChecked() does not emit; refresh() can therefore set the
 * buttons without starting them again.
 */
#include "ui/display/QZDisplayOptionsSheet.h"

#include "ui_QZDisplayOptionsSheet.h"

#include "app/display/QZDisplayOptionsSheetController.h"
#include "foundation/AlertPresenter.h"
#include "ui/QZCueView.h"
#include "ui/display/DisplayOptionsWindows.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/FilePanel.h"

#include <QColorDialog>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>

namespace tessaline {

namespace {

using Role = QZDisplayConfig::ColorRole;

const QString kFileFilter = QStringLiteral("Display configurations (*.qzdconfig)");

// The role is the colour's key in the configuration, the name becomes the button's object name and
// the title is the label beside it.
struct WellTitle {
    Role role;
    const char *name;
    const char *title;
};

constexpr WellTitle kWells[] = {
    {Role::DisplayBackground, "backgroundWell", "Background"},
    {Role::LiveDisplayBackground, "liveBackgroundWell", "Live background"},
    {Role::ChannelDisplay, "channelWell", "Channel"},
    {Role::UnpatchedChannelDisplay, "unpatchedChannelWell", "Unpatched channel"},
    {Role::ChannelHilite, "hilitedChannelWell", "Highlighted"},
    {Role::UnpatchedChannelHilite, "unpatchedHilitedChannelWell", "Unpatched highlighted"},
    {Role::StaticLevelDisplay, "staticWell", "Static level"},
    {Role::UnpatchedStaticLevelDisplay, "unpatchedStaticWell", "Unpatched static"},
    {Role::IncreasedLevelDisplay, "upWell", "Level up"},
    {Role::UnpatchedIncreasedLevelDisplay, "unpatchedUpWell", "Unpatched up"},
    {Role::DecreasedLevelDisplay, "downWell", "Level down"},
    {Role::UnpatchedDecreasedLevelDisplay, "unpatchedDownWell", "Unpatched down"},
    {Role::GraphicDisplay, "graphicWell", "Lines"},
    {Role::LabelDisplay, "labelWell", "Labels"},
};

// A colour that is not set is drawn as fully transparent. The name carries the alpha first, as
// style sheets expect: opaque red becomes #ffff0000, an unset colour #00000000.
void showColorInWell(QPushButton *well, const std::optional<CTColor> &color)
{
    const QColor c = color ? color->toQColor() : QColor(Qt::transparent);
    well->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080; min-width: 36px;")
                            .arg(c.name(QColor::HexArgb)));
}

} // namespace

QZDisplayOptionsSheet::QZDisplayOptionsSheet(QZCueDocument &document, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZDisplayOptionsSheet>()),
      m_controller(std::make_unique<QZDisplayOptionsSheetController>(document))
{
    m_ui->setupUi(this);
    // Blocks the window the sheet belongs to, not the whole application.
    setWindowModality(Qt::WindowModal);
    QZDisplayOptionsSheetController &model = *m_controller;

    // The callbacks give the row count, the text of a cell, a test that holds for the name column
    // alone and the storing of an edited value, which therefore does not look at its column. They
    // refer to the controller, so it must exist before the model and the model must let go of it
    // first; see the destructor.
    m_configs = new QZFunctionTableModel(
        {QStringLiteral("current"), QStringLiteral("name")}, {QStringLiteral("Current"), QStringLiteral("Name")},
        {[&model] { return int(model.numberOfRows()); },
         [&model](const QString &column, int row) {
             if (column == QLatin1String("current"))
                 return model.isCurrentRow(row) ? QStringLiteral("✓") : QString();
             return model.nameAtRow(row);
         },
         [](const QString &column, int) { return column == QLatin1String("name"); },
         [this, &model](const QString &value, const QString &, int row) {
             model.setNameAtRow(row, value);
             refresh();
             return true;
         }},
        this);
    QTableView *table = m_ui->configTable;
    table->setModel(m_configs);
    // selectedRows() in the handler below returns only rows selected in all their columns, so
    // whole rows have to be selected.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setColumnWidth(0, 60);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // setModel() creates the selection model, so this connection has to come after it. Row -1
    // means that nothing is selected.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, table] {
        const auto rows = table->selectionModel()->selectedRows();
        m_controller->setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
        refresh();
    });
    // A click in the "current" column makes that row current.
    connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0) {
            m_controller->setCurrentRow(index.row());
            refresh();
        }
    });

    const std::pair<QAbstractButton *, qint64> levels[] = {{m_ui->percentButton, QZDisplayConfig::kPercentLevels},
                                                           {m_ui->hexButton, QZDisplayConfig::kHexLevels},
                                                           {m_ui->dmxButton, QZDisplayConfig::kDMXLevels}};
    // The lambda takes its own copy of the mode, because the array ends with the constructor.
    for (const auto &[button, mode] : levels)
        connect(button, &QAbstractButton::clicked, this, [this, mode = mode] {
            m_controller->setLevelDisplayMode(mode);
            refresh();
        });

    bindFlag(m_ui->showOnlyPatchedButton, QZDisplayConfig::kHideUnpatchedFlag);
    bindFlag(m_ui->leaveSpaceButton, QZDisplayConfig::kSpaceForUnpatchedFlag);
    bindFlag(m_ui->breakOnUnpatchedButton, QZDisplayConfig::kBreakAtUnpatchedFlag);
    bindFlag(m_ui->breakOnGroupUnpatchedButton, QZDisplayConfig::kBreakAtGroupUnpatchedFlag);
    bindFlag(m_ui->breakOnGroupButton, QZDisplayConfig::kBreakAtGroupFlag);
    bindFlag(m_ui->columnsButton, QZDisplayConfig::kColumnsFlag);
    connect(m_ui->automaticButton, &QAbstractButton::clicked, this, [this](bool on) { askAutomaticLayout(on); });
    // These setters take the button's state as it is. The compact button is connected apart from
    // them because its meaning is the reverse of the stored value.
    const std::pair<QAbstractButton *, void (QZDisplayOptionsSheetController::*)(bool)> switches[] = {
        {m_ui->dimStaticOutButton, &QZDisplayOptionsSheetController::setDimStaticOutChannels},
        {m_ui->previewNextButton, &QZDisplayOptionsSheetController::setLiveModePreview},
        {m_ui->displayChannelColorsButton, &QZDisplayOptionsSheetController::setDisplayChannelColors},
        {m_ui->cueListShowsProgressButton, &QZDisplayOptionsSheetController::setCueListShowsProgress},
    };
    for (const auto &[button, setter] : switches)
        connect(button, &QAbstractButton::clicked, this, [this, setter = setter](bool on) {
            (m_controller.get()->*setter)(on);
            refresh();
        });
    connect(m_ui->compactButton, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller->setWideChannels(!on);
        refresh();
    });

    int line = 0;
    for (const WellTitle &w : kWells) {
        auto *well = new QPushButton(m_ui->colorsBox);
        well->setObjectName(QLatin1String(w.name));
        well->setFlat(true);
        m_ui->colorGrid->addWidget(new QLabel(QLatin1String(w.title), m_ui->colorsBox), line, 0);
        m_ui->colorGrid->addWidget(well, line, 1);
        // Stored by role, not by grid line, so the table can be reordered freely; m_wells needs a
        // slot for the highest role value.
        m_wells[size_t(w.role)] = well;
        connect(well, &QPushButton::clicked, this, [this, role = w.role] { chooseColor(role); });
        ++line;
    }
    connect(m_ui->loadColorsButton, &QPushButton::clicked, this, [this] {
        m_controller->loadColorsFromDefaults();
        refresh();
    });
    connect(m_ui->saveColorsButton, &QPushButton::clicked, this, [this] { m_controller->saveColorsToDefaults(); });
    connect(m_ui->clearCustomColorsButton, &QPushButton::clicked, this, [this] { m_controller->clearCustomColors(); });

    connect(m_ui->addCopyButton, &QPushButton::clicked, this, [this] {
        m_controller->addConfiguration(true);
        refresh();
    });
    connect(m_ui->addNewButton, &QPushButton::clicked, this, [this] {
        m_controller->addConfiguration(false);
        refresh();
    });
    connect(m_ui->deleteButton, &QPushButton::clicked, this, [this] {
        // Deletes before the selection is cleared, since clearing it sets the controller's
        // selected row to -1 through selectionChanged. Left selected, the old row number could
        // stand for a different configuration after the deletion.
        m_controller->deleteSelectedConfiguration();
        m_ui->configTable->clearSelection();
        refresh();
    });
    connect(m_ui->importButton, &QPushButton::clicked, this, [this] {
        FilePanel::run(
            this,
            {.title = QStringLiteral("Import Display Configuration"), .path = QDir::homePath(), .filter = kFileFilter},
            [this](const QString &path) {
                importDisplayConfigFromFile(path);
                refresh();
            },
            this);
    });
    // The suggested file is named after the selected configuration: "Front" gives Front.qzdconfig
    // in the home directory.
    connect(m_ui->exportButton, &QPushButton::clicked, this, [this] {
        FilePanel::run(
            this,
            {.title = QStringLiteral("Export Display Configuration"),
             .path = QDir::home().filePath(m_controller->selectedDisplayConfig().name() + QStringLiteral(".qzdconfig")),
             .filter = kFileFilter,
             .save = true,
             .defaultSuffix = QLatin1String(DisplayConfigFileExtension)},
            [this](const QString &path) { m_controller->exportSelectedDisplayConfigToFile(path); }, this);
    });

    // Accepting only closes the sheet, as the controls have already passed their changes to the
    // controller.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, [this] {
        m_controller->cancel();
        reject();
    });
    refresh();
}

// The area is measured at the time of the import, so a view resized since the sheet opened counts
// with its present size. Without a channel display the area passed on is empty.
bool QZDisplayOptionsSheet::importDisplayConfigFromFile(const QString &path)
{
    return m_controller->importDisplayConfigFromFile(path, channelDisplayArea(m_channelDisplay.data()));
}

QZDisplayOptionsSheet::~QZDisplayOptionsSheet()
{
    // The table model is a child object and is deleted by the QObject base, after the members. By
    // then the controller its callbacks refer to is gone, so the model is detached while both
    // still exist.
    m_configs->detach();
}

// Covers only the way from the button to the configuration. The way back is a line of its own in
// refresh(), which a newly bound button needs as well.
void QZDisplayOptionsSheet::bindFlag(QAbstractButton *button, qint64 flag)
{
    connect(button, &QAbstractButton::clicked, this, [this, flag](bool on) {
        m_controller->setChannelDisplayFlag(flag, on);
        refresh();
    });
}

void QZDisplayOptionsSheet::askAutomaticLayout(bool on)
{
    // The question is handed over as a callback, so the controller decides whether it has to be
    // asked. The buttons count from 0: Cancel gives 0 and OK gives 1, which confirms.
    const bool changed = m_controller->setAutomaticLayout(on, [] {
        AlertRequest alert;
        alert.messageText = QStringLiteral("Will remove existing custom locations!");
        alert.informativeText = QStringLiteral("Delete custom locations and make automatic (not undoable)?");
        alert.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("OK")};
        return AlertPresenter::current()->runModal(alert) != 0;
    });
    if (!changed)
        m_ui->automaticButton->setChecked(false);
    // The click has already flipped the button, so it is set again from what the configuration now
    // holds, whatever the answer was.
    refresh();
}

void QZDisplayOptionsSheet::chooseColor(QZDisplayConfig::ColorRole role)
{
    // A role without a colour starts the dialog at white.
    const auto current = m_controller->selectedDisplayConfig().color(role);
    auto *dialog = new QColorDialog(current ? current->toQColor() : QColor(Qt::white), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    // colorSelected comes only when the dialog is accepted, so cancelling leaves the configuration
    // as it was. open() returns at once; the dialog deletes itself when it closes.
    connect(dialog, &QColorDialog::colorSelected, this, [this, role](const QColor &c) {
        m_controller->setColor(role, CTColor::colorWithCalibratedRed(c.redF(), c.greenF(), c.blueF(), c.alphaF()));
        refresh();
    });
    dialog->open();
}

// Needs the table model and all the wells, so the constructor calls it last. Any handler that
// changes something shown here has to call it afterwards.
void QZDisplayOptionsSheet::refresh()
{
    m_configs->reload();
    const QZDisplayConfig &config = m_controller->selectedDisplayConfig();
    const qint64 mode = config.levelDisplayMode();
    // Percent is the fallback: a stored mode that is neither hex nor DMX shows as percent, so one
    // of the three is always chosen.
    m_ui->percentButton->setChecked(mode != QZDisplayConfig::kHexLevels && mode != QZDisplayConfig::kDMXLevels);
    m_ui->hexButton->setChecked(mode == QZDisplayConfig::kHexLevels);
    m_ui->dmxButton->setChecked(mode == QZDisplayConfig::kDMXLevels);
    // The configuration stores the opposite, a custom layout, so the flag is inverted here;
    // compact and cue list progress below are inverted likewise.
    m_ui->automaticButton->setChecked(!config.channelDisplayFlag(QZDisplayConfig::kCustomLayoutFlag));
    m_ui->showOnlyPatchedButton->setChecked(config.channelDisplayFlag(QZDisplayConfig::kHideUnpatchedFlag));
    m_ui->leaveSpaceButton->setChecked(config.channelDisplayFlag(QZDisplayConfig::kSpaceForUnpatchedFlag));
    m_ui->breakOnUnpatchedButton->setChecked(config.channelDisplayFlag(QZDisplayConfig::kBreakAtUnpatchedFlag));
    m_ui->breakOnGroupUnpatchedButton->setChecked(
        config.channelDisplayFlag(QZDisplayConfig::kBreakAtGroupUnpatchedFlag));
    m_ui->breakOnGroupButton->setChecked(config.channelDisplayFlag(QZDisplayConfig::kBreakAtGroupFlag));
    m_ui->columnsButton->setChecked(config.channelDisplayFlag(QZDisplayConfig::kColumnsFlag));
    m_ui->compactButton->setChecked(!config.wideChannels());
    m_ui->dimStaticOutButton->setChecked(config.dimStaticOutChannels());
    m_ui->previewNextButton->setChecked(config.liveModePreview());
    m_ui->displayChannelColorsButton->setChecked(config.displayChannelColors());
    m_ui->cueListShowsProgressButton->setChecked(!config.disableCueListProgress());
    for (const WellTitle &w : kWells)
        showColorInWell(m_wells[size_t(w.role)], config.color(w.role));
    // At least one configuration has to remain: with a single row the button is off even when that
    // row is selected, and with several it still needs a selection.
    m_ui->deleteButton->setEnabled(m_controller->selectedRow() >= 0 && m_controller->numberOfRows() > 1);
}

} // namespace tessaline
