#pragma once

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// For tests that need a fixed port (Art-Net, sACN): the test program starts
// itself again inside a user and network namespace of its own, with only
// loopback up, and runs the tests named by gtestFilter there.
//
// Answers true inside the namespace: the caller goes on with the test.
// Outside, runs the child, reports its result (or skips where namespaces are
// not available) as the calling test's, and answers false: the caller returns.
inline bool insideOwnNetworkNamespace(const QString &gtestFilter, int timeoutMs = 60000)
{
    static constexpr char kInside[] = "TESSALINE_TEST_IN_NETNS";
    if (qEnvironmentVariableIsSet(kInside))
        return true;
    // The test macros return from this lambda; their result is the test's.
    [&] {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kInside), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("ip link set lo up && exec \"$0\" --gtest_filter=") + gtestFilter,
                     QCoreApplication::applicationFilePath()});
        if (!child.waitForStarted(kEventWaitMs))
            GTEST_SKIP() << "unshare is not available";
        ASSERT_TRUE(child.waitForFinished(timeoutMs));
        if (child.exitCode() == 1 && child.exitStatus() == QProcess::NormalExit &&
            QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "no user network namespaces here";
        EXPECT_EQ(child.exitCode(), 0);
    }();
    return false;
}
