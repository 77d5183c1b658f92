#pragma once

#include "dmx/WidgetMessages.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <span>

// How a USB DMX interface reaches its device: a serial device file, the FTDI
// library or libusb. The default DMX message is a framed widget message
// written as bytes; a device without the message protocol replaces it.
// Threads: used only by the owning interface's device thread (open, close,
// reads and writes alike), so it needs no lock of its own.
namespace tessaline {

class QZDMXWidgetConnection
{
public:
    virtual ~QZDMXWidgetConnection() = default;

    virtual bool openConnection() = 0;
    virtual void closeConnection() = 0;
    virtual bool isOpen() const = 0;
    // Writes every byte or fails (a widget that stops answering fails too,
    // after a short wait).
    virtual bool writeBytes(std::span<const quint8> bytes) = 0;
    // What has arrived, without waiting: the count, 0 for nothing, -1 when the
    // device is gone.
    virtual qint64 readBytes(std::span<quint8> buffer) = 0;
    // Discards received data not yet read.
    virtual void flushConnection() {}
    // A descriptor that polls readable when input waits, -1 when there is none.
    virtual int pollDescriptor() const { return -1; }
    virtual bool canListen() const { return true; }
    // Whether a device that failed to open is tried again by itself; one
    // that is not waits until the operator opens the output again.
    virtual bool retriesFailedOpen() const { return true; }
    // The name shown to people (the device file's name, "D2XX Driver", "uDMX").
    virtual QString connection() const = 0;
    // Named in the widget parameter report ("VCP", "d2xx").
    virtual QString driverName() const { return QStringLiteral("VCP"); }

    // One DMX message of the given label (6, 100, 101, 231).
    virtual bool sendDMXMessageWithBufferSizeLabel(std::span<const quint8> slots, quint8 label);
    virtual bool sendWidgetMessageWithLabel(quint8 label, std::span<const quint8> data);

private:
    std::array<quint8, WidgetMaximumFrameSize> m_frame{};
};

} // namespace tessaline
