#pragma once

#include <QString>

#include <functional>

// The preferences controller, headless part: the registered defaults, filling
// the network DMX configurations from the preferences, and the actions on the
// preferences as a whole (reset, backup, restore, the snapshot folder), which
// ask and inform through the alert presenter. The window's controls come with
// the Preferences window. Main thread.
namespace tessaline {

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
    static bool resetPreferences();
    static bool backupPreferences();
    static bool restorePreferences();
    // The snapshot folder ("snapshot_directory"), offered to be made when
    // missing; answers the folder when it exists afterwards, else a null text.
    static QString snapshotsFolder();
    static bool snapDirExists(const QString &path);
};

} // namespace tessaline
