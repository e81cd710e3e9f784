/*
 * Tests both ends of the remote calls to the query manager. On the sending end, an aiQueryInvoke
 * proxy called within an ivInvokeScope writes a record of method id, payload size, result handle
 * and payload to the bound pipe, and Records reads it back raw. On the receiving end,
 * QueryRemoteCallsTest builds a small world, and its Run posts calls and has DispatchRemoteCall
 * carry them out. Answers land in a results buffer and are fetched by handle with Read.
 * ProcessPipe differs in that it holds queries back until ActOnJobResults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_QueryRecords.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI_BoxCollisionTestSupport.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_TurretTestWorld.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
struct QueryPipe
{
    // The buffer lives exactly as long as this object, so a block handed out by Block must not be
    // used after it.
    explicit QueryPipe(uint32_t capacity = 2048) { vnPipe_Create(&pipe, capacity); }
    ~QueryPipe() { vnPipe_Destroy(&pipe); }
    // Only the buffer and its capacity are passed on, so the used length has to travel inside the
    // buffer itself. Records relies on the same when it builds its reader.
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};

// One record as written: header words and payload.
struct QueryRemoteCallsRecord
{
    uint32_t id;
    uint32_t size;
    // Equals ivResult_None when the method gives no answer.
    ivResult handle;
    std::vector<uint8_t> payload;
    // Counts in words of 4 bytes from the start of the payload and does not check the range. The
    // copy avoids reading an int through a byte pointer that may not be aligned for it.
    int32_t Int(size_t word) const
    {
        int32_t v = 0;
        std::memcpy(&v, payload.data() + 4 * word, 4);
        return v;
    }
};

std::vector<QueryRemoteCallsRecord> Records(const vnPipe& pipe)
{
    std::vector<QueryRemoteCallsRecord> records;
    vnReceivePipe reader = {pipe.buffer, pipe.capacity, 0};
    uint32_t words[3];
    // Each header is followed directly by its payload, so the payload must be read in full before
    // the next ReadCommand, or its bytes would be taken for a header.
    while (vnReceivePipe_ReadCommand(&reader, &words[0], &words[1], &words[2]))
    {
        QueryRemoteCallsRecord record{words[0], words[1], words[2], std::vector<uint8_t>(words[1])};
        if (words[1] > 0)
            vnReceivePipe_Read(&reader, record.payload.data(), words[1]);
        records.push_back(std::move(record));
    }
    return records;
}

// A query with the masks open and the box given.
aiQuery BoxQuery(int32_t querier, int32_t type, float half = 1000.0f)
{
    // Fields not set below stay zero. The box is centred on the world origin, not on the querier,
    // and with a half size of 1000 it holds all the entities that Make places.
    aiQuery query = {};
    query.m_entityTypeMask = 0xFFFFFFFFu;
    query.m_unitTypeMask = 0xFFFFFFFFu;
    query.m_queryType = type;
    query.m_querierId = querier;
    query.m_tokenCondition = aiQueryTokens_Any;
    query.m_readiness = 1;
    for (int32_t i = 0; i < 3; ++i)
    {
        query.m_boxMin[i] = -half;
        query.m_boxMax[i] = half;
    }
    return query;
}

} // namespace

// ---------------------------------------------------------------------------
// The sender side alone: every proxy writes its method id, the packed argument bytes and a
// result handle exactly when the method answers.
TEST(QueryRemoteCallsSender, EveryProxyWritesItsIdPayloadAndHandle)
{
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1);
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 40, 132);
    const aiQuery query = BoxQuery(3, aiQueryType_NearestEnemy);
    const maVector3D point(1.0f, 2.0f, 3.0f);
    namespace q = aiQueryInvoke;
    // One row per method, in the order of the method ids. The order matters: a record is picked
    // out further down by its id's distance from aiQueryMethod_First. A new method needs a row at
    // its own place.
    const struct
    {
        uint32_t id;
        bool answers;
        std::function<void()> post;
    } cases[] = {
        {aiQueryMethod_FindNearestUntargetedInList, true, [] { q::FindNearestUntargetedInList(1, 2); }},
        {aiQueryMethod_FindNearestEnemy, true, [] { q::FindNearestEnemy(1, 7); }},
        {aiQueryMethod_FindNearestHarassingInList, true, [] { q::FindNearestHarassingInList(1, 2); }},
        {aiQueryMethod_GetTargetRecord, true, [] { q::GetTargetRecord(1); }},
        {aiQueryMethod_FindEntity, true, [&] { q::FindEntity(query); }},
        {aiQueryMethod_FindEntityInList, true, [&] { q::FindEntityInList(query, 9, true); }},
        {aiQueryMethod_FindTargetRecord, true, [&] { q::FindTargetRecord(query); }},
        {aiQueryMethod_FindTargetRecordInList, true, [&] { q::FindTargetRecordInList(query, 9, false); }},
        {aiQueryMethod_FindNearestWaypoint, true, [&] { q::FindNearestWaypoint(point, 8); }},
        {aiQueryMethod_ChooseWaypointNear, true, [&] { q::ChooseWaypointNear(point, 8); }},
        {aiQueryMethod_ChooseNextWaypoint, true, [] { q::ChooseNextWaypoint(1, 200, 0); }},
        {aiQueryMethod_GetWaypointPosition, true, [] { q::GetWaypointPosition(200); }},
        {aiQueryMethod_FindMovementPath, true, [] { q::FindMovementPath(200, 201); }},
        {aiQueryMethod_GetMovementPath, true, [] { q::GetMovementPath(0); }},
        {aiQueryMethod_CompletePathSequence, true, [] { q::CompletePathSequence(210, 2); }},
        {aiQueryMethod_GetTargetingKnowledge, true, [] { q::GetTargetingKnowledge(1); }},
        {aiQueryMethod_ForceTurretTarget, false, [] { q::ForceTurretTarget(1, -1, 2); }},
        {aiQueryMethod_SetTurretTargetEntity, false, [] { q::SetTurretTargetEntity(1, 0, 2); }},
        {aiQueryMethod_SetTurretTargetFromQuery, false, [&] { q::SetTurretTargetFromQuery(query, 1, 0); }},
        {aiQueryMethod_SetTurretTargetFromList, false, [&] { q::SetTurretTargetFromList(query, 1, 0, 9, true); }},
        {aiQueryMethod_SetSharedTurretTarget, false, [] { q::SetSharedTurretTarget(1, 0, 2); }},
        {aiQueryMethod_SetSharedTurretTargetFromQuery, false, [&] { q::SetSharedTurretTargetFromQuery(query, 1, 0); }},
        {aiQueryMethod_SetSharedTurretTargetFromList, false,
         [&] { q::SetSharedTurretTargetFromList(query, 1, 0, 9, true); }},
        {aiQueryMethod_SetKnowledgeTarget, false, [] { q::SetKnowledgeTarget(1, 2); }},
        {aiQueryMethod_SetKnowledgeTargetToPlayer, false, [] { q::SetKnowledgeTargetToPlayer(1); }},
        {aiQueryMethod_SetKnowledgeTargetFromQuery, false, [&] { q::SetKnowledgeTargetFromQuery(query); }},
        {aiQueryMethod_GetCloudFactor, true, [] { q::GetCloudFactor(1, 2); }},
        {aiQueryMethod_AllocateApproachSector, true, [] { q::AllocateApproachSector(1); }},
        {aiQueryMethod_ReleaseApproachSector, false, [] { q::ReleaseApproachSector(1, 3, 2); }},
    };
    // Fails when a method is added without a row, so no proxy can go untested unnoticed.
    ASSERT_EQ(std::size(cases), size_t(aiQueryMethod_Last - aiQueryMethod_First + 1));
    QueryPipe pipe(4096);
    {
        // The binding holds only while the scope lives. The proxies have to be called inside the
        // block, and the pipe is read after it has closed.
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
        for (const auto& c : cases)
            c.post();
    }
    const std::vector<QueryRemoteCallsRecord> records = Records(pipe.pipe);
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].id, cases[i].id);
        EXPECT_EQ(records[i].size, aiQueryMethod_GetPayloadSize(cases[i].id));
        // A method that answers must have reserved a handle, and one that does not must leave
        // ivResult_None, so both directions are compared.
        EXPECT_EQ(records[i].handle != ivResult_None, cases[i].answers);
    }
    // Packing: the query first, then the words, the fall-back flag as one byte.
    const QueryRemoteCallsRecord& list = records[size_t(aiQueryMethod_SetTurretTargetFromList - aiQueryMethod_First)];
    // The query takes 48 bytes, three words take 12 and the flag 1, which makes 61. Word 12 is
    // therefore the first after the query (12 x 4 = 48), and the flag sits at byte 60.
    ASSERT_EQ(list.size, 48u + 13u);
    EXPECT_EQ(std::memcmp(list.payload.data(), &query, 48), 0);
    EXPECT_EQ(list.Int(12), 1);
    EXPECT_EQ(list.Int(13), 0);
    EXPECT_EQ(list.Int(14), 9);
    EXPECT_EQ(list.payload[60], 1);
    const QueryRemoteCallsRecord& release = records.back();
    EXPECT_EQ(release.Int(0), 1);
    EXPECT_EQ(release.Int(1), 3);
    EXPECT_EQ(release.Int(2), 2);
    // Ids that belong to no method have a payload size of 0.
    EXPECT_EQ(aiQueryMethod_GetPayloadSize(0x111000), 0u);
    EXPECT_EQ(aiQueryMethod_GetPayloadSize(0x11101E), 0u);
    // The buffer was created from the registry, so it is freed first.
    ivResultsBuffer_Free(results);
    ivResultDatabase_Free(&registry);
}

TEST(QueryRemoteCallsSender, UnboundCallsAreFatal)
{
    // No scope is open here, so the proxy has no pipe to write to and ends the program. The death
    // test runs the call in a child process, and the test itself goes on.
    EXPECT_DEATH(aiQueryInvoke::SetKnowledgeTarget(1, 2),
                 "Tried to call aiQueryManager via Invoke - main thread must call aiQueryManager's methods directly");
}

// ---------------------------------------------------------------------------
// The manager's side, against a live entity table.
class QueryRemoteCallsTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        aiComponentCountHooks hooks;
        // The hook has to be in place before Make builds the entities, since the number of turrets
        // is asked per placement.
        hooks.turrets = ThreeTurretsForTheVehicle;
        aiComponent_SetCountHooks(hooks);
        // The aircraft's collision model (vehicles build their own box).
        m_box.Install();
    }
    void TearDown() override
    {
        // Still null if a test ended without calling Make.
        if (m_results != nullptr)
            ivResultsBuffer_Free(m_results);
        // The hooks are global, so the default ones are put back, or later tests would get turrets
        // for their entity 3 too.
        aiComponent_SetCountHooks(aiComponentCountHooks());
        // The base fixture is taken down while the box model is still installed, the reverse of
        // the order in SetUp.
        EntityManagerTest::TearDown();
        m_box.Remove();
    }

    static uint32_t ThreeTurretsForTheVehicle(const aiEntityPlacement* placement)
    {
        // The 3 is the vehicle's row in Make. Moving the rows there means changing this number
        // too.
        return placement->entityID == 3 ? 3u : 0u;
    }

    // 0 the player (Allies), 1 an Allied fighter, 2 an Axis fighter, 3 an Axis vehicle with
    // three turrets, 4 an Allied fighter.
    void Make()
    {
        // A row's index becomes its entity id, and the tests use these ids as plain numbers. New
        // entities should go at the end.
        const struct
        {
            aiEntityType type;
            aiTeam team;
            maVector3D position;
        } placed[] = {
            {aiEntityType_PlayerAircraft, aiTeam_Allies, maVector3D(0.0f, 500.0f, 0.0f)},
            {aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(0.0f, 500.0f, 100.0f)},
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis, maVector3D(0.0f, 500.0f, 300.0f)},
            {aiEntityType_ComplexVehicle, aiTeam_Axis, maVector3D(50.0f, 0.0f, 400.0f)},
            {aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(0.0f, 500.0f, -100.0f)},
        };
        // The 80 is the health that the target record test reads back. The team is set on the
        // placement before Build turns placements into entities.
        for (const auto& p : placed)
            Add({p.type, 80.0f, true, p.position})->team = p.team;
        // The player's id is set before the entities are built and activated.
        // SetKnowledgeTargetToPlayer and the approach sectors depend on entity 0 being the player.
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build().ActivateInitialEntities();
        // The frame's rewrite puts every active entity with a collision model into the tree.
        m_manager->RewriteOccupancyTree();
        m_results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), 16, 132);
    }

    aiQueryManager& Queries() { return *aiQueryManager::GetInstance(); }
    // The id indexes m_entities and both results are used unchecked, so it must name an entity
    // that has complex knowledge.
    aiKnowledgeComplex& Knowledge(int32_t id) { return *aiKnowledge_GetComplex(*m_entities[size_t(id)]); }

    // Posts through a bound pipe, reads it as the manager and returns the counts.
    aiReplayCounts Run(const std::function<void()>& post)
    {
        // The pipe is gone when Run returns. Answers outlast it because they are kept in
        // m_results, and callers catch the handles by reference in their lambda.
        QueryPipe pipe;
        {
            ivInvokeScope scope(m_results);
            scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
            post();
        }
        // The scope has closed by now, so the manager acts as it would on its own thread, with
        // nothing bound.
        return Queries().DispatchRemoteCall(&pipe.pipe);
    }

    // T must be the type the method answers with, as its bytes are copied as they are. The handle
    // is released here, so each one can be read only once.
    template <typename T> T Read(ivResult& handle)
    {
        T value{};
        // Handles are looked up in the current buffer. It is set just for this read and cleared
        // afterwards, so nothing later depends on it by accident.
        ivResults_SetCurrentBuffer(m_results);
        const uint8_t* data = ivResult_GetData(handle);
        // A missing answer fails the test but does not stop it. The caller then gets a zeroed
        // value and no null pointer is read.
        EXPECT_NE(data, nullptr);
        if (data != nullptr)
            std::memcpy(&value, data, sizeof(T));
        ivResult_Release(&handle);
        ivResults_SetCurrentBuffer(nullptr);
        return value;
    }

    ivResultsBuffer* m_results = nullptr;
    twBoxCollisionModel m_box;
};

TEST_F(QueryRemoteCallsTest, AForeignRecordIsSkippedByItsLengthAndTheNextIsCarriedOut)
{
    Make();
    const uint8_t foreign[20] = {1, 2, 3};
    const aiReplayCounts counts = Run([&] {
        // 0x111020 is not a method of the manager, so its 20 bytes can be passed over only by the
        // size in the header. A wrong skip would lose the call behind it, which is why that call's
        // effect is checked. Both records are counted, but only one as handled.
        ivInvoke_Post(ivInvokeTarget_QueryManager, 0x111020, foreign, sizeof(foreign));
        aiQueryInvoke::SetKnowledgeTarget(1, 2);
    });
    EXPECT_EQ(counts.records, 2);
    EXPECT_EQ(counts.handled, 1);
    EXPECT_EQ(Knowledge(1).hostileTarget.targetId, 2);
}

TEST_F(QueryRemoteCallsTest, APayloadThatIsNotTheMethodsArgumentsIsFatal)
{
    Make();
    // SetKnowledgeTarget takes two words and this record carries three. Posting it with
    // ivInvoke_Post goes round the proxy, which would have packed the right size.
    const int32_t words[3] = {1, 2, 3};
    QueryPipe pipe;
    {
        ivInvokeScope scope(m_results);
        scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
        ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryMethod_SetKnowledgeTarget, words, sizeof(words));
    }
    EXPECT_DEATH(Queries().DispatchRemoteCall(&pipe.pipe), "Tried to read past the end of buffer in vnReceivePipe");
    // A record whose payload runs past the used length.
    const uint32_t truncated[4] = {aiQueryMethod_GetTargetRecord, 40, 0, 1};
    // The header announces 40 bytes of payload, but only one word follows it. Records start 4
    // bytes into the buffer, and the used length is set to these 16 bytes, so the reader has to
    // notice the end before it reads on.
    std::memcpy(pipe.pipe.buffer + 4, truncated, sizeof(truncated));
    vnPipe_SetCount(&pipe.pipe, sizeof(truncated));
    EXPECT_DEATH(Queries().DispatchRemoteCall(&pipe.pipe), "past the end of buffer in vnReceivePipe");
}

TEST_F(QueryRemoteCallsTest, TargetRecordsAnswerThroughThePipe)
{
    Make();
    ivResult player = ivResult_None;
    ivResult fighter = ivResult_None;
    ivResult none = ivResult_None;
    ivResult knowledge = ivResult_None;
    const aiReplayCounts counts = Run([&] {
        player = aiQueryInvoke::GetTargetRecord(0);
        fighter = aiQueryInvoke::GetTargetRecord(2);
        // An id of -1 is still answered: the call counts as handled and the record comes back with
        // an entityId of -1, so the caller has to check that field.
        none = aiQueryInvoke::GetTargetRecord(-1);
        knowledge = aiQueryInvoke::GetTargetingKnowledge(2);
    });
    EXPECT_EQ(counts.records, 4);
    EXPECT_EQ(counts.handled, 4);
    const aiTargetRecord p = Read<aiTargetRecord>(player);
    EXPECT_EQ(p.entityId, 0);
    EXPECT_EQ(p.entityType, aiEntityType_PlayerAircraft);
    EXPECT_EQ(p.firstTokenHolder, -1);
    EXPECT_EQ(p.active, 1);
    const aiTargetRecord f = Read<aiTargetRecord>(fighter);
    EXPECT_EQ(f.entityId, 2);
    EXPECT_FLOAT_EQ(f.position[2], 300.0f);
    EXPECT_FLOAT_EQ(f.health, 80.0f);
    EXPECT_EQ(Read<aiTargetRecord>(none).entityId, -1);
    const aiTargetingKnowledge k = Read<aiTargetingKnowledge>(knowledge);
    EXPECT_EQ(k.targetId, 2);
    // Knowledge made on request starts at 0, unlike the -1 that SetKnowledgeTarget writes for a
    // new target.
    EXPECT_EQ(k.m_staleness, 0.0f);
    EXPECT_FLOAT_EQ(k.targetPosition[2], 300.0f);
}

TEST_F(QueryRemoteCallsTest, KnowledgeTargetsKeepTheirValueAndNeverSitInBothSlots)
{
    Make();
    // The slot follows from the teams: fighter 1 is Allied, so the Axis entities 2 and 3 go to
    // hostileTarget and the Allied 0 and 4 to friendlyTarget.
    aiKnowledgeComplex& own = Knowledge(1);
    Queries().SetKnowledgeTarget(1, 2);
    EXPECT_EQ(own.hostileTarget.targetId, 2);
    EXPECT_EQ(own.hostileTarget.m_staleness, -1.0f) << "a new target";
    // Any value other than -1 will do here. It shows whether setting the same target again resets
    // the field.
    own.hostileTarget.m_staleness = 6.5f;
    Queries().SetKnowledgeTarget(1, 2);
    EXPECT_EQ(own.hostileTarget.m_staleness, 6.5f) << "the same target again keeps the value";
    Queries().SetKnowledgeTarget(1, 3);
    EXPECT_EQ(own.hostileTarget.targetId, 3);
    EXPECT_EQ(own.hostileTarget.m_staleness, -1.0f);

    // A friend in the non-enemy slot; the same id set as an enemy clears it there.
    Queries().SetKnowledgeTarget(1, 4);
    EXPECT_EQ(own.friendlyTarget.targetId, 4);
    // The slots are filled the wrong way round by hand. Setting 2 then has to place it in the
    // hostile slot and also remove it from the friendly one.
    own.hostileTarget.targetId = 4;
    own.friendlyTarget.targetId = 2;
    Queries().SetKnowledgeTarget(1, 2);
    EXPECT_EQ(own.hostileTarget.targetId, 2);
    EXPECT_EQ(own.friendlyTarget.targetId, -1);

    // The player: the non-enemy slot of an Allied fighter.
    Run([] { aiQueryInvoke::SetKnowledgeTargetToPlayer(1); });
    EXPECT_EQ(own.friendlyTarget.targetId, 0);
    EXPECT_EQ(own.friendlyTarget.targetEntityType, aiEntityType_PlayerAircraft);
    // Missing targets or askers change nothing.
    Queries().SetKnowledgeTarget(1, 99);
    // Entity 99 does not exist, once as the target and once as the asker. Neither call may fail or
    // disturb the slots.
    Queries().SetKnowledgeTarget(99, 1);
    EXPECT_EQ(own.friendlyTarget.targetId, 0);
}

TEST_F(QueryRemoteCallsTest, SharedTurretTargetsSpareTurretsWithTheirOwnTarget)
{
    Make();
    aiEntity& vehicle = *m_entities[3];
    ASSERT_EQ(wsTurrets_Count(vehicle), 3);
    // The turret index is 0, yet all three turrets take the target: a shared target reaches every
    // turret that is not held by a script.
    Queries().SetSharedTurretTarget(3, 0, 1);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(wsTurrets_Get(vehicle, i)->target.entityId, 1) << i;
    EXPECT_EQ(wsTurrets_Get(vehicle, 0)->targetGroundHeight, -3.4028235e38f);

    // Turret 2 forced onto a target of its own: shared changes pass it by.
    aiTurrets_ForceTarget(3, 2, 4);
    EXPECT_EQ(wsTurrets_Get(vehicle, 2)->target.entityId, 4);
    EXPECT_NE(wsTurrets_Get(vehicle, 2)->flags & aiTurretFlag_ScriptHeld, 0);
    Run([] { aiQueryInvoke::SetSharedTurretTarget(3, 1, -1); });
    // A target of -1 clears the turrets that share it. The held one keeps 4, both now and when a
    // new shared target comes.
    EXPECT_EQ(wsTurrets_Get(vehicle, 0)->target.entityId, -1);
    EXPECT_EQ(wsTurrets_Get(vehicle, 1)->target.entityId, -1);
    EXPECT_EQ(wsTurrets_Get(vehicle, 2)->target.entityId, 4);
    Queries().SetSharedTurretTarget(3, 0, 1);
    EXPECT_EQ(wsTurrets_Get(vehicle, 2)->target.entityId, 4);

    // Forcing every turret clears the flags.
    Run([] { aiQueryInvoke::ForceTurretTarget(3, -1, 2); });
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(wsTurrets_Get(vehicle, i)->target.entityId, 2) << i;
        EXPECT_EQ(wsTurrets_Get(vehicle, i)->flags & aiTurretFlag_ScriptHeld, 0) << i;
    }
}

TEST_F(QueryRemoteCallsTest, TurretTargetsCheckTheirIds)
{
    Make();
    aiEntity& vehicle = *m_entities[3];
    twLogCapture log;
    Queries().SetTurretTargetEntity(3, 1, 2);
    EXPECT_EQ(wsTurrets_Get(vehicle, 1)->target.entityId, 2);
    // An unknown target id clears the turret, which had 2 until now, and logs a message. It does
    // not keep the old target.
    Queries().SetTurretTargetEntity(3, 1, 77);
    EXPECT_EQ(wsTurrets_Get(vehicle, 1)->target.entityId, -1);
    EXPECT_NE(log.Text().find("SetTurretTargetEntity was passed an entityID of 77, but no such entity exists.\n"),
              std::string::npos);
    // Turret indices and owners from a pipe that name no turret change nothing.
    Run([] {
        // The vehicle's turrets are 0 to 2. Index 3 is the first past the end, -2 is not the -1
        // that ForceTurretTarget takes for all, and 42 is no entity.
        aiQueryInvoke::SetTurretTargetEntity(3, 3, 2);
        aiQueryInvoke::SetTurretTargetEntity(3, -2, 2);
        aiQueryInvoke::SetTurretTargetEntity(42, 0, 2);
        aiQueryInvoke::SetSharedTurretTarget(3, 7, 2);
    });
    // Turrets 0 and 2 still have the 0 they started with, and turret 1 the -1 from the failed
    // call. A bad index that was carried out anyway would show up as a 2.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(wsTurrets_Get(vehicle, i)->target.entityId, i == 1 ? -1 : 0) << i;
}

TEST_F(QueryRemoteCallsTest, QueriesReadFromAPipeAreAnsweredAFrameLater)
{
    Make();
    ivResult found = ivResult_None;
    QueryPipe pipe;
    {
        ivInvokeScope scope(m_results);
        scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
        found = aiQueryInvoke::FindEntity(BoxQuery(1, aiQueryType_NearestEnemy));
        aiQueryInvoke::SetKnowledgeTargetFromQuery(BoxQuery(1, aiQueryType_NearestEnemy));
    }
    // Both records count as handled here although neither has had an effect yet. ProcessPipe only
    // takes the queries in, and ActOnJobResults delivers the answers.
    const aiReplayCounts counts = Queries().ProcessPipe(&pipe.pipe);
    EXPECT_EQ(counts.handled, 2);
    ivResults_SetCurrentBuffer(m_results);
    EXPECT_EQ(ivResult_GetData(found), nullptr) << "deferred";
    ivResults_SetCurrentBuffer(nullptr);
    EXPECT_EQ(Knowledge(1).hostileTarget.targetId, -1);
    Queries().ActOnJobResults();
    // From fighter 1 at z 100 the Axis fighter is 200 away. The vehicle, 500 lower and 300 further
    // on, is about 585 away, so 2 is the nearest.
    EXPECT_EQ(Read<int32_t>(found), 2);
    EXPECT_EQ(Knowledge(1).hostileTarget.targetId, 2);

    // Called directly on the main thread the same operations act at once.
    Knowledge(4).hostileTarget.targetId = -1;
    // From fighter 4 the distances are 400 and about 709, so the answer is 2 again, this time
    // without a pipe or a wait.
    Queries().SetKnowledgeTargetFromQuery(BoxQuery(4, aiQueryType_NearestEnemy));
    EXPECT_EQ(Knowledge(4).hostileTarget.targetId, 2);
}

TEST_F(QueryRemoteCallsTest, AnEmptyTurretBoxBecomesTheFieldOfFire)
{
    Make();
    aiQuery query = BoxQuery(3, aiQueryType_NearestEnemy);
    // A minimum above the maximum marks the box as empty. That asks for the turret's field of fire
    // in its place.
    for (int32_t i = 0; i < 3; ++i)
    {
        query.m_boxMin[i] = 3.4028235e38f;
        query.m_boxMax[i] = -3.4028235e38f;
    }
    // A turret without properties has a new record's: all round, 45 degrees up (negative pitch)
    // and 22.5 degrees down, at its Range.
    aiQuery box = query;
    ASSERT_TRUE(wsTurrets_GetFieldOfFireBox(*m_entities[3], 0, box.m_boxMin, box.m_boxMax));
    const aiTurretProperties row;
    // The box is laid around the vehicle at (50, 0, 400), so the range is taken off or added per
    // axis. Positive pitch points down, which is why the heights carry a minus sign.
    EXPECT_NEAR(box.m_boxMin[0], 50.0f - row.Range, 1e-2f);
    EXPECT_NEAR(box.m_boxMax[2], 400.0f + row.Range, 1e-2f);
    EXPECT_NEAR(box.m_boxMin[1], -row.Range * std::sin(row.bottomBound), 1e-2f);
    EXPECT_NEAR(box.m_boxMax[1], -row.Range * std::sin(row.topBound), 1e-2f);

    // With its properties (index 0 of the archive): 600 all round, straight up, 10 degrees down.
    aiTurretLoadout loadout;
    loadout.ModelName = "halftrack";
    // The first turret in the loadout gets these properties. Its range of 600 replaces the default
    // one used above.
    loadout.Turrets.push_back(twAllRoundTurret(600.0f));
    aiTurretPropertiesArchive archive;
    archive.Build({&loadout}, false);
    // The current archive is a global pointer to a local object. It has to be set back to null
    // before this test returns, which the last line does.
    aiTurretPropertiesArchive::SetCurrent(&archive);
    box = query;
    ASSERT_TRUE(wsTurrets_GetFieldOfFireBox(*m_entities[3], 0, box.m_boxMin, box.m_boxMax));
    EXPECT_NEAR(box.m_boxMin[0], 50.0f - 600.0f, 1e-2f);
    EXPECT_NEAR(box.m_boxMax[0], 50.0f + 600.0f, 1e-2f);
    EXPECT_NEAR(box.m_boxMin[2], 400.0f - 600.0f, 1e-2f);
    EXPECT_NEAR(box.m_boxMax[2], 400.0f + 600.0f, 1e-2f);
    // 0.017453292 turns degrees into radians. 600 x sin(10 degrees) is about 104, so the box
    // reaches that far below the vehicle, while straight up gives the full 600.
    EXPECT_NEAR(box.m_boxMin[1], -600.0f * std::sin(10.0f * 0.017453292f), 1e-2f);
    EXPECT_NEAR(box.m_boxMax[1], 600.0f, 1e-2f);
    // The nearest Allied fighter is chosen.
    Queries().SetTurretTargetFromQuery(query, 3, 0);
    // Both Allied fighters lie inside the box, whose z runs from -200 to 1000 and whose top is at
    // 600. They are about 585 and 709 away, and the check accepts either.
    const int32_t target = wsTurrets_Get(*m_entities[3], 0)->target.entityId;
    EXPECT_TRUE(target == 1 || target == 4) << target;
    // The vehicle has no turret 5, and the function reports that by returning false.
    EXPECT_FALSE(wsTurrets_GetFieldOfFireBox(*m_entities[3], 5, box.m_boxMin, box.m_boxMax));
    aiTurretPropertiesArchive::SetCurrent(nullptr);
}

TEST_F(QueryRemoteCallsTest, CloudFactorsAndApproachSectors)
{
    Make();
    ivResult cloud = ivResult_None;
    ivResult sector = ivResult_None;
    ivResult other = ivResult_None;
    Run([&] {
        // The factor is asked between fighter 1 and itself, where no cloud can lie in between, so
        // 0 is expected.
        cloud = aiQueryInvoke::GetCloudFactor(1, 1);
        sector = aiQueryInvoke::AllocateApproachSector(0);
        other = aiQueryInvoke::AllocateApproachSector(2);
    });
    EXPECT_EQ(Read<float>(cloud), 0.0f);
    const aiApproachSector taken = Read<aiApproachSector>(sector);
    // There are 12 sectors and 3 bands, both counted from 0. The check takes any of them, as the
    // choice is left to the manager.
    EXPECT_GE(taken.sector, 0);
    EXPECT_LT(taken.sector, 12);
    EXPECT_GE(taken.band, 0);
    EXPECT_LT(taken.band, 3);
    const aiApproachSector none = Read<aiApproachSector>(other);
    // For entity 2, which is not the player, the answer is sector 0 and band 0. Those are also
    // valid values, so the answer alone does not tell a caller that nothing was allocated.
    EXPECT_EQ(none.sector, 0);
    EXPECT_EQ(none.band, 0);
    twLogCapture log;
    // The release has to name the sector and band that were handed out. The capture starts after
    // the allocations, so an empty log speaks for the release alone.
    Run([&] { aiQueryInvoke::ReleaseApproachSector(0, taken.sector, taken.band); });
    EXPECT_TRUE(log.Text().empty()) << log.Text();
}
