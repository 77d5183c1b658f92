#pragma once

#include "dmx/WidgetMessages.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <span>

// Turns the byte stream from a widget into messages. Bytes arrive in pieces
// of any size; a message is delivered only when its end byte arrived, with
// exactly as many data bytes as its length field says. A length of 600 or
// more is refused before any data is stored, so the buffer never overruns.
// One reader per widget, used by one thread (the widget's device thread).
namespace tessaline {

class QZDMXWidgetFrameReader
{
public:
    // Label and data of a whole message; the data live until the next call.
    using Handler = std::function<void(quint8 label, std::span<const quint8> data)>;

    explicit QZDMXWidgetFrameReader(Handler handler);

    void addBytes(std::span<const quint8> bytes);
    // No further bytes came while a message was under way: it is given up
    // (logged as the widget protocol describes) and the reader looks for the next start.
    void inputStalled();
    bool isInsideMessage() const { return m_state != State::SeekStart; }
    void reset();

private:
    enum class State { SeekStart, Label, LengthLow, LengthHigh, Data, End };

    void addByte(quint8 byte);

    Handler m_handler;
    State m_state = State::SeekStart;
    int m_skipped = 0;
    quint8 m_label = 0;
    int m_length = 0;
    int m_received = 0;
    std::array<quint8, WidgetMaximumInputLength> m_data{};
};

} // namespace tessaline
