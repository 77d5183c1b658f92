// Test entry point shared by every test program: a GUI application on the
// offscreen platform, the C numeric locale, and private XDG folders so no test
// touches the real user's preferences or support folder.
#include "app/TessalineAppDelegate.h"

#ifdef TESSALINE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A test that ends the application (Quit, or its last window closed) leaves
// Qt's quit flag raised until the application loop runs again: every event
// loop after it (a question's, a wait's) would return at once, so a later
// test in the same process would see questions answered unasked. Each test
// starts with the flag down, as a program just started has it.
class ClearLeftQuit : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != -1)
            return;
        // The application loop lowers the flag as it starts and as it ends.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit().constData(), 1);
    // The runtime folder too (owner only, as a session's is): the live-state
    // records' copies in memory that crashed programs leave go with the home.
    const QString run = home.path() + "/run";
    if (!QDir().mkpath(run)
        || !QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 2;
    setenv("XDG_RUNTIME_DIR", run.toLocal8Bit().constData(), 1);
    // The documents folder (where the snapshots and temporary copies go by
    // default) is a private one too.
    if (!QDir().mkpath(home.path() + "/config") || !QDir().mkpath(home.path() + "/Documents"))
        return 2;
    QFile userDirs(home.path() + "/config/user-dirs.dirs");
    if (!userDirs.open(QIODevice::WriteOnly))
        return 2;
    userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(home.path()) + "/Documents\"\n");
    userDirs.close();
    // The launch's update check asks nothing outside the machine, and each
    // test keeps its own socket for URLs from other starts.
    setenv("TESSALINE_UPDATE_URL", "http://127.0.0.1:9/version.txt", 1);
    setenv("TESSALINE_URL_SOCKET", ("tessaline-urls-test-" + std::to_string(getpid())).c_str(), 1);

    TestApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Shows ask the application about restoring live levels, as in the program.
    tessaline::TessalineAppDelegate::installDocumentSession();
    ::testing::InitGoogleMock(&argc, argv);
    // The listener list owns what it is given.
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ClearLeftQuit>().release());
    return RUN_ALL_TESTS();
}
