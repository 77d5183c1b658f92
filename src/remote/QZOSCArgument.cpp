/*
 * Fills in an argument's number and text together when it is built, so readers need no switch on
 * the type. The setters change one field each and don't recompute the others.
 */
#include "remote/QZOSCArgument.h"

#include "platform/CTNumberText.h"

namespace tessaline {

QZOSCArgument::QZOSCArgument(std::uint8_t type)
    : m_type(type)
{
    switch (type) {
    case TrueType:
        m_dv = 1;
        m_sv = QStringLiteral("true");
        break;
    // The number stays at its initial 0.
    case FalseType:
        m_sv = QStringLiteral("false");
        break;
    case ImpulseType:
        m_dv = 1;
        m_sv = QLatin1String("");
        break;
    // The type code is kept even here: IntType gives an int argument with number 0 and text
    // "null".
    default:
        m_sv = QStringLiteral("null");
        break;
    }
}

QZOSCArgument QZOSCArgument::argumentWithInt(qint32 value)
{
    return QZOSCArgument(IntType, value, stringWithFormat("%i", value));
}

QZOSCArgument QZOSCArgument::argumentWithFloat(float value)
{
    return QZOSCArgument(FloatType, value, stringFromDouble(double(value)));
}

QZOSCArgument QZOSCArgument::argumentWithDouble(double value)
{
    return QZOSCArgument(DoubleType, value, stringFromDouble(value));
}

QZOSCArgument QZOSCArgument::argumentWithTimestamp(double value)
{
    return QZOSCArgument(TimestampType, value, stringFromDouble(value));
}

QZOSCArgument QZOSCArgument::argumentWithString(const QString &value)
{
    // Text such as "0.5" also gets its number. The qualified name is needed because the member
    // floatValue() would hide the free function.
    return QZOSCArgument(StringType, tessaline::floatValue(value), value);
}

QZOSCArgument QZOSCArgument::argumentWithData(const QByteArray &value)
{
    return QZOSCArgument(BlobType, 0, QString(), value);
}

qint64 QZOSCArgument::integerValue() const
{
    return truncateToInt64(m_dv);
}

} // namespace tessaline
