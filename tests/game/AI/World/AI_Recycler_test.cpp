// Recyclers: availability and its bridge, entity and squad recycles with their reports and
// records, and records from another machine (applied, or refused when they name anything
// outside the recycler and its pool).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/World/AI_Recycler.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "AI_TestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"

namespace
{
// Installed as the environment's function binder, this gives Lua a global Record function, so
// bridge scripts can leave strings in twScriptRecorded() for the tests to compare.
void BindRecorder(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
}

// The event listener is a plain function without a user pointer, so it reaches the list through
// this static. The list outlives a test, and SetUp clears it.
std::vector<aiRecycleRecord>& Records()
{
    static std::vector<aiRecycleRecord> records;
    return records;
}

void RecordRecycle(const void* payload)
{
    Records().push_back(*static_cast<const aiRecycleRecord*>(payload));
}

constexpr int32_t kRecycler = 10;
constexpr int32_t kPool = 20;
// Squads 500 and 501 belong to the pool, 502 does not.
constexpr int32_t kSquads[] = {500, 501, 502};
} // namespace

// Entity 0 is the prototype and 1 the leader prototype (both inactive and alive); 2..5 are the
// pool's entities, at x = 100 * id: 2, 3 and 4 dead, 5 alive; 6 is dead outside the pool.
class aiRecyclerTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        twScriptRecorded().clear();
        Records().clear();
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&BindRecorder);
        for (int32_t i = 0; i < 7; ++i)
        {
            // With health 0 for the dead and only entity 5 active, exactly 2, 3 and 4 are both
            // dead and in the pool: three entities to recycle, beside one that is alive and one
            // that is dead but outside.
            const bool dead = (i >= 2 && i <= 4) || i == 6;
            aiEntity* entity = Add({aiEntityType_SimpleAIAircraft, dead ? 0.0f : 100.0f, i == 5,
                                    maVector3D(100.0f * float(i), 0.0f, 0.0f)});
            entity->maxHealth = 100.0f;
            entity->team = aiTeam_Axis;
        }
        Build();
        evEventManager::GetInstance()->AddListener(evEventType_RecycleEntities, &RecordRecycle);
        MakeSquads();
        SetPool({2, 3, 4, 5}, {500, 501});
    }
    // The three squads and a script table, after each Build.
    void MakeSquads()
    {
        // The old manager is dropped first, so a test that rebuilds its entities can call this
        // again and get three empty squads.
        aiSquadManager::DestroyInstance();
        aiSquadManager::CreateInstance(3u);
        for (uint32_t i = 0; i < 3; ++i)
            Squad(i).m_squadId = kSquads[i];
        Scripts().AllocateScripts(8, "");
    }
    // Delivers the raised events to the recorders.
    static void Dispatch() { evEventManager::GetInstance()->DispatchEvents(); }
    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }

    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }
    static aiSquad& Squad(uint32_t index) { return *aiSquadManager::GetInstance()->GetSquadByIndex(index); }
    aiEntity& Entity(int32_t id) { return *m_manager->GetEntity(id); }

    // Fills the pool member from XML, as a placement would. AddRecycler hands out a pointer to
    // this member, so the pointer stays valid for as long as the fixture lives.
    void SetPool(const std::vector<int32_t>& entities, const std::vector<int32_t>& squads)
    {
        aiTestXml xml(aiTestElement(
            "AIRecyclerPool", aiTestChild("PlacementID", std::to_string(kPool)) +
                                  aiTestChild("ExistingEntities", Join(entities)) +
                                  aiTestChild("ExistingSquads", Join(squads))));
        pool = aiRecyclePool(xml.Element());
    }
    static std::string Join(const std::vector<int32_t>& ids)
    {
        std::string text;
        for (int32_t id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }

    // The recycler with the prototypes 0 (leader 1) and the scripts given.
    aiRecycler& AddRecycler(const std::string& leaders = "1", const std::string& available = "",
                            const std::string& dying = "")
    {
        // The element names one prototype, so 0 is the only valid prototype index, and messages
        // name the recycler by its PlacementID 10.
        aiTestXml xml(aiTestElement(
            "IndividualRecycler",
            aiTestChild("PlacementID", std::to_string(kRecycler)) + aiTestChild("Pool", std::to_string(kPool)) +
                aiTestChild("PrototypeEntity", "0") + aiTestChild("PrototypeSquadLeader", leaders) +
                aiTestChild("On_RecycleAvailable", available) + aiTestChild("On_SquadDying", dying)));
        const aiRecyclerPlacement placement(xml.Element());
        return Scripts().AddRecycler(placement, &pool);
    }

    std::vector<std::string> ReportLines()
    {
        // Reading also empties the message list, so the next call sees only what was reported in
        // between.
        std::vector<std::string> lines = Reports();
        dsDebugMessage::GetInstance()->Clear();
        return lines;
    }

    // Entities 2, 3, 4 and 6 dead and inactive again, the squads empty: the state of another
    // machine before a record arrives.
    void KillAgain()
    {
        // Entity 5 is left out and stays alive. Positions are not reset here, so the tests must
        // not expect the entities back at 100 * id.
        for (int32_t id : {2, 3, 4, 6})
        {
            m_manager->DeactivateEntity(id);
            Entity(id).m_stateFlags |= aiEntityFlag_Dead;
            Entity(id).m_prototype = -1;
        }
        // Emptying the squads makes them free again; a squad with members cannot be recycled, and
        // its members cannot either.
        for (uint32_t i = 0; i < 3; ++i)
            Squad(i).SetMembers(nullptr, 0);
    }

    aiRecyclePool pool;
};

TEST_F(aiRecyclerTest, ThreeDeadOfFourAskedForFiveBringBackThree)
{
    aiRecycler& recycler = AddRecycler();
    int32_t entities = -1, squads = -1;
    recycler.GetAvailable(&entities, &squads);
    EXPECT_EQ(entities, 3);
    EXPECT_EQ(squads, 2);

    const aiRecycleResult result = recycler.RecycleEntities(5, 0, -1);
    Dispatch();
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{
                                 "<script> Recycle_Entity(10, 5) called, but there are not 5 available.  Reducing to "
                                 "3\n\n"}));
    // For entities, the result names the last one brought back: 2, 3 and 4 return, so 4.
    EXPECT_EQ(result.placementId, 4);
    EXPECT_EQ(result.availableEntities, 0);
    EXPECT_EQ(recycler.availableEntities, 0);
    for (int32_t id = 2; id <= 4; ++id)
    {
        const aiEntity& entity = Entity(id);
        EXPECT_TRUE(entity.IsActive()) << id;
        EXPECT_FALSE(entity.IsDeadOrDying()) << id;
        EXPECT_EQ(entity.m_prototype, 0) << id;
        const maVector3D position = entity.GetPosition();
        // When several come back, each may land up to 5 units from its old place on each axis; a
        // single one is not moved, as the next test shows.
        EXPECT_LE(std::fabs(position.x - 100.0f * float(id)), 5.0f) << id;
        EXPECT_LE(std::fabs(position.y), 5.0f) << id;
        EXPECT_LE(std::fabs(position.z), 5.0f) << id;
    }
    ASSERT_EQ(Records().size(), 1u);
    const aiRecycleRecord& record = Records()[0];
    EXPECT_EQ(record.recyclerId, kRecycler);
    EXPECT_EQ(record.recyclerSlot, 0);
    EXPECT_EQ(record.id, -1);
    EXPECT_EQ(record.countLimit, 16);
    EXPECT_EQ(record.secondId, -1);
    EXPECT_EQ(record.callerValue, -1);
    EXPECT_EQ(std::vector<int32_t>(record.entityIds, record.entityIds + 4), (std::vector<int32_t>{2, 3, 4, -1}));
    // One respawn event per entity, not announced again to the other machines.
    int32_t respawns = 0;
    for (const RecordedEvent& event : Events())
        if (event.type == evEventType_EntityRespawn)
        {
            EXPECT_EQ(event.As<evEvent_EntityRespawn>().informationalOnly, 1);
            ++respawns;
        }
    EXPECT_EQ(respawns, 3);
    // The recycle leaves the mission's flag raised; the availability test below shows it lowered
    // again after the mission's Update.
    EXPECT_TRUE(aiMission::GetInstance()->GetRecyclerFlag());
}

TEST_F(aiRecyclerTest, OneEntityComesBackWhereItIsWithTheSpawnValue)
{
    aiRecycler& recycler = AddRecycler();
    aiPhysics* physics = Physics(Entity(2));
    ASSERT_NE(physics, nullptr);
    physics->m_physicsFlags = 0x4 | 0x10;
    const aiRecycleResult result = recycler.RecycleEntities(1, 0, 7);
    EXPECT_EQ(result.placementId, 2);
    EXPECT_EQ(result.availableEntities, 2);
    EXPECT_EQ(Entity(2).GetPosition().x, 200.0f);
    EXPECT_EQ(Entity(2).GetPosition().y, 0.0f);
    // Bit 2 set before gives bit 0; bit 2 is cleared, the others stay.
    EXPECT_EQ(Physics(Entity(2))->m_physicsFlags, 0x1u | 0x10u);
    // The spawn value 7 is expected at the start of the logic data. An entity without such data
    // skips the check.
    if (const void* logic = aiEntity_GetLogicData(Entity(2)))
    {
        int32_t first = 0;
        std::memcpy(&first, logic, sizeof(first));
        EXPECT_EQ(first, 7);
    }
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(aiRecyclerTest, PoolEntitiesOfASquadAndBadPrototypesAreNotRecycled)
{
    aiRecycler& recycler = AddRecycler();
    // Entity 2 still belongs to squad 502.
    const int32_t member = 2;
    // Squad 502 is outside the pool, yet membership in it still keeps entity 2 from being
    // recycled, so three dead leave two available.
    Squad(2).SetMembers(&member, 1);
    int32_t entities = 0, squads = 0;
    recycler.GetAvailable(&entities, &squads);
    EXPECT_EQ(entities, 2);
    EXPECT_EQ(recycler.RecycleEntities(2, 0, -1).placementId, 4);
    EXPECT_FALSE(Entity(2).IsActive());

    // A prototype index out of range recycles nothing.
    KillAgain();
    // The recycler has one prototype, so 1 is the first index past the end; -1 and 200 cover below
    // and far beyond.
    for (int32_t index : {-1, 1, 200})
    {
        EXPECT_EQ(recycler.RecycleEntities(1, index, -1).placementId, -1) << index;
        EXPECT_EQ(recycler.RecycleSquad(Scripts(), 1, 0, index, -1, 0).placementId, -1) << index;
        EXPECT_EQ(recycler.GetPrototypePlacementId(index), -1) << index;
    }
    // Events reach Records() only here, so the count below covers the whole test: the recycle of
    // two entities left one record and the refused calls none.
    Dispatch();
    for (int32_t id = 2; id <= 4; ++id)
        EXPECT_FALSE(Entity(id).IsActive()) << id;
    // Entity id 0 names no prototype.
    EXPECT_EQ(recycler.GetPrototypePlacementId(0), -1);
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(aiRecyclerTest, ASquadRecycleLeadsWithTheLeaderPrototypeAndTakesTheDyingScript)
{
    aiRecycler& recycler =
        AddRecycler("1", "", "function On_SquadDying_Bridge(s) Record('dying ' .. tostring(s)) end");
    Scripts().AddSquadDyingScript(500, -1);
    luaScriptEnvironment::GetInstance()->BindAllFunctions();
    // The arguments are three entities, formation 2, prototype index 0, spawn value 9 and owner 4.
    // The record carries them under other names: secondId is the formation, countLimit the owner
    // and callerValue the spawn value.
    const aiRecycleResult result = recycler.RecycleSquad(Scripts(), 3, 2, 0, 9, 4);
    Dispatch();
    // For squads the result names the squad, not an entity. All three dead are used up, and 501
    // remains as the one free squad.
    EXPECT_EQ(result.placementId, 500);
    EXPECT_EQ(result.availableEntities, 0);
    EXPECT_EQ(result.availableSquads, 1);
    EXPECT_EQ(Entity(2).m_prototype, 1);
    EXPECT_EQ(Entity(3).m_prototype, 0);
    EXPECT_EQ(Entity(4).m_prototype, 0);
    const aiSquad& squad = Squad(0);
    ASSERT_EQ(squad.GetMemberCount(), 3u);
    EXPECT_EQ(squad.GetMemberId(0), 2);
    EXPECT_EQ(squad.m_formationType, 2);
    EXPECT_EQ(squad.m_ownerPlayerIndex, 4);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].id, 500);
    EXPECT_EQ(Records()[0].countLimit, 4);
    EXPECT_EQ(Records()[0].secondId, 2);
    EXPECT_EQ(Records()[0].callerValue, 9);
    // AddSquadDyingScript was given -1 for squad 500, so hearing 'dying 500' shows that the
    // recycle put the recycler's script in its place.
    aiMission::GetInstance()->OnSquadDying(500);
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"dying 500"}));

    // No free squad left in the pool after the second one: -1, 0, 0 without recounting.
    KillAgain();
    const int32_t members[] = {5};
    Squad(0).SetMembers(members, 1);
    Squad(1).SetMembers(members, 1);
    ReportLines();
    // Entities 2, 3 and 4 could come back at this point, so the 0 expected for availableEntities
    // is not a count.
    const aiRecycleResult none = recycler.RecycleSquad(Scripts(), 2, 0, 0, -1, 0);
    EXPECT_EQ(none.placementId, -1);
    EXPECT_EQ(none.availableEntities, 0);
    EXPECT_EQ(none.availableSquads, 0);
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{"<script> Recycle_Squad(10, 2, 0) called, but there are no "
                                                       "squads available. Cannot recycle.\n\n"}));
}

TEST_F(aiRecyclerTest, LeaderPrototypesDefaultToTheFirstOnes)
{
    struct Case
    {
        const char* prototypes;
        const char* leaders;
        std::vector<int32_t> expected;
    };
    // The leader list is filled up to the length of the prototype list. Missing leaders copy the
    // first leader, so "0,3,4" with "1" gives 1, 1, 1; with no leader given they copy the first
    // prototype, so "3,0" gives 3, 3.
    const Case cases[] = {{"0", "", {0}}, {"3,0", "", {3, 3}}, {"0,3,4", "1", {1, 1, 1}}, {"0,3", "1,4", {1, 4}}};
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("IndividualRecycler", aiTestChild("PrototypeEntity", c.prototypes) +
                                                              aiTestChild("PrototypeSquadLeader", c.leaders)));
        aiRecycler recycler;
        recycler.InitFromPlacement(aiRecyclerPlacement(xml.Element()), Scripts());
        EXPECT_EQ(recycler.leaderPrototypes, c.expected) << c.prototypes << " / " << c.leaders;
    }
}

TEST_F(aiRecyclerTest, AtMostSixtyFourComeBackAtOnceAndSixtyInASquad)
{
    // Replaces the fixture's seven entities: the manager goes before the entities, and the squads
    // and the pool are set up again after Build.
    m_manager.reset();
    m_entities.clear();
    Add({aiEntityType_SimpleAIAircraft, 100.0f, false}); // prototype
    for (int32_t i = 1; i <= 70; ++i)
        Add({aiEntityType_SimpleAIAircraft, 0.0f, false});
    Build();
    MakeSquads();
    std::vector<int32_t> ids;
    for (int32_t i = 1; i <= 70; ++i)
        ids.push_back(i);
    SetPool(ids, {500});
    // Entity 1 is a dead pool member in this set, so prototype 0 also serves as the leader
    // prototype.
    aiRecycler& recycler = AddRecycler("0");
    recycler.RecycleEntities(70, 0, -1);
    Dispatch();
    EXPECT_TRUE(Reported("Recycle_Entity(10, 70) called, but at most 64 come back at once.  Reducing to 64"));
    ASSERT_EQ(Records().size(), 1u);
    // The pool starts at id 1, so the 64th place holds entity 64 and entity 65 is the first one
    // left dead.
    EXPECT_EQ(Records()[0].entityIds[63], 64);
    EXPECT_FALSE(Entity(65).IsActive());

    // The 64 are killed again because only 65 to 70 are still dead. With 70 available once more,
    // the limit of 60 comes from the squad and not from a shortage of entities.
    for (int32_t id = 1; id <= 64; ++id)
    {
        m_manager->DeactivateEntity(id);
        Entity(id).m_stateFlags |= aiEntityFlag_Dead;
    }
    recycler.RecycleSquad(Scripts(), 70, 0, 0, -1, 0);
    EXPECT_TRUE(Reported("Recycle_Squad(10, 70, 0) called, but a squad holds at most 60.  Reducing to 60"));
    EXPECT_EQ(Squad(0).GetMemberCount(), 60u);
}

TEST_F(aiRecyclerTest, TheRecordAppliedElsewhereBringsBackTheSameEntities)
{
    aiRecycler& recycler = AddRecycler();
    recycler.RecycleSquad(Scripts(), 3, 1, 0, 6, 3);
    Dispatch();
    ASSERT_EQ(Records().size(), 1u);
    // The record is passed on as raw bytes, through a plain buffer. The copy back reads
    // sizeof(received) bytes, which must not exceed the 280 stored here.
    uint8_t bytes[280];
    std::memcpy(bytes, &Records()[0], sizeof(bytes));

    KillAgain();
    // Taken after the first recycle, which may have moved the entity; the applied record must
    // leave it exactly there.
    const maVector3D where = Entity(2).GetPosition();
    aiRecycleRecord received;
    std::memcpy(&received, bytes, sizeof(received));
    EXPECT_TRUE(aiRecycler_ApplyNetworkRecord(Scripts(), received));
    for (int32_t id = 2; id <= 4; ++id)
        EXPECT_TRUE(Entity(id).IsActive()) << id;
    EXPECT_EQ(Entity(2).m_prototype, 1);
    EXPECT_EQ(Entity(3).m_prototype, 0);
    // Not spread again: each stays where it is.
    EXPECT_EQ(Entity(2).GetPosition().x, where.x);
    const aiSquad& squad = Squad(0);
    ASSERT_EQ(squad.GetMemberCount(), 3u);
    EXPECT_EQ(squad.GetMemberId(2), 4);
    EXPECT_EQ(squad.m_formationType, 1);
    EXPECT_EQ(squad.m_ownerPlayerIndex, 3);
}

TEST_F(aiRecyclerTest, RecordsNamingAnythingOutsideThePoolChangeNothing)
{
    AddRecycler();
    struct Case
    {
        const char* what;
        void (*spoil)(aiRecycleRecord&);
        const char* logged;
    };
    const Case cases[] = {
        {"prototype", [](aiRecycleRecord& r) { r.recyclerSlot = 5; }, "prototype 5 is not one of its 1"},
        {"entity outside the pool", [](aiRecycleRecord& r) { r.entityIds[1] = 6; }, "entity 6 is not an entity"},
        {"entity out of range", [](aiRecycleRecord& r) { r.entityIds[0] = 999; }, "entity 999 is not an entity"},
        {"entity twice", [](aiRecycleRecord& r) { r.entityIds[1] = 2; }, "entity 2 is named twice"},
        {"squad outside the pool", [](aiRecycleRecord& r) { r.id = 502; }, "squad 502 of 3 entities"},
        {"unknown squad", [](aiRecycleRecord& r) { r.id = 999; }, "squad 999 of 3 entities"},
        {"unknown recycler", [](aiRecycleRecord& r) { r.recyclerId = 11; }, "no recycler 11"},
    };
    for (const Case& c : cases)
    {
        aiRecycleRecord record;
        record.recyclerId = kRecycler;
        record.id = 500;
        const int32_t ids[] = {2, 3, 4};
        record.SetEntities(ids, 3);
        // Runs after SetEntities, which would otherwise overwrite the changed ids: "entity twice"
        // turns 2, 3, 4 into 2, 2, 4.
        c.spoil(record);
        twLogCapture log;
        EXPECT_FALSE(aiRecycler_ApplyNetworkRecord(Scripts(), record)) << c.what;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << ": " << log.Text();
        // The record is refused as a whole: with a bad second id, entity 2 in front of it must
        // stay inactive too, so the checks have to come before the first change.
        for (int32_t id = 2; id <= 4; ++id)
            EXPECT_FALSE(Entity(id).IsActive()) << c.what << " " << id;
        EXPECT_EQ(Squad(0).GetMemberCount(), 0u) << c.what;
    }
}

TEST_F(aiRecyclerTest, TheAvailabilityBridgeFiresWhenTheNumbersChange)
{
    aiRecycler& recycler = AddRecycler(
        "1", "function On_RecycleAvailable_Bridge(r, e, s) Record(r .. ' ' .. e .. ' ' .. s) end");
    luaScriptEnvironment::GetInstance()->BindAllFunctions();
    // Without a death or respawn since the last update the recycler does not recount.
    Scripts().Update(0.0f);
    EXPECT_TRUE(twScriptRecorded().empty());
    // Reporting a change of entity 3 is what makes the next update recount; the bridge gets
    // recycler 10, three entities and two squads.
    aiMission::GetInstance()->OnEntityChanged(3);
    Scripts().Update(0.0f);
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"10 3 2"}));
    // Switching off and on again with the same numbers calls nothing.
    recycler.SetActive(Scripts(), false);
    recycler.SetActive(Scripts(), true);
    EXPECT_EQ(twScriptRecorded().size(), 1u);
    // A recycle stores the new numbers without a call.
    recycler.RecycleEntities(1, 0, -1);
    // The recycle took the entities from 3 to 2 and has stored the 2 already, so the update finds
    // no difference to report.
    aiMission::GetInstance()->Update(0.0f);
    EXPECT_EQ(twScriptRecorded().size(), 1u);
    EXPECT_FALSE(aiMission::GetInstance()->GetRecyclerFlag());
}

TEST_F(aiRecyclerTest, SavedFieldsRoundTripAndBadOnesAreRefused)
{
    aiRecycler& recycler = AddRecycler();
    recycler.availableEntities = 3;
    recycler.availableSquads = 2;
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    recycler.SaveCheckpoint(out);
    ASSERT_EQ(bytes.size(), recycler.GetCheckpointSize());
    aiRecycler loaded;
    // The check runs before the load: null means the bytes are acceptable, any other value is a
    // refusal.
    EXPECT_EQ(loaded.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    loaded.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(loaded.state, 1);
    EXPECT_EQ(loaded.availableEntities, 3);
    EXPECT_EQ(loaded.availableSquads, 2);

    // Each row is state, entities and squads in saved order with one bad value: state 2, entities
    // -1, squads -5.
    const int32_t bad[][3] = {{2, 0, 0}, {1, -1, 0}, {0, 0, -5}};
    for (const auto& fields : bad)
        EXPECT_NE(loaded.CheckCheckpoint(aiCheckpointReader(reinterpret_cast<const uint8_t*>(fields), 12)), nullptr);
    // Eight bytes cannot hold the three four-byte fields, so a checkpoint that is cut off is
    // refused as well.
    EXPECT_NE(loaded.CheckCheckpoint(aiCheckpointReader(bytes.data(), 8)), nullptr);
}
