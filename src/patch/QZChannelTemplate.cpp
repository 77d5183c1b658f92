/*
 * Keeps a channel as an ordered list of parts, together with a derived list of slots,
 * m_subchannelrefs, through which subchannels are found by subindex across the parts. Code that
 * changes the parts or their subchannels has to call makeSubchannelRefs() afterwards, since
 * addChannelPart() and appendNewPart() leave that to the caller. Patching, checks and exports
 * mostly walk the parts in order and combine their answers. Matters that reach beyond this channel
 * go to m_owner if there is one. Part numbers start at 1, while list indexes start at 0.
 */
#include "patch/QZChannelTemplate.h"

#include "foundation/CTLog.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZStringUtilities.h"
#include "patch/EverySucceeds.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelSummaryRow.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

std::shared_ptr<QZChannelTemplate> QZChannelTemplate::copy() const
{
    auto channel = std::make_shared<QZChannelTemplate>();
    // Parts are copied, not shared, because a part points back to a single owner and
    // addChannelPart() sets that to the new channel. The link to this channel's own owner is not
    // passed on here.
    for (const auto &part : m_parts)
        channel->addChannelPart(part->copy());
    channel->m_highlight = m_highlight;
    // The slots are built from the copied parts. Taking over the old list would leave the copy
    // pointing at this channel's subchannels.
    channel->makeSubchannelRefs();
    return channel;
}

std::shared_ptr<QZChannelTemplate> QZChannelTemplate::channelTemplateWithXMLObjectImportMode(const CTXMLObject &xml,
                                                                                            qint64 importMode)
{
    auto channel = std::make_shared<QZChannelTemplate>();
    channel->setupWithXMLObjectImportMode(xml, importMode);
    return channel;
}

// Identity and parts.

qint64 QZChannelTemplate::channelNumber() const
{
    // The number is not stored here: the owner derives it, and a channel without an owner answers
    // 0.
    return m_owner ? m_owner->numberOfChannelTemplate(this) : 0;
}

QString QZChannelTemplate::channelNumberString() const
{
    return QString::number(channelNumber());
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::newPart()
{
    // The part knows its channel but is not yet in m_parts; the caller appends it.
    auto part = std::make_shared<QZChannelPart>();
    part->setOwner(this);
    return part;
}

void QZChannelTemplate::addChannelPart(const std::shared_ptr<QZChannelPart> &part)
{
    if (!part)
        return;
    // Neither the limit on parts nor the slots are handled here. A caller that adds several parts
    // rebuilds the slots once at the end, as copy() does.
    part->setOwner(this);
    m_parts.append(part);
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::appendNewPart()
{
    // Callers have to expect null once the channel is full.
    if (m_parts.size() >= kMaximumParts) {
        CTLog::log(QStringLiteral("Refused a part beyond %1 in one channel").arg(kMaximumParts));
        return nullptr;
    }
    auto part = newPart();
    m_parts.append(part);
    return part;
}

bool QZChannelTemplate::growPartsTo(qint64 count)
{
    // The limit is tested before the first part is added, so a refused count leaves the channel
    // unchanged. It also makes sure the loop below ends, because appendNewPart() cannot refuse
    // while the count is within the limit.
    if (count > kMaximumParts) {
        CTLog::log(QStringLiteral("Refused part number %1, at most %2").arg(count).arg(kMaximumParts));
        return false;
    }
    while (m_parts.size() < count)
        appendNewPart();
    return true;
}

void QZChannelTemplate::setNumberOfParts(qint64 count)
{
    count = std::clamp<qint64>(count, 0, kMaximumParts);
    PartList parts;
    for (qint64 i = 0; i < count; ++i) {
        // Parts that stay are replaced by copies, so pointers to parts or subchannels taken
        // earlier no longer belong to this channel. Going from two parts to three gives two copies
        // and one new part.
        auto part = i < m_parts.size() ? m_parts.at(i)->copy() : std::make_shared<QZChannelPart>();
        part->setOwner(this);
        parts.append(part);
    }
    m_parts = parts;
    makeSubchannelRefs();
}

void QZChannelTemplate::removePartAtIndex(qint64 index)
{
    if (index < 0 || index >= m_parts.size())
        return;
    // Others may still hold the part, so its back pointer is cleared before the channel lets go of
    // it.
    m_parts.at(index)->setOwner(nullptr);
    m_parts.removeAt(index);
    makeSubchannelRefs();
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::partForNumber(qint64 number) const
{
    return hasPart(number) ? m_parts.at(number - 1) : nullptr;
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::partForNumberCreate(qint64 number, bool create)
{
    if (number >= 1) {
        // A number from 1 up names a part. With create set, the missing parts up to it are added
        // as well: number 4 in a channel of two parts adds parts 3 and 4. A number above the limit
        // adds none and answers null.
        if (auto part = partForNumber(number))
            return part;
        if (!create || !growPartsTo(number))
            return nullptr;
        return partForNumber(number);
    }
    if (!create)
        return nullptr;
    // -1 asks for a part without subchannels, which may be an existing one. Other numbers below 1
    // append a new part.
    if (number == -1)
        return emptyChannelPart();
    return appendNewPart();
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::emptyChannelPart()
{
    // The first empty part is used again before the channel grows. The answer is null when there
    // is none and the channel is full.
    for (const auto &part : m_parts)
        if (part->subchannels().isEmpty())
            return part;
    return appendNewPart();
}

qint64 QZChannelTemplate::numberForPart(const QZChannelPart *part) const
{
    // The part is found by its address, not by its content, and the answer counts from 1. No match
    // gives -1, where partForSubchannel() gives NotFound.
    for (qint64 i = 0; i < m_parts.size(); ++i)
        if (m_parts.at(i).get() == part)
            return i + 1;
    return -1;
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::partForPartRowIndex(qint64 row) const
{
    // Rows past the last part (never passed by the tables) answer the last part.
    if (m_parts.isEmpty())
        return nullptr;
    return m_parts.at(std::clamp<qint64>(row, 0, m_parts.size() - 1));
}

qint64 QZChannelTemplate::partForSubchannel(const QZSubchannel *subchannel) const
{
    for (qint64 i = 0; i < m_parts.size(); ++i)
        if (m_parts.at(i)->containsSubchannel(subchannel))
            return i + 1;
    return NotFound;
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::partForSubindex(qint64 subindex) const
{
    for (const auto &part : m_parts)
        if (part->containsSubindex(subindex))
            return part;
    return nullptr;
}

std::shared_ptr<QZChannelPart> QZChannelTemplate::existingPartForChannelNumberTypeNameBaseAddress(
    qint64, const QString &typeName, qint64 baseAddress) const
{
    // Qt compares a null and an empty string as equal, so without this test a null name would
    // match a part whose type name is empty.
    if (typeName.isNull())
        return nullptr;
    // Both the base address and the type name have to match, and the earliest such part is
    // answered.
    for (const auto &part : m_parts)
        if (part->baseAddress() == baseAddress && part->typeName() == typeName)
            return part;
    return nullptr;
}

bool QZChannelTemplate::hasVirtualIntensityPart() const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [](const auto &p) { return p->intensityIsVirtual(); });
}

// Subchannels and slots.

std::shared_ptr<QZSubchannel> QZChannelTemplate::subchannelForSubindexPartCreateKey(qint64 subindex, qint64 part,
                                                                                    bool create, const QString &key)
{
    bool created = false;
    // Remembered so that the end of the method can tell whether exactly one part was added.
    const qint64 partsBefore = m_parts.size();
    std::shared_ptr<QZSubchannel> sc;
    // A part number from 1 up addresses that part alone. Otherwise a subchannel known to the slots
    // is answered first; if there is none, -1 puts the new one into the first part without this
    // subindex, and other values put it into a new part.
    if (part >= 1) {
        const auto p = partForNumberCreate(part, create);
        if (!p)
            return nullptr;
        sc = p->subchannelForSubindexCreateKeyCreated(subindex, create, key, &created);
    } else {
        // This lookup goes through the slots, so they have to match the parts at this point.
        if (auto existing = subchannelForSubindex(subindex))
            return existing;
        if (!create)
            return nullptr;
        if (part == -1 && !m_parts.isEmpty()) {
            for (const auto &p : m_parts) {
                if (!p->containsSubindex(subindex)) {
                    sc = p->subchannelForSubindexCreateKeyCreated(subindex, true, key, &created);
                    break;
                }
            }
            // With slots that match the parts, the first part already lacks the subindex. Getting
            // here means that each part contains it although the slots did not list it.
            if (!sc)
                CTLog::log(QStringLiteral(
                    "subchannelForSubindex: should never get here unless subchannel refs not updated."));
        }
        // Reached for a new part, for -1 in a channel without parts, and after the message above.
        // A full channel refuses the part, and the method then answers null.
        if (!sc) {
            if (const auto p = appendNewPart())
                sc = p->subchannelForSubindexCreateKeyCreated(subindex, true, key, &created);
        }
    }
    if (created) {
        // The short way is correct when the call added a single part holding nothing but the new
        // subchannel, since the existing slots then still fit. Asking for part 5 in a channel of
        // two parts adds three parts, so the slots are rebuilt in full.
        const bool inNewLastPart = m_parts.size() == partsBefore + 1 && m_parts.last()->containsSubchannel(sc.get())
                                   && m_parts.last()->subchannels().size() == 1;
        if (inNewLastPart)
            addLastPartToSubchannelRefs();
        else
            makeSubchannelRefs();
    }
    return sc;
}

void QZChannelTemplate::addLastPartToSubchannelRefs()
{
    const qint64 first = m_subchannelrefs.size();
    m_parts.last()->addSubindexesToMutableArray(m_subchannelrefs);
    // The index stands for the first intensity slot, so one that is already known stays. If none
    // is known, the earlier slots hold no intensity and the search can start at the first added
    // slot.
    if (m_intensityIndex < 0) {
        for (qint64 i = first; i < m_subchannelrefs.size(); ++i) {
            if (m_subchannelrefs.at(i)->subindex() == QZIntensitySubindex) {
                m_intensityIndex = i;
                break;
            }
        }
    }
    // The owner is told last, when the slots and the intensity index agree again.
    if (m_owner)
        m_owner->slotsChanged();
}

std::shared_ptr<QZSubchannel> QZChannelTemplate::subchannelForSubindex(qint64 subindex) const
{
    const qint64 i = subchannelRefIndexForSubindex(subindex);
    // A slot may have an empty list, on which first() must not be called.
    if (i == NotFound || m_subchannelrefs.at(i)->subchannels().isEmpty())
        return nullptr;
    return m_subchannelrefs.at(i)->subchannels().first();
}

QZSubindexSubchannelsRef::SubchannelList QZChannelTemplate::allSubchannelsForSubindex(qint64 subindex) const
{
    const qint64 i = subchannelRefIndexForSubindex(subindex);
    return i == NotFound ? QZSubindexSubchannelsRef::SubchannelList() : m_subchannelrefs.at(i)->subchannels();
}

qint64 QZChannelTemplate::makeSubchannelRefs()
{
    // The new slots are collected in a local list and put in place as a whole.
    SlotList slots;
    for (const auto &part : m_parts)
        part->addSubindexesToMutableArray(slots);
    m_subchannelrefs = slots;
    // The old index may now point at a different slot, so it is found again from the start. It
    // stays -1 when the channel has no intensity.
    m_intensityIndex = -1;
    for (qint64 i = 0; i < m_subchannelrefs.size(); ++i) {
        if (m_subchannelrefs.at(i)->subindex() == QZIntensitySubindex) {
            m_intensityIndex = i;
            break;
        }
    }
    if (m_owner)
        m_owner->slotsChanged();
    return m_subchannelrefs.size();
}

qint64 QZChannelTemplate::subchannelRefIndexForSubindex(qint64 subindex) const
{
    for (qint64 i = 0; i < m_subchannelrefs.size(); ++i)
        if (m_subchannelrefs.at(i)->subindex() == subindex)
            return i;
    return NotFound;
}

qint64 QZChannelTemplate::subindexForAddress(qint64 address) const
{
    // Parts are asked in order and the first match ends the search, so if two parts know the
    // address the earlier one decides.
    for (const auto &part : m_parts) {
        const qint64 s = part->subindexForAddress(address);
        if (s != NotFound)
            return s;
    }
    return NotFound;
}

qint64 QZChannelTemplate::subindexForDefinedValue(const QString &text) const
{
    for (const auto &part : m_parts) {
        const qint64 s = part->subindexForDefinedValue(text);
        if (s != NotFound)
            return s;
    }
    return NotFound;
}

bool QZChannelTemplate::hasPatchForSubindex(qint64 subindex) const
{
    // The slot's own list, not a copy: the display asks this for every box.
    if (const qint64 i = subchannelRefIndexForSubindex(subindex); i != NotFound)
        for (const auto &sc : m_subchannelrefs.at(i)->subchannels())
            if (sc->address() != 0)
                return true;
    // A virtual intensity has no address and the loop above cannot find it, yet it counts as
    // patched as long as the part still contains the intensity parameter.
    if (subindex == QZIntensitySubindex)
        for (const auto &part : m_parts)
            if (part->intensityIsVirtual() && part->containsSubindex(QZIntensitySubindex))
                return true;
    return false;
}

qint64 QZChannelTemplate::colorMixType()
{
    // The first part with a mix type decides for the whole channel, and later parts are not
    // compared with it.
    for (const auto &part : m_parts)
        if (!part->mixType().isEmpty())
            return colorMixTypeFromQZColorMixType(part->mixType());
    // Run when no part has a mix type yet. The loop after it reads what findColorMixType() has
    // left in the parts, and a type found this way is answered by the first loop on the next call.
    for (const auto &part : m_parts)
        part->findColorMixType();
    for (const auto &part : m_parts)
        if (!part->mixType().isEmpty())
            return colorMixTypeFromQZColorMixType(part->mixType());
    return QZColorMixNone;
}

qint64 QZChannelTemplate::colorMixTypeFromQZColorMixType(const QString &name)
{
    return colorMixTypeForName(name);
}

QString QZChannelTemplate::qzcolorMixTypeFromColorMixType(qint64 type)
{
    const QString name = colorMixTypeName(type);
    // A type without a name gives an empty text that is not null.
    return name.isNull() ? QStringLiteral("") : name;
}

// Patching.

bool QZChannelTemplate::patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target)
{
    return everySucceeds(m_parts,
                         [&](const auto &part) { return part->patchAddressLevelToSubchannel(address, level, target); });
}

bool QZChannelTemplate::patchAddressToSubchannel(qint64 address, const QZSubchannel *target)
{
    return everySucceeds(m_parts, [&](const auto &part) { return part->patchAddressToSubchannel(address, target); });
}

bool QZChannelTemplate::patchAddressStringExclusivelyToSubchannel(const QString &text, const QZSubchannel *target)
{
    // The decoder receives both variables by reference. Where it writes nothing, address 0 and
    // level 100.0 remain.
    qint64 address = 0;
    double level = 100.0;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(text, address, level);
    return patchAddressExclusivelyLevelToSubchannel(address, level, target);
}

bool QZChannelTemplate::patchAddressExclusivelyLevelToSubchannel(qint64 address, double level,
                                                                 const QZSubchannel *target)
{
    return everySucceeds(m_parts, [&](const auto &part) {
        return part->patchAddressExclusivelyLevelToSubchannel(address, level, target);
    });
}

bool QZChannelTemplate::patchBaseAddressToSubchannel(qint64 address, const QZSubchannel *target)
{
    // With an owner the request is handed over completely, and this channel's own parts are
    // patched directly just when there is none. The text version below follows the same rule.
    if (m_owner)
        return m_owner->patchBaseAddressToSubchannel(address, target);
    return patchAddressToSubchannel(address, target);
}

bool QZChannelTemplate::patchOwnerAddressStringExclusivelyToSubchannel(const QString &text,
                                                                      const QZSubchannel *target)
{
    if (m_owner)
        return m_owner->patchAddressStringExclusivelyToSubchannel(text, target);
    return patchAddressStringExclusivelyToSubchannel(text, target);
}

qint64 QZChannelTemplate::patchPartToAddressLevel(const QString &partText, qint64 baseAddress,
                                                  const QString &levelText)
{
    std::shared_ptr<QZChannelPart> part;
    // An empty text, or a number that names no part, leads to a new dimmer part. It goes to the
    // end whatever number was asked for: "5" in a channel of one part creates part 2.
    if (!partText.isEmpty())
        part = partForNumber(integerValue(partText));
    if (!part) {
        part = appendNewPart();
        // 0 tells the caller that the channel is full and nothing was patched. Otherwise the
        // answer is the number of subchannels in the part.
        if (!part)
            return 0;
        part->setTypeName(QString::fromLatin1(QZChannelPart::kDimmerTypeName));
        bool created = false;
        part->subchannelForSubindexCreateKeyCreated(QZIntensitySubindex, true, QString(), &created);
        // The subchannel was created directly on the part, past
        // subchannelForSubindexPartCreateKey(), so the slots have to be brought up to date here.
        if (created)
            makeSubchannelRefs();
    }
    part->patchBaseAddressExclusively(baseAddress);
    // One level cannot be shared out among several parameters, so it is applied to a part with a
    // single subchannel and otherwise ignored.
    if (!levelText.isEmpty() && part->subchannels().size() == 1)
        part->subchannels().first()->setLevel(floatValue(levelText));
    return part->subchannels().size();
}

void QZChannelTemplate::clearAddressesForPart(const QString &partText)
{
    // An empty text means the whole channel. A number that names no part clears nothing, so a
    // mistyped part does not wipe the others.
    if (!partText.isEmpty()) {
        if (const auto part = partForNumber(integerValue(partText)))
            part->clearAddresses();
        return;
    }
    clearAddresses();
}

void QZChannelTemplate::unpatchAddress(qint64 address)
{
    for (const auto &part : m_parts)
        part->unpatchAddress(address);
}

void QZChannelTemplate::clearAddresses()
{
    for (const auto &part : m_parts)
        part->clearAddresses();
}

void QZChannelTemplate::clearPatch()
{
    m_parts.clear();
    // Without this the slots would go on holding subchannels of the removed parts.
    makeSubchannelRefs();
}

void QZChannelTemplate::patchOneToOneForChannelNumber(qint64 number)
{
    if (!m_parts.isEmpty()) {
        m_parts.first()->patchOneToOneForChannelNumber(number);
        // The first part takes over the channel's number as its patch, and the addresses of the
        // remaining parts are cleared.
        for (qint64 i = 1; i < m_parts.size(); ++i)
            m_parts.at(i)->clearAddresses();
    } else {
        auto part = appendNewPart();
        // A channel without parts becomes a single dimmer. For number 12 both the part's base
        // address and its intensity address are set to 12.
        part->setBaseAddress(number);
        part->setTypeName(QString::fromLatin1(QZChannelPart::kDimmerTypeName));
        if (auto sc = subchannelForSubindexPartCreateKey(QZIntensitySubindex, 1, true, QString()))
            sc->setAddress(number);
    }
    makeSubchannelRefs();
}

bool QZChannelTemplate::checkPatchOfSubchannel(qint64 address, const QZSubchannel *subchannel) const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(),
                       [=](const auto &part) { return part->checkPatchOfSubchannel(address, subchannel); });
}

bool QZChannelTemplate::checkForConflictsWithAddressOfSubchannel(qint64 address, const QZSubchannel *subchannel) const
{
    if (m_owner)
        return m_owner->checkForConflictsWithAddressOfSubchannel(address, subchannel);
    return checkPatchOfSubchannel(address, subchannel);
}

QString QZChannelTemplate::checkPatch() const
{
    QString problems;
    for (qint64 i = 0; i < m_parts.size(); ++i) {
        const QString error = m_parts.at(i)->checkPatch();
        // A part without problems answers null, so the test is for null and not for an empty text.
        // Each problem gets its own line with the part number counted from 1, beginning for
        // example "part 2, ".
        if (!error.isNull())
            problems += QStringLiteral("part ") + QString::number(i + 1) + QStringLiteral(", ") + error
                + QLatin1Char('\n');
    }
    // The result follows the same rule as the parts: null means that nothing was found.
    return problems.isEmpty() ? QString() : problems;
}

// Queries for displays and imports.

qint64 QZChannelTemplate::highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start,
                                                                                   qint64 maximum) const
{
    // Stays -1 when no part reports an address in the range.
    qint64 highest = -1;
    for (const auto &part : m_parts)
        highest = std::max(highest, part->highestAddressForUniverseStartingAddressMaximumAddresses(start, maximum));
    return highest;
}

qint64 QZChannelTemplate::highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start,
                                                                                            qint64 maximum) const
{
    qint64 highest = -1;
    for (const auto &part : m_parts) {
        const qint64 a = part->intensityAddress();
        // The start itself is excluded and the end included: start 512 with maximum 512 takes
        // addresses 513 to 1024. A negative start removes the upper limit.
        if (a > start && (start < 0 || a <= start + maximum))
            highest = std::max(highest, a);
    }
    return highest;
}

void QZChannelTemplate::fillSubindexRefArrayInitialAddressSizeChannel(
    std::vector<std::shared_ptr<QZSubindexRef>> &array, qint64 initialAddress, qint64 size, qint64 channel) const
{
    // The smaller of the requested size and the real length limits the writing, so a size that is
    // too large cannot reach past the end of the array.
    const qint64 limit = std::min<qint64>(size, static_cast<qint64>(array.size()));
    for (const auto &slot : m_subchannelrefs) {
        for (const auto &sc : slot->subchannels()) {
            // With an initial address of 513, address 515 goes to index 2. Unpatched subchannels,
            // with address 0, are skipped along with those outside the window.
            const qint64 position = sc->address() - initialAddress;
            if (sc->address() <= 0 || position < 0 || position >= limit)
                continue;
            auto ref = std::make_shared<QZSubindexRef>(slot->subindex(), channel);
            // For a two-byte parameter the key carries the fine offset, for example "-1", so a
            // reader of the array can find the second byte.
            if (sc->resolution() == 2)
                ref->setKey(QString::number(sc->fineOffset()));
            // If two subchannels share an address, the later one replaces the earlier.
            array[static_cast<size_t>(position)] = ref;
        }
    }
}

void QZChannelTemplate::addToAddressRowsRow(QZAddressRowArray &rows, qint64 &row) const
{
    if (m_parts.isEmpty()) {
        // A channel without parts still takes one row, which keeps the rows of the following
        // channels in step.
        ++row;
        return;
    }
    for (const auto &part : m_parts) {
        // Addresses start at 1 and the index at 0, so base address 1 goes to index 0. Without the
        // test an unpatched part would give index -1.
        if (part->baseAddress() > 0)
            rows.setRowAtIndex(row, part->baseAddress() - 1);
        part->addToAddressRowsRow(rows, row);
        // The row advances after the part has used it, so the base address and the part's own
        // entries share one row and the caller gets the next free one.
        ++row;
    }
}

void QZChannelTemplate::markPatchedInMutableArray(QList<qint64> &array) const
{
    for (const auto &part : m_parts)
        part->markPatchedInMutableArray(array);
}

void QZChannelTemplate::setKeyForSubindex(const QString &key, qint64 subindex)
{
    for (const auto &part : m_parts)
        part->setKeyForSubindex(key, subindex);
}

void QZChannelTemplate::sortSubchannels(QZChannelPart::SubchannelComparison comparison)
{
    // The slots are not rebuilt here. A caller that needs them in the new order calls
    // makeSubchannelRefs() afterwards.
    for (const auto &part : m_parts)
        part->sortSubchannels(comparison);
}

void QZChannelTemplate::addSubindicesToList(QZSubindexList &list) const
{
    for (const auto &slot : m_subchannelrefs) {
        // The slot is entered once, with the key of its first subchannel; keys of further
        // subchannels in the slot are not looked at.
        const QString key = slot->subchannels().isEmpty() ? QString() : slot->subchannels().first()->key();
        list.addSubindexRef(*QZSubindexRef::subindexRefWithSubindexIndexKey(slot->subindex(), 1, key));
    }
}

void QZChannelTemplate::addToQZSubindexList(QZSubindexList &list) const
{
    // The owner works out the number, so it is asked once before the loop.
    const qint64 number = channelNumber();
    for (const auto &slot : m_subchannelrefs)
        list.addObjectToReferences(std::make_shared<QZSubindexRef>(slot->subindex(), number));
}

void QZChannelTemplate::addToDataRowArrayOwner(QList<std::shared_ptr<QZChannelSummaryRow>> &rows,
                                               QZChannelSummaryOwner *owner) const
{
    // Parts without subchannels get no row, so a row's position in the table can differ from its
    // part number.
    for (const auto &part : m_parts)
        if (!part->subchannels().isEmpty())
            rows.append(QZChannelSummaryRow::channelSummaryRowWithPartOwner(part, owner));
}

// Export lines.

void QZChannelTemplate::addToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                               const QString &delimiter) const
{
    for (qint64 i = 0; i < m_parts.size(); ++i) {
        // From two parts on, the label names the part: channel "7" gives "7p1" and "7p2". A single
        // part keeps the plain "7".
        const QString label = m_parts.size() >= 2 ? channel + QLatin1Char('p') + QString::number(i + 1) : channel;
        m_parts.at(i)->addToMutableStringWithChannelDelimiter(text, label, delimiter);
    }
}

void QZChannelTemplate::addOldColumnsToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                                         const QString &delimiter) const
{
    QList<QStringList> rows;
    for (const auto &part : m_parts)
        part->addOldColumnsToArrayWithChannel(rows, channel);
    // Comma-separated fields that hold a comma (an address list), a quote or
    // a line break go in quotes, a quote doubled.
    const bool csv = delimiter == QLatin1String(",");
    // Each row is taken as a copy, and quoting changes that copy alone. With a delimiter other
    // than a comma the fields are written unchanged.
    for (QStringList row : rows) {
        if (csv)
            for (QString &field : row)
                if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
                    field = u'"' + QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        text += row.join(delimiter) + QLatin1Char('\n');
    }
}

void QZChannelTemplate::addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels,
                                                              qint64 channel, bool hexFormat) const
{
    for (const auto &part : m_parts)
        part->addPatchToArrayLevelsChannelHexFormat(patch, levels, channel, hexFormat);
}

void QZChannelTemplate::addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(
    QStringList &patch, QStringList &levels, qint64 channel, const QZChannelTranslations *translations,
    bool hexFormat) const
{
    for (const auto &part : m_parts)
        part->addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(patch, levels, channel, translations,
                                                                        hexFormat);
}

void QZChannelTemplate::addEOSLightwrightToMutableStringForChannelOptions(QString &text, const QString &channel,
                                                                          qint64 options) const
{
    for (const auto &part : m_parts)
        part->addEOSLightwrightToMutableStringForChannelOptions(text, channel, options);
}

qint64 QZChannelTemplate::addPatchSynchToMutableStringForChannelIndex(QString &text, const QString &channel,
                                                                      qint64 index) const
{
    const QString count = QString::number(m_parts.size());
    for (qint64 i = 0; i < m_parts.size(); ++i)
        index = m_parts.at(i)->addPatchSynchToMutableStringForChannelIndexPartCount(text, channel, index, i + 1,
                                                                                   count);
    return index;
}

// "chan"

std::shared_ptr<CTXMLObject> QZChannelTemplate::xmlObjectWithChannelNumberPartIndex(qint64 number,
                                                                                   qint64 partIndex) const
{
    auto xml = CTXMLObject::objectWithIdent(QStringLiteral("chan"));
    xml->addAttributeChildWithIdentIntegerData(QStringLiteral("n"), number);
    auto parts = xml->addChildWithIdent(QStringLiteral("parts"));
    // A part written alone gets number 1 whatever its place, so the element reads as a complete
    // channel with one part. An index out of range, such as the -1 from
    // xmlObjectWithChannelNumber(), writes the whole list.
    if (partIndex >= 0 && partIndex < m_parts.size()) {
        parts->adoptChild(m_parts.at(partIndex)->xmlObjectWithPartNumber(1));
    } else {
        for (qint64 i = 0; i < m_parts.size(); ++i)
            parts->adoptChild(m_parts.at(i)->xmlObjectWithPartNumber(i + 1));
    }
    return xml;
}

std::shared_ptr<CTXMLObject> QZChannelTemplate::xmlObjectWithChannelNumber(qint64 number) const
{
    return xmlObjectWithChannelNumberPartIndex(number, -1);
}

void QZChannelTemplate::setupWithXMLObjectImportMode(const CTXMLObject &xml, qint64 importMode)
{
    const auto parts = xml.oneChildWithIdent(QStringLiteral("parts"));
    // Without a "parts" element the channel stays as it is. Otherwise the parts read are added
    // behind those already present.
    if (!parts)
        return;
    for (const auto &element : parts->allChildrenWithIdent(QString::fromLatin1(QZChannelPart::kElement))) {
        // addChannelPart() has no limit of its own, so it is tested here. Parts read so far are
        // kept and the rest are dropped.
        if (m_parts.size() >= kMaximumParts) {
            CTLog::log(QStringLiteral("Refused a part beyond %1 in one channel").arg(kMaximumParts));
            break;
        }
        auto part = QZChannelPart::channelPartWithXMLObjectImportMode(*element, importMode);
        addChannelPart(part);
        // The import mode is a set of bits, so one of them is tested. In this mode a part with a
        // base address is patched again from that address, after addChannelPart() has given it its
        // owner. A part with base address 0 is left as read.
        if ((importMode & QZChannelsSetup::kImportKeepPatchedOnly) && part->baseAddress() > 0)
            part->patchBaseAddressExclusively(part->baseAddress());
    }
    // Done once after the loop, because adding a part does not update the slots.
    makeSubchannelRefs();
}

} // namespace tessaline
