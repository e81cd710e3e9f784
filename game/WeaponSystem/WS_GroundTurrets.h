#pragma once
// Turrets: the per-turret records of an entity's Turret component, their initialisation, the
// per-turret update that runs in the turret job (find a target, turn within the arcs at the
// turret's rates, decide when to fire) and the operations scripts and entities use on them.
// The update only aims and sets the wants-to-fire bit; the turret weapon groups fire.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class aiTurretProperties;
struct aiQuery;
struct aiPhysics;
class slEffectPrototype;

// Bits of aiTurret::flags.
constexpr uint32_t aiTurretFlag_Enabled = 0x1;
constexpr uint32_t aiTurretFlag_WantsToFire = 0x2;
constexpr uint32_t aiTurretFlag_ScriptHeld = 0x4;
constexpr uint32_t aiTurretFlag_PlayerInArcs = 0x10;

// How a turret's owner is updated (chosen at initialisation from the entity type).
enum aiTurretKind : uint8_t
{
    aiTurretKind_Ground = 0,
    aiTurretKind_Aircraft = 1,
};

// The target as the query manager writes it on the main thread.
struct aiTurretTargetBlock
{
    float position[3];
    float speed;
    float orientation[4]; // w, x, y, z; the velocity is the forward axis times the speed
    int32_t entityId;     // -1 none
    int32_t entityType;
    int32_t unitType;
    float health;
    int32_t occupancyIndex;
    uint16_t threatCount;
    uint16_t unused0;
    float radius;
    uint8_t active;
    uint8_t unused1[3];
};
static_assert(sizeof(aiTurretTargetBlock) == 64);

// One turret. The first four fields are the head the job kernels and the swarm jobs read
// (aiTurretHead).
struct aiTurret
{
    int32_t entityId;
    uint32_t flags; // aiTurretFlag_*
    float yaw;      // radians, negative to the left
    float pitch;    // radians, negative upwards
    maMatrix4x4 local;
    int32_t propertiesIndex;
    int32_t turretIndex;
    aiTurretTargetBlock target;
    float targetGroundHeight; // battle cannon: terrain under the target; else -3.4028235e38
    float engagementTimer;
    float aimOffsetPitch;
    float aimOffsetYaw;
    float searchTimer;
    uint8_t playerManned;
    uint8_t kind; // aiTurretKind
    uint8_t unused[2];
    float floorHeight;
    float ceilingHeight;
    float accuracy;
    float accuracyPlayer;
    int32_t targetListId;
    float receivedAim[3];
    float smoothedAim[3];
    int32_t aimedAtId;
    const slEffectPrototype* muzzleEffect;
    uint8_t reserved[8]; // up to the Turret component's record size
};
static_assert(sizeof(aiTurret) == 240, "one Turret component record");
static_assert(offsetof(aiTurret, flags) == 4 && offsetof(aiTurret, yaw) == 8 && offsetof(aiTurret, pitch) == 12);

constexpr float aiTurret_NoGroundHeight = -3.4028235e38f;
constexpr float aiTurret_StartEngagementTime = 5.0f;
constexpr float aiTurret_SearchInterval = 0.25f;

// ---------------------------------------------------------------------------
// Records of an entity

// The entity's Turret records (0 / null without).
int32_t wsTurrets_Count(const aiEntity& entity);
aiTurret* wsTurrets_Get(const aiEntity& entity, int32_t turret);
// Every turret on or off.
void wsTurrets_SetEnabled(const aiEntity& entity, bool on);
// The wants-to-fire bit of one turret cleared (a destroyed mount).
void wsTurrets_Reset(const aiEntity& entity, int32_t turret);
// Every turret stops wanting to fire.
void wsTurrets_StopEffects(const aiEntity& entity);

// Where a turret sits and what it reaches: its matrix in the entity's frame, its bounds
// (radians) and its range. False when the entity has no such turret.
struct wsTurretFrame
{
    maMatrix4x4 local;
    float left;
    float right;
    float top;
    float bottom;
    float range;
};
bool wsTurrets_GetFrame(const aiEntity& entity, int32_t turret, wsTurretFrame* frame);
// Grows the box (min x, y, z, max x, y, z) to hold the turret's position and its reach in the
// world; false (box untouched) when the entity has no such turret.
bool wsTurrets_GetFieldOfFireBox(const aiEntity& entity, int32_t turret, float boxMin[3], float boxMax[3]);

// ---------------------------------------------------------------------------
// Initialisation

// What initialisation needs of the entity beside its type: the turret locators of its model
// (in the entity's frame, model scale applied), and its floor and ceiling.
struct aiTurretInitSource
{
    int32_t entityId;
    int32_t entityType; // aiEntityType
    const char* modelName;
    const maMatrix4x4* locators; // locatorCount transforms
    int32_t locatorCount;
    float modelScale;            // aircraft locators' translation scale
    float floorHeight;
    float ceilingHeight;
    int32_t targetListId;
};
// Fills the records (records[0 .. capacity)) from the model's load-out in the current archive.
// An unsupported entity type clears the records and leaves them disabled. Answers the number
// of records written.
int32_t aiTurrets_Initialise(aiTurret* records, int32_t capacity, const aiTurretInitSource& source);
// The same for an entity: its Turret component records and what the entity knows.
int32_t aiTurrets_Initialise(const aiEntity& entity);

// ---------------------------------------------------------------------------
// Helpers

float aiTurret_WrapAngle(float angle);
bool aiTurret_IsInArcs(const aiTurretProperties& properties, float pitch, float yaw);
bool aiTurret_IsBattleCannon(const aiTurretProperties& properties);
// Aim angles towards a target: t = intercept time (0 when negative), point = target + velocity
// x (t + timeOffset), taken into the turret's frame.
void aiTurret_ComputeAimAngles(float timeOffset, const maVector3D& muzzle, const maVector3D& shooterVelocity,
                               const maMatrix4x4& turretWorld, const maVector3D& targetPosition,
                               const maVector3D& targetVelocity, float projectileSpeed, float* pitch, float* yaw);
// One rotation step; answers whether both remaining differences are within half a step.
bool aiTurret_Rotate(float pitchStep, float yawStep, float desiredPitch, float desiredYaw,
                     const aiTurretProperties& properties, float* pitch, float* yaw);
// The clock gate that spreads the local player's attackers over the frames.
bool aiTurret_MayFireAtPlayer(const aiTurret& turret, int32_t fireTarget, int32_t localPlayer, float turretClock);
// Random sway of a computer gunner on target.
void aiTurret_Sweep(float dt, aiTurret& turret, bool targetIsPlayer, const aiTurretProperties& properties,
                    float remainingPitch, float remainingYaw, float pitchBefore, float yawBefore);
// The target query of a turret search: masks from the properties, the box given.
void aiTurret_BuildQuery(const aiTurretProperties& properties, int32_t entityId, const float boxMin[3],
                         const float boxMax[3], aiQuery* query);

// ---------------------------------------------------------------------------
// The update

// The main-thread requests of a turret update (message ids 0x111012 .. 0x111017).
class aiTurretPoster
{
public:
    virtual ~aiTurretPoster() {}
    virtual void KeepTarget(int32_t entity, int32_t turret, int32_t target) = 0;                      // 0x111012
    virtual void Search(const aiQuery& query, int32_t entity, int32_t turret) = 0;                    // 0x111013
    virtual void SearchList(const aiQuery& query, int32_t entity, int32_t turret, int32_t list) = 0;  // 0x111014
    virtual void KeepSharedTarget(int32_t entity, int32_t turret, int32_t target) = 0;                // 0x111015
    virtual void SearchShared(const aiQuery& query, int32_t entity, int32_t turret) = 0;              // 0x111016
    virtual void SearchSharedList(const aiQuery& query, int32_t entity, int32_t turret, int32_t list) = 0; // 0x111017
};
// Posts through the calling job's pipe to the query manager.
aiTurretPoster& aiTurretPoster_GetPipe();

// Everything an update reads beside its record and properties.
struct aiTurretFrameInput
{
    float dt;
    maMatrix4x4 entityWorld;
    maVector3D entityVelocity;
    uint32_t physicsFlags;
    bool drivenByPeer;       // a network aircraft driven from another machine
    int32_t localPlayer;     // constant 10
    float turretClock;       // constant 6
    bool networkGame;        // constant 21
    bool modifier41;         // constant 27
    bool modifier40;         // constant 28
    bool playerMansGuns;     // constant 29
    maVector3D gunnerPoint;  // constant 66
    maVector3D gunnerDirection;
};

void AI_TurretUpdate(aiTurret& turret, const aiTurretProperties& properties, const aiTurretFrameInput& input,
                     aiTurretPoster& poster);
void AI_TurretUpdateAircraft(aiTurret& turret, const aiTurretProperties& properties, const aiTurretFrameInput& input,
                             aiTurretPoster& poster);

// The turret job's routine: reads the constants and the owner's physics record, runs the
// variant of the turret's kind and posts through the job's pipe.
void aiTurret_JobRoutine(void* turretHead, void* ownerPhysics, const uint32_t* constants);
// Makes aiTurret_JobRoutine the turret job's routine.
void aiTurret_InstallJobRoutine();
// Binds the ground turrets' update (ComplexVehicle, Ship and TrainCarriage) to the entity
// update's per-entity callback table, for the entries that have no routine registered; the
// callback runs aiTurret_JobRoutine over the current dataflow constants. Idempotent.
void aiTurret_RegisterCallbacks();

// The turret clock (small constant 6): advanced once a frame, wrapped at 120 seconds.
float aiTurrets_AdvanceClock(float frameStep, float timeScale);
void aiTurrets_ResetClock();

// ---------------------------------------------------------------------------
// Operations of scripts and entities (main thread). Entities by placement id.

// Gives one turret (index >= 0, held) or every turret (index < 0, not held) the target, with
// engagement timer 0. By entity id.
void aiTurrets_ForceTarget(int32_t entity, int32_t turret, int32_t target);
void aiTurrets_FireAt(int32_t firer, int32_t target, int32_t turret);
void aiTurrets_FireAtEntityList(int32_t firer, int32_t list, int32_t extra);
void aiTurrets_Reset(int32_t firer);
void aiTurrets_SetAccuracy(int32_t firer, float value);
void aiTurrets_SetAccuracyVsPlayer(int32_t firer, float value);
// The entity with the placement id gets every turret (all) or the one with that index switched
// on or off, and the weapon system's turret groups are marked changed.
void aiTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all);
// Anti-aircraft guns by placement id: a live gun's turrets switch on or off (each toggles);
// a live gun whose turrets are on aims every turret at a live target, held by the script.
void aiTurrets_ToggleActive(int32_t gun);
void aiTurrets_TargetEntity(int32_t gun, int32_t target);
// Old name of the switch.
inline void wsTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all)
{
    aiTurrets_TurnOnOff(placementId, turret, on, all);
}
