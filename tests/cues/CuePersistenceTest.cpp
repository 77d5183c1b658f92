/*
 * Checks what cues, groups and subs keep when they are written to XML or a keyed archive and read
 * back. The main method is to write, read and write again, then compare the two texts, with single
 * values checked where equal text would not show which one is meant. Other tests feed hand-written
 * XML to the readers, or merge one list into another under preferences. Preferences, the count of
 * open documents and the log are shared by the whole test program, so each test that changes them
 * puts them back or ends them.
 */
#include "common/TestPreferences.h"
#include "common/XMLChildNames.h"
#include "CueFixture.h"

#include "app/TessalineAppDelegate.h"
#include "cues/QZCueActions.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelTranslations.h"
#include "platform/CTUserDefaults.h"
#include "platform/KeyedArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

CTXMLObject::Ptr parse(const QString &text)
{
    // Takes both whole documents and bare elements: the prolog is put in front only when the text
    // does not bring its own.
    auto root = CTXMLObject::rootWithString(text.startsWith(QLatin1String("<?xml"))
                                                ? text
                                                : QString(CTXMLObject::XMLProlog) + u'\n' + text);
    // EXPECT, because gtest's ASSERT macros need a function returning void; the message shows the
    // text that did not parse.
    EXPECT_TRUE(root) << qPrintable(text);
    return root;
}

// Everything a cue can hold that the show file keeps.
void fillRichShow(ShowFixture &show)
{
    // Channel 3 gets its extra parameters before any cue exists; the level at subindex 2 below
    // belongs to one of them.
    show.addParameters(3, {2, 5});
    auto one = show.cue(1);
    one->setChannelSubindexLevel(1, 0, 100);
    one->setChannelSubindexLevel(3, 2, 40);
    // Channel 2 gets a mark but no level, so marks have to be kept independently of levels.
    one->setChannelSubindexMark(2, 0, true);
    one->setUp(3.5);
    one->setDownDelay(1);
    one->setFollowon(2);
    one->setLink(7);
    // The ampersand and angle brackets would break the XML if they were written unescaped.
    one->setWhat(CTAttributedString(QStringLiteral("Sunrise & <dawn>")));
    one->setWhatToTextColor();
    one->setActionsWithString(QStringLiteral("cuestart:5;EFXstart:Chase"));
    one->setBlock(true);
    one->setOnly(true);
    one->addPreset(QStringLiteral("4@50"));
    one->addPreset(QStringLiteral("2"));
    // The part comes first: the up time of 8 and channel 5 are then assigned to it by its number.
    one->addNewPartWithIDName(1);
    one->setUpPart(8, 1);
    one->setChannelSubindexLevel(5, 0, 60);
    one->setChannelSubindexPart(5, 0, 1);
    // 2.25 is exact as a float, and its second decimal shows whether numbers are cut to tenths on
    // the way.
    auto quarter = show.cue(2.25f);
    // Levels are stored as DMX values (20% is 51).
    quarter->setChannelSubindexLevel(10, 0, 20);
    quarter->setHasPageBreak(true);
    quarter->setActionsOnly(true);

    auto groups = show.doc.groups();
    auto group = groups->cueForCueNumberCreateChannelsSetup(3, true, show.setup.get());
    group->setChannelSubindexLevel(4, 0, 70);
    group->setChannelSubindexMark(4, 0, true);

    auto subs = show.doc.subs();
    // The list hands out the general cue type; the cast reaches the settings that only subs have.
    auto sub = std::dynamic_pointer_cast<QZSub>(subs->cueForCueNumberCreateChannelsSetup(2, true, show.setup.get()));
    sub->setChannelSubindexLevel(6, 0, 90);
    sub->setIndependent(true);
    sub->setNonIntensitySetsLive(true);
    sub->setMasterLevel(50);
    sub->setEffectString(QStringLiteral("Chase"));
}

} // namespace

TEST(CuePersistence, NewCueWritesOnlyItsAlwaysWrittenChildren)
{
    ShowFixture show;
    auto cue = show.cue(5);
    const auto element = cue->xmlObject();
    EXPECT_EQ(element->ident(), QStringLiteral("cue"));
    // Times left at their defaults, links, marks and flags add no element of their own; an exact
    // comparison catches a child that starts being written for every cue.
    EXPECT_EQ(childNames(*element), (QStringList{"number", "ascii", "what", "when"}));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("number")), QStringLiteral("5"));
    // The text is stored as RTF even when it is empty.
    EXPECT_TRUE(element->dataOfOneChildWithIdent(QStringLiteral("what")).startsWith(QStringLiteral("{\\rtf")));
}

TEST(CuePersistence, ShowListsReadBackExactly)
{
    ShowFixture show;
    fillRichShow(show);
    TestPreferences prefs;
    // The sub's master level of 50 is part of the compared text, so reading has to bring it back;
    // see SubMasterLevelsComeBackOnlyForTheFirstShow.
    prefs.setBool("restore_live_output", true);
    const QString cues = show.doc.cues()->xmlObject()->xmlString();
    const QString groups = show.doc.groups()->xmlObject()->xmlString();
    const QString subs = show.doc.subs()->xmlObject()->xmlString();

    ShowFixture other;
    // The reading show needs the same parameters on channel 3 as the one that wrote cue 1's level
    // at subindex 2.
    other.addParameters(3, {2, 5});
    auto readCues = QZCueList::cueListWithXMLObjectChannelsOwner(*parse(cues), nullptr, &other.doc);
    auto readGroups = QZGroupList::cueListWithXMLObjectChannelsOwner(*parse(groups), nullptr, &other.doc);
    auto readSubs = QZSubList::cueListWithXMLObjectChannelsOwner(*parse(subs), nullptr, &other.doc);
    // Equal text after a second write means that nothing written was lost or altered by reading. A
    // value that is never written would go unnoticed here, hence the single checks below.
    EXPECT_EQ(readCues->xmlObject()->xmlString(), cues);
    EXPECT_EQ(readGroups->xmlObject()->xmlString(), groups);
    EXPECT_EQ(readSubs->xmlObject()->xmlString(), subs);

    // Cue 2.25 is its own cue, not 2.2.
    ASSERT_EQ(readCues->count(), 2);
    auto quarter = readCues->existingCueForCueNumber(2.25f);
    ASSERT_TRUE(quarter);
    EXPECT_FLOAT_EQ(quarter->number(), 2.25f);
    EXPECT_FLOAT_EQ(quarter->levelForChannelSubindex(10, 0), 20);
    EXPECT_TRUE(quarter->actionsOnly());
    auto one = readCues->existingCueForCueNumber(1);
    EXPECT_EQ(one->what()->string(), QStringLiteral("Sunrise & <dawn>"));
    EXPECT_EQ(one->presets(), (QStringList{"4@50", "2"}));
    EXPECT_EQ(one->actionsStringRepresentation(), QStringLiteral("cuestart:5;EFXstart:Chase"));
    EXPECT_FLOAT_EQ(one->levelForChannelSubindex(3, 2), 40);
    EXPECT_TRUE(one->markForChannelSubindex(2, 0));
    EXPECT_EQ(one->partForChannelSubindex(5, 0), 1);
    // The time comes back as the shortest text, "8", not "8.0".
    EXPECT_EQ(one->upStringForPart(1), QStringLiteral("8"));
}

TEST(CuePersistence, GroupAndSubElements)
{
    ShowFixture show;
    auto groups = show.doc.groups();
    // A show without groups leaves the list out of the file; after one sub is made, the sub list
    // below does ask to be saved.
    EXPECT_FALSE(groups->shouldSaveXML());
    EXPECT_TRUE(childNames(*groups->xmlObject()).isEmpty());

    auto subs = show.doc.subs();
    auto sub = std::dynamic_pointer_cast<QZSub>(subs->cueForCueNumberCreateChannelsSetup(4, true, show.setup.get()));
    sub->setIndependent(true);
    sub->setMasterLevel(50);
    const auto element = sub->xmlObject();
    EXPECT_EQ(element->ident(), QStringLiteral("sub"));
    // "nimode" is written although the test never sets it, while "independent" follows from the
    // call above.
    EXPECT_EQ(childNames(*element), (QStringList{"number", "ascii", "what", "nimode", "independent", "level"}));
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("level")), QStringLiteral("50.000000"));
    EXPECT_TRUE(subs->shouldSaveXML());

    // A sub list's default times are 0 and are written; the delay is not read back.
    const auto list = subs->xmlObject();
    // Only the first three names are compared, because the sub's own element comes after the
    // defaults.
    EXPECT_EQ(childNames(*list).mid(0, 3), (QStringList{"default_up", "default_down", "default_delay"}));
    EXPECT_EQ(list->dataOfOneChildWithIdent(QStringLiteral("default_up")), QStringLiteral("0"));
    // The written element is edited in place before reading, so 2.5 can only come from the file,
    // and the 9 put in the delay must have no effect.
    list->oneChildWithIdent(QStringLiteral("default_up"))->setData(QStringLiteral("2.5"));
    list->oneChildWithIdent(QStringLiteral("default_delay"))->setData(QStringLiteral("9"));
    auto read = QZSubList::cueListWithXMLObjectChannelsOwner(*list, nullptr, &show.doc);
    EXPECT_FLOAT_EQ(read->defaultUpTime(), 2.5f);
    EXPECT_FLOAT_EQ(read->defaultDelayTime(), 0);
}

TEST(CuePersistence, SubMasterLevelsComeBackOnlyForTheFirstShow)
{
    ShowFixture show;
    const QString text = QStringLiteral("<subs><sub><number>1</number><inhibitive>y</inhibitive>"
                                        "<level>30</level></sub><sub><number>2</number><level>40</level></sub></subs>");
    TestPreferences prefs;
    prefs.setBool("restore_live_output", true);

    // The count belongs to the whole program. A document left open by an earlier test would make
    // the first read below behave like a later one, so the test stops here instead.
    ASSERT_EQ(TessalineAppDelegate::numberOfOpenDocuments(), 0);
    auto first = QZSubList::cueListWithXMLObjectChannelsOwner(*parse(text), nullptr, &show.doc);
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<QZSub>(first->existingCueForCueNumber(1))->masterLevel(), 30);
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<QZSub>(first->existingCueForCueNumber(2))->masterLevel(), 40);

    // Counts one document as open just for the second read; the close right after it returns the
    // count to 0 for the tests that follow.
    TessalineAppDelegate::documentDidOpen();
    auto later = QZSubList::cueListWithXMLObjectChannelsOwner(*parse(text), nullptr, &show.doc);
    TessalineAppDelegate::documentDidClose();
    // Without restoring, the stored 30 and 40 are ignored and the kind of sub decides: the
    // inhibitive one starts at 100, the other at 0.
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<QZSub>(later->existingCueForCueNumber(1))->masterLevel(), 100);
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<QZSub>(later->existingCueForCueNumber(2))->masterLevel(), 0);
}

TEST(CuePersistence, PresetReferencesAreCheckedOnRead)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("tessaline.log"));
    // The log has to be open before the list is read, since the warnings are written during
    // reading.
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QString());
    ShowFixture show;
    // Six references go in and three stay. "3" and "3@50" name the same group, and the later one
    // with its level wins; "0" and "x" are refused; "5.0" is shortened to "5". The second cue is
    // dropped for its negative number, so one cue remains.
    auto list = QZCueList::cueListWithXMLObjectChannelsOwner(
        *parse(QStringLiteral("<cues><cue><number>1</number><presets><g>3</g><g>3@50</g><g>0</g><g>x</g>"
                              "<g>5.0</g><g>5.5@40</g></presets></cue><cue><number>-2</number><block>y</block>"
                              "</cue></cues>")),
        nullptr, &show.doc);
    // Closed before the file is opened below, so that the test reads a finished log.
    CTLog::endSharedCTLog();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->cueAtIndex(0)->presets(), (QStringList{"3@50", "5", "5.5@40"}));
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_EQ(log.count(QStringLiteral("Warning: duplicate preset group in cue 1.")), 1);
    // Two warnings, one for "0" and one for "x": text that is not a number is reported as 0.00 as
    // well.
    EXPECT_EQ(log.count(QStringLiteral("Warning: invalid group 0.00 in cue 1 ignored.")), 2);
}

TEST(CuePersistence, MarksAllAndMergingLimits)
{
    ShowFixture show;
    auto cue = show.cue(1);
    cue->markAll(true);
    const auto element = cue->xmlObject();
    // With each of the ten channels marked, the element holds the word "all" in place of a list of
    // numbers.
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("marked")), QStringLiteral("all"));

    // A limited merge keeps the levels outside the range; marks are narrowed.
    auto target = show.cue(3);
    for (qint64 n = 1; n <= 10; ++n)
        target->setChannelSubindexLevel(n, 0, 10);
    // Made outside the show's cue list and given number 3, so that the merge meets the existing
    // cue 3 instead of adding another.
    auto source = QZCue::cueWithDocumentChannelsSetupUptimeDowntime(&show.doc, show.setup.get(), 5, 5);
    source->setNumber(3);
    for (qint64 n = 1; n <= 10; ++n)
        source->setChannelSubindexLevel(n, 0, 80);
    source->setMarkedChannelsWithString(QStringLiteral("2,5,9"));
    auto list = CTXMLObject::objectWithIdent(QStringLiteral("cues"));
    list->adoptChild(source->xmlObject());

    {
        // The block limits the preferences to this merge; they are gone again before the plain
        // read further down.
        TestPreferences prefs;
        prefs.setBool("merge_limit_channel_range", true);
        prefs.setInteger("merge_limit_channel_low", 4);
        prefs.setInteger("merge_limit_channel_high", 6);
        show.doc.cues()->addCuesFromXMLObjectMerging(*list, true);
    }
    EXPECT_FLOAT_EQ(target->levelForChannelSubindex(1, 0), 10);
    // With the range 4 to 6, channel 5 takes the new 80 while 1 and 9 keep their 10. Of the marks
    // on 2, 5 and 9 only the one on 5 arrives. The values are read through the pointer taken
    // before the merge, so the existing cue must be changed in place, not replaced.
    EXPECT_FLOAT_EQ(target->levelForChannelSubindex(5, 0), 80);
    EXPECT_FLOAT_EQ(target->levelForChannelSubindex(9, 0), 10);
    EXPECT_FALSE(target->markForChannelSubindex(2, 0));
    EXPECT_TRUE(target->markForChannelSubindex(5, 0));
    EXPECT_FALSE(target->markForChannelSubindex(9, 0));

    // A plain read takes the whole entry.
    show.doc.cues()->addCuesFromXMLObjectMerging(*list, false);
    // The same list read with false ignores ranges: channel 1 now gets 80 and the mark on 9
    // arrives.
    EXPECT_FLOAT_EQ(target->levelForChannelSubindex(1, 0), 80);
    EXPECT_TRUE(target->markForChannelSubindex(9, 0));
}

TEST(CuePersistence, MergingTranslatesLevelsAndMarks)
{
    // Another show's cue 4 with channel 7 at 60 (marked) and channel 2 at 20 (levels that are whole DMX values).
    ShowFixture other;
    auto source = other.cue(4);
    // 60% is 153 of 255 and 20% is 51, so storing them as DMX values does not shift the levels
    // compared below.
    source->setChannelSubindexLevel(7, 0, 60);
    source->setChannelSubindexLevel(2, 0, 20);
    source->setMarkedChannelsWithString(QStringLiteral("7"));
    const auto list = other.doc.cues()->xmlObject();

    // This show moves channel 7 onto 9.
    ShowFixture show;
    // The target comes first and the source second: what is stored for channel 7 goes to 9.
    show.doc.channelTranslations()->patchAddressToItemNumberAsString(QStringLiteral("9"), QStringLiteral("7"));
    {
        TestPreferences prefs;
        prefs.setBool("translate_on_import", true);
        show.doc.cues()->addCuesFromXMLObjectMerging(*list, true);
    }
    const auto merged = show.doc.cues()->existingCueForCueNumber(4);
    ASSERT_TRUE(merged);
    EXPECT_FLOAT_EQ(merged->levelForChannelSubindex(9, 0), 60);
    // The level is moved, not copied, so 7 is left at 0. Channel 2 has no translation and keeps
    // its number.
    EXPECT_FLOAT_EQ(merged->levelForChannelSubindex(7, 0), 0);
    EXPECT_FLOAT_EQ(merged->levelForChannelSubindex(2, 0), 20);
    EXPECT_EQ(merged->markedChannelString(), QStringLiteral("9"));

    // Without the preference the channels stay as they were.
    ShowFixture plain;
    // The same translation is set up here, so only the preference differs from the merge above.
    plain.doc.channelTranslations()->patchAddressToItemNumberAsString(QStringLiteral("9"), QStringLiteral("7"));
    plain.doc.cues()->addCuesFromXMLObjectMerging(*list, true);
    const auto kept = plain.doc.cues()->existingCueForCueNumber(4);
    EXPECT_FLOAT_EQ(kept->levelForChannelSubindex(7, 0), 60);
    EXPECT_FLOAT_EQ(kept->levelForChannelSubindex(9, 0), 0);
}

TEST(CuePersistence, KeyedArchiveRoundTrip)
{
    ShowFixture show;
    fillRichShow(show);
    auto cue = show.doc.cues()->existingCueForCueNumber(1);
    // The flag and the current part are set to values other than a new cue's, so the checks below
    // can tell that the archive does not carry them.
    cue->setActionsOnly(true);
    cue->setCurrentPart(1);
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(*cue);
    auto decoded = KeyedUnarchiver::unarchivedObjectOfClassFromData<QZCue>(data);
    ASSERT_TRUE(decoded);
    // The decoded cue is given the show's document before its values and its XML are compared with
    // the original's.
    decoded->setDocument(&show.doc);
    EXPECT_EQ(decoded->number(), cue->number());
    EXPECT_EQ(decoded->cuetime().up(), cue->cuetime().up());
    EXPECT_EQ(decoded->downDelay(), cue->downDelay());
    EXPECT_EQ(decoded->followon(), cue->followon());
    EXPECT_EQ(decoded->link(), cue->link());
    EXPECT_EQ(decoded->what(), cue->what());
    EXPECT_EQ(decoded->when(), cue->when());
    EXPECT_EQ(decoded->actionsStringRepresentation(), cue->actionsStringRepresentation());
    EXPECT_EQ(decoded->block(), true);
    EXPECT_EQ(decoded->only(), true);
    EXPECT_EQ(decoded->presets(), cue->presets());
    EXPECT_EQ(decoded->numberOfParts(), cue->numberOfParts());
    EXPECT_EQ(decoded->upStringForPart(2), cue->upStringForPart(2));
    EXPECT_FALSE(decoded->actionsOnly());
    EXPECT_EQ(decoded->currentPartIndex(), 0);
    // Levels, marks and parts: everything the show file keeps but the flag.
    cue->setActionsOnly(false);
    EXPECT_EQ(decoded->xmlObject()->xmlString(), cue->xmlObject()->xmlString());

    // An archive without parts decodes to a cue with none.
    auto plain = show.doc.cues()->existingCueForCueNumber(2.25f);
    auto decodedPlain =
        KeyedUnarchiver::unarchivedObjectOfClassFromData<QZCue>(KeyedArchiver::archivedDataWithRootObject(*plain));
    ASSERT_TRUE(decodedPlain);
    EXPECT_EQ(decodedPlain->numberOfParts(), 0);
    // This cue was never given actions, yet the decoded one must still have an actions object
    // rather than null.
    EXPECT_TRUE(decodedPlain->actions());
}
