// The SLIP splitter reads a TCP stream that a peer may cut anywhere: the frames
// must not depend on where the reads split the bytes, none may exceed the
// frame size, and every frame must decode safely.
#include "OSCFrames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

namespace {

QList<QByteArray> split(const uint8_t *data, size_t size, size_t cut)
{
    QZOSCSlipReader reader;
    fuzz::OSCFrames out;
    reader.addBytes(data, cut, out.collector());
    reader.addBytes(data + cut, size - cut, out.collector());
    return out.frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> whole = split(data, size, 0);
    if (size > 0 && split(data, size, data[0] % (size + 1)) != whole)
        std::abort();
    fuzz::decodeFrames(whole);
    return 0;
}
