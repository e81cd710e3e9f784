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
#include <vector>

#include "Job/JOB_Types.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Random.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityJobs.h"
#include "AI/Flight/AI_PhysicsRecord.h"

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

// aiAvoidanceData and its slots: AI_PhysicsRecord.h.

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
// Entity and turret jobs: the job updaters' words (AI_EntityJobs.h, AI_JobSets.h); the
// records are the complex aircraft's (sizes in AI_JobSets.h).
// Collision-model jobs: input 0 collision-model records, 1 the small constants, 2 the models'
//   skip bytes, 3 entity Physics array, 4 slot status bytes; scalars 24 model count,
//   26 physics stride, 27 slot count, 28 model stride; the frame time step is small constant 2.
// Avoidance jobs: input 0 AvoidanceData in, 1 the small constants, 2 Physics array, 3 the box
//   tree, 4 its leaf data (22 words each); output 12 AvoidanceData out; scalars 24 entity
//   count, 26 physics stride.
// Query jobs: AI_JobKernels.cpp, aiFindEntityJob_Setup.
// Swarm-actor jobs (aiSwarmWord_*): an entity's swarm type is its Physics record's property
//   index; its instance is the swarm instance table's entry for its id.
enum : uint32_t
{
    aiKernelWord_Input0 = 0,
    aiKernelWord_Output = 12,
    aiKernelWord_Count = 24,
    aiKernelWord_Scalar2 = 26,
    aiKernelWord_Scalar3 = 27,
    aiKernelWord_Scalar4 = 28,
};
constexpr int32_t aiEntityJob_MaxArrays = 4;

enum : uint32_t
{
    aiSwarmWord_Status = 0,       // slot bytes (bit 7 active; Turret/Spotlight counts in bits 0-6)
    aiSwarmWord_Constants = 1,
    aiSwarmWord_Physics = 2,      // Physics of the first slot
    aiSwarmWord_Records = 3,      // plane: Controls (may be null); turrets and ship: Turret records
    aiSwarmWord_Instances = 4,    // int32 swarm instance per entity id
    aiSwarmWord_Pool = 5,         // plane jobs: gfxSwarmPlanePool; ship jobs: gfxSwarmInstancePool
    aiSwarmWord_Remap = 6,        // first Turret record per slot (uint16)
    aiSwarmWord_Counts = 7,       // Turret count bytes per slot (ship jobs)
    aiSwarmWord_Spotlights = 8,   // ship jobs: Spotlight records (may be null)
    aiSwarmWord_SpotRemap = 9,
    aiSwarmWord_SpotCounts = 10,
    aiSwarmWord_ActorSlots = 11,  // int32 actor slot per entity id (beside the instance table)
    aiSwarmWord_PlaneIndex = 12,  // plane jobs: the table's aiSwarmPlaneIndex (may be null)
    aiSwarmWord_FirstSlot = 14,   // plane jobs: the table slot of the job's first entity
    aiSwarmWord_Count = 24,       // entities (plane, ship) or Turret records (turrets) of the job
    aiSwarmWord_InstanceTable = 25, // entries of the swarm instance table
    aiSwarmWord_PhysicsStride = 26,
    aiSwarmWord_RecordStride = 27,
    aiSwarmWord_SwarmType = 28,   // the actor slot of the job's pool
    aiSwarmWord_FirstInstance = 29,
    aiSwarmWord_BlockInstances = 30,
    aiSwarmWord_EntityType = 31,
    aiSwarmWord_FirstTurret = 32,
    aiSwarmWord_Slots = 33,       // slots the remap covers (turret jobs)
    aiSwarmWord_SpotStride = 34,
};

// The plane jobs' index of a frame for one aircraft table: its active slots whose entity has a
// swarm instance, as keys (actor slot << 48 | instance << 24 | table slot), ascending. A plane
// job given a usable one visits only the entries of its block of instances, in place of testing
// every slot of its part of the table against the block: the same entities, each instance's in
// slot order. Built before the jobs run, while nothing changes the slots.
struct aiSwarmPlaneIndex
{
    std::vector<uint64_t> keys;
    bool usable = false;
};
void aiSwarmPlaneIndex_Build(aiSwarmPlaneIndex& index, const uint8_t* status, const uint8_t* physics, uint32_t stride,
                             uint32_t capacity, const int32_t* instances, uint32_t instanceTableSize, const int32_t* slots);

// What moves a swarm plane's animated parts in one plane-job step.
struct aiSwarmPlaneSurfaceInputs
{
    float rollRate = 0.0f, pitchRate = 0.0f, yawRate = 0.0f;    // the physics record's rates
    float maxRollRate = 0.0f, maxPitchRate = 0.0f, maxYawRate = 0.0f; // the type's flight row
    float agility = 1.0f;     // the assisted-agility multiplier while assisted flight is on
    bool player = false;      // the local player with the default flight-controls setting
    float playerRoll = 0.0f;  // the player's roll input (first extra value of its Controls)
    float throttle = 0.0f;    // Controls throttle; below 0 opens the flaps
    bool cutscene = false;    // flaps close
};
// One step: ailerons (parts 0, 1), elevators (2, 3), rudders (4, 5) and flaps (6 to 11) move
// towards the rates over their maxima. A maximum of 0 counts as no deflection.
class gfxSwarmPlaneInstance;
void aiSwarmPlane_MoveSurfaces(gfxSwarmPlaneInstance& instance, const aiSwarmPlaneSurfaceInputs& inputs);

// ---------------------------------------------------------------------------
// Per-entity routines of the flight physics, AI behaviour and weapons, installed by those
// subsystems (and by tests); the defaults only count their calls.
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

// The job side of a collision model: its entity, and its update from the entity's physics.
typedef int32_t (*aiCollisionModelEntity)(const void* model);
typedef void (*aiCollisionModelUpdate)(void* model, const void* physics, float timeStep);

struct aiKernelRoutines
{
    aiKernelEntityRoutine entity[aiEntityJob_TurretUpdate]; // flight physics .. plan
    aiKernelTurretRoutine turret;
    aiAvoidancePairTest avoidancePair;
    aiCollisionModelEntity collisionModelEntity;
    aiCollisionModelUpdate collisionModelUpdate;
};
// The table in use (never null); null restores the defaults, which only count their calls.
const aiKernelRoutines& aiJobKernels_GetRoutines();
void aiJobKernels_SetRoutines(const aiKernelRoutines* routines);
// Installs one entity routine over the table in use (main thread, no jobs running); the table
// it makes lives as long as the process.
void aiJobKernels_InstallEntityRoutine(int32_t job, aiKernelEntityRoutine routine);
// Calls the default routines received, by routine (entity kinds 0-4, turret 5, avoidance pair 6,
// collision-model update 7).
uint64_t aiJobKernels_GetDefaultCalls(int32_t routine);
void aiJobKernels_ResetDefaultCalls();

// ---------------------------------------------------------------------------
// Entity generators: seed of an entity's Mersenne Twister for a frame ((id + 1) x frame; with
// objectives id x frame), for the jobs that seed one.
uint32_t aiJobKernels_EntitySeed(uint32_t entityId, uint32_t frame, bool objectives);
// The keys of the kernels' counter-based generators (utlRandom_SetCounterKey): an entity's draws
// in a frame depend on its id and the frame alone, never on the worker or the job split.
uint64_t aiJobKernels_EntityKey(uint32_t entityId, uint32_t frame, bool objectives);
// The n-th turret's (n = 0 has the entity's key).
uint64_t aiJobKernels_TurretKey(uint32_t entityId, uint32_t ordinal, uint32_t frame);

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
// Swarm kernels: only the instances of the job's type and instance range (plane and turret
// jobs) are written, so jobs of one list never share an instance.
void AI_UpdateSwarmActorPlaneJob(const JobKernelArgs* args);
void AI_UpdateSwarmActorTurretsJob(const JobKernelArgs* args);
void AI_UpdateSwarmActorShipJob(const JobKernelArgs* args);
// The query manager's stage-6 kernel: answers every filled slot of its slice of the query table
// over the occupancy tree (AI_QueryManager.h: aiFindEntityJob_Setup).
void AI_FindEntityJob(const JobKernelArgs* args);
// The small constant holding the in-game frame counter (seeds the query jobs' generators).
constexpr uint32_t aiJobKernels_FrameConstant = 44;
