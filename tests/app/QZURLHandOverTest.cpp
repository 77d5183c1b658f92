// URLs handed from a later start to the running console over a local socket.
#include "app/integration/QZURLHandOver.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>

using namespace tessaline;

namespace {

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

    QStringList arguments{QStringLiteral("tessaline"), QStringLiteral("--safe-start"),
                          QStringLiteral("db-r7bxk2mwq9zfyt5-cues://dropbox_redirect#state=1"),
                          QStringLiteral("file:///shows/Gala%20Night.qzcues")};
    EXPECT_TRUE(QZURLHandOver::handOverURLArguments(arguments, name));
    EXPECT_EQ(arguments, QStringList({QStringLiteral("tessaline"), QStringLiteral("--safe-start"),
                                      QStringLiteral("/shows/Gala Night.qzcues")}));
    EXPECT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received, QStringList{QStringLiteral("db-r7bxk2mwq9zfyt5-cues://dropbox_redirect#state=1")});
}

TEST(URLHandOver, FirstStartKeepsItsURLsUntilItListens)
{
    const QString name = socketName("first");
    QStringList arguments{QStringLiteral("tessaline"), QStringLiteral("tessaline://open")};
    EXPECT_FALSE(QZURLHandOver::handOverURLArguments(arguments, name));
    EXPECT_EQ(arguments, QStringList{QStringLiteral("tessaline")});
    QStringList received;
    QZURLHandOver console([&](const QString &url) { received << url; }, name);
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
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write(QByteArray(QZURLHandOver::kMaxURLBytes + 100, 'x'));
    peer.flush();
    EXPECT_TRUE(waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
