/*
 * Turns an ArtPollReply datagram into a value that describes one node, then answers whether later
 * Art-Net traffic belongs to that node. The factory checks the reply before copying fields from
 * fixed byte offsets. ArtTodData and ArtRdm are first matched by sender and net to a physical port
 * number, and that number is then handed to the method that updates the port's device list. Expiry
 * rests on the timestamp and a flag left by the previous check, so a caller has to store the
 * record back after checking it.
 */
#include "dmx/QZArtPollReplyRecord.h"

#include <QByteArray>

#include <cstring>

namespace tessaline {

namespace {

// Offsets count from the first byte of the datagram. The name fields adjoin (26 + 18 = 44, 44 + 64
// = 108), and the port arrays follow each other in steps of four bytes, from 174 up to 193.
constexpr int kAddressOffset = 10;
constexpr int kPortOffset = 14;
constexpr int kNetOffset = 18;
constexpr int kSubOffset = 19;
constexpr int kOemOffset = 20;
constexpr int kEstaOffset = 24;
constexpr int kShortNameOffset = 26;
constexpr int kShortNameBytes = 18;
constexpr int kLongNameOffset = 44;
constexpr int kLongNameBytes = 64;
constexpr int kReportOffset = 108;
constexpr int kReportBytes = 64;
constexpr int kNumPortsOffset = 173;
constexpr int kPortTypesOffset = 174;
constexpr int kGoodInputOffset = 178;
constexpr int kGoodOutputOffset = 182;
constexpr int kSwInOffset = 186;
constexpr int kSwOutOffset = 190;
constexpr int kBindIndexOffset = 211;
constexpr int kStatus1Offset = 23;
// ArtTodData and ArtRdm.
constexpr int kTodBindIndexOffset = 20;
constexpr int kNetByteOffset = 21;
constexpr int kAddressByteOffset = 23;

// A reply shorter than a field reads that field as zeros.
quint8 byteAt(DMXInputPackets::Bytes reply, int offset)
{
    return std::size_t(offset) < reply.size() ? reply[std::size_t(offset)] : 0;
}

// A name field: its bytes up to the first zero (or the field's end), as UTF-8.
QString textField(DMXInputPackets::Bytes reply, int offset, int bytes)
{
    // The scan is clipped to the shorter of field and reply: for the short name, a 30-byte reply
    // gives an end of 30 rather than 44, so at most four bytes are read.
    const std::size_t end = std::min(reply.size(), std::size_t(offset + bytes));
    if (end <= std::size_t(offset))
        return QString();
    const char *start = reinterpret_cast<const char *>(reply.data() + offset);
    // A name that fills its field has no terminating zero, so the length must be bounded by the
    // field's end.
    const std::size_t length = strnlen(start, end - std::size_t(offset));
    return QString::fromUtf8(start, qsizetype(length));
}

} // namespace

std::optional<QZArtPollReplyRecord> QZArtPollReplyRecord::artPollReplyRecordWithPollReply(DMXInputPackets::Bytes reply,
                                                                                           quint32 senderAddress,
                                                                                           double now)
{
    if (DMXInputPackets::artNetOpCode(reply) != DMXInputPackets::kOpPollReply)
        return std::nullopt;
    // The port travels low byte first: 6454 is 0x1936, so 0x36 is expected at offset 14 and 0x19
    // at 15.
    if (reply[kPortOffset] != (kArtNetPort & 0xFF) || reply[kPortOffset + 1] != (kArtNetPort >> 8))
        return std::nullopt;
    QZArtPollReplyRecord r;
    // Everything goes to where the reply came from: a body naming another
    // host would let anyone on the network point the output at it.
    r.m_address = senderAddress;
    // The four bytes are copied unswapped, which keeps them in network order like a sender
    // address.
    if (r.m_address == 0)
        std::memcpy(&r.m_address, reply.data() + kAddressOffset, 4);
    r.m_net = reply[kNetOffset];
    r.m_sub = reply[kSubOffset];
    // The two codes differ in byte order: the bytes 0x12 0x34 read as 0x1234 for OEM but as 0x3412
    // for ESTA.
    r.m_oem = quint16(reply[kOemOffset] << 8 | reply[kOemOffset + 1]);
    r.m_esta = quint16(reply[kEstaOffset + 1] << 8 | reply[kEstaOffset]);
    r.m_shortName = textField(reply, kShortNameOffset, kShortNameBytes);
    r.m_longName = textField(reply, kLongNameOffset, kLongNameBytes);
    r.m_report = textField(reply, kReportOffset, kReportBytes);
    // The port arrays hold four entries, whatever the count claims.
    r.m_ports = std::min<int>(reply[kNumPortsOffset], kMaxPorts);
    // All four entries are copied even when the count is lower; the port searches stop at m_ports.
    for (int p = 0; p < kMaxPorts; ++p) {
        r.m_portTypes[std::size_t(p)] = reply[std::size_t(kPortTypesOffset + p)];
        r.m_goodInput[std::size_t(p)] = reply[std::size_t(kGoodInputOffset + p)];
        r.m_goodOutput[std::size_t(p)] = reply[std::size_t(kGoodOutputOffset + p)];
        r.m_swIn[std::size_t(p)] = reply[std::size_t(kSwInOffset + p)];
        r.m_swOut[std::size_t(p)] = reply[std::size_t(kSwOutOffset + p)];
    }
    // This field lies beyond the 207-byte minimum, so a reply of 207 to 211 bytes is accepted with
    // bind index 0.
    r.m_bindIndex = byteAt(reply, kBindIndexOffset);
    r.m_status1 = reply[kStatus1Offset];
    r.m_timestamp = now;
    return r;
}

quint32 QZArtPollReplyRecord::replyIPAddress(DMXInputPackets::Bytes reply)
{
    quint32 address = 0;
    if (reply.size() >= std::size_t(kAddressOffset + 4))
        std::memcpy(&address, reply.data() + kAddressOffset, 4);
    return address;
}

// Net, sub-net, ports and report are left out, so a node that changes them is refreshed in place.
// A node that changes a name no longer matches and is taken for a new one.
bool QZArtPollReplyRecord::matchesRecord(const QZArtPollReplyRecord &other) const
{
    return m_address == other.m_address && m_esta == other.m_esta && m_oem == other.m_oem
           && m_bindIndex == other.m_bindIndex && m_shortName == other.m_shortName && m_longName == other.m_longName;
}

bool QZArtPollReplyRecord::isExpiredAtTime(double now)
{
    // With a timestamp of 100, a check at 115 is not yet stale, one at 116 sets the flag and
    // answers false, and the next one at 118 answers true. A refreshed record starts with the flag
    // clear.
    if (now > m_timestamp + kExpiry) {
        if (m_expired) {
            m_expired = false;
            return true;
        }
        m_expired = true;
        return false;
    }
    m_expired = false;
    return false;
}

void QZArtPollReplyRecord::keepConsoleStateFrom(const QZArtPollReplyRecord &older)
{
    // The expiry flag is deliberately not among the copied state: carrying it over would cost a
    // node that has just answered its second chance.
    m_disabled = older.m_disabled;
    m_portDevices = older.m_portDevices;
}

int QZArtPollReplyRecord::countPorts(quint8 type) const
{
    int n = 0;
    // The type is a bit mask, so a port with 0xC0 counts both as an input and as an output.
    for (int p = 0; p < m_ports; ++p)
        n += (m_portTypes[std::size_t(p)] & type) ? 1 : 0;
    return n;
}

int QZArtPollReplyRecord::physicalOutputPort(int k) const
{
    for (int p = 0; p < m_ports; ++p) {
        // The short circuit lets k fall only on output ports. With types 0x40, 0x80, 0x80 and k =
        // 1, port 0 is skipped, port 1 lowers k to 0 and port 2 is returned.
        if ((m_portTypes[std::size_t(p)] & kPortOutputs) && k-- == 0)
            return p;
    }
    return -1;
}

int QZArtPollReplyRecord::portAddressLSBForOutputPort(int k) const
{
    const int p = physicalOutputPort(k);
    // Sub-net 2 and universe 5 give 2 * 16 + 5 = 37. The 0 for a missing port is also the value of
    // sub-net 0, universe 0, so use physicalOutputPort to tell them apart.
    return p < 0 ? 0 : (m_sub & 0x0F) * 16 + (m_swOut[std::size_t(p)] & 0x0F);
}

int QZArtPollReplyRecord::outputPortForAddress(int address) const
{
    for (int p = 0; p < m_ports; ++p) {
        // The sum is reduced to one byte to compare with the datagram's address byte: sub-net 1
        // and universe 3 match 19. When two output ports share an address, the lower one wins.
        if ((m_portTypes[std::size_t(p)] & kPortOutputs) && (m_sub * 16 + m_swOut[std::size_t(p)]) % 256 == address)
            return p;
    }
    return -1;
}

int QZArtPollReplyRecord::matchesTODDataSender(DMXInputPackets::Bytes todData, quint32 sender) const
{
    if (DMXInputPackets::artNetOpCode(todData) != DMXInputPackets::kOpTodData || sender != m_address)
        return -1;
    const int bind = todData[kTodBindIndexOffset];
    const bool sameBind = bind == m_bindIndex || (bind <= 1 && m_bindIndex <= 1);
    if (!sameBind || todData[kNetByteOffset] != m_net)
        return -1;
    return outputPortForAddress(todData[kAddressByteOffset]);
}

int QZArtPollReplyRecord::matchesRDMMessageSender(DMXInputPackets::Bytes artRdm, quint32 sender) const
{
    if (DMXInputPackets::artNetOpCode(artRdm) != DMXInputPackets::kOpRdm || sender != m_address
        || artRdm[kNetByteOffset] != m_net)
        return -1;
    return outputPortForAddress(artRdm[kAddressByteOffset]);
}

void QZArtPollReplyRecord::setDeviceListForPortTodData(int port, DMXInputPackets::Bytes todData)
{
    if (port < 0 || port >= kMaxPorts)
        return;
    auto &list = m_portDevices[std::size_t(port)];
    // The first table for a port creates its list; later ones are merged into it by the list
    // itself.
    if (list)
        list->updateWithTODData(todData);
    else
        list = QZRdmDeviceList::deviceListWithTODData(todData);
}

bool QZArtPollReplyRecord::receivedRDMForPortRdmData(int port, DMXInputPackets::Bytes response)
{
    if (port < 0 || port >= kMaxPorts || !RDMMessages::responseHeaderHolds(response))
        return false;
    if (response[RDMMessages::kResponseTypeOffset] != RDMMessages::kResponseAck
        || response[RDMMessages::kResponseCommandClassOffset] != RDMMessages::kGetCommandResponse)
        return false;
    auto &list = m_portDevices[std::size_t(port)];
    // Without an earlier table of devices there is no list to update, and the response is refused.
    return list && list->receivedGetResponseRDMData(response);
}

} // namespace tessaline
