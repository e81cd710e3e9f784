// The online leaderboards: the manager's list (registration order, removal of the first equal
// entry, look-ups out of range), the four definitions and their columns, and their release.

#include <gtest/gtest.h>

#include <vector>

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

// A player's row: the four totals (time flying in whole minutes, rounded up), then the block of
// the match's plane class or pack (any case) holding the same four, zeros elsewhere.
TEST(feLeaderboards, ARowHoldsTheTotalsAndTheBlockOfTheMatchsPack)
{
    struct Case
    {
        const char* pack;
        float seconds;
        int block;  // -1: no block
        float minutes;
    };
    for (const Case& c : {Case{"all_rookie_class", 150.0f, 0, 3.0f}, Case{"ALL_Speed_Pack", 60.0f, 4, 1.0f},
                          Case{"all_rocket_pack2", 0.5f, 6, 1.0f}, Case{"all_tank_pack", 120.0f, -1, 2.0f},
                          Case{nullptr, 0.0f, -1, 0.0f}})
    {
        SCOPED_TRACE(c.pack != nullptr ? c.pack : "(none)");
        const std::vector<float> row = muloLeaderboard_BuildRow(5.0f, 2.0f, 1.0f, c.seconds, c.pack);
        ASSERT_EQ(row.size(), size_t(feLeaderboards_ColumnCount));
        const std::vector<float> totals = {5.0f, 2.0f, 1.0f, c.minutes};
        EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + 4), totals);
        for (int block = 0; block < 7; ++block)
        {
            const std::vector<float> values(row.begin() + 4 + 4 * block, row.begin() + 8 + 4 * block);
            EXPECT_EQ(values, block == c.block ? totals : std::vector<float>(4, 0.0f)) << block;
        }
    }
}

TEST(feLeaderboards, ThePerformanceValueFollowsTheGameMode)
{
    struct Case
    {
        int32_t mode;
        float kills, deaths;
        int32_t target, rounds;
        float value;
    };
    for (const Case& c : {Case{0, 3.0f, 1.0f, 6, 5, 0.5f}, Case{1, 4.0f, 0.0f, 4, 0, 1.0f},
                          Case{0, 3.0f, 1.0f, 0, 5, 0.0f}, Case{1, 3.0f, 1.0f, -1, 5, 0.0f},
                          Case{2, 9.0f, 1.0f, 6, 4, 0.75f}, Case{3, 0.0f, 4.0f, 6, 4, 0.0f},
                          Case{2, 1.0f, 1.0f, 6, 0, 0.0f}, Case{4, 9.0f, 1.0f, 6, 4, 0.0f},
                          Case{6, 9.0f, 1.0f, 6, 4, 0.0f}})
        EXPECT_FLOAT_EQ(muloLeaderboard_PerformanceValue(c.mode, c.kills, c.deaths, c.target, c.rounds), c.value)
            << "mode " << c.mode << " target " << c.target << " rounds " << c.rounds;
}

// Rows queue in order; a flood keeps the newest 64 and no list grows past 64 values.
TEST(ngUiLeaderboardManager, QueuesRowsBoundedInCountAndSize)
{
    ngUiLeaderboardManager manager;
    manager.WriteStats(7, 1, 0.5f, {0.0f}, std::vector<float>(32, 2.0f));
    ASSERT_EQ(manager.GetQueuedRows().size(), 1u);
    const ngUiLeaderboardRow& row = manager.GetQueuedRows().front();
    EXPECT_EQ(row.onlineIdLow, 7u);
    EXPECT_EQ(row.onlineIdHigh, 1u);
    EXPECT_EQ(row.performance, 0.5f);
    EXPECT_EQ(row.first, std::vector<float>{0.0f});
    EXPECT_EQ(row.values.size(), 32u);

    manager.WriteStats(8, 0, 0.0f, {}, std::vector<float>(1000, 1.0f));
    EXPECT_EQ(manager.GetQueuedRows().back().values.size(), size_t(ngUiLeaderboard::kMaxColumns));
    for (uint32_t i = 0; i < 100; ++i)
        manager.WriteStats(100 + i, 0, 0.0f, {}, {});
    ASSERT_EQ(manager.GetQueuedRows().size(), ngUiLeaderboardManager::kMaxQueuedRows);
    EXPECT_EQ(manager.GetQueuedRows().front().onlineIdLow, 100u + 100u - uint32_t(ngUiLeaderboardManager::kMaxQueuedRows));
    EXPECT_EQ(manager.GetQueuedRows().back().onlineIdLow, 199u);
}
}  // namespace
