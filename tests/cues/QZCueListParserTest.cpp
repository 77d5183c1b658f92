/*
 * Feeds ASCII cue text to QZCueListParser and checks what ends up in the cue, group and sub lists,
 * the patch and the parser's messages. A Reader holds a fresh show with its own lists and parser;
 * some tests write a source show with QZCueAsciiWriter, read it into a Reader and compare the text
 * written from there. Switches such as setAllowClear are set before the text they should affect is
 * processed. processString gets texts closed by ENDDATA here, processPartialString gets fragments,
 * and one parser can take several fragments in turn while its lists keep their contents.
 */
#include "cues/QZCueListParser.h"

#include "CueFixture.h"
#include "cues/QZCueAsciiWriter.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Subchannel lines carry parameters such as 3.24 and the text line carries the cue's text, so a
// round trip without these bits would lose them. Hex costs some precision, which the level checks
// below allow for.
constexpr int kAllOptions =
    QZCueAsciiWriter::kSubchannelLines | QZCueAsciiWriter::kHexLevels | QZCueAsciiWriter::kTextLine;

// A fresh show with the same patch, and a parser filling all three of its lists.
struct Reader
{
    // The source gives just its channel count. Extra parameters added to its patch are not copied,
    // so one such as 3.24 has to be made by the parser while it reads.
    explicit Reader(ShowFixture &source, std::shared_ptr<QZChannelTranslations> translations = nullptr)
        : groups(std::make_shared<QZGroupList>(&show.doc))
        , subs(std::make_shared<QZSubList>(&show.doc))
        , parser(show.doc.cues(), show.setup, true, std::move(translations))
    {
        // The count is set first so that the one-to-one patch covers the added channels too; the
        // show starts with a single channel.
        show.setup->setNumberOfChannels(source.setup->numberOfChannels());
        show.setup->patchOneToOne();
        show.setup->makeSubchannelRefs();
        parser.setGroupList(groups);
        parser.setSubList(subs);
        parser.setShouldParseText(true);
    }

    // Declared first because members are built in declaration order, and the lists and the parser
    // take pointers into this show in the initializer list. Destruction runs in reverse, so they
    // go before the show does.
    ShowFixture show{1};
    std::shared_ptr<QZGroupList> groups;
    std::shared_ptr<QZSubList> subs;
    QZCueListParser parser;
};

// A cue without a text gives a null QString, so a missing text shows up as a failed comparison
// instead of a read from an empty optional.
QString plainTextOf(const std::optional<CTAttributedString> &text)
{
    return text ? text->string() : QString();
}

} // namespace

TEST(QZCueListParser, WriteReadWriteGivesTheSameText)
{
    ShowFixture show(12);
    show.addParameters(3, {24});
    // 2.2 and 2.25 share their first decimal, so a number cut to one decimal on the way out or in
    // would merge the two cues.
    auto a = show.cue(2.2f);
    auto b = show.cue(2.25f);
    auto c = show.cue(10.5f);
    a->setChannelSubindexLevel(1, 0, 100);
    b->setChannelSubindexLevel(1, 0, 30);
    b->setChannelSubindexLevel(3, 24, 60);
    b->setUpDelay(2);
    b->setFollowon(4.5);
    b->setLink(2.2f);
    b->setWhat(CTAttributedString(QStringLiteral("Sunset")));
    // The levels run from 7 to 84 over twelve channels, enough to spill onto a second Chan line.
    // Channel 4, at 28, then moves to part 2, whose down time is given in the form with a colon.
    for (int ch = 1; ch <= 12; ++ch)
        c->setChannelSubindexLevel(ch, 0, float(ch * 7));
    c->setChannelSubindexPartString(4, 0, QStringLiteral("2"));
    c->setUpStringPart(QStringLiteral("9"), QStringLiteral("2"));
    c->setDownStringPart(QStringLiteral("1:05"), QStringLiteral("2"));

    const QString written = QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), kAllOptions);
    Reader reader(show);
    ASSERT_TRUE(reader.parser.processString(written + "ENDDATA\n")) << qPrintable(reader.parser.message());
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*reader.show.doc.cues(), kAllOptions), written);
    // Cue 2.25 keeps its own levels, apart from cue 2.2.
    const auto back = reader.show.doc.cues()->existingCueForCueNumber(2.25f);
    ASSERT_TRUE(back);
    // 30 percent is 76.5 of 255, rounded to 77, and reads back as 77 / 255, about 30.2. That error
    // of 0.2 is within the tolerance, and 30.2 rounds to 77 again, so the two texts can still
    // match.
    EXPECT_NEAR(back->levelForChannelSubindex(1, 0), 30, 0.25); // through "H4d"
    EXPECT_FLOAT_EQ(float(reader.show.doc.cues()->existingCueForCueNumber(2.2f)->levelForChannelSubindex(1, 0)), 100);
}

TEST(QZCueListParser, GroupsAndSubsRoundTrip)
{
    ShowFixture show(6);
    QZGroupList groups(&show.doc);
    QZSubList subs(&show.doc);
    auto g = groups.cueForCueNumberCreateChannelsSetup(4.125f, true, show.setup.get());
    g->setChannelSubindexLevel(2, 0, 45);
    auto s = subs.cueForCueNumberCreateChannelsSetup(3, true, show.setup.get());
    s->setChannelSubindexLevel(6, 0, 100);
    s->setUp(2);
    const QString written = QZCueAsciiWriter::asciiStringWithOptions(groups, kAllOptions)
        + QZCueAsciiWriter::asciiStringWithOptions(subs, kAllOptions);
    // 45 percent is 114.75 of 255, rounded to 115, or H73. The sub prints Down 0 because just its
    // up time was set.
    EXPECT_EQ(written.toStdString(), "\nGroup 4.125\nChan 2@H73 \n\nSub 3\nUp 2\nDown 0\nChan 6@Hff \n");

    Reader reader(show);
    ASSERT_TRUE(reader.parser.processPartialString(written));
    EXPECT_EQ(QZCueAsciiWriter::asciiStringWithOptions(*reader.groups, kAllOptions)
                  + QZCueAsciiWriter::asciiStringWithOptions(*reader.subs, kAllOptions),
              written);
    // Text that ends without ENDDATA still counts as a success in the partial form, and the last
    // message records how it ended.
    EXPECT_TRUE(reader.parser.message().endsWith("End-> complete without enddata\n"));
    // Group and Sub records go to the lists handed to the parser and leave the cue list alone.
    EXPECT_EQ(reader.show.doc.cues()->count(), 0);
}

TEST(QZCueListParser, TranslationsMoveLevelsOntoTheirTargets)
{
    ShowFixture show(20);
    auto translations = QZChannelTranslations::channelTranslations();
    // "@" separates tokens in the text, so proportions come from the show's own table.
    translations->patchAddressToItemNumberAsString(QStringLiteral("13@50"), QStringLiteral("7"));
    Reader reader(show, translations);
    // Channel 7 now has two targets: 12 from the text at full and 13 from the table at half. Its
    // FL, 100, gives 12 the whole 100 and gives 13 100 x 50 / 100 = 50, while 7 itself stays at 0.
    // Channel 2 has no entry and keeps its level.
    ASSERT_TRUE(reader.parser.processPartialString("$$patchchans 7 12\nCUE 1\nCHAN 7@FL 2@40\n"))
        << qPrintable(reader.parser.message());
    const auto cue = reader.show.doc.cues()->existingCueForCueNumber(1);
    ASSERT_TRUE(cue);
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(12, 0)), 100);
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(13, 0)), 50);
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(7, 0)), 0);
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(2, 0)), 40);

    // Highest takes precedence: a lower translated level leaves the higher one.
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("ascii_translate_htp"));
    translations->patchAddressToItemNumberAsString(QStringLiteral("14@10"), QStringLiteral("8"));
    // Channel 14 gets 80 directly, then channel 8 at FL reaches it through the table as 10 percent
    // of 100. 10 is below 80, so 80 stays.
    ASSERT_TRUE(reader.parser.processPartialString("CUE 1\nCHAN 14 80 8 FL\n"));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("ascii_translate_htp"));
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(14, 0)), 80);

    // A target whose parameter no patch can have is skipped, and nothing is made for it.
    translations->patchAddressToItemNumberAsString(QStringLiteral("15.-2"), QStringLiteral("9"));
    // The target 15.-2 is parameter -2 of channel 15, below the lowest allowed 0. The parse still
    // succeeds, and a warning names the target.
    ASSERT_TRUE(reader.parser.processPartialString("CUE 1\nCHAN 9 70\n"));
    EXPECT_TRUE(reader.parser.message().contains("Warning:  subindex outside 0-1499 (ignored) 15.-2"));
    EXPECT_EQ(reader.show.setup->subchannelForNumberSubindex(15, -2), nullptr);

    // CLEAR $$chanpatch clears them even though CLEAR is not allowed.
    ASSERT_TRUE(reader.parser.processPartialString("clear $$CHANPATCH\nCUE 1\nCHAN 7 20\n"));
    EXPECT_TRUE(translations->patchArrayForChannel(7).isEmpty());
    // With the table empty, channel 7 stands for itself again and takes the 20 directly.
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(7, 0)), 20);
}

TEST(QZCueListParser, NumbersOutsideThePatchRangeAreRefused)
{
    ShowFixture show(8);
    Reader reader(show, QZChannelTranslations::channelTranslations());
    // After its page number PATCH reads channel, address and level: 3 7000 100 fails on the
    // address, 99999 1 100 on the channel. $$patchchan reads source and target, so 9999 3 fails on
    // its source and 2 5000 on its target. These refusals are warnings, so reading goes on and the
    // result is still true.
    ASSERT_TRUE(reader.parser.processString("SET CHANNELS 8\nPATCH 1 3 7000 100 99999 1 100\n"
                                            "$$patchchan 9999 3 2 5000\nCUE 1\nCHAN 3000@50 2@60 -4@10\n"
                                            "$$sChan 5.-3@10 5.1500@20\nCUE 1e39\nCHAN 1 50\nENDDATA\n"));
    const QString m = reader.parser.message();
    EXPECT_TRUE(m.contains("line 2: Warning:  address outside 1-6144 (ignored) 7000")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 2: Warning:  channel outside 1-2048 (ignored) 99999")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 3: Warning:  channel outside 1-2048 (ignored) 9999")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 3: Warning:  channel outside 1-2048 (ignored) 5000")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 5: Warning:  channel outside 1-2048 (ignored) 3000")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 5: Warning:  channel outside 1-2048 (ignored) -4")) << qPrintable(m);
    // No parameter numbered outside 0-1499 is made in the patch.
    EXPECT_TRUE(m.contains("line 6: Warning:  subindex outside 0-1499 (ignored) 5.-3")) << qPrintable(m);
    EXPECT_TRUE(m.contains("line 6: Warning:  subindex outside 0-1499 (ignored) 5.1500")) << qPrintable(m);
    EXPECT_EQ(reader.show.setup->subchannelForNumberSubindex(5, -3), nullptr);
    // Channel 3000 must not grow the patch, unlike a channel that is beyond the current count but
    // within 2048.
    EXPECT_EQ(reader.show.setup->numberOfChannels(), 8);
    // A number too large for a cue ("inf" once written) makes no cue.
    ASSERT_EQ(reader.show.doc.cues()->count(), 1);
    // The pair 2 5000 was refused, so channel 2 has no target and its 60 stays on channel 2.
    EXPECT_FLOAT_EQ(float(reader.show.doc.cues()->existingCueForCueNumber(1)->levelForChannelSubindex(2, 0)), 60);
    // The CHAN line after the refused cue must not fall into cue 1, the last one accepted.
    EXPECT_FLOAT_EQ(float(reader.show.doc.cues()->existingCueForCueNumber(1)->levelForChannelSubindex(1, 0)), 0);
}

TEST(QZCueListParser, PatchPagesAndClearFollowTheirSwitches)
{
    ShowFixture show(4);
    // Page 1 puts channel 3 on address 12 at 80; page 2 puts channel 4 on 2.1. The same text runs
    // under two sets of switches, so the differences below come from the switches alone.
    const QString text = "PATCH 1 3 12 80\nPATCH 2 4 2.1 100\nCUE 1\nCHAN 1 50\nCLEAR cues\nENDDATA\n";
    {
        Reader reader(show);
        ASSERT_TRUE(reader.parser.processString(text)) << qPrintable(reader.parser.message());
        const auto three = reader.show.setup->subchannelForNumberSubindex(3, 0);
        ASSERT_TRUE(three);
        EXPECT_EQ(three->address(), 12);
        EXPECT_DOUBLE_EQ(three->level(), 80);
        // Page 2 goes to the alternate patch, made from the show's own.
        const auto alt = reader.parser.altChannelsSetup();
        ASSERT_TRUE(alt);
        // 2.1 is address 1 in the second block of 512, so 512 + 1 = 513.
        EXPECT_EQ(alt->subchannelForNumberSubindex(4, 0)->address(), 513);
        EXPECT_EQ(reader.show.setup->subchannelForNumberSubindex(4, 0)->address(), 4);
        // CLEAR is not allowed by default.
        EXPECT_EQ(reader.show.doc.cues()->count(), 1);
    }
    {
        Reader reader(show);
        reader.parser.setShouldAllowPatch(false);
        reader.parser.setAllowClear(true);
        ASSERT_TRUE(reader.parser.processString(text));
        // With patching off both PATCH lines have no effect: channel 3 keeps its one-to-one
        // address and no alternate setup is made. CLEAR cues, now allowed, removes cue 1 after it
        // was read.
        EXPECT_EQ(reader.show.setup->subchannelForNumberSubindex(3, 0)->address(), 3);
        EXPECT_FALSE(reader.parser.altChannelsSetup());
        EXPECT_EQ(reader.show.doc.cues()->count(), 0);
    }
}

TEST(QZCueListParser, SetChannelsIsBoundedAndCanBeRefused)
{
    ShowFixture show(4);
    {
        Reader reader(show);
        ASSERT_TRUE(reader.parser.processString("SET CHANNELS 5000\nENDDATA\n"));
        // A count above the limit is cut down to 2048 rather than refused.
        EXPECT_EQ(reader.show.setup->numberOfChannels(), 2048);
    }
    {
        Reader reader(show);
        reader.parser.setAllowSet(false);
        ASSERT_TRUE(reader.parser.processString("SET CHANNELS 50\nENDDATA\n"));
        EXPECT_EQ(reader.show.setup->numberOfChannels(), 4);
    }
}

TEST(QZCueListParser, PagesFilterRecords)
{
    ShowFixture show(4);
    // CUE takes the number first and the page second, $cue the other way round: CUE 5 2 is cue 5
    // on page 2, and $cue 2 7 is cue 7 on page 2. CUE 6 names no page.
    const QString text = "CUE 5 2\nCHAN 1 50\nCUE 6\nCHAN 1 60\nUP 3\n$cue 2 7\nCHAN 2 70\n$cue 3 8\nCHAN 2 80\nENDDATA\n";
    {
        Reader reader(show);
        // Page 2 lets in cues 5 and 7. The lines under a rejected cue go with it, so the 60 under
        // cue 6 does not overwrite the 50 of cue 5.
        reader.parser.setAcceptedPage(QStringLiteral("2"));
        ASSERT_TRUE(reader.parser.processString(text));
        const auto &cues = *reader.show.doc.cues();
        ASSERT_EQ(cues.count(), 2);
        EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(5)->levelForChannelSubindex(1, 0)), 50);
        EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(7)->levelForChannelSubindex(2, 0)), 70);
    }
    {
        Reader reader(show);
        // The star accepts pages 2 and 3 as well as the cue without a page.
        reader.parser.setAcceptedPage(QStringLiteral("*"));
        ASSERT_TRUE(reader.parser.processString(text));
        EXPECT_EQ(reader.show.doc.cues()->count(), 4);
    }
}

TEST(QZCueListParser, ExistingCuesStartFromZeroUnlessClearingIsOff)
{
    ShowFixture show(4);
    Reader reader(show);
    ASSERT_TRUE(reader.parser.processPartialString("CUE 1\nCHAN 1 10 2 20\n"));
    auto cue = reader.show.doc.cues()->existingCueForCueNumber(1);
    cue->setChannelSubindexMark(2, 0, true);
    // Reading cue 1 again zeroes the levels it had, so channel 2 drops from 20 to 0, but the mark
    // on channel 2 is kept.
    ASSERT_TRUE(reader.parser.processPartialString("CUE 1\nCHAN 1 30\n"));
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(2, 0)), 0);
    EXPECT_TRUE(cue->markForChannelSubindex(2, 0));
    // With clearing off the new record merges: channel 1 keeps its 30 beside the new 40 on channel
    // 2.
    reader.parser.setClearExisting(false);
    ASSERT_TRUE(reader.parser.processPartialString("CUE 1\nCHAN 2 40\n"));
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(1, 0)), 30);
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(2, 0)), 40);
}

TEST(QZCueListParser, FineSubindicesAreDroppedAndLateParametersKeepEveryLevel)
{
    ShowFixture show(3);
    Reader reader(show);
    QString text;
    for (int n = 1; n <= 30; ++n)
        text += QString("CUE %1\nCHAN 1 %1\n").arg(n);
    // Parameter 2.24 arrives when thirty cues already exist, and 3.16 later still, in a cue read
    // long before. Cues read earlier have to be laid out again for the grown patch without mixing
    // up their levels. 2.502 leaves no level entry, although 502 is within 0-1499.
    text += "CUE 31\nCHAN 3 77\n$$sChan 2.24@55 2.502@9\nCUE 2\n$$sChan 3.16@12\nCUE 32\nCHAN 6 66\nENDDATA\n";
    ASSERT_TRUE(reader.parser.processString(text)) << qPrintable(reader.parser.message());
    const auto &cues = *reader.show.doc.cues();
    EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(31)->levelForChannelSubindex(2, 24)), 55);
    EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(31)->levelForChannelSubindex(3, 0)), 77);
    EXPECT_EQ(cues.existingCueForCueNumber(31)->qLevelForChannelSubindex(2, 502), nullptr);
    EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(2)->levelForChannelSubindex(3, 16)), 12);
    // Every cue is laid out for the grown patch at the end.
    EXPECT_NE(cues.existingCueForCueNumber(1)->qLevelForChannelSubindex(2, 24), nullptr);
    EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(17)->levelForChannelSubindex(1, 0)), 17);
    // A channel beyond the patch grows it, and the level lands.
    EXPECT_EQ(reader.show.setup->numberOfChannels(), 6);
    EXPECT_FLOAT_EQ(float(cues.existingCueForCueNumber(32)->levelForChannelSubindex(6, 0)), 66);
    EXPECT_EQ(cues.existingCueForCueNumber(1)->numberOfChannels(), 6);
}

TEST(QZCueListParser, WhatWithoutTextStopsTheParse)
{
    ShowFixture show(2);
    Reader reader(show);
    EXPECT_FALSE(reader.parser.processPartialString("CUE 1\n$$what Big finish\n$$what\nCHAN 1 50\n"));
    const auto cue = reader.show.doc.cues()->existingCueForCueNumber(1);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->what()->string(), "Big finish");
    EXPECT_FLOAT_EQ(float(cue->levelForChannelSubindex(1, 0)), 0);
    EXPECT_TRUE(reader.parser.message().endsWith("line 3: End-> ascii not valid\n"));
}

TEST(QZCueListParser, ImportsAConsoleFile)
{
    ShowFixture show(4);
    Reader reader(show);
    reader.parser.setAllowClear(true);
    QFile file(QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/usitt_1991.asc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // parseData takes the raw bytes of the file, where the other tests hand over a string.
    ASSERT_TRUE(reader.parser.parseData(file.readAll())) << qPrintable(reader.parser.message());
    EXPECT_EQ(reader.show.setup->numberOfChannels(), 24);

    const auto &cues = *reader.show.doc.cues();
    ASSERT_EQ(cues.count(), 2);
    const auto one = cues.existingCueForCueNumber(1);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(1, 0)), 100);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(2, 0)), 50);
    EXPECT_NEAR(one->levelForChannelSubindex(3, 0), 50.2, 0.01); // H80
    EXPECT_EQ(one->upDelayString(), "");
    EXPECT_EQ(one->downDelayString(), "2");
    EXPECT_EQ(plainTextOf(one->what()), "Opening look");

    const auto two = cues.existingCueForCueNumber(2.5f);
    EXPECT_EQ(two->upString(), "10");
    ASSERT_EQ(two->numberOfParts(), 1);
    // Index 1 means the first part after the cue's own, the one a text calls Part 2. upString
    // without an index gives the cue's own time, 10 here against 3 for the part.
    EXPECT_EQ(two->upStringForPart(1), "3");
    EXPECT_EQ(two->upDelayStringForPart(1), "1");
    EXPECT_EQ(two->partForChannelSubindex(4, 0), 1);
    EXPECT_FLOAT_EQ(float(two->levelForChannelSubindex(4, 0)), 25);
    EXPECT_EQ(two->followon(), 90);
    EXPECT_EQ(two->link(), 1);

    ASSERT_EQ(reader.groups->count(), 1);
    EXPECT_FLOAT_EQ(float(reader.groups->cueAtIndex(0)->levelForChannelSubindex(2, 0)), 40);
    ASSERT_EQ(reader.subs->count(), 1);
    EXPECT_FLOAT_EQ(float(reader.subs->cueAtIndex(0)->levelForChannelSubindex(7, 0)), 100);
    EXPECT_EQ(reader.subs->cueAtIndex(0)->downString(), "4");
}

namespace {

std::shared_ptr<QZCue> readCue(Reader &reader, float number)
{
    return reader.show.doc.cues()->existingCueForCueNumber(number);
}

} // namespace

// Files from other consoles: their own records, keyword case, line ends, level forms.
TEST(QZCueListParser, OtherMakersRecordsAreSkippedWholeUpToTheNextKnownKeyword)
{
    ShowFixture show(20);
    Reader reader(show);
    // $SEQUENCE, $IntensPalette and $Effect are not known to the parser, but the lines under them
    // use known words such as Text, Chan and Part. They have to be skipped until GROUP or CUE
    // opens a known record; otherwise channel 2 at 100 would land in cue 1 and channel 4 at 77 in
    // group 3.
    const QString text = QStringLiteral(
        "Ident 3:0\r\nmanufacturer Other\r\n"
        "cue 1\r\nText Opening\r\nchan 1@50\r\n"
        "$SEQUENCE 2\r\nText Chaser text\r\nChan 2@100\r\nUp 9\r\n$$Step 1\r\n"
        "GROUP 3\r\nTEXT Front\r\nCHAN 3@FL\r\n"
        "$IntensPalette 1\r\nText Palette\r\nChan 4@77\r\n"
        "$Effect 2\r\n\tDown 7\r\nPart 2\r\n"
        "CUE 2.25\r\nCHAN\t5@00 6@H80\r\n"
        "ENDDATA\r\n");
    ASSERT_TRUE(reader.parser.processString(text)) << qPrintable(reader.parser.message());
    const auto one = readCue(reader, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(plainTextOf(one->what()), "Opening");
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(2, 0)), 0);
    EXPECT_NE(one->upString(), "9");
    ASSERT_EQ(reader.groups->count(), 1);
    const auto group = reader.groups->cueAtIndex(0);
    EXPECT_EQ(plainTextOf(group->what()), "Front");
    EXPECT_FLOAT_EQ(float(group->levelForChannelSubindex(3, 0)), 100);
    EXPECT_FLOAT_EQ(float(group->levelForChannelSubindex(4, 0)), 0);
    const auto two = readCue(reader, 2.25f);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->numberOfParts(), 0);
    // 5@00 is a plain zero, and H80 is 128 / 255, about 50.2 percent.
    EXPECT_FLOAT_EQ(float(two->levelForChannelSubindex(5, 0)), 0);
    EXPECT_NEAR(two->levelForChannelSubindex(6, 0), 50.2, 0.01);
    EXPECT_FALSE(reader.parser.message().contains(QLatin1String("Warning")))
        << qPrintable(reader.parser.message());
}

TEST(QZCueListParser, ClearPatchAfterRecordsKeepsTheirLevels)
{
    ShowFixture show(4);
    Reader reader(show);
    reader.parser.setAllowClear(true);
    // Channels 10 and 11 lie beyond the four the show starts with, and the second CLEAR PATCH
    // comes when cue 1 and group 1 already hold levels for them. Those levels must outlive the
    // patch they were read against.
    ASSERT_TRUE(reader.parser.processString(QStringLiteral(
        "CLEAR PATCH\nCUE 1\nCHAN 10@60 11@70\nGROUP 1\nCHAN 11@40\nCLEAR PATCH\nPATCH 1 10 5 100\nENDDATA\n")));
    const auto one = readCue(reader, 1);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(10, 0)), 60);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(11, 0)), 70);
    EXPECT_FLOAT_EQ(float(reader.groups->cueAtIndex(0)->levelForChannelSubindex(11, 0)), 40);
    const auto ten = reader.show.setup->subchannelForNumberSubindex(10, 0);
    const auto eleven = reader.show.setup->subchannelForNumberSubindex(11, 0);
    ASSERT_TRUE(ten && eleven);
    EXPECT_EQ(ten->address(), 5);
    // Channel 11 still exists but has address 0, meaning unpatched, while channel 10 got address 5
    // from the last PATCH line.
    EXPECT_EQ(eleven->address(), 0);
}

TEST(QZCueListParser, OneFadeDirectionImpliesTheOther)
{
    ShowFixture show(4);
    Reader reader(show);
    ASSERT_TRUE(reader.parser.processString(QStringLiteral(
        "CUE 1\nUP 3\nCUE 2\nDOWN 4 1\nCUE 3\nPART 1\nUP 2\nDOWN 6\nPART 2\nUP 7\nCHAN 1@50\nSUB 1\nUP 8\nENDDATA\n")));
    // Cue 1 gives UP 3 alone, so its down time follows. Cue 2 runs the other way and takes the
    // delay along: DOWN 4 1 gives an up time of 4 with delay 1.
    EXPECT_EQ(readCue(reader, 1)->downString(), "3");
    EXPECT_EQ(readCue(reader, 2)->upString(), "4");
    EXPECT_EQ(readCue(reader, 2)->upDelayString(), "1");
    const auto three = readCue(reader, 3);
    // A record giving both times keeps them apart, 2 and 6. Part 2 gives UP 7 alone, and its down
    // time becomes 7, not the 6 of the cue's own part.
    EXPECT_EQ(three->upString(), "2");
    EXPECT_EQ(three->downString(), "6");
    EXPECT_EQ(three->upStringForPart(1), "7");
    EXPECT_EQ(three->downStringForPart(1), "7");
    EXPECT_EQ(reader.subs->cueAtIndex(0)->downString(), "8");
}

TEST(QZCueListParser, TextsKeepTheirPunctuationAndLetters)
{
    // Some of these texts hold characters such as @ and < that separate tokens in other lines, so
    // the rest of a Text line has to be taken as it stands. The second case loses its trailing
    // blanks; the last has letters beyond ASCII, decoded explicitly from UTF-8.
    const std::pair<QString, QString> cases[] = {
        {"Text 12/1/1 Choral entrance", "12/1/1 Choral entrance"},
        {"TEXT Blue/Amber wash   ", "Blue/Amber wash"},
        {"text\tScene 1, 2", "Scene 1, 2"},
        {"Text Cue @ half; <fast> = go", "Cue @ half; <fast> = go"},
        {QString::fromUtf8("Text Entrée — Müller"), QString::fromUtf8("Entrée — Müller")},
    };
    for (const auto &[line, expected] : cases) {
        ShowFixture show(2);
        Reader reader(show);
        ASSERT_TRUE(reader.parser.processString("CUE 1\n" + line + "\nENDDATA\n"));
        EXPECT_EQ(plainTextOf(readCue(reader, 1)->what()), expected) << qPrintable(line);
        EXPECT_FALSE(reader.parser.message().contains(QLatin1String("Invalid"))) << qPrintable(line);
        // Written back as read.
        const QString written = QZCueAsciiWriter::asciiStringWithOptions(*reader.show.doc.cues(), kAllOptions);
        // The keyword comes back as Text whatever its case was in the source line.
        EXPECT_TRUE(written.contains("Text " + expected + "\n")) << qPrintable(written);
    }
}

TEST(QZCueListParser, SetPatchDefaultPatchesOneToOneAndOtherMakersSettingsAreQuiet)
{
    ShowFixture show(4);
    Reader reader(show);
    // The one-to-one patch made by Reader is removed first, so address 6 below has to come from
    // Set Patch Default, which must cover the six channels set on the line before it.
    reader.show.setup->clearPatch();
    ASSERT_TRUE(reader.parser.processString(
        QStringLiteral("SET CHANNELS 6\nSet Patch Default\nSet $ShowName My show\nSET $Other 1\nENDDATA\n")));
    const auto six = reader.show.setup->subchannelForNumberSubindex(6, 0);
    ASSERT_TRUE(six);
    EXPECT_EQ(six->address(), 6);
    EXPECT_FALSE(reader.parser.message().contains(QLatin1String("Warning"))) << qPrintable(reader.parser.message());
}

TEST(QZCueListParser, UnpatchedAddressesInAPatchLineAreQuiet)
{
    ShowFixture show(4);
    Reader reader(show);
    // In 0<1@100 the channel is 0, the address 1 and the level 100. Channel 0 stands for no
    // channel, so the entry passes without the range warning, and the pair 2<2 between two such
    // entries is still read.
    ASSERT_TRUE(reader.parser.processString(QStringLiteral("Patch 1 0<1@100 2<2@100 0<3@100\nENDDATA\n")));
    EXPECT_FALSE(reader.parser.message().contains(QLatin1String("outside"))) << qPrintable(reader.parser.message());
    EXPECT_EQ(reader.show.setup->subchannelForNumberSubindex(2, 0)->address(), 2);
}

TEST(QZCueListParser, LevelsOutsideTheMergeRangeAreCounted)
{
    ShowFixture show(10);
    Reader reader(show);
    // Of the four channels in the text, 3 alone lies within 2 to 5. The levels for 1, 6 and 7 are
    // dropped and counted, which gives 3, although the patch has ten channels.
    reader.parser.setLimitChannelRange(true);
    reader.parser.setLowChannel(2);
    reader.parser.setHighChannel(5);
    ASSERT_TRUE(reader.parser.processString(QStringLiteral("CUE 1\nCHAN 1@10 3@30 6@60 7@70\nENDDATA\n")));
    const auto one = readCue(reader, 1);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(3, 0)), 30);
    EXPECT_FLOAT_EQ(float(one->levelForChannelSubindex(6, 0)), 0);
    EXPECT_EQ(reader.parser.droppedLevels(), 3);
    EXPECT_TRUE(reader.parser.message().contains(QLatin1String("3 levels of channels outside")));
}

// A pair patching an address the text has not used yet takes it from every
// channel holding it at that moment, also from channels the text's own
// "Set Patch Default" or "Set Channels" patched or remade after earlier pairs.
TEST(QZCueListParser, APairTakesItsAddressFromWhoeverHoldsItWhenItIsRead)
{
    const struct
    {
        const char *text;
        // An empty list stands for an unpatched channel, since the loop below leaves out address
        // 0.
        QList<QList<qint64>> addresses; // of channels 1 to 6
    } cases[] = {
        {"PATCH 1 1 3 100 2 3 100 4 3 100\n", {{3}, {3}, {}, {3}, {5}, {6}}},
        {"CLEAR PATCH\nPATCH 1 1 1 100\nSET PATCH DEFAULT\nPATCH 1 2 6 100\n", {{1}, {6}, {3}, {4}, {5}, {}}},
        {"PATCH 1 1 9 100\nSET CHANNELS 6\nPATCH 1 2 4 100\n", {{9}, {4}, {3}, {}, {5}, {6}}},
        {"PATCH 1 1 5 100\nCLEAR PATCH\nPATCH 1 2 5 100 3 1 100\n", {{}, {5}, {1}, {}, {}, {}}},
    };
    // The show starts one to one. In the first case 1 3 takes address 3 from channel 3, but 2 3
    // and 4 3 then share it, as the text has already used it. In the second, the default patch
    // gives channel 6 its address back, and 2 6 takes it. In the third, channel 1 keeps 9 through
    // SET CHANNELS and 2 4 empties channel 4. In the fourth, CLEAR PATCH frees address 5 before
    // channel 2 gets it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ShowFixture show(8);
        Reader reader(show);
        reader.parser.setAllowClear(true);
        reader.parser.setHighestChannel(8);
        ASSERT_TRUE(reader.parser.processString(QString::fromLatin1(c.text) + "ENDDATA\n"));
        for (qint64 channel = 1; channel <= 6; ++channel) {
            QList<qint64> addresses;
            // Addresses are gathered from the channel's parts and their subchannels, so a leftover
            // second address would fail the comparison too.
            for (const auto &part : reader.show.setup->channelTemplateForNumber(channel)->parts())
                for (const auto &subchannel : part->subchannels())
                    if (subchannel->address() > 0)
                        addresses << subchannel->address();
            EXPECT_EQ(addresses, c.addresses[channel - 1]) << channel;
        }
    }
}
