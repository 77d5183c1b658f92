/*
 * Manages one part of a channel: a list of subchannels, each with an offset and an address, and
 * the base address from which the offsets count. Reading and base patching go from base and
 * offsets to addresses, while findBaseAddressAndOffsets works back from the addresses. Exclusive
 * patches go to the owning channel when there is one and otherwise stay within the part. While the
 * intensity is virtual, base patching leaves its subchannel out and exclusive patching clears it.
 * The export methods read this state and append to texts, arrays or XML that several parts can
 * share.
 */
#include "patch/QZChannelPart.h"

#include "foundation/CTLog.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZStringUtilities.h"
#include "patch/EverySucceeds.h"
#include "patch/MoveListItem.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDelimitedField.h"
#include "patch/QZSubindexRef.h"
#include "patch/QZSubindexSubchannelsRef.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

namespace {

constexpr char kFineSuffix[] = " (fine)";

QString addressLevelText(qint64 address, double level)
{
    return stringWithFormat("%lli@%f", static_cast<long long>(address), level);
}

bool inAddressRange(qint64 address)
{
    return address >= 1 && address <= QZMaximumDMXAddress;
}

} // namespace

// Copying the object alone would share the subchannels, because the list holds shared pointers, so
// the list is emptied and filled with copies. The new part has no owner, and patching it stays
// among its own subchannels.
std::shared_ptr<QZChannelPart> QZChannelPart::copy() const
{
    auto part = std::make_shared<QZChannelPart>(*this);
    part->m_owner = nullptr;
    part->m_subchannels.clear();
    for (const auto &sc : m_subchannels)
        part->m_subchannels.append(sc->copy());
    return part;
}

std::shared_ptr<QZChannelPart> QZChannelPart::channelPartWithXMLObjectImportMode(const CTXMLObject &xml,
                                                                                qint64 importMode)
{
    auto part = std::make_shared<QZChannelPart>();
    part->setupWithXMLObjectImportMode(xml, importMode);
    return part;
}

// The order of steps matters. The base address is settled before the subchannels are read, because
// it is handed to each of them, and the virtual flag is read after them, because it clears the
// patch of an intensity that must already be in the list.
void QZChannelPart::setupWithXMLObjectImportMode(const CTXMLObject &xml, qint64 importMode)
{
    // What its parameters refuse is told at the part's line.
    const CTReadNotes::At at(CTReadNotes::lineOf(&xml));
    // A missing child gives nullopt and leaves the field as it was. A child without data gives an
    // empty text that is not null, so isNull() still tells the two cases apart later.
    const auto text = [&xml](const char *ident) -> std::optional<QString> {
        const auto child = xml.oneChildWithIdent(QString::fromLatin1(ident));
        if (!child)
            return std::nullopt;
        return child->data().isNull() ? QStringLiteral("") : child->data();
    };
    if (const auto v = text("type"))
        m_typeName = *v;
    if (const auto v = text("mode"))
        m_modelMode = *v;
    if (const auto v = text("kind"))
        m_kind = *v;
    if (importMode & QZChannelsSetup::kImportAddresses) {
        if (const auto address = xml.oneChildWithIdent(QStringLiteral("address"))) {
            const qint64 base = address->integerData();
            if (base >= 0 && base <= kNoPatchedSubchannel) {
                // Files may carry the past "no parameter patched" base: unpatched.
                m_baseAddress = base == kNoPatchedSubchannel ? 0 : base;
            } else {
                CTLog::log(QStringLiteral("Refused the base address %1 (allowed: 1 to 6144)").arg(base));
                CTReadNotes::noteForElement(address.get(),
                                            QStringLiteral("The base address %1 is outside 1 to 6144: the channel "
                                                           "part was left unpatched.")
                                                .arg(address->data().left(40)));
                m_baseAddress = 0;
            }
        }
    }
    if (const auto v = text("mixtype"))
        m_mixType = *v;
    if (importMode & QZChannelsSetup::kImportGroup)
        if (const auto v = text("group"))
            m_group = *v;
    if (importMode & QZChannelsSetup::kImportNote)
        if (const auto v = text("note"))
            m_note = *v;
    if (const auto list = xml.oneChildWithIdent(QStringLiteral("subchannels")))
        for (const auto &sc : list->allChildrenWithIdent(QString::fromLatin1(QZSubchannel::kElement)))
            if (auto subchannel = QZSubchannel::subchannelWithXMLObject(*sc, m_baseAddress, importMode))
                m_subchannels.append(subchannel);
    if (const auto vi = xml.oneChildWithIdent(QStringLiteral("virtual_intensity"))) {
        m_intensityIsVirtual = vi->boolData();
        if (m_intensityIsVirtual)
            if (const auto intensity = subchannelForSubindex(QZIntensitySubindex))
                intensity->clearPatch();
    }
    // A part with a colour parameter (subindex 18 to 33) but no intensity is given a virtual one
    // at the end of its list. The test needs the finished list, and an intensity read from the
    // file rules it out.
    if ((importMode & QZChannelsSetup::kImportVirtualIntensity) && !containsSubindex(QZIntensitySubindex)) {
        const bool hasColour = std::any_of(m_subchannels.cbegin(), m_subchannels.cend(),
                                           [](const auto &sc) { return sc->subindex() >= 18 && sc->subindex() <= 33; });
        if (hasColour) {
            CTLog::log(QStringLiteral("FOUND VI"));
            m_intensityIsVirtual = true;
            m_subchannels.append(QZSubchannel::subchannelWithSubindex(QZIntensitySubindex));
        }
    }
    // Without a base the offsets have nothing to count from, so the subchannels end up unpatched,
    // whether the file gave 0, the value past the last address or one that was refused.
    if (m_baseAddress == 0)
        clearAddresses();
}

std::shared_ptr<CTXMLObject> QZChannelPart::xmlObjectWithPartNumber(qint64 partNumber) const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    xml->addAttributeChildWithIdentIntegerData(QStringLiteral("p"), partNumber);
    // The file keeps a base and offsets, not addresses: when the addresses
    // were patched one by one and no longer follow them, both are written as
    // the addresses give them, so the part reopens exactly as patched.
    const bool followsBase = addressesFollowBase();
    // Subchannels patched at 20 and 15 that no longer follow their base are written with base 15
    // and offsets 5 and 0. One without an address beside them gets offset -15, so that base plus
    // offset comes to 0.
    const qint64 base = followsBase ? m_baseAddress : lowestPatchedAddress();
    auto list = xml->addChildWithIdent(QStringLiteral("subchannels"));
    for (const auto &sc : m_subchannels) {
        qint64 offset = sc->offset();
        // With nothing patched the reader sets no address: the layout's offsets stay.
        if (!followsBase && base > 0 && !isVirtualIntensitySubchannel(*sc))
            offset = sc->address() > 0 ? sc->address() - base : -base;
        list->adoptChild(sc->xmlObjectWithOffset(offset));
    }
    xml->addChildWithIdentIfNonNullData(QStringLiteral("type"), m_typeName);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("mode"), m_modelMode);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("kind"), m_kind);
    xml->addChildWithIdentIntegerData(QStringLiteral("address"), base);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("mixtype"), m_mixType);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("group"), m_group);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("note"), m_note);
    xml->addChildWithIdentIfTrueBOOLData(QStringLiteral("virtual_intensity"), m_intensityIsVirtual);
    return xml;
}

// Tells whether reading the stored base and offsets back would give the present addresses. An
// unpatched subchannel agrees when the base is 0 or its offset is negative; with base 10 and
// offset 2 it would come back patched at 12.
bool QZChannelPart::addressesFollowBase() const
{
    for (const auto &sc : m_subchannels) {
        // A virtual intensity is never patched; the reader clears it.
        if (isVirtualIntensitySubchannel(*sc))
            continue;
        if (sc->address() > 0) {
            if (m_baseAddress < 1 || m_baseAddress + sc->offset() != sc->address())
                return false;
        } else if (m_baseAddress > 0 && sc->offset() >= 0) {
            // Would read back patched at base + offset.
            return false;
        }
    }
    return true;
}

// Answers 0 when nothing is patched, which the XML writer takes as having no base. Within the loop
// 0 also means that none has been found yet, so the first address replaces it whatever its size.
qint64 QZChannelPart::lowestPatchedAddress() const
{
    qint64 lowest = 0;
    for (const auto &sc : m_subchannels)
        if (sc->address() > 0 && !isVirtualIntensitySubchannel(*sc) && (lowest == 0 || sc->address() < lowest))
            lowest = sc->address();
    return lowest;
}

// Subchannel lookups and edits.

std::shared_ptr<QZSubchannel> QZChannelPart::subchannelForSubindex(qint64 subindex) const
{
    // If a subindex occurs twice, the first one in list order answers, so sorting or moving
    // subchannels can change the result.
    for (const auto &sc : m_subchannels)
        if (sc->subindex() == subindex)
            return sc;
    return nullptr;
}

bool QZChannelPart::containsSubchannel(const QZSubchannel *subchannel) const
{
    return std::any_of(m_subchannels.cbegin(), m_subchannels.cend(),
                       [subchannel](const auto &sc) { return sc.get() == subchannel; });
}

// A part with a single subchannel answers with it whatever subindex is asked for; null can come
// back only from a part with none or several.
std::shared_ptr<QZSubchannel> QZChannelPart::subchannelOnlyOrForSubindex(qint64 subindex) const
{
    return m_subchannels.size() == 1 ? m_subchannels.first() : subchannelForSubindex(subindex);
}

// Looks at coarse offsets, so the answer can be null in a part that has subchannels: a sole one
// with its fine byte in front gets offset 1 from assignOffsets.
std::shared_ptr<QZSubchannel> QZChannelPart::baseSubchannel() const
{
    for (const auto &sc : m_subchannels)
        if (sc->offset() == 0)
            return sc;
    return nullptr;
}

std::shared_ptr<QZSubchannel> QZChannelPart::subchannelForAddress(qint64 address) const
{
    return subchannelForAddressIsFine(address, nullptr);
}

// *isFine is written only when a subchannel is found, so a caller must look at the returned
// pointer first. A null isFine is allowed, as subchannelForAddress shows.
std::shared_ptr<QZSubchannel> QZChannelPart::subchannelForAddressIsFine(qint64 address, bool *isFine) const
{
    for (const auto &sc : m_subchannels) {
        if (sc->address() == address) {
            if (isFine)
                *isFine = false;
            return sc;
        }
        if (sc->resolution() == 2 && sc->address() + sc->fineOffset() == address) {
            if (isFine)
                *isFine = true;
            return sc;
        }
    }
    return nullptr;
}

// Compares coarse addresses only, unlike subchannelForAddressIsFine: an address that is just a
// fine byte gives NotFound.
qint64 QZChannelPart::subindexForAddress(qint64 address) const
{
    for (const auto &sc : m_subchannels)
        if (sc->address() == address)
            return sc->subindex();
    return NotFound;
}

std::shared_ptr<QZSubchannel> QZChannelPart::addSubchannelWithSubindexKey(qint64 subindex, const QString &key)
{
    auto sc = QZSubchannel::subchannelWithSubindex(subindex);
    sc->setKey(key);
    m_subchannels.append(sc);
    return sc;
}

// *created is set to false before the search, so it holds a valid answer on each way out. The key
// is used for a new subchannel only; an existing one keeps its own.
std::shared_ptr<QZSubchannel> QZChannelPart::subchannelForSubindexCreateKeyCreated(qint64 subindex, bool create,
                                                                                   const QString &key, bool *created)
{
    if (created)
        *created = false;
    if (auto sc = subchannelForSubindex(subindex))
        return sc;
    if (!create)
        return nullptr;
    if (created)
        *created = true;
    return addSubchannelWithSubindexKey(subindex, key);
}

// The comparison is a member function of QZSubchannel that answers below zero when its object
// comes first. The sort is stable, so subchannels that compare equal keep their order, and sorting
// by one criterion after another works.
void QZChannelPart::sortSubchannels(SubchannelComparison comparison)
{
    if (!comparison)
        return;
    std::stable_sort(m_subchannels.begin(), m_subchannels.end(),
                     [comparison](const auto &a, const auto &b) { return ((*a).*comparison)(*b) < 0; });
}

// The subchannels that stood before the intensity each move down one place and keep their order
// among themselves.
void QZChannelPart::moveIntensitySubchannelToTop()
{
    for (qsizetype i = 0; i < m_subchannels.size(); ++i) {
        if (m_subchannels.at(i)->subindex() == QZIntensitySubindex) {
            m_subchannels.move(i, 0);
            return;
        }
    }
}

void QZChannelPart::moveSubchannelAtIndexToIndex(qint64 from, qint64 to)
{
    moveListItem(m_subchannels, from, to);
}

// Folds fine bytes that are listed as subchannels of their own into the entry just before them,
// which becomes two bytes wide. The list must therefore still have each fine entry directly behind
// its coarse one when this is called; sorting has to wait until afterwards.
void QZChannelPart::removeFineSubchannels()
{
    SubchannelList kept;
    for (qsizetype i = 0; i < m_subchannels.size(); ++i) {
        const auto &sc = m_subchannels.at(i);
        if (sc->subindex() >= QZFirstFineSubindex && sc->subindex() <= QZLastFineSubindex) {
            // The neighbour is looked up in the full list, which is replaced only after the loop,
            // so i - 1 is still the entry that preceded the fine one.
            if (i > 0)
                m_subchannels.at(i - 1)->setResolution(2);
            continue;
        }
        kept.append(sc);
    }
    m_subchannels = kept;
}

// Changes every subchannel with this subindex, where subchannelForSubindex would find just the
// first.
void QZChannelPart::setKeyForSubindex(const QString &key, qint64 subindex)
{
    for (const auto &sc : m_subchannels)
        if (sc->subindex() == subindex)
            sc->setKey(key);
}

qint64 QZChannelPart::subindexForDefinedValue(const QString &text) const
{
    for (const auto &sc : m_subchannels) {
        const qint64 s = sc->subindexForDefinedValue(text);
        if (s != NotFound)
            return s;
    }
    return NotFound;
}

bool QZChannelPart::matchesSearchString(const QString &text) const
{
    for (const auto &sc : m_subchannels)
        if (sc->matchesSearchString(text))
            return true;
    return (!m_group.isEmpty() && m_group.contains(text, Qt::CaseInsensitive))
        || (!m_note.isEmpty() && m_note.contains(text, Qt::CaseInsensitive));
}

// Gathers subchannels by subindex over several parts, one slot for each subindex. New slots wait
// in a list of their own and are appended at the end in this part's order; searching that list as
// well lets two subchannels of this part with the same subindex meet in one slot.
void QZChannelPart::addSubindexesToMutableArray(SlotList &slots) const
{
    SlotList added;
    for (const auto &sc : m_subchannels) {
        // The method is const, yet this changes the shared subchannel: each one is told whether
        // its part's intensity is virtual.
        sc->setExternalIntensity(m_intensityIsVirtual);
        const auto matches = [&sc](const auto &slot) { return slot->subindex() == sc->subindex(); };
        auto it = std::find_if(slots.begin(), slots.end(), matches);
        if (it != slots.end()) {
            (*it)->addSubchannel(sc);
            continue;
        }
        auto own = std::find_if(added.begin(), added.end(), matches);
        if (own != added.end())
            (*own)->addSubchannel(sc);
        else
            added.append(QZSubindexSubchannelsRef::subindexRefWithSubchannel(sc));
    }
    slots.append(added);
}

// Use.

QString QZChannelPart::use() const
{
    // With several subchannels the intensity speaks for the part, even when its use is null;
    // anyUse is the one that looks further. Without an intensity the first subchannel answers.
    if (m_subchannels.isEmpty())
        return QString();
    if (m_subchannels.size() > 1)
        if (const auto intensity = subchannelForSubindex(QZIntensitySubindex))
            return intensity->use();
    return m_subchannels.first()->use();
}

// Goes on to the other subchannels when the intensity has no use, and takes the first that has
// one. Only a null use counts as missing; an empty one is returned as it is.
QString QZChannelPart::anyUse() const
{
    if (m_subchannels.isEmpty())
        return QString();
    if (m_subchannels.size() == 1)
        return m_subchannels.first()->use();
    if (const auto intensity = subchannelForSubindex(QZIntensitySubindex); intensity && !intensity->use().isNull())
        return intensity->use();
    for (const auto &sc : m_subchannels)
        if (!sc->use().isNull())
            return sc->use();
    return QString();
}

// Picks its target by the same rule as use(), so both work on the same subchannel. A part without
// subchannels has nowhere to keep a use, and the text is dropped.
void QZChannelPart::setUse(const QString &use)
{
    if (m_subchannels.isEmpty())
        return;
    std::shared_ptr<QZSubchannel> target = m_subchannels.first();
    if (m_subchannels.size() > 1)
        if (auto intensity = subchannelForSubindex(QZIntensitySubindex))
            target = intensity;
    QZSubchannel::setUseForSubchannel(use, *target);
}

// Type and colour.

void QZChannelPart::setTypeBasedOnSubchannels()
{
    if (!m_typeName.isEmpty() || m_subchannels.isEmpty())
        return;
    // Only a lone intensity makes a dimmer; a single parameter of another kind is already a
    // device.
    const bool dimmer = m_subchannels.size() == 1 && m_subchannels.first()->subindex() == QZIntensitySubindex;
    m_typeName = QString::fromLatin1(dimmer ? kDimmerTypeName : kDeviceTypeName);
}

// Besides returning the numeric type, this stores the name of the mix in m_mixType, so asking for
// the type changes the part.
qint64 QZChannelPart::findColorMixType()
{
    qint64 type = QZColorMixNone;
    m_mixType = findColorMixTypeWithCollectionMixType(*this, &type);
    return type;
}

// Patching.

bool QZChannelPart::isVirtualIntensitySubchannel(const QZSubchannel &subchannel) const
{
    // Both conditions are needed: a real intensity is patched like the other parameters, and the
    // flag alone says nothing about the remaining subchannels.
    return m_intensityIsVirtual && subchannel.subindex() == QZIntensitySubindex;
}

bool QZChannelPart::patchOwnerAddressStringExclusively(const QString &text, const QZSubchannel *subchannel)
{
    // A part outside any channel (a template being set up) patches among its own subchannels.
    if (m_owner)
        return m_owner->patchOwnerAddressStringExclusivelyToSubchannel(text, subchannel);
    return patchAddressStringExclusivelyToSubchannel(text, subchannel);
}

bool QZChannelPart::patchOwnerBaseAddress(qint64 address, const QZSubchannel *subchannel)
{
    if (m_owner)
        return m_owner->patchBaseAddressToSubchannel(address, subchannel);
    return patchAddressToSubchannel(address, subchannel);
}

// Each subchannel gets the call together with the target, which need not belong to this part, and
// a refusal does not stop the rest. A part without subchannels answers true.
bool QZChannelPart::patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target)
{
    return everySucceeds(m_subchannels,
                         [&](const auto &sc) { return sc->patchAddressLevelToSubchannel(address, level, target); });
}

// Patches an address without changing levels: the target's own level is passed back in or, without
// a target, the level of each subchannel itself.
bool QZChannelPart::patchAddressToSubchannel(qint64 address, const QZSubchannel *target)
{
    return everySucceeds(m_subchannels, [&](const auto &sc) {
        return sc->patchAddressLevelToSubchannel(address, target ? target->level() : sc->level(), target);
    });
}

bool QZChannelPart::patchAddressStringExclusivelyToSubchannel(const QString &text, const QZSubchannel *target)
{
    qint64 address = 0;
    double level = 100.0;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(text, address, level);
    return patchAddressExclusivelyLevelToSubchannel(address, level, target);
}

bool QZChannelPart::patchAddressExclusivelyLevelToSubchannel(qint64 address, double level, const QZSubchannel *target)
{
    bool result = true;
    for (const auto &sc : m_subchannels) {
        if (isVirtualIntensitySubchannel(*sc))
            sc->clearPatch();
        else
            result = sc->patchAddressExclusivelyLevelToSubchannel(address, level, target) && result;
    }
    // The base has to follow the change. If the target is in this part at offset 0, its address is
    // the new base, read back from the target so that it shows what was really taken. Otherwise,
    // if the address was this part's base, it has gone to another part or another offset, and the
    // base becomes 0. The membership test is needed because parts are also called with a target
    // that is not theirs.
    if (target && containsSubchannel(target) && target->offset() == 0)
        m_baseAddress = target->address();
    else if (address == m_baseAddress)
        m_baseAddress = 0;
    return result;
}

// Base 101 with offsets 0, 1 and 2 asks for 101, 102 and 103. A refusal makes the result false but
// neither stops the loop nor keeps the base from being stored.
bool QZChannelPart::patchBaseAddress(qint64 base)
{
    bool result = true;
    for (const auto &sc : m_subchannels) {
        if (isVirtualIntensitySubchannel(*sc))
            continue;
        result = patchOwnerBaseAddress(base + sc->offset(), sc.get()) && result;
    }
    m_baseAddress = base;
    return result;
}

// Base 0 unpatches the part, and a part without subchannels simply notes the base. Otherwise each
// subchannel is patched exclusively at base plus offset and keeps its level, which travels in the
// text behind the "@".
bool QZChannelPart::patchBaseAddressExclusively(qint64 base)
{
    if (base == 0) {
        clearAddresses();
        return true;
    }
    if (m_subchannels.isEmpty()) {
        m_baseAddress = base;
        return true;
    }
    bool result = true;
    // The loop runs over a copy of the list, whose shared pointers also keep the subchannels alive
    // while the calls go out through the owner.
    const SubchannelList subchannels = m_subchannels;
    for (const auto &sc : subchannels) {
        if (isVirtualIntensitySubchannel(*sc)) {
            sc->clearPatch();
            continue;
        }
        const qint64 coarse = base + sc->offset();
        if (!inAddressRange(coarse)) {
            // Never patched outside the universes: the parameter stays unpatched.
            CTLog::log(QStringLiteral("Refused the DMX address %1 (allowed: 1 to 6144)").arg(coarse));
            sc->clearPatch();
            result = false;
            continue;
        }
        // Both calls name the same subchannel, so the fine address goes first and the coarse one
        // last, which leaves the subchannel on its coarse address. With base 10, offset 0 and fine
        // offset 1 it claims 11, then 10. The first call is there to make other holders give up
        // the fine address; in the opposite order the subchannel would end on 11.
        if (sc->resolution() == 2 && inAddressRange(coarse + sc->fineOffset()))
            result = patchOwnerAddressStringExclusively(addressLevelText(coarse + sc->fineOffset(), sc->level()),
                                                        sc.get())
                && result;
        result = patchOwnerAddressStringExclusively(addressLevelText(coarse, sc->level()), sc.get()) && result;
    }
    // Stored after the loop because the exclusive patches inside it can themselves rewrite or
    // clear m_baseAddress.
    m_baseAddress = base;
    return result;
}

// With several subchannels the base stands for the part, and the cell is empty when there is none,
// since encodeUniverseNotation gives "" below 1.
QString QZChannelPart::patchStringForPatchTableByChannel() const
{
    if (m_subchannels.size() == 1)
        return m_subchannels.first()->patchTableString();
    return QZStringUtilities::encodeUniverseNotation(m_baseAddress);
}

// A single subchannel takes address and level from the text in one exclusive patch. With several,
// the same text is used twice: its address becomes the base of the whole part, and its level goes
// to the intensity alone.
void QZChannelPart::setPatchStringForPatchTableByChannel(const QString &text)
{
    if (m_subchannels.size() == 1) {
        patchOwnerAddressStringExclusively(text, m_subchannels.first().get());
        return;
    }
    patchBaseAddressExclusively(dmxAddressFromString(text));
    patchIntensityProportionallyFromString(text);
}

// The level stays as it was when there is no "@", nothing behind it, no intensity, or a value
// outside 0 to 100. Other subchannels are not touched.
void QZChannelPart::patchIntensityProportionallyFromString(const QString &text)
{
    const QString level = substringAfter(text, QStringLiteral("@"));
    const auto intensity = subchannelForSubindex(QZIntensitySubindex);
    if (level.isEmpty() || !intensity)
        return;
    const float value = floatValue(level);
    if (value >= 0.0f && value <= 100.0f)
        intensity->setLevel(value);
}

void QZChannelPart::clearAddresses()
{
    for (const auto &sc : m_subchannels)
        sc->clearPatch();
    m_baseAddress = 0;
}

// Taking away the base address unpatches the whole part, as the offsets count from it. Any other
// address clears just the subchannels whose coarse byte is on it, and the base stays.
void QZChannelPart::unpatchAddress(qint64 address)
{
    if (address == m_baseAddress) {
        clearAddresses();
        return;
    }
    for (const auto &sc : m_subchannels)
        if (sc->address() == address)
            sc->clearPatch();
}

// Puts channel n on address n. An empty part gains an intensity there, a single subchannel moves
// there, and a part with several is unpatched, because the next address belongs to the next
// channel. The addresses are set directly, not through the owner's exclusive patch. In the first
// two cases the type name is replaced even if one was set, unlike in setTypeBasedOnSubchannels.
void QZChannelPart::patchOneToOneForChannelNumber(qint64 number)
{
    if (m_subchannels.isEmpty()) {
        auto sc = addSubchannelWithSubindexKey(QZIntensitySubindex, QString());
        sc->setAddress(number);
        m_baseAddress = number;
        m_typeName = QString::fromLatin1(kDimmerTypeName);
        return;
    }
    if (m_subchannels.size() > 1) {
        clearAddresses();
        return;
    }
    const auto &only = m_subchannels.first();
    m_baseAddress = number;
    only->setAddress(number);
    m_typeName = QString::fromLatin1(only->subindex() == QZIntensitySubindex ? kDimmerTypeName : kDeviceTypeName);
}

void QZChannelPart::findBaseAddressAndOffsets()
{
    if (m_subchannels.isEmpty()) {
        m_baseAddress = 0;
        return;
    }
    // The starting value lies above the real addresses, so the first one found replaces it; if it
    // is still there after the loop, nothing is patched.
    qint64 lowest = kNoPatchedSubchannel;
    for (const auto &sc : m_subchannels)
        if (sc->address() > 0)
            lowest = std::min(lowest, sc->address());
    // A part with no address at all has no base, and its offsets stay as
    // they are: a base beyond the addresses would be exported and checked
    // against as if it were patched there.
    if (lowest == kNoPatchedSubchannel) {
        m_baseAddress = 0;
        return;
    }
    m_baseAddress = lowest;
    // Addresses 20, 15 and 17 give base 15 and offsets 5, 0 and 2. An unpatched subchannel beside
    // them gets 0 - 15 = -15, so base plus offset still says address 0.
    for (const auto &sc : m_subchannels)
        sc->setOffset(sc->address() - m_baseAddress);
}

// Lays the subchannels out in list order from offset 0, with n as the next free offset. Fine
// offset 1 takes n and n + 1. Fine offset -1 takes the same two, but the fine byte comes first and
// the coarse one moves to n + 1. With any other fine offset the two bytes lie apart, so just the
// coarse one is placed now and the place of the fine one is noted in reserved. Addresses and the
// base are not changed.
void QZChannelPart::assignOffsets()
{
    qint64 n = 0;
    QList<qint64> reserved;
    for (const auto &sc : m_subchannels) {
        sc->setOffset(n);
        if (sc->resolution() != 2) {
            n += 1;
        } else if (sc->fineOffset() == 1) {
            n += 2;
        } else if (sc->fineOffset() == -1) {
            n += 2;
            sc->setOffset(sc->offset() + 1);
        } else {
            // A coarse byte at 0 with fine offset 2 reserves offset 2. The next one-byte
            // subchannel takes 1, n reaches 2, finds it reserved and goes on to 3.
            n += 1;
            reserved.append(sc->offset() + sc->fineOffset());
        }
        // i stays put after a removal, because the following entry slides into its place.
        for (qsizetype i = 0; i < reserved.size();) {
            if (reserved.at(i) == n) {
                ++n;
                reserved.removeAt(i);
            } else {
                ++i;
            }
        }
    }
}

// Counts fine bytes too, since one may lie above every coarse byte: offsets 0 and 1, the second
// with its fine byte at +1, give 2. The search starts at 0, so the negative offsets of unpatched
// subchannels do not show.
qint64 QZChannelPart::maxOffset() const
{
    qint64 highest = 0;
    for (const auto &sc : m_subchannels) {
        highest = std::max(highest, sc->offset());
        if (sc->resolution() == 2)
            highest = std::max(highest, sc->offset() + sc->fineOffset());
    }
    return highest;
}

// Takes the virtual intensity out of the layout and closes the gap it leaves: an intensity at 0
// with colours at 1, 2 and 3 ends with the colours at 0, 1 and 2. The base and the other
// subchannels' addresses stay as they are, so a patched part needs its addresses matched to the
// new offsets afterwards.
void QZChannelPart::checkVirtualIntensity()
{
    if (!m_intensityIsVirtual)
        return;
    qint64 smallest = 512;
    for (const auto &sc : m_subchannels) {
        if (sc->subindex() == QZIntensitySubindex) {
            sc->setOffset(0);
            sc->clearPatch();
            sc->setResolution(1);
        } else {
            smallest = std::min(smallest, sc->offset());
        }
    }
    // Leaves offsets alone that already start at 0 or below; subtracting a negative smallest would
    // push them all up.
    if (smallest < 1)
        return;
    for (const auto &sc : m_subchannels)
        if (sc->subindex() != QZIntensitySubindex)
            sc->setOffset(sc->offset() - smallest);
}

// The search starts from the base, so a part without subchannels, or with none patched, still
// answers with its base.
qint64 QZChannelPart::highestAddress() const
{
    qint64 highest = m_baseAddress;
    for (const auto &sc : m_subchannels)
        highest = std::max(highest, sc->address());
    return highest;
}

// start is the address just before the range: start 512 and maximum 512 look at 513 to 1024. A
// negative start lifts the upper limit whatever maximum says. The answer is -1 when no subchannel
// falls in the range.
qint64 QZChannelPart::highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 maximum) const
{
    qint64 highest = -1;
    for (const auto &sc : m_subchannels) {
        const qint64 a = sc->address();
        if (a > start && (start < 0 || a <= start + maximum))
            highest = std::max(highest, a);
    }
    return highest;
}

qint64 QZChannelPart::intensityAddress() const
{
    const auto intensity = subchannelForSubindex(QZIntensitySubindex);
    // -1 means that there is no intensity at all, 0 that there is one without an address.
    return intensity ? intensity->address() : -1;
}

// The subchannel asked about is left out by identity, since it would otherwise conflict with
// itself. Other parts are not looked at; checkPatch asks the owner for that.
bool QZChannelPart::checkPatchOfSubchannel(qint64 address, const QZSubchannel *subchannel) const
{
    return std::any_of(m_subchannels.cbegin(), m_subchannels.cend(), [=](const auto &sc) {
        return sc.get() != subchannel && sc->address() == address;
    });
}

// Reports the first problem in list order, and a null text when there is none or the part has no
// base. With base 10 and offset 2, a subchannel on 14 gives "14 should be 12"; one that agrees is
// then checked for another holder of its address.
QString QZChannelPart::checkPatch() const
{
    if (m_baseAddress < 1)
        return QString();
    for (const auto &sc : m_subchannels) {
        if (isVirtualIntensitySubchannel(*sc))
            continue;
        const qint64 expected = m_baseAddress + sc->offset();
        if (expected != sc->address())
            return QString::number(sc->address()) + QStringLiteral(" should be ") + QString::number(expected);
        // Address 0 gets this far only with offset -base, the mark of a subchannel left unpatched,
        // and has nothing to conflict with.
        if (sc->address() == 0)
            continue;
        const bool conflict = m_owner ? m_owner->checkForConflictsWithAddressOfSubchannel(sc->address(), sc.get())
                                      : checkPatchOfSubchannel(sc->address(), sc.get());
        if (conflict)
            return QStringLiteral("conflict with address ") + QString::number(sc->address());
    }
    return QString();
}

// Table entries lie one below their address. Where parts share an address, the one added last is
// the row that remains. A part without a base is left out even if some of its subchannels are
// patched.
void QZChannelPart::addToAddressRowsRow(QZAddressRowArray &rows, qint64 row) const
{
    if (m_baseAddress < 1)
        return;
    for (const auto &sc : m_subchannels) {
        // An unpatched parameter (a virtual intensity among them) has no row.
        if (sc->address() < 1)
            continue;
        if (const qint64 fine = sc->fineAddress(); fine > 0)
            rows.setRowAtIndex(row, fine - 1);
        rows.setRowAtIndex(row, sc->address() - 1);
    }
}

// The array has one entry for each address, address n at n - 1, and 0 marks it as taken. The range
// test in mark also passes over a fine address of 0 and addresses beyond a shorter array.
void QZChannelPart::markPatchedInMutableArray(QList<qint64> &array) const
{
    const auto mark = [&array](qint64 address) {
        if (address >= 1 && address <= array.size())
            array[address - 1] = 0;
    };
    for (const auto &sc : m_subchannels) {
        if (sc->address() < 1)
            continue;
        mark(sc->address());
        mark(sc->fineAddress());
    }
}

// Numbers and display texts.

qint64 QZChannelPart::partNumber() const
{
    // 0 stands for a part outside any channel.
    return m_owner ? m_owner->numberForPart(this) : 0;
}

QString QZChannelPart::partNumberString() const
{
    return QString::number(partNumber());
}

// The part number appears only when the channel has several parts: "7p2" for the second part of
// channel 7, but plain "7" when it has one.
QString QZChannelPart::channelPartString() const
{
    if (!m_owner)
        return QStringLiteral("");
    if (m_owner->numberOfParts() < 2)
        return m_owner->channelNumberString();
    return m_owner->channelNumberString() + QLatin1Char('p') + QString::number(partNumber());
}

QString QZChannelPart::baseAddressString() const
{
    return QZStringUtilities::encodeUniverseNotation(m_baseAddress);
}

// Shows the range from the base to the highest coarse address; a part on a single address repeats
// it, as in "600" written twice in universe notation around the "-".
QString QZChannelPart::fullPatchString() const
{
    if (m_baseAddress <= 0)
        return QStringLiteral("unpatched");
    return QZStringUtilities::encodeUniverseNotation(m_baseAddress) + QLatin1Char('-')
        + QZStringUtilities::encodeUniverseNotation(highestAddress());
}

QString QZChannelPart::infoForKeyProvider(const QString &key, const AbbreviationProvider &provider) const
{
    if (key == QLatin1String("chan"))
        return channelPartString();
    if (key == QLatin1String("grp"))
        return m_group.isNull() ? QStringLiteral("") : m_group;
    // The key "color" stands for the note, as does the "color" child in the XML written below.
    if (key == QLatin1String("color"))
        return m_note.isNull() ? QStringLiteral("") : m_note;
    if (key == QLatin1String("use"))
        return useStringForSummaryUsing(provider);
    if (key == QLatin1String("patch"))
        return fullPatchString();
    if (key == QLatin1String("INPUT"))
        return containsSubindex(QZIntensitySubindex) ? QStringLiteral("<input type=text size=4>") : QStringLiteral("");
    return QStringLiteral("");
}

// Export lines.

QString QZChannelPart::summaryUseText(const QZSubchannel &sc) const
{
    // The answer is never null: it is the use, else a fixed word for an intensity, else the key or
    // an empty text.
    if (!sc.use().isEmpty())
        return sc.use();
    if (sc.subindex() == QZIntensitySubindex)
        return QString::fromLatin1(kUnnamedIntensityUse);
    return sc.key().isNull() ? QStringLiteral("") : sc.key();
}

// Writes one line whether or not the part is patched; without a base the address text is empty.
// The uses of all subchannels share the last field, joined by ", ".
void QZChannelPart::addToMutableStringWithChannelDelimiter(QString &text, const QString &channel,
                                                           const QString &delimiter) const
{
    QStringList uses;
    for (const auto &sc : m_subchannels)
        uses.append(summaryUseText(*sc));
    appendDelimitedField(text, channel, delimiter, false);
    appendDelimitedField(text, m_typeName, delimiter, true);
    appendDelimitedField(text, baseAddressString(), delimiter, true);
    appendDelimitedField(text, m_group, delimiter, true);
    appendDelimitedField(text, m_note, delimiter, true);
    appendDelimitedField(text, uses.join(QStringLiteral(", ")), delimiter, true);
    text += QLatin1Char('\n');
}

QString QZChannelPart::useStringForSummaryUsing(const AbbreviationProvider &provider) const
{
    const bool dimmer = m_subchannels.size() == 1 && m_subchannels.first()->subindex() == QZIntensitySubindex;
    QStringList uses;
    for (const auto &sc : m_subchannels) {
        // A lone intensity shows its own use even when a provider is given. A null abbreviation
        // means that there is none and the use text steps in; an empty one is taken as it stands.
        const QString abbreviation = (!dimmer && provider) ? provider(sc->subindex()) : QString();
        uses.append(abbreviation.isNull() ? summaryUseText(*sc) : abbreviation);
    }
    return uses.join(QStringLiteral(", "));
}

// Rows are known by their first column. The test for an empty row must come first, since first()
// needs an element.
qsizetype QZChannelPart::mutableArrayContainsSubindex(const QList<QStringList> &rows, const QString &key)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!rows.at(i).isEmpty() && rows.at(i).first() == key)
            return i;
    return -1;
}

// Writes one row for each parameter, and a second for the fine byte of a two-byte one, with the
// fine subindex offset added. The key joins channel and subindex, such as "7.18", so parts of the
// same channel that share a parameter meet in one row.
void QZChannelPart::addOldColumnsToArrayWithChannel(QList<QStringList> &rows, const QString &channel) const
{
    for (const auto &sc : m_subchannels) {
        for (const bool fine : {false, true}) {
            if (fine && sc->resolution() != 2)
                continue;
            const qint64 subindex = sc->subindex() + (fine ? QZFineSubindexOffset : 0);
            const QString key = channel + QLatin1Char('.') + QString::number(subindex);
            const qint64 address = fine ? sc->address() + sc->fineOffset() : sc->address();
            const qsizetype existing = mutableArrayContainsSubindex(rows, key);
            if (existing >= 0) {
                // The last column is the address list, so a further part adds to it, "10" becoming
                // "10,25". Group, use and note stay as the first part gave them.
                QStringList &row = rows[existing];
                row.last() = row.last() + QLatin1Char(',') + QZStringUtilities::encodeUniverseNotation(address);
                continue;
            }
            QString use;
            const bool intensity = sc->subindex() == QZIntensitySubindex;
            if (!fine)
                use = summaryUseText(*sc);
            else if (intensity)
                use = sc->use().isEmpty() ? QString::fromLatin1(kUnnamedIntensityUse) : sc->use();
            else
                use = sc->key() + QString::fromLatin1(kFineSuffix);
            rows.append({key, m_group.isNull() ? QStringLiteral("") : m_group, use,
                         m_note.isNull() ? QStringLiteral("") : m_note,
                         sc->address() > 0 ? sc->addressForFine(fine) : QStringLiteral("")});
        }
    }
}

// Just the intensity goes on the plain patch lines; without one the arrays are left alone. The
// other parameters are written by the extended patch below.
void QZChannelPart::addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                                          bool hexFormat) const
{
    if (const auto intensity = subchannelForSubindex(QZIntensitySubindex))
        intensity->addPatchToArrayLevelsChannelHexFormat(patch, levels, channel, hexFormat);
}

void QZChannelPart::addExtendedPatchToArrayLevelsChannelTranslationsHexFormat(
    QStringList &patch, QStringList &levels, qint64 channel, const QZChannelTranslations *translations,
    bool hexFormat) const
{
    for (const auto &sc : m_subchannels) {
        if (!translations) {
            // The intensity's coarse byte is on the plain patch lines; its
            // fine byte, when it has one, only here.
            if (sc->subindex() != QZIntensitySubindex)
                sc->addExtendedPatchToArrayLevelsChannelHexFormat(patch, levels, channel, hexFormat);
            else
                sc->addFinePatchToArrayLevelsChannel(patch, levels, channel);
            continue;
        }
        // Coarse and fine bytes are looked up separately and may land on different channels. A
        // result of 0 or less means that no channel is assigned, and that byte is not written.
        const qint64 target = translations->reverseTranslateChannelSubindex(channel, sc->subindex());
        if (target > 0)
            sc->addPatchToArrayLevelsChannelHexFormat(patch, levels, target, hexFormat);
        if (sc->resolution() != 2)
            continue;
        const qint64 fineTarget =
            translations->reverseTranslateChannelSubindex(channel, sc->subindex() + QZFineSubindexOffset);
        // The fine byte at its own address, inside the arrays.
        const qint64 fine = sc->fineAddress() - 1;
        // fine is already an index, one below the address, so a fine byte on address 12 is written
        // to entry 11. An absent fine address gives a negative index and is stopped here.
        if (fineTarget > 0 && fine >= 0 && fine < patch.size() && fine < levels.size()) {
            patch[fine] = QString::number(fineTarget);
            levels[fine] = QStringLiteral("100");
        }
    }
}

void QZChannelPart::addEOSLightwrightToMutableStringForChannelOptions(QString &text, const QString &channel,
                                                                      qint64 options) const
{
    if (m_baseAddress == 0)
        return;
    // The separator is a preference, but this format is written with "/": with "." set, "2.12"
    // becomes "2/12". An address without a universe has no separator and passes unchanged.
    QString address = baseAddressString();
    const QString separator = universeSeparator();
    if (separator != QLatin1String("/")) {
        const qsizetype at = address.indexOf(separator);
        if (at >= 0)
            address.replace(at, separator.size(), QStringLiteral("/"));
    }
    const auto intensity = subchannelForSubindex(QZIntensitySubindex);
    QString note = m_note;
    // The prefix is converted only when bits 2 and 32 are both set. Bit 2 alone just adds the last
    // column below.
    if ((options & 2) && (options & 32) && !note.isNull())
        note = convertColorPrefixForEOS(note);
    QStringList fields{channel, address, m_typeName, m_modelMode, intensity ? intensity->use() : QString(), note};
    if (options & 2)
        fields.append(m_a3DInfo);
    text += fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
}

// "R80" becomes "CC80", and a note of exactly four digits, dashes or dots, such as "4290", becomes
// "AP4290". Any other note comes back unchanged.
QString QZChannelPart::convertColorPrefixForEOS(const QString &note)
{
    if (note.startsWith(QLatin1Char('R')))
        return QStringLiteral("CC") + note.mid(1);
    if (note.size() == 4 && std::all_of(note.cbegin(), note.cend(), [](QChar c) {
            return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
        }))
        return QStringLiteral("AP") + note;
    return note;
}

// Returns the index for the next line. An unpatched part writes nothing and hands its index back,
// so the numbering has no gaps. The base is written as a plain number, not in universe notation.
qint64 QZChannelPart::addPatchSynchToMutableStringForChannelIndexPartCount(QString &text, const QString &channel,
                                                                           qint64 index, qint64 part,
                                                                           const QString &count) const
{
    if (m_baseAddress < 1)
        return index;
    text += channel + QLatin1Char(',') + QString::number(part) + QLatin1Char(',') + QString::number(m_baseAddress)
        + QLatin1Char(',') + count + QLatin1Char(',') + QString::number(index) + QLatin1Char('\n');
    return index + 1;
}

// Returns the index stored in the matching reference, not its place in the list. -1 comes back
// when no reference has the subindex, and also when the matching one has no index child.
qint64 QZChannelPart::xmlArrayIndexOfSubindex(const QList<std::shared_ptr<CTXMLObject>> &srefs, qint64 subindex)
{
    for (const auto &sref : srefs) {
        const auto si = sref->oneChildWithIdent(QString::fromLatin1(QZSubindexRef::kSubindexChild));
        if (si && si->integerData() == subindex) {
            const auto i = sref->oneChildWithIdent(QString::fromLatin1(QZSubindexRef::kIndexChild));
            return i ? i->integerData() : -1;
        }
    }
    return -1;
}

// Adds a reference with index 0 and a bare channel numbered 1 as a pair, because a reference's
// index is used as the position of its channel; adding one without the other would shift those
// that follow.
void QZChannelPart::addEmptyIntensityToXMLObjectChannelToXMLObject(CTXMLObject &srefs, CTXMLObject &channels)
{
    auto sref = srefs.addChildWithIdent(QString::fromLatin1(QZSubindexRef::kElement));
    sref->addChildWithIdentIntegerData(QString::fromLatin1(QZSubindexRef::kSubindexChild), QZIntensitySubindex);
    sref->addChildWithIdentIntegerData(QString::fromLatin1(QZSubindexRef::kIndexChild), 0);
    auto chan = channels.addChildWithIdent(QStringLiteral("chan"));
    chan->addChildWithIdentIntegerData(QStringLiteral("number"), 1);
}

// References and channels grow in step: the reference with index n belongs to the channel at
// position n, which is numbered n + 1. Several parts can be added to the same two lists. A
// parameter that an earlier call entered only gains this part's address; a new one gets its own
// pair.
void QZChannelPart::addSubindexesToXMLObjectChannelToXMLObject(CTXMLObject &srefs, CTXMLObject &channels) const
{
    // A snapshot from before this part adds anything, so the search below finds entries of earlier
    // calls only, and n starts at the first free index.
    const auto existing = srefs.allChildrenWithIdent(QString::fromLatin1(QZSubindexRef::kElement));
    qint64 n = existing.size();
    const bool dimmer = m_subchannels.size() == 1 && m_subchannels.first()->subindex() == QZIntensitySubindex;
    for (const auto &sc : m_subchannels) {
        if (sc->subindex() < 0)
            continue;
        const bool intensity = sc->subindex() == QZIntensitySubindex;
        for (const bool fine : {false, true}) {
            if (fine && sc->resolution() != 2)
                continue;
            const qint64 subindex = sc->subindex() + (fine ? QZFineSubindexOffset : 0);
            const QString address = sc->address() > 0 ? sc->encodedAddressForFine(fine) : QString();
            const qint64 i = xmlArrayIndexOfSubindex(existing, subindex);
            if (i >= 0) {
                // Fetched again for each parameter because the list of channels grows during the
                // loop. An unpatched subchannel adds nothing to an entry that exists.
                const auto chans = channels.allChildrenWithIdent(QStringLiteral("chan"));
                if (!address.isEmpty() && i < chans.size()) {
                    auto patch = chans.at(i)->oneChildWithIdent(QStringLiteral("patch"));
                    if (!patch)
                        patch = chans.at(i)->addChildWithIdent(QStringLiteral("patch"));
                    patch->addChildWithIdentData(QStringLiteral("a"), address);
                }
                continue;
            }
            // Index 0 is kept for an intensity: when the lists are still empty and another
            // parameter comes first, a placeholder fills it and this parameter gets index 1 and
            // channel number 2.
            if (n == 0 && !intensity) {
                addEmptyIntensityToXMLObjectChannelToXMLObject(srefs, channels);
                n = 1;
            }
            auto sref = srefs.addChildWithIdent(QString::fromLatin1(QZSubindexRef::kElement));
            sref->addChildWithIdentIntegerData(QString::fromLatin1(QZSubindexRef::kSubindexChild), subindex);
            sref->addChildWithIdentIntegerData(QString::fromLatin1(QZSubindexRef::kIndexChild), n);
            if (!intensity && !sc->key().isEmpty())
                sref->addChildWithIdentData(QString::fromLatin1(QZSubindexRef::kKeyChild),
                                            fine ? sc->key() + QString::fromLatin1(kFineSuffix) : sc->key());
            // The fine byte sits at its own offset (before the coarse one when the fine offset is -1).
            sref->addChildWithIdentIntegerData(QString::fromLatin1(QZSubindexRef::kOffsetChild), sc->offset() + (fine ? sc->fineOffset() : 0));
            auto chan = channels.addChildWithIdent(QStringLiteral("chan"));
            chan->addChildWithIdentIntegerData(QStringLiteral("number"), n + 1);
            if (!m_group.isEmpty())
                chan->addChildWithIdentData(QStringLiteral("group"), m_group);
            if (!sc->use().isEmpty())
                chan->addChildWithIdentData(QStringLiteral("use"),
                                            fine ? sc->use() + QString::fromLatin1(kFineSuffix) : sc->use());
            // The note goes out as a colour only for a lone intensity; for other parts it is not
            // written here.
            if (dimmer && !m_note.isEmpty())
                chan->addChildWithIdentData(QStringLiteral("color"), m_note);
            // The patch child is written even without an address, so an unpatched parameter has an
            // empty one.
            auto patch = chan->addChildWithIdent(QStringLiteral("patch"));
            if (!address.isEmpty())
                patch->addChildWithIdentData(QStringLiteral("a"), address);
            // The values belong to the parameter as a whole, so they go with its coarse entry and
            // are not repeated for the fine one.
            if (sc->values() && !fine)
                chan->adoptChild(sc->values()->xmlObjectIncludingAutoLabels(true));
            ++n;
        }
    }
}

} // namespace tessaline
