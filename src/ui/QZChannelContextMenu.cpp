/*
 * Builds the menu shown for a channel of the cue view. install hooks the view's channel menu and
 * Tab handlers to the show window; popUp then assembles defined values, channel setup, edit
 * actions and the command line item. The menu opens without blocking, so its items act later,
 * through captured references to the show window, which must outlive them.
 */
#include "ui/QZChannelContextMenu.h"

#include "commandline/QZCommandLineController.h"
#include "commandline/QZDefinedValueEditor.h"
#include "commandline/QZEditActions.h"
#include "document/QZCueDocument.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/CTKeyControlView.h"
#include "ui/patch/PatchWindows.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace tessaline {

namespace {

using Action = QZEditActions::Action;

// The values of one parameter; a value chosen goes to every highlighted
// channel (the parent title names the parameter while intensity is shown).
void addValues(QMenu &menu, QZShowWindowController &show, const std::shared_ptr<QZDefinedValueEditor> &values,
               qint64 channel, const QZDefinedValueMenu &entries)
{
    // Each item shares ownership of the editor, which keeps it alive after popUp has returned and
    // until the menu's items are gone. The value and title are copied for the same reason.
    for (const QString &value : entries.items) {
        QAction *item = menu.addAction(value);
        QObject::connect(item, &QAction::triggered, item, [&show, values, channel, value, title = entries.title] {
            values->definedValueSelectedForChannelParentTitle(value, channel, title);
            show.updateDisplay();
        });
    }
}

void addDefinedValues(QMenu &menu, QZShowWindowController &show, QZCommandLineController &commandLine, qint64 channel)
{
    auto values = std::make_shared<QZDefinedValueEditor>(commandLine.editor());
    const std::optional<QZDefinedValueMenu> entries = values->definedValueMenuForChannelAtNumber(channel);
    // Without values or submenus nothing is added, not even the separator, so the menu goes
    // straight on to the setup item.
    if (!entries || (entries->items.isEmpty() && entries->submenus.isEmpty()))
        return;
    addValues(menu, show, values, channel, *entries);
    // A submenu's values carry that submenu's own title as the parent title, not the one of the
    // top level.
    for (const QZDefinedValueMenu &submenu : entries->submenus)
        addValues(*menu.addMenu(submenu.title), show, values, channel, submenu);
    menu.addSeparator();
}

void addEditItem(QMenu &menu, QZShowWindowController &show, Action action, const QString &title)
{
    QAction *item = menu.addAction(title);
    // The state is taken once, while the menu is built; it does not follow changes made while the
    // menu is open.
    item->setEnabled(show.editActionEnabled(action));
    QObject::connect(item, &QAction::triggered, item, [&show, action, title] { show.performEditAction(action, title); });
}

} // namespace

void QZChannelContextMenu::install(QZShowWindowController &show)
{
    QZCueView *view = show.cueView();
    if (!view)
        return;
    view->setChannelMenuHandler([&show, view](qint64 channel, const QPoint &at) { popUp(show, channel, at, view); });
    // Tab moves the focus from the cue view to the key control of the live pane. With no playback
    // panes or no live controls the handler does nothing.
    view->setTabHandler([&show] {
        if (QZPlaybackPanes *panes = show.playbackPanes())
            if (QZLiveControlsPane *live = panes->liveControls())
                live->keyControl()->setFocus(Qt::TabFocusReason);
    });
}

QMenu *QZChannelContextMenu::popUp(QZShowWindowController &show, qint64 channel, const QPoint &at, QWidget *parent)
{
    QZCommandLineController *commandLine = show.commandLine();
    // Without a command line there is no editor for the defined values, so no menu is made and the
    // caller gets null.
    if (!commandLine)
        return nullptr;
    QZCueDocument &doc = show.document();
    auto *menu = new QMenu(parent); // deleted once closed
    menu->setObjectName(QStringLiteral("channelContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSection(QStringLiteral("Channel %1").arg(channel));
    addDefinedValues(*menu, show, *commandLine, channel);

    QAction *setup = menu->addAction(QStringLiteral("Set Up Channel…"));
    // A locked patch leaves the item visible but greyed.
    setup->setEnabled(!doc.patchIsLocked());
    QObject::connect(setup, &QAction::triggered, setup, [&show, channel] { openChannelSetupSheet(show, channel); });
    menu->addSeparator();

    // The noun follows what the document displays: mode 1 gives "Cut Group", mode 2 "Cut Sub", and
    // other modes "Cut Cue". The actions themselves are the same in each mode.
    const QString kind = doc.displayMode() == 1 ? QStringLiteral("Group")
                         : doc.displayMode() == 2 ? QStringLiteral("Sub")
                                                  : QStringLiteral("Cue");
    addEditItem(*menu, show, Action::CutCue, QStringLiteral("Cut %1").arg(kind));
    addEditItem(*menu, show, Action::CopyCue, QStringLiteral("Copy %1").arg(kind));
    addEditItem(*menu, show, Action::PasteCues, QStringLiteral("Paste"));
    addEditItem(*menu, show, Action::PasteCuesMergingAllParameters, QStringLiteral("Paste Merging"));
    addEditItem(*menu, show, Action::PasteCuesMerging, QStringLiteral("Paste Merging Intensity"));
    addEditItem(*menu, show, Action::DeleteCue, QStringLiteral("Delete %1").arg(kind));
    menu->addSeparator();

    QAction *clear = menu->addAction(QStringLiteral("Clear Command Line"));
    QObject::connect(clear, &QAction::triggered, clear, [&show] {
        // The command line is asked for again instead of captured, as it may have gone by the time
        // the item is chosen; the display is refreshed either way.
        if (QZCommandLineController *line = show.commandLine())
            line->clearCommandLine();
        show.updateCueDisplay();
    });
    // popup returns at once, so the caller gets a menu that is still open and that deletes itself
    // on closing; the pointer must not be kept beyond that.
    menu->popup(at);
    return menu;
}

} // namespace tessaline
