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
constexpr quint8 kOemHi = 0x2E;
constexpr quint8 kOem = 0x6B;
constexpr quint16 kEstaMan = 0x717A;
constexpr quint8 kStatus1 = 0x10;
constexpr quint8 kStatus2 = 0x1C;
constexpr quint8 kStyleNode = 1;
constexpr int kCounterWrap = 9999;

template <std::size_t N>
void header(std::array<quint8, N> &p, quint16 opCode, bool version = true)
{
    std::memcpy(p.data(), "Art-Net", 8);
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
    header(p, kOpPoll);
    p[12] = kPollFlags;
    return p;
}

int nextReplyCounter(int n)
{
    return n >= kCounterWrap ? 0 : n + 1;
}

int inputPortCount(int u, qint64 universeCount)
{
    const int limit = u < 8 ? 4 : (u <= 12 ? 12 - u : 1);
    return int(std::clamp<qint64>(std::min<qint64>(universeCount, limit), 0, kMaxPorts));
}

std::array<quint8, kArtPollReplyLength> artPollReply(const ReplyFields &fields)
{
    std::array<quint8, kArtPollReplyLength> p{};
    header(p, kOpPollReply, false);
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
    longName.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x9D; });
    const QByteArray longBytes = utf8Within(longName, kLongNameBytes - 1);
    std::memcpy(p.data() + 44, longBytes.constData(), std::size_t(longBytes.size()));
    const QByteArray report = QString::asprintf("#%04d [%04d] Tessaline OK", 1, fields.counter).toLatin1();
    std::memcpy(p.data() + 108, report.constData(), std::size_t(std::min<qsizetype>(report.size(), 63)));
    const int ports = std::min<int>(int(fields.ports.size()), kMaxPorts);
    p[173] = quint8(ports);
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

} // namespace tessaline::ArtNetControlPackets
