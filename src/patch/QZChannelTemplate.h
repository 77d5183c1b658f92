#pragma once

#include "patch/QZChannelPart.h"
#include "patch/QZSubindexSubchannelsRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaline {

class CTXMLObject;
class QZAddressRowArray;
class QZChannelSummaryOwner;
class QZChannelSummaryRow;
class QZChannelTranslations;
class QZChannelsSetup;
class QZSubindexList;
class QZSubindexRef;

// One channel of the patch: its parts and, derived from them, its output
// slots (one per subindex, holding every subchannel that carries it), in
// which fade buffers hold levels and the DMX pass works. Stored as "chan".
// Owns its parts and slots; the owner (the channels setup) is a back
// reference, never owned. Without an owner (a template being set up) patch
// operations work among the channel's own parts.
// Edited on the main thread; the output thread reads the slots under the
// channels setup's lock.
class QZChannelTemplate
{
public:
    using PartList = QList<std::shared_ptr<QZChannelPart>>;
    using SlotList = QZChannelPart::SlotList;

    // More parts than addresses would patch nothing.
    static constexpr qint64 kMaximumParts = 6144;

    QZChannelTemplate() = default;
    // A copy without owner: copies of every part, the same selection, fresh slots.
    std::shared_ptr<QZChannelTemplate> copy() const;
    static std::shared_ptr<QZChannelTemplate> channelTemplateWithXMLObjectImportMode(const CTXMLObject &xml,
                                                                                    qint64 importMode);

    bool highlight() const { return m_highlight; }
    void setHighlight(bool on) { m_highlight = on; }
    QZChannelsSetup *owner() const { return m_owner; }
    void setOwner(QZChannelsSetup *owner) { m_owner = owner; }
    const PartList &parts() const { return m_parts; }
    const SlotList &subchannelrefs() const { return m_subchannelrefs; }
    qint64 intensityIndex() const { return m_intensityIndex; }

    // Identity and parts.
    qint64 channelNumber() const;
    QString channelNumberString() const;
    qint64 numberOfParts() const { return m_parts.size(); }
    qint64 numberOfChannelsParts() const { return std::max<qint64>(1, m_parts.size()); }
    std::shared_ptr<QZChannelPart> newPart();
    void addChannelPart(const std::shared_ptr<QZChannelPart> &part);
    void setNumberOfParts(qint64 count);
    // Removes the part at the 0-based index (nothing outside the parts).
    void removePartAtIndex(qint64 index);
    std::shared_ptr<QZChannelPart> partForNumber(qint64 number) const;
    std::shared_ptr<QZChannelPart> partForNumberCreate(qint64 number, bool create);
    std::shared_ptr<QZChannelPart> emptyChannelPart();
    qint64 numberForPart(const QZChannelPart *part) const;
    bool hasPart(qint64 number) const { return number >= 1 && number <= m_parts.size(); }
    std::shared_ptr<QZChannelPart> partForPartRowIndex(qint64 row) const;
    qint64 partForSubchannel(const QZSubchannel *subchannel) const;
    std::shared_ptr<QZChannelPart> partForSubindex(qint64 subindex) const;
    std::shared_ptr<QZChannelPart> existingPartForChannelNumberTypeNameBaseAddress(qint64 channel,
                                                                                   const QString &typeName,
                                                                                   qint64 baseAddress) const;
    bool hasVirtualIntensityPart() const;

    // Subchannels and slots.
    std::shared_ptr<QZSubchannel> subchannelForSubindexPartCreateKey(qint64 subindex, qint64 part, bool create,
                                                                     const QString &key);
    std::shared_ptr<QZSubchannel> subchannelForSubindex(qint64 subindex) const;
    bool hasSubchannelForSubindex(qint64 subindex) const { return subchannelForSubindex(subindex) != nullptr; }
    QZSubindexSubchannelsRef::SubchannelList allSubchannelsForSubindex(qint64 subindex) const;
    qint64 makeSubchannelRefs();
    qint64 numberOfSubchannelRefs() const { return m_subchannelrefs.size(); }
    qint64 subchannelRefIndexForSubindex(qint64 subindex) const;
    qint64 subindexForAddress(qint64 address) const;
    qint64 subindexForDefinedValue(const QString &text) const;
    bool hasPatchForSubindex(qint64 subindex) const;
    qint64 colorMixType();
    static qint64 colorMixTypeFromQZColorMixType(const QString &name);
    static QString qzcolorMixTypeFromColorMixType(qint64 type);

    // Patching: true means no conflict was met.
    bool patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    bool patchAddressToSubchannel(qint64 address, const QZSubchannel *target);
    bool patchAddressStringExclusivelyToSubchannel(const QString &text, const QZSubchannel *target);
    // The same with the address and level already read from the text.
    bool patchAddressExclusivelyLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    bool patchBaseAddressToSubchannel(qint64 address, const QZSubchannel *target);
    bool patchOwnerAddressStringExclusivelyToSubchannel(const QString &text, const QZSubchannel *target);
    qint64 patchPartToAddressLevel(const QString &partText, qint64 baseAddress, const QString &levelText);
    void clearAddressesForPart(const QString &partText);
    void unpatchAddress(qint64 address);
    void clearAddresses();
    void clearPatch();
    void patchOneToOneForChannelNumber(qint64 number);
    bool checkPatchOfSubchannel(qint64 address, const QZSubchannel *subchannel) const;
    bool checkForConflictsWithAddressOfSubchannel(qint64 address, const QZSubchannel *subchannel) const;
    // A null text when every part is sound.
    QString checkPatch() const;

    // Queries for displays and imports.
    qint64 highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const;
    qint64 highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const;
    void fillSubindexRefArrayInitialAddressSizeChannel(std::vector<std::shared_ptr<QZSubindexRef>> &array,
                                                       qint64 initialAddress, qint64 size, qint64 channel) const;
    void addToAddressRowsRow(QZAddressRowArray &rows, qint64 &row) const;
    void markPatchedInMutableArray(QList<qint64> &array) const;
    void setKeyForSubindex(const QString &key, qint64 subindex);
    void sortSubchannels(QZChannelPart::SubchannelComparison comparison);
    void addSubindicesToList(QZSubindexList &list) const;
    void addToQZSubindexList(QZSubindexList &list) const;
    void addToDataRowArrayOwner(QList<std::shared_ptr<QZChannelSummaryRow>> &rows,
                                QZChannelSummaryOwner *owner) const;

    // Export lines of every part, in order.
    void addToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                const QString &delimiter) const;
    void addOldColumnsToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                          const QString &delimiter) const;
    void addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                               bool hexFormat) const;
    void addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(QStringList &patch, QStringList &levels,
                                                                   qint64 channel,
                                                                   const QZChannelTranslations *translations,
                                                                   bool hexFormat) const;
    void addEOSLightwrightToMutableStringForChannelOptions(QString &text, const QString &channel,
                                                           qint64 options) const;
    qint64 addPatchSynchToMutableStringForChannelIndex(QString &text, const QString &channel, qint64 index) const;

    // "chan": every part, or only the part at a valid 0-based index (as part 1).
    std::shared_ptr<CTXMLObject> xmlObjectWithChannelNumberPartIndex(qint64 number, qint64 partIndex) const;
    std::shared_ptr<CTXMLObject> xmlObjectWithChannelNumber(qint64 number) const;
    void setupWithXMLObjectImportMode(const CTXMLObject &xml, qint64 importMode);

private:
    std::shared_ptr<QZChannelPart> appendNewPart();
    bool growPartsTo(qint64 count);
    // The slots of a part just added after all others, added to the slots the
    // other parts made: the same slots makeSubchannelRefs would make, without
    // going over every part again (a reader adding a dimmer at a time).
    void addLastPartToSubchannelRefs();

    bool m_highlight = false;
    QZChannelsSetup *m_owner = nullptr;
    PartList m_parts;
    SlotList m_subchannelrefs;
    qint64 m_intensityIndex = -1;
};

} // namespace tessaline
