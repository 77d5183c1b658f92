// OSC datagrams and TCP frames come from anyone on the network: any bytes must
// decode without reading past them, and every delivered message must encode
// and decode back to the same address and typed arguments.
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZOSCSendMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tessaline;

namespace {

class Collector : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &message) override { messages.push_back(message); }
    void oscInterfaceErrorLevel(const QString &, int) override {}
    std::vector<QZOSCMessage> messages;
};

bool sameArguments(const QZOSCMessage &a, const QZOSCMessage &b)
{
    if (a.argumentCount() != b.argumentCount() || a.addressPatternString() != b.addressPatternString())
        return false;
    for (int i = 0; i < a.argumentCount(); ++i) {
        const QZOSCArgument *x = a.argumentAtIndex(i);
        const QZOSCArgument *y = b.argumentAtIndex(i);
        if (x->type() != y->type() || x->sv() != y->sv() || x->bv() != y->bv())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Collector first;
    QZOSCPacketDecoder decoder(&first);
    decoder.packetReceived(data, size);
    for (const QZOSCMessage &message : first.messages) {
        const QZOSCSendMessage encoded = QZOSCSendMessage::messageWith(message);
        if (encoded.length() == 0 || message.addressCount() == 0)
            continue;
        Collector again;
        QZOSCPacketDecoder second(&again);
        second.packetReceived(encoded.bytes(), encoded.length());
        if (again.messages.size() != 1 || !sameArguments(message, again.messages[0]))
            std::abort();
    }
    return 0;
}
