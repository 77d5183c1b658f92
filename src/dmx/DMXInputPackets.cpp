/*
 * Checks received Art-Net and E1.31 datagrams and picks out their fields before anything else
 * reads them. On the Art-Net side artNetOpCode() is the gate: it gives an opcode only when the
 * datagram is long enough for that packet type, and readArtDmx() and artRdmChecksumHolds() index
 * fixed offsets on the strength of that. readE131Data() makes its own checks, from the outer layer
 * inwards. The slots handed out are subspans of the datagram, so its memory has to outlive them.
 */
#include "dmx/DMXInputPackets.h"

#include <algorithm>
#include <cstring>

namespace tessaline::DMXInputPackets {

namespace {

constexpr char kArtNetID[] = "Art-Net";
constexpr char kACNPacketID[] = "ASC-E1.17";
constexpr int kACNPacketIDOffset = 4;
constexpr int kRootLengthOffset = 16;
constexpr int kCIDOffset = 22;
constexpr int kCIDLength = 16;
constexpr int kFramingLengthOffset = 38;
constexpr int kPriorityOffset = 108;
constexpr int kSequenceOffset = 111;
constexpr int kUniverseOffset = 113;
constexpr int kDMPLengthOffset = 115;
constexpr int kCountOffset = 123;
constexpr int kStartCodeOffset = 125;
constexpr int kPreambleSize = 16;
constexpr int kFlags = 0x7000;

// Does no range check: the caller must know that offset + 1 lies inside the datagram.
int readHighFirst(Bytes bytes, int offset)
{
    return (int(bytes[std::size_t(offset)]) << 8) | int(bytes[std::size_t(offset) + 1]);
}

// Message-length byte of the RDM data that follow the ArtRdm header.
constexpr int kRdmLengthOffset = kArtRdmHeaderLength + 1;

} // namespace

// The answer may exceed the datagram's size, which is how artNetOpCode finds it too short. An
// ArtRdm whose length byte has not arrived gets such an answer; with L = 24 the minimum is 24 + 24
// + 1 = 49 bytes.
int artNetMinimumLength(quint16 opCode, Bytes datagram)
{
    switch (opCode) {
    case kOpDmx:
        return kArtDmxMinimumLength;
    case kOpPollReply:
        return kArtPollReplyMinimumLength;
    case kOpAddress:
        return kArtAddressLength;
    case kOpTodData:
        return kArtTodDataHeaderLength;
    case kOpRdm:
        // Header, then sub-start code, length L, L - 2 more bytes and the checksum.
        if (datagram.size() <= std::size_t(kRdmLengthOffset))
            return kRdmLengthOffset + 1;
        return kArtRdmHeaderLength + int(datagram[kRdmLengthOffset]) + 1;
    default:
        return kArtNetHeaderLength;
    }
}

std::optional<quint16> artNetOpCode(Bytes datagram)
{
    // The size is tested first, so that the comparison and the opcode bytes stay inside the
    // datagram. sizeof takes in the ID's closing zero, which has to match as well.
    if (datagram.size() < std::size_t(kArtNetHeaderLength)
        || std::memcmp(datagram.data(), kArtNetID, sizeof kArtNetID) != 0)
        return std::nullopt;
    const quint16 opCode = quint16(datagram[8] | (datagram[9] << 8));
    if (datagram.size() < std::size_t(artNetMinimumLength(opCode, datagram)))
        return std::nullopt;
    return opCode;
}

std::optional<ArtDmxData> readArtDmx(Bytes datagram)
{
    // An empty optional also differs from kOpDmx, so this one test turns away foreign, short and
    // other Art-Net datagrams.
    if (artNetOpCode(datagram) != kOpDmx)
        return std::nullopt;
    ArtDmxData data;
    data.sequence = datagram[12];
    data.subUni = datagram[14];
    data.net = datagram[15];
    const int announced = readHighFirst(datagram, 16);
    const int present = int(datagram.size()) - kArtDmxMinimumLength;
    // Takes the smallest of the three, so a header that announces 512 slots over 100 present bytes
    // gives 100.
    data.slots = datagram.subspan(kArtDmxMinimumLength, std::size_t(std::min({announced, present, kMaxSlots})));
    return data;
}

// Has three outcomes. A malformed datagram gives nothing and an error text; a well-formed one with
// a non-zero start code gives nothing and a cleared error; a data packet gives its fields and a
// cleared error. A caller that must tell the first two apart has to pass error, which may be null
// otherwise.
std::optional<E131Data> readE131Data(Bytes datagram, QString *error)
{
    const auto fail = [error](QString text) -> std::optional<E131Data> {
        if (error)
            *error = std::move(text);
        return std::nullopt;
    };
    const int length = int(datagram.size());
    // The count and the start code sit at bytes 123-125: a shorter datagram
    // cannot be a data packet.
    if (length < kE131DataStart)
        return fail(QStringLiteral("Error: RLP Packet Length"));
    if (readHighFirst(datagram, 0) != kPreambleSize)
        return fail(QStringLiteral("Error: RLP Preamble Size"));
    if (std::memcmp(datagram.data() + kACNPacketIDOffset, kACNPacketID, sizeof kACNPacketID) != 0) {
        // The copy gives the bytes a closing zero, so that printing them with %s cannot run on
        // into the datagram.
        const QByteArray id(reinterpret_cast<const char *>(datagram.data() + kACNPacketIDOffset), sizeof kACNPacketID);
        return fail(QString::asprintf("Error: ACN Packet ID %s\n", id.constData()));
    }
    const int root = readHighFirst(datagram, kRootLengthOffset);
    // Each layer's length must reach exactly to the end of the datagram, so extra trailing bytes
    // are refused too. For 638 bytes the root field must be 0x7000 + 622 = 0x726E.
    if (root != kFlags + length - kRootLengthOffset)
        return fail(QString::asprintf("Error: DMX over Ethernet Root flags/packet length %i, %i\n",
                                      kFlags + length - kRootLengthOffset, root));
    if (readHighFirst(datagram, kFramingLengthOffset) != kFlags + length - kFramingLengthOffset)
        return fail(QStringLiteral("Error: DMX over Ethernet Framing flags/packet length\n"));
    const int dmp = readHighFirst(datagram, kDMPLengthOffset);
    if (dmp != kFlags + length - kDMPLengthOffset)
        return fail(QString::asprintf("Error: DMX over Ethernet DMP flags/packet length %i should be %i\n", dmp,
                                      kFlags + length - kDMPLengthOffset));
    const int count = readHighFirst(datagram, kCountOffset);
    if (count != length - kStartCodeOffset)
        return fail(QStringLiteral("Error: DMX over Ethernet address count/packet length\n"));
    if (error)
        error->clear();
    if (datagram[kStartCodeOffset] != 0)
        return std::nullopt;
    E131Data data;
    data.cid = datagram.subspan(kCIDOffset, kCIDLength);
    data.priority = datagram[kPriorityOffset];
    data.sequence = datagram[kSequenceOffset];
    data.universeHigh = datagram[kUniverseOffset];
    data.universeLow = datagram[kUniverseOffset + 1];
    // The count includes the start code, so 513 gives 512 slots. It equals the length less 125 by
    // now, which keeps the subspan inside the datagram.
    data.slots = datagram.subspan(kE131DataStart, std::size_t(std::min(count - 1, kMaxSlots)));
    return data;
}

bool artRdmChecksumHolds(Bytes datagram)
{
    if (artNetOpCode(datagram) != kOpRdm)
        return false;
    // artNetOpCode has already made sure that the length byte and both checksum bytes are present.
    const int l = datagram[kRdmLengthOffset];
    // With L = 0 the checksum offset L - 1 below would be negative.
    if (l < 1)
        return false;
    // The message without its start code: L - 1 bytes, then the checksum.
    const Bytes message = datagram.subspan(kArtRdmHeaderLength);
    // Starts from the start code because the sender's sum includes it while the packet leaves it
    // out.
    int sum = kRDMStartCode;
    for (int i = 0; i < l - 1; ++i)
        sum += message[std::size_t(i)];
    return (sum & 0xFFFF) == readHighFirst(message, l - 1);
}

} // namespace tessaline::DMXInputPackets
