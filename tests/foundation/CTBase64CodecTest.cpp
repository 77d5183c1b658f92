/*
 * Fixes the form of the encoded text, with its padding and a line feed after every 76 characters,
 * and shows how forgiving the decoder is. Decoding gives an optional, so a failure differs from
 * empty data.
 */
#include "foundation/CTBase64Codec.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

TEST(CTBase64Codec, ShortInputsRoundTrip)
{
    // The last case passes its length because its first byte is zero, which would otherwise end
    // the literal.
    const std::pair<QByteArray, QString> cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {QByteArray("\x00\xff\x10", 3), "AP8Q"}};
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(CTBase64Codec::encodeDataAsBase64(bytes), text);
        const auto decoded = CTBase64Codec::decodeBase64String(text);
        ASSERT_TRUE(decoded) << text.toStdString();
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(CTBase64Codec, EmptyInputs)
{
    const QString encoded = CTBase64Codec::encodeDataAsBase64(QByteArray());
    EXPECT_TRUE(encoded.isEmpty());
    // Encoding nothing gives an empty text that is not null.
    EXPECT_FALSE(encoded.isNull());
    EXPECT_FALSE(CTBase64Codec::decodeBase64String(QString()));
    EXPECT_FALSE(CTBase64Codec::decodeBase64String(QStringLiteral("")));
    // Only skipped characters: no significant ones, so empty data rather than nil.
    const auto blanks = CTBase64Codec::decodeBase64String(QStringLiteral(" \n"));
    ASSERT_TRUE(blanks);
    EXPECT_TRUE(blanks->isEmpty());
}

TEST(CTBase64Codec, LineFeedAfterEverySeventySixCharacters)
{
    // 57 bytes are 19 groups of three, so 76 characters. The line feed follows a full line even
    // when no text comes after it, which makes 77.
    QByteArray bytes57(57, 'x');
    const QString text57 = CTBase64Codec::encodeDataAsBase64(bytes57);
    EXPECT_EQ(text57.size(), 77);
    EXPECT_EQ(text57.indexOf(u'\n'), 76);

    QByteArray bytes58(58, 'x');
    const QString text58 = CTBase64Codec::encodeDataAsBase64(bytes58);
    // 58 bytes need 20 groups, so 80 characters with padding, plus one line feed.
    EXPECT_EQ(text58.size(), 81);
    EXPECT_EQ(text58.indexOf(u'\n'), 76);
    EXPECT_EQ(text58.count(u'\n'), 1);

    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString text = CTBase64Codec::encodeDataAsBase64(bytes);
    // 1336 characters: 17 full lines with their line feeds, then 44 more.
    EXPECT_EQ(text.size(), 1336 + 17);
    // With its line feed a line is 77 long, so the breaks fall at indexes 76, 153 and so on.
    for (qsizetype i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i] == u'\n', (i + 1) % 77 == 0) << i;
    // Qt's own decoder checks the text independently, so an error shared by our encoder and
    // decoder would still show.
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), bytes);
    EXPECT_EQ(CTBase64Codec::decodeBase64String(text), bytes);
}

TEST(CTBase64Codec, DecoderSkipsForeignCharactersAndChecksCount)
{
    EXPECT_EQ(CTBase64Codec::decodeBase64String(QStringLiteral(" YW\r\nJj\t")), QByteArray("abc"));
    // Five significant characters do not fill groups of four, so there is no result.
    EXPECT_FALSE(CTBase64Codec::decodeBase64String(QStringLiteral("YWJjY")));
    // A pad in the third place ends the group even when a fourth value follows.
    EXPECT_EQ(CTBase64Codec::decodeBase64String(QStringLiteral("YQ=A")), QByteArray("a"));
    // Two padded groups in a row decode group by group.
    EXPECT_EQ(CTBase64Codec::decodeBase64String(QStringLiteral("YQ==YWI=")), QByteArray("aab"));
}

} // namespace
