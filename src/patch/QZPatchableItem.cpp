/*
 * Keeps patch entries as texts and decodes them again for each lookup, so entries match by address
 * whatever their level. Adding replaces or appends and then sorts. baseAddress() and the
 * highest-address search read from the ends of the list, so they rely on that order;
 * setPatchArray() stores its list unsorted, and a caller with unordered entries has to call
 * sortPatch().
 */
#include "patch/QZPatchableItem.h"

#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

qint64 QZPatchableItem::decodedAddress(const QString &entry)
{
    return dmxAddressFromAddressLevelString(entry);
}

bool QZPatchableItem::patchContainsString(const QString &text) const
{
    return m_patch.contains(text);
}

QString QZPatchableItem::patchContains(const QString &text) const
{
    return patchContainsAddress(static_cast<double>(decodedAddress(text)));
}

QString QZPatchableItem::patchContainsAddress(double address) const
{
    for (const QString &entry : m_patch)
        if (static_cast<double>(decodedAddress(entry)) == address)
            return entry;
    return QString();
}

qsizetype QZPatchableItem::indexOfAddress(qint64 address) const
{
    for (qsizetype i = 0; i < m_patch.size(); ++i)
        if (decodedAddress(m_patch.at(i)) == address)
            return i;
    return -1;
}

// With "12@50" in the list, adding "12@70" finds the same address 12 and overwrites that entry
// instead of adding a second one.
void QZPatchableItem::addToPatch(const QString &text)
{
    const qsizetype i = indexOfAddress(decodedAddress(text));
    if (i < 0)
        m_patch.append(text);
    else if (m_patch.at(i) != text)
        m_patch[i] = text;
    sortPatch();
}

void QZPatchableItem::addToPatchLevel(const QString &addressText, const QString &levelText)
{
    // Full level is left implicit: address "12" is stored as "12" at 100 and as "12@50" at 50.
    if (percentFromLevelString(levelText) == 100.0)
        addToPatch(addressText);
    else
        addToPatch(addressText + QLatin1Char('@') + levelText);
}

bool QZPatchableItem::removeFromPatch(const QString &text)
{
    // The level plays no part in the match, so "12" also removes "12@50".
    const qsizetype i = indexOfAddress(decodedAddress(text));
    if (i < 0)
        return false;
    m_patch.removeAt(i);
    return true;
}

void QZPatchableItem::sortPatch()
{
    std::stable_sort(m_patch.begin(), m_patch.end(),
                     [](const QString &a, const QString &b) { return decodedAddress(a) < decodedAddress(b); });
}

qint64 QZPatchableItem::highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 count) const
{
    if (start < 0)
        return m_patch.isEmpty() ? -1 : decodedAddress(m_patch.last());
    // The window excludes start: 512 and 512 cover 513 to 1024. Walking backwards makes the first
    // hit the highest.
    for (auto it = m_patch.crbegin(); it != m_patch.crend(); ++it) {
        const qint64 a = decodedAddress(*it);
        if (a > start && a <= start + count)
            return a;
    }
    return -1;
}

qint64 QZPatchableItem::baseAddress() const
{
    return m_patch.isEmpty() ? NotFound : decodedAddress(m_patch.first());
}

// "12@50" moved by 10 becomes "22@50". Adding the same n to each entry keeps the ascending order.
void QZPatchableItem::offsetPatchBy(qint64 n)
{
    QStringList offset;
    for (const QString &entry : m_patch) {
        QString text = QString::number(decodedAddress(entry) + n);
        const QString level = substringAfter(entry, QStringLiteral("@"));
        if (!level.isNull())
            text += QLatin1Char('@') + level;
        offset.append(text);
    }
    m_patch = offset;
}

} // namespace tessaline
