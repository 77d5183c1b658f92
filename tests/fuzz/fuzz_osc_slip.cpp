// The SLIP splitter reads a TCP stream that a peer may cut anywhere: the frames
// must not depend on where the reads split the bytes, none may exceed the
// frame size, and every frame must decode safely.
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSlipReader.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

namespace {

class Sink : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &) override {}
    void oscInterfaceErrorLevel(const QString &, int) override {}
};

QList<QByteArray> split(const uint8_t *data, size_t size, size_t cut)
{
    QZOSCSlipReader reader;
    QList<QByteArray> frames;
    const auto onFrame = [&](const std::uint8_t *f, std::size_t n) {
        if (n == 0 || n > QZOSCSlipReader::kFrameCapacity)
            std::abort();
        frames << QByteArray(reinterpret_cast<const char *>(f), qsizetype(n));
    };
    reader.addBytes(data, cut, onFrame);
    reader.addBytes(data + cut, size - cut, onFrame);
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> whole = split(data, size, 0);
    if (size > 0 && split(data, size, data[0] % (size + 1)) != whole)
        std::abort();
    Sink sink;
    QZOSCPacketDecoder decoder(&sink);
    for (const QByteArray &frame : whole)
        decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::size_t(frame.size()));
    return 0;
}
