#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

// One typed OSC argument. Every constructor fills all four fields, so a reader
// may ask any of them whatever the type: the number as a double, the text
// form, the blob bytes. Threads: a value type; copies are independent.
namespace tessaline {

class QZOSCArgument
{
public:
    enum Type : std::uint8_t {
        IntType = 0,
        FloatType = 1,
        DoubleType = 2,
        TimestampType = 3,
        StringType = 4,
        BlobType = 5,
        TrueType = 6,
        FalseType = 7,
        ImpulseType = 8,
        NullType = 9,
    };

    QZOSCArgument() : QZOSCArgument(NullType) {}
    // For the types without value (true, false, impulse, null); any other code
    // gets the null values.
    explicit QZOSCArgument(std::uint8_t type);

    static QZOSCArgument argumentWithInt(qint32 value);
    static QZOSCArgument argumentWithFloat(float value);
    static QZOSCArgument argumentWithDouble(double value);
    static QZOSCArgument argumentWithTimestamp(double value);
    static QZOSCArgument argumentWithString(const QString &value);
    static QZOSCArgument argumentWithData(const QByteArray &value);
    static QZOSCArgument argumentWithType(std::uint8_t type) { return QZOSCArgument(type); }

    bool isIntType() const { return m_type == IntType; }
    bool isFloatType() const { return m_type == FloatType; }
    bool isDoubleType() const { return m_type == DoubleType; }
    bool isTimestampType() const { return m_type == TimestampType; }
    bool isNumberType() const { return m_type < StringType; }
    bool isStringType() const { return m_type == StringType; }
    bool isBlobType() const { return m_type == BlobType; }
    bool isTrueType() const { return m_type == TrueType; }
    bool isFalseType() const { return m_type == FalseType; }
    bool isImpulseType() const { return m_type == ImpulseType; }
    bool isNullType() const { return m_type == NullType; }

    float floatValue() const { return float(m_dv); }
    // Toward zero, saturating.
    qint64 integerValue() const;
    double numberValue() const { return m_dv; }

    std::uint8_t type() const { return m_type; }
    void setType(std::uint8_t type) { m_type = type; }
    double dv() const { return m_dv; }
    void setDv(double value) { m_dv = value; }
    const QString &sv() const { return m_sv; }
    void setSv(const QString &value) { m_sv = value; }
    const QByteArray &bv() const { return m_bv; }
    void setBv(const QByteArray &value) { m_bv = value; }

private:
    QZOSCArgument(std::uint8_t type, double number, QString text, QByteArray bytes = QByteArray())
        : m_type(type), m_dv(number), m_sv(std::move(text)), m_bv(std::move(bytes))
    {
    }

    std::uint8_t m_type = NullType;
    double m_dv = 0;
    QString m_sv;
    QByteArray m_bv;
};

} // namespace tessaline
