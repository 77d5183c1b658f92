#include "cues/QZQLevel.h"

#include "foundation/CTNumberText.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"

#include <cstdio>

namespace tessaline {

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
