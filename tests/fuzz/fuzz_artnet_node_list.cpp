// Reads arbitrary bytes as a sequence of Art-Net datagrams from a handful of
// senders arriving at the node list (poll replies built on a valid one so the
// fuzzer reaches past the checks, tables of devices, RDM responses, clean-ups
// and the console disabling nodes). After every step the list must hold to
// its caps and its routes to its records.
#include "../dmx/DMXInputTestPackets.h"

#include "dmx/DMXInputPackets.h"
#include "dmx/QZArtPollReplyRecordList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using namespace tessaline;
using List = QZArtPollReplyRecordList;

// Takes the next byte, 0 past the end.
struct Reader
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

using test::artNet;

// A reply that passes the checks, then up to 16 bytes written at offsets the
// input picks, and a length the input may cut.
std::vector<quint8> pollReply(Reader &in, quint32 body)
{
    auto d = test::pollReply(body, {});
    std::memset(d.data() + 26, 0, 18);
    d[26] = 'n';
    d[27] = quint8('0' + in.next() % 64); // short name: one of 64
    d[173] = quint8(in.next() % 6);
    for (int p = 0; p < 4; ++p) {
        d[std::size_t(174 + p)] = in.next() & 0xC0;
        d[std::size_t(186 + p)] = in.next() % 4;
        d[std::size_t(190 + p)] = in.next() % 4;
    }
    d[211] = in.next() % 4;
    for (int n = in.next() % 4; n > 0; --n)
        d[std::size_t(10 + in.next() % 229)] = in.next();
    if (in.next() == 0xFF)
        d.resize(std::size_t(in.next()));
    return d;
}

void checkInvariants(const List &list)
{
    const auto snapshot = list.snapshot();
    const auto &records = snapshot->records;
    if (records.size() > std::size_t(List::kMaxNodes))
        std::abort();
    std::map<quint32, int> perAddress;
    for (const auto &r : records)
        if (++perAddress[r.netOrderIPV4Address()] > List::kMaxNodesPerAddress)
            std::abort();
    const auto &routes = snapshot->routes;
    if (!std::is_sorted(routes.begin(), routes.end())
        || std::adjacent_find(routes.begin(), routes.end()) != routes.end())
        std::abort();
    // Every route names an enabled record with a port on its universe, and
    // the look-up finds exactly the routes of a universe.
    for (const auto &route : routes) {
        const bool backed = std::any_of(records.begin(), records.end(), [&](const QZArtPollReplyRecord &r) {
            if (r.disabled() || r.netOrderIPV4Address() != route.address)
                return false;
            for (int p = 0; p < r.numberOfPorts(); ++p) {
                if (((r.portType(p) & QZArtPollReplyRecord::kPortOutputs)
                     && List::universeKey(r.nodeNetSw(), r.nodeSubSw(), r.swOut(p)) == route.universe)
                    || ((r.portType(p) & QZArtPollReplyRecord::kPortInputs)
                        && List::universeKey(r.nodeNetSw(), r.nodeSubSw(), r.swIn(p)) == route.universe))
                    return true;
            }
            return false;
        });
        if (!backed)
            std::abort();
        const auto found = snapshot->routesForUniverse(int(route.universe >> 16), int((route.universe >> 8) & 0xFF),
                                                       int(route.universe & 0xFF));
        if (found.empty() || std::any_of(found.begin(), found.end(), [&](const auto &r) { return r.universe != route.universe; }))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    Reader in{data, size};
    List list;
    double now = 0;
    // A few senders, so per-address caps and shared addresses are reached.
    const quint32 senders[] = {0x0100000A, 0x0200000A, 0x0300000A, 0x0100007F};
    for (int steps = 0; !in.done() && steps < 4096; ++steps) {
        const std::uint8_t kind = in.next();
        const quint32 sender = senders[in.next() % 4];
        switch (kind % 6) {
        case 0:
        case 1: {
            const quint32 body = in.next() % 2 ? sender : senders[in.next() % 4];
            const auto reply = pollReply(in, body);
            list.addPollReply(reply, sender, now);
            break;
        }
        case 2: {
            auto tod = artNet(DMXInputPackets::kOpTodData, 28 + 6 * (in.next() % 8));
            tod[20] = in.next() % 3;
            tod[21] = in.next() % 2;
            tod[23] = in.next() % 4;
            tod[27] = in.next();
            for (std::size_t i = 28; i < tod.size(); ++i)
                tod[i] = in.next();
            list.addTODDataSender(tod, sender);
            break;
        }
        case 3: {
            auto rdm = artNet(DMXInputPackets::kOpRdm, 24 + in.next());
            rdm[21] = in.next() % 2;
            rdm[23] = in.next() % 4;
            for (std::size_t i = 24; i < rdm.size(); ++i)
                rdm[i] = in.next();
            list.artRDMReceivedSender(rdm, sender);
            break;
        }
        case 4:
            now += double(in.next()) / 8.0;
            list.cleanupExpiredReplies(now);
            break;
        case 5:
            list.setNodeDisabled(sender, in.next() % 2);
            break;
        }
        checkInvariants(list);
    }
    return 0;
}
