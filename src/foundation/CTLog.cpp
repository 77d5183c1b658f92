#include "foundation/CTLog.h"

#include "platform/MainThread.h"

#include "foundation/CTStringUtilities.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CopyUnderLock.h"
#include "platform/CTUserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <deque>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr char DefaultTimestampPattern[] = "yyyy-MM-dd HH:mm:ss.SSSS";

std::mutex g_sharedLock;
std::shared_ptr<CTLog> g_shared;

// Status messages waiting for the main thread, delivered in batches: one
// posted delivery takes every message waiting, so a reporter that logs a
// line per input costs the main thread one turn, not one per line. Plain
// messages beyond kMaxWaitingStatus leave from the front (the window would
// show only the newest anyway); those that ask to inform or alert the user
// always stay.
constexpr std::size_t kMaxWaitingStatus = 10000;

struct WaitingStatus
{
    std::shared_ptr<CTLog> log;
    CTStatusMessage message;
};

std::mutex g_statusLock;
std::deque<WaitingStatus> g_waitingStatus;
quint64 g_leftOutStatus = 0;
bool g_statusPosted = false;

bool isPlain(const CTStatusMessage &message)
{
    return !message.shouldInformUser() && !message.checkAndAlertUser();
}

void deliverWaitingStatus()
{
    std::deque<WaitingStatus> batch;
    quint64 leftOut;
    {
        std::lock_guard guard(g_statusLock);
        batch.swap(g_waitingStatus);
        leftOut = std::exchange(g_leftOutStatus, 0);
        g_statusPosted = false;
    }
    if (leftOut > 0 && !batch.empty())
        batch.front().log->postStatus(
            CTStatusMessage(QStringLiteral("(%1 earlier messages left out)").arg(leftOut), StatusLevelExplanation));
    for (const WaitingStatus &waiting : batch)
        waiting.log->postStatus(waiting.message);
}

void queueStatus(std::shared_ptr<CTLog> log, const CTStatusMessage &message)
{
    bool post;
    {
        std::lock_guard guard(g_statusLock);
        while (g_waitingStatus.size() >= kMaxWaitingStatus && isPlain(g_waitingStatus.front().message)) {
            g_waitingStatus.pop_front();
            ++g_leftOutStatus;
        }
        g_waitingStatus.push_back({std::move(log), message});
        post = !std::exchange(g_statusPosted, true);
    }
    if (post)
        postToMainThread(deliverWaitingStatus);
}

// The platform log: standard error.
void platformLog(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

int openForAppend(const QString &path, int extraFlags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | extraFlags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

CTLog::CTLog(const QString &path, const QString &startMessage)
{
    if (beginLogAtPathStartMessage(path, startMessage)) {
        setLog_file_path(path);
        setFormatter(QString::fromLatin1(DefaultTimestampPattern));
    }
}

CTLog::~CTLog()
{
    if (m_file_handle >= 0)
        ::close(m_file_handle);
}

bool CTLog::beginLogAtPathStartMessage(const QString &path, const QString &startMessage)
{
    const bool logAll = CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(LogAllMessagesKey));
    setLogAllMessages(logAll);

    // The previous session's log is always kept: after a crash its last
    // lines are the only account of what happened. When it cannot be put
    // aside (a folder in the place of the past log, a read-only folder) this
    // session goes on at its end instead of wiping it.
    bool keepOldLines = false;
    if (QFileInfo::exists(path)) {
        const QFileInfo info(path);
        const QString past = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_past.log");
        if (QFileInfo::exists(past) && !QFile::remove(past))
            keepOldLines = true;
        else if (!QFile::rename(path, past))
            keepOldLines = true;
        if (keepOldLines)
            platformLog(QStringLiteral("Could not keep the last log as %1; appending to %2").arg(past, path));
    }

    int fd = openForAppend(path, 0);
    if (fd < 0)
        fd = openForAppend(path, O_CREAT);
    if (fd < 0) {
        platformLog(QStringLiteral("Could not create log file! %1").arg(path));
        return false;
    }

    const QByteArray startLine = startMessage.isNull()
        ? QByteArray()
        : QStringLiteral("%1, %2\n").arg(startMessage, CTStringUtilities::timestamp()).toUtf8();

    std::lock_guard guard(m_lock);
    if (m_logAllMessages) {
        if (m_file_handle >= 0)
            ::close(m_file_handle);
        m_file_handle = fd;
        if (fd > 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            // Printed lines go out whole as they end: a file makes standard
            // output fully buffered, and a line cut at a buffer's end would
            // have the log's own lines written into its middle.
            std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        }
        if (!startLine.isEmpty())
            writeAll(fd, startLine);
    } else {
        ::close(fd);
        if (!startLine.isEmpty()) {
            QFile file(path);
            const QIODevice::OpenMode mode =
                QIODevice::WriteOnly | (keepOldLines ? QIODevice::Append : QIODevice::Truncate);
            if (file.open(mode))
                file.write(startLine);
        }
    }
    return true;
}

void CTLog::appendStringToLog(const QString &text)
{
    const QString path = log_file_path();
    if (path.isNull()) {
        platformLog(QStringLiteral("-%1").arg(text));
        return;
    }
    const QByteArray line =
        (timestampText(std::chrono::system_clock::now()) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();

    std::lock_guard guard(m_lock);
    int fd = m_logAllMessages ? m_file_handle : openForAppend(path, 0);
    if (fd < 0) {
        platformLog(QStringLiteral("Could not get fh to log file for append"));
        platformLog(QStringLiteral("-%1").arg(text));
        return;
    }
    // Standard output shares the file: what was printed before this line
    // goes out first, so the two never interleave mid-line.
    if (m_logAllMessages) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
    if (!writeAll(fd, line))
        platformLog(QStringLiteral("-%1").arg(text));
    if (!m_logAllMessages)
        ::close(fd);
}

void CTLog::postStatus(const CTStatusMessage &message)
{
    CTNotification notification;
    notification.name = QString::fromLatin1(StatusUpdateNotification);
    notification.payload = message;
    CTNotificationCenter::defaultCenter().postNotification(notification);
}

void CTLog::beginSharedCTLogWithPathStartMessage(const QString &path, const QString &startMessage)
{
    auto log = std::make_shared<CTLog>(path, startMessage);
    std::lock_guard guard(g_sharedLock);
    g_shared = std::move(log);
}

void CTLog::endSharedCTLog()
{
    std::shared_ptr<CTLog> old;
    {
        std::lock_guard guard(g_sharedLock);
        old.swap(g_shared);
    }
}

std::shared_ptr<CTLog> CTLog::sharedCTLog()
{
    return copyUnderLock(g_sharedLock, g_shared);
}

void CTLog::reportStatusLevel(const QString &text, quint64 level)
{
    std::shared_ptr<CTLog> shared = sharedCTLog();
    if (!shared) {
        const QByteArray bytes = text.toUtf8();
        std::fprintf(stdout, "CTLog: %s\n", bytes.constData());
        std::fflush(stdout);
        return;
    }
    if ((level & StatusNotLoggedBit) == 0)
        shared->appendStringToLog(text);
    const quint64 proper = level & 14;
    if (proper == 10 || proper == 12 || proper == 14)
        return;
    CTStatusMessage message(text, level);
    // Always later on the main thread, so observers may touch windows and
    // never run inside the reporter.
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        shared->postStatus(message);
        return;
    }
    queueStatus(std::move(shared), message);
}

void CTLog::log(const QString &text)
{
    reportStatusLevel(text, StatusLevelLogLine);
}

void CTLog::reportStatusFlag(const QString &text, bool flag)
{
    if (flag)
        reportStatusLevel(text, StatusLevelFlaggedReport);
}

void CTLog::alertUserToStatusLevel(const QString &text, quint64 level)
{
    reportStatusLevel(text, level | StatusInformUserBit);
    alertUserIfNeeded();
}

void CTLog::alertUserIfNeeded()
{
    reportStatusLevel(QString(), StatusCheckAlertBit | StatusNotLoggedBit);
}

QString CTLog::log_file_path() const
{
    return copyUnderLock(m_lock, m_log_file_path);
}

void CTLog::setLog_file_path(const QString &path)
{
    storeUnderLock(m_lock, m_log_file_path, path);
}

QString CTLog::formatter() const
{
    return copyUnderLock(m_lock, m_formatter);
}

void CTLog::setFormatter(const QString &pattern)
{
    storeUnderLock(m_lock, m_formatter, pattern);
}

int CTLog::file_handle() const
{
    return copyUnderLock(m_lock, m_file_handle);
}

void CTLog::setFile_handle(int fd)
{
    std::lock_guard guard(m_lock);
    if (m_file_handle >= 0 && m_file_handle != fd)
        ::close(m_file_handle);
    m_file_handle = fd;
}

bool CTLog::logAllMessages() const
{
    return copyUnderLock(m_lock, m_logAllMessages);
}

void CTLog::setLogAllMessages(bool on)
{
    storeUnderLock(m_lock, m_logAllMessages, on);
}

QString CTLog::timestampText(std::chrono::system_clock::time_point when) const
{
    QString pattern = formatter();
    if (pattern.isEmpty())
        pattern = QString::fromLatin1(DefaultTimestampPattern);
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const qint64 ms = duration_cast<milliseconds>(sinceEpoch).count();
    const qint64 tenthsOfMs = duration_cast<microseconds>(sinceEpoch).count() / 100;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // Fractional seconds beyond milliseconds ("SSSS") are not in Qt's patterns.
    const QString fraction = QString::asprintf("%04d", int(((tenthsOfMs % 10000) + 10000) % 10000));
    const QStringList pieces = pattern.split(QStringLiteral("SSSS"));
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += fraction;
        if (!pieces[i].isEmpty())
            text += local.toString(pieces[i]);
    }
    return text;
}

} // namespace tessaline
