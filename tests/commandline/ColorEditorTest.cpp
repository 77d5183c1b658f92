#include "CommandLineFixture.h"

#include "commandline/QZColorEditor.h"
#include "playback/UpdateScriptCount.h"
#include "patch/QZChannelTemplate.h"
#include "platform/CTColor.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Channels 10 (RGB), 11 (CMY), 12 (warm white and white), 13 (intensity
// only), all highlighted, in the current cue.
class ColorEditorTest : public CommandLineTest
{
protected:
    ColorEditorTest()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        const auto setup = doc.channelsSetup();
        const std::pair<qint64, QList<qint64>> fixtures[] = {{10, {23, 24, 25}}, {11, {20, 21, 22}}, {12, {29, 30}}};
        for (const auto &[channel, subindices] : fixtures)
            for (qint64 s : subindices)
                setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(s, 1, true, QString());
        doc.updateAllForChannelsSetup();
        for (qint64 ch : {10, 11, 12, 13})
            setup->setHighlightForChannelAtNumber(true, ch);
        doc.undoManager().setGroupsByEvent(false);
    }
    QZColorEditor colors{cl->editor()};
};

} // namespace

TEST_F(ColorEditorTest, EachMixingModelGetsItsOwnParameters)
{
    EXPECT_EQ(doc.channelsSetup()->channelTemplateForNumber(10)->colorMixType(), 3);
    EXPECT_EQ(doc.channelsSetup()->channelTemplateForNumber(11)->colorMixType(), 2);
    EXPECT_EQ(doc.channelsSetup()->channelTemplateForNumber(12)->colorMixType(), 10);
    const QByteArray before = showFile();
    colors.setHighlightedChannelsColorUpdate(CTColor::colorWithCalibratedRed(1, 0, 0), false);
    struct Expect
    {
        qint64 channel, subindex;
        double level;
    };
    const Expect expected[] = {
        {10, 23, 100}, {10, 24, 0}, {10, 25, 0}, {11, 20, 0}, {11, 21, 100}, {11, 22, 100},
    };
    for (const Expect &e : expected)
        EXPECT_NEAR(level(e.channel, e.subindex), e.level, 0.5) << e.channel << "." << e.subindex;
    // The warm-white model writes its white and warm white; intensity alone stays.
    EXPECT_EQ(QZColorEditor::levelsForColorMixType(10, CTColor::colorWithCalibratedRed(1, 1, 1)).size(), 2);
    EXPECT_EQ(QZColorEditor::levelsForColorMixType(10, CTColor::colorWithCalibratedRed(1, 1, 1))[1].index(), 30);
    EXPECT_EQ(QZColorEditor::levelsForColorMixType(11, CTColor::colorWithCalibratedRed(1, 1, 1))[1].index(), 31);
    EXPECT_EQ(level(13, 0), 0);
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

// A colour or level given to the selection with "update", in live mode while
// no cue runs, runs the update script at once; without "update", outside
// live mode or while a cue runs, it does not.
TEST_F(ColorEditorTest, SelectionEditsWithUpdateRunTheUpdateScriptAtOnceInLiveMode)
{
    UpdateScriptCount script;
    playback->setFeedback(&script);
    const CTColor red = CTColor::colorWithCalibratedRed(1, 0, 0);
    colors.setHighlightedChannelsColorUpdate(red, true);
    EXPECT_EQ(script.immediate, 0) << "outside live mode";
    doc.setModeToLive(true);
    colors.setHighlightedChannelsColorUpdate(red, false);
    EXPECT_EQ(script.immediate, 0) << "without update";
    colors.setHighlightedChannelsColorUpdate(red, true);
    EXPECT_EQ(script.immediate, 1);
    cl->editor().setHighlightedChannelsLevelSubindexUpdate(50, 0, true);
    EXPECT_EQ(script.immediate, 2);
    // The colour command of the command line asks for the update.
    cl->doColorCommandString(QStringLiteral("50,100"));
    EXPECT_EQ(script.immediate, 3);
    doc.liveCue()->setIsRunning(true);
    colors.setHighlightedChannelsColorUpdate(red, true);
    EXPECT_EQ(script.immediate, 3) << "while a cue runs";
    doc.liveCue()->setIsRunning(false);
    playback->setFeedback(nullptr);
}
