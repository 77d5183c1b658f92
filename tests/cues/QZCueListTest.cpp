/*
 * Exercises a cue list through its public calls: lookup by number and by text, appending, sorting,
 * replacing, deleting, stepping, merging, playback and reading from text. The tests build their
 * own show with four channels, so nothing carries over between them, but inside a test the steps
 * change one list and lean on the order they run in. Expected results are either number texts in
 * list order or the shared pointers themselves. The pointers matter because two cues can bear the
 * same number, and a lookup must then answer the right object.
 */
#include "CueFixture.h"

#include "cues/QZGroup.h"
#include "cues/QZCueListParser.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "cues/QZTrackedLevels.h"

#include <gtest/gtest.h>

using namespace tessaline;
using tessaline::test::ShowFixture;

namespace {

// Reads the cues in stored order without sorting, so one comparison checks both which cues are
// present and where they stand.
QStringList numbers(const QZCueList &list)
{
    QStringList texts;
    for (const auto &cue : list.cues())
        texts.append(cue->numberString());
    return texts;
}

// The base class sets up the document first, then the cues are made in the order given, which is
// also their order in the list.
struct ListFixture : ShowFixture
{
    explicit ListFixture(std::initializer_list<float> cueNumbers) : ShowFixture(4)
    {
        for (float n : cueNumbers)
            cue(n);
    }
    QZCueList &list() { return *doc.cues(); }
};

} // namespace

TEST(QZCueList, LookupWithinTolerance)
{
    ListFixture show({1, 2, 3});
    // The tolerance lies between the second decimal pairs tried here: 2.0005 is 0.0005 away from 2
    // and still finds it, 2.002 is 0.002 away and finds nothing. It works from below too, as
    // 0.9995 finds 1.
    const struct { float number; const char *found; } cases[] = {
        {2.0005f, "2"}, {2.002f, nullptr}, {0, nullptr}, {-1, nullptr}, {3, "3"}, {0.9995f, "1"},
    };
    for (const auto &c : cases) {
        const auto cue = show.list().existingCueForCueNumber(c.number);
        // A missing cue is turned into an empty text, so a failed lookup reports the number that
        // failed instead of crashing on a null pointer.
        if (c.found)
            EXPECT_EQ(cue ? cue->numberString() : QString(), QString(c.found)) << c.number;
        else
            EXPECT_EQ(cue, nullptr) << c.number;
    }
    // The leading number is taken and the rest of the text ignored; text with no leading number
    // finds nothing.
    EXPECT_EQ(show.list().existingCueForNumberString("2xyz")->number(), 2);
    EXPECT_EQ(show.list().existingCueForNumberString("abc"), nullptr);

    show.list().cues()[0]->setWhat(CTAttributedString("Sunrise"));
    // A description matches regardless of case. A text that is no cue's description, like "3", can
    // still find a cue by its number.
    EXPECT_EQ(show.list().cueForDescriptionString("sUNRISE")->number(), 1);
    EXPECT_EQ(show.list().cueForDescriptionString("3")->number(), 3);
}

TEST(QZCueList, CreateAppendsUntilSorted)
{
    ListFixture show({1, 2, 3});
    // A created cue goes to the end whatever its number, so 2.5 stands behind 3 until the list is
    // sorted. Number 0 creates nothing and gives null, even with the create flag set.
    show.list().cueForCueNumberCreateChannelsSetup(2.5f, true, show.setup.get());
    EXPECT_EQ(numbers(show.list()), (QStringList{"1", "2", "3", "2.5"}));
    show.list().sortCues();
    EXPECT_EQ(numbers(show.list()), (QStringList{"1", "2", "2.5", "3"}));
    EXPECT_EQ(show.list().cueForCueNumberCreateChannelsSetup(0, true, show.setup.get()), nullptr);
}

TEST(QZCueList, CacheNeverAnswersACueThatLeft)
{
    ListFixture show({1, 2, 3});
    QZCueList &list = show.list();
    // A successful lookup leaves its cue in the cache, which is the state the following steps have
    // to invalidate.
    auto two = list.existingCueForCueNumber(2);
    EXPECT_EQ(list.cachedCue(), two);

    // Replacing the whole array drops the cache.
    QZCueList::Cues others;
    // This is a different object with the same number 2, so a stale cache would show itself by
    // answering the old cue.
    auto fresh = QZCue::cueWithDocumentChannelsSetupUptimeDowntime(&show.doc, show.setup.get(), 1, 1);
    fresh->setNumber(2);
    others.push_back(fresh);
    list.setCues(others);
    EXPECT_EQ(list.cachedCue(), nullptr);
    EXPECT_EQ(list.existingCueForCueNumber(2), fresh);

    // Deleting the cached cue drops it too, even while someone else holds it.
    list.addCue(two->copy()); // refused: number 2 is taken
    auto five = list.cueForCueNumberCreateChannelsSetup(5, true, show.setup.get());
    list.deleteCue(five);
    EXPECT_EQ(list.cachedCue(), nullptr);
    EXPECT_EQ(list.existingCueForCueNumber(5), nullptr);

    // Replacing a cue with itself changes nothing.
    list.replaceCueWithCue(fresh, fresh);
    // The single "2" also shows that neither the refused copy nor the deleted cue 5 left anything
    // behind.
    EXPECT_EQ(numbers(list), QStringList{"2"});
    EXPECT_EQ(list.existingCueForCueNumber(2), fresh);
}

TEST(QZCueList, ReplaceMovesACueOntoAnothersNumber)
{
    ListFixture show({1, 2, 3});
    QZCueList &list = show.list();
    auto one = list.existingCueForCueNumber(1);
    auto three = list.existingCueForCueNumber(3);
    // The replacement is already in the list, so it takes over both the place and the number of
    // the first cue and gives up its own place: 1, 2, 3 becomes 1, 2 and number 3 is gone.
    list.replaceCueWithCue(one, three);
    EXPECT_EQ(numbers(list), (QStringList{"1", "2"}));
    EXPECT_EQ(list.cues()[0], three);
    EXPECT_EQ(list.existingCueForCueNumber(3), nullptr);

    // A cue from outside keeps its own number 8, takes the place of the cue it replaces and is
    // given the list's document, having had none.
    auto outsider = QZCue::cueWithDocumentChannelsSetupUptimeDowntime(nullptr, show.setup.get(), 0, 0);
    outsider->setNumber(8);
    list.replaceCueWithCue(list.cues()[1], outsider);
    EXPECT_EQ(numbers(list), (QStringList{"1", "8"}));
    EXPECT_EQ(outsider->document(), &show.doc);
}

TEST(QZCueList, NextAndPrevious)
{
    ListFixture show({1, 2, 3});
    QZCueList &list = show.list();
    auto one = list.cues()[0];
    auto three = list.cues()[2];
    // Stepping wraps round: after the last cue comes the first, and before the first comes the
    // last. A null cue starts at the beginning.
    EXPECT_EQ(list.nextCueLinkFx(three.get(), false, false), one);
    EXPECT_EQ(list.nextCueLinkFx(nullptr, false, false), one);
    EXPECT_EQ(list.prevCue(one.get()), three);
    // This cue belongs to no list, and stepping back from it lands on the first cue.
    QZCue stranger(nullptr, nullptr);
    EXPECT_EQ(list.prevCue(&stranger), one);
    // A link holds a cue number, not a position, and with the second argument true it wins over
    // the order of the list.
    one->setLink(3);
    EXPECT_EQ(list.nextCueLinkFx(one.get(), true, false), three);
    one->setLink(7); // no cue 7: the next by order
    EXPECT_EQ(list.nextCueLinkFx(one.get(), true, false)->number(), 2);
    EXPECT_EQ(list.cueAfterCueNamed("2"), three);
    // Unlike nextCueLinkFx, this lookup ends at the last cue instead of going round.
    EXPECT_EQ(list.cueAfterCueNamed("3"), nullptr); // would wrap

    QZCueList empty(&show.doc);
    EXPECT_EQ(empty.nextCueLinkFx(nullptr, true, false), nullptr);
    EXPECT_EQ(empty.prevCue(nullptr), nullptr);
}

TEST(QZCueList, NumberForNextCue)
{
    ListFixture show({1, 2, 5});
    QZCueList &list = show.list();
    // The next whole number is used when it is free: 3 after 2, and 6 after 5. After 1 the number
    // 2 is taken, so a tenth is added and the answer is 1.1.
    const struct { float after; float expected; } cases[] = {{2, 3}, {1, 1.1f}, {5, 6}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(list.numberForNextCueAfter(list.existingCueForCueNumber(c.after).get()), c.expected)
            << c.after;
    // Without a cue to follow, the number comes after the last cue, or is 1 when the list is
    // empty.
    EXPECT_EQ(list.numberForNextCueAfter(nullptr), 6);
    QZCueList empty(&show.doc);
    EXPECT_EQ(empty.numberForNextCueAfter(nullptr), 1);

    QZGroupList groups(&show.doc);
    for (float n : {1, 2, 5})
        groups.cueForCueNumberCreateChannelsSetup(n, true, show.setup.get());
    // With the same numbers 1, 2 and 5, a group list goes past its highest number, where the cue
    // list squeezed in 1.1.
    EXPECT_EQ(groups.numberForNextCueAfter(groups.existingCueForCueNumber(1).get()), 6);

    // The new cue stands at its sorted place straight away, with no call to sortCues here.
    auto added = list.addNewCueAfter(list.existingCueForCueNumber(2).get());
    ASSERT_TRUE(added);
    EXPECT_EQ(numbers(list), (QStringList{"1", "2", "3", "5"}));
}

TEST(QZCueList, DeleteKeepsOneCue)
{
    ListFixture show({1, 2, 3});
    QZCueList &list = show.list();
    // The returned cue is the neighbour to go on with: the one before, or the one that followed
    // when the first cue is deleted.
    EXPECT_EQ(list.deleteCue(list.cues()[1])->number(), 1);
    EXPECT_EQ(list.deleteCue(list.cues()[0])->number(), 3);
    auto last = list.cues()[0];
    last->setChannelSubindexLevel(1, 0, 50);
    // The last remaining cue stays as the same object, but is reset: its number goes from 3 to 1
    // and its level from 50 to 0.
    EXPECT_EQ(list.deleteCue(last), last);
    EXPECT_EQ(numbers(list), QStringList{"1"});
    EXPECT_EQ(last->levelForChannelSubindex(1, 0), 0);

    QZGroupList groups(&show.doc);
    auto group = groups.cueForCueNumberCreateChannelsSetup(4, true, show.setup.get());
    // An emptied group list also keeps one entry, but numbered 0, and it must be a QZGroup rather
    // than a plain cue.
    groups.deleteCue(group);
    EXPECT_EQ(numbers(groups), QStringList{"0"});
    EXPECT_TRUE(dynamic_cast<QZGroup *>(groups.cues()[0].get()));
}

TEST(QZCueList, CueSetsAndNames)
{
    ListFixture show({1, 3, 5, 7});
    QZCueList &list = show.list();
    // The ends may come in either order and are both included, so 3 to 7 gives 3, 5 and 7. An end
    // that names no cue empties the whole range.
    EXPECT_EQ(list.arrayOfCuesFromTo("7", "3"), list.arrayOfCuesFromTo("3", "7"));
    EXPECT_EQ(list.arrayOfCuesFromTo("3", "7").size(), 3);
    EXPECT_TRUE(list.arrayOfCuesFromTo("3", "8").isEmpty());
    EXPECT_EQ(list.arrayOfCuesWithString("5>1").size(), 3);
    // Here the unknown 9 is skipped and the other two are still returned.
    EXPECT_EQ(list.arrayOfCuesFromArrayOfStrings({"9", "5", "1"}).size(), 2);

    auto three = list.existingCueForCueNumber(3);
    // A range with no start begins at the current cue, so it needs one; without it the result is
    // empty.
    EXPECT_EQ(list.arrayOfCueNamesWithStringAllowCurrent(">7", three.get()), (QStringList{"3", "5", "7"}));
    EXPECT_TRUE(list.arrayOfCueNamesWithStringAllowCurrent(">7", nullptr).isEmpty());
    // With no current cue involved, names come back as written even if no such cue exists, as "x"
    // and "4" show. The variant that takes a current cue drops the unknown "4".
    EXPECT_EQ(list.arrayOfCueNamesWithString("1&x"), (QStringList{"1", "x"}));
    EXPECT_EQ(list.arrayOfCueNamesWithString("4"), QStringList{"4"});
    EXPECT_TRUE(list.arrayOfCueNamesWithStringAllowCurrent("4", three.get()).isEmpty());
    EXPECT_TRUE(list.atLeastOneCueExistsInNames({"2", "5"}));
    EXPECT_FALSE(list.atLeastOneCueExistsInNames({"2", "4"}));
}

TEST(QZCueList, MergeHTP)
{
    ListFixture show({1, 2});
    QZCueList other(&show.doc);
    auto theirs = other.cueForCueNumberCreateChannelsSetup(2, true, show.setup.get());
    theirs->setChannelSubindexLevel(1, 0, 80);
    auto extra = other.cueForCueNumberCreateChannelsSetup(9, true, show.setup.get());
    show.list().existingCueForCueNumber(2)->setChannelSubindexLevel(1, 0, 30);
    // Cue 2 is in both lists and keeps the higher level, 80 against 30. Cue 9 is only in the other
    // list and comes over as a separate object, so the two lists do not share it.
    show.list().mergeCuesHTPFromCuesTakeNonIntensity(other, false);
    EXPECT_EQ(numbers(show.list()), (QStringList{"1", "2", "9"}));
    EXPECT_EQ(show.list().existingCueForCueNumber(2)->levelForChannelSubindex(1, 0), 80);
    EXPECT_NE(show.list().cues()[2], extra);
}

// Records cues, reads what they play and their playback arrays.
TEST(QZCueList, RecordTrackAndPlay)
{
    ShowFixture show(4);
    show.addParameters(2, {2, 20});
    QZCueList &list = *show.doc.cues();
    QZGroupList groups(&show.doc);
    auto wash = groups.cueForCueNumberCreateChannelsSetup(1, true, show.setup.get());
    wash->setChannelSubindexLevel(4, 0, 60);
    wash->setChannelSubindexMark(4, 0, true);

    // Cue 1: channel 1 at 50, mover 2 at 80 panned to 30; cue 2 records only channel 3;
    // cue 3 takes the wash at half and blocks tracking.
    auto one = show.cue(1);
    for (auto [channel, subindex, level] : {std::tuple{1, 0, 50.0f}, {2, 0, 80.0f}, {2, 2, 30.0f}})
        show.doc.setCueChannelSubindexLevel(one, channel, subindex, level);
    one->markAll(true);
    auto two = show.cue(2);
    two->setChannelSubindexLevel(3, 0, 100);
    two->setChannelSubindexMark(3, 0, true);
    auto three = show.cue(3);
    // Group 1 at 50 percent: the wash holds channel 4 at 60, so this cue should play it at 30.
    three->setPresets({"1@50"});
    three->setBlock(true);

    // Each cue plays what it holds, then its group presets: nothing tracks
    // into a cue as it is read, and the marks stay as recorded.
    const auto played = QZTrackedLevels(list, &groups).playedList();
    // The played list has its own cues, which is why the preset can show up there while the
    // recorded cue still reads 0.
    const auto playedTwo = played->existingCueForCueNumber(2);
    const auto playedThree = played->existingCueForCueNumber(3);
    EXPECT_EQ(playedTwo->levelForChannelSubindex(1, 0), 0);
    EXPECT_EQ(playedTwo->levelForChannelSubindex(3, 0), 100);
    EXPECT_EQ(playedThree->levelForChannelSubindex(1, 0), 0);
    EXPECT_EQ(playedThree->levelForChannelSubindex(4, 0), 30); // from the group
    EXPECT_EQ(three->levelForChannelSubindex(4, 0), 0) << "the preset is not written into the cue";
    EXPECT_EQ(two->markedChannelString(), "3");
    EXPECT_EQ(three->markedChannelString(), "");

    double levels[16] = {};
    bool htp[16] = {};
    // There is room for 16 slots, so the maximum does not cut the count short and it must equal
    // the number of slots in the setup.
    const qint64 slots = one->addAllChannelLevelsToCueBufferHtpBufferMax(levels, htp, 16);
    ASSERT_EQ(slots, show.setup->numberOfSubchannelRefs());
    // Slots do not match channel numbers once a channel has parameters, so positions are asked
    // from the setup.
    const qint64 pan = show.setup->outputIndexForChannelSubindex(2, 2);
    EXPECT_EQ(levels[pan], 30);
    EXPECT_TRUE(htp[pan]);
    EXPECT_EQ(levels[show.setup->outputIndexForChannelSubindex(1, 0)], 50);
    EXPECT_EQ(list.csvString(), "Cue,Up,Down,Follow,Wait Up,Wait Down,Link\n1,5,5,,,,\n2,5,5,,,,\n3,5,5,,,,\n");
}

// Lookups go through an index: it must follow every change of the list and of
// its cues' numbers as a walk over the cues would.
TEST(QZCueList, LookupsFollowEveryChangeOfTheList)
{
    ListFixture show({1, 2, 3});
    QZCueList &list = show.list();
    // This lookup has to come before the number changes, so that later ones could go wrong by
    // trusting an outdated index.
    const auto two = list.existingCueForCueNumber(2);
    ASSERT_TRUE(two);
    // A number changed behind the list's back.
    two->setNumber(7);
    EXPECT_EQ(list.existingCueForCueNumber(2), nullptr);
    EXPECT_EQ(list.existingCueForCueNumber(7), two);
    // Sorting moves it to the end; positions follow.
    list.sortCues();
    EXPECT_EQ(numbers(list), (QStringList{"1", "3", "7"}));
    // Positions count from 0, so the last of three cues is at 2.
    EXPECT_EQ(list.indexOfCue(two.get()), 2);
    // Appends after a lookup, out of order, are found and sorted.
    list.cueForCueNumberCreateChannelsSetup(5, true, show.setup.get());
    list.cueForCueNumberCreateChannelsSetup(0.5f, true, show.setup.get());
    EXPECT_TRUE(list.existingCueForCueNumber(5));
    list.sortCues();
    EXPECT_EQ(numbers(list), (QStringList{"0.5", "1", "3", "5", "7"}));
    // Deleting and replacing.
    list.deleteCue(list.existingCueForCueNumber(3));
    EXPECT_EQ(list.existingCueForCueNumber(3), nullptr);
    // With 3 gone the list is 0.5, 1, 5, 7, and cue 5 has moved up from position 3 to 2.
    EXPECT_EQ(list.indexOfCue(list.existingCueForCueNumber(5).get()), 2);
    auto fresh = list.existingCueForCueNumber(1)->copy();
    fresh->setNumber(1);
    const auto old = list.existingCueForCueNumber(1);
    list.replaceCueWithCue(old, fresh);
    EXPECT_EQ(list.existingCueForCueNumber(1), fresh);
    // Position goes by object, not by number: the replaced cue is not found although its successor
    // also bears number 1.
    EXPECT_EQ(list.indexOfCue(old.get()), QZCue::kNotFound);
    // A whole new array.
    list.setCues({fresh});
    EXPECT_EQ(list.existingCueForCueNumber(5), nullptr);
    EXPECT_EQ(list.indexOfCue(fresh.get()), 0);
    // Two cues within the tolerance: the first in the list wins, as before.
    auto near = fresh->copy();
    // List order decides, not closeness: 1.0004 wins over an exact 1 because it stands first.
    near->setNumber(1.0004f);
    list.setCues({near, fresh});
    EXPECT_EQ(list.existingCueForCueNumber(1), near);
}

TEST(QZCueList, PartsAreFoundByNameAfterTheirListChanges)
{
    ListFixture show({1});
    const auto cue = show.list().existingCueForCueNumber(1);
    ASSERT_EQ(cue->partForNameCreate(QStringLiteral("3"), false), nullptr);
    // Part 3 is made before part 2, so a part's index follows the order of creation and not its
    // name. Part 2 gets index 2 here and moves to 1 once it is the only part left.
    const auto three = cue->partForNameCreate(QStringLiteral("3"), true);
    const auto two = cue->partForNameCreate(QStringLiteral("2"), true);
    EXPECT_EQ(cue->partForNameCreate(QStringLiteral("3"), true), three);
    EXPECT_EQ(cue->indexOfPartNameCreate(QStringLiteral("2"), false), 2);
    EXPECT_EQ(cue->numberOfParts(), 2);
    cue->setParts({two});
    EXPECT_EQ(cue->partForNameCreate(QStringLiteral("3"), false), nullptr);
    EXPECT_EQ(cue->indexOfPartNameCreate(QStringLiteral("2"), false), 1);
    cue->flattenParts();
    EXPECT_EQ(cue->partForNameCreate(QStringLiteral("2"), false), nullptr);
    // Asking for the name again after flattening makes a new part; the old object must not come
    // back.
    EXPECT_NE(cue->partForNameCreate(QStringLiteral("2"), true), two);
}

TEST(QZCueList, ManyPartsOfOneCueAreRead)
{
    ListFixture show({});
    QString text = QStringLiteral("Cue 1\nUp 5\n");
    // The names run from 2 to 201, which makes 200 parts. Name 1 is left out because it stands for
    // the cue itself.
    for (int p = 2; p <= 201; ++p)
        text += QStringLiteral("Part %1\nUp %2\n").arg(p).arg(p % 9);
    QZCueListParser parser(show.doc.cues(), show.setup, false, nullptr);
    parser.setHighestChannel(show.setup->numberOfChannels());
    ASSERT_TRUE(parser.processString(text + QStringLiteral("ENDDATA\n")));
    const auto cue = show.doc.cues()->existingCueForCueNumber(1);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->numberOfParts(), 200);
    // The part is found by name, not by index, and its up time is 200 % 9, which is 2.
    EXPECT_EQ(cue->partForNameCreate(QStringLiteral("200"), false)->cuetime().up(), 200 % 9);
}
