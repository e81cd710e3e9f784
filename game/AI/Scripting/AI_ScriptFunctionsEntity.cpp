// The entity script functions: activation, death and respawn, health and damage, death effects
// and chunks, hit locations, positions, teams and the entities' event-script switches. Entities
// are named by placement id; a name that finds nothing is reported on channel "script" and the
// function gives its default.
#include "AI/Scripting/AI_ScriptFunctions.h"

#include <cstring>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Damage/AI_DamageFactors.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Database/DB_Folder.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
// Also the answer of the position queries when they find nothing, so a script cannot tell that
// case from a genuine zero vector.
const maVector3D kZero(0.0f, 0.0f, 0.0f);

aiEntityManager* ScriptFunctionsEntityManager() { return aiEntityManager::GetInstance(); }

// FindAircraft relies on this list for its downcast. A new aircraft type has to be added here to
// be reachable, and a type that is not an aiAircraftEntity must never be listed.
bool ScriptFunctionsEntityIsAircraft(const aiEntity& entity)
{
    return entity.type == aiEntityType_SimpleAIAircraft || entity.type == aiEntityType_ComplexAIAircraft ||
           entity.type == aiEntityType_PlayerAircraft || entity.type == aiEntityType_DyingAircraft;
}

// The aircraft with that placement id, or null (without a report).
aiAircraftEntity* FindAircraft(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    // The type test has to come before the cast, since static_cast checks nothing at run time.
    return entity != nullptr && ScriptFunctionsEntityIsAircraft(*entity) ? static_cast<aiAircraftEntity*>(entity) : nullptr;
}

// An aircraft that is active and not dead, or null.
aiAircraftEntity* FindLiveActiveAircraft(int32_t placementId)
{
    aiAircraftEntity* aircraft = FindAircraft(placementId);
    // Used where an effect needs an aircraft still in play; the death effect functions further
    // down use FindAircraft instead and so also accept dead or inactive ones.
    return aircraft != nullptr && aircraft->IsActive() && !aircraft->IsDead() ? aircraft : nullptr;
}

// Handlers are keyed by the entity's runtime id from GetId, not by the placement id that scripts
// pass. The result can be null, which callers test.
gfxPlaneEffectsHandler* EffectsOf(const aiEntity& entity) { return gfxPlaneEffects_GetHandler(entity.GetId()); }

// Touches the given bit and leaves the others alone: with flags 0x5 and flag 0x4, off gives 0x1
// and on gives 0x5.
void ScriptFunctionsEntitySetFlag(aiEntity& entity, uint32_t flag, bool on)
{
    entity.m_stateFlags = on ? entity.m_stateFlags | flag : entity.m_stateFlags & ~flag;
}

// Scripts supply the index, so it is checked against both ends before the model is asked. With 8
// hit locations, 0 to 7 are accepted, while -1 and 8 give null, as does an entity without a
// collision model.
cnHitLocation* HitLocationAt(const aiEntity& entity, int32_t index)
{
    const cnCollisionModel* model = entity.GetCollisionModel();
    return model != nullptr && index >= 0 && index < model->GetHitLocationCount() ? model->GetHitLocation(index)
                                                                                 : nullptr;
}

// Accepts a null location so that callers can pass a lookup result straight in. The result is
// relative to the entity, because its position and orientation are not applied: a centre of (2, 0,
// -4) at scale 0.5 gives (1, 0, -2).
maVector3D ScaledCentre(const aiEntity& entity, const cnHitLocation* location)
{
    const cnHitLocationTemplate* hitTemplate = location != nullptr ? location->GetTemplate() : nullptr;
    if (hitTemplate == nullptr)
        return kZero;
    const maVector3D& centre = hitTemplate->GetCentre();
    const float scale = entity.GetModelScale();
    return maVector3D(centre.x * scale, centre.y * scale, centre.z * scale);
}

// ---------------------------------------------------------------------------
// Activation, death and respawn

bool Activate(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "ActivateEntity(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->Activate();
}

bool Spawn(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "SpawnEntity(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->Spawn();
}

bool Deactivate(int32_t placementId)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "DeactivateEntity(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->Deactivate();
}

// Addresses a whole unit type rather than one placement, so there is no entity lookup and nothing
// is reported when the manager is missing.
void SetUnitTypeActive(int32_t unitType, bool active)
{
    if (aiEntityManager* manager = ScriptFunctionsEntityManager())
        manager->SetUnitTypeActive(unitType, active);
}

// An unknown entity and an inactive one both answer false; the report is what tells them apart.
bool ScriptFunctionsEntityIsActive(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_IsActive(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->IsActive();
}

// An unknown id answers false, so a script waiting for a death on a wrong id would wait for ever.
bool IsDead(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_IsDead(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->IsDead();
}

// The second string passed to the entity is a fixed label naming this script function as the
// source of the kill; the script supplies just the death name.
bool Kill(int32_t placementId, const char* deathName)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_Kill(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    return entity->Kill(deathName, "Entity_Kill");
}

// Builds the respawn event on the stack and hands it directly to the entity. The spawner field is
// left as the event's constructor sets it, which is the difference from RespawnAtSpawner.
void Respawn(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_Respawn(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return;
    evEvent_EntityRespawn respawn;
    respawn.entityId = entity->GetId();
    entity->OnRespawn(respawn);
}

// Checks both ids before giving up, so a call with a wrong entity and a wrong spawner produces two
// reports instead of hiding the second mistake behind the first.
void RespawnAtSpawner(int32_t placementId, int32_t spawnerId)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
        dsReportError("script", "Entity_RespawnAtSpawner(%d, %d) - entity not found\n", placementId, spawnerId);
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // Without a script manager no spawner can be looked up, so that case is reported as a spawner
    // not found.
    const bool spawnerFound = scripts != nullptr && scripts->FindSpawner(spawnerId) != nullptr;
    if (!spawnerFound)
        dsReportError("script", "Entity_RespawnAtSpawner(%d, %d) - spawner not found\n", placementId, spawnerId);
    if (entity == nullptr || !spawnerFound)
        return;
    evEvent_EntityRespawn respawn;
    respawn.entityId = entity->GetId();
    // The spawner goes in by id; the lookup above just proves that it exists, and its result is
    // not kept.
    respawn.spawnerId = spawnerId;
    entity->OnRespawn(respawn);
}

bool KilledViaAceKill(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_KilledViaAceKill(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    // Tests a recorded state flag, so it answers for the past death rather than for the entity's
    // present health.
    return (entity->m_stateFlags & aiEntityFlag_KilledViaAceKill) != 0;
}

// ---------------------------------------------------------------------------
// Health and damage

float GetHealth(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetHealth(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return -100.0f;
    return entity->currentHealth;
}

// Not clamped; an entity without a maximum health has none left to share (0).
float GetHealthFraction(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetHealthFraction(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return -1.0f;
    const float maximum = entity->GetMaxHealth();
    // The test also guards the division: a maximum of zero or below never becomes a divisor.
    return maximum > 0.0f ? entity->currentHealth / maximum : 0.0f;
}

// Stores the number as given, with no limit at either end and no damage event. Use DealDamage when
// the entity should react as to a hit.
void SetHealth(int32_t placementId, float health)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                   "Entity_SetHealth(%d,%f) - entity not found\n",
                                                   placementId, double(health));
    if (entity == nullptr)
        return;
    entity->currentHealth = health;
}

void SetDamageScale(int32_t placementId, float scale)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                   "Entity_SetDamageScale(%d,%f) - entity not found\n",
                                                   placementId, double(scale));
    if (entity == nullptr)
        return;
    entity->damageScale = scale;
}

// Both entities must exist, because the damage event carries the runtime id of each. True means
// that the event was delivered, not that health was lost.
bool DealDamage(int32_t dealerId, int32_t targetId, float amount)
{
    const aiEntity* dealer = aiScript_FindEntity(dealerId);
    aiEntity* target = aiScript_FindEntity(targetId);
    if (dealer == nullptr || target == nullptr)
    {
        // If both are missing, the id in brackets is the dealer's, so one report does not prove
        // that the target was found.
        dsReportError("script", "Entity_DealDamage(%d, %d, %f) - dealer(%d) not found\n", dealerId, targetId,
                      double(amount), dealer == nullptr ? dealerId : targetId);
        return false;
    }
    const aiEntityManager* manager = ScriptFunctionsEntityManager();
    // An invulnerable player has the amount cut to zero but still receives the event. Other
    // invulnerable targets pass through here with the full amount, leaving the outcome to
    // TakeDamage.
    if (manager != nullptr && target->GetId() == manager->GetPlayerEntityId() && target->IsInvulnerable())
        amount = 0.0f;
    target->TakeDamage(evEvent_DamageEffect(dealer->GetId(), target->GetId(), amount));
    return true;
}

// Acts on one hit location and not on the entity's overall health, which this function does not
// write itself.
void DamageZone(int32_t placementId, int32_t index)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_DamageZone(%d, %d) - entity not found\n", placementId, index);
    if (entity == nullptr)
        return;
    cnHitLocation* location = HitLocationAt(*entity, index);
    // Null covers both an entity without a collision model and an index out of range, so the model
    // is fetched again to print its count. That number is one above the highest usable index: 8
    // means 0 to 7.
    if (location == nullptr)
    {
        const cnCollisionModel* model = entity->GetCollisionModel();
        dsReportError("script", "Entity_DamageZone(%d, %d) - hit location %d not found (max is %d)\n", placementId,
                      index, index, model != nullptr ? model->GetHitLocationCount() : 0);
        return;
    }
    // The health fraction is brought to zero first and the damaged state is set afterwards, so the
    // location ends up marked as damaged whatever the first call did to that flag.
    location->SetHealthFraction(0.0f, entity, true);
    location->SetStateFlag(cnHitLocationState_Damaged);
}

// The first two arguments are list numbers, not placement ids, so no entity is looked up or
// reported here.
void SetDamageFactor(int32_t attackerList, int32_t victimList, float factor)
{
    aiDamageFactor_SetFromScript(attackerList, victimList, factor);
}

// DealDamage consults IsInvulnerable for the player. Ace kills have a separate flag, set by the
// next function, so switching one leaves the other as it was.
void SetInvulnerable(int32_t placementId, bool on)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_SetInvulnerable(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return;
    ScriptFunctionsEntitySetFlag(*entity, aiEntityFlag_Invulnerable, on);
}

void SetInvulnerableToAceKill(int32_t placementId, bool on)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                   "Entity_SetInvulnerableToAceKill(%d) - entity not found\n",
                                                   placementId);
    if (entity == nullptr)
        return;
    ScriptFunctionsEntitySetFlag(*entity, aiEntityFlag_InvulnerableToAceKill, on);
}

// There is no off argument: a script can raise this flag but has no way to lower it through this
// function.
void IgnoreInvulnerable(int32_t placementId)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_IgnoreInvulnerable(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return;
    ScriptFunctionsEntitySetFlag(*entity, aiEntityFlag_IgnoreInvulnerableOnce, true);
}

void EnableHitTestScaling(int32_t placementId, bool enable)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_EnableHitTestScaling(%d) - Invalid id.", placementId);
    if (entity == nullptr)
        return;
    // The stored flag has the opposite sense, hence the negation: enabling clears the "disabled"
    // bit, and an entity whose bit was never set has scaling on.
    ScriptFunctionsEntitySetFlag(*entity, aiEntityFlag_HitTestScalingDisabled, !enable);
}

// ---------------------------------------------------------------------------
// Death effects and chunks (aircraft only; anything else gives false without a report)

// Chunk kinds name bits of a 32-bit mask.
constexpr int32_t kChunkKindCount = 32;

bool DetachChunk(int32_t placementId, int32_t chunk, bool effects)
{
    const aiAircraftEntity* aircraft = FindLiveActiveAircraft(placementId);
    gfxPlaneEffectsHandler* handler = aircraft != nullptr ? EffectsOf(*aircraft) : nullptr;
    // The range test must precede the shift below, since shifting a 32-bit value by a negative
    // count or by 32 and more is undefined.
    if (handler == nullptr || chunk < 0 || chunk >= kChunkKindCount)
        return false;
    // Turns a chunk number into its bit: 3 becomes 8. The shift is done unsigned so that chunk 31
    // can reach the top bit, which then travels as a negative int32_t with the same bit pattern.
    return handler->StartBreakOff(int32_t(1u << chunk), false, effects);
}

// Breaks the aircraft up through the chunk manager, where DetachChunk asks the effects handler for
// one piece. The handler is still needed here, because it supplies the fatal damage position.
bool DetachChunks(int32_t placementId, int32_t mode, const char* offset, float force)
{
    const aiAircraftEntity* aircraft = FindLiveActiveAircraft(placementId);
    gfxPlaneEffectsHandler* handler = aircraft != nullptr ? EffectsOf(*aircraft) : nullptr;
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    if (handler == nullptr || chunks == nullptr)
        return false;
    // The parser is given the fatal damage position where other functions give it zero, so the
    // handler must be known to exist before this line.
    const maVector3D centre = aiScript_ParsePosition(offset, handler->GetFatalDamagePosition());
    chunks->BreakApart(aircraft->GetId(), cnBreakApartDeath{mode, centre, force});
    return true;
}

// Works on an aircraft that is active and not yet dead. One that already has the dying type may be
// given a new motion without being converted again.
bool StartPlaneDeathMotion(int32_t placementId, int32_t motion, float value)
{
    aiAircraftEntity* aircraft = FindLiveActiveAircraft(placementId);
    if (aircraft == nullptr)
        return false;
    // The type change has to succeed before dying parameters are set. If it is refused, the
    // function stops here and leaves those parameters alone.
    if (aircraft->type != aiEntityType_DyingAircraft && !aircraft->ChangeType(aiEntityType_DyingAircraft))
        return false;
    aircraft->SetDyingParameters(motion, aiDyingState_Running, 0.0f, value);
    return true;
}

// Needs an aircraft with an effects handler but not a living one, so a script can play the effect
// after the death. The effect is picked by number; the next function picks it by name.
bool StartCodeDrivenDeathEffect(int32_t placementId, int32_t effect, const char* offset)
{
    const aiAircraftEntity* aircraft = FindAircraft(placementId);
    gfxPlaneEffectsHandler* handler = aircraft != nullptr ? EffectsOf(*aircraft) : nullptr;
    if (handler == nullptr)
        return false;
    handler->PlayDeathEffect(effect, aiScript_ParsePosition(offset, kZero));
    return true;
}

bool StartDataDrivenDeathEffect(int32_t placementId, const char* effectName, const char* offset)
{
    const aiAircraftEntity* aircraft = FindAircraft(placementId);
    gfxPlaneEffectsHandler* handler = aircraft != nullptr ? EffectsOf(*aircraft) : nullptr;
    // An empty name is refused before it reaches the handler. The first character is read
    // directly, so effectName must point to a string, even if an empty one.
    if (handler == nullptr || effectName[0] == '\0')
        return false;
    handler->PlayNamedDeathEffect(effectName, aiScript_ParsePosition(offset, kZero));
    return true;
}

// Takes any entity that has an effects handler, not just aircraft, and is silent when there is
// none.
maVector3D GetFatalDamagePosition(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    const gfxPlaneEffectsHandler* handler = entity != nullptr ? EffectsOf(*entity) : nullptr;
    if (handler == nullptr)
        return kZero;
    const maVector3D position = handler->GetFatalDamagePosition();
    // The handler's position is multiplied by the model scale, as ScaledCentre does for hit
    // locations, so the two kinds of point can be compared.
    const float scale = entity->GetModelScale();
    return maVector3D(position.x * scale, position.y * scale, position.z * scale);
}

// ---------------------------------------------------------------------------
// Hit locations and model points

int32_t GetHitLocationCount(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetHitLocationCount(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return 0;
    const cnCollisionModel* model = entity->GetCollisionModel();
    return model != nullptr ? model->GetHitLocationCount() : 0;
}

// A bad index or a location without a template gives an empty string without a report; just an
// unknown entity is reported.
const char* GetHitLocationName(int32_t placementId, int32_t index)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetHitLocationName(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return "";
    const cnHitLocation* location = HitLocationAt(*entity, index);
    const cnHitLocationTemplate* hitTemplate = location != nullptr ? location->GetTemplate() : nullptr;
    // The pointer refers to the text held by the template and is not a copy, so it is valid no
    // longer than that string.
    return hitTemplate != nullptr ? hitTemplate->LocationName.c_str() : "";
}

// Finds the location by name, whereas GetAKTargetPosition below takes an index. An unknown name
// goes into ScaledCentre as null and comes out as zero.
maVector3D HitLocationPosition(int32_t placementId, const char* name)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    return model != nullptr ? ScaledCentre(*entity, model->FindHitLocation(name)) : kZero;
}

maVector3D GetAKTargetPosition(int32_t placementId, int32_t index)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    return entity != nullptr ? ScaledCentre(*entity, HitLocationAt(*entity, index)) : kZero;
}

// Counts the hit locations that have a hit box and whose target type equals key. With types 2, 5
// and 2, where the last has no hit box, key 2 gives 1.
int32_t AceKillZoneCount(int32_t placementId, int32_t key)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                         "Entity_AceKillZoneCount(%d, %d) - entity not found\n",
                                                         placementId, key);
    if (entity == nullptr)
        return 0;
    const cnCollisionModel* model = entity->GetCollisionModel();
    int32_t count = 0;
    // The model is tested in the loop condition, so an entity without one falls through to a count
    // of zero.
    for (int32_t i = 0; model != nullptr && i < model->GetHitLocationCount(); ++i)
    {
        const cnHitLocation* location = model->GetHitLocation(i);
        const cnHitLocationTemplate* hitTemplate = location != nullptr ? location->GetTemplate() : nullptr;
        if (hitTemplate != nullptr && hitTemplate->GetHitBox() != nullptr && int32_t(hitTemplate->AKZTargetType) == key)
            ++count;
    }
    return count;
}

bool AceKill(int32_t targetId, int32_t killerId, int32_t key, int32_t occurrence)
{
    return aiEntityScript_AceKill(targetId, killerId, key, occurrence);
}

// Gives a point on a named model part, relative to the aircraft. A face of -1 selects the part's
// own origin; other values select the centre of its box or of one of its six sides.
maVector3D GetNodePosition(int32_t placementId, const char* node, int32_t face)
{
    const aiAircraftEntity* aircraft = FindAircraft(placementId);
    const gfxSwarmPlaneInstance* instance = aircraft != nullptr ? aircraft->GetPlaneInstance() : nullptr;
    if (instance == nullptr)
        return kZero;
    // The same LOD set must be used for the name search and for the parts list, because the part
    // index has meaning just within its own set.
    const int32_t lodSet = instance->GetLodSet();
    const int32_t partIndex = instance->FindPart(lodSet, node);
    const gfxPlaneModelParts* parts = instance->GetModelParts(lodSet);
    // The negative test comes before the conversion to size_t, which would turn -1 into a huge
    // number. A missing list, an unknown part and an index past the end share the zero answer.
    if (parts == nullptr || partIndex < 0 || size_t(partIndex) >= parts->size())
        return kZero;
    const gfxPlaneModelPart& part = (*parts)[size_t(partIndex)];
    maVector3D point;
    if (face == -1)
        maMatrix4x4_GetTranslation(&point, part.matrix);
    else
    {
        // Starts at the box centre and then moves one coordinate to the chosen side. For a box
        // from (-1, 0, -4) to (1, 2, 6) the centre is (0, 1, 1), and face 5 gives (0, 1, 6).
        point = maAlignedBox_Centre(maAlignedBox{part.boxMin, part.boxMax});
        switch (face)
        {
        case 1: point.x = part.boxMax.x; break;
        case 2: point.x = part.boxMin.x; break;
        case 3: point.y = part.boxMax.y; break;
        case 4: point.y = part.boxMin.y; break;
        case 5: point.z = part.boxMax.z; break;
        case 6: point.z = part.boxMin.z; break;
        // Numbers outside 1 to 6, apart from -1 handled above, keep the box centre.
        default: break;
        }
    }
    const float scale = aircraft->GetModelScale();
    return maVector3D(point.x * scale, point.y * scale, point.z * scale);
}

// ---------------------------------------------------------------------------
// Position, motion and teams

// A placement that is not an entity: a waypoint, else a positionable placement of the mission.
bool FindPlacementPose(int32_t placementId, maVector3D* position, maQuaternion* orientation)
{
    // Waypoints are searched first, so one wins over a mission placement with the same id. The
    // outputs are written just before a true return and stay untouched on false.
    if (const aiWaypointMap* waypoints = aiWaypointMap::GetCurrent())
        if (const aiWaypoint* waypoint = waypoints->FindWaypoint(placementId))
        {
            *position = waypoint->Position;
            *orientation = waypoint->Orientation;
            return true;
        }
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    dbFolder* folder = spec != nullptr ? spec->GetObjectFolder() : nullptr;
    // Any missing link, from game state to mission spec to object folder, ends here as not found.
    if (folder == nullptr)
        return false;
    dbObjectType* positionableType = aiPositionablePlacement::GetStaticObjectType();
    dbObjectType* entityType = aiEntityPlacement::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbObjectType* type = (*it)->GetObjectType();
        // Entity placements are passed over although they are positionable, so this search does
        // not return the pose an entity was placed with. The type check is also what makes the
        // cast below valid.
        if (type == nullptr || !type->IsA(positionableType) || type->IsA(entityType))
            continue;
        const aiPositionablePlacement* placement = static_cast<const aiPositionablePlacement*>(*it);
        // The folder is scanned from the start and the first matching id ends the search, so the
        // cost of a call grows with the number of objects in the mission.
        if (placement->GetPlacementID() != placementId)
            continue;
        *position = placement->GetPosition();
        *orientation = placement->GetOrientation();
        return true;
    }
    return false;
}

// The values double as indices into kPoseMessages, so both lists must keep the same order.
enum PoseQuery
{
    PoseQuery_Position,
    PoseQuery_Forward,
    PoseQuery_Left,
    PoseQuery_Up,
};

constexpr const char* kPoseMessages[] = {
    "Positionable_GetPosition(%d) - positionable not found\n",
    "Positionable_GetForward(%d) - positionable not found\n",
    "Positionable_GetLeft(%d) - positionable not found\n",
    "Positionable_GetUp(%d) - positionable not found\n",
};

// One body serves four script functions, with Query fixed at compile time. A live entity is
// preferred because it may have moved; otherwise the pose comes from a waypoint or a mission
// placement.
template <PoseQuery Query> maVector3D GetPose(int32_t placementId, bool placementOnly)
{
    maVector3D position;
    maQuaternion orientation;
    // With placementOnly set the entity is not consulted, and as FindPlacementPose skips entity
    // placements, an entity's id is then reported as not found unless a waypoint has it.
    const aiEntity* entity = placementOnly ? nullptr : aiScript_FindEntity(placementId);
    if (entity != nullptr)
    {
        position = entity->GetPosition();
        orientation = entity->GetOrientation();
    }
    else if (!FindPlacementPose(placementId, &position, &orientation))
    {
        // Query selects the message, so the report names the script function that was called.
        dsReportError("script", kPoseMessages[Query], placementId);
        return kZero;
    }
    maVector3D axis;
    switch (Query)
    {
    case PoseQuery_Position:
        return position;
    case PoseQuery_Forward:
        maQuaternion_GetZAxis(&axis, orientation);
        return axis;
    case PoseQuery_Left:
        // +X is the right wing.
        maQuaternion_GetXAxis(&axis, orientation);
        // Negates by subtracting from zero, which turns an axis component of 0 into plain 0 and
        // not the -0 that a unary minus would give. An X axis of (1, 0, 0) becomes (-1, 0, 0).
        return maVector3D(0.0f - axis.x, 0.0f - axis.y, 0.0f - axis.z);
    case PoseQuery_Up:
        maQuaternion_GetYAxis(&axis, orientation);
        return axis;
    }
    // Not reached for the four listed queries; it gives the function a return value on its
    // remaining path.
    return kZero;
}

// The entity is looked up to validate the id and to translate it: the change itself is made by
// runtime id through aiEntityModify, which is why a const pointer is enough.
void SetPosition(int32_t placementId, const char* position, bool flag)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                         "_Entity_SetPosition(%d, %s) - entity not found\n",
                                                         placementId, position);
    if (entity == nullptr)
        return;
    aiEntityModify::SetPosition(entity->GetId(), aiScript_ParsePosition(position, kZero), flag);
}

// The text is a point to face, not a direction, and it is parsed in the same way as a position.
void PointAt(int32_t placementId, const char* position)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "_Entity_PointAt(%d, %s) - entity not found\n", placementId, position);
    if (entity == nullptr)
        return;
    aiEntityModify::PointAt(entity->GetId(), aiScript_ParsePosition(position, kZero));
}

float GetMaxSpeed(int32_t placementId) { return aiEntityScript_GetMaxSpeed(placementId); }

float GetSpeed(int32_t placementId) { return aiEntityScript_GetSpeed(placementId); }

// Uses the ground height stored in the entity's avoidance data, so it needs no terrain query but
// is no fresher than that data.
float GetAltitude(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                         "Entity_GetAltitude(%d) - Entity %d doesn't exist\n",
                                                         placementId, placementId);
    if (entity == nullptr)
        return 0.0f;
    const aiAvoidanceData* avoidance = static_cast<const aiAvoidanceData*>(entity->GetAvoidanceData());
    // Without avoidance data the answer is 0, which a script cannot tell from standing on the
    // ground.
    return avoidance != nullptr ? entity->GetPosition().y - avoidance->groundHeight : 0.0f;
}

// Asks the physics scene for the terrain height under the entity at the moment of the call, where
// GetAltitude reads a stored one.
float GetAltitudePrecise(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                         "Entity_GetAltitudePrecise(%d) - Entity %d doesn't exist\n",
                                                         placementId,
                      placementId);
    if (entity == nullptr)
        return 0.0f;
    const maVector3D position = entity->GetPosition();
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    // At y = 350 over terrain at 120 this gives 230. Without a scene the ground counts as 0, so
    // the result is the plain 350.
    return position.y - (scene != nullptr ? scene->GetTerrainHeight(position, nullptr) : 0.0f);
}

// Other kinds of entity answer false without a report, even when they stand on the ground.
bool OnGround(int32_t placementId)
{
    const aiAircraftEntity* aircraft = FindAircraft(placementId);
    return aircraft != nullptr && aircraft->IsOnGround();
}

// An unknown entity answers aiTeam_Count, one past the last valid team. ChangeTeam refuses that
// value, so passing the result on does not assign a bogus team.
int32_t GetTeam(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetTeam(%d) - Entity not found!", placementId);
    if (entity == nullptr)
        return aiTeam_Count;
    return entity->team;
}

void ChangeTeam(int32_t placementId, int32_t team)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_ChangeTeam(%d, %d) - entity not found\n", placementId, team);
    if (entity == nullptr)
        return;
    // Teams index per-team tables everywhere: anything but the four is refused.
    if (team < aiTeam_Neutral || team >= aiTeam_Count)
    {
        dsReportError("script", "Entity_ChangeTeam(%d, %d) - invalid team\n", placementId, team);
        return;
    }
    // The old team must be read before it is overwritten, because the mission needs both numbers
    // to move the entity from one side to the other.
    const int32_t oldTeam = entity->team;
    // The cast relies on the range test above. The entity's own field changes even when there is
    // no mission to tell.
    entity->team = aiTeam(team);
    if (aiMission* mission = aiMission::GetInstance())
        mission->MoveEntityBetweenTeams(oldTeam, team);
}

int32_t GetUnitType(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_GetUnitType(%d) - Entity not found!", placementId);
    if (entity == nullptr)
        return aiUnitType_Unknown;
    return entity->GetUnitType();
}

// The entity serves to pick the side: living enemies of its team are counted. A missing entity
// gives -1 and a missing mission gives 0, so a script testing for "none left" should compare with
// 0 exactly.
int32_t GetEnemyCount(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "GetEnemyCount(%d) - Entity not found, returning -1\n", placementId);
    if (entity == nullptr)
        return -1;
    const aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? mission->CountLivingEnemies(entity->team) : 0;
}

// Gives the placement id, not the runtime id, so scripts can pass the result to the other
// functions here; -1 means there is no player entity.
int32_t GetFirstPlayer()
{
    const aiEntityManager* manager = ScriptFunctionsEntityManager();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    return player != nullptr ? player->m_placementID : -1;
}

// Changes no state either way: asking for "on" is reported, asking for "off" is accepted in
// silence.
void SetAIvAICollisionsEnabled(bool enable)
{
    if (enable)
        dsReportError("script", "SetAIvAICollisionsEnabled(true) no longer supported - AIvsAI collision staying OFF");
}

// Reports an unknown entity, but one without a collision model is left alone silently, as there is
// nothing to switch.
void SetCollisionEnabled(int32_t placementId, bool enable)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placementId,
                                                         "Entity_SetCollisionEnabled(%d, %d) - entity not found\n",
                                                         placementId, int(enable));
    if (entity == nullptr)
        return;
    if (cnCollisionModel* model = entity->GetCollisionModel())
        model->SetCollisionEnabled(enable);
}

void CollisionUpdateOnly(int32_t placementId, bool updateOnly)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_CollisionUpdateOnly(%d, %d) - entity not found\n", placementId,
                      int(updateOnly));
    if (entity == nullptr)
        return;
    // Set whatever the flag says: scripts only ever switch it on.
    if (cnCollisionModel* model = entity->GetCollisionModel())
        model->MarkUpdateOnly();
}

// ---------------------------------------------------------------------------
// Event-script switches

template <aiScriptHook Hook, int Message> void SetHookSwitch(int32_t placementId, bool enable)
{
    static constexpr const char* kMessages[] = {
        "Entity_SetDyingScript(%d, %s) - no such entity\n",
        "Entity_SetDamagedScript(%d, %s) - no such entity\n",
        "Entity_SetSpawnedScript(%d, %s) - no such entity\n",
        "Entity_SetTakeoffScript(%d, %s) - no such entity\n",
        "Entity_SetVisitWaypointScript(%d, %s) - no such entity\n",
        "Entity_SetChooseWaypointScript(%d, %s) - no such entity\n",
    };
    const aiEntity* entity = aiScript_FindEntity(placementId);
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // A missing script manager is reported with the same text as a missing entity.
    if (entity == nullptr || scripts == nullptr)
    {
        dsReportError("script", kMessages[Message], placementId, aiScript_BoolText(enable));
        return;
    }
    // Switches are kept under the runtime id, so the placement id from the script must not be
    // passed here.
    scripts->SetHookEnabled(Hook, entity->GetId(), enable);
}

void SetWaypointVisitedScript(int32_t waypoint, bool enable)
{
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // The order of the tests matters: -1 is rejected before any lookup and the manager is tested
    // before it is used. A false result from the manager is reported as an unknown waypoint.
    if (waypoint == -1 || scripts == nullptr || !scripts->SetWaypointVisitEnabled(waypoint, enable))
        dsReportError("script", "Waypoint_SetVisitedScript(%d, %s) - no such waypoint\n", waypoint,
                      aiScript_BoolText(enable));
}

// The entity is checked for existence and nothing more.
void SetNextWaypoint(int32_t placementId, int32_t waypoint)
{
    if (aiScript_FindEntity(placementId) == nullptr)
    {
        dsReportError("script", "Entity_SetNextWaypoint(%d, %d) - no such entity\n", placementId, waypoint);
        return;
    }
    // The choice goes to a static function without the entity's id, so it is not recorded here as
    // belonging to that entity. The waypoint number is passed on unchecked.
    aiScriptManager::SetChosenWaypoint(waypoint);
}

constexpr aiScriptFamily E = aiScriptFamily_Entity;

// The strings are what scripts call, and several differ from the C++ names. Template instances are
// listed one by one, so a new pose query or hook needs its own entry here to be callable.
constexpr aiScriptFunctionEntry kEntityFamily[] = {
    // Activation, death and respawn
    aiScriptEntry<&Activate>("Entity_Activate", E),
    aiScriptEntry<&Spawn>("Entity_Spawn", E),
    aiScriptEntry<&Deactivate>("Entity_Deactivate", E),
    aiScriptEntry<&SetUnitTypeActive>("Entity_SetUnitTypeActive", E),
    aiScriptEntry<&ScriptFunctionsEntityIsActive>("Entity_IsActive", E),
    aiScriptEntry<&IsDead>("Entity_IsDead", E),
    aiScriptEntry<&Kill>("_Entity_Kill", E),
    aiScriptEntry<&Respawn>("Entity_Respawn", E),
    aiScriptEntry<&RespawnAtSpawner>("Entity_RespawnAtSpawner", E),
    aiScriptEntry<&KilledViaAceKill>("Entity_KilledViaAceKill", E),
    // Health and damage
    aiScriptEntry<&GetHealth>("Entity_GetHealth", E),
    aiScriptEntry<&GetHealthFraction>("Entity_GetHealthFraction", E),
    aiScriptEntry<&SetHealth>("Entity_SetHealth", E),
    aiScriptEntry<&SetDamageScale>("Entity_SetDamageScale", E),
    aiScriptEntry<&DealDamage>("Entity_DealDamage", E),
    aiScriptEntry<&DamageZone>("Entity_DamageZone", E),
    aiScriptEntry<&SetDamageFactor>("Entity_SetDamageFactor", E),
    aiScriptEntry<&SetInvulnerable>("Entity_SetInvulnerable", E),
    aiScriptEntry<&SetInvulnerableToAceKill>("Entity_SetInvulnerableToAceKill", E),
    aiScriptEntry<&IgnoreInvulnerable>("Entity_IgnoreInvulnerable", E),
    aiScriptEntry<&EnableHitTestScaling>("Entity_EnableHitTestScaling", E),
    // Death effects and chunks
    aiScriptEntry<&DetachChunk>("Entity_DetachChunk", E),
    aiScriptEntry<&DetachChunks>("_Entity_DetachChunks", E),
    aiScriptEntry<&StartPlaneDeathMotion>("_Entity_StartPlaneDeathMotion", E),
    aiScriptEntry<&StartCodeDrivenDeathEffect>("Entity_StartCodeDrivenDeathEffect", E),
    aiScriptEntry<&StartDataDrivenDeathEffect>("Entity_StartDataDrivenDeathEffect", E),
    aiScriptEntry<&GetFatalDamagePosition>("Entity_GetFatalDamagePosition", E),
    // Hit locations and model points
    aiScriptEntry<&GetHitLocationCount>("Entity_GetHitLocationCount", E),
    aiScriptEntry<&GetHitLocationName>("Entity_GetHitLocationName", E),
    aiScriptEntry<&HitLocationPosition>("Entity_HitLocationPosition", E),
    aiScriptEntry<&GetAKTargetPosition>("Entity_GetAKTargetPosition", E),
    aiScriptEntry<&AceKillZoneCount>("Entity_AceKillZoneCount", E),
    aiScriptEntry<&AceKill>("Entity_AceKill", E),
    aiScriptEntry<&GetNodePosition>("_Entity_GetNodePosition", E),
    // Position, motion and teams
    aiScriptEntry<&GetPose<PoseQuery_Position>>("Positionable_GetPosition", E),
    aiScriptEntry<&GetPose<PoseQuery_Forward>>("Positionable_GetForward", E),
    aiScriptEntry<&GetPose<PoseQuery_Left>>("Positionable_GetLeft", E),
    aiScriptEntry<&GetPose<PoseQuery_Up>>("Positionable_GetUp", E),
    aiScriptEntry<&SetPosition>("_Entity_SetPosition", E),
    aiScriptEntry<&PointAt>("_Entity_PointAt", E),
    aiScriptEntry<&GetMaxSpeed>("Entity_GetMaxSpeed", E),
    aiScriptEntry<&GetSpeed>("Entity_GetSpeed", E),
    aiScriptEntry<&GetAltitude>("Entity_GetAltitude", E),
    aiScriptEntry<&GetAltitudePrecise>("Entity_GetAltitudePrecise", E),
    aiScriptEntry<&OnGround>("Entity_OnGround", E),
    aiScriptEntry<&GetTeam>("Entity_GetTeam", E),
    aiScriptEntry<&ChangeTeam>("Entity_ChangeTeam", E),
    aiScriptEntry<&GetUnitType>("Entity_GetUnitType", E),
    aiScriptEntry<&GetEnemyCount>("GetEnemyCount", E),
    aiScriptEntry<&GetFirstPlayer>("GetFirstPlayer", E),
    aiScriptEntry<&SetAIvAICollisionsEnabled>("SetAIvAICollisionsEnabled", E),
    aiScriptEntry<&SetCollisionEnabled>("Entity_SetCollisionEnabled", E),
    aiScriptEntry<&CollisionUpdateOnly>("Entity_CollisionUpdateOnly", E),
    // Event-script switches
    aiScriptEntry<&SetHookSwitch<aiScriptHook_Dying, 0>>("Entity_SetDyingScript", E),
    aiScriptEntry<&SetHookSwitch<aiScriptHook_Damaged, 1>>("Entity_SetDamagedScript", E),
    aiScriptEntry<&SetHookSwitch<aiScriptHook_Spawned, 2>>("Entity_SetSpawnedScript", E),
    aiScriptEntry<&SetHookSwitch<aiScriptHook_Takeoff, 3>>("Entity_SetTakeoffScript", E),
    aiScriptEntry<&SetHookSwitch<aiScriptHook_VisitWaypoint, 4>>("Entity_SetVisitWaypointScript", E),
    aiScriptEntry<&SetHookSwitch<aiScriptHook_ChooseWaypoint, 5>>("Entity_SetChooseWaypointScript", E),
    aiScriptEntry<&SetWaypointVisitedScript>("Waypoint_SetVisitedScript", E),
    aiScriptEntry<&SetNextWaypoint>("Entity_SetNextWaypoint", E),
};
} // namespace

// Hands out a view of the static table instead of a copy; callers may keep it, and entries cannot
// be changed through it.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetEntityFamily() { return kEntityFamily; }
