/*
 * Carries preference changes through to the running console. A single change goes through
 * setPreferenceForKey, which checks the value, stores it, adjusts dependent keys and then runs the
 * follow-up that followedKeys names for the key. Reset and restore go through replacePreferences,
 * which compares the stored values before and after and runs each needed follow-up once. Input
 * changes are special in both paths, as the shows stop reading before the write and start again
 * after it. The defaults are the shared state, and follow-ups read their values from there.
 */
#include "app/QZPrefsController.h"

#include "app/QZPreferenceKeyTable.h"
#include "app/TessalineAppDelegate.h"
#include "commandline/CommandLineKeyTable.h"
#include "commandline/QZCommandLineController.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "playback/QZDMXAddressUse.h"
#include "playback/QZFadeBufferManager.h"
#include "document/QZDisplayConfig.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXD2XXConnection.h"
#include "dmx/QZDMXDynamicLibrary.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDocumentDMXInput.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "dmx/QZDMXuDMXConnection.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/TildePath.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QNetworkInterface>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>

namespace tessaline {

namespace {

// Older preferences kept the sub-net and universe apart: fold them into the
// port address once and drop them.
void foldOldPortAddressKeys(CTUserDefaults &defaults, const QString &subnetKey, const QString &universeKey,
                            const QString &portAddressKey)
{
    const QVariant subnet = defaults.objectForKey(subnetKey);
    const QVariant universe = defaults.objectForKey(universeKey);
    if (!subnet.isValid() && !universe.isValid())
        return;
    // Starts from the address already stored, so a part without an old key keeps its present
    // value.
    int pa = int(defaults.integerForKey(portAddressKey));
    if (subnet.isValid())
        pa = QZDMXEthernetConfig::setSubSwInPortAddress(int(CTUserDefaults::integerFromVariant(subnet)), pa);
    if (universe.isValid())
        pa = QZDMXEthernetConfig::setUnivInPortAddress(int(CTUserDefaults::integerFromVariant(universe)), pa);
    defaults.setIntegerForKey(pa, portAddressKey);
    // Removing the old keys makes this happen once; if they stayed, each later fill would
    // overwrite a port address the user has edited since.
    defaults.removeObjectForKey(subnetKey);
    defaults.removeObjectForKey(universeKey);
}

} // namespace

// Fills the config for one of the two network outputs. The input settings are the same for both,
// while the output protocol, single universe and unicast target depend on forArtNet. It can also
// write preferences, when it meets old port address keys or an sACN value under the Art-Net key.
void QZPrefsController::setupDMXEthernetConfigForArtNet(QZDMXEthernetConfig &config, bool forArtNet)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    foldOldPortAddressKeys(d, QStringLiteral("dmxin_subnet"), QStringLiteral("dmxin_universe"),
                           QStringLiteral("dmxin_artportaddress"));
    foldOldPortAddressKeys(d, QStringLiteral("senddmx_subnet"), QStringLiteral("senddmx_universe"),
                           QStringLiteral("senddmx_artportaddress"));

    config.setInprotocol(int(d.integerForKey(QStringLiteral("dmxin_protocol"))));
    config.setArtInPortAddress(int(d.integerForKey(QStringLiteral("dmxin_artportaddress"))));
    // A missing or zero universe is raised to 1, the lowest sACN universe.
    config.setSacnInUniverse(std::max(1, int(d.integerForKey(QStringLiteral("dmxin_sacnuniverse")))));

    if (forArtNet) {
        // A fresh install has no value: Art-Net output stays off until switched on.
        const QString key = QStringLiteral("send_dmx_protocol");
        int protocol = d.objectForKey(key).isValid() ? int(d.integerForKey(key)) : QZDMXEthernetConfig::kProtocolOff;
        // The Art-Net key can hold the sACN value. That choice is moved to the sACN switch and
        // Art-Net is stored as off, so the two outputs are then controlled by separate keys.
        if (protocol == QZDMXEthernetConfig::kProtocolSACN) {
            protocol = QZDMXEthernetConfig::kProtocolOff;
            d.setIntegerForKey(protocol, key);
            d.setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
        }
        config.setOutprotocol(protocol);
        config.setSingleUniverse(0);
    } else {
        config.setOutprotocol(d.boolForKey(QStringLiteral("sacn_out_enabled")) ? QZDMXEthernetConfig::kProtocolSACN
                                                                              : QZDMXEthernetConfig::kProtocolOff);
        config.setSingleUniverse(int(d.integerForKey(QStringLiteral("sacn_single_universe"))));
    }
    config.setArtOutPortAddress(int(d.integerForKey(QStringLiteral("senddmx_artportaddress"))));
    config.setSacnOutUniverse(std::max(1, int(d.integerForKey(QStringLiteral("senddmx_sacnuniverse")))));
    config.setAcnPriority(d.integerForKey(QStringLiteral("acn_priority")));
    // The unicast settings are kept per protocol, for example "artnet_unicast_address" beside
    // "sacn_unicast_address".
    const QString prefix = forArtNet ? QStringLiteral("artnet") : QStringLiteral("sacn");
    config.setTargetAddress(d.stringForKey(prefix + QStringLiteral("_unicast_address")));
    config.setSendToTarget(d.boolForKey(prefix + QStringLiteral("_unicast")));
    config.setSetTargetToBroadcast(d.boolForKey(QStringLiteral("autoset_unicast_address")));
    config.setUseAnyInADDR(d.boolForKey(QStringLiteral("autoselect_dmx_interface")));
    config.setArtnetBindAddress(d.stringForKey(QStringLiteral("preferred_dmx_art_if")));
    config.setSacnBindAddress(d.stringForKey(QStringLiteral("preferred_dmx_out_if")));
    config.setShortName(QStringLiteral("Tessaline"));
}

} // namespace tessaline

// ---------------------------------------------------------------- whole preferences

namespace tessaline {

namespace {

// Holds the one handler for the process. It is an empty function until one is set, so it is tested
// before it is called.
std::function<void()> &preferencesReplacedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Returns the answer as a position in the buttons list. The callers do not all put OK first, so
// each compares with the position in its own list.
int ask(const QString &message, const QString &informative, const QStringList &buttons)
{
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.buttonTitles = buttons;
    return AlertPresenter::current()->runModal(request);
}

void tell(const QString &message, const QString &informative)
{
    ask(message, informative, {QStringLiteral("OK")});
}

void refillRunningInterfaces()
{
    // Art-Net comes first because its fill may switch "sacn_out_enabled" on, and the sACN fill in
    // the same pass then sees the new value.
    for (const bool artNet : {true, false}) {
        const auto shared = artNet ? QZDMXEthernetInterface::sharedArtNetInterface()
                                   : QZDMXEthernetInterface::sharedSACNInterface();
        if (!shared)
            continue;
        // Works on a copy of the running config, so fields that the preferences do not set keep
        // their values, and the interface gets all changes in one call.
        QZDMXEthernetConfig config = *shared->config();
        QZPrefsController::setupDMXEthernetConfigForArtNet(config, artNet);
        shared->setConfig(config);
    }
}

// The network interfaces take the new values first, then the registered handler runs, and the
// colour notification goes out last.
void preferencesReplaced()
{
    refillRunningInterfaces();
    if (preferencesReplacedHandler())
        preferencesReplacedHandler()();
    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
}

// Replaces the stored values as a whole (replace, then the registered
// defaults again); the running parts follow every key that changed.
void replacePreferences(const std::function<void()> &replace);

} // namespace

// The order matters: removeWrongTypedValues looks at the registered defaults, so they must be in
// place first. The snapshot folder is registered apart from the table because it depends on the
// user's home. replacePreferences calls this again after the stored values have been swapped.
void QZPrefsController::registerStandardDefaults()
{
    const QZPreferenceKeyTable &table = QZPreferenceKeyTable::standardTable();
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.registerDefaults(table.defaults());
    d.registerDefaults({{QStringLiteral("snapshot_directory"), defaultSnapshotsFolder()}});
    table.removeWrongTypedValues(d);
}

QString QZPrefsController::defaultSnapshotsFolder()
{
    // The desktop's documents folder when this user has one; many Linux
    // homes have none, and the program's own data folder always exists.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir(documents).filePath(QStringLiteral("Tessaline Snapshots"));
    return QDir(QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("Snapshots"));
}

// Tries to make the folder as well as explaining a failure; an empty answer means that the folder
// now exists.
QString QZPrefsController::folderCreationProblem(const QString &path)
{
    if (QDir().mkpath(path) && snapDirExists(path))
        return {};
    // The nearest folder that exists tells why the rest could not be made.
    QFileInfo blocking(path);
    // Climbs to the nearest existing parent and stops at the root, whose parent is itself. For
    // "/srv/show/a/b" where "/srv/show" is a file, it passes over "a/b" and "a" and names
    // "/srv/show".
    while (!blocking.exists() && blocking.absoluteFilePath() != blocking.absolutePath())
        blocking = QFileInfo(blocking.absolutePath());
    if (!blocking.isDir())
        return QStringLiteral("\u201c%1\u201d is a file, not a folder.").arg(blocking.absoluteFilePath());
    if (!blocking.isWritable())
        return QStringLiteral("You have no permission to make folders in \u201c%1\u201d.").arg(blocking.absoluteFilePath());
    return QStringLiteral("The system refused to make it in \u201c%1\u201d.").arg(blocking.absoluteFilePath());
}

// Lies in the folder of the live preferences file, under one fixed name, so there is a single
// backup and a new one replaces it.
QString QZPrefsController::backupFilePath()
{
    const QFileInfo live(CTUserDefaults::standardUserDefaults().filePath());
    return live.absolutePath() + QStringLiteral("/Tessaline_backup.conf");
}

void QZPrefsController::setPreferencesReplacedHandler(std::function<void()> handler)
{
    preferencesReplacedHandler() = std::move(handler);
}

// Returns false when the user cancels, with nothing changed. The stored values are cleared inside
// replacePreferences so that the running parts follow the return to the defaults.
bool QZPrefsController::resetPreferences()
{
    if (ask(QStringLiteral("Reset All Preferences?"),
            QStringLiteral("This will return all settings to the default values."),
            {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0)
        return false;
    replacePreferences([] { CTUserDefaults::standardUserDefaults().removePersistentDomain(); });
    return true;
}

// False means that no new backup was written, whether the user cancelled or a file could not be
// read or written.
bool QZPrefsController::backupPreferences()
{
    const QString backup = backupFilePath();
    // Cancel is the first button here, so 0 means no, the opposite of the reset and restore
    // questions.
    if (QFileInfo::exists(backup) &&
        ask(QStringLiteral("Backup Already Exists"), QStringLiteral("Do you want to overwrite previous backup?"),
            {QStringLiteral("Cancel"), QStringLiteral("OK")}) == 0)
        return false;
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    // The copy is taken from the file on disk, so changes still held in memory are written out
    // first.
    d.synchronize();
    QFile live(d.filePath());
    if (!live.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and swaps it in at commit, so a failed write leaves the
    // previous backup whole.
    QSaveFile out(backup);
    if (!out.open(QIODevice::WriteOnly) || out.write(live.readAll()) < 0 || !out.commit())
        return false;
    tell(QStringLiteral("Backup Success"), QStringLiteral("Current settings were stored in a backup file."));
    return true;
}

bool QZPrefsController::restorePreferences()
{
    const QString backup = backupFilePath();
    if (!QFileInfo::exists(backup)) {
        tell(QStringLiteral("Backup Not Found"), QStringLiteral("A settings backup file does not exist."));
        return false;
    }
    if (ask(QStringLiteral("Restore Preferences from the Backup?"),
            QStringLiteral("This will replace all current settings with those stored in the backup file."),
            {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0)
        return false;
    QSettings stored(backup, QSettings::IniFormat);
    if (stored.status() != QSettings::NoError)
        return false;
    // The whole backup is in memory, and its status has been checked, before any live setting is
    // cleared.
    QVariantMap values;
    for (const QString &key : stored.allKeys())
        values.insert(key, stored.value(key));
    // Clearing first lets a key that the backup lacks fall back to its default instead of keeping
    // its present value.
    replacePreferences([&values] {
        CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
        d.removePersistentDomain();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            d.setObjectForKey(it.value(), it.key());
        d.synchronize();
    });
    return true;
}

bool QZPrefsController::snapDirExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

// Gives an empty string when no folder is set, when the user declines to make it or when it cannot
// be made. While the folder is missing, each call asks again.
QString QZPrefsController::snapshotsFolder()
{
    const QString path =
        stringByExpandingTildeInPath(CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("snapshot_directory")));
    if (path.isEmpty())
        return {};
    if (!snapDirExists(path) &&
        ask(QStringLiteral("Snapshot folder does not exist.  Create one?"),
            QStringLiteral("When a snapshot folder exists, a backup copy of a cue file is placed there each time the "
                           "file is saved."),
            {QStringLiteral("OK"), QStringLiteral("Cancel")}) == 0) {
        // Made with the folders above it; a failure says why.
        if (const QString why = folderCreationProblem(path); !why.isEmpty()) {
            const QString message = QStringLiteral("The snapshot folder \u201c%1\u201d could not be created.").arg(path);
            CTLog::log(message + QLatin1Char(' ') + why);
            tell(message, why);
        }
    }
    // Looks at the disk again, so declining, failing and succeeding are all settled by this one
    // test.
    return snapDirExists(path) ? path : QString();
}

} // namespace tessaline

// ---------------------------------------------------------------- the window's key actions

namespace tessaline {

namespace {

CTUserDefaults &prefs()
{
    return CTUserDefaults::standardUserDefaults();
}

// Both ends of a range are allowed. A key listed here is parsed and checked by setPreferenceForKey
// before it is stored, while a key not listed is stored as it was given.
const std::map<QString, QZPrefsController::Range> &keyRanges()
{
    static const std::map<QString, QZPrefsController::Range> ranges = {
        {QStringLiteral("osc_port"), {1, 65535}},
        // 0 lets the system choose the sharing port.
        {QStringLiteral("net_sharing_port"), {0, 65535}},
        {QStringLiteral("undo_levels"), {1, 10000}},
        // The DMX address of the widget's first slot: any address of the
        // output, so one widget can send any universe.
        {QStringLiteral("dmxusb_start_address"), {1, DMXAddressCount}},
        {QStringLiteral("acn_priority"), {0, 200}},
        {QStringLiteral("dmxin_sacnuniverse"), {1, 63999}},
        {QStringLiteral("dmxin_art_net"), {0, 127}},
        {QStringLiteral("dmxin_art_subnet"), {0, 15}},
        {QStringLiteral("dmxin_art_universe"), {0, 15}},
        {QStringLiteral("midi_channel"), {1, 16}},
        {QStringLiteral("midi_out_channel"), {1, 16}},
        {QStringLiteral("midi_gonote"), {-1, 127}},
        {QStringLiteral("msc_deviceid"), {0, 127}},
        {QStringLiteral("msc_send_deviceid"), {0, 127}},
        {QStringLiteral("unselected_dim_level"), {0, 100}},
        {QStringLiteral("key_no_bounce_time"), {0, 10}},
        {QStringLiteral("no_double_go_time"), {0, 10}},
        {QStringLiteral("output_speed"), {0.023, 1}},
    };
    return ranges;
}

// A key the table does not know counts as a whole number, so the text "2.5" is refused for it.
bool isWholeNumberKey(const QString &key)
{
    const auto *k = QZPreferenceKeyTable::standardTable().keyNamed(key);
    return !k || k->type == QZPreferenceKeyTable::Type::Integer;
}

// Can be null, so the callers test it and leave out the step that needs it.
TessalineAppDelegate *delegate()
{
    return TessalineAppDelegate::sharedDelegate();
}

// The running network interfaces take the addressing of the preferences.
void pushNetworkConfiguration()
{
    refillRunningInterfaces();
}

// Called after the switch has been stored, because the pushed configuration reads
// "sacn_out_enabled" again.
void sacnOutputChanged(bool on)
{
    if (const auto sacn = QZDMXEthernetInterface::sharedSACNInterface()) {
        if (!on) {
            // Zero mode is asked for only when an Art-Net interface exists, its stored protocol is
            // not negative and the user wants zeros on shutdown. It is set before the push, while
            // the interface still has its sending configuration.
            if (QZDMXEthernetInterface::sharedArtNetInterface() && prefs().integerForKey(QStringLiteral("send_dmx_protocol")) >= 0 &&
                prefs().boolForKey(QStringLiteral("zero_output_on_shutdown")))
                sacn->setZeroMode();
            pushNetworkConfiguration();
            sacn->stopSending();
        } else {
            pushNetworkConfiguration();
            // Undoes a zero mode that an earlier switching off may have left set.
            sacn->cancelZero();
        }
    }
    if (TessalineAppDelegate *d = delegate())
        d->dmxOutputs().updateDMXSendProtocols();
}

// The mirror of sacnOutputChanged, except that switching off goes through
// setSharedArtNetToDisabled and pushes no configuration. The delegate is told in either case, even
// when no Art-Net interface is running.
void artNetOutputChanged(int protocol)
{
    if (const auto artNet = QZDMXEthernetInterface::sharedArtNetInterface()) {
        if (protocol == QZDMXEthernetConfig::kProtocolOff) {
            if (QZDMXEthernetInterface::sharedSACNInterface() && prefs().boolForKey(QStringLiteral("sacn_out_enabled")) &&
                prefs().boolForKey(QStringLiteral("zero_output_on_shutdown")))
                artNet->setZeroMode();
            QZDMXEthernetInterface::setSharedArtNetToDisabled();
        } else {
            pushNetworkConfiguration();
            artNet->cancelZero();
        }
    }
    if (TessalineAppDelegate *d = delegate())
        d->dmxOutputs().updateDMXSendProtocols();
}

void restartEthernet()
{
    if (TessalineAppDelegate *d = delegate())
        d->dmxOutputs().restartEthernetDMX();
}

void restartService(QZLiveServices::Switch which)
{
    if (TessalineAppDelegate *d = delegate())
        d->liveServices().restart(which);
}

struct BoolSetting {
    const char *key;
    bool on;
};

// Writes straight to the defaults without setPreferenceForKey, so no follow-up runs and no
// dependent key is adjusted. A preset must therefore list every key it wants changed.
void setBools(std::initializer_list<BoolSetting> settings)
{
    CTUserDefaults &d = prefs();
    for (const BoolSetting &setting : settings)
        d.setBoolForKey(setting.on, QLatin1String(setting.key));
}

// Leaves "osc_allow_send_channel_change" as the user has it; only the Ostrelm preset changes that
// key.
void setDefaultsForTouchOSC()
{
    setBools({{"osc_allow_send_cmdline_change", true},
              {"osc_allow_send_cmdline_color", true},
              {"osc_allow_send_sub_change", true},
              {"osc_allow_send_all_channels", false},
              {"osc_send_text_for_lemur", false}});
}

void setDefaultsForOstrelm()
{
    setBools({{"osc_allow_send_cmdline_change", false},
              {"osc_allow_send_cmdline_color", false},
              {"osc_allow_send_sub_change", false},
              {"osc_allow_send_channel_change", false},
              {"osc_allow_send_all_channels", true}});
}

// Port 8000 turns command line and submaster changes on, but another port does not turn them off.
// "host:8000" sets both and the Lemur text on, while "host:9000" leaves those two alone and turns
// the Lemur text off.
void setDefaultsForOtherOSC(const QString &connection)
{
    CTUserDefaults &d = prefs();
    const bool port8000 = connection.endsWith(QStringLiteral(":8000"));
    if (port8000) {
        d.setBoolForKey(true, QStringLiteral("osc_allow_send_cmdline_change"));
        d.setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    }
    d.setBoolForKey(false, QStringLiteral("osc_allow_send_cmdline_color"));
    d.setBoolForKey(false, QStringLiteral("osc_allow_send_all_channels"));
    d.setBoolForKey(port8000, QStringLiteral("osc_send_text_for_lemur"));
}

// The Art-Net input port address is edited as three fields; each names a part.
bool setInputPortAddressPart(const QString &part, int value)
{
    const QString key = QStringLiteral("dmxin_artportaddress");
    // Reads the stored address first, so that changing one part leaves the other two as they were.
    int pa = int(prefs().integerForKey(key));
    if (part == QLatin1String("dmxin_art_net"))
        pa = QZDMXEthernetConfig::setNetSwInPortAddress(value, pa);
    else if (part == QLatin1String("dmxin_art_subnet"))
        pa = QZDMXEthernetConfig::setSubSwInPortAddress(value, pa);
    else
        pa = QZDMXEthernetConfig::setUnivInPortAddress(value, pa);
    prefs().setIntegerForKey(pa, key);
    return true;
}

// What a running part of the console does when a key it reads changes: one
// entry per kind of follow-up, with the keys that call for it.
enum class Follow {
    // The order of the enumerators is also the order in which replacePreferences runs the
    // follow-ups, because its std::set sorts by them.
    None,
    OSCIn,
    OSCOut,
    NetSharing,
    NetworkBinding,
    NetworkAddressing,
    ArtNetOutput,
    SACNOutput,
    USBSwitch,
    USBConnection,
    USBStartAddress,
    OutputSpeed,
    MIDIIn,
    MSCOut,
    LiveToolButton,
    // What the network or USB input listens to.
    Input,
};

struct FollowedKeys
{
    Follow follow;
    std::vector<const char *> keys;
};

// Each key should stand in one entry, as followForKey takes the first match. replacePreferences
// records just these keys, so a new key that a running part reads must be added here to be
// followed in both paths.
const std::vector<FollowedKeys> &followedKeys()
{
    static const std::vector<FollowedKeys> table = {
        {Follow::OSCIn, {"osc_port", "osc_ip_address"}},
        {Follow::OSCOut, {"osc_out_connection_string"}},
        {Follow::NetSharing, {"net_sharing_port", "preferred_netsharing_ip"}},
        {Follow::NetworkBinding, {"preferred_dmx_out_if", "preferred_dmx_art_if", "autoselect_dmx_interface"}},
        {Follow::NetworkAddressing,
         {"acn_priority", "artnet_unicast", "artnet_unicast_address", "sacn_unicast", "sacn_unicast_address",
          "autoset_unicast_address", "senddmx_artportaddress", "senddmx_sacnuniverse", "sacn_single_universe"}},
        {Follow::ArtNetOutput, {"send_dmx_protocol"}},
        {Follow::SACNOutput, {"sacn_out_enabled"}},
        {Follow::USBSwitch, {"usb_out_enabled"}},
        {Follow::USBConnection, {"dmx_connection", "dmxusb_api"}},
        {Follow::USBStartAddress, {"dmxusb_start_address"}},
        {Follow::OutputSpeed, {"output_speed"}},
        {Follow::MIDIIn, {"midi_source", "midi_channel", "msc_deviceid", "midi_enable_gobox"}},
        {Follow::MSCOut, {"midi_out_channel", "msc_destination", "msc_send_deviceid", "msc_send_cmd_format"}},
        {Follow::LiveToolButton, {"live_toolbutton_mode"}},
        {Follow::Input,
         {"dmxin_protocol", "dmxin_artportaddress", "dmxin_art_net", "dmxin_art_subnet", "dmxin_art_universe",
          "dmxin_sacnuniverse", "dmxin_universecount"}},
    };
    return table;
}

// None is the answer for a key that is only stored and read later by whoever needs it.
Follow followForKey(const QString &key)
{
    for (const FollowedKeys &entry : followedKeys())
        for (const char *k : entry.keys)
            if (key == QLatin1String(k))
                return entry.follow;
    return Follow::None;
}

void postInputNotification(const char *name)
{
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(name));
}

// Runs one follow-up with the values stored now. An input change is framed
// by the caller: the shows stop reading before the write (so it is the old
// input that stops) and read again here, on what the keys now choose.
void runFollow(Follow follow)
{
    CTUserDefaults &d = prefs();
    TessalineAppDelegate *del = delegate();
    switch (follow) {
    case Follow::None:
        break;
    case Follow::OSCIn:
        // OSC in is told by notification, unlike the services below that are restarted directly.
        CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("osc_pref_changed"));
        break;
    case Follow::OSCOut:
        restartService(QZLiveServices::OSCOut);
        break;
    case Follow::NetSharing:
        // A running server moves to the new port or address at once.
        restartService(QZLiveServices::NetSharing);
        break;
    case Follow::NetworkBinding:
        restartEthernet();
        break;
    case Follow::NetworkAddressing:
        pushNetworkConfiguration();
        break;
    case Follow::ArtNetOutput:
        artNetOutputChanged(int(d.integerForKey(QStringLiteral("send_dmx_protocol"))));
        break;
    case Follow::SACNOutput:
        sacnOutputChanged(d.boolForKey(QStringLiteral("sacn_out_enabled")));
        break;
    case Follow::USBSwitch:
        // Acts only when the real state and the stored switch disagree, so storing the same value
        // again changes nothing.
        if (del && del->dmxOutputs().usbDMXEnabled() != d.boolForKey(QStringLiteral("usb_out_enabled")))
            del->enableUSBDMX();
        break;
    case Follow::USBConnection:
        // A running widget is opened again with the new settings.
        if (del)
            del->dmxOutputs().reopenUSBDMX();
        break;
    case Follow::USBStartAddress:
        if (del)
            del->dmxOutputs().setUSBStartAddress(int(d.integerForKey(QStringLiteral("dmxusb_start_address"))));
        break;
    case Follow::OutputSpeed:
        if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
            manager->setOutputSpeed(d.doubleForKey(QStringLiteral("output_speed")));
        break;
    case Follow::MIDIIn:
        restartService(QZLiveServices::MIDIIn);
        break;
    case Follow::MSCOut:
        restartService(QZLiveServices::MSCOut);
        break;
    case Follow::LiveToolButton:
        CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("liveToolButtonModeChanged"));
        break;
    case Follow::Input:
        // The interfaces get the new input settings before the shows are told to read again, so
        // that reading resumes on the new input.
        pushNetworkConfiguration();
        postInputNotification(RestoreReadingDMXNotification);
        break;
    }
}

// Stored values compared as the getters read them: a restored "true" is the
// true that was set.
bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    // Tells single values, which compare by their text, from lists and maps, which compare as they
    // are. The integer 1 equals the text "1", but true and "1" differ, since true reads as "true";
    // the cost is one follow-up that was not needed.
    const auto isText = [](const QVariant &v) {
        return v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QVariantMap &&
               v.typeId() != QMetaType::QStringList;
    };
    if (isText(a) && isText(b))
        return a.toString() == b.toString();
    return a == b;
}

void replacePreferences(const std::function<void()> &replace)
{
    CTUserDefaults &d = prefs();
    // The old values have to be recorded before replace() runs, as nothing else keeps them.
    std::map<QString, QVariant> before;
    for (const FollowedKeys &entry : followedKeys())
        for (const char *key : entry.keys)
            before[QLatin1String(key)] = d.objectForKey(QLatin1String(key));
    // Any input may change: the shows stop reading on the old one.
    postInputNotification(StopReadingDMXNotification);
    replace();
    // Comes straight after the swap, so wrong-typed values from a backup are gone before any
    // running part reads the preferences.
    QZPrefsController::registerStandardDefaults();
    preferencesReplaced();
    // A set, so that several changed keys of one kind cause one follow-up: a new "osc_port"
    // together with a new "osc_ip_address" posts a single notification.
    std::set<Follow> changed;
    for (const auto &[key, value] : before)
        if (!sameStoredValue(value, d.objectForKey(key)))
            changed.insert(followForKey(key));
    // Input is taken out here and run last whether or not its keys changed. Reading was stopped
    // unconditionally above, and without this the shows would stay stopped.
    changed.erase(Follow::Input);
    for (const Follow follow : changed)
        runFollow(follow);
    runFollow(Follow::Input);
}

} // namespace

// No value means that the key has no limits, which setPreferenceForKey takes as a sign to store
// without parsing.
std::optional<QZPrefsController::Range> QZPrefsController::rangeForKey(const QString &key)
{
    const auto it = keyRanges().find(key);
    if (it == keyRanges().end())
        return std::nullopt;
    return it->second;
}

// Turns field text into the value to store, or nothing when the text is not a number or is out of
// range. For "osc_port", " 8000 " gives 8000 and "70000" gives nothing. Nothing is written here.
std::optional<QVariant> QZPrefsController::valueFromFieldText(const QString &key, const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Whole numbers travel through a double too, which is exact up to 2 to the power 53 and so
    // covers all the ranges in keyRanges.
    double value = 0;
    if (isWholeNumberKey(key) && !key.startsWith(QStringLiteral("dmxin_art_")))
        value = double(t.toLongLong(&ok));
    else if (key.startsWith(QStringLiteral("dmxin_art_")))
        value = double(t.toInt(&ok));
    else
        value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    if (const auto range = rangeForKey(key)) {
        // The priority is the one key pulled into its range instead of refused: "250" becomes 200
        // and "-5" becomes 0.
        if (key == QLatin1String("acn_priority"))
            value = std::clamp(value, range->minimum, range->maximum);
        else if (value < range->minimum || value > range->maximum)
            return std::nullopt;
    }
    if (isWholeNumberKey(key))
        return QVariant(qint64(value));
    return QVariant(value);
}

void QZPrefsController::setPreferedColorNotifyForKey(const CTColor &color, const QString &key)
{
    QZDisplayConfig::setPreferedColorForKey(color, key);
    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
}

// Accepts exactly one character that is not a digit, since a digit could not be told from the
// numbers it separates. Any other text gives ".", which is also stored here, before the caller
// stores the returned text.
QString QZPrefsController::checkUniverseSeparator(const QString &text)
{
    if (text.size() == 1 && !(text[0] >= u'0' && text[0] <= u'9'))
        return text;
    prefs().setObjectForKey(QStringLiteral("."), QStringLiteral("universeSeparator"));
    return QStringLiteral(".");
}

// Passing channel changes on is switched off when input and output share a channel and the
// destination is the source, or the source is "All", because messages could then come round again.
// With both channels at 1 and source "All" the key becomes false; with output on 2 it becomes
// true.
void QZPrefsController::autosetAllowChannelPassthroughKey()
{
    CTUserDefaults &d = prefs();
    const QString source = d.stringForKey(QStringLiteral("midi_source"));
    const bool echo = d.integerForKey(QStringLiteral("midi_out_channel")) == d.integerForKey(QStringLiteral("midi_channel")) &&
                      (d.stringForKey(QStringLiteral("msc_destination")) == source || source == QLatin1String("All"));
    d.setBoolForKey(!echo, QStringLiteral("midi_allow_pass_channel_change"));
}

// These are the titles shown to the user. storedOSCOutConnection turns the first two into the
// names that are stored, and the others are stored as shown.
QStringList QZPrefsController::oscOutConnectionChoices()
{
    return {QStringLiteral("Ostrelm Mac"), QStringLiteral("Ostrelm iPad"), QStringLiteral("TouchOSC"),
            QStringLiteral("OSCulator")};
}

QString QZPrefsController::storedOSCOutConnection(const QString &shown)
{
    if (shown == QLatin1String("Ostrelm Mac"))
        return QStringLiteral("Ostrelm_OSC");
    if (shown == QLatin1String("Ostrelm iPad"))
        return QStringLiteral("Vandreth_OSC");
    return shown;
}

// Must stay the exact reverse of storedOSCOutConnection; a title changed in one and not in the
// other would show the raw stored name in the menu.
QString QZPrefsController::shownOSCOutConnection(const QString &stored)
{
    if (stored == QLatin1String("Ostrelm_OSC"))
        return QStringLiteral("Ostrelm Mac");
    if (stored == QLatin1String("Vandreth_OSC"))
        return QStringLiteral("Ostrelm iPad");
    return stored;
}

// Returns false when the value is refused or the user declines, and then nothing is stored and no
// follow-up runs. Otherwise the order is check, stop the old input, store, adjust dependent keys,
// run the follow-up.
bool QZPrefsController::setPreferenceForKey(const QVariant &value, const QString &key)
{
    CTUserDefaults &d = prefs();
    std::optional<QVariant> checked;
    if (rangeForKey(key)) {
        // The value goes through its text form, so a number and typed text meet the same rules.
        checked = valueFromFieldText(key, value.toString());
        if (!checked)
            return false;
    }
    const Follow follow = followForKey(key);
    // Only switching on asks; switching off takes the ordinary path below.
    if (key == QLatin1String("senddmx_as_channels") && CTUserDefaults::boolFromVariant(value)) {
        // Sending subindices as channels changes every patched address: ask first.
        if (!TessalineAppDelegate::showLocalizedWarning(
                QStringLiteral("Send subindices as channels?"),
                QStringLiteral("Each subindex of a channel then goes out on an address of its own.")))
            return false;
        d.setBoolForKey(true, key);
        return true;
    }
    // The shows stop reading while the old input is still the chosen one, so
    // that it is the old input that stops; runFollow reads again on the new.
    if (follow == Follow::Input)
        postInputNotification(StopReadingDMXNotification);
    // The three Art-Net fields are not stored under their own names. Their checked value goes into
    // the matching part of "dmxin_artportaddress".
    if (checked && key.startsWith(QStringLiteral("dmxin_art_"))) {
        setInputPortAddressPart(key, checked->toInt());
    } else if (checked) {
        d.setObjectForKey(*checked, key);
    } else if (key == QLatin1String("universeSeparator")) {
        d.setObjectForKey(checkUniverseSeparator(value.toString()), key);
    } else if (key == QLatin1String("osc_out_connection_string")) {
        // The title becomes the stored name first, and the preset is chosen by that name. The
        // preset switches are set before runFollow restarts OSC out, so the restarted sender finds
        // them in place.
        const QString stored = storedOSCOutConnection(value.toString());
        d.setObjectForKey(stored, key);
        if (stored == QLatin1String("Ostrelm_OSC") || stored == QLatin1String("Vandreth_OSC"))
            setDefaultsForOstrelm();
        else if (stored == QLatin1String("TouchOSC"))
            setDefaultsForTouchOSC();
        else
            setDefaultsForOtherOSC(stored);
    } else {
        d.setObjectForKey(value, key);
    }

    // Keys that decide others.
    if (key == QLatin1String("midi_out_channel") || key == QLatin1String("msc_destination") ||
        key == QLatin1String("midi_channel") || key == QLatin1String("midi_source"))
        autosetAllowChannelPassthroughKey();
    else if (key == QLatin1String("osc_allow_send_cmdline_change") && !d.boolForKey(key))
        d.setBoolForKey(false, QStringLiteral("osc_allow_send_cmdline_color"));
    else if (key.startsWith(QStringLiteral("color4")))
        CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
    // Runs after all writes because it reads the stored values. Unlike replacePreferences, it does
    // not compare with the old value, so storing the same value again also runs the follow-up.
    runFollow(follow);
    return true;
}

// Uses the address list of the running notifier when there is one and reads the system's
// interfaces itself otherwise.
std::vector<QZPrefsController::InterfaceChoice> QZPrefsController::networkInterfaceChoices()
{
    QStringList addresses;
    if (const auto notifier = QZNetworkIPv4Notifier::sharedQZNetworkIPv4Notifier())
        addresses = notifier->ipv4Addresses();
    else
        addresses = QZNetworkIPv4Notifier::readInterfaceAddresses().ipv4Addresses;
    // Maps each address to its interface name. emplace keeps the first entry, so an address found
    // on two interfaces shows the first one's name.
    std::map<QString, QString> names;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            names.emplace(entry.ip().toString(), iface.name());
    std::vector<InterfaceChoice> choices;
    for (const QString &address : addresses) {
        if (address.contains(u':'))
            continue;
        // An address that is no longer on any interface is still offered, with an empty name.
        const auto it = names.find(address);
        choices.push_back({address, it == names.end() ? QString() : it->second});
    }
    return choices;
}

// Driver libraries are offered when the library can be loaded from its default path, which does
// not show that a widget is plugged in. Serial widgets follow, with the file name as title and the
// full path as value.
std::vector<QZPrefsController::Connection> QZPrefsController::usbConnectionChoices(const QString &deviceFolder)
{
    std::vector<Connection> choices;
    if (QZDMXDynamicLibrary::isAvailable(QLatin1String(QZDMXuDMXConnection::kDefaultLibraryPath)))
        choices.push_back({QLatin1String(UDMXConnectionName), QLatin1String(UDMXConnectionName)});
    if (QZDMXDynamicLibrary::isAvailable(QLatin1String(QZDMXD2XXConnection::kDefaultLibraryPath)))
        choices.push_back({QLatin1String(D2XXConnectionName), QLatin1String(D2XXConnectionName)});
    for (const QString &path : QZDMXUSBWidgetManager::findConnections(deviceFolder))
        choices.push_back({QFileInfo(path).fileName(), path});
    return choices;
}

QString QZPrefsController::widgetSearchAnswer(const QString &deviceFolder)
{
    QStringList widgets, libraries;
    // A value that begins with a slash is a device path and counts as a widget; the others are
    // library names. usbConnectionNote makes the same distinction.
    for (const Connection &c : usbConnectionChoices(deviceFolder))
        (c.value.startsWith(u'/') ? widgets : libraries).append(c.title);
    QString answer = widgets.isEmpty()
                         ? QStringLiteral("No USB widget found: nothing at %1/ttyUSB*, %1/ttyACM* or %1/serial/by-id. "
                                          "Plug the widget in and look again, or type its device path.")
                               .arg(deviceFolder)
                         : QStringLiteral("Found %1: %2. Choose it in the menu.")
                               .arg(widgets.size() == 1 ? QStringLiteral("1 widget")
                                                        : QStringLiteral("%1 widgets").arg(widgets.size()),
                                    widgets.join(QStringLiteral(", ")));
    if (!libraries.isEmpty())
        answer += QStringLiteral(" Driver libraries present: %1 (a widget through one is found when USB output starts).")
                      .arg(libraries.join(QStringLiteral(", ")));
    return answer;
}

// Checks in order of urgency: a stored connection that cannot be found, then the state of the open
// widget, then a path that is there but not in use. An empty preference is not reported as
// missing.
QString QZPrefsController::usbConnectionNote(const QString &stored)
{
    const std::vector<Connection> choices = usbConnectionChoices();
    const bool offered =
        std::any_of(choices.begin(), choices.end(), [&](const Connection &c) { return c.value == stored; });
    const bool path = stored.startsWith(u'/');
    // A path typed by hand need not be among the choices; it is enough that the file exists.
    if (!stored.isEmpty() && !offered && !(path && QFileInfo::exists(stored)))
        return QStringLiteral("Missing Connection");
    TessalineAppDelegate *del = delegate();
    if (const QZDMXUSBWidgetManager *usb = del ? del->dmxOutputs().usbWidgetManager() : nullptr)
        return QStringLiteral("USB DMX widget %1").arg(usb->widgetStateText());
    return path ? QStringLiteral("Found. Switch USB DMX on to send to it.") : QString();
}

int QZPrefsController::selectInterfaceForKey(const QString &key, const std::vector<InterfaceChoice> &choices)
{
    const QString stored = prefs().stringForKey(key);
    QString candidate;
    int candidateIndex = -1;
    for (int i = 0; i < int(choices.size()); ++i) {
        // A stored address that is present wins at once, loopback included, and nothing is
        // written.
        if (choices[size_t(i)].address == stored)
            return i + 1;
        // The last address that is not loopback ends up as the candidate, as in
        // checkNetworkAddresses.
        if (choices[size_t(i)].address != QLatin1String("127.0.0.1")) {
            candidate = choices[size_t(i)].address;
            candidateIndex = i;
        }
    }
    if (stored == QLatin1String("0.0.0.0"))
        return 0;
    // Written directly to the defaults, so the follow-up for this key does not run here.
    prefs().setObjectForKey(candidateIndex < 0 ? QStringLiteral("0.0.0.0") : candidate, key);
    return candidateIndex + 1;
}

bool QZPrefsController::resetACNConsoleID()
{
    // The sACN interface is made with network DMX whatever its output: only
    // one that sends carries the identity receivers know.
    const auto sacn = QZDMXEthernetInterface::sharedSACNInterface();
    if (sacn && sacn->config()->outprotocol() == QZDMXEthernetConfig::kProtocolSACN) {
        tell(QStringLiteral("sACN output is active"),
             QStringLiteral("The sACN identity cannot change while sACN output runs."));
        return false;
    }
    // Cancel comes first, so only the answer 1 goes ahead and any other result leaves the identity
    // alone.
    if (ask(QStringLiteral("Reset the sACN identity?"),
            QStringLiteral("Receivers will see this console as a new source on the network."),
            {QStringLiteral("Cancel"), QStringLiteral("OK")}) != 1)
        return false;
    QZDMXEthernetInterface::resetUUIDArray();
    return true;
}

// True means that the request was sent to a widget, not that the widget has answered.
bool QZPrefsController::getWidgetParameters()
{
    TessalineAppDelegate *delegate = TessalineAppDelegate::sharedDelegate();
    const QZDMXUSBWidgetManager *usb = delegate ? delegate->dmxOutputs().usbWidgetManager() : nullptr;
    const auto widget = usb ? usb->sharedQZDMXInterface() : nullptr;
    if (!widget) {
        CTLog::reportStatusLevel(QStringLiteral("No USB DMX widget is connected to ask for its parameters."),
                                 StatusLevelError);
        return false;
    }
    widget->sendGetWidgetParametersRequest();
    return true;
}

// ---------------------------------------------------------------- shortcuts

static_assert(QZPrefsController::kShortcutCount == QZCommandLineController::kShortcutCount);

// An index outside the slots gives an empty title, so the refusal text below can use it without a
// check of its own.
QString QZPrefsController::shortcutTitleForIndex(int index)
{
    if (index < 0 || index >= kShortcutCount)
        return {};
    return QLatin1String(commandLineKeySlots()[size_t(index)].word);
}

// Changes one shortcut and saves the set, or returns false with the reason in refusal, which may
// be null. Clashes are looked for before the change, so a clash leaves the shortcuts untouched.
bool QZPrefsController::setShortcutCharacterAtIndex(const QString &text, int index, QString *refusal)
{
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (index < 0 || index >= kShortcutCount)
        return refuse(QStringLiteral("There is no such shortcut."));
    if (text.size() != 1)
        return refuse(QStringLiteral("A shortcut is one character."));
    const QChar c = text[0];
    const char *standard = QZCommandLineController::kDefaultShortcuts;
    for (int other = 0; other < kShortcutCount; ++other) {
        if (other == index || QZCommandLineController::shortcutStringAtindex(other) != text)
            continue;
        // Slots that share a character in the standard set may share it again.
        if (standard[other] == c && standard[index] == c)
            continue;
        return refuse(QStringLiteral("\"%1\" is already the shortcut for \"%2\".").arg(text, shortcutTitleForIndex(other)));
    }
    // QZCommandLineController decides which characters are allowed. Reading the slot back shows
    // whether it took the text, and the defaults are written only after that.
    QZCommandLineController::setShortcutAtIndex(text, index);
    if (QZCommandLineController::shortcutStringAtindex(index) != text)
        return refuse(QStringLiteral("\"%1\" cannot be a shortcut: digits and & . : > @ belong to the command line.").arg(text));
    QZCommandLineController::writeShortcutsToDefaults();
    return true;
}

void QZPrefsController::resetCommandLineShortcuts()
{
    QZCommandLineController::resetDefaultShortcuts();
}

} // namespace tessaline
