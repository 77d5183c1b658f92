#pragma once

#include "patch/QZPatchElement.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

class CTXMLObject;
class QZDMXTable;

// One parameter of a channel part: its subindex, resolution (8-bit, or a
// 16-bit coarse and fine pair), offset from the part's base address, fine
// offset, home and park levels, use text and defined values. Stored as "sc".
// Owns its defined-value table. Edited on the main thread; the output thread
// reads address, level, resolution, fine offset, park and the external
// intensity flag under the channels setup's lock.
class QZSubchannel : public QZPatchElement
{
public:
    static constexpr char kElement[] = "sc";
    static constexpr qint64 kMaximumOffset = 511;

    explicit QZSubchannel(qint64 subindex = 0) : m_subindex(subindex) {}
    static std::shared_ptr<QZSubchannel> subchannelWithSubindex(qint64 subindex);
    // Copies everything but the address and level texts; the table is copied too.
    std::shared_ptr<QZSubchannel> copy() const;

    bool externalIntensity() const { return m_externalIntensity; }
    void setExternalIntensity(bool on)
    {
        m_externalIntensity = on;
        outputFieldsEdited();
    }
    qint64 subindex() const { return m_subindex; }
    void setSubindex(qint64 subindex) { m_subindex = subindex; }
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    qint64 resolution() const { return m_resolution; }
    void setResolution(qint64 resolution)
    {
        m_resolution = resolution == 2 ? 2 : 1;
        outputFieldsEdited();
    }
    double home() const { return m_home; }
    void setHome(double home) { m_home = home; }
    double park() const { return m_park; }
    void setPark(double park)
    {
        m_park = park;
        outputFieldsEdited();
    }
    QString use() const { return m_use; }
    void setUse(const QString &use) { m_use = use; }
    std::shared_ptr<QZDMXTable> values() const { return m_values; }
    void setValues(std::shared_ptr<QZDMXTable> values) { m_values = std::move(values); }
    qint64 offset() const { return m_offset; }
    void setOffset(qint64 offset) { m_offset = offset; }
    // Clamped to 0-511.
    void validateAndSetOffset(qint64 offset);
    qint64 fineOffset() const { return m_fineOffset; }
    // Only -1 (fine byte first) and 1-511 are accepted; false (and logged) otherwise.
    bool setFineOffset(qint64 fineOffset);
    // The address of the fine byte; 0 for an 8-bit or unpatched parameter and
    // for a fine byte that would fall outside 1-6144.
    qint64 fineAddress() const;

    int compare(const QZSubchannel &other) const;
    int compareOffset(const QZSubchannel &other) const;

    // The target takes the address and level; any other answers false when it
    // holds the same address. Addresses outside 0-6144 are refused (false).
    bool patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    // As above, but another holder loses the address, and the target takes
    // the level only when it lies in 0-100.
    bool patchAddressExclusivelyLevelToSubchannel(qint64 address, double level, const QZSubchannel *target);
    void clearPatch()
    {
        m_address = 0;
        outputFieldsEdited();
    }

    QString addressForFine(bool fine) const;
    QString encodedAddressForFine(bool fine) const;
    QString patchTableString() const;
    QString patchTableStringForAddress(qint64 address) const;
    QString homeString() const;
    static QString stringWithLevelHexFormat(double level, bool hexFormat);
    static void setUseForSubchannel(const QString &use, QZSubchannel &subchannel);
    bool matchesSearchString(const QString &text) const;

    // Defined values (answers for a parameter without a table in brackets).
    QStringList arrayOfDefinedValues() const;                   // (empty)
    QStringList menuTitlesOfDefinedValues() const;              // (empty)
    float levelForDefinedValue(const QString &text) const;      // (-1)
    float levelForEntryWithDefinedValue(const QString &text) const;
    qint64 indexForDefinedValueAtLevel(float level) const;      // (0)
    QString valueForDefinedValueAtLevel(float level) const;     // ("0", also for an empty table)
    QString titleForDefinedValueAtLevel(float level) const;     // ("-0")
    float levelForDefinedValueAtIndex(qint64 index) const;      // (0)
    void importValuesFromFilename(const QString &path);
    // The subindex when the text names a defined value, else NotFound.
    qint64 subindexForDefinedValue(const QString &text) const;

    // "sc"; the address is not stored, the part rebuilds it from its base.
    std::shared_ptr<CTXMLObject> xmlObject() const { return xmlObjectWithOffset(m_offset); }
    // The same, written with the offset the part computed for its file.
    std::shared_ptr<CTXMLObject> xmlObjectWithOffset(qint64 offset) const;
    // nullptr without "si". With the import bit 64 the address becomes base +
    // offset; an offset saved negative (a parameter left unpatched in a patched
    // part) reads back unpatched. Offsets beyond 511 are kept when base +
    // offset is an address (a parameter patched in another universe from its
    // part's base), else clamped.
    static std::shared_ptr<QZSubchannel> subchannelWithXMLObject(const CTXMLObject &xml, qint64 baseAddress,
                                                                 qint64 importMode);

    // Patch-array entries of the ASCII patch export, indexed by address - 1;
    // entries outside the arrays are not written.
    void addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                               bool hexFormat) const;
    void addExtendedPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                                       bool hexFormat) const;
    // Only the fine byte's entry ("channel.subindex+500"), for a 16-bit
    // parameter whose coarse byte another line carries.
    void addFinePatchToArrayLevelsChannel(QStringList &patch, QStringList &levels, qint64 channel) const;

private:
    bool acceptAddress(qint64 address) const;

    // What the output pass reads sits together, next to the address and
    // level of the base.
    bool m_externalIntensity = false;
    qint64 m_resolution = 1;
    double m_park = -1.0;
    qint64 m_fineOffset = 1;
    qint64 m_subindex = 0;
    QString m_key;
    double m_home = 0.0;
    QString m_use;
    std::shared_ptr<QZDMXTable> m_values;
    qint64 m_offset = 0;
};

} // namespace tessaline
