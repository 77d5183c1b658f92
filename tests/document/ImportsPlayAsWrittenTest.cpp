// Imports change the cues they name and nothing else: an ASCII import into an
// existing cue or a new one in the middle leaves every other cue as it
// plays (in Cue Only as with tracking on: an import is read as the text
// gives it, whatever marks it sets), and a merge limited to a channel range
// keeps the levels outside it.
#include "common/TestPreferences.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTranslations.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tessaline;

namespace {

class ImportsPlayAsWritten : public ::testing::Test
{
protected:
    ImportsPlayAsWritten()
    {
        doc.windowControllerDidLoadNib();
        doc.undoManager().setGroupsByEvent(false);
        setBool("ascii_cues_enabled", true);
        const auto setup = doc.channelsSetup().get();
        // Cue 7 sets 9 at 70 and 2-8 at full; cue 8 plays the same, held
        // unmarked as a file gives it, and 21-30 at 80 %.
        for (float n : {4.0f, 5.0f, 7.0f, 8.0f})
            doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, setup);
        for (float n : {7.0f, 8.0f}) {
            cue(n)->setChannelSubindexLevel(9, 0, 70);
            for (qint64 channel = 2; channel <= 8; ++channel)
                cue(n)->setChannelSubindexLevel(channel, 0, 100);
        }
        for (qint64 channel = 21; channel <= 30; ++channel)
            cue(8)->setChannelSubindexLevel(channel, 0, 80);
        cue(5)->setChannelSubindexLevel(9, 0, 30);
    }
    void setBool(const char *key, bool on) { m_prefs.setBool(key, on); }
    void setInteger(const char *key, qint64 value) { m_prefs.setInteger(key, value); }
    std::shared_ptr<QZCue> cue(float number) const { return doc.cues()->existingCueForCueNumber(number); }
    double played(float number, qint64 channel) const
    {
        return doc.playedLevelForCueChannelSubindex(*cue(number), channel, 0);
    }

    QZCueDocument doc;
    test::TestPreferences m_prefs;
};

TEST_F(ImportsPlayAsWritten, AnImportChangesOnlyTheCuesItNames)
{
    for (const bool tracking : {false, true}) {
        SCOPED_TRACE(tracking ? "tracking" : "Cue Only");
        doc.setTrackingMode(tracking);
        ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 7\nCHAN 9@10\nENDDATA\n"), true));
        EXPECT_DOUBLE_EQ(played(7, 9), 10);
        EXPECT_DOUBLE_EQ(played(8, 9), 70) << "cue 8 plays what it held";
        EXPECT_DOUBLE_EQ(played(8, 25), 80);
        ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 4.5\nCHAN 9@90\nENDDATA\n"), true));
        ASSERT_TRUE(cue(4.5f));
        EXPECT_DOUBLE_EQ(played(4.5f, 9), 90);
        EXPECT_DOUBLE_EQ(played(5, 9), 30) << "the cue after the new one plays what it held";
        EXPECT_DOUBLE_EQ(played(8, 9), 70);
        doc.undoManager().undo();
        doc.undoManager().undo();
        EXPECT_DOUBLE_EQ(played(7, 9), 70);
    }
}

// The channel range of Import Cues' merge options is no option of the text
// import: the cue named is read whole, whatever range the merge sheet left.
TEST_F(ImportsPlayAsWritten, TheTextImportTakesNoChannelRangeFromTheMergeOptions)
{
    doc.setTrackingMode(false);
    setBool("merge_limit_channel_range", true);
    setInteger("merge_limit_channel_low", 2);
    setInteger("merge_limit_channel_high", 3);
    ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 8\nCHAN 2@50 4@50 21@10\nENDDATA\n"), true));
    EXPECT_DOUBLE_EQ(played(8, 2), 50);
    EXPECT_DOUBLE_EQ(played(8, 3), 0);
    EXPECT_DOUBLE_EQ(played(8, 4), 50);
    EXPECT_DOUBLE_EQ(played(8, 21), 10);
    EXPECT_DOUBLE_EQ(played(8, 8), 0) << "what the text leaves out is 0";
    EXPECT_DOUBLE_EQ(played(8, 9), 0);
}

TEST_F(ImportsPlayAsWritten, TranslatedLevelsPlayAndAreSaved)
{
    // Channel 7 of the text lands on 33 at its level and on 34 at half of it.
    doc.channelTranslations()->patchAddressToItemNumberAsString(QStringLiteral("33"), QStringLiteral("7"));
    doc.channelTranslations()->patchAddressToItemNumberAsString(QStringLiteral("34@50"), QStringLiteral("7"));
    setBool("ascii_translate_enabled", true);
    for (const bool tracking : {false, true}) {
        SCOPED_TRACE(tracking ? "tracking" : "Cue Only");
        doc.setTrackingMode(tracking);
        ASSERT_TRUE(doc.mergeCuesFromAsciiImporting(QStringLiteral("CUE 52\nCHAN 7@FL\nENDDATA\n"), true));
        ASSERT_TRUE(cue(52));
        EXPECT_DOUBLE_EQ(played(52, 33), 100);
        EXPECT_DOUBLE_EQ(played(52, 34), 50);
        EXPECT_DOUBLE_EQ(played(52, 7), 0);

        CTError error;
        const QByteArray saved =
            doc.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
        ASSERT_FALSE(saved.isEmpty()) << error.description().toStdString();
        // Opened as the program opens a file: read into a new show, then its window.
        QZCueDocument copy;
        ASSERT_TRUE(copy.readFromDataOfTypeError(saved, QLatin1String(QZCueDocument::kShowFileType), &error))
            << error.description().toStdString();
        copy.windowControllerDidLoadNib();
        const auto reread = copy.cues()->existingCueForCueNumber(52);
        ASSERT_TRUE(reread);
        EXPECT_NEAR(copy.playedLevelForCueChannelSubindex(*reread, 33, 0), 100, 0.5) << "the saved copy";
        EXPECT_NEAR(copy.playedLevelForCueChannelSubindex(*reread, 34, 0), 50, 0.5) << "the saved copy";
        doc.undoManager().undo();
        ASSERT_FALSE(cue(52));
    }
}

} // namespace
