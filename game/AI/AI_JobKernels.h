#pragma once
// The job kernels of the entity simulation: plain functions the job system runs on a worker
// over a contiguous run of one entity type's component records. A kernel touches only the
// arrays its block names, the dataflow constants and its thread's bindings; what it asks of a
// main-thread manager goes as a recorded call into the job's result pipe.
//
// Random numbers: every entity (turret, query slot) gets its own generator, seeded at its first
// draw from its id and the frame counter and current on the thread while its routine runs, so
// an entity draws the same numbers whichever job or worker runs it.

#include <cstdint>

#include "Job/JOB_Types.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Random.h"
#include "AI/AI_EntityComponents.h"

struct utlAlignedBoxTree;

// ---------------------------------------------------------------------------
// Job tables
enum aiEntityJobKind : int32_t
{
    aiEntityJob_FlightPhysics = 0,
    aiEntityJob_KnowledgeUpdate,
    aiEntityJob_PrioritiesUpdate,
    aiEntityJob_ObjectivesUpdate,
    aiEntityJob_PlanUpdate,
    aiEntityJob_TurretUpdate,
    aiEntityJob_Count,
};
extern const JobType aiEntityJobTable[aiEntityJob_Count];

enum aiSwarmActorJobKind : int32_t
{
    aiSwarmActorJob_Plane = 0,
    aiSwarmActorJob_Turrets,
    aiSwarmActorJob_Ship,
    aiSwarmActorJob_Count,
};
extern const JobType aiSwarmActorJobTable[aiSwarmActorJob_Count];
extern const JobType cnCollisionJobTable[1];   // "CN_UpdateCollisionModelsJob"
extern const JobType aiAvoidanceJobTable[1];   // "AI_AvoidanceJob"
extern const JobType aiQueryJobTable[1];       // "AI_FindEntityJob"

// ---------------------------------------------------------------------------
// Records the kernels read beyond the physics head (AI_PhysicsRecord.h).

// One avoidance slot: the nearest threat the pair test found (distance -1 for none).
struct aiAvoidanceSlot
{
    float distance;
    int32_t entityId;
    maVector3D direction;
    float time;
};
static_assert(sizeof(aiAvoidanceSlot) == 24);

constexpr int32_t aiAvoidance_SlotCount = 4;
constexpr uint16_t aiAvoidance_NoLeaf = 0xFFFF;

struct aiAvoidanceData
{
    maVector3D up;
    float groundHeight;
    float clearance;
    uint32_t terrainData[4];
    float collisionRadius;
    aiAvoidanceSlot slots[aiAvoidance_SlotCount];
    uint16_t leafIndex; // the entity's leaf in the avoidance box tree, aiAvoidance_NoLeaf for none
    uint16_t unused;
    uint8_t spare[68];
};
static_assert(sizeof(aiAvoidanceData) == aiComponentSize_aiAvoidanceData);

// The head of a Turret record.
struct aiTurretHead
{
    int32_t entityId; // owner, -1 for an unused record
    uint32_t stateWord; // bit 0 on, bit 1 firing
    float yaw;
    float pitch;
};

// Words of the avoidance tree's leaf data the visitor is built from.
constexpr uint32_t aiAvoidance_LeafWords = 22;

// ---------------------------------------------------------------------------
// Job blocks (words of the job's parameter area, JOB_Types.h).
//
// Entity jobs (flight physics, knowledge, priorities, objectives, plan):
//   input pointers: 0 status bytes of the first entity, 1 small-constant table, 2-5 the
//     component arrays in the routine's order (null when the type lacks one);
//   output pointer 12: the result pipe (first word receives the bytes written);
//   scalars: 24, 25 results buffer id, 26 result capacity in bytes, 27 entity count,
//     28-31 the strides of arrays 2-5.
// Turret jobs: input 2 Turret records, 3 the Turret remap (first instance per slot, 16-bit),
//   4 the owners' physics array, 5 the owners' status bytes (slot 0), 6 the owners' presence
//   counts (slot 0); scalars 27 turret count, 28 Turret stride, 29 physics kind (0 aircraft,
//   1 dying aircraft), 30 aircraft physics stride, 31 first turret index, 32 owner slot count.
// Collision-model jobs: input 0 job collision-model records, 1 their enable bytes, 2 entity
//   Physics array, 3 slot status bytes; scalars 27 model count, 28 physics stride, 29 slot count.
// Avoidance jobs: input 0 AvoidanceData in, 1 Physics array, 2 the box tree, 3 leaf data
//   (22 words each); output 12 AvoidanceData out; scalars 27 entity count, 28 physics stride.
enum : uint32_t
{
    aiJobWord_Status = 0,
    aiJobWord_Constants = 1,
    aiJobWord_Array0 = 2,
    aiJobWord_ResultPipe = 12,
    aiJobWord_ResultsId = 24,
    aiJobWord_ResultsId2 = 25,
    aiJobWord_ResultCapacity = 26,
    aiJobWord_Count = 27,
    aiJobWord_Stride0 = 28,
    // Turret jobs
    aiJobWord_TurretPhysicsKind = 29,
    aiJobWord_TurretPhysicsStride = 30,
    aiJobWord_TurretFirst = 31,
    aiJobWord_TurretSlotCount = 32,
};
constexpr int32_t aiEntityJob_MaxArrays = 4;

// ---------------------------------------------------------------------------
// Per-entity routines of the later subsystems (flight physics, AI behaviour, weapons). Until
// those are written the defaults are stand-ins that only count their calls; tests and later
// subsystems install their own.
struct aiKernelEntityCall
{
    void* records[aiEntityJob_MaxArrays]; // in the table's call order
    uint32_t entityId;
    const uint32_t* constants;            // the small-constant table
};
typedef void (*aiKernelEntityRoutine)(const aiKernelEntityCall& call);
typedef void (*aiKernelTurretRoutine)(aiTurretHead* turret, void* ownerPhysics, const uint32_t* constants);
// The avoidance pair test: the visitor's leaf data, the other leaf, the output record.
typedef void (*aiAvoidancePairTest)(const uint32_t* leafData, uint16_t otherLeaf, aiAvoidanceData* out);

struct aiKernelRoutines
{
    aiKernelEntityRoutine entity[aiEntityJob_TurretUpdate]; // flight physics .. plan
    aiKernelTurretRoutine turret;
    aiAvoidancePairTest avoidancePair;
};
// The table in use (never null); null restores the stand-ins.
const aiKernelRoutines& aiJobKernels_GetRoutines();
void aiJobKernels_SetRoutines(const aiKernelRoutines* routines);
// Calls the stand-ins received, by routine (entity kinds, then turret 5, then avoidance 6).
uint64_t aiJobKernels_GetStandInCalls(int32_t routine);
void aiJobKernels_ResetStandInCalls();

// ---------------------------------------------------------------------------
// Entity generators: seed of an entity's generator for a frame ((id + 1) x frame; the
// objectives kernel id x frame), and for its n-th turret (n = 0 gives the entity's seed).
uint32_t aiJobKernels_EntitySeed(uint32_t entityId, uint32_t frame, bool objectives);
uint32_t aiJobKernels_TurretSeed(uint32_t entityId, uint32_t ordinal, uint32_t frame);

// ---------------------------------------------------------------------------
// The kernels.
void AI_FlightPhysicsJob(const JobKernelArgs* args);
void AI_KnowledgeUpdateJob(const JobKernelArgs* args);
void AI_PrioritiesUpdateJob(const JobKernelArgs* args);
void AI_ObjectivesUpdateJob(const JobKernelArgs* args);
void AI_PlanUpdateJob(const JobKernelArgs* args);
void AI_TurretUpdateJob(const JobKernelArgs* args);
void CN_UpdateCollisionModelsJob(const JobKernelArgs* args);
void AI_AvoidanceJob(const JobKernelArgs* args);
void AI_UpdateSwarmActorPlaneJob(const JobKernelArgs* args);
void AI_UpdateSwarmActorTurretsJob(const JobKernelArgs* args);
void AI_UpdateSwarmActorShipJob(const JobKernelArgs* args);
// Until the query conditions come, every query of the block (scalar 27 queries, output 12 one
// entity id each) answers none (-1).
void AI_FindEntityJob(const JobKernelArgs* args);
