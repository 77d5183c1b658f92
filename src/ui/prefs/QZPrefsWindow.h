#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QMenu;
class QTableView;

namespace Ui {
class QZPrefsWindow;
}

namespace tessaline {

class QZCallbackTableModel;
class QZLiveKeyLearner;
class TessalineAppDelegate;

// The Preferences window: a list of pages on the left and, on each page, one
// control per preference key. Each control writes its key through the
// preferences controller, which pushes the change into the running services
// at once; numeric fields show their range and refuse other values (the key
// keeps its value and the field shows it again). The command-line page edits
// the shortcut characters. The window follows the preferences each time it
// is shown, after each of its own changes, and whenever a key it shows
// changes elsewhere (another window, a remote door, a reset or restore): the
// store's change notification names the key, and the controls showing it are
// refreshed on the next turn of the event loop, except a field the operator
// is typing in. A refusal shown under the pages goes when another page is
// chosen.
// Threads: main thread; the change notification may come on any thread and
// only queues the key to the main thread (a queued key that outlives the
// window does nothing).
class QZPrefsWindow : public QWidget
{
public:
    // The titles of the page list, in order.
    static const QStringList &pageTitles();

    explicit QZPrefsWindow(QWidget *parent = nullptr);
    ~QZPrefsWindow() override;

    // The one window of the process, made on first use.
    static QZPrefsWindow &sharedPreferences();
    static void releaseSharedPreferences();
    // "Preferences…" in the menu, opening the shared window.
    static void addMenuItem(QMenu &menu);

    void selectPage(int row);
    int currentPage() const;
    // Every control shows its key's stored value again.
    void refresh();
    // The interface menus are filled again from the host's addresses.
    void refreshNetworkHosts();

    // The control that edits a key (a page's field, box or menu), for tests and scripts.
    QWidget *controlForKey(const QString &key) const;
    QTableView *shortcutsTable() const { return m_shortcuts; }
    QZLiveKeyLearner &liveKeys() const { return *m_liveKeys; }
    QAbstractButton *buttonNamed(const QString &objectName) const;
    // The last refusal or note shown under the pages.
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Binding
    {
        QString key;
        QWidget *control;
        std::function<void()> refresh;
        // The stored keys the control shows, when not its key alone.
        QStringList shows = {};
        bool showsKey(const QString &changed) const
        {
            return shows.isEmpty() ? changed == key : shows.contains(changed);
        }
    };

    QFormLayout *addPage(const QString &title);
    void addCheck(QFormLayout *page, const QString &key, const QString &title, bool inverted = false);
    void addField(QFormLayout *page, const QString &key, const QString &title);
    // A menu of the Scripts menu's scripts, and None.
    void addScriptMenu(QFormLayout *page, const QString &key, const QString &title);
    void addMenu(QFormLayout *page, const QString &key, const QString &title, const QStringList &items,
                 const QList<QVariant> &values);
    void addInterfaceMenu(QFormLayout *page, const QString &key, const QString &title);
    void addColorWell(QFormLayout *page, const QString &key, const QString &title);
    void addConnectionMenu(QFormLayout *page);
    // An editable menu of the system's MIDI sources (with "All" first) or
    // destinations; a typed name is kept when the port is not there, and a
    // note under it says when the system lists none.
    void addMIDIPortMenu(QFormLayout *page, const QString &key, const QString &title, bool sources);
    QAbstractButton *addButton(QFormLayout *page, const QString &name, const QString &title, std::function<void()> action);
    // A button not yet placed, for a row of several.
    QAbstractButton *makeButton(const QString &name, const QString &title, std::function<void()> action);
    void buildPages();
    void buildShortcutsPage(QFormLayout *page);
    void write(const QString &key, const QVariant &value);
    void showStatus(const QString &text);
    // A stored key changed (a null key: maybe every key): its controls are
    // refreshed once the event loop turns.
    void follow(const QString &key);
    void followPendingChanges();

    std::unique_ptr<Ui::QZPrefsWindow> m_ui;
    std::vector<Binding> m_bindings;
    std::vector<std::pair<QString, QComboBox *>> m_interfaceMenus;
    QTableView *m_shortcuts = nullptr;
    QZCallbackTableModel *m_shortcutModel = nullptr;
    std::unique_ptr<QZLiveKeyLearner> m_liveKeys;
    bool m_refreshing = false;
    // Keys changed elsewhere and not yet shown.
    QSet<QString> m_pendingKeys;
    bool m_pendingAll = false;
    bool m_followScheduled = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tessaline
