#pragma once
// The network game's values that many readers ask for many times a frame (host flag, local
// slot, mode, rounds, limits, map, plane pack, the tuning record's values, every player's
// in-game state), gathered in one singleton of latched holders: a holder computes its value
// with its provider at the first read and keeps it until the cache is invalidated (a lobby
// player update, a new network game, aiNetwork_ResetGameVariables). A provider that fails
// leaves its holder unlatched; it is asked again at the next read.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Utility/CR_Singleton.h"

class aiMissionSpec;

// One cached value. The holder registers its latched flag with its owner's list at
// construction and removes it at destruction.
template <class T>
class aiNetworkGameVariable
{
public:
    // Writes the value and answers whether it is final.
    using Provider = std::function<bool(T* value)>;

    aiNetworkGameVariable(std::vector<uint8_t*>& list, Provider provider)
        : m_list(&list), m_provider(std::move(provider))
    {
        m_list->push_back(&m_latched);
    }
    ~aiNetworkGameVariable() { std::erase(*m_list, &m_latched); }
    aiNetworkGameVariable(const aiNetworkGameVariable&) = delete;
    aiNetworkGameVariable& operator=(const aiNetworkGameVariable&) = delete;

    const T& Get()
    {
        if (m_latched == 0 && m_provider)
        {
            // The holders outlive every pool of the front end and the mission: a value's storage
            // (a list, a text) comes from the global pool, whichever pool the reader runs in.
            const bool pushed = coMemoryPools::GetInstance() != nullptr;
            if (pushed)
                coMemoryPools::PushPool(coMemoryPoolType_Global);
            if (m_provider(&m_value))
                m_latched = 1;
            if (pushed)
                coMemoryPools::PopPool(coMemoryPoolType_Global);
        }
        return m_value;
    }
    bool IsLatched() const { return m_latched != 0; }
    void Invalidate() { m_latched = 0; }

private:
    uint8_t m_latched = 0;
    T m_value{};
    std::vector<uint8_t*>* m_list;
    Provider m_provider;
};

class aiNetworkGameVariables : public crSingleton<aiNetworkGameVariables>
{
public:
    aiNetworkGameVariables();
    ~aiNetworkGameVariables() override;
    aiNetworkGameVariables(const aiNetworkGameVariables&) = delete;
    aiNetworkGameVariables& operator=(const aiNetworkGameVariables&) = delete;

    // Every holder unlatched.
    void InvalidateAll();
    uint32_t GetVariableCount() const { return uint32_t(m_latches.size()); }

private:
    // Declared first: the holders register with it.
    std::vector<uint8_t*> m_latches;

public:
    aiNetworkGameVariable<bool> IsHost;
    aiNetworkGameVariable<int32_t> LocalPlayerIndex;
    aiNetworkGameVariable<const aiMissionSpec*> Mission;
    aiNetworkGameVariable<bool> GameStateFlag;
    aiNetworkGameVariable<int32_t> RoundCount;
    aiNetworkGameVariable<int32_t> PublicSlots;
    aiNetworkGameVariable<int32_t> PrivateSlots;
    aiNetworkGameVariable<int32_t> GameMode;
    aiNetworkGameVariable<std::string> PlanePack;
    aiNetworkGameVariable<int32_t> TimeLimit;
    aiNetworkGameVariable<int32_t> KillLimit;
    aiNetworkGameVariable<int32_t> AceValue;
    aiNetworkGameVariable<std::string> MapName;
    aiNetworkGameVariable<float> TurretFreedomOfMovement;
    aiNetworkGameVariable<float> BomberEngineLossControlHandicap;
    aiNetworkGameVariable<float> TurretCyclingTime;
    aiNetworkGameVariable<float> MultiplayerBombCameraTurnRate;
    // A fixed array: the first read may come from a script, whose memory pool must not hold it.
    aiNetworkGameVariable<std::array<int32_t, 16>> InGameStates;
};

// The providers, also used directly while no variables object exists (tests, tools).
namespace aiNetworkGameValues
{
bool IsHost(bool* value);
bool LocalPlayerIndex(int32_t* value);
bool Mission(const aiMissionSpec** value);
bool GameStateFlag(bool* value);
bool RoundCount(int32_t* value);
bool PublicSlots(int32_t* value);
bool PrivateSlots(int32_t* value);
bool GameMode(int32_t* value);
bool PlanePack(std::string* value);
bool TimeLimit(int32_t* value);
bool KillLimit(int32_t* value);
bool MapName(std::string* value);
bool InGameStates(std::array<int32_t, 16>* value);
} // namespace aiNetworkGameValues

// The lobby game property of the active lobby read as an integer; false (value untouched)
// without a network system, a lobby or the property.
bool aiNetwork_GetLobbyGameProperty(const char* name, int32_t* value);
// Sets it when the active lobby's details have it.
bool aiNetwork_SetLobbyGameProperty(const char* name, int32_t value);
// The matchmaking screens' map names, which "IDS_map" indexes.
void aiNetwork_SetMapNames(std::vector<std::string> names);

// Every latch cleared: each value is computed again at its next read.
void aiNetwork_ResetGameVariables();
void aiNetwork_InvalidateGameVariables();

// The holders' values (computed without caching while no variables object exists).
bool aiNetworkGame_IsHostValue();
int32_t aiNetworkGame_GetGameModeValue();
int32_t aiNetwork_GetLocalNetPlayerIndex();
int32_t aiNetworkGame_GetRoundCount();
int32_t aiNetworkGame_GetPublicSlots();
int32_t aiNetworkGame_GetPrivateSlots();
std::string aiNetworkGame_GetPlanePack();
std::string aiNetworkGame_GetMapName();
// Seconds; 0 without a limit.
int32_t aiNetworkGame_GetTimeLimitSeconds();
// Kills; -1 no limit, 0 without the property.
int32_t aiNetworkGame_GetKillLimit();
float aiNetworkGame_GetTimeLimit();
// The match clock (the in-game focus object's), seconds.
float aiNetworkGame_GetElapsedTime();
// The player property "InGameState" of the player on the peer node (0 without one).
int32_t aiNetwork_GetPlayerGameState(uint32_t peerNode);
bool aiNetwork_IsPlayerInGame(uint32_t peerNode);
// The game state's flag of the match flow; setting it unlatches its holder alone.
bool aiNetwork_GetGameStateFlag();
void aiNetwork_SetGameStateFlag(bool flag);
