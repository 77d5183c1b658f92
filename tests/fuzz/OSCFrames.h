#pragma once

// What the OSC stream harnesses share: the frames a SLIP reader gives, checked
// against the frame size as they come, and every frame then decoded.
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSlipReader.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

// Collects the reader's frames; a frame empty or over the frame size is a fault.
struct OSCFrames
{
    QList<QByteArray> frames;

    auto collector()
    {
        return [this](const std::uint8_t *f, std::size_t n) {
            if (n == 0 || n > tessaline::QZOSCSlipReader::kFrameCapacity)
                std::abort();
            frames << QByteArray(reinterpret_cast<const char *>(f), qsizetype(n));
        };
    }
};

// Every frame through the packet decoder, whose messages go nowhere.
inline void decodeFrames(const QList<QByteArray> &frames)
{
    class Sink : public tessaline::QZOSCInterfaceDelegate
    {
    public:
        void oscMessageReceived(const tessaline::QZOSCMessage &) override {}
        void oscInterfaceErrorLevel(const QString &, int) override {}
    };
    Sink sink;
    tessaline::QZOSCPacketDecoder decoder(&sink);
    for (const QByteArray &frame : frames)
        decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::size_t(frame.size()));
}

} // namespace fuzz
