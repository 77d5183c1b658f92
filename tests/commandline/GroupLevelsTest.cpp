// Group levels in cues. A group edited at the track sheet's door (Groups
// mode) is marked as the command line marks it, so every cue that includes
// the group plays it; "group: 1@50" sets the group's levels, scaled, in the
// cue being edited, and so do @100 and @00 after it.
#include "CommandLineFixture.h"

#include "cues/QZGroupList.h"

using namespace tessaline;
using namespace tessaline::test;

namespace {

class GroupLevelsTest : public CommandLineTest
{
protected:
    GroupLevelsTest()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        doc.undoManager().setGroupsByEvent(false);
        const auto setup = doc.channelsSetup().get();
        group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, setup);
        one = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, setup);
        two = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, setup);
    }
    std::shared_ptr<QZCue> group, one, two;
};

TEST_F(GroupLevelsTest, AGroupEditedInTheTrackSheetReachesTheCuesThatIncludeIt)
{
    for (const bool tracking : {false, true}) {
        doc.setTrackingMode(tracking);
        two->setPresets({QStringLiteral("1")});
        doc.undoManager().beginUndoGrouping();
        // The track sheet's cells in Groups mode write through this door.
        for (qint64 channel = 2; channel <= 5; ++channel)
            cl->editor().setCueChannelSubindexLevelString(group, channel, 0, tracking ? QStringLiteral("100")
                                                                                       : QStringLiteral("60"));
        doc.undoManager().endUndoGrouping();
        EXPECT_DOUBLE_EQ(doc.playedLevelForCueChannelSubindex(*two, 3, 0), tracking ? 100 : 60) << tracking;
        EXPECT_DOUBLE_EQ(doc.playedLevelForCueChannelSubindex(*one, 3, 0), 0) << "cue 1 includes no group";
    }
}

TEST_F(GroupLevelsTest, GroupAtALevelSetsTheGroupsLevelsInTheCue)
{
    doc.setTrackingMode(false);
    doc.undoManager().beginUndoGrouping();
    for (qint64 channel = 2; channel <= 5; ++channel)
        cl->editor().setCueChannelSubindexLevelString(group, channel, 0, QStringLiteral("100"));
    for (qint64 channel = 21; channel <= 30; ++channel) {
        cl->editor().setCueChannelSubindexLevelString(group, channel, 0, QStringLiteral("80"));
        doc.recordCueChannelSubindexLevel(one, channel, 0, 40);
    }
    doc.undoManager().endUndoGrouping();
    doc.setCurrentQZCue(one);
    struct Step
    {
        const char *command;
        double two, twentyFive;
    };
    for (const Step &step : {Step{"group: 1@50", 50, 40}, Step{"group: 1@100", 100, 80}, Step{"group: 1@00", 0, 0}}) {
        cl->doExternalCommandString(QString::fromLatin1(step.command));
        EXPECT_DOUBLE_EQ(one->levelForChannelSubindex(2, 0), step.two) << step.command;
        EXPECT_DOUBLE_EQ(one->levelForChannelSubindex(25, 0), step.twentyFive) << step.command;
        EXPECT_DOUBLE_EQ(two->levelForChannelSubindex(2, 0), 0) << "Cue Only: cue 2 keeps its own";
    }
}

// "recordgroup:" with nothing selected takes the levels the cue lights, a
// channel record the highlighted channels: the group then sets those and
// leaves the rest of the cue alone. A group that holds nothing is refused,
// not answered as done.
TEST_F(GroupLevelsTest, ARecordedGroupSetsTheChannelsItWasRecordedWith)
{
    doc.setTrackingMode(false);
    doc.setCurrentQZCue(two);
    for (const char *command : {"2>5@100", "21>30@80"})
        cl->doExternalCommandString(QString::fromLatin1(command));
    doc.channelsSetup()->unhilightAllChannelTemplates();
    for (const char *command : {"recordgroup:3", "2&21@recordgroup:4"})
        cl->doExternalCommandString(QString::fromLatin1(command));
    doc.setDisplayMode(0);
    doc.setCurrentQZCue(one);
    cl->doExternalCommandString(QStringLiteral("21>30@40"));
    cl->doExternalCommandString(QStringLiteral("10@70"));
    struct Step
    {
        const char *command;
        std::vector<std::pair<qint64, double>> levels;
    };
    const Step steps[] = {
        {"group: 3@50", {{1, 0}, {2, 50}, {5, 50}, {6, 0}, {10, 70}, {21, 40}, {30, 40}}},
        {"group: 4@100", {{2, 100}, {3, 50}, {10, 70}, {21, 80}, {22, 40}}},
    };
    for (const Step &step : steps) {
        cl->doExternalCommandString(QString::fromLatin1(step.command));
        EXPECT_TRUE(cl->exchangeLastRefusal(QString()).isEmpty()) << step.command;
        for (const auto &[channel, percent] : step.levels)
            EXPECT_NEAR(doc.playedLevelForCueChannelSubindex(*one, channel, 0), percent, 0.01)
                << step.command << " channel " << channel;
    }
    const QByteArray before = showFile();
    cl->doExternalCommandString(QStringLiteral("group: 1@50"));
    EXPECT_EQ(cl->exchangeLastRefusal(QString()), QStringLiteral("Group 1 holds no channels."));
    EXPECT_EQ(showFile(), before);
}

} // namespace
