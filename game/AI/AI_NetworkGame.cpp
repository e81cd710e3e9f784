#include "AI/AI_NetworkGame.h"

#include <cstring>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "AI/AI_MissionManagers.h"
#include "Metagame/ME_GameState.h"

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
    if (globals == nullptr || !globals->GetAttributeText("AutomatedTesting", text, sizeof(text)))
        return false;
    return std::strcmp(text, "True") == 0 || std::strcmp(text, "1") == 0;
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

float s_networkTime = 0.0f;
} // namespace

void aiNetwork_SetRecord(int32_t entityId, bool authority, float timestamp)
{
    Records()[entityId] = NetworkRecord{authority, timestamp};
}

void aiNetwork_ClearRecords() { Records().clear(); }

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
    return s_networkTime - found->second.timestamp;
}

float aiNetwork_GetNetworkTime() { return s_networkTime; }

void aiNetwork_SetNetworkTime(float seconds) { s_networkTime = seconds; }

float aiNetwork_GetThresholdTime()
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr ? controller->thresholdTime : 0.0f;
}
