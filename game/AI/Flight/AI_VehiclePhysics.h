#pragma once
// Physics of the surface entities: cars and tanks (with up to five turret orientations on a
// simple vehicle), trains on their track segments, ships, and the short end sequences of dying
// vehicles and ships. Each update is a per-entity callback over the entity's own records, run
// with the entity's local time step; the properties come from the mission's physics-properties
// archive by the record's m_propertiesIndex.

#include <cstddef>
#include <cstdint>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_RailFollower.h"

class aiEntity;
class aiVehiclePhysicsProperties;
class aiShipPhysicsProperties;
class aiTrainPhysicsProperties;
class aiTurretProperties;

// aiVehiclePhysics::m_dyingState.
constexpr int32_t aiVehicleDyingState_Alive = 0;
constexpr int32_t aiVehicleDyingState_BurningOut = 3;
constexpr int32_t aiVehicleDyingState_Done = 4;
// Seconds a vehicle burns out before it is done.
constexpr float aiVehicle_BurnOutTime = 0.55f;

// Physics record of ComplexVehicle, SimpleVehicle (its head) and DyingVehicle.
struct aiVehiclePhysics
{
    aiPhysics m_common;
    int32_t m_dyingState;      // 3 burning out, 4 done
    int32_t m_ids[3];          // -1 at reset
    uint8_t m_groundRequest;   // 1: lay the vehicle onto the ground (set at reset and when moved)
    uint8_t m_unused0[3];
    float m_groundHeight;      // refreshed by the entity manager's ground query
    maVector3D m_groundNormal;
    uint8_t m_clampToTerrain;
    uint8_t m_unused1[3];
    float m_maxSpeed;
    float m_dyingTimer;        // seconds
    uint8_t m_moving;          // moved in the previous step
    uint8_t m_unused2[3];
};
static_assert(sizeof(aiVehiclePhysics) == aiComponentSize_aiVehiclePhysics);
static_assert(offsetof(aiVehiclePhysics, m_groundHeight) == 72 && offsetof(aiVehiclePhysics, m_dyingTimer) == 96);

constexpr uint32_t aiSimpleVehicle_MaxTurrets = 5;

struct aiVehicleTurretSlot
{
    float yaw;
    float pitch;
    int32_t row;  // turret properties row (dataflow constant 58); -1 = no turret
};

struct aiSimpleVehiclePhysics
{
    aiVehiclePhysics m_vehicle;
    aiVehicleTurretSlot m_turrets[aiSimpleVehicle_MaxTurrets];
};
static_assert(sizeof(aiSimpleVehiclePhysics) == aiComponentSize_aiSimpleVehiclePhysics);

struct aiVehicleControls
{
    aiControls m_common;
    float steering;  // radians per second
    float throttle;  // -1 to 1
};
static_assert(sizeof(aiVehicleControls) == aiComponentSize_aiVehicleControls);

struct aiVehicleTurretInput
{
    float yaw;
    float pitch;
    float unused;
};

struct aiSimpleVehicleControls
{
    aiVehicleControls m_vehicle;
    aiVehicleTurretInput m_turrets[aiSimpleVehicle_MaxTurrets];
};
static_assert(sizeof(aiSimpleVehicleControls) == aiComponentSize_aiSimpleVehicleControls);

// aiShipPhysics::m_dyingState.
constexpr int32_t aiShipDyingState_Alive = 0;
constexpr int32_t aiShipDyingState_Sinking = 2;
constexpr int32_t aiShipDyingState_Coasting = 3;
constexpr int32_t aiShipDyingState_Done = 4;

// Physics record of Ship and DyingShip.
struct aiShipPhysics
{
    aiPhysics m_common;
    float m_sunkDepth;
    float m_maxSpeed;
    int32_t m_dyingState;
    uint8_t m_reserved[68];    // kept for the ship's logic and effects
    maVector3D m_sinkDirection;
};
static_assert(sizeof(aiShipPhysics) == aiComponentSize_aiShipPhysics);

// Physics record of TrainLocomotive and TrainCarriage: the rail follower.
using aiTrainCarriagePhysics = aiRailFollower;

// Ship end-sequence inputs the callbacks look up on the main side: the scaled collision radius
// of the ship's model and whether its swarm instance is gone or finished.
struct aiShipDyingContext
{
    float collisionRadius = 0.0f;
    bool instanceFinished = false;
};

// ---- Component constructors
// The head reset, then the values above; clamp-to-terrain and maximum speed from the properties
// when there are some (clamp 1, speed 0 without).
void aiVehiclePhysics_Reset(aiVehiclePhysics& record, const aiEntity& entity);
// The vehicle reset, then the turret slots from the entity's turret property rows (-1 past
// them); more than five warns once and uses the first five.
void aiSimpleVehiclePhysics_Reset(aiSimpleVehiclePhysics& record, const aiEntity& entity, const int32_t* turretRows,
                                  uint32_t turretCount);
void aiShipPhysics_Reset(aiShipPhysics& record, const aiEntity& entity);
void aiTrainCarriagePhysics_Reset(aiTrainCarriagePhysics& record, const aiEntity& entity);
// The turret slots from a list of turret property rows; warns with the name when there are more
// than five. Returns the slots used.
uint32_t aiSimpleVehiclePhysics_SetTurrets(aiSimpleVehiclePhysics& record, const char* name, const int32_t* rows,
                                           uint32_t count);

// The properties of the record's m_propertiesIndex in the running mission's archive; null
// without an archive or out of its range.
const aiVehiclePhysicsProperties* aiVehiclePhysics_GetProperties(const aiPhysics& head);
const aiShipPhysicsProperties* aiShipPhysics_GetProperties(const aiPhysics& head);
const aiTrainPhysicsProperties* aiTrainPhysics_GetProperties(const aiPhysics& head);

// ---- Steps with explicit properties and time step (what the callbacks run)
// Null properties: the record is left alone.
void aiVehiclePhysics_Step(aiVehiclePhysics& record, const aiVehicleControls& controls,
                           const aiVehiclePhysicsProperties* properties, float dt);
// The vehicle step, then each slot whose row lies inside the rows given (else no turret).
void aiSimpleVehiclePhysics_Step(aiSimpleVehiclePhysics& record, const aiSimpleVehicleControls& controls,
                                 const aiVehiclePhysicsProperties* properties, const aiTurretProperties* rows,
                                 uint32_t rowCount, float dt);
void aiVehiclePhysics_StepDying(aiVehiclePhysics& record, float dt);
void aiShipPhysics_Step(aiShipPhysics& record, const aiVehicleControls& controls,
                        const aiShipPhysicsProperties* properties, float dt);
void aiShipPhysics_StepDying(aiShipPhysics& record, const aiShipDyingContext& context, float dt);
void aiTrainCarriagePhysics_Step(aiTrainCarriagePhysics& record, const aiTrainPhysicsProperties* properties, float dt);

// ---- Per-entity callbacks (bound in the entity update's callback table)
void aiVehiclePhysics_Update(aiVehiclePhysics* record, const aiVehicleControls* controls);
void aiSimpleVehiclePhysics_Update(aiSimpleVehiclePhysics* record, const aiSimpleVehicleControls* controls);
void aiVehiclePhysics_UpdateDying(aiVehiclePhysics* record);
void aiTrainCarriagePhysics_Update(aiTrainCarriagePhysics* record);
void aiShipPhysics_Update(aiShipPhysics* record, const aiVehicleControls* controls);
void aiShipPhysics_UpdateDying(aiShipPhysics* record);

// Registers the six callbacks with the callback table, for the entries that have no routine
// registered; idempotent.
void aiVehiclePhysics_RegisterCallbacks();

// Where the dying-ship callback gets its context; by default (and with null) the ship entity's
// collision model and swarm instance (no ship entity: radius 0, instance finished).
typedef aiShipDyingContext (*aiShipDyingContextFunction)(uint32_t entityId);
void aiShipPhysics_SetDyingContextFunction(aiShipDyingContextFunction function);

// Shared by the surface models: the entity's local time step at its position; a turn about the
// local up axis; a move along the nose at a speed (which becomes m_speed).
float aiSurfacePhysics_LocalTimeStep(const aiPhysics& head);
void aiSurfacePhysics_TurnAboutUp(maQuaternion& orientation, float angle);
void aiSurfacePhysics_MoveAlongNose(aiPhysicsState& state, float speed, float dt);

// Distance a train stops short of the end of its track (metres).
constexpr float aiTrain_StopShortDistance = 15.0f;
// Height of a train car's position above the track (metres).
constexpr float aiTrain_RideHeight = 0.3f;
