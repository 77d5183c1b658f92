/*
 * Checks how the show's display modes and live mode switch, undo and report their menu state. The
 * fixture ties one document, a command line and the modes object together, with cleared defaults
 * and a refresh counter. Each test drives the modes object, then reads the result back from the
 * document and from menuState().
 */
#include "app/QZDisplayModes.h"
#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

class DisplayModesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        doc.windowControllerDidLoadNib();
        // With grouping by event off, step() marks the undo units itself, so one undo() takes back
        // one whole step.
        doc.undoManager().setGroupsByEvent(false);
        modes.setUpdateDisplayHandler([this] { ++refreshes; });
    }
    void step(const std::function<void()> &change)
    {
        doc.undoManager().beginUndoGrouping();
        change();
        doc.undoManager().endUndoGrouping();
    }

    // Declared first because the two members below are built from references to it.
    QZCueDocument doc;
    QZCommandLineController commandLine{doc};
    QZDisplayModes modes{doc, commandLine};
    int refreshes = 0;
};

TEST_F(DisplayModesTest, ANewShowIsLiveAndTheListsSwitchUndoably)
{
    ASSERT_TRUE(doc.liveMode());
    EXPECT_EQ(modes.menuState().selectorColumn, QZDisplayModes::kLiveColumn);
    EXPECT_FALSE(modes.menuState().cueButtonsShown);

    step([&] { modes.setGroupDisplayMode(); });
    EXPECT_FALSE(doc.liveMode());
    EXPECT_EQ(doc.displayMode(), 1);
    EXPECT_EQ(modes.menuState().selectorColumn, QZDisplayModes::kGroupColumn);
    EXPECT_STREQ(modes.menuState().menuTitleKey, "group_menu_title");
    EXPECT_GT(refreshes, 0);

    // The single step changed both live mode and display mode (0 to 1), so one undo must restore
    // both.
    doc.undoManager().undo();
    EXPECT_TRUE(doc.liveMode()) << "undo goes back to live mode";
    EXPECT_EQ(doc.displayMode(), 0);
    doc.undoManager().redo();
    EXPECT_FALSE(doc.liveMode());
    EXPECT_EQ(doc.displayMode(), 1);
}

TEST_F(DisplayModesTest, LiveModeTogglesAndAlwaysShowsTheCueList)
{
    step([&] { modes.setSubDisplayMode(); });
    step([&] { modes.toggleLiveMode(); });
    EXPECT_TRUE(doc.liveMode()) << "from sub display the toggle enters live mode";
    EXPECT_EQ(doc.displayMode(), 0);
    // Leaving live mode lands in cue display (0), not in the sub display that was showing before
    // it.
    step([&] { modes.toggleLiveMode(); });
    EXPECT_FALSE(doc.liveMode());
    EXPECT_EQ(doc.displayMode(), 0);
    EXPECT_EQ(modes.menuState().selectorColumn, QZDisplayModes::kCueColumn);
    EXPECT_TRUE(modes.menuState().currentCueButtonShown);

    // Already in cue display with live off: nothing happens, nothing to undo.
    doc.undoManager().removeAllActions();
    // Called outside step() so that canUndo() reflects only what this call registers.
    modes.setCueDisplayMode();
    EXPECT_FALSE(doc.undoManager().canUndo());

    for (int ignored : {3, 5, -2}) {
        modes.setMasterDisplayMode(ignored);
        EXPECT_FALSE(doc.liveMode()) << ignored;
        EXPECT_EQ(doc.displayMode(), 0) << ignored;
    }
    modes.setMasterDisplayMode(4);
    EXPECT_TRUE(doc.liveMode());
}

} // namespace
} // namespace tessaline::test
