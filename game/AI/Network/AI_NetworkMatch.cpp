/*
 * Decides when a networked round and match are over, who won, and what is shown and recorded for
 * it. The functions share one MatchRoundState per process, reached through MatchState, and read
 * scores from the statistics collector and slots from the network controller. BeginGame resets the
 * state, the start gate holds the match back for joining players and aiNetwork_StartMatch starts
 * the clocks. aiNetwork_CheckRoundEnd must then be called repeatedly: each call moves the ending
 * one step on, until it answers true. aiNetwork_BeginNextRound prepares the following round. The
 * push-to-talk policy and the player counts stand at the end.
 */
#include "AI/Network/AI_NetworkMatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <limits>
#include <string>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/FW_MetaValues.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// Ids of the collector's per-player statistics, used with AddSlotStatistic and SlotStatistic.
constexpr int32_t kStatisticGameWins = 15;
constexpr int32_t kStatisticGameLosses = 16;
constexpr int32_t kStatisticGamesAsAllies = 19;
constexpr int32_t kStatisticGamesAsAxis = 20;
constexpr int32_t kStatisticAceKillSuccesses = 40;
constexpr int32_t kStatisticSurvivorRoundsWon = 61;
// An id among the team statistics, which are numbered apart from the player ones: team survivor
// rounds count here, survivor rounds under player id 61.
constexpr int32_t kTeamStatisticSurvivorRoundsWon = 11;
// Seconds from the decision to the result, and to the round's end.
constexpr double kResultDelay = 2.0;
constexpr double kRoundEndDelay = 7.0;

// aiNetwork_ResetRoundState clears only the five flags of the round's course. Winners, modifiers
// and the front live on from round to round until aiNetwork_ResetMatchState restores the defaults
// given here.
struct MatchRoundState
{
    bool respawnRequested = false;
    bool roundOver = false;
    bool roundResultsShown = false;
    bool endTimerRunning = false;
    bool matchResultsShown = false;
    // MatchNow seconds of the first check that found the round over; it means something only while
    // endTimerRunning is set.
    double endStamp = 0.0;
    double roundStartStamp = 0.0;
    float respawnCountdown = 8.0f;
    // Position of the conquest war, 0 to 4, starting in the middle. It moves one step a round, and
    // -1 means it was pushed past an end.
    int32_t front = 2;
    bool hudToggle = true;
    aiNetworkWinners winners;
    bool modifiersEnabled = false;
    aiNetworkModifierSet modifiers;
    // Keeps the log to one error a game, while invalidModeReports counts every report. BeginGame
    // clears this flag but not the count.
    bool invalidModeReported = false;
    uint32_t invalidModeReports = 0;
};

// Built at the first call, so it does not depend on the order in which static objects are
// constructed.
MatchRoundState& MatchState()
{
    static MatchRoundState state;
    return state;
}

aiNetworkGameSettings& MatchSettings() { return aiNetwork_GetSettings(); }

float SlotStatistic(uint32_t slot, int32_t id) { return aiNetwork_GetSlotStatistic(int32_t(slot), id); }

// Answers 0 without a collector, so two teams then compare as equal.
float TeamStatistic(int32_t team, int32_t id)
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr ? statistics->GetTeamStatistic(team, id) : 0.0f;
}

// Without a collector the change is dropped silently.
void AddSlotStatistic(uint32_t slot, int32_t id, float delta)
{
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        statistics->AddToPlayerStatistic(int32_t(slot), id, delta);
}

void AddTeamStatistic(int32_t team, int32_t id, float delta)
{
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        statistics->AddToTeamStatistic(team, id, delta);
}

// Takes any id, including the -1 of a slot without an aircraft, and answers null for what lies
// outside the entity table.
const aiEntity* MatchEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 && id < entities->GetEntityCount() ? entities->GetEntity(id) : nullptr;
}

// The slot's aircraft when the slot is active.
const aiEntity* SlotAircraft(uint32_t slot)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr && controller->IsSlotActive(slot) ? MatchEntity(controller->GetNetPlayerEntity(slot))
                                                                   : nullptr;
}

// False for null, so a caller may use the pointer once this has answered true.
bool IsAlive(const aiEntity* entity) { return entity != nullptr && !entity->IsDeadOrDying(); }

// The slot's player is in the game (its in-game state by peer node is 2). Without network
// players, or players whose properties carry no in-game state, every active slot is.
bool SlotInGame(uint32_t slot)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (controller == nullptr || !controller->IsSlotActive(slot))
        return false;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(slot) : nullptr;
    // Tested here because aiNetwork_GetPlayerGameState answers 0 for a missing property, which
    // would count the player as out of the game.
    if (player == nullptr || player->m_properties.FindValue("InGameState") == nullptr)
        return true;
    return aiNetwork_IsPlayerInGame(controller->GetSlotPeerNode(slot));
}

// Player indexes and slots share their numbers, so the player count bounds the slots to visit. It
// is capped at the 16 slots, and all 16 are visited without a player manager.
uint32_t PlayerCountBound()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? uint32_t(std::min<size_t>(players->GetPlayerCount(), 16)) : 16u;
}

// The fallback decides what a missing property means, and callers differ: for "InGameState" the
// match rules pass 2 (in the game), while the push-to-talk code passes 0.
int32_t PlayerProperty(const ngPlayer& player, const char* name, int32_t fallback)
{
    const ngPropertyValue* value = player.m_properties.FindValue(name);
    return value != nullptr ? value->GetAsInt() : fallback;
}

// A player whose properties carry no in-game state counts as in the game.
int32_t PlayerGameState(const ngPlayer& player)
{
    return PlayerProperty(player, "InGameState", 2);
}

// The clock rounds are timed on: the match clock hook's pacing seconds.
double MatchNow() { return aiNetwork_GetMatchClock(); }

int32_t LocalSlot() { return aiNetwork_GetLocalPlayerNetId(); }

// Falls back to the Allies when the local slot is out of range, inactive or without an aircraft.
// Callers that must tell such a player apart check the slot first, as aiNetwork_ShowResult does.
int32_t LocalTeam()
{
    const aiEntity* aircraft = LocalSlot() >= 0 && LocalSlot() < 16 ? SlotAircraft(uint32_t(LocalSlot())) : nullptr;
    return aircraft != nullptr ? int32_t(aircraft->team) : aiTeam_Allies;
}

crString Localised(const char* key)
{
    return coLocalisedStrings_GetString(key);
}

// The format must hold two %s when second is given and one when it is null. Text beyond 511
// characters is cut off.
void ShowObjectiveMessage(const char* format, const char* first, const char* second)
{
    char text[512];
    if (second != nullptr)
        std::snprintf(text, sizeof(text), format, first, second);
    else
        std::snprintf(text, sizeof(text), format, first);
    aiNetwork_ShowObjectiveMessage(text);
}

void ReportInvalidMode(int32_t mode)
{
    MatchRoundState& state = MatchState();
    ++state.invalidModeReports;
    if (state.invalidModeReported)
        return;
    state.invalidModeReported = true;
    crLog_Error("Invalid game mode: %i", int(mode));
}

bool IsKnownMode(int32_t mode) { return mode >= 0 && mode <= aiNetworkGameMode_ConquestWar; }

// Some player objective of the mission has succeeded or failed.
bool ObjectiveDecided()
{
    aiMission* mission = aiMission::GetInstance();
    if (mission == nullptr)
        return false;
    aiScriptManager& scripts = mission->GetScriptManager();
    for (int32_t i = 0; i < scripts.GetPlayerObjectiveCount(); ++i)
    {
        const aiPlayerObjective* objective = scripts.GetPlayerObjective(i);
        // Objectives with an empty description are left out, so one that finishes does not end a
        // conquest round. Success and failure both count as a decision.
        if (objective != nullptr && objective->description.c_str()[0] != 0 &&
            (objective->state == PlayerObjectiveState_HasCompleted || objective->state == PlayerObjectiveState_HasFailed))
            return true;
    }
    return false;
}

// The conquest buildings in table order.
template <class Visit>
void ForEachBuilding(Visit&& visit)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    for (int32_t id = 0; entities != nullptr && id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity != nullptr && entity->type == aiEntityType_Building)
            visit(*entity);
    }
}

// Called when the time limit is reached with the lead shared. Every machine sets the flag, shows
// the message and closes its lobby to joining; the host also drops the machines of players not yet
// in the game. In deathmatch the players behind the leaders are then taken out.
void StartSuddenDeath()
{
    MatchRoundState& state = MatchState();
    ngPrintf("SUDDEN DEATH!!!\n");
    // From now on aiNetwork_CheckRoundEnd asks only whether the lead is still shared and no longer
    // looks at the time limit, so this function is not entered again each check.
    MatchSettings().suddenDeath = true;
    ShowObjectiveMessage("\\c3 %s\n\\c4 %s", Localised("IDS_sudden_death").c_str(),
                         Localised("IDS_next_kill_wins").c_str());
    ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
    if (lobby != nullptr)
        lobby->DisableJoining();
    ngPrintf("Sudden Death, participation closed.\n");
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    // A client disconnects nobody; it only logs that it expects to be dropped when its own player
    // is not in the game.
    if (!aiNetwork_IsHost())
    {
        const ngPlayer* local = players != nullptr ? players->GetLocalPlayer(0) : nullptr;
        if (peers != nullptr && local != nullptr && PlayerGameState(*local) != 2)
            ngPrintf("Having spectacularly failed to make it into the game before sudden deaths begins, I expect that "
                     "any moment the host will kick me...\n");
    }
    else
    {
        ngPrintf("I am the host, I'm gonna kick anyone whose still loading...\n");
        for (uint32_t i = 0; i < 16; ++i)
        {
            ngPrintf("Sudden Death, checking player %d\n", int(i));
            const ngPlayer* player = players != nullptr ? players->GetPlayer(i) : nullptr;
            if (player == nullptr || !player->m_active)
                continue;
            const ngPeerNodeId node = player->m_peerNodeId;
            const int32_t inGame = PlayerGameState(*player);
            // State 2 is in the game. A player without the property counts as 2 as well and stays.
            if (inGame == 2)
            {
                ngPrintf("Sudden Death, Player %d exists, and has peerNodeId %d, and is InGameState %d.  They can "
                         "stay.\n",
                         int(i), int(node), int(inGame));
                continue;
            }
            ngPrintf("peerNodeId is not InGame\n");
            // The disconnect needs a connection id, which only the node's route gives; a node that
            // is not in use or has no route is just logged.
            ngPeerNode* peer = peers != nullptr ? peers->GetNode(node) : nullptr;
            if (peer == nullptr || !peer->m_inUse)
                ngPrintf("No peer for peerNodeId %d when I wanted to kick the non-ingame-bastard from my game.\n",
                         int(node));
            else if (peer->m_route == nullptr)
                ngPrintf("No peer connection for peerNodeId %d when I wanted to kick the non-ingame-bastard from my "
                         "game.\n",
                         int(node));
            else
            {
                const ngPeerConnectionId connection = peer->m_route->m_peerConnectionId;
                if (system != nullptr)
                    system->OnPeerDisconnect(connection);
                ngPrintf("I HAVE INSTRUCTED peerNodeId %d, peerConnectionId %d TO LEAVE THE GAME, SINCE THIER STATE AT "
                         "SUDDEN DEATH WAS %d\n",
                         int(node), int(connection), int(inGame));
            }
        }
    }
    // The other modes keep all their aircraft in sudden death.
    if (aiNetwork_GetGameMode() != aiNetworkGameMode_Deathmatch)
        return;
    // Plain kills, suicides not deducted. With kills of 7, 7 and 4 the leading score is 7, so the
    // third player's aircraft is forced dead and the two leaders fight on.
    float leading = 0.0f;
    aiNetwork_FindLeader(nullptr, &leading, false, 16);
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    for (uint32_t slot = 0; slot < 16; ++slot)
    {
        const int32_t entityId = controller != nullptr ? controller->GetNetPlayerEntity(slot) : -1;
        // MatchEntity hands out const entities, while ForceDead changes the entity.
        aiEntity* entity = const_cast<aiEntity*>(MatchEntity(entityId));
        const float kills = SlotStatistic(slot, meStatistic_Kills);
        if (entity == nullptr)
        {
            ngPrintf("SUDDEN CHECK [ngPlayerIndex %d]: THIS GUY DOESN'T HAVE A PLAYER ENTITY! ZOMG!!!1!\n", int(slot));
            continue;
        }
        if (leading > kills)
        {
            // Read before ForceDead so that the log can show each state before and after it.
            const bool dead = entity->IsDead(), dying = entity->IsDying(), inactive = !entity->IsActive();
            entity->ForceDead();
            ngPrintf("SUDDEN CHECK [ngPlayerIndex %d]: player entity %d had %.2f < %.2f (entityId %d) kills, SO WE "
                     "NUKED HIM! HAHAHAHA!\n  dead: %d=>%d dying: %d=>%d inactive: %d=>%d\n",
                     int(slot), int(entityId), double(kills), double(leading), int(entityId), int(dead),
                     int(entity->IsDead()), int(dying), int(entity->IsDying()), int(inactive), int(!entity->IsActive()));
        }
        else
            ngPrintf("SUDDEN CHECK [ngPlayerIndex %d]: player entity %d had %.2f >= %.2f (%d) kills, so we didn't kill "
                     "'em\n",
                     int(slot), int(entityId), double(kills), double(leading), int(entityId));
    }
    (void)state;
}

// The round ends by the mode's own rule.
bool ModeRuleOver(int32_t mode)
{
    switch (mode)
    {
    case aiNetworkGameMode_Deathmatch: {
        // The limit is -1 for no limit and 0 without the property; neither may end the round, or a
        // score of 0 would end it at once.
        const int32_t limit = aiNetworkGame_GetKillLimit();
        float leading = 0.0f;
        aiNetwork_FindLeader(nullptr, &leading, false, 16);
        return limit > 0 && leading >= float(limit);
    }
    case aiNetworkGameMode_TeamDeathmatch: {
        const int32_t limit = aiNetworkGame_GetKillLimit();
        return limit >= 1 && (TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills) >= float(limit) ||
                              TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills) >= float(limit));
    }
    case aiNetworkGameMode_SurvivorMode:
        // Players of this mode are counted on the hostile team. One live aircraft left ends the
        // round, and so does none, when the last ones go down together.
        return aiNetwork_CountLivePlayers(aiTeam_Hostile) <= 1;
    case aiNetworkGameMode_TeamSurvivorMode:
        // One side without live aircraft is enough. A side that has no players counts 0 as well.
        return aiNetwork_CountLivePlayers(aiTeam_Allies) == 0 || aiNetwork_CountLivePlayers(aiTeam_Axis) == 0;
    case aiNetworkGameMode_Acematch:
        // The first ace kill success of an active slot with an aircraft ends the round; a success
        // of a slot without one is not looked at.
        for (uint32_t slot = 0; slot < 16; ++slot)
            if (SlotAircraft(slot) != nullptr && SlotStatistic(slot, kStatisticAceKillSuccesses) >= 1.0f)
                return true;
        return false;
    case aiNetworkGameMode_Conquest:
    case aiNetworkGameMode_ConquestWar:
        return ObjectiveDecided();
    default:
        return false;
    }
}

// Reads the front end's "feMPGameType", ignoring case. A missing value counts as not ranked.
bool FrontMatchKindIsRanked()
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* kind = values != nullptr ? values->GetMetaValue("feMPGameType") : nullptr;
    return kind != nullptr && strcasecmp(kind, "lan") != 0 && strcasecmp(kind, "ranked") == 0;
}

bool BothTeamsInGame()
{
    return aiNetwork_CountTeamPlayersInGame(aiTeam_Allies) > 0 && aiNetwork_CountTeamPlayersInGame(aiTeam_Axis) > 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Modes

const char* aiNetwork_GetGameModeName(int32_t mode)
{
    // The mode number is the index, so the order must follow the aiNetworkGameMode values.
    static const char* const names[] = {"deathmatch", "team_deathmatch", "survivor",    "team_survivor",
                                        "acematch",   "conquest",        "conquest_war"};
    // -1 has a name of its own and is not reported; any other number outside the table is reported
    // and gives an empty name.
    if (mode == -1)
        return "unknown_game_mode";
    if (IsKnownMode(mode))
        return names[mode];
    ReportInvalidMode(mode);
    return "";
}

// The team modes by the name table above: team_deathmatch, team_survivor, conquest and
// conquest_war. The modes left out (0, 2 and 4) are won by a single slot.
bool aiNetwork_IsTeamGameMode(int32_t mode)
{
    return mode == 1 || mode == 3 || mode == 5 || mode == 6;
}

bool aiNetwork_IsConquestMode(int32_t mode)
{
    return mode == 5 || mode == 6;
}

uint32_t aiNetwork_GetInvalidModeReports() { return MatchState().invalidModeReports; }

// ---------------------------------------------------------------------------
// Modifiers

void aiNetwork_ClearModifiers()
{
    MatchState().modifiersEnabled = false;
    MatchState().modifiers.reset();
}

void aiNetwork_ApplyLobbyModifiers()
{
    // Cleared first, so a property the lobby does not have leaves its modifiers off instead of
    // keeping those of an earlier game.
    aiNetwork_ClearModifiers();
    MatchRoundState& state = MatchState();
    int32_t value = 0;
    if (aiNetwork_GetLobbyGameProperty("IDS_modifiers", &value))
        state.modifiersEnabled = value > 0;
    // Levels 0, 2, 3, 4 pick a bit from the first; 1 is the normal level.
    const auto level = [&](const char* name, int32_t first) {
        int32_t v = 0;
        if (!aiNetwork_GetLobbyGameProperty(name, &v))
            return;
        // With first at 5, level 0 sets bit 5, level 2 bit 6, level 3 bit 7 and level 4 bit 8.
        // Level 1 and numbers outside 0 to 4 set nothing.
        if (v == 0)
            state.modifiers.set(size_t(first));
        else if (v >= 2 && v <= 4)
            state.modifiers.set(size_t(first + v - 1));
    };
    level("IDS_health", 0);
    level("IDS_weapon_damage", 5);
    const struct
    {
        const char* name;
        int32_t bit;
    } switches[] = {{"IDS_unlimited_warspeed", 9},
                    {"IDS_no_overheat", 10},
                    {"IDS_unlimited_secondary_ammo", 11},
                    {"IDS_lead_target_no_colon", 12}};
    // The shared value is used only after a successful read, so what an earlier property left in
    // it has no effect.
    for (const auto& entry : switches)
        if (aiNetwork_GetLobbyGameProperty(entry.name, &value))
            state.modifiers.set(size_t(entry.bit), value > 0);
}

bool aiNetwork_AreModifiersEnabled() { return MatchState().modifiersEnabled; }
void aiNetwork_SetModifiersEnabled(bool enabled) { MatchState().modifiersEnabled = enabled; }

// The bits can be set while the modifiers as a whole are disabled; they count only when both are
// on. A bit out of range answers false, where test() would throw.
bool aiNetwork_IsModifierActive(int32_t bit)
{
    const MatchRoundState& state = MatchState();
    return state.modifiersEnabled && bit >= 0 && bit < aiNetwork_ModifierCount && state.modifiers.test(size_t(bit));
}

void aiNetwork_SetModifier(int32_t bit, bool on)
{
    if (bit >= 0 && bit < aiNetwork_ModifierCount)
        MatchState().modifiers.set(size_t(bit), on);
}

// ---------------------------------------------------------------------------
// Round state

void aiNetwork_RequestRespawn() { MatchState().respawnRequested = true; }
bool aiNetwork_IsRespawnRequested() { return MatchState().respawnRequested; }
void aiNetwork_ClearRespawnRequest() { MatchState().respawnRequested = false; }
bool aiNetwork_IsRoundOver() { return MatchState().roundOver; }
// Setting it true makes the next aiNetwork_CheckRoundEnd skip the mode's rules and start the end
// timer.
void aiNetwork_SetRoundOver(bool over) { MatchState().roundOver = over; }
bool aiNetwork_AreRoundResultsShown() { return MatchState().roundResultsShown; }
bool aiNetwork_AreMatchResultsShown() { return MatchState().matchResultsShown; }
bool aiNetwork_IsEndTimerStopped() { return !MatchState().endTimerRunning; }
float aiNetwork_GetRespawnCountdown() { return MatchState().respawnCountdown; }
void aiNetwork_SetRespawnCountdown(float seconds) { MatchState().respawnCountdown = seconds; }
void aiNetwork_AdvanceRound() { ++MatchSettings().roundNumber; }
// aiNetwork_CheckRoundEnd measures its opening grace from this stamp, so it must be renewed for
// each round.
void aiNetwork_StampRoundStart() { MatchState().roundStartStamp = MatchNow(); }
int32_t aiNetwork_GetConquestWarFront() { return MatchState().front; }
// Written in two places, the round state and the game settings, so the front must be changed
// through this function to keep them equal.
void aiNetwork_SetConquestWarFront(int32_t front)
{
    MatchState().front = front;
    MatchSettings().conquestWarStage = front;
}
bool aiNetwork_GetHudToggle() { return MatchState().hudToggle; }
void aiNetwork_SetHudToggle(bool on) { MatchState().hudToggle = on; }
aiNetworkWinners& aiNetwork_GetWinners() { return MatchState().winners; }

// Leaves the stamps, winners, front and modifiers alone, so they carry over into the next round.
void aiNetwork_ResetRoundState()
{
    MatchRoundState& state = MatchState();
    state.respawnRequested = false;
    state.roundOver = false;
    state.roundResultsShown = false;
    state.endTimerRunning = false;
    state.matchResultsShown = false;
}

// Replaces the whole state, which also drops the lobby's modifiers; they have to be applied again
// afterwards.
void aiNetwork_ResetMatchState()
{
    MatchState() = MatchRoundState();
}

namespace
{
// The match winner (slot and team) in the game state; a new game starts with neither (16, 4).
void PublishMatchWinners(uint8_t slot, int32_t team)
{
    if (meGameState* game = meGameState::GetInstance())
    {
        game->winningPlayer = slot;
        game->winningTeam = team;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The game on each machine

void aiNetwork::BeginGame()
{
    // Outside a network game only the state reset below is done. In one, the entry is first
    // announced through the event handler, then recorded in the local player's properties.
    if (aiNetwork_IsNetworkGame())
    {
        if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        {
            const ngPeerNodeId node = aiNetwork_GetLocalPeerNode();
            ngPrintf("aiNetwork::BeginGame() calling OnNetworkPlayerEnteredGame for [peerNodeId %d]\n", int(node));
            handler->OnNetworkPlayerEnteredGame(node);
        }
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        ngPlayer* local = players != nullptr ? players->GetLocalPlayer(0) : nullptr;
        if (local != nullptr && local->m_active)
        {
            if (ngPropertyValue* inGame = local->m_properties.FindValue("InGameState"))
                inGame->SetFromInt(2);
            // 41 takes precedence when both rewards are earned, 35 comes next, and -1 is stored
            // when neither is earned or there is no reward manager.
            if (ngPropertyValue* ace = local->m_properties.FindValue("AceType"))
            {
                const meRewardManager* rewards = meRewardManager::GetInstance();
                ace->SetFromInt(rewards != nullptr && rewards->IsEarned(41)   ? 41
                                : rewards != nullptr && rewards->IsEarned(35) ? 35
                                                                               : -1);
            }
            // The cached values may have been latched before the properties changed; without this,
            // readers could go on seeing the old in-game state.
            aiNetwork_ResetGameVariables();
        }
    }
    MatchRoundState& state = MatchState();
    aiNetwork_ResetRoundState();
    // Puts "no winner" into the game state, so the result of the previous match is not read as
    // this one's.
    PublishMatchWinners(aiNetwork_NoSlot, aiTeam_Count);
    MatchSettings().suddenDeath = false;
    // Rounds count from 1: the last round is reached when the number equals the round count.
    MatchSettings().roundNumber = 1;
    state.invalidModeReported = false;
    state.roundStartStamp = MatchNow();
}

// In a network game it also restores the open microphone and the talk permissions, sets the local
// player's in-game state to 3 and takes back the lobby's move to starting. The round flags are
// cleared in either case, except roundOver, which keeps its value.
void aiNetwork_EndGame()
{
    if (aiNetwork_IsNetworkGame())
    {
        aiNetwork_ForceMicrophoneOn();
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        ngPlayer* local = players != nullptr ? players->GetLocalPlayer(0) : nullptr;
        if (local != nullptr && local->m_active)
            if (ngPropertyValue* inGame = local->m_properties.FindValue("InGameState"))
                inGame->SetFromInt(3);
        ngSystem* system = ngSystem::GetInstance();
        if (ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr)
            lobby->SetTransitionToStarting(false);
    }
    MatchRoundState& state = MatchState();
    state.respawnRequested = false;
    aiNetwork_MarkHostEntryTime();
    state.roundResultsShown = false;
    state.endTimerRunning = false;
    state.matchResultsShown = false;
}

void aiNetwork_PostNetworkStart()
{
    aiNetwork_PostInGameSignal("networkstart");
}

// Host of a network game only; elsewhere the call does nothing. The host sets its clocks first and
// then signals the start with the time they give.
void aiNetwork_StartMatch()
{
    if (!aiNetwork_IsNetworkGame() || !aiNetwork_IsHost())
        return;
    aiNetwork_SetGameHasStarted(true);
    // The first round starts with the match, which may come well after the mission began (the
    // start waits for every player's machine).
    aiNetwork_StampRoundStart();
    // Set before the match time is read, so the handler gets the time of the restarted clock and
    // not that of the wait.
    aiNetwork_SetAuthoritativeTime(0.0f);
    const float now = aiNetwork_GetMatchTime();
    if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        handler->OnHostSignalStartGame(now);
}

// ---------------------------------------------------------------------------
// The host's start: every player in

namespace
{
// The players of other machines still joining the match (bit per player index).
uint32_t JoiningPlayers()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    uint32_t joining = 0;
    // The result has one bit a player, so indexes from 32 on are left out.
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount() && i < 32; ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        // State 1 is still joining. The local player is left out, so a machine does not wait for
        // itself, and a player without the property counts as in the game and holds nothing up.
        if (player != nullptr && player->m_active && !players->IsLocalPlayer(ngPlayerIndex(i)) &&
            PlayerGameState(*player) == 1)
            joining |= 1u << i;
    }
    return joining;
}

// Closes the connection of the player's machine; false when it has none.
bool DropPlayersMachine(uint32_t index)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(index) : nullptr;
    ngPeerList* peers = ngPeerList::GetInstance();
    ngSystem* system = ngSystem::GetInstance();
    const ngPeerNode* peer = player != nullptr && peers != nullptr ? peers->GetNode(player->m_peerNodeId) : nullptr;
    // The connection id comes from the node's route, so all of these must exist. A false answer
    // changes only the gate's log line; the match starts regardless.
    if (peer == nullptr || !peer->m_inUse || peer->m_route == nullptr || system == nullptr)
        return false;
    system->OnPeerDisconnect(peer->m_route->m_peerConnectionId);
    return true;
}
} // namespace

float aiNetworkStartGate::GetConfiguredLimit()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr && environment->HasOption("matchStartWait")
                            ? environment->GetOptionValue("matchStartWait")
                            : nullptr;
    // Text that is not a number gives 0 from atof and so the default limit, as do zero, negative
    // and infinite values.
    const float seconds = value != nullptr ? float(std::atof(value)) : 0.0f;
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : kDefaultLimitSeconds;
}

// The same test as for the option, since callers may pass a limit of their own: an infinite one
// would let a stuck player hold the match back forever, and a NaN would fail every comparison in
// Poll.
aiNetworkStartGate::aiNetworkStartGate(float limitSeconds)
    : m_limit(std::isfinite(limitSeconds) && limitSeconds > 0.0f ? limitSeconds : kDefaultLimitSeconds)
{
}

void aiNetworkStartGate::Reset()
{
    // Negative marks a wait that has not begun, so the times given to Poll must not be negative.
    m_waitStart = -1.0;
    m_waiting = 0;
    m_dropped = 0;
    m_open = false;
}

// Answers true once the match may start, and keeps answering true until Reset. It opens when
// nobody is joining or when the limit has passed. The limit runs from the first poll and not from
// each player's arrival, so players who turn up late do not extend it.
bool aiNetworkStartGate::Poll(double now)
{
    if (m_open)
        return true;
    const uint32_t joining = JoiningPlayers();
    if (m_waitStart < 0.0)
    {
        m_waitStart = now;
        if (joining != 0)
            crLog_Info("aiNetworkStartGate - the match start waits for %d player(s) still joining (at most %.0f s)\n",
                       int(std::bitset<32>(joining).count()), double(m_limit));
    }
    const double waited = now - m_waitStart;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    // Bits set at the last poll and clear now are players who stopped joining. From 0110 to 0100,
    // player 1 is reported, as in the game when still active and otherwise as left.
    for (uint32_t i = 0; i < 32; ++i)
        if ((m_waiting >> i & 1u) != 0 && (joining >> i & 1u) == 0)
        {
            const ngPlayer* player = players != nullptr ? players->GetPlayer(i) : nullptr;
            crLog_Info("aiNetworkStartGate - player %d %s after %.1f s\n", int(i),
                       player != nullptr && player->m_active ? "is in the game" : "left", waited);
        }
    m_waiting = joining;
    // On the first poll waited is 0, so the gate opens at once when nobody is joining.
    if (joining != 0 && waited < double(m_limit))
        return false;
    // Reached with players still joining only after the limit. Each is recorded in m_dropped, also
    // when there was no connection to close.
    for (uint32_t i = 0; i < 32; ++i)
        if ((joining >> i & 1u) != 0)
        {
            const bool dropped = DropPlayersMachine(i);
            crLog_Warning("aiNetworkStartGate - player %d still joining after %.0f s: %s\n", int(i), waited,
                          dropped ? "its machine is dropped" : "it has no connection to drop");
            m_dropped |= 1u << i;
        }
    crLog_Info("aiNetworkStartGate - %s: the match starts after %.1f s\n",
               joining == 0 ? "every player is in the game" : "the players left joining were dropped", waited);
    m_open = true;
    return true;
}

// The lobby's property, which reaches clients too, is preferred; the local flag answers only when
// there is no such property.
bool aiNetwork_HasGameEnded()
{
    int32_t ended = 0;
    if (ngSystem::GetInstance() != nullptr && aiNetwork_GetLobbyGameProperty("GameHasEnded", &ended))
        return ended == 1;
    return MatchSettings().gameHasEnded;
}

// Host only. Both places are written, because aiNetwork_HasGameEnded reads the local flag when the
// lobby lacks the property.
void aiNetwork_SetGameHasEnded()
{
    if (!aiNetwork_IsNetworkGame() || !aiNetwork_IsHost())
        return;
    MatchSettings().gameHasEnded = true;
    aiNetwork_SetLobbyGameProperty("GameHasEnded", 1);
}

// ---------------------------------------------------------------------------
// Rules

int32_t aiNetwork_FindLeader(uint8_t* leader, float* score, bool countSuicides, uint32_t excluded)
{
    // Once every player aircraft is down, the players who died before the last one lose a point.
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    // The tie break applies only when suicides count and no aircraft is alive.
    const bool tieBreak = countSuicides && statistics != nullptr && aiNetwork_CountAlivePlayerAircraft() == 0;
    float latest = -std::numeric_limits<float>::infinity();
    for (uint32_t slot = 0; tieBreak && controller != nullptr && slot < uint32_t(aiNetwork_SlotCount); ++slot)
        if (controller->IsSlotActive(slot))
            latest = std::max(latest, statistics->GetPlayerTieValue(int32_t(slot)));
    uint8_t best = aiNetwork_NoSlot;
    float bestScore = -1000.0f;
    int32_t sharing = 0;
    for (uint32_t slot = 0; slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        if (!SlotInGame(slot) || slot == excluded)
            continue;
        float s = SlotStatistic(slot, meStatistic_Kills);
        if (countSuicides)
            s -= SlotStatistic(slot, meStatistic_Suicides);
        // Example: two players on 5 points with tie values 40 and 55. The latest is 55, so the
        // first drops to 4 and the second leads alone; the return value goes from 2 to 1.
        if (tieBreak && statistics->GetPlayerTieValue(int32_t(slot)) < latest)
            s -= 1.0f;
        // Only a strictly better score takes the lead, so an equal one later in the table raises
        // the count but not the leader.
        if (s > bestScore)
        {
            bestScore = s;
            best = uint8_t(slot);
            sharing = 1;
        }
        else if (s == bestScore)
            ++sharing;
    }
    if (leader != nullptr)
        *leader = best;
    if (score != nullptr)
        *score = bestScore;
    return sharing;
}

// Suicides are deducted only in a deathmatch's sudden death. Without a leader the result is
// aiNetwork_NoSlot, which callers must not use as a slot.
int32_t aiNetwork_GetLeadingKillsPlayer()
{
    uint8_t leader = aiNetwork_NoSlot;
    const bool suicides = aiNetwork_IsSuddenDeath() && aiNetwork_GetGameMode() == aiNetworkGameMode_Deathmatch;
    aiNetwork_FindLeader(&leader, nullptr, suicides, 16);
    return int32_t(leader);
}

// A percentage that is not capped: 5 kills of 20 give 25, and 22 give 110. Modes without a
// measure, a missing limit and an unknown player give 0.
float aiNetwork_GetKillProgress(int32_t slot)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const bool active = controller != nullptr && slot >= 0 && slot < aiNetwork_SlotCount &&
                        controller->IsSlotActive(uint32_t(slot));
    const int32_t limit = aiNetworkGame_GetKillLimit();
    switch (aiNetwork_GetGameMode())
    {
    case aiNetworkGameMode_Deathmatch: {
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        if (limit <= 0 || !active || statistics == nullptr)
            return 0.0f;
        return statistics->GetStatistic(controller->GetNetPlayerEntity(uint32_t(slot)), meStatistic_Kills) /
               float(limit) * 100.0f;
    }
    case aiNetworkGameMode_TeamDeathmatch: {
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        const ngPlayer* player = players != nullptr && active ? players->GetPlayer(uint32_t(slot)) : nullptr;
        if (limit <= 0 || player == nullptr)
            return 0.0f;
        // The whole team's kills, so all players of a team show the same progress.
        return TeamStatistic(PlayerProperty(*player, "Team", -1), meTeamStatistic_Kills) / float(limit) * 100.0f;
    }
    case aiNetworkGameMode_SurvivorMode:
    case aiNetworkGameMode_TeamSurvivorMode: {
        // The survivor modes progress by rounds, not kills: round 2 of 4 gives 50. Slot and kill
        // limit play no part.
        const int32_t rounds = aiNetwork_GetRoundCount();
        return rounds > 0 ? float(aiNetwork_GetRoundNumber()) / float(rounds) * 100.0f : 0.0f;
    }
    default:
        return 0.0f;
    }
}

// Answers whether a round that ran out of time has no single winner yet. It both triggers sudden
// death and, once that runs, ends it as soon as the answer is false. The survivor modes are never
// shared, so their time limit ends the round directly.
bool aiNetwork_IsLeadShared()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const int32_t active = controller != nullptr ? controller->CountActiveSlots() : 0;
    switch (aiNetwork_GetGameMode())
    {
    case aiNetworkGameMode_Deathmatch:
        // With every aircraft down there is nothing left to fight for: the answer is false, the
        // round ends, and the tie break of aiNetwork_FindLeader settles who was last.
        if (active < 2 || aiNetwork_CountAlivePlayerAircraft() == 0)
            return false;
        return aiNetwork_FindLeader(nullptr, nullptr, true, 16) > 1;
    case aiNetworkGameMode_TeamDeathmatch:
        // With one side absent, waiting for a deciding kill would be pointless, so the lead does
        // not count as shared.
        if (!BothTeamsInGame())
            return false;
        return TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills) == TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills);
    case aiNetworkGameMode_Acematch: {
        if (active < 2)
            return false;
        // Starting at 0 means that active slots without any success read as shared until one slot
        // scores. A higher value found later clears the flag again: 0, 1, 0 is not shared, 1, 1, 0
        // is.
        float most = 0.0f;
        bool shared = false;
        for (uint32_t slot = 0; slot < 16; ++slot)
        {
            if (controller == nullptr || !controller->IsSlotActive(slot))
                continue;
            const float successes = SlotStatistic(slot, kStatisticAceKillSuccesses);
            if (successes > most)
            {
                most = successes;
                shared = false;
            }
            else if (successes == most)
                shared = true;
        }
        return shared;
    }
    case aiNetworkGameMode_Conquest:
    case aiNetworkGameMode_ConquestWar: {
        // The first building sets the reference and later ones are compared with it. Equal health
        // alone is not enough, since the teams' kills must be equal too.
        bool first = true, same = false;
        float reference = 0.0f;
        ForEachBuilding([&](const aiEntity& building) {
            if (first)
            {
                reference = building.currentHealth;
                first = false;
            }
            else if (building.currentHealth == reference)
                same = true;
        });
        return same &&
               TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills) == TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills);
    }
    default:
        return false;
    }
}

// To be called repeatedly during play; true means the round may be left. The first call that finds
// the round over starts the end timer. More than 2 seconds later the round result is settled and
// shown, and after the last round the match result follows on a later call. With the decision at
// 100, results come after 102 and the answer turns true after 107.
bool aiNetwork_CheckRoundEnd()
{
    MatchRoundState& state = MatchState();
    const int32_t mode = aiNetwork_GetGameMode();
    bool over = false;
    // Once over, the round stays over: the rules are not asked again, so a kill made during the
    // ending cannot bring it back.
    if (state.roundOver)
        over = true;
    else
    {
        if (!IsKnownMode(mode))
        {
            // Called for its report of the unknown mode; the name is not used.
            aiNetwork_GetGameModeName(mode);
            return false;
        }
        const aiNetworkController* controller = aiNetworkController::GetInstance();
        const float respawn = controller == nullptr ? 0.0f
                              : mode == aiNetworkGameMode_SurvivorMode || mode == aiNetworkGameMode_TeamSurvivorMode
                                  ? controller->GetSurvivorRespawnTime()
                                  : controller->GetRespawnTime();
        // No rule is checked until the respawn time plus 2 seconds has passed, since before the
        // aircraft are in, the survivor modes would count no live players and end at once. A round
        // stamped at 100 with a respawn time of 8 is first judged after 110.
        const double elapsed = MatchNow() - state.roundStartStamp - double(respawn);
        if (!(elapsed > 2.0))
            return false;
        if (MatchSettings().suddenDeath)
            over = !aiNetwork_IsLeadShared();
        else
        {
            // The time limit is measured on the match time, while the grace above and the end
            // timer below use MatchNow. The two clocks must not be mixed in one comparison.
            const float t = aiNetwork_GetMatchTime();
            const int32_t limit = aiNetworkGame_GetTimeLimitSeconds();
            if (limit > 0 && t >= float(limit))
            {
                const bool shared = aiNetwork_IsLeadShared();
                over = !shared;
                if (shared && !MatchSettings().suddenDeath)
                    StartSuddenDeath();
                // Sudden death has just begun, so the round goes on; later checks take the branch
                // above.
                if (!over)
                    return false;
            }
            else
                over = ModeRuleOver(mode);
        }
        if (!over)
            return false;
    }
    state.roundOver = true;
    const double now = MatchNow();
    if (!state.endTimerRunning)
    {
        state.endTimerRunning = true;
        state.endStamp = now;
    }
    else if (now - state.endStamp > kResultDelay)
    {
        // The else keeps the two results on separate calls, and the flags make sure each winner is
        // settled once. This matters because aiNetwork_SettleRoundWinner adds to statistics and
        // moves the conquest front.
        if (!state.roundResultsShown)
        {
            aiNetwork_SettleRoundWinner();
            aiNetwork_ShowResult(false);
            state.roundResultsShown = true;
        }
        else if (aiNetwork_GetRoundNumber() >= aiNetwork_GetRoundCount() && !state.matchResultsShown)
        {
            aiNetwork_SettleMatchWinner();
            aiNetwork_ShowResult(true);
            state.matchResultsShown = true;
        }
    }
    return over && state.roundResultsShown && now - state.endStamp > kRoundEndDelay;
}

// Ranked matches need two active slots, and the team modes need players in the game on both sides.
// Other matches are looser: only the two survivor modes ask for opponents, since with nobody to
// beat their rounds would end right after the start.
bool aiNetwork_CanPlayAnotherRound()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const int32_t active = controller != nullptr ? controller->CountActiveSlots() : 0;
    const int32_t mode = aiNetwork_GetGameMode();
    if (!FrontMatchKindIsRanked())
    {
        if (mode == aiNetworkGameMode_TeamSurvivorMode)
            return BothTeamsInGame();
        return !(mode == aiNetworkGameMode_SurvivorMode && active < 2);
    }
    if (active < 2)
        return false;
    if (!aiNetwork_IsTeamGameMode(mode))
        return true;
    return BothTeamsInGame();
}

// 1 for a ranked match, 2 for any other, including one whose kind is not set.
int32_t aiNetwork_GetMatchKind()
{
    return FrontMatchKindIsRanked() ? 1 : 2;
}

// Besides setting the round's winner it changes statistics in deathmatch and the survivor modes,
// and moves the front in conquest war. It must therefore run once a round, which roundResultsShown
// ensures.
void aiNetwork_SettleRoundWinner()
{
    aiNetworkWinners& winners = MatchState().winners;
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    switch (aiNetwork_GetGameMode())
    {
    case aiNetworkGameMode_Deathmatch: {
        uint8_t leader = aiNetwork_NoSlot;
        float score = 0.0f;
        // Two different questions: the first call counts who shares the most plain kills, the
        // second names the leader with suicides and the tie break included.
        const int32_t byKills = aiNetwork_FindLeader(nullptr, nullptr, false, 16);
        aiNetwork_FindLeader(&leader, &score, true, 16);
        if (byKills > 1 && leader < 16)
        {
            const float leaderSuicides = std::round(SlotStatistic(leader, meStatistic_Suicides));
            std::vector<uint32_t> tied;
            for (uint32_t slot = 0; slot < 16; ++slot)
                if (slot != leader && SlotInGame(slot) && std::round(SlotStatistic(slot, meStatistic_Kills)) == score &&
                    std::round(SlotStatistic(slot, meStatistic_Suicides)) == leaderSuicides)
                    tied.push_back(slot);
            if (tied.empty())
                AddSlotStatistic(leader, meStatistic_Kills, 1.0f);
            else
                for (uint32_t slot : tied)
                    AddSlotStatistic(slot, meStatistic_Kills, -1.0f);
        }
        winners.roundWinnerSlot = leader;
        break;
    }
    case aiNetworkGameMode_TeamDeathmatch: {
        const float allies = TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills);
        const float axis = TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills);
        winners.roundWinningTeam = allies > axis ? aiTeam_Allies : allies < axis ? aiTeam_Axis : LocalTeam();
        break;
    }
    case aiNetworkGameMode_SurvivorMode:
        // The lowest slot with a live aircraft takes the round and its point. The break stops the
        // search, so at most one player is credited.
        for (uint32_t slot = 0; slot < 16; ++slot)
            if (IsAlive(SlotAircraft(slot)))
            {
                AddSlotStatistic(slot, kStatisticSurvivorRoundsWon, 1.0f);
                winners.roundWinnerSlot = uint8_t(slot);
                break;
            }
        break;
    case aiNetworkGameMode_TeamSurvivorMode:
        // When live aircraft are left on both sides, as after a time limit, the Allies are asked
        // first and win. With none left on either side the winner is the hostile team, and no side
        // gets a point.
        if (aiNetwork_CountLivePlayers(aiTeam_Allies) > 0)
        {
            AddTeamStatistic(aiTeam_Allies, kTeamStatisticSurvivorRoundsWon, 1.0f);
            winners.roundWinningTeam = aiTeam_Allies;
        }
        else if (aiNetwork_CountLivePlayers(aiTeam_Axis) == 0)
            winners.roundWinningTeam = aiTeam_Hostile;
        else
        {
            AddTeamStatistic(aiTeam_Axis, kTeamStatisticSurvivorRoundsWon, 1.0f);
            winners.roundWinningTeam = aiTeam_Axis;
        }
        break;
    case aiNetworkGameMode_Acematch: {
        uint8_t best = 0;
        float most = 0.0f;
        for (uint32_t slot = 0; slot < 16; ++slot)
        {
            if (controller == nullptr || !controller->IsSlotActive(slot))
                continue;
            const float successes = SlotStatistic(slot, kStatisticAceKillSuccesses);
            // Strictly more is needed, so the lowest slot wins among equals, and slot 0 is the
            // answer when nobody has a success.
            if (successes > most)
            {
                most = successes;
                best = uint8_t(slot);
            }
        }
        winners.roundWinnerSlot = best;
        break;
    }
    case aiNetworkGameMode_Conquest:
    case aiNetworkGameMode_ConquestWar: {
        // Below any standing building's health. It stays at -1 when there is no building, and the
        // previous winning team is then left unchanged.
        float highest = -1.0f;
        int32_t team = winners.roundWinningTeam;
        bool shared = false;
        ForEachBuilding([&](const aiEntity& building) {
            // Whole points only: 80.9 and 80.2 both become 80 and count as equal, so tiny
            // differences do not decide the round.
            const float health = std::trunc(building.currentHealth);
            if (health > highest)
            {
                highest = health;
                team = int32_t(building.team);
                shared = false;
            }
            else if (health == highest)
                shared = true;
        });
        // When several buildings share the highest health, kills decide: the Allies need more than
        // the Axis, and equal kills go to the Axis.
        if (shared)
            team = TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills) > TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills)
                       ? aiTeam_Allies
                       : aiTeam_Axis;
        if (highest >= 0.0f)
            winners.roundWinningTeam = team;
        if (aiNetwork_GetGameMode() == aiNetworkGameMode_ConquestWar)
        {
            // An Allied win moves the front down and an Axis win moves it up. From the starting 2,
            // Allied wins lead to 1, 0 and then -1; Axis wins lead to 3, 4 and then -1.
            int32_t front = MatchState().front;
            if (winners.roundWinningTeam == aiTeam_Allies)
                front = front == 0 ? -1 : front - 1;
            else if (winners.roundWinningTeam == aiTeam_Axis)
                front = front == 4 ? -1 : front + 1;
            aiNetwork_SetConquestWarFront(front);
        }
        break;
    }
    default:
        break;
    }
}

// Runs after the last round's winner is settled, so that round's points are included. For the
// modes without a case here the winner fields keep what they held, and they are published all the
// same.
void aiNetwork_SettleMatchWinner()
{
    aiNetworkWinners& winners = MatchState().winners;
    switch (aiNetwork_GetGameMode())
    {
    case aiNetworkGameMode_Deathmatch: {
        uint8_t winner = uint8_t(LocalSlot());
        // Deaths start near the largest float, so a player with no kills and no assists still
        // beats the starting values. Order of criteria: more kills, more assists, fewer deaths.
        // With 5 kills and 2 assists each, a player with 1 death beats one with 3.
        float kills = 0.0f, assists = 0.0f, deaths = 3.4e38f;
        for (uint32_t slot = 0; slot < 16; ++slot)
        {
            if (SlotAircraft(slot) == nullptr)
                continue;
            const float k = SlotStatistic(slot, meStatistic_Kills), a = SlotStatistic(slot, meStatistic_Assists),
                        d = SlotStatistic(slot, meStatistic_Deaths);
            if (k > kills || (k == kills && (a > assists || (a == assists && d < deaths))))
            {
                winner = uint8_t(slot);
                kills = k;
                assists = a;
                deaths = d;
            }
        }
        winners.matchWinnerSlot = winner;
        break;
    }
    case aiNetworkGameMode_TeamDeathmatch: {
        const float allies = TeamStatistic(aiTeam_Allies, meTeamStatistic_Kills);
        const float axis = TeamStatistic(aiTeam_Axis, meTeamStatistic_Kills);
        const float alliesDeaths = TeamStatistic(aiTeam_Allies, meTeamStatistic_Deaths);
        const float axisDeaths = TeamStatistic(aiTeam_Axis, meTeamStatistic_Deaths);
        // Kills first. Equal kills are split by fewer deaths, but only with players of both sides
        // in the game, since a side that has left would gain from deaths it no longer adds.
        if (allies != axis)
            winners.matchWinningTeam = allies > axis ? aiTeam_Allies : aiTeam_Axis;
        else if (BothTeamsInGame() && alliesDeaths != axisDeaths)
            winners.matchWinningTeam = alliesDeaths < axisDeaths ? aiTeam_Allies : aiTeam_Axis;
        else
            winners.matchWinningTeam = LocalTeam();
        break;
    }
    case aiNetworkGameMode_SurvivorMode: {
        uint32_t winner = uint32_t(LocalSlot());
        // Strict order for one pair of slots: more rounds won, then fewer deaths, more kills and
        // more assists. Complete equality gives false, so an equal slot does not replace the
        // current winner.
        const auto better = [](uint32_t a, uint32_t b) {
            const float ra = SlotStatistic(a, kStatisticSurvivorRoundsWon), rb = SlotStatistic(b, kStatisticSurvivorRoundsWon);
            if (ra != rb)
                return ra > rb;
            const float da = SlotStatistic(a, meStatistic_Deaths), db = SlotStatistic(b, meStatistic_Deaths);
            if (da != db)
                return da < db;
            const float ka = SlotStatistic(a, meStatistic_Kills), kb = SlotStatistic(b, meStatistic_Kills);
            if (ka != kb)
                return ka > kb;
            return SlotStatistic(a, meStatistic_Assists) > SlotStatistic(b, meStatistic_Assists);
        };
        for (uint32_t slot = 0; slot < 16; ++slot)
            if (slot != winner && SlotAircraft(slot) != nullptr && better(slot, winner))
                winner = slot;
        winners.matchWinnerSlot = uint8_t(winner);
        break;
    }
    case aiNetworkGameMode_TeamSurvivorMode:
        // More rounds won decides; with equal rounds the Axis are taken.
        winners.matchWinningTeam = TeamStatistic(aiTeam_Allies, kTeamStatisticSurvivorRoundsWon) >
                                           TeamStatistic(aiTeam_Axis, kTeamStatisticSurvivorRoundsWon)
                                       ? aiTeam_Allies
                                       : aiTeam_Axis;
        break;
    default:
        break;
    }
    // The game state's winner fields, which the debrief reads (before, nothing wrote them and
    // every machine's debrief said the match was lost).
    PublishMatchWinners(winners.matchWinnerSlot, winners.matchWinningTeam);
}

// With final false it shows the round's result, otherwise the match's. The winner must have been
// settled before, as this only reads the stored fields.
void aiNetwork_ShowResult(bool final)
{
    const int32_t mode = aiNetwork_GetGameMode();
    // Ace match and the conquest modes show no message here, nor does an unknown mode.
    if (mode < 0 || mode > aiNetworkGameMode_TeamSurvivorMode)
        return;
    const aiNetworkWinners& winners = MatchState().winners;
    const int32_t local = LocalSlot();
    if (final)
    {
        // A team match gets no closing message of its own; the last round's message stands.
        if (aiNetwork_IsTeamGameMode(mode))
            return;
        const std::string name = aiNetwork_GetPlayerName(winners.matchWinnerSlot);
        char won[256];
        aiNetwork_FormatLocalised(won, sizeof(won), "IDS_won_the_game", {name.c_str()});
        const bool victory = winners.matchWinnerSlot == local;
        ShowObjectiveMessage(victory ? "\\c2 %s\n\\c2 %s" : "\\c4 %s\n\\c4 %s",
                             Localised(victory ? "IDS_victory" : "IDS_defeated").c_str(), won);
        return;
    }
    const char* first = nullptr;
    const char* second = nullptr;
    bool victory = false;
    if (mode == aiNetworkGameMode_Deathmatch || mode == aiNetworkGameMode_SurvivorMode)
    {
        victory = winners.roundWinnerSlot == local;
        // A survivor loser gets no headline: first stays null and the one-line format is used at
        // the end.
        first = victory ? "IDS_victory" : mode == aiNetworkGameMode_Deathmatch ? "IDS_defeated" : nullptr;
        second = victory ? "IDS_Congrat_Pilot" : "IDS_lose_message";
    }
    else if (local < 0 || local >= 16)
    {
        // Without a valid slot the player has no side. LocalTeam would answer Allies for it and
        // could turn this into a victory.
        first = "IDS_defeated";
        second = "IDS_lose_message";
    }
    else
    {
        // The headline names the winning side, while colour and second line depend on whether it
        // is the local team. The hostile team, set when nobody survived, gives the defeat
        // headline.
        first = winners.roundWinningTeam == aiTeam_Allies ? "IDS_allied_victory"
                : winners.roundWinningTeam == aiTeam_Axis ? "IDS_axis_victory"
                                                          : "IDS_defeated";
        victory = LocalTeam() == winners.roundWinningTeam;
        second = victory ? "IDS_Congrat_Pilot" : "IDS_lose_message";
    }
    if (first != nullptr)
        ShowObjectiveMessage(victory ? "\\c2 %s\n\\c2 %s" : "\\c4 %s\n\\c4 %s", Localised(first).c_str(),
                             Localised(second).c_str());
    else
        ShowObjectiveMessage(victory ? "\\c2 %s" : "\\c4 %s", Localised(second).c_str(), nullptr);
}

// Each active slot gets one win or one loss. The match winner must be settled first, and a second
// call would count the match twice.
void aiNetwork_AwardMatchStatistics()
{
    const int32_t mode = aiNetwork_GetGameMode();
    const aiNetworkWinners& winners = MatchState().winners;
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    for (uint32_t slot = 0; slot < 16; ++slot)
    {
        if (controller == nullptr || !controller->IsSlotActive(slot))
            continue;
        // The modes won by a single slot; team and side counts below do not apply to them.
        if (mode == 0 || mode == 2 || mode == 4)
        {
            AddSlotStatistic(slot, slot == winners.matchWinnerSlot ? kStatisticGameWins : kStatisticGameLosses, 1.0f);
            continue;
        }
        const aiEntity* aircraft = SlotAircraft(slot);
        // An active slot whose aircraft is missing has team -1 and is compared with the winning
        // team as such.
        const int32_t team = aircraft != nullptr ? int32_t(aircraft->team) : -1;
        AddSlotStatistic(slot, team == winners.matchWinningTeam ? kStatisticGameWins : kStatisticGameLosses, 1.0f);
        if (team == aiTeam_Allies)
            AddSlotStatistic(slot, kStatisticGamesAsAllies, 1.0f);
        else if (team == aiTeam_Axis)
            AddSlotStatistic(slot, kStatisticGamesAsAxis, 1.0f);
    }
}

// The reset must come before play goes on: with roundOver still set, the next check would run
// straight into the ending. The new stamp gives this round its own grace period.
void aiNetwork_BeginNextRound()
{
    aiNetwork_AdvanceRound();
    aiNetwork_ResetRoundState();
    aiNetwork_StampRoundStart();
    aiNetwork_PostNetworkStart();
}

void aiNetwork_SendGameOver()
{
    if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        handler->OnNetworkGameOver(0);
}

// Only a running mission can fail, so a call after the mission has already ended does nothing. A
// null key is looked up as an empty one.
void aiNetwork_FailMission(const char* reasonKey)
{
    aiMission* mission = aiMission::GetInstance();
    if (mission == nullptr || mission->GetStatus() != aiMissionStatus_Running)
        return;
    const crString reason = coLocalisedStrings_GetString(reasonKey != nullptr ? reasonKey : "");
    mission->Fail(reason.c_str());
}

// The decision belongs to the host. It sends the failure to its peers and then fails its own
// mission; a client that comes here only logs and leaves its mission running.
void aiNetwork_DecideMissionFailure(const char* reasonKey)
{
    const aiMission* mission = aiMission::GetInstance();
    if (mission == nullptr || mission->GetStatus() != aiMissionStatus_Running)
        return;
    if (!aiNetwork_IsHost())
    {
        ngPrintf("Mission_Failed (\"%s\") on a client: the host decides the match's end\n",
                 reasonKey != nullptr ? reasonKey : "");
        return;
    }
    aiNetwork_SendToAll(NV_NetworkMissionFailed(reasonKey));
    ngPrintf("NV_NetworkMissionFailed (\"%s\") sent to every peer\n", reasonKey != nullptr ? reasonKey : "");
    aiNetwork_FailMission(reasonKey);
}

// ---------------------------------------------------------------------------
// Push-to-talk: the game's policy over the network system's voice controller, which keeps the
// microphone flag, its talk timer and the talk permissions.

namespace
{
// Up to four players in the game on a team, the local one included, talk with an open microphone;
// from five on, the button is needed.
constexpr int32_t kPushToTalkTeamSize = 4;
// Serves both as the silence after which the microphone closes and as the span that
// aiNetwork_HasTalkedRecently calls recent.
constexpr float kPushToTalkSilence = 1.0f;

ngVoiceController* PushToTalkVoice()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetVoice() : nullptr;
}

const ngPlayer* PushToTalkLocalPlayer()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? players->GetLocalPlayer(0) : nullptr;
}
}  // namespace

void aiNetwork_OnPushToTalkPressed()
{
    ngVoiceController* voice = PushToTalkVoice();
    if (!aiNetwork_IsNetworkGame() || voice == nullptr)
        return;
    if (voice->IsMicrophoneEnabled())
    {
        // The microphone is already on; restarting the timer keeps aiNetwork_UpdatePushToTalk from
        // closing it for another second.
        voice->ResetTalkTimer();
        return;
    }
    crLog_Info("PTT: enabling microphone on button press");
    voice->SetMicrophoneEnabled(true);
}

// To be called regularly: it opens or closes the microphone by team size and silence, then sets
// anew who may talk with whom. The permissions are rebuilt on each call, so a change of team or
// state takes effect at the next one.
void aiNetwork_UpdatePushToTalk()
{
    if (!aiNetwork_IsNetworkGame())
        return;
    const ngPlayer* local = PushToTalkLocalPlayer();
    if (local == nullptr)
        return;
    const int32_t team = PlayerProperty(*local, "Team", -1);
    const int32_t teamPlayers = aiNetwork_CountTeamPlayersInGame(team);
    ngVoiceController* voice = PushToTalkVoice();
    if (voice == nullptr)
        return;
    if (voice->IsMicrophoneEnabled())
    {
        // Both are needed: on a small team silence never closes the microphone. When a fifth
        // player joins, it closes at the next update that finds more than a second of silence.
        if (teamPlayers > kPushToTalkTeamSize && voice->GetSecondsSinceTalk() > kPushToTalkSilence)
        {
            crLog_Info("PTT: user hasn't talked for %.1f seconds, disabling microphone", double(kPushToTalkSilence));
            voice->SetMicrophoneEnabled(false);
        }
    }
    else if (teamPlayers <= kPushToTalkTeamSize)
    {
        crLog_Info("PTT: less than %d players on team, mic going hot", kPushToTalkTeamSize);
        voice->SetMicrophoneEnabled(true);
    }
    // The manager exists at this point, as the local player found above came from it.
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const int32_t localState = PlayerProperty(*local, "InGameState", 0);
    for (uint32_t i = 0; i < ngVoiceController::PermissionCount; ++i)
    {
        const ngPlayer* other = players->GetPlayer(i);
        if (other == nullptr)
            continue;
        const int32_t otherState = PlayerProperty(*other, "InGameState", 0);
        // Players are grouped by whether their state is 0. A local player not in the game may talk
        // with everyone of the same group; one in the game (2) also needs the same team. So with
        // local state 2, a teammate in state 1 is allowed and an opponent in state 2 is not.
        const bool same = (localState == 0) == (otherState == 0);
        const bool allowed = localState != 2 ? same : same && PlayerProperty(*other, "Team", -1) == team;
        voice->SetTalkPermission(i, allowed);
    }
}

// Undoes the push-to-talk policy at the end of a game, permissions included, so no team
// restriction of the match stays behind.
void aiNetwork_ForceMicrophoneOn()
{
    ngVoiceController* voice = PushToTalkVoice();
    if (voice == nullptr)
        return;
    crLog_Info("PTT: forcing microphone to be enabled");
    voice->SetMicrophoneEnabled(true);
    voice->ResetTalkPermissions();
}

bool aiNetwork_HasTalkedRecently()
{
    const ngVoiceController* voice = PushToTalkVoice();
    return voice != nullptr && voice->GetSecondsSinceTalk() < kPushToTalkSilence;
}

// The same threshold as in the update, so true means that the microphone closes on silence.
// Outside a network game it is false.
bool aiNetwork_IsLargeTeam()
{
    const ngPlayer* local = aiNetwork_IsNetworkGame() ? PushToTalkLocalPlayer() : nullptr;
    return local != nullptr && aiNetwork_CountTeamPlayersInGame(PlayerProperty(*local, "Team", -1)) > kPushToTalkTeamSize;
}

// ---------------------------------------------------------------------------
// Counting helpers

int32_t aiNetwork_CountLivePlayers(int32_t team)
{
    int32_t count = 0;
    for (uint32_t slot = 0; slot < 16; ++slot)
    {
        const aiEntity* aircraft = SlotAircraft(slot);
        if (IsAlive(aircraft) && int32_t(aircraft->team) == team)
            ++count;
    }
    return count;
}

// The team does not matter here. Zero has a special meaning to callers: it ends a shared lead in
// deathmatch and switches on the tie break of aiNetwork_FindLeader.
int32_t aiNetwork_CountAlivePlayerAircraft()
{
    int32_t count = 0;
    for (uint32_t slot = 0; slot < PlayerCountBound(); ++slot)
        if (IsAlive(SlotAircraft(slot)))
            ++count;
    return count;
}

// Counts active slots whose player is on the team and in the game. A player still joining is not
// counted, so a team of joining players alone reads as empty.
int32_t aiNetwork_CountTeamPlayersInGame(int32_t team)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    int32_t count = 0;
    for (uint32_t slot = 0; controller != nullptr && slot < PlayerCountBound(); ++slot)
    {
        if (!controller->IsSlotActive(slot))
            continue;
        if (players == nullptr)
        {
            // Without network players the aircraft's team counts.
            const aiEntity* aircraft = SlotAircraft(slot);
            count += aircraft != nullptr && int32_t(aircraft->team) == team ? 1 : 0;
            continue;
        }
        // A player without a "Team" property is on its aircraft's team.
        const ngPlayer* player = players->GetPlayer(slot);
        const aiEntity* aircraft = SlotAircraft(slot);
        const int32_t fallback = aircraft != nullptr ? int32_t(aircraft->team) : -1;
        if (player != nullptr && PlayerProperty(*player, "Team", fallback) == team && PlayerGameState(*player) == 2)
            ++count;
    }
    return count;
}

// Counts active players in any state, joining ones too, and needs no controller. A player without
// the property has team -1 here, with no fallback to the aircraft.
int32_t aiNetwork_CountTeamPlayers(int32_t team)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    int32_t count = 0;
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player != nullptr && player->m_active && PlayerProperty(*player, "Team", -1) == team)
            ++count;
    }
    return count;
}

// Unlike JoiningPlayers it includes the local player and has no limit of 32. A player without the
// property has state 0 and does not count as joining.
int32_t aiNetwork_CountJoiningPlayers()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    int32_t count = 0;
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player != nullptr && player->m_active && PlayerProperty(*player, "InGameState", 0) == 1)
            ++count;
    }
    return count;
}
