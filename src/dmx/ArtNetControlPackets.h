#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

// Art-Net control packets that the console sends: the poll and its own poll
// reply. Pure functions; any thread.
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

} // namespace tessaline::ArtNetControlPackets
