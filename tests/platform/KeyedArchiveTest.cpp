/*
 * Stores values under string keys, turns the archive into bytes and back, and checks that what is
 * read equals what was stored. Tests that store something fill an archiver, then read it either
 * through encodedData() and fromData(), which can refuse its input, or straight from the
 * archiver's map. Reads that cannot succeed must give zero, null or an empty list, not an error.
 */
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>

namespace {

using tessaline::KeyedArchiver;
using tessaline::KeyedUnarchiver;

TEST(KeyedArchive, TypedValuesRoundTripThroughBytes)
{
    KeyedArchiver archiver;
    archiver.encodeBoolForKey(true, "b");
    // This is -(2^53 + 1), which a double cannot hold: it would round to -9007199254740992. The
    // test therefore fails if integers are ever stored by way of a double.
    archiver.encodeIntegerForKey(-9007199254740993LL, "i");
    archiver.encodeFloatForKey(0.1f, "f");
    archiver.encodeDoubleForKey(0.1, "d");
    archiver.encodeStringForKey("text", "s");
    // The length is given because the data starts with a zero byte; measured as a C string it
    // would be empty.
    archiver.encodeDataForKey(QByteArray("\x00\x01", 2), "data");

    const auto archive = KeyedUnarchiver::fromData(archiver.encodedData());
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->decodeBoolForKey("b"));
    EXPECT_EQ(archive->decodeIntegerForKey("i"), -9007199254740993LL);
    // A float stays the float that was stored; a double stays a double.
    EXPECT_EQ(archive->decodeFloatForKey("f"), 0.1f);
    EXPECT_EQ(archive->decodeDoubleForKey("f"), double(0.1f));
    EXPECT_EQ(archive->decodeDoubleForKey("d"), 0.1);
    EXPECT_EQ(archive->decodeStringForKey("s"), "text");
    EXPECT_EQ(archive->decodeDataForKey("data"), QByteArray("\x00\x01", 2));
}

TEST(KeyedArchive, MissingAndMistypedKeysGiveZeroOrNull)
{
    KeyedArchiver archiver;
    archiver.encodeStringForKey("text", "s");
    const KeyedUnarchiver archive(archiver.map());
    EXPECT_FALSE(archive.containsValueForKey("missing"));
    EXPECT_EQ(archive.decodeIntegerForKey("missing"), 0);
    // The key exists but holds text, and a read of the wrong type gives the same zero as a missing
    // key.
    EXPECT_EQ(archive.decodeDoubleForKey("s"), 0.0);
    EXPECT_TRUE(archive.decodeStringForKey("missing").isNull());
    EXPECT_TRUE(archive.decodeDataForKey("s").isNull());
    EXPECT_FALSE(archive.nestedArchiveForKey("s"));
}

TEST(KeyedArchive, BytesThatAreNoArchiveAreRefused)
{
    EXPECT_FALSE(KeyedUnarchiver::fromData(QByteArray()));
    EXPECT_FALSE(KeyedUnarchiver::fromData(QByteArray("\xff\x00garbage", 9)));
    // Well-formed CBOR, but a bare integer, so being readable as CBOR is not enough to be an
    // archive.
    EXPECT_FALSE(KeyedUnarchiver::fromData(QCborValue(5).toCbor()));
}

TEST(KeyedArchive, ArraysOfObjectsKeepTheirOrder)
{
    struct Item
    {
        qint64 n;
        void encodeWithCoder(KeyedArchiver &coder) const { coder.encodeIntegerForKey(n, "n"); }
    };
    KeyedArchiver archiver;
    archiver.encodeArrayOfObjectsForKey(std::vector<Item>{{3}, {1}, {2}}, "items");
    archiver.encodeStringForKey("text", "s");
    const auto archive = KeyedUnarchiver::fromData(archiver.encodedData());
    ASSERT_TRUE(archive);
    const std::vector<KeyedUnarchiver> items = archive->nestedArchivesForKey("items");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].decodeIntegerForKey("n"), 3);
    // 3, 1, 2 is neither ascending nor descending, so the first and last values together rule out
    // sorting either way.
    EXPECT_EQ(items[2].decodeIntegerForKey("n"), 2);
    EXPECT_TRUE(archive->nestedArchivesForKey("s").empty());
    EXPECT_TRUE(archive->nestedArchivesForKey("missing").empty());
}

} // namespace
