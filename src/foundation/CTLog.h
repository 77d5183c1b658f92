#pragma once

#include "foundation/CTStatusMessage.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

// The process-wide log: timestamped lines in the log file, status messages
// for the messages window ("CTSTATUS_UPDATE_NOTIF", delivered on the main
// thread, later, with the CTStatusMessage as payload), and requests to alert
// the user. The shell opens the shared log at start and ends it at quit;
// before that, reports go to standard output.
// Any thread may call the static operations. Appends are serialised and go to
// a file opened for appending, so lines from several threads never mix or
// get lost (their order between threads is the order they got the lock).
// Status messages wait in one process-wide list (its own lock) and reach the
// main thread in batches, one posted delivery for all that wait; the list is
// bounded, plain messages leaving from its front when it is full.
namespace tessaline {

inline constexpr char StatusUpdateNotification[] = "CTSTATUS_UPDATE_NOTIF";
inline constexpr char LogAllMessagesKey[] = "app_should_log_all_messages";

class CTLog
{
public:
    // Opens the log at the path (see beginLogAtPathStartMessage).
    CTLog(const QString &path, const QString &startMessage);
    ~CTLog();
    CTLog(const CTLog &) = delete;
    CTLog &operator=(const CTLog &) = delete;

    static void beginSharedCTLogWithPathStartMessage(const QString &path, const QString &startMessage);
    static void endSharedCTLog();
    static std::shared_ptr<CTLog> sharedCTLog();

    // The central entry: the file line unless bit 16 is set; a status message
    // unless the level proper is a log-only one (10, 11, 14, 15 ...).
    static void reportStatusLevel(const QString &text, quint64 level);
    // File only.
    static void log(const QString &text);
    // A flagged report (level 11) when the flag is set, nothing otherwise.
    static void reportStatusFlag(const QString &text, bool flag);
    // Reports with the inform-user bit, then asks the receiver to alert.
    static void alertUserToStatusLevel(const QString &text, quint64 level);
    static void alertUserIfNeeded();

    // The last session's log moves to "<name>_past.log" (replacing the one
    // before). With "app_should_log_all_messages" on, the file stays open and
    // standard output and error are redirected into it. The start message
    // ("<message>, <date>") begins the fresh file.
    bool beginLogAtPathStartMessage(const QString &path, const QString &startMessage);
    void appendStringToLog(const QString &text);
    // Main thread: posts the status notification.
    void postStatus(const CTStatusMessage &message);

    QString log_file_path() const;
    void setLog_file_path(const QString &path);
    QString formatter() const; // the line timestamp pattern
    void setFormatter(const QString &pattern);
    int file_handle() const; // the kept descriptor, -1 when none
    void setFile_handle(int fd);
    bool logAllMessages() const;
    void setLogAllMessages(bool on);

    // The line timestamp of a moment, by the formatter pattern.
    QString timestampText(std::chrono::system_clock::time_point when) const;

private:
    mutable std::mutex m_lock; // guards the fields and serialises the writes
    bool m_logAllMessages = false;
    QString m_log_file_path;
    QString m_formatter;
    int m_file_handle = -1;
};

} // namespace tessaline
