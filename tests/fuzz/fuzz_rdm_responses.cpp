// Reads arbitrary bytes as RDM traffic from a node: as ArtTodData and ArtRdm
// datagrams for a node with one output port, and as a bare RDM response for a
// device list. Every read must stay inside the bytes.
#include "../dmx/DMXInputTestPackets.h"

#include "dmx/QZArtPollReplyRecord.h"
#include "dmx/QZRdmDeviceList.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace tessaline;

QZArtPollReplyRecord makeNode()
{
    const auto reply = test::pollReply(0, {{QZArtPollReplyRecord::kPortOutputs, 0, 0}});
    return *QZArtPollReplyRecord::artPollReplyRecordWithPollReply(reply, 1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const DMXInputPackets::Bytes bytes(data, size);
    QZArtPollReplyRecord node = makeNode();
    const int todPort = node.matchesTODDataSender(bytes, 1);
    if (todPort >= QZArtPollReplyRecord::kMaxPorts)
        std::abort();
    node.setDeviceListForPortTodData(todPort < 0 ? 0 : todPort, bytes);
    const auto &devices = node.portDevices(0);
    if (devices && devices->devices().size() * 6 + 28 > std::max<std::size_t>(size, 28))
        std::abort();
    const int rdmPort = node.matchesRDMMessageSender(bytes, 1);
    if (rdmPort >= 0 && size > 24)
        (void)node.receivedRDMForPortRdmData(rdmPort, bytes.subspan(24));

    // The same bytes as a response to a device whose UID they name.
    QZRdmDevice::UID uid{};
    if (size >= 14)
        std::memcpy(uid.data(), data + 8, 6);
    std::array<quint8, 34> table{};
    std::memcpy(table.data(), "Art-Net", 8);
    table[9] = 0x81;
    table[27] = 1;
    std::memcpy(table.data() + 28, uid.data(), 6);
    QZRdmDeviceList list = QZRdmDeviceList::deviceListWithTODData(table);
    (void)list.receivedGetResponseRDMData(bytes);
    (void)QZRdmDevice::stringFromArtRDMMessage(bytes);
    return 0;
}
