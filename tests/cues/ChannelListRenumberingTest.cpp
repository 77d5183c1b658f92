#include "cues/ChannelListRenumbering.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// A text renumbered for a channel inserted at or deleted from the number.
struct Case
{
    const char *text;
    qint64 number;
    bool inserted;
    const char *expected;
};

template <size_t N> void expectRenumbered(const Case (&cases)[N], QString (*renumbered)(const QString &, qint64, bool))
{
    for (const Case &c : cases)
        EXPECT_EQ(renumbered(QString::fromLatin1(c.text), c.number, c.inserted).toStdString(), c.expected)
            << c.text << (c.inserted ? " insert " : " delete ") << c.number;
}

// Each list names the same channels after the patch gains or loses one.
TEST(ChannelListRenumbering, ListsNameTheSameChannelsAfterAnInsertOrADelete)
{
    const Case cases[] = {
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
    expectRenumbered(cases, &channelListRenumbered);
}

// Only the channel lists the command line reads as channels move; any
// other text stays as written.
TEST(ChannelListRenumbering, CommandTextsMoveOnlyTheirChannelLists)
{
    const Case cases[] = {
        {"104@50", 100, true, "105@50"},
        {"104*50;7@20", 5, true, "105*50;8@20"},
        {"1/10*FL", 5, false, "1/9*FL"},
        {"1 > 10 @ 50", 5, true, "1>11-5@ 50"},
        {"61.Frame@14", 60, true, "62.Frame@14"},
        {"12@record:12", 10, true, "13@record:12"},
        {"12 copyTo: 12", 10, true, "13copyTo: 12"},
        {"12", 12, false, ""},
        {"12@50;13@60", 12, false, "12@60"},
        // Not channels: cues, groups, subs, continuations, words, addresses.
        {"cue:12;q12;g12@50;sub:12@50;@50;+10;GO", 5, true, "cue:12;q12;g12@50;sub:12@50;@50;+10;GO"},
        {"dimmer:12@50;12patch:5", 5, true, "dimmer:12@50;12patch:5"},
        // Lists the command line would not read as plain channels.
        {"1/5&7/9@50", 3, true, "1/5&7/9@50"},
        {"12x@50", 3, true, "12x@50"},
        {"", 3, true, ""},
    };
    expectRenumbered(cases, &commandTextRenumbered);
}

} // namespace
