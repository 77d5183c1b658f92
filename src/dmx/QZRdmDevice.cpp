/*
 * Collects a device's labels and start address from RDM responses, one parameter per response, and
 * formats the address with the device's UID for display. A label that cannot be read replaces the
 * earlier one with a null string, whereas a start address of the wrong length leaves the old
 * value.
 */
#include "dmx/QZRdmDevice.h"

#include <QStringDecoder>

namespace tessaline {

namespace {

constexpr int kMinLabelBytes = 1;
constexpr int kMaxLabelBytesRead = 29;
constexpr int kStartAddressMessageLength = 26;

} // namespace

QString QZRdmDevice::stringFromArtRDMMessage(RDMMessages::Bytes response)
{
    if (response.size() <= std::size_t(RDMMessages::kResponseLengthOffset))
        return QString();
    // The length byte counts the header too, so the label is what remains. A value smaller than
    // the header gives a negative n, which the range check refuses.
    const int n = int(response[RDMMessages::kResponseLengthOffset]) - RDMMessages::kHeaderLength;
    if (n < kMinLabelBytes || n > kMaxLabelBytesRead
        || response.size() < std::size_t(RDMMessages::kResponseDataOffset + n))
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so this must be a QString and come
    // before hasError().
    const QString text = decoder.decode(QByteArrayView(response.data() + RDMMessages::kResponseDataOffset, n));
    return decoder.hasError() ? QString() : text;
}

void QZRdmDevice::receivedGetResponseRDMData(RDMMessages::Bytes response)
{
    if (!RDMMessages::responseHeaderHolds(response))
        return;
    const quint16 pid = quint16(response[RDMMessages::kResponsePidOffset] << 8 | response[RDMMessages::kResponsePidOffset + 1]);
    switch (pid) {
    case RDMMessages::kPidDeviceModelDescription:
        m_modelLabel = stringFromArtRDMMessage(response);
        break;
    case RDMMessages::kPidManufacturerLabel:
        m_mfgLabel = stringFromArtRDMMessage(response);
        break;
    case RDMMessages::kPidDeviceLabel:
        m_deviceLabel = stringFromArtRDMMessage(response);
        break;
    case RDMMessages::kPidDMXStartAddress:
        // Two bytes, high one first: 1 and 0 give 256.
        if (response[RDMMessages::kResponseLengthOffset] == kStartAddressMessageLength)
            m_startAddress = response[RDMMessages::kResponseDataOffset] << 8 | response[RDMMessages::kResponseDataOffset + 1];
        break;
    default:
        break;
    }
}

QString QZRdmDevice::stringValue() const
{
    const auto &b = m_uid;
    // Without a start address the UID stands alone. Otherwise the address is padded to three
    // places, so 7 begins the text as "  7-".
    if (m_startAddress < 1)
        return QString::asprintf("%2x%2x:%2x%2x%2x%2x", b[0], b[1], b[2], b[3], b[4], b[5]);
    return QString::asprintf("%3lli-%2x%2x:%2x%2x%2x%2x", m_startAddress, b[0], b[1], b[2], b[3], b[4], b[5]);
}

} // namespace tessaline
