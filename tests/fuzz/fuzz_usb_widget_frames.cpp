// Bytes from a USB DMX widget, arriving in pieces of any size with pauses in
// between, through the frame reader into the widget's message handling: no
// message longer than the reader allows, no input longer than a universe,
// never a read past what arrived.
#include "dmx/QZDMXSerialConnection.h"
#include "dmx/QZDMXUSBInterface.h"
#include "dmx/QZDMXWidgetFrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace tessaline;
    static auto widget = [] {
        auto w = std::make_unique<QZDMXUSBInterface>(
            std::make_unique<QZDMXSerialConnection>(QStringLiteral("/nonexistent/widget")), QZDMXUSBInterface::kApiStandard);
        w->setInputHandler([](const QZDMXUSBInterface::Input &input) {
            if (input.slots.size() > size_t(WidgetMaximumDMXSlots))
                std::abort();
        });
        w->startListening();
        return w;
    }();
    QZDMXWidgetFrameReader reader([](quint8 label, std::span<const quint8> message) {
        if (message.size() >= size_t(WidgetMaximumInputLength))
            std::abort();
        widget->receivedWidgetMessage(label, message);
    });
    if (size == 0)
        return 0;
    // The first byte sets the piece size; a piece starting with 0xFF is a pause.
    const size_t piece = size_t(data[0] % 64) + 1;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        if (data[at] == 0xFF)
            reader.inputStalled();
        reader.addBytes(std::span<const quint8>(data + at, n));
    }
    return 0;
}
