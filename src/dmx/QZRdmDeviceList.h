#pragma once

#include "dmx/QZRdmDevice.h"

#include <vector>

// The RDM devices behind one node port, in the order of the tables of
// devices (ArtTodData) that named them, devices seen before first. A value
// held by the node record; changes make a new list.
namespace tessaline {

class QZRdmDeviceList
{
public:
    using Bytes = RDMMessages::Bytes;

    // One device per UID of an ArtTodData datagram; the count is bounded by
    // the UIDs the datagram carries.
    static QZRdmDeviceList deviceListWithTODData(Bytes todData);
    // Keeps the devices the new table names (with what was read of them), in
    // their order, then adds the new ones in table order; the rest are dropped.
    void updateWithTODData(Bytes todData);
    const QZRdmDevice *deviceForUID(const QZRdmDevice::UID &uid) const;
    // A GET response (without its start code) for a device of the list: true
    // when one took it.
    bool receivedGetResponseRDMData(Bytes response);

    const std::vector<QZRdmDevice> &devices() const { return m_devices; }
    bool expand() const { return m_expand; }
    void setExpand(bool expand) { m_expand = expand; }

private:
    bool m_expand = false;
    std::vector<QZRdmDevice> m_devices;
};

} // namespace tessaline
