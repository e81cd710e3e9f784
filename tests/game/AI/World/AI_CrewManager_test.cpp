// Crew tables of a mission's aircraft and their per-frame animation step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "TW_TestSupport.h"

namespace
{
// Registers crew nodes for two plane types and collects entities in a map of five slots indexed by
// entity id, where an unused slot is null. The tests add their entities first and then hand the
// map to a crew manager.
class CrewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The node table outlives the fixture, so it is emptied before and after each test.
        gfxSwarmPlaneCrew_Clear();
        // Type 1: two pilots at the same distance from the nose, one gunner; type 2: one pilot.
        gfxSwarmPlaneCrew_Set(1, {{maVector3D(-1.0f, 0.0f, 2.0f), maVector3D(1.0f, 0.0f, 2.0f)},
                                  {maVector3D(0.0f, 1.0f, -5.0f)}});
        gfxSwarmPlaneCrew_Set(2, {{maVector3D(0.0f, 0.5f, 1.0f)}, {}});
    }
    void TearDown() override { gfxSwarmPlaneCrew_Clear(); }

    aiEntity* Add(aiEntityType type, uint32_t actor, uint32_t id)
    {
        m_owned.push_back(std::make_unique<aiEntity>());
        aiEntity* entity = m_owned.back().get();
        entity->type = type;
        entity->swarmActorID = actor;
        entity->entityID = id;
        // An id that does not fit the map is kept aside, which lets a test place that entity
        // itself in a slot that differs from its id.
        if (id < m_entities.size())
            m_entities[id] = entity;
        else
            m_outside.push_back(entity);
        return entity;
    }

    std::vector<std::unique_ptr<aiEntity>> m_owned;
    std::vector<aiEntity*> m_entities = std::vector<aiEntity*>(5, nullptr);
    std::vector<aiEntity*> m_outside;
};
} // namespace

TEST_F(CrewTest, TablesCountThePlaneTypesCrewNodes)
{
    Add(aiEntityType_ComplexAIAircraft, 1, 0);
    Add(aiEntityType_Building, 1, 1);
    Add(aiEntityType_PlayerAircraft, 2, 2);
    Add(aiEntityType_SimpleAIAircraft, 1, 4);
    aiCrewManager crew(m_entities);
    // The building with actor 1 and the empty slot 3 do not count, which leaves 2 + 1 + 2 pilots
    // and 1 + 0 + 1 gunners.
    EXPECT_EQ(crew.GetAircraftCount(), 3);
    EXPECT_EQ(crew.GetTotalPilots(), 5);
    EXPECT_EQ(crew.GetTotalGunners(), 2);
    const struct
    {
        int32_t entity;
        uint32_t pilots;
        uint32_t gunners;
    } rows[] = {{0, 2, 1}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 1}, {-1, 0, 0}, {99, 0, 0}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(crew.GetPilotCount(row.entity), row.pilots) << row.entity;
        EXPECT_EQ(crew.GetGunnerCount(row.entity), row.gunners) << row.entity;
    }
    // Seats copied in node order; records start in their default kinds.
    const aiCrewRecord* second = crew.GetPilot(4, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->seatPosition.x, 1.0f);
    EXPECT_EQ(second->requestedKind, aiCrewKind_PilotDefault);
    // The request waits for a step; no kind is active before it.
    EXPECT_EQ(second->activeKind, 0);
    EXPECT_EQ(crew.GetGunner(0, 0)->requestedKind, aiCrewKind_GunnerDefault);
    // No gunners, and indices outside the crew, give nothing.
    EXPECT_EQ(crew.GetGunner(2, 0), nullptr);
    EXPECT_EQ(crew.GetPilot(0, 2), nullptr);
    EXPECT_EQ(crew.GetPilot(0, -1), nullptr);
    EXPECT_EQ(crew.GetGunner(0, -1), nullptr);
    // Starts at 7 so that the 0 for an entity without gunners must have been written by the call.
    uint32_t count = 7;
    EXPECT_EQ(crew.GetGunners(2, count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(crew.GetPilots(0, count), crew.GetPilot(0, 0));
    EXPECT_EQ(count, 2u);
}

TEST_F(CrewTest, AnAircraftWithAnIdOutsideTheMapIsLeftOut)
{
    Add(aiEntityType_ComplexAIAircraft, 1, 0);
    // The slot is valid but the entity's own id, 40, is not, so the manager has to go by the id
    // and not by the slot.
    m_entities[3] = Add(aiEntityType_ComplexAIAircraft, 1, 40);
    twLogCapture log;
    aiCrewManager crew(m_entities);
    EXPECT_EQ(crew.GetAircraftCount(), 1);
    EXPECT_NE(log.Text().find("entity id 40 outside the mission's 5 entities"), std::string::npos);
}

TEST_F(CrewTest, TheFirstOfEquallyNearPilotsWins)
{
    Add(aiEntityType_ComplexAIAircraft, 1, 0);
    aiCrewManager crew(m_entities);
    // Both pilots are 1 away from x = 0, so their order decides; from x = 0.9 the distances are
    // 1.9 and 0.1.
    EXPECT_EQ(crew.FindNearestPilot(0, maVector3D(0.0f, 0.0f, 2.0f)), crew.GetPilot(0, 0));
    EXPECT_EQ(crew.FindNearestPilot(0, maVector3D(0.9f, 0.0f, 2.0f)), crew.GetPilot(0, 1));
    EXPECT_EQ(crew.FindNearestGunner(0, maVector3D(0.0f, 0.0f, 0.0f)), crew.GetGunner(0, 0));
    EXPECT_EQ(crew.FindNearestGunner(1, maVector3D(0.0f, 0.0f, 0.0f)), nullptr);
}

TEST(CrewStep, TheLastRequestOfAFrameIsTakenOnce)
{
    aiCrewRecord pilot;
    pilot.requestedKind = aiCrewKind_PilotDefault;
    // Two requests before a step: the second stands.
    pilot.requestedKind = aiCrewKind_PilotOnce;
    pilot.startTime = 1.0f;
    pilot.requestedKind = aiCrewKind_PilotLooped;
    pilot.startTime = 2.0f;
    // The step makes the start time the new clock and adds the frame, 2.0 + 0.5 = 2.5. It then
    // puts the request back to the default and the start time to 0, so the request cannot be taken
    // twice.
    aiCrewManager::UpdatePilot(pilot, 0.5f);
    EXPECT_EQ(pilot.activeKind, aiCrewKind_PilotLooped);
    EXPECT_EQ(pilot.requestedKind, aiCrewKind_PilotDefault);
    EXPECT_FLOAT_EQ(pilot.elapsedTime, 2.5f);
    EXPECT_EQ(pilot.startTime, 0.0f);
    // A default request leaves the active kind alone and the clock runs on, 2.5 + 0.5 = 3.0.
    aiCrewManager::UpdatePilot(pilot, 0.5f);
    EXPECT_EQ(pilot.activeKind, aiCrewKind_PilotLooped);
    EXPECT_FLOAT_EQ(pilot.elapsedTime, 3.0f);
}

TEST(CrewStep, PoseKindsHoldTheirTime)
{
    // Pilots and gunners number their kinds separately: 2 holds for a gunner but runs for a pilot,
    // and 3 the other way round. A held record stays at its start time of 1.0, a running one
    // reaches 1.25.
    const struct
    {
        bool gunner;
        int32_t kind;
        bool holds;
    } rows[] = {{false, 3, true}, {false, 6, true}, {false, 9, true},  {false, 11, false}, {false, 2, false},
                {true, 2, true},  {true, 3, false}, {true, 4, false}, {true, 9, false}};
    for (const auto& row : rows)
    {
        aiCrewRecord record;
        record.requestedKind = row.kind;
        record.startTime = 1.0f;
        if (row.gunner)
            aiCrewManager::UpdateGunner(record, 0.25f);
        else
            aiCrewManager::UpdatePilot(record, 0.25f);
        EXPECT_EQ(record.activeKind, row.kind);
        EXPECT_FLOAT_EQ(record.elapsedTime, row.holds ? 1.0f : 1.25f) << row.gunner << " " << row.kind;
    }
}

TEST_F(CrewTest, GunnersStartAtTheirGunsAndLeaveThemWhileHitOrDead)
{
    Add(aiEntityType_ComplexAIAircraft, 1, 0);
    Add(aiEntityType_PlayerAircraft, 2, 2);
    // Acquire takes no manager and goes through the shared instance, so a local crew manager would
    // not do here.
    aiCrewManager* crew = aiCrewManager::CreateInstance(m_entities);
    // Only gunners carry the flag; the Crewman data of an aircraft are its gunner records.
    EXPECT_EQ(crew->GetPilot(0, 0)->flags, 0u);
    aiCrewmanComponentAccess gunners = aiCrewmanComponentAccess::Acquire(0);
    ASSERT_EQ(gunners.count, 1u);
    EXPECT_EQ(gunners.records, crew->GetGunner(0, 0));
    EXPECT_TRUE(gunners.AnyWithFlag(aiCrewFlag_AtGun));
    // Entity 2 has a pilot but no gunner, slot 1 is empty, and the other two ids lie outside the
    // map.
    for (int32_t entity : {2, 1, -1, 99})
    {
        const aiCrewmanComponentAccess none = aiCrewmanComponentAccess::Acquire(entity);
        EXPECT_EQ(none.count, 0u) << entity;
        EXPECT_FALSE(none.AnyWithFlag(aiCrewFlag_AtGun)) << entity;
    }
    // Requested kind -> at the gun after the step.
    const struct
    {
        int32_t request;
        bool atGun;
    } steps[] = {{aiCrewKind_GunnerHit, false},    {aiCrewKind_GunnerDefault, false}, {aiCrewKind_Restore, true},
                 {aiCrewKind_GunnerLooped, true},  {aiCrewKind_GunnerDead, false},    {aiCrewKind_GunnerOnce, true}};
    aiCrewRecord& gunner = *crew->GetGunner(0, 0);
    for (const auto& step : steps)
    {
        gunner.requestedKind = step.request;
        aiCrewManager::UpdateGunner(gunner, 0.1f);
        EXPECT_EQ((gunner.flags & aiCrewFlag_AtGun) != 0, step.atGun) << step.request;
        // Acquiring again sees the change made through the gunner pointer, because the view points
        // at the manager's own records.
        EXPECT_EQ(aiCrewmanComponentAccess::Acquire(0).AnyWithFlag(aiCrewFlag_AtGun), step.atGun) << step.request;
    }
    aiCrewManager::DestroyInstance();
    // The crew and gunner pointers are no longer valid here, and without an instance Acquire gives
    // an empty view.
    EXPECT_EQ(aiCrewmanComponentAccess::Acquire(0).count, 0u);
}
