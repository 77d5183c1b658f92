#pragma once

#include "dmx/QZDMXDynamicLibrary.h"
#include "dmx/QZDMXWidgetConnection.h"

#include <cstdint>

// A widget reached through FTDI's D2XX library, loaded at run time: opened
// by description ("DMX USB PRO", then "DMX USB PRO Mk2"), else as the first
// FTDI device, with short read and write timeouts so a widget that stops
// answering never holds the device thread for long.
// Threads: as QZDMXWidgetConnection (the device thread only).
namespace tessaline {

class QZDMXD2XXConnection : public QZDMXWidgetConnection
{
public:
    static constexpr char kDefaultLibraryPath[] = "libftd2xx.so";

    explicit QZDMXD2XXConnection(QString libraryPath = QString::fromLatin1(kDefaultLibraryPath));
    ~QZDMXD2XXConnection() override;

    bool openConnection() override;
    void closeConnection() override;
    bool isOpen() const override { return m_handle != nullptr; }
    bool writeBytes(std::span<const quint8> bytes) override;
    qint64 readBytes(std::span<quint8> buffer) override;
    void flushConnection() override;
    QString connection() const override { return QStringLiteral("D2XX Driver"); }
    QString driverName() const override { return QStringLiteral("d2xx"); }

    // "FT_INVALID_HANDLE" ... for the library's status codes 1-7, else "FT_STATUS n".
    static QString ftErrorString(quint32 status);

private:
    using Status = std::uint32_t;
    using Handle = void *;

    QZDMXDynamicLibrary m_library;
    Handle m_handle = nullptr;
    bool m_reportedError = false;
};

} // namespace tessaline
