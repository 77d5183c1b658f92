/*
 * Holds a named colour with its spectral transmission, converts it to and from a keyed archive and
 * XML, and gives the matching and ordering used to search and sort such entries. Both readers
 * leave a colour or transmission absent from the input unset, and both writers carry that absence
 * through, so unset stays distinct from zero. The text helpers at the end serve the XML form,
 * while pointFromColor supplies the distance measure. The spectrum changes the screen colour only
 * when setScreenColorWithTransmissionValues is called; editing a value does not.
 */
#include "patch/QZColorEntry.h"

#include "foundation/CTTextConversions.h"
#include "foundation/CompassGeometry.h"
#include "platform/CTNumberText.h"

#include <algorithm>
#include <charconv>

namespace tessaline {

namespace {

// The text form of a stored number: the shortest text that reads back as the same float.
QString numberText(float value)
{
    // to_chars writes no terminating zero, so the length must come from result.ptr. The shortest
    // form of a float fits easily in 64 characters, and the output does not depend on the locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Reduces a comparison to -1, 0 or 1. Values that are neither less nor greater give 0, which
// includes a NaN on either side.
int ordering(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

QZColorEntry::QZColorEntry()
    : m_name(QStringLiteral("????")),
      m_fullname(QStringLiteral("untitled")),
      m_color(CTColor::colorWithCalibratedRed(1, 1, 1, 1)),
      m_transmission(100.0f),
      m_transValues(kTransmissionValueCount, 100.0f)
{
}

// Unlike the default constructor, this one sets no fallback values: colour and transmission start
// unset and the spectrum empty, and each is filled only if its key is present.
QZColorEntry::QZColorEntry(const KeyedUnarchiver &coder)
    : m_name(coder.decodeStringForKey(QStringLiteral("name"))),
      m_fullname(coder.decodeStringForKey(QStringLiteral("fname")))
{
    if (const std::optional<KeyedUnarchiver> c = coder.nestedArchiveForKey(QStringLiteral("color"))) {
        // The stored integer is clamped before the cast, so the result stays between space 0 and
        // DeviceCMYK: -3 becomes 0, and anything too large becomes DeviceCMYK.
        const auto space = static_cast<CTColor::Space>(
            std::clamp<qint64>(c->decodeIntegerForKey(QStringLiteral("space")), 0,
                               static_cast<qint64>(CTColor::Space::DeviceCMYK)));
        auto part = [&c](int i) { return c->decodeDoubleForKey(QStringLiteral("c%1").arg(i)); };
        const double alpha = c->decodeDoubleForKey(QStringLiteral("alpha"));
        m_color = space == CTColor::Space::DeviceCMYK
                      ? CTColor::colorWithDeviceCyanMagentaYellowBlack(part(0), part(1), part(2), part(3), alpha)
                      : CTColor::colorWithRGB(space, part(0), part(1), part(2), alpha);
    }
    if (coder.containsValueForKey(QStringLiteral("trans")))
        m_transmission = coder.decodeFloatForKey(QStringLiteral("trans"));
    if (const std::optional<KeyedUnarchiver> values = coder.nestedArchiveForKey(QStringLiteral("transvs"))) {
        const qint64 count = values->decodeIntegerForKey(QStringLiteral("count"));
        // Stops at the first missing index as well as at the count. A count of 10 with only keys 0
        // to 6 present yields seven values, with no zeros padded in.
        for (qint64 i = 0; i < count && values->containsValueForKey(QString::number(i)); ++i)
            m_transValues.append(values->decodeFloatForKey(QString::number(i)));
    }
}

// Writes the keys that the archive constructor reads; the two must change together, or stored
// entries lose data.
void QZColorEntry::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeStringForKey(m_name, QStringLiteral("name"));
    coder.encodeStringForKey(m_fullname, QStringLiteral("fname"));
    if (m_color) {
        KeyedArchiver c;
        c.encodeIntegerForKey(static_cast<qint64>(m_color->colorSpace()), QStringLiteral("space"));
        const CTColor::CMYK k = m_color->cmykComponents();
        // Four parts are written whatever the colour space, so c0 to c3 mean red, green, blue and
        // an unused 0 for RGB, or cyan, magenta, yellow and black otherwise. The reader picks the
        // meaning from "space".
        const double parts[4] = {m_color->isRGB() ? m_color->redComponent() : k.cyan,
                                 m_color->isRGB() ? m_color->greenComponent() : k.magenta,
                                 m_color->isRGB() ? m_color->blueComponent() : k.yellow,
                                 m_color->isRGB() ? 0.0 : k.black};
        for (int i = 0; i < 4; ++i)
            c.encodeDoubleForKey(parts[i], QStringLiteral("c%1").arg(i));
        c.encodeDoubleForKey(m_color->alphaComponent(), QStringLiteral("alpha"));
        coder.encodeArchiveForKey(c, QStringLiteral("color"));
    }
    if (m_transmission)
        coder.encodeFloatForKey(*m_transmission, QStringLiteral("trans"));
    KeyedArchiver values;
    values.encodeIntegerForKey(m_transValues.size(), QStringLiteral("count"));
    for (qsizetype i = 0; i < m_transValues.size(); ++i)
        values.encodeFloatForKey(m_transValues.at(i), QString::number(i));
    coder.encodeArchiveForKey(values, QStringLiteral("transvs"));
}

QZColorEntry::Ptr QZColorEntry::colorEntry()
{
    return std::make_shared<QZColorEntry>();
}

QZColorEntry::Ptr QZColorEntry::colorEntryWithXMLObject(const CTXMLObject &xml)
{
    auto entry = std::make_shared<QZColorEntry>();
    entry->m_name = xml.dataOfOneChildWithIdent(QStringLiteral("cname"));
    entry->m_fullname = xml.dataOfOneChildWithIdent(QStringLiteral("full_cname"));
    // A missing child can give a null string; it becomes an empty one, so that the names are never
    // null after reading.
    if (entry->m_name.isNull())
        entry->m_name = QLatin1String("");
    if (entry->m_fullname.isNull())
        entry->m_fullname = QLatin1String("");
    // The entry was built with the defaults of a new colour. They are cleared here, otherwise an
    // element without a spectrum would claim full transmission, and values read below would be
    // appended after the ten defaults.
    entry->m_color.reset();
    entry->m_transmission.reset();
    entry->m_transValues.clear();

    // Older forms first; a later form replaces an earlier one.
    if (xml.oneChildWithIdent(QStringLiteral("red"))) {
        auto component = [&xml](const char *name) {
            // This form holds integers on a scale of 0 to 65535, so 65535 gives 1.0 and 13107
            // gives 0.2.
            return intValue(xml.dataOfOneChildWithIdent(QString::fromLatin1(name))) / 65535.0;
        };
        entry->m_color = CTColor::colorWithCalibratedRed(component("red"), component("green"), component("blue"), 1);
    }
    if (xml.oneChildWithIdent(QStringLiteral("fred"))) {
        auto component = [&xml](const char *name) {
            return static_cast<double>(floatValue(xml.dataOfOneChildWithIdent(QString::fromLatin1(name))));
        };
        entry->m_color = CTColor::colorWithCalibratedRed(component("fred"), component("fgreen"), component("fblue"), 1);
    }
    // Text with fewer than two commas gives no colour, so an empty "fcolor" leaves whatever the
    // older forms supplied.
    if (const std::optional<CTColor> c = colorWithString(xml.dataOfOneChildWithIdent(QStringLiteral("fcolor"))))
        entry->m_color = c;

    if (const CTXMLObject::Ptr trans = xml.oneChildWithIdent(QStringLiteral("trans")))
        entry->m_transmission = trans->floatData();
    if (const CTXMLObject::Ptr spectrum = xml.oneChildWithIdent(QStringLiteral("spectrum")))
        for (const CTXMLObject::Ptr &t : spectrum->allChildrenWithIdent(QStringLiteral("t")))
            entry->m_transValues.append(t->floatData());
    return entry;
}

// Writes the colour only as "fcolor", the form that takes precedence on reading. An unset colour
// becomes an empty "fcolor", which reads back as unset; an unset transmission is left out
// altogether.
CTXMLObject::Ptr QZColorEntry::xmlObject() const
{
    CTXMLObject::Ptr xml = CTXMLObject::objectWithIdent(QString::fromLatin1(ColorElement));
    xml->addChildWithIdentData(QStringLiteral("cname"), m_name);
    xml->addChildWithIdentData(QStringLiteral("full_cname"), m_fullname);
    xml->addChildWithIdentData(QStringLiteral("fcolor"), stringWithColor(m_color));
    if (m_transmission)
        xml->addChildWithIdentData(QStringLiteral("trans"), numberText(*m_transmission));
    CTXMLObject::Ptr spectrum = xml->addChildWithIdent(QStringLiteral("spectrum"));
    for (float value : m_transValues)
        spectrum->addChildWithIdentData(QStringLiteral("t"), numberText(value));
    return xml;
}

std::optional<float> QZColorEntry::transmissionValueAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_transValues.size())
        return std::nullopt;
    return m_transValues.at(index);
}

// Replaces a stored value but never lengthens the list, so a short spectrum has to be extended
// through setTransmissionValues.
void QZColorEntry::setTransmissionValueIndex(double value, qsizetype index)
{
    if (index >= 0 && index < m_transValues.size())
        m_transValues[index] = static_cast<float>(value);
}

// The limit here is the fixed count of ten, not the number of values an entry stores. Index 0
// gives 340 and index 9 gives 700.
std::optional<int> QZColorEntry::transmissionWavelengthForIndex(qsizetype index)
{
    if (index < 0 || index >= kTransmissionValueCount)
        return std::nullopt;
    return 340 + 40 * static_cast<int>(index);
}

CTColor QZColorEntry::colorWithTransmissionValues() const
{
    auto t = [this](qsizetype i) { return transmissionValueAtIndex(i).value_or(0.0f); };
    // Each channel is a 1-2-1 weighted sum of three neighbouring wavelengths: 380, 420 and 460 nm
    // for blue, 500, 540 and 580 for green, 580, 620 and 660 for red. The weights add up to 4 but
    // the divisor is 300, so a uniform 60 gives 240 / 300 = 0.8, and from 75 upwards the channel
    // is capped at 1. Index 6 counts towards both green and red.
    const float blue = std::min(1.0f, (t(1) + 2.0f * t(2) + t(3)) / 300.0f);
    const float green = std::min(1.0f, (t(4) + 2.0f * t(5) + t(6)) / 300.0f);
    const float red = std::min(1.0f, (t(6) + 2.0f * t(7) + t(8)) / 300.0f);
    return CTColor::colorWithCalibratedRed(red, green, blue, 1);
}

void QZColorEntry::setScreenColorWithTransmissionValues()
{
    m_color = colorWithTransmissionValues();
}

QString QZColorEntry::titleString() const
{
    return m_name + QLatin1Char(' ') + m_fullname;
}

// One matching prefix is enough, and an empty list matches nothing. Letters are compared with
// regard to case, unlike the text search in matchesStringAndPrefix.
bool QZColorEntry::matchedPrefix(const QStringList &prefixes) const
{
    for (const QString &prefix : prefixes) {
        if (prefix == QLatin1String("##")) {
            if (!m_name.isEmpty() && m_name.at(0) >= QLatin1Char('0') && m_name.at(0) <= QLatin1Char('9'))
                return true;
        } else if (m_name.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

bool QZColorEntry::matchesStringAndPrefix(const QString &text, const std::optional<QStringList> &prefixes) const
{
    // No list means no filtering, whereas a list that is present but empty rejects every entry.
    if (prefixes && !matchedPrefix(*prefixes))
        return false;
    // As with the platform's substring search, the empty text is found nowhere.
    if (text.isEmpty())
        return false;
    // The title test catches text that spans both parts, such as "T10 Midnight Blue", which
    // neither the name nor the full name contains by itself.
    return m_name.contains(text, Qt::CaseInsensitive) || m_fullname.contains(text, Qt::CaseInsensitive)
           || isTitledBy(text);
}

bool QZColorEntry::isTitledBy(const QString &text) const
{
    // The name and full name as the colour fields show them ("T10 Midnight Blue").
    return titleString().compare(text.simplified(), Qt::CaseInsensitive) == 0;
}

// Sorts by first character, then by number, so that "R9" comes before "R26", which plain text
// order would reverse. Names that agree in both compare as 0 even if the rest of their text
// differs.
int QZColorEntry::compareByName(const QZColorEntry &other) const
{
    const char16_t a = m_name.isEmpty() ? 0 : m_name.at(0).unicode();
    const char16_t b = other.m_name.isEmpty() ? 0 : other.m_name.at(0).unicode();
    if (a != b)
        return ordering(a, b);
    // The first characters are equal here, or both names are empty. A name with nothing after its
    // first character sorts before a longer one, and two such names tie.
    if (m_name.size() < 2)
        return other.m_name.size() < 2 ? 0 : -1;
    if (other.m_name.size() < 2)
        return 1;
    if (isNumericCharacter(QChar(a))) {
        // A name that starts with a digit has no letter to skip, so the whole name is read as the
        // number; the cast drops any fraction, and "12.7" ties with "12".
        const auto mine = static_cast<qint64>(floatValue(m_name));
        const auto theirs = static_cast<qint64>(floatValue(other.m_name));
        return ordering(mine, theirs);
    }
    return ordering(integerValue(QStringView(m_name).mid(1)), integerValue(QStringView(other.m_name).mid(1)));
}

int QZColorEntry::compareByFullName(const QZColorEntry &other) const
{
    const int c = QString::compare(m_fullname, other.m_fullname);
    // QString::compare promises only the sign of its result, so it is reduced to the -1, 0 or 1
    // that the other orderings return.
    return ordering(c, 0);
}

// Orders by hue alone, so entries that differ only in saturation or brightness tie. A missing
// colour counts as hue 0.
int QZColorEntry::compareByColor(const QZColorEntry &other) const
{
    const double mine = m_color ? m_color->hueComponent() : 0.0;
    const double theirs = other.m_color ? other.m_color->hueComponent() : 0.0;
    return ordering(mine, theirs);
}

double QZColorEntry::differenceWithColor(const QZPoint3d &point) const
{
    return QZPoint3d::distancePointToPoint(pointFromColor(m_color), point);
}

QZPoint3d QZColorEntry::pointFromColor(const std::optional<CTColor> &color)
{
    if (!color)
        return QZPoint3d(0, 0, 0);
    const CTColor::HSB hsb = color->colorUsingColorSpace(CTColor::Space::GenericRGB).hsbComponents();
    // Hue becomes an angle in degrees and saturation a radius of up to 2, while brightness is a
    // height of up to 1. A saturation of 0.5 lies at radius 1. Greys fall on the axis whatever
    // their hue, and black shares the origin with a missing colour.
    const QPointF xy = offsetPointByDistanceAtAngle(QPointF(0, 0), 2.0 * hsb.saturation, 360.0 * hsb.hue);
    return QZPoint3d(xy.x(), xy.y(), hsb.brightness);
}

std::optional<CTColor> QZColorEntry::colorWithString(const QString &text)
{
    const qsizetype first = text.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return std::nullopt;
    const QStringView view(text);
    const QStringView rest = view.mid(second + 1);
    // Positions in rest count from just after the second comma. For "0.2,0.4,0.6" the commas are
    // at 3 and 7, the middle part is 7 - 3 - 1 = 3 characters long, rest is "0.6", and with no
    // third comma alpha is 1.
    const qsizetype third = rest.indexOf(QLatin1Char(','));
    const float red = floatValue(view.left(first));
    const float green = floatValue(view.mid(first + 1, second - first - 1));
    const float blue = floatValue(third < 0 ? rest : rest.left(third));
    const float alpha = third < 0 ? 1.0f : floatValue(rest.mid(third + 1));
    return CTColor::colorWithCalibratedRed(red, green, blue, alpha);
}

QString QZColorEntry::stringWithColor(const std::optional<CTColor> &color)
{
    if (!color)
        return QLatin1String("");
    // Converts first, since the text carries no colour space and its numbers must all be on one
    // RGB basis.
    const CTColor c = color->colorUsingColorSpace(CTColor::Space::GenericRGB);
    return stringWithFormat("%f , %f , %f , %f", c.redComponent(), c.greenComponent(), c.blueComponent(),
                            c.alphaComponent());
}

} // namespace tessaline
