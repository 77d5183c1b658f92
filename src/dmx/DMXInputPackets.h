#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

// Length-checked readers of received Art-Net and E1.31 datagrams. Every read
// is inside the datagram: a datagram shorter than its OpCode's minimum is
// refused, and a count is bounded by the bytes that carry it.
// Pure functions of their arguments; any thread.
namespace tessaline::DMXInputPackets {

using Bytes = std::span<const quint8>;

constexpr int kArtNetHeaderLength = 12;
constexpr quint16 kOpPoll = 0x2000;
constexpr quint16 kOpPollReply = 0x2100;
constexpr quint16 kOpDmx = 0x5000;
constexpr quint16 kOpAddress = 0x6000;
constexpr quint16 kOpTodData = 0x8100;
constexpr quint16 kOpRdm = 0x8300;

constexpr int kArtDmxMinimumLength = 18;
constexpr int kArtPollMinimumLength = 12;
constexpr int kArtPollReplyMinimumLength = 207;
constexpr int kArtAddressLength = 107;
constexpr int kArtTodDataHeaderLength = 28;
constexpr int kArtRdmHeaderLength = 24;
constexpr int kE131DataStart = 126;
constexpr int kMaxSlots = 512;
constexpr quint8 kRDMStartCode = 0xCC;

// The OpCode of an Art-Net datagram ("Art-Net", 0, OpCode low byte first)
// that is long enough for that OpCode; nothing for any other datagram.
// Unknown OpCodes need only the header.
std::optional<quint16> artNetOpCode(Bytes datagram);
// The least length a datagram of that OpCode must have; an ArtRdm's depends
// on its message-length byte, so it is read from the datagram when present.
int artNetMinimumLength(quint16 opCode, Bytes datagram);

struct ArtDmxData
{
    quint8 sequence = 0;
    quint8 subUni = 0; // sub-net in the high nibble, universe in the low one
    quint8 net = 0;
    Bytes slots; // min(Length field, bytes present, 512)
};
// An ArtDmx datagram (OpCode already checked or not: it is checked again).
std::optional<ArtDmxData> readArtDmx(Bytes datagram);

struct E131Data
{
    Bytes cid; // 16 bytes
    quint8 priority = 0;
    quint8 sequence = 0;
    quint8 universeHigh = 0;
    quint8 universeLow = 0;
    Bytes slots; // after the start code, at most 512
};
// An E1.31 data packet whose lengths all agree with the datagram and whose
// start code is 0. A malformed one sets *error (when given) to the line to
// log; one with another start code is refused with no error text.
std::optional<E131Data> readE131Data(Bytes datagram, QString *error = nullptr);

// The RDM checksum of an ArtRdm datagram: the sum of the start code and the
// message bytes before it, high byte first after them.
bool artRdmChecksumHolds(Bytes datagram);

} // namespace tessaline::DMXInputPackets
