/*
 * Answers the game's questions about network play from process-wide state: the game state's flag,
 * the network globals record, and tables of entity records and player slots that the setters fill.
 * Record ages are measured against a clock that moves only when SetNetworkTime is called. Unknown
 * entities count as simulated here and unknown players as absent. Only the dead-reckoning count is
 * atomic; the maps, clock and handicaps have no lock, so callers must not change them while
 * another thread uses them.
 */
#include "AI/AI_NetworkGame.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "AI/AI_MissionManagers.h"
#include "Metagame/ME_GameState.h"
#include "Tracing/CR_Log.h"

#include <unordered_map>

bool aiNetwork_IsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

bool aiNetworkGlobals_IsAutomatedTesting()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* globals = objects != nullptr ? objects->FindObjectByPath("global/network/globals") : nullptr;
    char text[16] = "";
    // A missing manager, record or attribute all end here as false. The comparison below is
    // case-sensitive, so "true" does not switch testing on.
    if (globals == nullptr || !globals->GetAttributeText("AutomatedTesting", text, sizeof(text)))
        return false;
    return std::strcmp(text, "True") == 0 || std::strcmp(text, "1") == 0;
}

namespace
{
// A float attribute of the network globals; the fallback without the record or the attribute.
float GlobalFloat(const char* attribute, float fallback)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* globals = objects != nullptr ? objects->FindObjectByPath("global/network/globals") : nullptr;
    char text[32] = "";
    if (globals == nullptr || !globals->GetAttributeText(attribute, text, sizeof(text)))
        return fallback;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // strtof leaves end at the start when it finds no number, which tells a real "0" from
    // unreadable text. "0.5x" gives 0.5, while "abc" gives the fallback.
    return end != text ? value : fallback;
}
} // namespace

float aiNetworkGlobals_GetPlayerHealthMultiplierSurvivor()
{
    return GlobalFloat("PlayerHealthMultiplierSurvivor", 1.0f);
}

float aiNetworkGlobals_GetBombCameraTurnRate()
{
    return GlobalFloat("MultiplayerBombCameraTurnRate", 1.0f);
}

namespace
{
float g_engineLossHandicap = 1.0f;
float g_controlHandicap = 1.0f;
float g_networkTime = 0.0f;
std::string g_lastTraceLine;

// Both handicap setters pass through here: 0 is stored as 0.1 and 2 as 1, so a handicap can weaken
// its effect but never cancel it.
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

void ngPrintf(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Output is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // Kept without the time prefix, which goes only to the channel file, so the text can be
    // compared exactly.
    g_lastTraceLine = text;
    crLog_ToChannelFile("net", "%.3f: %s", double(ngTimeManager::GetNetworkTime()), text);
}

// The pointer is good only until the next ngPrintf or ngTrace_Clear changes the string.
const char* ngTrace_GetLastLine()
{
    return g_lastTraceLine.c_str();
}

void ngTrace_Clear()
{
    g_lastTraceLine.clear();
}

float ngTimeManager::GetNetworkTime()
{
    return g_networkTime;
}

void ngTimeManager::SetNetworkTime(float seconds)
{
    g_networkTime = seconds;
}

namespace
{
struct NetworkRecord
{
    bool authority;
    float timestamp;
};

std::unordered_map<int32_t, NetworkRecord>& Records()
{
    static std::unordered_map<int32_t, NetworkRecord> s_records;
    return s_records;
}
} // namespace

void aiNetwork_SetRecord(int32_t entityId, bool authority, float timestamp)
{
    // Replaces the whole record, so refreshing the timestamp means passing the authority bit
    // again.
    Records()[entityId] = NetworkRecord{authority, timestamp};
}

void aiNetwork_ClearRecords() { Records().clear(); }

// A record alone is not enough: with the bit clear the entity still counts as local.
// aiNetwork_IsSimulatedLocally is the exact negation, so the two cannot disagree.
bool aiNetwork_IsRemote(int32_t entityId)
{
    const auto found = Records().find(entityId);
    return found != Records().end() && found->second.authority;
}

bool aiNetwork_IsSimulatedLocally(int32_t entityId) { return !aiNetwork_IsRemote(entityId); }

float aiNetwork_GetRecordAge(int32_t entityId)
{
    const auto found = Records().find(entityId);
    if (found == Records().end() || !found->second.authority)
        return -1.0f;
    // With the clock at 12.5 and a timestamp of 12.0 the age is 0.5 seconds.
    return ngTimeManager::GetNetworkTime() - found->second.timestamp;
}

namespace
{
std::atomic<uint32_t> s_deadReckonings{0};
} // namespace

void aiNetworkPhysics_DeadReckonAircraft(void*, aiFlightPhysics*, bool)
{
    // Relaxed order is enough, because the count publishes no other data. The arguments are
    // ignored, and the aircraft is not moved.
    s_deadReckonings.fetch_add(1, std::memory_order_relaxed);
}

uint32_t aiNetworkPhysics_GetDeadReckoningCalls()
{
    return s_deadReckonings.load(std::memory_order_relaxed);
}

void aiNetworkPhysics_ResetDeadReckoningCalls()
{
    s_deadReckonings.store(0, std::memory_order_relaxed);
}

float aiNetwork_GetThresholdTime()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr ? controller->thresholdTime : 0.0f;
}

namespace
{
struct aiNetworkPlayers
{
    // Maps entity id to slot, while the two arrays below are indexed by slot, so properties can be
    // set for a slot no entity holds.
    std::map<int32_t, int32_t> slots;
    std::map<std::string, uint32_t> properties[aiNetwork_MaxPlayers];
    // Set by the first property written to a slot; until then every lookup on that slot fails.
    bool hasProperties[aiNetwork_MaxPlayers] = {};
};

aiNetworkPlayers& Players()
{
    static aiNetworkPlayers players;
    return players;
}
} // namespace

int32_t aiNetwork_GetPlayerSlot(int32_t entityId)
{
    const auto found = Players().slots.find(entityId);
    return found != Players().slots.end() ? found->second : -1;
}

void aiNetwork_SetPlayerSlot(int32_t entityId, int32_t slot)
{
    // The slot is stored as given; a value outside the player range is kept but
    // aiNetwork_GetPlayerEntity cannot find it.
    Players().slots[entityId] = slot;
}

// Scans all slots, since the map is keyed by entity. std::map walks its keys upwards, so if
// entities 7 and 3 both hold slot 1 the answer is 3.
int32_t aiNetwork_GetPlayerEntity(int32_t slot)
{
    if (slot < 0 || slot >= aiNetwork_MaxPlayers)
        return -1;
    // The lowest entity id holding the slot, so that the answer does not depend on map order.
    for (const auto& [entityId, held] : Players().slots)
        if (held == slot)
            return entityId;
    return -1;
}

bool aiNetwork_GetPlayerProperty(int32_t slot, const char* name, uint32_t* value)
{
    if (slot < 0 || slot >= aiNetwork_MaxPlayers || name == nullptr || !Players().hasProperties[slot])
        return false;
    const auto found = Players().properties[slot].find(name);
    if (found == Players().properties[slot].end())
        return false;
    // A null value pointer just asks whether the property exists. On every false return the
    // caller's value is untouched.
    if (value != nullptr)
        *value = found->second;
    return true;
}

void aiNetwork_SetPlayerProperty(int32_t slot, const char* name, uint32_t value)
{
    if (slot < 0 || slot >= aiNetwork_MaxPlayers || name == nullptr)
        return;
    Players().hasProperties[slot] = true;
    Players().properties[slot][name] = value;
}

void aiNetwork_ClearPlayers()
{
    // Assigning a fresh object resets slots, properties and flags together, so no flag outlives
    // its properties.
    Players() = aiNetworkPlayers();
}
