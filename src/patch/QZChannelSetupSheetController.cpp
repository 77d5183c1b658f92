/*
 * Edits one channel template through two stored row numbers, a part row and a parameter row inside
 * that part. Methods turn these rows into objects through selectedPart() and subchannelAtRow(),
 * which answer null for a missing template or a row out of range, so a caller needs to test just
 * the pointer. Work on a part begins with editChannelPart() and ends with
 * doneEditingPartWithTypeName(), which settles the type name and the virtual intensity. Adding,
 * removing or resizing a parameter is followed by assignOffsets() on the part. okClicked() comes
 * last and leaves the template sorted, with its slots rebuilt.
 */
#include "patch/QZChannelSetupSheetController.h"

#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "foundation/CTStringUtilities.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"

#include <algorithm>

namespace tessaline {

QZChannelSetupSheetController::QZChannelSetupSheetController(SubindexTitles titles) : m_titles(std::move(titles)) {}

void QZChannelSetupSheetController::setupWithChannelTemplateMultipleChannels(std::shared_ptr<QZChannelTemplate> channel,
                                                                           bool multiple)
{
    // The selected rows stay as they were. A row that does not exist in the new template resolves
    // to no part.
    m_channelTemplate = std::move(channel);
    m_settingUpMultipleChannels = multiple;
    // Steps of an earlier template are dropped first. For a single channel the list stays empty
    // and addressOffsetAtIndex() works from the parts alone. A part whose highest offset is 3
    // takes four addresses, so its step starts at 4.
    m_partAddressOffsets.clear();
    if (multiple && m_channelTemplate)
        for (const auto &part : m_channelTemplate->parts())
            m_partAddressOffsets.append(part->maxOffset() + 1);
}

qint64 QZChannelSetupSheetController::addressOffsetAtIndex(qint64 index) const
{
    if (!m_channelTemplate || index < 0 || index >= m_channelTemplate->numberOfParts())
        return 1;
    const qint64 least = m_channelTemplate->parts().at(index)->maxOffset() + 1;
    // The list may be shorter than the list of parts, and a missing entry counts as 0, so the
    // part's own size decides. With a highest offset of 3, a stored 2 gives 4 and a stored 10
    // gives 10.
    const qint64 stored = index < m_partAddressOffsets.size() ? m_partAddressOffsets.at(index) : 0;
    return std::max(stored, least);
}

qint64 QZChannelSetupSheetController::addressWithBaseAddressOffsetAtIndex(qint64 address, qint64 index) const
{
    // With address 101 and a step of 4, the same part of the next channel starts at 105.
    return address + addressOffsetAtIndex(index);
}

std::shared_ptr<QZChannelPart> QZChannelSetupSheetController::selectedPart() const
{
    // The row is a plain number that can outlast the part it was set for, so its range is tested
    // on each call.
    if (!m_channelTemplate || m_selectedPartRow < 0 || m_selectedPartRow >= m_channelTemplate->numberOfParts())
        return nullptr;
    return m_channelTemplate->parts().at(m_selectedPartRow);
}

std::shared_ptr<QZSubchannel> QZChannelSetupSheetController::subchannelAtRow(qint64 row) const
{
    const auto part = selectedPart();
    if (!part || row < 0 || row >= part->subchannels().size())
        return nullptr;
    return part->subchannels().at(row);
}

std::shared_ptr<QZSubchannel> QZChannelSetupSheetController::selectedSubchannel() const
{
    return subchannelAtRow(m_selectedSubchannelRow);
}

QString QZChannelSetupSheetController::selectedKey() const
{
    const auto subchannel = selectedSubchannel();
    return subchannel ? subchannel->key() : QString();
}

bool QZChannelSetupSheetController::selectedSubchannelSortsValues() const
{
    const auto subchannel = selectedSubchannel();
    // No selected parameter counts as sorting. Both limits belong to the unsorted range: 2 and 5
    // keep their order, 1 and 6 sort.
    return !subchannel || subchannel->subindex() < 2 || subchannel->subindex() > 5;
}

void QZChannelSetupSheetController::deleteChannelPart()
{
    if (!selectedPart())
        return;
    m_channelTemplate->removePartAtIndex(m_selectedPartRow);
    // The steps run parallel to the parts, so the same row leaves both lists; otherwise later
    // parts would take over the step of their neighbour. The test is needed because the step list
    // can be shorter.
    if (m_selectedPartRow < m_partAddressOffsets.size())
        m_partAddressOffsets.removeAt(m_selectedPartRow);
    // The next part has moved up into this row, so keeping the selection would silently select it.
    m_selectedPartRow = -1;
    m_selectedSubchannelRow = -1;
}

QList<QZChannelSetupSheetController::SubindexChoice>
QZChannelSetupSheetController::subindexChoices(const QZSubindexList &show, const QZSubindexList &standard)
{
    QList<SubindexChoice> choices;
    QStringList titles;
    for (const auto &ref : show.references()) {
        const QString title = CTStringUtilities::titleForSubindexKey(ref->subindex(), ref->key());
        choices.append({title, ref->subindex(), ref->key()});
        titles.append(title);
    }
    // Standard entries without a key have nothing to show and are left out. The others are
    // compared by exact text with the titles of the show's own entries.
    for (const auto &ref : standard.references())
        if (!ref->key().isEmpty() && !titles.contains(ref->key()))
            choices.append({ref->key(), ref->subindex(), ref->key()});
    return choices;
}

qsizetype QZChannelSetupSheetController::preselectedSubindexChoice(const QList<SubindexChoice> &choices,
                                                                  const QZChannelPart *part)
{
    // 0 also stands for "no match", so the first choice is offered then. With an empty list 0 is
    // not a valid index.
    if (!part || part->subchannels().isEmpty())
        return 0;
    const auto &last = part->subchannels().last();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices.at(i).subindex == last->subindex())
            return i;
    return 0;
}

qint64 QZChannelSetupSheetController::addSubindexChoice(const SubindexChoice &choice)
{
    const auto part = selectedPart();
    if (!part)
        return -1;
    // The count and the next offset are read before the call below, because creating a parameter
    // changes both. With offsets 0 to 3 in use the new one goes to 4; in an empty part it goes to
    // 0.
    const qint64 before = part->subchannels().size();
    const qint64 nextOffset = before == 0 ? 0 : part->maxOffset() + 1;
    bool created = false;
    const auto sc = part->subchannelForSubindexCreateKeyCreated(choice.subindex, true, choice.key, &created);
    // A parameter the part already had keeps its offset.
    if (created)
        sc->setOffset(nextOffset);
    part->assignOffsets();
    // A virtual intensity takes no address of its own.
    part->checkVirtualIntensity();
    m_typeNameEditable = true;
    // A new parameter is appended, so its row is the old count. One that existed is found by
    // comparing pointers.
    return created ? before : part->subchannels().indexOf(sc);
}

void QZChannelSetupSheetController::setVirtualIntensity(bool on)
{
    const auto part = selectedPart();
    if (!part)
        return;
    // The parameter is added before the flag is stored, and addSubindexChoice() has then already
    // run its own intensity check. That is why the check is repeated below, once the new flag is
    // known.
    if (on && !part->subchannelForSubindex(QZIntensitySubindex))
        addSubindexChoice({m_titles ? m_titles(QZIntensitySubindex) : QString(), QZIntensitySubindex, QString()});
    part->setIntensityIsVirtual(on);
    part->checkVirtualIntensity();
    // This can change the row order, so a row number read before the call may name another
    // parameter afterwards.
    part->moveIntensitySubchannelToTop();
}

QStringList QZChannelSetupSheetController::resolutionChoices()
{
    return {QStringLiteral("1-byte"), QStringLiteral("2-byte"), QStringLiteral("2-byte-skip1"),
            QStringLiteral("2-byte-rev")};
}

qsizetype QZChannelSetupSheetController::selectedResolutionChoice() const
{
    const auto sc = selectedSubchannel();
    // The answer is an index into resolutionChoices(), and 0 also covers the case of no selection.
    if (!sc || sc->resolution() != 2)
        return 0;
    // A fine offset of -1 gives "2-byte-rev", 2 gives "2-byte-skip1", and other values count as
    // the plain "2-byte".
    return sc->fineOffset() == -1 ? 3 : sc->fineOffset() == 2 ? 2 : 1;
}

void QZChannelSetupSheetController::setSelectedResolutionChoice(qsizetype choice)
{
    const auto sc = selectedSubchannel();
    const auto part = selectedPart();
    if (!sc || !part || choice < 0 || choice > 3)
        return;
    // Choices 1 to 3 have two bytes and differ in the fine offset alone: 1, 2 or -1. Choice 0
    // leaves the fine offset as it was.
    sc->setResolution(choice == 0 ? 1 : 2);
    if (choice > 0)
        sc->setFineOffset(choice == 1 ? 1 : choice == 2 ? 2 : -1);
    part->assignOffsets();
}

bool QZChannelSetupSheetController::editChannelPart()
{
    const auto part = selectedPart();
    if (!part)
        return false;
    // This reorders the part's own list, so the rows of the parameter table follow the offsets
    // until okClicked() sorts them by another comparison.
    part->sortSubchannels(&QZSubchannel::compareOffset);
    m_typeNameEditable = part->typeName() == QLatin1String(QZChannelPart::kDeviceTypeName);
    return true;
}

void QZChannelSetupSheetController::doneEditingPartWithTypeName(const QString &typeName)
{
    const auto part = selectedPart();
    if (!part)
        return;
    // The typed name is stored before the rules below, which may replace it: a part left with a
    // single subindex 0 ends up as a dimmer whatever was typed.
    if (m_typeNameEditable)
        part->setTypeName(typeName);
    const auto &parameters = part->subchannels();
    if (parameters.isEmpty()) {
        part->setIntensityIsVirtual(false);
        part->setTypeName(QStringLiteral(""));
        return;
    }
    if (parameters.size() == 1) {
        part->setIntensityIsVirtual(false);
        // The return keeps the last test of this method from turning the dimmer name into the
        // device name.
        if (parameters.first()->subindex() == 0) {
            part->setTypeName(QLatin1String(QZChannelPart::kDimmerTypeName));
            return;
        }
    } else {
        part->checkVirtualIntensity();
    }
    // Reached when the part is not a lone intensity. A dimmer name no longer fits and is replaced,
    // while other names stay as they are.
    if (part->typeName() == QLatin1String(QZChannelPart::kDimmerTypeName))
        part->setTypeName(QLatin1String(QZChannelPart::kDeviceTypeName));
}

void QZChannelSetupSheetController::okClicked()
{
    if (!m_channelTemplate)
        return;
    for (const auto &part : m_channelTemplate->parts())
        part->sortSubchannels(&QZSubchannel::compare);
    // The slots are collected by walking the parts, so this follows the sorting.
    m_channelTemplate->makeSubchannelRefs();
}

qint64 QZChannelSetupSheetController::numberOfParts() const
{
    return m_channelTemplate ? m_channelTemplate->numberOfParts() : 0;
}

QVariant QZChannelSetupSheetController::partsObjectValue(const QString &column, qint64 row) const
{
    if (!m_channelTemplate || row < 0 || row >= m_channelTemplate->numberOfParts())
        return QVariant();
    const auto &part = m_channelTemplate->parts().at(row);
    if (column == QLatin1String("part"))
        return QString::asprintf("%lli", row + 1);
    // The step the channels are patched apart: never less than the part's own addresses.
    if (column == QLatin1String("+A"))
        return addressOffsetAtIndex(row);
    if (column == QLatin1String("baseAddress"))
        return QZStringUtilities::encodeUniverseNotation(part->baseAddress());
    if (column == QLatin1String("typeName"))
        return part->typeName();
    if (column == QLatin1String("group"))
        return part->group();
    if (column == QLatin1String("note"))
        return part->note();
    if (column == QLatin1String("mode"))
        return part->modelMode();
    if (column == QLatin1String("kind"))
        return part->kind();
    if (column == QLatin1String("mixType"))
        return part->mixType();
    // An unknown column gives an empty text, while a row out of range gives an invalid value.
    return QString();
}

bool QZChannelSetupSheetController::partsShouldEdit(const QString &column) const
{
    // The part number is derived from the row, and the type name is changed through
    // doneEditingPartWithTypeName().
    return column != QLatin1String("part") && column != QLatin1String("typeName");
}

void QZChannelSetupSheetController::setPartsObjectValue(const QVariant &value, const QString &column, qint64 row)
{
    if (!m_channelTemplate || row < 0 || row >= m_channelTemplate->numberOfParts())
        return;
    const auto &part = m_channelTemplate->parts().at(row);
    const QString text = value.toString();
    if (column == QLatin1String("baseAddress")) {
        part->setBaseAddress(dmxAddressFromString(text));
    } else if (column == QLatin1String("group")) {
        part->setGroup(text);
    } else if (column == QLatin1String("note")) {
        part->setNote(text);
    } else if (column == QLatin1String("mode")) {
        if (m_typeNameEditable)
            part->setModelMode(text);
    } else if (column == QLatin1String("+A")) {
        // Gaps are filled with zeros, which addressOffsetAtIndex() raises to the part's minimum.
        // Editing row 2 of an empty list makes three entries.
        while (m_partAddressOffsets.size() <= row)
            m_partAddressOffsets.append(0);
        // An entry of 600 is stored as 511. A step smaller than the part is stored as typed and
        // raised when it is read.
        m_partAddressOffsets[row] = std::clamp<qint64>(integerValue(text), 0, kMaximumAddressOffset);
    }
}

qint64 QZChannelSetupSheetController::numberOfSubchannels() const
{
    const auto part = selectedPart();
    return part ? part->subchannels().size() : 0;
}

QVariant QZChannelSetupSheetController::subchannelObjectValue(const QString &column, qint64 row) const
{
    const auto subchannel = subchannelAtRow(row);
    if (!subchannel)
        return QVariant();
    if (column == QLatin1String("schan"))
        return QString::asprintf("%lli", subchannel->subindex());
    if (column == QLatin1String("sname")) {
        if (!subchannel->key().isEmpty())
            return subchannel->key();
        // Calling an empty std::function throws, so a controller built without titles shows an
        // empty name.
        return m_titles ? m_titles(subchannel->subindex()) : QString();
    }
    if (column == QLatin1String("use"))
        return subchannel->use();
    // The added one is for display; the stored offset still counts from 0.
    if (column == QLatin1String("soffset"))
        return QString::asprintf("%lli", subchannel->offset() + (m_displayOffsetPlusOne ? 1 : 0));
    if (column == QLatin1String("resolution")) {
        // The fine offset is shown when it differs from 1: "2" for the plain two-byte case, "2/-1"
        // with the fine byte first. setSubchannelObjectValue() reads the same form.
        if (subchannel->resolution() == 2 && subchannel->fineOffset() != 1)
            return QString::asprintf("2/%lli", subchannel->fineOffset());
        return QString::asprintf("%lli", subchannel->resolution());
    }
    return QVariant();
}

void QZChannelSetupSheetController::setSubchannelObjectValue(const QVariant &value, const QString &column, qint64 row)
{
    const auto subchannel = subchannelAtRow(row);
    if (!subchannel)
        return;
    const QString text = value.toString();
    if (column == QLatin1String("use")) {
        QZSubchannel::setUseForSubchannel(text, *subchannel);
    } else if (column == QLatin1String("resolution")) {
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // "2/-1" gives resolution 2 and fine offset -1. A number other than 2 before the slash
            // gives resolution 1.
            subchannel->setResolution(integerValue(text.left(slash)) == 2 ? 2 : 1);
            subchannel->setFineOffset(integerValue(text.mid(slash + 1)));
        } else {
            subchannel->setResolution(integerValue(text) == 2 ? 2 : 1);
            // Without a slash the fine byte goes back to the next address, so typing "2" undoes
            // "2/-1".
            subchannel->setFineOffset(1);
        }
        // The part exists here, because subchannelAtRow() found the parameter in it.
        selectedPart()->assignOffsets();
    }
}

void QZChannelSetupSheetController::removeSubindex()
{
    const auto part = selectedPart();
    const auto subchannel = selectedSubchannel();
    if (!part || !subchannel)
        return;
    // This is a copy of the list, so the part changes when setSubchannels() hands it back. The row
    // is in range because selectedSubchannel() was not null.
    auto subchannels = part->subchannels();
    subchannels.removeAt(m_selectedSubchannelRow);
    part->setSubchannels(subchannels);
    part->assignOffsets();
    // With the selection cleared, a repeated call does nothing instead of removing the parameter
    // that moved up.
    m_selectedSubchannelRow = -1;
    m_typeNameEditable = true;
}

} // namespace tessaline
