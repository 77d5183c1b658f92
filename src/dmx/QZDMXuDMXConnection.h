#pragma once

#include "dmx/QZDMXDynamicLibrary.h"
#include "dmx/QZDMXWidgetConnection.h"

#include <array>

// The uDMX dongle through libusb 0.1, loaded at run time: found by its
// vendor and product numbers and its manufacturer and product strings, then
// sent one USB control transfer of 512 slots per universe. It has no message
// protocol and sends nothing back, so it never listens.
// Threads: as QZDMXWidgetConnection (the device thread only); libusb is set
// up once per process.
namespace tessaline {

class QZDMXuDMXConnection : public QZDMXWidgetConnection
{
public:
    static constexpr char kDefaultLibraryPath[] = "libusb-0.1.so.4";
    static constexpr int kVendor = 0x16C0;
    static constexpr int kProduct = 0x05DC;
    static constexpr char kManufacturer[] = "www.anyma.ch";
    static constexpr char kProductName[] = "uDMX";
    static constexpr int kSetChannelRange = 2;
    static constexpr int kTransferTimeoutMs = 5000;

    explicit QZDMXuDMXConnection(QString libraryPath = QString::fromLatin1(kDefaultLibraryPath));
    ~QZDMXuDMXConnection() override;

    bool openConnection() override;
    void closeConnection() override;
    bool isOpen() const override { return m_handle != nullptr; }
    bool writeBytes(std::span<const quint8>) override { return false; }
    qint64 readBytes(std::span<quint8>) override { return 0; }
    bool canListen() const override { return false; }
    // A dongle that is not found once is not looked for every second.
    bool retriesFailedOpen() const override { return false; }
    QString connection() const override { return QStringLiteral("uDMX"); }
    // Port 1 only: the first 512 slots, padded with zeros.
    bool sendDMXMessageWithBufferSizeLabel(std::span<const quint8> slots, quint8 label) override;

private:
    // A string descriptor as text: each UTF-16 unit's low byte, "?" when the high byte is set.
    QString stringDescriptor(void *handle, int index) const;
    QString usbError() const;

    QZDMXDynamicLibrary m_library;
    void *m_handle = nullptr;
    bool m_reportedMissing = false;
    std::array<quint8, 512> m_universe{};
};

} // namespace tessaline
