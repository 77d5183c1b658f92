/*
 * Keeps each Art-Net port address as one packed number and derives net, sub-net and universe from
 * it with masks and shifts, so the setter for one part replaces its own bits and leaves the
 * others. The page functions then spread a base address or universe over the output pages and
 * split it into the high and low bytes that the packet headers carry. The plain setters store what
 * they are given without a range check; the part setters mask.
 */
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// What one network DMX interface sends and receives: protocols, the 15-bit
// Art-Net port addresses (net 8-14, sub-net 4-7, universe 0-3), sACN universes,
// the single-universe restriction, the sACN priority, the unicast target, local
// bind addresses and the node's short name. Also the port-address arithmetic.
//
// A plain value: copies are independent. The interface keeps an immutable copy
// that its threads read, so this class needs no lock; build and edit it on one
// thread (normally the main thread).
namespace tessaline {

class QZDMXEthernetConfig
{
public:
    // The order of these values counts: writeHeaders takes kProtocolSACN and above as sACN and
    // anything below as Art-Net, so kProtocolOff falls on the Art-Net side.
    static constexpr int kProtocolArtNet2 = 0;   // Art-Net, 2.x.x.x fallback network
    static constexpr int kProtocolArtNet10 = 1;  // Art-Net, 10.x.x.x fallback network
    static constexpr int kProtocolSACN = 2;      // E1.31
    static constexpr int kProtocolOff = -10;     // Art-Net output switched off

    QZDMXEthernetConfig() = default;
    static std::shared_ptr<QZDMXEthernetConfig> dmxEthernetConfig();

    // Port-address arithmetic.
    static int portAddress2NetSw(int pa) { return (pa >> 8) & 127; }
    // Keeps the low byte of pa, so sub-net and universe survive: net 3 with pa 0x0125 gives
    // 0x0325.
    static int setNetSwInPortAddress(int net, int pa) { return ((net & 127) << 8) | (pa & 255); }
    static int portAddress2SubSw(int pa) { return (pa & 255) >> 4; }
    // The mask 0x7F0F clears bits 4-7 before the new sub-net goes in: sub 2 with pa 0x0315 gives
    // 0x0325.
    static int setSubSwInPortAddress(int sub, int pa) { return ((sub * 16) & 255) | (pa & 0x7F0F); }
    static int portAddress2Univ(int pa) { return pa & 15; }
    // The addition cannot carry, because the two masks share no bits.
    static int setUnivInPortAddress(int univ, int pa) { return (univ & 15) + (pa & 0x7FF0); }

    int artNetInNetSw() const { return portAddress2NetSw(m_artInPortAddress); }
    int artNetInSubSw() const { return portAddress2SubSw(m_artInPortAddress); }
    int artNetInUniv() const { return portAddress2Univ(m_artInPortAddress); }
    // The net has 7 bits, so 130 is stored as 2.
    void setArtNetInNetSw(int v) { m_artInPortAddress = setNetSwInPortAddress(v & 255, m_artInPortAddress); }
    void setArtNetInSubNetSw(int v) { m_artInPortAddress = setSubSwInPortAddress(v, m_artInPortAddress); }
    void setArtNetInUniv(int v) { m_artInPortAddress = setUnivInPortAddress(v, m_artInPortAddress); }

    int artNetOutNetSw() const { return portAddress2NetSw(m_artOutPortAddress); }
    int artNetOutSubSw() const { return portAddress2SubSw(m_artOutPortAddress); }
    int artNetOutUniv() const { return portAddress2Univ(m_artOutPortAddress); }
    void setArtNetOutNetSw(int v) { m_artOutPortAddress = setNetSwInPortAddress(v & 255, m_artOutPortAddress); }
    void setArtNetOutSubNetSw(int v) { m_artOutPortAddress = setSubSwInPortAddress(v, m_artOutPortAddress); }
    void setArtNetOutUniv(int v) { m_artOutPortAddress = setUnivInPortAddress(v, m_artOutPortAddress); }

    int artNetInUnivForPage(int page) const { return univForPage(artNetInUniv(), page); }
    int artNetOutUnivForPage(int page) const { return univForPage(artNetOutUniv(), page); }
    // Only the universe nibble moves with the page; the sub-net nibble stays. Base 0x1E on page 3
    // gives 0x12, not 0x21.
    int artNetInLowBytePortAddressForPage(int page) const { return (m_artInPortAddress & 0xF0) | artNetInUnivForPage(page); }
    int artNetOutLowBytePortAddressForPage(int page) const { return (m_artOutPortAddress & 0xF0) | artNetOutUnivForPage(page); }
    int artNetInHighBytePortAddress() const { return (m_artInPortAddress >> 8) % 256; }
    int artNetOutHighBytePortAddress() const { return (m_artOutPortAddress >> 8) % 256; }

    // The single-universe restriction does not touch Art-Net, so the page is ignored.
    bool artNetEnabledForPage(int) const { return true; }
    // singleUniverse counts from 1 while pages count from 0: a value of 3 lets page 2 through.
    // Below 1 there is no restriction.
    bool sacnEnabledForPage(int page) const { return m_singleUniverse < 1 || m_singleUniverse == (page % 256) + 1; }
    // The high and low byte come from the same sum, so the carry shows up here: base universe 255
    // on page 1 gives 1 here and 0 in the low byte, universe 256.
    int sacnInHighByteUniverseForPage(int page) const { return ((m_sacnInUniverse + page) >> 8) & 255; }
    int sacnInLowByteUniverseForPage(int page) const { return (m_sacnInUniverse + page % 256) & 255; }
    int sacnOutHighByteUniverseForPage(int page) const { return ((m_sacnOutUniverse + sacnOutPageOffset(page)) >> 8) & 255; }
    int sacnOutLowByteUniverseForPage(int page) const { return (m_sacnOutUniverse + sacnOutPageOffset(page)) & 255; }

    QString preferredAddressForArtNet() const { return m_artnetBindAddress; }
    // Local addresses in network byte order; 0 is any address.
    quint32 bindAddressForArtNet() const { return 0; }
    // Answers 0 while m_useAnyInADDR is set, which is the default, so a stored address takes
    // effect only after setUseAnyInADDR(false).
    quint32 bindAddressForSACN() const;

    // Only the input protocol differs in the copy; this object stays as it was.
    std::shared_ptr<QZDMXEthernetConfig> duplicateConfigWithInputProtocol(int inprotocol) const;

    int artInPortAddress() const { return m_artInPortAddress; }
    void setArtInPortAddress(int v) { m_artInPortAddress = v; }
    int sacnInUniverse() const { return m_sacnInUniverse; }
    void setSacnInUniverse(int v) { m_sacnInUniverse = v; }
    int inprotocol() const { return m_inprotocol; }
    void setInprotocol(int v) { m_inprotocol = v; }
    int artOutPortAddress() const { return m_artOutPortAddress; }
    void setArtOutPortAddress(int v) { m_artOutPortAddress = v; }
    int sacnOutUniverse() const { return m_sacnOutUniverse; }
    void setSacnOutUniverse(int v) { m_sacnOutUniverse = v; }
    int outprotocol() const { return m_outprotocol; }
    void setOutprotocol(int v) { m_outprotocol = v; }
    qint64 acnPriority() const { return m_acnPriority; }
    void setAcnPriority(qint64 v) { m_acnPriority = v; }
    bool sendToTarget() const { return m_sendToTarget; }
    void setSendToTarget(bool v) { m_sendToTarget = v; }
    bool setTargetToBroadcast() const { return m_setTargetToBroadcast; }
    void setSetTargetToBroadcast(bool v) { m_setTargetToBroadcast = v; }
    bool useAnyInADDR() const { return m_useAnyInADDR; }
    void setUseAnyInADDR(bool v) { m_useAnyInADDR = v; }
    QString artnetBindAddress() const { return m_artnetBindAddress; }
    void setArtnetBindAddress(const QString &v) { m_artnetBindAddress = v; }
    QString sacnBindAddress() const { return m_sacnBindAddress; }
    void setSacnBindAddress(const QString &v) { m_sacnBindAddress = v; }
    QString targetAddress() const { return m_targetAddress; }
    void setTargetAddress(const QString &v) { m_targetAddress = v; }
    QString shortName() const { return m_shortName; }
    void setShortName(const QString &v) { m_shortName = v; }
    int singleUniverse() const { return m_singleUniverse; }
    void setSingleUniverse(int v) { m_singleUniverse = v; }

    // Compares every member, so a changed short name alone makes two configurations unequal.
    bool operator==(const QZDMXEthernetConfig &) const = default;

    // The Art-Net universe that page p takes after a base universe: past 15 it
    // wraps, skipping 0 on the first wrap.
    static int univForPage(int universe, int page)
    {
        // From base 14 the pages take 14, 15, 1, 2 and so on, as the + 1 steps over 0 at s = 16.
        // At s = 31 the result is 0.
        const int s = (universe + page) % 256;
        return s < 16 ? s : (s + 1) % 16;
    }
private:
    // With a single universe chosen, the enabled page goes out on the configured universe itself:
    // output universe 5 and singleUniverse 3 send page 2 as universe 5, not 7. The input universes
    // do not use this offset.
    int sacnOutPageOffset(int page) const { return m_singleUniverse < 1 ? page : 0; }

    int m_artInPortAddress = 0;
    // E1.31 universes are numbered from 1.
    int m_sacnInUniverse = 1;
    int m_inprotocol = 0;
    int m_artOutPortAddress = 0;
    int m_sacnOutUniverse = 1;
    int m_outprotocol = 0;
    qint64 m_acnPriority = 100;
    bool m_sendToTarget = false;
    bool m_setTargetToBroadcast = false;
    bool m_useAnyInADDR = true;
    QString m_artnetBindAddress;
    QString m_sacnBindAddress;
    QString m_targetAddress;
    QString m_shortName = QStringLiteral("QZDMXEthernet");
    int m_singleUniverse = 0;
};

} // namespace tessaline
