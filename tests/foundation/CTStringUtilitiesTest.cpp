/*
 * Pins down the index, title, line-end and timestamp helpers and the decoding of address, level
 * and channel text, mostly with tables of input and expected result. The tests run on the
 * AddressPreferences fixture under a local alias, and its set() changes a preference in the middle
 * of a test. An address is split into universes of 512, so 513 is written as universe 2, address
 * 1. The same rule carries through encoding, decoding and the read-back loop.
 */
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"

#include "platform/CTUserDefaults.h"

#include <QDateTime>
#include <QRegularExpression>

#include "AddressPreferences.h"

#include <gtest/gtest.h>

using namespace tessaline;

using StringUtilities = AddressPreferences;

TEST_F(StringUtilities, IndexAndTitle)
{
    const QStringList list{q("a"), q("b"), q("a")};
    EXPECT_EQ(CTStringUtilities::indexOfStringInStringArray(q("a"), list), 0);
    EXPECT_EQ(CTStringUtilities::indexOfStringInStringArray(q("b"), list), 1);
    EXPECT_EQ(CTStringUtilities::indexOfStringInStringArray(q("c"), list), NotFound);
    EXPECT_EQ(CTStringUtilities::indexOfStringInStringArray(q("a"), {}), NotFound);
    EXPECT_EQ(CTStringUtilities::indexOfStringInStringArray(QString(), list), NotFound);
    // A null title falls back to the index in brackets, while an empty but non-null title is kept
    // as it stands.
    EXPECT_EQ(CTStringUtilities::titleForSubindexKey(7, QString()), q("(7)"));
    EXPECT_EQ(CTStringUtilities::titleForSubindexKey(7, q("")), q(""));
    EXPECT_EQ(CTStringUtilities::titleForSubindexKey(7, q("Pan")), q("Pan"));
}

TEST_F(StringUtilities, SubindexFromSuffix)
{
    struct Case { const char *text; qint64 subindex; };
    // A letter counts by its place in the alphabet in either case, so B is 2 and Z is 26. After a
    // point, 3 and 5 come out as 499 plus the digit (502, 504), but 7 stays 7.
    const Case cases[] = {{"1.3", 502}, {"1.5", 504}, {"1.7", 7}, {"12", 0}, {"12B", 2}, {"12b", 2}, {"Z", 26},
                          {"", 0}, {"12-", 0}, {"1.", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(CTStringUtilities::subIndexForString(q(c.text)), c.subindex) << c.text;
}

TEST_F(StringUtilities, LineEndTypes)
{
    struct Case { const char *text; int type; };
    // The first line end decides, and it must stand alone with text after it. "\nx\r\n" is
    // therefore LF despite the later pair, while a CR LF pair, a doubled LF or an LF at the end
    // gives EolNone.
    const Case cases[] = {{"", EolNone}, {"a\nb", EolLF}, {"a\rb", EolCR}, {"a\r\nb", EolNone}, {"abc\n", EolNone},
                          {"x\n\ny", EolNone}, {"abc", EolNone}, {"\nx\r\n", EolLF}};
    for (const Case &c : cases)
        EXPECT_EQ(CTStringUtilities::eolTypeFromString(q(c.text)), c.type) << c.text;
    EXPECT_EQ(CTStringUtilities::eolTypeFromString(QString()), EolNone);
}

TEST_F(StringUtilities, Timestamp)
{
    const QString stamp = CTStringUtilities::timestamp();
    // The zone offset has no colon, as in +0100.
    EXPECT_TRUE(QRegularExpression(q("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d{4}$")).match(stamp).hasMatch())
        << stamp.toStdString();
    EXPECT_TRUE(stamp.startsWith(QDateTime::currentDateTime().toString(q("yyyy-MM-dd"))));
}

TEST_F(StringUtilities, UniverseNotation)
{
    struct Case { qint64 address; const char *off; const char *on; };
    // The universe is (a - 1) / 512 + 1 and the rest (a - 1) % 512 + 1, so 1024 gives 2.512 and
    // not 3.0. Zero and negative addresses give empty text.
    const Case cases[] = {{0, "", ""}, {-5, "", ""}, {1, "1", "1.1"}, {512, "512", "1.512"},
                          {513, "2.1", "2.1"}, {1024, "2.512", "2.512"}, {1025, "3.1", "3.1"}, {6144, "12.512", "12.512"}};
    for (const Case &c : cases)
        EXPECT_EQ(QZStringUtilities::encodeUniverseNotation(c.address), q(c.off)) << c.address;
    set(ShowUniverseDotOneKey, true);
    // The preference changes the addresses 1 and 512 of this table, which gain the "1." prefix.
    for (const Case &c : cases)
        EXPECT_EQ(QZStringUtilities::encodeUniverseNotation(c.address), q(c.on)) << c.address;
    set(UniverseSeparatorKey, q(":"));
    // 600 is 512 + 88, hence universe 2, address 88.
    EXPECT_EQ(QZStringUtilities::encodeUniverseNotation(600), q("2:88"));
    // Each address text reads back as its address.
    for (qint64 a = 1; a <= 6144; a += 37)
        EXPECT_EQ(dmxAddressFromString(QZStringUtilities::encodeUniverseNotation(a)), a);
}

TEST_F(StringUtilities, AddressLevelDecoding)
{
    qint64 address = -1;
    double level = -1;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(q("2.1@H80"), address, level);
    EXPECT_EQ(address, 513);
    EXPECT_DOUBLE_EQ(level, 128 * 100.0 / 255);
    // Without an "@" the level is full. Both outputs are overwritten, so nothing is left over from
    // the call before.
    QZStringUtilities::decodeAddressLevelStringAddressLevel(q("40"), address, level);
    EXPECT_EQ(address, 40);
    EXPECT_EQ(level, 100.0);
    QZStringUtilities::decodeAddressLevelStringAddressLevel(q(""), address, level);
    EXPECT_EQ(address, 0);
    EXPECT_EQ(level, 100.0);
    // 49.5 rounds up to 50. In hex, 50 percent is 127.5 of 255, which rounds to 128, or 80.
    EXPECT_EQ(QZStringUtilities::stringWithLevelHexFormat(49.5, false), q("50"));
    EXPECT_EQ(QZStringUtilities::stringWithLevelHexFormat(50, true), q("H80"));
}

TEST_F(StringUtilities, NumericProperties)
{
    struct Case { QVariant value; const char *key; QMetaType::Type type; double number; };
    // The key and the form of the text together choose the result type. "dim" gives a whole
    // address and drops a leading "#" or an "@" level. For "x", a lone character gives its code
    // (35 for "#"), and digits after a letter add thousandths, so "A5" is 65.005.
    const Case cases[] = {
        {q(""), "x", QMetaType::Float, 0},
        {QVariant(), "x", QMetaType::Float, 0},
        {q("2.1@50"), "dim", QMetaType::Int, 513},
        {q("#2.1"), "dim", QMetaType::Int, 513},
        {q("12.3"), "chan", QMetaType::Double, 12 + 3 / 5000.0},
        {q("12B"), "chan", QMetaType::Float, double(12.02f)},
        {q("-4"), "x", QMetaType::Float, -4},
        {q("#"), "x", QMetaType::Float, 35},
        {q("A5"), "x", QMetaType::Float, double(65.0f + 5.0f / 1000.0f)},
        {q("b"), "x", QMetaType::Float, 98},
        {QVariant(7), "chan", QMetaType::Float, 7},
    };
    for (const Case &c : cases) {
        const QVariant result = QZStringUtilities::decodeNumericPropertyForKey(c.value, q(c.key));
        // The type is compared as well, because 12 as Int and 12 as Float would pass the number
        // check alike.
        EXPECT_EQ(result.typeId(), int(c.type)) << c.value.toString().toStdString();
        EXPECT_DOUBLE_EQ(result.toDouble(), c.number) << c.value.toString().toStdString();
    }
}

TEST_F(StringUtilities, ChannelProperties)
{
    EXPECT_EQ(QZStringUtilities::decodeChannelProperty(q("")), QPointF(0, 0));
    EXPECT_EQ(QZStringUtilities::decodeChannelProperty(q("12.4@FL")), QPointF(12, 4));
    EXPECT_EQ(QZStringUtilities::decodeChannelProperty(q("7")), QPointF(7, 0));
    // The letter goes into x as hundredths, B being 0.02. Both sides are compared as float because
    // 7.02 has no exact binary form.
    EXPECT_FLOAT_EQ(float(QZStringUtilities::decodeChannelProperty(q("7B")).x()), 7.02f);
    EXPECT_EQ(QZStringUtilities::decodeChannelProperty(QVariant(9)), QPointF(9, 0));
}
