// The online leaderboards: the manager's list (registration order, removal of the first equal
// entry, look-ups out of range), the four definitions and their columns, and their release.

#include <gtest/gtest.h>

#include "FrontEnd/FE_Leaderboards.h"
#include "FrontEnd/NG_UiLeaderboardManager.h"

namespace
{
TEST(ngUiLeaderboardManager, KeepsTheRegisteredLeaderboardsInOrder)
{
    ngUiLeaderboardManager manager;
    ngUiLeaderboard a(1, 10), b(2, 20), c(1, 30);
    EXPECT_EQ(manager.AddLeaderboard(&a), &a);
    manager.AddLeaderboard(&b);
    manager.AddLeaderboard(&c);
    manager.AddLeaderboard(&a);
    EXPECT_EQ(manager.GetLeaderboardCount(), 4);
    EXPECT_EQ(manager.FindLeaderboard(1), &a) << "the first with the id";
    EXPECT_EQ(manager.FindLeaderboard(3), nullptr);
    manager.RemoveLeaderboard(&a);
    ASSERT_EQ(manager.GetLeaderboardCount(), 3);
    EXPECT_EQ(manager.GetLeaderboard(0), &b);
    EXPECT_EQ(manager.GetLeaderboard(2), &a) << "only the first equal entry goes";
    EXPECT_EQ(manager.GetLeaderboard(3), nullptr);
    EXPECT_EQ(manager.GetLeaderboard(-1), nullptr);
    ngUiLeaderboard absent(9, 90);
    manager.RemoveLeaderboard(&absent);
    EXPECT_EQ(manager.GetLeaderboardCount(), 3);
}

TEST(ngUiLeaderboard, HoldsAtMostSixtyFourColumns)
{
    ngUiLeaderboard leaderboard(11, 8000);
    for (int32_t i = 0; i < ngUiLeaderboard::kMaxColumns; ++i)
        ASSERT_TRUE(leaderboard.AddColumn(i, i, i == 3));
    EXPECT_FALSE(leaderboard.AddColumn(99, 99, false));
    EXPECT_EQ(leaderboard.GetColumnCount(), ngUiLeaderboard::kMaxColumns);
    EXPECT_TRUE(leaderboard.GetColumn(3)->hidden);
    EXPECT_EQ(leaderboard.GetColumn(ngUiLeaderboard::kMaxColumns), nullptr);
}

// Nothing without a manager; with one, the four in order with the 32 columns (ids 0, 2 .. 32);
// the release leaves the manager empty (and deletes them: the sanitizer runs see a leak else).
TEST(feLeaderboards, TheFourAreDefinedAndReleased)
{
    muloLeaderboard_DefineLeaderboards();
    muloLeaderboard_ReleaseLeaderboards();
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::CreateInstance();
    muloLeaderboard_DefineLeaderboards();
    ASSERT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count);
    const int32_t ids[] = {11, 21, 31, 41};
    for (int32_t i = 0; i < feLeaderboards_Count; ++i)
    {
        const ngUiLeaderboard* leaderboard = manager->GetLeaderboard(i);
        EXPECT_EQ(leaderboard->GetID(), ids[i]);
        EXPECT_EQ(leaderboard->GetNameTextId(), 8000 + i);
        ASSERT_EQ(leaderboard->GetColumnCount(), feLeaderboards_ColumnCount);
        EXPECT_EQ(leaderboard->GetColumn(0)->columnId, 0);
        EXPECT_EQ(leaderboard->GetColumn(1)->columnId, 2);
        EXPECT_EQ(leaderboard->GetColumn(31)->columnId, 32);
        EXPECT_EQ(leaderboard->GetColumn(31)->statisticIndex, 31);
        EXPECT_FALSE(leaderboard->GetColumn(5)->hidden);
    }
    muloLeaderboard_ReleaseLeaderboards();
    EXPECT_EQ(manager->GetLeaderboardCount(), 0);
    ngUiLeaderboardManager::DestroyInstance();
}
} // namespace
