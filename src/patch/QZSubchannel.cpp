/*
 * Holds the patch of one DMX parameter, made of its address, level, offset and fine byte, and
 * turns it into display text, XML and export entries. Patching runs over a set of parameters with
 * one call per parameter: the target takes the address, while the others report a clash or give
 * the address up. acceptAddress() guards those calls and the XML reader, so an address beyond 6144
 * does not get in that way. Loading rebuilds the address from the part's base plus the stored
 * offset, and saving writes the offset alone. The defined-value methods pass the question to the
 * table, with fixed answers when there is none.
 */
#include "patch/QZSubchannel.h"

#include "foundation/CTLog.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

std::shared_ptr<QZSubchannel> QZSubchannel::subchannelWithSubindex(qint64 subindex)
{
    return std::make_shared<QZSubchannel>(subindex);
}

std::shared_ptr<QZSubchannel> QZSubchannel::copy() const
{
    // The copy constructor copies the shared pointer and not the table behind it. Until the table
    // is replaced below, original and copy would both edit the same one. The address and level
    // themselves are kept.
    auto c = std::make_shared<QZSubchannel>(*this);
    c->m_addressString = QString();
    c->m_levelString = QStringLiteral("");
    if (m_values) {
        // The copy owns a table of its own, pointing back at the copy.
        c->m_values = m_values->copy();
        c->m_values->setOwner(c.get());
    }
    return c;
}

void QZSubchannel::validateAndSetOffset(qint64 offset)
{
    // Out-of-range offsets are moved to the nearest limit and not refused: -3 becomes 0 and 600
    // becomes 511. setOffset() stores its value unchanged, which the XML reader needs for negative
    // and far offsets.
    m_offset = std::clamp<qint64>(offset, 0, kMaximumOffset);
}

bool QZSubchannel::setFineOffset(qint64 fineOffset)
{
    // 0 is refused because it would put the fine byte on top of the coarse one. A refused value
    // leaves the former fine offset in place.
    if (fineOffset == -1 || (fineOffset >= 1 && fineOffset <= kMaximumOffset)) {
        m_fineOffset = fineOffset;
        outputFieldsEdited();
        return true;
    }
    CTLog::log(QStringLiteral("Refused the fine offset %1 (allowed: -1 and 1 to 511)").arg(fineOffset));
    return false;
}

qint64 QZSubchannel::fineAddress() const
{
    if (m_resolution != 2 || m_address < 1)
        return 0;
    // With fine offset 1, address 10 has its fine byte at 11. With -1, address 1 would give 0, and
    // address 6144 with offset 1 would give 6145, so both answer 0 for no fine byte.
    const qint64 fine = m_address + m_fineOffset;
    return fine >= 1 && fine <= QZMaximumDMXAddress ? fine : 0;
}

int QZSubchannel::compare(const QZSubchannel &other) const
{
    return m_subindex < other.m_subindex ? -1 : (m_subindex > other.m_subindex ? 1 : 0);
}

int QZSubchannel::compareOffset(const QZSubchannel &other) const
{
    return m_offset < other.m_offset ? -1 : (m_offset > other.m_offset ? 1 : 0);
}

bool QZSubchannel::acceptAddress(qint64 address) const
{
    // 0 passes because it stands for unpatched, although the messages name 1 to 6144 as the range
    // of real addresses.
    if (address >= 0 && address <= QZMaximumDMXAddress)
        return true;
    CTLog::log(QStringLiteral("Refused the DMX address %1 (allowed: 1 to 6144)").arg(address));
    CTReadNotes::note(QStringLiteral("The DMX address %1 is outside 1 to 6144: the parameter was left unpatched.")
                          .arg(address));
    return false;
}

bool QZSubchannel::patchAddressLevelToSubchannel(qint64 address, double level, const QZSubchannel *target)
{
    // The target is recognised by identity and not by subindex, so the caller has to pass the very
    // object it holds.
    if (target == this) {
        if (!acceptAddress(address))
            return false;
        m_address = address;
        m_level = level;
        outputFieldsEdited();
        return true;
    }
    // A parameter that is not the target changes nothing here. True means it does not hold the
    // address as its coarse byte; its fine byte is not compared.
    return m_address != address;
}

bool QZSubchannel::patchAddressExclusivelyLevelToSubchannel(qint64 address, double level,
                                                            const QZSubchannel *target)
{
    if (target == this) {
        if (!acceptAddress(address))
            return false;
        m_address = address;
        // A level outside 0 to 100 leaves the present level alone, so a caller can move the
        // address without touching the level by passing, for example, -1.
        if (level >= 0.0 && level <= 100.0)
            m_level = level;
        outputFieldsEdited();
        return true;
    }
    // Losing either byte of a 16-bit parameter loses both: a parameter left
    // with its coarse byte would still write its fine byte over the new holder.
    if (m_address == address || (m_address > 0 && fineAddress() == address)) {
        m_address = 0;
        outputFieldsEdited();
        return false;
    }
    return true;
}

QString QZSubchannel::addressForFine(bool fine) const
{
    // The sum is used as it stands, without the resolution and range checks of fineAddress(), so
    // the caller decides when a fine byte applies.
    return QString::number(fine ? m_address + m_fineOffset : m_address);
}

QString QZSubchannel::encodedAddressForFine(bool fine) const
{
    return QZStringUtilities::encodeUniverseNotation(fine ? m_address + m_fineOffset : m_address);
}

QString QZSubchannel::patchTableString() const
{
    const QString address = QZStringUtilities::encodeUniverseNotation(m_address);
    // Full level is implied by leaving it out. Other levels follow the address after an @ sign, so
    // the comparison must stay exact: 99.9 is still written out.
    if (m_level == 100.0)
        return address;
    return address + QLatin1Char('@') + percentToLevelText(static_cast<float>(m_level));
}

QString QZSubchannel::patchTableStringForAddress(qint64 address) const
{
    // The level belongs to the coarse address. Another address, such as the one of the fine byte,
    // is shown without it.
    return address == m_address ? patchTableString() : QZStringUtilities::encodeUniverseNotation(address);
}

QString QZSubchannel::homeString() const
{
    // Rounding comes before the comparison, so a home of 99.7 also shows as FL.
    const qint64 rounded = roundHalfAway(m_home);
    return rounded == 100 ? QStringLiteral("FL") : QString::number(rounded);
}

QString QZSubchannel::stringWithLevelHexFormat(double level, bool hexFormat)
{
    return QZStringUtilities::stringWithLevelHexFormat(level, hexFormat);
}

void QZSubchannel::setUseForSubchannel(const QString &use, QZSubchannel &subchannel)
{
    subchannel.setUse(use.isEmpty() ? QString() : use);
}

bool QZSubchannel::matchesSearchString(const QString &text) const
{
    // The address must equal the number as a whole, so 12 does not find 123. The test for a
    // patched address keeps unpatched parameters from matching a text that reads as 0.
    if (m_address > 0 && m_address == intValue(text))
        return true;
    // The use text matches on a part of it. An empty search text matches a parameter with a use
    // text, since a string contains the empty string.
    return !m_use.isEmpty() && m_use.contains(text, Qt::CaseInsensitive);
}

QStringList QZSubchannel::arrayOfDefinedValues() const
{
    return m_values ? m_values->arrayOfDefinedValues() : QStringList();
}

QStringList QZSubchannel::menuTitlesOfDefinedValues() const
{
    return m_values ? m_values->menuTitlesOfDefinedValues() : QStringList();
}

float QZSubchannel::levelForDefinedValue(const QString &text) const
{
    // -1 lies below the valid levels and so means not found; subindexForDefinedValue() relies on
    // that sign.
    return m_values ? m_values->levelForDefinedValueFindTitle(text, true) : -1.0f;
}

float QZSubchannel::levelForEntryWithDefinedValue(const QString &text) const
{
    return levelForDefinedValue(text);
}

qint64 QZSubchannel::indexForDefinedValueAtLevel(float level) const
{
    return m_values ? m_values->indexForDefinedValueAtLevel(level) : 0;
}

QString QZSubchannel::valueForDefinedValueAtLevel(float level) const
{
    if (!m_values || m_values->numberOfEntries() == 0)
        return QStringLiteral("0");
    return m_values->valueForDefinedValueAtLevel(level);
}

QString QZSubchannel::titleForDefinedValueAtLevel(float level) const
{
    return m_values ? m_values->titleForDefinedValueAtLevel(level) : QStringLiteral("-0");
}

float QZSubchannel::levelForDefinedValueAtIndex(qint64 index) const
{
    return m_values ? m_values->levelForDefinedValueAtIndex(index) : 0.0f;
}

void QZSubchannel::importValuesFromFilename(const QString &path)
{
    // The present table is replaced by what the reader returns; entries are not merged.
    m_values = QZDMXTable::DMXTableFromFilename(path, nullptr);
}

qint64 QZSubchannel::subindexForDefinedValue(const QString &text) const
{
    // Level 0 is a valid hit, which is why the test is for zero or above and not for a positive
    // level.
    return levelForDefinedValue(text) >= 0.0f ? m_subindex : NotFound;
}

std::shared_ptr<CTXMLObject> QZSubchannel::xmlObjectWithOffset(qint64 offset) const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    xml->addAttributeChildWithIdentIntegerData(QStringLiteral("si"), m_subindex);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("k"), m_key);
    xml->addChildWithIdentIntegerData(QStringLiteral("d"), offset);
    // An 8-bit parameter saves neither its resolution nor its fine offset, so a fine offset set on
    // one does not survive saving. For 16 bits the usual fine offset of 1 is left out too, as a
    // new object already starts with it.
    if (m_resolution > 1) {
        xml->addChildWithIdentIntegerData(QStringLiteral("bytes"), m_resolution);
        if (m_fineOffset != 1)
            xml->addChildWithIdentIntegerData(QStringLiteral("d1"), m_fineOffset);
    }
    if (m_home != 0.0)
        xml->addChildWithIdentFloatData(QStringLiteral("home"), static_cast<float>(m_home));
    // A negative park level means none is set and is not written. 0 is a real park level and has
    // to be.
    if (m_park >= 0.0)
        xml->addChildWithIdentFloatData(QStringLiteral("park"), static_cast<float>(m_park));
    if (m_level != 100.0)
        xml->addChildWithIdentFloatData(QStringLiteral("level"), static_cast<float>(m_level));
    xml->addChildWithIdentIfNonNullData(QStringLiteral("use"), m_use);
    if (m_values)
        xml->adoptChild(m_values->xmlObjectIncludingAutoLabels(true));
    return xml;
}

std::shared_ptr<QZSubchannel> QZSubchannel::subchannelWithXMLObject(const CTXMLObject &xml, qint64 baseAddress,
                                                                    qint64 importMode)
{
    // The subindex identifies the parameter, so it is the one child that must be there. The others
    // are optional, and a missing one leaves the field as the constructor set it.
    const auto si = xml.oneChildWithIdent(QStringLiteral("si"));
    if (!si)
        return nullptr;
    auto sc = subchannelWithSubindex(si->integerData());
    if (const auto k = xml.oneChildWithIdent(QStringLiteral("k")))
        sc->setKey(k->data().isNull() ? QStringLiteral("") : k->data());
    if (const auto bytes = xml.oneChildWithIdent(QStringLiteral("bytes")))
        sc->setResolution(bytes->integerData());
    if (const auto d1 = xml.oneChildWithIdent(QStringLiteral("d1")))
        sc->setFineOffset(d1->integerData());
    if (const auto home = xml.oneChildWithIdent(QStringLiteral("home")))
        sc->setHome(home->floatData());
    if (const auto park = xml.oneChildWithIdent(QStringLiteral("park")))
        sc->setPark(park->floatData());
    if (const auto level = xml.oneChildWithIdent(QStringLiteral("level")))
        sc->setLevel(level->floatData());
    if (const auto use = xml.oneChildWithIdent(QStringLiteral("use")))
        sc->setUse(use->data().isNull() ? QStringLiteral("") : use->data());
    if (const auto table = xml.oneChildWithIdent(QString::fromLatin1(QZDMXTable::kElement)))
        sc->setValues(QZDMXTable::DMXTableWithXMLObject(*table, nullptr));
    const auto d = xml.oneChildWithIdent(QStringLiteral("d"));
    const qint64 offset = d ? d->integerData() : 0;
    if (offset < 0) {
        // Saved unpatched inside a patched part: keep it so.
        sc->setOffset(offset);
        return sc;
    }
    // A far offset is what the writer stores for a parameter patched away from
    // its part's base; clamping it would move that parameter on every reopen.
    const bool farAddress = offset > kMaximumOffset && baseAddress > 0 && baseAddress + offset <= QZMaximumDMXAddress;
    if (farAddress)
        sc->setOffset(offset);
    else
        sc->validateAndSetOffset(offset);
    if ((importMode & QZChannelsSetup::kImportAddresses) && baseAddress > 0) {
        // The sum uses the offset as stored after clamping. It can still be too high, as 6000 +
        // 511 = 6511 is; acceptAddress() then refuses it and the parameter loads without the
        // address.
        const qint64 address = baseAddress + sc->offset();
        if (sc->acceptAddress(address))
            sc->setAddress(address);
    }
    return sc;
}

void QZSubchannel::addPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels, qint64 channel,
                                                         bool hexFormat) const
{
    const qint64 i = m_address - 1;
    // The test for an address below 1 keeps an unpatched parameter, whose index would be -1, from
    // reaching the arrays.
    if (m_address < 1 || i >= patch.size() || i >= levels.size())
        return;
    patch[i] = QString::number(channel);
    levels[i] = stringWithLevelHexFormat(m_level, hexFormat);
}

void QZSubchannel::addExtendedPatchToArrayLevelsChannelHexFormat(QStringList &patch, QStringList &levels,
                                                                 qint64 channel, bool hexFormat) const
{
    const qint64 i = m_address - 1;
    if (m_address < 1 || i >= patch.size() || i >= levels.size())
        return;
    // Channel 5 with subindex 2 is written as 5.2. The fine entry follows only after the coarse
    // one was written, so a coarse address outside the arrays drops both.
    patch[i] = QString::number(channel) + QLatin1Char('.') + QString::number(m_subindex);
    levels[i] = stringWithLevelHexFormat(m_level, hexFormat);
    addFinePatchToArrayLevelsChannel(patch, levels, channel);
}

void QZSubchannel::addFinePatchToArrayLevelsChannel(QStringList &patch, QStringList &levels, qint64 channel) const
{
    // The fine byte at its own address.
    const qint64 fine = fineAddress() - 1;
    if (fine >= 0 && fine < patch.size() && fine < levels.size()) {
        patch[fine] = QString::number(channel) + QLatin1Char('.') + QString::number(m_subindex + QZFineSubindexOffset);
        levels[fine] = QStringLiteral("100");
    }
}

} // namespace tessaline
