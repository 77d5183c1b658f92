#pragma once

#include <QtGlobal>

#include <array>
#include <span>

// The network DMX packets that carry levels (ArtDmx, E1.31 data) and the
// E1.31 universe discovery packet, written into buffers the caller owns.
// Pure functions over spans, no allocation; any thread.
namespace tessaline::DMXDataPackets {

using CID = std::array<quint8, 16>;

constexpr int kSlotSize = 638;          // one page's packet, the larger protocol's size
constexpr int kArtNetStart = 18;        // first slot byte of ArtDmx
constexpr int kSACNStart = 126;         // first slot byte of E1.31 data
constexpr int kDiscoveryHeaderLength = 120;

// "Art-Net" and its zero byte.
void setArtNetStringToBytes(quint8 *bytes);
// An ArtDmx header (sequence left as it is) for sub-net/universe and net bytes.
void writeArtDmxHeader(quint8 *slot, int subUni, int net);
void addACNRootLayerToBytes(quint8 *bytes, int offset, int length, quint32 vector, const CID &cid);
void addACNFramingToBytes(quint8 *bytes, int offset, int length, quint32 vector);
// An E1.31 data header of 126 bytes (sequence left 0) for a universe.
void writeE131DataHeader(quint8 *slot, const CID &cid, int universe, quint8 priority);
// The universe discovery packet listing universes first.. first+count-1
// (count 1-12); answers its length. packet holds at least 120 + 2 × count bytes.
int writeUniverseDiscovery(std::span<quint8> packet, const CID &cid, int firstUniverse, int count);
// Writes the page's sequence number (and for E1.31 its priority) into its header.
void setSequence(quint8 *slot, bool sacn, quint8 sequence, quint8 priority);

// The sACN multicast group of a universe, network order.
quint32 sacnMulticastAddress(int universe);

} // namespace tessaline::DMXDataPackets
