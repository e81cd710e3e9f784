/*
 * Runs a mission building in one of two modes chosen by ManagedPlacementArea. Without the flag,
 * damage and dying go to the base entity and the building has its own model instance. With it,
 * CreateComponents collects nearby cityscape placements, and SyncHealth first shares the initial
 * health out over them, then reads back what they have left. TakeDamage therefore subtracts
 * nothing itself: it resyncs, tells the mission and begins dying once the sum has reached 0. The
 * placement list must be filled before the first sync.
 */
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/Network/AI_NetworkController.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_EntityModify.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/World/AI_ModelInstances.h"
#include "Cityscape/SL_CityScape.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// Structures of this kind stand on their own, never inside a managed area.
constexpr uint8_t kSelfManagedStructureKind = 3;
} // namespace

aiBuildingEntity::aiBuildingEntity()
{
}

aiBuildingEntity::~aiBuildingEntity()
{
}

void aiBuildingEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    // In a network game: who simulates it.
    aiNetwork_OnEntityComponentsCreated(*this);
    if (!ManagedPlacementArea)
        return;
    m_damageSources.reserve(kMaxDamageSources);
    // Clearing keeps a repeated call from listing the same placements twice.
    m_managedPlacements.clear();
    if (const slCityScape* city = gfxEnvironment_GetCityScape())
    {
        std::vector<std::pair<int32_t, int32_t>> found;
        const maVector3D& d = debugBoxDimensions;
        // Candidates come from a sphere around position, not from a test against the box's faces.
        // Its radius is the length of debugBoxDimensions: (30, 40, 120) gives 130.
        city->FindPlacementsInSphere(position, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), found);
        for (const auto& [cell, index] : found)
        {
            const slCityScapePlacement* placement = city->GetPlacementInCell(cell, index);
            const slCityScapeStructure* structure = placement != nullptr ? placement->GetStructure() : nullptr;
            // Only a known structure of the self-managed kind is left out; a placement without a
            // structure still enters the list.
            if (structure == nullptr || structure->Kind != kSelfManagedStructureKind)
                m_managedPlacements.push_back({cell, index});
        }
    }
    // Must follow the complete list, because each share depends on the sum over all placements. If
    // nothing was found, currentHealth becomes 0.
    SyncHealth(true);
}

void aiBuildingEntity::DestroyComponents()
{
    // Network and model instance go before the base takes down its components, the reverse of the
    // creation order.
    aiNetwork_OnEntityComponentsDestroyed(*this);
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

void aiBuildingEntity::TakeDamage(const evEvent_DamageEffect& damage)
{
    if (!ManagedPlacementArea)
    {
        aiEntity::TakeDamage(damage);
        return;
    }
    // The placements must already carry this hit in their damage taken, since only their new sum
    // is read here. Syncing before the mission's hook lets it see the current health.
    SyncHealth(false);
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityDamaged(damage);
    // Further hits on a building already dying stop here, so dying is not started twice.
    if (IsDeadOrDying() || currentHealth > 0.0f)
        return;
    const evEvent_EntityDying dying(GetId(), team, 0, damage, -1);
    aiEntityModify::BeginDying(GetId(), dying);
}

void aiBuildingEntity::AllocateModelInstance()
{
    // A managed area is drawn by its cityscape buildings.
    if (!ManagedPlacementArea)
        aiModelInstance_Create(*this, -1);
}

void aiBuildingEntity::DeallocateModelInstance()
{
    // OnDead and DestroyComponents can both lead here; the instance test makes the later call do
    // nothing.
    if (!ManagedPlacementArea && aiModelInstance_Has(*this))
        aiModelInstance_Destroy(*this, -1);
}

void aiBuildingEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    if (!ManagedPlacementArea)
    {
        aiEntity::OnBeginDying(dying);
        return;
    }
    // The base's dying steps do not run for a managed area, so every system that has to learn of
    // the death must be told from this branch.
    if (aiSquadManager* squads = aiSquadManager::GetInstance())
        squads->OnEntityBeginDying(GetId());
    aiTokenSystem_ReleaseAllTokens(GetId());
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityDying(dying.m_target, dying.m_targetTeam, dying.m_fatalDamage.m_source,
                               dying.m_fatalDamage.m_flags);
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        weapons->rebindPending = true;
}

void aiBuildingEntity::SerialiseState(utlSerializer& serializer)
{
    serializer.Serialise(&m_state, 1);
    // No element count is written, so the list must have the same length and order when the state
    // is read back.
    for (aiBuildingManagedPlacement& placement : m_managedPlacements)
    {
        serializer.Serialise(&placement.cellX, 4);
        serializer.Serialise(&placement.cellY, 4);
    }
}

void aiBuildingEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}

bool aiBuildingEntity::IsManagedPlacement(const aiBuildingManagedPlacement& placement) const
{
    return std::find(m_managedPlacements.begin(), m_managedPlacements.end(), placement) != m_managedPlacements.end();
}

bool aiBuildingEntity::AddDamageSource(const evEvent_DamageEffect& damage)
{
    // The limit matches the capacity reserved in CreateComponents, so a managed area's list does
    // not reallocate while it fills.
    if (int32_t(m_damageSources.size()) >= kMaxDamageSources)
    {
        crLog_Warning("aiBuilding %d took damage from more than %d sources this frame... Can't handle it.\n", GetId(),
                      kMaxDamageSources);
        return false;
    }
    m_damageSources.push_back(damage);
    return true;
}

bool aiBuildingEntity::SyncHealth(bool distribute)
{
    const slCityScape* city = gfxEnvironment_GetCityScape();
    // A missing placement is logged and skipped rather than ending the sync, so it adds nothing to
    // the health. With distribute set it is looked up, and logged, in both passes.
    auto find = [&](const aiBuildingManagedPlacement& managed) -> slCityScapePlacement* {
        slCityScapePlacement* placement = city != nullptr ? city->GetPlacementInCell(managed.cellX, managed.cellY) : nullptr;
        if (placement == nullptr)
            crLog_Error("aiBuildingEntity [eID=%d pID=%d] trying to sync health but Cityscape placement [%d,%d] not "
                        "found",
                        GetId(), m_placementID, managed.cellX, managed.cellY);
        return placement;
    };

    if (distribute)
    {
        if (m_managedPlacements.empty())
        {
            crLog_Error("aiBuildingEntity [eID=%d pID=%d] trying to sync health but doesn't have any manages cityscape "
                        "buildings",
                        GetId(), m_placementID);
        }
        else
        {
            // Pointers are gathered first because the sum of the old maxima must be complete
            // before any maximum is overwritten.
            std::vector<slCityScapePlacement*> placements;
            int64_t sum = 0;
            for (const aiBuildingManagedPlacement& managed : m_managedPlacements)
            {
                slCityScapePlacement* placement = find(managed);
                placements.push_back(placement);
                if (placement != nullptr)
                    sum += placement->GetTotalHealth();
            }
            // Nothing to share by when every maximum is 0.
            if (sum > 0)
            {
                // 64 bits keep the product below from overflowing: 1000000 x 60000 is already
                // beyond 32 bits.
                const int64_t initial = int64_t(GetInitialHealth());
                // With initial health 1000 and maxima 300 and 100, the shares are 750 and 250.
                // Division rounds down, so three equal placements get 333 each and the building
                // ends up with 999.
                for (slCityScapePlacement* placement : placements)
                    if (placement != nullptr)
                        placement->SetTotalHealth(uint16_t(std::clamp<int64_t>(
                            initial * placement->GetTotalHealth() / sum, 0, 65535)));
            }
        }
    }

    float health = 0.0f;
    for (const aiBuildingManagedPlacement& managed : m_managedPlacements)
        if (const slCityScapePlacement* placement = find(managed))
            health += float(placement->GetTotalHealth()) - float(placement->GetDamageTaken());
    const bool changed = health != currentHealth;
    currentHealth = health;
    return changed;
}
