/*
 * Lays out RDM GET and SET requests in a caller's buffer and checks that a response is as long as
 * it claims. Both builders share one header writer and return a length that leaves out the
 * checksum.
 */
#include "dmx/RDMMessages.h"

#include <algorithm>
#include <cstring>

namespace tessaline::RDMMessages {

namespace {

void fillHeader(Request &buffer, const UID &destination, const UID &source, quint8 commandClass, quint16 pid, int n,
                quint8 transaction)
{
    // Clears what a longer request may have left in a reused buffer.
    buffer.fill(0);
    buffer[0] = kStartCode;
    buffer[1] = kSubStartCode;
    // Two bytes of data give 26; the limit of 231 gives 255, the most this byte can hold.
    buffer[2] = quint8(kHeaderLength + n);
    std::copy(destination.begin(), destination.end(), buffer.begin() + 3);
    std::copy(source.begin(), source.end(), buffer.begin() + 9);
    buffer[15] = transaction;
    buffer[16] = 1; // port ID
    buffer[17] = 0; // message count
    buffer[18] = 0; // root device
    buffer[19] = 0;
    buffer[20] = commandClass;
    buffer[21] = quint8(pid >> 8);
    buffer[22] = quint8(pid & 0xFF);
    buffer[23] = quint8(n);
}

} // namespace

int buildRDMGetRequest(Request &buffer, const UID &destination, const UID &source, quint16 pid, quint8 transaction)
{
    fillHeader(buffer, destination, source, kGetCommand, pid, 0, transaction);
    return kHeaderLength;
}

int buildRDMSetRequest(Request &buffer, const UID &destination, const UID &source, quint16 pid, Bytes data,
                       quint8 transaction)
{
    if (data.size() > std::size_t(kMaxParameterData))
        return 0;
    const int n = int(data.size());
    fillHeader(buffer, destination, source, kSetCommand, pid, n, transaction);
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (n > 0)
        std::memcpy(buffer.data() + kHeaderLength, data.data(), data.size());
    return kHeaderLength + n;
}

bool responseHeaderHolds(Bytes response)
{
    if (response.size() < std::size_t(kResponseHeaderLength))
        return false;
    // A length byte of 26 asks for 25 message bytes and 2 of checksum, 27 in all.
    const int length = response[kResponseLengthOffset];
    // Without its start code a message has L - 1 bytes, then the checksum.
    return length >= kHeaderLength && response.size() >= std::size_t(length + 1);
}

} // namespace tessaline::RDMMessages
