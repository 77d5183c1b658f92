/*
 * Collects scripts from a set of folders into a title table and a menu tree, and runs them one at
 * a time as separate processes. A request is posted to the main thread and joins the queue;
 * startNext launches the front one, and finished or failedToStart passes the result to endRun,
 * which notifies and starts the next. While others wait, stopIfHung limits how long the running
 * script may take. A null m_process means that nothing runs and a new request can start at once.
 */
#include "app/scripting/QZScriptManager.h"

#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Folder names under the shared and the user's support folders.
constexpr const char *kScriptsFolderName = "scripts";

// Null until initSharedScriptManager fills it and again after the release, so callers test the
// pointer.
std::unique_ptr<QZScriptManager> &sharedSlot()
{
    static std::unique_ptr<QZScriptManager> manager;
    return manager;
}

// The prefixes are case-sensitive: qzTools and QZTools are skipped, QzTools is not. Script files
// are not tested with this; isScriptFile has its own rule.
bool isSkippedFolderName(const QString &name)
{
    return name.startsWith(QLatin1String("qz")) || name.startsWith(QLatin1String("QZ"))
           || name.startsWith(QLatin1Char('.'));
}

// Files and folders of a folder, sorted by name.
QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QZScriptManager::QZScriptManager(QStringList folders)
    : m_folders(std::move(folders))
{
    // One shot, because stopIfHung works out the remaining time and starts the timer again when it
    // is needed.
    m_hungCheck.setSingleShot(true);
    connect(&m_hungCheck, &QTimer::timeout, this, &QZScriptManager::stopIfHung);
    addScriptsFromLibraryDirectories();
}

QZScriptManager::~QZScriptManager()
{
    stopRunningScript();
}

QStringList QZScriptManager::defaultFolders()
{
    const QString name = QLatin1String(kScriptsFolderName);
    return {QZApplicationSupport::appSupportPath() + QLatin1Char('/') + name,
            QZApplicationSupport::userSupportPath() + QLatin1Char('/') + name};
}

void QZScriptManager::initSharedScriptManager(QStringList folders)
{
    // The new manager scans its folders before it replaces an earlier one, and it is in the slot
    // before the notification goes out, so an observer asking for the shared manager gets this
    // one.
    sharedSlot() = std::make_unique<QZScriptManager>(std::move(folders));
    // Windows made before the manager existed show or hide their Scripts menu now.
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kScriptsMenuChangedNotification),
                                                               sharedSlot().get());
}

QZScriptManager *QZScriptManager::sharedScriptManager()
{
    return sharedSlot().get();
}

void QZScriptManager::releaseSharedScriptManager()
{
    sharedSlot().reset();
}

void QZScriptManager::runScriptWithTitleRemember(const QString &title, bool remember)
{
    QZScriptManager *manager = sharedScriptManager();
    if (!manager)
        return;
    // The lock keeps a menu rebuild from emptying the table during the lookup.
    const bool wasLocked = manager->m_lockScripts;
    manager->m_lockScripts = true;
    const QString path = manager->pathForScriptWithTitle(title);
    // Back to the earlier value, not to false, so a lock that was already held stays held.
    manager->m_lockScripts = wasLocked;
    if (!path.isNull())
        executeScriptWithPathRemember(path, remember);
}

void QZScriptManager::executeScriptWithPathRemember(const QString &path, bool remember)
{
    if (QZScriptManager *manager = sharedScriptManager())
        manager->runScriptWithPathRemember(path, remember);
}

// A null path means that no script has the title, and the request then ends silently.
QString QZScriptManager::pathForScriptWithTitle(const QString &title) const
{
    return m_scripts.value(title, QString());
}

bool QZScriptManager::isScriptFile(const QFileInfo &info)
{
    return info.isFile() && info.isExecutable() && !info.fileName().startsWith(QLatin1Char('.'));
}

// The folders share one title table, so a later folder's script takes over an equal title: with
// the default folders, the user's script is found instead of the shared one. Both stay in the
// menu, each with its own path.
void QZScriptManager::addScriptsFromLibraryDirectories()
{
    for (const QString &folder : m_folders)
        if (!folder.isEmpty())
            addScriptsFromLibraryDirectory(folder);
    // This can only clear the flag, which is why reloadScripts sets it before scanning.
    if (m_scripts.isEmpty())
        m_hasMenu = false;
}

void QZScriptManager::addScriptsFromLibraryDirectory(const QString &folder)
{
    const QFileInfoList entries = entriesOf(folder);
    // Submenus first, one per readable folder holding scripts, in name order.
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir() || isSkippedFolderName(entry.fileName()) || !entry.isReadable())
            continue;
        QZScriptMenuItem submenu;
        submenu.kind = QZScriptMenuItem::Kind::Folder;
        submenu.title = entry.fileName();
        QMap<QString, QString> titles; // title order within the submenu
        // The title drops only the last extension, so fade.all.sh becomes fade.all. Files of one
        // folder with the same title leave a single entry, the later by file name: go.sh replaces
        // go.py.
        for (const QFileInfo &file : entriesOf(entry.filePath()))
            if (isScriptFile(file))
                titles.insert(file.completeBaseName(), file.filePath());
        for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
            m_scripts.insert(it.key(), it.value());
            submenu.children.push_back({QZScriptMenuItem::Kind::Script, it.key(), it.value(), {}});
        }
        // A folder without scripts (the user's folder made at launch, still
        // empty) would be a submenu with nothing to choose.
        if (!submenu.children.empty())
            m_menu.push_back(std::move(submenu));
    }
    // Then the folder's own scripts.
    QMap<QString, QString> titles;
    for (const QFileInfo &file : entries)
        if (isScriptFile(file))
            titles.insert(file.completeBaseName(), file.filePath());
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        // Comes after the submenus, so for an equal title the script lying directly in this folder
        // is the one found by title.
        m_scripts.insert(it.key(), it.value());
        m_menu.push_back({QZScriptMenuItem::Kind::Script, it.key(), it.value(), {}});
    }
}

void QZScriptManager::reloadScripts()
{
    // A rebuild asked for under the lock is dropped, not postponed.
    if (m_lockScripts)
        return;
    m_scripts.clear();
    m_menu.clear();
    m_hasMenu = true;
    addScriptsFromLibraryDirectories();
    const QString last = CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kLastScriptPathKey));
    // A remembered script that was deleted or moved gets no entry. It need not lie in one of the
    // scanned folders.
    if (!last.isEmpty() && QFileInfo(last).isFile()) {
        m_menu.push_back({QZScriptMenuItem::Kind::Separator, {}, {}, {}});
        m_menu.push_back({QZScriptMenuItem::Kind::LastScript,
                          QStringLiteral("Run %1").arg(QFileInfo(last).fileName()), last, {}});
    }
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kScriptsMenuChangedNotification), this);
}

void QZScriptManager::runScriptWithPathRemember(const QString &path, bool remember)
{
    m_rememberLastPath = remember;
    // The manager may be released before the posted call runs; the pointer is then null and the
    // request is dropped.
    QPointer<QZScriptManager> self(this);
    postToMainThread([self, path] {
        if (self)
            self->runScriptWithPath(path);
    });
}

void QZScriptManager::runScriptWithPathRememberShow(const QString &path, bool remember, const QZScriptShow &show)
{
    m_rememberLastPath = remember;
    QPointer<QZScriptManager> self(this);
    // The show and the flag travel with the request, so this run does not depend on the provider
    // or on a flag set later.
    postToMainThread([self, path, show, remember] {
        if (self && QFileInfo(path).isFile())
            self->enqueue({path, show, remember});
    });
}

void QZScriptManager::runScriptWithPath(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    // The show is asked for when the run is queued, so a script that waits keeps the show of that
    // moment.
    enqueue({path, m_showProvider ? m_showProvider() : QZScriptShow{}, m_rememberLastPath.load()});
}

void QZScriptManager::enqueue(Run run)
{
    m_queue.push_back(std::move(run));
    if (!m_process)
        startNext();
    else
        stopIfHung();
}

// Does nothing while no other run waits, so a script alone has no time limit. Called when a run
// queues behind another, when one starts, and by the timer.
void QZScriptManager::stopIfHung()
{
    if (!m_process || m_stoppingHung || m_queue.empty())
        return;
    // Measured afresh on each call, so a timer left from an earlier script only leads to another
    // check. Rounding the remainder up keeps the timer from firing just short of the limit: 1.2 ms
    // left waits 2 ms.
    const auto ran = m_clock() - m_startedAt;
    if (ran >= kHungAfter) {
        stopHungScript();
        return;
    }
    // A waiting run is held no longer than the limit, whether or not
    // anything else is asked for meanwhile.
    m_hungCheck.start(std::chrono::ceil<std::chrono::milliseconds>(kHungAfter - ran));
}

void QZScriptManager::stopHungScript()
{
    // Raised before the signal: it keeps stopIfHung from stopping the same script twice and tells
    // finished to report it as stopped.
    m_stoppingHung = true;
    CTLog::log(QStringLiteral("Stopping script %1: it has run %2 s while others wait")
                   .arg(QFileInfo(m_current.path).fileName())
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(m_clock() - m_startedAt).count()));
    signalScript(SIGTERM);
    // A script that ignores SIGTERM is killed; the timer dies with the process object.
    QTimer::singleShot(kStopGrace, m_process.get(), [this] { signalScript(SIGKILL); });
}

void QZScriptManager::signalScript(int signal)
{
    // A negative id addresses the process group that setpgid in startNext creates under the
    // script's own id. The id is 0 when nothing runs, and kill with 0 would signal this
    // application's own group, hence the test.
    const qint64 pid = m_process ? m_process->processId() : 0;
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

void QZScriptManager::startNext()
{
    if (m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kShowPathVariable), m_current.show.path);
    environment.insert(QLatin1String(kShowNameVariable), m_current.show.name);
    m_process->setProcessEnvironment(environment);
    // A script that reads its input gets end of file at once instead of waiting for text that
    // cannot come.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setWorkingDirectory(QFileInfo(m_current.path).absolutePath());
    // Its own process group, so stopping it reaches what it started too.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Connected before the start, since a failure can be reported from within start() itself.
    connect(m_process.get(), &QProcess::finished, this, &QZScriptManager::finished);
    // A process that never started emits no finished signal, so this error has to end the run.
    // Other errors are passed over: a crash is followed by finished, and ending the run twice
    // would reach for a process already released.
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failedToStart();
    });
    // The file itself is the program: its "#!" line picks the interpreter.
    m_startedAt = m_clock();
    m_process->start(m_current.path, QStringList());
    // Runs may already wait behind this one; without this call the limit would not be checked
    // until another request came in.
    stopIfHung();
}

void QZScriptManager::finished(int exitCode, QProcess::ExitStatus status)
{
    const QString output = QString::fromUtf8(m_process->readAllStandardOutput()).trimmed();
    // Tested before the exit status, because a script can catch SIGTERM and exit with 0, and a
    // stopped run still counts as failed.
    if (m_stoppingHung) {
        endRun(false, QStringLiteral("%1 did not finish while other scripts waited and was stopped")
                          .arg(QFileInfo(m_current.path).fileName()));
        return;
    }
    if (status == QProcess::NormalExit && exitCode == 0) {
        endRun(true, output);
        return;
    }
    // What the script wrote to standard error is the message; failing that, the way it ended: a
    // silent fade.sh exiting with 3 gives "fade.sh ended with status 3".
    QString message = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
    if (message.isEmpty())
        message = status == QProcess::NormalExit
                      ? QStringLiteral("%1 ended with status %2").arg(QFileInfo(m_current.path).fileName()).arg(exitCode)
                      : QStringLiteral("%1 crashed").arg(QFileInfo(m_current.path).fileName());
    endRun(false, message);
}

void QZScriptManager::failedToStart()
{
    endRun(false, QStringLiteral("%1 could not start: %2")
                      .arg(QFileInfo(m_current.path).fileName(), m_process->errorString()));
}

void QZScriptManager::endRun(bool success, const QString &text)
{
    // Deleted later: this runs inside the process's own signal.
    m_process.release()->deleteLater();
    // Left raised, it would make the next script be reported as stopped and exempt it from the
    // time limit.
    m_stoppingHung = false;
    const Run run = std::move(m_current);
    m_current = {};
    CTNotification notification;
    notification.object = this;
    notification.payload = text;
    // Only a successful run can become the remembered one; a failure leaves the earlier path in
    // place.
    if (success) {
        notification.name = QLatin1String(kScriptCompleteNotification);
        if (run.remember)
            CTUserDefaults::standardUserDefaults().setObjectForKey(run.path, QLatin1String(kLastScriptPathKey));
    } else {
        notification.name = QLatin1String(kScriptErrorNotification);
        CTLog::reportStatusLevel(QStringLiteral("Script error: %1").arg(text), StatusLevelError);
    }
    CTNotificationCenter::defaultCenter().postNotification(notification);
    // Reached after a failure too, so one bad script does not hold up the queue.
    startNext();
}

void QZScriptManager::stopRunningScript()
{
    m_queue.clear();
    if (!m_process)
        return;
    // Disconnected first, or the wait below would deliver finished to endRun, which would post
    // notifications and release the process still in use here.
    m_process->disconnect(this);
    signalScript(SIGKILL);
    // Reaches the script even if it has not yet moved into its own group. The wait, one second at
    // most, lets it exit before its QProcess is destroyed.
    m_process->kill();
    m_process->waitForFinished(1000);
    m_process.reset();
}

} // namespace tessaline
