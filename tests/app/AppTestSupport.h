#pragma once

// Shared pieces of the application shell tests: a clean preferences store
// with the program's defaults, alerts answered by a script, a stand-in for the
// open shows, a fake live service and a recorder of status messages.
#include "app/QZDocumentOpener.h"
#include "app/QZLiveService.h"
#include "app/QZPrefsController.h"
#include "foundation/CTLog.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace tessaline::test {

// Answers each alert with the next scripted button (the first when the script
// is empty) and keeps what was asked.
class ScriptedAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked << request.messageText;
        informed << request.informativeText;
        buttons << request.buttonTitles;
        if (answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
    QStringList asked, informed;
    QList<QStringList> buttons;
};

class FakeOpener : public QZDocumentOpener
{
public:
    int numberOfOpenDocuments() const override { return int(open.size()); }
    bool openUntitledDocument() override
    {
        open << QString();
        calls << QStringLiteral("untitled");
        return true;
    }
    bool openDocumentAtPath(const QString &path) override
    {
        calls << QStringLiteral("open ") + path;
        if (!openablePaths.contains(path))
            return false;
        open << path;
        if (onOpen)
            onOpen(path);
        return true;
    }
    bool openUntitledDocumentFromCopy(const QString &copy, const QString &key) override
    {
        calls << QStringLiteral("untitled %1 from %2").arg(key, copy);
        open << QString();
        return true;
    }
    bool takeCopyIntoOpenDocument(const QString &path, const QString &copy) override
    {
        calls << QStringLiteral("take %1 into %2").arg(copy, path);
        return open.contains(path);
    }
    QString lastDocumentPath() const override { return open.isEmpty() ? QString() : open.back(); }
    void closeAllDocuments() override { open.clear(); }

    QStringList open;
    QStringList calls;
    QStringList openablePaths;
    // What an opened show does on disk as it opens (its first record).
    std::function<void(const QString &)> onOpen;
};

// A service that starts unless told to fail; calls go to a shared journal.
class FakeService : public QZLiveService
{
public:
    FakeService(QString name, QStringList *journal, bool startFails = false)
        : m_name(std::move(name)), m_journal(journal), m_startFails(startFails) {}
    bool isActive() const override { return m_active; }
    bool start() override
    {
        if (m_journal)
            *m_journal << m_name + QStringLiteral(" start");
        if (onStart)
            onStart();
        m_active = !m_startFails;
        return m_active;
    }
    void stop() override
    {
        if (m_journal)
            *m_journal << m_name + QStringLiteral(" stop");
        m_active = false;
    }
    std::function<void()> onStart;

private:
    QString m_name;
    QStringList *m_journal;
    bool m_startFails;
    bool m_active = false;
};

// Status messages as the messages window gets them (delivered on the main thread).
class StatusRecorder
{
public:
    StatusRecorder()
    {
        CTNotificationCenter::defaultCenter().addObserver(this, QLatin1String(StatusUpdateNotification), nullptr,
                                                          [this](const CTNotification &n) {
                                                              if (const auto *m = n.payloadAs<CTStatusMessage>())
                                                                  messages << m->status();
                                                          });
    }
    ~StatusRecorder() { CTNotificationCenter::defaultCenter().removeObserver(this); }
    bool waitForMessageContaining(const QString &text)
    {
        return waitFor([&] { return !messages.filter(text).isEmpty(); });
    }
    QStringList messages;
};

// Every test starts from an empty preferences file with the program's defaults.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        QZPrefsController::registerStandardDefaults();
        AlertPresenter::setCurrent(alerts);
        // Status messages go out only while a log is open.
        CTLog::beginSharedCTLogWithPathStartMessage(QDir::tempPath() + QStringLiteral("/tessaline-app-test-") +
                                                        QString::number(QCoreApplication::applicationPid()) +
                                                        QStringLiteral(".log"),
                                                    QStringLiteral("test"));
    }
    void TearDown() override
    {
        AlertPresenter::setCurrent(nullptr);
        if (const auto log = CTLog::sharedCTLog())
            QFile::remove(log->log_file_path());
        CTLog::endSharedCTLog();
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        drainEvents();
    }
    CTUserDefaults &prefs() { return CTUserDefaults::standardUserDefaults(); }

    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
};

} // namespace tessaline::test
