#pragma once

#include "patch/QZSubindexRef.h"

#include <QString>

#include <memory>

namespace tessaline {

class KeyedArchiver;
class KeyedUnarchiver;

// One defined value of a parameter: a level in percent bound to a value text
// and an optional label (a gobo slot, a scroller colour).
// A plain value; the table that holds it is edited on the main thread.
class QZDMXTableEntry
{
public:
    QZDMXTableEntry() = default;
    explicit QZDMXTableEntry(const KeyedUnarchiver &coder);
    static std::shared_ptr<QZDMXTableEntry> DMXTableEntry();
    // "dmxentry"; every child optional.
    static std::shared_ptr<QZDMXTableEntry> DMXTableEntryWithXMLObject(const CTXMLObject &xml);
    std::shared_ptr<QZDMXTableEntry> copy() const;

    float level() const { return m_level; }
    void setLevel(float level) { m_level = level; }
    QString value() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    // Null when there is none.
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

    QString titleForMenu() const;
    // The name the parameters of one group (pan and tilt, the colour
    // mixers) share for this value: its label, else its value text, whose
    // levels differ from one parameter to the next.
    QString groupName() const { return m_label.isEmpty() ? m_value : m_label; }
    int compare(const QZDMXTableEntry &other) const;

    std::shared_ptr<CTXMLObject> xmlObject() const;
    void encodeWithCoder(KeyedArchiver &coder) const;

    // The shortest decimal text that reads back as the same float ("50", "37.5").
    static QString levelText(float level);

private:
    float m_level = 0.0f;
    QString m_value = QStringLiteral("");
    QString m_label;
};

} // namespace tessaline
