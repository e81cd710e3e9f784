/*
 * Works out the settings and state of a network match from the lobby's properties, the player
 * list, the tuning record and the match settings. Each value has a provider function that writes
 * its result through a pointer, and aiNetworkGameVariables wraps the providers in latched
 * variables. The accessors at the end read the latched variable when that object exists and
 * otherwise run the provider on the spot, so they also answer outside a match. Because values are
 * latched, a change in the lobby or the player list needs an invalidation before readers can count
 * on seeing it.
 */
#include "AI/Network/AI_NetworkGameVariables.h"

#include <cmath>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"

namespace
{
constexpr const char* kPlanePackFolder = "global/metagame/planepacks/";
constexpr int32_t kKillLimits[] = {-1, 5, 10, 20, 50, 100, 200};

// Null stands for no system, no active lobby, no name or no such property; callers treat these
// cases alike.
ngPropertyValue* LobbyGameProperty(const char* name)
{
    const ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
    return lobby != nullptr && name != nullptr ? lobby->GetGameDetails().m_values.FindValue(name) : nullptr;
}

ngLobby_GameDetails* MatchLobbyDetails()
{
    const ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
    return lobby != nullptr ? &lobby->GetGameDetails() : nullptr;
}

// Lives outside aiNetworkGameVariables, so the names stay when that object is deleted. The order
// matters, as IDS_map is an index into this list.
std::vector<std::string>& MatchMapNames()
{
    static std::vector<std::string> names;
    return names;
}

// The real store behind the GameStateFlag variable. It sits outside the object so that the flag
// can be set and read without one.
bool& GameStateFlagValue()
{
    static bool flag = false;
    return flag;
}

// The tuning record's value, when the record exists and has the right type.
template <float aiNetworkGlobals::*Member>
bool GlobalsValue(float* value)
{
    // Member is a template argument, so each tuning value gets a plain function with the signature
    // a provider needs. On false, value is left untouched.
    const aiNetworkGlobals* globals = aiNetworkGlobals::FindAtPath();
    if (globals == nullptr)
        return false;
    *value = globals->*Member;
    return true;
}

// The provider's result is ignored. The value starts zeroed, so a provider that fails without
// writing gives 0, false or an empty text; LocalPlayerIndex without an active local player reads
// as 0 this way.
template <class T>
T ComputeUncached(bool (*provider)(T*))
{
    T value{};
    provider(&value);
    return value;
}
} // namespace

// On false, value is not written, which lets callers load a default first and ignore the result. A
// null value just asks whether the property exists.
bool aiNetwork_GetLobbyGameProperty(const char* name, int32_t* value)
{
    const ngPropertyValue* property = LobbyGameProperty(name);
    if (property == nullptr)
        return false;
    if (value != nullptr)
        *value = property->GetAsInt();
    return true;
}

// Clears no latches itself: a caller that needs the derived values to follow has to invalidate
// them afterwards.
bool aiNetwork_SetLobbyGameProperty(const char* name, int32_t value)
{
    ngPropertyValue* property = LobbyGameProperty(name);
    if (property == nullptr)
        return false;
    property->SetFromInt(value);
    return true;
}

void aiNetwork_SetMapNames(std::vector<std::string> names)
{
    MatchMapNames() = std::move(names);
}

namespace aiNetworkGameValues
{
// With no network system this machine counts as the host, so code meant for the host also runs in
// a single process.
bool IsHost(bool* value)
{
    const ngSystem* system = ngSystem::GetInstance();
    *value = system == nullptr || system->IsHost();
    return true;
}

bool LocalPlayerIndex(int32_t* value)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetLocalPlayer(0) : nullptr;
    // An inactive player or an index from ngInvalidId upwards counts as no local player, and value
    // stays unwritten.
    if (player == nullptr || !player->m_active || player->m_playerIndex >= ngInvalidId)
        return false;
    *value = player->m_playerIndex;
    return true;
}

// Succeeds even without a game state; null is then the answer.
bool Mission(const aiMissionSpec** value)
{
    const meGameState* state = meGameState::GetInstance();
    *value = state != nullptr ? state->GetMissionSpec() : nullptr;
    return true;
}

bool GameStateFlag(bool* value)
{
    *value = GameStateFlagValue();
    return true;
}

bool RoundCount(int32_t* value)
{
    int32_t rounds = 0;
    // A lobby that does not choose the rounds leaves the settings' count (the single-process
    // drivers set it).
    if (!aiNetwork_GetLobbyGameProperty("IDS_rounds", &rounds))
    {
        *value = aiNetwork_GetSettings().roundCount;
        return true;
    }
    int32_t mode = 0;
    // Asks the provider and not the latched variable, so this also works without an
    // aiNetworkGameVariables object. Modes 0 and 1 play a single round whatever the lobby says; in
    // other modes option 0 gives 1 round, 1 gives 3 and 2 gives 5.
    GameMode(&mode);
    *value = mode == 0 || mode == 1 ? 1 : 2 * rounds + 1;
    return true;
}

// Without a lobby the slots default to 16 public and 0 private.
bool PublicSlots(int32_t* value)
{
    const ngLobby_GameDetails* details = MatchLobbyDetails();
    *value = details != nullptr ? details->m_publicSlots : 16;
    return true;
}

bool PrivateSlots(int32_t* value)
{
    const ngLobby_GameDetails* details = MatchLobbyDetails();
    *value = details != nullptr ? details->m_privateSlots : 0;
    return true;
}

bool GameMode(int32_t* value)
{
    // Without the lobby's property the settings' mode stands (the single-process drivers set it).
    int32_t mode = aiNetwork_GetSettings().gameMode;
    // The result can be ignored because a missing property leaves the settings' mode in place.
    aiNetwork_GetLobbyGameProperty("IDS_game_mode", &mode);
    *value = mode;
    return true;
}

// "Default" is written first and stands when the property, the folder or a pack with the wanted Id
// is missing.
bool PlanePack(std::string* value)
{
    *value = "Default";
    int32_t index = 0;
    if (!aiNetwork_GetLobbyGameProperty("IDS_plane_pack", &index))
        return true;
    dbObjectManager* objects = dbObjectManager::Instance();
    const dbFolder* folder = objects != nullptr ? objects->GetRootFolder()->FindFolder(kPlanePackFolder) : nullptr;
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        // The object type is compared before the cast, since the folder may hold other objects.
        // The first pack whose Id matches wins.
        if (object != nullptr && object->GetObjectType() == mePlanePack::GetStaticObjectType() &&
            static_cast<const mePlanePack*>(object)->Id == uint32_t(index))
        {
            *value = object->GetName();
            break;
        }
    }
    return true;
}

// The option counts steps of 300 seconds, and the survivor respawn time is added with its fraction
// cut off: option 2 with 15.0 gives 615. An option of 0 or less, or no property, gives 0 with
// nothing added. The respawn time comes from the controller if there is one, then from the tuning
// record, then from the fixed 15.
bool TimeLimit(int32_t* value)
{
    int32_t option = 0;
    aiNetwork_GetLobbyGameProperty("IDS_time_limit", &option);
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const aiNetworkGlobals* globals = aiNetworkGlobals::FindAtPath();
    const float survivor = controller != nullptr ? controller->GetSurvivorRespawnTime()
                           : globals != nullptr  ? globals->RespawnTimeSurvivor
                                                 : 15.0f;
    *value = option > 0 ? option * 300 + int32_t(survivor) : 0;
    return true;
}

// Option 0 gives -1, option 3 gives 20 and option 7 is outside the table and gives 0. Callers must
// tell -1 and 0 apart: 0 is also the answer when the property is missing.
bool KillLimit(int32_t* value)
{
    int32_t option = 0;
    if (!aiNetwork_GetLobbyGameProperty("IDS_kill_limit", &option))
    {
        *value = 0;
        return true;
    }
    // The lobby offers 0..6; anything else reads as no property.
    constexpr int32_t count = int32_t(sizeof(kKillLimits) / sizeof(kKillLimits[0]));
    *value = option >= 0 && option < count ? kKillLimits[option] : 0;
    return true;
}

bool MapName(std::string* value)
{
    value->clear();
    int32_t index = 0;
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one. With no valid index the name stays empty.
    if (aiNetwork_GetLobbyGameProperty("IDS_map", &index) && index >= 0 && size_t(index) < MatchMapNames().size())
        *value = MatchMapNames()[size_t(index)];
    return true;
}

// The array is indexed by peer node, not by place in the player list: a player on node 3 fills
// entry 3. Entries without an active player or without the property stay 0. If two active players
// share a node, the later one in the list sets the entry.
bool InGameStates(std::array<int32_t, 16>* value)
{
    value->fill(0);
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        // Nodes from 16 up are skipped because the array has only 16 entries.
        if (player == nullptr || !player->m_active || player->m_peerNodeId >= 16)
            continue;
        if (const ngPropertyValue* state = player->m_properties.FindValue("InGameState"))
            (*value)[player->m_peerNodeId] = state->GetAsInt();
    }
    return true;
}
} // namespace aiNetworkGameValues

// The variables are all given m_latches, the list InvalidateAll walks, so it has to be constructed
// before them. A new variable must be passed the same list, or a reset would miss it.
aiNetworkGameVariables::aiNetworkGameVariables()
    : IsHost(m_latches, aiNetworkGameValues::IsHost),
      LocalPlayerIndex(m_latches, aiNetworkGameValues::LocalPlayerIndex),
      Mission(m_latches, aiNetworkGameValues::Mission),
      GameStateFlag(m_latches, aiNetworkGameValues::GameStateFlag),
      RoundCount(m_latches, aiNetworkGameValues::RoundCount),
      PublicSlots(m_latches, aiNetworkGameValues::PublicSlots),
      PrivateSlots(m_latches, aiNetworkGameValues::PrivateSlots),
      GameMode(m_latches, aiNetworkGameValues::GameMode),
      PlanePack(m_latches, aiNetworkGameValues::PlanePack),
      TimeLimit(m_latches, aiNetworkGameValues::TimeLimit),
      KillLimit(m_latches, aiNetworkGameValues::KillLimit),
      AceValue(m_latches, [](int32_t* value) {
          *value = 0;
          return true;
      }),
      MapName(m_latches, aiNetworkGameValues::MapName),
      TurretFreedomOfMovement(m_latches, GlobalsValue<&aiNetworkGlobals::TurretFreedomOfMovement>),
      BomberEngineLossControlHandicap(m_latches, GlobalsValue<&aiNetworkGlobals::BomberEngineLossControlHandicap>),
      TurretCyclingTime(m_latches, GlobalsValue<&aiNetworkGlobals::TurretCyclingTime>),
      MultiplayerBombCameraTurnRate(m_latches, GlobalsValue<&aiNetworkGlobals::MultiplayerBombCameraTurnRate>),
      InGameStates(m_latches, aiNetworkGameValues::InGameStates)
{
    // The match flow's two flags start cleared with the variables.
    GameStateFlagValue() = false;
}

aiNetworkGameVariables::~aiNetworkGameVariables() = default;

// Clears only the latch bytes and leaves the providers' sources alone. The game state flag
// therefore survives: its store is not touched, only its latch.
void aiNetworkGameVariables::InvalidateAll()
{
    for (uint8_t* latched : m_latches)
        *latched = 0;
}

void aiNetwork_ResetGameVariables()
{
    if (aiNetworkGameVariables* variables = aiNetworkGameVariables::GetInstance())
        variables->InvalidateAll();
}

void aiNetwork_InvalidateGameVariables()
{
    aiNetwork_ResetGameVariables();
}

namespace
{
aiNetworkGameVariables* GameVariablesInstance() { return aiNetworkGameVariables::GetInstance(); }
} // namespace

// The accessors below follow this pattern: the latched value if the object exists, otherwise a
// fresh computation on each call.
bool aiNetworkGame_IsHostValue()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->IsHost.Get() : ComputeUncached(aiNetworkGameValues::IsHost);
}

int32_t aiNetwork_GetLocalNetPlayerIndex()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->LocalPlayerIndex.Get() : ComputeUncached(aiNetworkGameValues::LocalPlayerIndex);
}

int32_t aiNetworkGame_GetRoundCount()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->RoundCount.Get() : ComputeUncached(aiNetworkGameValues::RoundCount);
}

int32_t aiNetworkGame_GetPublicSlots()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->PublicSlots.Get() : ComputeUncached(aiNetworkGameValues::PublicSlots);
}

int32_t aiNetworkGame_GetPrivateSlots()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->PrivateSlots.Get() : ComputeUncached(aiNetworkGameValues::PrivateSlots);
}

int32_t aiNetworkGame_GetGameModeValue()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->GameMode.Get() : ComputeUncached(aiNetworkGameValues::GameMode);
}

std::string aiNetworkGame_GetPlanePack()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->PlanePack.Get() : ComputeUncached(aiNetworkGameValues::PlanePack);
}

std::string aiNetworkGame_GetMapName()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->MapName.Get() : ComputeUncached(aiNetworkGameValues::MapName);
}

int32_t aiNetworkGame_GetTimeLimitSeconds()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->TimeLimit.Get() : ComputeUncached(aiNetworkGameValues::TimeLimit);
}

// The whole seconds of the limit as a float; any fraction of the respawn time is already gone.
float aiNetworkGame_GetTimeLimit()
{
    return float(aiNetworkGame_GetTimeLimitSeconds());
}

int32_t aiNetworkGame_GetKillLimit()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->KillLimit.Get() : ComputeUncached(aiNetworkGameValues::KillLimit);
}

float aiNetworkGame_GetElapsedTime()
{
    return aiNetwork_GetMatchTime();
}

int32_t aiNetwork_GetPlayerGameState(uint32_t peerNode)
{
    if (peerNode >= 16)
        return 0;
    aiNetworkGameVariables* variables = GameVariablesInstance();
    // Without the object the whole table is built to read one entry, so repeated calls walk the
    // player list each time.
    if (variables == nullptr)
        return ComputeUncached(aiNetworkGameValues::InGameStates)[peerNode];
    const std::array<int32_t, 16>& states = variables->InGameStates.Get();
    return peerNode < states.size() ? states[peerNode] : 0;
}

// Only state 2 counts as in the game. A node of 16 or more, or one without an active player, reads
// as 0 and so gives false.
bool aiNetwork_IsPlayerInGame(uint32_t peerNode)
{
    return aiNetwork_GetPlayerGameState(peerNode) == 2;
}

bool aiNetwork_GetGameStateFlag()
{
    aiNetworkGameVariables* variables = GameVariablesInstance();
    return variables != nullptr ? variables->GameStateFlag.Get() : GameStateFlagValue();
}

void aiNetwork_SetGameStateFlag(bool flag)
{
    // The store is written before the latch is dropped, so a read that follows picks up the new
    // flag. Without the Invalidate, an already latched old value would stay in use.
    GameStateFlagValue() = flag;
    if (aiNetworkGameVariables* variables = GameVariablesInstance())
        variables->GameStateFlag.Invalidate();
}
