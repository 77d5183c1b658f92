#include "ui/display/DisplayOptionsWindows.h"

#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/display/QZDisplayOptionsSheet.h"

#include <QMenu>
#include <QMenuBar>

namespace tessaline {

QZDisplayOptionsSheet *openDisplayOptionsSheet(QZShowWindowController &show)
{
    if (!show.mainWindow())
        return nullptr;
    auto *sheet = new QZDisplayOptionsSheet(show.document(), show.mainWindow()); // owned by the window
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void addDisplayOptionsMenuItem(QMenuBar &bar, QZShowWindowController &show)
{
    QMenu *display = nullptr;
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
