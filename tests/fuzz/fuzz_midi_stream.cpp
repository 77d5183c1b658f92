// A MIDI byte stream, as the sequencer would hand it over in packets, through
// the parser; every post is read back in full.
#include "remote/QZMIDIByteParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t sum = 0;
    QZMIDIByteParser parser(data[0] & 0x7F, [&](QZMIDIByteParser::Post &&post) {
        if (const auto *m = std::get_if<QZMIDIMessage>(&post)) {
            for (int i = 0; i < m->count(); ++i)
                sum += m->bytes()[i];
            sum += std::size_t(m->timeintervalFromBytesStartingAtIndex(10) > 0);
            sum += std::size_t(m->stringFromBytesStartingAtIndex(6).size());
            sum += std::size_t(m->valueFromBytesStartingAtIndex(m->count() - 1));
        } else {
            sum += std::size_t(std::get<QZMIDITimecode>(post).stringRepresentation().size());
        }
    });
    parser.setEnableGoBox(data[0] & 0x80);
    // The first byte also cuts the rest into packets of varying length.
    const std::size_t step = (data[0] % 7) + 1;
    for (std::size_t at = 1; at < size; at += step)
        parser.processMIDIPacket(data + at, std::min(step, size - at));
    return sum == std::size_t(-1);
}
