/*
 * Builds the track sheet's grid of levels with its popups, fields and buttons, and passes what the
 * operator does there to the controller. A choice in a popup goes straight to the controller, and
 * the popup of parameters is filled again from the document when the controller reloads. The first
 * channel column shown is kept in the document's window attributes. m_placingColumns tells a
 * scroll by the operator from one caused by a reload or by the code: it goes up before a model
 * reset and comes down once the stored column is back in place.
 */
#include "ui/tables/QZTrackSheetWindow.h"

#include "app/tables/QZTrackSheetTableModel.h"
#include "ui/AppearanceFollower.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"
#include "ui/tables/TableEditActions.h"
#include "ui/tables/TablePrinting.h"
#include "ui/FilePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace tessaline {

namespace {
constexpr int kChannelColumnWidth = 30;
// Indexed by the mode popup's index, so the order must match the items added to m_mode.
const char *const kSetTitles[] = {"Set in Selected Cues", "Set in Selected Groups", "Set in Selected Subs"};
} // namespace

// The widgets and the model have this window as parent, so Qt deletes them with it. The controller
// is held by reference and used by the handlers below, so it must outlive the window.
QZTrackSheetWindow::QZTrackSheetWindow(QZTrackSheetWindowController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new QZTrackSheetTableModel(controller, this))
    , m_table(new QTableView(this))
    , m_mode(new QComboBox(this))
    , m_subindex(new QComboBox(this))
    , m_levelDisplay(new QComboBox(this))
    , m_patchedOnly(new QCheckBox(QStringLiteral("Patched only"), this))
    , m_channelField(new QLineEdit(this))
    , m_levelField(new QLineEdit(this))
    , m_setButton(new QPushButton(QLatin1String(kSetTitles[0]), this))
{
    m_table->setModel(m_model);
    // The Set button depends on this: the selection model reports a row as selected only when all
    // its columns are.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // Fixed sizes: the grid may be thousands of cells each way.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setDefaultSectionSize(kChannelColumnWidth);
    m_table->horizontalHeader()->setMinimumSectionSize(kChannelColumnWidth);
    m_table->setColumnWidth(0, 60);
    // The scroll bar then counts columns instead of pixels, and the stored left column is worked
    // out from that value.
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // A plain click only selects, so rows can be picked for the Set button without opening an
    // editor.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    // A reset can lay the sections out anew at the default 30 pixels, so the first column gets its
    // 60 back.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_table->setColumnWidth(0, 60); });
    // A reload lays the columns out again from the left: back to the stored column.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_placingColumns = true; });
    // Put off to the next turn of the event loop, when the view has taken in the new columns. With
    // the window as context, the call is dropped if the window goes first.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { QTimer::singleShot(0, this, [this] { showStoredLeftColumn(); }); });
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { leftColumnScrolled(value); });
    // Cells are painted for the desktop's light or dark scheme, and follow a switch.
    AppearanceFollower::follow(*m_table, [model = m_model](bool dark) { model->setDarkAppearance(dark); });

    // The items go in before the signal is connected: the first item added moves the index from -1
    // to 0, which would otherwise set the controller's mode during construction. The index is cast
    // straight to Mode, so the items must keep the order of that enum; the level display below
    // works the same way.
    m_mode->addItems({QStringLiteral("Cues"), QStringLiteral("Groups"), QStringLiteral("Subs")});
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_setButton->setText(QLatin1String(kSetTitles[std::clamp(index, 0, 2)]));
        m_controller.setMode(QZTrackSheetWindowController::Mode(index));
    });
    m_levelDisplay->addItems({QStringLiteral("Percent"), QStringLiteral("Hex"), QStringLiteral("DMX")});
    connect(m_levelDisplay, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_controller.setLevelDisplayMode(QZTrackSheetWindowController::LevelDisplay(index));
    });
    // textActivated comes from the user's choice alone, so refilling the popup from code does not
    // end up here. A negative answer means the document does not know the title, and the current
    // parameter stays.
    connect(m_subindex, &QComboBox::textActivated, this, [this](const QString &title) {
        const qint64 subindex = m_controller.cueDocument().subindexForTitle(title);
        if (subindex >= 0)
            m_controller.setCurrentSubindex(subindex);
    });
    connect(m_patchedOnly, &QCheckBox::toggled, this, [this](bool on) { m_controller.setShowPatchedOnly(on); });
    m_channelField->setPlaceholderText(QStringLiteral("Channels (1>10)"));
    m_levelField->setPlaceholderText(QStringLiteral("Level"));
    connect(m_setButton, &QPushButton::clicked, this, [this] { setLevels(); });
    auto *exportButton = new QPushButton(QStringLiteral("Export…"), this);
    // The base name is read at the click, so a name set after construction counts: "Gala" proposes
    // "Gala-TrackSheet.csv".
    connect(exportButton, &QPushButton::clicked, this, [this] {
        TablePrinting::chooseSavePath(this,
                                      FilePanel::pathInShowFolder(m_controller.cueDocument(),
                                                                  m_baseName + QStringLiteral("-TrackSheet.csv")),
                                      QStringLiteral("CSV (*.csv);;Text (*.txt)"),
                                      [this](const QString &path) { m_controller.exportTextFile(path); });
    });

    // The grid on paper, as the cue sheet prints.
    auto *printButton = new QPushButton(QStringLiteral("Print…"), this);
    printButton->setObjectName(QStringLiteral("print"));
    connect(printButton, &QPushButton::clicked, this,
            [this] { TablePrinting::printWithDialog(m_controller.printableSheet(), this); });
    auto *pdfButton = new QPushButton(QStringLiteral("Save as PDF…"), this);
    pdfButton->setObjectName(QStringLiteral("pdf"));
    connect(pdfButton, &QPushButton::clicked, this, [this] {
        TablePrinting::savePDFWithPanel(m_controller.printableSheet(), this,
                                        FilePanel::pathInShowFolder(m_controller.cueDocument(),
                                                                    m_baseName + QStringLiteral("-TrackSheet.pdf")));
    });

    auto *top = new QHBoxLayout;
    top->addWidget(m_mode);
    top->addWidget(m_subindex);
    top->addWidget(m_levelDisplay);
    top->addWidget(m_patchedOnly);
    top->addStretch();
    top->addWidget(exportButton);
    top->addWidget(printButton);
    top->addWidget(pdfButton);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Channels"), this));
    bottom->addWidget(m_channelField);
    bottom->addWidget(new QLabel(QStringLiteral("Level"), this));
    bottom->addWidget(m_levelField);
    bottom->addWidget(m_setButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);
    layout->addLayout(bottom);
    // A patch change reloads the sheet: the parameters offered follow it.
    m_reloaded = m_controller.reloadListeners().add([this] { fillSubindexPopup(); });
    // Comes last, so that a model reset raised by this first load finds the handlers above
    // connected.
    updateForChannelsSetup();
}

void QZTrackSheetWindow::updateForChannelsSetup()
{
    // The reload may fill the popup a second time through the listener; with the same titles that
    // run leaves the items alone.
    fillSubindexPopup();
    m_controller.reload();
}

// Without a subindex list the titles stay empty, and a popup that had entries is emptied.
void QZTrackSheetWindow::fillSubindexPopup()
{
    const QZCueDocument &doc = m_controller.cueDocument();
    QStringList titles;
    if (const auto &list = doc.subindexList())
        for (qint64 i = 0; i < list->count(); ++i)
            titles << list->titleForSubindex(list->subindexAtIndex(i));
    QStringList shown;
    for (int i = 0; i < m_subindex->count(); ++i)
        shown << m_subindex->itemText(i);
    // Clearing loses the selected entry, so the items are replaced only when the titles or their
    // order differ.
    if (titles != shown) {
        const QSignalBlocker quiet(m_subindex);
        m_subindex->clear();
        m_subindex->addItems(titles);
    }
    // A refilled popup stands at its first entry, so the current parameter is looked up again by
    // title. If the title is not found the index is -1 and the popup stays where it is.
    const QString current = doc.titleForSubindex(m_controller.currentSubindex());
    if (const int index = m_subindex->findText(current); index >= 0 && index != m_subindex->currentIndex()) {
        const QSignalBlocker quiet(m_subindex);
        m_subindex->setCurrentIndex(index);
    }
}

void QZTrackSheetWindow::showStoredLeftColumn()
{
    // Layout and setValue can both move the scroll bar; with the flag up, those moves are not
    // stored as the operator's.
    m_placingColumns = true;
    // The scroll range follows the columns only once they are laid out.
    m_table->doItemsLayout();
    // Scrolled by whole columns: the value is the first column shown, the
    // cue numbers' column being 0 and channel index i column i + 1.
    const qint64 left = m_controller.cueDocument().windowAttributes().trackSheetLeftColumnIndex();
    // Stored index 12 gives value 13. Index 0 gives 0 instead of 1, so the cue numbers stay in
    // sight at the left end. The scroll bar cuts a value beyond its range down to its maximum.
    m_table->horizontalScrollBar()->setValue(int(std::clamp<qint64>(left > 0 ? left + 1 : 0, 0, INT_MAX)));
    m_placingColumns = false;
    // The scroll was ignored while the flag was up, so the position reached is stored by hand:
    // index 500 on a bar that ends at 40 becomes 39.
    leftColumnScrolled(m_table->horizontalScrollBar()->value());
}

// The reverse of the step in showStoredLeftColumn: value 13 stores 12, while 0 and 1 both store 0.
void QZTrackSheetWindow::leftColumnScrolled(int value)
{
    if (m_placingColumns)
        return;
    // Past the last columns the view keeps the last ones in sight: what is
    // stored is the column really first.
    m_controller.cueDocument().windowAttributes().setTrackSheetLeftColumnIndex(std::max(0, value - 1));
}

void QZTrackSheetWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is still up if the stored column has not been placed yet. Once it has, showing the
    // window again leaves the scroll position alone.
    if (m_placingColumns)
        QTimer::singleShot(0, this, [this] { showStoredLeftColumn(); });
}

void QZTrackSheetWindow::setLevels()
{
    // Both texts go on as typed; reading them is left to the controller.
    m_controller.setLevelsInRows(TableEditActions::selectedRows(*m_table), m_channelField->text(),
                                 m_levelField->text());
}

} // namespace tessaline
