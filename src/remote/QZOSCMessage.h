#pragma once

#include "remote/QZOSCArgument.h"

#include <QStringList>

#include <vector>

// An OSC message: its address as parts (split at "/", empty pieces dropped)
// and its typed arguments. Matching treats one side's parts as patterns
// ("?", "*", "[...]", "{a,b}") and the other's as plain address parts.
// Threads: a value type without locks; a delivered message is only read or
// copied by the threads it reaches, never changed in place.
namespace tessaline {

class QZOSCMessage
{
public:
    QZOSCMessage() = default;
    explicit QZOSCMessage(const QString &address);
    static QZOSCMessage oscMessageWithAddress(const QString &address) { return QZOSCMessage(address); }

    // Address
    static QStringList addressPartsWithString(const QString &address);
    void setAddressPatternWithString(const QString &address);
    QString addressPatternString() const;
    int addressCount() const { return int(m_addressPattern.size()); }
    void addAddressPart(const QString &part) { m_addressPattern.append(part); }
    QString addressPartAt(int index) const; // null beyond the last
    QString firstAddressPart() const { return addressPartAt(0); }
    QString lastAddressPart() const { return addressPartAt(addressCount() - 1); }
    const QStringList &addressPattern() const { return m_addressPattern; }
    void setAddressPattern(const QStringList &parts) { m_addressPattern = parts; }

    // Matching
    bool matchesOSCAddress(const QStringList &address) const;
    bool matchesAddressPattern(const QStringList &patterns) const;
    bool matchesOSCAddressString(const QString &address) const;
    bool matchesAddressPatternString(const QString &patterns) const;
    bool partAtIndexMatchesAddressPart(int index, const QString &addressPart) const;
    bool firstPatternPartMatchesAddressPart(const QString &addressPart) const;
    bool lastPatternPartMatchesAddressPart(const QString &addressPart) const;
    static bool patternPartMatchesAddressPart(QStringView pattern, QStringView addressPart);
    static bool addressPartMatchesBracePatternPart(QStringView addressRest, QStringView patternRest);
    static bool addressCharMatchesBracketPattern(QChar c, QStringView set);

    // Arguments
    void addArgument(const QZOSCArgument &argument) { m_arguments.push_back(argument); }
    const QZOSCArgument *argumentAtIndex(int index) const;
    const QZOSCArgument *firstArgumentOrArgumentAtIndex(int index) const;
    int argumentCount() const { return int(m_arguments.size()); }
    void replaceArgumentAtWithFloat(int index, float value);
    const std::vector<QZOSCArgument> &arguments() const { return m_arguments; }
    void setArguments(const std::vector<QZOSCArgument> &arguments) { m_arguments = arguments; }

    // Where a received message came from (IPv4, network order; 0 when built
    // here) and the port it was sent from (0 when not known).
    quint32 sourceAddress() const { return m_sourceAddress; }
    void setSourceAddress(quint32 address) { m_sourceAddress = address; }
    quint16 sourcePort() const { return m_sourcePort; }
    void setSourcePort(quint16 port) { m_sourcePort = port; }

    // Typed reads; a missing argument reads as 0, false or a null text.
    bool argumentIsStringAtIndex(int index) const;
    bool argumentIsNumberAtIndex(int index) const;
    float floatAtIndex(int index) const;
    qint64 integerAtIndex(int index) const;
    float percentageAtIndex(int index) const;
    double dmxPercentageAtIndex(int index) const;
    QString stringAtIndex(int index) const;
    QByteArray dataAtIndex(int index) const;
    float firstPercentageOrPercentageAtIndex(int index) const;
    float firstFloatOrFloatAtIndex(int index) const;

    QString percentageStringAtIndex(int index) const;
    QString inversePercentageStringAtIndex(int index) const;
    QString floatStringAtIndex(int index) const;
    QString integerStringAtIndex(int index) const;
    QString dmxPercentageStringAtIndex(int index) const;

private:
    static bool partsMatch(const QStringList &patterns, const QStringList &address);

    std::vector<QZOSCArgument> m_arguments;
    QStringList m_addressPattern;
    quint32 m_sourceAddress = 0;
    quint16 m_sourcePort = 0;
};

} // namespace tessaline
