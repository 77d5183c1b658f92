/*
 * Checks where the shared log sends its messages: to its file, to status notifications, or to a
 * standard stream when there is no log or its file cannot be opened. Each test begins the log on a
 * path in a temporary folder, writes to it and reads the file back as lines. A preference makes
 * the log take over standard output and error as well, so tests that use it first point both
 * streams at files and restore them afterwards. Status messages are queued, so tests run the event
 * loop before counting them.
 */
#include "foundation/CTLog.h"

#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include "common/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessaline;

namespace {

// Gives a null text when the file cannot be opened, so a missing file fails the comparison that
// follows.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Empty lines are dropped, so the line counts in these tests do not cover them.
QStringList linesOf(const QString &path)
{
    return readFile(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Points a standard stream at a file for the life of the object.
class RedirectedStream
{
public:
    RedirectedStream(int fd, const QString &path) : m_fd(fd)
    {
        // Text buffered so far belongs to the old target and must leave before the descriptor
        // changes.
        std::fflush(nullptr);
        m_saved = ::dup(fd);
        // Once dup2 has run, the standard descriptor keeps the file open and this extra one can be
        // closed.
        const int target = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(target, fd);
        ::close(target);
    }
    ~RedirectedStream() { restore(); }
    // Can be called more than once: after the first time m_saved is -1 and nothing more happens.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Anything still buffered has to reach the file before the descriptor points back to the
        // old stream.
        std::fflush(nullptr);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    int m_fd;
    int m_saved = -1;
};

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log behaves differently with this preference, so it is removed before and after each
        // test.
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(LogAllMessagesKey));
        CTNotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(StatusUpdateNotification), nullptr,
            [this](const CTNotification &n) { statuses.push_back(*n.payloadAs<CTStatusMessage>()); });
    }
    void TearDown() override
    {
        // Queued messages are delivered while the observer still exists. The observer then goes
        // before the fixture it captures.
        drainEvents();
        CTNotificationCenter::defaultCenter().removeObserver(this);
        CTLog::endSharedCTLog();
        CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(LogAllMessagesKey));
    }
    QString logPath() const { return dir.path() + QStringLiteral("/tessaline.log"); }

    QTemporaryDir dir;
    std::vector<CTStatusMessage> statuses;
};

} // namespace

// A report with a true flag reaches the file only, and one with a false flag goes nowhere. Level 1
// goes to the file and the observers, level 17 to the observers alone. That makes four lines,
// counting the start line, and two statuses.
TEST_F(LogTest, LevelsDecideFileLineAndStatusMessage)
{
    CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QStringLiteral("Started"));
    CTLog::log(QStringLiteral("file only"));
    CTLog::reportStatusFlag(QStringLiteral("flagged"), true);
    CTLog::reportStatusFlag(QStringLiteral("dropped"), false);
    CTLog::reportStatusLevel(QStringLiteral("an error"), 1);
    CTLog::reportStatusLevel(QStringLiteral("window only"), 17);
    EXPECT_TRUE(statuses.empty()); // delivered later, never inside the caller
    drainEvents();

    const QStringList lines = linesOf(logPath());
    // Stops the test here, since the lines are read by index below.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Started, ")));
    // Date, time with four decimals, and a blank before the message.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{4} "));
    EXPECT_TRUE(stamp.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" file only")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" flagged")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" an error")));

    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].status(), QStringLiteral("an error"));
    EXPECT_EQ(statuses[0].level(), 1u);
    EXPECT_EQ(statuses[1].status(), QStringLiteral("window only"));
    EXPECT_EQ(statuses[1].level(), 17u);
}

TEST_F(LogTest, AlertPostsInformThenCheck)
{
    // A null start message writes no start line, which is why the file holds a single line at the
    // end.
    CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QString());
    CTLog::alertUserToStatusLevel(QStringLiteral("disk full"), 1);
    // One call gives two messages in a fixed order: the text, its level raised from 1 to 33, and
    // then a check with a null text and level 80.
    ASSERT_TRUE(waitFor([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses[0].status(), QStringLiteral("disk full"));
    EXPECT_EQ(statuses[0].level(), 33u);
    EXPECT_TRUE(statuses[0].shouldInformUser());
    EXPECT_FALSE(statuses[0].checkAndAlertUser());
    EXPECT_TRUE(statuses[1].status().isNull());
    EXPECT_EQ(statuses[1].level(), 80u);
    EXPECT_TRUE(statuses[1].checkAndAlertUser());
    // Only the text itself reached the file.
    EXPECT_EQ(linesOf(logPath()).size(), 1);
}

TEST_F(LogTest, EachStartBeginsAFreshFileAndKeepsThePreviousRunsLog)
{
    // Three runs are needed to see the past log replaced: run 0 is put aside first, and then run 1
    // takes its place.
    for (int run = 0; run < 3; ++run) {
        CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QStringLiteral("Run %1").arg(run));
        CTLog::log(QStringLiteral("line of run %1").arg(run));
        CTLog::endSharedCTLog();
    }
    const QStringList lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Run 2, ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("line of run 2")));
    // The run before (a crashed one, perhaps) is kept whole; older ones go.
    const QStringList past = linesOf(dir.path() + QStringLiteral("/tessaline_past.log"));
    ASSERT_EQ(past.size(), 2);
    EXPECT_TRUE(past[0].startsWith(QStringLiteral("Run 1, ")));
    EXPECT_TRUE(past[1].endsWith(QStringLiteral("line of run 1")));
}

// When the last log cannot be put aside as the past log, the new session
// goes on at its end: a crashed session's account is never wiped.
TEST_F(LogTest, ALastLogThatCannotBeKeptAsideIsAppendedTo)
{
    // Both ways of logging have to keep the old file's content.
    for (const bool logAll : {false, true}) {
        CTUserDefaults::standardUserDefaults().setBoolForKey(logAll, QString::fromLatin1(LogAllMessagesKey));
        // A new folder for each round, or the lines of the first would be counted in the second.
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/tessaline.log");
        // A folder in the place of the past log: neither removed nor replaced.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("tessaline_past.log/inside")));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the crashed run\n");
        old.close();
        {
            RedirectedStream out(STDOUT_FILENO, folder.path() + QStringLiteral("/out"));
            RedirectedStream err(STDERR_FILENO, folder.path() + QStringLiteral("/err"));
            CTLog::beginSharedCTLogWithPathStartMessage(path, QStringLiteral("Started"));
            CTLog::log(QStringLiteral("the new run"));
            CTLog::endSharedCTLog();
        }
        const QStringList lines = linesOf(path);
        // One old line, the start line and the new message.
        ASSERT_EQ(lines.size(), 3) << logAll;
        EXPECT_EQ(lines[0], QStringLiteral("the crashed run"));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Started, ")));
        EXPECT_TRUE(lines[2].endsWith(QStringLiteral("the new run")));
    }
}

TEST_F(LogTest, LoggingEverythingKeepsThePastLogAndCatchesPrintedOutput)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(LogAllMessagesKey));
    // A file written by hand plays the part of the previous run's log.
    QFile old(logPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last run\n");
    old.close();
    {
        // The log takes over both streams; give them back afterwards.
        RedirectedStream out(STDOUT_FILENO, dir.path() + QStringLiteral("/out"));
        RedirectedStream err(STDERR_FILENO, dir.path() + QStringLiteral("/err"));
        CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QStringLiteral("Started"));
        EXPECT_TRUE(CTLog::sharedCTLog()->logAllMessages());
        // In this mode the log keeps a descriptor open, and both its own lines and printed text
        // end up in the same file.
        EXPECT_GE(CTLog::sharedCTLog()->file_handle(), 0);
        CTLog::log(QStringLiteral("through the kept handle"));
        std::printf("printed by the process\n");
        // Standard output is usually buffered in full when it is not a terminal, so the line is
        // pushed out before the log ends.
        std::fflush(stdout);
        CTLog::endSharedCTLog();
    }
    EXPECT_EQ(readFile(dir.path() + QStringLiteral("/tessaline_past.log")), QStringLiteral("last run\n"));
    const QStringList lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Started, ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("through the kept handle")));
    EXPECT_EQ(lines[2], QStringLiteral("printed by the process"));
}

// Long printed lines and the log's own lines, in turns: every line of the
// file is whole, none broken off where an output buffer happened to end.
TEST_F(LogTest, PrintedLinesReachTheLogWholeBetweenLoggedOnes)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QString::fromLatin1(LogAllMessagesKey));
    const QString printed(3000, QLatin1Char('p'));
    {
        RedirectedStream out(STDOUT_FILENO, dir.path() + QStringLiteral("/out"));
        RedirectedStream err(STDERR_FILENO, dir.path() + QStringLiteral("/err"));
        CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QString());
        for (int i = 0; i < 4; ++i) {
            // Each line is 3001 bytes and the test never flushes. A buffer of 4096 bytes, for
            // instance, would fill inside the second line, so the log itself must keep the lines
            // whole and in turn.
            std::printf("%s\n", qPrintable(printed));
            CTLog::log(QStringLiteral("logged %1").arg(i));
        }
        CTLog::endSharedCTLog();
    }
    const QStringList lines = linesOf(logPath());
    // Two lines for each of four rounds, with no start line. The failure text is cut to 200
    // characters because the file is long.
    ASSERT_EQ(lines.size(), 8) << readFile(logPath()).left(200).toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[2 * i], printed) << i;
        EXPECT_TRUE(lines[2 * i + 1].endsWith(QStringLiteral(" logged %1").arg(i))) << i;
    }
}

// No log is begun here, so level 20 is printed just as level 1 is, and neither posts a
// notification.
TEST_F(LogTest, ReportsBeforeTheLogExistGoToStandardOutput)
{
    const QString outPath = dir.path() + QStringLiteral("/out");
    {
        // The inner block ends before the file is read, because the destructor flushes the stream
        // into it.
        RedirectedStream out(STDOUT_FILENO, outPath);
        CTLog::reportStatusLevel(QStringLiteral("early"), 1);
        CTLog::reportStatusLevel(QStringLiteral("second"), 20);
    }
    // One line each: messages never run together.
    EXPECT_EQ(readFile(outPath), QStringLiteral("CTLog: early\nCTLog: second\n"));
    drainEvents();
    EXPECT_TRUE(statuses.empty());
}

TEST_F(LogTest, FailedOpenLeavesNoPathAndNeverFailsTheCaller)
{
    // The folders do not exist, so the file cannot be created.
    const QString bad = dir.path() + QStringLiteral("/missing/folder/x.log");
    {
        RedirectedStream err(STDERR_FILENO, dir.path() + QStringLiteral("/err"));
        CTLog::beginSharedCTLogWithPathStartMessage(bad, QStringLiteral("Started"));
        // The shared log exists even though opening failed. Its null path shows that there is no
        // file, and later lines go to standard error.
        EXPECT_TRUE(CTLog::sharedCTLog()->log_file_path().isNull());
        CTLog::log(QStringLiteral("lost line"));
    }
    const QString err = readFile(dir.path() + QStringLiteral("/err"));
    EXPECT_TRUE(err.contains(QStringLiteral("Could not create log file! ") + bad));
    EXPECT_TRUE(err.contains(QStringLiteral("-lost line")));
}

TEST_F(LogTest, LinesFromManyThreadsStayWholeAndComplete)
{
    CTLog::beginSharedCTLogWithPathStartMessage(logPath(), QStringLiteral("Started"));
    constexpr int threads = 8;
    constexpr int perThread = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value, since the loop goes on changing t while the
        // workers run.
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                CTLog::log(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('x'))));
        });
    }
    // All the workers must be done before the file is read.
    for (std::thread &w : workers)
        w.join();
    const QStringList lines = linesOf(logPath());
    // The start line and 8 * 300 messages make 2401 lines.
    ASSERT_EQ(lines.size(), 1 + threads * perThread);
    // Holds each thread and line pair once, so a repeated line that hides a lost one still makes
    // the final count fall short of 2400.
    std::set<QString> seen;
    // Two fields for the stamp, then the whole message with exactly 40 x's. Lines mixed together
    // by two threads would not match.
    const QRegularExpression shape(QStringLiteral("^\\S+ \\S+ thread (\\d+) line (\\d+) x{40}$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto m = shape.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
    }
    EXPECT_EQ(seen.size(), std::size_t(threads * perThread));
}
