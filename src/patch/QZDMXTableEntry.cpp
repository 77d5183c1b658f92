/*
 * Reads one table entry from a keyed archive or a "dmxentry" XML element, writes it back to
 * either, and forms its menu title and sort order. Both readers replace a null value text with an
 * empty one, but keep a null label, which means that the entry has none. titleForMenu and both
 * writers depend on that difference between null and empty.
 */
#include "patch/QZDMXTableEntry.h"

#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "platform/KeyedArchive.h"

#include <charconv>

namespace tessaline {

QZDMXTableEntry::QZDMXTableEntry(const KeyedUnarchiver &coder)
    : m_level(coder.decodeFloatForKey(QStringLiteral("lv")))
    , m_value(coder.decodeStringForKey(QStringLiteral("v")))
    , m_label(coder.decodeStringForKey(QStringLiteral("lbl")))
{
    if (m_value.isNull())
        m_value = QStringLiteral("");
}

std::shared_ptr<QZDMXTableEntry> QZDMXTableEntry::DMXTableEntry()
{
    return std::make_shared<QZDMXTableEntry>();
}

std::shared_ptr<QZDMXTableEntry> QZDMXTableEntry::DMXTableEntryWithXMLObject(const CTXMLObject &xml)
{
    auto entry = DMXTableEntry();
    if (const auto lv = xml.oneChildWithIdent(QStringLiteral("lv")))
        entry->setLevel(lv->floatData());
    if (const auto v = xml.oneChildWithIdent(QStringLiteral("v")))
        entry->setValue(v->data().isNull() ? QStringLiteral("") : v->data());
    // A missing child leaves the label null, while a present but empty one gives an empty,
    // non-null label, which titleForMenu treats as a label.
    if (const auto lbl = xml.oneChildWithIdent(QStringLiteral("lbl")))
        entry->setLabel(lbl->data().isNull() ? QStringLiteral("") : lbl->data());
    return entry;
}

std::shared_ptr<QZDMXTableEntry> QZDMXTableEntry::copy() const
{
    return std::make_shared<QZDMXTableEntry>(*this);
}

QString QZDMXTableEntry::titleForMenu() const
{
    if (m_label.isNull()) {
        if (!m_value.isEmpty())
            return m_value;
        // Neither label nor value text exists, so the level stands in, in brackets; "FL" is
        // already a complete title and takes no percent sign.
        const QString levelTitle = levelMenuTitle(m_level);
        if (levelTitle == QLatin1String("FL"))
            return QStringLiteral("(FL)");
        return QStringLiteral("(") + levelTitle + QStringLiteral("%)");
    }
    return m_value + QLatin1Char(' ') + m_label;
}

int QZDMXTableEntry::compare(const QZDMXTableEntry &other) const
{
    // Only the level counts: entries with equal levels compare as 0 even when their texts differ.
    return m_level < other.m_level ? -1 : (m_level > other.m_level ? 1 : 0);
}

std::shared_ptr<CTXMLObject> QZDMXTableEntry::xmlObject() const
{
    auto xml = CTXMLObject::objectWithIdent(QStringLiteral("dmxentry"));
    xml->addChildWithIdentData(QStringLiteral("lv"), levelText(m_level));
    xml->addChildWithIdentData(QStringLiteral("v"), m_value.isNull() ? QStringLiteral("") : m_value);
    xml->addChildWithIdentIfNonNullData(QStringLiteral("lbl"), m_label);
    return xml;
}

void QZDMXTableEntry::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeFloatForKey(m_level, QStringLiteral("lv"));
    coder.encodeStringForKey(m_value, QStringLiteral("v"));
    if (!m_label.isNull())
        coder.encodeStringForKey(m_label, QStringLiteral("lbl"));
}

QString QZDMXTableEntry::levelText(float level)
{
    char buffer[32];
    // to_chars ignores the locale and writes no terminator, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, level);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace tessaline
