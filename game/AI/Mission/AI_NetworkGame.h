#pragma once
// What the rest of the game asks of networked play: whether a network game is in progress (the
// game state's flag; none without a game state), and the least forms of the match's settings
// and players until networked play keeps them (the slots themselves are the network
// controller's, AI/Network/AI_NetworkController.h).

#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct aiFlightPhysics;
class aiNetworkGlobals;

bool aiNetwork_IsNetworkGame();
// A network game under automated testing: the network globals' "AutomatedTesting" (the game's
// rumble stays silent).
bool aiNetwork_IsAutomatedNetworkTest();
// The network globals singleton in a network game; null outside one (or without the record),
// where the values it tunes are neutral.
const aiNetworkGlobals* aiNetwork_GetGlobals();

// Game modes of a network game that scale the player's health.
constexpr int32_t aiNetworkGameMode_Survivor = 2;
constexpr int32_t aiNetworkGameMode_TeamSurvivor = 3;

// The control handicap a bomber's player gets when an engine is lost (kept within 0.1..1),
// and the handicap in force.
float aiNetworkGame_GetEngineLossHandicap();
void aiNetworkGame_SetEngineLossHandicap(float handicap);
float aiPlayerControl_GetControlHandicap();
void aiPlayerControl_SetControlHandicap(float handicap);

// By entity id, for the callers that hold one: the entity's ownership flag (bit 0 of its Physics
// network flags, aiNetwork_IsRemotelySimulated); an id of no entity is simulated here.
bool aiNetwork_IsRemote(int32_t entityId);
bool aiNetwork_IsSimulatedLocally(int32_t entityId);
// aiNetwork_GetTimeSinceRemoteUpdate of the entity; -1 for an id of no entity.
float aiNetwork_GetRecordAge(int32_t entityId);
// The network controller's terrain bounce time (0 without a controller): how long a remote
// player's state may go unrefreshed before the world collision treats its contacts as remote.
float aiNetwork_GetThresholdTime();

// A slot's player properties ("isCustomized", "Color0".."Color2", "DecalIndex0".."DecalIndex3")
// are those of the network player whose index is the slot (its session property set).
constexpr int32_t aiNetwork_MaxPlayers = 16;
// False when the slot is out of range, has no active network player, or its set lacks the property.
// Setting a property the set lacks (or that its constraint refuses) changes nothing.
bool aiNetwork_GetPlayerProperty(int32_t slot, const char* name, uint32_t* value);
void aiNetwork_SetPlayerProperty(int32_t slot, const char* name, uint32_t value);
void aiNetwork_ClearPlayers();

// The network game's settings the statistics read (least form until networked play keeps them):
// the ace mode and its kills, sudden death, a ranked game and a ranked online session.
struct aiNetworkGameSettings
{
    bool aceMode = false;
    int32_t killsRequiredForAceMode = 5;
    bool suddenDeath = false;
    // Not "lan": a player leaving keeps its values.
    bool ranked = false;
    bool rankedOnline = false;
    // The network game's texture set: "images/<set>.texpack.w32.chunk" loads with the mission.
    char textureSet[64] = {};
    // 0 deathmatch, 1 team deathmatch, 2 survivor, 3 team survivor, 4 ace match, 5 conquest,
    // 6 conquest war.
    int32_t gameMode = 0;
    // The conquest war's stage counter: -1 once the war is over (or none runs).
    int32_t conquestWarStage = -1;
    // The rounds of the survivor modes: how many, the current one (1 the first) and the seconds
    // since it began (in modes 0 and 1 since the match began).
    int32_t roundCount = 0;
    int32_t roundNumber = 1;
    float roundTime = 0.0f;
    // The game property "GameHasEnded": set once the end of the game has waited for the statistics.
    bool gameHasEnded = false;

    // The plane select's side of the match (least form until the network in-game screens keep
    // it): the lobby property "GameHasStarted", the start delay of the first spawn, the
    // spawning-closed flag (the plane select hides itself while it is set), the hold flag (the
    // respawn waits while it is set and the scoreboard is viewed), the fallback mark raised when
    // a respawn finds no candidate, the network start stamp (the game time of the last start)
    // and whether the candidate query filters by team. The respawn delay is the network
    // controller's (aiNetwork_GetRespawnDelay), the contention test its aiNetwork_CanStillWin;
    // the host's start waits for every player by the plane select's aiNetworkStartGate.
    bool gameHasStarted = false;
    float startDelay = 5.0f;
    bool spawningClosed = false;
    bool holdRespawn = false;
    bool respawnFallback = false;
    float networkStartStamp = -1.0f;
    bool teamFiltering = true;
};
aiNetworkGameSettings& aiNetwork_GetSettings();

// The network game's mode (the settings' value until networked play keeps it).
int32_t aiNetwork_GetGameMode();
// The match's sudden death, rounds and clocks (the settings' values); the game time is the
// match's elapsed time (aiNetworkGame_GetElapsedTime).
bool aiNetwork_IsSuddenDeath();
int32_t aiNetwork_GetRoundCount();
int32_t aiNetwork_GetRoundNumber();
float aiNetwork_GetRoundTime();
float aiNetwork_GetGameTime();
// The local player's network player index: the player manager's local player 0 (16 without
// one).
int32_t aiNetwork_GetLocalPlayerNetId();
// The players the engine's player manager holds (0 without one).
int32_t aiNetwork_GetPlayerCount();

// The name of the network player with the index; "NoNamePlayer_%02d" with the index when the
// player manager holds no player there.
std::string aiNetwork_GetPlayerName(int32_t index);
// The name of the first active slot whose player entity it is, else the name printed for 16.
std::string aiNetwork_GetPlayerNameForEntity(int32_t entityId);
// The localised text of the key (empty when it has none).
std::string aiNetwork_GetLocalisedText(const char* key);
// The localised text of the key into the buffer, each "{...}" tag (braces and name) replaced by
// the next replacement in order; a key's missing-text marker is copied as it stands. Malformed
// tags are logged and the scan goes on. The result never exceeds the capacity (cut at a
// character boundary) and is always terminated.
void aiNetwork_FormatLocalised(char* out, size_t capacity, const char* key,
                               std::initializer_list<const char*> replacements);

// This machine hosts the network game (false outside network games).
bool aiNetwork_IsHost();
void aiNetwork_SetHost(bool host);

// A slot counts below while the network controller has it active with a player entity.
// The team of the slot's entity; aiEntity_NotKilledTeam (4) when the slot has none.
int32_t aiNetwork_GetSlotTeam(int32_t slot);
// Slots in the match whose entity is on the team; slots whose entity exists and is neither
// dying nor dead (of the team).
int32_t aiNetwork_CountTeamPlayersInPlay(int32_t team);
int32_t aiNetwork_CountLivingPlayers();
int32_t aiNetwork_CountLivingTeamMembers(int32_t team);
// The slot's "Kills" / "Deaths" statistic (0 without statistics).
float aiNetwork_GetSlotStatistic(int32_t slot, int32_t id);
// The fewest "Deaths" over the slots in the match but the excluded one (aiNetwork_MaxPlayers: none);
// the first such slot wins ties; answers how many slots tie at the best (0: slot and value
// untouched).
int32_t aiNetwork_FindFewestDeaths(int32_t* slot, float* value, int32_t excluded);
// The most "Kills" over the slots in the match but the excluded one; the first such slot wins ties.
// False (slot and value untouched) when no slot counts.
bool aiNetwork_FindMostKills(int32_t* slot, float* value, int32_t excluded);
// The lobby property "GameHasStarted" (true outside network games).
bool aiNetwork_HasGameStarted();
void aiNetwork_SetGameHasStarted(bool started);
// A client: a network game this machine does not host.
bool aiNetwork_IsClient();
// The local player's network property "Team"; the player aircraft's team when the player has no
// such property; 0 without either.
int32_t aiNetwork_GetLocalPlayerTeam();
// The contention test of sudden death: aiNetwork_CanStillWin of the local player.
bool aiNetwork_CanLocalPlayerStillWin();
// The seconds between a death and the respawn screen's end: the network controller's respawn
// time (its survivor time in the survivor modes); the record's default without a controller.
float aiNetwork_GetRespawnDelay();

// The respawn candidates of a plane-candidate query: the spare player aircraft of the network
// controller (without one, every entity), in their order, whose type at creation is in the type
// mask and whose plane type is the named one, ignoring case (any plane for an empty name or
// "InsertNewPlaneNameHere"). Kind 4 also selects by team (bit n of the team mask for team n; mask
// -1 takes every team).
constexpr int32_t aiNetworkCandidateKind_ByTeam = 4;
struct aiNetworkCandidateQuery
{
    int32_t kind = -1;
    int32_t teamMask = -1;
    uint32_t typeMask = 1u << 2; // player aircraft
    std::string planeName;
};
std::vector<int32_t> aiNetwork_BuildRespawnCandidates(const aiNetworkCandidateQuery& query);
// Clears the respawn request (AI/Network/AI_NetworkMatch.h) and the plane select's side of the
// settings (tests, a new match).
void aiNetwork_ResetRespawn();

