/*
 * Connects a show window's channel display and menu bar to the display options sheet, the channel
 * setup sheet and the show's actions. The handlers hold the show by reference, so it must outlive
 * the view's use of them and the menu item.
 */
#include "ui/display/DisplayOptionsWindows.h"

#include "app/QZShowRemoteControl.h"
#include "app/display/QZChannelDisplayArea.h"
#include "app/scripting/QZShowScripting.h"
#include "cues/QZCueAction.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/display/QZDisplayOptionsSheet.h"
#include "ui/patch/PatchWindows.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace tessaline {

QZChannelDisplayArea channelDisplayArea(QZCueView *view)
{
    if (!view)
        return {};
    // Inside a scroll area the view's parent is the viewport, whose size is the part on screen;
    // the view itself may be larger.
    const QWidget *visible = view->parentWidget() ? view->parentWidget() : view;
    return QZChannelDisplayArea(view, QSizeF(visible->size()));
}

QZDisplayOptionsSheet *openDisplayOptionsSheet(QZShowWindowController &show)
{
    if (!show.mainWindow())
        return nullptr;
    auto *sheet = new QZDisplayOptionsSheet(show.document(), show.mainWindow()); // owned by the window
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setChannelDisplay(show.cueView());
    sheet->open();
    return sheet;
}

void installDisplayWindows(QMenuBar &bar, QZShowWindowController &show)
{
    if (QZCueView *view = show.cueView()) {
        view->setSetupChannelHandler([&show](qint64 channel) { openChannelSetupSheet(show, channel); });
        // The result tells the view whether the command was taken. The remote control is looked up
        // at each command, so one that appears later still works.
        view->setAnnotationCommandHandler([&show](const QString &command) {
            QZShowRemoteControl *remote = show.remoteControl();
            if (!remote)
                return false;
            if (command.startsWith(QLatin1String("osc:"))) {
                // Only the text after the prefix goes on: "osc:/go" is executed as "/go". EFX and
                // SEQ commands below keep theirs.
                remote->remote().cueActions().executeOSCActionParameterString(command.mid(4));
                return true;
            }
            if (command.startsWith(QLatin1String("EFX")) || command.startsWith(QLatin1String("SEQ"))) {
                remote->remote().cueActions().executeCueAction(QZCueAction(command));
                return true;
            }
            return false;
        });
        // Done once, so the remote control must exist by now for scripts to get the area. The
        // QPointer turns null when the view is deleted, which then gives an empty area.
        if (QZShowRemoteControl *remote = show.remoteControl())
            remote->scripting().setChannelDisplayArea(
                [view = QPointer<QZCueView>(view)] { return channelDisplayArea(view.data()); });
    }

    QMenu *display = nullptr;
    // text() returns a copy, so removing the mnemonic mark ("&Display" to "Display") leaves the
    // menu's own title alone.
    for (QAction *action : bar.actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == QLatin1String("Display"))
            display = action->menu();
    if (!display)
        display = bar.addMenu(QStringLiteral("&Display"));
    display->addSeparator();
    QAction *item = display->addAction(QStringLiteral("Display Options…"));
    QObject::connect(item, &QAction::triggered, item, [&show] { openDisplayOptionsSheet(show); });
}

} // namespace tessaline
