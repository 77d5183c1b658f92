#pragma once

// A pseudo-terminal standing in for a USB DMX widget: the interface opens the
// slave's path; the test reads what it sent and answers through the master.
#include "dmx/QZDMXWidgetFrameReader.h"
#include "dmx/WidgetMessages.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "platform/MainThread.h"

#include "common/WaitFor.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace tessaline::test {

struct WidgetMessage
{
    int label = 0;
    QByteArray data;
};

class PtyWidget
{
public:
    PtyWidget()
    {
        std::array<char, 128> name{};
        EXPECT_EQ(::openpty(&m_master, &m_slave, name.data(), nullptr, nullptr), 0);
        // Reached through a link that goes with the widget, as /dev/serial/by-id
        // links do, so a later pty with the same number is never taken for it.
        m_path = m_dir.filePath(QStringLiteral("usb-widget"));
        EXPECT_TRUE(QFile::link(QString::fromLocal8Bit(name.data()), m_path));
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyWidget() { unplug(); }
    PtyWidget(const PtyWidget &) = delete;
    PtyWidget &operator=(const PtyWidget &) = delete;

    const QString &path() const { return m_path; }
    int slave() const { return m_slave; }

    // Everything the interface wrote so far, as raw bytes and as messages.
    const QByteArray &bytes()
    {
        pump();
        return m_bytes;
    }
    const std::vector<WidgetMessage> &messages()
    {
        pump();
        return m_messages;
    }
    // Waits for a message of the label; the last one of that label.
    bool waitForLabel(int label, WidgetMessage *found = nullptr, int timeoutMs = kEventWaitMs)
    {
        const bool ok = waitFor([&] { return lastOfLabel(label) != nullptr; }, timeoutMs);
        if (ok && found)
            *found = *lastOfLabel(label);
        return ok;
    }
    const WidgetMessage *lastOfLabel(int label)
    {
        pump();
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
            if (it->label == label)
                return &*it;
        return nullptr;
    }
    void clear()
    {
        pump();
        m_bytes.clear();
        m_messages.clear();
    }

    // What the widget sends to the computer.
    void writeRaw(const QByteArray &bytes) { ASSERT_EQ(::write(m_master, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    void send(quint8 label, const QByteArray &data)
    {
        std::vector<quint8> frame(size_t(data.size()) + WidgetFrameOverhead);
        const int n = encodeWidgetMessage(label, std::span<const quint8>(reinterpret_cast<const quint8 *>(data.constData()), size_t(data.size())), frame);
        writeRaw(QByteArray(reinterpret_cast<const char *>(frame.data()), n));
    }

    // The widget is pulled out: both ends go away.
    void unplug()
    {
        QFile::remove(m_path);
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        m_master = m_slave = -1;
    }

private:
    void pump()
    {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = m_master >= 0 ? ::read(m_master, buffer.data(), buffer.size()) : -1;
            if (n <= 0)
                return;
            m_bytes.append(buffer.data(), int(n));
            m_reader.addBytes(std::span<const quint8>(reinterpret_cast<const quint8 *>(buffer.data()), size_t(n)));
        }
    }

    QTemporaryDir m_dir;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QByteArray m_bytes;
    std::vector<WidgetMessage> m_messages;
    QZDMXWidgetFrameReader m_reader{[this](quint8 label, std::span<const quint8> data) {
        m_messages.push_back({label, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()))});
    }};
};

// The shared log written to a file the test reads back.
class USBLogCapture
{
public:
    USBLogCapture() : m_path(m_dir.filePath(QStringLiteral("usb.log")))
    {
        CTLog::beginSharedCTLogWithPathStartMessage(m_path, QString());
    }
    ~USBLogCapture() { CTLog::endSharedCTLog(); }
    QString text() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int count(const QString &needle) const { return int(text().count(needle)); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Answers every alert with one button and keeps what was asked (main thread);
// installed for the test's lifetime.
class AnsweredAlerts : public AlertPresenter
{
public:
    explicit AnsweredAlerts(int answer) : m_answer(answer) {}
    int runModal(const AlertRequest &request) override
    {
        asked.push_back(request);
        return m_answer;
    }
    static std::shared_ptr<AnsweredAlerts> install(int answer)
    {
        auto alerts = std::make_shared<AnsweredAlerts>(answer);
        AlertPresenter::setCurrent(alerts);
        return alerts;
    }
    ~AnsweredAlerts() override = default;
    std::vector<AlertRequest> asked;

private:
    int m_answer;
};

// The device thread's questions and errors reach the main thread through its
// hand-over queue; the program makes that queue from the main thread early
// on, and a test run on its own does the same before a device thread posts.
inline void makeMainThreadQueueHere()
{
    postToMainThread([] {});
    drainEvents();
}

struct AlertsInstalled
{
    explicit AlertsInstalled(int answer) : alerts(AnsweredAlerts::install(answer)) { makeMainThreadQueueHere(); }
    ~AlertsInstalled() { AlertPresenter::setCurrent(nullptr); }
    std::shared_ptr<AnsweredAlerts> alerts;
};

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

} // namespace tessaline::test
