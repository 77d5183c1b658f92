#include "cues/ChannelListRenumbering.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// Each list names the same channels after the patch gains or loses one.
TEST(ChannelListRenumbering, ListsNameTheSameChannelsAfterAnInsertOrADelete)
{
    const struct
    {
        const char *list;
        qint64 number;
        bool inserted;
        const char *expected;
    } cases[] = {
        {"104", 100, true, "105"},
        {"104", 104, true, "105"},
        {"104", 105, true, "104"},
        {"104", 100, false, "103"},
        {"104", 105, false, "104"},
        {"104", 104, false, ""},
        {"3&104&7", 104, false, "3&7"},
        {"5.2&6.Pan", 5, true, "6.2&7.Pan"},
        {"1>10", 5, true, "1>11-5"},
        {"1>10", 1, true, "2>11"},
        {"1>10", 11, true, "1>10"},
        {"10>1", 5, true, "11>1-5"},
        {"1/10-3-7", 5, true, "1/11-3-8-5"},
        {"1>10-3-7", 7, false, "1>9-3"},
        {"1>10", 10, false, "1>9"},
        {"1>10", 1, false, "1>9"},
        {"4>4", 4, false, ""},
        {"1.2>10.2", 3, false, "1.2>9.2"},
        {"", 3, false, ""},
        {"abc", 3, true, "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channelListRenumbered(QString::fromLatin1(c.list), c.number, c.inserted).toStdString(), c.expected)
            << c.list << (c.inserted ? " insert " : " delete ") << c.number;
}

} // namespace
