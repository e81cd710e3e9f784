// The online leaderboards: the four definitions and their columns, their release, a player's row
// and the performance value.

#include <gtest/gtest.h>

#include <vector>

#include "FrontEnd/FE_Leaderboards.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"

namespace
{
// Nothing without a manager; with one (online), the four in order with their 32 columns;
// the release leaves the manager empty (and deletes them: the sanitizer runs see a leak else).
TEST(feLeaderboards, TheFourAreDefinedAndReleased)
{
    muloLeaderboard_DefineLeaderboards();
    muloLeaderboard_ReleaseLeaderboards();
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::CreateInstance();
    ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
    muloLeaderboard_DefineLeaderboards();
    ASSERT_EQ(manager->GetLeaderboardCount(), feLeaderboards_Count);
    const int32_t ids[] = {11, 21, 31, 41};
    for (int32_t i = 0; i < feLeaderboards_Count; ++i)
    {
        const ngUiLeaderboard* leaderboard = manager->GetLeaderboard(i);
        EXPECT_EQ(leaderboard->GetID(), ids[i]);
        EXPECT_EQ(leaderboard->GetSecondId(), 8000 + i);
        ASSERT_EQ(leaderboard->GetColumnCount(), feLeaderboards_ColumnCount);
        EXPECT_EQ(leaderboard->GetColumn(31)->statisticIndex, 31);
        EXPECT_FALSE(leaderboard->GetColumnProperty(0, 5));
    }
    ngUiLeaderboardManager::SetOnlineQuery(nullptr);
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
}  // namespace
