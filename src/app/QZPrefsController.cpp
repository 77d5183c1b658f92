#include "app/QZPrefsController.h"

#include "app/QZPreferenceKeyTable.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "foundation/TildePath.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>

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
    int pa = int(defaults.integerForKey(portAddressKey));
    if (subnet.isValid())
        pa = QZDMXEthernetConfig::setSubSwInPortAddress(int(CTUserDefaults::integerFromVariant(subnet)), pa);
    if (universe.isValid())
        pa = QZDMXEthernetConfig::setUnivInPortAddress(int(CTUserDefaults::integerFromVariant(universe)), pa);
    defaults.setIntegerForKey(pa, portAddressKey);
    defaults.removeObjectForKey(subnetKey);
    defaults.removeObjectForKey(universeKey);
}

} // namespace

void QZPrefsController::setupDMXEthernetConfigForArtNet(QZDMXEthernetConfig &config, bool forArtNet)
{
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    foldOldPortAddressKeys(d, QStringLiteral("dmxin_subnet"), QStringLiteral("dmxin_universe"),
                           QStringLiteral("dmxin_artportaddress"));
    foldOldPortAddressKeys(d, QStringLiteral("senddmx_subnet"), QStringLiteral("senddmx_universe"),
                           QStringLiteral("senddmx_artportaddress"));

    config.setInprotocol(int(d.integerForKey(QStringLiteral("dmxin_protocol"))));
    config.setArtInPortAddress(int(d.integerForKey(QStringLiteral("dmxin_artportaddress"))));
    config.setSacnInUniverse(std::max(1, int(d.integerForKey(QStringLiteral("dmxin_sacnuniverse")))));

    if (forArtNet) {
        // A fresh install has no value: Art-Net output stays off until switched on.
        const QString key = QStringLiteral("send_dmx_protocol");
        int protocol = d.objectForKey(key).isValid() ? int(d.integerForKey(key)) : QZDMXEthernetConfig::kProtocolOff;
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

std::function<void()> &preferencesReplacedHandler()
{
    static std::function<void()> handler;
    return handler;
}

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
    for (const bool artNet : {true, false}) {
        const auto shared = artNet ? QZDMXEthernetInterface::sharedArtNetInterface()
                                   : QZDMXEthernetInterface::sharedSACNInterface();
        if (!shared)
            continue;
        QZDMXEthernetConfig config = *shared->config();
        QZPrefsController::setupDMXEthernetConfigForArtNet(config, artNet);
        shared->setConfig(config);
    }
}

void preferencesReplaced()
{
    refillRunningInterfaces();
    if (preferencesReplacedHandler())
        preferencesReplacedHandler()();
    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
}

} // namespace

void QZPrefsController::registerStandardDefaults()
{
    const QZPreferenceKeyTable &table = QZPreferenceKeyTable::standardTable();
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.registerDefaults(table.defaults());
    table.removeWrongTypedValues(d);
}

QString QZPrefsController::backupFilePath()
{
    const QFileInfo live(CTUserDefaults::standardUserDefaults().filePath());
    return live.absolutePath() + QStringLiteral("/Tessaline_backup.conf");
}

void QZPrefsController::setPreferencesReplacedHandler(std::function<void()> handler)
{
    preferencesReplacedHandler() = std::move(handler);
}

bool QZPrefsController::resetPreferences()
{
    if (ask(QStringLiteral("Reset All Preferences?"),
            QStringLiteral("This will return all settings to the default values."),
            {QStringLiteral("OK"), QStringLiteral("cancel")}) != 0)
        return false;
    CTUserDefaults::standardUserDefaults().removePersistentDomain();
    registerStandardDefaults();
    preferencesReplaced();
    return true;
}

bool QZPrefsController::backupPreferences()
{
    const QString backup = backupFilePath();
    if (QFileInfo::exists(backup) &&
        ask(QStringLiteral("Backup Already Exists"), QStringLiteral("Do you want to overwrite previous backup?"),
            {QStringLiteral("cancel"), QStringLiteral("OK")}) == 0)
        return false;
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.synchronize();
    QFile live(d.filePath());
    if (!live.open(QIODevice::ReadOnly))
        return false;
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
    QSettings stored(backup, QSettings::IniFormat);
    if (stored.status() != QSettings::NoError)
        return false;
    QVariantMap values;
    for (const QString &key : stored.allKeys())
        values.insert(key, stored.value(key));
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    d.removePersistentDomain();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        d.setObjectForKey(it.value(), it.key());
    d.synchronize();
    registerStandardDefaults();
    preferencesReplaced();
    return true;
}

bool QZPrefsController::snapDirExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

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
            {QStringLiteral("OK"), QStringLiteral("cancel")}) == 0)
        QDir().mkdir(path);
    return snapDirExists(path) ? path : QString();
}

} // namespace tessaline
