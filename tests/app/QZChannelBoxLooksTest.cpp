#include "app/QZChannelBoxLooks.h"
#include "app/QZChannelDisplay.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaline::test {
namespace {

// A new show (100 channels, patched one to one) laid out headless, its
// looks worked out once; then one change and a levels refresh.
class QZChannelBoxLooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        doc.windowControllerDidLoadNib();
        display.createChannelBoxesForViewport(QSizeF(600, 400));
        looks.refreshAll(doc, display.channelBoxes(), display.channelBoxContext());
    }
    std::vector<size_t> refreshLevels(const QZChannelBoxContext &context)
    {
        return looks.refreshLevels(doc, display.channelBoxes(), context);
    }
    // What a full refresh would show now.
    std::vector<QZChannelBoxAppearance> truth() const { return display.appearances(display.channelBoxContext()); }
    std::shared_ptr<QZCue> cue() const { return doc.currentCueForMode(doc.displayMode()); }

    QZCueDocument doc;
    QZChannelDisplay display{doc};
    QZChannelBoxLooks looks;
};

TEST_F(QZChannelBoxLooksTest, ALevelsRefreshWorksOutOnlyTheBoxesWhoseLevelsOrMarksMoved)
{
    EXPECT_TRUE(refreshLevels(display.channelBoxContext()).empty()) << "nothing moved";
    doc.setCueChannelSubindexLevel(cue(), 7, 0, 40);
    doc.setCueChannelSubindexLevel(cue(), 3, 0, 55);
    doc.setCueChannelSubindexMark(cue(), 90, 0, true);
    const quint64 before = looks.workedOut();
    EXPECT_EQ(refreshLevels(display.channelBoxContext()), (std::vector<size_t>{2, 6, 89}));
    EXPECT_EQ(looks.workedOut() - before, 3u);
    EXPECT_EQ(looks.looks(), truth());
    EXPECT_EQ(looks.looks()[6].level, QStringLiteral("40"));
    EXPECT_TRUE(looks.looks()[89].underline);
}

// What every box shares changed, or what the levels do not tell: every box
// is worked out again and the looks match a full refresh.
TEST_F(QZChannelBoxLooksTest, ASharedChangeWorksOutEveryBox)
{
    const std::vector<std::pair<const char *, std::function<void(QZChannelBoxContext &)>>> cases = {
        {"another patch", [&](QZChannelBoxContext &c) { c.setup = c.setup->copy(); }},
        {"another cue shown", [&](QZChannelBoxContext &c) { c.curq = c.curq->copy(); }},
        {"level display mode", [](QZChannelBoxContext &c) { c.levelDisplayMode = 1; }},
        {"grand master", [](QZChannelBoxContext &c) { c.masterLevel = 0.5; }},
        {"channel colours drawn", [](QZChannelBoxContext &c) { c.displayChannelColors = true; }},
    };
    for (const auto &[name, change] : cases) {
        looks.refreshAll(doc, display.channelBoxes(), display.channelBoxContext());
        QZChannelBoxContext context = display.channelBoxContext();
        change(context);
        const auto changed = refreshLevels(context);
        EXPECT_EQ(changed.size(), display.channelBoxes().size()) << name;
        std::vector<QZChannelBoxAppearance> expected;
        for (const QZChannelBox &box : display.channelBoxes())
            expected.push_back(channelBoxAppearance(box, context));
        EXPECT_EQ(looks.looks(), expected) << name;
    }
    // Drawn colours follow levels of other parameters: every levels refresh
    // works every box out while they are on.
    QZChannelBoxContext colours = display.channelBoxContext();
    colours.displayChannelColors = true;
    refreshLevels(colours);
    EXPECT_EQ(refreshLevels(colours).size(), display.channelBoxes().size());
}

} // namespace
} // namespace tessaline::test
