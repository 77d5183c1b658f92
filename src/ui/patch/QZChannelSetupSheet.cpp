/*
 * Runs a dialog that edits a channel's parts on its first tab and one part's parameters and
 * defined values on its second. Its three table models are given callbacks that read and write the
 * controller, which also keeps the selected part and parameter. A selection in those views is
 * therefore copied to the controller first, and the tables that depend on it are reloaded
 * afterwards. Editing a part opens the second tab, Done returns from it, and OK finishes an open
 * part before it accepts. File panels and choosers deliver their answers through callbacks.
 */
#include "ui/patch/QZChannelSetupSheet.h"

#include "ui_QZChannelSetupSheet.h"

#include "app/patch/QZChannelProfileFiles.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZColorEntryFinder.h"
#include "patch/QZColorMixType.h"
#include "patch/QZDMXTableEntry.h"
#include "ui/patch/CTItemChooser.h"
#include "app/tables/QZFunctionTableModel.h"
#include "ui/FilePanel.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace tessaline {

namespace {

// Identifiers and titles of the sheet's tables.
const QStringList kPartColumns = {QStringLiteral("part"),  QStringLiteral("baseAddress"), QStringLiteral("typeName"),
                                  QStringLiteral("group"), QStringLiteral("note"),        QStringLiteral("mode"),
                                  QStringLiteral("kind"),  QStringLiteral("mixType")};
// Titles pair with kPartColumns by position, so a column added to one list needs its title at the
// same place in the other.
const QStringList kPartTitles = {QStringLiteral("Part"),  QStringLiteral("Address"), QStringLiteral("Type"),
                                 QStringLiteral("Group"), QStringLiteral("Note"),    QStringLiteral("Mode"),
                                 QStringLiteral("Kind"),  QStringLiteral("Mix")};
const QStringList kSubchannelColumns = {QStringLiteral("schan"), QStringLiteral("sname"), QStringLiteral("use"),
                                        QStringLiteral("soffset"), QStringLiteral("resolution")};
const QStringList kSubchannelTitles = {QStringLiteral("Subindex"), QStringLiteral("Name"), QStringLiteral("Use"),
                                       QStringLiteral("Offset"), QStringLiteral("Resolution")};
// The label column is also read through kValueColumns.last() when a colour frame takes its label,
// so it has to stay last.
const QStringList kValueColumns = {QStringLiteral("level"), QStringLiteral("value"), QStringLiteral("label")};
const QStringList kValueTitles = {QStringLiteral("Level"), QStringLiteral("Value"), QStringLiteral("Label")};

// Index of the first selected row, or -1 when nothing is selected or the view has no model yet;
// the controller is given that -1 as no selection.
int selectedRow(const QAbstractItemView *view)
{
    const auto rows = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A window-modal file panel on the sheet, starting in the user's folder.
// The user's own channel profiles, listed under "User" and where profiles are
// saved and opened from (made on first use).
QString userProfilesFolder()
{
    const QString folder = QZApplicationSupport::userSupportPath() + QStringLiteral("/channel_setups");
    QDir().mkpath(folder);
    return folder;
}

// The types decide the folder: exactly the one type qzprofile starts in the user's profiles,
// anything else in the support folder. A proposed name is joined to the folder, so
// profile.qzprofile gives channel_setups/profile.qzprofile under the support folder; an empty name
// leaves the folder itself as the path.
void runFilePanel(QWidget *sheet, const QString &title, const QString &proposed, const QStringList &types, bool save,
                  std::function<void(const QString &)> chosen)
{
    const bool profiles = types == QStringList{QStringLiteral("qzprofile")};
    const QString folder = profiles ? userProfilesFolder() : QZApplicationSupport::userSupportPath();
    FilePanel::run(sheet,
                   {.title = title, .path = proposed.isEmpty() ? folder : QDir(folder).filePath(proposed),
                    .filter = FilePanel::filterForTypes(types), .save = save},
                   std::move(chosen));
}

QPushButton *addButton(QDialog *sheet, QLayout *row, const QString &title, const QString &name)
{
    auto *button = new QPushButton(title, sheet);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so without this Enter in a field could press one
    // of them.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// The defined values belong to one parameter: without a parameter row
// chosen their file buttons are greyed and say why.
void enableValueFileButtons(QDialog *sheet, bool parameterChosen)
{
    for (const char *name : {"importValues", "exportValues"})
        if (auto *button = sheet->findChild<QPushButton *>(QLatin1String(name))) {
            button->setEnabled(parameterChosen);
            button->setToolTip(parameterChosen ? QString()
                                               : QStringLiteral("Choose a parameter row first: its defined values "
                                                                "are the ones imported or exported."));
        }
}

// Setting the model gives the view a new selection model, so selection signals can be connected
// only after this call.
void setupTable(QAbstractItemView *view, QAbstractItemModel *model)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Rows are dragged to a new place within the table.
void allowRowDrags(QAbstractItemView *view)
{
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
}

} // namespace

// Builds in a fixed order: the models, then the connections to the views' selection models, then
// the added buttons, and last the starting state, which relies on all of them. The models'
// callbacks hold a reference to the controller, so m_controller must not be replaced while they
// are attached.
QZChannelSetupSheet::QZChannelSetupSheet(std::unique_ptr<QZChannelSetupSheetController> controller, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZChannelSetupSheet>()), m_controller(std::move(controller))
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    QZChannelSetupSheetController &model = *m_controller;

    QStringList partColumns = kPartColumns;
    QStringList partTitles = kPartTitles;
    if (model.settingUpMultipleChannels()) {
        // The address step to the next highlighted channel, third, named
        // in words: a symbol alone told the operator nothing.
        partColumns.insert(2, QStringLiteral("+A"));
        // Same index as the column above, giving Part, Address, Address step, Type.
        partTitles.insert(2, QStringLiteral("Address step"));
    }
    m_parts = new QZFunctionTableModel(
        partColumns, partTitles,
        {[&model] { return int(model.numberOfParts()); },
         [&model](const QString &column, int row) { return model.partsObjectValue(column, row).toString(); },
         [&model](const QString &column, int) { return model.partsShouldEdit(column); },
         [&model](const QString &value, const QString &column, int row) {
             model.setPartsObjectValue(value, column, row);
             return true;
         }},
        this);
    setupTable(m_ui->partsTable, m_parts);

    m_subchannels = new QZFunctionTableModel(
        kSubchannelColumns, kSubchannelTitles,
        {[&model] { return int(model.numberOfSubchannels()); },
         [&model](const QString &column, int row) { return model.subchannelObjectValue(column, row).toString(); },
         [](const QString &column, int) {
             return column == QLatin1String("use") || column == QLatin1String("resolution");
         },
         [&model](const QString &value, const QString &column, int row) {
             model.setSubchannelObjectValue(value, column, row);
             return true;
         }},
        this);
    // A parameter dragged to another row takes its place in the offsets.
    m_subchannels->setRowMover([&model](int from, int to) {
        const auto part = model.selectedPart();
        if (!part || from >= part->subchannels().size())
            return false;
        // The order has to change first, because the offsets are then assigned from it.
        part->moveSubchannelAtIndexToIndex(from, to);
        part->assignOffsets();
        return true;
    });
    setupTable(m_ui->subchannelTable, m_subchannels);
    allowRowDrags(m_ui->subchannelTable);

    m_values = new QZFunctionTableModel(
        kValueColumns, kValueTitles,
        {[&model] {
             const auto sc = model.selectedSubchannel();
             return sc && sc->values() ? int(sc->values()->numberOfRows()) : 0;
         },
         [this, &model](const QString &column, int row) {
             const auto sc = model.selectedSubchannel();
             // The controller's level mode is passed on each read, so a change of mode needs only
             // a reload and no change to the stored values.
             return sc && sc->values() ? sc->values()
                                             ->objectValueForColumnRowLevelMode(column, row,
                                                                                int(model.levelDisplayMode()), this)
                                             .toString()
                                       : QString();
         },
         [](const QString &, int) { return true; },
         [this, &model](const QString &value, const QString &column, int row) {
             const auto sc = model.selectedSubchannel();
             if (!sc || !sc->values())
                 return false;
             sc->values()->setObjectValueForColumnRowLevelMode(value, column, row, int(model.levelDisplayMode()),
                                                               nullptr, this);
             // A colour name with several matches waits for the chooser.
             if (column == QLatin1String("label"))
                 if (QZColorEntryFinder *finder = sc->values()->colorEntryFinder())
                     openColorChooser(*finder, this);
             // A colour frame keeps, as its own label, what the label column shows.
             if (sc->subindex() == 1 && (column == QLatin1String("value") || column == QLatin1String("label")))
                 if (const auto entry = sc->values()->dmxTableEntryAtIndex(row))
                     entry->setLabel(sc->values()
                                         ->objectValueForColumnRowLevelMode(kValueColumns.last(), row,
                                                                            int(model.levelDisplayMode()), this)
                                         .toString());
             return true;
         }},
        this);
    // Defined values are dragged into order only where they are not kept sorted.
    m_values->setRowMover(
        [&model](int from, int to) {
            const auto sc = model.selectedSubchannel();
            if (!sc || !sc->values() || model.selectedSubchannelSortsValues())
                return false;
            sc->values()->moveEntryAtIndexToIndex(from, to);
            return true;
        },
        [&model] { return !model.selectedSubchannelSortsValues(); });
    setupTable(m_ui->definedValueTable, m_values);
    allowRowDrags(m_ui->definedValueTable);

    connect(m_ui->partsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { partSelectionChanged(); });
    connect(m_ui->subchannelTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { subchannelSelectionChanged(); });
    // A double click edits a cell that takes edits (the address, the group)
    // and opens the part elsewhere.
    connect(m_ui->partsTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(index.flags() & Qt::ItemIsEditable))
            editChannelPart();
    });
    connect(m_ui->editPartButton, &QPushButton::clicked, this, [this] { editChannelPart(); });
    connect(m_ui->deletePartButton, &QPushButton::clicked, this, [this] {
        m_controller->deleteChannelPart();
        reloadAll();
    });
    connect(m_ui->doneButton, &QPushButton::clicked, this, [this] { doneClicked(); });
    connect(m_ui->copyToAltPatchButton, &QCheckBox::toggled, this,
            [this](bool on) { m_controller->setShouldCopyToAlternatePatch(on); });
    connect(m_ui->offsetDisplayButton, &QCheckBox::toggled, this, [this](bool on) {
        m_controller->setDisplayOffsetPlusOne(on);
        m_subchannels->reload();
    });
    connect(m_ui->virtualIntensityButton, &QCheckBox::toggled, this, [this](bool on) {
        if (const auto part = m_controller->selectedPart()) {
            m_controller->setVirtualIntensity(on);
            // The box is set from the part afterwards, so it shows what the part ended with. If
            // that differs from the click, toggled fires again and this handler runs once more
            // with the part's own state.
            m_ui->virtualIntensityButton->setChecked(part->intensityIsVirtual());
            m_subchannels->reload();
        }
    });
    // Text is stored only while the second tab is showing. editChannelPart fills the box before it
    // switches tabs, so a mix name worked out for display is not written to the part as its own.
    connect(m_ui->mixTypeComboBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (const auto part = m_controller->selectedPart(); part && m_ui->panelTabs->currentIndex() == 1)
            part->setMixType(text);
    });
    connect(m_ui->addSubindexButton, &QPushButton::clicked, this, [this] { addSubindex(); });
    connect(m_ui->setResolutionButton, &QPushButton::clicked, this, [this] { setSubchannelResolution(); });
    connect(m_ui->removeSubindexButton, &QPushButton::clicked, this, [this] {
        m_controller->removeSubindex();
        // Taking a parameter away opens the type name to editing, in the controller for the next
        // time the part is opened and in the field for now.
        m_controller->setTypeNameEditable(true);
        m_ui->typeNameField->setEnabled(true);
        m_subchannels->reload();
    });
    connect(m_ui->addDefinedValueButton, &QPushButton::clicked, this, [this] {
        const auto sc = m_controller->selectedSubchannel();
        if (!sc)
            return;
        // The value table is made with the first value. Removing the last one drops it again, so a
        // parameter left without values has a null table, and exportDefinedValues stops on that.
        if (!sc->values())
            sc->setValues(QZDMXTable::DMXTableWithOwner(nullptr));
        sc->values()->addNewDMXTableEntryWithUndo(nullptr);
        m_values->reload();
    });
    connect(m_ui->removeDefinedValueButton, &QPushButton::clicked, this, [this] {
        const auto sc = m_controller->selectedSubchannel();
        const int row = selectedRow(m_ui->definedValueTable);
        if (!sc || !sc->values() || row < 0)
            return;
        sc->values()->deleteDMXTableEntryWithUndo(sc->values()->dmxTableEntryAtIndex(row), nullptr);
        if (sc->values()->numberOfEntries() == 0)
            sc->setValues(nullptr);
        m_values->reload();
    });
    // The popup's index is used as the mode itself, so its items must stand in the order of the
    // mode numbers.
    connect(m_ui->levelDisplayPopup, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_controller->setLevelDisplayMode(index);
        m_values->reload();
    });
    // A part still open is finished first, which hands over the type name in the field. okClicked
    // comes before accept() because accept() emits the signal on which the opener reads the
    // controller.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (m_ui->panelTabs->currentIndex() == 1)
            doneClicked();
        m_controller->okClicked();
        accept();
    });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // One pass makes Add Part and the other Set Type; they differ in their names and the replace
    // flag. The menus start empty and are filled each time they are about to show, so profiles
    // saved since the last time are picked up.
    for (const bool replace : {false, true}) {
        QPushButton *button = addButton(this, m_ui->partsButtons, replace ? QStringLiteral("Set Type…") : QStringLiteral("Add Part…"),
                                        replace ? QStringLiteral("setType") : QStringLiteral("addPart"));
        auto *menu = new QMenu(button);
        menu->setObjectName(replace ? QStringLiteral("setTypeMenu") : QStringLiteral("addPartMenu"));
        connect(menu, &QMenu::aboutToShow, this, [this, menu, replace] { fillPartTypeMenu(*menu, replace); });
        button->setMenu(menu);
    }
    connect(addButton(this, m_ui->partsButtons, QStringLiteral("Import Profile…"), QStringLiteral("importProfile")),
            &QPushButton::clicked, this, [this] { importChannelSetup(); });
    connect(addButton(this, m_ui->partsButtons, QStringLiteral("Save Profile…"), QStringLiteral("exportProfile")),
            &QPushButton::clicked, this, [this] { exportChannelSetup(); });
    connect(addButton(this, m_ui->valueButtons, QStringLiteral("Import Values…"), QStringLiteral("importValues")),
            &QPushButton::clicked, this, [this] { importDefinedValues(); });
    connect(addButton(this, m_ui->valueButtons, QStringLiteral("Export Values…"), QStringLiteral("exportValues")),
            &QPushButton::clicked, this, [this] { exportDefinedValues(); });

    {
        // The first item added to an empty combo box becomes current and would emit a text change;
        // the blocker holds that back, and the index -1 leaves nothing chosen.
        const QSignalBlocker quiet(m_ui->mixTypeComboBox);
        // The first number with an empty name ends the list, so a gap in the names would cut it
        // short: names for 1 to 4 and none for 5 would give four items.
        for (qint64 type = 1; !colorMixTypeName(type).isEmpty(); ++type)
            m_ui->mixTypeComboBox->addItem(colorMixTypeName(type));
        m_ui->mixTypeComboBox->setCurrentIndex(-1);
    }
    m_ui->levelDisplayPopup->setCurrentIndex(int(model.levelDisplayMode()));
    m_ui->panelTabs->setTabEnabled(1, false);
    enableValueFileButtons(this, m_controller->selectedSubchannel() != nullptr);
    selectOnlyPart();
    // Called even when no row was selected above, so the buttons and the controller start from the
    // real selection.
    partSelectionChanged();
}

// With no part, or with two or more, nothing is chosen, and a part already selected is left alone.
// Selecting the row runs partSelectionChanged through the view's signal, so the controller has
// been told of the row when this returns.
void QZChannelSetupSheet::selectOnlyPart()
{
    // A channel of one part: that part is the one the buttons act on.
    if (!m_controller->selectedPart() && m_controller->numberOfParts() == 1)
        m_ui->partsTable->selectRow(0);
}

// The models are children of the dialog, and Qt deletes children after the dialog's members are
// gone. They are detached first because their callbacks refer to the controller, which is such a
// member.
QZChannelSetupSheet::~QZChannelSetupSheet()
{
    m_parts->detach();
    m_subchannels->detach();
    m_values->detach();
}

// Brings the controller and the two part buttons in line with the view. The buttons follow
// selectedPart() and not the row, so a row the controller has no part for leaves them grey.
void QZChannelSetupSheet::partSelectionChanged()
{
    m_controller->setSelectedPartRow(selectedRow(m_ui->partsTable));
    const bool selected = m_controller->selectedPart() != nullptr;
    m_ui->deletePartButton->setEnabled(selected);
    m_ui->editPartButton->setEnabled(selected);
}

// The values table shows whatever parameter the controller holds, so the row is handed over before
// the reload. setShouldKeepSorted is a setting of the whole class and not of one table, so each
// change of parameter sets it again.
void QZChannelSetupSheet::subchannelSelectionChanged()
{
    m_controller->setSelectedSubchannelRow(selectedRow(m_ui->subchannelTable));
    enableValueFileButtons(this, m_controller->selectedSubchannel() != nullptr);
    // Positions (pan, tilt) keep their values in the order given; others sort.
    QZDMXTable::setShouldKeepSorted(m_controller->selectedSubchannelSortsValues());
    m_values->reload();
}

CTItemChooser *QZChannelSetupSheet::addSubindex()
{
    const auto standard = QZSubindexList::sharedSubindexList();
    const auto choices = QZChannelSetupSheetController::subindexChoices(
        m_showSubindices ? *m_showSubindices : *QZSubindexList::emptySubindexList(),
        standard ? *standard : *QZSubindexList::emptySubindexList());
    if (choices.isEmpty() || !m_controller->selectedPart())
        return nullptr;
    QStringList titles;
    for (const auto &choice : choices)
        titles.append(choice.title);
    // The callback copies the choices because it runs after this method has returned. An answer
    // outside the list, such as a negative one, changes nothing.
    auto *chooser = CTItemChooser::openSheet(this, QStringLiteral("Add parameter:"), titles, [this, choices](int answer) {
        if (answer < 0 || answer >= choices.size())
            return;
        const qint64 row = m_controller->addSubindexChoice(choices.at(answer));
        m_ui->typeNameField->setEnabled(true);
        m_subchannels->reload();
        // The new row is selected on the next turn of the event loop, after the reload and this
        // callback are finished; the timer is dropped if the sheet is gone by then.
        QTimer::singleShot(0, this, [this, row] { m_ui->subchannelTable->selectRow(int(row)); });
    });
    chooser->popup()->setCurrentIndex(
        int(QZChannelSetupSheetController::preselectedSubindexChoice(choices, m_controller->selectedPart().get())));
    return chooser;
}

void QZChannelSetupSheet::importChannelSetup()
{
    const bool replace = m_controller->selectedPart() != nullptr;
    runFilePanel(this, QStringLiteral("Import Channel Setup"), QString(), {QStringLiteral("qzprofile")}, false,
                 [this, replace](const QString &path) { importChannelSetupFromPath(path, replace); });
}

// An empty list is a failure, one profile is taken at once, and two or more wait for the chooser.
// Only that last case returns an object, so null does not tell a failed import from a finished
// one.
CTItemChooser *QZChannelSetupSheet::importChannelSetupFromPath(const QString &path, bool replaceSelected)
{
    QString problem;
    const auto profiles = QZChannelProfileFiles::profilesInFile(path, &problem);
    if (profiles.isEmpty()) {
        CTLog::reportStatusLevel(problem, StatusLevelError);
        return nullptr;
    }
    // The tables are reloaded only when the profile has a channel and the import reports success.
    // The chooser's callback copies this lambda and the profiles, since both are locals of this
    // method.
    const auto take = [this, replaceSelected](const QZChannelProfileFiles::Profile &profile) {
        if (profile.chan && QZChannelProfileFiles::importChanIntoSheet(*m_controller, *profile.chan, replaceSelected))
            reloadAll();
    };
    if (profiles.size() == 1) {
        take(profiles.first());
        return nullptr;
    }
    QStringList titles;
    for (const auto &profile : profiles)
        titles.append(profile.title);
    return CTItemChooser::openSheet(this, QStringLiteral("Profile:"), titles, [profiles, take](int answer) {
        if (answer >= 0 && answer < profiles.size())
            take(profiles.at(answer));
    });
}

void QZChannelSetupSheet::fillPartTypeMenu(QMenu &menu, bool replaceSelected)
{
    menu.clear();
    // Set Type acts on a part, so a lone part is chosen for the user before the check below; with
    // several parts and none chosen the menu holds one grey line.
    if (replaceSelected)
        selectOnlyPart();
    if (replaceSelected && !m_controller->selectedPart()) {
        menu.addAction(QStringLiteral("Select a part first"))->setEnabled(false);
        return;
    }
    QHash<QString, QString> paths;
    QList<QZChannelProfileFiles::MenuEntry> program;
    // Tags start at 1, and the second call takes up the tag the first returned, so the numbering
    // runs on from the program's profiles into the user's.
    qint64 tag = QZChannelProfileFiles::addChannelProfilesFromDirectory(
        QZApplicationSupport::appSupportPath() + QStringLiteral("/channel_setups"), program, 1, paths);
    QList<QZChannelProfileFiles::MenuEntry> user;
    QZChannelProfileFiles::addChannelProfilesFromDirectory(userProfilesFolder(), user, tag, paths);
    // Calls itself for submenus, which a lambda held in auto could not do by name. An entry with
    // an empty path is a group and becomes a submenu; one with a path becomes an action. Capturing
    // by reference holds because the function is used only inside this method.
    std::function<void(QMenu &, const QList<QZChannelProfileFiles::MenuEntry> &)> add =
        [&](QMenu &into, const QList<QZChannelProfileFiles::MenuEntry> &entries) {
            for (const auto &entry : entries) {
                if (entry.path.isEmpty()) {
                    add(*into.addMenu(entry.title), entry.children);
                    continue;
                }
                QAction *action = into.addAction(entry.title);
                action->setData(entry.tag);
                // The path is copied, as the entry lists are gone by the time an action is
                // triggered.
                connect(action, &QAction::triggered, this, [this, path = entry.path, replaceSelected] {
                    importChannelSetupFromPath(path, replaceSelected);
                });
            }
        };
    add(menu, program);
    add(*menu.addMenu(QStringLiteral("User")), user);
    menu.addSeparator();
    QAction *choose = menu.addAction(QStringLiteral("Choose File…"));
    choose->setData(QZChannelProfileFiles::kChooseFileTag);
    connect(choose, &QAction::triggered, this, [this, replaceSelected] {
        runFilePanel(this, QStringLiteral("Import Channel Profile"), QString(), {QStringLiteral("qzprofile")}, false,
                     [this, replaceSelected](const QString &path) { importChannelSetupFromPath(path, replaceSelected); });
    });
}

void QZChannelSetupSheet::exportChannelSetup()
{
    if (!m_controller->selectedPart())
        return;
    runFilePanel(this, QStringLiteral("Save Channel Profile"), QStringLiteral("profile.qzprofile"),
                 {QStringLiteral("qzprofile")}, true, [this](const QString &path) {
                     if (!QZChannelProfileFiles::exportSelectedPart(*m_controller, path))
                         CTLog::alertUserToStatusLevel(QStringLiteral("%1 could not be written.").arg(path),
                                                       StatusLevelError);
                 });
}

void QZChannelSetupSheet::importDefinedValues()
{
    if (!m_controller->selectedSubchannel())
        return;
    runFilePanel(this, QStringLiteral("Import Defined Values"), QString(),
                 {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("dmxvalues")}, false,
                 [this](const QString &path) {
                     if (QZChannelProfileFiles::importDefinedValues(*m_controller, path))
                         m_values->reload();
                     else
                         CTLog::reportStatusLevel(QStringLiteral("No defined values could be read from %1.").arg(path),
                                                  StatusLevelError);
                 });
}

void QZChannelSetupSheet::exportDefinedValues()
{
    const auto subchannel = m_controller->selectedSubchannel();
    if (!subchannel || !subchannel->values())
        return;
    const QString title = QZChannelProfileFiles::titleForExportedValues(m_showTitle);
    runFilePanel(this, QStringLiteral("Export Defined Values"), title + QStringLiteral(".txt"),
                 {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("html"), QStringLiteral("dmxvalues")},
                 true, [this, title](const QString &path) {
                     QString problem;
                     if (!QZChannelProfileFiles::exportDefinedValues(*m_controller, path, title, &problem))
                         CTLog::alertUserToStatusLevel(problem, StatusLevelError);
                 });
}

CTItemChooser *QZChannelSetupSheet::setSubchannelResolution()
{
    if (!m_controller->selectedSubchannel())
        return nullptr;
    // The answer is the position in resolutionChoices(), and the same numbering gives the entry
    // shown at first. A negative answer leaves the resolution alone.
    auto *chooser = CTItemChooser::openSheet(this, QStringLiteral("Resolution:"),
                                             QZChannelSetupSheetController::resolutionChoices(), [this](int answer) {
                                                 if (answer < 0)
                                                     return;
                                                 m_controller->setSelectedResolutionChoice(answer);
                                                 m_subchannels->reload();
                                             });
    chooser->popup()->setCurrentIndex(int(m_controller->selectedResolutionChoice()));
    return chooser;
}

void QZChannelSetupSheet::editChannelPart()
{
    // The view's selection is read again first, and the controller can still refuse, in which case
    // the first tab stays up.
    partSelectionChanged();
    if (!m_controller->editChannelPart())
        return;
    const auto part = m_controller->selectedPart();
    m_ui->typeNameField->setText(part->typeName());
    m_ui->typeNameField->setEnabled(m_controller->typeNameEditable());
    // The part's mix type, or the one its parameters make.
    m_ui->mixTypeComboBox->setEditText(part->mixType().isEmpty() ? colorMixTypeName(part->findColorMixType())
                                                                 : part->mixType());
    m_ui->virtualIntensityButton->setChecked(part->intensityIsVirtual());
    // A parameter chosen in the part edited before must not carry over: with no row chosen the
    // values table comes up empty and the file buttons grey.
    m_controller->setSelectedSubchannelRow(-1);
    enableValueFileButtons(this, false);
    m_subchannels->reload();
    m_values->reload();
    m_ui->panelTabs->setTabEnabled(1, true);
    // Switching comes last, after the mix type box is filled, because its handler stores text once
    // this tab is current.
    m_ui->panelTabs->setCurrentIndex(1);
}

void QZChannelSetupSheet::doneClicked()
{
    m_controller->doneEditingPartWithTypeName(m_ui->typeNameField->text());
    m_ui->panelTabs->setCurrentIndex(0);
    m_ui->panelTabs->setTabEnabled(1, false);
    reloadAll();
}

void QZChannelSetupSheet::reloadAll()
{
    m_parts->reload();
    m_subchannels->reload();
    m_values->reload();
    // Qt's model reset clears a selection without emitting selectionChanged, so the selection is
    // read again by hand; otherwise the controller could keep a row that is gone.
    partSelectionChanged();
}

// Part of the QZDMXTableView interface, as which the sheet hands itself to the value tables. A
// negative row reloads without choosing one.
void QZChannelSetupSheet::reloadDMXTableSelectingRow(qint64 row)
{
    m_values->reload();
    if (row >= 0)
        m_ui->definedValueTable->selectRow(int(row));
}

QString QZChannelSetupSheet::selectedKey() const
{
    return m_controller->selectedKey();
}

} // namespace tessaline
