// The temporary copy takes again the text of every cue that holds what it
// held at the last copy, and makes the others anew: whatever changes, in a
// cue, in the list or in the rest of the show, the next copy holds the show
// byte for byte as its file would.
#include "TemporaryCopyFixture.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZSub.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "document/QZShowSnapshot.h"
#include "foundation/CTXMLObject.h"
#include "foundation/CTXMLTextWriter.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

std::string firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    return "first difference at " + std::to_string(at) + ":\n" + a.mid(from, 120).toStdString() + "\n--- against ---\n"
           + b.mid(from, 120).toStdString();
}

// A saved show of eight cues on twelve channels, tracking on: channel 3 a
// device with a parameter at subindex 2, a group, a sub, a named part in cue
// 4, actions naming an effect in cue 5, notes; its first temporary copy made.
class TemporaryCopyTest : public TemporaryCopyFixture
{
protected:
    void SetUp() override
    {
        TemporaryCopyFixture::SetUp();
        undoable([&] {
            doc.setUndoableNumberOfChannels(12);
            doc.patchOneToOne();
            auto part = doc.channelsSetup()->channelTemplateForNumber(3)->parts().first();
            part->addSubchannelWithSubindexKey(2, QStringLiteral("Pan"));
            part->assignOffsets();
            doc.updateForChangeToPatchTable();
            doc.setTrackingMode(true);
        });
        const auto setup = doc.channelsSetup();
        for (int n = 1; n <= 8; ++n) {
            const auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
            for (int channel = 1; channel <= 12; ++channel)
                cue->setChannelSubindexLevel(channel, 0, float((channel * 7 + n * 13) % 101));
            cue->setChannelSubindexLevel(3, 2, float(n * 10));
        }
        const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        group->setChannelSubindexLevel(9, 0, 80);
        group->setChannelSubindexMark(9, 0, true);
        const auto sub = doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        sub->setChannelSubindexLevel(10, 0, 60);
        cue(4)->setChannelSubindexPartString(5, 0, QStringLiteral("2"));
        cue(4)->setUpStringPart(QStringLiteral("6"), QStringLiteral("2"));
        cue(5)->setActionsWithString(QStringLiteral("EFXstart:Chase;unpark:3>5"));
        doc.createNotes();
        doc.undoManager().removeAllActions();
        CTError error;
        ASSERT_TRUE(doc.saveDocumentAs(dir.filePath(QStringLiteral("Show.qzcues")), &error))
            << error.description().toStdString();
        // A show as its file holds it leaves no copy: the first differs.
        cue(1)->setChannelSubindexLevel(1, 0, 99);
        ASSERT_EQ(copyNow(), fileBytes());
    }
    QByteArray copyNow()
    {
        EXPECT_TRUE(doc.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
        return bytesOf(doc.temporaryCopyPath());
    }

};

} // namespace

TEST_F(TemporaryCopyTest, EveryChangeShowsInTheNextCopy)
{
    const auto setup = doc.channelsSetup();
    struct Change
    {
        const char *what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a level edited in Cue", [&] { undoable([&] { doc.setCueChannelSubindexLevel(cue(2), 1, 0, 40); }); }},
        {"a level tracked on", [&] { undoable([&] { doc.recordCueChannelSubindexLevel(cue(3), 2, 0, 65); }); }},
        {"a level typed finer than its step", [&] { cue(5)->setChannelSubindexLevel(6, 0, 70); }},
        {"the same step, another exact level", [&] { cue(5)->setChannelSubindexLevel(6, 0, 70.1f); }},
        {"a parameter's level", [&] { cue(6)->setChannelSubindexLevel(3, 2, 33); }},
        {"a mark", [&] { cue(6)->setChannelSubindexMark(7, 0, !cue(6)->markForChannelSubindex(7, 0)); }},
        {"a level's part", [&] { cue(4)->setChannelSubindexPartString(8, 0, QStringLiteral("2")); }},
        {"a part's time", [&] { cue(4)->setUpStringPart(QStringLiteral("9"), QStringLiteral("2")); }},
        {"a part's time changed in the part", [&] { cue(4)->parts().first()->cuetime().setDown(3); }},
        {"a new part", [&] { cue(7)->setChannelSubindexPartString(2, 0, QStringLiteral("3")); }},
        {"the parts flattened", [&] { cue(4)->flattenParts(); }},
        {"the up time", [&] { cue(2)->setUp(7); }},
        {"the down time", [&] { cue(2)->setDown(8); }},
        {"the up delay", [&] { cue(3)->setUpDelay(1.5); }},
        {"the down delay", [&] { cue(3)->setDownDelay(2.5); }},
        {"a follow", [&] { cue(3)->setFollowon(4); }},
        {"a link", [&] { cue(6)->setLink(2); }},
        {"the name", [&] { undoable([&] { doc.setCueWhat(cue(2), CTAttributedString(QStringLiteral("Sunrise"))); }); }},
        {"the when text", [&] { undoable([&] { doc.setCueWhen(cue(2), CTAttributedString(QStringLiteral("On the bell"))); }); }},
        {"a block", [&] { cue(7)->setBlock(true); }},
        {"an only", [&] { cue(7)->setOnly(true); }},
        {"a page break", [&] { cue(7)->setHasPageBreak(true); }},
        {"actions only", [&] { cue(7)->setActionsOnly(true); }},
        {"a group included", [&] { cue(8)->addPreset(QStringLiteral("1@50")); }},
        {"the included group's level", [&] { cue(8)->setPresetAtIndex(QStringLiteral("1@60"), 0); }},
        {"the group's own level", [&] { doc.groups()->existingCueForCueNumber(1)->setChannelSubindexLevel(9, 0, 40); }},
        {"the sub's master", [&] { std::static_pointer_cast<QZSub>(doc.subs()->existingCueForCueNumber(1))->setMasterLevel(45); }},
        {"the sub's mode", [&] { std::static_pointer_cast<QZSub>(doc.subs()->existingCueForCueNumber(1))->setInhibitive(true); }},
        {"actions", [&] { cue(6)->setActionsWithString(QStringLiteral("unpark:1>2")); }},
        {"an effect renamed in the actions that name it", [&] { doc.effectNameChangedTo(QStringLiteral("Chase"), QStringLiteral("Sparkle")); }},
        {"the notes", [&] { doc.notes()->notes().first()->setText(CTAttributedString(QStringLiteral("Check the haze"))); }},
        {"the show's name", [&] { undoable([&] { doc.settings().setUndoableShow(QStringLiteral("Renamed")); }); }},
        {"a cue renumbered", [&] { cue(8)->setNumber(8.5f); }},
        {"a cue moved", [&] { cue(8.5f)->setNumber(0.5f); doc.cues()->sortCues(); }},
        {"a cue inserted", [&] { doc.cues()->cueForCueNumberCreateChannelsSetup(2.5f, true, setup.get())->setChannelSubindexLevel(4, 0, 25); }},
        {"a cue deleted", [&] { doc.cues()->deleteCue(cue(3)); }},
        {"a cue in the place of another, the same but one level", [&] {
             const auto other = cue(5)->copy();
             other->setChannelSubindexLevel(11, 0, 1);
             doc.cues()->replaceCueWithCue(cue(5), other);
         }},
        {"a channel inserted", [&] { undoable([&] { doc.undoableInsertChannel(2); }); }},
        {"channels added", [&] { undoable([&] { doc.setUndoableNumberOfChannels(16); }); }},
        {"a cue's levels cleared", [&] { cue(6)->clearLevelsForSubindex(0); }},
        {"every mark set", [&] { cue(7)->markAll(true); }},
        {"an edit undone", [&] { doc.undoManager().undo(); }},
        {"tracking switched off", [&] { doc.setTrackingMode(false); }},
    };
    QByteArray last = fileBytes();
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        const QByteArray file = fileBytes();
        ASSERT_NE(file, last) << "the change shows in the file";
        const QByteArray copy = copyNow();
        EXPECT_TRUE(copy == file) << firstDifference(copy, file);
        last = file;
    }
}

// A tracked edit landing while a snapshot is taken in slices changes cues the
// slices have copied and cues they have yet to reach: the snapshot goes on
// (changes that never pause would begin it again for ever) and compares every
// cue again before it completes, so the copy holds the edit whole, never its
// first cues from before it and the others from after.
TEST_F(TemporaryCopyTest, ASnapshotThatATrackedEditStraddlesHoldsTheEditWhole)
{
    using namespace std::chrono_literals;
    // Channel 6 at one level, unmarked, from cue 3 on: an edit of it in cue
    // 2 runs on to cue 8.
    for (int n = 2; n <= 8; ++n) {
        cue(float(n))->setChannelSubindexLevel(6, 0, 40);
        cue(float(n))->setChannelSubindexMark(6, 0, n == 2);
    }
    const auto cues = doc.cues();
    QZShowSnapshot first(cues);
    ASSERT_TRUE(first.copyCues(std::chrono::steady_clock::duration::max()));
    const QZCueCopies earlier = first.copies();
    const auto copyOf = [&](const QZCueCopies &copies, float number) {
        const auto at = std::find(copies.cues.begin(), copies.cues.end(), cue(number).get());
        return at == copies.cues.end() ? nullptr : copies.copies[size_t(at - copies.cues.begin())];
    };
    ASSERT_NE(copyOf(earlier, 1), nullptr);

    QZShowSnapshot snapshot(cues, earlier);
    // At least one cue a slice: cues 1 to 3 gone through.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(snapshot.copyCues(0s));
    doc.recordCueChannelSubindexLevel(cue(2), 6, 0, 77);
    ASSERT_EQ(cue(8)->levelForChannelSubindex(6, 0), 77) << "the edit runs on to the last cue";
    snapshot.showChanged(cues);
    int slices = 0;
    while (!snapshot.copyCues(0s, false) && ++slices < 100) {
    }
    EXPECT_FALSE(snapshot.copiedEveryCue()) << "never completed while an edit is half made";
    // A change after the slices reached the last cue, before it completes.
    cue(7)->setChannelSubindexLevel(2, 0, 5);
    snapshot.showChanged(cues);
    while (!snapshot.copyCues(0s)) {
    }
    const QZCueCopies copies = snapshot.copies();
    EXPECT_EQ(copyOf(copies, 1), copyOf(earlier, 1)) << "an unchanged cue keeps its copy";
    EXPECT_NE(copyOf(copies, 2), copyOf(earlier, 2)) << "a changed cue is copied anew";

    const auto list = cues->xmlObjectWithoutCues();
    auto root = CTXMLObject::objectWithIdent(QStringLiteral("show"));
    root->adoptChild(list);
    snapshot.setTree(root, list);
    auto whole = CTXMLObject::objectWithIdent(QStringLiteral("show"));
    whole->adoptChild(cues->xmlObject());
    const QByteArray expected = whole->nsdataWithDocType(QString());
    const QByteArray text = snapshot.takeText().file();
    EXPECT_TRUE(text == expected) << firstDifference(text, expected);
}
