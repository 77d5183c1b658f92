#include "cues/QZQLevelList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaline;

namespace {

std::vector<qint64> subindices(const QZQLevelList &list)
{
    std::vector<qint64> out;
    for (const QZQLevel &level : list)
        out.push_back(level.subindex());
    return out;
}

} // namespace

// The first level lives in the list, a second moves both out: order, copies,
// equality and reserve hold across that move and back after a clear.
TEST(QZQLevelList, KeepsItsLevelsInOrderAcrossTheMoveFromOneToMany)
{
    QZQLevelList list;
    EXPECT_TRUE(list.empty());
    list.emplace_back(0);
    list.front().setLevel(40);
    const QZQLevelList one = list;
    list.reserve(4);
    EXPECT_EQ(subindices(list), std::vector<qint64>{0});
    EXPECT_EQ(list, one) << "reserve changed the level";
    list.push_back(QZQLevel(2));
    list.emplace_back(5).setLevel(70);
    EXPECT_EQ(subindices(list), (std::vector<qint64>{0, 2, 5}));
    EXPECT_EQ(list.front().level(), 40);
    EXPECT_EQ(list.back().level(), 70);
    EXPECT_NE(list, one);

    QZQLevelList copy = list;
    copy[1].setLevel(10);
    EXPECT_EQ(list[1].level(), 0) << "a copy shares its levels";
    QZQLevelList moved = std::move(copy);
    EXPECT_EQ(subindices(moved), (std::vector<qint64>{0, 2, 5}));

    list.clear();
    EXPECT_TRUE(list.empty());
    list.emplace_back(3);
    EXPECT_EQ(subindices(list), std::vector<qint64>{3});
    EXPECT_EQ((QZQLevelList{QZQLevel(3)}), list);
}
