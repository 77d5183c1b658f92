#pragma once

#include "patch/QZColorMixType.h"
#include "patch/QZSubchannel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaline {

class CTXMLObject;
class QZAddressRowArray;
class QZChannelTemplate;
class QZChannelTranslations;
class QZSubindexSubchannelsRef;

// One physical unit behind a channel: a dimmer or a device with a base DMX
// address and an ordered list of subchannels (one per parameter), each at its
// offset from the base. Stored as "part". Patches, re-bases and checks its
// addresses, keeps offsets consistent, knows its colour-mix type and writes
// its own export lines.
// Owns its subchannels; the owner (the channel) is a back reference, never
// owned. Edited on the main thread; the output thread reads subchannel
// addresses and levels under the channels setup's lock.
class QZChannelPart
{
public:
    // The use the summary forms give an intensity parameter that has none:
    // read back from a summary, it means no use.
    static constexpr const char *kUnnamedIntensityUse = "Intensity";
    using SubchannelList = QList<std::shared_ptr<QZSubchannel>>;
    using SlotList = QList<std::shared_ptr<QZSubindexSubchannelsRef>>;
    // The short name of a subindex for the summary table's "use" column, or a null text.
    using AbbreviationProvider = std::function<QString(qint64 subindex)>;
    using SubchannelComparison = int (QZSubchannel::*)(const QZSubchannel &) const;

    static constexpr char kElement[] = "part";
    // Type names given automatically.
    static constexpr char kDimmerTypeName[] = "dimmer";
    static constexpr char kDeviceTypeName[] = "device";
    // The base address older files store for a part with no subchannel
    // patched; read as unpatched (0).
    static constexpr qint64 kNoPatchedSubchannel = 6145;

    QZChannelPart() = default;
    // A copy without owner, with a copy of every subchannel.
    std::shared_ptr<QZChannelPart> copy() const;
    static std::shared_ptr<QZChannelPart> channelPartWithXMLObjectImportMode(const CTXMLObject &xml,
                                                                            qint64 importMode);
    void setupWithXMLObjectImportMode(const CTXMLObject &xml, qint64 importMode);
    // Written with the base and offsets that rebuild every address: the part's
    // own when its addresses follow them, else ones computed from the addresses.
    std::shared_ptr<CTXMLObject> xmlObjectWithPartNumber(qint64 partNumber) const;
    // Every patched parameter sits at base + offset, and none unpatched would
    // read back patched.
    bool addressesFollowBase() const;
    // The lowest address of a patched parameter; 0 when none is patched.
    qint64 lowestPatchedAddress() const;

    QZChannelTemplate *owner() const { return m_owner; }
    void setOwner(QZChannelTemplate *owner) { m_owner = owner; }
    const SubchannelList &subchannels() const { return m_subchannels; }
    void setSubchannels(const SubchannelList &subchannels) { m_subchannels = subchannels; }
    QString kind() const { return m_kind; }
    void setKind(const QString &kind) { m_kind = kind; }
    QString typeName() const { return m_typeName; }
    void setTypeName(const QString &typeName) { m_typeName = typeName; }
    QString modelMode() const { return m_modelMode; }
    void setModelMode(const QString &mode) { m_modelMode = mode; }
    qint64 baseAddress() const { return m_baseAddress; }
    void setBaseAddress(qint64 address) { m_baseAddress = address; }
    QString mixType() const { return m_mixType; }
    void setMixType(const QString &mixType) { m_mixType = mixType; }
    QString group() const { return m_group; }
    void setGroup(const QString &group) { m_group = group; }
    QString note() const { return m_note; }
    void setNote(const QString &note) { m_note = note; }
    bool intensityIsVirtual() const { return m_intensityIsVirtual; }
    void setIntensityIsVirtual(bool on) { m_intensityIsVirtual = on; }
    QString a3DInfo() const { return m_a3DInfo; }
    void setA3DInfo(const QString &info) { m_a3DInfo = info; }

    // Subchannel lookups and edits.
    std::shared_ptr<QZSubchannel> subchannelForSubindex(qint64 subindex) const;
    bool containsSubindex(qint64 subindex) const { return subchannelForSubindex(subindex) != nullptr; }
    bool containsSubchannel(const QZSubchannel *subchannel) const;
    std::shared_ptr<QZSubchannel> subchannelOnlyOrForSubindex(qint64 subindex) const;
    std::shared_ptr<QZSubchannel> baseSubchannel() const;
    std::shared_ptr<QZSubchannel> subchannelForAddress(qint64 address) const;
    std::shared_ptr<QZSubchannel> subchannelForAddressIsFine(qint64 address, bool *isFine) const;
    qint64 subindexForAddress(qint64 address) const;
    std::shared_ptr<QZSubchannel> addSubchannelWithSubindexKey(qint64 subindex, const QString &key);
    std::shared_ptr<QZSubchannel> subchannelForSubindexCreateKeyCreated(qint64 subindex, bool create,
                                                                        const QString &key, bool *created);
    void sortSubchannels(SubchannelComparison comparison);
    void moveIntensitySubchannelToTop();
    void moveSubchannelAtIndexToIndex(qint64 from, qint64 to);
    void removeFineSubchannels();
    void setKeyForSubindex(const QString &key, qint64 subindex);
    qint64 subindexForDefinedValue(const QString &text) const;
    bool matchesSearchString(const QString &text) const;
    void addSubindexesToMutableArray(SlotList &slots) const;

    // Use.
    QString use() const;
    QString anyUse() const;
    void setUse(const QString &use);

    // Type and colour.
    void setTypeBasedOnSubchannels();
    template <typename Collection>
    static QString findColorMixTypeWithCollectionMixType(const Collection &collection, qint64 *mixType)
    {
        const qint64 type = colorMixTypeOfCollection(collection);
        if (mixType)
            *mixType = type;
        return colorMixTypeName(type);
    }
    qint64 findColorMixType();

    // Patching. Each answers the AND of the subchannels' answers: false means
    // the address was also patched elsewhere.
    bool patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    bool patchAddressToSubchannel(qint64 address, const QZSubchannel *target);
    bool patchAddressStringExclusivelyToSubchannel(const QString &text, const QZSubchannel *target);
    // The same with the address and level already read from the text.
    bool patchAddressExclusivelyLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    bool patchBaseAddress(qint64 base);
    bool patchBaseAddressExclusively(qint64 base);
    QString patchStringForPatchTableByChannel() const;
    void setPatchStringForPatchTableByChannel(const QString &text);
    void patchIntensityProportionallyFromString(const QString &text);
    void clearAddresses();
    void unpatchAddress(qint64 address);
    void patchOneToOneForChannelNumber(qint64 number);
    void findBaseAddressAndOffsets();
    void assignOffsets();
    qint64 maxOffset() const;
    void checkVirtualIntensity();
    qint64 highestAddress() const;
    qint64 highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const;
    qint64 intensityAddress() const;
    bool checkPatchOfSubchannel(qint64 address, const QZSubchannel *subchannel) const;
    // A null text when the part's addresses are sound.
    QString checkPatch() const;
    void addToAddressRowsRow(QZAddressRowArray &rows, qint64 row) const;
    void markPatchedInMutableArray(QList<qint64> &array) const;

    // Numbers and display texts.
    qint64 partNumber() const;
    QString partNumberString() const;
    QString channelPartString() const;
    QString baseAddressString() const;
    QString fullPatchString() const;
    QString infoForKeyProvider(const QString &key, const AbbreviationProvider &provider) const;

    // Export lines.
    void addToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                const QString &delimiter) const;
    QString useStringForSummaryUsing(const AbbreviationProvider &provider) const;
    void addOldColumnsToArrayWithChannel(QList<QStringList> &rows, const QString &channel) const;
    static qsizetype mutableArrayContainsSubindex(const QList<QStringList> &rows, const QString &key);
    void addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                               bool hexFormat) const;
    void addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(QStringList &patch, QStringList &levels,
                                                                   qint64 channel,
                                                                   const QZChannelTranslations *translations,
                                                                   bool hexFormat) const;
    void addEOSLightwrightToMutableStringForChannelOptions(QString &text, const QString &channel,
                                                           qint64 options) const;
    static QString convertColorPrefixForEOS(const QString &note);
    qint64 addPatchSynchToMutableStringForChannelIndexPartCount(QString &text, const QString &channel, qint64 index,
                                                                qint64 part, const QString &count) const;
    void addSubindexesToXMLObjectChannelToXMLObject(CTXMLObject &srefs, CTXMLObject &channels) const;
    static qint64 xmlArrayIndexOfSubindex(const QList<std::shared_ptr<CTXMLObject>> &srefs, qint64 subindex);
    static void addEmptyIntensityToXMLObjectChannelToXMLObject(CTXMLObject &srefs, CTXMLObject &channels);

private:
    bool patchOwnerAddressStringExclusively(const QString &text, const QZSubchannel *subchannel);
    bool patchOwnerBaseAddress(qint64 address, const QZSubchannel *subchannel);
    bool isVirtualIntensitySubchannel(const QZSubchannel &subchannel) const;
    QString summaryUseText(const QZSubchannel &subchannel) const;

    bool m_intensityIsVirtual = false;
    QZChannelTemplate *m_owner = nullptr;
    SubchannelList m_subchannels;
    QString m_kind;
    QString m_typeName;
    QString m_modelMode;
    qint64 m_baseAddress = 0;
    QString m_mixType;
    QString m_group;
    QString m_note;
    QString m_a3DInfo;
};

} // namespace tessaline
