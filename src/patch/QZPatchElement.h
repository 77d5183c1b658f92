#pragma once

#include <QString>

#include <memory>

namespace tessaline {

// Highest absolute DMX address: 12 universes of 512.
inline constexpr qint64 QZMaximumDMXAddress = 6144;

// One patch target: an absolute DMX address (1-6144, 0 when unpatched) and the
// proportional level at which a channel drives it, with the texts they were
// set from. A plain value; the patch that holds it is edited on the main
// thread and read by the output thread under the channels setup's lock.
class QZPatchElement
{
public:
    QZPatchElement() = default;
    virtual ~QZPatchElement() = default;

    static std::shared_ptr<QZPatchElement> patchElementWithString(const QString &text);
    static std::shared_ptr<QZPatchElement> patchElementWithAddressStringLevelString(const QString &addressText,
                                                                                    const QString &levelText);
    std::shared_ptr<QZPatchElement> copy() const { return std::make_shared<QZPatchElement>(*this); }

    qint64 address() const { return m_address; }
    void setAddress(qint64 address) { m_address = address; }
    QString addressString() const { return m_addressString; }
    double level() const { return m_level; }
    void setLevel(double level) { m_level = level; }
    QString levelString() const { return m_levelString; }

    void setAddressWithString(const QString &text);
    // A null text means full (100).
    void setLevelWithString(const QString &text);
    // "address" or "address@level"; anything from a second "@" on is dropped.
    void setStringValue(const QString &text);
    void offsetAddress(qint64 count);
    bool isEqualToPatchElement(const QZPatchElement &other) const;
    bool isEqualToString(const QString &text) const;

protected:
    qint64 m_address = 0;
    QString m_addressString;
    double m_level = 100.0;
    QString m_levelString = QStringLiteral("");
};

} // namespace tessaline
