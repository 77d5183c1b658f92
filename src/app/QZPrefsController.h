#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// The preferences controller, headless part: the registered defaults, filling
// the network DMX configurations from the preferences, and the actions on the
// preferences as a whole (reset, backup, restore, the snapshot folder), which
// ask and inform through the alert presenter. The window's controls come with
// the Preferences window. Main thread.
namespace tessaline {

class CTColor;
class QZDMXEthernetConfig;

class QZPrefsController
{
public:
    // Fills the Art-Net (forArtNet) or the sACN configuration from the
    // preference keys and names the node "Tessaline". Output stays off
    // (-10) unless the user switched it on.
    static void setupDMXEthernetConfigForArtNet(QZDMXEthernetConfig &config, bool forArtNet);

    // Registers every key's factory value from the program's key table and
    // drops stored values that do not read as their key's type.
    static void registerStandardDefaults();

    // "Tessaline_backup.conf" beside the preferences file.
    static QString backupFilePath();

    // What runs after the preferences changed as a whole: refills the running
    // network interfaces' configurations and rereads the send protocols.
    // The application delegate installs it.
    static void setPreferencesReplacedHandler(std::function<void()> handler);

    // Each asks first where the user may decline; true when it changed something.
    // A reset or restore is followed by every running part whose keys changed
    // (a listening port, an output, the DMX input), as a change of each key
    // alone would be.
    static bool resetPreferences();
    static bool backupPreferences();
    static bool restorePreferences();
    // The snapshot folder ("snapshot_directory"), offered to be made when
    // missing; answers the folder when it exists afterwards, else a null text.
    static QString snapshotsFolder();
    static bool snapDirExists(const QString &path);
    // The factory snapshot folder: in the user's documents folder when there
    // is one, else in the program's data folder.
    static QString defaultSnapshotsFolder();
    // Makes the folder with its parents; why it could not, else empty.
    static QString folderCreationProblem(const QString &path);
    // A new sACN source identity; refused (false, with an alert) while sACN output runs.
    static bool resetACNConsoleID();
    // Asks the running USB widget for its parameters (its answer goes to the
    // messages); false, saying so, when no widget runs.
    static bool getWidgetParameters();

    // ---- the window's actions, one per key ----

    // The range a field of a numeric key accepts, when it has one.
    struct Range
    {
        double minimum;
        double maximum;
    };
    static std::optional<Range> rangeForKey(const QString &key);
    // Reads a field's text as the key's value: a whole number (or a number for
    // a float or double key) inside the key's range, else nothing (the field's
    // value is refused and the key keeps its value). acn_priority is clamped
    // to its range instead.
    static std::optional<QVariant> valueFromFieldText(const QString &key, const QString &text);
    // Stores a control's value under its key as that key's action does and
    // pushes it into the running services (an interface or port change
    // restarts what listens or sends on it; a change of what the DMX input
    // listens to stops the shows' reading on the old input and starts it on
    // the new). False when the value is refused.
    static bool setPreferenceForKey(const QVariant &value, const QString &key);
    // Stores a colour of the display under its key and tells the windows.
    static void setPreferedColorNotifyForKey(const CTColor &color, const QString &key);
    // The text when it is one character that is not a digit, else "." (stored).
    static QString checkUniverseSeparator(const QString &text);
    // "midi_allow_pass_channel_change": off when MIDI out would echo into MIDI in.
    static void autosetAllowChannelPassthroughKey();
    // The OSC-out connection choices and how the two visualiser ones are stored.
    static QStringList oscOutConnectionChoices();
    static QString storedOSCOutConnection(const QString &shown);
    static QString shownOSCOutConnection(const QString &stored);

    // One network interface the menus offer: its address (what is stored)
    // and the name of the interface that holds it.
    struct InterfaceChoice
    {
        QString address;
        QString name;
    };
    // The host's IPv4 addresses as the address watcher lists them, each with
    // its interface name; addresses with ":" are left out.
    static std::vector<InterfaceChoice> networkInterfaceChoices();
    // Which choice a menu of the key selects (0 "Any Interface", n + 1 the
    // n-th choice). A preference that names no address of the host (other than
    // "0.0.0.0") is replaced by the last non-loopback address, "0.0.0.0" when
    // there is none.
    static int selectInterfaceForKey(const QString &key, const std::vector<InterfaceChoice> &choices);

    // The USB widget connections offered: "uDMX" and "D2XX Driver" when their
    // driver library loads, then the serial widgets found under /dev. The
    // title is what the menu shows, the value what "dmx_connection" stores.
    struct Connection
    {
        QString title;
        QString value;
    };
    static std::vector<Connection> usbConnectionChoices(const QString &deviceFolder = QStringLiteral("/dev"));
    // What a search for widgets found, said to the operator: the serial
    // widgets in the device folder (or that there are none), and the driver
    // libraries through which a widget is found when USB output starts.
    static QString widgetSearchAnswer(const QString &deviceFolder = QStringLiteral("/dev"));
    // The note under the USB connection for the stored one: "Missing
    // Connection" when it leads nowhere; while USB DMX is on, what the
    // widget does ("usb0: connected"); a device that is there but not in
    // use says so; empty when there is nothing to say.
    static QString usbConnectionNote(const QString &stored);

    // ---- the command-line shortcuts ----
    static constexpr int kShortcutCount = 51;
    // The label of a shortcut slot; a null text outside 0..50.
    static QString shortcutTitleForIndex(int index);
    // Sets a slot's character and stores the table. Refused (false, with the
    // reason) for anything but one character, a character the command line
    // does not take, or one that another slot uses.
    static bool setShortcutCharacterAtIndex(const QString &text, int index, QString *refusal);
    // Back to the standard characters, stored.
    static void resetCommandLineShortcuts();
};

} // namespace tessaline
