// The entity base class: identity, health, names, pose, occupancy and weapon firing. The life
// cycle (components, damage, dying, death, respawn, checkpoint) is in AI_EntityLifeCycle.cpp.

#include "AI/World/AI_Entity.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Metagame/State/ME_GameState.h"
#include "Utility/EN_Environment.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// Any negative value leaves the choice to the environment. Zero forces names with ids and a
// positive value forces names without them.
int32_t g_retailNames = -1;

bool UseRetailNames()
{
    // The environment is asked on each call rather than once, so a changed override takes effect
    // at the next name.
    return g_retailNames >= 0 ? g_retailNames != 0 : enEnvironment_IsRetail();
}

// Null when the entity has no Physics record. The pose functions below test for that and fall back
// on the placement's own fields, so the record must be looked up at each use and not kept.
aiPhysics* PhysicsOf(const aiEntity& entity)
{
    return static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity));
}

// Hit locations, on the collision floor below the entities, read them through these hooks.
bool aiEntity_MayDetachHitLocationChunks(const aiEntity& entity)
{
    // This test reads currentType, the field that also picks the component table in IsActive,
    // while the next hook reads type. They are separate fields, so one cannot simply stand in for
    // the other.
    return entity.currentType != aiEntityType_PlayerAircraft && (entity.m_stateFlags & aiEntityFlag_Wingman) == 0;
}

bool aiEntity_IsPlayerAircraftForHitLocations(const aiEntity& entity)
{
    return entity.type == aiEntityType_PlayerAircraft;
}

bool aiEntity_DetachHitLocationChunks(const aiEntity& entity, uint32_t detachChunkType, bool collision,
                                      bool allowEffects)
{
    return cnPlaneChunks_DetachHitLocationChunks(entity.GetId(), detachChunkType, collision, allowEffects);
}

// The constant exists only for its initialiser: the comma expression installs the three hooks
// during static initialisation and then yields true. The order of such initialisers across source
// files is unspecified, so a hit location used from another file's static initialiser cannot count
// on the hooks.
[[maybe_unused]] const bool s_aiEntityHitLocationHooksSet =
    (cnHitLocation_SetEntityHooks({&aiEntity_MayDetachHitLocationChunks, &aiEntity_IsPlayerAircraftForHitLocations,
                                   &aiEntity_DetachHitLocationChunks}),
     true);

// Goes by id, not by type, so another aircraft of the player type does not match. Without a game
// state nobody is the player.
bool IsPlayerEntity(const aiEntity& entity)
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetPlayerEntityId() == entity.GetId();
}

// Network modifiers 0 to 3 scale the player's health; the first set one counts.
constexpr float k_networkHealthScales[4] = {0.5f, 2.0f, 4.0f, 10.0f};
} // namespace

void aiEntity_ForceRetailNames(int32_t mode)
{
    g_retailNames = mode;
}

aiEntity::~aiEntity() {}

// ---------------------------------------------------------------------------
// Placement edits

void aiEntity::OnPlacementPositionChanged()
{
    // The edit is already in the placement field, but GetPosition prefers the Physics record.
    // Going through SetPosition carries the value to that record, the occupancy and the collision
    // model.
    SetPosition(position, true);
}

void aiEntity::OnPlacementOrientationChanged()
{
    SetOrientation(orientation);
}

// ---------------------------------------------------------------------------
// Names and health

crString aiEntity::GetDisplayName() const
{
    if (!entityName.empty())
        return entityName;
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    gfxSwarmActorIndex* index = spec != nullptr ? spec->GetSwarmActorIndex() : nullptr;
    const int32_t kind = aiEntity_GetSwarmKind(type);
    // Landmarks and the catch-all kind that aiEntity_GetSwarmKind gives to other types are not in
    // this list, so without an "entityName" they go straight to the fallback text.
    const bool named = kind == gfxSwarmActorType_Plane || kind == gfxSwarmActorType_Vehicle ||
                       kind == gfxSwarmActorType_Train || kind == gfxSwarmActorType_Spotlight ||
                       kind == gfxSwarmActorType_Ship;
    if (index != nullptr && named && type != aiEntityType_Building)
    {
        const char* name = index->GetActorName(kind, int32_t(swarmActorID), nullptr);
        // An empty actor name counts as no name, so the target never shows up blank.
        if (name != nullptr && name[0] != '\0')
            return crString(name);
    }
    if (UseRetailNames())
        return crString("Unknown Target");
    // Entity 12 made from placement 340 reads "Unknown Target [eID=12 pID=340]".
    return crString::Printf("Unknown Target [eID=%d pID=%d]", GetId(), m_placementID);
}

// Two passes are needed because a share depends on the sum of all weights. With weights 100, 300
// and 600 and a maximum health of 500, the sum is 1000 and the shares are 50, 150 and 300. Shares
// come from GetMaxHealth and not from currentHealth, so damage already taken does not reduce them.
// A location without a template weighs 0 and gets 0.
void aiEntity::DistributeHealthToHitLocations()
{
    if (m_collisionModel == nullptr)
        return;
    const int32_t count = m_collisionModel->GetHitLocationCount();
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        if (const cnHitLocation* location = m_collisionModel->GetHitLocation(i))
            sum += location->GetTemplate() != nullptr ? location->GetTemplate()->MaxHealth : 0.0f;
    const float maximum = GetMaxHealth();
    for (int32_t i = 0; i < count; ++i)
    {
        cnHitLocation* location = m_collisionModel->GetHitLocation(i);
        if (location == nullptr)
            continue;
        const float weight = location->GetTemplate() != nullptr ? location->GetTemplate()->MaxHealth : 0.0f;
        // Weights that sum to nothing share nothing (no division by zero).
        const float health = sum > 0.0f ? weight * maximum / sum : 0.0f;
        location->SetEntityHealth(health, health);
    }
}

float aiEntity::GetHealthFraction() const
{
    const float maximum = GetMaxHealth();
    // Written as a negated comparison so that a NaN maximum also ends here, along with zero and
    // negative ones.
    if (!(maximum > 0.0f))
        return 0.0f;
    // 30 of 120 gives 0.25, while 150 of 120 is held at 1.
    return std::clamp(currentHealth / maximum, 0.0f, 1.0f);
}

// Anything but a player aircraft in a network game gets 1. GetInitialHealth multiplies by this
// scale, but the base GetMaxHealth does not.
float aiEntity::GetHealthScale() const
{
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || !state->IsNetworkGame() || type != aiEntityType_PlayerAircraft)
        return 1.0f;
    float scale = 1.0f;
    for (int32_t modifier = 0; modifier < 4; ++modifier)
    {
        if (aiNetwork_IsModifierActive(modifier))
        {
            scale = k_networkHealthScales[modifier];
            // The lowest active modifier wins and they do not combine: with 1 and 3 both active
            // the scale is 2, not 10 or 20.
            break;
        }
    }
    const int32_t mode = state->GetGameMode();
    // The survivor multiplier comes on top of the modifier's scale: 2 from a modifier and a
    // multiplier of 1.5 give 3. Without the network globals the modifier's scale stands alone.
    if (mode == aiNetworkGameMode_Survivor || mode == aiNetworkGameMode_TeamSurvivor)
        if (const aiNetworkGlobals* globals = aiNetwork_GetGlobals())
            scale *= globals->PlayerHealthMultiplierSurvivor;
    return scale;
}

bool aiEntity::HasZeroExperience() const
{
    // An entity without logic properties has no experience level (-1).
    return false;
}

bool aiEntity::HasCutscenePrefix() const
{
    // Only the first three characters count and case is ignored, so "cs_intro" matches and "CSX"
    // does not.
    return strncasecmp(GetName(), "CS_", 3) == 0;
}

// ---------------------------------------------------------------------------
// Pose

maVector3D aiEntity::GetPosition() const
{
    const aiPhysics* physics = PhysicsOf(*this);
    // Once there is a Physics record the placement's position is no longer written by SetPosition,
    // so reading that field directly can give an old value.
    return physics != nullptr ? physics->m_trajectory.m_position : position;
}

maQuaternion aiEntity::GetOrientation() const
{
    const aiPhysics* physics = PhysicsOf(*this);
    return physics != nullptr ? physics->m_trajectory.m_orientation : orientation;
}

// Velocity is rebuilt as the stored speed along the nose, so it never has a sideways part. A speed
// of 80 facing +Z gives (0, 0, 80), and a negative speed points backwards.
maVector3D aiEntity::GetVelocity() const
{
    const aiPhysics* physics = PhysicsOf(*this);
    if (physics == nullptr)
        return maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, physics->m_trajectory.m_orientation);
    maVector3D velocity;
    return *maVector3D::Scale(&velocity, physics->m_trajectory.m_speed, forward);
}

maVector3D aiEntity::GetForwardVector() const
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, GetOrientation());
    return forward;
}

maMatrix4x4 aiEntity::GetWorldMatrix() const
{
    maMatrix4x4 matrix;
    const maVector3D where = GetPosition();
    maMatrix4x4_FromQuaternionAndPosition(&matrix, GetOrientation(), where);
    return matrix;
}

// The new pose must be stored first, because all later steps read it back through the getters.
// Only one place is written: the Physics record if there is one, else the placement field.
void aiEntity::SetPosition(const maVector3D& newPosition, bool settle)
{
    if (aiPhysics* physics = PhysicsOf(*this))
        physics->m_trajectory.m_position = newPosition;
    else
        position = newPosition;
    // The full refresh makes static types such as buildings update their collision model too,
    // which the ordinary refresh skips. The zero time step moves the pose without letting time
    // pass.
    RefreshOccupancy(0.0f, true);
    // The getters are read again instead of using newPosition, since the refresh may have copied
    // the collision model's own pose back into the Physics record.
    if (m_collisionModel != nullptr)
        m_collisionModel->SetTransform(GetPosition(), GetOrientation(), GetVelocity());
    OnPositionChanged(settle);
}

// Follows the same order as SetPosition, but does not call OnPositionChanged, so a subclass hears
// nothing of a pure turn.
void aiEntity::SetOrientation(const maQuaternion& newOrientation)
{
    if (aiPhysics* physics = PhysicsOf(*this))
        physics->m_trajectory.m_orientation = newOrientation;
    else
        orientation = newOrientation;
    RefreshOccupancy(0.0f, true);
    if (m_collisionModel != nullptr)
        m_collisionModel->SetTransform(GetPosition(), GetOrientation(), GetVelocity());
}

// A negative distance moves backwards. The move goes through the virtual SetPosition, so
// occupancy, collision model and the subclass hook all follow.
void aiEntity::MoveForward(float distance)
{
    const maVector3D forward = GetForwardVector();
    const maVector3D from = GetPosition();
    SetPosition(maVector3D(from.x + forward.x * distance, from.y + forward.y * distance, from.z + forward.z * distance),
                true);
}

maVector3D aiEntity::GetAimPoint() const
{
    // The harmonisation distance of the primary weapon group comes with the weapons; without
    // one the aim point is 600 ahead.
    const float distance = 600.0f;
    maVector3D point;
    const maMatrix4x4 world = GetWorldMatrix();
    maMatrix4x4_TransformPoint(&point, world, maVector3D(0.0f, 0.0f, distance));
    return point;
}

// Distance between the centres less both scaled radii: centres 100 apart with radii 30 and 20 give
// 50. Overlapping spheres give 0, and an entity without a collision model counts as a point.
float aiEntity::GetSurfaceDistance(const aiEntity& other) const
{
    const maVector3D a = GetPosition();
    const maVector3D b = other.GetPosition();
    float distance = maVector3D::Length(a.x - b.x, a.y - b.y, a.z - b.z);
    if (m_collisionModel != nullptr)
        distance -= m_collisionModel->GetScaledRadius();
    if (other.m_collisionModel != nullptr)
        distance -= other.m_collisionModel->GetScaledRadius();
    return std::max(distance, 0.0f);
}

bool aiEntity::IsClearOfTerrain() const
{
    // Terrain heights come with the terrain; without terrain everything is clear.
    return true;
}

// Decided by the unit type alone and not by height. The base GetUnitType returns unknown, which
// gives false.
bool aiEntity::IsOnGround() const
{
    switch (GetUnitType())
    {
    case aiUnitType_Building:
    case aiUnitType_Car:
    case aiUnitType_FlakGun:
    case aiUnitType_Spotlight:
    case aiUnitType_AATurret:
    case aiUnitType_LittlePeople:
        return true;
    default:
        return false;
    }
}

// The orientation is copied before its forward axis is taken, so the speed is measured along the
// new nose. Only that component is kept: a velocity of (30, 0, 40) facing +Z is stored as 40, and
// GetVelocity then returns (0, 0, 40).
void aiEntity::SyncFromCollisionModel(aiPhysics& physics)
{
    if (m_collisionModel == nullptr)
        return;
    physics.m_trajectory.m_position = m_collisionModel->GetPosition();
    physics.m_trajectory.m_orientation = m_collisionModel->GetOrientation();
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, physics.m_trajectory.m_orientation);
    physics.m_trajectory.m_speed = maVector3D::Dot(forward, m_collisionModel->GetVelocity());
}

// ---------------------------------------------------------------------------
// Occupancy and component cache

void aiEntity::RefreshOccupancy(float timeStep, bool full)
{
    // Without a collision model the occupancy record below is not rewritten either.
    if (m_collisionModel == nullptr)
        return;
    const bool staticType = type == aiEntityType_Building || type == aiEntityType_LandMark ||
                            type == aiEntityType_FlakGun || type == aiEntityType_Spotlight;
    // Static types skip only the collision update. Their occupancy record is still rewritten on
    // every call.
    if (!staticType || full)
    {
        aiPhysics* physics = PhysicsOf(*this);
        const maVector3D where = GetPosition();
        const maQuaternion facing = GetOrientation();
        const bool alive = !IsDeadOrDying() && IsActive();
        // Update must stay on the left of the test, or entities without a Physics record would
        // never have their collision model updated. When it returns true the model's pose wins and
        // goes into the Physics record before the occupancy is made from the entity.
        if (m_collisionModel->Update(timeStep, where, facing, GetVelocity(), alive) && physics != nullptr)
            SyncFromCollisionModel(*physics);
    }
    // The record follows at once; the node's box and links follow with the tree's next rewrite.
    if (aiEntityOccupancyData* record = aiQueryManager::GetOccupancyData(m_occupancyId))
        *record = aiQueryManager::MakeOccupancy(*this);
}

void aiEntity::CacheComponentPointers()
{
    // Without a manager the cached pointers and their mask stay as they are.
    if (const aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->RebuildComponentCache(*this);
}

// The slot is a place in the table of currentType, so the two must change together. No manager or
// no table means not active.
bool aiEntity::IsActive() const
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(currentType) : nullptr;
    return table != nullptr && table->GetStatus(m_componentSlot) == aiComponentStatus_Active;
}

aiEntity* aiEntity::GetPrototype() const
{
    // An entity that is no clone is its own prototype, so the result can be this very object. For
    // a clone the caller must be ready for null.
    if (m_prototype == -1)
        return const_cast<aiEntity*>(this);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntity(m_prototype) : nullptr;
}

// ---------------------------------------------------------------------------
// Weapons and constants

namespace
{
// Starts or stops a group on a change of what the controls ask for.
void SetGroupFiring(wsWeaponGroup* group, bool fire)
{
    if (group == nullptr)
        return;
    // Acts only when the wish and the group's state differ, so a trigger held over many frames
    // starts the group once.
    if (fire && !group->IsFiring())
        group->StartFiring();
    else if (!fire && group->IsFiring())
        group->StopFiring();
}
} // namespace

// Null controls leave every group in its present state: a firing group is not stopped, and neither
// the forced fire nor a pending drop is handled.
void aiEntity::UpdateWeaponFiring(const aiControls* controls)
{
    // Bits 0x10 and 0x40 fire the primary group, 0x20 the selected one.
    if (controls == nullptr)
        return;
    SetGroupFiring(GetPrimaryWeaponGroup(),
                   (controls->controlFlags & (aiControlFlag_FirePrimary | aiControlFlag_FirePrimaryAlt)) != 0 ||
                       (m_stateFlags & aiEntityFlag_ForceFirePrimary) != 0);
    // Kept in a local because the loop may clear the flag, and the selected group must still fire
    // in that same call. With a count of 3, the first call leaves 2, the second 1, and the third
    // clears the flag and stores -1 while still firing. The fourth call stops the group unless the
    // controls ask for fire.
    const bool dropPending = (m_stateFlags & aiEntityFlag_DropPayloadPending) != 0;
    if (dropPending)
        for (int32_t i = 0; i < GetWeaponGroupCount(); ++i)
        {
            wsWeaponGroup* group = GetWeaponGroup(i);
            if (group == nullptr)
                continue;
            const int32_t pending = group->GetPendingReleaseCount();
            // The first group to arrive here ends the drop for the whole entity, though the loop
            // still goes through the remaining groups. A group at 0 is passed over and does not
            // clear the flag.
            if (pending == 1)
            {
                m_stateFlags &= ~aiEntityFlag_DropPayloadPending;
                group->SetPendingReleaseCount(-1);
            }
            else if (pending != 0)
                group->SetPendingReleaseCount(pending - 1);
        }
    SetGroupFiring(GetSelectedWeaponGroup(), (controls->controlFlags & aiControlFlag_FireSelected) != 0 || dropPending);
}

int32_t aiEntity::CountPrimaryWeaponPoints(int32_t) const
{
    // Points are counted on the primary group, which only entities with weapons have.
    return 0;
}

float aiEntity::GetPlaneConstantValue(uint32_t) const
{
    return 0.0f;
}

uint16_t aiEntity::GetPlaneConstantFlags(uint32_t) const
{
    return 0;
}

void aiEntity::ApplySmoke(int32_t level)
{
    // The limit is the constant, but the message spells the range out as 0-7, so both need
    // changing together.
    if (level < 0 || level >= gfxPlaneEffects_SmokeLevelCount)
    {
        dsReportError("script", "aiEntity::Smoke(%d, %d) - smokiness out of range (0-7 values only)\n", m_placementID,
                      level);
        return;
    }
    // Without an effects handler the level is dropped and not remembered for later.
    if (gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(GetId()))
        handler->SetSmoke(level);
}

// The order of the tests matters. A dead or dying entity ignores everything, and with no ace kill
// under way all others take damage. During one, a highlighted entity takes only ace kill damage,
// the player takes none, and everyone else is hit as usual.
bool aiEntity::IgnoresDamage(const evEvent_DamageEffect& damage) const
{
    if (IsDeadOrDying())
        return true;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (aceKill == nullptr || aceKill->IsIdle())
        return false;
    if (aceKill->IsHighlighted(GetId()) && !damage.IsAceKill())
        return true;
    return IsPlayerEntity(*this);
}
