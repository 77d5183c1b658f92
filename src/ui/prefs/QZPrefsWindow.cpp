/*
 * Builds the pages of the preferences window and ties their controls to preference keys. An add
 * method such as addCheck() makes a control, connects its edits to write() and appends a Binding
 * whose closure shows the stored value. write() hands the value to QZPrefsController and then
 * refreshes, so the controls show what is stored, not what was typed. Changes from elsewhere
 * arrive as notifications, are gathered by follow() and shown by followPendingChanges(). While
 * m_refreshing is set, write() ignores the signals that filling the controls sets off.
 * buildPages() must come before the first refresh, as it makes the bindings.
 */
#include "ui/prefs/QZPrefsWindow.h"

#include "ui/ApplicationOwned.h"
#include "ui_QZPrefsWindow.h"

#include "app/QZDMXOutputSwitches.h"
#include "app/QZPrefsController.h"
#include "app/TessalineAppDelegate.h"
#include "app/scripting/QZScriptManager.h"
#include "commandline/QZCommandLineController.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXUSBInterface.h"
#include "document/QZDisplayConfig.h"
#include "foundation/AlertPresenter.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIPortDirectory.h"
#include "ui/FormPages.h"
#include "ui/prefs/QZDMXPagesSheet.h"
#include "ui/prefs/QZLiveKeyLearner.h"
#include "ui/setup/QZArtNetPortAddressWindow.h"
#include "app/tables/QZCallbackTableModel.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"

#include <QCheckBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// Characters of a device path the USB connection box shows at least.
constexpr int kConnectionPathCharacters = 34;

CTUserDefaults &prefs()
{
    return CTUserDefaults::standardUserDefaults();
}

// The holder is made at its first use. releaseSharedPreferences() empties it, and a later
// sharedPreferences() would fill it again.
ApplicationOwned<QZPrefsWindow> &sharedWindow()
{
    static ApplicationOwned<QZPrefsWindow> window;
    return window;
}

// Used both beside a field and in the note on a refused number, so the two name the same limits.
QString rangeText(const QZPrefsController::Range &range)
{
    return QStringLiteral("%1 – %2").arg(range.minimum).arg(range.maximum);
}

// The text a field shows for its key's stored value.
QString fieldText(const QString &key)
{
    // Net, sub-net and universe are parts of one stored number, so these three fields are taken
    // out of it instead of being read under their own keys.
    const int pa = int(prefs().integerForKey(QStringLiteral("dmxin_artportaddress")));
    if (key == QLatin1String("dmxin_art_net"))
        return QString::number(QZDMXEthernetConfig::portAddress2NetSw(pa));
    if (key == QLatin1String("dmxin_art_subnet"))
        return QString::number(QZDMXEthernetConfig::portAddress2SubSw(pa));
    if (key == QLatin1String("dmxin_art_universe"))
        return QString::number(QZDMXEthernetConfig::portAddress2Univ(pa));
    // Stored as a float but shown as a whole percentage: 24.6 reads 25.
    if (key == QLatin1String("unselected_dim_level"))
        return QString::number(std::lround(prefs().floatForKey(key)));
    const QVariant value = prefs().objectForKey(key);
    if (key == QLatin1String("osc_port"))
        return QString::asprintf("%i", int(prefs().integerForKey(key)));
    // A stored float shows as its shortest text ("5", "0.025"), not "%f",
    // nor the digits of its binary form ("0.0250000003725"): preferences
    // are floats, good for seven significant digits.
    const QString text = CTUserDefaults::stringFromVariant(value);
    bool number = false;
    const double d = text.toDouble(&number);
    // Both tests are needed. "1.2.3" has points but is no number, so it stays as it is; "12345678"
    // is a number, but seven digits would turn it into 1.234568e+07, so without a point or
    // exponent it is left alone.
    if (number && (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive)))
        return QString::number(d, 'g', 7);
    return text;
}

} // namespace

// buildPages() takes these titles by position, so their order is the order of the pages. A title
// put in the middle moves the indices of those after it, there as well as here.
const QStringList &QZPrefsWindow::pageTitles()
{
    static const QStringList titles = {
        QStringLiteral("General"),  QStringLiteral("Interface"), QStringLiteral("Command Line"),
        QStringLiteral("Colors"),   QStringLiteral("Addresses"), QStringLiteral("DMX Info"),
        QStringLiteral("DMX Out"),  QStringLiteral("DMX In"),    QStringLiteral("MIDI In"),
        QStringLiteral("MIDI Out"), QStringLiteral("OSC In"),    QStringLiteral("OSC Out"),
        QStringLiteral("Network"),  QStringLiteral("Script"),    QStringLiteral("Live"),
    };
    return titles;
}

QZPrefsWindow::QZPrefsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::QZPrefsWindow>())
{
    m_ui->setupUi(this);
    buildPages();
    // The list's row is used directly as the index in the stack, which relies on addPage() filling
    // both in the same order.
    connect(m_ui->tabList, &QListWidget::currentRowChanged, m_ui->pages, &QStackedWidget::setCurrentIndex);
    // A refusal or note belongs to the page it was said on.
    connect(m_ui->tabList, &QListWidget::currentRowChanged, this, [this] { showStatus(QString()); });
    connect(m_ui->resetButton, &QPushButton::clicked, this, [this] {
        // On false nothing is touched. After a reset the command line's shortcuts are set up from
        // the defaults before refresh(), because the shortcut table reads them from the command
        // line controller and would otherwise show the old ones.
        if (QZPrefsController::resetPreferences()) {
            QZCommandLineController::setupShortcutsFromDefaults();
            refresh();
        }
    });
    connect(m_ui->backupButton, &QPushButton::clicked, this, [] { QZPrefsController::backupPreferences(); });
    connect(m_ui->restoreButton, &QPushButton::clicked, this, [this] {
        if (QZPrefsController::restorePreferences()) {
            QZCommandLineController::setupShortcutsFromDefaults();
            refresh();
        }
    });
    // The interface menus follow the host's addresses.
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(NetworkIPv4ConfigurationChangedNotification),
                                                      nullptr, [this](const CTNotification &) { refreshNetworkHosts(); });
    // The pages follow the keys they show, whoever changes them.
    std::weak_ptr<int> alive = m_alive;
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(CTUserDefaultsDidChangeNotification), &prefs(), [this, alive](const CTNotification &n) {
            // A change written while the program ends has no window to show it in.
            if (!QCoreApplication::instance())
                return;
            // A notice without a key gives a null string, which follow() takes as a change of
            // everything.
            const QVariant named = n.userInfo.value(QLatin1String(CTUserDefaultsChangedKey));
            const QString key = named.isValid() ? named.toString() : QString();
            // The posted work can run after this window is gone, so it carries a weak pointer to
            // m_alive, which goes with the window. Once lock() gives null, the captured this is no
            // longer used.
            postToMainThread([this, alive, key] {
                if (alive.lock())
                    follow(key);
            });
        });
    selectPage(0);
    // The interface menus are filled before refresh(), whose bindings can only choose among
    // entries that are already there.
    refreshNetworkHosts();
    refresh();
}

QZPrefsWindow::~QZPrefsWindow()
{
    // Also ends the observer that buildPages() registers for the Art-Net nodes button. The USB
    // connection note registers under its own address and is removed when the label is destroyed.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // The controls go after this object: a field losing its focus on the way
    // out must not call back into a window that is no longer one.
    for (QObject *control : findChildren<QObject *>())
        QObject::disconnect(control, nullptr, this, nullptr);
}

QZPrefsWindow &QZPrefsWindow::sharedPreferences()
{
    if (!sharedWindow()) {
        sharedWindow() = std::make_unique<QZPrefsWindow>();
        QZShowMenuBar::addApplicationMenus(*sharedWindow());
        // Beside the window it is asked from, never in a screen corner.
        placeNewWindow(*sharedWindow(), QApplication::activeWindow());
        // A window must go before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedWindow().get(), [] {
            // The window is the context of this connection, so a window released earlier takes the
            // connection with it, and one made later gets its own.
            QZArtNetPortAddressWindow::releaseArtNetNodes();
            releaseSharedPreferences();
        });
    }
    return *sharedWindow();
}

void QZPrefsWindow::releaseSharedPreferences()
{
    sharedWindow().reset();
}

void QZPrefsWindow::addMenuItem(QMenu &menu)
{
    QAction *item = menu.addAction(QStringLiteral("Preferences…"));
    item->setShortcut(QKeySequence::Preferences);
    // On macOS this role moves the item into the application menu.
    item->setMenuRole(QAction::PreferencesRole);
    // Adding the item does not make the window; it is asked for when the item is triggered.
    QObject::connect(item, &QAction::triggered, item, [] {
        QZPrefsWindow &window = sharedPreferences();
        bringWindowToFront(window);
    });
}

void QZPrefsWindow::showEvent(QShowEvent *event)
{
    // followPendingChanges() drops what it gathered while the window is hidden, so everything is
    // read again here before the window appears.
    refreshNetworkHosts();
    refresh();
    QWidget::showEvent(event);
}

void QZPrefsWindow::selectPage(int row)
{
    m_ui->tabList->setCurrentRow(row);
}

int QZPrefsWindow::currentPage() const
{
    return m_ui->pages->currentIndex();
}

QString QZPrefsWindow::statusText() const
{
    return m_ui->status->text();
}

void QZPrefsWindow::showStatus(const QString &text)
{
    m_ui->status->setText(text);
}

// The first match counts. The key oscmidi_always_live has a check on both the MIDI In and the OSC
// In page, and this gives the one on MIDI In, whose page is built first. A key without a control
// gives null.
QWidget *QZPrefsWindow::controlForKey(const QString &key) const
{
    // Bindings without a control only follow the key (rows shown, a button greyed).
    for (const Binding &b : m_bindings)
        if (b.key == key && b.control)
            return b.control;
    return nullptr;
}

// Finds checks too, since addCheck() names a box after its key. Null when no button has the name.
QAbstractButton *QZPrefsWindow::buttonNamed(const QString &objectName) const
{
    return findChild<QAbstractButton *>(objectName);
}

// Filling a control can make it emit its change signal, as setChecked() does with toggled; with
// m_refreshing set, write() returns at once and showing a value does not store it. Afterwards the
// former state is put back instead of false, so that a refresh inside another does not lower the
// guard too early.
void QZPrefsWindow::refresh()
{
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    for (const Binding &b : m_bindings)
        if (b.refresh)
            b.refresh();
    m_refreshing = wasRefreshing;
}

// Gathers a burst of changes into one pass. The first call starts a timer of zero length and later
// ones only add their key, so ten keys changed before the event loop comes round are shown
// together. A null key marks all bindings as due.
void QZPrefsWindow::follow(const QString &key)
{
    if (key.isNull())
        m_pendingAll = true;
    else
        m_pendingKeys.insert(key);
    if (std::exchange(m_followScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] { followPendingChanges(); });
}

void QZPrefsWindow::followPendingChanges()
{
    // The flag and the gathered keys are taken out before a binding runs, so a change reported
    // during the pass is gathered for a new one instead of being lost.
    m_followScheduled = false;
    const QSet<QString> keys = std::exchange(m_pendingKeys, {});
    const bool all = std::exchange(m_pendingAll, false);
    // A hidden window shows the stored values again when it is shown.
    if (!isVisible())
        return;
    // What the operator is typing is theirs until the edit ends.
    const auto beingTyped = [](QWidget *control) {
        // An editable menu is typed into through its line edit; a menu that is not editable has
        // none and gives null. A binding without a control passes null, which both casts accept,
        // so it is never held back.
        auto *field = qobject_cast<QLineEdit *>(control);
        if (auto *menu = qobject_cast<QComboBox *>(control))
            field = menu->lineEdit();
        // Focus alone does not hold a field back: setText() clears the modified mark and typing
        // sets it, so a field that was merely clicked still follows a change.
        return field && field->hasFocus() && field->isModified();
    };
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    for (const Binding &b : m_bindings) {
        if (!b.refresh || beingTyped(b.control))
            continue;
        if (all || std::any_of(keys.cbegin(), keys.cend(), [&b](const QString &k) { return b.showsKey(k); }))
            b.refresh();
    }
    m_refreshing = wasRefreshing;
}

// Carries a control's edit into the preferences. A refused value of a key with a range is
// explained in the status line, a stored one clears that line, and other refusals leave it as it
// was. Calls that come while the controls are being filled end at once.
void QZPrefsWindow::write(const QString &key, const QVariant &value)
{
    if (m_refreshing)
        return;
    if (!QZPrefsController::setPreferenceForKey(value, key)) {
        // A refused number says what the field takes; a declined question needs no note.
        if (const auto range = QZPrefsController::rangeForKey(key))
            showStatus(QStringLiteral("\"%1\" is not accepted here: enter a number from %2.")
                           .arg(value.toString(), rangeText(*range)));
    } else {
        showStatus(QString());
    }
    // Shows what is stored now (a refused value goes back, a clamped one shows its limit).
    refresh();
}

// ---------------------------------------------------------------- building the pages

QFormLayout *QZPrefsWindow::addPage(const QString &title)
{
    return FormPages::addPage(*m_ui->tabList, *m_ui->pages, title);
}

// With inverted the box shows the opposite of its key. A stored true gives true != true, so the
// box is off; ticking it calls write() with true != true and stores false. The same comparison
// serves both directions, and without inversion it passes the value through.
void QZPrefsWindow::addCheck(QFormLayout *page, const QString &key, const QString &title, bool inverted)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(key);
    page->addRow(box);
    connect(box, &QCheckBox::toggled, this, [this, key, inverted](bool on) { write(key, on != inverted); });
    m_bindings.push_back({key, box, [box, key, inverted] { box->setChecked(prefs().boolForKey(key) != inverted); }});
}

void QZPrefsWindow::addField(QFormLayout *page, const QString &key, const QString &title)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    QWidget *row = field;
    // A key with a range shows its limits beside the field. Field and label then share a widget of
    // their own, and it is this row, not the field, that goes on the page; the binding still holds
    // the field.
    if (const auto range = QZPrefsController::rangeForKey(key)) {
        row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        field->setMaximumWidth(110);
        layout->addWidget(field);
        layout->addWidget(new QLabel(QStringLiteral("(%1)").arg(rangeText(*range))));
        layout->addStretch();
    }
    page->addRow(title, row);
    // editingFinished also comes when the field merely loses the focus. The text is compared with
    // what fieldText() would show, not with the stored value, so leaving a field that shows 25 for
    // a stored 24.6 does not replace 24.6 by 25.
    connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
        if (field->text() != fieldText(key))
            write(key, field->text());
    });
    // The three parts of the Art-Net input address show one stored key.
    QStringList shows;
    if (key.startsWith(QLatin1String("dmxin_art_")))
        shows << QStringLiteral("dmxin_artportaddress");
    m_bindings.push_back({key, field, [field, key] { field->setText(fieldText(key)); }, shows});
}

void QZPrefsWindow::addMenu(QFormLayout *page, const QString &key, const QString &title, const QStringList &items,
                            const QList<QVariant> &values)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    // Titles and values are paired by position. value(i) gives an invalid variant past the end of
    // the list, so both lists need the same length.
    for (qsizetype i = 0; i < items.size(); ++i)
        menu->addItem(items[i], values.value(i));
    page->addRow(title, menu);
    // activated comes with the operator's choice and not with setCurrentIndex(), so filling or
    // refreshing the menu does not write.
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) { write(key, menu->itemData(index)); });
    m_bindings.push_back({key, menu, [menu, key] {
                              const QVariant stored = prefs().objectForKey(key);
                              // Looks for the item whose value is the stored one. When none fits,
                              // the loop runs out and the menu keeps the item it showed before.
                              for (int i = 0; i < menu->count(); ++i) {
                                  const QVariant v = menu->itemData(i);
                                  // On/off menus compare as booleans, whatever form the stored
                                  // value has. Others compare as text, so a stored number and an
                                  // item's int agree when both read "16".
                                  const bool same = v.typeId() == QMetaType::Bool
                                                        ? CTUserDefaults::boolFromVariant(stored) == v.toBool()
                                                        : CTUserDefaults::stringFromVariant(stored) == v.toString();
                                  if (same) {
                                      menu->setCurrentIndex(i);
                                      return;
                                  }
                              }
                          }});
}

void QZPrefsWindow::addScriptMenu(QFormLayout *page, const QString &key, const QString &title)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    page->addRow(title, menu);
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) { write(key, menu->itemData(index)); });
    // The scripts of the Scripts menu, refilled each time the window shows
    // them (scripts come and go in their folders). A stored title that no
    // script has any longer shows as missing rather than as another choice.
    m_bindings.push_back({key, menu, [menu, key] {
                              const QString stored = prefs().stringForKey(key);
                              menu->clear();
                              menu->addItem(QStringLiteral("None"), QString());
                              // Without a script manager the list holds just the first entry and,
                              // if need be, the missing title added below.
                              if (const QZScriptManager *scripts = QZScriptManager::sharedScriptManager())
                                  for (const QString &script : scripts->scripts().keys())
                                      menu->addItem(script, script);
                              int shown = menu->findData(stored);
                              // findData() gives -1 for a title that is not listed. The added
                              // entry carries the plain stored title as its data, so choosing it
                              // writes the same value again and not the text with "(missing)".
                              if (shown < 0) {
                                  menu->addItem(QStringLiteral("%1 (missing)").arg(stored), stored);
                                  shown = menu->count() - 1;
                              }
                              menu->setCurrentIndex(shown);
                          }});
}

// The menu is made empty and entered in two lists: m_interfaceMenus, from which
// refreshNetworkHosts() fills it, and m_bindings, which only choose among the entries present. A
// stored address that is not offered leaves the choice as refreshNetworkHosts() made it.
void QZPrefsWindow::addInterfaceMenu(QFormLayout *page, const QString &key, const QString &title)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    page->addRow(title, menu);
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) { write(key, menu->itemData(index)); });
    m_interfaceMenus.emplace_back(key, menu);
    m_bindings.push_back({key, menu, [menu, key] {
                              const int i = menu->findData(prefs().stringForKey(key));
                              if (i >= 0)
                                  menu->setCurrentIndex(i);
                          }});
}

void QZPrefsWindow::refreshNetworkHosts()
{
    const auto choices = QZPrefsController::networkInterfaceChoices();
    // Clearing and filling the menus must not reach write(), so the same guard is raised here as
    // in refresh(), and its former state is put back at the end.
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    for (const auto &[key, menu] : m_interfaceMenus) {
        menu->clear();
        // Comes first in every interface menu, so the host's own interfaces begin at index 1. The
        // index from selectInterfaceForKey() is applied to this order.
        menu->addItem(QStringLiteral("Any Interface"), QStringLiteral("0.0.0.0"));
        for (const auto &choice : choices)
            menu->addItem(choice.name.isEmpty() ? choice.address
                                                : QStringLiteral("%1 — %2").arg(choice.name, choice.address),
                          choice.address);
        menu->setCurrentIndex(QZPrefsController::selectInterfaceForKey(key, choices));
    }
    m_refreshing = wasRefreshing;
}

// The setting can be changed in two ways, each with its own signal: choosing an item stores the
// value behind its title, and finishing the text in the field stores the text itself as a path.
void QZPrefsWindow::addConnectionMenu(QFormLayout *page)
{
    const QString key = QStringLiteral("dmx_connection");
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    // A widget the search does not find (a link of the operator's, a serial
    // adapter of another name) is chosen by typing its path.
    menu->setEditable(true);
    // Without this, pressing Enter would add the typed path to the menu as an item that has no
    // value behind it.
    menu->setInsertPolicy(QComboBox::NoInsert);
    menu->lineEdit()->setPlaceholderText(QStringLiteral("Type a device path"));
    // Wide enough to read a typed path such as /dev/serial/by-id/usb-….
    menu->setMinimumContentsLength(kConnectionPathCharacters);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *note = new QLabel;
    note->setObjectName(key + QStringLiteral("_note"));
    page->addRow(QStringLiteral("USB connection:"), menu);
    page->addRow(QString(), note);
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) {
        if (!menu->itemData(index).isNull())
            write(key, menu->itemData(index));
    });
    connect(menu->lineEdit(), &QLineEdit::editingFinished, this, [this, menu, key] {
        // An item shows a title; only text that is not the chosen item's is a path.
        const QString typed = menu->currentText().trimmed();
        const int current = menu->currentIndex();
        // Three texts are not a new path: an empty one, the title of the chosen item, and the path
        // already stored. Without these tests, leaving the field after choosing an item would
        // store its title as if it were a path.
        if (typed.isEmpty() || (current >= 0 && menu->itemText(current) == typed) || typed == prefs().stringForKey(key))
            return;
        write(key, typed);
    });
    // The menu is filled again at each refresh: widgets come and go.
    m_bindings.push_back({key, menu, [menu, note, key] {
                              menu->clear();
                              for (const auto &c : QZPrefsController::usbConnectionChoices())
                                  menu->addItem(c.title, c.value);
                              const QString stored = prefs().stringForKey(key);
                              const int i = menu->findData(stored);
                              // With i at -1 an editable menu is left without a choice and with
                              // empty text, so the stored path has to be set after this call, not
                              // before.
                              menu->setCurrentIndex(i);
                              // A stored widget that is not offered stays chosen as typed,
                              // marked missing unless it is a path that leads somewhere.
                              if (i < 0)
                                  menu->setEditText(stored);
                              const QString said = QZPrefsController::usbConnectionNote(stored);
                              note->setText(said);
                              note->setVisible(!said.isEmpty());
                          }});
    // The note follows the widget: opened, not answering, back.
    const auto follow = [note, key] {
        // Updates the note alone. Running the binding instead would clear and refill the menu and
        // so take away a path that is being typed.
        const QString said = QZPrefsController::usbConnectionNote(prefs().stringForKey(key));
        note->setText(said);
        note->setVisible(!said.isEmpty());
    };
    // Registered under the note itself. The work is passed to the main thread and the label may be
    // deleted before it runs, so it holds a QPointer, which is then null.
    for (const char *name : {USBWidgetStateChangedNotification, QZDMXOutputSwitches::kUSBDMXEnabledChanged})
        CTNotificationCenter::defaultCenter().addObserver(note, QLatin1String(name), nullptr,
                                                          [note = QPointer<QLabel>(note), follow](const CTNotification &) {
                                                              performOnMainThread([note, follow] {
                                                                  if (note)
                                                                      follow();
                                                              }, false);
                                                          });
    // The address is used only to find the registration, not to reach the label, which is already
    // being destroyed. The connection does not have the window as its receiver, so the window's
    // destructor does not cut it and it still runs when the label goes later.
    QObject::connect(note, &QObject::destroyed,
                     [observer = static_cast<const void *>(note)] { CTNotificationCenter::defaultCenter().removeObserver(observer); });
    addButton(page, QStringLiteral("dmxConnectionRefresh"), QStringLiteral("Look for Widgets"), [this] {
        refresh();
        showStatus(QZPrefsController::widgetSearchAnswer());
    });
}

// Ports are stored by name, so an item's text and a typed text are the same kind of value. This is
// why activated writes the text, where the USB connection menu writes the value behind a title,
// and why no test for a chosen title is needed.
void QZPrefsWindow::addMIDIPortMenu(QFormLayout *page, const QString &key, const QString &title, bool sources)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    menu->setEditable(true);
    menu->setInsertPolicy(QComboBox::NoInsert);
    auto *note = new QLabel;
    note->setObjectName(key + QStringLiteral("_note"));
    note->setWordWrap(true);
    page->addRow(title, menu);
    page->addRow(QString(), note);
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) { write(key, menu->itemText(index)); });
    connect(menu->lineEdit(), &QLineEdit::editingFinished, this, [this, menu, key] {
        // Leaving the field untouched gives the stored name again, and nothing is written.
        if (menu->currentText() != prefs().stringForKey(key))
            write(key, menu->currentText());
    });
    m_bindings.push_back({key, menu, [menu, note, key, sources] {
                              QString whyNone;
                              const auto directory = QZMIDIPortDirectory::current();
                              const QStringList ports =
                                  sources ? directory->sourceNames(&whyNone) : directory->destinationNames(&whyNone);
                              menu->clear();
                              // The entry for all sources is added to the menu but not to ports,
                              // so with no device present the note below still appears, although
                              // this entry can be chosen.
                              if (sources)
                                  menu->addItem(QLatin1String(QZMIDIListener::kAllSources));
                              menu->addItems(ports);
                              // A stored name that is not offered (a device not plugged in) stays as typed.
                              const QString stored = prefs().stringForKey(key);
                              const int i = menu->findText(stored);
                              menu->setCurrentIndex(i);
                              if (i < 0)
                                  menu->setEditText(stored);
                              note->setText(ports.isEmpty() ? QStringLiteral("No MIDI %1 to choose from: %2. Type a name.")
                                                                  .arg(sources ? QStringLiteral("sources")
                                                                               : QStringLiteral("destinations"),
                                                                       whyNone)
                                                            : QString());
                              note->setVisible(ports.isEmpty());
                          }});
}

void QZPrefsWindow::addColorWell(QFormLayout *page, const QString &key, const QString &title)
{
    auto *well = new QPushButton;
    well->setObjectName(key);
    well->setFixedSize(60, 22);
    page->addRow(title, well);
    // Reads the preference at each call, so the well and the color dialog both start from the
    // color stored at that moment. Black stands in when there is none.
    const auto stored = [key] {
        const auto c = QZDisplayConfig::preferedColorForDefaultColor(key, CTColor::colorWithCalibratedRed(0, 0, 0));
        return c ? QColor::fromRgbF(float(c->redComponent()), float(c->greenComponent()), float(c->blueComponent()))
                 : QColor(Qt::black);
    };
    connect(well, &QPushButton::clicked, this, [this, key, stored] {
        const QColor chosen = QColorDialog::getColor(stored(), this, QStringLiteral("Color"));
        // The dialog gives an invalid color when it is cancelled; the stored one then stays.
        if (!chosen.isValid())
            return;
        // This does not go through write(), so the well has to be brought up to date by the
        // refresh() that follows.
        QZPrefsController::setPreferedColorNotifyForKey(
            CTColor::colorWithCalibratedRed(chosen.redF(), chosen.greenF(), chosen.blueF()), key);
        refresh();
    });
    m_bindings.push_back({key, well, [well, stored] {
                              well->setStyleSheet(QStringLiteral("background-color: %1;").arg(stored().name()));
                          }});
}

QAbstractButton *QZPrefsWindow::addButton(QFormLayout *page, const QString &name, const QString &title,
                                          std::function<void()> action)
{
    QAbstractButton *button = makeButton(name, title, std::move(action));
    page->addRow(button);
    return button;
}

// The button has no parent yet: the caller has to put it in a layout that belongs to a page. The
// object name is what buttonNamed() looks for.
QAbstractButton *QZPrefsWindow::makeButton(const QString &name, const QString &title, std::function<void()> action)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

void QZPrefsWindow::buildShortcutsPage(QFormLayout *page)
{
    m_shortcuts = new QTableView;
    m_shortcuts->setObjectName(QStringLiteral("shortcuts"));
    m_shortcutModel = new QZCallbackTableModel(
        {QStringLiteral("Key"), QStringLiteral("Command")}, [] { return QZPrefsController::kShortcutCount; },
        [](int column, int row) -> QVariant {
            return column == 0 ? QZCommandLineController::shortcutStringAtindex(row)
                               : QZPrefsController::shortcutTitleForIndex(row);
        },
        [this](int column, int row, const QVariant &value) {
            QString refusal;
            if (column != 0)
                return false;
            // On false the reason is in refusal and goes to the status line, and the model is told
            // that the value was not taken. A key that is taken clears an earlier reason.
            if (!QZPrefsController::setShortcutCharacterAtIndex(value.toString(), row, &refusal)) {
                showStatus(refusal);
                return false;
            }
            showStatus(QString());
            return true;
        },
        m_shortcuts);
    m_shortcutModel->setEditableColumns({0});
    m_shortcuts->setModel(m_shortcutModel);
    // The table follows its key through a binding without a control: controlForKey() passes over
    // it, and the test for text being typed does not apply to it.
    m_bindings.push_back({QStringLiteral("cmd_line_shortcuts"), nullptr, [this] { m_shortcutModel->reload(); }});
    m_shortcuts->horizontalHeader()->setStretchLastSection(true);
    m_shortcuts->setColumnWidth(0, 60);
    m_shortcuts->setMinimumHeight(300);
    page->addRow(m_shortcuts);
    addButton(page, QStringLiteral("restoreShortcuts"), QStringLiteral("Restore Standard Shortcuts"), [this] {
        // The reset does not pass through write(), so the table is reloaded here at once.
        QZPrefsController::resetCommandLineShortcuts();
        m_shortcutModel->reload();
        showStatus(QString());
    });
}

// Makes the pages in the order of pageTitles() and their rows in the order of the calls.
// m_bindings grows in the same order, which is the order in which refresh() runs them; where two
// bindings share a key, such as dmxin_protocol, both run, the one added first going first.
void QZPrefsWindow::buildPages()
{
    const QStringList offOn = {QStringLiteral("Off"), QStringLiteral("On")};
    // Real booleans instead of 0 and 1, because addMenu() compares a boolean item with the stored
    // value as a boolean.
    const QList<QVariant> falseTrue = {false, true};

    QFormLayout *general = addPage(pageTitles()[0]);
    addCheck(general, QStringLiteral("disable_update_check"), QStringLiteral("Do not check for updates at launch"));
    addCheck(general, QStringLiteral("reopen_last_file"), QStringLiteral("Reopen the last show at launch"));
    addCheck(general, QStringLiteral("restore_live_output"), QStringLiteral("Restore live output of the first show"));
    addCheck(general, QStringLiteral("save_tmp_on_record"), QStringLiteral("Save a temporary copy on record"));
    addCheck(general, QStringLiteral("remember_live_status"), QStringLiteral("Switch live services on as they were"));
    addField(general, QStringLiteral("unselected_dim_level"), QStringLiteral("Dim unselected channels to (%):"));
    addField(general, QStringLiteral("undo_levels"), QStringLiteral("Levels of undo:"));
    addButton(general, QStringLiteral("snapshotsFolder"), QStringLiteral("Snapshot Folder…"), [] {
        // A null folder means there is nothing to open.
        const QString folder = QZPrefsController::snapshotsFolder();
        if (!folder.isNull())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });

    QFormLayout *interface = addPage(pageTitles()[1]);
    addCheck(interface, QStringLiteral("enable_repeat_level"), QStringLiteral("Repeat level keys"));
    addCheck(interface, QStringLiteral("enable_group_check_mode"), QStringLiteral("Group check mode"));
    addCheck(interface, QStringLiteral("record_sets_go"), QStringLiteral("Record sets the GO cue"));
    addCheck(interface, QStringLiteral("record_updates_live"), QStringLiteral("Record updates live"));
    addCheck(interface, QStringLiteral("blind_after_record"), QStringLiteral("Blind after record"));
    addCheck(interface, QStringLiteral("same_mode_switch_after_record"), QStringLiteral("Keep the mode after record"));
    addCheck(interface, QStringLiteral("disable_qlist_selection"), QStringLiteral("No selection in the cue list"));
    addMenu(interface, QStringLiteral("qlist-doubleclick_mode"), QStringLiteral("Cue list double-click:"),
            {QStringLiteral("Nothing"), QStringLiteral("Edit the cue's text"), QStringLiteral("Select the cue"),
             QStringLiteral("Select the cue and GO"), QStringLiteral("Put the cue number on the command line")},
            {0, 1, 2, 3, 4});
    addCheck(interface, QStringLiteral("qlist-border_mode"), QStringLiteral("Cue list row borders"));
    addMenu(interface, QStringLiteral("channelbox-doubleclick_mode"), QStringLiteral("Channel double-click:"),
            {QStringLiteral("Nothing"), QStringLiteral("Open the channel setup"),
             QStringLiteral("Switch the level between 0 and Full")},
            {0, 1, 2});
    addCheck(interface, QStringLiteral("wide_channel_display"), QStringLiteral("Wide channel display"));
    addCheck(interface, QStringLiteral("disable_mouse_other_click"), QStringLiteral("Use the other mouse button"), true);

    buildShortcutsPage(addPage(pageTitles()[2]));

    QFormLayout *colors = addPage(pageTitles()[3]);
    addCheck(colors, QStringLiteral("PrefChangeUpdatesCurrentColors"), QStringLiteral("Changes update the current display"));
    // A pair is a preference key and its title. The key also becomes the object name of the well,
    // and the colon is added in the loop.
    const char *const colorKeys[][2] = {
        {"color4background", "Background"},        {"color4livebkgnd", "Live background"},
        {"color4chan_disp", "Channels"},           {"color4chan_hilite", "Highlighted channels"},
        {"color4unchan_disp", "Unpatched"},        {"color4unchan_hilite", "Highlighted unpatched"},
        {"color4static_disp", "Static levels"},    {"color4up_disp", "Levels going up"},
        {"color4down_disp", "Levels going down"}, {"color4label_disp", "Labels"},
        {"color4graphic_disp", "Graphics"},
    };
    for (const auto &c : colorKeys)
        addColorWell(colors, QLatin1String(c[0]), QLatin1String(c[1]) + u':');

    QFormLayout *addresses = addPage(pageTitles()[4]);
    addCheck(addresses, QStringLiteral("backward_compatible_patch"), QStringLiteral("Write patches older versions read"));
    addField(addresses, QStringLiteral("universeSeparator"), QStringLiteral("Universe separator:"));
    addField(addresses, QStringLiteral("doubling_offset"), QStringLiteral("Doubling offset:"));

    QFormLayout *dmxInfo = addPage(pageTitles()[5]);
    addConnectionMenu(dmxInfo);
    // The stored values are not the positions in the menu: the third item stores 16.
    addMenu(dmxInfo, QStringLiteral("dmxusb_api"), QStringLiteral("USB programming interface:"),
            {QStringLiteral("Standard"), QStringLiteral("Second"), QStringLiteral("Two-universe")}, {0, 1, 16});
    addButton(dmxInfo, QStringLiteral("getWidgetParameters"), QStringLiteral("Get Widget Parameters"),
              [] { QZPrefsController::getWidgetParameters(); });
    addButton(dmxInfo, QStringLiteral("resetACNConsoleID"), QStringLiteral("New sACN Identity…"),
              [] { QZPrefsController::resetACNConsoleID(); });

    QFormLayout *dmxOut = addPage(pageTitles()[6]);
    // The sheets this page opens come first, in reach at the window's size
    // whatever the length of the page below.
    auto *sheets = new QHBoxLayout;
    sheets->addWidget(makeButton(QStringLiteral("showDMXPagesConfig"), QStringLiteral("Output Pages…"),
                                 [this] { QZDMXPagesSheet::runOn(this); }));
    QAbstractButton *nodes = makeButton(QStringLiteral("showArtNetNodes"), QStringLiteral("Art-Net Nodes…"),
                                        [] { QZArtNetPortAddressWindow::showArtNetNodes(); });
    sheets->addWidget(nodes);
    sheets->addStretch();
    dmxOut->addRow(sheets);
    // The nodes answer only a running Art-Net interface: without one the
    // button is greyed and says why.
    const auto setupArtNetNodesButton = [nodes] {
        const bool running = QZDMXEthernetInterface::sharedArtNetInterface() != nullptr;
        // Two things grey the button: no shared Art-Net interface, and an output protocol that is
        // off. When both hold, the tip names the interface, so the Live menu comes first and the
        // choice below second.
        const bool off =
            prefs().integerForKey(QStringLiteral("send_dmx_protocol")) == QZDMXEthernetConfig::kProtocolOff;
        nodes->setEnabled(running && !off);
        nodes->setToolTip(
            !running ? QStringLiteral("Network DMX is off: switch it on in the Live menu to find Art-Net nodes.")
            : off    ? QStringLiteral("Art-Net output is off: choose an Art-Net output below.")
                     : QString());
    };
    // Added before the menu of the same key. Having no control, it is skipped by controlForKey(),
    // which goes on to the menu.
    m_bindings.push_back({QStringLiteral("send_dmx_protocol"), nullptr, setupArtNetNodesButton});
    // The interface can come and go while the key stays the same, so the binding above is not
    // enough and the button listens for this change too.
    CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(QZDMXOutputSwitches::kEthernetEnabledChanged),
                                                      nullptr, [setupArtNetNodesButton](const CTNotification &) {
                                                          setupArtNetNodesButton();
                                                      });
    // Off is stored as -10, while 0 is a working choice, Art-Net on a 2.x network. A test of this
    // key for zero therefore does not tell whether the output is on.
    addMenu(dmxOut, QStringLiteral("send_dmx_protocol"), QStringLiteral("Art-Net output:"),
            {QStringLiteral("Off"), QStringLiteral("Art-Net (2.x network)"), QStringLiteral("Art-Net (10.x network)")},
            {-10, 0, 1});
    addMenu(dmxOut, QStringLiteral("sacn_out_enabled"), QStringLiteral("sACN output:"), offOn, falseTrue);
    addMenu(dmxOut, QStringLiteral("usb_out_enabled"), QStringLiteral("USB output:"), offOn, falseTrue);
    addInterfaceMenu(dmxOut, QStringLiteral("preferred_dmx_art_if"), QStringLiteral("Art-Net interface:"));
    addInterfaceMenu(dmxOut, QStringLiteral("preferred_dmx_out_if"), QStringLiteral("sACN interface:"));
    addCheck(dmxOut, QStringLiteral("autoselect_dmx_interface"), QStringLiteral("Listen on every interface"));
    addCheck(dmxOut, QStringLiteral("artnet_unicast"), QStringLiteral("Art-Net to one address"));
    addField(dmxOut, QStringLiteral("artnet_unicast_address"), QStringLiteral("Art-Net address:"));
    addCheck(dmxOut, QStringLiteral("autoset_unicast_address"), QStringLiteral("Art-Net to the broadcast address"));
    addCheck(dmxOut, QStringLiteral("sacn_unicast"), QStringLiteral("sACN to one address"));
    addField(dmxOut, QStringLiteral("sacn_unicast_address"), QStringLiteral("sACN address:"));
    addField(dmxOut, QStringLiteral("acn_priority"), QStringLiteral("sACN priority:"));
    addField(dmxOut, QStringLiteral("dmxusb_start_address"), QStringLiteral("USB start address:"));
    addField(dmxOut, QStringLiteral("output_speed"), QStringLiteral("Output period (s):"));
    addCheck(dmxOut, QStringLiteral("zero_output_on_shutdown"), QStringLiteral("Zero the output when it stops"));
    addCheck(dmxOut, QStringLiteral("senddmx_as_channels"), QStringLiteral("Send subindices as channels"));

    QFormLayout *dmxIn = addPage(pageTitles()[7]);
    // The binding further down tests these values: -1 is USB, 0 and 1 are the two Art-Net
    // networks, 2 is sACN and -10 is off. A new input needs its value considered there too.
    addMenu(dmxIn, QStringLiteral("dmxin_protocol"), QStringLiteral("DMX input:"),
            {QStringLiteral("Off"), QStringLiteral("USB"), QStringLiteral("Art-Net (2.x network)"),
             QStringLiteral("Art-Net (10.x network)"), QStringLiteral("sACN")},
            {-10, -1, 0, 1, 2});
    // The row numbers are noted while the page grows, so that rows can be hidden by position
    // later. On a page that starts empty the three marks are 1, 4 and 5, and rows 1 to 3 are the
    // Art-Net parts. A field added between two marks falls under the rule of its neighbours; a row
    // inserted above them afterwards would shift them all.
    const int artNetRow = dmxIn->rowCount();
    addField(dmxIn, QStringLiteral("dmxin_art_net"), QStringLiteral("Art-Net net:"));
    addField(dmxIn, QStringLiteral("dmxin_art_subnet"), QStringLiteral("Art-Net sub-net:"));
    addField(dmxIn, QStringLiteral("dmxin_art_universe"), QStringLiteral("Art-Net universe:"));
    const int universeRow = dmxIn->rowCount();
    addField(dmxIn, QStringLiteral("dmxin_sacnuniverse"), QStringLiteral("sACN universe:"));
    const int countRow = dmxIn->rowCount();
    addMenu(dmxIn, QStringLiteral("dmxin_universecount"), QStringLiteral("Universes:"),
            {QStringLiteral("1 universe"), QStringLiteral("2 universes"), QStringLiteral("3 universes"),
             QStringLiteral("4 universes")},
            {1, 2, 3, 4});
    // Only the fields of the chosen input show: Art-Net's address, or one
    // universe (sACN, or the USB widget's), and none when input is off.
    m_bindings.push_back({QStringLiteral("dmxin_protocol"), nullptr, [dmxIn, artNetRow, universeRow, countRow] {
                              // With 0 or 1 the three Art-Net parts and the number of universes
                              // show. With 2 it is the sACN universe and the number of universes,
                              // with -1 the universe alone, and with -10 none of these rows.
                              const qint64 protocol = prefs().integerForKey(QStringLiteral("dmxin_protocol"));
                              const bool artNet = protocol == 0 || protocol == 1;
                              for (int row = artNetRow; row < universeRow; ++row)
                                  dmxIn->setRowVisible(row, artNet);
                              dmxIn->setRowVisible(universeRow, protocol == 2 || protocol == -1);
                              // USB and sACN input share this field and its key, so the row's
                              // label is retitled instead of a second field being shown.
                              if (auto *label = qobject_cast<QLabel *>(
                                      dmxIn->itemAt(universeRow, QFormLayout::LabelRole)->widget()))
                                  label->setText(protocol == -1 ? QStringLiteral("Universe:")
                                                                : QStringLiteral("sACN universe:"));
                              dmxIn->setRowVisible(countRow, artNet || protocol == 2);
                          }});
    addCheck(dmxIn, QStringLiteral("dmx_as_channels"), QStringLiteral("Input as channels"));
    addCheck(dmxIn, QStringLiteral("monitor_dmx"), QStringLiteral("Monitor DMX input"));
    addCheck(dmxIn, QStringLiteral("monitor_fast"), QStringLiteral("Fast USB monitoring"));

    QFormLayout *midiIn = addPage(pageTitles()[8]);
    addMIDIPortMenu(midiIn, QStringLiteral("midi_source"), QStringLiteral("MIDI source:"), true);
    addField(midiIn, QStringLiteral("midi_channel"), QStringLiteral("MIDI channel:"));
    addField(midiIn, QStringLiteral("msc_deviceid"), QStringLiteral("MSC device ID:"));
    addField(midiIn, QStringLiteral("midi_gonote"), QStringLiteral("GO note:"));
    addCheck(midiIn, QStringLiteral("midi_enable_gobox"), QStringLiteral("GO box"));
    addCheck(midiIn, QStringLiteral("oscmidi_always_live"), QStringLiteral("Remote commands always act live"));

    QFormLayout *midiOut = addPage(pageTitles()[9]);
    addMIDIPortMenu(midiOut, QStringLiteral("msc_destination"), QStringLiteral("MIDI destination:"), false);
    addField(midiOut, QStringLiteral("midi_out_channel"), QStringLiteral("MIDI out channel:"));
    addField(midiOut, QStringLiteral("msc_send_deviceid"), QStringLiteral("MSC device ID sent:"));
    // The number in each title is the value stored, not the item's position: "Sound (20)" is the
    // third item and stores 20. Both 0 and -1 are choices of their own.
    addMenu(midiOut, QStringLiteral("msc_send_cmd_format"), QStringLiteral("MSC command format:"),
            {QStringLiteral("Lighting (1)"), QStringLiteral("Moving lights (10)"), QStringLiteral("Sound (20)"),
             QStringLiteral("Machinery (30)"), QStringLiteral("Video (40)"), QStringLiteral("All types (127)"),
             QStringLiteral("None (0)"), QStringLiteral("Received format (-1)")},
            {1, 10, 20, 30, 40, 127, 0, -1});
    addCheck(midiOut, QStringLiteral("midi_allow_send_sub_change"), QStringLiteral("Send sub changes"));
    addCheck(midiOut, QStringLiteral("midi_allow_send_fader_change"), QStringLiteral("Send fader changes"));
    addCheck(midiOut, QStringLiteral("midi_allow_send_channel_change"), QStringLiteral("Send channel changes"));
    addCheck(midiOut, QStringLiteral("midi_allow_pass_channel_change"), QStringLiteral("Pass channel changes on"));
    addCheck(midiOut, QStringLiteral("midi_send_channel_change_playback_only"),
             QStringLiteral("Send channel changes of playback only"));

    QFormLayout *oscIn = addPage(pageTitles()[10]);
    addInterfaceMenu(oscIn, QStringLiteral("osc_ip_address"), QStringLiteral("OSC interface:"));
    addField(oscIn, QStringLiteral("osc_port"), QStringLiteral("OSC port:"));
    addCheck(oscIn, QStringLiteral("osc_ignore_zcommand"), QStringLiteral("Ignore /z commands"));
    addCheck(oscIn, QStringLiteral("respond_to_qlab"), QStringLiteral("Respond to QLab"));
    // The same key as on the MIDI In page: it governs both remote doors.
    addCheck(oscIn, QStringLiteral("oscmidi_always_live"), QStringLiteral("Remote commands always act live"));

    QFormLayout *oscOut = addPage(pageTitles()[11]);
    auto *connection = new QComboBox;
    connection->setObjectName(QStringLiteral("osc_out_connection_string"));
    connection->setEditable(true);
    // Offered once, when the page is built; the binding below sets the text and leaves the list
    // alone.
    connection->addItems(QZPrefsController::oscOutConnectionChoices());
    oscOut->addRow(QStringLiteral("Send to:"), connection);
    // These items carry no value, so the text is what gets stored, the same for a typed
    // destination as for a chosen one.
    connect(connection->lineEdit(), &QLineEdit::editingFinished, this,
            [this, connection] { write(QStringLiteral("osc_out_connection_string"), connection->currentText()); });
    connect(connection, &QComboBox::activated, this,
            [this, connection] { write(QStringLiteral("osc_out_connection_string"), connection->currentText()); });
    // The stored string passes through shownOSCOutConnection() on its way to the field, so the
    // text shown need not be the stored one.
    m_bindings.push_back({QStringLiteral("osc_out_connection_string"), connection, [connection] {
                              connection->setCurrentText(QZPrefsController::shownOSCOutConnection(
                                  prefs().stringForKey(QStringLiteral("osc_out_connection_string"))));
                          }});
    addCheck(oscOut, QStringLiteral("osc_allow_send_cmdline_change"), QStringLiteral("Send the command line"));
    addCheck(oscOut, QStringLiteral("osc_allow_send_sub_change"), QStringLiteral("Send sub changes"));
    addCheck(oscOut, QStringLiteral("osc_allow_send_channel_change"), QStringLiteral("Send channel changes"));
    addCheck(oscOut, QStringLiteral("osc_allow_send_all_channels"), QStringLiteral("Send all channels"));
    addCheck(oscOut, QStringLiteral("osc_allow_forward_messages"), QStringLiteral("Forward received messages"));
    addCheck(oscOut, QStringLiteral("osc_disable_loopback_prevent"), QStringLiteral("Allow loopback"));
    addCheck(oscOut, QStringLiteral("osc_allow_continuous_updates"), QStringLiteral("Continuous updates"));
    addField(oscOut, QStringLiteral("osc_second_send_address_port"), QStringLiteral("Second destination:"));
    addField(oscOut, QStringLiteral("osc_forwarding_address"), QStringLiteral("Forward to:"));

    QFormLayout *network = addPage(pageTitles()[12]);
    addInterfaceMenu(network, QStringLiteral("preferred_netsharing_ip"), QStringLiteral("HTTP sharing interface:"));
    addField(network, QStringLiteral("net_sharing_port"), QStringLiteral("HTTP sharing port:"));
    // The button stands on this page but refills every interface menu, those of the DMX Out and
    // OSC In pages as well.
    addButton(network, QStringLiteral("refreshNetworkHosts"), QStringLiteral("Refresh Interfaces"),
              [this] { refreshNetworkHosts(); });

    QFormLayout *script = addPage(pageTitles()[13]);
    addScriptMenu(script, QStringLiteral("update_script"), QStringLiteral("Update script:"));
    addScriptMenu(script, QStringLiteral("live_window_script"), QStringLiteral("Live window script:"));
    addCheck(script, QStringLiteral("allow_fade2run_script"), QStringLiteral("Run the update script during fades"));
    addCheck(script, QStringLiteral("enable_extShowControl"), QStringLiteral("External show control"));

    QFormLayout *live = addPage(pageTitles()[14]);
    addCheck(live, QStringLiteral("unmark_on_go"), QStringLiteral("Unmark on GO"));
    addCheck(live, QStringLiteral("mark_over_sub"), QStringLiteral("Mark over subs"));
    addCheck(live, QStringLiteral("allow_quickmode_actions"), QStringLiteral("Quick mode actions"));
    addCheck(live, QStringLiteral("key_no_bounce"), QStringLiteral("Ignore key bounce"));
    addField(live, QStringLiteral("key_no_bounce_time"), QStringLiteral("Bounce time (s):"));
    addCheck(live, QStringLiteral("no_double_go"), QStringLiteral("Ignore double GO"));
    addField(live, QStringLiteral("no_double_go_time"), QStringLiteral("Double GO time (s):"));
    addMenu(live, QStringLiteral("live_toolbutton_mode"), QStringLiteral("Live tool button:"),
            {QStringLiteral("Update script"), QStringLiteral("MIDI in"), QStringLiteral("MIDI out"),
             QStringLiteral("OSC in"), QStringLiteral("HTTP sharing"), QStringLiteral("OSC out")},
            {0, 1, 2, 3, 4, 5});
    // The learner stores the keys in the preferences itself instead of calling write(). Its
    // buttons and capture view are widgets that outlive it when this window is destroyed, which is
    // why it takes itself off the capture view as it goes.
    m_liveKeys = std::make_unique<QZLiveKeyLearner>(*live, *this);
    QStringList liveKeys;
    for (int mode = 1; mode <= QZLiveKeyLearner::kKeyCount; ++mode)
        liveKeys << QZLiveKeyLearner::keyForMode(mode);
    // One binding serves all the live keys, because the call sets the titles of all the buttons
    // that are not waiting for a key; liveKeys names the keys it shows. Its own key and control
    // are those of GO, so controlForKey() finds a button for live_go_key_code and gives null for
    // the other live keys.
    m_bindings.push_back({QStringLiteral("live_go_key_code"), m_liveKeys->button(1),
                          [this] { m_liveKeys->setTitlesOfLiveKeyCharacterButtons(); }, liveKeys});
}

} // namespace tessaline
