#pragma once

#include "dmx/RDMMessages.h"

#include <QString>

// One RDM device behind a node port: its UID and the properties the console
// reads (start address, device, manufacturer and model labels). A value: the
// device list is replaced whole when a response changes a device.
namespace tessaline {

class QZRdmDevice
{
public:
    using UID = RDMMessages::UID;

    static QZRdmDevice rdmDeviceWithUID(const UID &uid) { return QZRdmDevice(uid); }
    explicit QZRdmDevice(const UID &uid) : m_uid(uid) {}

    const UID &uid() const { return m_uid; }
    bool matchedUID(const UID &uid) const { return m_uid == uid; }

    // Takes a GET response (without its start code, header already checked)
    // for the parameters the console reads; other parameters are ignored.
    void receivedGetResponseRDMData(RDMMessages::Bytes response);
    // The parameter data of a response as UTF-8 text: 1 to 29 bytes, read
    // only within the response; a null text otherwise or when not UTF-8.
    static QString stringFromArtRDMMessage(RDMMessages::Bytes response);
    // "%2x%2x:%2x%2x%2x%2x", with "%3li-" and the start address before it once known.
    QString stringValue() const;

    qint64 startAddress() const { return m_startAddress; }
    QString deviceLabel() const { return m_deviceLabel; }
    QString mfgLabel() const { return m_mfgLabel; }
    QString modelLabel() const { return m_modelLabel; }

private:
    UID m_uid{};
    qint64 m_startAddress = 0;
    QString m_deviceLabel;
    QString m_mfgLabel;
    QString m_modelLabel;
};

} // namespace tessaline
