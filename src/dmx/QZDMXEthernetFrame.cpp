/*
 * Turns level arrays into packets in place: writeLevels starts a frame, addLevels merges further
 * levels into it, and both run each level through its dimmer profile. Each then derives the number
 * of pages that go out. writeHeaders fills only those pages, so it has to run after the pass that
 * sets the count, and updateSequence stamps a single page.
 */
#include "dmx/QZDMXEthernetFrame.h"

#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXPagesConfig.h"
#include "patch/QZDimmerProfileManager.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

// Rounds the addresses in use up to whole universes: 513 gives 2 pages and an addr_max of 1024,
// while 0 still gives 1 page.
void QZDMXEthernetFrame::setPageCountFromAddrMax()
{
    const int n = std::clamp((m_addr_use.addr_max + DMXUniverseSize - 1) / DMXUniverseSize, 1, DMXUniverseCount);
    m_outpages = n;
    m_addr_use.addr_max = n * DMXUniverseSize;
}

void QZDMXEthernetFrame::writeLevels(Levels levels, QZDMXAddressUse use, Levels profiles, int start)
{
    m_addr_use = use;
    m_addr_use.addr_max = std::clamp(m_addr_use.addr_max, 0, DMXAddressCount);
    const int used = m_addr_use.addr_max;
    for (int page = 0; page < DMXUniverseCount; ++page) {
        quint8 *data = slot(page) + start;
        const int base = page * DMXUniverseSize;
        const int n = std::clamp(used - base, 0, DMXUniverseSize);
        for (int i = 0; i < n; ++i)
            data[i] = QZDimmerProfileManager::outputForProfile(levels[size_t(base + i)], profiles[size_t(base + i)]);
        // Clears the rest of the page so that levels of an earlier, longer pass do not linger:
        // with 600 addresses in use, page 1 gets 88 levels and 424 zeros.
        std::memset(data + n, 0, size_t(DMXUniverseSize - n));
    }
    // The sequence counters run on across page-count changes: receivers drop a
    // packet whose sequence number goes back.
    setPageCountFromAddrMax();
}

void QZDMXEthernetFrame::addLevels(Levels levels, QZDMXAddressUse use, Levels profiles, int start)
{
    const int used = std::clamp(use.addr_max, 0, DMXAddressCount);
    for (int i = 0; i < used; ++i) {
        const quint8 value = QZDimmerProfileManager::outputForProfile(levels[size_t(i)], profiles[size_t(i)]);
        // The quotient picks the packet and the remainder the place in it: address index 600 is
        // index 88 of page 1.
        quint8 &level = m_messageout[size_t((i / DMXUniverseSize) * kSlotSize + start + i % DMXUniverseSize)];
        if (value > level)
            level = value;
    }
    // The merged use covers both passes, so a short second pass does not cut off pages of the
    // first.
    m_addr_use.addr_max = std::max(used, m_addr_use.addr_max);
    m_addr_use.univ_flags |= use.univ_flags;
    setPageCountFromAddrMax();
}

void QZDMXEthernetFrame::writeZero(int start)
{
    for (int page = 0; page < DMXUniverseCount; ++page)
        std::memset(slot(page) + start, 0, DMXUniverseSize);
    // Leaves either one universe or all of them in use: 512 stays 512, 513 becomes
    // DMXAddressCount. m_outpages is not changed here.
    m_addr_use.addr_max = m_addr_use.addr_max >= DMXUniverseSize + 1 ? DMXAddressCount : DMXUniverseSize;
}

void QZDMXEthernetFrame::writeHeaders(const QZDMXEthernetConfig &config, const QZDMXPagesConfig *pages,
                                      const DMXDataPackets::CID &cid)
{
    const bool sacn = config.outprotocol() >= QZDMXEthernetConfig::kProtocolSACN;
    for (int page = 0; page < m_outpages; ++page) {
        if (sacn) {
            const int universe = pages ? (pages->sacnOutHighByteUniverseForPage(page) << 8) | pages->sacnOutLowByteUniverseForPage(page) : 0;
            DMXDataPackets::writeE131DataHeader(slot(page), cid, universe, quint8(config.acnPriority()));
        } else {
            DMXDataPackets::writeArtDmxHeader(slot(page), pages ? pages->artNetOutLowBytePortAddressForPage(page) : 0,
                                              pages ? pages->artNetOutHighBytePortAddressForPage(page) : 0);
        }
    }
}

int QZDMXEthernetFrame::nextSequenceNumber(int page)
{
    if (page < 0 || page >= DMXUniverseCount)
        return 0;
    // The first number after a reset is 1, and 255 is followed by 0.
    m_sequence[size_t(page)] = quint8(m_sequence[size_t(page)] + 1);
    return m_sequence[size_t(page)];
}

void QZDMXEthernetFrame::updateSequence(int page, bool sacn, quint8 priority)
{
    DMXDataPackets::setSequence(slot(page), sacn, quint8(nextSequenceNumber(page)), priority);
}

} // namespace tessaline
