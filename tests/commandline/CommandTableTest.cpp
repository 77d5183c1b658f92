// Command texts run against a small show: the tracking flags, finding in the
// patch table, channel records of chosen parameters and colour levels.
#include "CommandLineFixture.h"

#include "commandline/QZCommandLineView.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"

#include <functional>
#include <map>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// A patch table that the find command drives.
struct FakePatchTable : QZCommandLineView
{
    PatchTableOrder patchTableOrder() const override { return order; }
    qint64 patchTableSelectedRow() const override { return selected; }
    void selectPatchTableRow(qint64 row) override
    {
        selected = row;
        ++selections;
    }
    PatchTableOrder order = PatchTableOrder::ByChannel;
    qint64 selected = -1;
    int selections = 0;
};

// Cues 1 to 3 in cue display mode, cue 1 current. Channel 10 mixes red,
// green and blue, channel 11 cyan, magenta and yellow; channel 12 is a moving
// light with pan and tilt (2, 4), a beam parameter (6) and red, green and
// blue (23-25), all at levels of their own in cue 1 and recorded at 0 in cue 2.
class CommandTable : public CommandLineTest
{
protected:
    CommandTable()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        const auto setup = doc.channelsSetup();
        const std::pair<qint64, QList<qint64>> fixtures[] = {
            {10, {23, 24, 25}}, {11, {20, 21, 22}}, {12, {2, 4, 6, 23, 24, 25}}};
        for (const auto &[channel, subindices] : fixtures)
            for (qint64 s : subindices)
                setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(s, 1, true, QString());
        for (float n : {1, 2, 3})
            doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, setup.get());
        doc.updateAllForChannelsSetup();
        // The mixing models are worked out once, on first use, and then saved with the show.
        for (qint64 channel : {10, 11, 12})
            setup->channelTemplateForNumber(channel)->colorMixType();
        doc.setCurrentQZCue(cueNumber(1));
        for (const auto &[subindex, value] : moverLevels) {
            cueNumber(1)->setChannelSubindexLevel(12, subindex, value);
            // Cue 2 records the light dark: cue 3 after it plays nothing of it.
            cueNumber(2)->setChannelSubindexMark(12, subindex, true);
        }
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().removeAllActions();
    }
    void run(const QString &command) { cl->interpretExternalCommandString(command); }
    bool canUndo() { return doc.undoManager().canUndo(); }

    const std::map<qint64, float> moverLevels{{0, 80}, {2, 11}, {4, 22}, {6, 33}, {23, 44}, {24, 55}, {25, 66}};
};

TEST_F(CommandTable, TrackingFlags)
{
    struct Case
    {
        const char *command;
        float cue;          // the cue it acts on
        bool block, only;   // its flags before
        bool blockAfter, onlyAfter;
    };
    const Case cases[] = {
        {"don't track:", 1, false, false, false, true},
        {"do track:", 1, false, true, false, false},
        {"don't track: 2", 2, false, false, false, true},
        {"do track:3", 3, false, true, false, false},
        {"block tracking: 3", 3, false, false, true, false},
        {"don't block tracking:2", 2, true, false, false, false},
        // Already as asked: nothing changes, nothing to undo.
        {"don't track: 2", 2, false, true, false, true},
        {"do track:", 1, false, false, false, false},
        {"block tracking: 2", 2, true, false, true, false},
        {"don't block tracking:", 1, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        cueNumber(c.cue)->setBlock(c.block);
        cueNumber(c.cue)->setOnly(c.only);
        doc.undoManager().removeAllActions();
        run(QString::fromUtf8(c.command));
        EXPECT_EQ(cueNumber(c.cue)->block(), c.blockAfter);
        EXPECT_EQ(cueNumber(c.cue)->only(), c.onlyAfter);
        const bool changed = c.block != c.blockAfter || c.only != c.onlyAfter;
        ASSERT_EQ(canUndo(), changed);
        if (!changed)
            continue;
        doc.undoManager().undo();
        EXPECT_EQ(cueNumber(c.cue)->block(), c.block);
        EXPECT_EQ(cueNumber(c.cue)->only(), c.only);
        EXPECT_FALSE(canUndo()) << "one undo step";
        doc.undoManager().redo();
        EXPECT_EQ(cueNumber(c.cue)->only(), c.onlyAfter);
        EXPECT_EQ(cueNumber(c.cue)->block(), c.blockAfter);
        // The current cue is still the one the list holds.
        EXPECT_EQ(doc.currentQZCueForCuesheet(), cueNumber(1));
    }
}

TEST_F(CommandTable, TrackingFlagsNeedCueModeAndAnExistingCue)
{
    run(QStringLiteral("don't track: 9"));
    EXPECT_FALSE(canUndo());
    doc.setDisplayMode(1);
    run(QStringLiteral("don't track: 2"));
    EXPECT_FALSE(cueNumber(2)->only());
    EXPECT_FALSE(canUndo());
    // The keys offer the keywords only while cues are shown.
    type(QStringLiteral("V"));
    EXPECT_EQ(cl->currentCommand(), QString());
    doc.setDisplayMode(0);
    type(QStringLiteral("v2\r"));
    EXPECT_TRUE(cueNumber(2)->only());
    type(QStringLiteral("V2\r"));
    EXPECT_FALSE(cueNumber(2)->only());
    type(QStringLiteral("b3\r"));
    EXPECT_TRUE(cueNumber(3)->block());
    type(QStringLiteral("B3\r"));
    EXPECT_FALSE(cueNumber(3)->block());
}

// In live mode the flag goes to the live cue's current cue, which stays the
// live cue's current cue with its next cue unchanged.
TEST_F(CommandTable, TrackingFlagInLiveModeKeepsTheLiveCueInStep)
{
    doc.setModeToLive(true);
    {
        std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
        doc.liveCue()->setCurrentCue(cueNumber(2));
        doc.liveCue()->updateNextCueForCurrentCue();
    }
    ASSERT_EQ(doc.liveCue()->nextCue(), cueNumber(3));
    run(QStringLiteral("don't track:"));
    EXPECT_TRUE(cueNumber(2)->only());
    EXPECT_EQ(doc.liveCue()->currentCue(), cueNumber(2));
    EXPECT_EQ(doc.liveCue()->nextCue(), cueNumber(3));
    run(QStringLiteral("do track:"));
    EXPECT_FALSE(cueNumber(2)->only()) << "a second toggle sees the first";
    doc.undoManager().undo();
    EXPECT_TRUE(cueNumber(2)->only());
    EXPECT_EQ(doc.liveCue()->currentCue(), cueNumber(2));
    EXPECT_EQ(doc.liveCue()->nextCue(), cueNumber(3));
}

TEST_F(CommandTable, FindSelectsTheNextMatchingRow)
{
    FakePatchTable table;
    cl->setView(&table);
    const auto setup = doc.channelsSetup();
    setup->channelTemplateForNumber(5)->partForNumber(1)->setGroup(QStringLiteral("Wash"));
    setup->channelTemplateForNumber(8)->partForNumber(1)->setNote(QStringLiteral("front wash left"));
    setup->channelTemplateForNumber(6)->partForNumber(1)->setNote(QStringLiteral("on dimmer rack 2"));
    setup->channelTemplateForNumber(7)->partForNumber(1)->setNote(QStringLiteral("patch bay"));
    using Order = QZCommandLineView::PatchTableOrder;
    const QString sep = universeSeparator();
    struct Case
    {
        Order order;
        qint64 selectedBefore;
        QString command;
        qint64 selectedAfter;
    };
    const Case cases[] = {
        {Order::ByChannel, -1, "find:wash", 4},
        {Order::ByChannel, 4, "find:wash", 7},
        {Order::ByChannel, 7, "find:wash", 4}, // after the last match, the first again
        {Order::ByChannel, -1, "find:'front wash'", 7},
        {Order::ByChannel, 2, "find:'front wash", 2}, // an unpaired quote is searched for (not found)
        {Order::ByChannel, -1, "find:dimmer", 5}, // words that start other commands are searched for
        {Order::ByChannel, -1, "find:patch", 6},
        {Order::ByAddress, 3, "find:12", 11},
        {Order::ByAddress, 3, "find:2" + sep + "1", 512},
        {Order::ByAddress, 3, "find:6144", 6143},
        {Order::ByAddress, 3, "find:0", 3},
        {Order::ByAddress, 3, "find:6145", 3},
        {Order::ByAddress, 3, "find:nothing", 3},
        {Order::ByAddress, -1, "find:front", 7}, // a text: the first address of a part that matches
        {Order::None, 3, "find:wash", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        table.order = c.order;
        table.selected = c.selectedBefore;
        run(c.command);
        EXPECT_EQ(table.selected, c.selectedAfter);
    }
    // Typed: the question mark starts the command, Enter runs it.
    table.order = Order::ByChannel;
    table.selected = -1;
    type(QStringLiteral("?wash\r"));
    EXPECT_EQ(table.selected, 4);
    type(QStringLiteral("?dimmer"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("find:dimmer"));
    EXPECT_EQ(cl->commandState(), QZCommandLineController::kFind);
    type(QStringLiteral("\r"));
    EXPECT_EQ(table.selected, 5);
    EXPECT_TRUE(alerts->asked.empty()) << "a text never lists unused addresses";
}

TEST_F(CommandTable, FindAloneListsTheUnusedAddresses)
{
    const auto setup = doc.channelsSetup();
    for (qint64 address : {4, 7})
        setup->unpatchAddress(address);
    run(QStringLiteral("find:"));
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked.front(), QStringLiteral("Unused addresses up to 100:|4, 7"));
}

// "12@record:5-mode" records only the named parameters of the highlighted
// channels, marked; the others stay at 0 in the new cue.
TEST_F(CommandTable, RecordModesTakeOnlyTheirParameters)
{
    struct Case
    {
        const char *mode;
        QList<qint64> recorded;
    };
    const Case cases[] = {
        {"-color", {23, 24, 25}},
        {"-beam", {6}},
        {"-position", {2, 4}},
        {"-intensity", {0}},
        {"-beam-position", {2, 4, 6}},
        {"-color-intensity", {0, 23, 24, 25}},
        {"-all", {0, 2, 4, 6, 23, 24, 25}},
        {"", {0, 2, 4, 6, 23, 24, 25}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        run(QStringLiteral("12@record:5") + QLatin1String(c.mode));
        const auto recorded = cueNumber(5);
        ASSERT_TRUE(recorded);
        for (const auto &[subindex, value] : moverLevels) {
            const bool named = c.recorded.contains(subindex);
            EXPECT_FLOAT_EQ(recorded->levelForChannelSubindex(12, subindex), named ? value : 0) << subindex;
            if (*c.mode) {
                EXPECT_EQ(recorded->markForChannelSubindex(12, subindex), named) << subindex;
            }
        }
        EXPECT_FLOAT_EQ(recorded->levelForChannelSubindex(10, 23), 0) << "not highlighted";
        doc.undoManager().undo();
        EXPECT_FALSE(cueNumber(5)) << "one undo step removes the recorded cue";
        doc.setCurrentQZCue(cueNumber(1));
    }
}

// Without a mode, a channel record of a light with several parameters takes
// the operator's choice of them (asked once, with what the channel uses);
// a cancelled choice records nothing. A dimmer alone is recorded unasked.
TEST_F(CommandTable, RecordWithoutAModeTakesTheChosenParameters)
{
    struct Chooser : QZCommandLineView
    {
        std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &offered) override
        {
            this->offered.append(offered);
            return answer;
        }
        std::optional<QList<qint64>> answer;
        QList<QList<qint64>> offered;
    } chooser;
    cl->setView(&chooser);
    chooser.answer = QList<qint64>{23, 24, 25};
    run(QStringLiteral("12@record:5"));
    ASSERT_EQ(chooser.offered.size(), 1);
    EXPECT_TRUE(chooser.offered.first().contains(2) && chooser.offered.first().contains(23));
    ASSERT_TRUE(cueNumber(5));
    for (const auto &[subindex, value] : moverLevels)
        EXPECT_FLOAT_EQ(cueNumber(5)->levelForChannelSubindex(12, subindex), subindex >= 23 ? value : 0) << subindex;

    chooser.answer.reset();
    run(QStringLiteral("12@record:6"));
    EXPECT_FALSE(cueNumber(6)) << "cancelled";

    chooser.offered.clear();
    cueNumber(1)->setChannelSubindexLevel(3, 0, 40);
    run(QStringLiteral("3@record:7"));
    EXPECT_TRUE(chooser.offered.isEmpty()) << "a dimmer has nothing to choose";
    ASSERT_TRUE(cueNumber(7));
    EXPECT_FLOAT_EQ(cueNumber(7)->levelForChannelSubindex(3, 0), 40);
    cl->setView(nullptr);
}

TEST_F(CommandTable, RecordModeIntoAnExistingCueAndUnknownModes)
{
    cueNumber(2)->setChannelSubindexLevel(12, 0, 15);
    run(QStringLiteral("12@record:2-color"));
    EXPECT_EQ(alerts->asked.size(), 1u) << "asked whether to replace";
    EXPECT_FLOAT_EQ(cueNumber(2)->levelForChannelSubindex(12, 23), 44);
    EXPECT_FLOAT_EQ(cueNumber(2)->levelForChannelSubindex(12, 0), 15) << "intensity kept";
    doc.undoManager().removeAllActions();
    run(QStringLiteral("12@record:7-sparkle"));
    EXPECT_FALSE(cueNumber(7)) << "a mode that names nothing records nothing";
    run(QStringLiteral("12@record:2-sparkle"));
    EXPECT_FLOAT_EQ(cueNumber(2)->levelForChannelSubindex(12, 0), 15);
    EXPECT_FALSE(canUndo());
}

TEST_F(CommandTable, RecordModeKeys)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12@r5-c", "12@record:5-color"},
        {"12@r5-b-P", "12@record:5-beam-position"},
        {"12@r5-p-i", "12@record:5-position-intensity"},
        {"12@r5-k", "12@record:5-color"},
        {"12@r5-Z", "12@record:5-beam"},
        {"12@r5-a", "12@record:5-all"},
        {"12@r5c", "12@record:5"}, // a mode letter needs the "-" before it
        {"12@r5-x", "12@record:5-"},
        {"12@r5/7", "12@record:5>7"},
        {"12@r5,7", "12@record:5&7"},
    };
    for (const auto &[keys, expected] : cases) {
        cl->clearCommandLine();
        type(QString::fromLatin1(keys));
        EXPECT_EQ(cl->currentCommand(), QString::fromLatin1(expected)) << keys;
        EXPECT_EQ(cl->commandState(), QZCommandLineController::kRecordChannels) << keys;
    }
    cl->clearCommandLine();
    type(QStringLiteral("12@r5-c\r"));
    EXPECT_FLOAT_EQ(cueNumber(5)->levelForChannelSubindex(12, 25), 66);
    EXPECT_FLOAT_EQ(cueNumber(5)->levelForChannelSubindex(12, 0), 0);
}

TEST_F(CommandTable, ColourLevels)
{
    struct Case
    {
        const char *command;
        std::map<std::pair<qint64, qint64>, double> levels; // (channel, subindex) -> level; empty: no change
    };
    const Case cases[] = {
        {"10&11@Color0,100", {{{10, 23}, 100}, {{10, 24}, 0}, {{10, 25}, 0}, {{11, 20}, 0}, {{11, 21}, 100}, {{11, 22}, 100}}},
        {"10@Color33.3333,100", {{{10, 23}, 0}, {{10, 24}, 100}, {{10, 25}, 0}}},
        {"10@Color100,100", {{{10, 23}, 100}, {{10, 24}, 0}, {{10, 25}, 0}}}, // round to red again
        {"10@Color66.6667,0", {{{10, 23}, 100}, {{10, 24}, 100}, {{10, 25}, 100}}}, // no saturation: white
        {"10@Color66.6667,250", {{{10, 23}, 0}, {{10, 24}, 0}, {{10, 25}, 100}}},   // saturation stops at full
        {"12@Color0,100", {{{12, 23}, 100}, {{12, 24}, 0}, {{12, 0}, 80}}},           // intensity untouched
        {"1@Color0,100", {}},  // a dimmer has no colour
        {"10@Color50", {}},    // hue without saturation
        {"10@Color1,2,3", {}}, // too many parts
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        doc.undoManager().removeAllActions();
        const QByteArray before = showFile();
        run(QString::fromLatin1(c.command));
        if (c.levels.empty()) {
            EXPECT_EQ(showFile(), before);
            continue;
        }
        for (const auto &[where, value] : c.levels)
            EXPECT_NEAR(level(where.first, where.second), value, 0.5) << where.first << "." << where.second;
        doc.undoManager().undo();
        EXPECT_EQ(showFile(), before) << "one undo step";
        EXPECT_FALSE(canUndo());
    }
}

TEST_F(CommandTable, ColourLevelsTyped)
{
    type(QStringLiteral("10@C0,100"));
    EXPECT_EQ(cl->currentCommand(), QStringLiteral("10@Color0,100")) << "waits for Enter";
    EXPECT_FLOAT_EQ(level(10, 23), 0);
    type(QStringLiteral("\r"));
    EXPECT_NEAR(level(10, 23), 100, 0.5);
    EXPECT_EQ(cl->currentCommand(), QString());
}

} // namespace
