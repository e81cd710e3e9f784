#include "WeaponSystem/WS_WeaponSystem.h"

#include <atomic>

#include "AI/AI_EntityManager.h"
#include "AI/AI_MissionManagers.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr uint32_t kTurretPropertiesConstant = 58;
std::atomic<uint64_t> s_turretUpdates{0};
// One default row, kept for the whole run: a registered constant may outlive a weapon system.
wsTurretProperties s_turretRows[1];
dfStore& TurretStore()
{
    static dfStore store(1, sizeof(wsTurretProperties), s_turretRows);
    return store;
}
} // namespace

float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback)
{
    const wsWeaponSpec* spec = group != nullptr ? group->GetFirstWeaponSpec() : nullptr;
    return spec != nullptr ? spec->range : fallback;
}

void wsTurret_Update(aiTurret*, const aiPhysics*)
{
    // Turrets may be stepped on several workers at once: a plain counter would race.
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

wsWeaponSystem::wsWeaponSystem() : m_turretRows(s_turretRows, s_turretRows + 1)
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
    m_turretStore = &TurretStore();
    if (dfConstants_IsInitialised())
        dfConstants_RegisterLarge(kTurretPropertiesConstant, m_turretStore);
}

wsWeaponSystem::~wsWeaponSystem()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void wsWeaponSystem::Update(float timeStep)
{
    aiStandInCalls_Add("wsWeaponSystem:Update");
    if (aiEntityManager* entities = aiEntityManager::GetInstance())
        entities->UpdateFlakBatteries(timeStep);
}
