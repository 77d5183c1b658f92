/*
 * Stores one level in a keyed archive and reads it back, and converts its percent to and from
 * text. The percent is the only form kept: the hexadecimal and DMX texts are worked out from it on
 * each call, both through percentToDmxValue, so the two agree.
 */
#include "cues/QZQLevel.h"

#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"

#include "platform/KeyedArchive.h"

#include <cstdio>

namespace tessaline {

QZQLevel::QZQLevel(const KeyedUnarchiver &coder)
    : m_subindex(coder.decodeIntegerForKey(QStringLiteral("si"))),
      m_part(coder.decodeIntegerForKey(QStringLiteral("pt"))),
      m_level(coder.decodeFloatForKey(QStringLiteral("lv"))),
      m_mark(coder.decodeBoolForKey(QStringLiteral("mk"))),
      m_resolution(coder.containsValueForKey(QStringLiteral("r")) ? coder.decodeIntegerForKey(QStringLiteral("r")) : 1)
{
}

void QZQLevel::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeIntegerForKey(m_subindex, QStringLiteral("si"));
    // The setter and the decoding constructor both take a float, so narrowing the double here
    // loses nothing.
    coder.encodeFloatForKey(float(m_level), QStringLiteral("lv"));
    coder.encodeBoolForKey(m_mark, QStringLiteral("mk"));
    coder.encodeIntegerForKey(m_part, QStringLiteral("pt"));
    // Left out at 1 because the constructor reads a missing "r" as 1; the two defaults must change
    // together.
    if (m_resolution != 1)
        coder.encodeIntegerForKey(m_resolution, QStringLiteral("r"));
}

QString QZQLevel::levelString() const
{
    return percentToLevelText(float(m_level));
}

QString QZQLevel::hexLevelString() const
{
    return hexStringFromUInt32(quint32(percentToDmxValue(float(m_level))));
}

QString QZQLevel::dmxLevelString() const
{
    return stringWithFormat("%i", int(percentToDmxValue(float(m_level))));
}

void QZQLevel::setLevelWithString(const QString &text)
{
    setLevel(float(percentFromLevelString(text)));
}

QString QZQLevel::asciiStringWithHex(bool hex) const
{
    return QZStringUtilities::stringWithLevelHexFormat(m_level, hex);
}

void QZQLevel::printQLevel() const
{
    std::printf("%s", qPrintable(stringWithFormat("level %f part %i\n", m_level, int(m_part))));
}

} // namespace tessaline
