/*
 * Builds datagrams as byte vectors, with lengths and checksums that agree unless the caller asks
 * otherwise. The Art-Net builders start from artNet, which writes the common header, and then fill
 * in their own fields by offset; e131 lays out its packet from zeros. Offsets are not checked, so
 * sizes passed in must leave room for the fields written.
 */
#pragma once

// Builders of received Art-Net and E1.31 datagrams for the input tests.
#include "dmx/DMXInputPackets.h"
#include "dmx/RDMMessages.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessaline::test {

inline std::vector<quint8> artNet(quint16 opCode, int length)
{
    // At least 12 bytes exist while the header is written; the resize below then cuts shorter
    // requests, such as 11, without a write past the end.
    std::vector<quint8> d(std::max<std::size_t>(std::size_t(length), 12), 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[8] = quint8(opCode & 0xFF);
    d[9] = quint8(opCode >> 8);
    d[11] = 14;
    d.resize(std::size_t(length));
    return d;
}

// An ArtTodData listing the devices on the port with that address.
inline std::vector<quint8> todData(const std::vector<RDMMessages::UID> &uids, int address = 2, int bind = 0, int net = 0,
                                   int count = -1)
{
    auto d = artNet(DMXInputPackets::kOpTodData, 28 + 6 * int(uids.size()));
    d[20] = quint8(bind);
    d[21] = quint8(net);
    d[23] = quint8(address);
    // A count of zero or more overrides the real number, so a packet can announce more or fewer
    // devices than it lists.
    d[27] = quint8(count >= 0 ? count : int(uids.size()));
    for (std::size_t i = 0; i < uids.size(); ++i)
        std::copy(uids[i].begin(), uids[i].end(), d.begin() + std::ptrdiff_t(28 + 6 * i));
    return d;
}

inline std::vector<quint8> artDmx(int announced, int length)
{
    auto d = artNet(DMXInputPackets::kOpDmx, std::max(length, 18));
    d[12] = 7;    // sequence
    d[14] = 0x13; // sub-net 1, universe 3
    d[15] = 2;    // net
    d[16] = quint8(announced >> 8);
    d[17] = quint8(announced & 0xFF);
    for (int i = 18; i < length; ++i)
        d[std::size_t(i)] = quint8(i);
    d.resize(std::size_t(length));
    return d;
}

// High byte first, unlike the OpCode in artNet, which goes low byte first.
inline void put16(std::vector<quint8> &d, int offset, int value)
{
    d[std::size_t(offset)] = quint8(value >> 8);
    d[std::size_t(offset) + 1] = quint8(value & 0xFF);
}

// A well-formed E1.31 data packet carrying count - 1 slots.
inline std::vector<quint8> e131(int count)
{
    const int length = 125 + count;
    std::vector<quint8> d(std::size_t(length), 0);
    put16(d, 0, 16);
    std::memcpy(d.data() + 4, "ASC-E1.17", 9);
    // The top four bits are the flags 0x7 and the rest is the length from this field to the end:
    // 226 bytes give 226 - 16 = 210, stored as 0x70D2.
    put16(d, 16, 0x7000 + length - 16);
    for (int i = 0; i < 16; ++i)
        d[std::size_t(22 + i)] = quint8(0xA0 + i);
    put16(d, 38, 0x7000 + length - 38);
    d[108] = 150;
    d[111] = 42;
    d[113] = 0;
    d[114] = 4;
    put16(d, 115, 0x7000 + length - 115);
    put16(d, 123, count);
    for (int i = 126; i < length; ++i)
        d[std::size_t(i)] = quint8(i);
    return d;
}

inline std::vector<quint8> artRdm(int messageLength)
{
    auto d = artNet(DMXInputPackets::kOpRdm, 24 + messageLength + 1);
    d[24] = 0x01;
    d[25] = quint8(messageLength);
    // The 0xCC start code is counted in messageLength and in the sum but is not in the datagram.
    // Hence messageLength - 1 bytes follow the header; for 24 the sum is 0xCC + 1 + 24 = 0xE5.
    int sum = 0xCC;
    for (int i = 0; i < messageLength - 1; ++i)
        sum += d[std::size_t(24 + i)];
    put16(d, 24 + messageLength - 1, sum);
    return d;
}

} // namespace tessaline::test

namespace tessaline::test {

inline QByteArray bytes(const std::vector<quint8> &d)
{
    return QByteArray(reinterpret_cast<const char *>(d.data()), qsizetype(d.size()));
}

// An ArtPollReply of a node named "node" / "Stage left node" with up to four ports.
struct Port
{
    quint8 type;
    quint8 swIn;
    quint8 swOut;
};

inline std::vector<quint8> pollReply(quint32 address, std::vector<Port> ports, int bindIndex = 0,
                              const QByteArray &report = "#0001 [0001] OK", int numPorts = -1)
{
    auto d = artNet(DMXInputPackets::kOpPollReply, 239);
    // Copied as it lies in memory with no byte swap, replacing the 14 that artNet put at byte 11.
    std::memcpy(d.data() + 10, &address, 4);
    d[14] = 0x36;
    d[15] = 0x19;
    std::memcpy(d.data() + 26, "node", 4);
    std::memcpy(d.data() + 44, "Stage left node", 15);
    std::memcpy(d.data() + 108, report.constData(), std::size_t(report.size()));
    d[173] = quint8(numPorts >= 0 ? numPorts : int(ports.size()));
    // A fifth port would write its swIn at 190, over the first port's swOut.
    for (std::size_t p = 0; p < ports.size(); ++p) {
        d[174 + p] = ports[p].type;
        d[186 + p] = ports[p].swIn;
        d[190 + p] = ports[p].swOut;
    }
    d[211] = quint8(bindIndex);
    return d;
}

} // namespace tessaline::test
