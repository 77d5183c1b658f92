#pragma once

#include "dmx/QZDMXWidgetConnection.h"

#include <chrono>

// A widget behind a serial device file (/dev/ttyUSB0, /dev/ttyACM0, a
// /dev/serial/by-id link). Opened non-blocking in raw mode: no echo, no
// line editing, no CR/LF mapping, 8 data bits, so every byte passes as sent.
// Threads: as QZDMXWidgetConnection (the device thread only).
namespace tessaline {

class QZDMXSerialConnection : public QZDMXWidgetConnection
{
public:
    // The longest a write waits for a widget that takes no bytes.
    static constexpr std::chrono::milliseconds kWriteTimeout{100};

    explicit QZDMXSerialConnection(QString path);
    ~QZDMXSerialConnection() override;

    bool openConnection() override;
    void closeConnection() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool writeBytes(std::span<const quint8> bytes) override;
    qint64 readBytes(std::span<quint8> buffer) override;
    void flushConnection() override;
    int pollDescriptor() const override { return m_fd; }
    QString connection() const override;

    const QString &path() const { return m_path; }
    // Puts a terminal into the raw mode widgets need; false when it is not a terminal.
    static bool setRawMode(int fd);

private:
    const QString m_path;
    int m_fd = -1;
};

} // namespace tessaline
