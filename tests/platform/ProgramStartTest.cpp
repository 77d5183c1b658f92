/*
 * Starts the built program as a child process in a throwaway home folder and checks that it ends
 * normally with code 0 and leaves a log that begins with the start line.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The program opens its log in the user's support folder and exits cleanly.
TEST(ProgramStart, WritesTheStartLineToTheLogAndExits)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "tessaline not built beside the tests";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both folders point into the temporary directory, so the child stays out of the user's own
    // data and the log path checked below is known.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {});
    // Nothing here tells the program to quit, so it has to end by itself within 30 s.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile log(home.path() + QStringLiteral("/data/tessaline/logs/tessaline.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tessaline started, "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
}
