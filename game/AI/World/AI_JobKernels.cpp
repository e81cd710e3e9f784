/*
 * Runs the jobs of the AI update on the workers: a job unpacks its arrays and counts from its
 * words, walks its slots, skips the idle ones and passes the rest to a routine from a replaceable
 * table or to code here. The five entity kernels share one loop, steered by a small constant
 * descriptor, while the turret, collision, avoidance, query and swarm jobs have their own. Random
 * draws come from generators seeded by ids and the frame number, so they don't depend on which
 * worker runs the job. The swarm jobs carry poses and angles from the physics and turret records
 * into the drawn instances. Routines have to be installed before a job starts, because it looks
 * them up once, ahead of its loop.
 */
#include "AI/World/AI_JobKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "AI/World/AI_JobSets.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Squads/AI_QueryCondtions.h"
#include "Containers/UTL_AABBTree.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Maths/MA_Quaternion.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "Tracing/CR_Log.h"

namespace
{
// The routines in use until the game installs its own (and whenever a table is taken back): each
// counts its calls and does nothing else, so a kernel run without the game's routines is seen.
constexpr int32_t kDefaultRoutineCount = 8;
// Counters 0 to 4 belong to the entity routines, 5 to the turret routine, 6 to the avoidance pair
// test and 7 to the collision update. Several workers may add at the same time, so they are
// atomic; relaxed order is enough because no other data depends on them.
std::atomic<uint64_t> s_defaultCalls[kDefaultRoutineCount];

// The call doesn't say which kernel made it, so the counter's number is a template argument and
// each table entry gets its own function.
template <int32_t Routine> void CountEntity(const aiKernelEntityCall&)
{
    s_defaultCalls[Routine].fetch_add(1, std::memory_order_relaxed);
}
void CountTurret(aiTurretHead*, void*, const uint32_t*)
{
    s_defaultCalls[5].fetch_add(1, std::memory_order_relaxed);
}
void CountAvoidancePair(const uint32_t*, uint16_t, aiAvoidanceData*)
{
    s_defaultCalls[6].fetch_add(1, std::memory_order_relaxed);
}
// CN_UpdateCollisionModelsJob takes a negative id as a model without an entity. With the default
// table it therefore stops before the update routine, and counter 7 stays untouched by that job.
int32_t NoCollisionEntity(const void*)
{
    return -1;
}
void CountCollisionUpdate(void*, const void*, float)
{
    s_defaultCalls[7].fetch_add(1, std::memory_order_relaxed);
}

// RunEntityKernel picks from the first group by kernel number, so the order of the five entries
// has to follow the entity job numbers.
const aiKernelRoutines k_defaults = {
    {CountEntity<0>, CountEntity<1>, CountEntity<2>, CountEntity<3>, CountEntity<4>},
    CountTurret,
    CountAvoidancePair,
    NoCollisionEntity,
    CountCollisionUpdate,
};
// Holds a valid table at all times: it starts at the defaults, and aiJobKernels_SetRoutines
// replaces null with them. Readers can therefore dereference it unchecked.
std::atomic<const aiKernelRoutines*> s_routines{&k_defaults};

// The result may be null; FrameCounter and TimeStep accept that and give 0.
const uint32_t* Constants(const JobKernelArgs* args)
{
    return static_cast<const uint32_t*>(args->GetPointer(aiJobWord_Constants));
}

// Word 44 is aiUpdateConstant_FrameNumber. With frame 0 the keys still differ between entities,
// but the draws no longer change from frame to frame.
uint32_t FrameCounter(const uint32_t* constants)
{
    return constants != nullptr ? constants[44] : 0u;
}

// The constants are stored as 32-bit words, and word 2 holds the bits of a float. Copying the
// bytes reads it without breaking the aliasing rules and without converting the integer value.
float TimeStep(const uint32_t* constants)
{
    float t = 0.0f;
    if (constants != nullptr)
        std::memcpy(&t, &constants[2], sizeof(t));
    return t;
}

// Steps 1, 2 and 5 of the kernel frame: the job's result pipe ({word 13, word 25}) is bound
// to the kernel's targets and the group's results buffer (word 2) is current while it runs;
// unbinding stores the bytes written in the pipe's first word and restores the thread's record.
class KernelResults
{
public:
    // With no targets the scope gets a null buffer and Bind is skipped, so a kernel without
    // results needs neither the results word nor the pipe words. The binding ends with this
    // object, which must therefore outlive the last routine call of the job.
    KernelResults(const JobKernelArgs* args, uint32_t targets)
        : m_scope(targets != 0 ? static_cast<ivResultsBuffer*>(args->GetPointer(aiJobWord_Results)) : nullptr)
    {
        if (targets != 0)
            m_scope.Bind(targets, {static_cast<uint8_t*>(args->GetPointer(aiJobWord_Pipe)),
                                   args->GetWord(aiJobWord_PipeCapacity)});
    }

private:
    ivInvokeScope m_scope;
};

constexpr uint32_t kBindEntityManager = ivInvokeTargetBit(ivInvokeTarget_EntityManager);
constexpr uint32_t kBindTokenSystem = ivInvokeTargetBit(ivInvokeTarget_TokenSystem);
constexpr uint32_t kBindEventManager = ivInvokeTargetBit(ivInvokeTarget_EventManager);
constexpr uint32_t kBindQueryManager = ivInvokeTargetBit(ivInvokeTarget_QueryManager);
constexpr uint32_t kBindEntityModify = ivInvokeTargetBit(ivInvokeTarget_EntityModify);
// Shared by the three logic kernels; the objectives kernel adds the event manager to it.
constexpr uint32_t kBindLogic = kBindEntityManager | kBindTokenSystem | kBindQueryManager | kBindEntityModify;

// Everything in which the five entity kernels differ. A new kernel of this shape needs a
// descriptor and an entry point, but no loop of its own.
struct EntityKernel
{
    int32_t routine;
    // words[a] and strides[a] describe the same array, so both lists must keep one order. That
    // order is also the one in which the routine finds its pointers in call.records.
    uint32_t words[aiEntityJob_MaxArrays];   // the records' job words, in call order
    uint32_t strides[aiEntityJob_MaxArrays];
    // An index into the two lists above, not a job word: 0 where Physics comes first, 2 for the
    // logic kernels, which have it third.
    int32_t physicsRecord;                   // which record holds the physics head (the entity id)
    uint32_t targets;                        // bound managers; 0: no result pipe
    // When false, the routine runs with whatever generator the thread already has as its current
    // one.
    bool random;
    // Sets the extra bit in the entity key, which gives the objectives draws a sequence apart from
    // others of the same entity and frame.
    bool objectivesSeed;
};

// Physics is record 0 and comes from job word 7; the avoidance and control records come from the
// lower words 5 and 6. The word numbers follow the job's layout, the positions follow the
// routine's.
constexpr EntityKernel k_flightPhysics = {aiEntityJob_FlightPhysics,
                                          {7, 8, 5, 6},
                                          {aiJobRecord_Physics, aiJobRecord_NetworkPhysics, aiJobRecord_Avoidance,
                                           aiJobRecord_Controls},
                                          0, kBindEntityManager, false, false};
// The target mask is 0, so no result pipe is bound while this kernel runs.
constexpr EntityKernel k_knowledge = {aiEntityJob_KnowledgeUpdate,
                                      {4, 3, 5, 6},
                                      {aiJobRecord_Physics, aiJobRecord_Avoidance, aiJobRecord_Messages,
                                       aiJobRecord_Knowledge},
                                      0, 0, false, false};
// The logic kernels see the same four records in the same order; only the job words they come from
// differ.
constexpr uint32_t k_logicStrides[aiEntityJob_MaxArrays] = {aiJobRecord_Logic, aiJobRecord_Knowledge,
                                                            aiJobRecord_Physics, aiJobRecord_Controls};
// Index 2 of the words is 5, so the entity id is read from the array in job word 5.
constexpr EntityKernel k_priorities = {aiEntityJob_PrioritiesUpdate, {7, 6, 5, 8},
                                       {k_logicStrides[0], k_logicStrides[1], k_logicStrides[2], k_logicStrides[3]},
                                       2, kBindLogic, false, false};
// The one entity kernel that runs under a keyed generator, and the one that may also post to the
// event manager.
constexpr EntityKernel k_objectives = {aiEntityJob_ObjectivesUpdate, {9, 8, 7, 10},
                                       {k_logicStrides[0], k_logicStrides[1], k_logicStrides[2], k_logicStrides[3]},
                                       2, kBindLogic | kBindEventManager, true, true};
constexpr EntityKernel k_plan = {aiEntityJob_PlanUpdate, {8, 7, 6, 9},
                                 {k_logicStrides[0], k_logicStrides[1], k_logicStrides[2], k_logicStrides[3]},
                                 2, kBindLogic, false, false};

// The kernel frame of the five entity kernels.
void RunEntityKernel(const JobKernelArgs* args, const EntityKernel& kernel)
{
    const uint8_t* status = static_cast<const uint8_t*>(args->GetPointer(aiJobWord_Presence));
    const uint32_t* constants = Constants(args);
    const uint32_t count = args->GetWord(aiJobWord_ItemCount);
    uint8_t* arrays[aiEntityJob_MaxArrays];
    for (int32_t a = 0; a < aiEntityJob_MaxArrays; ++a)
        arrays[a] = static_cast<uint8_t*>(args->GetPointer(kernel.words[a]));
    // Without the presence bytes no slot can be judged active, and without the physics array there
    // is no entity id. The other arrays may be missing; the routine then gets null for that
    // record.
    if (status == nullptr || arrays[kernel.physicsRecord] == nullptr)
        return;

    // Created after the early return, so a job with nothing to work on binds nothing, and before
    // the loop, so that all calls write to the same pipe.
    KernelResults results(args, kernel.targets);
    // The function pointer is copied once, so the whole job runs one routine even if another is
    // installed meanwhile.
    const aiKernelEntityRoutine routine = aiJobKernels_GetRoutines().entity[kernel.routine];
    const uint32_t frame = FrameCounter(constants);
    utlRandom generator; // each entity's own, keyed by its id and the frame
    // One call object serves the whole loop: the constants stay, while the record pointers and the
    // id are replaced for each active slot.
    aiKernelEntityCall call;
    call.constants = constants;
    for (uint32_t i = 0; i < count; ++i)
    {
        if ((status[i] & aiComponentActiveBit) != 0)
        {
            // Slot i of each array belongs to the same entity. With a stride of 64, slot 3 starts
            // 192 bytes into its array; the product is taken in size_t so that it can't wrap at 32
            // bits.
            for (int32_t a = 0; a < aiEntityJob_MaxArrays; ++a)
                call.records[a] = arrays[a] != nullptr ? arrays[a] + size_t(i) * kernel.strides[a] : nullptr;
            // The entity id is the first four bytes of a physics record.
            std::memcpy(&call.entityId, call.records[kernel.physicsRecord], sizeof(uint32_t));
            if (kernel.random)
            {
                // Setting the key anew for each entity makes its draws independent of the entities
                // before it and of how the slots were split into jobs.
                utlRandom_SetCounterKey(&generator, aiJobKernels_EntityKey(call.entityId, frame, kernel.objectivesSeed));
                utlRandom* previous = utlRandom_SetCurrent(&generator);
                routine(call);
                // The generator lives on this function's stack, so the thread must not keep
                // pointing at it after the call.
                utlRandom_SetCurrent(previous);
            }
            else
                routine(call);
        }
    }
}

// Index of the slot owning turret t, searching on from the previous owner; -1 for none.
int32_t FindTurretOwner(const uint16_t* remap, const uint8_t* presence, int32_t slots, uint32_t t, int32_t previous)
{
    // Slot s owns the run of n turrets that starts at remap[s]: with remap 10 and a count of 3 it
    // owns turrets 10, 11 and 12. A slot with count 0 owns none, whatever its remap value.
    auto owns = [&](int32_t s) {
        const uint32_t n = presence[s] & aiComponentCountMask;
        return n != 0 && remap[s] <= t && t < uint32_t(remap[s]) + n;
    };
    // Callers pass turrets in rising order, so the next owner is normally the previous slot or one
    // shortly after it. The search includes the previous slot itself because it may own several
    // turrets in a row.
    for (int32_t s = previous < 0 ? 0 : previous; s < slots; ++s)
        if (owns(s))
            return s;
    // Covers the slots the first loop passed over, so a wrong starting point costs time but can't
    // hide an owner.
    for (int32_t s = 0; s < previous && s < slots; ++s)
        if (owns(s))
            return s;
    return -1;
}
} // namespace

const JobType aiEntityJobTable[aiEntityJob_Count] = {
    {AI_FlightPhysicsJob, "AI_FlightPhysicsJob"},       {AI_KnowledgeUpdateJob, "AI_KnowledgeUpdateJob"},
    {AI_PrioritiesUpdateJob, "AI_PrioritiesUpdateJob"}, {AI_ObjectivesUpdateJob, "AI_ObjectivesUpdateJob"},
    {AI_PlanUpdateJob, "AI_PlanUpdateJob"},             {AI_TurretUpdateJob, "AI_TurretUpdateJob"},
};
const JobType aiSwarmActorJobTable[aiSwarmActorJob_Count] = {
    {AI_UpdateSwarmActorPlaneJob, "AI_UpdateSwarmActorPlaneJob"},
    {AI_UpdateSwarmActorTurretsJob, "AI_UpdateSwarmActorTurretsJob"},
    {AI_UpdateSwarmActorShipJob, "AI_UpdateSwarmActorShipJob"},
};
const JobType cnCollisionJobTable[1] = {{CN_UpdateCollisionModelsJob, "CN_UpdateCollisionModelsJob"}};
const JobType aiAvoidanceJobTable[1] = {{AI_AvoidanceJob, "AI_AvoidanceJob"}};
const JobType aiQueryJobTable[1] = {{AI_FindEntityJob, "AI_FindEntityJob"}};

// The acquire load pairs with the release store in aiJobKernels_SetRoutines: a thread that sees a
// new pointer also sees the table as it was filled before that store.
const aiKernelRoutines& aiJobKernels_GetRoutines()
{
    return *s_routines.load(std::memory_order_acquire);
}

// Only the pointer is kept, so the caller's table has to stay alive as long as it is installed or
// a job still uses it. Null brings back the counting defaults.
void aiJobKernels_SetRoutines(const aiKernelRoutines* routines)
{
    s_routines.store(routines != nullptr ? routines : &k_defaults, std::memory_order_release);
}

// Replaces one entity routine and keeps the rest of the current table, so successive installs add
// up. Numbers below 0 or from the turret job on are ignored: the turret routine has another
// signature and its own field.
void aiJobKernels_InstallEntityRoutine(int32_t job, aiKernelEntityRoutine routine)
{
    if (job < 0 || job >= aiEntityJob_TurretUpdate)
        return;
    // Static because the table must outlive this call; its address is what gets installed.
    static aiKernelRoutines installed;
    installed = aiJobKernels_GetRoutines();
    installed.entity[job] = routine;
    aiJobKernels_SetRoutines(&installed);
}

// An index outside 0 to 7 gives 0 instead of reading past the counters.
uint64_t aiJobKernels_GetDefaultCalls(int32_t routine)
{
    return routine >= 0 && routine < kDefaultRoutineCount ? s_defaultCalls[routine].load() : 0;
}

void aiJobKernels_ResetDefaultCalls()
{
    for (std::atomic<uint64_t>& calls : s_defaultCalls)
        calls.store(0);
}

// The product wraps modulo 2^32. Entity 7 in frame 100 gives 700 for the objectives and 800
// otherwise; in frame 0 the seed is 0 for every entity.
uint32_t aiJobKernels_EntitySeed(uint32_t entityId, uint32_t frame, bool objectives)
{
    return (objectives ? entityId : entityId + 1) * frame;
}

// The frame fills bits 0 to 31, the objectives flag is bit 32 and the entity id starts at bit 33,
// so the parts don't overlap. Entity 5, frame 100, with objectives gives 5 x 2^33 + 2^32 + 100 =
// 47244640356. The shift drops the id's top bit, so keys are distinct for ids below 2^31.
uint64_t aiJobKernels_EntityKey(uint32_t entityId, uint32_t frame, bool objectives)
{
    return uint64_t(entityId) << 33 | uint64_t(objectives ? 1 : 0) << 32 | frame;
}

// The ordinal is the turret's place within its owner's run, not its index in the whole table, so a
// turret keeps its draws when the runs are packed differently. The sum wraps modulo 2^64.
uint64_t aiJobKernels_TurretKey(uint32_t entityId, uint32_t ordinal, uint32_t frame)
{
    // A golden-ratio step keeps an entity's turrets apart; its first turret has the entity's key.
    return aiJobKernels_EntityKey(entityId, frame, false) + uint64_t(ordinal) * 0x9E3779B97F4A7C15ull;
}

// Records: Physics, NetworkPhysics, AvoidanceData, Controls.
void AI_FlightPhysicsJob(const JobKernelArgs* args)
{
    RunEntityKernel(args, k_flightPhysics);
}

// Records: Physics, AvoidanceData, Messages, Knowledge. No results.
void AI_KnowledgeUpdateJob(const JobKernelArgs* args)
{
    RunEntityKernel(args, k_knowledge);
}

// Records of the three logic kernels: Logic, Knowledge, Physics, Controls.
void AI_PrioritiesUpdateJob(const JobKernelArgs* args)
{
    RunEntityKernel(args, k_priorities);
}

void AI_ObjectivesUpdateJob(const JobKernelArgs* args)
{
    RunEntityKernel(args, k_objectives);
}

void AI_PlanUpdateJob(const JobKernelArgs* args)
{
    RunEntityKernel(args, k_plan);
}

// Works on a slice of the turret table. The turret array begins at the slice, but remap, presence
// and physics are indexed by owner slot over all slots, so each turret's owner must be found
// before its physics can be read.
void AI_TurretUpdateJob(const JobKernelArgs* args)
{
    uint8_t* turrets = static_cast<uint8_t*>(args->GetPointer(3));
    const uint16_t* remap = static_cast<const uint16_t*>(args->GetPointer(4));
    const uint8_t* presence = static_cast<const uint8_t*>(args->GetPointer(5));
    uint8_t* physics = static_cast<uint8_t*>(args->GetPointer(6));
    const uint32_t* constants = Constants(args);
    const uint32_t count = args->GetWord(26);
    const int32_t slots = args->GetInt(27);
    const uint32_t first = args->GetWord(28);
    const int32_t physicsKind = args->GetInt(29);
    const uint32_t stride = aiJobRecord_Turret;
    // Kind 1 has a record size of its own. Other kinds get the ordinary size here, and of those
    // the loop lets only kind 0 through.
    const uint32_t physicsStride = physicsKind == 1 ? aiComponentSize_aiFlightPhysicsDying : aiJobRecord_Physics;
    if (turrets == nullptr || remap == nullptr || presence == nullptr)
        return;

    // Turret routines can issue queries, so the query manager is the only target bound.
    KernelResults results(args, kBindQueryManager);
    const aiKernelTurretRoutine routine = aiJobKernels_GetRoutines().turret;
    const uint32_t frame = FrameCounter(constants);
    utlRandom generator;
    int32_t owner = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        aiTurretHead* turret = reinterpret_cast<aiTurretHead*>(turrets + size_t(i) * stride);
        // An id of -1 marks an unused entry. The loop index still advances, because a turret's
        // number follows from its position.
        if (turret->entityId == -1)
            continue;
        // remap counts turrets over the whole table, so the slice's start is added: with first 64,
        // entry 3 is turret 67.
        const uint32_t t = first + i;
        const int32_t found = FindTurretOwner(remap, presence, slots, t, owner);
        if (found < 0)
            continue;
        // Updated only after a successful search, so a turret without an owner doesn't spoil the
        // starting point for the next one.
        owner = found;
        const uint8_t ownerPresence = presence[owner];
        if ((ownerPresence & aiComponentActiveBit) == 0 || (ownerPresence & aiComponentCountMask) == 0)
            continue;
        // Tested only once the turret has an active owner, so unused entries and idle owners log
        // nothing. The job goes on with the next turret.
        if (physicsKind != 0 && physicsKind != 1)
        {
            crLog_Error("Unsupported physics type %d in AI_TurretUpdateJob\n", physicsKind);
            crLog_Error("WTF?  No physics for turret with aiEntityID %d, of physics type %d\n", turret->entityId,
                        physicsKind);
            continue;
        }
        if (physics == nullptr)
        {
            crLog_Error("WTF?  No physics for turret with aiEntityID %d, of physics type %d\n", turret->entityId,
                        physicsKind);
            continue;
        }
        // t - remap[owner] is the ordinal: turret 12 of an owner whose run starts at 10 has
        // ordinal 2. The subtraction can't go below 0, since FindTurretOwner only accepts remap[s]
        // <= t.
        utlRandom_SetCounterKey(&generator, aiJobKernels_TurretKey(uint32_t(turret->entityId), t - remap[owner], frame));
        utlRandom* previous = utlRandom_SetCurrent(&generator);
        routine(turret, physics + size_t(owner) * physicsStride, constants);
        utlRandom_SetCurrent(previous);
    }
}

// Matches models to physics records by entity id, because the two arrays are not in the same
// order. A model whose entity has no active record here is left as it is.
void CN_UpdateCollisionModelsJob(const JobKernelArgs* args)
{
    uint8_t* models = static_cast<uint8_t*>(args->GetPointer(0));
    const uint8_t* skip = static_cast<const uint8_t*>(args->GetPointer(2));
    const uint8_t* physics = static_cast<const uint8_t*>(args->GetPointer(3));
    const uint8_t* status = static_cast<const uint8_t*>(args->GetPointer(4));
    const uint32_t count = args->GetWord(aiKernelWord_Count);
    const uint32_t physicsStride = args->GetWord(aiKernelWord_Scalar2);
    const uint32_t slots = args->GetWord(aiKernelWord_Scalar3);
    const uint32_t modelStride = args->GetWord(aiKernelWord_Scalar4);
    if (models == nullptr || physics == nullptr || status == nullptr)
        return;
    const aiKernelRoutines& routines = aiJobKernels_GetRoutines();
    const float timeStep = TimeStep(Constants(args));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The skip array is optional: null means no model is left out, and a nonzero byte leaves
        // out the model at that index.
        if (skip != nullptr && skip[i] != 0)
            continue;
        void* model = models + size_t(i) * modelStride;
        const int32_t entityId = routines.collisionModelEntity(model);
        if (entityId < 0)
            continue;
        // A linear search, so the work grows with models times slots. Inactive slots are passed
        // over first, which keeps a stale record with the same id from matching.
        for (uint32_t s = 0; s < slots; ++s)
        {
            if ((status[s] & aiComponentActiveBit) == 0)
                continue;
            const void* record = physics + size_t(s) * physicsStride;
            // entityId is known not to be negative here, so the cast to unsigned keeps its value.
            if (static_cast<const aiPhysics*>(record)->m_entityId == uint32_t(entityId))
            {
                routines.collisionModelUpdate(model, record, timeStep);
                break;
            }
        }
    }
}

// Copies each avoidance record from input to output, then lets the pair test add to the copy for
// every other box that the entity's path may touch. The input stays unchanged.
void AI_AvoidanceJob(const JobKernelArgs* args)
{
    const uint8_t* in = static_cast<const uint8_t*>(args->GetPointer(0));
    const uint8_t* physics = static_cast<const uint8_t*>(args->GetPointer(2));
    utlAlignedBoxTree* tree = static_cast<utlAlignedBoxTree*>(args->GetPointer(3));
    const uint32_t* leafData = static_cast<const uint32_t*>(args->GetPointer(4));
    uint8_t* out = static_cast<uint8_t*>(args->GetPointer(aiKernelWord_Output));
    const uint32_t count = args->GetWord(aiKernelWord_Count);
    const uint32_t physicsStride = args->GetWord(aiKernelWord_Scalar2);
    if (in == nullptr || out == nullptr || physics == nullptr)
        return;
    const aiAvoidancePairTest pairTest = aiJobKernels_GetRoutines().avoidancePair;
    for (uint32_t i = 0; i < count; ++i)
    {
        aiAvoidanceData* record = reinterpret_cast<aiAvoidanceData*>(out) + i;
        // The copy comes before all the tests below, so entities that are skipped still have a
        // complete output record.
        std::memcpy(record, reinterpret_cast<const aiAvoidanceData*>(in) + i, sizeof(aiAvoidanceData));
        const aiPhysics* head = reinterpret_cast<const aiPhysics*>(physics + size_t(i) * physicsStride);
        if ((head->m_physicsFlags & 0x4u) != 0 || record->leafIndex == aiAvoidance_NoLeaf || tree == nullptr ||
            leafData == nullptr || record->leafIndex >= tree->nodeCount)
            continue;
        // The check above keeps the leaf below nodeCount, which both the node array and the leaf
        // data lookup rely on.
        const uint16_t leaf = record->leafIndex;
        const uint32_t* visitorData = leafData + size_t(leaf) * aiAvoidance_LeafWords;
        // Two seconds of flight along the nose.
        maVector3D forward;
        maQuaternion_GetZAxis(&forward, head->m_trajectory.m_orientation);
        const float reach = 2.0f * head->m_trajectory.m_speed;
        const float* box = tree->nodes[leaf].box;
        const float move[3] = {forward.x * reach, forward.y * reach, forward.z * reach};
        float sweep[6];
        // Elements 0 to 2 of a box are the minima and 3 to 5 the maxima. Each axis is stretched
        // only on the side of the movement, so the sweep covers both the start and the end. A box
        // from 10 to 20 becomes 10 to 220 for a move of 200, and -190 to 20 for a move of -200.
        for (int32_t k = 0; k < 3; ++k)
        {
            sweep[k] = box[k] + (move[k] < 0.0f ? move[k] : 0.0f);
            sweep[k + 3] = box[k + 3] + (move[k] > 0.0f ? move[k] : 0.0f);
        }
        // The sweep contains the entity's own box, so its own leaf has to be left out or it would
        // be tested against itself.
        utlAlignedBoxTree_VisitBox(tree, sweep, [&](uint16_t node) {
            if (node != leaf)
                pairTest(visitorData, node, record);
            return true;
        });
    }
}

// Query jobs: input 0 the slice's queries, 1 their querier node ids, 2 the occupancy tree,
// 3 the small constants; output 12 the found ids; scalar 24 the slice length.
void aiFindEntityJob_Setup(Job* job, const aiFindEntityJobData& data)
{
    // These words must match the ones AI_FindEntityJob reads back. Only pointers are stored, so
    // the arrays have to live until the job has run.
    job->SetPointer(aiKernelWord_Input0 + 0, data.queries);
    job->SetPointer(aiKernelWord_Input0 + 1, data.querierNodes);
    job->SetPointer(aiKernelWord_Input0 + 2, data.tree);
    job->SetPointer(aiKernelWord_Input0 + 3, data.constants);
    job->SetPointer(aiKernelWord_Output, data.foundIds);
    job->SetWord(aiKernelWord_Count, data.count);
}

// Takes plain data rather than job words, so the queries can also be run without a job.
void aiFindEntityJob_Run(const aiFindEntityJobData& data)
{
    if (data.foundIds == nullptr)
        return;
    // Filled before the inputs are checked: missing input, an invalid querier node or a skipped
    // query then all read as nothing found, not as old ids.
    for (uint32_t i = 0; i < data.count; ++i)
        data.foundIds[i] = -1;
    // The count is tested first because the seed below reads querierNodes[0].
    if (data.count == 0 || data.queries == nullptr || data.querierNodes == nullptr || data.tree == nullptr)
        return;
    // The job's own generator: the same draws whichever worker runs it. Seeded at its first draw:
    // only the random-choice queries draw.
    const uint32_t frame = data.constants != nullptr ? data.constants[aiJobKernels_FrameConstant] : 0;
    utlRandom random;
    // The seed uses the slice's first querier: node 4 in frame 100 gives 500. One generator serves
    // the whole slice, so a random query's draw also depends on the random queries before it.
    utlRandom_SeedOnFirstDraw(&random, (uint32_t(data.querierNodes[0]) + 1u) * frame);
    const utlAlignedBoxTree* tree = data.tree;
    for (uint32_t i = 0; i < data.count; ++i)
    {
        const uint16_t node = data.querierNodes[i];
        // Such a query keeps its -1; reading on would go past the tree's user data.
        if (node == utlAlignedBoxTree_None || node >= tree->nodeCount)
            continue;
        // User data is a byte array with a fixed size per node: at 32 bytes each, node 3 starts at
        // byte 96.
        const auto* querier =
            reinterpret_cast<const aiEntityOccupancyData*>(tree->userData + size_t(node) * tree->userDataSize);
        data.foundIds[i] = aiQuery_Evaluate(data.queries[i], tree, *querier, &random, false);
    }
}

// The braces fill aiFindEntityJobData by position, so the order here follows its members and not
// the word numbers. Moving a member means changing this list too.
void AI_FindEntityJob(const JobKernelArgs* args)
{
    aiFindEntityJob_Run({static_cast<const aiQuery*>(args->GetPointer(aiKernelWord_Input0 + 0)),
                         static_cast<const uint16_t*>(args->GetPointer(aiKernelWord_Input0 + 1)),
                         static_cast<int32_t*>(args->GetPointer(aiKernelWord_Output)),
                         args->GetWord(aiKernelWord_Count),
                         static_cast<const utlAlignedBoxTree*>(args->GetPointer(aiKernelWord_Input0 + 2)),
                         static_cast<const uint32_t*>(args->GetPointer(aiKernelWord_Input0 + 3))});
}

namespace
{
// The instance index of the entity whose Physics record this is, when its instance lies in the
// pool of the job's actor slot; -1 otherwise.
int32_t SwarmInstanceOf(const JobKernelArgs* args, const uint8_t* physicsRecord)
{
    // The id is compared with the table size before it indexes slots; the order of the conditions
    // matters. An entity shown by another actor slot gives -1, as does one outside the table.
    const aiPhysics* physics = reinterpret_cast<const aiPhysics*>(physicsRecord);
    const int32_t* instances = static_cast<const int32_t*>(args->GetPointer(aiSwarmWord_Instances));
    const int32_t* slots = static_cast<const int32_t*>(args->GetPointer(aiSwarmWord_ActorSlots));
    if (instances == nullptr || slots == nullptr || physics->m_entityId >= args->GetWord(aiSwarmWord_InstanceTable) ||
        slots[physics->m_entityId] != args->GetInt(aiSwarmWord_SwarmType))
        return -1;
    return instances[physics->m_entityId];
}

// A half-open range: first 256 with 128 instances covers 256 to 383. Jobs on different blocks
// therefore write to different instances, and the -1 of SwarmInstanceOf falls outside any block
// starting at 0 or above.
bool InBlock(const JobKernelArgs* args, int32_t instance)
{
    const int32_t first = args->GetInt(aiSwarmWord_FirstInstance);
    return instance >= first && instance < first + args->GetInt(aiSwarmWord_BlockInstances);
}

// Records beyond the instance's capacity are dropped, and angle entries beyond the count keep
// their former values.
void CopyAngles(float (*angles)[2], int32_t capacity, const uint8_t* records, uint32_t stride, uint32_t first,
                uint32_t count)
{
    for (uint32_t k = 0; k < count && k < uint32_t(capacity); ++k)
    {
        const aiTurretHead* head = reinterpret_cast<const aiTurretHead*>(records + size_t(first + k) * stride);
        angles[k][0] = head->yaw;
        angles[k][1] = head->pitch;
    }
}
} // namespace

// Gathers the active planes as sorted 64-bit keys, so that AI_UpdateSwarmActorPlaneJob can find
// its block by binary search instead of scanning every slot. It describes the tables as they are
// now and has to be built again when they change.
void aiSwarmPlaneIndex_Build(aiSwarmPlaneIndex& index, const uint8_t* status, const uint8_t* physics, uint32_t stride,
                             uint32_t capacity, const int32_t* instances, uint32_t instanceTableSize, const int32_t* slots)
{
    index.keys.clear();
    // Cleared first, so that every early return leaves an index the plane job ignores in favour of
    // its full scan.
    index.usable = false;
    // A key has 16 bits for the actor slot and 24 each for the instance and the table slot. A
    // capacity of 2^24 or more is refused because the table slot might not fit.
    constexpr uint32_t kField = 1u << 24;
    if (status == nullptr || physics == nullptr || instances == nullptr || slots == nullptr || capacity >= kField)
        return;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        if ((status[i] & aiComponentActiveBit) == 0)
            continue;
        const uint32_t entity = reinterpret_cast<const aiPhysics*>(physics + size_t(i) * stride)->m_entityId;
        if (entity >= instanceTableSize)
            continue;
        const int32_t slot = slots[entity];
        const int32_t instance = instances[entity];
        // A negative slot or instance is in no indexed job's block.
        if (slot < 0 || instance < 0)
            continue;
        // A value too large for its field would spill into the next one and sort under a wrong
        // slot. Leaving out just this plane would lose its update, so the whole index is given up.
        if (slot > 0xFFFF || uint32_t(instance) >= kField)
        {
            index.keys.clear();
            return;
        }
        // Sorts by actor slot, then instance, then table slot. Slot 2, instance 5, table slot 9
        // becomes 2 x 2^48 + 5 x 2^24 + 9.
        index.keys.push_back(uint64_t(slot) << 48 | uint64_t(instance) << 24 | i);
    }
    // The binary search needs sorted keys, so the index is marked usable only after this.
    std::sort(index.keys.begin(), index.keys.end());
    index.usable = true;
}

namespace
{
// A maximum of 0, as for an axis without a rate limit set, gives 0 instead of a division by zero.
// The ratio itself is not clamped.
float RateOver(float rate, float maximum)
{
    return maximum != 0.0f ? rate / maximum : 0.0f;
}

// Bit 1 of the physics record's state flags: the plane's animated parts rest.
constexpr uint16_t kStateFlag_RestParts = 0x0002;
} // namespace

// Turns turn rates and throttle into targets for the animated parts: 0 and 1 follow roll, 2 and 3
// pitch, 4 and 5 yaw, and 6 to 11 the throttle.
void aiSwarmPlane_MoveSurfaces(gfxSwarmPlaneInstance& instance, const aiSwarmPlaneSurfaceInputs& in)
{
    const float handling = in.player ? 1.5f : 1.0f;
    // At 0.8 of the full roll rate the target is 0.8, but for the player 1.2, which the clamp cuts
    // to 1.
    const float aileron = std::clamp(handling * RateOver(in.rollRate, in.agility * in.maxRollRate), -1.0f, 1.0f);
    instance.MoveAnimatedPartTowards(0, aileron, 0.1f);
    instance.MoveAnimatedPartTowards(1, aileron, 0.1f);
    const float elevator = -RateOver(in.pitchRate, in.agility * in.maxPitchRate);
    instance.MoveAnimatedPartTowards(2, elevator, 2.0f);
    instance.MoveAnimatedPartTowards(3, elevator, 2.0f);
    const float flap = instance.GetControlSurface(6);
    // Only negative throttle counts, and the target lies a fifth of the way from part 6's current
    // value: from 0 at throttle -1 it is -0.2, and once the part is there, -0.36. Part 6 stands
    // for all six, which get the same target. A cutscene sets the target straight to 0.
    const float flaps = in.cutscene ? 0.0f : flap + (std::clamp(in.throttle, -1.0f, 0.0f) - flap) * 0.2f;
    for (int32_t p = 6; p < 12; ++p)
        instance.MoveAnimatedPartTowards(p, flaps, 2.0f);
    const float yaw = RateOver(in.yawRate, in.agility * in.maxYawRate);
    if (in.player)
    {
        // Blends 60% yaw with 40% of the player's roll input, mirrored between the two parts: yaw
        // 0.5 and roll 1 give -0.7 here and 0.7 on part 5.
        instance.MoveAnimatedPartTowards(4, -yaw + (-in.playerRoll + yaw) * 0.4f, 0.05f);
        instance.MoveAnimatedPartTowards(5, yaw + (in.playerRoll - yaw) * 0.4f, 0.05f);
    }
    else
    {
        instance.MoveAnimatedPartTowards(4, -yaw, 2.0f);
        instance.MoveAnimatedPartTowards(5, yaw, 2.0f);
    }
}

// Writes matrix, propeller speed, ace kill flag and hit clock for each active plane of the job's
// block, and moves the animated parts if the records are flight records. The planes come from the
// sorted index when it can be used, otherwise from a scan.
void AI_UpdateSwarmActorPlaneJob(const JobKernelArgs* args)
{
    const uint8_t* status = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Status));
    const uint8_t* physics = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Physics));
    auto* pool = static_cast<gfxSwarmPlanePool*>(args->GetPointer(aiSwarmWord_Pool));
    if (status == nullptr || physics == nullptr || pool == nullptr)
        return;
    const uint32_t* constants = Constants(args);
    const float timeStep = TimeStep(constants);
    const uint8_t aceKill = constants != nullptr && constants[53] == 1 ? 1 : 0;
    const uint32_t count = args->GetWord(aiSwarmWord_Count);
    const uint32_t stride = args->GetWord(aiSwarmWord_PhysicsStride);
    const gfxSwarmPlanePool::PropellerSpeeds& propellers = pool->GetPropellerSpeeds();
    // The animated parts follow the flight record's rates (not for a dying plane).
    const bool surfaces = stride >= sizeof(aiFlightPhysics) &&
                          args->GetInt(aiSwarmWord_EntityType) != aiEntityType_DyingAircraft;
    // Without surfaces the values taken from the environment below go unused, because update
    // returns before it reaches them.
    const aiFlightEnvironment environment = surfaces ? aiFlightEnvironment_Published(constants) : aiFlightEnvironment{};
    const uint8_t* controls = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Records));
    const uint32_t controlsStride = args->GetWord(aiSwarmWord_RecordStride);
    // A stride too small for a control record counts as no controls; throttle and player roll then
    // keep the defaults of aiSwarmPlaneSurfaceInputs.
    if (controlsStride < sizeof(aiFlightControls))
        controls = nullptr;
    const float agility = environment.Float(16);
    // Words 10, 51 and 52 are LocalPlayer, FlightControls and Cutscene in aiUpdateConstant.
    const uint32_t playerId = environment.Word(10);
    const bool directControls = environment.Word(51) == 1;
    const bool cutscene = environment.Word(52) != 0;
    // Both ways of finding planes end here, and it makes all the checks itself. An index entry
    // that no longer fits an active plane of this block is therefore dropped, not drawn in the
    // wrong place.
    const auto update = [&](uint32_t i)
    {
        if ((status[i] & aiComponentActiveBit) == 0)
            return;
        const uint8_t* record = physics + size_t(i) * stride;
        const int32_t index = SwarmInstanceOf(args, record);
        if (!InBlock(args, index))
            return;
        gfxSwarmPlaneInstance* instance = pool->GetInstance(index);
        if (instance == nullptr)
            return;
        const aiPhysicsState& state = reinterpret_cast<const aiPhysics*>(record)->m_trajectory;
        gfxPlaneInstanceState& out = instance->State();
        maMatrix4x4_FromQuaternionAndPosition(&out.matrix, state.m_orientation, state.m_position);
        // A pool whose high speed is 0 or less gets no propeller speed at all.
        if (propellers.high > 0.0f)
            instance->SetPropellerSpeed(state.m_speed, propellers.low, propellers.high, propellers.idle);
        out.aceKill = aceKill;
        // The clock adds up over updates, so a plane must be updated once per step. Neither the
        // index nor the scan visits a table slot twice within a job.
        instance->hitClock += timeStep;
        out.hitClock = instance->hitClock;
        if (!surfaces)
            return;
        const auto* flight = reinterpret_cast<const aiFlightPhysics*>(record);
        // Resting parts are reset rather than moved, and the return keeps the rates below from
        // moving them again. Pose and clocks are already written by then.
        if ((flight->m_common.m_stateFlags & kStateFlag_RestParts) != 0)
        {
            instance->ResetAnimatedParts();
            return;
        }
        const aiFlightPhysicsRow& row = environment.Row(flight->m_common.m_propertiesIndex);
        aiSwarmPlaneSurfaceInputs in;
        in.rollRate = flight->m_rollRate;
        in.pitchRate = flight->m_pitchRate;
        in.yawRate = flight->m_yawRate;
        in.maxRollRate = row.MaxRollRate;
        in.maxPitchRate = row.MaxPitchRate;
        in.maxYawRate = row.MaxYawRate;
        // The published agility scales the rate limits only for planes with assisted physics; the
        // others are measured against their plain limits.
        in.agility = (flight->m_flightFlags & aiFlightFlag_AssistedPhysics) != 0 ? agility : 1.0f;
        in.player = flight->m_common.m_entityId == playerId && !directControls;
        in.cutscene = cutscene;
        if (controls != nullptr)
        {
            const uint8_t* c = controls + size_t(i) * controlsStride;
            in.throttle = reinterpret_cast<const aiFlightControls*>(c)->throttle;
            // The player's roll input is a float directly behind aiFlightControls, so it is read
            // only when the stride leaves room for it.
            if (in.player && controlsStride >= sizeof(aiFlightControls) + sizeof(float))
                std::memcpy(&in.playerRoll, c + sizeof(aiFlightControls), sizeof(float));
        }
        aiSwarmPlane_MoveSurfaces(*instance, in);
    };
    const auto* planes = static_cast<const aiSwarmPlaneIndex*>(args->GetPointer(aiSwarmWord_PlaneIndex));
    const int32_t slot = args->GetInt(aiSwarmWord_SwarmType);
    // Held in 64 bits so that adding the block size can't overflow.
    const int64_t first = args->GetInt(aiSwarmWord_FirstInstance);
    const int64_t end = first + args->GetInt(aiSwarmWord_BlockInstances);
    if (planes != nullptr && planes->usable && slot >= 0 && slot <= 0xFFFF && first >= 0 && end <= (int64_t(1) << 24))
    {
        // Table slot bits of 0 make this the smallest key the block's first instance can have, so
        // the search starts at or before all its planes.
        const uint64_t low = uint64_t(slot) << 48 | uint64_t(first) << 24;
        const uint64_t high = uint64_t(slot) << 48 | uint64_t(std::max(end, first)) << 24;
        // The index counts over the whole table, while this job's arrays begin at firstSlot: with
        // firstSlot 64, table slot 70 is entry 6. Planes outside the job's slots are passed over.
        const uint32_t firstSlot = args->GetWord(aiSwarmWord_FirstSlot);
        for (auto at = std::lower_bound(planes->keys.begin(), planes->keys.end(), low);
             at != planes->keys.end() && *at < high; ++at)
        {
            const uint32_t tableSlot = uint32_t(*at & 0xFFFFFFu);
            if (tableSlot >= firstSlot && tableSlot - firstSlot < count)
                update(tableSlot - firstSlot);
        }
        return;
    }
    // The fallback looks at every slot of the job and lets update pick out the block's planes.
    for (uint32_t i = 0; i < count; ++i)
        update(i);
}

// Finds each turret's owner as AI_TurretUpdateJob does, then goes from the owner's physics record
// to its instance and stores the turret's yaw and pitch there.
void AI_UpdateSwarmActorTurretsJob(const JobKernelArgs* args)
{
    const uint8_t* counts = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Status));
    const uint8_t* physics = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Physics));
    const uint8_t* turrets = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Records));
    const uint16_t* remap = static_cast<const uint16_t*>(args->GetPointer(aiSwarmWord_Remap));
    auto* pool = static_cast<gfxSwarmPlanePool*>(args->GetPointer(aiSwarmWord_Pool));
    if (counts == nullptr || physics == nullptr || turrets == nullptr || remap == nullptr || pool == nullptr)
        return;
    const uint32_t count = args->GetWord(aiSwarmWord_Count);
    const uint32_t stride = args->GetWord(aiSwarmWord_RecordStride);
    const uint32_t physicsStride = args->GetWord(aiSwarmWord_PhysicsStride);
    const uint32_t first = args->GetWord(aiSwarmWord_FirstTurret);
    const int32_t slots = args->GetInt(aiSwarmWord_Slots);
    int32_t owner = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiTurretHead* turret = reinterpret_cast<const aiTurretHead*>(turrets + size_t(i) * stride);
        if (turret->entityId == -1)
            continue;
        const uint32_t t = first + i;
        const int32_t found = FindTurretOwner(remap, counts, slots, t, owner);
        if (found < 0)
            continue;
        owner = found;
        // The byte in counts carries both the active bit and the turret count, so a slot can own
        // turrets and still be inactive.
        if ((counts[owner] & aiComponentActiveBit) == 0)
            continue;
        const int32_t index = SwarmInstanceOf(args, physics + size_t(owner) * physicsStride);
        gfxSwarmPlaneInstance* instance = InBlock(args, index) ? pool->GetInstance(index) : nullptr;
        // The ordinal picks the angle entry; turrets beyond gfxPlaneInstance_MaxTurrets are not
        // shown, as writing them would run past the array.
        const uint32_t ordinal = t - remap[owner];
        if (instance == nullptr || ordinal >= uint32_t(gfxPlaneInstance_MaxTurrets))
            continue;
        instance->State().turretAngles[ordinal][0] = turret->yaw;
        instance->State().turretAngles[ordinal][1] = turret->pitch;
    }
}

// Writes pose, turret angles and searchlight angles in one pass over the entities. Unlike the
// plane job it makes no block test: an entity is written if its instance has a transform in the
// pool.
void AI_UpdateSwarmActorShipJob(const JobKernelArgs* args)
{
    const uint8_t* status = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Status));
    const uint8_t* physics = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Physics));
    auto* pool = static_cast<gfxSwarmInstancePool*>(args->GetPointer(aiSwarmWord_Pool));
    if (status == nullptr || physics == nullptr || pool == nullptr)
        return;
    const uint8_t* turrets = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Records));
    const uint16_t* turretRemap = static_cast<const uint16_t*>(args->GetPointer(aiSwarmWord_Remap));
    const uint8_t* turretCounts = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Counts));
    const uint8_t* spots = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_Spotlights));
    const uint16_t* spotRemap = static_cast<const uint16_t*>(args->GetPointer(aiSwarmWord_SpotRemap));
    const uint8_t* spotCounts = static_cast<const uint8_t*>(args->GetPointer(aiSwarmWord_SpotCounts));
    const uint32_t count = args->GetWord(aiSwarmWord_Count);
    const uint32_t stride = args->GetWord(aiSwarmWord_PhysicsStride);
    for (uint32_t i = 0; i < count; ++i)
    {
        if ((status[i] & aiComponentActiveBit) == 0)
            continue;
        const uint8_t* record = physics + size_t(i) * stride;
        gfxSwarmInstanceTransform* out = pool->GetTransform(SwarmInstanceOf(args, record));
        if (out == nullptr)
            continue;
        const aiPhysicsState& state = reinterpret_cast<const aiPhysics*>(record)->m_trajectory;
        maMatrix4x4_FromQuaternionAndPosition(&out->matrix, state.m_orientation, state.m_position);
        // Turret angles need all three arrays; if one is missing the old angles stay and the pose
        // is still written. The searchlights below follow the same rule on their own.
        if (turrets != nullptr && turretRemap != nullptr && turretCounts != nullptr)
            CopyAngles(out->turretAngles, gfxSwarmInstance_MaxTurrets, turrets, args->GetWord(aiSwarmWord_RecordStride),
                       turretRemap[i], turretCounts[i] & aiComponentCountMask);
        if (spots != nullptr && spotRemap != nullptr && spotCounts != nullptr)
            CopyAngles(out->searchlightAngles, gfxSwarmInstance_MaxSearchlights, spots,
                       args->GetWord(aiSwarmWord_SpotStride), spotRemap[i], spotCounts[i] & aiComponentCountMask);
    }
}
