#pragma once
// An entity of a mission: its placement (the mission database holds entities as "aiEntity"
// objects) with the live state the entity manager keeps: its slot in its type's component
// table, its state flags, its collision model, its cache of component records and the state
// of a spline ride. The virtual operations below are the hooks through which the manager, the
// life cycle, the damage path, the weapons and the renderer reach the entity classes.

#include <cstdint>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/World/AI_EntityPropertiesTable.h"
#include "Database/DB_ObjectType.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Matrix.h"
#include "Utilities/TWU_Spline.h"

class aiEntityComponents;
class cnCollisionModel;
class utlSerializer;
class wsWeaponGroup;
struct aiControls;
struct aiPhysics;
struct evEvent_DamageEffect;
struct evEvent_EntityDying;
struct evEvent_EntityRespawn;

typedef int32_t aiEntityId;

// Who hears that an entity has finished dying (the debug pages); set by the game, none by default.
typedef void (*aiEntityDiedHook)(aiEntityId entity);
void aiEntity_SetDiedHook(aiEntityDiedHook hook);

// State flags of an entity.
constexpr uint32_t aiEntityFlag_Invulnerable = 0x001;
constexpr uint32_t aiEntityFlag_InvulnerableToAceKill = 0x002;
constexpr uint32_t aiEntityFlag_IgnoreInvulnerableOnce = 0x004;
constexpr uint32_t aiEntityFlag_Dead = 0x008;
constexpr uint32_t aiEntityFlag_Dying = 0x010;
constexpr uint32_t aiEntityFlag_DropPayloadPending = 0x020;
constexpr uint32_t aiEntityFlag_Wingman = 0x040;
constexpr uint32_t aiEntityFlag_EnginesEnabled = 0x080;
constexpr uint32_t aiEntityFlag_CrewEnabled = 0x100;
constexpr uint32_t aiEntityFlag_ForceFirePrimary = 0x200;
constexpr uint32_t aiEntityFlag_KilledViaAceKill = 0x400;
constexpr uint32_t aiEntityFlag_HitTestScalingDisabled = 0x800;
constexpr uint32_t aiEntityFlag_DeadOrDying = aiEntityFlag_Dead | aiEntityFlag_Dying;

constexpr int32_t aiEntity_ComponentCacheSize = 15;
constexpr uint16_t aiEntity_NoOccupancy = 0xFFFF;
// The killed team while a hit has not killed.
constexpr int32_t aiEntity_NotKilledTeam = 4;

class aiEntity : public aiEntityPlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    // Slot 2.
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // No flags, no collision model, no prototype, no cached components, no occupancy, no spline.
    aiEntity() = default;
    aiEntity(const aiEntity&) = delete;
    aiEntity& operator=(const aiEntity&) = delete;
    // Slot 0.
    ~aiEntity() override;

    // ---- Virtual operations, slots 14 to 58 (0-13: dbNamedObject and aiPlacement) ----
    // 14, 15: the placement's "position" and "orientation" were edited.
    void OnPlacementPositionChanged() override;
    void OnPlacementOrientationChanged() override;
    // 16: "entityName", else the render type's name, else "Unknown Target" (with ids outside
    // retail runs).
    virtual crString GetDisplayName() const;
    // 17
    float GetDamageScale() const override { return damageScale; }
    // 18: each hit location gets weight / sum of weights of the maximum health.
    void DistributeHealthToHitLocations() override;
    // 19, 20
    virtual void CreateComponents(aiEntityComponents& table);
    virtual void DestroyComponents();
    // 21
    virtual maVector3D GetForwardVector() const;
    // 22
    virtual float GetModelScale() const { return 1.0f; }
    // 23: writes the Physics position, refreshes occupancy, commits the collision model's pose
    // and calls OnPositionChanged (settle).
    virtual void SetPosition(const maVector3D& position, bool settle);
    // 24, 25
    virtual float GetInitialHealth() const { return initialHealth * GetHealthScale(); }
    virtual float GetMaxHealth() const { return maxHealth; }
    // 26
    virtual aiUnitType GetUnitType() const { return aiUnitType_Unknown; }
    // 27
    virtual int32_t GetConedTargetCount() const { return 0; }
    // 28, 29: controls null means the entity has no Controls record.
    virtual void BindWeaponGroups() {}
    virtual void UpdateWeaponFiring(const aiControls* controls);
    // 30-37
    virtual wsWeaponGroup* GetPrimaryWeaponGroup() const { return nullptr; }
    virtual wsWeaponGroup* GetSelectedWeaponGroup() const { return nullptr; }
    virtual wsWeaponGroup* GetWeaponGroup(int32_t) const { return nullptr; }
    virtual wsWeaponGroup* FindWeaponGroupOfKind(int32_t) const { return nullptr; }
    virtual int32_t GetWeaponGroupCount() const { return 0; }
    virtual int32_t GetWeaponPointCount(int32_t) const { return 0; }
    virtual maMatrix4x4 GetWeaponPointTransform(int32_t, int32_t) const { return maMatrix4x4_Identity; }
    virtual bool IsWeaponPointUsable(int32_t, int32_t) const { return false; }
    // 38
    virtual void TakeDamage(const evEvent_DamageEffect& damage);
    // 39, 40, 41
    virtual bool IsInvulnerable() const { return false; }
    virtual float GetLethalDamageScale() const { return 1.0f; }
    virtual bool IsOnGround() const;
    // 42, 43, 44
    virtual void AllocateModelInstance() {}
    virtual void DeallocateModelInstance() {}
    virtual maMatrix4x4 GetModelMatrix() const { return GetWorldMatrix(); }
    // 45, 46: called by the manager after it changed the status.
    virtual void OnActivate();
    virtual void OnDeactivate();
    // 47
    virtual void CloneFromPrototype(aiEntity& prototype);
    // 48: the collision model's pose back into the Physics record.
    virtual void SyncFromCollisionModel(aiPhysics& physics);
    // 49, 50
    virtual void OnBeginDying(const evEvent_EntityDying& dying);
    virtual void OnRespawn(const evEvent_EntityRespawn& respawn);
    // 51
    virtual int32_t PickDeathType(const evEvent_DamageEffect&) { return 0; }
    // 52, 53: subclass state of a checkpoint.
    virtual void SerialiseState(utlSerializer&) {}
    virtual void OnCheckpointRestored() {}
    // 54
    virtual bool IgnoresDamage(const evEvent_DamageEffect& damage) const;
    // 55
    virtual void OnPositionChanged(bool) {}
    // 56, 57, 58
    virtual void OnDead(const aiEntityId& dead);
    virtual void FinaliseRespawn(const evEvent_EntityRespawn& respawn);
    virtual int32_t FindRespawnPoint();

    // The Physics record's pose and velocity (the placement's without one).
    maVector3D GetPosition() const override;
    maQuaternion GetOrientation() const override;
    maVector3D GetVelocity() const override;

    // ---- Non-virtual operations ----
    bool IsDead() const { return (m_stateFlags & aiEntityFlag_Dead) != 0; }
    bool IsDying() const { return (m_stateFlags & aiEntityFlag_Dying) != 0; }
    bool IsDeadOrDying() const { return (m_stateFlags & aiEntityFlag_DeadOrDying) != 0; }
    int32_t GetId() const { return int32_t(entityID); }

    // Status 2 in the type's component table.
    bool IsActive() const;
    // Itself when no clone; null when the prototype id names no entity.
    aiEntity* GetPrototype() const;
    // "currentHealth" / GetMaxHealth, clamped to 0..1; 0 when the maximum is 0.
    float GetHealthFraction() const;
    float GetHealthScale() const;
    void SetOrientation(const maQuaternion& orientation);
    void MoveForward(float distance);
    maMatrix4x4 GetWorldMatrix() const;
    maVector3D GetAimPoint() const;
    float GetSurfaceDistance(const aiEntity& other) const;
    void RefreshOccupancy(float timeStep, bool full);
    // The entity's node in the occupancy tree; 0xFFFF for none.
    uint16_t GetOccupancyNodeID() const { return m_occupancyId; }
    void CacheComponentPointers();
    uint32_t GetCheckpointSize() const;
    bool IsClearOfTerrain() const;
    bool HasZeroExperience() const;
    bool HasCutscenePrefix() const;
    int32_t CountPrimaryWeaponPoints(int32_t weaponType) const;
    float GetPlaneConstantValue(uint32_t offset) const;
    uint16_t GetPlaneConstantFlags(uint32_t offset) const;
    // 0 removes the damage smoke, 1-7 select one; anything else is reported and ignored.
    void ApplySmoke(int32_t level);

    // The manager's activate/deactivate with this entity's id; false (reported) for id -1.
    bool Activate();
    bool Deactivate();
    bool Spawn();
    // Kills with the named death of the collision model's prototype, else PickDeathType's; an
    // entity still alive afterwards is reported under the caller's name.
    bool Kill(const char* deathName, const char* caller = "aiEntity::Kill");
    void ForceDead();
    // Moves the entity's components to the table of the new type.
    bool ChangeType(aiEntityType newType);
    void SerialiseForCheckpoint(utlSerializer& serializer);

    // The entity's component records, read with the job-safety check (AI/AI_ComponentAccess.h);
    // null when it has none.
    void* GetPhysicsData() const;
    void* GetKnowledgeData() const;
    void* GetLogicData() const;
    void* GetControlsData() const;
    void* GetTurretData() const;
    void* GetAvoidanceData() const;
    void* GetNetworkPhysicsData() const;
    void* GetSpotlightData() const;
    void* GetTokensData() const;

    cnCollisionModel* GetCollisionModel() const { return m_collisionModel; }

    // ---- Entity control (AI_EntityOperations.cpp) ----
    // Writes the Physics speed; an aircraft whose speed cap is enforced logs a speed outside its
    // plane's limits and keeps it all the same.
    void SetSpeed(float speed);
    // By creation type; both stay -1 for a type without limits.
    void GetSpeedLimits(float* minimum, float* maximum) const;
    // Message 27 (take-off) or 26; the behaviour id for a ComplexAIAircraft with a Logic record,
    // else -1 (the form with offsets logs a warning then).
    int32_t ForceFollowWaypoints(int32_t waypoint, float speed, bool takeOff, int32_t secondWaypoint);
    int32_t ForceFollowWaypoints(int32_t waypoint, float speed, bool takeOff, int32_t secondWaypoint, float offsetA,
                                 float offsetB);
    // Active projectiles of this entity: kind 0 of the primary group's first weapon, 1 of the
    // selected group's, 3 any; other kinds none.
    bool HasActiveProjectiles(int32_t kind) const;
    // Slot level of the Knowledge priorities becomes the index; the current level is re-evaluated
    // when it is that level.
    void SetPriority(int32_t level, int32_t priorityIndex);
    // Slots 0-2 take the three priority indices (null: -1 each); the current level is re-evaluated.
    void SetPriorityGroup(const int32_t* priorityIndices);

    // ---- Spline ride (AI_SplineRide.cpp) ----
    // Offsets plus a draw below range seeded by each offset; a name that names no spline starts
    // nothing; a duration of 0 or less is refused. True when the ride started.
    bool AttachToSpline(const char* splineName, float duration, int32_t offsetX, int32_t offsetY, int32_t offsetZ,
                        float range);
    void DetachFromSpline();
    // The per-frame ride: run by the main-thread entity update for every riding entity.
    void UpdateSplineMotion(float timeStep);
    bool IsOnSpline() const { return m_spline != nullptr; }

    // ---- Fields, in order ----
    int32_t m_componentSlot = -1;
    // The mission's entity-properties entry at "entityPropertiesIndex"; null before components.
    const aiEntityPropertiesTable::Entry* m_entityProperties = nullptr;
    aiEntityId m_prototype = -1;
    uint32_t m_stateFlags = 0;
    // Owned; taken from the collision model pool.
    cnCollisionModel* m_collisionModel = nullptr;
    // Bit n set: m_componentCache[n] holds the record of component n.
    uint32_t m_componentCacheMask = 0;
    void* m_componentCache[aiEntity_ComponentCacheSize] = {};
    uint16_t m_occupancyId = aiEntity_NoOccupancy;
    // Spline ride.
    const maBezierPath* m_spline = nullptr;
    maBezierPathCursor m_splineCursor = {0, 0.0f};
    float m_splineElapsed = 0.0f;
    float m_splineDuration = 0.0f;
    float m_splineSpeed = 0.0f;
    maVector3D m_splineOffset = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_splineWobbleOffset = maVector3D(0.0f, 0.0f, 0.0f);
};

// The swarm actor kind that draws entities of a type: planes 0, vehicles 1, trains 3,
// spotlights 5, ships 6, landmarks 7, and 2 for buildings and every other type.
int32_t aiEntity_GetSwarmKind(int32_t entityType);

// Retail runs name unnamed entities without their ids; the environment decides unless a test
// forces it (-1 follows the environment, 0 development, 1 retail).
void aiEntity_ForceRetailNames(int32_t mode);

// Installs the entity classes as the database's entity types (until then they make plain records,
// as in the database tool, which has no entity code) and their methods; the mission loader calls it.
void aiEntity_InstallDatabaseClass();

// Where entities find the collision prototype of their render type (plane, vehicle, ship,
// train, searchlight and landmark tables); without one, vehicles and buildings get a box from
// their debug box (or a unit box) and the other types no model.
class cnCollisionModelPrototype;
typedef cnCollisionModelPrototype* (*aiCollisionPrototypeLookup)(const aiEntity& entity);
void aiEntity_SetCollisionPrototypeLookup(aiCollisionPrototypeLookup lookup);
