#pragma once

#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

// One entry of the Scripts menu: a script, a submenu of a folder's scripts,
// a separator or the "run last script" item.
struct QZScriptMenuItem
{
    enum class Kind { Script, Folder, Separator, LastScript };
    Kind kind = Kind::Script;
    QString title;
    QString path; // the script's file (Script, LastScript)
    std::vector<QZScriptMenuItem> children; // Folder
};

// The show a script runs for: it finds them in its environment.
struct QZScriptShow
{
    QString path;
    QString name;
};

// Runs the user's scripts: executable files (any interpreter, by their "#!"
// line) in the shared and the user's script folders. It lists them for the
// Scripts menu by the folders' layout and runs them as child processes, one
// after another in request order, so a slow script never stalls the show.
// Each run posts "ScriptCompleteNotification" (payload: the script's standard
// output) or "ScriptErrorNotification" (payload: the error text) with the
// manager as object, on the main thread.
// A script may run as long as it likes while nothing waits for it; once it
// has run kHungAfter while another run waits, it is taken as hung: its
// whole process group is sent SIGTERM, then SIGKILL after kStopGrace, and the
// run ends with "ScriptErrorNotification", so the queue goes on.
// Threads: runScriptWithPathRemember and the static run operations may be
// called from any thread (they hand the run to the main thread); the remember
// flag is an atomic; everything else is main thread only.
class QZScriptManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kScriptCompleteNotification = "ScriptCompleteNotification";
    static constexpr const char *kScriptErrorNotification = "ScriptErrorNotification";
    static constexpr const char *kScriptsMenuChangedNotification = "QZScriptsMenuChanged";
    static constexpr const char *kLastScriptPathKey = "last_script_path";
    // What a script reads to learn which show called it.
    static constexpr const char *kShowPathVariable = "TESSALINE_SHOW_PATH";
    static constexpr const char *kShowNameVariable = "TESSALINE_SHOW_NAME";
    static constexpr std::chrono::milliseconds kHungAfter{10000};
    static constexpr std::chrono::milliseconds kStopGrace{2000};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // folders: scanned in this order; by default the shared resources'
    // scripts, then the user's.
    explicit QZScriptManager(QStringList folders = defaultFolders());
    ~QZScriptManager() override;
    QZScriptManager(const QZScriptManager &) = delete;
    QZScriptManager &operator=(const QZScriptManager &) = delete;

    static QStringList defaultFolders();

    static void initSharedScriptManager(QStringList folders = defaultFolders());
    static QZScriptManager *sharedScriptManager();
    static void releaseSharedScriptManager();
    // The shared manager's run by title or path (nothing without one).
    static void runScriptWithTitleRemember(const QString &title, bool remember);
    static void executeScriptWithPathRemember(const QString &path, bool remember);

    // Title to path of every known script.
    const QMap<QString, QString> &scripts() const { return m_scripts; }
    void setLockScripts(bool lock) { m_lockScripts = lock; }
    bool lockScripts() const { return m_lockScripts; }
    // Null when no script has that title.
    QString pathForScriptWithTitle(const QString &title) const;
    bool rememberLastScriptPath() const { return m_rememberLastPath; }
    void setRemembersLastScriptPath(bool remember) { m_rememberLastPath = remember; }

    void addScriptsFromLibraryDirectories();
    void addScriptsFromLibraryDirectory(const QString &folder);
    // Empties the table and the menu, rescans; skipped while locked.
    void reloadScripts();
    // The Scripts menu as the last scan built it; hasScriptMenu() turns false
    // when a scan found no script at all (the menu goes away).
    const std::vector<QZScriptMenuItem> &menuItems() const { return m_menu; }
    bool hasScriptMenu() const { return m_hasMenu; }

    // Any thread: records the flag and queues the run on the main thread.
    void runScriptWithPathRemember(const QString &path, bool remember);
    void runScriptWithPathRememberShow(const QString &path, bool remember, const QZScriptShow &show);
    // Main thread: queues one run (a missing file is ignored).
    void runScriptWithPath(const QString &path);

    // Names the show of runs that do not bring their own (the front show).
    void setShowProvider(std::function<QZScriptShow()> provider) { m_showProvider = std::move(provider); }
    bool isRunning() const { return m_process != nullptr; }
    int queuedRuns() const { return int(m_queue.size()); }
    // Ends the running script, if any (quit).
    void stopRunningScript();
    // The clock that times runs (the steady clock by default).
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct Run
    {
        QString path;
        QZScriptShow show;
        bool remember = false;
    };
    void enqueue(Run run);
    void startNext();
    void finished(int exitCode, QProcess::ExitStatus status);
    void failedToStart();
    void endRun(bool success, const QString &text);
    static bool isScriptFile(const QFileInfo &info);
    void stopHungScript();
    // Stops the running script when it has run kHungAfter while others
    // wait; while it has not, looks again when it will have.
    void stopIfHung();
    // Signals the running script and every process it started.
    void signalScript(int signal);

    QStringList m_folders;
    QMap<QString, QString> m_scripts;
    std::vector<QZScriptMenuItem> m_menu;
    bool m_hasMenu = true;
    bool m_lockScripts = false;
    std::atomic<bool> m_rememberLastPath{false};
    std::function<QZScriptShow()> m_showProvider;
    std::deque<Run> m_queue;
    Run m_current;
    std::unique_ptr<QProcess> m_process;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point m_startedAt;
    bool m_stoppingHung = false;
    QTimer m_hungCheck;
};

} // namespace tessaline
