// The statistics pages: the player page's rows and second column, unknown ids, team values read
// from the live statistics, and the multiplayer page's header-only cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Game/DP_MultiPlayerStats.h"
#include "DevSupport/DebugPages/Game/DP_PlayerStats.h"
#include "Metagame/State/ME_StatisticsCollector.h"

namespace
{
// Checks the text lines that the player and multiplayer statistics pages build from the live
// statistics collector, along with the name and colour lookups by id. The static BuildLines
// functions take the collector and a screen height, so layout and values can be compared without
// drawing. Lines come as a name followed by its value, which the index arithmetic in the player
// page test relies on.
class StatisticsPagesTest : public dsPageTest
{
};

const twDebugTextLine* Find(const std::vector<twDebugTextLine>& lines, const std::string& text)
{
    // Returns the first exact match, or null. The pointer leads into the caller's vector, so it
    // can be turned into an index but is valid only while that vector is unchanged.
    for (const twDebugTextLine& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}
}  // namespace

TEST_F(StatisticsPagesTest, NamesByIdWithUnknownOutsideTheLists)
{
    const struct
    {
        // The ids sit on the edges of both lists: 11 is the last team statistic and 74 the last
        // player one, so 12 and 75 are the first unknown ids, and -1 lies below both.
        int32_t id;
        const char* name;
        const char* team;
    } cases[] = {{0, "Kills", "Kills"},        {11, "PointsLost", "SurvivorRoundsWon"},
                 {12, "ResourcePointsAwarded", "Unknown"}, {74, "Derived_AceTokensSecondary", "Unknown"},
                 {75, "Unknown", "Unknown"},    {-1, "Unknown", "Unknown"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.id);
        EXPECT_STREQ(dpStats_Name(test.id), test.name);
        EXPECT_STREQ(dpStats_TeamName(test.id), test.team);
    }
    EXPECT_EQ(dpStats_TeamColour(1), 0x0000FFFFu);
    EXPECT_EQ(dpStats_TeamColour(3), 0xFF8000FFu);
    // A team number without a colour of its own falls back to white.
    EXPECT_EQ(dpStats_TeamColour(9), 0xFFFFFFFFu);
}

TEST_F(StatisticsPagesTest, PlayerPageFillsColumnsAndReadsTheTeams)
{
    dpPlayerStats& page = Start<dpPlayerStats>("t . a .");
    Run();
    EXPECT_TRUE(page.IsOpen());
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    ASSERT_NE(statistics, nullptr);
    statistics->BeginMissionRecords(nullptr);
    // Team 2, statistic 9: the value looked up under "Axis stats:" at the end of the test.
    statistics->SetTeamStatistic(2, 9, 4.5f);

    const std::vector<twDebugTextLine> lines = dpPlayerStats::BuildLines(statistics, 360.0f);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (twDebugTextLine{48.0f, 96.0f, twDebugColour_White, "Player Stats:"}));
    // 75 rows, 4 team headings and 48 team rows: each a name and a value.
    EXPECT_EQ(lines.size(), 1u + 2u * 75u + 4u + 2u * 48u);
    const float step = twDebug_LineStep(0.6f, 2.5f);
    EXPECT_EQ(lines[1].x, 64.0f);
    EXPECT_FLOAT_EQ(lines[1].y, 96.0f + step);
    EXPECT_EQ(lines[2].x, 344.0f);
    EXPECT_EQ(lines[2].text, "0.00");
    EXPECT_EQ(lines[1].colour, 0xCCCCCCFFu);
    // The first row past 296 starts the second column at y 96, 64 right of the values.
    size_t broken = 0;
    // The search starts at 1 to skip the heading, which leaves 0 free to mean that no second
    // column was found.
    for (size_t i = 1; i < lines.size() && broken == 0; ++i)
        if (lines[i].x > 344.0f)
            broken = i;
    ASSERT_NE(broken, 0u);
    // Names start at 344 + 64 = 408, and values keep their distance of 280 from them: 64 to 344 in
    // the first column, 408 to 688 here.
    EXPECT_EQ(lines[broken].x, 408.0f);
    EXPECT_EQ(lines[broken].y, 96.0f);
    EXPECT_EQ(lines[broken + 1].x, 688.0f);
    // Two entries back is the name of the row before the break, the last one that still fits above
    // the limit of 360 - 64 = 296.
    EXPECT_LE(lines[broken - 2].y, 296.0f);

    const twDebugTextLine* axis = Find(lines, "Axis stats:");
    ASSERT_NE(axis, nullptr);
    const size_t at = size_t(axis - lines.data());
    // Row n after a heading has its name at at + 1 + 2n and its value one further, so statistic 9
    // is at at + 19 and at + 20.
    EXPECT_EQ(lines[at + 1 + 2 * 9].text, "PointsAwarded");
    EXPECT_EQ(lines[at + 2 + 2 * 9].text, "4.50");
    EXPECT_EQ(axis->x, lines[at + 1].x - 16.0f);
}

TEST_F(StatisticsPagesTest, MultiplayerPageWithoutActiveSlotsShowsTheHeaderOnly)
{
    Start<dpMultiPlayerStats>("t . a .");
    Run();
    EXPECT_TRUE(dpMultiPlayerStats::BuildLines(meGameState::GetStatistics(), 360.0f).empty()) << "no network game";
    // The controller is not passed to BuildLines; that it exists is the only difference from the
    // call above.
    aiNetworkController network;
    EXPECT_TRUE(dpMultiPlayerStats::BuildLines(meGameState::GetStatistics(), 360.0f).empty()) << "no active slot";
}
