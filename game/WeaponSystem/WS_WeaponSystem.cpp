#include "WeaponSystem/WS_WeaponSystem.h"

#include <atomic>
#include <map>
#include <string>

#include "AI/AI_EntityManager.h"
#include "AI/AI_MissionManagers.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr uint32_t kTurretPropertiesConstant = 58;
std::atomic<uint64_t> s_turretUpdates{0};
// One default row, kept for the whole run: a registered constant may outlive any one mission.
wsTurretProperties s_turretRows[1];

std::map<std::string, float>& Ranges()
{
    static std::map<std::string, float> ranges;
    return ranges;
}
} // namespace

float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback)
{
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    if (properties == nullptr || properties->weaponPoints.empty())
        return fallback;
    const auto found = Ranges().find(properties->weaponPoints.front().weapon);
    return found != Ranges().end() ? found->second : fallback;
}

void wsWeapon_SetRange(const char* weapon, float range)
{
    if (weapon != nullptr)
        Ranges()[weapon] = range;
}

void wsWeapon_ClearRanges()
{
    Ranges().clear();
}

void wsTurret_Update(aiTurretHead*, void*, const uint32_t*)
{
    // Turrets may be stepped on several workers at once.
    s_turretUpdates.fetch_add(1, std::memory_order_relaxed);
}

uint64_t wsTurret_GetUpdateCount()
{
    return s_turretUpdates.load(std::memory_order_relaxed);
}

void wsTurret_ResetUpdateCount()
{
    s_turretUpdates.store(0, std::memory_order_relaxed);
}

void wsWeaponSystem_Update(wsWeaponSystem&, float timeStep)
{
    aiStandInCalls_Add("wsWeaponSystem:Update");
    if (aiEntityManager* entities = aiEntityManager::GetInstance())
        entities->UpdateFlakBatteries(timeStep);
}

void wsTurretProperties_Register()
{
    static dfStore store(1, sizeof(wsTurretProperties), s_turretRows);
    if (dfConstants_IsInitialised())
        dfConstants_RegisterLarge(kTurretPropertiesConstant, &store);
}
