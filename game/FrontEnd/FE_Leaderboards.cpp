#include "FrontEnd/FE_Leaderboards.h"

#include <cmath>
#include <iterator>
#include <strings.h>

#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "Tracing/CR_Log.h"

namespace
{
struct LeaderboardRow
{
    int32_t id;
    int32_t nameTextId;
};
constexpr LeaderboardRow k_leaderboards[feLeaderboards_Count] = {{11, 8000}, {21, 8001}, {31, 8002}, {41, 8003}};

// The plane classes and packs of the row's blocks, in column order.
const char* const k_planePacks[] = {"all_rookie_class",  "all_pilot_class",  "all_veteran_class_raf",
                                    "all_veteran_class_usaaf", "all_speed_pack", "all_rocket_pack1",
                                    "all_rocket_pack2"};
static_assert(4 + 4 * std::size(k_planePacks) == size_t(feLeaderboards_ColumnCount), "a row fills the columns");
} // namespace

void muloLeaderboard_DefineLeaderboards()
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    if (manager == nullptr)
        return;
    for (const LeaderboardRow& row : k_leaderboards)
    {
        auto* leaderboard = new ngUiLeaderboard(row.id, row.nameTextId);
        for (int32_t column = 0; column < feLeaderboards_ColumnCount; ++column)
            leaderboard->AddColumn(column == 0 ? 0 : column + 1, column, false);
        manager->AddLeaderboard(leaderboard);
    }
    crLog_Info("muloLeaderboard - %d leaderboard(s) defined\n", int(manager->GetLeaderboardCount()));
}

void muloLeaderboard_ReleaseLeaderboards()
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    while (manager != nullptr && manager->GetLeaderboardCount() > 0)
    {
        ngUiLeaderboard* last = manager->GetLeaderboard(manager->GetLeaderboardCount() - 1);
        manager->RemoveLeaderboard(last);
        delete last;
    }
}

std::vector<float> muloLeaderboard_BuildRow(float kills, float deaths, float assists, float secondsFlying,
                                            const char* planePack)
{
    const float values[4] = {kills, deaths, assists, std::ceil(secondsFlying / 60.0f)};
    std::vector<float> row(values, values + 4);
    for (const char* pack : k_planePacks)
    {
        const bool match = planePack != nullptr && strcasecmp(planePack, pack) == 0;
        for (float value : values)
            row.push_back(match ? value : 0.0f);
    }
    return row;
}

float muloLeaderboard_PerformanceValue(int32_t gameMode, float kills, float deaths, int32_t dogfightTarget,
                                       int32_t roundCount)
{
    switch (gameMode)
    {
    case 0:
    case 1:
        return dogfightTarget >= 1 ? kills / float(dogfightTarget) : 0.0f;
    case 2:
    case 3:
        // No rounds would divide by zero.
        return roundCount >= 1 ? 1.0f - deaths / float(roundCount) : 0.0f;
    default:
        return 0.0f;
    }
}
