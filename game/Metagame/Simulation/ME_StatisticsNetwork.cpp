// The statistics' side of a network game: what the collector sends (deltas, host values, peer
// values and a joiner's snapshots) and what it does with what arrives. The network messages
// check who sent a record; the receivers here check what it says before anything is written.

#include "Metagame/State/ME_StatisticsCollector.h"

#include <algorithm>
#include <cmath>

#include "AI/Events/EV_EventTypes.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "FrontEnd/FE_Leaderboards.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_Trace.h"
#include "Network/Peers/NG_PeerList.h"
#include "Tracing/CR_Log.h"

namespace
{
// The network game's non-entity handler, unless a sink is set.
class meStatisticsHandlerSink final : public meStatisticsNetworkSink
{
public:
    void SendChange(const evEvent_StatisticChange& record) override
    {
        // The handler is fetched for each record instead of being kept, and without one the record
        // is dropped silently; the local value has been written by then and stays.
        if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
            handler->OnStatisticChange(record);
    }
    void SendTeamChange(const evEvent_TeamStatisticChange& record) override
    {
        if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
            handler->OnTeamStatisticChange(record);
    }
    void SendUpdate(const evEvent_StatisticsUpdate& record) override
    {
        if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
            handler->OnStatisticsUpdate(record);
    }
};

// The choice is made anew at every send, so a sink set or cleared during a game takes effect with
// the next record. The default sink has no state and is built on first use.
meStatisticsNetworkSink& meStatistics_Sink()
{
    static meStatisticsHandlerSink handler;
    meStatisticsNetworkSink* sink = meStatisticsCollector::GetNetworkSink();
    return sink != nullptr ? *sink : handler;
}

void meStatistics_SendChange(int32_t entityId, int32_t id, float value, meStatisticChangeKind kind)
{
    evEvent_StatisticChange record;
    record.ownerId = entityId;
    record.statisticId = id;
    record.value = value;
    // The kind decides how the receiver reads the value: a delta is added to what it holds, while
    // a host or peer value replaces it.
    record.mode = kind;
    meStatistics_Sink().SendChange(record);
}

void meStatistics_SendTeamChange(int32_t team, int32_t id, float value, meStatisticChangeKind kind)
{
    evEvent_TeamStatisticChange record;
    record.team = team;
    record.statisticId = id;
    record.value = value;
    record.mode = kind;
    meStatistics_Sink().SendTeamChange(record);
}

bool meStatistics_IsStored(int32_t id)
{
    // The receivers index a record's values directly with an id from the network, so this range is
    // what keeps them inside the array; an id equal to meStatistic_StoredCount is already outside.
    return id >= 0 && id < meStatistic_StoredCount;
}

bool meStatistics_IsTeam(int32_t team, int32_t id)
{
    return team >= 0 && team < meStatistics_TeamCount && id >= 0 && id < meTeamStatistic_Count;
}

// The player property "SyncedStats" of a player; null when it has none.
ngPropertyValue* meStatistics_SyncedStats(const ngPlayer* player)
{
    // A missing property and a property of 0 mean different things to
    // AreAllPlayersStatisticsSynced: only the second holds the game back.
    return player != nullptr ? player->m_properties.FindValue("SyncedStats") : nullptr;
}

// Outside network games every entity is this machine's, and so it is in a network game without a
// transport (no peer list: the single-process drivers), where every record counts here. With one,
// an entity a player slot owns is its slot machine's, and one no slot owns (the computer's
// aircraft) is the host's: a client, also one not yet given its control data or left without a
// node, never takes it for its own.
bool meStatistics_IsEntityControlledLocally(int32_t entityId)
{
    if (!aiNetwork_IsNetworkGame() || ngPeerList::GetInstance() == nullptr)
        return true;
    aiNetworkController* controller = aiNetworkController::GetInstance();
    // Without a controller no owner can be found, so nothing is claimed, not even on the host.
    if (controller == nullptr)
        return false;
    const ngPeerNodeId owner = controller->GetEntityOwnerPeerNode(entityId);
    if (owner == ngInvalidId)
        return aiNetwork_IsHost();
    // If node 2 owns the entity, this is true on node 2 and false elsewhere, the host included.
    return owner == aiNetwork_GetLocalPeerNode();
}

// The collector (a floor below) asks this side which entities this machine controls.
[[maybe_unused]] const bool kControlledLocallyQuerySet =
    (meStatisticsCollector::SetControlledLocallyQuery(&meStatistics_IsEntityControlledLocally), true);
} // namespace

// The change is applied here first and then sent as the delta, not as the new value, so that
// changes made on two machines at once both count: from 10, one adding 1 and the other 2 arrive at
// 13 on both, in whichever order the records come. An id outside the stored range is passed to
// AddToStatistic but never sent.
float meStatisticsCollector::AddToStatisticAndBroadcast(int32_t entityId, int32_t id, float delta)
{
    const float value = AddToStatistic(entityId, id, delta);
    if (aiNetwork_IsNetworkGame() && entityId != -1 && meStatistics_IsStored(id))
        meStatistics_SendChange(entityId, id, delta, meStatisticChange_Delta);
    return value;
}

float meStatisticsCollector::AddToTeamStatisticAndBroadcast(int32_t team, int32_t id, float delta)
{
    const float value = AddToTeamStatistic(team, id, delta);
    // The local addition above runs in any case; only the sending depends on a network game and on
    // a valid team and id.
    if (aiNetwork_IsNetworkGame() && meStatistics_IsTeam(team, id))
        meStatistics_SendTeamChange(team, id, delta, meStatisticChange_Delta);
    return value;
}

// Sends the host's current value, which replaces the one a client holds and so removes any drift
// left by deltas. On other machines it does nothing.
void meStatisticsCollector::SendStatistic(int32_t entityId, int32_t id)
{
    if (aiNetwork_IsHost() && meStatistics_IsStored(id))
        meStatistics_SendChange(entityId, id, GetStatistic(entityId, id), meStatisticChange_HostValue);
}

void meStatisticsCollector::SendTeamStatistic(int32_t team, int32_t id)
{
    if (aiNetwork_IsHost() && meStatistics_IsTeam(team, id))
        meStatistics_SendTeamChange(team, id, GetTeamStatistic(team, id), meStatisticChange_HostValue);
}

// The counterpart of SendStatistic for values that the entity's own machine knows best: the sender
// must control the entity, and the host takes the value too. Outside a network game the control
// test is true for every entity, so the caller checks for a network game first.
void meStatisticsCollector::SendPeerControlledStatistic(int32_t entityId, int32_t id)
{
    if (meStatistics_IsEntityControlledLocally(entityId) && meStatistics_IsStored(id))
        meStatistics_SendChange(entityId, id, GetStatistic(entityId, id), meStatisticChange_PeerValue);
}

void meStatisticsCollector::SendStatisticsUpdate(int32_t entityId, uint8_t destination)
{
    if (!aiNetwork_IsHost())
        return;
    evEvent_StatisticsUpdate record;
    record.ownerId = entityId;
    record.playerSlot = destination;
    // The values travel without their ids, so sender and receiver must both take the order from
    // this one list.
    const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
    for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
        record.values[i] = GetStatistic(entityId, ids[i]);
    // The slot after the last statistic carries the host's game time, which makes the array one
    // longer than kStatisticCount; OnStatisticsUpdate reads it from the same index.
    record.values[NV_StatisticsUpdate::kStatisticCount] = aiNetwork_GetGameTime();
    meStatistics_Sink().SendUpdate(record);
}

// Brings a joining machine up to date: for each active player with an entity the resource points
// as single host values and then the snapshot, and at the end the team kills and deaths. Only the
// snapshot carries the destination; the single values go out as ordinary change records, which is
// harmless to clients that already hold them because they replace instead of adding.
void meStatisticsCollector::BroadcastAllStatistics(uint8_t destination)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    if (aiNetwork_IsHost() && controller != nullptr)
    {
        ngPrintf("Sending every active player's statistics to peer node %d\n", int(destination));
        for (uint32_t slot = 0; slot < uint32_t(meStatistics_MaxPlayers); ++slot)
        {
            const int32_t entityId = controller->GetNetPlayerEntity(slot);
            // A slot can be active while its player has no entity, and then there is no record to
            // send.
            if (!controller->IsSlotActive(slot) || entityId == -1)
                continue;
            for (int32_t id : {meStatistic_ResourcePointsAwarded, meStatistic_SpendResourcePoints,
                               meStatistic_ResourcePointsLost})
                SendStatistic(entityId, id);
            SendStatisticsUpdate(entityId, destination);
        }
        // Team 1 the Allies, team 2 the Axis.
        SendTeamStatistic(1, meTeamStatistic_Deaths);
        SendTeamStatistic(1, meTeamStatistic_Kills);
        SendTeamStatistic(2, meTeamStatistic_Deaths);
        SendTeamStatistic(2, meTeamStatistic_Kills);
    }
    // Set on every machine that calls this, also when it is not the host and sent nothing.
    m_changed = true;
}

// Publishes the local player's final values and then marks the player as synced. The values go out
// before the property is set, because the property is what AreAllPlayersStatisticsSynced waits for
// on each machine.
void meStatisticsCollector::PerformEndOfGameStatisticsSync()
{
    if (!aiNetwork_IsNetworkGame())
        return;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // With no player entity the id stays -1; the values are then read for -1 just for the log
    // line, and none are sent.
    const int32_t entityId = player != nullptr ? player->GetId() : -1;
    float values[std::size(meStatistics_PeerValueIds)];
    for (size_t i = 0; i < std::size(meStatistics_PeerValueIds); ++i)
        values[i] = GetStatistic(entityId, meStatistics_PeerValueIds[i]);
    // The log line reads values[0] to values[6], so meStatistics_PeerValueIds must keep at least
    // seven ids.
    ngPrintf("Player %d - PerformEndOfGameStatisticsSync() for entity %d\n  Stats: %.2f, %.2f, %.2f, %.2f, %.2f, "
             "%.2f %.2f\n",
             int(aiNetwork_GetLocalPlayerNetId()), int(entityId), double(values[0]), double(values[1]),
             double(values[2]), double(values[3]), double(values[4]), double(values[5]), double(values[6]));
    if (entityId != -1)
        for (int32_t id : meStatistics_PeerValueIds)
            SendPeerControlledStatistic(entityId, id);
    // Both marks are set even when there was no entity to send for; otherwise a player without an
    // aircraft at the end would keep the others waiting.
    m_peerValuesSent = true;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (ngPropertyValue* synced = meStatistics_SyncedStats(players != nullptr ? players->GetLocalPlayer(0) : nullptr))
        synced->SetFromInt(1);
}

bool meStatisticsCollector::OnStatisticChange(const evEvent_StatisticChange& record)
{
    // The checks run in a lambda so that every refusal, from whichever branch, passes the one
    // counter below.
    const bool taken = [&] {
        if (record.ownerId == -1 || !meStatistics_IsStored(record.statisticId) || !std::isfinite(record.value))
            return false;
        switch (record.mode)
        {
        case meStatisticChange_Delta:
            // A delta that would take the value past the float range is refused.
            if (FindRecord(record.ownerId) == nullptr ||
                !std::isfinite(GetStatistic(record.ownerId, record.statisticId) + record.value))
                return false;
            AddToStatistic(record.ownerId, record.statisticId, record.value);
            return true;
        case meStatisticChange_HostValue:
        case meStatisticChange_PeerValue:
        {
            // A host value is meant for clients, so the host refuses one and keeps its own. A peer
            // value passes on any machine, the host included.
            if (record.mode == meStatisticChange_HostValue && !aiNetwork_IsClient())
                return false;
            meStatisticsRecord* owner = FindRecord(record.ownerId);
            if (owner == nullptr)
                return false;
            // The value is written straight into the record and replaces the old one, so receiving
            // it twice changes nothing, unlike a delta. The id was checked against the stored
            // range above.
            owner->values[size_t(record.statisticId)] = record.value;
            if (record.mode == meStatisticChange_PeerValue)
                ngPrintf("Received peer-controlled stat for entity %d: %s = %.2f\n", int(record.ownerId),
                         meStatisticsDatabase::GetStatisticName(record.statisticId), double(record.value));
            return true;
        }
        default:
            return false;
        }
    }();
    if (!taken)
        ++m_refusedNetworkRecords;
    return taken;
}

// Follows OnStatisticChange, but needs no record lookup: a team and id in range always have a
// value to change.
bool meStatisticsCollector::OnTeamStatisticChange(const evEvent_TeamStatisticChange& record)
{
    const bool taken = [&] {
        if (!meStatistics_IsTeam(record.team, record.statisticId) || !std::isfinite(record.value))
            return false;
        switch (record.mode)
        {
        case meStatisticChange_Delta:
            if (!std::isfinite(GetTeamStatistic(record.team, record.statisticId) + record.value))
                return false;
            AddToTeamStatistic(record.team, record.statisticId, record.value);
            return true;
        case meStatisticChange_HostValue:
            if (!aiNetwork_IsClient())
                return false;
            SetTeamStatistic(record.team, record.statisticId, record.value);
            return true;
        case meStatisticChange_PeerValue:
            SetTeamStatistic(record.team, record.statisticId, record.value);
            return true;
        default:
            return false;
        }
    }();
    if (!taken)
        ++m_refusedNetworkRecords;
    return taken;
}

bool meStatisticsCollector::OnStatisticsUpdate(const evEvent_StatisticsUpdate& record)
{
    const bool taken = [&] {
        if (record.ownerId == -1)
            return false;
        // The loop covers the game time as well as the statistics. One value that is not finite
        // refuses the whole snapshot before anything is written, so it is never taken in part.
        for (const float value : record.values)
            if (!std::isfinite(value))
                return false;
        const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
        // An entity not known here yet loses its values, but the record still counts as taken and
        // its time is still used.
        if (meStatisticsRecord* owner = FindRecord(record.ownerId))
        {
            for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
                owner->values[size_t(ids[i])] = record.values[i];
            ngPrintf("Took the statistics snapshot of entity %d\n", int(record.ownerId));
        }
        // The host entry time is marked only when the clock accepted the time, so a snapshot whose
        // time is turned down leaves the mark alone.
        if (aiNetwork_SetAuthoritativeTime(record.values[NV_StatisticsUpdate::kStatisticCount]))
            aiNetwork_MarkHostEntryTime();
        m_changed = true;
        return true;
    }();
    if (!taken)
        ++m_refusedNetworkRecords;
    return taken;
}

// True when no active player still has "SyncedStats" at 0. Players who left, and those without the
// property, are passed over so that they cannot hold up the end of the game; with no player list
// there is nobody to wait for.
bool meStatisticsCollector::AreAllPlayersStatisticsSynced() const
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players == nullptr)
        return true;
    for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player == nullptr || !player->m_active)
            continue;
        if (const ngPropertyValue* synced = meStatistics_SyncedStats(player); synced != nullptr && synced->GetAsInt() == 0)
            return false;
    }
    return true;
}

muloLeaderboardGame muloLeaderboard_ReadGame()
{
    muloLeaderboardGame game;
    game.mode = aiNetwork_GetGameMode();
    game.planePack = aiNetworkGame_GetPlanePack();
    game.target = aiNetworkGame_GetKillLimit();
    game.rounds = aiNetworkGame_GetRoundCount();
    return game;
}

int32_t muloLeaderboard_WriteGameRows(const meStatisticsCollector& collector, const muloLeaderboardGame& game)
{
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (manager == nullptr || players == nullptr)
        return 0;
    int32_t written = 0;
    int32_t replaced = 0;
    int32_t firstReplacedSlot = -1;
    for (uint32_t slot = 0; slot < collector.GetPlayerRecordCount(); ++slot)
    {
        // One slot number addresses both the player list and the collector's records, so the two
        // must share their order or a row would go to the wrong player.
        const ngPlayer* player = players->GetPlayer(slot);
        if (player == nullptr || !player->m_active)
            continue;
        const float kills = collector.GetPlayerStatistic(int32_t(slot), meStatistic_Kills);
        const float deaths = collector.GetPlayerStatistic(int32_t(slot), meStatistic_Deaths);
        const float assists = collector.GetPlayerStatistic(int32_t(slot), meStatistic_Assists);
        const float flying = collector.GetPlayerStatistic(int32_t(slot), meStatistic_FlightTime);
        ngUiLeaderboardStatistics statistics;
        // The low half of the 64-bit id goes into the key and the high half into the value:
        // 0x0000000200000005 gives 5 and 2.
        statistics.playerKey = int32_t(uint32_t(player->m_uniqueId & 0xFFFFFFFFu));
        statistics.playerValue = int32_t(uint32_t(player->m_uniqueId >> 32));
        statistics.score = muloLeaderboard_PerformanceValue(game.mode, kills, deaths, game.target, game.rounds);
        statistics.first = {0.0f};
        statistics.values = muloLeaderboard_BuildRow(kills, deaths, assists, flying, game.planePack.c_str());
        // Replaces the values in place and returns how many there were, so it has to run before
        // the row is submitted. The score is covered too, since it was computed from the same
        // kills and deaths.
        if (const int32_t count = muloLeaderboard_ZeroNonFinite(statistics.score, statistics.values); count > 0)
        {
            if (firstReplacedSlot < 0)
                firstReplacedSlot = int32_t(slot);
            replaced += count;
        }
        crLog_Info("muloLeaderboard - the row of slot %u goes to player %u\n", unsigned(slot),
                   unsigned(uint32_t(statistics.playerKey)));
        manager->SubmitStatistics(statistics);
        ++written;
    }
    // The count is gathered over all slots and reported once, so a bad game does not fill the log
    // with a line for each row.
    if (replaced > 0)
        crLog_Warning("muloLeaderboard - %d leaderboard value(s) that are no number sent as 0 (first in slot %d)\n",
                      replaced, firstReplacedSlot);
    return written;
}

void muloLeaderboard_SubmitGameResults(meStatisticsCollector& collector)
{
    if (collector.AreLeaderboardRowsWritten())
        return;
    // Off line the manager takes no row: a caller that ends the game later may still write them.
    if (ngUiLeaderboardManager::GetInstance() == nullptr || ngPlayerManager::GetInstance() == nullptr ||
        !ngUiLeaderboardManager::IsOnline())
        return;
    // Set before the rows are written and whatever their number, so the second of the two callers
    // returns at the top even if no player was active.
    collector.SetLeaderboardRowsWritten(true);
    // The manager keeps the rows past the mission, whose pools go with it (a row left in the game
    // pool made its destruction fail and freed out of order later).
    coMemoryPoolScope global(coMemoryPoolType_Global);
    const muloLeaderboardGame game = muloLeaderboard_ReadGame();
    // The results the debriefing fetches come from the kit's current leaderboard: the mode's.
    const int32_t leaderboard = muloLeaderboard_ModeLeaderboardId(game.mode);
    ngUiLeaderboardManager* manager = ngUiLeaderboardManager::GetInstance();
    // The leaderboard is selected before the rows are handed over. A failed selection only skips
    // the log line; the rows follow all the same.
    if (manager->SelectById(leaderboard))
        crLog_Info("muloLeaderboard - game mode %d: leaderboard %d asked, %d current for the game's results\n",
                   int(game.mode), int(leaderboard), int(manager->GetCurrentLeaderboardID()));
    const int32_t rows = muloLeaderboard_WriteGameRows(collector, game);
    crLog_Info("muloLeaderboard - %d row(s) handed to the leaderboard manager at the game's end\n", rows);
    // The kit sends the play time with the game's end (a game-over end follows the rows).
    const aiMission* mission = aiMission::GetInstance();
    // Without a mission the play time is computed from 0.0 seconds and still offered to the
    // manager.
    const uint32_t minutes = muloLeaderboard_PlayTimeMinutes(mission != nullptr ? mission->GetMissionTime() : 0.0);
    if (manager->ReportPlayTime(minutes))
        crLog_Info("muloLeaderboard - play time %u minute(s) reported\n", unsigned(minutes));
}
