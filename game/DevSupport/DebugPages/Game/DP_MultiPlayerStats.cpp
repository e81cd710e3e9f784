/*
 * Turns the state of up to sixteen network slots into positioned debug text. BuildLines reads the
 * network controller, the player and entity managers and the statistics passed to it; Render draws
 * the base page first and then prints the result. An active slot keeps its block of lines when the
 * player or entity manager is missing, but without a network controller there is nothing to list.
 */
#include "DevSupport/DebugPages/Game/DP_MultiPlayerStats.h"

#include "AI/Network/AI_NetworkController.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/DebugPages/Game/DP_PlayerStats.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_PlayerManager.h"
#include "PM_RenderControl.h"

namespace
{
// Used for both the line step and the print call, so the row spacing follows the text size when it
// changes.
constexpr float kMultiStatsScale = 0.5f;
}

dpMultiPlayerStats::dpMultiPlayerStats() : twDebugPage("Multiplayer Statistics", "Tarnwing", 0) {}

std::vector<twDebugTextLine> dpMultiPlayerStats::BuildLines(const meStatisticsCollector* statistics, float height)
{
    std::vector<twDebugTextLine> lines;
    const aiNetworkController* network = aiNetworkController::GetInstance();
    if (network == nullptr)
        return lines;
    const float step = twDebug_LineStep(kMultiStatsScale, 2.5f);
    dpStatsCursor cursor(96.0f - step, 64.0f, step, height);
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    for (uint32_t slot = 0; slot < 16; ++slot)
    {
        if (!network->IsSlotActive(slot))
            continue;
        const int32_t entityId = network->GetNetPlayerEntity(slot);
        const aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
        const ngPlayer* player = players != nullptr ? players->GetPlayer(slot) : nullptr;
        cursor.Skip();
        // An entity that cannot be found reads as Alive and Inactive, in the colour of team 0.
        const char* life = entity == nullptr ? "Alive" : entity->IsDead() ? "Dead" : entity->IsDying() ? "Dying" : "Alive";
        lines.push_back({cursor.GetNameX() - 16.0f, cursor.GetY(), dpStats_TeamColour(entity != nullptr ? int32_t(entity->team) : 0),
                         twDebug_Format("%s  (Index: %u  EntityID: %d) [%s %s]", player != nullptr ? player->m_name.c_str() : "",
                                        slot, entityId, life, entity != nullptr && entity->IsActive() ? "Active" : "Inactive")});
        // Missing statistics print as 0, so the rows stay in place.
        for (int32_t id : kStatistics)
            cursor.Row(dpStats_Name(id), statistics != nullptr ? statistics->GetPlayerStatistic(int32_t(slot), id) : 0.0f, &lines);
    }
    return lines;
}

void dpMultiPlayerStats::Render()
{
    twDebugPage::Render();
    twDebug_PrintLines(BuildLines(meGameState::GetStatistics(), float(pmRenderControl_GetRequestedHeight())), kMultiStatsScale);
}
