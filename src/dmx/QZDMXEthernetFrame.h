#pragma once

#include "dmx/DMXDataPackets.h"
#include "playback/QZDMXAddressUse.h"

#include <QtGlobal>

#include <array>
#include <span>

namespace tessaline {

class QZDMXEthernetConfig;
class QZDMXPagesConfig;

// The packets of all 12 output pages in one preallocated buffer, so an
// output pass writes levels straight into them and the sender sends them
// without copying; with each page's sequence counter and the address use of
// the last pass (which pages go out).
//
// Threads: none of its own. It allocates nothing; its owner (the sender)
// guards every call with its send lock.
class QZDMXEthernetFrame
{
public:
    static constexpr int kSlotSize = DMXDataPackets::kSlotSize;
    using Levels = std::span<const quint8, DMXAddressCount>;

    // start is the first level byte of a packet (DMXDataPackets::kArtNetStart or kSACNStart).
    void writeLevels(Levels levels, QZDMXAddressUse use, Levels profiles, int start);
    // Keeps the higher of each level and the one already written (a second show's pass).
    void addLevels(Levels levels, QZDMXAddressUse use, Levels profiles, int start);
    // Zero levels on every page; the universes in use stay flagged.
    void writeZero(int start);
    // The protocol's header on every page that goes out (pages may be null).
    void writeHeaders(const QZDMXEthernetConfig &config, const QZDMXPagesConfig *pages, const DMXDataPackets::CID &cid);
    // Advances the page's counter and writes it (and the E1.31 priority) into its packet.
    void updateSequence(int page, bool sacn, quint8 priority);
    // Advances the page's counter and answers it; 0 for a page out of range.
    int nextSequenceNumber(int page);
    void resetSequenceNumbers() { m_sequence.fill(0); }

    quint8 *slot(int page) { return m_messageout.data() + page * kSlotSize; }
    const quint8 *slot(int page) const { return m_messageout.data() + page * kSlotSize; }
    int outpages() const { return m_outpages; }
    const QZDMXAddressUse &addressUse() const { return m_addr_use; }

private:
    void setPageCountFromAddrMax();

    std::array<quint8, kSlotSize * DMXUniverseCount> m_messageout{};
    std::array<quint8, DMXUniverseCount> m_sequence{};
    int m_outpages = 1;
    QZDMXAddressUse m_addr_use;
};

} // namespace tessaline
