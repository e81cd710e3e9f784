// What scripts and entities do to turrets on the main thread: switch them, give them targets or
// target lists, make them search afresh and change their accuracy.
#include <algorithm>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Squads/AI_QueryManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretGroups.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Script calls name entities by placement id; each function resolves that to an entity, walks the
// entity's turret records and edits their flags, timers, list ids or accuracies in place. Target
// choices go through the query manager, which takes the entity id and the turret's position in the
// walk. The ScriptHeld flag separates a target forced on one turret from one given to the whole
// entity, and aiTurrets_Reset clears it. Changes to the Enabled flag also raise a mark on the
// weapon system. Bad ids are mostly reported on this channel and the call dropped.
constexpr const char* kChannel = "script";

// The turret groups join every weapon system; this file is always linked (the script table).
[[maybe_unused]] const bool s_groupBlocksInstalled = (wsTurretGroups_InstallBlocks(), true);

// Null for id -1 and also while no entity manager exists, so callers need just one null test.
aiEntity* FindByPlacement(int32_t placementId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && placementId != -1 ? manager->FindEntityByPlacementId(placementId) : nullptr;
}

// Components are looked up by the entity's current type, and a negative slot counts as having
// none. Having the component does not mean having turrets: callers still test the count.
bool HasTurretComponent(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    return table != nullptr && entity.m_componentSlot >= 0 && table->HasComponent(aiEntityComponentType_Turret);
}

// The firer's turrets, or a report (unless dying or dead) and 0.
template <typename... Args> int32_t TurretsOrReport(const aiEntity& firer, const char* format, Args... args)
{
    // A dying firer that still has turrets returns its real count, so its turrets are still given
    // the order; death only silences the report about having none.
    const int32_t count = wsTurrets_Count(firer);
    if (count == 0 && !firer.IsDeadOrDying())
        dsReportError(kChannel, format, args...);
    return count;
}

// The search query of a script: the firer's position +/- the turret's range on all axes.
bool ScriptQuery(const aiEntity& firer, const aiTurret& turret, aiQuery* query)
{
    // An unknown properties index leaves the query unbuilt, and callers then skip the search for
    // that turret.
    const aiTurretProperties* properties = aiTurretProperties_Get(turret.propertiesIndex);
    if (properties == nullptr)
        return false;
    const maVector3D at = firer.GetPosition();
    const float r = properties->Range;
    // The box is a cube, so its corners lie beyond the range. A firer at (100, 20, -50) with range
    // 30 gives (70, -10, -80) to (130, 50, -20), whose corners are about 52 away.
    const float boxMin[3] = {at.x - r, at.y - r, at.z - r};
    const float boxMax[3] = {at.x + r, at.y + r, at.z + r};
    aiTurret_BuildQuery(*properties, firer.GetId(), boxMin, boxMax, query);
    return true;
}

// Leaves a mark on the weapon system instead of touching the groups here. Without a weapon system
// there is nothing to mark and the call does nothing.
void MarkTurretGroupsChanged()
{
    if (wsWeaponSystem* system = wsWeaponSystem::GetInstance())
        system->turretGroupsChanged = 1;
}
} // namespace

// Takes entity ids, not placement ids, so callers convert first. A negative turret means every
// turret of the entity.
void aiTurrets_ForceTarget(int32_t entityId, int32_t turret, int32_t target)
{
    aiQueryManager* queries = aiQueryManager::GetInstance();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->GetEntity(entityId) : nullptr;
    if (queries == nullptr || entity == nullptr)
        return;
    const int32_t count = wsTurrets_Count(*entity);
    const int32_t first = turret < 0 ? 0 : turret;
    // One past the last turret to change, cut to the count. With 4 turrets, turret 2 gives the
    // range 2 to 3, a single pass; turret 5 gives 5 to 4, so an index out of range changes
    // nothing.
    const int32_t last = turret < 0 ? count : std::min(turret + 1, count);
    for (int32_t i = first; i < last; ++i)
    {
        aiTurret* record = wsTurrets_Get(*entity, i);
        if (record == nullptr)
            continue;
        queries->SetTurretTargetEntity(entityId, i, target);
        // An order to the whole entity releases the hold, while an order to one turret sets it. A
        // caller that loops over the turrets and passes each index therefore holds every one it
        // reaches.
        if (turret < 0)
            record->flags &= ~aiTurretFlag_ScriptHeld;
        else
            record->flags |= aiTurretFlag_ScriptHeld;
        record->engagementTimer = 0.0f;
    }
}

void aiTurrets_FireAt(int32_t firerId, int32_t targetId, int32_t turret)
{
    const aiEntity* firer = FindByPlacement(firerId);
    const aiEntity* target = FindByPlacement(targetId);
    if (firer == nullptr)
        dsReportError(kChannel, "Entity_TurretsFireAt(%d, %d, %d) - firer not found\n", firerId, targetId, turret);
    if (target == nullptr)
        dsReportError(kChannel, "Entity_TurretsFireAt(%d, %d, %d) - target not found\n", firerId, targetId, turret);
    // Both ids are tested before leaving, so a call with two bad ids reports both.
    if (firer == nullptr || target == nullptr)
        return;
    if (TurretsOrReport(*firer, "Entity_TurretsFireAt(%d, %d, %d) - firer does not have turrets?\n", firerId, targetId,
                        turret) == 0)
        return;
    aiTurrets_ForceTarget(firer->GetId(), turret, target->GetId());
}

void aiTurrets_FireAtEntityList(int32_t firerId, int32_t list, int32_t extra)
{
    const aiEntity* firer = FindByPlacement(firerId);
    if (firer == nullptr)
    {
        dsReportError(kChannel, "Entity_TurretsFireAtEntityList(%d, %d, %d) - firer not found\n", firerId, list, extra);
        return;
    }
    const int32_t count = TurretsOrReport(
        *firer, "Entity_TurretsFireAtEntityList(%d, %d, %d) - firer does not have turrets?\n", firerId, list, extra);
    aiQueryManager* queries = aiQueryManager::GetInstance();
    // The list id is stored on every turret before any search is made, and even when no search can
    // be made, because aiTurrets_Reset reads it later to search the same list again.
    for (int32_t i = 0; i < count; ++i)
        if (aiTurret* turret = wsTurrets_Get(*firer, i))
            turret->targetListId = list;
    for (int32_t i = 0; i < count && queries != nullptr; ++i)
    {
        const aiTurret* turret = wsTurrets_Get(*firer, i);
        aiQuery query;
        if (turret != nullptr && ScriptQuery(*firer, *turret, &query))
            queries->SetTurretTargetFromList(query, firer->GetId(), i, list, 1);
    }
}

void aiTurrets_Reset(int32_t firerId)
{
    const aiEntity* firer = FindByPlacement(firerId);
    if (firer == nullptr)
    {
        dsReportError(kChannel, "Entity_TurretsReset(%d) - firer not found\n", firerId);
        return;
    }
    const int32_t count = wsTurrets_Count(*firer);
    // Having no turrets needs no return here: the loop below simply does not run.
    if (count == 0 && !firer->IsDeadOrDying())
        dsReportError(kChannel, "Entity_TurretsReset(%d) - firer does not have turrets?\n", firerId);
    aiQueryManager* queries = aiQueryManager::GetInstance();
    for (int32_t i = 0; i < count; ++i)
    {
        aiTurret* turret = wsTurrets_Get(*firer, i);
        if (turret == nullptr)
            continue;
        aiQuery query;
        if (queries != nullptr && ScriptQuery(*firer, *turret, &query))
        {
            // -1 means no list was given, so the turret searches its surroundings; otherwise it
            // goes back to the list from aiTurrets_FireAtEntityList. The list id itself survives a
            // reset.
            if (turret->targetListId == -1)
                queries->SetTurretTargetFromQuery(query, firer->GetId(), i);
            else
                queries->SetTurretTargetFromList(query, firer->GetId(), i, turret->targetListId, 1);
        }
        turret->flags &= ~aiTurretFlag_ScriptHeld;
        turret->engagementTimer = aiTurret_StartEngagementTime;
        // The interval is added to the time already on the timer, not written over it, so turrets
        // whose timers differed before the reset still differ after it.
        turret->searchTimer += aiTurret_SearchInterval;
    }
}

namespace
{
// Shared by both accuracy calls; againstPlayer picks the field written, the default read and the
// name shown in reports.
void SetAccuracy(int32_t firerId, float value, bool againstPlayer)
{
    const char* name = againstPlayer ? "Entity_TurretsSetAccuracyVsPlayer" : "Entity_TurretsSetAccuracy";
    const aiEntity* firer = FindByPlacement(firerId);
    if (firer == nullptr)
    {
        dsReportError(kChannel, "%s(%d) - firer not found\n", name, firerId);
        return;
    }
    const int32_t count = wsTurrets_Count(*firer);
    if (count == 0 && !firer->IsDeadOrDying())
        dsReportError(kChannel, "%s(%d) - firer does not have turrets?\n", name, firerId);
    for (int32_t i = 0; i < count; ++i)
    {
        aiTurret* turret = wsTurrets_Get(*firer, i);
        if (turret == nullptr)
            continue;
        float accuracy = value;
        // A negative value, such as -1, restores the default from the turret's own properties, so
        // turrets of one entity can end up with different accuracies. A value of 0 or more goes to
        // all of them unchanged.
        if (value < 0.0f)
        {
            const aiTurretProperties* properties = aiTurretProperties_Get(turret->propertiesIndex);
            // Default-built properties supply the accuracy when the index finds none. It is a
            // local object because p may refer to it until the value is read.
            const aiTurretProperties fallback;
            const aiTurretProperties& p = properties != nullptr ? *properties : fallback;
            accuracy = againstPlayer ? p.AccuracyPlayer : p.Accuracy;
        }
        (againstPlayer ? turret->accuracyPlayer : turret->accuracy) = accuracy;
    }
}
} // namespace

void aiTurrets_SetAccuracy(int32_t firer, float value)
{
    SetAccuracy(firer, value, false);
}

void aiTurrets_SetAccuracyVsPlayer(int32_t firer, float value)
{
    SetAccuracy(firer, value, true);
}

void aiTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all)
{
    const aiEntity* entity = FindByPlacement(placementId);
    // An entity without the turret component is passed over silently; one that has the component
    // but no turrets is reported below.
    if (entity == nullptr || !HasTurretComponent(*entity))
        return;
    const int32_t count = wsTurrets_Count(*entity);
    if (count == 0)
    {
        if (!entity->IsDeadOrDying())
            dsReportError(kChannel,
                          "The entity with placementID %d has no turrets, so skipping turning any on/off (in script "
                          "function TurnTurretOnOff)\n",
                          placementId);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        aiTurret* record = wsTurrets_Get(*entity, i);
        // The turret is matched by the index stored in its record, not by its position in the loop
        // as in aiTurrets_ForceTarget. With all set, the turret argument is ignored.
        if (record == nullptr || (!all && record->turretIndex != turret))
            continue;
        record->flags = on ? (record->flags | aiTurretFlag_Enabled) : (record->flags & ~aiTurretFlag_Enabled);
    }
    MarkTurretGroupsChanged();
}

void aiTurrets_ToggleActive(int32_t gunId)
{
    const aiEntity* gun = FindByPlacement(gunId);
    if (gun == nullptr)
    {
        dsReportError(kChannel, "AA_TurnOff(%d) - Entity not found!", gunId);
        return;
    }
    // Tested before the turret count, so a dying gun is left alone without a report.
    if (gun->IsDeadOrDying())
        return;
    const int32_t count = HasTurretComponent(*gun) ? wsTurrets_Count(*gun) : 0;
    if (count == 0)
    {
        dsReportError(kChannel, "AA_TurnOff(%d) - Entity has no turret component!", gunId);
        return;
    }
    // Each turret flips on its own: a gun with one turret on and one off ends with them swapped,
    // not both in the same state.
    for (int32_t i = 0; i < count; ++i)
        if (aiTurret* record = wsTurrets_Get(*gun, i))
            record->flags ^= aiTurretFlag_Enabled;
    MarkTurretGroupsChanged();
}

void aiTurrets_TargetEntity(int32_t gunId, int32_t targetId)
{
    const aiEntity* gun = FindByPlacement(gunId);
    if (gun == nullptr)
    {
        dsReportError(kChannel, "AA_TargetEntity(%d, %d) - Entity not found!", gunId, targetId);
        return;
    }
    const aiEntity* target = FindByPlacement(targetId);
    if (target == nullptr)
    {
        dsReportError(kChannel, "AA_TargetEntity(%d, %d) - Target not found!", gunId, targetId);
        return;
    }
    const int32_t count = HasTurretComponent(*gun) ? wsTurrets_Count(*gun) : 0;
    if (count == 0)
    {
        dsReportError(kChannel, "AA_TargetEntity(%d, %d) - Entity has no turret component!", gunId, targetId);
        return;
    }
    // Comes after the reports, so a dying gun without turrets is still reported here, unlike in
    // aiTurrets_ToggleActive.
    if (gun->IsDeadOrDying() || target->IsDeadOrDying())
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const aiTurret* record = wsTurrets_Get(*gun, i);
        // Turrets that are switched off keep their present target. Passing the index i, not -1,
        // makes aiTurrets_ForceTarget hold each enabled turret on the target.
        if (record != nullptr && (record->flags & aiTurretFlag_Enabled) != 0)
            aiTurrets_ForceTarget(gun->GetId(), i, target->GetId());
    }
}
