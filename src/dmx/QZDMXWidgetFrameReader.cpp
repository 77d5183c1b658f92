/*
 * Parses the widget's bytes through a state machine that keeps its place between calls, so a
 * message split over several addBytes calls goes on where it stopped. The handler reads straight
 * from the one data buffer, without a copy.
 */
#include "dmx/QZDMXWidgetFrameReader.h"

#include "foundation/CTLog.h"

namespace tessaline {

QZDMXWidgetFrameReader::QZDMXWidgetFrameReader(Handler handler) : m_handler(std::move(handler)) {}

void QZDMXWidgetFrameReader::reset()
{
    m_state = State::SeekStart;
    m_skipped = 0;
    m_length = 0;
    m_received = 0;
}

void QZDMXWidgetFrameReader::addBytes(std::span<const quint8> bytes)
{
    for (const quint8 byte : bytes)
        addByte(byte);
}

void QZDMXWidgetFrameReader::addByte(quint8 byte)
{
    switch (m_state) {
    case State::SeekStart:
        if (byte == WidgetStartByte) {
            m_skipped = 0;
            m_state = State::Label;
        } else if (++m_skipped > WidgetMaximumSkippedBytes) {
            // The count starts again after each log line, so a long run of noise logs at intervals
            // and not once per byte.
            CTLog::log(QStringLiteral("DMX In:  No start code read"));
            m_skipped = 0;
        }
        return;
    case State::Label:
        m_label = byte;
        m_state = State::LengthLow;
        return;
    case State::LengthLow:
        m_length = byte;
        m_state = State::LengthHigh;
        return;
    case State::LengthHigh:
        // The low byte came first: 0x01 then 0x02 gives 1 + 512 = 513.
        m_length |= int(byte) << 8;
        m_received = 0;
        if (m_length >= WidgetMaximumInputLength) {
            CTLog::log(QStringLiteral("DMX In:  buffer overrun."));
            reset();
            return;
        }
        // An empty message has to skip Data, which stores a byte before it compares the count.
        m_state = m_length == 0 ? State::End : State::Data;
        return;
    case State::Data:
        m_data[size_t(m_received++)] = byte;
        if (m_received == m_length)
            m_state = State::End;
        return;
    case State::End: {
        // reset() clears m_length, so it is copied first. The reader already seeks the next start
        // when the handler runs.
        const int length = m_length;
        reset();
        // Any other byte drops the message without a word.
        if (byte == WidgetEndByte && m_handler)
            m_handler(m_label, std::span<const quint8>(m_data.data(), size_t(length)));
        return;
    }
    }
}

void QZDMXWidgetFrameReader::inputStalled()
{
    if (m_state == State::Data) {
        CTLog::log(QStringLiteral("DMX In:  bad read"));
        // An end code as the last stored byte means the message was shorter than its length field.
        // That byte is not data: a length of 10 with 5 bytes stored logs 10 and 4.
        if (m_received > 0 && m_data[size_t(m_received - 1)] == WidgetEndByte)
            CTLog::log(QString::asprintf("DMX In:  End of message before end of data.\nLength field: %i, actual received: %i\n",
                                         m_length, m_received - 1));
        else
            CTLog::log(QStringLiteral("DMX In:  Read length error and no end code"));
    } else if (m_state == State::End) {
        CTLog::log(QStringLiteral("DMX In:  Dropped, no end code"));
    }
    reset();
}

} // namespace tessaline
