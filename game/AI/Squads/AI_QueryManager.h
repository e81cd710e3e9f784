#pragma once
// The query manager: answers the AI's spatial questions (which entity in a box to take) over the
// entity occupancy tree that the entity manager keeps. A question is an aiQuery; main-thread
// callers get the answer at once (ExecuteQuery); queries that arrive as remote calls while a
// pipe is read are queued into the query table, answered by the stage-6 jobs of the simulation
// batch on the worker thread and acted on at the start of the next frame (ActOnJobResults).

#include <cstdint>
#include <memory>
#include <vector>

#include "Job/JOB_Wait.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Random.h"
#include "Utility/UTL_Visitor.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"
#include "AI/World/AI_EntityOccupancy.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Squads/AI_QueryRecords.h"

class JobBatch;
class aiCloudIntersectionCache;
class aiEntity;
class aiMissionSpec;
class aiMovementPath;
struct aiReplayCounts;
struct utlAlignedBoxTree;

typedef int32_t aiEntityId;

// ---------------------------------------------------------------------------
// The query record: twelve 32-bit little-endian words; the same bytes are the payload of the
// remote calls that carry a query.
enum aiQueryType : int32_t
{
    aiQueryType_NearestAny = 0,
    aiQueryType_RandomAny = 1,
    aiQueryType_NearestEnemy = 2,
    aiQueryType_RandomEnemy = 3,
    aiQueryType_NearestNonEnemy = 4,
    aiQueryType_RandomNonEnemy = 5,
};

enum aiQueryTokens : int32_t
{
    aiQueryTokens_Untargeted = 0,
    aiQueryTokens_FreeSlot = 1,
    aiQueryTokens_UntargetedElseFreeSlot = 2,
    aiQueryTokens_Any = 3,
};

// m_readiness values; any other value accepts every candidate.
constexpr int32_t aiQueryReadiness_Airborne = 0;
constexpr int32_t aiQueryReadiness_Any = 1;

struct aiQuery
{
    uint32_t m_entityTypeMask;  // bit (type mod 32); -1 all
    uint32_t m_unitTypeMask;    // bit (unit type mod 32); -1 all
    int32_t m_queryType;        // aiQueryType
    aiEntityId m_querierId;     // never chosen itself
    int32_t m_tokenCondition;   // aiQueryTokens
    int32_t m_readiness;
    float m_boxMin[3];
    float m_boxMax[3];
};
static_assert(sizeof(aiQuery) == 48);

// What ActOnJobResults does with a queued query's answer.
enum aiQueryReason : uint32_t
{
    aiQueryReason_EntityId = 0,            // first: result handle
    aiQueryReason_TargetRecord = 1,        // first: result handle
    aiQueryReason_KnowledgeTarget = 2,     // first: querier id
    aiQueryReason_TurretTarget = 3,        // first: entity id, extra: turret index
    aiQueryReason_SharedTurretTarget = 4,  // first: entity id, extra: turret index
};

// How the query table is cut into stage-6 jobs.
struct aiQueryJobPartition
{
    int32_t queriesPerJob;  // Q, a multiple of 16
    int32_t jobCount;       // J
};
constexpr uint32_t aiQueryJob_ByteBudget = 204800;
constexpr uint32_t aiQueryJob_BytesPerQuery = 54;
constexpr int32_t aiQueryJob_MinJobs = 8;
// Q and J for a table of capacity slots when each job also carries fixedBytes of shared data.
aiQueryJobPartition aiQueryManager_ChooseJobPartition(uint32_t capacity, uint64_t fixedBytes, bool log = false);
// Fixed job data for a tree of nodeCapacity nodes of userDataStride bytes and a constants table.
uint64_t aiQueryManager_FixedJobBytes(uint32_t constantsBytes, uint32_t nodeCapacity, uint32_t userDataStride);

// Parameters of one AI_FindEntityJob (native pointers; the job reads the shared tree).
struct aiFindEntityJobData
{
    const aiQuery* queries;
    const uint16_t* querierNodes;
    int32_t* foundIds;
    uint32_t count;
    const utlAlignedBoxTree* tree;
    const uint32_t* constants;
};
struct Job;
// Fills a stage-6 job's parameter area (AI_JobKernels.cpp: AI_FindEntityJob).
void aiFindEntityJob_Setup(Job* job, const aiFindEntityJobData& data);
// What one job does, on the calling thread.
void aiFindEntityJob_Run(const aiFindEntityJobData& data);

// ---------------------------------------------------------------------------
class aiQueryManager : public crSingleton<aiQueryManager>, public aiRecordedManager
{
public:
    // Bytes of the own pipe per mission entity.
    static constexpr uint32_t kOwnPipeBytesPerEntity = 224;
    // A queued query's slot when its job slice had no room: answered at once.
    static constexpr int32_t kAnsweredAtOnce = -1;

    explicit aiQueryManager(uint32_t entityCount);
    ~aiQueryManager() override;

    // ---- Query table and job batch ----
    uint32_t GetCapacity() const { return m_capacity; }
    // Stage 6 of the simulation batch, once per mission.
    void InitialiseJobBatch(JobBatch& batch);
    const aiQueryJobPartition& GetJobPartition() const { return m_partition; }
    // Immediate answer on the main thread with the manager's own generator; -1 for none.
    aiEntityId ExecuteQuery(const aiQuery& query);
    // The slot used; kAnsweredAtOnce when the query's job slice was full and it was acted on now.
    int32_t QueueQuery(const aiQuery& query, aiQueryReason reason, uint32_t first, uint32_t extra);
    // Waits for the previous batch's stage-6 jobs and acts on every queued answer in queue order.
    void ActOnJobResults();
    // Set by the in-game simulation step right before it kicks the batch.
    void SetBatchInFlight() { m_batchInFlight = true; }
    // Waits for a kicked batch's stage-6 jobs without acting on them (they read the frame's
    // constants, which change after this).
    void WaitForJobs();
    bool IsBatchInFlight() const { return m_batchInFlight; }
    uint32_t GetQueuedCount() const { return m_queued; }
    // The querier node id of a slot (0xFFFF empty) and its found id, for inspection.
    uint16_t GetSlotQuerierNode(uint32_t slot) const { return slot < m_capacity ? m_querierNodes[slot] : 0xFFFF; }
    int32_t GetSlotFoundId(uint32_t slot) const { return slot < m_capacity ? m_foundIds[slot] : -1; }
    // Runs every filled slot's query at once on the calling thread (what the jobs do), for a
    // batch that has no stage 6.
    void RunQueuedQueriesNow();
    // Whether remote calls carrying a query are being queued (a pipe is being read).
    bool IsDeferring() const { return m_deferring; }

    // ---- Pipes ----
    // Reads every remote call of the pipe with the deferring flag raised: {seen, handled}.
    aiReplayCounts ProcessPipe(vnPipe* pipe);
    // End of the entity manager's second update: ticks the cloud cache, reads the own pipe and
    // empties it.
    void PerformQueries();
    // The own pipe as {buffer, capacity}: the main-thread AI update writes its remote calls here.
    vnPipe* GetOwnPipe() { return &m_ownPipe; }
    vnPipe* GetPipe() { return &m_ownPipe; }
    // Carries out the query manager's remote calls of a pipe (AI_QueryRemoteCalls.cpp).
    aiReplayCounts DispatchRemoteCall(vnPipe* pipe);

    // ---- Occupancy ----
    // The record of a tree node; null for 0xFFFF or a node outside the tree.
    static aiEntityOccupancyData* GetOccupancyData(uint16_t nodeId);
    // The node's box (min x, y, z, max x, y, z); false (box untouched) without such a node.
    static bool GetOccupancyBox(uint16_t nodeId, float box[6]);
    // True when the id is not 0xFFFF and the node carries the tree's removed mark.
    static bool IsOccupancyNodeRemoved(uint16_t nodeId);
    // Same as GetOccupancyData (former name).
    aiEntityOccupancyData* GetOccupancy(uint32_t nodeId)
    {
        return nodeId <= 0xFFFF ? GetOccupancyData(uint16_t(nodeId)) : nullptr;
    }
    // The occupancy record an entity would get this frame (fields from its state, tokens from
    // its token record); used by the tree's update and by callers that need a record for an
    // entity without a node.
    static aiEntityOccupancyData MakeOccupancy(const aiEntity& entity);

    // ---- Visitors and spatial searches (AI_QueryVisitors.cpp) ----
    // Visits the occupancy record of every node whose box meets the box (inclusive).
    static void VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor);
    static void VisitEntitiesInBox(const float box[6], aiOccupancyVisitor& visitor);
    uint32_t CountEnemiesNear(aiEntityId entity, float radius);
    uint32_t CountEnemyAcesNear(aiEntityId entity, float radius);
    aiEntityId FindNearestUntargetedInList(aiEntityId querier, int32_t entityListId);
    aiEntityId FindNearestHarassingInList(aiEntityId querier, int32_t entityListId);
    aiEntityId QueryEntityList(const aiQuery& query, int32_t entityListId, uint8_t fallBack);
    aiEntityId FindNearestEnemy(aiEntityId querier, int32_t kind);
    bool CanAttackAnyInList(aiEntityId entity, int32_t entityListId);

    // ---- Targets, turrets, knowledge (AI_QueryTargets.cpp) ----
    aiTargetRecord GetTargetRecord(aiEntityId entity);
    aiTargetingKnowledge GetTargetingKnowledge(aiEntityId entity);
    // The found id (or its target record) goes to the result handle; deferred while a pipe is read.
    void FindEntity(ivResult result, const aiQuery& query);
    void FindEntityInList(ivResult result, const aiQuery& query, int32_t entityListId, uint8_t fallBack);
    void FindTargetRecord(ivResult result, const aiQuery& query);
    void FindTargetRecordInList(ivResult result, const aiQuery& query, int32_t entityListId, uint8_t fallBack);
    void SetTurretTargetEntity(aiEntityId entity, int32_t turretIndex, aiEntityId target);
    void SetTurretTargetFromQuery(const aiQuery& query, aiEntityId entity, int32_t turretIndex);
    void SetTurretTargetFromList(const aiQuery& query, aiEntityId entity, int32_t turretIndex, int32_t entityListId,
                                 uint8_t fallBack);
    void SetSharedTurretTarget(aiEntityId entity, int32_t turretIndex, aiEntityId target);
    void SetSharedTurretTargetFromQuery(const aiQuery& query, aiEntityId entity, int32_t turretIndex);
    void SetSharedTurretTargetFromList(const aiQuery& query, aiEntityId entity, int32_t turretIndex,
                                       int32_t entityListId, uint8_t fallBack);
    void SetKnowledgeTarget(aiEntityId entity, aiEntityId target);
    void SetKnowledgeTargetToPlayer(aiEntityId entity);
    void SetKnowledgeTargetFromQuery(const aiQuery& query);
    float GetCloudFactor(aiEntityId first, aiEntityId second);
    aiApproachSector AllocateApproachSector(aiEntityId entity);
    void ReleaseApproachSector(aiEntityId entity, int32_t sector, int32_t band);

    // ---- Waypoints and path sequences (AI_QueryWaypointChoice.cpp); placement ids ----
    int32_t FindNearestWaypoint(const maVector3D& point, uint32_t hintMask);
    int32_t ChooseWaypoint(aiEntityId entity, int32_t fromWaypoint, uint32_t hintMask, int32_t previousWaypoint);
    aiWaypointPositionAnswer ChooseNextWaypoint(aiEntityId entity, int32_t waypoint, uint32_t hintMask);
    // The waypoint choice near a point (remote id 0x11100A).
    aiWaypointPositionAnswer ChooseWaypointNearPoint(const maVector3D& point, uint32_t hintMask);
    aiWaypointPositionAnswer GetWaypointPosition(int32_t waypoint);
    int32_t FindMovementPath(int32_t firstWaypoint, int32_t secondWaypoint);
    // Null when the index names no movement path.
    const aiMovementPath* GetMovementPath(int32_t pathIndex);
    aiPathSequence CompletePathSequence(int32_t startWaypoint, uint32_t hintMask);

    aiCloudIntersectionCache* GetCloudCache() const { return m_cloudCache.get(); }
    utlRandom* GetRandom() { return &m_random; }

private:
    // The slot of the i-th query queued since the last ActOnJobResults; false when it lies beyond
    // its job's slice.
    bool SlotOfQueued(uint32_t i, uint32_t* slot) const;
    uint32_t SliceLength(uint32_t job) const;
    // Acts on one answer for the reason (the table of ActOnJobResults).
    void ActOn(aiQueryReason reason, uint32_t first, uint32_t extra, aiEntityId found);

    uint32_t m_capacity;
    std::unique_ptr<aiQuery[]> m_queries;
    std::unique_ptr<uint32_t[]> m_reasons;
    std::unique_ptr<uint16_t[]> m_querierNodes;
    std::unique_ptr<uint32_t[]> m_targets;  // first, extra per slot
    std::unique_ptr<int32_t[]> m_foundIds;
    std::unique_ptr<aiCloudIntersectionCache> m_cloudCache;
    std::vector<aiFindEntityJobData> m_jobData;
    utlRandom m_random;
    JobEvent m_jobEvent;
    uint32_t m_queued = 0;
    aiQueryJobPartition m_partition = {0, 0};
    bool m_batchInFlight = false;
    bool m_jobsWaited = false;
    bool m_deferring = false;
    vnPipe m_ownPipe = {};
};

// The mission whose movement paths the waypoint operations answer from: set when the entity
// manager takes a mission specification, cleared when that specification goes.
void aiQueryManager_SetMission(const aiMissionSpec* spec);
const aiMissionSpec* aiQueryManager_GetMission();
