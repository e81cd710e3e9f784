/*
 * Carries the state of the simulation's entities over to the swarm instances that the renderer
 * draws. BuildSwarmActorBatches prepares job lists for ships and aircraft from the entity
 * component tables, KickSwarmActorBatches starts them, and the Wait methods join them again.
 * UpdateSwarmActors does the rest on the calling thread: crews, bomb-bay doors, landing gear,
 * aircraft on the ground, vehicles, trains, flak guns and searchlights. The batches hold raw
 * pointers into the tables and the plane indexes, so a running batch must be waited for before a
 * rebuild or destruction. Crew, effect and taxiing steps go through replaceable hooks.
 */
#include "AI/World/AI_SwarmActorBridge.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
std::atomic<uint64_t> s_bridgeStandInCalls[3];

void StepCrews(aiEntity& aircraft, float dt, float yawRate, float pitchRate)
{
    // Relaxed order is enough, as the number is a plain tally and no other memory is published
    // through it.
    s_bridgeStandInCalls[0].fetch_add(1, std::memory_order_relaxed);
    aiCrew_StepAircraft(aircraft, dt, yawRate, pitchRate);
}
void CountEffects(aiEntity&, float)
{
    s_bridgeStandInCalls[1].fetch_add(1, std::memory_order_relaxed);
}
void CountTaxiing(aiEntity&, float)
{
    s_bridgeStandInCalls[2].fetch_add(1, std::memory_order_relaxed);
}

const aiSwarmBridgeHooks k_bridgeStandIns = {StepCrews, CountEffects, CountTaxiing};
const aiSwarmBridgeHooks* s_hooks = &k_bridgeStandIns;
bool s_planeScaling = true;

// The four types that take the aircraft path and the planes batch. A dying aircraft belongs here
// too, so it stays with the same batch after its type changes.
bool IsAircraft(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}

// Raises a budget that came out at or below 0 (large missions) to the floor, with a log line.
int32_t FloorBudget(int32_t value, const char* what)
{
    if (value > 0)
        return value;
    crLog_Warning("Swarm actor %s per list came out at %d; using %d\n", what, value, aiSwarm_MinimumPerList);
    return aiSwarm_MinimumPerList;
}

// The turrets' {yaw, pitch} of a complex vehicle, train, flak gun or simple vehicle, as its turret
// records hold them (yaw negative to the left, pitch negative upwards); read only. Answers the
// count of pairs looked at; a simple vehicle's slot without a turret is marked in skip.
int32_t ReadTurretAngles(const aiEntity& entity, float (*angles)[2], bool* skip, int32_t capacity)
{
    // Both arrays must have room for capacity entries. All skip marks are cleared first, while
    // angles are written only up to the returned count.
    std::fill(skip, skip + capacity, false);
    switch (entity.type)
    {
    case aiEntityType_SimpleVehicle:
    {
        const auto* physics = static_cast<const aiSimpleVehiclePhysics*>(entity.GetPhysicsData());
        if (physics == nullptr)
            return 0;
        const int32_t count = std::min(int32_t(aiSimpleVehicle_MaxTurrets), capacity);
        for (int32_t k = 0; k < count; ++k)
        {
            const aiVehicleTurretSlot& slot = physics->m_turrets[k];
            // A negative row marks a slot without a turret. Its angles are still copied, so the
            // caller has to test skip before using them.
            skip[k] = slot.row < 0;
            angles[k][0] = slot.yaw;
            angles[k][1] = slot.pitch;
        }
        return count;
    }
    case aiEntityType_ComplexVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    {
        const aiEntityComponentArray turrets = aiEntityComponentArray::FromTurrets(entity);
        const int32_t count = std::min(int32_t(turrets.count), capacity);
        for (int32_t k = 0; k < count; ++k)
        {
            const auto* head = static_cast<const aiTurretHead*>(turrets.At(uint32_t(k)));
            angles[k][0] = head->yaw;
            angles[k][1] = head->pitch;
        }
        return count;
    }
    case aiEntityType_FlakGun:
    {
        // A flak gun has no stored angle pair, so one is worked out from its aim direction. An
        // entity of another class under this type yields no turrets.
        const auto* flak = dynamic_cast<const aiFlakGunEntity*>(&entity);
        if (flak == nullptr || capacity < 1)
            return 0;
        aiSwarm_FlakTurretAngles(entity.GetWorldMatrix(), flak->m_aimDirection, &angles[0][0], &angles[0][1]);
        return 1;
    }
    default: return 0;
    }
}

// The family registry's pool for the entity and the entity's instance in it.
int32_t FamilyOf(int32_t type)
{
    switch (type)
    {
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_DyingVehicle:
    case aiEntityType_FlakGun:
        return gfxSwarmFamily_Vehicle;
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
        return gfxSwarmFamily_Train;
    case aiEntityType_Spotlight:
        return gfxSwarmFamily_Spotlight;
    // No family: UpdateGroundEntity leaves such an entity alone.
    default:
        return -1;
    }
}
} // namespace

void aiSwarm_FlakTurretAngles(const maMatrix4x4& world, const maVector3D& aimDirection, float* yaw, float* pitch)
{
    maVector3D local;
    // The inverse turns the world direction into the gun's own axes, so the angles stay relative
    // to a rotated mount.
    maMatrix4x4_InverseTransformVector(&local, world, aimDirection);
    // Length of the direction on the gun's horizontal plane. Straight up or down it is 0 and yaw
    // is set to 0. Local (0, 1, 1) gives yaw 0 and pitch -45 degrees, in radians; local (-1, 0, 0)
    // gives yaw -90 degrees, to the left.
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    *yaw = flat > 0.0f ? std::atan2(local.x, local.z) : 0.0f;
    *pitch = -std::atan2(local.y, flat);
}

// Number of jobs AddPlaneList will add, summed over the types. The division plus one must agree
// with the loop there: at 80 instances per job, 170 instances give 3 jobs, 80 give 2, the second
// of them empty, and 0 give 1.
int32_t aiSwarm_JobsPerList(const int32_t* instanceCounts, int32_t actorTypes)
{
    int32_t jobs = 0;
    for (int32_t i = 0; i < actorTypes; ++i)
        jobs += instanceCounts[i] / aiSwarm_InstancesPerJob + 1;
    return jobs;
}

int32_t aiSwarm_TurretsPerList(int32_t entityCount, int32_t capacity)
{
    // The integer division drops what does not fill a block of 3840, so the result is a multiple
    // of 16 before the floor: 7680 left over gives 32, while 3839 gives 0 and is raised to the
    // minimum.
    return FloorBudget(((aiSwarm_JobMemoryBudget - entityCount * 5 - capacity * 3) / 3840) * 16, "turrets");
}

int32_t aiSwarm_PhysicsPerList(int32_t entityCount, int32_t capacity, uint32_t constant56Size, uint32_t constantsSize,
                               uint32_t recordBytes)
{
    // Guards the division below. The caller's loop tests for a count above 0, so a 0 here means no
    // lists.
    if (recordBytes == 0)
        return 0;
    // The 64-bit casts keep the subtraction signed; with the unsigned sizes alone a shortfall
    // would wrap to a huge positive room.
    const int64_t room =
        int64_t(aiSwarm_JobMemoryBudget) - int64_t(entityCount) * 5 - capacity - constant56Size - constantsSize;
    // Rounds down to a multiple of 16: room for 10000 bytes at 300 per record gives 33, then 32. A
    // room of 0 or less passes through unchanged for FloorBudget to raise.
    const int64_t entities = room > 0 ? (room / int64_t(recordBytes)) & ~int64_t(15) : room;
    return FloorBudget(int32_t(entities), "physics");
}

// One step of the pilot's animation state machine: plays the animation for the current kind and
// answers the kind to change to, or -1 to request none. Looking back runs 5, 6, 7 or 8, 9, 10 and
// then returns to 0; kind 2 leads into 3, which the default case holds.
int32_t aiCrew_StepPilot(int32_t kind, bool lookBack, bool playerAircraft, float airflow, aiCrewQuery& query)
{
    // Answers the follow-up kind only once Play returns true; until then the current kind stays.
    auto then = [&](int32_t play, int32_t request) { return query.Play(play, false, false) ? request : -1; };
    switch (kind)
    {
    case 0:
    case 1:
        // Tested before the airflow, so looking back wins over the change between 0 and 1. Only a
        // player aircraft gets it, and ChooseFirst decides between the two chains.
        if (lookBack && playerAircraft)
            return query.ChooseFirst() ? 5 : 8;
        // Kinds 0 and 1 swap around an airflow of 30. Both comparisons are strict, so at exactly
        // 30 neither kind switches and the two cannot flip back and forth.
        if (kind == 0 && airflow < 30.0f)
            return 1;
        if (kind == 1 && airflow > 30.0f)
            return 0;
        return then(kind, kind);
    case 2: return then(2, 3);
    case 4: return then(4, 4);
    case 5: return then(5, 6);
    case 6:
    case 9:
        // The look-back pose holds while the flag is set.
        if (lookBack)
        {
            query.Play(kind, false, false);
            return -1;
        }
        // Once the flag drops, 6 goes to 7 and 9 to 10, which lead back to 0.
        return kind + 1;
    case 7: return then(7, 0);
    case 8: return then(8, 9);
    case 10: return then(10, 0);
    case 11: return query.Play(11, true, false) ? 0 : -1;
    case 12: return query.Play(12, true, false) ? 12 : -1;
    default:
        query.Play(3, false, true);
        return -1;
    }
}

// The gunner's counterpart of aiCrew_StepPilot, with the same meaning of -1. The kind and the
// animation number can differ: kind 1 plays 2 and then requests 2, which falls to the default case
// and plays 3.
int32_t aiCrew_StepGunner(int32_t kind, aiCrewQuery& query)
{
    switch (kind)
    {
    case 0: return query.Play(0, false, false) ? 0 : -1;
    case 1: return query.Play(2, false, false) ? 2 : -1;
    case 3: return query.Play(3, true, false) ? 0 : -1;
    case 4: return query.Play(4, true, false) ? 4 : -1;
    default:
        query.Play(3, false, true);
        return -1;
    }
}

void aiSwarmBridge_SetHooks(const aiSwarmBridgeHooks* hooks)
{
    // Only the pointer is kept, so the hook table must live for as long as it is installed.
    s_hooks = hooks != nullptr ? hooks : &k_bridgeStandIns;
}

const aiSwarmBridgeHooks& aiSwarmBridge_GetHooks()
{
    return *s_hooks;
}

uint64_t aiSwarmBridge_GetStandInCalls(int32_t hook)
{
    return hook >= 0 && hook < 3 ? s_bridgeStandInCalls[hook].load() : 0;
}

namespace
{
// The sway generator's seed.
constexpr uint32_t k_swaySeed = 0x5377u;
} // namespace

aiSwarmActorBridge::aiSwarmActorBridge(aiEntityManager& manager)
    : m_manager(manager), m_swayRandom(std::make_unique<utlRandom>())
{
    // The fixed seed makes the sway repeat from run to run, as long as the draws happen in the
    // same order.
    utlRandom_Initialise(m_swayRandom.get(), k_swaySeed);
}

aiSwarmActorBridge::~aiSwarmActorBridge()
{
    // The jobs use the batches and plane indexes this object owns, so they have to end before the
    // members are destroyed.
    WaitSwarmActorBatches();
}

namespace
{
const uint32_t* SmallConstants()
{
    // Read while a batch is built, so constants initialised afterwards reach the jobs only with
    // the next build.
    return dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
}

// Null when the table has no store for the component. The build uses this as its test for whether
// a table can feed jobs at all.
uint8_t* StoreData(const aiEntityComponents& table, int32_t component)
{
    const aiEntityComponentBlock& block = table.GetBlock(component);
    return block.store != nullptr ? block.store->GetData() : nullptr;
}

uint32_t ElementSize(const aiEntityComponents& table, int32_t component)
{
    const aiEntityComponentBlock& block = table.GetBlock(component);
    return block.store != nullptr ? block.store->GetStride() : 0;
}

const uint8_t* CountBytes(const aiEntityComponents& table, int32_t component)
{
    const aiEntityComponentBlock& block = table.GetBlock(component);
    return block.counts != nullptr ? block.counts->Bytes() : nullptr;
}

// Fills the words that ship and plane jobs share. These are addresses, not copies: the manager's
// tables and the pool must stay in place until the jobs have finished.
void SetSwarmCommon(Job* job, const aiEntityManager& manager, int32_t slot, void* pool)
{
    job->SetPointer(aiSwarmWord_Constants, SmallConstants());
    job->SetPointer(aiSwarmWord_Instances, manager.GetSwarmInstanceTable());
    job->SetWord(aiSwarmWord_InstanceTable, manager.GetSwarmInstanceTableSize());
    job->SetPointer(aiSwarmWord_ActorSlots, manager.GetSwarmSlotTable());
    job->SetWord(aiSwarmWord_SwarmType, uint32_t(slot));
    job->SetPointer(aiSwarmWord_Pool, pool);
}

// The plane types (by actor slot) with a pool, and each one's instance count.
struct PlaneTypes
{
    // Three parallel arrays: entry t of each belongs to the same plane type, so they must grow
    // together.
    std::vector<int32_t> keys;
    std::vector<gfxSwarmPlanePool*> pools;
    std::vector<int32_t> counts;
};

PlaneTypes CollectPlaneTypes()
{
    PlaneTypes types;
    const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
    if (registry == nullptr)
        return types;
    for (int32_t key : registry->GetSlots())
    {
        const gfxPlaneType* type = registry->GetPlaneType(key);
        if (type == nullptr || type->pool == nullptr)
            continue;
        types.keys.push_back(key);
        types.pools.push_back(type->pool);
        // A snapshot: the jobs are cut to this count, so instances added to a pool later are
        // covered only after the next build.
        types.counts.push_back(int32_t(type->pool->GetInstanceCount()));
    }
    return types;
}

// One job per plane type and block of up to 80 instances; fill sets the chunk's own words.
template <class Fill> void AddPlaneList(JobBatch& batch, const aiEntityManager& manager, const PlaneTypes& types,
                                        int32_t kernel, Fill fill)
{
    // The list is sized up front for the number of jobs the loops below add.
    JobList* list = batch.AddJobList(uint32_t(aiSwarm_JobsPerList(types.counts.data(), int32_t(types.counts.size()))));
    if (list == nullptr)
        return;
    // The comparison with <= is deliberate, to match aiSwarm_JobsPerList. With 170 instances first
    // runs 0, 80, 160 and the blocks hold 80, 80 and 10; with 80 a second block of 0 follows.
    for (size_t t = 0; t < types.keys.size(); ++t)
        for (int32_t first = 0; first <= types.counts[t]; first += aiSwarm_InstancesPerJob)
        {
            Job* job = list->AddJob(&aiSwarmActorJobTable[kernel]);
            SetSwarmCommon(job, manager, types.keys[t], types.pools[t]);
            job->SetWord(aiSwarmWord_FirstInstance, uint32_t(first));
            job->SetWord(aiSwarmWord_BlockInstances,
                         uint32_t(std::min(aiSwarm_InstancesPerJob, types.counts[t] - first)));
            // Called at once, before the next job is added, so the callers' lambdas may capture
            // their loop variables by reference.
            fill(job);
        }
}
} // namespace

void aiSwarmActorBridge::BuildSwarmActorBatches()
{
    // Replacing a batch destroys the previous one, and the kicked marks are not reset here. The
    // earlier batches must therefore have been waited for before a rebuild.
    m_planes = std::make_unique<JobBatch>("UpdateSwarmActorPlanes", 1, 0, 64, 0);
    m_ships = std::make_unique<JobBatch>("UpdateSwarmActorShips", 1, 0, 64, 0);
    m_vehicles = std::make_unique<JobBatch>("UpdateSwarmActorVehicles", 1, 0, 64, 0);
    // Cleared only after the old planes batch is gone, as its jobs hold pointers to these indexes.
    m_planeIndexes.clear();

    // Ships: one list per ship table, one job per ship actor type.
    gfxSwarmRegistryInterface* ships = gfxSwarmRegistry_Get(gfxSwarmFamily_Ship);
    const std::vector<int32_t> shipKeys = ships != nullptr ? ships->GetSlots() : std::vector<int32_t>();
    for (int32_t type : {aiEntityType_Ship, aiEntityType_DyingShip})
    {
        const aiEntityComponents* table = m_manager.GetComponents(type);
        // A table without physics records gives the jobs nothing to read, so it gets no list.
        if (table == nullptr || shipKeys.empty() || StoreData(*table, aiEntityComponentType_Physics) == nullptr)
            continue;
        JobList* list = m_ships->AddJobList(uint32_t(shipKeys.size()));
        if (list == nullptr)
            break;
        for (int32_t key : shipKeys)
        {
            Job* job = list->AddJob(&aiSwarmActorJobTable[aiSwarmActorJob_Ship]);
            SetSwarmCommon(job, m_manager, key, ships->GetActor(key));
            job->SetPointer(aiSwarmWord_Status, table->GetActiveBytes()->Bytes());
            job->SetPointer(aiSwarmWord_Physics, StoreData(*table, aiEntityComponentType_Physics));
            job->SetWord(aiSwarmWord_PhysicsStride, ElementSize(*table, aiEntityComponentType_Physics));
            // Each ship job receives the whole table, up to its capacity, and the swarm type word
            // tells it which actor it works for. Ships are not cut into chunks as aircraft are.
            job->SetWord(aiSwarmWord_Count, uint32_t(table->GetCapacity()));
            job->SetWord(aiSwarmWord_EntityType, uint32_t(type));
            // Turret words are set only when both the counts and the records exist, so a job never
            // gets one without the other. Spotlights follow the same rule below.
            if (CountBytes(*table, aiEntityComponentType_Turret) != nullptr &&
                StoreData(*table, aiEntityComponentType_Turret) != nullptr)
            {
                job->SetPointer(aiSwarmWord_Records, StoreData(*table, aiEntityComponentType_Turret));
                job->SetPointer(aiSwarmWord_Remap, table->GetBlock(aiEntityComponentType_Turret).remap);
                job->SetPointer(aiSwarmWord_Counts, CountBytes(*table, aiEntityComponentType_Turret));
                job->SetWord(aiSwarmWord_RecordStride, ElementSize(*table, aiEntityComponentType_Turret));
            }
            if (CountBytes(*table, aiEntityComponentType_Spotlight) != nullptr &&
                StoreData(*table, aiEntityComponentType_Spotlight) != nullptr)
            {
                job->SetPointer(aiSwarmWord_Spotlights, StoreData(*table, aiEntityComponentType_Spotlight));
                job->SetPointer(aiSwarmWord_SpotRemap, table->GetBlock(aiEntityComponentType_Spotlight).remap);
                job->SetPointer(aiSwarmWord_SpotCounts, CountBytes(*table, aiEntityComponentType_Spotlight));
                job->SetWord(aiSwarmWord_SpotStride, ElementSize(*table, aiEntityComponentType_Spotlight));
            }
        }
    }

    const PlaneTypes planes = CollectPlaneTypes();
    const int32_t entityCount = m_manager.GetEntityCount();
    const int32_t aircraft[] = {aiEntityType_ComplexAIAircraft, aiEntityType_PlayerAircraft, aiEntityType_DyingAircraft};
    // Turret lists: chunks of the Turret store's records.
    for (int32_t type : aircraft)
    {
        const aiEntityComponents* table = m_manager.GetComponents(type);
        if (planes.keys.empty() || table == nullptr || CountBytes(*table, aiEntityComponentType_Turret) == nullptr ||
            StoreData(*table, aiEntityComponentType_Turret) == nullptr ||
            StoreData(*table, aiEntityComponentType_Physics) == nullptr)
            continue;
        const aiEntityComponentBlock& block = table->GetBlock(aiEntityComponentType_Turret);
        const uint32_t stride = block.store->GetStride();
        const uint32_t turrets = block.store->GetCount();
        // The floor in the budget keeps this above 0, which the loop below needs in order to
        // advance.
        const int32_t perList = aiSwarm_TurretsPerList(entityCount, table->GetCapacity());
        crLog_Info("This list type has %d turrets...\n", perList);
        for (uint32_t first = 0; first < turrets; first += uint32_t(perList))
            AddPlaneList(*m_planes, m_manager, planes, aiSwarmActorJob_Turrets, [&](Job* job) {
                job->SetPointer(aiSwarmWord_Status, CountBytes(*table, aiEntityComponentType_Turret));
                job->SetPointer(aiSwarmWord_Physics, StoreData(*table, aiEntityComponentType_Physics));
                job->SetWord(aiSwarmWord_PhysicsStride, ElementSize(*table, aiEntityComponentType_Physics));
                // Only the record pointer moves to the chunk's start. Counts, physics and remap
                // are passed whole, and the first turret's number goes along so that a record can
                // be placed in the full store.
                job->SetPointer(aiSwarmWord_Records, block.store->GetData() + size_t(first) * stride);
                job->SetWord(aiSwarmWord_RecordStride, stride);
                job->SetPointer(aiSwarmWord_Remap, block.remap);
                job->SetWord(aiSwarmWord_FirstTurret, first);
                // The last chunk is shorter: 70 turrets at 32 per list give 32, 32 and 6.
                job->SetWord(aiSwarmWord_Count, std::min(uint32_t(perList), turrets - first));
                job->SetWord(aiSwarmWord_Slots, uint32_t(table->GetCapacity()));
                job->SetWord(aiSwarmWord_EntityType, uint32_t(type));
            });
    }
    // Physics lists: chunks of the table's slots.
    const uint32_t constantsSize = dfConstants_IsInitialised() ? dfConstants_GetSmallSize() : 0;
    for (int32_t type : aircraft)
    {
        const aiEntityComponents* table = m_manager.GetComponents(type);
        uint8_t* physics = table != nullptr ? StoreData(*table, aiEntityComponentType_Physics) : nullptr;
        if (planes.keys.empty() || physics == nullptr)
            continue;
        const uint32_t physicsSize = ElementSize(*table, aiEntityComponentType_Physics);
        uint8_t* controls = StoreData(*table, aiEntityComponentType_Controls);
        const uint32_t controlsSize = ElementSize(*table, aiEntityComponentType_Controls);
        // Physics and controls records are budgeted together, because each job walks both for the
        // same slots.
        const int32_t perList =
            aiSwarm_PhysicsPerList(entityCount, table->GetCapacity(), 0, constantsSize, physicsSize + controlsSize);
        crLog_Info("This list type has %d physics...\n", perList);
        const uint8_t* status = table->GetActiveBytes()->Bytes();
        PlaneIndexSource source;
        source.index = std::make_unique<aiSwarmPlaneIndex>();
        source.status = status;
        source.physics = physics;
        source.stride = physicsSize;
        source.capacity = uint32_t(table->GetCapacity());
        // Taken before the source is moved into the vector. The index lives on the heap, so this
        // address holds when the vector grows or moves its elements.
        const aiSwarmPlaneIndex* index = source.index.get();
        m_planeIndexes.push_back(std::move(source));
        // The test for perList above 0 stops an endless loop when the record size, and with it the
        // budget, is 0.
        for (int32_t first = 0; perList > 0 && first < table->GetCapacity(); first += perList)
            AddPlaneList(*m_planes, m_manager, planes, aiSwarmActorJob_Plane, [&](Job* job) {
                job->SetPointer(aiSwarmWord_PlaneIndex, index);
                job->SetWord(aiSwarmWord_FirstSlot, uint32_t(first));
                // Status, physics and controls all advance by the same first slot, so entry 0 of
                // each belongs to one aircraft. The first slot word lets a job get back to the
                // table's own numbering.
                job->SetPointer(aiSwarmWord_Status, status + first);
                job->SetPointer(aiSwarmWord_Physics, physics + size_t(first) * physicsSize);
                job->SetWord(aiSwarmWord_PhysicsStride, physicsSize);
                // Without controls the pointer stays null instead of becoming a bare offset.
                job->SetPointer(aiSwarmWord_Records, controls != nullptr ? controls + size_t(first) * controlsSize : nullptr);
                job->SetWord(aiSwarmWord_RecordStride, controlsSize);
                job->SetWord(aiSwarmWord_Count, uint32_t(std::min(perList, table->GetCapacity() - first)));
                job->SetWord(aiSwarmWord_EntityType, uint32_t(type));
            });
    }
}

// Starts each batch that exists and is not already running; a second call before the wait does
// nothing.
void aiSwarmActorBridge::KickSwarmActorBatches()
{
    // The plane jobs read these indexes, so they are rebuilt from the current instance tables
    // before the kick. While the planes run they must not be touched, hence the test of the mark.
    if (m_planes != nullptr && !m_planesKicked)
        for (PlaneIndexSource& source : m_planeIndexes)
            aiSwarmPlaneIndex_Build(*source.index, source.status, source.physics, source.stride, source.capacity,
                                    m_manager.GetSwarmInstanceTable(), m_manager.GetSwarmInstanceTableSize(),
                                    m_manager.GetSwarmSlotTable());
    for (auto [batch, kicked] : {std::pair{m_planes.get(), &m_planesKicked}, std::pair{m_ships.get(), &m_shipsKicked},
                                 std::pair{m_vehicles.get(), &m_vehiclesKicked}})
    {
        if (batch != nullptr && !*kicked)
        {
            batch->Kick();
            *kicked = true;
        }
    }
}

namespace
{
// The mark is set only for a batch that exists, so an unset mark also covers a null pointer. It is
// cleared whatever the wait did, so this belongs on the thread that kicked the batch.
void WaitKicked(JobBatch* batch, bool& kicked)
{
    if (kicked)
    {
        batch->WaitForAllJobsToFinish(false);
        kicked = false;
    }
}
} // namespace

void aiSwarmActorBridge::WaitPlanesBatch()
{
    WaitKicked(m_planes.get(), m_planesKicked);
}

void aiSwarmActorBridge::WaitShipsBatch()
{
    WaitKicked(m_ships.get(), m_shipsKicked);
}

void aiSwarmActorBridge::WaitVehiclesBatch()
{
    WaitKicked(m_vehicles.get(), m_vehiclesKicked);
}

// Waits only for the batch that an entity of this type belongs to, so the others keep running. Any
// type that is neither aircraft nor ship counts as a vehicle.
void aiSwarmActorBridge::WaitBatchOfType(int32_t entityType)
{
    const bool ship = entityType == aiEntityType_Ship || entityType == aiEntityType_DyingShip;
    JobBatch* batch = IsAircraft(entityType) ? m_planes.get() : ship ? m_ships.get() : m_vehicles.get();
    bool& kicked = IsAircraft(entityType) ? m_planesKicked : ship ? m_shipsKicked : m_vehiclesKicked;
    // Another thread's wait would be refused, and the mark cleared with the jobs still running.
    if (kicked && batch->IsKickedByCallingThread())
        WaitKicked(batch, kicked);
}

void aiSwarmActorBridge::WaitSwarmActorBatches()
{
    WaitPlanesBatch();
    WaitShipsBatch();
    WaitVehiclesBatch();
}

void aiSwarmActorBridge::SetPlaneScaling(bool on)
{
    s_planeScaling = on;
}

void aiSwarmActorBridge::UpdateSwarmActors(bool paused, float timeStep)
{
    aiEntityActivationList& active = m_manager.GetActiveList();
    for (aiEntity* entity : active.GetEntities())
    {
        // Dead entities keep their last instance state. Dying ones still pass, so a crashing
        // aircraft or a wreck goes on being updated.
        if (entity == nullptr || !active.Accepts(entity) || entity->IsDead())
            continue;
        const int32_t type = entity->type;
        if (type == aiEntityType_LandMark || type == aiEntityType_LittlePeopleGroup || type == aiEntityType_Anchor)
            continue;
        if (IsAircraft(type))
            UpdateAircraft(*entity, paused, timeStep);
        else
            UpdateGroundEntity(*entity, paused, timeStep);
    }
}

// Reads the gear and door values from the entity's controls record. On false the outputs are left
// as they were, so callers set them to 0 beforehand.
bool aiSwarmBridge_ReadGroundValues(const aiEntity& entity, float* gear, float* doors)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // Looked up by currentType, whereas the update paths here choose by type.
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    // Only a record of the aircraft controls' layout holds the two values.
    if (table == nullptr || ElementSize(*table, aiEntityComponentType_Controls) < sizeof(aiFlightControls))
        return false;
    const auto* controls = static_cast<const aiFlightControls*>(entity.GetControlsData());
    if (controls == nullptr)
        return false;
    *gear = controls->m_groundValues[0];
    *doors = controls->m_groundValues[1];
    return true;
}

// Moves the doors one step between 0 (closed) and 1 (open) as the flags direct. Opening is tested
// first and wins if both flags are set.
void aiSwarmBridge_StepBombBayDoors(uint32_t* flags, float* doors, float timeStep, bool player)
{
    const float step = timeStep * (player ? aiBombBay_PlayerRate : aiBombBay_Rate);
    if ((*flags & aiBombBay_Open) != 0)
    {
        *doors = std::min(1.0f, *doors + step);
        // Fully open with automatic closing: Open and AutoClose give way to Close. Doors at 0.95
        // with a step of 0.1 stop at 1, and the next call brings them to 0.9. Without AutoClose
        // they stay open and Open remains set.
        if (*doors >= 1.0f && (*flags & aiBombBay_AutoClose) != 0)
            *flags = (*flags & ~(aiBombBay_Open | aiBombBay_AutoClose)) | aiBombBay_Close;
    }
    else if ((*flags & aiBombBay_Close) != 0)
    {
        *doors = std::max(0.0f, *doors - step);
        if (*doors <= 0.0f)
            *flags &= ~aiBombBay_Close;
    }
}

// Having bombs selected is not enough; the group must be firing as well. No selected group answers
// false.
bool aiSwarmBridge_DropsBombs(const wsWeaponGroup* selected)
{
    return selected != nullptr && selected->GetWeaponType() == wsWeaponType_Bomb && selected->IsFiring();
}

void aiSwarmActorBridge::UpdateAircraft(aiEntity& entity, bool paused, float timeStep)
{
    gfxSwarmInstance* found = gfxSwarmInstance_FindForEntity(entity.GetId());
    // A swarm instance of another kind, or none at all, ends the update here.
    gfxSwarmPlaneInstance* instance = found != nullptr ? found->AsPlane() : nullptr;
    if (instance == nullptr)
        return;
    // A bomb drop opens the bay, which closes by itself once open.
    if (aiSwarmBridge_DropsBombs(entity.GetSelectedWeaponGroup()))
        instance->SetInstanceFlags((instance->GetInstanceFlags() | aiBombBay_Open | aiBombBay_AutoClose) &
                                   ~aiBombBay_Close);
    // While paused a bomb drop can still set the flags above, but the doors begin to move only
    // afterwards.
    if (!paused && (instance->GetInstanceFlags() & (aiBombBay_Open | aiBombBay_Close)) != 0)
    {
        float gearValue = 0.0f;
        float doorValue = 0.0f;
        if (aiSwarmBridge_ReadGroundValues(entity, &gearValue, &doorValue))
        {
            uint32_t flags = instance->GetInstanceFlags();
            aiSwarmBridge_StepBombBayDoors(&flags, &doorValue, timeStep, instance->IsPlayer());
            instance->SetInstanceFlags(flags);
            // The cast holds because aiSwarmBridge_ReadGroundValues has just confirmed the record
            // and its size. Only the door value is written back; the gear is left to others.
            static_cast<aiFlightControls*>(entity.GetControlsData())->m_groundValues[1] = doorValue;
        }
    }
    const aiFlightPhysics* physics = static_cast<const aiFlightPhysics*>(entity.GetPhysicsData());
    if (!paused)
    {
        const maVector3D position = physics != nullptr ? physics->m_common.m_trajectory.m_position : maVector3D(0, 0, 0);
        // The crews run on the time step local to the aircraft's position, while doors and taxiing
        // use the plain one. Without physics the origin and zero rates stand in.
        const float local = coTimeManager_GetLocalTimeStepAt(entity.GetId(), position, 0);
        const float yaw = physics != nullptr ? -physics->m_yawRate : 0.0f;
        const float pitch = physics != nullptr ? -physics->m_pitchRate : 0.0f;
        s_hooks->stepCrews(entity, local, yaw, pitch);
    }
    // Placed after the crew step, so a dying aircraft's crew still moves, but it gets no gear,
    // door, taxi or placement update.
    if (entity.type == aiEntityType_DyingAircraft)
    {
        instance->ResetAnimatedParts();
        return;
    }
    // The sub-models follow the Controls record: landing gear (1 down) and bomb-bay doors (1 open).
    float gear = 0.0f;
    float doors = 0.0f;
    if (aiSwarmBridge_ReadGroundValues(entity, &gear, &doors))
    {
        instance->SetDeployment(0, gear);
        instance->SetDeployment(1, doors);
    }
    // Runs before the placement, so a taxi pitch changed by the hook is already used in this
    // update.
    if (!paused)
        s_hooks->updateTaxiing(entity, timeStep);
    PlaceAircraft(entity, *instance, paused, timeStep);
}

// Moves the player aircraft's small rocking on the ground: draws new random targets at intervals
// and eases pitch and roll towards them. Frozen stops the timer only; the easing towards the
// current targets goes on.
void aiSwarmBridge_StepGroundSway(aiPlayerSwayRecord& sway, float ratio, float speed, float timeStep, bool frozen,
                                  utlRandom* random)
{
    if (!frozen)
        sway.timer += timeStep;
    // The interval shrinks with the ratio: 0.3 seconds at 1, 0.15 at 0.5, and new targets at each
    // call at 0.
    if (sway.timer >= 0.3f * ratio)
    {
        sway.timer = 0.0f;
        // Below a speed of 5 the sway fades out, so a standing aircraft gets targets of 0. At 2.5
        // the scale is 0.5 and the pitch target lies within 0.01 either way. Faster, the ratio
        // decides, never below 0.3.
        const float scale = speed < 5.0f ? speed / 5.0f : std::clamp(ratio, 0.3f, 1.0f);
        // Pitch is drawn before roll; the other order would hand each the other's numbers from the
        // seeded sequence.
        sway.targetPitch = utlRandomRange(random, -0.02f, 0.02f) * scale;
        sway.targetRoll = utlRandomRange(random, -0.01f, 0.01f) * scale;
    }
    // The share of the gap closed per call falls as the ratio rises: pitch goes from 0.9 at ratio
    // 0 to 0.2 at 1, roll from 0.8 to 0.1. It is per call, not per second.
    sway.pitch += (sway.targetPitch - sway.pitch) * (0.9f - 0.7f * ratio);
    sway.roll += (sway.targetRoll - sway.roll) * (0.8f - 0.7f * ratio);
}

namespace
{
// Rotations of row vectors about the model's Z and X axes, exact for the small sway angles (the
// axis-rotation helper takes angles up to 0.001 as none).
maMatrix4x4 RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return maMatrix4x4{{{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}
maMatrix4x4 RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return maMatrix4x4{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}
} // namespace

// Combines pitch and roll into one matrix. With the signs negated, a positive pitch swings +Z
// towards +Y and a positive roll swings +X towards -Y. Rotations do not commute, so the operand
// order matters.
maMatrix4x4 aiSwarmBridge_GroundTilt(float pitch, float roll)
{
    maMatrix4x4 tilt;
    maMatrix4x4_Multiply(&tilt, RotationX(-pitch), RotationZ(-roll));
    return tilt;
}

// Roll from the bob in flight. It fades out as the gear comes down: with the sine at 1 and
// amplitude 0.02 it is -0.03 with the gear up, -0.015 halfway and 0 with it down.
float aiSwarmBridge_BobRoll(float phase, float amplitude, float gear)
{
    return -std::sin(phase) * amplitude * (1.0f - gear) * 1.5f;
}

void aiSwarmActorBridge::PlaceAircraft(aiEntity& entity, gfxSwarmPlaneInstance& instance, bool paused, float timeStep)
{
    aiFlightPhysics* physics = static_cast<aiFlightPhysics*>(entity.GetPhysicsData());
    if (physics == nullptr)
        return;
    const bool player = entity.type == aiEntityType_PlayerAircraft;
    // Only a player aircraft's physics record has a sway record, so the type is tested before the
    // cast. For other aircraft sway stays null, and the code below uses that as its test.
    aiPlayerSwayRecord* sway =
        player ? aiFlightPhysicsPlayer_Sway(*static_cast<aiFlightPhysicsPlayer*>(entity.GetPhysicsData())) : nullptr;
    auto* aircraft = dynamic_cast<aiAircraftEntity*>(&entity);
    if ((physics->m_flightFlags & aiFlightFlag_OnGround) != 0)
    {
        // On the ground the main thread places the instance (the planes batch does it in the air).
        const float taxiPitch = aircraft != nullptr ? aircraft->GetTaxiPitch() : 0.0f;
        float swayPitch = 0.0f;
        float swayRoll = 0.0f;
        if (sway != nullptr)
        {
            const gfxPlaneType* type = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
            const float angle = type != nullptr ? type->flight.taxiAngle : 0.0f;
            // How far the taxi pitch has come towards the type's full angle: 0.1 of 0.2 gives 0.5.
            // A type without an angle gives 0 instead of a division by zero.
            const float ratio = angle != 0.0f ? taxiPitch / angle : 0.0f;
            aiSwarmBridge_StepGroundSway(*sway, ratio, physics->m_common.m_trajectory.m_speed, timeStep, paused,
                                         m_swayRandom.get());
            swayPitch = sway->pitch;
            swayRoll = sway->roll;
        }
        const maMatrix4x4 tilt = aiSwarmBridge_GroundTilt(taxiPitch + swayPitch, swayRoll);
        if (sway != nullptr)
            sway->groundTilt = tilt;
        // Level and still, the instance stands exactly as the entity does.
        if (taxiPitch + swayPitch == 0.0f && swayRoll == 0.0f)
            instance.State().matrix = entity.GetWorldMatrix();
        else
            maMatrix4x4_Multiply(&instance.State().matrix, entity.GetWorldMatrix(), tilt);
        return;
    }
    // In the air only the living, active local player gets the bob; the other aircraft keep the
    // matrix they have.
    if (paused || sway == nullptr || aircraft == nullptr || !aircraft->IsLocalPlayer() || entity.IsDeadOrDying() ||
        !entity.IsActive())
        return;
    float gear = 0.0f;
    float doors = 0.0f;
    aiSwarmBridge_ReadGroundValues(entity, &gear, &doors);
    maMatrix4x4& matrix = instance.State().matrix;
    // Turns the matrix already in the instance, so the planes batch must have finished writing it.
    // Without a fresh matrix in between, a second call would add the roll again.
    maMatrix4x4_Multiply(&matrix, matrix, RotationZ(aiSwarmBridge_BobRoll(sway->bobPhase, sway->bobAmplitude, gear)));
    sway->airborne = matrix;
}

void aiSwarmActorBridge::UpdateGroundEntity(aiEntity& entity, bool paused, float timeStep)
{
    const int32_t family = FamilyOf(entity.type);
    if (family < 0)
        return; // buildings keep their generic transform; ships go through their own batch
    // A missing actor gives a null pool and so no transform, and the entity is skipped.
    gfxSwarmInstancePool* pool = aiModelInstance_FindActor(entity, family);
    const int32_t index = m_manager.GetSwarmInstance(entity.GetId());
    gfxSwarmInstanceTransform* transform = pool != nullptr ? pool->GetTransform(index) : nullptr;
    if (transform == nullptr)
        return;
    transform->matrix = entity.GetWorldMatrix();
    // Damage is the missing share of health, held to 0 to 1: health 0.25 gives 0.75, and a
    // fraction of 1.2 gives 0.
    const float fraction = 1.0f - entity.GetHealthFraction();
    transform->damageLevel = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    // A vehicle-kind instance takes the state at once (the entity's model matrix reads it back);
    // a ground vehicle's wreck waits for its explosion delay.
    if (auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(pool))
        if (gfxSwarmVehicleInstance* instance = vehicle->GetInstance(index))
        {
            // Only ground vehicles have an explosion delay. Trains and flak guns keep null here.
            auto* ground = entity.type == aiEntityType_ComplexVehicle || entity.type == aiEntityType_SimpleVehicle ||
                                   entity.type == aiEntityType_DyingVehicle
                               ? dynamic_cast<aiVehicleEntity*>(&entity)
                               : nullptr;
            // A paused game passes a time step of 0, so no time is handed on for the delay.
            gfxSwarmVehicleInstance_TakeEntityState(*instance, transform->matrix, transform->damageLevel,
                                                    ground != nullptr ? &ground->m_explosionDelay : nullptr,
                                                    paused ? 0.0f : timeStep);
            // The instance decides the damage to show, which can lag behind the entity's, so it is
            // read back to keep the transform in step.
            transform->damageLevel = instance->damage;
            float angles[gfxSwarmVehicleInstance_MaxTurretPairs][2];
            bool skip[gfxSwarmVehicleInstance_MaxTurretPairs];
            const int32_t turrets = ReadTurretAngles(entity, angles, skip, gfxSwarmVehicleInstance_MaxTurretPairs);
            for (int32_t k = 0; k < turrets; ++k)
            {
                if (skip[k])
                    continue;
                // The arrays hold yaw first, while SetTurretAngles takes pitch first, hence the
                // swapped indexes.
                instance->SetTurretAngles(k, angles[k][1], angles[k][0]);
                // The transform has room for fewer turrets than the instance may take, so pairs
                // beyond its limit go to the instance alone.
                if (k < gfxSwarmInstance_MaxTurrets)
                {
                    transform->turretAngles[k][0] = angles[k][0];
                    transform->turretAngles[k][1] = angles[k][1];
                }
            }
        }
    if (!paused && entity.type == aiEntityType_SimpleVehicle)
        s_hooks->stepEffects(entity, timeStep);
    // A searchlight's beam starts where the searchlight now stands while its light is on.
    if (entity.type == aiEntityType_Spotlight)
        if (const auto* light = static_cast<const aiSpotlight*>(entity.GetSpotlightData()))
            if (light->state != aiSpotlightState_Off)
                aiSpotlight_PlaceBeam(*light, transform->matrix);
}
