#include "app/playback/SceneButtonLayout.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

// Seven scenes in 400 x 300: rows of four, 150 wide, 1-4 in the first column
// top down, 5-7 in the second; three in the same area: one column, 200 wide.
TEST(SceneButtonLayout, OneColumnUpToFiveThenTwoNarrowerOnes)
{
    const QList<QRectF> seven = sceneButtonFrames(7, QSizeF(400, 300));
    ASSERT_EQ(seven.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(seven[i].width(), 150) << i;
        EXPECT_DOUBLE_EQ(seven[i].height(), 25) << i;
        EXPECT_DOUBLE_EQ(seven[i].x(), i < 4 ? 400.0 / 3 - 75 - 20 - 9 : 400.0 / 3 - 75 - 20 - 9 + 400.0 / 3 + 40) << i;
    }
    // From the top margin of 30 down, 40 apart; the second column starts at the top again.
    EXPECT_DOUBLE_EQ(seven[0].y(), 300 - 230 - 25);
    EXPECT_DOUBLE_EQ(seven[3].y(), 300 - 110 - 25);
    EXPECT_DOUBLE_EQ(seven[4].y(), seven[0].y());

    const QList<QRectF> three = sceneButtonFrames(3, QSizeF(400, 300));
    ASSERT_EQ(three.size(), 3);
    EXPECT_DOUBLE_EQ(three[0].x(), 200 - 100 - 9);
    EXPECT_DOUBLE_EQ(three[0].width(), 200);
    EXPECT_LT(three[0].y(), three[2].y());
}

// Only as many rows as fit: scenes past two full columns get no button, and
// an area too low for one row gets none at all.
TEST(SceneButtonLayout, ScenesBeyondTheRowsThatFitGetNoButton)
{
    EXPECT_EQ(sceneButtonFrames(12, QSizeF(400, 150)).size(), 6); // 120 / 40 = 3 rows
    EXPECT_TRUE(sceneButtonFrames(3, QSizeF(400, 60)).isEmpty());
    EXPECT_TRUE(sceneButtonFrames(0, QSizeF(400, 300)).isEmpty());
}

} // namespace
} // namespace tessaline::test
