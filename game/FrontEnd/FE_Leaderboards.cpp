#include "FrontEnd/FE_Leaderboards.h"

#include "FrontEnd/NG_UiLeaderboardManager.h"
#include "Tracing/CR_Log.h"

namespace
{
struct LeaderboardRow
{
    int32_t id;
    int32_t nameTextId;
};
constexpr LeaderboardRow k_leaderboards[feLeaderboards_Count] = {{11, 8000}, {21, 8001}, {31, 8002}, {41, 8003}};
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
