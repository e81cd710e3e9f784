#include "WeaponSystem/WS_GroundTurrets.h"

#include "AI/AI_Entity.h"
#include "AI/AI_EntityComponents.h"
#include "AI/AI_EntityManager.h"
#include "DevSupport/DS_DebugMessage.h"
#include "WeaponSystem/WS_WeaponGroup.h"

static_assert(sizeof(wsTurretHead) <= aiComponentSize_aiTurret);

namespace
{
const aiEntityComponents* TableOf(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
}
} // namespace

int32_t wsTurrets_Count(const aiEntity& entity)
{
    const aiEntityComponents* table = TableOf(entity);
    if (table == nullptr || entity.m_componentSlot < 0)
        return 0;
    return int32_t(table->GetInstanceCount(aiEntityComponentType_Turret, entity.m_componentSlot));
}

wsTurretHead* wsTurrets_Get(const aiEntity& entity, int32_t turret)
{
    if (turret < 0 || turret >= wsTurrets_Count(entity))
        return nullptr;
    uint8_t* first =
        static_cast<uint8_t*>(TableOf(entity)->GetElement(entity.m_componentSlot, aiEntityComponentType_Turret));
    return first != nullptr ? reinterpret_cast<wsTurretHead*>(first + size_t(turret) * aiComponentSize_aiTurret)
                            : nullptr;
}

void wsTurrets_SetEnabled(const aiEntity& entity, bool on)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        if (wsTurretHead* turret = wsTurrets_Get(entity, i))
            turret->on = on ? 1 : 0;
}

void wsTurrets_Reset(const aiEntity& entity, int32_t turret)
{
    if (wsTurretHead* head = wsTurrets_Get(entity, turret))
    {
        head->fireFlags &= ~(wsTurretFire_Primary | wsTurretFire_Secondary);
        head->runningEffects = 0;
    }
}

void wsTurrets_StopEffects(const aiEntity& entity)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        if (wsTurretHead* turret = wsTurrets_Get(entity, i))
            turret->runningEffects = 0;
}

void wsTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    if (entity == nullptr || wsTurrets_Count(*entity) == 0)
    {
        dsReportError("script",
                      "The entity with placementID %d has no turrets, so skipping turning any on/off (in script "
                      "function TurnTurretOnOff)\n",
                      placementId);
        return;
    }
    if (all)
        wsTurrets_SetEnabled(*entity, on);
    else if (wsTurretHead* head = wsTurrets_Get(*entity, turret))
        head->on = on ? 1 : 0;
    if (wsWeaponSystem* system = wsWeaponSystem::GetInstance())
        system->rebindPending = true;
}
