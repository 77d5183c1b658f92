#pragma once

#include <QtGlobal>

#include <span>

// The framing of USB DMX widget messages, both directions: 0x7E, the label,
// the data length (low byte, high byte), the data, 0xE7.
namespace tessaline {

namespace WidgetLabel {
inline constexpr quint8 GetWidgetParameters = 3;
inline constexpr quint8 SetWidgetParameters = 4;
inline constexpr quint8 ReceivedDMX = 5;
inline constexpr quint8 SendDMX = 6;
inline constexpr quint8 ReceiveDMXOnChange = 8;
inline constexpr quint8 SerialNumber = 10;
inline constexpr quint8 SetAPI = 13;
inline constexpr quint8 HardwareVersion = 14;
inline constexpr quint8 SendDMXKingPort1 = 100;
inline constexpr quint8 SendDMXKingPort2 = 101;
inline constexpr quint8 SetPortAssignment = 129;
inline constexpr quint8 GetWidgetParametersPort2 = 138;
inline constexpr quint8 GetPortAssignment = 148;
inline constexpr quint8 SendDMXPort2 = 231;
inline constexpr quint8 NothingToDo = 255;
} // namespace WidgetLabel

inline constexpr quint8 WidgetStartByte = 0x7E;
inline constexpr quint8 WidgetEndByte = 0xE7;
inline constexpr int WidgetFrameOverhead = 5; // start, label, two length bytes, end
// Widgets want at least 24 slots in a DMX message.
inline constexpr int WidgetMinimumDMXSlots = 24;
inline constexpr int WidgetMaximumDMXSlots = 512;
// Incoming data of this length or more is refused.
inline constexpr int WidgetMaximumInputLength = 600;
// Bytes skipped while looking for a start byte before that is reported.
inline constexpr int WidgetMaximumSkippedBytes = 612;
inline constexpr int WidgetMaximumFrameSize = WidgetFrameOverhead + 1 + WidgetMaximumDMXSlots;

// Writes one framed message into out; the frame's size, or 0 when it does not fit.
int encodeWidgetMessage(quint8 label, std::span<const quint8> data, std::span<quint8> out);

// A DMX message: start code 0 and the slots, padded with zeros to the minimum
// slot count; at most 512 slots go out. The frame's size, or 0 when it does not fit.
int encodeDMXMessage(quint8 label, std::span<const quint8> slots, std::span<quint8> out);

} // namespace tessaline
