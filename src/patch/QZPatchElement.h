#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace tessaline {

// Highest absolute DMX address: 12 universes of 512.
inline constexpr qint64 QZMaximumDMXAddress = 6144;

// One patch target: an absolute DMX address (1-6144, 0 when unpatched) and the
// proportional level at which a channel drives it, with the texts they were
// set from. A plain value; the patch that holds it is edited on the main
// thread and read by the output thread under the channels setup's lock.
// Every change of what the output pass reads (address, level, and a
// parameter's park, resolution, fine offset and intensity flag) counts in one
// atomic shared by all elements: the pass keeps copies of those fields and
// reads the elements again only when the count moved.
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
    void setAddress(qint64 address)
    {
        m_address = address;
        outputFieldsEdited();
    }
    QString addressString() const { return m_addressString; }
    double level() const { return m_level; }
    void setLevel(double level)
    {
        m_level = level;
        outputFieldsEdited();
    }
    QString levelString() const { return m_levelString; }

    void setAddressWithString(const QString &text);
    // A null text means full (100).
    void setLevelWithString(const QString &text);
    // "address" or "address@level"; anything from a second "@" on is dropped.
    void setStringValue(const QString &text);
    void offsetAddress(qint64 count);
    bool isEqualToPatchElement(const QZPatchElement &other) const;
    bool isEqualToString(const QString &text) const;

    // The number of changes of the fields the output pass reads, so far.
    static quint64 outputFieldsEdits() { return s_outputFieldsEdits.load(std::memory_order_acquire); }

protected:
    // After the change, so a pass that sees the count reads the new value.
    static void outputFieldsEdited() { s_outputFieldsEdits.fetch_add(1, std::memory_order_release); }

    qint64 m_address = 0;
    QString m_addressString;
    double m_level = 100.0;
    QString m_levelString = QStringLiteral("");

private:
    static inline std::atomic<quint64> s_outputFieldsEdits{0};
};

} // namespace tessaline
