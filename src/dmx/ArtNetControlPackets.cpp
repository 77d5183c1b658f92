/*
 * Builds the Art-Net control packets byte by byte and recognises poll replies that carry the
 * console's own codes. Each builder starts from a zeroed buffer, lets header() write the ID,
 * opcode and version, then sets fields at fixed offsets, so a byte that is not written goes out as
 * 0. The ArtAddress builders start from artAddressCommand(), which marks the switches as
 * unchanged, and overwrite only what they program. No state is kept between calls: the reply
 * counter comes in with the fields.
 */
#include "dmx/ArtNetControlPackets.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace tessaline::ArtNetControlPackets {

namespace {

constexpr quint8 kProtocolVersion = 14;
constexpr quint16 kOpPoll = 0x2000;
constexpr quint16 kOpPollReply = 0x2100;
constexpr quint8 kPollFlags = 0x06;
// artPollReply writes these OEM and ESTA codes and isOwnPollReply compares against the same
// constants, so both sides change together.
constexpr quint8 kOemHi = 0x2E;
constexpr quint8 kOem = 0x6B;
constexpr quint16 kEstaMan = 0x717A;
constexpr quint8 kStatus1 = 0x10;
constexpr quint8 kStatus2 = 0x1C;
constexpr quint8 kStyleNode = 1;
constexpr int kCounterWrap = 9999;
constexpr quint16 kOpAddress = 0x6000;
constexpr quint16 kOpCommand = 0x2400;
constexpr quint16 kOpTodRequest = 0x8000;
constexpr quint16 kOpRdm = 0x8300;
constexpr quint8 kProgram = 0x80; // ArtAddress: bit 7 set means "take this value"
constexpr int kRDMHeaderLength = 24; // start code to parameter data length

// Needs a zeroed buffer of at least 12 bytes: the high version byte at 10 is not written. A poll
// reply has no version field, its IP address starts at byte 10, so it passes version as false.
void header(quint8 *p, quint16 opCode, bool version = true)
{
    std::memcpy(p, "Art-Net", 8);
    p[8] = quint8(opCode & 0xFF);
    p[9] = quint8(opCode >> 8);
    if (version)
        p[11] = kProtocolVersion;
}

} // namespace

QByteArray utf8Within(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes[end] is the first byte cut off; if it continues a character, the cut moves back to
    // that character's lead byte. With maxBytes 1, "é" (C3 A9) gives an empty result rather than a
    // lone C3.
    int end = maxBytes;
    // Step back over continuation bytes so no character is split.
    while (end > 0 && (quint8(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

std::array<quint8, kArtPollLength> artPoll()
{
    std::array<quint8, kArtPollLength> p{};
    header(p.data(), kOpPoll);
    p[12] = kPollFlags;
    return p;
}

// Wrapping after 9999 keeps the counter within the four digits of the node report.
int nextReplyCounter(int n)
{
    return n >= kCounterWrap ? 0 : n + 1;
}

int inputPortCount(int u, qint64 universeCount)
{
    // The limit shrinks as u nears 12: u = 10 with five universes gives min(5, 2) = 2 ports. The
    // clamp turns a negative universe count into 0.
    const int limit = u < 8 ? 4 : (u <= 12 ? 12 - u : 1);
    return int(std::clamp<qint64>(std::min<qint64>(universeCount, limit), 0, kMaxPorts));
}

std::array<quint8, kArtPollReplyLength> artPollReply(const ReplyFields &fields)
{
    std::array<quint8, kArtPollReplyLength> p{};
    header(p.data(), kOpPollReply, false);
    // Copied as it lies in memory, because the field is already in network order; swapping it here
    // would reverse the address.
    std::memcpy(p.data() + 10, &fields.address, 4);
    p[14] = 0x36; // 6454, low byte first
    p[15] = 0x19;
    p[18] = fields.netSwitch;
    p[19] = fields.subSwitch;
    p[20] = kOemHi;
    p[21] = kOem;
    p[23] = kStatus1;
    p[24] = quint8(kEstaMan & 0xFF);
    p[25] = quint8(kEstaMan >> 8);
    // Names by bytes, each leaving room for its terminating zero.
    const QByteArray shortName = utf8Within(fields.shortName, kShortNameBytes - 1);
    std::memcpy(p.data() + 26, shortName.constData(), std::size_t(shortName.size()));
    QString longName = fields.shortName + QLatin1Char('@') + fields.hostName;
    // Filtered before the byte cut, so that dropped characters do not use up the 63 bytes.
    longName.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x9D; });
    const QByteArray longBytes = utf8Within(longName, kLongNameBytes - 1);
    std::memcpy(p.data() + 44, longBytes.constData(), std::size_t(longBytes.size()));
    const QByteArray report = QString::asprintf("#%04d [%04d] Tessaline OK", 1, fields.counter).toLatin1();
    // The report field has 64 bytes; stopping at 63 leaves its last byte zero.
    std::memcpy(p.data() + 108, report.constData(), std::size_t(std::min<qsizetype>(report.size(), 63)));
    const int ports = std::min<int>(int(fields.ports.size()), kMaxPorts);
    p[173] = quint8(ports);
    // Each property has its own run of four bytes, so port i takes byte i of every run: port 1
    // writes bytes 175, 179, 183, 187 and 191. A fifth port would spill into the next run, hence
    // the cap above.
    for (int i = 0; i < ports; ++i) {
        const ReplyPort &port = fields.ports[std::size_t(i)];
        p[std::size_t(174 + i)] = port.type;
        p[std::size_t(178 + i)] = port.goodInput;
        p[std::size_t(182 + i)] = port.goodOutput;
        p[std::size_t(186 + i)] = port.swIn;
        p[std::size_t(190 + i)] = port.swOut;
    }
    p[200] = kStyleNode;
    p[212] = kStatus2;
    return p;
}

ArtAddress artAddressCommand(quint8 command)
{
    ArtAddress p{};
    header(p.data(), kOpAddress);
    // A node takes 0 in NetSwitch, SwIn, SwOut and SubSwitch as "back to the
    // physical switches": fields not meant to change say "no change" instead.
    p[12] = kArtAddressSwitchNoChange;
    std::fill(p.begin() + 96, p.begin() + 105, kArtAddressSwitchNoChange);
    p[106] = command;
    return p;
}

// Bit 7 is set on each value to make the node take it. For port address 0x1234 and index 5, net
// 0x12 goes out as 0x92, sub-net 3 as 0x83 and universe 4 as 0x84 in byte 101, which is SwOut[1].
// The other ports keep the no-change value.
ArtAddress artAddressSetPortAddress(int portAddress, int portIndex)
{
    ArtAddress p = artAddressCommand(kArtAddressNoChange);
    p[12] = quint8(((portAddress >> 8) & 0x7F) | kProgram);
    p[104] = quint8(((portAddress >> 4) & 0x0F) | kProgram);
    // SwIn[0..3] at 96-99, SwOut[0..3] at 100-103.
    if (portIndex >= 0 && portIndex < 2 * kMaxPorts)
        p[std::size_t(96 + portIndex)] = quint8((portAddress & 0x0F) | kProgram);
    return p;
}

// An empty name copies no bytes and leaves its field zero, which a node reads as no change. The
// short field runs from 14 to 31 and the long one from 32 to 95, right before the switches.
ArtAddress artAddressSetPortName(const QString &shortName, const QString &longName)
{
    ArtAddress p = artAddressCommand(kArtAddressNoChange);
    // Each name keeps a zero byte at the end of its field.
    const QByteArray shortBytes = utf8Within(shortName, kShortNameBytes - 1);
    std::memcpy(p.data() + 14, shortBytes.constData(), std::size_t(shortBytes.size()));
    const QByteArray longBytes = utf8Within(longName, kLongNameBytes - 1);
    std::memcpy(p.data() + 32, longBytes.constData(), std::size_t(longBytes.size()));
    return p;
}

std::optional<std::vector<quint8>> artCommand(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kArtCommandMaxText)
        return std::nullopt;
    std::vector<quint8> p(std::size_t(kArtCommandHeaderLength + bytes.size() + 1), 0);
    header(p.data(), kOpCommand);
    p[12] = 0xFF; // EstaMan: any manufacturer
    p[13] = 0xFF;
    p[14] = 0;
    // The length counts the closing zero: "abc" gives 4 in a packet of 20 bytes. The 254-byte
    // limit keeps it at 255 or less, so the high byte at 14 stays 0.
    p[15] = quint8(bytes.size() + 1);
    std::memcpy(p.data() + kArtCommandHeaderLength, bytes.constData(), std::size_t(bytes.size()));
    return p;
}

// Looks only at the four code bytes, not at the ID or opcode, so it tells something only about a
// datagram already known to be a poll reply. The size test covers index 25, the highest one read.
bool isOwnPollReply(std::span<const quint8> reply)
{
    return reply.size() > 25 && reply[20] == kOemHi && reply[21] == kOem && reply[24] == (kEstaMan & 0xFF)
           && reply[25] == (kEstaMan >> 8);
}

std::array<quint8, kArtTodRequestLength> artTodRequest(quint8 portAddressHi, quint8 portAddressLo)
{
    std::array<quint8, kArtTodRequestLength> p{};
    header(p.data(), kOpTodRequest);
    p[21] = portAddressHi;
    p[22] = 0; // full table
    p[23] = 1; // one address follows
    p[24] = portAddressLo;
    return p;
}

std::optional<std::vector<quint8>> artRdm(std::span<const quint8> message, quint8 portAddressHi, quint8 portAddressLo)
{
    if (message.size() < 3)
        return std::nullopt;
    const std::size_t length = message[2];
    if (length < std::size_t(kRDMHeaderLength) || message.size() < length)
        return std::nullopt;
    // With L = 24 the packet has 49 bytes: header 0-23, 23 message bytes at 24-46 and the checksum
    // at 47-48.
    std::vector<quint8> p(std::size_t(kArtRdmHeaderLength) + length + 1, 0);
    header(p.data(), kOpRdm);
    p[12] = 1; // RdmVer
    p[20] = 1;
    p[21] = portAddressHi;
    p[22] = 0; // ArProcess
    p[23] = portAddressLo;
    // The sum includes the start code although that byte is not sent, since the receiver adds it
    // back. It is worked out afresh; bytes of the message past L are ignored.
    quint16 sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = quint16(sum + message[i]);
    std::memcpy(p.data() + kArtRdmHeaderLength, message.data() + 1, length - 1);
    p[std::size_t(kArtRdmHeaderLength) + length - 1] = quint8(sum >> 8);
    p[std::size_t(kArtRdmHeaderLength) + length] = quint8(sum & 0xFF);
    return p;
}

} // namespace tessaline::ArtNetControlPackets
