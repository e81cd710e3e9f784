/*
 * Turns the collector's figures into positioned text: a heading and 75 player rows, then four
 * teams with a title and 12 rows each. BuildLines places it all through one dpStatsCursor, so the
 * teams carry on in the column where the player's rows stopped. Render supplies the live collector
 * and the requested height and prints the result.
 */
#include "DevSupport/DebugPages/Game/DP_PlayerStats.h"

#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "PM_RenderControl.h"

namespace
{
constexpr uint32_t kStatsRowColour = 0xCCCCCCFFu;
constexpr float kPlayerStatsScale = 0.6f;
const char* const k_statsTeamNames[] = {"Neutral", "Allies", "Axis", "Hostile"};
}  // namespace

void dpStatsCursor::Row(const char* name, float value, std::vector<twDebugTextLine>* lines)
{
    // The step is taken before the row is placed, so the cursor starts at the heading's y and the
    // first row lands one step under it.
    m_y += m_step;
    // At a height of 720 a row may sit as low as 656; the next one opens a column whose names
    // start at 64 + 280 + 64 = 408.
    if (m_y > m_height - 64.0f)
    {
        m_y = 96.0f;
        m_nameX = m_nameX + 280.0f + 64.0f;
    }
    lines->push_back({m_nameX, m_y, kStatsRowColour, name});
    lines->push_back({m_nameX + 280.0f, m_y, kStatsRowColour, twDebug_Format("%.2f", value)});
}

const char* dpStats_Name(int32_t id)
{
    const char* name = meStatisticsDatabase::GetStatisticName(id);
    return name[0] != '\0' ? name : "Unknown";
}

const char* dpStats_TeamName(int32_t id)
{
    // The database's names carry a "Team_" prefix the page leaves out.
    const char* name = meStatisticsDatabase::GetTeamStatisticName(id);
    // The empty test has to come first: 5 added to an empty name would point past its terminator.
    return name[0] != '\0' ? name + 5 : "Unknown";
}

uint32_t dpStats_TeamColour(int32_t team)
{
    static const uint32_t k_colours[] = {0xFFFFFFFFu, 0x0000FFFFu, 0xFF0000FFu, 0xFF8000FFu};
    return team >= 0 && team < 4 ? k_colours[team] : k_colours[0];
}

dpPlayerStats::dpPlayerStats() : twDebugPage("Player Statistics", "Tarnwing", 0) {}

std::vector<twDebugTextLine> dpPlayerStats::BuildLines(const meStatisticsCollector* statistics, float height)
{
    std::vector<twDebugTextLine> lines;
    lines.push_back({48.0f, 96.0f, twDebugColour_White, "Player Stats:"});
    dpStatsCursor cursor(96.0f, 64.0f, twDebug_LineStep(kPlayerStatsScale, 2.5f), height);
    for (int32_t id = 0; id < 75; ++id)
        cursor.Row(dpStats_Name(id), statistics != nullptr ? statistics->GetLocalPlayerStatistic(id) : 0.0f, &lines);
    for (int32_t team = 0; team < 4; ++team)
    {
        cursor.Skip();
        lines.push_back({cursor.GetNameX() - 16.0f, cursor.GetY(), twDebugColour_White,
                         twDebug_Format("%s stats:", k_statsTeamNames[team])});
        for (int32_t id = 0; id < 12; ++id)
            cursor.Row(dpStats_TeamName(id), statistics != nullptr ? statistics->GetTeamStatistic(team, id) : 0.0f, &lines);
    }
    return lines;
}

void dpPlayerStats::Render()
{
    twDebugPage::Render();
    twDebug_PrintLines(BuildLines(meGameState::GetStatistics(), float(pmRenderControl_GetRequestedHeight())), kPlayerStatsScale);
}
