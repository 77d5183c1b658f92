// Reads arbitrary bytes as a received Art-Net datagram: the OpCode check and
// every reader it leads to must stay inside the bytes.
#include "dmx/DMXInputPackets.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace tessaline::DMXInputPackets;
    const Bytes datagram(data, size);
    const auto opCode = artNetOpCode(datagram);
    if (opCode && size < std::size_t(artNetMinimumLength(*opCode, datagram)))
        std::abort();
    if (const auto dmx = readArtDmx(datagram)) {
        if (dmx->slots.size() > std::size_t(kMaxSlots) || dmx->slots.data() + dmx->slots.size() > data + size)
            std::abort();
    }
    (void)artRdmChecksumHolds(datagram);
    return 0;
}
