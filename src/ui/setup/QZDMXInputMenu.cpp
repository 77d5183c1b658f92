/*
 * Adds a checkable menu entry that asks the show's remote control to switch the reading of DMX
 * input. The remote control is looked up on each trigger and each time the menu opens, and the
 * entry is disabled while there is none.
 */
#include "ui/setup/QZDMXInputMenu.h"

#include "app/QZShowRemoteControl.h"
#include "ui/QZShowWindowController.h"

#include <QAction>
#include <QMenu>

namespace tessaline {

void QZDMXInputMenu::addMenuItem(QMenu &menu, QZShowWindowController &show)
{
    QAction *item = menu.addAction(QStringLiteral("Read DMX Input"));
    item->setObjectName(QStringLiteral("importDMXData"));
    item->setCheckable(true);
    QObject::connect(item, &QAction::triggered, item, [&show, item] {
        if (QZShowRemoteControl *remote = show.remoteControl()) {
            remote->dmxInput().importDMXData();
            // Refused (no such input): the mark says so at once.
            item->setChecked(remote->dmxInput().readingDMX());
        }
    });
    // The item is the context object, so this connection ends with it.
    QObject::connect(&menu, &QMenu::aboutToShow, item, [&show, item] {
        QZShowRemoteControl *remote = show.remoteControl();
        item->setEnabled(remote != nullptr);
        item->setChecked(remote && remote->dmxInput().readingDMX());
    });
}

} // namespace tessaline
