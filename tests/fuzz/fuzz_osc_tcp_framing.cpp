// A peer on an OSC TCP connection controls how its stream is cut into reads
// and where it pauses. Against a byte-at-a-time model of the framing rules
// (END opens and closes frames, ESC escapes, a frame keeps its first 4096
// bytes, a pause drops the frame in progress), the connection's reader must
// give the same frames whatever the cuts, and every frame must decode safely.
#include "OSCFrames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tessaline;

namespace {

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
    fuzz::OSCFrames out;
    const auto onFrame = out.collector();
    unsigned reads = 0;
    for (std::size_t at = 0; at < std::size_t(bytes.size()); at += readSize) {
        if (pauseEvery != 0 && ++reads % pauseEvery == 0) {
            reader.discardFrame();
            pauses[at] = true;
        }
        const std::size_t n = std::min(readSize, std::size_t(bytes.size()) - at);
        reader.addBytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at, n, onFrame);
    }
    if (out.frames != model(bytes, pauses))
        std::abort();
    fuzz::decodeFrames(out.frames);
    return 0;
}
