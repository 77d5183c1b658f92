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
    case FalseType:
        m_sv = QStringLiteral("false");
        break;
    case ImpulseType:
        m_dv = 1;
        m_sv = QLatin1String("");
        break;
    default:
        m_sv = QStringLiteral("null");
        break;
    }
}

QZOSCArgument QZOSCArgument::argumentWithInt(qint32 value)
{
    QZOSCArgument a(NullType);
    a.m_type = IntType;
    a.m_dv = value;
    a.m_sv = stringWithFormat("%i", value);
    return a;
}

QZOSCArgument QZOSCArgument::argumentWithFloat(float value)
{
    QZOSCArgument a(NullType);
    a.m_type = FloatType;
    a.m_dv = value;
    a.m_sv = stringWithFormat("%f", double(value));
    return a;
}

QZOSCArgument QZOSCArgument::argumentWithDouble(double value)
{
    QZOSCArgument a(NullType);
    a.m_type = DoubleType;
    a.m_dv = value;
    a.m_sv = stringWithFormat("%f", value);
    return a;
}

QZOSCArgument QZOSCArgument::argumentWithTimestamp(double value)
{
    QZOSCArgument a = argumentWithDouble(value);
    a.m_type = TimestampType;
    return a;
}

QZOSCArgument QZOSCArgument::argumentWithString(const QString &value)
{
    QZOSCArgument a(NullType);
    a.m_type = StringType;
    a.m_dv = tessaline::floatValue(value);
    a.m_sv = value;
    return a;
}

QZOSCArgument QZOSCArgument::argumentWithData(const QByteArray &value)
{
    QZOSCArgument a(NullType);
    a.m_type = BlobType;
    a.m_sv = QString();
    a.m_bv = value;
    return a;
}

qint64 QZOSCArgument::integerValue() const
{
    return truncateToInt64(m_dv);
}

} // namespace tessaline
