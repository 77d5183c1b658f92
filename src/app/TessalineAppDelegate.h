#pragma once

#include "app/QZDMXOutputSwitches.h"
#include "app/QZLiveServices.h"
#include "app/QZPageSetup.h"
#include "remote/QZNetSharingController.h"
#include "platform/CTColor.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessaline {

struct CTError;
class QZApplicationIntegration;
class QZDocumentOpener;
class QZInstanceLock;
class QZShowFileHandOver;
class QZNetSharingService;
class QZNetSharingWindow;

// The application delegate: lives for the whole process and is the one place
// where the process-wide services start, in a fixed order, before and after
// launching finishes, and stop again, in a fixed order, at quit. It owns the
// live switches (network and USB DMX, MIDI in, MSC out, OSC in and out, HTTP
// sharing, the update script), remembers which are on each time one changes
// (and at quit) and switches them on again 5.0 s after launch, rebuilds the network services when the
// host's addresses change, opens the last show (or an untitled one), and
// keeps what belongs to no single show: the page set-up, the copied levels
// and colour, the frame title.
//
// After an unclean end (or a quit that kept unsaved changes without asking)
// a launch that names no show brings back every show that was open, each
// with its stage and its newer copy offered; one that names a show leaves
// the others waiting and says which. A console started while another runs
// on the same data folder leaves that one's records, copies, preferences
// and ports alone.
//
// It also answers the show model: whether a show being read may bring back
// the live levels it stored, which only the first show opened in a session
// does. Shows count themselves open once a read has succeeded and closed when
// they go away.
//
// Threads: main thread, except the open-show count (atomic, any thread), the
// copied colour (under its own lock, any thread) and the DMX output list
// (built from atomics, any thread).
class TessalineAppDelegate
{
public:
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    struct Options
    {
        // Output and remembered services off, no reopening (Shift held, or --safe-start).
        bool safeStart = false;
        std::chrono::milliseconds liveStateRestoreDelay{5000};
        // Runs work on the main thread after a delay; a timer by default.
        Scheduler schedule;
        // Told each start-up and quit step by name as it runs.
        std::function<void(const QString &step)> stepRecorder;
        // Ends the event loop once the quit steps have run.
        std::function<void()> quit;
        // Closes the messages window at quit.
        std::function<void()> closeMessagesWindow;
        // Where the sharing server listens and whether it publishes itself.
        QZNetSharingController::Options sharingOptions;
        // The bus whose logind tells of sleep and wake (the system bus when empty).
        QString sleepBusAddress;
    };

    static constexpr const char *kSafeStartMessage = "SAFE START: dmx output and reopening are disabled.";

    TessalineAppDelegate(QZDocumentOpener &opener, Options options);
    ~TessalineAppDelegate();
    TessalineAppDelegate(const TessalineAppDelegate &) = delete;
    TessalineAppDelegate &operator=(const TessalineAppDelegate &) = delete;

    // The running application's delegate (none in tools and most tests).
    static TessalineAppDelegate *sharedDelegate();

    // Start-up and quit.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The Quit path: stores the last file, runs the should-terminate steps and
    // ends the event loop. Called once; later calls do nothing.
    void terminate();
    void applicationShouldTerminate();
    void applicationWillTerminate();
    bool isTerminating() const { return m_terminating; }

    void safeStart();
    void initLog();
    void insureUserDirectories();

    // Opening a show at start.
    bool applicationShouldOpenUntitledFile();
    void reopenLastFile(const QString &path);
    void checkShouldOpenUntitledFile();
    void storeLastFileBeforeQuitting();
    bool hasOpenedNew() const { return m_hasopenednew; }
    // The launch is still opening its show (a question about it may be open
    // with no show window yet): closing that question's window does not quit.
    bool isOpeningShowAtLaunch() const { return m_launchOpenings > 0 || m_reopenPending; }
    // A show named on the command line, opened before the untitled question;
    // once one has opened, no other show opens at launch.
    void openFileAtLaunch(const QString &path);
    // Opens a show as the operator asked for it (File › Open, a file handed
    // over by another start): an open one comes to the front, and a newer
    // temporary copy is offered as at a launch.
    bool openShow(const QString &path);

    // Live switches.
    void enableEthernet();
    void enableUSBDMX() { m_dmx.enableUSBDMX(); }
    void listenForMIDI() { m_services.toggle(QZLiveServices::MIDIIn); }
    void sendMSC() { m_services.toggle(QZLiveServices::MSCOut); }
    void enableOSC() { m_services.toggle(QZLiveServices::OSCIn); }
    void enableOSCOut() { m_services.toggle(QZLiveServices::OSCOut); }
    void shareOnNetwork() { m_services.toggle(QZLiveServices::NetSharing); }
    void toggleUpdateScriptActive() { m_services.toggle(QZLiveServices::UpdateScript); }
    void shutdownDMX() { m_dmx.shutdownDMX(); }
    QZDMXOutputSwitches &dmxOutputs() { return m_dmx; }
    QZLiveServices &liveServices() { return m_services; }
    // Scripts, the update check, URLs from other starts and cloud uploads.
    QZApplicationIntegration &integration() { return *m_integration; }

    void rememberLiveStates();
    void restoreLiveStates();
    // A show's stage came back after an unclean end: the remembered live
    // switches come on at once instead of after the usual delay.
    void stageRestoredAfterUncleanEnd();
    bool shouldRestoreDocumentOutput() const;
    void updateOutputIfShouldRestore();

    // HTTP sharing: the windows that serve pages, front-most first (a window
    // added later is in front), and the address their links use.
    void addSharingWindow(QZNetSharingWindow *window);
    void removeSharingWindow(QZNetSharingWindow *window);
    const std::vector<QZNetSharingWindow *> &sharingWindows() const { return m_sharingWindows; }
    QString netSharingAddress() const;
    // The sharing service behind the switch (none when another one was put there).
    QZNetSharingService *netSharing() const;

    // Network addresses.
    void checkNetworkAddresses();
    void networkAddressChanged();

    // Shared by the shows.
    QZPageSetup &printInfo();
    QVariantList levelsPasteboard() const { return m_levelsPasteboard; }
    void setLevelsPasteboard(const QVariantList &levels) { m_levelsPasteboard = levels; }
    CTColor channelPasteboardColor() const;
    void setChannelPasteboardColor(const CTColor &color);
    QString preferredFrameTitle() const { return m_prefferedframetitle; }
    void setPreferredFrameTitle(const QString &title) { m_prefferedframetitle = title; }
    void initPreferredFrameTitle();
    bool shouldReverseScrollDirection() const;
    static void showBasicErrorAlert(const CTError *error, const QString &message);
    // "Proceed" / "Cancel"; YES for "Proceed".
    static bool showLocalizedWarning(const QString &message, const QString &informativeText);

    // What the show model asks (any thread).
    static bool shouldRestoreLiveLevelsFromXML();
    static void documentDidOpen();
    static void documentDidClose();
    static int numberOfOpenDocuments();
    // Makes shows ask the delegate the questions above; called at start-up.
    static void installDocumentSession();

private:
    void step(const QString &name);
    void schedule(std::chrono::milliseconds delay, std::function<void()> work);
    void checkForOtherInstance();
    // Opens a show at launch; after an unclean end of it, a newer temporary
    // copy is offered once the show is open and its light is back.
    bool openShowOrNewerCopy(const QString &path);
    // offered: where the copy was kept aside while it is offered.
    void offerNewerCopy(const QString &path, const QString &copy, const QString &offered, bool crashed);
    // After an unclean end, the untitled shows that were open come back, and
    // so do those whose unsaved changes a quit kept.
    void reopenCrashedUntitledShows();
    // Untitled shows' records with nothing to bring back go out of the way.
    void setAsideStrayUntitledRecords();
    // What the last session left (records, newer copies), before any show
    // of this launch opens.
    void noteWhatTheLastSessionLeft();
    // After an unclean end (or a quit that kept changes unasked), the saved
    // shows that were open come back, each with its stage.
    void reopenShowsOfLastSession();
    // A launch that named a show: the others of the last session wait, and
    // the operator is told which.
    void tellWhatWaits();
    void tellLeftBehind(const QString &title, const QStringList &items, const QString &more);
    // The launch has opened all it opens.
    void launchOpeningsDone();
    bool reopenLastFileWanted() const;
    // The last file as the last session left it (shows opened since store
    // their own).
    QString lastFileOfLastSession() const;
    // No other console runs on the same data folder.
    bool isFirstInstance() const;
    // Runs work once the remembered outputs are back on (at once when none are awaited).
    void afterLightIsBack(std::function<void()> work);
    // Ends sharing without its alert; the switches in the windows follow
    // unless the program is quitting.
    void stopSharingQuietly(bool tellWindows);

    QZDocumentOpener &m_opener;
    Options m_options;
    QObject m_context; // owns the pending timers; they die with the delegate
    QZDMXOutputSwitches m_dmx;
    QZLiveServices m_services;
    std::vector<QZNetSharingWindow *> m_sharingWindows;
    std::unique_ptr<QZInstanceLock> m_instanceLock;
    std::unique_ptr<QZShowFileHandOver> m_fileHandOver;
    std::unique_ptr<class QZSleepWatcher> m_sleepWatcher;
    std::unique_ptr<QZApplicationIntegration> m_integration;

    bool m_hasopenednew = false;
    // A show named on the command line opened: it is the only one to open.
    bool m_openedNamedShow = false;
    // The keys of the shows named at launch that opened.
    QSet<QString> m_openedAtLaunch;
    // Saved shows the last session left to bring back, oldest first; how
    // many untitled ones; what cannot come back, as said to the operator.
    QStringList m_showsLeft;
    int m_untitledLeft = 0;
    std::optional<QString> m_lastFileAtLaunch;
    QStringList m_leftUnopenable;
    // Shows the launch brought back after an unclean end.
    int m_reopenedAtLaunch = 0;
    // Shows whose stage of the last session was put back.
    int m_stagesBackAtLaunch = 0;
    bool m_lastFileStored = false;
    bool m_shouldOpenUntitledCalled = false;
    int m_launchOpenings = 0;
    bool m_reopenPending = false;
    bool m_terminating = false;
    // The delayed restore of the live states has run (or will not run).
    bool m_liveStatesRestored = false;
    bool m_willTerminateDone = false;
    std::vector<std::function<void()>> m_afterLightIsBack;
    std::optional<QZPageSetup> m_printinfo;
    QString m_prefferedframetitle;
    QVariantList m_levelsPasteboard;
    mutable std::mutex m_colorLock;
    CTColor m_channelPasteboardColor;

    static std::atomic<int> s_openDocuments;
};

} // namespace tessaline
