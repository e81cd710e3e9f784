/*
 * Answers questions about the network game from live state: the game mode, the players' named
 * properties, the lobby's player table and the voice counters. Player lookups go through one
 * bounds-checked helper, and a missing manager, player or property gives a neutral answer instead
 * of a failure. Two functions also write a player's "Team", one when a player joins and one when a
 * player swaps sides. The only state kept here is the random generator that breaks team ties.
 */
#include "AI/Network/AI_NetworkQueries.h"

#include <cstdlib>
#include <random>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "Network/NG_ChunkStream.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

namespace
{
// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// Callers must handle null.
ngPlayer* PlayerAt(int32_t index)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr && index >= 0 ? players->GetPlayer(uint32_t(index)) : nullptr;
}

ngPropertyValue* Property(ngPlayer& player, const char* name)
{
    return player.m_properties.FindValue(name);
}

// The first field of the first row of the lobby's player list; 0 without the table or a row.
int32_t RowBase()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    fwTable* table = database != nullptr ? database->FindTable("NetworkUI_Players") : nullptr;
    if (table == nullptr || table->GetRecordCount() == 0 || !table->IsRecordValid(0))
        return 0;
    const fwRecordItem row = table->GetRecordAt(0);
    return std::atoi(row.GetFieldAsText(0).c_str());
}

// Seeded when constructed, so the seed option is read at the first draw or the first explicit
// seeding, not at program start.
struct TeamDraw
{
    std::mt19937 generator{aiNetwork_TeamDrawSeed()};
};

TeamDraw& Draw()
{
    static TeamDraw draw;
    return draw;
}
} // namespace

bool aiNetwork_IsTeamGame()
{
    return aiNetwork_IsTeamGameMode(aiNetwork_GetGameMode());
}

bool aiNetwork_IsConquest()
{
    return aiNetwork_IsConquestMode(aiNetwork_GetGameMode());
}

bool aiNetwork_CanSwapTeam()
{
    const int32_t mode = aiNetwork_GetGameMode();
    if (mode == 0 || mode == 2 || mode == 4)
        return false;
    // Without a network system there is no online lobby to be ready, so the swap is allowed.
    if (mode == 1 || mode == 3)
    {
        const ngSystem* system = ngSystem::GetInstance();
        return system == nullptr || !system->IsOnlineLobbyReady();
    }
    return true;
}

bool aiNetwork_CanRespawn()
{
    return true;
}

std::string aiNetwork_GetTeamName(int32_t team)
{
    if (team == 1)
        return aiNetwork_GetLocalisedText("IDS_alliedlowercase");
    if (team == 2)
        return aiNetwork_GetLocalisedText("IDS_axislowercase");
    return std::string();
}

int32_t GetLocalPlayerIndex()
{
    // The highest index that passes is 15. With a first field of 1 in the table, player 3 gets row
    // 4; the error path returns a bare 0 without adding that base.
    const int32_t index = aiNetwork_GetLocalPlayerNetId();
    if (index > 15)
    {
        crLog_Error("GetLocalPlayerIndex() returned invalid value\n");
        return 0;
    }
    return index + RowBase();
}

int32_t aiNetwork_GetPlayerRowNumber(const ngPlayer& player)
{
    return int32_t(player.m_playerIndex) + RowBase();
}

uint32_t aiNetwork_TeamDrawSeed()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("teamSeed") : nullptr;
    if (value != nullptr)
    {
        char* end = nullptr;
        const unsigned long long seed = std::strtoull(value, &end, 10);
        // Each test stops a different bad input: no digits at all, trailing text as in "12x", a
        // minus sign, which strtoull accepts and wraps around, and a number too large for 32 bits.
        if (end != value && *end == '\0' && value[0] != '-' && seed <= 0xFFFFFFFFull)
            return uint32_t(seed);
        crLog_Warning("-teamSeed '%s' is not a whole number from 0 to 4294967295: the clock seeds the team draw\n", value);
    }
    return uint32_t(crTime_GetSeconds());
}

void aiNetwork_SeedTeamDraw(uint32_t seed)
{
    // Restarts the sequence, so the same seed followed by the same ties gives the same sides.
    Draw().generator.seed(seed);
}

int32_t aiNetwork_AssignTeam(int32_t uiPlayerId)
{
    const int32_t index = uiPlayerId - aiNetwork_UiPlayerIdBase;
    if (index < 0 || index > aiNetwork_MaxPlayers)
    {
        crLog_Error("Tried to get player index for player %i, with offset %i.\n", uiPlayerId, aiNetwork_UiPlayerIdBase);
        return 0;
    }
    ngPlayer* joining = PlayerAt(index);
    int32_t team = 3;
    if (aiNetwork_IsTeamGame())
    {
        int32_t allies = 0;
        int32_t axis = 0;
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
        {
            ngPlayer* other = players->GetPlayer(i);
            // The joining player is left out so that a side still stored from earlier does not
            // count towards the balance.
            if (other == nullptr || other == joining)
                continue;
            const ngPropertyValue* side = Property(*other, "Team");
            const int32_t value = side != nullptr ? side->GetAsInt() : 0;
            allies += value == 1 ? 1 : 0;
            axis += value == 2 ? 1 : 0;
        }
        // With 3 allies and 2 axis players the newcomer goes to side 2. The generator advances
        // only on a tie, so uneven joins do not shift later draws.
        if (axis < allies)
            team = 2;
        else if (allies < axis)
            team = 1;
        else
            team = std::uniform_real_distribution<float>(0.0f, 1.0f)(Draw().generator) < 0.5f ? 1 : 2;
    }
    // The team is returned even when there is no player or no property to store it in.
    if (joining != nullptr)
        if (ngPropertyValue* side = Property(*joining, "Team"))
            side->SetFromInt(team);
    return team;
}

bool aiNetwork_SwitchTeam(ngPlayerIndex index)
{
    if (!aiNetwork_IsTeamGame())
        return false;
    ngPlayer* player = PlayerAt(int32_t(index));
    if (player == nullptr)
        return false;
    const ngPropertyValue* state = Property(*player, "InGameState");
    ngPropertyValue* side = Property(*player, "Team");
    if (state == nullptr || state->GetAsInt() != 0 || side == nullptr)
        return false;
    // Anything other than side 1 goes to side 1, including a player who has no side yet.
    const int32_t other = side->GetAsInt() == 1 ? 2 : 1;
    // The target side is counted before the move: 7 players there still admit one more, 8 refuse.
    if (aiNetwork_CountTeamPlayers(other) >= aiNetwork_TeamCapacity)
        return false;
    // The property is set before the update goes out. Without an active lobby the change stays
    // local and the call still returns true.
    side->SetFromInt(other);
    if (const ngSystem* system = ngSystem::GetInstance())
        if (ngLobby* lobby = system->GetActiveLobby())
            lobby->GetPlayerManagement().SendPlayerUpdate(index);
    return true;
}

bool aiNetwork_IsWarSpeedLimited()
{
    if (!aiNetwork_IsNetworkGame())
        return false;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    return player != nullptr && player->GetUnitType() == aiUnitType_Bomber &&
           !aiNetwork_IsModifierActive(aiNetwork_UnlimitedWarSpeedModifier);
}

bool aiNetwork_GetPlayerLimitedModeFlag()
{
    // This test also guards the next step: it is true only when the entity manager and a player
    // entity exist, which is why the manager is used below without a null check.
    if (!aiNetwork_IsWarSpeedLimited())
        return false;
    const auto* player = dynamic_cast<const aiPlayerAircraftEntity*>(aiEntityManager::GetInstance()->GetPlayerEntity());
    if (player == nullptr || player->IsDeadOrDying())
        return false;
    return player->m_input != nullptr && player->m_input->m_lockEngaged;
}

int32_t aiNetwork_GetAceType(ngPlayerIndex index)
{
    ngPlayer* player = PlayerAt(int32_t(index));
    const ngPropertyValue* ace = player != nullptr ? Property(*player, "AceType") : nullptr;
    // The -1 keeps a missing player or property apart from a stored 0.
    return ace != nullptr ? ace->GetAsInt() : -1;
}

int32_t aiNetwork_GetPlayerVoiceState(ngPlayerIndex index)
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngVoiceController* voice = system != nullptr ? system->GetVoice() : nullptr;
    return voice != nullptr && voice->IsPlayerTalking(uint32_t(index)) ? 1 : 0;
}

void aiNetwork_GetVoiceTrafficKilobytes(float* sent, float* received)
{
    const ngPeerList* peers = ngPeerList::GetInstance();
    // On this early return neither output is written, so callers should initialise both.
    if (sent == nullptr || received == nullptr || peers == nullptr || peers->GetLocalNodeId() >= ngInvalidId)
        return;
    const ngChunkStreamCounters& counters = ngChunkStream_GetCounters();
    *sent = float(counters.m_voiceBytesSent) / 1024.0f;
    *received = float(counters.m_voiceBytesReceived) / 1024.0f;
}
