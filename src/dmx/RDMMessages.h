#pragma once

#include <QtGlobal>

#include <array>
#include <span>

// RDM (ANSI E1.20) requests the console sends to devices behind Art-Net
// nodes, and the offsets of the responses it reads. A request begins with
// its start code; the ArtRdm sender appends the checksum. A response is read
// without its start code, as ArtRdm carries it. Pure functions; any thread.
namespace tessaline::RDMMessages {

using UID = std::array<quint8, 6>;
using Bytes = std::span<const quint8>;

constexpr quint8 kStartCode = 0xCC;
constexpr quint8 kSubStartCode = 0x01;
constexpr int kHeaderLength = 24;          // start code to parameter data length
constexpr int kMaxParameterData = 231;     // the message length byte holds 24 + n
constexpr int kMaxRequestLength = kHeaderLength + kMaxParameterData + 2; // with room for the checksum
constexpr quint8 kGetCommand = 0x20;
constexpr quint8 kGetCommandResponse = 0x21;
constexpr quint8 kSetCommand = 0x30;
constexpr quint8 kResponseAck = 0x00;
constexpr quint16 kPidDeviceModelDescription = 0x0080;
constexpr quint16 kPidManufacturerLabel = 0x0081;
constexpr quint16 kPidDeviceLabel = 0x0082;
constexpr quint16 kPidDMXStartAddress = 0x00F0;
constexpr quint16 kPidIdentifyDevice = 0x1000;
constexpr int kMaxLabelBytes = 32;

// Offsets in a response without its start code.
constexpr int kResponseLengthOffset = 1;
constexpr int kResponseSourceOffset = 8;
constexpr int kResponseTypeOffset = 15;
constexpr int kResponseCommandClassOffset = 19;
constexpr int kResponsePidOffset = 20;
constexpr int kResponseDataOffset = 23;
// The shortest response whose header can be read.
constexpr int kResponseHeaderLength = kResponseDataOffset;

// The console's own source UID.
constexpr UID kConsoleUID{0x71, 0x7A, 0x01, 0x00, 0x00, 0x00};

using Request = std::array<quint8, kMaxRequestLength>;

// Fill a request into the buffer; the message length (its byte 2), or 0 when
// the parameter data do not fit one message.
int buildRDMGetRequest(Request &buffer, const UID &destination, const UID &source, quint16 pid, quint8 transaction);
int buildRDMSetRequest(Request &buffer, const UID &destination, const UID &source, quint16 pid, Bytes data,
                       quint8 transaction);

// A response header whose message length agrees with the bytes present
// (the message and its 2 checksum bytes, as ArtRdm carries them).
bool responseHeaderHolds(Bytes response);

} // namespace tessaline::RDMMessages
