#include "app/TessalineAppDelegate.h"
#include "app/QZSleepWatcher.h"

#include "app/QZDocumentOpener.h"
#include "app/QZInstanceLock.h"
#include "app/integration/QZApplicationIntegration.h"
#include "app/integration/QZShowFileHandOver.h"
#include "app/QZNetSharingService.h"
#include "app/QZNetworkAddressCheck.h"
#include "app/QZMIDIInService.h"
#include "app/QZMSCOutService.h"
#include "app/QZOSCInService.h"
#include "app/QZOSCOutService.h"
#include "app/QZPrefsController.h"
#include "commandline/QZCommandLineKeys.h"
#include "cues/QZDocumentSession.h"
#include "document/QZCueDocument.h"
#include "document/QZTemporaryCopyChanges.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "foundation/AlertPresenter.h"
#include "foundation/BasicErrorAlert.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "foundation/QZBesideAnotherConsole.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "foundation/TildePath.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDimmerProfileManager.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"
#include "platform/CTUserDefaults.h"
#include "platform/CopyUnderLock.h"
#include "platform/UdpSocket.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveStateKeeper.h"
#include "playback/QZOutputReadiness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace tessaline {

namespace {

TessalineAppDelegate *g_sharedDelegate = nullptr;

CTUserDefaults &prefs()
{
    return CTUserDefaults::standardUserDefaults();
}

// The live-state keys in the order they are remembered.
struct LiveStateKey
{
    const char *key;
    std::optional<QZLiveServices::Switch> service; // none: network DMX
};

const LiveStateKey kLiveStateKeys[] = {
    {"live_sharing_status", QZLiveServices::NetSharing}, {"live_ethernet_status", std::nullopt},
    {"live_script_status", QZLiveServices::UpdateScript}, {"live_midi_in_status", QZLiveServices::MIDIIn},
    {"live_osc_in_status", QZLiveServices::OSCIn},        {"live_osc_out_status", QZLiveServices::OSCOut},
    {"live_midi_out_status", QZLiveServices::MSCOut},
};

} // namespace

std::atomic<int> TessalineAppDelegate::s_openDocuments{0};

TessalineAppDelegate::TessalineAppDelegate(QZDocumentOpener &opener, Options options)
    : m_opener(opener)
    , m_options(std::move(options))
    , m_dmx(this)
    , m_services(this)
{
    g_sharedDelegate = this;
    m_services.setService(QZLiveServices::MIDIIn, std::make_unique<QZMIDIInService>());
    m_services.setService(QZLiveServices::MSCOut, std::make_unique<QZMSCOutService>());
    m_services.setService(QZLiveServices::OSCIn, std::make_unique<QZOSCInService>());
    m_services.setService(QZLiveServices::OSCOut, std::make_unique<QZOSCOutService>());
    m_services.setService(QZLiveServices::NetSharing,
                          std::make_unique<QZNetSharingService>([this] { return m_sharingWindows; },
                                                                m_options.sharingOptions));
    m_integration = std::make_unique<QZApplicationIntegration>(m_services);
}

TessalineAppDelegate::~TessalineAppDelegate()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    QZPrefsController::setPreferencesReplacedHandler(nullptr);
    // A restore that never came leaves no console waiting for it.
    QZOutputReadiness::setWaiting(false);
    QZLiveStateKeeper::endLaunchRestore();
    QZLiveStateKeeper::setFoundRecords(QZLiveStateKeeper::FoundRecords::PutBack);
    QZBesideAnotherConsole::set(false);
    UdpSocket::setPortsShared(true);
    if (g_sharedDelegate == this)
        g_sharedDelegate = nullptr;
}

TessalineAppDelegate *TessalineAppDelegate::sharedDelegate()
{
    return g_sharedDelegate;
}

void TessalineAppDelegate::step(const QString &name)
{
    if (m_options.stepRecorder)
        m_options.stepRecorder(name);
}

void TessalineAppDelegate::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    if (m_options.schedule)
        m_options.schedule(delay, std::move(work));
    else
        QTimer::singleShot(delay, &m_context, std::move(work));
}

// ---------------------------------------------------------------- start-up

void TessalineAppDelegate::applicationWillFinishLaunching()
{
    // Shows opened from here on ask this delegate whether to restore live levels.
    installDocumentSession();
    // The folders first, so the log of the very first launch has a place.
    insureUserDirectories();
    initLog();
    checkForOtherInstance();
    // Every show read stores itself as the last file: the last session's
    // is the one read now, before any show of this launch opens.
    m_lastFileAtLaunch = prefs().stringForKey(QStringLiteral("last_file"));
    // Every reader below (the output engine's period, the address check) needs
    // the factory values, on the very first launch too.
    step(QStringLiteral("defaults"));
    QZPrefsController::registerStandardDefaults();
    step(QStringLiteral("output engine"));
    QZFadeBufferManager::initSharedFadeBufferManager();
    // After an unclean end nothing goes out until the stage that was on is
    // back (or the operator acts): the nodes keep holding the look meanwhile,
    // and no frame of zeros or of the show as saved reaches them first. The
    // records and copies are another console's while one runs.
    if (isFirstInstance()) {
        // A big show's copy left with changes beside it is made whole
        // first, so whatever reads the copies from here on reads the show.
        QZTemporaryCopyChanges::settleFolder(QZCueDocument::temporaryCopyFolder());
        setAsideStrayUntitledRecords();
        noteWhatTheLastSessionLeft();
        if (QZLiveStateKeeper::anyRecordLeft())
            if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager()) {
                CTLog::log(
                    QStringLiteral("The last session did not end cleanly: nothing is sent until its stage is back."));
                manager->holdOutput();
            }
        QZLiveStateKeeper::setFoundRecords(QZLiveStateKeeper::FoundRecords::PutBack);
        QZLiveStateKeeper::beginLaunchRestore();
    } else {
        QZLiveStateKeeper::setFoundRecords(QZLiveStateKeeper::FoundRecords::LeaveAlone);
    }

    step(QStringLiteral("observers"));
    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("osc_pref_changed"), nullptr, [this](const CTNotification &) {
        performOnMainThread([this] { m_services.restart(QZLiveServices::OSCIn); }, false);
    });
    center.addObserver(this, QLatin1String(NetworkIPv4ConfigurationChangedNotification), nullptr,
                       [this](const CTNotification &) { networkAddressChanged(); });
    QZPrefsController::setPreferencesReplacedHandler([this] { m_dmx.updateDMXSendProtocols(); });
    // Each live switch is written down when it changes, not only at quit: a
    // crash or a power cut must not leave the stage dark at the next start.
    const auto remember = [this](const CTNotification &) {
        if (!m_terminating)
            rememberLiveStates();
    };
    center.addObserver(this, QLatin1String(QZDMXOutputSwitches::kEthernetEnabledChanged), this, remember);
    for (int i = 0; i < QZLiveServices::SwitchCount; ++i)
        center.addObserver(this, QLatin1String(QZLiveServices::notificationName(QZLiveServices::Switch(i))), this,
                           remember);

    step(QStringLiteral("colour library"));
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    setChannelPasteboardColor(CTColor::colorWithCalibratedRed(1.0, 1.0, 1.0));
}

void TessalineAppDelegate::applicationDidFinishLaunching()
{
    step(QStringLiteral("network watch"));
    QZNetworkIPv4Notifier::createSharedQZNetworkIPv4Notifier();
    checkNetworkAddresses();

    step(QStringLiteral("preferences"));
    initPreferredFrameTitle();
    // Network DMX stops before the computer sleeps and sends again after it wakes.
    m_sleepWatcher = std::make_unique<QZSleepWatcher>(
        [this](bool sleeping) {
            if (sleeping)
                m_dmx.computerWillSleep();
            else
                m_dmx.computerDidWake();
        },
        m_options.sleepBusAddress);
    // The restore reads the live states only after its wait, so a safe start
    // below has switched them off by then. Another console's are its own.
    if (isFirstInstance() && prefs().boolForKey(QStringLiteral("remember_live_status")))
        schedule(m_options.liveStateRestoreDelay, [this] {
            // Brought back earlier when a crashed session's stage came back.
            if (!m_liveStatesRestored)
                restoreLiveStates();
        });
    // The command line's shortcut table as the user last edited it, before
    // any show window makes a command line that reads it.
    QZCommandLineKeys::setupShortcutsFromDefaults();

    if (m_options.safeStart)
        safeStart();
    // Until the remembered network output comes on, GO cannot reach the
    // stage: the doors say so rather than act unseen.
    if (isFirstInstance() && prefs().boolForKey(QStringLiteral("remember_live_status"))
        && prefs().boolForKey(QStringLiteral("live_ethernet_status")) && !m_dmx.ethernetEnabled())
        QZOutputReadiness::setWaiting(true);

    step(QStringLiteral("DMX pages"));
    QZDMXPagesConfig::initSharedDMXPagesConfig();
    step(QStringLiteral("send protocols"));
    m_dmx.updateDMXSendProtocols();
    step(QStringLiteral("dimmer profiles"));
    QZDimmerProfileManager::initSharedDimmerProfileManager();
    QZDimmerProfileManager::initHotpatchEnabled();
    QZChannelsSetup::initParkEnabled();
    step(QStringLiteral("output restore"));
    updateOutputIfShouldRestore();

    m_integration->applicationDidFinishLaunching();
    // Shows named by later starts open here, not in a second console.
    m_fileHandOver = std::make_unique<QZShowFileHandOver>([this](const QString &path) {
        if (!m_terminating)
            openShow(path);
    });
    step(QStringLiteral("open show"));
    // A launch that named a show opens that show alone: the other shows of
    // the last session keep their records and copies for a launch without
    // one. A launch that named none brings them all back.
    if (!isFirstInstance()) {
        // Nothing of the other console's is this one's to reopen.
    } else if (m_openedNamedShow) {
        tellWhatWaits();
    } else {
        reopenCrashedUntitledShows();
        reopenShowsOfLastSession();
    }
    if (applicationShouldOpenUntitledFile())
        m_hasopenednew = m_opener.openUntitledDocument();
    if (!m_reopenPending)
        launchOpeningsDone();
}

bool TessalineAppDelegate::isFirstInstance() const
{
    return !m_instanceLock || m_instanceLock->isFirstInstance();
}

void TessalineAppDelegate::launchOpeningsDone()
{
    if (!isFirstInstance())
        return;
    // Every show the launch brings back is open: the stage goes out whole,
    // and a record found from now on waits for the operator.
    QZLiveStateKeeper::endLaunchRestore();
    QZLiveStateKeeper::setFoundRecords(QZLiveStateKeeper::FoundRecords::Offer);
    // The stage is out (the output thread sends it from now on): the cues
    // of shows that opened without them come now, before any question.
    m_opener.readCuesOfShowsOpenedStageFirst();
}

void TessalineAppDelegate::initLog()
{
    step(QStringLiteral("log"));
    const QString folder = stringByExpandingTildeInPath(QZApplicationSupport::_userAppSupportPath()) +
                           QStringLiteral("/logs");
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        std::fputs("Could not create logs folder\n", stderr);
        return;
    }
    CTLog::beginSharedCTLogWithPathStartMessage(folder + QStringLiteral("/tessaline.log"),
                                                QStringLiteral("Tessaline Log"));
}

void TessalineAppDelegate::insureUserDirectories()
{
    step(QStringLiteral("user folders"));
    const QString raw = QZApplicationSupport::_userAppSupportPath();
    if (raw.isEmpty())
        return;
    const QString path = stringByExpandingTildeInPath(raw);
    if (!QFileInfo::exists(path)) {
        const QString old = stringByExpandingTildeInPath(QZApplicationSupport::_oldUserAppSupportPath());
        if (!old.isEmpty() && QFileInfo(old).isDir()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!QDir().rename(old, path)) {
                CTLog::log(QStringLiteral("Could not move user library folder"));
                return;
            }
        } else if (!QDir().mkpath(path)) {
            // The parent of a fresh install's folder (~/.local/share) may itself be missing.
            CTLog::log(QStringLiteral("Could not create user library folder"));
            return;
        }
    }
    for (const char *sub : {"/scripts", "/scripts/tessaline", "/tessaline"}) {
        const QString folder = path + QLatin1String(sub);
        if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
            return;
    }
}

void TessalineAppDelegate::checkForOtherInstance()
{
    m_instanceLock = std::make_unique<QZInstanceLock>(QZApplicationSupport::userSupportPath());
    // The stored window frame, the last show and what the next launch
    // reopens are the other console's while one runs.
    QZBesideAnotherConsole::set(!m_instanceLock->isFirstInstance());
    if (m_instanceLock->isFirstInstance())
        return;
    // The ports the other console holds stay its own: this one's sockets
    // share none, so a service that wants one says it could not start.
    UdpSocket::setPortsShared(false);
    // Said once the launch has read the defaults: the copies' folder is one.
    schedule(std::chrono::milliseconds(0), [other = m_instanceLock->otherProcessId()] {
        QString said =
            QStringLiteral("Another Tessaline is already running (process %1) on the same data folder. This one "
                           "opens only what it was asked to and leaves the other's shows, live-state records, "
                           "temporary copies and preferences alone: it brings back no remembered service, and a "
                           "service whose port the other holds (OSC, Art-Net, web sharing) cannot start here.")
                .arg(other);
        const QString copies = QZCueDocument::secondConsoleCopiesFolder();
        if (!copies.isEmpty() && prefs().boolForKey(QStringLiteral("save_tmp_on_record")))
            said += QStringLiteral(" No launch reopens this one's untitled shows: if it ends without saving them, "
                                   "their temporary copies are in %1, to be opened from there.")
                        .arg(copies);
        CTLog::reportStatusLevel(said, StatusLevelInformUserError);
        AlertPresenter::tell(QStringLiteral("Another Tessaline is already running."), said);
    });
}

void TessalineAppDelegate::safeStart()
{
    step(QStringLiteral("safe start"));
    CTLog::reportStatusLevel(QLatin1String(kSafeStartMessage), StatusLevelNotice);
    for (const LiveStateKey &k : kLiveStateKeys)
        prefs().setBoolForKey(false, QLatin1String(k.key));
    prefs().setBoolForKey(false, QStringLiteral("reopen_last_file"));
    prefs().setIntegerForKey(QZDMXEthernetConfig::kProtocolOff, QStringLiteral("send_dmx_protocol"));
    prefs().setBoolForKey(false, QStringLiteral("sacn_out_enabled"));
    prefs().setBoolForKey(false, QStringLiteral("usb_out_enabled"));
}

// ---------------------------------------------------------------- opening a show

namespace {

// Counts a launch step that opens a show, for as long as it runs.
class LaunchOpening
{
public:
    explicit LaunchOpening(int &count) : m_count(count) { ++m_count; }
    ~LaunchOpening() { --m_count; }
    LaunchOpening(const LaunchOpening &) = delete;
    LaunchOpening &operator=(const LaunchOpening &) = delete;

private:
    int &m_count;
};

} // namespace

void TessalineAppDelegate::openFileAtLaunch(const QString &path)
{
    const LaunchOpening opening(m_launchOpenings);
    const bool opened = openShowOrNewerCopy(path);
    if (opened)
        m_openedAtLaunch.insert(QZCueDocument::showPathKey(path));
    m_openedNamedShow = m_openedNamedShow || opened;
    m_hasopenednew = opened || m_hasopenednew;
}

bool TessalineAppDelegate::openShow(const QString &path)
{
    return openShowOrNewerCopy(path);
}

bool TessalineAppDelegate::openShowOrNewerCopy(const QString &path)
{
    // Beside another console, no copy is this one's to offer; a show open
    // here already only comes to the front (its copy is its own, kept up).
    if (!isFirstInstance() || m_opener.questionsOfOpenDocument(path))
        return m_opener.openDocumentAtPath(path);
    // A record writes a temporary copy of the show; one newer than the show
    // file means programming that was never saved (a crash, a power cut).
    const QFileInfo show(path);
    const QString copyPath = QZCueDocument::temporaryFilePathForShow(path);
    const QFileInfo copy(copyPath);
    bool newerCopy = show.isFile() && show.suffix().compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0
                     && !copyPath.isEmpty() && copy.isFile() && copy.lastModified() > show.lastModified();
    bool unreadable = false;
    if (newerCopy) {
        bool readable = false;
        const QString owner = QZCueDocument::showPathOfTemporaryCopy(copyPath, &readable);
        if (!readable) {
            // Said once, then put aside: it is not offered at every launch.
            unreadable = true;
            newerCopy = false;
            const QString aside = copyPath + QStringLiteral(".unreadable");
            QFile::remove(aside);
            if (!QFile::rename(copyPath, aside))
                QFile::remove(copyPath);
        } else if (owner.isEmpty() || QZCueDocument::showPathKey(owner) != QZCueDocument::showPathKey(path)) {
            // Another show's copy is never offered for this one.
            newerCopy = false;
        }
    }
    // The show always opens first, so it answers its doors (D-Bus, OSC, the
    // web) and its window exists before anything is asked. A copy is
    // offered only after an unclean end of this show (its live-state record
    // is left): after a clean end, saved or discarded, there is none, and a
    // quit that asked nothing (a stop from the system) keeps it on disk
    // without asking at every launch.
    const bool crashed = QZLiveStateKeeper::hasRecordForShow(path);
    if (unreadable) {
        const QString name = show.fileName();
        CTLog::reportStatusLevel(
            QStringLiteral("The temporary copy of \u201c%1\u201d cannot be read; the show file opens instead.").arg(name),
            StatusLevelError);
        afterLightIsBack([name] {
            AlertPresenter::tell(QStringLiteral("The temporary copy of \u201c%1\u201d cannot be read.").arg(name),
                                 QStringLiteral("It is not a complete show file. The show file opens instead; the "
                                                "copy was put aside with the ending \u201c.unreadable\u201d."));
        });
    } else if (newerCopy && !crashed) {
        CTLog::log(QStringLiteral("The last session ended normally with unsaved changes to %1; they are kept in %2.")
                       .arg(path, copyPath));
    }
    // An offered copy is kept aside under a name of its own before the show
    // opens: nothing the show writes from now on (its next copy) can write
    // over it before the operator has answered for it.
    QString offered = copyPath;
    if (newerCopy) {
        const QString kept = QZCueDocument::keptCopyPathForShow(path, copyPath);
        if (QFile::rename(copyPath, kept))
            offered = kept;
        else
            CTLog::log(QStringLiteral("The temporary copy %1 could not be kept aside as %2").arg(copyPath, kept));
    }
    const bool opened = m_opener.openDocumentAtPath(path);
    if (!opened && offered != copyPath && !QFileInfo::exists(copyPath))
        QFile::rename(offered, copyPath);
    // Unsaved changes kept by a quit that asked nothing are offered as after
    // a crash. No door programs the show until the operator has answered.
    if (opened && newerCopy) {
        std::shared_ptr<QZOperatorQuestions::Asking> held;
        if (QZOperatorQuestions *questions = m_opener.questionsOfOpenDocument(path))
            held = std::make_shared<QZOperatorQuestions::Asking>(*questions);
        afterLightIsBack([this, path, copyPath, offered, crashed, held] {
            offerNewerCopy(path, copyPath, offered, crashed);
        });
    }
    return opened;
}

namespace {

// Keys are made by the console: anything else in the folder is not a show's.
bool isUntitledShowKey(const QString &key)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{12}$"));
    return shape.match(key).hasMatch();
}

} // namespace

void TessalineAppDelegate::setAsideStrayUntitledRecords()
{
    // Another console's records are its own business.
    if (m_instanceLock && !m_instanceLock->isFirstInstance())
        return;
    // An untitled show's record with no copy and no look to put back (a new
    // show never edited, a record that cannot be taken) would only open an
    // empty show at every launch and hold the output meanwhile: it is moved
    // aside, and said once.
    int setAside = 0;
    QString where;
    for (const auto &record : QZLiveStateKeeper::uncleanUntitledRecords()) {
        const QString key = QZLiveStateKeeper::untitledShowKeyOfRecord(record.key);
        if (isUntitledShowKey(key)) {
            const QString copy = QZCueDocument::temporaryFilePathForUntitledKey(key);
            if ((!copy.isEmpty() && QFileInfo(copy).isFile()) || QZLiveStateKeeper::wouldPutOnStage(record.path))
                continue;
        }
        if (const QString aside = QZLiveStateKeeper::setAside(record.path); !aside.isEmpty()) {
            ++setAside;
            where = QFileInfo(aside).path();
        } else {
            CTLog::log(QStringLiteral("Could not set the live-state record %1 aside").arg(record.path));
        }
    }
    if (setAside > 0)
        CTLog::reportStatusLevel(
            QStringLiteral("%1 live-state record(s) of untitled shows held no unsaved show and nothing to put on "
                           "stage: set aside in %2.")
                .arg(setAside)
                .arg(where),
            StatusLevelNotice);
}

QString TessalineAppDelegate::lastFileOfLastSession() const
{
    return m_lastFileAtLaunch ? *m_lastFileAtLaunch : prefs().stringForKey(QStringLiteral("last_file"));
}

void TessalineAppDelegate::noteWhatTheLastSessionLeft()
{
    // Taken before any show of this launch opens and records: what is found
    // here is the last session's alone.
    QSet<QString> untitled;
    for (const auto &record : QZLiveStateKeeper::uncleanUntitledRecords())
        untitled.insert(QZLiveStateKeeper::untitledShowKeyOfRecord(record.key));
    for (const auto &[key, path] : QZCueDocument::untitledTemporaryCopies())
        untitled.insert(key);
    m_untitledLeft = int(untitled.size());

    // Saved shows: those whose record is left (an unclean end), and those
    // whose temporary copy is newer than their file (changes a quit kept
    // without asking). The newest last, so it ends up in front.
    std::vector<std::pair<QDateTime, QString>> found;
    for (const auto &record : QZLiveStateKeeper::uncleanShowRecords()) {
        // A record that cannot be read names no show: the show of its key
        // says so in its window when it opens.
        if (record.show.isEmpty())
            continue;
        const QFileInfo show(record.show);
        if (show.isFile()) {
            found.push_back({record.written, record.show});
            continue;
        }
        // A show whose file is gone (or that names no file) can come back
        // with nothing: said once, and its record moved out of the way.
        QZLiveStateKeeper::setAside(record.path);
        m_leftUnopenable << (show.exists() ? QStringLiteral("\u201c%1\u201d (%2), which is not a show file")
                                           : QStringLiteral("\u201c%1\u201d (%2), whose file is gone"))
                                .arg(show.fileName(), record.show);
    }
    const QString folder = QZCueDocument::temporaryCopyFolder();
    if (!folder.isEmpty()) {
        const QFileInfoList copies =
            QDir(folder).entryInfoList({QStringLiteral("*~tmp.qzcues")}, QDir::Files, QDir::Time);
        for (const QFileInfo &copy : copies) {
            if (copy.fileName().startsWith(QLatin1String("Untitled~")))
                continue;
            const QString show = QZCueDocument::showPathOfTemporaryCopy(copy.absoluteFilePath(), nullptr);
            const QFileInfo file(show);
            if (!show.isEmpty() && file.isFile() && copy.lastModified() > file.lastModified())
                found.push_back({copy.lastModified(), show});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QSet<QString> keys;
    // Newest first while the duplicates go, then oldest first again.
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        if (!keys.contains(QZCueDocument::showPathKey(it->second))) {
            keys.insert(QZCueDocument::showPathKey(it->second));
            m_showsLeft.prepend(it->second);
        }
}

void TessalineAppDelegate::reopenShowsOfLastSession()
{
    const LaunchOpening opening(m_launchOpenings);
    // The last show opens last of all, as ever, and so is in front.
    const QString last = reopenLastFileWanted() ? lastFileOfLastSession() : QString();
    const int stagesBefore = m_stagesBackAtLaunch;
    const int reopenedBefore = m_reopenedAtLaunch;
    for (const QString &path : std::as_const(m_showsLeft)) {
        if (!last.isEmpty() && QZCueDocument::showPathKey(path) == QZCueDocument::showPathKey(last))
            continue;
        if (openShowOrNewerCopy(path))
            ++m_reopenedAtLaunch;
        else
            m_leftUnopenable << QStringLiteral("\u201c%1\u201d (%2), which could not be opened")
                                    .arg(QFileInfo(path).fileName(), path);
    }
    // A show is said to be back with its stage only when its record was
    // put on stage; a refused one is said with its reason on its own.
    const int staged = m_stagesBackAtLaunch - stagesBefore;
    const int withoutStage = m_reopenedAtLaunch - reopenedBefore - staged;
    if (staged > 0)
        CTLog::reportStatusLevel(QStringLiteral("%1 show(s) of the last session came back with their stage.").arg(staged),
                                 StatusLevelNotice);
    if (withoutStage > 0)
        CTLog::reportStatusLevel(
            QStringLiteral("%1 show(s) of the last session came back without their stage.").arg(withoutStage),
            StatusLevelNotice);
    tellLeftBehind(QStringLiteral("Some of what the last session left could not come back."),
                   m_leftUnopenable, QString());
}

void TessalineAppDelegate::tellWhatWaits()
{
    // The named shows are open; every other one waits for a launch that
    // names none, and nothing of theirs goes on stage meanwhile.
    QStringList waiting;
    for (const QString &path : std::as_const(m_showsLeft))
        if (!m_openedAtLaunch.contains(QZCueDocument::showPathKey(path)))
            waiting << QStringLiteral("\u201c%1\u201d (%2)").arg(QFileInfo(path).fileName(), path);
    if (m_untitledLeft > 0)
        waiting << QStringLiteral("%1 untitled show(s)").arg(m_untitledLeft);
    tellLeftBehind(QStringLiteral("Shows of the last session are waiting."), waiting,
                   QStringLiteral("They were not reopened with the show named at launch, and nothing of theirs was "
                                  "put on stage. They come back at a launch that names no show; a show opened from "
                                  "its file before then asks before its stage of the last session goes out."));
    tellLeftBehind(QStringLiteral("Some of what the last session left could not come back."),
                   m_leftUnopenable, QString());
}

void TessalineAppDelegate::tellLeftBehind(const QString &title, const QStringList &items, const QString &more)
{
    if (items.isEmpty())
        return;
    const QString text = QStringLiteral("Tessaline did not quit normally last time, or quit with changes unsaved. "
                                        "%1: %2.%3")
                             .arg(title.chopped(1), items.join(QStringLiteral("; ")),
                                  more.isEmpty() ? QString() : QLatin1Char(' ') + more);
    CTLog::reportStatusLevel(text, StatusLevelNotice);
    afterLightIsBack([title, text] { AlertPresenter::tell(title, text); });
}

void TessalineAppDelegate::reopenCrashedUntitledShows()
{
    // An untitled show open at an unclean end has only its copy: it comes
    // back under its own key, so its record brings its stage back too. One
    // whose unsaved changes a quit kept unasked (a stop from the system)
    // comes back from its copy alone.
    const LaunchOpening opening(m_launchOpenings);
    QStringList keys;
    QSet<QString> crashed;
    for (const auto &record : QZLiveStateKeeper::uncleanUntitledRecords()) {
        const QString key = QZLiveStateKeeper::untitledShowKeyOfRecord(record.key);
        keys << key;
        crashed.insert(key);
    }
    for (const auto &[key, path] : QZCueDocument::untitledTemporaryCopies())
        if (!crashed.contains(key))
            keys << key;
    // A console that ran beside another kept its untitled shows' copies
    // apart: they are that console's work, never taken into this one, and
    // said to be there until the operator opens or removes them.
    const QString apart = QZCueDocument::secondConsoleCopiesFolder();
    if (const qsizetype count = QZCueDocument::untitledTemporaryCopies(apart).size(); count > 0)
        CTLog::reportStatusLevel(QStringLiteral("%1 untitled show(s) of a console that ran beside another have "
                                                "temporary copies in %2: no launch reopens them; open one from "
                                                "there to get it back.")
                                     .arg(count)
                                     .arg(apart),
                                 StatusLevelNotice);
    int reopened = 0;
    int kept = 0;
    // Oldest first, so the show last worked on ends up in front.
    for (auto key = keys.crbegin(); key != keys.crend(); ++key) {
        if (!isUntitledShowKey(*key))
            continue;
        const QString copy = QZCueDocument::temporaryFilePathForUntitledKey(*key);
        const bool hasCopy = !copy.isEmpty() && QFileInfo(copy).isFile();
        if (m_opener.openUntitledDocumentFromCopy(hasCopy ? copy : QString(), *key)) {
            ++m_reopenedAtLaunch;
            if (hasCopy)
                ++(crashed.contains(*key) ? reopened : kept);
        }
    }
    if (reopened + kept == 0)
        return;
    CTLog::reportStatusLevel(QStringLiteral("%1 untitled show(s) came back from their temporary copies (%2 after the "
                                            "last session did not quit normally).")
                                 .arg(reopened + kept)
                                 .arg(reopened),
                             StatusLevelNotice);
    const QString why = reopened > 0 ? QStringLiteral("Tessaline did not quit normally last time.")
                                     : QStringLiteral("The last session ended without saving it.");
    afterLightIsBack([why] {
        AlertPresenter::tell(QStringLiteral("An untitled show is back from its temporary copy."),
                             why + QStringLiteral(" The show was never saved: its cues are back as they were at the "
                                                  "last change. Save it to keep it."));
    });
}

void TessalineAppDelegate::offerNewerCopy(const QString &path, const QString &copyPath, const QString &offered,
                                          bool crashed)
{
    const QFileInfo show(path);
    const QFileInfo copy(offered);
    const auto when = [](const QFileInfo &file) {
        return file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // Declined, the copy stays under a name of its own: this show's next
    // copy would write over it.
    const QString kept = offered != copyPath ? offered : QZCueDocument::keptCopyPathForShow(path, copyPath);
    // The copy goes back where the next launch finds it, unless the show
    // has written a copy of its own there since.
    const auto putBack = [&] {
        if (offered != copyPath && !QFileInfo::exists(copyPath))
            QFile::rename(offered, copyPath);
    };
    const QString why = crashed ? QStringLiteral("Tessaline did not quit normally last time")
                                : QStringLiteral("The last session ended without saving these changes");
    AlertRequest question;
    question.messageText = QStringLiteral("\u201c%1\u201d has a newer temporary copy.").arg(show.fileName());
    question.informativeText =
        QStringLiteral("%1: the copy saved at a change (%2) is newer than the show file (%3). Open the copy to get "
                       "those changes back; the show file stays as it is until you save. If you open the show file, "
                       "the copy is kept as %4.")
            .arg(why, when(copy), when(show), kept);
    question.buttonTitles = {QStringLiteral("Open Copy"), QStringLiteral("Open Show File")};
    // The show's own question, over its window, holding its doors.
    QZOperatorQuestions *questions = m_opener.questionsOfOpenDocument(path);
    const int answer = questions ? questions->ask(question) : AlertPresenter::current()->runModal(question);
    // A quit that ended the question answered nothing: the copy stays as it
    // is, to be offered again at the next launch.
    if (m_terminating) {
        putBack();
        return;
    }
    if (answer == 0) {
        if (!m_opener.takeCopyIntoOpenDocument(path, offered))
            CTLog::reportStatusLevel(QStringLiteral("The temporary copy %1 could not be opened.").arg(offered),
                                     StatusLevelInformUserError);
        // Taken, it is this show's unsaved work again until its next copy.
        putBack();
        return;
    }
    if (offered == kept || QFile::rename(copyPath, kept))
        CTLog::reportStatusLevel(QStringLiteral("The unsaved changes to %1 are kept in %2.").arg(path, kept),
                                 StatusLevelNotice);
    else
        CTLog::reportStatusLevel(QStringLiteral("The temporary copy %1 could not be kept as %2: the next change to "
                                                "the show writes over it.")
                                     .arg(copyPath, kept),
                                 StatusLevelInformUserError);
}

void TessalineAppDelegate::afterLightIsBack(std::function<void()> work)
{
    // The restore is scheduled at launch whenever live states are remembered
    // (a show named on the command line opens before that).
    if (!m_liveStatesRestored && isFirstInstance() && prefs().boolForKey(QStringLiteral("remember_live_status")))
        m_afterLightIsBack.push_back(std::move(work));
    else
        schedule(std::chrono::milliseconds(0), std::move(work));
}

bool TessalineAppDelegate::reopenLastFileWanted() const
{
    // Another console's last show is its own, and it has it open.
    return isFirstInstance() && prefs().boolForKey(QStringLiteral("reopen_last_file"))
           && !lastFileOfLastSession().isEmpty();
}

bool TessalineAppDelegate::applicationShouldOpenUntitledFile()
{
    if (m_shouldOpenUntitledCalled)
        return false;
    m_shouldOpenUntitledCalled = true;
    // Shows reopened after an unclean end do not stand for the last file:
    // it opens beside them.
    if (m_hasopenednew || m_opener.numberOfOpenDocuments() > m_reopenedAtLaunch)
        return false;
    const QString last = lastFileOfLastSession();
    if (!reopenLastFileWanted()) {
        if (m_opener.numberOfOpenDocuments() > 0)
            return false;
        m_hasopenednew = true;
        return true;
    }
    CTLog::log(QStringLiteral("opening file from last session: %1").arg(last));
    m_reopenPending = true;
    schedule(std::chrono::milliseconds(0), [this, last] { reopenLastFile(last); });
    return false;
}

void TessalineAppDelegate::reopenLastFile(const QString &path)
{
    const LaunchOpening opening(m_launchOpenings);
    m_reopenPending = false;
    if (m_opener.numberOfOpenDocuments() <= m_reopenedAtLaunch) {
        m_hasopenednew = openShowOrNewerCopy(path);
        // A last show that is gone must not leave the console without a window.
        if (!m_hasopenednew) {
            CTLog::reportStatusLevel(
                QStringLiteral("The show of the last session could not be opened: %1").arg(path), StatusLevelNotice);
            if (m_opener.numberOfOpenDocuments() == 0)
                m_hasopenednew = m_opener.openUntitledDocument();
        }
    }
    launchOpeningsDone();
}

void TessalineAppDelegate::checkShouldOpenUntitledFile()
{
    if (!m_shouldOpenUntitledCalled)
        schedule(std::chrono::milliseconds(0), [this] { applicationShouldOpenUntitledFile(); });
}

void TessalineAppDelegate::storeLastFileBeforeQuitting()
{
    // Beside another console, its last show stays the one it stores.
    if (m_lastFileStored || !isFirstInstance())
        return;
    const QString key = QStringLiteral("last_file");
    if (!prefs().boolForKey(QStringLiteral("reopen_last_file"))) {
        prefs().removeObjectForKey(key);
        return;
    }
    m_lastFileStored = true;
    if (m_opener.numberOfOpenDocuments() == 0)
        return;
    const QString path = m_opener.lastDocumentPath();
    if (!path.isEmpty() && QFileInfo(path).suffix() == QLatin1String("qzcues"))
        prefs().setObjectForKey(path, key);
    else
        prefs().removeObjectForKey(key);
}

// ---------------------------------------------------------------- quit

void TessalineAppDelegate::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    storeLastFileBeforeQuitting();
    applicationShouldTerminate();
    if (m_options.quit)
        m_options.quit();
}

void TessalineAppDelegate::applicationShouldTerminate()
{
    step(QStringLiteral("stop output"));
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
        manager->stopALL();
    step(QStringLiteral("remember live states"));
    rememberLiveStates();
    if (prefs().boolForKey(QStringLiteral("zero_output_on_shutdown"))) {
        step(QStringLiteral("zero output"));
        if (m_dmx.usbDMXEnabled())
            m_dmx.closeUSBDMX(true);
        if (prefs().boolForKey(QStringLiteral("sacn_out_enabled")))
            QZDMXEthernetInterface::shutdownSharedSACNInterface();
        if (prefs().integerForKey(QStringLiteral("send_dmx_protocol")) < 2)
            QZDMXEthernetInterface::shutdownSharedArtNetInterface();
    }
    step(QStringLiteral("last file"));
    storeLastFileBeforeQuitting();
    step(QStringLiteral("messages window"));
    if (m_options.closeMessagesWindow)
        m_options.closeMessagesWindow();
}

void TessalineAppDelegate::applicationWillTerminate()
{
    if (m_willTerminateDone)
        return;
    m_willTerminateDone = true;
    m_fileHandOver.reset();
    m_opener.closeAllDocuments();
    // What the shows left to write (their last copies, the clean end of
    // their live-state records) reaches the disk before the process goes.
    QZBackgroundFileWriter::shutdownShared();
    step(QStringLiteral("stop sharing"));
    stopSharingQuietly(false);
    step(QStringLiteral("release output engine"));
    QZFadeBufferManager::releaseSharedFadeBufferManager();
    step(QStringLiteral("close network DMX"));
    QZDMXEthernetInterface::closeSharedArtNetInterface();
    QZDMXEthernetInterface::closeSharedSACNInterface();
    step(QStringLiteral("close USB DMX"));
    m_dmx.closeUSBDMX();
    QZDimmerProfileManager::releaseSharedDimmerProfileManager();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    step(QStringLiteral("stop services"));
    m_services.stopAll();
    m_integration->applicationWillTerminate();
    QZNetworkIPv4Notifier::releaseSharedQZNetworkIPv4Notifier();
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // Beside another console, the preferences on disk are its own: what this
    // one changed was written when it changed, and nothing is written over
    // the rest of them now.
    if (m_printinfo && isFirstInstance())
        prefs().setObjectForKey(m_printinfo->archivedData(), QStringLiteral("printer_data"));
    m_levelsPasteboard.clear();
    step(QStringLiteral("save preferences"));
    if (isFirstInstance())
        prefs().synchronize();
    step(QStringLiteral("end log"));
    CTLog::endSharedCTLog();
    m_instanceLock.reset();
}

// ---------------------------------------------------------------- live states

void TessalineAppDelegate::enableEthernet()
{
    m_dmx.enableEthernet();
    // Written down at once: the switch's own notice waits for an idle
    // moment, and a crash before it would start the next launch with
    // network DMX off and the stage dark.
    if (!m_terminating)
        rememberLiveStates();
}

void TessalineAppDelegate::rememberLiveStates()
{
    // The remembered states are the other console's while one runs.
    if (!isFirstInstance() || !prefs().boolForKey(QStringLiteral("remember_live_status")))
        return;
    for (const LiveStateKey &k : kLiveStateKeys) {
        bool on = k.service ? m_services.isActive(*k.service) : m_dmx.ethernetEnabled();
        // A quit before the delayed restore keeps what it would have brought
        // back: those services were not off by the operator's choice.
        if (!m_liveStatesRestored)
            on = on || prefs().boolForKey(QLatin1String(k.key));
        prefs().setBoolForKey(on, QLatin1String(k.key));
    }
}

void TessalineAppDelegate::restoreLiveStates()
{
    if (m_terminating)
        return;
    step(QStringLiteral("restore live states"));
    // Every switch below writes the live states down as it changes: read
    // them all first, so a switch coming on does not record the later ones
    // as off before their turn.
    std::map<QString, bool> stored;
    for (const LiveStateKey &k : kLiveStateKeys)
        stored[QLatin1String(k.key)] = prefs().boolForKey(QLatin1String(k.key));
    auto remembered = [&stored](const char *key) { return stored[QLatin1String(key)]; };
    if (remembered("live_ethernet_status") && !m_dmx.ethernetEnabled())
        enableEthernet();
    static constexpr struct
    {
        const char *key;
        QZLiveServices::Switch service;
    } kRememberedServices[] = {
        {"live_script_status", QZLiveServices::UpdateScript}, {"live_midi_in_status", QZLiveServices::MIDIIn},
        {"live_midi_out_status", QZLiveServices::MSCOut},     {"live_osc_in_status", QZLiveServices::OSCIn},
        {"live_sharing_status", QZLiveServices::NetSharing},  {"live_osc_out_status", QZLiveServices::OSCOut},
    };
    for (const auto &service : kRememberedServices)
        if (remembered(service.key))
            m_services.restore(service.service);
    m_liveStatesRestored = true;
    updateOutputIfShouldRestore();
    QZOutputReadiness::setWaiting(false);
    checkShouldOpenUntitledFile();
    // The light is back: the questions that waited for it come now.
    for (auto &work : std::exchange(m_afterLightIsBack, {}))
        schedule(std::chrono::milliseconds(0), std::move(work));
}

void TessalineAppDelegate::stageRestoredAfterUncleanEnd()
{
    ++m_stagesBackAtLaunch;
    // The stage is back as it was: the outputs that were on send it now,
    // not after the usual wait, so the nodes' loss of signal is short.
    if (!m_liveStatesRestored && !m_terminating && prefs().boolForKey(QStringLiteral("remember_live_status")))
        restoreLiveStates();
}

bool TessalineAppDelegate::shouldRestoreDocumentOutput() const
{
    return prefs().boolForKey(QStringLiteral("restore_live_output"));
}

void TessalineAppDelegate::updateOutputIfShouldRestore()
{
    if (shouldRestoreDocumentOutput())
        QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
}

// ---------------------------------------------------------------- network addresses

void TessalineAppDelegate::checkNetworkAddresses()
{
    QZNetworkAddressCheck::checkNetworkAddresses(localIPv4AddressStrings(), prefs());
}

void TessalineAppDelegate::networkAddressChanged()
{
    checkNetworkAddresses();
    m_dmx.restartEthernetDMX();
    m_services.restart(QZLiveServices::OSCIn);
    m_services.restart(QZLiveServices::OSCOut);
    // Sharing ends without an alert (its address text would be wrong now);
    // its button and menu item show it off.
    stopSharingQuietly(true);
}

// ---------------------------------------------------------------- HTTP sharing

QZNetSharingService *TessalineAppDelegate::netSharing() const
{
    return dynamic_cast<QZNetSharingService *>(m_services.service(QZLiveServices::NetSharing));
}

void TessalineAppDelegate::stopSharingQuietly(bool tellWindows)
{
    QZNetSharingService *sharing = netSharing();
    if (sharing)
        sharing->setStopAlertWanted(false);
    if (tellWindows)
        m_services.stop(QZLiveServices::NetSharing);
    else
        m_services.stopQuietly(QZLiveServices::NetSharing);
    if (sharing)
        sharing->setStopAlertWanted(true);
}

void TessalineAppDelegate::addSharingWindow(QZNetSharingWindow *window)
{
    removeSharingWindow(window);
    m_sharingWindows.insert(m_sharingWindows.begin(), window);
}

void TessalineAppDelegate::removeSharingWindow(QZNetSharingWindow *window)
{
    std::erase(m_sharingWindows, window);
}

QString TessalineAppDelegate::netSharingAddress() const
{
    const QZNetSharingService *sharing = netSharing();
    return sharing ? sharing->netSharingAddress() : QString();
}

// ---------------------------------------------------------------- shared by the shows

QZPageSetup &TessalineAppDelegate::printInfo()
{
    if (!m_printinfo) {
        const QVariant stored = prefs().objectForKey(QStringLiteral("printer_data"));
        if (stored.isValid() && !stored.toByteArray().isEmpty()) {
            m_printinfo = QZPageSetup::unarchive(stored.toByteArray());
            if (!m_printinfo)
                CTLog::log(QStringLiteral("get print info pref scerr: not a page set-up"));
        }
        if (!m_printinfo)
            m_printinfo = QZPageSetup();
    }
    return *m_printinfo;
}

CTColor TessalineAppDelegate::channelPasteboardColor() const
{
    return copyUnderLock(m_colorLock, m_channelPasteboardColor);
}

void TessalineAppDelegate::setChannelPasteboardColor(const CTColor &color)
{
    std::lock_guard lock(m_colorLock);
    m_channelPasteboardColor = color;
}

void TessalineAppDelegate::initPreferredFrameTitle()
{
    const QString key = QStringLiteral("frame_subchannel_title");
    QString title = prefs().stringForKey(key);
    if (title.isEmpty()) {
        title = QStringLiteral("Frame");
        prefs().setObjectForKey(title, key);
    }
    setPreferredFrameTitle(title);
}

bool TessalineAppDelegate::shouldReverseScrollDirection() const
{
    return prefs().boolForKey(QStringLiteral("com.apple.swipescrolldirection"));
}

void TessalineAppDelegate::showBasicErrorAlert(const CTError *error, const QString &message)
{
    showBasicErrorAlertMessage(error, message);
}

bool TessalineAppDelegate::showLocalizedWarning(const QString &message, const QString &informativeText)
{
    return AlertPresenter::ask(message, informativeText, {QStringLiteral("Proceed"), QStringLiteral("Cancel")}) == 0;
}

// ---------------------------------------------------------------- the show model's questions

bool TessalineAppDelegate::shouldRestoreLiveLevelsFromXML()
{
    return s_openDocuments.load() == 0 && prefs().boolForKey(QStringLiteral("restore_live_output"));
}

void TessalineAppDelegate::documentDidOpen()
{
    ++s_openDocuments;
}

void TessalineAppDelegate::documentDidClose()
{
    // Never below zero, whatever order shows close in.
    int open = s_openDocuments.load();
    while (open > 0 && !s_openDocuments.compare_exchange_weak(open, open - 1)) {
    }
}

int TessalineAppDelegate::numberOfOpenDocuments()
{
    return s_openDocuments.load();
}

namespace {

// The delegate's answers, as the shows ask for them.
class DelegateDocumentSession final : public QZDocumentSession
{
public:
    bool shouldRestoreLiveLevelsFromXML() const override
    {
        return TessalineAppDelegate::shouldRestoreLiveLevelsFromXML();
    }
    void documentDidOpen() override { TessalineAppDelegate::documentDidOpen(); }
    void documentDidClose() override { TessalineAppDelegate::documentDidClose(); }
};

} // namespace

void TessalineAppDelegate::installDocumentSession()
{
    static DelegateDocumentSession session;
    QZDocumentSession::install(&session);
}

} // namespace tessaline
