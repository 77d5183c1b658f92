/*
 * Ties menu items to callbacks that are asked again each time the menu is about to show, so
 * enabled state, check mark and title come from the program's state at that moment. The
 * connections use the item as context and end with it.
 */
#include "ui/ValidatedMenuItems.h"

#include <QAction>
#include <QMenu>

namespace tessaline::ValidatedMenuItems {

QAction *addItem(QMenu &menu, const QString &title, std::function<void()> perform, std::function<bool()> enabled,
                 const QList<QKeySequence> &keys)
{
    QAction *item = menu.addAction(title);
    if (!keys.isEmpty())
        item->setShortcuts(keys);
    // The rule is copied here, not moved, because the menu connections below capture it too.
    QObject::connect(item, &QAction::triggered, item, [perform = std::move(perform), enabled] {
        if (!enabled || enabled())
            perform();
    });
    if (enabled) {
        QObject::connect(&menu, &QMenu::aboutToShow, item, [item, enabled] { item->setEnabled(enabled()); });
        QObject::connect(&menu, &QMenu::aboutToHide, item, [item] { item->setEnabled(true); });
    }
    return item;
}

void setChecked(QMenu &menu, QAction &item, std::function<bool()> checked)
{
    item.setCheckable(true);
    // QAction::setChecked() emits toggled(), not triggered(), so showing the state does not run
    // the operation.
    QObject::connect(&menu, &QMenu::aboutToShow, &item,
                     [action = &item, checked = std::move(checked)] { action->setChecked(checked()); });
}

void setTitle(QMenu &menu, QAction &item, std::function<QString()> title)
{
    QObject::connect(&menu, &QMenu::aboutToShow, &item,
                     [action = &item, title = std::move(title)] { action->setText(title()); });
}

} // namespace tessaline::ValidatedMenuItems
