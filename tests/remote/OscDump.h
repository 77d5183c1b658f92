#pragma once

#include "common/WaitFor.h"
#include "platform/UdpSocket.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

namespace tessaline::test {

// liblo's oscdump as a real peer: listens on a free port (UDP, or TCP with
// "osc.tcp://"), and ready() proves it receives before a test relies on it.
class OscDump
{
public:
    explicit OscDump(bool tcp = false)
    {
        UdpSocket probe; // a port the system says is free
        probe.open();
        probe.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        m_port = probe.localPort();
        probe.close();
        const QString where = tcp ? QStringLiteral("osc.tcp://:%1").arg(m_port) : QString::number(m_port);
        m_process.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), where});
        m_process.waitForStarted();
    }
    ~OscDump()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }

    // Sends through `send` until oscdump has printed a line holding `expect`.
    bool waitForLine(const QString &expect, const std::function<void()> &send = {}, int timeoutMs = kEventWaitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (send)
                send();
            m_process.waitForReadyRead(100);
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_output.contains(expect))
                return true;
        }
        return false;
    }
    const QString &output() const { return m_output; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_output;
};

} // namespace tessaline::test
