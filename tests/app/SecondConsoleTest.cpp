// Two consoles on one data folder and one set of preferences, run whole:
// the second, started while the first runs (each on a session bus of its
// own, so both answer there), leaves what the first stores and what its
// next launch reopens alone, and its unsaved untitled show survives its crash.
#include "common/ConsoleProcess.h"
#include "common/PrivateSessionBus.h"
#include "common/WaitFor.h"

#include "app/scripting/QZCueScripting.h"
#include "app/scripting/QZShowScripting.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <memory>

namespace tessaline::test {
namespace {

constexpr int kTimeoutMs = 60000;

// One console: the program on a session bus of its own.
class Console
{
public:
    explicit Console(const QString &name) : m_name(name) {}
    ~Console()
    {
        QDBusConnection::disconnectFromBus(m_name);
        killProcesses({m_program.get(), &m_bus});
    }

    // Started with no show named, on the home's folders; true once show 1 answers.
    bool start(const QTemporaryDir &home)
    {
        if (m_bus.state() == QProcess::NotRunning) {
            m_address = startSessionBus(m_bus, kTimeoutMs);
            if (m_address.isEmpty())
                return false;
        }
        m_program = startConsole(home, m_address, {}, kTimeoutMs);
        return m_program && waitFor([&] {
                   return call(QStringLiteral("/shows/1"), QLatin1String(QZShowScripting::kInterfaceName),
                               QStringLiteral("exportCSVPatch"))
                              .type()
                          == QDBusMessage::ReplyMessage
                          || m_program->state() != QProcess::Running;
               }, kTimeoutMs) && m_program->state() == QProcess::Running;
    }

    // A method of show N's scripting interface; true when it answered success.
    bool show(int number, const QString &method, const QStringList &arguments = {})
    {
        return call(QStringLiteral("/shows/%1").arg(number), QLatin1String(QZShowScripting::kInterfaceName), method,
                    arguments)
                   .type()
               == QDBusMessage::ReplyMessage;
    }

    // The level of a channel in cue 1 of show 1 (-1 when it cannot be read).
    double levelInCue1(const QString &channel)
    {
        const QDBusMessage reply =
            call(QStringLiteral("/shows/1/cues/") + QZCueScripting::pathElementForNumber(QStringLiteral("1")),
                 QLatin1String(QZCueScripting::kInterfaceName), QStringLiteral("getLevelByScript"), {channel});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toDouble()
                   : -1;
    }

    void crash()
    {
        ::kill(pid_t(m_program->processId()), SIGKILL);
        m_program->waitForFinished(kTimeoutMs);
    }

    bool stop()
    {
        ::kill(pid_t(m_program->processId()), SIGTERM);
        return m_program->waitForFinished(kTimeoutMs) && m_program->exitStatus() == QProcess::NormalExit;
    }

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QStringList &arguments = {})
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_name);
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path, interface, method);
        for (const QString &argument : arguments)
            message << argument;
        return bus.call(message, QDBus::Block, 10000);
    }

    QString m_name;
    QProcess m_bus;
    QString m_address;
    std::unique_ptr<QProcess> m_program;
};

// The untitled shows' temporary copies anywhere under the home.
QStringList untitledCopies(const QTemporaryDir &home)
{
    QStringList found;
    QDirIterator it(home.path(), {QStringLiteral("Untitled~*~tmp.qzcues")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The second console lays out its window, programs its untitled show and
// crashes; the first quits and starts again with no show named. The stored
// window frame and divider stay as the first had them, the relaunch opens
// a fresh untitled show (not the second console's, with its look), and the
// second console's show is kept in a copy to be opened by hand.
TEST(SecondConsole, LeavesTheFirstOnesPreferencesAndRelaunchAloneAndKeepsItsUntitledShow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/brennholtworkshops")));
    const QString conf = home.filePath(QStringLiteral("config/brennholtworkshops/Tessaline.conf"));
    // A frame and divider no window lays out to the digit: any write shows.
    const std::map<QString, double> stored = {{QStringLiteral("wframe_x"), 10.25},
                                              {QStringLiteral("wframe_y"), 20.25},
                                              {QStringLiteral("wframe_w"), 900.5},
                                              {QStringLiteral("wframe_h"), 600.5},
                                              {QStringLiteral("wsplit_position"), 333.25}};
    {
        QSettings settings(conf, QSettings::IniFormat);
        for (const auto &[key, value] : stored)
            settings.setValue(key, value);
    }

    Console first(QStringLiteral("first")), second(QStringLiteral("second"));
    ASSERT_TRUE(first.start(home));
    ASSERT_TRUE(second.start(home));
    ASSERT_TRUE(second.show(1, QStringLiteral("setMode"), {QStringLiteral("cues")}));
    ASSERT_TRUE(second.show(1, QStringLiteral("doCommandFromScript"), {QStringLiteral("1@50")}));
    ASSERT_EQ(second.levelInCue1(QStringLiteral("1")), 50);
    ASSERT_TRUE(waitFor([&] { return untitledCopies(home).size() == 1; }, kTimeoutMs))
        << "the second console's untitled show is copied at its change";
    second.crash();

    {
        QSettings settings(conf, QSettings::IniFormat);
        for (const auto &[key, value] : stored)
            EXPECT_EQ(settings.value(key).toDouble(), value) << key.toStdString() << " written by the second console";
    }

    // Recoverable: the copy holds the crashed console's cue, and where it
    // is was said.
    const QStringList copies = untitledCopies(home);
    ASSERT_EQ(copies.size(), 1);
    QFile log(home.filePath(QStringLiteral("data/tessaline/logs/tessaline.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("their temporary copies are in %1,")
                                                              .arg(QFileInfo(copies.first()).absolutePath())));
    {
        QZCueDocument kept;
        CTError error;
        ASSERT_TRUE(kept.readFromURLOfTypeError(copies.first(), QLatin1String(QZCueDocument::kShowFileType), &error))
            << error.description().toStdString();
        const auto cue = kept.cues()->existingCueForCueNumber(1);
        ASSERT_TRUE(cue);
        EXPECT_EQ(cue->levelForChannelSubindex(1, 0), 50);
    }

    ASSERT_TRUE(first.stop());
    ASSERT_TRUE(first.start(home));
    EXPECT_FALSE(first.show(2, QStringLiteral("exportCSVPatch"))) << "a second show opened at the relaunch";
    EXPECT_NE(first.levelInCue1(QStringLiteral("1")), 50) << "the second console's show opened in the first";
    EXPECT_EQ(untitledCopies(home), copies) << "the second console's copy was taken or moved";
    EXPECT_TRUE(first.stop());
}

} // namespace
} // namespace tessaline::test
