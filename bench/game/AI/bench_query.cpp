// Query evaluation: one query's cost per candidate over the occupancy tree against a plain loop
// over the same records with the same conditions; and one stage-6 batch of K queries run as jobs
// against the same queries run one after another on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AI/World/AI_EntityOccupancy.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Squads/AI_QueryCondtions.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Mission/AI_Team.h"
#include "Containers/UTL_AABBTree.h"
#include "Job/JOB_Batch.h"
#include "Utility/UTL_Random.h"
#include "bench_jobsystem.h"

namespace
{
constexpr uint32_t kEntities = 1000;

// One set of records feeds both the tree and the plain loop, so the rows compare the same data.
// Record i has entity id i and tree node i, which lets the benchmarks use one number as querier
// id, record index and node index. The scene owns its tree through a raw pointer and frees it in
// the destructor, so it must not be copied.
struct Scene
{
    std::vector<aiEntityOccupancyData> records;
    utlAlignedBoxTree* tree = nullptr;

    explicit Scene(uint32_t count)
    {
        utlRandom random;
        utlRandom_Seed(&random, 99);
        tree = utlAlignedBoxTree_Create(count, uint32_t(sizeof(aiEntityOccupancyData)));
        for (uint32_t i = 0; i < count; ++i)
        {
            aiEntityOccupancyData record;
            record.m_entityId = uint16_t(i);
            record.position = maVector3D(utlRandomRange(&random, -5000, 5000), utlRandomRange(&random, 100, 3000),
                                         utlRandomRange(&random, -5000, 5000));
            // The fields follow the index so that the mix is the same on every run: even ids get
            // team 1 and odd ids team 2, and ids 0, 3, 6 and so on get type 6.
            record.team = uint8_t(1 + i % 2);
            record.type = uint8_t(i % 3 == 0 ? 6 : 1);
            record.unitType = 1;
            record.radius = 10.0f;
            record.tokenCount = 2;
            // Each fifth record has its first of two slots held by entity 7 and the second free,
            // the others have both free. With 1000 records that is 200 partly held ones, so both
            // branches of the token condition get work.
            record.tokenHolders[0] = i % 5 == 0 ? uint16_t(7) : aiOccupancy_FreeToken;
            record.tokenHolders[1] = aiOccupancy_FreeToken;
            records.push_back(record);
            // The node goes in with an empty box to reserve its place. The writer below addresses
            // nodes by index, so there must be one for each record before it begins.
            utlAlignedBoxTree_AddNode(tree, 0, 0, 0, 0, 0, 0);
        }
        aiOccupancyTreeWriter writer;
        writer.Begin(tree);
        for (uint32_t i = 0; i < count; ++i)
            writer.Add(uint16_t(i), records[i]);
        writer.Finish();
    }
    ~Scene() { utlAlignedBoxTree_Destroy(tree); }
};

// half is the distance from the querier to each face of the box, so 3000 gives a box 6000 across.
// The masks have every bit set, which leaves the choice to the box, the teams and the token
// condition.
aiQuery Query(int32_t querier, const aiEntityOccupancyData& record, float half)
{
    aiQuery query;
    query.m_entityTypeMask = 0xFFFFFFFFu;
    query.m_unitTypeMask = 0xFFFFFFFFu;
    query.m_queryType = aiQueryType_NearestEnemy;
    query.m_querierId = querier;
    query.m_tokenCondition = aiQueryTokens_UntargetedElseFreeSlot;
    query.m_readiness = aiQueryReadiness_Any;
    query.m_boxMin[0] = record.position.x - half;
    query.m_boxMin[1] = record.position.y - half;
    query.m_boxMin[2] = record.position.z - half;
    query.m_boxMax[0] = record.position.x + half;
    query.m_boxMax[1] = record.position.y + half;
    query.m_boxMax[2] = record.position.z + half;
    return query;
}

// The same selection written as a plain loop over the record array (no tree, no predicates).
aiEntityId PlainLoop(const std::vector<aiEntityOccupancyData>& records, const aiQuery& query,
                     const aiEntityOccupancyData& querier)
{
    // Both distances start at the largest finite float, so the first candidate of each kind
    // replaces it. The two kinds are tracked apart because the preference between them can only be
    // settled after the last record.
    float bestUntargeted = 3.4028235e38f;
    float bestFree = 3.4028235e38f;
    int32_t untargeted = -1;
    int32_t free = -1;
    for (const aiEntityOccupancyData& c : records)
    {
        // The radius widens the candidate to a box, so one whose centre lies outside can still
        // pass. With a query face at x = 3000, a record at 3005 with radius 10 reaches back to
        // 2995 and is kept.
        if (c.m_entityId == querier.m_entityId || c.position.x + c.radius < query.m_boxMin[0] ||
            c.position.x - c.radius > query.m_boxMax[0] || c.position.y + c.radius < query.m_boxMin[1] ||
            c.position.y - c.radius > query.m_boxMax[1] || c.position.z + c.radius < query.m_boxMin[2] ||
            c.position.z - c.radius > query.m_boxMax[2] || !aiTeam_AreEnemies(aiTeam(querier.team), aiTeam(c.team)))
            continue;
        const float dx = c.position.x - querier.position.x;
        const float dy = c.position.y - querier.position.y;
        const float dz = c.position.z - querier.position.z;
        // Squared distances order candidates just as true distances do, so no square root is
        // needed. The strict comparisons below keep the earlier record on a tie.
        const float d = dx * dx + dy * dy + dz * dz;
        if (aiQueryConditions_IsUntargeted(c))
        {
            if (d < bestUntargeted)
                bestUntargeted = d, untargeted = c.m_entityId;
        }
        else if (aiQueryConditions_HasFreeSlot(c, querier.m_entityId) && d < bestFree)
            bestFree = d, free = c.m_entityId;
    }
    // An untargeted enemy wins even when one with a free slot is nearer. If neither kind was
    // found, free is still -1, which no 16-bit entity id can equal once widened.
    return untargeted >= 0 ? untargeted : free;
}

// Every record is a candidate: the box holds the whole scene.
void BM_QueryTree_PerCandidate(benchmark::State& state)
{
    Scene scene(kEntities);
    // Positions span -5000 to 5000 on x and z, so no record is more than 10000 from the querier on
    // an axis. A half size of 20000 therefore covers them all, and the 1000 items counted per
    // iteration are real box tests.
    const aiQuery query = Query(0, scene.records[0], 20000.0f);
    utlRandom random;
    utlRandom_Seed(&random, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(aiQuery_Evaluate(query, scene.tree, scene.records[0], &random, false));
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_QueryTree_PerCandidate);

void BM_QueryPlainLoop_PerCandidate(benchmark::State& state)
{
    Scene scene(kEntities);
    const aiQuery query = Query(0, scene.records[0], 20000.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainLoop(scene.records, query, scene.records[0]));
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_QueryPlainLoop_PerCandidate);

// Typical AI queries: a box of 3000 m around the querier, one per entity.
void BM_QueryTree_LocalBoxes(benchmark::State& state)
{
    Scene scene(kEntities);
    std::vector<aiQuery> queries;
    for (uint32_t i = 0; i < kEntities; ++i)
        queries.push_back(Query(int32_t(i), scene.records[i], 3000.0f));
    utlRandom random;
    utlRandom_Seed(&random, 1);
    for (auto _ : state)
        for (uint32_t i = 0; i < kEntities; ++i)
            benchmark::DoNotOptimize(aiQuery_Evaluate(queries[i], scene.tree, scene.records[i], &random, false));
    // Items here are whole queries, one per entity, not candidates, so this rate compares with the
    // other local-box row and not with the per-candidate rows.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_QueryTree_LocalBoxes);

void BM_QueryPlainLoop_LocalBoxes(benchmark::State& state)
{
    // The seed in Scene is fixed, so this scene equals the one the tree row uses. Each query still
    // visits all 1000 records, which makes a million record visits per iteration.
    Scene scene(kEntities);
    std::vector<aiQuery> queries;
    for (uint32_t i = 0; i < kEntities; ++i)
        queries.push_back(Query(int32_t(i), scene.records[i], 3000.0f));
    for (auto _ : state)
        for (uint32_t i = 0; i < kEntities; ++i)
            benchmark::DoNotOptimize(PlainLoop(scene.records, queries[i], scene.records[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_QueryPlainLoop_LocalBoxes);

// K = 4 x entities queries: the stage-6 jobs of one batch against one thread running them all.
struct QueryTable
{
    std::vector<aiQuery> queries;
    std::vector<uint16_t> nodes;
    std::vector<int32_t> found;

    explicit QueryTable(const Scene& scene)
    {
        for (uint32_t i = 0; i < 4 * kEntities; ++i)
        {
            // The querier wraps round the scene, so each entity asks four times: query 2345
            // belongs to entity 345.
            const uint32_t querier = i % kEntities;
            queries.push_back(Query(int32_t(querier), scene.records[querier], 3000.0f));
            nodes.push_back(uint16_t(querier));
        }
        found.assign(queries.size(), -1);
    }
};

void BM_QueryBatch_Jobs(benchmark::State& state)
{
    // Locals are destroyed in reverse order, so the batch goes before the table and scene its jobs
    // point into, and the job system goes last.
    ScopedJobSystem jobs(int(state.range(0)));
    Scene scene(kEntities);
    QueryTable table(scene);
    const uint32_t capacity = uint32_t(table.queries.size());
    const aiQueryJobPartition partition = aiQueryManager_ChooseJobPartition(
        capacity, aiQueryManager_FixedJobBytes(224, kEntities, uint32_t(sizeof(aiEntityOccupancyData))));
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    JobList* list = batch.AddJobList(uint32_t(partition.jobCount));
    for (int32_t j = 0; j < partition.jobCount; ++j)
    {
        // Each job takes its own run of consecutive queries, and the last one takes what remains.
        // With 300 queries a job, for example, job 13 would start at 3900 and get 100 of the 4000.
        // The subtraction is unsigned, so first must not exceed capacity.
        const uint32_t first = uint32_t(j * partition.queriesPerJob);
        const uint32_t count = std::min(uint32_t(partition.queriesPerJob), capacity - first);
        aiFindEntityJob_Setup(list->AddJob(&aiQueryJobTable[0]),
                              {table.queries.data() + first, table.nodes.data() + first, table.found.data() + first,
                               count, scene.tree, nullptr});
    }
    for (auto _ : state)
    {
        // The jobs are set up once and the same batch is kicked again each iteration. The wait
        // must come before the next kick, and it brings the jobs' whole run into the measured
        // time.
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * capacity);
}
// Wall-clock time is used because the work runs on other threads, which the main thread's CPU time
// would not show. The serial row uses it too, so that the two can be compared.
BENCHMARK(BM_QueryBatch_Jobs)->Arg(3)->UseRealTime();

void BM_QueryBatch_Serial(benchmark::State& state)
{
    Scene scene(kEntities);
    QueryTable table(scene);
    const uint32_t capacity = uint32_t(table.queries.size());
    for (auto _ : state)
        aiFindEntityJob_Run({table.queries.data(), table.nodes.data(), table.found.data(), capacity, scene.tree, nullptr});
    state.SetItemsProcessed(int64_t(state.iterations()) * capacity);
}
BENCHMARK(BM_QueryBatch_Serial)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
