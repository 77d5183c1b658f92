/*
 * Builds a show's setup window: a list of page titles beside a stack of form pages, made once in
 * the constructor. Controls hand their input to the controller or the document, then
 * updateSetupDisplay runs the refreshers, which write the current values back into the controls,
 * and reloads the table models. Undo, redo and changes reported by the controller or the settings
 * take the same route. Code that adds a control therefore registers a refresher or a model for
 * what it shows. The callbacks hold references to the show, its document and the controller, which
 * must outlive their use.
 */
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/ShowWindowTitles.h"

#include "ui/patch/PatchElementTables.h"

#include "app/TessalineAppDelegate.h"
#include "app/setup/SetupFiles.h"
#include "app/setup/TessalineSetupWindowController.h"
#include "cues/QZCueList.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubindexList.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFaderList.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZOSCActions.h"
#include "remote/QZOSCDestinations.h"
#include "ui/FormPages.h"
#include "ui/QZFlowLayout.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/patch/PatchWindows.h"
#include "app/tables/QZCallbackTableModel.h"
#include "ui/setup/QZCommandComboDelegate.h"
#include "ui/FilePanel.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace tessaline {

using Controller = TessalineSetupWindowController;

namespace {

// madeWindow finds a show's window again by this object name, which the constructor sets; the two
// must agree or each opening would make another window.
constexpr char kWindowName[] = "consoleSetupWindow";

QString numberText(float value)
{
    // The default format keeps six significant digits, which hides the noise of the step from
    // float to double: a stored 0.1f shows as "0.1", 2.5 as "2.5" and 5 as "5".
    return QString::number(double(value));
}

} // namespace

// The page constants such as Info index this list, and selectPage uses the same numbers as rows.
// Titles, constants and the order of the addPage calls in buildPages must therefore agree; a page
// inserted in one place alone would shift those after it.
const QStringList &TessalineSetupWindow::pageTitles()
{
    static const QStringList titles = {
        QStringLiteral("Show"),         QStringLiteral("Options"),         QStringLiteral("Channels"),
        QStringLiteral("Display"),      QStringLiteral("Translations"),    QStringLiteral("Output Profiles"),
        QStringLiteral("MIDI Actions"), QStringLiteral("OSC Actions"),     QStringLiteral("OSC Destinations"),
        QStringLiteral("Faders"),
    };
    return titles;
}

// The controller gets the remote control as a function and not as an object, and playback further
// down in the same way, so each use sees what the show has at that moment, which may be nothing.
TessalineSetupWindow::TessalineSetupWindow(QZShowWindowController &show, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_show(show)
    , m_controller(std::make_unique<TessalineSetupWindowController>(show.document(), [&show] { return show.remoteControl(); },
                                                                    TessalineAppDelegate::sharedDelegate()))
{
    setObjectName(QLatin1String(kWindowName));
    ShowWindowTitles::name(*this, show.document(), QStringLiteral("Setup"));
    auto *layout = new QHBoxLayout(this);
    m_tabs = new QListWidget(this);
    m_tabs->setMaximumWidth(170);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);
    buildPages();
    connect(m_tabs, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The show's undo and redo reach this window too.
    CTUndoManager &undo = show.document().undoManager();
    auto *undoAction = new QAction(QStringLiteral("Undo"), this);
    undoAction->setShortcut(QKeySequence::Undo);
    // The action stays enabled whatever the undo manager holds, so canUndo is asked at the moment
    // of the trigger. The refresh afterwards puts the restored values into the fields and tables.
    connect(undoAction, &QAction::triggered, this, [this, &undo] {
        if (undo.canUndo())
            undo.undo();
        updateSetupDisplay();
    });
    auto *redoAction = new QAction(QStringLiteral("Redo"), this);
    redoAction->setShortcut(QKeySequence::Redo);
    connect(redoAction, &QAction::triggered, this, [this, &undo] {
        if (undo.canRedo())
            undo.redo();
        updateSetupDisplay();
    });
    // A shortcut works once its action has been added to a widget; being the window's child object
    // is not enough.
    addAction(undoAction);
    addAction(redoAction);

    m_controller->setPlayback([&show] { return show.playback(); });
    // The handlers are set after buildPages, so a refresh they cause finds the controls in place.
    // The one in the settings captures this window and stays there until the destructor replaces
    // it.
    m_controller->setDisplayChangedHandler([this] { updateSetupDisplay(); });
    show.document().settings().setChangeHandler([this] { updateSetupDisplay(); });
    // Choosing the row also turns the stack, through the signal connected above. The refresh that
    // follows gives the new controls their first values.
    selectPage(Info);
    updateSetupDisplay();
    resize(720, 480);
}

TessalineSetupWindow::~TessalineSetupWindow()
{
    // The tables ask the controller for their rows: they let go of their
    // models while it is still there.
    hide();
    // Child widgets are destroyed by the QWidget base, after members such as m_controller are
    // gone. A view still holding its model could then ask for cells through a reference to a
    // controller that no longer exists.
    for (QTableView *view : findChildren<QTableView *>())
        view->setModel(nullptr);
    // The document can outlive this window, and the handler captures the window, so an empty one
    // takes its place.
    m_show.document().settings().setChangeHandler({});
}

namespace {
// The main window owns the setup window, so its child list serves as the record of whether one was
// made. Gives null when there is no main window or no setup window under it.
TessalineSetupWindow *madeWindow(QZShowWindowController &show)
{
    QWidget *owner = show.mainWindow();
    return owner ? owner->findChild<TessalineSetupWindow *>(QLatin1String(kWindowName), Qt::FindDirectChildrenOnly)
                 : nullptr;
}
} // namespace

// A window made earlier is used again with the page it was on; menus and placement are done just
// for a new one. The refresh runs in both cases, so a window that was closed for a while shows
// what the show holds now.
TessalineSetupWindow &TessalineSetupWindow::showForShow(QZShowWindowController &show)
{
    QWidget *owner = show.mainWindow();
    auto *window = madeWindow(show);
    if (!window) {
        window = new TessalineSetupWindow(show, owner);
        QZShowMenuBar::addShowMenus(*window, show);
        placeNewWindow(*window, owner);
    }
    window->updateSetupDisplay();
    bringWindowToFront(*window);
    return *window;
}

void TessalineSetupWindow::addMenuItem(QMenu &menu, QZShowWindowController &show)
{
    QAction *item = menu.addAction(QStringLiteral("Console Setup…"));
    // The item is the connection's context, so the link goes away with the menu entry. The show is
    // captured by reference and must live as long as the entry can be triggered.
    QObject::connect(item, &QAction::triggered, item, [&show] { showForShow(show); });
}

void TessalineSetupWindow::closeForShow(QZShowWindowController &show)
{
    // Does nothing when the window was not made, so it can be called for a show whose setup was
    // not opened.
    if (TessalineSetupWindow *window = madeWindow(show))
        window->close();
}

void TessalineSetupWindow::closeEvent(QCloseEvent *event)
{
    // Closing ends learning, so no message arrives for a window nobody sees.
    m_controller->stopDetectingMIDI();
    m_controller->stopDetectingOSC();
    QWidget::closeEvent(event);
}

void TessalineSetupWindow::selectPage(int page)
{
    // The new row emits currentRowChanged, which turns the stack to the same index; the stack is
    // not touched here, so list and page cannot drift apart.
    m_tabs->setCurrentRow(page);
}

// This lookup and the three after it search all descendants by the object name given when the
// control was added. They give null for an unknown name or a widget of another type. Names must be
// unique among widgets of one type, since findChild returns a single match.
QLineEdit *TessalineSetupWindow::fieldNamed(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

QPushButton *TessalineSetupWindow::buttonNamed(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QTableView *TessalineSetupWindow::tableNamed(const QString &objectName) const
{
    return findChild<QTableView *>(objectName);
}

QCheckBox *TessalineSetupWindow::checkBoxNamed(const QString &objectName) const
{
    return findChild<QCheckBox *>(objectName);
}

// Gives the current row of the named table, or -1 when there is no such table or no current cell.
// The buttons hand the result on as it is, so the controller methods they call must be ready for
// -1.
int TessalineSetupWindow::selectedRow(const QString &table) const
{
    const QTableView *view = tableNamed(table);
    return view && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

// Values flow from the show to the controls here. QLineEdit's setText clears the modified flag, so
// a refreshed field does not look typed in to addField. It also replaces unfinished typing, and
// the model resets close open cell editors and clear the current row, so callers do their own work
// first.
void TessalineSetupWindow::updateSetupDisplay()
{
    for (const auto &refresh : m_refreshers)
        refresh();
    for (QZCallbackTableModel *model : m_models)
        model->reload();
}

// ---------------------------------------------------------------- building

QFormLayout *TessalineSetupWindow::addPage(const QString &title)
{
    return FormPages::addPage(*m_tabs, *m_pages, title);
}

// The title serves twice, as the label of the row and as the name of the undo step. The action
// gets the raw text; parsing and range checks are left to it.
QLineEdit *TessalineSetupWindow::addField(QFormLayout *page, const QString &name, const QString &title,
                                          std::function<void(const QString &)> action)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    page->addRow(title, field);
    // Leaving a field also ends its editing: only a changed text acts, so
    // that a click into a table after Return does not reload it under the
    // editor the click opens.
    connect(field, &QLineEdit::editingFinished, this, [this, field, title, action = std::move(action)] {
        if (!field->isModified())
            return;
        // Cleared before the action runs, so that a second editingFinished arriving meanwhile, for
        // instance because a dialog takes the focus, finds the field unmodified and does not run
        // the action again.
        field->setModified(false);
        asNamedStep(title, [&] { action(field->text()); });
        // Replaces the typed text with the value the show now holds, so input that was refused or
        // adjusted does not stay in the field.
        updateSetupDisplay();
    });
    return field;
}

void TessalineSetupWindow::asNamedStep(const QString &title, const std::function<void()> &change)
{
    // The Edit menu names the step by the control's title ("Undo Venue"),
    // unless the change named it itself; a change that registers nothing
    // leaves no step.
    CTUndoManager &undo = m_show.document().undoManager();
    // The change runs synchronously between begin and end, so everything it registers falls into
    // one group and is undone together.
    undo.beginUndoGrouping();
    change();
    QString name = title;
    // "Venue:" names the step "Venue"; a check box title without a colon is used as it stands.
    if (name.endsWith(u':'))
        name.chop(1);
    // Naming has to wait until the change has run, because only then is it known whether the
    // change gave the step a name of its own.
    undo.setActionNameIfUnnamed(name);
    undo.endUndoGrouping();
}

QPushButton *TessalineSetupWindow::addButton(QFormLayout *page, const QString &name, const QString &title,
                                             std::function<void()> action)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    // Buttons after a button share its row, which wraps in a narrow window.
    const int rows = page->rowCount();
    // With four rows the last one is row 3. A titled field sits in the label and field columns, so
    // the spanning role gives null there and the next button starts a new row. A table or a lone
    // label does span, but its item holds a widget, so its layout() is null and the result is the
    // same.
    QLayoutItem *last = rows > 0 ? page->itemAt(rows - 1, QFormLayout::SpanningRole) : nullptr;
    auto *row = last ? dynamic_cast<QZFlowLayout *>(last->layout()) : nullptr;
    // The list holds the rows made here, so a flow layout that something else put on the page is
    // not taken over for buttons.
    if (!row || !m_buttonRows.contains(row)) {
        row = new QZFlowLayout;
        m_buttonRows.append(row);
        page->addRow(row);
    }
    row->addWidget(button);
    // The action must come before the refresh: reloading the models clears the current cell, which
    // selectedRow reads for the buttons that act on a row. Unlike a field, a button opens no undo
    // group here, so naming a step is up to its action.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        updateSetupDisplay();
    });
    return button;
}

QTableView *TessalineSetupWindow::addTable(QFormLayout *page, const QString &name, QZCallbackTableModel *model)
{
    auto *view = new QTableView;
    view->setObjectName(name);
    // The view becomes the model's owner, so the two go together, and the plain pointer kept in
    // m_models stays valid as long as the table does.
    model->setParent(view);
    view->setModel(model);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setMinimumHeight(180);
    page->addRow(view);
    // From here on updateSetupDisplay reloads the table. A caller can also reach the model just
    // added through m_models.back(), as the profiles page does.
    m_models.push_back(model);
    // An edited cell may change what the page's buttons can do (a profile
    // that is no longer the default can be exported).
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        // Just the refreshers run, not the reload: resetting the models here would close the
        // editor that is still writing its cell.
        for (const auto &refresh : m_refreshers)
            refresh();
    });
    return view;
}

// Runs once, from the constructor. The bound actions hold the bare controller pointer and the
// refreshers hold pointers to their fields, so neither the controller nor a field may be replaced
// later without building the pages again.
void TessalineSetupWindow::buildPages()
{
    QZCueDocument &doc = m_show.document();

    QFormLayout *info = addPage(pageTitles()[Info]);
    QLineEdit *showField = addField(info, QStringLiteral("showfield"), QStringLiteral("Show:"),
                                    std::bind_front(&TessalineSetupWindowController::showChanged, m_controller.get()));
    QLineEdit *venue = addField(info, QStringLiteral("venuefield"), QStringLiteral("Venue:"),
                                std::bind_front(&TessalineSetupWindowController::venueChanged, m_controller.get()));
    QLineEdit *designer = addField(info, QStringLiteral("ldfield"), QStringLiteral("Lighting designer:"),
                                   std::bind_front(&TessalineSetupWindowController::designerChanged, m_controller.get()));
    // The fields say what they are for while the show has none.
    showField->setPlaceholderText(QStringLiteral("Show Title"));
    venue->setPlaceholderText(QStringLiteral("Venue"));
    designer->setPlaceholderText(QStringLiteral("Lighting Designer"));
    m_refreshers.push_back([&doc, showField, venue, designer] {
        showField->setText(doc.settings().show());
        venue->setText(doc.settings().venue());
        designer->setText(doc.settings().designer());
    });

    QFormLayout *options = addPage(pageTitles()[Options]);
    QLineEdit *fade = addField(options, QStringLiteral("defaultfadefield"), QStringLiteral("Default fade:"),
                               std::bind_front(&TessalineSetupWindowController::defaultFadeFieldChanged, m_controller.get()));
    QLineEdit *down = addField(options, QStringLiteral("defaultdownfadefield"), QStringLiteral("Default down fade:"),
                               std::bind_front(&TessalineSetupWindowController::defaultDownFadeFieldChanged, m_controller.get()));
    QLineEdit *delay = addField(options, QStringLiteral("defaultdelayfield"), QStringLiteral("Default delay:"),
                                std::bind_front(&TessalineSetupWindowController::defaultDelayFieldChanged, m_controller.get()));
    QLineEdit *sub = addField(options, QStringLiteral("sub4importfield"), QStringLiteral("Sub for DMX import:"),
                              std::bind_front(&TessalineSetupWindowController::sub4ImportFieldChanged, m_controller.get()));
    QLineEdit *bump = addField(options, QStringLiteral("levelbumpfield"), QStringLiteral("Level bump:"),
                               std::bind_front(&TessalineSetupWindowController::levelBumpFieldChanged, m_controller.get()));
    m_refreshers.push_back([&doc, fade, down, delay, sub, bump] {
        // Seconds as people write them ("5", "2.5"), read back the same.
        fade->setText(numberText(doc.cues()->defaultUpTime()));
        down->setText(numberText(doc.cues()->defaultDownTime()));
        delay->setText(numberText(doc.cues()->defaultDelayTime()));
        const float s = doc.settings().subForDMXImport();
        // Zero or less means that no sub is chosen and leaves the field empty instead of showing a
        // 0 that reads like a sub number.
        sub->setText(s > 0 ? QZCueTime::cueFormattedFloat(s) : QString());
        bump->setText(numberText(doc.settings().levelBump()));
    });

    buildChannelsPage(addPage(pageTitles()[Channels]));

    QFormLayout *display = addPage(pageTitles()[Display]);
    QLineEdit *height = addField(display, QStringLiteral("qlistheightfield"), QStringLiteral("Cue list row height:"),
                                 std::bind_front(&TessalineSetupWindowController::cueListRowHeightChanged, m_controller.get()));
    QLineEdit *margin = addField(display, QStringLiteral("qlistlmarginfield"), QStringLiteral("Cue list left margin:"),
                                 std::bind_front(&TessalineSetupWindowController::cueListLeftMarginChanged, m_controller.get()));
    QLineEdit *every = addField(display, QStringLiteral("tsheetqcolfield"),
                                QStringLiteral("Track sheet cue column every:"),
                                std::bind_front(&TessalineSetupWindowController::trackSheetCueColumnAfterChannelsChanged, m_controller.get()));
    m_refreshers.push_back([&doc, height, margin, every] {
        height->setText(numberText(doc.settings().cueListRowHeight()));
        margin->setText(numberText(doc.settings().cueListLeftMargin()));
        // Shown as a whole number: the cast drops a fraction, so 8.5 would appear as 8.
        every->setText(QString::number(int(doc.settings().trackSheetCueColumnAfterColumns())));
    });

    QFormLayout *translations = addPage(pageTitles()[Translations]);
    QLineEdit *count = addField(translations, QStringLiteral("numoftranslationsfield"),
                                QStringLiteral("Number of translations:"),
                                std::bind_front(&TessalineSetupWindowController::numberOfTranslationsChanged, m_controller.get()));
    m_refreshers.push_back([&doc, count] {
        const auto &t = doc.channelTranslations();
        // A show may have no translations object, which counts as 0. The table's row function
        // makes the same test, and with 0 rows a view has no cell to ask for; that is why the cell
        // function can use the object without testing it.
        count->setText(QString::number(t ? t->numberOfItems() : 0));
    });
    addTable(translations, QStringLiteral("translationsTable"),
             new QZCallbackTableModel(
                 {QStringLiteral("Channel"), QStringLiteral("Goes to")},
                 [&doc] { return doc.channelTranslations() ? int(doc.channelTranslations()->numberOfRows()) : 0; },
                 [&doc](int column, int row) {
                     // The column number becomes the key the list understands: 0 is "chan", 1 is
                     // "trans". The edit function repeats this mapping, and both must follow the
                     // order of the headers.
                     return doc.channelTranslations()->objectValueForColumnRow(
                         column == 0 ? QStringLiteral("chan") : QStringLiteral("trans"), row);
                 },
                 [&doc](int column, int row, const QVariant &value) {
                     // The result becomes the return value of the model's setData. Taken or
                     // refused, the model then announces the cell as changed, so the view reads
                     // back what the list holds.
                     return setTranslationCellWithUndo(doc, value.toString(),
                                                       column == 0 ? QStringLiteral("chan") : QStringLiteral("trans"), row);
                 }));
    addFileButtons(translations, QStringLiteral("Translations"), QStringLiteral("Channel Translations"),
                   QLatin1String(TranslationsFileType),
                   std::bind_front(&TessalineSetupWindowController::importChannelTranslations, m_controller.get()),
                   std::bind_front(&TessalineSetupWindowController::exportChannelTranslations, m_controller.get()),
                   std::bind_front(&TessalineSetupWindowController::canExportChannelTranslations, m_controller.get()));

    // One row per output address: its dimmer profile, edited in place.
    QFormLayout *profiles = addPage(pageTitles()[Profiles]);
    QZShowWindowController &show = m_show;
    // Playback can be missing, so the buffer is looked up on each call and not kept. The lambdas
    // below copy this function, which holds just the reference to the show, and can therefore use
    // it after buildPages has returned.
    const auto buffer = [&show]() -> QZFadeBuffer * {
        return show.playback() ? show.playback()->fadeBuffer().get() : nullptr;
    };
    addTable(profiles, QStringLiteral("profilesTable"),
             new QZCallbackTableModel(
                 {QStringLiteral("Address"), QStringLiteral("Profile")},
                 [buffer] { return buffer() ? int(QZFadeBuffer::numberOfRowsInTableView()) : 0; },
                 [buffer](int column, int row) {
                     // The address follows from the row number alone, through a static function.
                     // The profile text needs the buffer, which the row count of 0 covers when
                     // there is none.
                     return column == 0 ? QZFadeBuffer::addressStringForRow(row) : buffer()->profileStringForRow(row);
                 },
                 [buffer, &doc](int column, int row, const QVariant &value) {
                     // setEditableColumns below already closes column 0 to editing; the test keeps
                     // the rule in the function itself and also covers a buffer that has gone by
                     // the time the edit ends.
                     if (column != 1 || !buffer())
                         return false;
                     buffer()->setProfileStringForRow(value.toString(), row);
                     // The profile goes straight into the buffer and not through the document, so
                     // the document is told here that it has changed.
                     doc.updateChangeCount(CTDocument::ChangeKind::Done);
                     return true;
                 }))
        ->setMinimumHeight(300);
    // back() is the profiles model because addTable has just appended it. Another addTable call in
    // between would put the column limit on the wrong table.
    m_models.back()->setEditableColumns({1});
    TessalineSetupWindowController &c = *m_controller;
    addFileButtons(profiles, QStringLiteral("Profiles"), QStringLiteral("Output Profiles"),
                   QLatin1String(ProfilesFileType), std::bind_front(&TessalineSetupWindowController::importProfiles, &c),
                   std::bind_front(&TessalineSetupWindowController::exportProfiles, &c),
                   std::bind_front(&TessalineSetupWindowController::canExportProfiles, &c));

    buildMIDIPage(addPage(pageTitles()[MIDI]));
    buildOSCPage(addPage(pageTitles()[OSC]));
    buildOSCOutPage(addPage(pageTitles()[OSCOut]));
    buildFadersPage(addPage(pageTitles()[Faders]));
}

void TessalineSetupWindow::chooseFile(const QString &title, const QString &fileType, bool save,
                                      std::function<void(const QString &)> chosen)
{
    // Drops the first word: "Import MIDI Actions" leaves "MIDI Actions", and the filter starts
    // with "MIDI Actions files". A title must therefore begin with a single word for the deed,
    // followed by the kind of file.
    const QString what = title.section(u' ', 1);
    FilePanel::run(
        this,
        {.title = title,
         .path = save ? exportFilesFolder() : setupFilesFolder(),
         .filter = QStringLiteral("%1 files (*.%2)").arg(what, fileType),
         .save = save,
         .defaultSuffix = fileType,
         // The action tables name themselves in the panel's message.
         .message = what.endsWith(QLatin1String(" Actions")) ? QStringLiteral("Choose %1 file to import.").arg(what)
                                                              : QLatin1String(ImportFileMessage),
         .objectName = QStringLiteral("setupFileDialog")},
        [this, chosen = std::move(chosen)](const QString &path) {
            // The file is handled before the refresh, so rows and values brought in by an import
            // appear at once.
            chosen(path);
            updateSetupDisplay();
        },
        this);
}

// The name completes the object names, so "Translations" gives importTranslations and
// exportTranslations, while the title is what the panel shows. The file type serves as the panel's
// filter and as its default suffix.
void TessalineSetupWindow::addFileButtons(QFormLayout *page, const QString &name, const QString &title,
                                          const QString &fileType, std::function<bool(const QString &)> importFile,
                                          std::function<bool(const QString &)> exportFile,
                                          std::function<bool()> canExport)
{
    addButton(page, QStringLiteral("import") + name, QStringLiteral("Import…"),
              [this, title, fileType, importFile = std::move(importFile)] {
                  // importFile is handed over as a copy, since the button keeps its own for the
                  // next click.
                  chooseFile(QStringLiteral("Import ") + title, fileType, false, importFile);
              });
    QPushButton *exportButton =
        addButton(page, QStringLiteral("export") + name, QStringLiteral("Export…"),
                  [this, title, fileType, exportFile = std::move(exportFile)] {
                      chooseFile(QStringLiteral("Export ") + title, fileType, true, exportFile);
                  });
    // An empty function means that exporting has no condition, as for the action tables, and the
    // button stays enabled. Otherwise the question is asked again on each refresh, including the
    // one that follows a cell edit.
    if (canExport)
        m_refreshers.push_back([exportButton, canExport] { exportButton->setEnabled(canExport()); });
}

QCheckBox *TessalineSetupWindow::addCheckBox(QFormLayout *page, const QString &name, const QString &title,
                                             std::function<void(bool)> action)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    page->addRow(box);
    // clicked and not toggled: the refreshers call setChecked, which emits toggled as well, and
    // the action would then run on a mere refresh and open an undo step.
    connect(box, &QCheckBox::clicked, this, [this, title, action = std::move(action)](bool on) {
        asNamedStep(title, [&] { action(on); });
        updateSetupDisplay();
    });
    return box;
}

void TessalineSetupWindow::buildOSCOutPage(QFormLayout *page)
{
    TessalineSetupWindowController &c = *m_controller;
    // The list's key for each view column, in the order of the headers below. It is static because
    // the lambdas use it long after this function has returned.
    static const QStringList columns = {QStringLiteral("name"), QStringLiteral("ip"), QStringLiteral("port")};
    addTable(page, QStringLiteral("oscDestinationsTable"),
             new QZCallbackTableModel(
                 {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Port")},
                 [&c] { return c.oscDestinations().numberOfRows(); },
                 [&c](int column, int row) { return c.oscDestinations().objectValueForTableColumnRow(columns[column], row); },
                 [&c](int column, int row, const QVariant &value) {
                     // The edit counts as taken whatever the controller made of the value. The
                     // view reads the cell again afterwards, so it shows what the list kept and
                     // not what was typed.
                     c.setOSCDestinationValue(value, columns[column], row);
                     return true;
                 }))
        ->setColumnWidth(0, 170);
    addButton(page, QStringLiteral("addOSCDestination"), QStringLiteral("Add"), [&c] { c.addOSCDestination(); });
    // The row is read at the click, not when the button is made, and is -1 when the table has no
    // current row.
    addButton(page, QStringLiteral("deleteOSCDestination"), QStringLiteral("Delete"),
              [this, &c] { c.deleteOSCDestination(selectedRow(QStringLiteral("oscDestinationsTable"))); });
    addButton(page, QStringLiteral("addBackupConsoleDestination"), QStringLiteral("Add Backup Console"),
              [&c] { c.addBackupConsoleDestination(); });
}

void TessalineSetupWindow::buildFadersPage(QFormLayout *page)
{
    TessalineSetupWindowController &c = *m_controller;
    QCheckBox *live = addCheckBox(page, QStringLiteral("fadersLiveChangesbutton"), QStringLiteral("Allow live changes"),
                                  std::bind_front(&TessalineSetupWindowController::setFadersAllowLiveChange, &c));
    QCheckBox *midi = addCheckBox(page, QStringLiteral("fadersMidiEnabledbutton"), QStringLiteral("MIDI moves the faders"),
                                  std::bind_front(&TessalineSetupWindowController::setFadersMidiEnabled, &c));
    QCheckBox *osc = addCheckBox(page, QStringLiteral("fadersOSCEnabledbutton"), QStringLiteral("OSC moves the faders"),
                                 std::bind_front(&TessalineSetupWindowController::setFadersOSCEnabled, &c));
    QCheckBox *bump = addCheckBox(page, QStringLiteral("fadersConvertPrevToBumpbutton"),
                                  QStringLiteral("An external previous button bumps"),
                                  std::bind_front(&TessalineSetupWindowController::setFadersConvertPrevToBump, &c));
    m_refreshers.push_back([&c, live, midi, osc, bump] {
        // Without a fader list the boxes are greyed out and keep their last marks, and the table
        // below reports 0 rows, so its cell function is not asked for a name.
        const QZFaderList *list = c.faderList();
        for (QCheckBox *box : {live, midi, osc, bump})
            box->setEnabled(list != nullptr);
        if (!list)
            return;
        live->setChecked(list->allowsLiveChange());
        midi->setChecked(list->midiEnabled());
        osc->setChecked(list->oscEnabled());
        bump->setChecked(list->externalPrevIsBump());
    });
    page->addRow(new QLabel(QStringLiteral("Fader configurations:")));
    // No edit function is passed, so the model marks no cell as editable; configurations can be
    // looked at here and removed with the button.
    addTable(page, QStringLiteral("faderConfigurationsTable"),
             new QZCallbackTableModel(
                 {QStringLiteral("Configuration")},
                 [&c] { return c.faderList() ? int(c.faderList()->numberOfConfigurations()) : 0; },
                 [&c](int, int row) { return c.faderList()->nameOfConfigurationAtIndex(row); }));
    addButton(page, QStringLiteral("removeFaderConfiguration"), QStringLiteral("Remove Configuration"),
              [this, &c] { c.removeSelectedFaderConfiguration(selectedRow(QStringLiteral("faderConfigurationsTable"))); });
}

void TessalineSetupWindow::buildChannelsPage(QFormLayout *page)
{
    QZCueDocument &doc = m_show.document();
    TessalineSetupWindowController &c = *m_controller;
    QLineEdit *channels = addField(page, QStringLiteral("numofchansfield"), QStringLiteral("Channels:"),
                                   std::bind_front(&TessalineSetupWindowController::numberOfChannelsChanged, m_controller.get()));
    // The two boxes on this page are made by hand, as their controller methods take no value,
    // while addCheckBox passes the new mark and wraps the action in a named undo step.
    auto *locked = new QCheckBox(QStringLiteral("Patch locked"));
    locked->setObjectName(QStringLiteral("patchedlockedbutton"));
    page->addRow(locked);
    // The click just tells the controller that a change is wanted. The refresh then sets the mark
    // from the document, so the box falls back if the lock did not change.
    connect(locked, &QCheckBox::clicked, this, [this, &c] {
        c.patchLockedChanged();
        updateSetupDisplay();
    });
    auto *alternate = new QCheckBox(QStringLiteral("Use the alternate patch"));
    alternate->setObjectName(QStringLiteral("usealtpatchbutton"));
    page->addRow(alternate);
    connect(alternate, &QCheckBox::clicked, this, [this, &c] {
        c.useAlternatePatchChanged();
        updateSetupDisplay();
    });
    m_refreshers.push_back([&doc, channels, locked, alternate] {
        channels->setText(QString::number(doc.numberOfChannels()));
        locked->setChecked(doc.patchIsLocked());
        alternate->setChecked(doc.usingAlternateChannelsSetup());
    });
    addButton(page, QStringLiteral("patchOneToOne"), QStringLiteral("Patch One to One"), [&c] { c.patchOneToOne(); });
    addButton(page, QStringLiteral("resetPatch"), QStringLiteral("Reset Patch"), [&c] { c.resetPatch(); });
    addButton(page, QStringLiteral("clearPatch"), QStringLiteral("Clear Patch…"), [&c] { c.clearPatch(); });
    addButton(page, QStringLiteral("copyMainPatch"), QStringLiteral("Copy Main Patch to Alternate"),
              [&c] { c.copyMainPatch(); });
    addButton(page, QStringLiteral("copyAltPatch"), QStringLiteral("Copy Alternate Patch to Main"),
              [&c] { c.copyAltPatch(); });
    addButton(page, QStringLiteral("removeMainPatch"), QStringLiteral("Remove Main Patch"),
              [&c] { c.removeMainPatch(); });
    addButton(page, QStringLiteral("removeAltPatch"), QStringLiteral("Remove Alternate Patch"),
              [&c] { c.removeAltPatch(); });
    addButton(page, QStringLiteral("openPatch"), QStringLiteral("Patch Table…"), [this] { openPatchTable(m_show); });

    page->addRow(new QLabel(QStringLiteral("User subindices:")));
    addTable(page, QStringLiteral("subchannelTable"),
             new QZCallbackTableModel(
                 {QStringLiteral("Subindex"), QStringLiteral("Name")},
                 [&doc] { return doc.userDefinedSubchannels() ? int(doc.userDefinedSubchannels()->numberOfRows()) : 0; },
                 [&doc](int column, int row) {
                     // Column 0 is the number under "schan", column 1 the name under "sname"; the
                     // edit function uses the same keys.
                     return doc.userDefinedSubchannels()->objectValueForColumnRow(
                         column == 0 ? QStringLiteral("schan") : QStringLiteral("sname"), row);
                 },
                 [&doc](int column, int row, const QVariant &value) {
                     // Only the numbers of custom subindices (50 and up) can change.
                     if (column == 0 && doc.userDefinedSubchannels()->subindexAtIndex(row) < 50)
                         return false;
                     // Names reach this call for any subindex, numbers just from 50 on: subindex
                     // 49 can be renamed but not renumbered, while for 50 both cells are passed
                     // on.
                     return setSubindexCellWithUndo(doc, value.toString(),
                                                    column == 0 ? QStringLiteral("schan") : QStringLiteral("sname"), row);
                 }));
    addButton(page, QStringLiteral("addSubchannel"), QStringLiteral("Add Subindex"), [&c] { c.addSubchannel(); });
    addButton(page, QStringLiteral("deleteSubchannel"), QStringLiteral("Delete Subindex"),
              [this, &c] { c.deleteSubchannel(selectedRow(QStringLiteral("subchannelTable"))); });
}

void TessalineSetupWindow::makeActionTable(QTableView *view, const QStringList &commands, const QString &dragType,
                                           std::function<bool(int, int)> move)
{
    // Column 1 holds the command in both action tables. A view does not take ownership of a
    // delegate set this way, so the view is also given as its parent to have it deleted.
    view->setItemDelegateForColumn(1, new QZCommandComboDelegate(commands, view));
    // Rows are dragged into order: the first matching row wins.
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    // After a move the view must not clear the dragged cells (a table's
    // default): the model has moved the row itself.
    view->setDragDropOverwriteMode(false);
    view->setDropIndicatorShown(true);
    // One row at a time, because the move function takes a single source and a single target.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cast is unchecked: the view must come from addTable, which has already given it a model
    // of this class.
    auto *model = static_cast<QZCallbackTableModel *>(view->model());
    model->setRowMove(dragType, [view, move = std::move(move)](int from, int to) {
        // The move is tried first; if it is refused, the selection stays where it was.
        if (!move(from, to))
            return false;
        // The moved row stays selected at its new place, once the table has reloaded.
        const int at = to > from ? to - 1 : to;
        // The target is a gap counted with the row still in its old place. Moving row 1 to gap 4
        // takes it out first, so it lands at 3; moving row 4 to gap 1 lands at 1. The zero timer
        // waits for the event loop, and the view as its context cancels it if the table is gone by
        // then.
        QTimer::singleShot(0, view, [view, at] { view->selectRow(at); });
        return true;
    });
}

// Serves MIDI and OSC alike: detection holds pointers to the controller methods of one kind,
// called on c, and kind completes the object names, as in detectMIDIfield and detectMIDIbutton.
void TessalineSetupWindow::addDetectRow(QFormLayout *page, const QString &kind, const QString &label,
                                        const Detection &detection)
{
    Controller &c = *m_controller;
    auto *detect = new QLineEdit;
    detect->setObjectName(QStringLiteral("detect%1field").arg(kind));
    // textEdited comes from the operator's typing and not from setText, so the refresher below
    // does not send the text back to the controller. Each keystroke is passed on at once, where
    // addField waits for the end of the edit.
    connect(detect, &QLineEdit::textEdited, this, [&c, detection](const QString &text) { (c.*detection.setText)(text); });
    page->addRow(label, detect);
    QPushButton *toggle = addButton(page, QStringLiteral("detect%1button").arg(kind), QStringLiteral("Detect"),
                                    [&c, detection] { (c.*detection.toggle)(); });
    // detection is copied, since callers pass a temporary that is gone when this function returns.
    m_refreshers.push_back([&c, detection, detect, toggle] {
        // The controller holds the text and the detecting state. When it reports a change through
        // its display handler, the field shows its current text, and the button reads Stop for as
        // long as detection runs.
        detect->setText((c.*detection.text)());
        toggle->setText((c.*detection.isDetecting)() ? QStringLiteral("Stop") : QStringLiteral("Detect"));
    });
}

void TessalineSetupWindow::buildMIDIPage(QFormLayout *page)
{
    TessalineSetupWindowController &c = *m_controller;
    QTableView *midiTable = addTable(
        page, QStringLiteral("midiActionsTable"),
        new QZCallbackTableModel(
            {QStringLiteral("MIDI"), QStringLiteral("Command")},
            [&c] { return c.midiActions() ? c.midiActions()->numberOfActions() : 0; },
            [&c](int column, int row) -> QVariant {
                // The index is not checked here, so the row count given above must match the
                // length of actions().
                const auto &action = c.midiActions()->actions()[size_t(row)];
                return column == 0 ? action->stringRepresentation() : action->action();
            },
            [&c](int column, int row, const QVariant &value) {
                // No column limit is set on this model, so both the message and the command can be
                // edited; the controller gets the column to tell them apart.
                return c.setMIDIActionValue(column, row, value.toString());
            }));
    makeActionTable(midiTable, QZMIDIActions::commandChoices(), QStringLiteral("midi_action_table_drag"),
                    std::bind_front(&TessalineSetupWindowController::moveMIDIAction, &c));
    // The four pointers fill Detection in the order in which addDetectRow needs them told apart:
    // set the text, switch detection, read the text, ask whether detection runs.
    addDetectRow(page, QStringLiteral("MIDI"), QStringLiteral("Message:"),
                 {&Controller::setDetectMIDIText, &Controller::toggleDetectMIDI, &Controller::detectMIDIText,
                  &Controller::isDetectingMIDI});
    addButton(page, QStringLiteral("addMIDIAction"), QStringLiteral("Add"), [&c] { c.addMIDIAction(); });
    addButton(page, QStringLiteral("addNoteToZeroVelocityMIDIAction"), QStringLiteral("Add Zero Velocity"),
              [&c] { c.addNoteToZeroVelocityMIDIAction(); });
    addButton(page, QStringLiteral("deleteMIDIAction"), QStringLiteral("Delete"),
              [this, &c] { c.deleteMIDIAction(selectedRow(QStringLiteral("midiActionsTable"))); });
    addButton(page, QStringLiteral("testMIDIAction"), QStringLiteral("Test"),
              [this, &c] { c.testMIDIAction(selectedRow(QStringLiteral("midiActionsTable"))); });
    addFileButtons(page, QStringLiteral("MIDIActions"), QStringLiteral("MIDI Actions"), QLatin1String(MIDIActionsFileType),
                   std::bind_front(&TessalineSetupWindowController::importMIDIActions, &c),
                   std::bind_front(&TessalineSetupWindowController::exportMIDIActions, &c));
}

void TessalineSetupWindow::buildOSCPage(QFormLayout *page)
{
    TessalineSetupWindowController &c = *m_controller;
    QTableView *oscTable = addTable(
        page, QStringLiteral("oscActionsTable"),
        new QZCallbackTableModel(
            {QStringLiteral("Address"), QStringLiteral("Command")},
            [&c] { return c.oscActions() ? c.oscActions()->numberOfRows() : 0; },
            [&c](int column, int row) {
                // Reading turns the column into the list's own key, while the edit below passes
                // the plain number and leaves its meaning to the controller.
                return c.oscActions()->objectValueForTableColumnRow(
                    column == 0 ? QStringLiteral("address") : QStringLiteral("cmd"), row);
            },
            [&c](int column, int row, const QVariant &value) {
                return c.setOSCActionValue(column, row, value.toString());
            }));
    // Must follow addTable, as it takes the model from the view. The command words, the drag type
    // and the move function are those of OSC, so nothing is shared with the MIDI table.
    makeActionTable(oscTable, QZOSCActions::commandChoices(), QStringLiteral("osc_action_table_drag"),
                    std::bind_front(&TessalineSetupWindowController::moveOSCAction, &c));
    addDetectRow(page, QStringLiteral("OSC"), QStringLiteral("Address:"),
                 {&Controller::setDetectOSCText, &Controller::toggleDetectOSC, &Controller::detectOSCText,
                  &Controller::isDetectingOSC});
    addButton(page, QStringLiteral("addOSCAction"), QStringLiteral("Add"), [&c] { c.addOSCAction(); });
    // The table name must match the one given to addTable above; with a mistyped name selectedRow
    // would quietly give -1.
    addButton(page, QStringLiteral("deleteOSCAction"), QStringLiteral("Delete"),
              [this, &c] { c.deleteOSCAction(selectedRow(QStringLiteral("oscActionsTable"))); });
    addButton(page, QStringLiteral("testOSCAction"), QStringLiteral("Test"),
              [this, &c] { c.testOSCAction(selectedRow(QStringLiteral("oscActionsTable"))); });
    addFileButtons(page, QStringLiteral("OSCActions"), QStringLiteral("OSC Actions"), QLatin1String(OSCActionsFileType),
                   std::bind_front(&TessalineSetupWindowController::importOSCActions, &c),
                   std::bind_front(&TessalineSetupWindowController::exportOSCActions, &c));
}

} // namespace tessaline
