#pragma once

#include "foundation/CTXMLObject.h"
#include "foundation/QZPoint3d.h"
#include "platform/CTColor.h"
#include "platform/KeyedArchive.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessaline {

// XML names of the colour library file.
inline constexpr char ColorElement[] = "color";
inline constexpr char ColorLibraryElement[] = "color_library";

// One named colour: a short name (a filter's prefix letter and number), a full
// name, the screen colour, the overall transmission and the spectral
// transmission at ten wavelengths (340 nm + 40 nm x index).
// Owns its values. Libraries share entries with the search results they hand
// out; entries are edited and read on the main thread.
class QZColorEntry
{
public:
    using Ptr = std::shared_ptr<QZColorEntry>;

    static constexpr int kTransmissionValueCount = 10;

    // Name "????", full name "untitled", white, transmission 100, ten values of 100.
    QZColorEntry();
    static Ptr colorEntry();
    // Reads a "color" element; forms missing from it stay unset.
    static Ptr colorEntryWithXMLObject(const CTXMLObject &xml);
    CTXMLObject::Ptr xmlObject() const;
    // Keyed coding ("name", "fname", "color", "trans", "transvs"); what the
    // archive lacks stays unset.
    explicit QZColorEntry(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &fullName() const { return m_fullname; }
    void setFullName(const QString &fullName) { m_fullname = fullName; }
    // nullopt for an entry read without any colour.
    const std::optional<CTColor> &color() const { return m_color; }
    void setColor(const std::optional<CTColor> &color) { m_color = color; }
    // nullopt for an entry read without a transmission; reads as 0 through transmissionValue().
    std::optional<float> transmission() const { return m_transmission; }
    float transmissionValue() const { return m_transmission.value_or(0.0f); }
    void setTransmission(std::optional<float> transmission) { m_transmission = transmission; }
    const QList<float> &transmissionValues() const { return m_transValues; }
    void setTransmissionValues(const QList<float> &values) { m_transValues = values; }

    // nullopt past the stored values.
    std::optional<float> transmissionValueAtIndex(qsizetype index) const;
    // Ignored past the stored values.
    void setTransmissionValueIndex(double value, qsizetype index);
    // 340 + 40 x index for 0..9, nullopt otherwise.
    static std::optional<int> transmissionWavelengthForIndex(qsizetype index);

    // The colour that the spectrum gives (values missing from a short spectrum count 0).
    CTColor colorWithTransmissionValues() const;
    void setScreenColorWithTransmissionValues();

    QString titleString() const;
    // Whether a typed text is the title (name, a blank, full name), whatever
    // its case and spacing.
    bool isTitledBy(const QString &text) const;
    // With prefixes given, the name must begin with one of them ("##" for a digit).
    bool matchesStringAndPrefix(const QString &text, const std::optional<QStringList> &prefixes) const;
    bool matchedPrefix(const QStringList &prefixes) const;

    // Orderings for sorting: -1, 0 or 1 as the receiver sorts before, with or after.
    int compareByName(const QZColorEntry &other) const;
    int compareByFullName(const QZColorEntry &other) const;
    int compareByColor(const QZColorEntry &other) const;

    // Distance in the hue cylinder from this entry's colour to the point.
    double differenceWithColor(const QZPoint3d &point) const;
    // (x, y) from hue and saturation on the compass, z the brightness; a missing colour is the origin.
    static QZPoint3d pointFromColor(const std::optional<CTColor> &color);

    // "%f , %f , %f , %f" (red, green, blue, alpha); nullopt for text with fewer than two commas.
    static std::optional<CTColor> colorWithString(const QString &text);
    // The empty text for no colour.
    static QString stringWithColor(const std::optional<CTColor> &color);

private:
    QString m_name;
    QString m_fullname;
    std::optional<CTColor> m_color;
    std::optional<float> m_transmission;
    QList<float> m_transValues;
};

using QZColorEntryList = QList<QZColorEntry::Ptr>;

} // namespace tessaline
