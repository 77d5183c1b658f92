/*
 * Manages the numbered items and spreads targets over them. List texts are split into single
 * targets and ranges, which all end in patchAddressToItemExclusively(), where an exclusive patch
 * also takes the target away from the other items. Items are found by number from 1, by position
 * from 0 or by pointer. Changing the count replaces the items with copies, so pointers fetched
 * earlier no longer belong to the list.
 */
#include "patch/QZPatchableItems.h"

#include "foundation/CTLog.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

namespace {

constexpr qint64 kMaximumItems = 2048;
constexpr qint64 kMaximumAddress = 6144;

} // namespace

// Resizing and inserting create items through this virtual, so a subclass can supply its own kind.
std::shared_ptr<QZPatchableItem> QZPatchableItems::newItem() const
{
    return std::make_shared<QZPatchableItem>();
}

qint64 QZPatchableItems::maximumItems() const
{
    return kMaximumItems;
}

qint64 QZPatchableItems::maximumTarget() const
{
    return kMaximumAddress;
}

// The other list must be a different object, because this one is emptied before the loop reads.
void QZPatchableItems::copyItemsFrom(const QZPatchableItems &other)
{
    m_pitems.clear();
    for (const auto &item : other.m_pitems)
        m_pitems.append(item->copy());
}

void QZPatchableItems::setNumberOfItems(qint64 n)
{
    if (n > maximumItems()) {
        CTLog::log(QStringLiteral("Refused %1 patchable items, at most %2").arg(n).arg(maximumItems()));
        n = maximumItems();
    }
    // Built aside because the loop still reads the old list. From 3 items, n = 5 gives three
    // copies and two new items, n = 2 drops the third, and zero or less leaves none.
    ItemList items;
    for (qint64 i = 0; i < n; ++i)
        items.append(i < m_pitems.size() ? m_pitems.at(i)->copy() : newItem());
    m_pitems = items;
}

// The index counts from 0 and may equal the size, which appends. Items behind it move up one
// number. Null means the index was out of range or the list full.
std::shared_ptr<QZPatchableItem> QZPatchableItems::insertNewItemAt(qint64 index)
{
    if (index < 0 || index > m_pitems.size() || m_pitems.size() >= maximumItems())
        return nullptr;
    auto item = newItem();
    m_pitems.insert(index, item);
    return item;
}

void QZPatchableItems::removeItemAt(qint64 index)
{
    if (index >= 0 && index < m_pitems.size())
        m_pitems.removeAt(index);
}

bool QZPatchableItems::initializeNumberOfItems(qint64 n)
{
    if (!m_pitems.isEmpty())
        return false;
    setNumberOfItems(n);
    return true;
}

std::shared_ptr<QZPatchableItem> QZPatchableItems::patchableItemForNumber(qint64 n) const
{
    if (n < 1 || n > m_pitems.size())
        return nullptr;
    return m_pitems.at(n - 1);
}

std::shared_ptr<QZPatchableItem> QZPatchableItems::patchableItemForStringCreate(const QString &text, bool create)
{
    const qint64 n = integerValue(text);
    if (n < 1)
        return nullptr;
    if (n > m_pitems.size()) {
        if (!create)
            return nullptr;
        // Checked before growing: setNumberOfItems() would cut n to the limit, and at(n - 1) below
        // would then run past the end.
        if (n > maximumItems()) {
            CTLog::log(QStringLiteral("Refused item number %1, at most %2").arg(n).arg(maximumItems()));
            return nullptr;
        }
        setNumberOfItems(n);
    }
    return m_pitems.at(n - 1);
}

// False means that another item lost the target, not that patching failed: if item 2 holds "7" and
// item 1 gets it exclusively, item 1 has it and the result is false. In exclusive mode the item
// must be in this list, since it is reached only by the pointer comparison in the loop.
bool QZPatchableItems::patchAddressToItemExclusively(const QString &addressText,
                                                     const std::shared_ptr<QZPatchableItem> &item, bool exclusively)
{
    if (addressText.isEmpty())
        return true;
    if (!exclusively) {
        if (item)
            item->addToPatch(addressText);
        return true;
    }
    bool result = true;
    for (const auto &other : m_pitems) {
        if (other == item)
            other->addToPatch(addressText);
        else if (other->removeFromPatch(addressText))
            result = false;
    }
    return result;
}

// False stands both for a number without an item and for a target taken from another item.
bool QZPatchableItems::patchAddressToItemNumberExclusively(const QString &addressText, qint64 n, bool exclusively)
{
    const auto item = patchableItemForNumber(n);
    return item ? patchAddressToItemExclusively(addressText, item, exclusively) : false;
}

bool QZPatchableItems::patchStringToItemExclusively(const QString &listText,
                                                    const std::shared_ptr<QZPatchableItem> &item, bool exclusively)
{
    if (!item)
        return false;
    // The old targets go first, so the text replaces the patch even when some of its pieces are
    // refused. An empty text just clears the item and returns true.
    item->resetPatch();
    QString separator = QStringLiteral(",");
    // A comma that separates universe and address cannot also separate entries, so the list then
    // needs semicolons. A semicolon in the text selects them as well.
    if (universeSeparator() == QLatin1String(",") || listText.contains(QLatin1Char(';')))
        separator = QStringLiteral(";");
    bool result = true;
    for (const QString &raw : listText.split(separator)) {
        const QString piece = trimLeadingBlanks(raw);
        const qsizetype arrow = piece.indexOf(QLatin1Char('>'));
        if (arrow < 0) {
            // The call stands left of && so that it still runs once result is false; swapped, the
            // remaining targets would be skipped.
            result = patchAddressToItemExclusively(piece, item, exclusively) && result;
            continue;
        }
        const qint64 a = integerValue(piece.left(arrow));
        const qint64 b = integerValue(piece.mid(arrow + 1));
        // A reversed range such as "5>3" is passed over without changing the result.
        if (a > b)
            continue;
        // Tested before the loop, so a huge upper bound cannot make it run on; "1>3" patches 1, 2
        // and 3.
        if (a < 1 || b > maximumTarget()) {
            CTLog::log(QStringLiteral("Refused the range %1, targets run from 1 to %2").arg(piece).arg(maximumTarget()));
            result = false;
            continue;
        }
        for (qint64 i = a; i <= b; ++i)
            result = patchAddressToItemExclusively(QString::number(i), item, exclusively) && result;
    }
    return result;
}

bool QZPatchableItems::patchStringToItemNumberExclusively(const QString &listText, qint64 n, bool exclusively)
{
    const auto item = patchableItemForNumber(n);
    return item ? patchStringToItemExclusively(listText, item, exclusively) : false;
}

qint64 QZPatchableItems::indexOfPatchableItem(const std::shared_ptr<QZPatchableItem> &item) const
{
    const qsizetype i = m_pitems.indexOf(item);
    return i < 0 ? NotFound : i;
}

// Returns the first match counted from 0; add 1 for patchableItemForNumber().
qint64 QZPatchableItems::indexOfItemForAddress(qint64 address) const
{
    for (qint64 i = 0; i < m_pitems.size(); ++i)
        if (!m_pitems.at(i)->patchContainsAddress(static_cast<double>(address)).isNull())
            return i;
    return NotFound;
}

qint64 QZPatchableItems::highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 count) const
{
    qint64 highest = -1;
    for (const auto &item : m_pitems)
        highest = std::max(highest, item->highestAddressForUniverseStartingAddressMaximumAddresses(start, count));
    return highest;
}

qint64 QZPatchableItems::highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start,
                                                                                          qint64 count) const
{
    // Items here do not mark intensity targets, so the highest of all addresses is the answer.
    return highestAddressForUniverseStartingAddressMaximumAddresses(start, count);
}

qint64 QZPatchableItems::baseAddress() const
{
    // An empty item also returns NotFound, so the minimum relies on NotFound being larger than
    // real addresses.
    qint64 lowest = NotFound;
    for (const auto &item : m_pitems)
        lowest = std::min(lowest, item->baseAddress());
    return lowest;
}

void QZPatchableItems::offsetPatchBy(qint64 n)
{
    for (const auto &item : m_pitems)
        item->offsetPatchBy(n);
}

} // namespace tessaline
