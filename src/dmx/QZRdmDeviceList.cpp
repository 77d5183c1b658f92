/*
 * Turns the UID tables of ArtTodData datagrams into a list of devices and hands GET responses to
 * the device that sent them. A new table is parsed into a list of its own and then merged into the
 * old one by UID, so what was already read of a device survives. A response reaches a device only
 * after its header has been checked against the bytes present.
 */
#include "dmx/QZRdmDeviceList.h"

#include <algorithm>

namespace tessaline {

namespace {

constexpr int kUidCountOffset = 27;
constexpr int kUidsOffset = 28;
constexpr int kUidBytes = 6;

// Does no bounds check of its own: the caller must have made sure that six bytes follow from the
// offset.
QZRdmDevice::UID uidAt(QZRdmDeviceList::Bytes bytes, std::size_t offset)
{
    QZRdmDevice::UID uid{};
    std::copy_n(bytes.begin() + std::ptrdiff_t(offset), kUidBytes, uid.begin());
    return uid;
}

} // namespace

QZRdmDeviceList QZRdmDeviceList::deviceListWithTODData(Bytes todData)
{
    QZRdmDeviceList list;
    if (todData.size() <= std::size_t(kUidCountOffset))
        return list;
    // A count that claims more UIDs than follow reads only those that do.
    const std::size_t carried = (todData.size() - std::min<std::size_t>(todData.size(), kUidsOffset)) / kUidBytes;
    // A datagram of 45 bytes carries (45 - 28) / 6 = 2 whole UIDs, so a count byte of 5 gives two
    // devices.
    const std::size_t count = std::min<std::size_t>(todData[kUidCountOffset], carried);
    list.m_devices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.m_devices.emplace_back(uidAt(todData, kUidsOffset + i * kUidBytes));
    return list;
}

void QZRdmDeviceList::updateWithTODData(Bytes todData)
{
    std::vector<QZRdmDevice> fresh = deviceListWithTODData(todData).m_devices;
    std::vector<QZRdmDevice> kept;
    kept.reserve(fresh.size());
    for (const QZRdmDevice &device : m_devices) {
        auto twin = std::find_if(fresh.begin(), fresh.end(),
                                 [&](const QZRdmDevice &d) { return d.matchedUID(device.uid()); });
        if (twin == fresh.end())
            continue;
        kept.push_back(device);
        // Each match leaves the fresh list, so that only the newcomers remain to be appended.
        fresh.erase(twin);
    }
    kept.insert(kept.end(), fresh.begin(), fresh.end());
    m_devices = std::move(kept);
}

const QZRdmDevice *QZRdmDeviceList::deviceForUID(const QZRdmDevice::UID &uid) const
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const QZRdmDevice &d) { return d.matchedUID(uid); });
    return it == m_devices.end() ? nullptr : &*it;
}

bool QZRdmDeviceList::receivedGetResponseRDMData(Bytes response)
{
    if (!RDMMessages::responseHeaderHolds(response))
        return false;
    const QZRdmDevice::UID source = uidAt(response, RDMMessages::kResponseSourceOffset);
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const QZRdmDevice &d) { return d.matchedUID(source); });
    if (it == m_devices.end())
        return false;
    it->receivedGetResponseRDMData(response);
    return true;
}

} // namespace tessaline
