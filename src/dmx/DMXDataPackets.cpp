/*
 * Writes the headers of the packets that carry levels, ArtDmx and E1.31 data, and whole E1.31
 * universe discovery packets into the caller's buffers. A data header is written first and
 * setSequence() then changes just the bytes that vary from packet to packet; the level bytes after
 * the header are the caller's to fill. The two ACN layer helpers serve both E1.31 packets, which
 * differ in lengths and vectors.
 */
#include "dmx/DMXDataPackets.h"

#include "playback/QZDMXAddressUse.h"

#include <QtEndian>

#include <cstring>

namespace tessaline::DMXDataPackets {

namespace {

constexpr char kSourceName[] = "Tessaline";
// Both lengths assume a full 638-byte packet, kSlotSize, so a change of the slot count has to
// change them and the DMP length 0x720B too.
constexpr int kSACNRootLength = 622;    // packet length less the 16 bytes before the root flags
constexpr int kSACNFramingLength = 600; // packet length less the 38 bytes before the framing flags

void putU16(quint8 *bytes, int value)
{
    bytes[0] = quint8((value >> 8) & 255);
    bytes[1] = quint8(value & 255);
}

void putU32(quint8 *bytes, quint32 value)
{
    bytes[0] = quint8(value >> 24);
    bytes[1] = quint8(value >> 16);
    bytes[2] = quint8(value >> 8);
    bytes[3] = quint8(value);
}

} // namespace

void setArtNetStringToBytes(quint8 *bytes)
{
    std::memcpy(bytes, "Art-Net", 8); // with its zero byte
}

// Byte 12, the sequence, is not touched, so a header can be rewritten without restarting the
// count.
void writeArtDmxHeader(quint8 *slot, int subUni, int net)
{
    setArtNetStringToBytes(slot);
    slot[8] = 0x00; // OpDmx 0x5000, low byte first
    slot[9] = 0x50;
    slot[10] = 0;  // protocol version 14
    slot[11] = 14;
    slot[13] = 0;  // physical port
    slot[14] = quint8(subUni & 255);
    slot[15] = quint8(net & 255);
    putU16(slot + 16, DMXUniverseSize);
}

void addACNRootLayerToBytes(quint8 *bytes, int offset, int length, quint32 vector, const CID &cid)
{
    quint8 *p = bytes + offset;
    putU16(p, 0x0010); // preamble size
    putU16(p + 2, 0);  // postamble size
    std::memcpy(p + 4, "ASC-E1.17\0\0\0", 12);
    // The top four bits are the flags 7 and the low twelve the length, so the sum holds only for
    // lengths below 4096.
    putU16(p + 16, 0x7000 + length);
    putU32(p + 18, vector);
    std::memcpy(p + 22, cid.data(), cid.size());
}

void addACNFramingToBytes(quint8 *bytes, int offset, int length, quint32 vector)
{
    quint8 *p = bytes + offset;
    putU16(p, 0x7000 + length);
    putU32(p + 2, vector);
    // Clears the whole name field first: the name is copied without its closing zero, which comes
    // from here.
    std::memset(p + 6, 0, 64);
    std::memcpy(p + 6, kSourceName, sizeof kSourceName - 1);
}

void writeE131DataHeader(quint8 *slot, const CID &cid, int universe, quint8 priority)
{
    // Also sets the sequence back to 0, so setSequence() has to come after this call.
    std::memset(slot, 0, kSACNStart);
    addACNRootLayerToBytes(slot, 0, kSACNRootLength, 4, cid);
    addACNFramingToBytes(slot, 38, kSACNFramingLength, 2);
    slot[108] = priority;
    putU16(slot + 113, universe);
    putU16(slot + 115, 0x720B); // DMP flags and length
    slot[117] = 0x02;           // set property
    slot[118] = 0xA1;           // address and data type
    putU16(slot + 119, 0);      // first property address
    putU16(slot + 121, 1);      // address increment
    // One more than the slots, because the start code counts as a property value.
    putU16(slot + 123, DMXUniverseSize + 1);
    slot[125] = 0;              // start code
}

int writeUniverseDiscovery(std::span<quint8> packet, const CID &cid, int firstUniverse, int count)
{
    // Each layer's length runs from its own flags to the packet's end. For three universes the
    // packet has 126 bytes, with 110 for the root, 88 for framing and 14 for the list layer.
    const int length = kDiscoveryHeaderLength + 2 * count;
    std::memset(packet.data(), 0, std::size_t(length));
    addACNRootLayerToBytes(packet.data(), 0, 104 + 2 * count, 8, cid);
    addACNFramingToBytes(packet.data(), 38, 82 + 2 * count, 2);
    putU16(packet.data() + 112, 0x7000 + 8 + 2 * count);
    putU32(packet.data() + 114, 1);
    // page 0 of last page 0 at 118 and 119
    for (int i = 0; i < count; ++i)
        putU16(packet.data() + kDiscoveryHeaderLength + 2 * i, (firstUniverse + i) & 0xFFFF);
    return length;
}

void setSequence(quint8 *slot, bool sacn, quint8 sequence, quint8 priority)
{
    if (sacn) {
        slot[111] = sequence;
        slot[108] = priority;
    } else {
        slot[12] = sequence;
    }
}

// The universe's high and low bytes become the last two bytes of the group: universe 300 gives 1
// and 44.
quint32 sacnMulticastAddress(int universe)
{
    const quint32 hostOrder = (239u << 24) | (255u << 16) | (quint32((universe / 256) % 256) << 8) | quint32(universe % 256);
    return qToBigEndian(hostOrder);
}

} // namespace tessaline::DMXDataPackets
