// What happens to one entity between its creation and its recycling: its components and
// collision model, activation, the damage path, the start of dying, death, respawn, cloning
// from a prototype, the scripted kill and its checkpoint image.

#include <algorithm>
#include "AI/Network/AI_NetworkController.h"
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

#include "WeaponSystem/WS_WeaponSystem.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_CollisionModelPool.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Damage/AI_DamageFactors.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "UTL_Serializer.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Ace-kill target type of an engine hit location.
constexpr int32_t k_engineTargetType = 7;
constexpr int32_t k_bomberUnitType = aiUnitType_Bomber;
// A network proxy keeps at least this much health; only a network death message kills it.
constexpr float k_networkProxyMinimumHealth = 0.0001f;

aiPhysics* EntityLifeCyclePhysicsOf(const aiEntity& entity)
{
    return static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity));
}

bool IsNetworkGame()
{
    return aiNetwork_IsNetworkGame();
}

int32_t EntityLifeCycleLocalPlayerId()
{
    // Without a game state the result is -1, which is also the source id Kill gives its damage
    // record. Callers that compare a damage source with it must rule out -1 first.
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerEntityId() : -1;
}

bool DeathCutscenePlaying()
{
    const aiDeathCutsceneManager* cutscenes = aiDeathCutsceneManager::GetInstance();
    return cutscenes != nullptr && cutscenes->IsPlaying();
}

// The experience level of the entity's logic properties; -1 without them.
int32_t ExperienceOf(const aiEntity&)
{
    return -1;
}

void WaitForPhysicsJobs()
{
    // Blocks until the physics scene's jobs are done. OnActivate and OnDeactivate call it before
    // switching a model's collision, so that no running job sees the change halfway.
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    if (phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr)
        scene->WaitForJobs();
}

// Box prototypes built for entities without a prototype of their own, by entity id; freed with
// the entity's model.
std::map<int32_t, std::unique_ptr<cnCollisionModelPrototype>>& BuiltPrototypes()
{
    // The map owns the prototypes, so erasing an entry frees one. That must wait until the
    // collision model using it has been released.
    static std::map<int32_t, std::unique_ptr<cnCollisionModelPrototype>> prototypes;
    return prototypes;
}

cnCollisionModelPrototype* BuildBoxPrototype(const aiEntity& entity)
{
    // The absolute values accept negative dimensions: a box of (-4, 2, 6) gives half extents (2,
    // 1, 3), centred on the origin.
    const maVector3D size = entity.hasDebugBox ? entity.debugBoxDimensions : maVector3D(1.0f, 1.0f, 1.0f);
    const maVector3D half(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f);
    maAlignedBox bounds;
    bounds.min = maVector3D(-half.x, -half.y, -half.z);
    bounds.max = half;
    cnCollisionModelPrototype* prototype =
        cnCollisionModelPrototype::CreateFromBounds(bounds, 500.0f, maVector3D(4.0f, 4.0f, 8.0f));
    // Storing under an id that already has a prototype frees the earlier one, so this must not run
    // while a model still uses it. CreateComponents only gets here for an entity without a model.
    if (prototype != nullptr)
        BuiltPrototypes()[entity.GetId()].reset(prototype);
    return prototype;
}

// Null until a lookup is installed; ChooseCollisionPrototype then goes straight on to the swarm
// actors and boxes.
aiCollisionPrototypeLookup g_prototypeLookup = nullptr;

// The swarm family whose actor gives the kind its collision prototype, or -1.
int32_t SwarmFamilyOf(int32_t type)
{
    switch (type)
    {
    case aiEntityType_Ship: return gfxSwarmFamily_Ship;
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_FlakGun: return gfxSwarmFamily_Vehicle;
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage: return gfxSwarmFamily_Train;
    case aiEntityType_Spotlight: return gfxSwarmFamily_Spotlight;
    default: return -1;
    }
}

// The collision prototype of the entity's type: the render-type tables' prototype, else its swarm
// actor's (ships, vehicles, flak guns, trains, searchlights; a ship takes none without one), else
// (for vehicles and buildings) a box from the debug box or a unit box; none for the dying types,
// infantry and anchors.
cnCollisionModelPrototype* ChooseCollisionPrototype(const aiEntity& entity)
{
    // These types leave before any lookup, so even an installed lookup cannot give them a model.
    switch (entity.type)
    {
    case aiEntityType_DyingAircraft:
    case aiEntityType_LittlePeopleGroup:
    case aiEntityType_DyingVehicle:
    case aiEntityType_DyingShip:
    case aiEntityType_Anchor:
    case aiEntityType_None:
        return nullptr;
    default:
        break;
    }
    if (entity.type == aiEntityType_LandMark)
    {
        // The building of the entity's id (made now when the entity is its first) lends its
        // prototype; none without a building.
        gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance();
        const gfxLandMarkBuilding* building =
            buildings != nullptr ? buildings->AddLandmark(entity.GetName(), entity.GetPosition(),
                                                          entity.GetOrientation(), uint32_t(entity.GetId()))
                                 : nullptr;
        // Falls back to a search by entity id when there is no building manager or it returned no
        // building.
        if (building == nullptr)
            building = gfxLandMarks_FindByEntity(entity.GetId());
        return building != nullptr ? building->collisionPrototype : nullptr;
    }
    // Buildings skip the lookup and reach the box at the end. For the other types a null answer is
    // not final; the search goes on below.
    if (entity.type != aiEntityType_Building && g_prototypeLookup != nullptr)
        if (cnCollisionModelPrototype* prototype = g_prototypeLookup(entity))
            return prototype;
    // Ships, vehicles, flak guns, trains and searchlights: their swarm actor's prototype.
    const int32_t family = SwarmFamilyOf(entity.type);
    // A ship takes its actor's answer even when that is null. Other families fall through on null:
    // vehicles end up with a box, while flak guns, trains and spotlights get nothing.
    if (family >= 0)
        if (const gfxSwarmInstancePool* actor = aiModelInstance_FindActor(entity, family))
            if (actor->GetCollisionPrototype() != nullptr || entity.type == aiEntityType_Ship)
                return actor->GetCollisionPrototype();
    if (entity.type == aiEntityType_ComplexVehicle || entity.type == aiEntityType_SimpleVehicle ||
        entity.type == aiEntityType_Building)
        return BuildBoxPrototype(entity);
    return nullptr;
}

bool IsStaticType(int32_t type)
{
    return type == aiEntityType_Building || type == aiEntityType_LandMark || type == aiEntityType_FlakGun ||
           type == aiEntityType_Spotlight;
}

// The kinds that CreateComponents registers with the game state as targets.
bool IsTargetType(int32_t type)
{
    return type == aiEntityType_ComplexAIAircraft || type == aiEntityType_Building ||
           type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle ||
           type == aiEntityType_FlakGun || type == aiEntityType_Ship;
}

// Both target slots are tested separately, since nothing here rules out the same id in both. -1
// means no target.
void ClearTargetOf(int32_t entityId)
{
    if (aiPlayerTargetManager* targets = aiPlayerTargetManager::GetInstance())
    {
        if (targets->airTarget == entityId)
            targets->airTarget = -1;
        if (targets->friendlyTarget == entityId)
            targets->friendlyTarget = -1;
    }
}
} // namespace

void aiEntity_SetCollisionPrototypeLookup(aiCollisionPrototypeLookup lookup)
{
    // Replaces any earlier lookup; null switches it off. Only models created afterwards are
    // affected.
    g_prototypeLookup = lookup;
}

// ---------------------------------------------------------------------------
// Components

void aiEntity::CreateComponents(aiEntityComponents& table)
{
    // A failed allocation is logged but does not end the function: the entity still gets its
    // properties, collision model and target registration, only without components.
    const int32_t slot = table.CreateSlotForEntity(this);
    if (slot < 0)
        crLog_Error("Couldn't create entity components (newId was %d)", -1);
    m_componentSlot = slot;
    // currentType records which table the slot belongs to, while type is the kind the entity is
    // meant to be. DestroyComponents returns the slot by currentType.
    currentType = type;
    // The Physics head starts at the placement's pose.
    if (aiPhysics* physics = slot >= 0 ? static_cast<aiPhysics*>(table.GetElement(slot, aiEntityComponentType_Physics))
                                       : nullptr)
    {
        physics->m_entityId = uint32_t(GetId());
        physics->m_propertiesIndex = physicsPropertiesIndex;
        physics->m_trajectory.m_position = position;
        physics->m_trajectory.m_orientation = orientation;
    }
    if (aiTokens* tokens = slot >= 0 ? static_cast<aiTokens*>(table.GetElement(slot, aiEntityComponentType_Tokens))
                                     : nullptr)
        aiTokens_Initialise(*tokens, *this);
    // Cleared first, so that a missing game state, mission spec or properties table leaves null
    // and not an entry from an earlier use.
    m_entityProperties = nullptr;
    const meGameState* state = meGameState::GetInstance();
    if (const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr)
        if (const aiEntityPropertiesTable* properties = spec->GetEntityPropertiesTable())
            m_entityProperties = properties->GetEntry(entityPropertiesIndex);

    // An entity that already has a model keeps it, and the setup below is applied to it again.
    if (m_collisionModel == nullptr)
    {
        if (cnCollisionModelPrototype* prototype = ChooseCollisionPrototype(*this))
        {
            cnCollisionModel::Params params;
            params.bodyScale = type == aiEntityType_PlayerAircraft ? 0.5f : 1.0f;
            params.entityId = GetId();
            params.blendTime = 1.0f;
            params.entityType = type;
            params.scale = maVector3D(1.0f, 1.0f, 1.0f);
            params.dynamic = type != aiEntityType_SimpleAIAircraft && type != aiEntityType_Anchor;
            const aiEntityManager* manager = aiEntityManager::GetInstance();
            // DestroyComponents picks the pool by the same rule, manager first and current pool
            // second. Keep the two alike so that a model goes back where it came from.
            aiCollisionModelPool* pool =
                manager != nullptr ? manager->GetCollisionModelPool() : aiCollisionModelPool::GetCurrent();
            m_collisionModel = pool != nullptr ? pool->Create(params, prototype, position, orientation) : nullptr;
            // With no model to use it, a box prototype built for this entity is dropped at once.
            // The erase does nothing if the prototype came from elsewhere.
            if (m_collisionModel == nullptr)
                BuiltPrototypes().erase(GetId());
        }
    }

    if (m_collisionModel != nullptr)
    {
        const maAlignedBox bounds = m_collisionModel->GetModelBounds();
        // Written as a negated chain of <= so that NaN bounds fail as well; a comparison with NaN
        // is false. The entity is only reported and setup continues.
        if (!(bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z))
            crLog_Error("Entity (eID %d) has an invalid bounding box (collision volume). Placement name = %s, Model "
                        "name = %s\n",
                        GetId(), GetName(), modelName.c_str());
        // The entity's node in the occupancy tree is the one of its id; it joins the tree while
        // it is active.
        m_occupancyId = GetId() >= 0 && GetId() < int32_t(aiEntity_NoOccupancy) ? uint16_t(GetId())
                                                                                : aiEntity_NoOccupancy;
        if (aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(m_occupancyId))
            *record = aiQueryManager::MakeOccupancy(*this);
        // A new model starts without collision; OnActivate turns it on.
        m_collisionModel->SetCollisionEnabled(false);
        if (phyActor* actor = m_collisionModel->GetActor())
        {
            if (IsStaticType(type))
                actor->body.properties.flags |= 0x1;
            if (type == aiEntityType_Building)
                actor->body.properties.flags |= 0x4;
        }
    }

    // Registration does not depend on the collision model, so a target without one is registered
    // too.
    if (IsTargetType(type))
        if (meGameState* gameState = meGameState::GetInstance())
            gameState->RegisterTarget(GetId());

    // Comes last because the hit locations belong to the collision model, which exists only from
    // here on.
    DistributeHealthToHitLocations();
}

void aiEntity::DestroyComponents()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The slot is returned before the members are reset, because the call needs both currentType
    // and the old slot number.
    if (aiEntityComponents* table = manager != nullptr ? manager->GetComponents(currentType) : nullptr)
        table->ReleaseSlot(m_componentSlot);
    m_componentSlot = -1;
    // The cached component pointers go with the slot; left in place, they could refer to elements
    // that a new owner of the slot is using.
    m_componentCacheMask = 0;
    std::fill(std::begin(m_componentCache), std::end(m_componentCache), nullptr);
    if (m_collisionModel != nullptr)
    {
        aiCollisionModelPool* pool =
            manager != nullptr ? manager->GetCollisionModelPool() : aiCollisionModelPool::GetCurrent();
        // Without a pool the model is released directly.
        if (pool != nullptr)
            pool->Release(m_collisionModel);
        else
            m_collisionModel->Release();
        m_collisionModel = nullptr;
        // Follows the release of the model, which may still refer to its prototype until then.
        BuiltPrototypes().erase(GetId());
    }
    m_occupancyId = aiEntity_NoOccupancy;
}

namespace
{
// The weapon system recomputes its groups' active bytes at its next update: the weapon groups'
// and, since an entity changed state, the turret groups'.
void MarkWeaponGroupsChanged()
{
    // Only raises flags, so several state changes within one frame cost a single recomputation.
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
    {
        weapons->weaponGroupsChanged = 1;
        weapons->turretGroupsChanged = 1;
    }
}
} // namespace

void aiEntity::OnActivate()
{
    MarkWeaponGroupsChanged();
    // An entity that already has a model instance keeps it, so repeated activation does not
    // allocate a second one.
    if (!aiModelInstance_Has(*this))
        AllocateModelInstance();
    if (m_collisionModel != nullptr)
    {
        // The wait must precede the switch: running physics jobs could otherwise see collision
        // change under them.
        WaitForPhysicsJobs();
        m_collisionModel->SetCollisionEnabled(true);
    }
    RefreshOccupancy(0.0f, true);
}

void aiEntity::OnDeactivate()
{
    MarkWeaponGroupsChanged();
    // Tokens are given up here so that an inactive entity does not go on holding them.
    aiTokenSystem_ReleaseAllTokens(GetId());
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    if (m_collisionModel != nullptr)
    {
        WaitForPhysicsJobs();
        m_collisionModel->SetCollisionEnabled(false);
    }
}

bool aiEntity::Activate()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    // An id of -1 marks an entity that is not valid. It is reported and refused before the manager
    // is asked, as in Deactivate and Spawn.
    if (GetId() == -1 || manager == nullptr)
    {
        dsReportError("script", "aiEntity::Activate(%d) - Entity not valid\n", GetId());
        return false;
    }
    return manager->ActivateEntity(GetId());
}

bool aiEntity::Deactivate()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (GetId() == -1 || manager == nullptr)
    {
        dsReportError("script", "aiEntity::Deactivate(%d) - Entity not valid\n", GetId());
        return false;
    }
    return manager->DeactivateEntity(GetId());
}

bool aiEntity::Spawn()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (GetId() == -1 || manager == nullptr)
    {
        dsReportError("script", "aiEntity::Spawn(%d) - Entity not valid\n", GetId());
        return false;
    }
    // The mission hears of the spawn whether or not activation succeeded; only the return value
    // carries that result.
    const bool activated = manager->ActivateEntity(GetId());
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntitySpawned(GetId());
    return activated;
}

bool aiEntity::ChangeType(aiEntityType newType)
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return false;
    // The components already fit, so no slot is exchanged and only type is brought into line with
    // currentType.
    if (newType == currentType)
    {
        type = newType;
        return true;
    }
    // The old table, old slot and new type go in together. If no slot comes back, type stays as it
    // was and the caller gets false.
    const int32_t slot = manager->ChangeEntityComponents(currentType, m_componentSlot, newType, this);
    if (slot < 0)
        return false;
    type = newType;
    return true;
}

// ---------------------------------------------------------------------------
// Damage

void aiEntity::TakeDamage(const evEvent_DamageEffect& damage)
{
    // A hit passes through in a fixed order: refusals, hit locations, overall health, wingman and
    // network floors, events and gauge, and last the start of dying. The floors must come before
    // the test for death, or a protected entity would die first.
    const bool networkGame = IsNetworkGame();
    if (networkGame && type == aiEntityType_LandMark)
        return;
    if (IgnoresDamage(damage))
        return;
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityDamaged(damage);

    const int32_t playerId = EntityLifeCycleLocalPlayerId();
    // Read once up front. The flag lets a single hit through the entity's invulnerable flag and is
    // cleared further down.
    const bool ignoreOnce = (m_stateFlags & aiEntityFlag_IgnoreInvulnerableOnce) != 0;
    // Taken before any damage is applied, so that a hit on an entity already dying cannot start a
    // second death at the end.
    const bool wasDeadOrDying = IsDeadOrDying();
    int32_t killedTeam = aiEntity_NotKilledTeam;

    if (currentHealth <= 0.0f && !wasDeadOrDying)
        dsReportError("AI", "Entity [eID=%d pID=%d] is not flagged as dead or dying but has health of [%d]", GetId(),
                      m_placementID, int32_t(currentHealth));

    if (!IsInvulnerable())
    {
        // Leaves without touching the one-time flag, which is known to be clear on this path.
        if ((m_stateFlags & aiEntityFlag_Invulnerable) != 0 && !ignoreOnce)
            return;

        const float lethalScale = GetLethalDamageScale();
        for (int32_t pair = 0; pair < evDamage_PairCount; ++pair)
        {
            // The negated comparison skips zero, negative and NaN amounts alike.
            if (!(damage.m_hitLocationDamages[pair] > 0.0f) || m_collisionModel == nullptr)
                continue;
            cnHitLocation* location = m_collisionModel->GetHitLocation(damage.m_hitLocations[pair]);
            if (location == nullptr)
                continue;
            location->TakeDamage(this, damage, pair, lethalScale);
            // Evaluated after the location took its damage, so the state is the new one. It
            // applies only to the local player's own bomber in a network game, and only for ace
            // kills on an engine.
            if (networkGame && GetId() == playerId && GetUnitType() == k_bomberUnitType && damage.IsAceKill() &&
                location->GetDamageState() == 1 && location->GetTemplate() != nullptr &&
                location->GetTemplate()->AKZTargetType == k_engineTargetType)
                aiPlayerControl_SetControlHandicap(aiNetworkGame_GetEngineLossHandicap());
        }

        // The factor depends on the pair of source and target. An amount of 40 with lethal scale 1
        // and factor 0.5 costs 20 health.
        const float factor = aiDamageFactor_Find(damage.m_source, GetId());
        currentHealth -= damage.m_amount * lethalScale * factor;

        if ((m_stateFlags & aiEntityFlag_Wingman) != 0)
        {
            const aiWingmenManager* wingmen = aiWingmenManager::GetInstance();
            // The gate is a fraction of maximum health below which a wingman cannot fall. With
            // gate 0.25 and maximum 200, a hit that leaves 10 is lifted back to 50. A gate of 0 or
            // less, including the -1 without a manager, has no effect.
            const float gate = wingmen != nullptr ? wingmen->GetHealthGate(GetId()) : -1.0f;
            if (gate > 0.0f && gate > GetHealthFraction())
                currentHealth = gate * GetMaxHealth();
        }

        aiPhysics* physics = EntityLifeCyclePhysicsOf(*this);
        // The floor keeps a remote entity's health above 0, so the test below cannot mark it as
        // killed on this machine.
        if (physics != nullptr && (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0)
            currentHealth = std::max(currentHealth, k_networkProxyMinimumHealth);

        // A fatal hit raises no damage event here; the dying event follows from OnBeginDying.
        if (currentHealth <= 0.0f)
            killedTeam = team;
        else
            evEventManager_RaiseEvent(evEventType_DamageEffect, &damage);

        aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        // While a death cutscene plays, hits neither drain nor refill the gauge.
        const bool gaugeFrozen = DeathCutscenePlaying();
        if (GetId() == playerId)
        {
            // The flash grows with the health lost: a quarter of the health left gives 0.75.
            gfxFullScreenEffects_SetDamageFlash(1.0f - GetHealthFraction());
            if (aceKill != nullptr && !gaugeFrozen)
            {
                // Contact with another entity sets the gauge to a fixed value whatever it held,
                // while other hits subtract from it.
                if (damage.m_flags == evDamageFlags_EntityContact)
                    aceKill->SetGauge(aceKill->GaugeValueAfterCollision);
                else
                {
                    const aiEntityManager* manager = aiEntityManager::GetInstance();
                    const aiEntity* source = manager != nullptr ? manager->GetEntity(damage.m_source) : nullptr;
                    // A source that no longer exists or has no logic data counts as not novice, so
                    // the ordinary ratio applies.
                    const bool novice = source != nullptr && aiEntity_GetLogicData(*source) != nullptr &&
                                        source->HasZeroExperience();
                    const meDifficulty& difficulty = meDifficulty_GetCurrent();
                    const float drain =
                        aceKill->IsCharged() ? aceKill->GaugeBonusDrainInTheZone : aceKill->GaugeBonusDrain;
                    // Negative because AddGauge adds: a drain of 10 with ratio 0.5 changes the
                    // gauge by -5.
                    aceKill->AddGauge(-drain * (novice ? difficulty.AcekillDrainDueToHitsFromBossRatio : difficulty.AcekillDrainDueToHitsRatio));
                }
            }
        }
        // Refill for hits the local player lands. The -1 test matters because without a player the
        // id is -1 and would match damage that has no source. An empty gauge is not refilled here.
        if (damage.m_source == playerId && playerId != -1 && aceKill != nullptr && !gaugeFrozen &&
            aceKill->GetGauge() > 0.0f && aceKill->HasTargetInRange())
            aceKill->AddGauge(aceKill->GaugeBonusRefill);

        if (physics != nullptr)
        {
            // Health may lie below 0 by now, so the fraction is clamped, and a maximum of 0 gives
            // 0 instead of a division by zero.
            const float fraction = GetMaxHealth() > 0.0f ? std::clamp(currentHealth / GetMaxHealth(), 0.0f, 1.0f) : 0.0f;
            // Truncates: 45 of 200 health is 22.5 percent and is stored as 22.
            const uint32_t percentage = uint32_t(100.0f * fraction);
            // Replaces only the health bits; the rest of the word holds other state and must
            // survive.
            physics->m_entityWord = (physics->m_entityWord & ~aiPhysicsState_HealthMask) |
                                    ((percentage << aiPhysicsState_HealthShift) & aiPhysicsState_HealthMask);
        }
    }

    // Used up by this hit even when IsInvulnerable kept the damage out.
    if (ignoreOnce)
        m_stateFlags &= ~aiEntityFlag_IgnoreInvulnerableOnce;

    // Only the hit that takes a living entity to 0 goes on to start the death.
    if (killedTeam == aiEntity_NotKilledTeam || wasDeadOrDying)
        return;
    const evEvent_EntityDying dying(GetId(), killedTeam, PickDeathType(damage), damage, ExperienceOf(*this));
    aiEntityModify::BeginDying(GetId(), dying);
}

// Releases what the entity holds and tells the event system, squads and mission, in that order.
// The event goes out before the kill flag is updated, so code that handles it at once should read
// the fatal damage in the event.
void aiEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    MarkWeaponGroupsChanged();
    aiTokenSystem_ReleaseAllTokens(GetId());
    evEventManager_RaiseEvent(evEventType_EntityDying, &dying);
    // Set or cleared on every death, because a respawn does not reset it and an earlier ace kill
    // would otherwise still show.
    if (dying.m_fatalDamage.IsAceKill())
        m_stateFlags |= aiEntityFlag_KilledViaAceKill;
    else
        m_stateFlags &= ~aiEntityFlag_KilledViaAceKill;
    if (aiSquadManager* squads = aiSquadManager::GetInstance())
        squads->OnEntityBeginDying(GetId());
    aiTokenSystem_ReleaseAllTokens(dying.m_target);
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityDying(dying.m_target, dying.m_targetTeam, dying.m_fatalDamage.m_source,
                               dying.m_fatalDamage.m_flags);
    ClearTargetOf(GetId());
    // Drops the flag at death, so a respawned entity does not come back invulnerable through it.
    m_stateFlags &= ~aiEntityFlag_Invulnerable;
}

bool aiEntity::Kill(const char* deathName, const char* caller)
{
    // One more than the current health, so the recorded amount exceeds what is left: 100 health
    // gives 101. The source is -1, and since the record does not pass through TakeDamage,
    // invulnerability and the health floors are not consulted.
    const evEvent_DamageEffect record(-1, GetId(), currentHealth + 1.0f);
    int32_t deathType = PickDeathType(record);
    // A named death replaces the picked one only if the model has a prototype to look it up in;
    // otherwise the picked type stands.
    if (m_collisionModel != nullptr && deathName != nullptr && deathName[0] != '\0')
        if (const cnCollisionModelPrototype* prototype = m_collisionModel->GetPrototype())
            deathType = prototype->FindDeathIndex(deathName);
    const evEvent_EntityDying dying(GetId(), team, deathType, record, ExperienceOf(*this));
    aiEntityModify::BeginDying(GetId(), dying);
    // Checks that BeginDying took effect. A failure is only reported, and the result is true
    // either way.
    if (!IsDeadOrDying())
        dsReportError("script", "%s(%d) - begin dying was called but he's still alive\n", caller, m_placementID);
    return true;
}

// ---------------------------------------------------------------------------
// Death and respawn

namespace
{
aiEntityDiedHook s_aiEntityDiedHook = nullptr;
} // namespace

// Holds one hook; a new one replaces the old, and null removes it.
void aiEntity_SetDiedHook(aiEntityDiedHook hook) { s_aiEntityDiedHook = hook; }

// Runs the hook, the dead event and the cutscene manager before deactivating, so that they still
// find the entity in place.
void aiEntity::OnDead(const aiEntityId& dead)
{
    if (s_aiEntityDiedHook != nullptr)
        s_aiEntityDiedHook(GetId());
    evEvent_EntityDead event;
    event.entityId = dead;
    evEventManager_RaiseEvent(evEventType_EntityDead, &event);
    if (aiDeathCutsceneManager* cutscenes = aiDeathCutsceneManager::GetInstance())
        cutscenes->OnEntityDead(GetId());
    const meMissionSettings* settings = meGameState::GetRunningMissionSettings();
    // Only the local player's death can end the mission, and only if the running mission's
    // settings say so.
    if (GetId() == EntityLifeCycleLocalPlayerId() && aiMission::GetInstance() != nullptr && settings != nullptr &&
        settings->playerDeathEndsMission)
    {
        if (meGameState* state = meGameState::GetInstance())
            state->PostFlowSignal("death");
        // In a network game the signal is still posted, but the death effect is left alone.
        if (!IsNetworkGame())
            gfxFullScreenEffects_SetDeathEffectState(3);
    }
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->DeactivateEntity(GetId());
}

void aiEntity::OnRespawn(const evEvent_EntityRespawn& respawn)
{
    // A respawn for an entity that is still alive is ignored, so it cannot refill health or raise
    // a second respawn event.
    if (IsDeadOrDying())
        FinaliseRespawn(respawn);
}

// Undoes the death step by step: state and health, hit locations and model, network role,
// activation, then the announcements. Activation comes before the event, so listeners are told
// about an entity already handed back to the manager.
void aiEntity::FinaliseRespawn(const evEvent_EntityRespawn& respawn)
{
    MarkWeaponGroupsChanged();
    m_stateFlags &= ~aiEntityFlag_DeadOrDying;
    currentHealth = GetInitialHealth();
    aiPhysics* physics = EntityLifeCyclePhysicsOf(*this);
    if (m_collisionModel != nullptr)
    {
        for (int32_t i = 0; i < m_collisionModel->GetHitLocationCount(); ++i)
        {
            cnHitLocation* location = m_collisionModel->GetHitLocation(i);
            // Locations without a template or with no health of their own have nothing to restore.
            if (location == nullptr || location->GetTemplate() == nullptr || !(location->GetTemplate()->MaxHealth > 0.0f))
                continue;
            location->SetHealthFraction(1.0f, this, false);
            location->UpdateVisuals(GetId());
        }
        // The model is moved to the entity's current pose before collision is enabled, so it does
        // not collide where it died.
        m_collisionModel->Reset(GetPosition(), GetOrientation(), GetVelocity());
        m_collisionModel->SetCollisionEnabled(true);
    }
    if (physics != nullptr)
    {
        // The dying state cleared the remote bit: the owner decides again who simulates it.
        physics->m_networkFlags &= uint16_t(~0x7u);
        // Marked remote only in a network game and only if this machine does not control the id.
        // The mark brings back the health floor in TakeDamage.
        if (IsNetworkGame() && !aiNetwork_IsEntityIdControlledHere(GetId()))
            physics->m_networkFlags |= aiPhysicsNetworkFlag_Remote;
    }
    ngPrintf("FinaliseRespawn(%d)", GetId());
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->ActivateEntity(GetId());
    evEventManager_RaiseEvent(evEventType_EntityRespawn, &respawn);
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityRespawned(GetId(), team, respawn.spawnerId);
    if (GetId() == EntityLifeCycleLocalPlayerId())
    {
        gfxFullScreenEffects_ResetDeathEffect();
    }
}

// Goes straight to the dead state without BeginDying or OnDead, so this function itself raises no
// dying or dead event and tells neither the mission nor the squads.
void aiEntity::ForceDead()
{
    ChangeType(aiEntityType_DyingAircraft);
    ngPrintf("Forcing entity (%d) into dead state\n", GetId());
    m_stateFlags |= aiEntityFlag_DeadOrDying;
    currentHealth = 0.0f;
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->DeactivateEntity(GetId());
}

// Returns the placement id of a random spawner open to the entity's team, or -1 to mean its
// initial position.
int32_t aiEntity::FindRespawnPoint()
{
    std::vector<int32_t> viable;
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        for (const aiSpawner* spawner = scripts->GetFirstSpawner(); spawner != nullptr;
             spawner = scripts->GetNextSpawner(spawner))
            if (spawner->IsValidForTeam(team))
                viable.push_back(spawner->placementId);
    // Must come before the random pick: with an empty list, size() - 1 would wrap to a huge bound.
    if (viable.empty())
    {
        crLog_Info("Warning: unable to find a viable respawn point for entity %i; defaulting to initial entity "
                   "position.\n",
                   GetId());
        return -1;
    }
    // The bound is the last index, not the count: three spawners pass 2 and yield index 0, 1 or 2.
    const uint32_t pick = utlRandom_UIntUpTo(utlRandom_GetCurrent(), uint32_t(viable.size() - 1));
    return viable[pick];
}

void aiEntity::CloneFromPrototype(aiEntity& prototype)
{
    // The prototype serves as a template, and its health and components are read as they stand, so
    // it must not be in play.
    if (prototype.IsActive())
        crLog_Fatal("Trying to clone an entity from prototype [eID=%d pID=%d] which is active - this could be very "
                    "bad, fix it.",
                    prototype.GetId(), prototype.m_placementID);
    // Health and maximum are copied before the hit locations get their share, so that the share
    // can follow the prototype's values.
    currentHealth = prototype.currentHealth;
    maxHealth = prototype.GetMaxHealth();
    DistributeHealthToHitLocations();
    initialHealth = prototype.GetInitialHealth();
    // Skipped for equal types, where no components need exchanging.
    if (prototype.type != type)
        ChangeType(prototype.type);
    m_entityProperties = prototype.m_entityProperties;
    // Keeps the id, not a pointer. The checkpoint code later reaches the prototype through
    // GetPrototype to find the instance counts.
    m_prototype = prototype.GetId();
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->CopyEntityHooks(GetId(), prototype.GetId());
}

// ---------------------------------------------------------------------------
// Checkpoint

namespace
{
// Calls visit (component, element, bytes) for every component the checkpoint image holds.
template <class Visit>
void ForEachCheckpointComponent(const aiEntity& entity, Visit visit)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    // Without a table or slot nothing is visited, and the image then holds only the slot number
    // and the active byte.
    if (table == nullptr || entity.m_componentSlot < 0)
        return;
    // A clone counts its instances on its prototype.
    const aiEntity* counted = entity.GetPrototype();
    // Instance counts can be taken from the prototype only while both sit in the same table; after
    // a type change the entity's own slot is used.
    if (counted == nullptr || counted->currentType != entity.currentType)
        counted = &entity;
    for (const aiEntityComponentDescriptor& descriptor : table->GetDescriptors())
    {
        // Left out of the image, both when sizing and when reading or writing, because all of them
        // use this walk.
        if (descriptor.component == aiEntityComponentType_NetworkPhysics)
            continue;
        void* element = table->GetElement(entity.m_componentSlot, descriptor.component);
        if (element == nullptr)
            continue;
        // A single component counts as 1. A multi-instance one covers its whole run: 3 instances
        // of 40 bytes are visited as one block of 120.
        const uint32_t count =
            descriptor.IsMulti() ? table->GetInstanceCount(descriptor.component, counted->m_componentSlot) : 1;
        visit(descriptor.component, element, descriptor.elementSize * count);
    }
}
} // namespace

uint32_t aiEntity::GetCheckpointSize() const
{
    // The fixed part is 4 bytes of slot number and 1 active byte. It must match what
    // SerialiseForCheckpoint writes around the components.
    uint32_t size = sizeof(int32_t) + 1;
    ForEachCheckpointComponent(*this, [&size](int32_t, void*, uint32_t bytes) { size += bytes; });
    return size;
}

void aiEntity::SerialiseForCheckpoint(utlSerializer& serializer)
{
    // Loading overwrites the member directly, because the component walk finds the elements
    // through it. The old value is kept in case the image's slot is refused.
    const int32_t keptSlot = m_componentSlot;
    serializer.Serialise(&m_componentSlot, sizeof(m_componentSlot));
    if (serializer.IsLoading())
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(currentType) : nullptr;
        // -1 is accepted, since an entity without components is saved that way. Anything else must
        // be a slot of the current type's table, or the walk would write outside it.
        if (table == nullptr || m_componentSlot < -1 || m_componentSlot >= table->GetCapacity())
        {
            crLog_Error("aiEntity::SerialiseForCheckpoint(%d) - the image names slot %d, outside the %s table\n",
                        GetId(), m_componentSlot, table != nullptr ? "entity type's" : "missing");
            // Returns with the old slot in place and the rest of this entity's image unread.
            m_componentSlot = keptSlot;
            return;
        }
    }
    // The elements carry no tags or sizes. On loading, the byte counts come from the table, so it
    // must already hold the instance counts that applied when the image was saved.
    ForEachCheckpointComponent(*this, [&serializer](int32_t, void* element, uint32_t bytes) {
        serializer.Serialise(element, bytes);
    });
    // Holds the current state when saving; when loading, the next line overwrites it with the
    // saved one.
    uint8_t active = IsActive() ? 1 : 0;
    serializer.Serialise(&active, 1);
    if (!serializer.IsLoading())
        return;
    // Goes through Activate and Deactivate, and so through the manager, once the components hold
    // their restored values.
    if (active != 0)
        Activate();
    else
        Deactivate();
    // The player's aircraft is expected to have both components. Their absence is logged, and the
    // load is not undone.
    if (type == aiEntityType_PlayerAircraft &&
        (aiEntity_GetAvoidanceData(*this) == nullptr || aiEntity_GetPhysicsData(*this) == nullptr))
        crLog_Error("Failed to get component aiAvoidanceData or aiPhysics when restoring player plane");
}
