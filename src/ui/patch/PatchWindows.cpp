/*
 * Opens the patch table and the channel setup sheet for one show and puts both on a menu bar. The
 * main window is the Qt parent of the table window and the sheet, so neither opens without it. A
 * setup sheet runs in three stages: the channel is checked and highlighted, the sheet edits
 * through its controller, and on OK the shared value editor writes the result into the highlighted
 * channels and the cue display is refreshed. Cancelling skips that last stage.
 */
#include "ui/patch/PatchWindows.h"

#include "document/QZDisplayConfig.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZDefinedValueEditor.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/HighlightedChannelsText.h"
#include "patch/QZChannelsSetup.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"

#include <QMenu>
#include <QMenuBar>

namespace tessaline {

QZPatchTableWindow *openPatchTable(QZShowWindowController &show)
{
    QWidget *owner = show.mainWindow();
    if (!owner)
        return nullptr;
    QZPatchTableWindow *window = nullptr;
    // Panes made by makePatchTablePane are of the same class, so isWindow() picks out a real
    // window, and the search stays with the main window's direct children.
    for (auto *candidate : owner->findChildren<QZPatchTableWindow *>(QString(), Qt::FindDirectChildrenOnly))
        if (candidate->isWindow())
            window = candidate;
    if (!window) {
        window = new QZPatchTableWindow(show, owner); // the main window owns it
        // Menus and placement belong to creation only; a table window found above is just brought
        // forward.
        QZShowMenuBar::addShowMenus(*window, show);
        placeNewWindow(*window, owner);
    }
    bringWindowToFront(*window);
    return window;
}

QZPatchTableWindow *makePatchTablePane(QZShowWindowController &show, QWidget *parent)
{
    return new QZPatchTableWindow(show, parent, {}); // owned by the parent
}

QZChannelSetupSheet *openChannelSetupSheet(QZShowWindowController &show, qint64 channel)
{
    QZCommandLineController *commandLine = show.commandLine();
    if (!commandLine || !show.mainWindow())
        return nullptr;
    // Shared because the accepted handler below keeps a copy: the editor has to outlive this
    // function and lasts as long as that connection.
    auto values = std::make_shared<QZDefinedValueEditor>(commandLine->editor());
    if (!values->setupChannelNumber(channel))
        return nullptr;
    // A patch fault found after the sheet's OK is put in front of the operator.
    values->setShowMessagesHandler([] {
        if (CTMessageWindowController *messages = CTMessageWindowController::sharedMessages())
            messages->showMessagesWindow();
    });
    // The highlight has to be set before the title is built and before OK, since both go by the
    // highlighted channels and not by the number passed in.
    const auto setup = show.document().channelsSetup();
    if (!setup->highlightForChannelAtNumber(channel))
        setup->setHighlightForChannelAtNumber(true, channel);
    auto controller = values->channelSetupSheetController();
    if (!controller)
        return nullptr;
    // Defined values show in the levels the display shows.
    controller->setLevelDisplayMode(show.document().currentDisplayConfig()->levelDisplayMode());
    auto *sheet = new QZChannelSetupSheet(std::move(controller), show.mainWindow()); // owned by the window
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setShowSubindices(show.document().subindexList());
    sheet->setShowTitle(show.document().settings().show());
    // The sheet changes every highlighted channel: its title says which.
    sheet->setWindowTitle(QStringLiteral("Set Up ") + highlightedChannelsText(*setup));
    QObject::connect(sheet, &QDialog::accepted, sheet, [values, sheet, &show] {
        values->setupHighlightedChannelsWithSetupController(sheet->controller());
        show.updateCueDisplay();
    });
    // open() returns at once, so the caller gets a sheet that is still being edited.
    sheet->open();
    return sheet;
}

void addPatchMenuItems(QMenuBar &bar, QZShowWindowController &show)
{
    QMenu *menu = bar.addMenu(QStringLiteral("&Patch"));
    QAction *table = menu->addAction(QStringLiteral("Patch Table"));
    table->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QObject::connect(table, &QAction::triggered, table, [&show] { openPatchTable(show); });
    QAction *setupAction = menu->addAction(QStringLiteral("Set Up Highlighted Channels…"));
    QObject::connect(setupAction, &QAction::triggered, setupAction, [&show] {
        // Zero or less means no channel is highlighted, and nothing opens.
        const qint64 first = show.document().channelsSetup()->numberOfFirstHighlightedChannel();
        if (first > 0)
            openChannelSetupSheet(show, first);
    });
    QObject::connect(menu, &QMenu::aboutToShow, setupAction, [&show, setupAction] {
        setupAction->setEnabled(show.document().channelsSetup()->numberOfFirstHighlightedChannel() > 0);
    });
}

} // namespace tessaline
