// A peer on an OSC TCP connection controls how its stream is cut into reads
// and where it pauses. Against a byte-at-a-time model of the framing rules
// (END opens and closes frames, ESC escapes, a frame keeps its first 4096
// bytes, a pause drops the frame in progress), the connection's reader must
// give the same frames whatever the cuts, and every frame must decode safely.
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

// The rules one byte at a time; a pause before byte i when pauses[i].
QList<QByteArray> model(const QByteArray &bytes, const std::vector<bool> &pauses)
{
    QList<QByteArray> frames;
    QByteArray frame;
    bool inFrame = false;
    bool escape = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (pauses[std::size_t(i)]) {
            inFrame = false;
            escape = false;
            frame.clear();
        }
        auto byte = std::uint8_t(bytes[i]);
        if (escape) {
            escape = false;
            byte = byte == 0xDC ? 0xC0 : byte == 0xDD ? 0xDB : byte;
        } else if (byte == 0xC0) {
            if (inFrame && !frame.isEmpty())
                frames << frame;
            frame.clear();
            inFrame = true;
            continue;
        } else if (byte == 0xDB) {
            escape = inFrame;
            continue;
        }
        if (inFrame && frame.size() < qsizetype(QZOSCSlipReader::kFrameCapacity))
            frame.append(char(byte));
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 64 * 1024)
        return 0;
    // The first byte sets the read size, the second how often a read ends in a pause.
    const std::size_t readSize = 1 + data[0] % 64;
    const unsigned pauseEvery = data[1];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    std::vector<bool> pauses(std::size_t(bytes.size()), false);
    QZOSCSlipReader reader;
    QList<QByteArray> frames;
    const auto onFrame = [&](const std::uint8_t *f, std::size_t n) {
        if (n == 0 || n > QZOSCSlipReader::kFrameCapacity)
            std::abort();
        frames << QByteArray(reinterpret_cast<const char *>(f), qsizetype(n));
    };
    unsigned reads = 0;
    for (std::size_t at = 0; at < std::size_t(bytes.size()); at += readSize) {
        if (pauseEvery != 0 && ++reads % pauseEvery == 0) {
            reader.discardFrame();
            pauses[at] = true;
        }
        const std::size_t n = std::min(readSize, std::size_t(bytes.size()) - at);
        reader.addBytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at, n, onFrame);
    }
    if (frames != model(bytes, pauses))
        std::abort();

    Sink sink;
    QZOSCPacketDecoder decoder(&sink);
    for (const QByteArray &frame : frames)
        decoder.packetReceived(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::size_t(frame.size()));
    return 0;
}
