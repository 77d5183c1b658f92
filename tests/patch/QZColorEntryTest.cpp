/*
 * Checks a single colour entry from its defaults through text parsing, spectrum arithmetic, name
 * matching, ordering, distance and XML. Each test builds its own entries, so no state passes from
 * one test to the next. Most expectations are small tables or literal values worked out by hand,
 * with exact comparison where a value is only stored and a tolerance where it is calculated.
 */
#include "patch/QZColorEntry.h"

#include <gtest/gtest.h>

namespace {

using namespace tessaline;

QZColorEntry::Ptr named(const QString &name, const QString &fullName = QString())
{
    auto e = QZColorEntry::colorEntry();
    e->setName(name);
    // Tests for null, not empty: leaving out the argument keeps the default full name, while
    // passing "" would overwrite it.
    if (!fullName.isNull())
        e->setFullName(fullName);
    return e;
}

TEST(QZColorEntryTest, NewEntry)
{
    const QZColorEntry e;
    EXPECT_EQ(e.name(), "????");
    EXPECT_EQ(e.fullName(), "untitled");
    EXPECT_EQ(e.color(), CTColor::colorWithCalibratedRed(1, 1, 1, 1));
    EXPECT_EQ(e.transmission(), 100.0f);
    // Ten samples, matching the valid wavelength indices 0 to 9; an index on either side of that
    // range gives no wavelength instead of a clamped one.
    EXPECT_EQ(e.transmissionValues(), QList<float>(10, 100.0f));
    EXPECT_EQ(e.titleString(), "???? untitled");
    EXPECT_EQ(QZColorEntry::transmissionWavelengthForIndex(0), 340);
    EXPECT_EQ(QZColorEntry::transmissionWavelengthForIndex(9), 700);
    EXPECT_EQ(QZColorEntry::transmissionWavelengthForIndex(10), std::nullopt);
    EXPECT_EQ(QZColorEntry::transmissionWavelengthForIndex(-1), std::nullopt);
}

TEST(QZColorEntryTest, ColorTextParsesAndRoundTrips)
{
    struct Case
    {
        const char *text;
        std::optional<CTColor> color;
    };
    const Case cases[] = {
        {"1.0, 0.5, 0", CTColor::colorWithCalibratedRed(1, 0.5, 0, 1)},
        {" 0.25 , 0.5 , 0.75 , 0.5", CTColor::colorWithCalibratedRed(0.25, 0.5, 0.75, 0.5)},
        {"1,0,0,0.5,9", CTColor::colorWithCalibratedRed(1, 0, 0, 0.5)}, // the tail's leading number
        {"x,y,z", CTColor::colorWithCalibratedRed(0, 0, 0, 1)},
        {"1.0, 0.5", std::nullopt},
        {"", std::nullopt},
    };
    // At least three comma-separated parts are needed. A part that is no number reads as 0, and
    // alpha falls back to 1 when there is no fourth part, so "x,y,z" is opaque black but "1.0,
    // 0.5" is no colour.
    for (const Case &c : cases)
        EXPECT_EQ(QZColorEntry::colorWithString(QString::fromLatin1(c.text)), c.color) << c.text;

    EXPECT_EQ(QZColorEntry::stringWithColor(CTColor::colorWithCalibratedRed(1, 0.5, 0.25, 1)),
              "1.000000 , 0.500000 , 0.250000 , 1.000000");
    EXPECT_EQ(QZColorEntry::stringWithColor(std::nullopt), "");
    // Six decimals are written, so text that already has six must come back unchanged; a drift in
    // the last digit would alter a file each time it is saved.
    for (const char *text : {"0.123457 , 0.987654 , 0.000001 , 1.000000", "0.500000 , 0.000000 , 1.000000 , 0.250000"}) {
        const auto c = QZColorEntry::colorWithString(QString::fromLatin1(text));
        ASSERT_TRUE(c);
        EXPECT_EQ(QZColorEntry::stringWithColor(c), QString::fromLatin1(text));
    }
}

TEST(QZColorEntryTest, SpectrumColour)
{
    QZColorEntry e;
    EXPECT_EQ(e.colorWithTransmissionValues(), CTColor::colorWithCalibratedRed(1, 1, 1, 1));
    e.setTransmissionValues({0, 30, 30, 30, 0, 0, 60, 60, 0, 0});
    const CTColor c = e.colorWithTransmissionValues();
    EXPECT_FLOAT_EQ(c.blueComponent(), 0.4f);
    EXPECT_FLOAT_EQ(c.greenComponent(), 0.2f);  // T(6) counts in green and red
    EXPECT_FLOAT_EQ(c.redComponent(), 0.6f);
    // Sample values are stored without a limit of 100. Lifting this one from 30 to 150 takes blue
    // from 0.4 to 1.0.
    e.setTransmissionValueIndex(150, 2);
    EXPECT_EQ(e.transmissionValueAtIndex(2), 150.0f);
    EXPECT_FLOAT_EQ(e.colorWithTransmissionValues().blueComponent(), 1.0f);
    e.setTransmissionValueIndex(1, 10); // past the end: ignored
    EXPECT_EQ(e.transmissionValueAtIndex(10), std::nullopt);
    // With no samples every component comes out as 0, and the result is written over the entry's
    // own colour as opaque black.
    e.setTransmissionValues({});
    e.setScreenColorWithTransmissionValues();
    EXPECT_EQ(e.color(), CTColor::colorWithCalibratedRed(0, 0, 0, 1));
}

TEST(QZColorEntryTest, PrefixAndStringMatch)
{
    const auto numbered = named("102", "Light Amber");
    const auto r02 = named("R02", "Bastard Amber");
    const auto empty = named("", "Nameless");
    // "##" is a wildcard for names that begin with a digit, so 102 matches, while R02 and the
    // empty name do not.
    const QStringList digits{"##"};
    EXPECT_TRUE(numbered->matchedPrefix(digits));
    EXPECT_FALSE(r02->matchedPrefix(digits));
    EXPECT_FALSE(empty->matchedPrefix(digits));
    EXPECT_TRUE(r02->matchedPrefix({"L", "R"}));
    EXPECT_FALSE(r02->matchedPrefix({"r"})); // prefixes are case-sensitive
    EXPECT_FALSE(r02->matchedPrefix({}));

    // The search ignores case and looks in both name and full name; nullopt lifts the prefix
    // condition. An empty search text matches nothing, although every string contains it.
    EXPECT_TRUE(r02->matchesStringAndPrefix("r0", std::nullopt));
    EXPECT_TRUE(r02->matchesStringAndPrefix("AMBER", std::nullopt));
    EXPECT_FALSE(r02->matchesStringAndPrefix("AMBER", digits));
    EXPECT_TRUE(numbered->matchesStringAndPrefix("amber", digits));
    EXPECT_FALSE(r02->matchesStringAndPrefix("blue", std::nullopt));
    EXPECT_FALSE(r02->matchesStringAndPrefix("", std::nullopt));
}

TEST(QZColorEntryTest, NameOrder)
{
    struct Case
    {
        const char *a, *b;
        int order;
    };
    // The first character decides, so 10 sorts before 2. When it is equal the number decides by
    // value: 15 before 102, R2 before R10, and R02 equal to R2. A sign counts, and text after the
    // number does not.
    const Case cases[] = {
        {"L201", "R02", -1}, {"10", "2", -1},  {"R2", "R10", -1}, {"15", "102", -1}, {"R02", "R2", 0},
        {"R", "R02", -1},    {"R02", "R", 1},  {"R", "R", 0},     {"", "R", -1},     {"", "", 0},
        {"-5", "-10", 1},    {"R1x", "R1", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(named(c.a)->compareByName(*named(c.b)), c.order) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, since a sort relies on a consistent order.
        EXPECT_EQ(named(c.b)->compareByName(*named(c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(QZColorEntryTest, ColourPointsOnTheHueCylinder)
{
    struct Case
    {
        CTColor color;
        double x, y, z;
    };
    const Case cases[] = {
        {CTColor::colorWithCalibratedRed(1, 0, 0), 0, 2, 1},     // hue 0 points to +y
        {CTColor::colorWithCalibratedRed(0, 0, 0.5), -2 * 0.866, -1, 0.5},
        {CTColor::colorWithCalibratedRed(0.5, 0.5, 0.5), 0, 0, 0.5},
        {CTColor::colorWithHueSaturationBrightness(0.25, 0.5, 1), 1, 0, 1}, // 90 degrees
    };
    for (const Case &c : cases) {
        // x is 2·s·sin(hue), y is 2·s·cos(hue) and z is the brightness. Blue at 240 degrees with s
        // = 1 gives -1.732 and -1; grey has s = 0 and sits on the axis.
        const QZPoint3d p = QZColorEntry::pointFromColor(c.color);
        EXPECT_NEAR(p.x(), c.x, 1e-3);
        EXPECT_NEAR(p.y(), c.y, 1e-3);
        EXPECT_NEAR(p.z(), c.z, 1e-12);
    }
    QZColorEntry e;
    e.setColor(CTColor::colorWithCalibratedRed(1, 0, 0));
    // Red lies at (0, 2, 1) and cyan at (0, -2, 1), so the result is the plain distance 4, not its
    // square 16.
    EXPECT_NEAR(e.differenceWithColor(QZColorEntry::pointFromColor(CTColor::colorWithCalibratedRed(0, 1, 1))), 4.0,
                1e-4);
}

TEST(QZColorEntryTest, XMLRoundTrip)
{
    QZColorEntry e;
    e.setName("T99");
    e.setFullName("Test & <Blue>");
    e.setColor(CTColor::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4));
    e.setTransmission(12.5f);
    e.setTransmissionValueIndex(0.1, 3);
    const QString text = e.xmlObject()->xmlString();
    const CTXMLObject::Ptr root = CTXMLObject::rootWithString(text);
    ASSERT_TRUE(root);
    const QZColorEntry::Ptr back = QZColorEntry::colorEntryWithXMLObject(*root);
    EXPECT_EQ(back->name(), "T99");
    EXPECT_EQ(back->fullName(), "Test & <Blue>");
    EXPECT_EQ(back->transmission(), 12.5f);
    EXPECT_EQ(back->transmissionValueAtIndex(3), 0.1f);
    EXPECT_EQ(back->transmissionValues().size(), 10);
    EXPECT_EQ(QZColorEntry::stringWithColor(back->color()), "0.100000 , 0.200000 , 0.300000 , 0.400000");
    // Writing the reread entry must give the same text, which also covers the escaping of & and <
    // and the short form of 0.1.
    EXPECT_EQ(back->xmlObject()->xmlString(), text);
    EXPECT_TRUE(text.contains("<trans>12.5</trans>"));
    EXPECT_TRUE(text.contains("<t>0.1</t>"));
}

} // namespace
