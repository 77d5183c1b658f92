#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

namespace tessaline {

// The real program as an operator starts it, for whole-program tests: its
// folders under a home of the test's own, its doors on the test's session
// bus, drawn offscreen. Answers the process once started (nullptr when it
// could not be).
inline std::unique_ptr<QProcess> startConsole(const QTemporaryDir &home, const QString &busAddress,
                                              const QStringList &arguments = {}, int timeoutMs = 60000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(env);
    program->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaline"));
    program->setArguments(arguments);
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start();
    if (!program->waitForStarted(timeoutMs))
        return nullptr;
    return program;
}

// The program's preferences file under that home, holding these lines
// (after "[General]"); false when it could not be written.
inline bool writeConsolePreferences(const QTemporaryDir &home, const QByteArray &lines)
{
    if (!QDir(home.path()).mkpath(QStringLiteral("config/brennholtworkshops")))
        return false;
    QFile conf(home.filePath(QStringLiteral("config/brennholtworkshops/Tessaline.conf")));
    return conf.open(QIODevice::WriteOnly) && conf.write("[General]\n" + lines) == lines.size() + 10;
}

// Kills what still runs of these processes and waits for each to end.
inline void killProcesses(std::initializer_list<QProcess *> processes)
{
    for (QProcess *process : processes)
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
}

} // namespace tessaline
