#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tessaline {

class QZChannelPart;
class QZChannelTemplate;
class QZSubchannel;
class QZSubindexList;

// What the channel setup sheet edits: a copy of one channel's template, the
// address step per part from one highlighted channel to the next, and the
// copy-to-alternate-patch choice. The sheet's tables (parts, parameters of
// the selected part) read and write their cells here; the show document
// applies the finished template to the highlighted channels.
// Owns the template copy. Threads: main thread only.
class QZChannelSetupSheetController
{
public:
    // The show's title of a subindex, for parameters without a key.
    using SubindexTitles = std::function<QString(qint64 subindex)>;

    static constexpr qint64 kMaximumAddressOffset = 511;

    explicit QZChannelSetupSheetController(SubindexTitles titles = {});

    // Stores the template and whether several channels are set up; with
    // several, each part's offset starts one past its highest parameter offset.
    void setupWithChannelTemplateMultipleChannels(std::shared_ptr<QZChannelTemplate> channel, bool multiple);
    std::shared_ptr<QZChannelTemplate> channelTemplate() const { return m_channelTemplate; }
    bool settingUpMultipleChannels() const { return m_settingUpMultipleChannels; }
    const QList<qint64> &partAddressOffsets() const { return m_partAddressOffsets; }
    void setPartAddressOffsets(const QList<qint64> &offsets) { m_partAddressOffsets = offsets; }

    // 1 outside the parts; else the larger of the stored step and the part's
    // highest offset + 1, so consecutive channels never overlap.
    qint64 addressOffsetAtIndex(qint64 index) const;
    qint64 addressWithBaseAddressOffsetAtIndex(qint64 address, qint64 index) const;

    bool shouldCopyToAlternatePatch() const { return m_copyToAlternatePatch; }
    void setShouldCopyToAlternatePatch(bool on) { m_copyToAlternatePatch = on; }
    bool displayOffsetPlusOne() const { return m_displayOffsetPlusOne; }
    void setDisplayOffsetPlusOne(bool on) { m_displayOffsetPlusOne = on; }
    qint64 levelDisplayMode() const { return m_levelDisplayMode; }
    void setLevelDisplayMode(qint64 mode) { m_levelDisplayMode = mode; }

    // Selection of the two tables (-1: none).
    void setSelectedPartRow(qint64 row) { m_selectedPartRow = row; }
    void setSelectedSubchannelRow(qint64 row) { m_selectedSubchannelRow = row; }
    std::shared_ptr<QZChannelPart> selectedPart() const;
    std::shared_ptr<QZSubchannel> selectedSubchannel() const;
    QString selectedKey() const;
    // Position values (subindices 2 to 5) keep the order they were given in.
    bool selectedSubchannelSortsValues() const;

    void deleteChannelPart();
    // Opening the selected part: its parameters in offset order; the type
    // name may be typed only for a "device". False without a selected part.
    bool editChannelPart();
    // Leaving the part: the type name as typed (while editable), virtual
    // intensity kept only for two parameters or more, and the automatic
    // names "dimmer" (one intensity) and "device" (anything else).
    void doneEditingPartWithTypeName(const QString &typeName);
    // Sorts the parameters before the document applies the template.
    void okClicked();

    // The parts table: columns "part", "+A", "baseAddress", "typeName",
    // "group", "note", "mode", "kind", "mixType".
    qint64 numberOfParts() const;
    QVariant partsObjectValue(const QString &column, qint64 row) const;
    bool partsShouldEdit(const QString &column) const;
    // "mode" is only edited while the type name may be (typeNameEditable).
    void setPartsObjectValue(const QVariant &value, const QString &column, qint64 row);
    void setTypeNameEditable(bool on) { m_typeNameEditable = on; }
    bool typeNameEditable() const { return m_typeNameEditable; }

    // The parameter table of the selected part: "schan", "sname", "use",
    // "soffset", "resolution".
    qint64 numberOfSubchannels() const;
    QVariant subchannelObjectValue(const QString &column, qint64 row) const;
    void setSubchannelObjectValue(const QVariant &value, const QString &column, qint64 row);
    void removeSubindex();

    // The parameters a part may get: the show's subindices by title, then
    // the standard ones the show does not list.
    struct SubindexChoice {
        QString title;
        qint64 subindex = 0;
        QString key;
    };
    static QList<SubindexChoice> subindexChoices(const QZSubindexList &show, const QZSubindexList &standard);
    // The choice to offer first: the selected part's last parameter.
    static qsizetype preselectedSubindexChoice(const QList<SubindexChoice> &choices, const QZChannelPart *part);
    // Gives the selected part the parameter (a new one goes one past the
    // part's highest offset); answers its row, or -1 without a part.
    qint64 addSubindexChoice(const SubindexChoice &choice);
    // The selected part's intensity made virtual (computed, no address) or
    // real again. Switched on for a part without an intensity parameter, it
    // adds one: a virtual intensity is a parameter of the part.
    void setVirtualIntensity(bool on);

    // The resolutions of the selected parameter: "1-byte", "2-byte",
    // "2-byte-skip1" (fine byte two on), "2-byte-rev" (fine byte first).
    static QStringList resolutionChoices();
    qsizetype selectedResolutionChoice() const;
    void setSelectedResolutionChoice(qsizetype choice);

private:
    std::shared_ptr<QZSubchannel> subchannelAtRow(qint64 row) const;

    SubindexTitles m_titles;
    std::shared_ptr<QZChannelTemplate> m_channelTemplate;
    QList<qint64> m_partAddressOffsets;
    bool m_settingUpMultipleChannels = false;
    bool m_copyToAlternatePatch = false;
    bool m_displayOffsetPlusOne = false;
    bool m_typeNameEditable = false;
    qint64 m_levelDisplayMode = 0;
    qint64 m_selectedPartRow = -1;
    qint64 m_selectedSubchannelRow = -1;
};

} // namespace tessaline
