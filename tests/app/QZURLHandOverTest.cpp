// URLs handed from a later start to the running console over a local socket.
#include "app/integration/QZURLHandOver.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>

using namespace tessaline;

namespace {

// The process id keeps test runs going on at the same time apart, and the test's name keeps the
// tests of one run apart.
QString socketName(const char *test)
{
    return QStringLiteral("tessaline-handover-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(test));
}

TEST(URLHandOver, LaterStartHandsItsURLsToTheRunningConsole)
{
    const QString name = socketName("running");
    QStringList received;
    QZURLHandOver running([&](const QString &url) { received << url; }, name);
    ASSERT_TRUE(running.isListening());

    // Three kinds of argument meet here: the option stays, the custom-scheme URL is sent and
    // removed, and the file URL stays but becomes a plain path with %20 turned into a space.
    QStringList arguments{QStringLiteral("tessaline"), QStringLiteral("--safe-start"),
                          QStringLiteral("db-r7bxk2mwq9zfyt5-cues://dropbox_redirect#state=1"),
                          QStringLiteral("file:///shows/Gala%20Night.qzcues")};
    EXPECT_TRUE(QZURLHandOver::handOverURLArguments(arguments, name));
    EXPECT_EQ(arguments, QStringList({QStringLiteral("tessaline"), QStringLiteral("--safe-start"),
                                      QStringLiteral("/shows/Gala Night.qzcues")}));
    // The URL comes through a socket, so the callback runs some time after handOverURLArguments()
    // has returned.
    EXPECT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received, QStringList{QStringLiteral("db-r7bxk2mwq9zfyt5-cues://dropbox_redirect#state=1")});
}

// The socket is the console's own: in the session's private run folder,
// one per user folder, so two consoles of one user never take each other's
// sign-in replies.
TEST(URLHandOver, TheSocketIsNamedForTheConsolesFolderInTheRunFolder)
{
    QTemporaryDir run, homes;
    const QByteArray socket = qgetenv(QZURLHandOver::kSocketNameVariable);
    const QByteArray runFolder = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    // The override is lifted while the names are computed, so that defaultName() works from the
    // two folders set here. The saved values go back before the first check.
    qunsetenv(QZURLHandOver::kSocketNameVariable);
    qputenv("XDG_RUNTIME_DIR", run.path().toLocal8Bit());
    QStringList names;
    // The run folder stays the same for both names and only the data folder changes, so a
    // difference between them comes from the data folder.
    for (const char *home : {"/a", "/b"}) {
        qputenv("XDG_DATA_HOME", (homes.path() + QLatin1String(home)).toLocal8Bit());
        names << QZURLHandOver::defaultName();
    }
    qputenv(QZURLHandOver::kSocketNameVariable, socket);
    qputenv("XDG_RUNTIME_DIR", runFolder);
    qputenv("XDG_DATA_HOME", data);
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith(run.path() + QLatin1Char('/'))) << name.toStdString();
    EXPECT_NE(names[0], names[1]);

    QStringList received;
    QZURLHandOver console([&](const QString &url) { received << url; }, names[0]);
    ASSERT_TRUE(console.isListening());
    // Only names[0] has a listener. Sending to names[1] returns false and must not reach the first
    // console.
    EXPECT_TRUE(QZURLHandOver::sendToRunningInstance({QStringLiteral("tessaline://signed-in")}, names[0]));
    EXPECT_FALSE(QZURLHandOver::sendToRunningInstance({QStringLiteral("tessaline://signed-in")}, names[1]));
    EXPECT_TRUE(waitFor([&] { return received.size() == 1; }));
}

TEST(URLHandOver, FirstStartKeepsItsURLsUntilItListens)
{
    const QString name = socketName("first");
    QStringList arguments{QStringLiteral("tessaline"), QStringLiteral("tessaline://open")};
    // Nobody listens yet, so the call returns false, but the URL is still taken out of the
    // arguments and kept in pendingURLs().
    EXPECT_FALSE(QZURLHandOver::handOverURLArguments(arguments, name));
    EXPECT_EQ(arguments, QStringList{QStringLiteral("tessaline")});
    QStringList received;
    QZURLHandOver console([&](const QString &url) { received << url; }, name);
    // Checked without waiting: the constructor delivers the kept URLs before it returns, and then
    // leaves the list empty.
    EXPECT_EQ(received, QStringList{QStringLiteral("tessaline://open")});
    EXPECT_TRUE(QZURLHandOver::pendingURLs().isEmpty());
}

TEST(URLHandOver, OverlongLineIsDropped)
{
    const QString name = socketName("overlong");
    QStringList received;
    QZURLHandOver console([&](const QString &url) { received << url; }, name);
    QLocalSocket peer;
    peer.connectToServer(name);
    ASSERT_TRUE(peer.waitForConnected(kEventWaitMs));
    // These bytes run past the limit by 100 and contain no line end. The console closes the
    // connection, which the peer sees as its own change to the unconnected state.
    peer.write(QByteArray(QZURLHandOver::kMaxURLBytes + 100, 'x'));
    peer.flush();
    EXPECT_TRUE(waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
