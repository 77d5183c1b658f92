#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <span>
#include <vector>

// Art-Net control packets that the console sends: the poll, its own poll
// reply, node programming (ArtAddress, ArtCommand) and RDM requests
// (ArtTodRequest, ArtRdm). Pure functions; any thread.
namespace tessaline::ArtNetControlPackets {

constexpr int kArtPollLength = 14;
constexpr int kArtPollReplyLength = 240;
constexpr int kMaxPorts = 4;
constexpr int kShortNameBytes = 18;
constexpr int kLongNameBytes = 64;

struct ReplyPort
{
    quint8 type = 0;       // 0x80 outputs DMX from Art-Net, 0x40 inputs DMX to it
    quint8 goodInput = 0;
    quint8 goodOutput = 0;
    quint8 swIn = 0;
    quint8 swOut = 0;
};

struct ReplyFields
{
    quint32 address = 0; // network order
    quint8 netSwitch = 0;
    quint8 subSwitch = 0;
    QString shortName;
    QString hostName;
    int counter = 0;
    std::vector<ReplyPort> ports; // at most 4 are written
};

std::array<quint8, kArtPollLength> artPoll();
std::array<quint8, kArtPollReplyLength> artPollReply(const ReplyFields &fields);
// The node report counter after n: 1, 2, ... 9999, 0, 1.
int nextReplyCounter(int n);
// Input mode: how many input universes the reply lists from input universe u.
int inputPortCount(int u, qint64 universeCount);
// Text in at most maxBytes bytes of UTF-8, cut at a character boundary.
QByteArray utf8Within(const QString &text, int maxBytes);

constexpr int kArtAddressLength = 107;
constexpr int kArtTodRequestLength = 25;
constexpr int kArtRdmHeaderLength = 24;
constexpr int kArtCommandHeaderLength = 16;
constexpr int kArtCommandMaxText = 254;
constexpr int kArtAddressNoChange = 0;
// NetSwitch, SwIn, SwOut and SubSwitch left as the node has them.
constexpr quint8 kArtAddressSwitchNoChange = 0x7F;

using ArtAddress = std::array<quint8, kArtAddressLength>;
// An ArtAddress that changes nothing but runs the command byte.
ArtAddress artAddressCommand(quint8 command);
// Programs a 15-bit port address: net, sub-net and the universe of port
// index 0-3 (SwIn) or 4-7 (SwOut); other indices set net and sub-net only.
ArtAddress artAddressSetPortAddress(int portAddress, int portIndex);
// Sets the names: each one given non-empty, by bytes, within its field.
ArtAddress artAddressSetPortName(const QString &shortName, const QString &longName);
// ArtCommand with the text as UTF-8 and a zero byte; nothing for an empty
// text or one longer than 254 bytes.
std::optional<std::vector<quint8>> artCommand(const QString &text);
// A poll reply with our own OEM and ESTA codes.
bool isOwnPollReply(std::span<const quint8> reply);
// A full table-of-devices request for one port address.
std::array<quint8, kArtTodRequestLength> artTodRequest(quint8 portAddressHi, quint8 portAddressLo);
// ArtRdm around an RDM message that begins with its start code: the message
// length L is its byte 2; the packet carries the L - 1 bytes after the start
// code and the 16-bit sum of the first L bytes. Nothing when the message is
// shorter than L or L is below the RDM header.
std::optional<std::vector<quint8>> artRdm(std::span<const quint8> message, quint8 portAddressHi, quint8 portAddressLo);

} // namespace tessaline::ArtNetControlPackets
