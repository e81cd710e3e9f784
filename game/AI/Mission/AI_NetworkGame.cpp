/*
 * Answers questions about a network match: whether one runs, who hosts it, who is in play or
 * alive, how players score, what they are called and which aircraft can respawn. Most answers are
 * read afresh from the singletons for game state, entities, controller and players, with neutral
 * results where one is missing. A slot number serves both as the controller's index to a player's
 * entity and as the player manager's index to names and properties. The state kept here is two
 * handicaps, a host flag and one settings record.
 */
#include "AI/Mission/AI_NetworkGame.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"


bool aiNetwork_IsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

bool aiNetwork_IsAutomatedNetworkTest()
{
    const aiNetworkGlobals* globals = aiNetworkGlobals::GetInstance();
    return aiNetwork_IsNetworkGame() && globals != nullptr && globals->AutomatedTesting;
}

// Null outside a network game even when the globals exist, so test the result before use.
const aiNetworkGlobals* aiNetwork_GetGlobals()
{
    return aiNetwork_IsNetworkGame() ? aiNetworkGlobals::GetInstance() : nullptr;
}

namespace
{
float g_engineLossHandicap = 1.0f;
float g_controlHandicap = 1.0f;

float ClampHandicap(float handicap)
{
    return std::clamp(handicap, 0.1f, 1.0f);
}
} // namespace

float aiNetworkGame_GetEngineLossHandicap()
{
    return g_engineLossHandicap;
}

void aiNetworkGame_SetEngineLossHandicap(float handicap)
{
    g_engineLossHandicap = ClampHandicap(handicap);
}

float aiPlayerControl_GetControlHandicap()
{
    return g_controlHandicap;
}

void aiPlayerControl_SetControlHandicap(float handicap)
{
    g_controlHandicap = ClampHandicap(handicap);
}

namespace
{
const aiEntity* NetworkEntity(int32_t entityId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && entityId >= 0 ? entities->GetEntity(entityId) : nullptr;
}
} // namespace

bool aiNetwork_IsRemote(int32_t entityId)
{
    return aiNetwork_IsRemotelySimulated(NetworkEntity(entityId));
}

// A plain negation, so for an id without an entity the two functions still give opposite answers.
bool aiNetwork_IsSimulatedLocally(int32_t entityId) { return !aiNetwork_IsRemote(entityId); }

// -1 means there is no such entity; test for it before using the result as a time.
float aiNetwork_GetRecordAge(int32_t entityId)
{
    const aiEntity* entity = NetworkEntity(entityId);
    return entity != nullptr ? aiNetwork_GetTimeSinceRemoteUpdate(entity) : -1.0f;
}

float aiNetwork_GetThresholdTime()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr ? controller->GetTerrainBounceTime() : 0.0f;
}

namespace
{
// Used for the host question only while there is no ngSystem.
struct aiNetworkPlayers
{
    bool host = false;
};

// aiNetwork_MaxPlayers itself fails this test, which is why it can stand for "no slot" elsewhere.
bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < aiNetwork_MaxPlayers;
}

aiNetworkPlayers& Players()
{
    static aiNetworkPlayers players;
    return players;
}

// The player entity of an active slot of the network controller; -1 otherwise.
int32_t SlotPlayerEntity(int32_t slot)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    // The range is tested before the cast, since a slot of -1 would turn into a huge unsigned
    // index.
    return controller != nullptr && IsSlot(slot) ? controller->GetNetPlayerEntity(uint32_t(slot)) : -1;
}

bool SlotInMatch(int32_t slot)
{
    // Having a player entity is enough, dead or alive; IsSlotLiving is the stricter test.
    return SlotPlayerEntity(slot) != -1;
}
} // namespace

namespace
{
const aiEntity* SlotEntity(int32_t slot)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const int32_t id = SlotPlayerEntity(slot);
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

bool IsSlotLiving(int32_t slot)
{
    const aiEntity* entity = SlotEntity(slot);
    return entity != nullptr && !entity->IsDeadOrDying();
}
} // namespace

// A slot without an entity reports aiEntity_NotKilledTeam, so that value is no proof of a player.
int32_t aiNetwork_GetSlotTeam(int32_t slot)
{
    const aiEntity* entity = SlotEntity(slot);
    return entity != nullptr ? int32_t(entity->team) : aiEntity_NotKilledTeam;
}

// The SlotInMatch test matters when the team asked for is aiEntity_NotKilledTeam: empty slots
// report that team too and would be counted.
int32_t aiNetwork_CountTeamPlayersInPlay(int32_t team)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < aiNetwork_MaxPlayers; ++slot)
        if (SlotInMatch(slot) && aiNetwork_GetSlotTeam(slot) == team)
            ++count;
    return count;
}

int32_t aiNetwork_CountLivingPlayers()
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < aiNetwork_MaxPlayers; ++slot)
        if (IsSlotLiving(slot))
            ++count;
    return count;
}

// Dying players are already left out, so this can be lower than aiNetwork_CountTeamPlayersInPlay
// for the same team.
int32_t aiNetwork_CountLivingTeamMembers(int32_t team)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < aiNetwork_MaxPlayers; ++slot)
        if (IsSlotLiving(slot) && aiNetwork_GetSlotTeam(slot) == team)
            ++count;
    return count;
}

// A bad slot or a missing collector gives 0, which looks like a real score of 0; the two searches
// below therefore check SlotInMatch first.
float aiNetwork_GetSlotStatistic(int32_t slot, int32_t id)
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr && IsSlot(slot) ? statistics->GetPlayerStatistic(slot, id) : 0.0f;
}

// Returns how many players share the lowest count and reports the first of them: deaths of 3, 1,
// 1, 2 give slot 1, value 1 and a result of 2. With nobody to compare it returns 0 and leaves both
// outputs untouched. An excluded value outside the slot range leaves nobody out.
int32_t aiNetwork_FindFewestDeaths(int32_t* slot, float* value, int32_t excluded)
{
    int32_t best = aiNetwork_MaxPlayers;
    float fewest = 0.0f;
    int32_t ties = 0;
    for (int32_t s = 0; s < aiNetwork_MaxPlayers; ++s)
    {
        if (s == excluded || !SlotInMatch(s))
            continue;
        const float deaths = aiNetwork_GetSlotStatistic(s, meStatistic_Deaths);
        // The first player in the match is taken whatever the count; compared with the starting 0
        // alone, nobody with a death would ever be chosen.
        if (best == aiNetwork_MaxPlayers || deaths < fewest)
        {
            best = s;
            fewest = deaths;
            // A new lowest count drops the ties gathered for the old one.
            ties = 1;
        }
        else if (deaths == fewest)
            ++ties;
    }
    if (ties > 0)
    {
        if (slot != nullptr)
            *slot = best;
        if (value != nullptr)
            *value = fewest;
    }
    return ties;
}

// The strict comparison keeps the lowest slot on a tie, and the tie is not reported: kills of 4,
// 7, 7 give slot 1. On false the outputs are untouched.
bool aiNetwork_FindMostKills(int32_t* slot, float* value, int32_t excluded)
{
    int32_t best = aiNetwork_MaxPlayers;
    float most = 0.0f;
    for (int32_t s = 0; s < aiNetwork_MaxPlayers; ++s)
    {
        if (s == excluded || !SlotInMatch(s))
            continue;
        const float kills = aiNetwork_GetSlotStatistic(s, meStatistic_Kills);
        if (best == aiNetwork_MaxPlayers || kills > most)
        {
            best = s;
            most = kills;
        }
    }
    if (best == aiNetwork_MaxPlayers)
        return false;
    if (slot != nullptr)
        *slot = best;
    if (value != nullptr)
        *value = most;
    return true;
}

bool aiNetwork_IsHost()
{
    // Tested first, so a host flag left set does not show outside a network game.
    if (!aiNetwork_IsNetworkGame())
        return false;
    // Without a network system (single-process drivers and tests) the flag set here stands.
    return ngSystem::GetInstance() != nullptr ? aiNetworkGame_IsHostValue() : Players().host;
}

// Changes only the fallback flag; once an ngSystem exists, aiNetwork_IsHost no longer reads it.
void aiNetwork_SetHost(bool host)
{
    Players().host = host;
}



namespace
{
// The property of the slot's network player (the slot is the player's index), null when the slot
// has no active player or the player's set has no such property.
ngPropertyValue* FindPlayerProperty(int32_t slot, const char* name)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (!IsSlot(slot) || name == nullptr || players == nullptr)
        return nullptr;
    const ngPlayer* player = players->GetPlayer(uint32_t(slot));
    // An inactive player counts as none. The pointer leads into the player's own property set;
    // both callers use it at once and do not keep it.
    return player != nullptr && player->m_active ? player->m_properties.FindValue(name) : nullptr;
}
} // namespace

// A null value pointer just asks whether the property exists. On false *value is untouched, so
// callers set their default beforehand.
bool aiNetwork_GetPlayerProperty(int32_t slot, const char* name, uint32_t* value)
{
    const ngPropertyValue* property = FindPlayerProperty(slot, name);
    if (property == nullptr)
        return false;
    // A stored -1 comes out as 4294967295; the setter's cast back to int32_t restores it.
    if (value != nullptr)
        *value = uint32_t(property->GetAsInt());
    return true;
}

// Changes an existing property only: with no active player or no such property, nothing happens
// and nothing is reported.
void aiNetwork_SetPlayerProperty(int32_t slot, const char* name, uint32_t value)
{
    if (ngPropertyValue* property = FindPlayerProperty(slot, name))
        property->SetFromInt(int32_t(value));
}

// Resets the fallback host flag; the settings record and the players' properties stay as they are.
void aiNetwork_ClearPlayers()
{
    Players() = aiNetworkPlayers();
}

// Returns the one shared record by reference, so a change made through it is seen by every later
// reader.
aiNetworkGameSettings& aiNetwork_GetSettings()
{
    static aiNetworkGameSettings s_settings;
    return s_settings;
}

int32_t aiNetwork_GetGameMode()
{
    return aiNetworkGame_GetGameModeValue();
}

// The sources differ: sudden death, round number and round time come from the settings record,
// round count and game time from aiNetworkGame_ calls.
bool aiNetwork_IsSuddenDeath() { return aiNetwork_GetSettings().suddenDeath; }
int32_t aiNetwork_GetRoundCount() { return aiNetworkGame_GetRoundCount(); }
int32_t aiNetwork_GetRoundNumber() { return aiNetwork_GetSettings().roundNumber; }
float aiNetwork_GetRoundTime() { return aiNetwork_GetSettings().roundTime; }
float aiNetwork_GetGameTime() { return aiNetworkGame_GetElapsedTime(); }

int32_t aiNetwork_GetLocalPlayerNetId()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    // Without a player manager the result is not a valid slot, so aiNetwork_GetPlayerProperty
    // simply answers false for it.
    return players != nullptr ? int32_t(players->GetLocalPlayerIndex(0)) : aiNetwork_MaxPlayers;
}

int32_t aiNetwork_GetPlayerCount()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? int32_t(players->GetPlayerCount()) : 0;
}

std::string aiNetwork_GetPlayerName(int32_t index)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    // Unlike FindPlayerProperty this does not ask for m_active, so a player no longer active still
    // has a name.
    if (const ngPlayer* player = players != nullptr && index >= 0 ? players->GetPlayer(uint32_t(index)) : nullptr)
        return player->m_name;
    char name[32];
    // Index 7 gives "NoNamePlayer_07". Even the longest negative index fits the buffer.
    std::snprintf(name, sizeof(name), "NoNamePlayer_%02d", index);
    return name;
}

std::string aiNetwork_GetPlayerNameForEntity(int32_t entityId)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const int32_t slot = controller != nullptr && entityId != -1 ? controller->FindNetPlayerByEntity(entityId)
                                                                  : aiNetwork_MaxPlayers;
    // An entity that belongs to no player ends at index aiNetwork_MaxPlayers, which yields the
    // made-up name unless the manager has a player there.
    return aiNetwork_GetPlayerName(slot < aiNetwork_MaxPlayers ? slot : aiNetwork_MaxPlayers);
}

std::string aiNetwork_GetLocalisedText(const char* key)
{
    const crString text = coLocalisedStrings_GetString(key);
    return text.size() != 0 ? std::string(text.c_str()) : std::string();
}

namespace
{
// What a string table holds for a text not yet translated: shown as it stands. Malformed tags
// are errors in the log only: the text still shows.
constexpr const char* kMissingTextMarker = "NOT LOCALISED!";

// The text cut to the capacity (one byte kept for the terminator), before a UTF-8 character
// that would not fit whole.
void CutToCapacity(std::string& text, size_t capacity)
{
    // Equal size is already too long, as the terminator needs a byte. The capacity must not be 0,
    // or the subtraction below wraps; the caller returns early for that.
    if (text.size() < capacity)
        return;
    size_t cut = capacity - 1;
    // text[cut] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's lead byte. "abcé" is 5 bytes: with capacity 5 the cut goes from 4 to 3 and
    // leaves "abc".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    text.resize(cut);
}
} // namespace

// Replacements go in by position and the words inside a tag are ignored: "{A} beat {B}" with "Red"
// and "Blue" gives "Red beat Blue". Tags beyond the last replacement vanish.
void aiNetwork_FormatLocalised(char* out, size_t capacity, const char* key,
                               std::initializer_list<const char*> replacements)
{
    if (out == nullptr || capacity == 0)
        return;
    const std::string text = aiNetwork_GetLocalisedText(key);
    const char* name = key != nullptr ? key : "";
    std::string result;
    if (text == kMissingTextMarker)
        result = text;
    else
    {
        const char* const* next = replacements.begin();
        bool inside = false;
        for (const char c : text)
        {
            if (c == '{')
            {
                if (inside)
                    crLog_Error("Encountered start of tag in localised string %s while inside another tag\n", name);
                inside = true;
            }
            else if (c == '}')
            {
                if (!inside)
                    crLog_Error("Encountered end of tag in localised string %s while before start of tag\n", name);
                // The replacement goes in at the closing brace. A null one adds nothing but still
                // uses up its place, so later ones stay matched to their tags.
                if (next != replacements.end())
                {
                    if (*next != nullptr)
                        result += *next;
                    ++next;
                }
                inside = false;
            }
            else if (!inside)
                result += c;
        }
        // What followed the open brace was not copied; the text before it still shows.
        if (inside)
            crLog_Error("Encountered end of localised string %s while searching for closing brace\n", name);
    }
    CutToCapacity(result, capacity);
    // The cut left at most capacity - 1 bytes, so the terminator below fits.
    std::memcpy(out, result.data(), result.size());
    out[result.size()] = 0;
}

bool aiNetwork_HasGameStarted()
{
    // Outside a network game the answer is always true; in one without an ngSystem the local flag
    // decides.
    if (!aiNetwork_IsNetworkGame() || ngSystem::GetInstance() == nullptr)
        return !aiNetwork_IsNetworkGame() || aiNetwork_GetSettings().gameHasStarted;
    int32_t started = 0;
    // The lobby's value wins over the local flag, and only exactly 1 counts as started.
    if (aiNetwork_GetLobbyGameProperty("GameHasStarted", &started))
        return started == 1;
    return aiNetwork_GetSettings().gameHasStarted;
}

// Writes both places, because aiNetwork_HasGameStarted reads the lobby or the local flag depending
// on what exists.
void aiNetwork_SetGameHasStarted(bool started)
{
    aiNetwork_GetSettings().gameHasStarted = started;
    aiNetwork_SetLobbyGameProperty("GameHasStarted", started ? 1 : 0);
}

// Not the mere opposite of aiNetwork_IsHost: outside a network game both are false.
bool aiNetwork_IsClient()
{
    return aiNetwork_IsNetworkGame() && !aiNetwork_IsHost();
}

// The lobby's side comes before the aircraft's team, and 0 is returned when there is no player
// entity to ask either.
int32_t aiNetwork_GetLocalPlayerTeam()
{
    uint32_t team = 0;
    // A player the lobby gave no side (0) is on its aircraft's.
    if (aiNetwork_GetPlayerProperty(aiNetwork_GetLocalPlayerNetId(), "Team", &team) && team != 0)
        return int32_t(team);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    return player != nullptr ? int32_t(player->team) : 0;
}

std::vector<int32_t> aiNetwork_BuildRespawnCandidates(const aiNetworkCandidateQuery& query)
{
    std::vector<int32_t> candidates;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Kinds other than ByTeam get an empty list, as does a missing entity manager.
    if (entities == nullptr || query.kind != aiNetworkCandidateKind_ByTeam)
        return candidates;
    std::vector<int32_t> spare;
    // The controller's inactive entities are the pool; without a controller each entity id is
    // tried, and the filters below pick out the aircraft.
    if (const aiNetworkController* controller = aiNetworkController::GetInstance())
        spare = controller->GetInactiveEntities();
    else
        for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
            spare.push_back(id);
    const bool anyPlane = query.planeName.empty() || crCStr_EqualNoCase(query.planeName.c_str(), "InsertNewPlaneNameHere");
    for (int32_t id : spare)
    {
        const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(id >= 0 ? entities->GetEntity(id) : nullptr);
        // The range test must precede the shift, since shifting a 32-bit value by 32 or more is
        // undefined. Bit n admits type n: a mask of 5 lets in types 0 and 2.
        if (aircraft == nullptr || aircraft->type < 0 || aircraft->type >= 32 ||
            (query.typeMask >> uint32_t(aircraft->type) & 1u) == 0)
            continue;
        const int32_t team = int32_t(aircraft->team);
        // A mask of -1 means any team and skips the range test, so teams outside 0 to 31 pass too;
        // with any other mask they are refused.
        if (query.teamMask != -1 && (team < 0 || team >= 32 || (query.teamMask >> team & 1) == 0))
            continue;
        const gfxPlaneType* plane = aircraft->GetPlaneType();
        // An aircraft without a plane type passes only when no particular plane is asked for.
        if (!anyPlane && (plane == nullptr || !crCStr_EqualNoCase(plane->name.c_str(), query.planeName.c_str())))
            continue;
        candidates.push_back(id);
    }
    return candidates;
}

void aiNetwork_ResetRespawn()
{
    aiNetwork_ResetRoundState();
    aiNetworkGameSettings& settings = aiNetwork_GetSettings();
    // Defaults come from a new record, so they are stated in one place. Only the fields below are
    // copied; others, such as suddenDeath, stay as aiNetwork_ResetRoundState left them.
    const aiNetworkGameSettings fresh;
    settings.gameHasStarted = fresh.gameHasStarted;
    settings.startDelay = fresh.startDelay;
    settings.spawningClosed = fresh.spawningClosed;
    settings.holdRespawn = fresh.holdRespawn;
    settings.respawnFallback = fresh.respawnFallback;
    settings.networkStartStamp = fresh.networkStartStamp;
    settings.teamFiltering = fresh.teamFiltering;
    aiNetwork_ClearModifiers();
}

float aiNetwork_GetRespawnDelay()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    // Without a controller: the record's default.
    if (controller == nullptr)
        return 8.0f;
    const int32_t mode = aiNetwork_GetGameMode();
    const bool survivor = mode == aiNetworkGameMode_Survivor || mode == aiNetworkGameMode_TeamSurvivor;
    return survivor ? controller->GetSurvivorRespawnTime() : controller->GetRespawnTime();
}

bool aiNetwork_CanLocalPlayerStillWin()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return aiNetwork_CanStillWin(players != nullptr ? players->GetLocalPlayerIndex(0) : aiNetwork_NoSlot);
}
