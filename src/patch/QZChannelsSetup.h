#pragma once

#include "patch/QZStoredSwitch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

// The patch of one show: its channels (channel templates) numbered from 1, at
// most 2048, each made of parts whose subchannels sit on DMX addresses 1-6144.
// It finds channels, parts and subchannels, patches, unpatches and checks
// addresses across all channels, keeps the selection, home values and the
// total output-slot count, reads and writes "channels_setup" (and the older
// "ml_master_channels"), exports the patch as text, and turns slot levels into
// the 6144 DMX bytes.
//
// Owns: its channel templates (each template's owner points back here).
// Threads: everything runs on the main thread except the DMX pass
// (setLevelsInArray..., output thread) and fillSubindexRefArray (the thread
// that maps received DMX). The pass walks a flat table of every slot's
// subchannels, rebuilt with the slots (makeSubchannelRefs) under the lock;
// any change of the channel list or of a channel's slots since then marks
// the table out of date (an atomic generation), and the pass walks the
// channels themselves until the next rebuild. The table holds copies of the
// subchannels' output fields, which the pass itself brings up to date after
// any edit of them (the patch elements' atomic edit count). The setup is the
// lock that the fade buffer takes around a pass
// (std::lock_guard<QZChannelsSetup>); operations here that
// change channels, parts or addresses take it too, so a pass never meets a
// half-made edit. The lock is recursive: an editor may hold it across several
// calls. Lock order: document live state, fade buffer, channels setup.
namespace tessaline {

class CTXMLObject;
class QZAddressRowArray;
class QZChannelPart;
class QZChannelSummaryOwner;
class QZChannelSummaryRow;
class QZChannelTemplate;
class QZChannelTranslations;
class QZSubchannel;
class QZSubindexList;
class QZSubindexRef;
class QZSubindexSubchannelsRef;

class QZChannelsSetup : public std::enable_shared_from_this<QZChannelsSetup>
{
public:
    static constexpr qint64 kMaximumChannels = 2048;
    static constexpr qint64 kNumberOfAddresses = 6144;
    static constexpr qint64 kAddressesPerUniverse = 512;
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    // Import-mode bits shared by the patch readers.
    static constexpr qint64 kImportKeepPatchedOnly = 1;
    static constexpr qint64 kImportGroup = 8;
    static constexpr qint64 kImportNote = 16;
    static constexpr qint64 kImportUse = 32;
    static constexpr qint64 kImportAddresses = 64;
    static constexpr qint64 kImportVirtualIntensity = 128;
    static constexpr qint64 kShowFileImportMode = 120;

    using Templates = std::vector<std::shared_ptr<QZChannelTemplate>>;

    QZChannelsSetup();
    ~QZChannelsSetup();
    QZChannelsSetup(const QZChannelsSetup &) = delete;
    QZChannelsSetup &operator=(const QZChannelsSetup &) = delete;

    static std::shared_ptr<QZChannelsSetup> channelsSetup();
    static std::shared_ptr<QZChannelsSetup> channelsSetupWithXMLObject(const CTXMLObject &element, qint64 channels,
                                                                       qint64 importMode);
    // A new setup holding a copy of every template; its slot total stays 0
    // until makeSubchannelRefs().
    std::shared_ptr<QZChannelsSetup> copy() const;

    // The object lock (BasicLockable), shared with the output thread.
    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    bool try_lock() { return m_lock.try_lock(); }

    // Size.
    qint64 numberOfChannels() const { return qint64(m_templates.size()); }
    const Templates &templates() const { return m_templates; }
    std::shared_ptr<QZChannelTemplate> newChannel();
    void addChannelTemplate(const std::shared_ptr<QZChannelTemplate> &channel);
    std::shared_ptr<QZChannelTemplate> insertNewChannelAt(qint64 index);
    void removeChannelAt(qint64 index);
    // Puts the template in place of the channel at the 0-based index and owns
    // it; false (nothing changed) for an index outside the channels.
    bool replaceChannelTemplateAtIndex(qint64 index, const std::shared_ptr<QZChannelTemplate> &channel);
    // Kept positions receive copies of the old templates: fetch templates again after it.
    void setNumberOfChannels(qint64 count);
    bool initializeNumberOfChannels(qint64 count);

    // Lookup.
    qint64 numberOfChannelTemplate(const QZChannelTemplate *channel) const;
    std::shared_ptr<QZChannelTemplate> channelTemplateForNumber(qint64 number) const;
    std::shared_ptr<QZChannelTemplate> channelTemplateForChannelString(const QString &text) const;
    std::shared_ptr<QZSubchannel> subchannelForNumberSubindex(qint64 number, qint64 subindex) const;
    QList<std::shared_ptr<QZSubchannel>> allSubchannelsForNumberSubindex(qint64 number, qint64 subindex) const;
    std::shared_ptr<QZSubchannel> subchannelForStringInPartCreateKey(const QString &channelText, qint64 part,
                                                                     bool create, const QString &key);
    std::shared_ptr<QZChannelPart> partForChannelNumberPartCreate(qint64 number, qint64 part, bool create);
    std::shared_ptr<QZChannelPart> partForAnyChannelNumberPartCreate(qint64 number, qint64 part, bool create);
    std::shared_ptr<QZChannelPart> partForChannelNumberSubindex(qint64 number, qint64 subindex) const;
    std::shared_ptr<QZChannelPart> existingPartForChannelNumberTypeNameBaseAddress(qint64 number,
                                                                                   const QString &typeName,
                                                                                   qint64 baseAddress) const;
    std::shared_ptr<QZSubindexRef> channelAndSubindexForAddress(qint64 address) const;
    // The slot's 0-based position in the level array of the DMX pass; kNotFound
    // when the channel or its slot does not exist.
    qint64 outputIndexForChannelSubindex(qint64 channel, qint64 subindex) const;
    bool hasPatchForNumberSubindex(qint64 number, qint64 subindex) const;

    // Patch-table rows: one per part, a channel without parts takes one.
    qint64 totalNumberOfChannelsParts() const;
    std::shared_ptr<QZChannelPart> partForRow(qint64 row) const;
    qint64 channelNumberForRow(qint64 row) const;
    qint64 rowIndexForSearchStringStartIndex(const QString &text, qint64 start) const;
    void addToAddressRows(QZAddressRowArray &rows) const;

    // Patching. A false answer means the address was also patched elsewhere.
    bool patchAddressStringToSubchannel(const QString &addressText, const QZSubchannel *subchannel);
    bool patchBaseAddressToSubchannel(qint64 address, const QZSubchannel *subchannel);
    bool patchAddressStringExclusivelyToSubchannel(const QString &addressText, const QZSubchannel *subchannel);
    void doPatchChannelDimmerLevel(const QString &channelText, const QString &addressText, const QString &levelText);
    qint64 patchChannelPartToAddressLevel(qint64 channel, const QString &part, qint64 address,
                                          const QString &levelText);
    void clearAddressesForPart(qint64 channel, const QString &part);
    void unpatchAddress(qint64 address);
    void clearPatch();
    void unpatchAll();
    void patchOneToOne();
    bool checkForConflictsWithAddressOfSubchannel(qint64 address, const QZSubchannel *subchannel) const;
    // A null QString when the patch is sound.
    QString checkPatch() const;
    // Rebuilds every channel's slots and the total; call after any change of
    // channels, parts or subchannels.
    qint64 makeSubchannelRefs();
    qint64 numberOfSubchannelRefs() const { return m_numberOfSubchannelRefs; }
    // A channel's slots or the channel list changed: the pass's flat table
    // no longer matches them until the next makeSubchannelRefs().
    void slotsChanged() { m_slotsGeneration.fetch_add(1, std::memory_order_relaxed); }
    // Whether the pass walks the flat table (for tests and measurements).
    bool outputTableIsCurrent() const;

    // Selection.
    void unhilightAllChannelTemplates();
    bool highlightForChannelAtNumber(qint64 number) const;
    void setHighlightForChannelAtNumber(bool highlight, qint64 number);
    qint64 numberOfFirstHighlightedChannel() const;
    bool multipleHighlightedChannels() const;
    QString highlightedChannelsString() const;
    std::shared_ptr<QZSubindexList> subindexListForHighlightedChannels(bool onlyHighlighted) const;
    std::shared_ptr<QZSubindexList> subindexChannelListForHighlighted() const;
    bool patchHighlightedChannelToString(const QString &addressText);
    qint64 subindexForDefinedValueInHilightedChannels(const QString &name) const;

    // Home values and keys.
    double homeForChannelNumberSubindex(qint64 number, qint64 subindex) const;
    QString homeStringForChannelNumberSubindex(qint64 number, qint64 subindex) const;
    void setHomeForChannelNumberSubindex(double home, qint64 number, qint64 subindex);
    void setKeyForSubindex(const QString &key, qint64 subindex);

    // Address queries.
    qint64 highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const;
    qint64 highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const;
    // The highest used address, then every unused address below it.
    QList<qint64> listOfUnusedAddresses() const;
    // Entry i names the channel and subindex patched at initial + i (null where none).
    void fillSubindexRefArrayInitialAddressSize(std::vector<std::shared_ptr<QZSubindexRef>> &array,
                                                qint64 initialAddress, qint64 size) const;
    // Adds every channel's slots to the list; returns the parameter-kind flags
    // (1 colour, 2 pan, 4 tilt, 8 iris, 16 beam) merged into flags.
    void updateSubindexListFlags(QZSubindexList &list, qint64 &flags) const;

    // Level collection into an address-indexed list (element address - 1).
    void setLevelInArrayForChannelSubindex(double level, QList<double> &array, qint64 channel,
                                           qint64 subindex) const;

    // The DMX pass: every slot level (percent) into the 6144-byte array, in slot
    // order; the caller holds this setup's lock. Allocation-free. Returns the
    // address use: the number of addresses in use (highest index written + 1,
    // 1 to 6144) in the low 32 bits, one bit per universe that received a byte
    // (bit p = universe p + 1) in the high 32 bits.
    quint64 setLevelsInArrayWithLevelArrayMaxIndex(std::uint8_t *dmx, const double *levels,
                                                   qint64 maxIndex) const;

    // True once per change of the patch (makeSubchannelRefs) when a caller's
    // level array holds fewer slots than the patch has, so that the caller
    // reports the cut once rather than on every pass. Lock-free and
    // allocation-free; the caller holds this setup's lock, as for the pass.
    bool takeSlotLimitWarning(qint64 capacity);

    // The process-wide park switch.
    static bool parkEnabled() { return s_parkEnabled.isOn(); }
    static void setParkEnabled(bool enabled);
    static void initParkEnabled();
    static void toggleParkEnabled();
    bool hasParkForNumberSubindex(qint64 number, qint64 subindex) const;

    // The show file.
    std::shared_ptr<CTXMLObject> xmlObject() const;
    void setupWithXMLObjectChannelsImportMode(const CTXMLObject &element, qint64 channels, qint64 importMode);

    // The older multimaster form: every parameter a channel of its own.
    std::shared_ptr<CTXMLObject> multimasterXMLObject() const;
    void importMultimastersXMLFromRootImportMode(const CTXMLObject &root, qint64 importMode);
    void removeFineSubchannels();
    void findBaseAddressAndOffsets();
    void setTypeOfImportedParts();

    // Exports. The summary table: comma- or tab-separated, a header line and a
    // line per part, or (old order) one row per parameter without header.
    QString delimitedStringUsingCSVOldOrder(bool csv, bool oldOrder) const;
    // USITT ASCII "Patch" lines for intensities, then "$$sPatch" extension lines
    // (or, with translations, "Patch" lines of the translated channels).
    QString asciiStringWithPageHexFormatTranslationsZero(const QString &page, bool hexFormat,
                                                         const QZChannelTranslations *translations, bool zero) const;
    QString asciiStringWithPageHexFormatZero(const QString &page, bool hexFormat, bool zero) const;
    void appendExtendedAsciiStringToMutableStringPageHexFormatTranslationsZero(
        QString &text, const QString &page, bool hexFormat, const QZChannelTranslations *translations,
        bool zero) const;
    QString tabDelimitedEOSLightwrightStringWithOptions(qint64 options) const;
    QString csvPatchSynchStringString() const;
    QList<std::shared_ptr<QZChannelSummaryRow>> dataRowItemsWithOwner(QZChannelSummaryOwner *owner) const;

private:
    struct AddressUse;
    // What the pass reads of a subchannel.
    struct OutputFields
    {
        qint64 address;
        qint64 fineOffset;
        double park;
        double level;
        bool externalIntensity;
        bool wide; // 16-bit
        static OutputFields of(const QZSubchannel &subchannel);
    };
    // One subchannel of a slot, in slot order: where its level and its
    // channel's intensity (-1: none) sit in the pass's level array, and a
    // copy of its fields, so the pass reads one array instead of thousands
    // of objects scattered on the heap.
    struct OutputEntry
    {
        qint64 slot;
        qint64 intensitySlot;
        const QZSubchannel *subchannel;
        OutputFields fields;
    };
    // Built on the main thread under the lock; holds the subchannels it points to.
    void rebuildOutputTable();
    // The pass through the channels themselves, while the table is out of date.
    void walkChannelsIntoArray(std::uint8_t *dmx, const double *levels, qint64 limit, AddressUse &use,
                               bool park) const;
    // The pass, one channel: its slots from start (below limit); returns where the next channel starts.
    static qint64 setLevelsInArrayWithLevelArrayStartAtMaxIndexAddressUsePark(const QZChannelTemplate &channel,
                                                                            std::uint8_t *dmx, const double *levels,
                                                                            qint64 start, qint64 limit,
                                                                            AddressUse &use, bool park);
    // The pass, one subchannel: its byte or 16-bit pair for slot level and channel intensity (-1: none).
    static void setLevelInArrayDmxLevelIntensityAddressUseParkEnabled(const QZSubchannel &subchannel,
                                                                      std::uint8_t *dmx, double level,
                                                                      double intensity, AddressUse &use,
                                                                      bool parkEnabled);
    static void writeFields(const OutputFields &fields, std::uint8_t *dmx, double level, double intensity,
                            AddressUse &use, bool parkEnabled);
    // The pass, under the lock: the table's copies follow the subchannels
    // after any edit of their fields.
    void refreshOutputFields() const;
    void adoptTemplate(const std::shared_ptr<QZChannelTemplate> &channel);
    // Appends new templates up to count, keeping the existing ones: a patch
    // grown one channel at a time (an import) stays linear. Lock held.
    void growToNumberOfChannels(qint64 count);

    // The older multimaster form, one channel at a time ("mlchan").
    static std::shared_ptr<CTXMLObject> multimasterXMLObjectWithChannelNumber(const QZChannelTemplate &channel,
                                                                              qint64 number);
    void importMultimasterXMLFromRootImportMode(QZChannelTemplate &channel, const CTXMLObject &root,
                                                qint64 importMode);
    void importSingleFromMasterRootSubindexObjectImportMode(QZChannelTemplate &channel, const CTXMLObject &chan,
                                                            const CTXMLObject &sref, qint64 importMode);
    struct MasterChannelFields;
    // One parameter of an older-form "chan" given to a part: type, group, note, use, table, key and address.
    std::shared_ptr<QZSubchannel> importMasterParameter(QZChannelTemplate &channel, QZChannelPart &part,
                                                        qint64 subindex, const QString &key,
                                                        const MasterChannelFields &fields, const QString &address,
                                                        qint64 importMode);
    void importDeviceFromChannelObjectsSubindexObjectsImportMode(QZChannelTemplate &channel,
                                                                 const QList<std::shared_ptr<CTXMLObject>> &chans,
                                                                 const QList<std::shared_ptr<CTXMLObject>> &srefs,
                                                                 qint64 importMode);

    mutable std::recursive_mutex m_lock;
    Templates m_templates;
    qint64 m_numberOfSubchannelRefs = 0;
    quint64 m_patchGeneration = 1;                 // bumped by makeSubchannelRefs
    std::atomic<quint64> m_slotLimitWarnedGeneration{0};
    std::atomic<quint64> m_slotsGeneration{1};
    quint64 m_outputTableGeneration = 0; // the slots generation the table was built from
    // Written by the main thread's rebuild and by the pass's refresh of the
    // copied fields, both under the lock.
    mutable std::vector<OutputEntry> m_outputTable;
    mutable quint64 m_outputFieldsEdits = 0; // the edit count the copies reflect
    std::vector<std::shared_ptr<const QZSubchannel>> m_outputTableSubchannels;
    static QZStoredSwitch s_parkEnabled; // "MASTER_PARK_ENABLED"
};

} // namespace tessaline
