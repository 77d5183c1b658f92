/*
 * Turns patch texts into an address and a level. The factories and setStringValue() all go through
 * the two text setters, which store the parsed number beside its text and then raise the shared
 * edit count. Comparisons look at the numbers alone.
 */
#include "patch/QZPatchElement.h"

#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"

namespace tessaline {

std::shared_ptr<QZPatchElement> QZPatchElement::patchElementWithString(const QString &text)
{
    auto element = std::make_shared<QZPatchElement>();
    element->setStringValue(text);
    return element;
}

std::shared_ptr<QZPatchElement> QZPatchElement::patchElementWithAddressStringLevelString(const QString &addressText,
                                                                                        const QString &levelText)
{
    auto element = std::make_shared<QZPatchElement>();
    element->setAddressWithString(addressText);
    // Empty text is skipped so that the default of 100 stays; setLevelWithString() falls back to
    // 100 only for null text.
    if (!levelText.isEmpty())
        element->setLevelWithString(levelText);
    return element;
}

void QZPatchElement::setAddressWithString(const QString &text)
{
    m_address = dmxAddressFromAddressLevelString(text);
    m_addressString = text;
    outputFieldsEdited();
}

void QZPatchElement::setLevelWithString(const QString &text)
{
    m_level = text.isNull() ? 100.0 : percentFromLevelString(text);
    m_levelString = text.isNull() ? QStringLiteral("") : text;
    outputFieldsEdited();
}

void QZPatchElement::setStringValue(const QString &text)
{
    QString value = text;
    const qsizetype first = value.indexOf(QLatin1Char('@'));
    if (first >= 0) {
        const qsizetype second = value.indexOf(QLatin1Char('@'), first + 1);
        if (second >= 0)
            value.truncate(second);
    }
    // "12@50@9" has become "12@50" here. The address setter keeps that whole text in
    // addressString(), while the level setter gets "50".
    setAddressWithString(value);
    setLevelWithString(substringAfter(value, QStringLiteral("@")));
}

// The sum is not clamped, so the caller keeps it in range.
void QZPatchElement::offsetAddress(qint64 count)
{
    m_address += count;
    m_addressString = QZStringUtilities::encodeUniverseNotation(m_address);
    outputFieldsEdited();
}

bool QZPatchElement::isEqualToPatchElement(const QZPatchElement &other) const
{
    return m_address == other.m_address && m_level == other.m_level;
}

// Parsing into a temporary element raises the shared edit count too.
bool QZPatchElement::isEqualToString(const QString &text) const
{
    return isEqualToPatchElement(*patchElementWithString(text));
}

} // namespace tessaline
