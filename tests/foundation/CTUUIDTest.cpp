/*
 * Checks that a UUID keeps its value through text, raw bytes and a keyed archive, and what comes
 * back when the input is unusable. The factory functions return a null pointer for text that is no
 * UUID or for null bytes. Decoding an archive without usable data gives a fresh random UUID
 * instead.
 */
#include "foundation/CTUUID.h"

#include "platform/KeyedArchive.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

TEST(CTUUID, TextAndBytesForms)
{
    const unsigned char bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                     0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    const CTUUID fromBytes(bytes);
    // The text lists the bytes in memory order and in upper case, so 0x01 comes first.
    EXPECT_EQ(fromBytes.stringValue(), QStringLiteral("01234567-89AB-CDEF-FEDC-BA9876543210"));
    EXPECT_EQ(fromBytes.data(), QByteArray(reinterpret_cast<const char *>(bytes), 16));

    // Lower-case text is accepted too, and equality compares the value, not the spelling.
    const auto fromText = CTUUID::ctuuidWithString(QStringLiteral("01234567-89ab-cdef-fedc-ba9876543210"));
    ASSERT_TRUE(fromText);
    EXPECT_TRUE(fromText->isEqualToCTUUID(fromBytes));
    EXPECT_TRUE(CTUUID(fromBytes.stringValue()).isEqualToCTUUID(fromBytes));
}

TEST(CTUUID, RandomUuidsDifferAndHaveTheStandardForm)
{
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = CTUUID::generateUUIDString();
    // The second value comes through an object, so both ways of making a random UUID must write
    // the same form.
    const QString b = CTUUID::ctuuid()->stringValue();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

TEST(CTUUID, TextThatIsNoUuidGivesNoObject)
{
    // One text is a digit short in its last group, and another lacks the hyphens and ends in "x".
    for (const char *text : {"", "hello", "01234567-89ab-cdef-fedc-ba987654321", "0123456789abcdeffedcba9876543210x"})
        EXPECT_EQ(CTUUID::ctuuidWithString(QString::fromLatin1(text)), nullptr) << text;
    const auto nil = CTUUID::ctuuidWithString(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // The nil UUID is well-formed text, so it gives an object. A caller has to test the pointer
    // for bad text and isNull() for the nil value.
    ASSERT_TRUE(nil);
    EXPECT_TRUE(nil->uuidref().isNull());
    EXPECT_EQ(CTUUID::ctuuidWithBytes(nullptr), nullptr);
}

TEST(CTUUID, KeyedArchiveRoundTrip)
{
    const CTUUID original;
    const QByteArray archive = tessaline::KeyedArchiver::archivedDataWithRootObject(original);
    const auto decoded = tessaline::KeyedUnarchiver::unarchivedObjectOfClassFromData<CTUUID>(archive);
    // ASSERT ends the test here if decoding gave nothing, before the pointer is used.
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualToCTUUID(original));
}

TEST(CTUUID, ArchiveWithoutUidataGivesANewUuid)
{
    const CTUUID original;
    tessaline::KeyedArchiver other;
    other.encodeStringForKey(QStringLiteral("x"), QStringLiteral("name"));
    tessaline::KeyedArchiver root;
    root.encodeArchiveForKey(other, QStringLiteral("root")); // an archive without "uidata"
    const auto decoded = tessaline::KeyedUnarchiver::unarchivedObjectOfClassFromData<CTUUID>(root.encodedData());
    ASSERT_TRUE(decoded);
    // The missing key is not an error for the decoder, so a caller cannot tell from the result
    // that the value is new.
    EXPECT_FALSE(decoded->isEqualToCTUUID(original));
    EXPECT_FALSE(decoded->uuidref().isNull());

    // Short data under the key is not read past its end.
    tessaline::KeyedArchiver shortData;
    // Five bytes are fewer than the sixteen of a UUID, so they must be ignored and a new value
    // made.
    shortData.encodeDataForKey(QByteArray(5, 'x'), QStringLiteral("uidata"));
    const CTUUID fromShort{tessaline::KeyedUnarchiver(shortData.map())};
    EXPECT_FALSE(fromShort.uuidref().isNull());
}

} // namespace
