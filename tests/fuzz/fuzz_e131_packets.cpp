// Reads arbitrary bytes as a received E1.31 data packet: refused or read
// entirely inside the bytes, never more than 512 slots.
#include "dmx/DMXInputPackets.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace tessaline::DMXInputPackets;
    QString error;
    if (const auto packet = readE131Data(Bytes(data, size), &error)) {
        if (packet->slots.size() > std::size_t(kMaxSlots) || packet->slots.data() + packet->slots.size() > data + size
            || packet->cid.size() != 16)
            std::abort();
    }
    return 0;
}
