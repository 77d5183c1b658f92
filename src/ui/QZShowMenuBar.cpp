/*
 * Gives a window its menu bar and keeps the bar's keys and edit items in step with the window's
 * own commands. Adding menus first looks for a bar that already has items and returns it
 * untouched; otherwise a bar is made and filled, the application's menus are added through one
 * shared installer, and last the keys the window itself answers are taken off the items. Edit
 * commands work differently: a window marks its actions with a title, and each opening of the Edit
 * menu looks them up again and points fixed items at them.
 */
#include "ui/QZShowMenuBar.h"

#include "app/QZDisplayModes.h"
#include "document/QZCueDocument.h"
#include "ui/QZMainMenu.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowMenuItems.h"
#include "ui/QZShowWindowController.h"
#include "ui/ValidatedMenuItems.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaline {

namespace {
constexpr char kBarName[] = "windowMenuBar";

// One installer shared by all windows, empty until setApplicationMenus is called. Bars filled
// before that call do not get the application's menus afterwards.
std::function<void(QMenuBar &)> &applicationMenus()
{
    static std::function<void(QMenuBar &)> install;
    return install;
}

// Finds the File menu or adds it, so Save and Close, which are added by separate methods, end up
// in the same menu.
QMenu *fileMenu(QMenuBar &bar)
{
    QMenu *file = QZMainMenu::menuTitled(bar, QStringLiteral("&File"));
    return file ? file : bar.addMenu(QStringLiteral("&File"));
}
} // namespace

void QZShowMenuBar::setApplicationMenus(std::function<void(QMenuBar &)> install)
{
    applicationMenus() = std::move(install);
}

void QZShowMenuBar::installApplicationMenus(QMenuBar &bar)
{
    if (applicationMenus())
        applicationMenus()(bar);
}

void QZShowMenuBar::addCloseItem(QMenuBar &bar, QWidget &window)
{
    QAction *closeAction = fileMenu(bar)->addAction(QStringLiteral("Close"));
    closeAction->setObjectName(QStringLiteral("closeWindowAction"));
    closeAction->setShortcut(QKeySequence::Close);
    // The window is the context of the connection, so the callback cannot run after the window is
    // gone.
    QObject::connect(closeAction, &QAction::triggered, &window, [&window] { window.close(); });
}

// The order of calls is the order of the menus: File, Edit, Live, Window, then the application's.
// Keys that the window also claims are not dealt with here but by addShowMenus, after this
// returns.
void QZShowMenuBar::fill(QMenuBar &bar, QWidget &window, QZShowWindowController &show)
{
    QMenu *file = fileMenu(bar);
    QAction *saveAction = file->addAction(QStringLiteral("Save"));
    saveAction->setObjectName(QStringLiteral("saveShowAction"));
    saveAction->setShortcut(QKeySequence::Save);
    QObject::connect(saveAction, &QAction::triggered, &window, [&show] { QZShowFileActions::save(show); });
    QAction *saveAsAction = file->addAction(QStringLiteral("Save As\u2026"));
    saveAsAction->setShortcut(QZShowFileActions::saveAsShortcut());
    QObject::connect(saveAsAction, &QAction::triggered, &window, [&show] { QZShowFileActions::saveAs(show); });
    file->addSeparator();
    addCloseItem(bar, window);
    QMenu *edit = bar.addMenu(QStringLiteral("&Edit"));
    QZShowMenuItems::addUndoItems(*edit, show);
    addWindowEditItems(*edit, window);
    QMenu *live = bar.addMenu(QStringLiteral("&Live"));
    QAction *liveMode = ValidatedMenuItems::addItem(*live, QStringLiteral("Live Mode"), [&show] {
        // The display modes may be absent, and the item then does nothing.
        if (QZDisplayModes *modes = show.displayModes())
            modes->toggleLiveMode();
    });
    liveMode->setObjectName(QStringLiteral("liveModeAction"));
    // The check mark is read from the document, not from clicks on the item, so it also follows
    // live mode switched from elsewhere.
    ValidatedMenuItems::setChecked(*live, *liveMode, [&show] { return show.document().liveMode(); });
    live->addSeparator();
    QZShowMenuItems::addLiveItems(*live, show);
    QZShowMenuItems::addWindowItems(*bar.addMenu(QStringLiteral("&Window")), show);
    installApplicationMenus(bar);
}

namespace {

constexpr char kEditMenuTitle[] = "tessalineEditMenuTitle";
constexpr char kEditRuleName[] = "tessalineEditRule";

// The rule that enables a window's edit command, held by the command.
class EditRule : public QObject
{
public:
    EditRule(QAction &action, std::function<bool()> rule) : QObject(&action), m_rule(std::move(rule))
    {
        // The class has no meta-object of its own, so this name is what tells the rule apart from
        // other children of the action.
        setObjectName(QLatin1String(kEditRuleName));
    }
    bool allows() const { return !m_rule || m_rule(); }

private:
    std::function<bool()> m_rule;
};

// A command without a rule is allowed; its enabled state alone then counts.
bool editRuleAllows(const QAction &action)
{
    const auto *rule = action.findChild<EditRule *>(QLatin1String(kEditRuleName), Qt::FindDirectChildrenOnly);
    return !rule || rule->allows();
}

} // namespace

void QZShowMenuBar::setEditMenuTitle(QAction &action, const QString &title, std::function<bool()> enabled)
{
    // The title is kept as a property on the action, and that is how addWindowEditItems recognises
    // it among all the actions of the window.
    action.setProperty(kEditMenuTitle, title);
    if (enabled)
        new EditRule(action, std::move(enabled)); // owned by the action
}

void QZShowMenuBar::addWindowEditItems(QMenu &edit, QWidget &window)
{
    // The items are made once and kept (a menu item never goes away under
    // whoever holds it); each opening of the menu points them at the
    // window's current command of their title and hides those it lacks.
    struct Item
    {
        QString title;
        QAction *item = nullptr;
        // Clears itself if the command is destroyed after the menu was opened, so a late click
        // finds null and does nothing.
        QPointer<QAction> command;
    };
    // Held jointly by the callbacks below, so the list lives as long as any of them is connected.
    auto items = std::make_shared<std::vector<Item>>();
    QAction *separator = edit.addSeparator();
    separator->setVisible(false);
    for (const QString &title : {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                 QStringLiteral("Delete")}) {
        QAction *item = edit.addAction(title);
        item->setVisible(false);
        // Callbacks keep a position, not a pointer, because push_back may move the entries while
        // the list grows. Cut is 0, Copy 1, Paste 2 and Delete 3.
        const std::size_t index = items->size();
        items->push_back({title, item, {}});
        QObject::connect(item, &QAction::triggered, &edit, [items, index] {
            if (QAction *command = (*items)[index].command)
                command->trigger();
        });
    }
    QObject::connect(&edit, &QMenu::aboutToShow, &edit, [items, separator, &window] {
        // One command a title: the action of the part of the window that has
        // the focus, else the first that has the title.
        const QWidget *focus = window.focusWidget();
        // An action belongs to the focus when its parent widget is the focused one or contains it.
        // An action whose parent is no widget never counts as focused.
        const auto focused = [focus](const QAction *action) {
            const auto *owner = qobject_cast<const QWidget *>(action->parent());
            return focus && owner && (owner == focus || owner->isAncestorOf(focus));
        };
        // Old matches are dropped first, so a title whose command has gone is hidden instead of
        // keeping its last target.
        for (Item &entry : *items)
            entry.command = nullptr;
        for (QAction *action : window.findChildren<QAction *>()) {
            // An action without the mark gives an empty title, which equals none of the four; the
            // menu's own items are passed over this way too.
            const QString title = action->property(kEditMenuTitle).toString();
            // With two tables that both offer Copy, the first one found is taken, and the second
            // replaces it only if the focus is in the second and not in the first.
            for (Item &entry : *items)
                if (entry.title == title && (!entry.command || (focused(action) && !focused(entry.command))))
                    entry.command = action;
        }
        bool any = false;
        for (Item &entry : *items) {
            // The key is the command's own, shown beside the title; the item
            // holds none, so the key stays where the window put it.
            const QString key = entry.command ? entry.command->shortcut().toString(QKeySequence::NativeText) : QString();
            // Qt shows the text after a tab in the shortcut column, so "Copy", a tab and "Ctrl+C"
            // looks like a normal key without the item answering it.
            entry.item->setText(key.isEmpty() ? entry.title : entry.title + QLatin1Char('\t') + key);
            entry.item->setVisible(entry.command != nullptr);
            // A table's Cut, Copy and Delete act on its selected rows: with
            // none selected there is nothing for them to do.
            const auto *table = entry.command ? qobject_cast<const QAbstractItemView *>(entry.command->parent()) : nullptr;
            // Paste brings its own rows, so it stays available in a table with nothing selected.
            const bool needsRows = entry.title != QStringLiteral("Paste");
            // A window's own command greys itself when it has nothing to act on.
            entry.item->setEnabled(entry.command && entry.command->isEnabled() && editRuleAllows(*entry.command)
                                   && (!table || !needsRows
                                       || (table->selectionModel() && table->selectionModel()->hasSelection())));
            any = any || entry.command;
        }
        // The separator is shown only when at least one item follows it.
        separator->setVisible(any);
    });
}

// A main window always yields a bar, since Qt makes one on request, so callers also test whether
// it has items. For other windows null means none was made yet.
QMenuBar *QZShowMenuBar::madeBar(QWidget &window)
{
    if (auto *main = qobject_cast<QMainWindow *>(&window))
        return main->menuBar();
    return window.findChild<QMenuBar *>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly);
}

QMenuBar &QZShowMenuBar::newBar(QWidget &window)
{
    if (auto *main = qobject_cast<QMainWindow *>(&window))
        return *main->menuBar();
    auto *bar = new QMenuBar(&window);
    bar->setObjectName(QLatin1String(kBarName));
    // The layout keeps room for the bar above its content, so set the window's layout before
    // asking for menus.
    if (window.layout())
        window.layout()->setMenuBar(bar);
    return *bar;
}

void QZShowMenuBar::leaveKeysToTheWindow(QMenuBar &bar, const QWidget &window)
{
    // A key that two actions of one window answer would run neither.
    QList<QKeySequence> own;
    // Only actions added to the window itself count here, not those of its child widgets.
    for (const QAction *action : window.actions())
        own += action->shortcuts();
    if (own.isEmpty())
        return;
    for (QAction *item : bar.findChildren<QAction *>()) {
        QList<QKeySequence> keys = item->shortcuts();
        // Only the shared keys are removed. If the window answers Ctrl+Z, the Undo item loses that
        // key but can still be clicked, and an item with a second key keeps the second.
        if (keys.removeIf([&own](const QKeySequence &key) { return own.contains(key); }) > 0)
            item->setShortcuts(keys);
    }
}

QMenuBar &QZShowMenuBar::addShowMenus(QWidget &window, QZShowWindowController &show)
{
    // A bar that has items is returned as it is, so repeated calls do not double the menus. It
    // also means that whichever kind of menus was added first stays.
    if (QMenuBar *bar = madeBar(window); bar && !bar->actions().isEmpty())
        return *bar;
    QMenuBar &bar = newBar(window);
    fill(bar, window, show);
    // Has to come after filling, because it changes only the items that exist at that moment.
    leaveKeysToTheWindow(bar, window);
    return bar;
}

QMenuBar &QZShowMenuBar::addApplicationMenus(QWidget &window)
{
    if (QMenuBar *bar = madeBar(window); bar && !bar->actions().isEmpty())
        return *bar;
    QMenuBar &bar = newBar(window);
    // Close goes in first, so the File menu already exists when the application's installer runs.
    addCloseItem(bar, window);
    installApplicationMenus(bar);
    leaveKeysToTheWindow(bar, window);
    return bar;
}

} // namespace tessaline
