/*
 * Writes widget frames straight into a buffer the caller provides. Both encoders check the room
 * before the first byte, so a refused message leaves the buffer untouched.
 */
#include "dmx/WidgetMessages.h"

#include <algorithm>

namespace tessaline {

namespace {

quint8 *writeHeader(quint8 label, int length, quint8 *out)
{
    *out++ = WidgetStartByte;
    *out++ = label;
    *out++ = quint8(length & 0xFF);
    *out++ = quint8((length >> 8) & 0xFF);
    return out;
}

} // namespace

int encodeWidgetMessage(quint8 label, std::span<const quint8> data, std::span<quint8> out)
{
    const int length = int(data.size());
    // The length field has two bytes, so longer data cannot be framed at all.
    if (length > 0xFFFF || out.size() < size_t(length + WidgetFrameOverhead))
        return 0;
    quint8 *p = writeHeader(label, length, out.data());
    p = std::copy(data.begin(), data.end(), p);
    *p = WidgetEndByte;
    return length + WidgetFrameOverhead;
}

int encodeDMXMessage(quint8 label, std::span<const quint8> slots, std::span<quint8> out)
{
    // Three slots give n = 24: 21 zeros of padding, a data length of 25 with the start code, and a
    // frame of 30 bytes.
    const int given = std::min(int(slots.size()), WidgetMaximumDMXSlots);
    const int n = std::max(given, WidgetMinimumDMXSlots);
    if (out.size() < size_t(n + 1 + WidgetFrameOverhead))
        return 0;
    quint8 *p = writeHeader(label, n + 1, out.data());
    *p++ = 0; // start code
    p = std::copy_n(slots.begin(), given, p);
    p = std::fill_n(p, n - given, quint8(0));
    *p = WidgetEndByte;
    return n + 1 + WidgetFrameOverhead;
}

} // namespace tessaline
