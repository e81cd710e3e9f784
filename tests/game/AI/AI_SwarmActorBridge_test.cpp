#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_SwarmActorBridge.h"
#include "AI_EntityManagerTestSupport.h"
#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmInstancePool.h"
#include "TW_TestSupport.h"

namespace
{
bool SameMatrix(const maMatrix4x4& a, const maMatrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class SwarmActorBridgeTest : public EntityManagerTest
{
protected:
    // The test registers addresses of its own local instances and registry, which have ended by
    // now, so the global tables are emptied before the next test can read them.
    void TearDown() override
    {
        gfxSwarmInstance_ClearAll();
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, nullptr);
        EntityManagerTest::TearDown();
    }
};

// Paused frames still place every instance but advance no crew, taxiing or effect.
TEST_F(SwarmActorBridgeTest, PausedFramesWriteTransformsWithoutAdvancingCrewsOrEffects)
{
    aiEntity* plane = Add({aiEntityType_SimpleAIAircraft, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    aiEntity* dying = Add({aiEntityType_DyingAircraft, 50.0f, true, maVector3D(4.0f, 5.0f, 6.0f)});
    aiEntity* vehicle = Add({aiEntityType_SimpleVehicle, 25.0f, true, maVector3D(7.0f, 8.0f, 9.0f)});
    vehicle->initialHealth = 100.0f;
    Add({aiEntityType_ComplexAIAircraft, 100.0f, false}); // room in the dying aircraft table
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();

    auto* physics = static_cast<aiFlightPhysics*>(plane->GetPhysicsData());
    ASSERT_NE(nullptr, physics);
    // Makes this aircraft the one that taxies in the running update; without the bit the taxiing
    // counter checked at the end would have no reason to rise.
    physics->m_flightFlags |= 1; // on the ground
    gfxSwarmPlaneInstance planeInstance, dyingInstance;
    gfxSwarmInstance_SetForEntity(plane->GetId(), &planeInstance);
    gfxSwarmInstance_SetForEntity(dying->GetId(), &dyingInstance);
    // A non-zero start value makes it visible that even the paused update sets this part back to
    // zero.
    dyingInstance.State().animatedParts[3] = 0.5f;

    gfxSwarmVehicleActor vehicles(4);
    gfxSwarmRegistry registry;
    auto* vehiclePhysics = static_cast<aiPhysics*>(vehicle->GetPhysicsData());
    ASSERT_NE(nullptr, vehiclePhysics);
    // The index in the physics record and the slot given to SetActor must match, as they tie the
    // vehicle to its actor.
    vehiclePhysics->m_propertiesIndex = 6;
    registry.SetActor(6, &vehicles);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &registry);
    // Uses up the first instance so that the vehicle gets the second, read back below as
    // GetTransform(1). A bridge that wrote to instance 0 regardless would be caught.
    vehicles.Allocate();
    manager.SetSwarmInstance(vehicle->GetId(), vehicles.Allocate());

    // The counters are not reset here, so the starting values are kept and the checks look at
    // differences.
    const uint64_t crews = aiSwarmBridge_GetStandInCalls(0);
    const uint64_t effects = aiSwarmBridge_GetStandInCalls(1);
    const uint64_t taxiing = aiSwarmBridge_GetStandInCalls(2);
    aiSwarmActorBridge bridge(manager);
    // The first argument is the paused flag; the same bridge is run again below with it false.
    bridge.UpdateSwarmActors(true, 0.1f);

    EXPECT_TRUE(SameMatrix(plane->GetWorldMatrix(), planeInstance.State().matrix));
    EXPECT_EQ(0.0f, dyingInstance.State().animatedParts[3]);
    const gfxSwarmInstanceTransform* transform = vehicles.GetTransform(1);
    EXPECT_TRUE(SameMatrix(vehicle->GetWorldMatrix(), transform->matrix));
    EXPECT_FLOAT_EQ(1.0f - vehicle->GetHealthFraction(), transform->damageLevel);
    EXPECT_EQ(crews, aiSwarmBridge_GetStandInCalls(0));
    EXPECT_EQ(effects, aiSwarmBridge_GetStandInCalls(1));
    EXPECT_EQ(taxiing, aiSwarmBridge_GetStandInCalls(2));

    bridge.UpdateSwarmActors(false, 0.1f);
    EXPECT_EQ(crews + 2, aiSwarmBridge_GetStandInCalls(0)) << "both aircraft step their crews";
    EXPECT_EQ(effects + 1, aiSwarmBridge_GetStandInCalls(1));
    EXPECT_EQ(taxiing + 1, aiSwarmBridge_GetStandInCalls(2)) << "a dying aircraft does not taxi";
}

// A query that finishes the kinds it is told and records every play.
struct TableQuery : aiCrewQuery
{
    // The one answer given to Play, whatever the kind asked for.
    bool finished = false;
    bool first = true;
    std::vector<std::vector<int32_t>> plays; // {kind, own, atTimeZero}
    bool Play(int32_t kind, bool own, bool atTimeZero) override
    {
        // Recorded before answering, so a play that has not finished is still seen by the test.
        plays.push_back({kind, own ? 1 : 0, atTimeZero ? 1 : 0});
        return finished;
    }
    bool ChooseFirst() override { return first; }
};

// Takes one step from each state with a fresh query and checks both the state requested and what
// was played; -1 requests no change. Look-back is traced in pieces: state 0 requests 5 or 8 by
// ChooseFirst, 5 leads to 6, 6 holds while lookBack stays true even though its play has finished,
// then requests 7, which returns to 0. The 8, 9, 10 branch mirrors it.
TEST(CrewStateMachines, PilotTable)
{
    struct Row
    {
        int32_t kind;
        bool lookBack;
        bool player;
        // Moves the pilot between states 0 and 1: at 10 state 0 requests 1, at 50 state 1 requests
        // 0, both without playing anything. The rows do not pin the exact threshold between those
        // values. With lookBack set for the player, state 1 requests 8 even at 10, so looking back
        // comes first.
        float airflow;
        bool finished;
        bool first;
        int32_t request;
        std::vector<int32_t> play; // empty: nothing played
    };
    const Row rows[] = {
        {0, true, true, 50.0f, true, true, 5, {}},
        {0, true, true, 50.0f, true, false, 8, {}},
        {0, true, false, 50.0f, true, true, 0, {0, 0, 0}}, // look-back only for the player's type
        {0, false, true, 10.0f, true, true, 1, {}},
        {0, false, true, 50.0f, false, true, -1, {0, 0, 0}},
        {1, false, true, 50.0f, true, true, 0, {}},
        {1, false, true, 10.0f, true, true, 1, {1, 0, 0}},
        {1, true, true, 10.0f, true, false, 8, {}},
        {2, false, false, 0.0f, true, true, 3, {2, 0, 0}},
        {2, false, false, 0.0f, false, true, -1, {2, 0, 0}},
        {4, false, false, 0.0f, true, true, 4, {4, 0, 0}},
        {5, false, false, 0.0f, true, true, 6, {5, 0, 0}},
        {6, true, true, 0.0f, true, true, -1, {6, 0, 0}},
        {6, false, true, 0.0f, true, true, 7, {}},
        {7, false, false, 0.0f, true, true, 0, {7, 0, 0}},
        {8, false, false, 0.0f, true, true, 9, {8, 0, 0}},
        {9, true, true, 0.0f, true, true, -1, {9, 0, 0}},
        {9, false, true, 0.0f, true, true, 10, {}},
        {10, false, false, 0.0f, true, true, 0, {10, 0, 0}},
        {11, false, false, 0.0f, true, true, 0, {11, 1, 0}},
        {12, false, false, 0.0f, true, true, 12, {12, 1, 0}},
        {3, false, false, 0.0f, true, true, -1, {3, 0, 1}},
        {13, false, false, 0.0f, true, true, -1, {3, 0, 1}},
    };
    for (const Row& row : rows)
    {
        TableQuery query;
        query.finished = row.finished;
        query.first = row.first;
        EXPECT_EQ(row.request, aiCrew_StepPilot(row.kind, row.lookBack, row.player, row.airflow, query))
            << "kind " << row.kind;
        // An empty row needs its own branch: wrapping it as below would expect one play with no
        // fields instead of no plays at all.
        if (row.play.empty())
            EXPECT_TRUE(query.plays.empty()) << "kind " << row.kind;
        else
            EXPECT_EQ(std::vector<std::vector<int32_t>>{row.play}, query.plays) << "kind " << row.kind;
    }
}

// The same single-step check for gunners. Each row expects exactly one play, so no empty case is
// needed. The kind played can differ from the state: state 1 plays 2 and requests 2, while state 2
// holds kind 3 at time zero and requests nothing even when finished.
TEST(CrewStateMachines, GunnerTable)
{
    struct Row
    {
        int32_t kind;
        bool finished;
        int32_t request;
        std::vector<int32_t> play;
    };
    const Row rows[] = {
        {0, true, 0, {0, 0, 0}},  {0, false, -1, {0, 0, 0}}, {1, true, 2, {2, 0, 0}},
        {3, true, 0, {3, 1, 0}},  {4, true, 4, {4, 1, 0}},   {2, true, -1, {3, 0, 1}},
    };
    for (const Row& row : rows)
    {
        TableQuery query;
        query.finished = row.finished;
        EXPECT_EQ(row.request, aiCrew_StepGunner(row.kind, query)) << "kind " << row.kind;
        EXPECT_EQ(std::vector<std::vector<int32_t>>{row.play}, query.plays) << "kind " << row.kind;
    }
}

TEST(SwarmBatchSizing, JobsTurretsAndPhysicsPerList)
{
    const int32_t counts[] = {0, 80, 81, 200};
    // Matches count / 80 + 1 per type: 0 gives 1, 80 and 81 give 2, 200 gives 3, so 8 in all. An
    // exact multiple of 80 therefore already takes the extra job.
    EXPECT_EQ(1 + 2 + 2 + 3, aiSwarm_JobsPerList(counts, 4)) << "an empty type still gets a job";
    // Divides before multiplying by 16, which keeps the result a multiple of 16: 111944 / 3840 is
    // 29, giving 464.
    EXPECT_EQ(((112636 - 100 * 5 - 64 * 3) / 3840) * 16, aiSwarm_TurretsPerList(100, 64));
    const int32_t e = aiSwarm_PhysicsPerList(100, 64, 1000, 224, 268);
    EXPECT_EQ(0, e % 16);
    // The remaining 110848 over 268 is 413, and masking the low four bits rounds it down to 400.
    EXPECT_EQ(((112636 - 500 - 64 - 1000 - 224) / 268) & ~15, e);
    // With a size of zero per item the answer is 0, with no division by it.
    EXPECT_EQ(0, aiSwarm_PhysicsPerList(100, 64, 0, 0, 0));
    // Budgets that run out in large missions are floored instead of dividing by zero later.
    twLogCapture log;
    // 30000 entries at 5 each already need 150000 of the 112636 available, so the remainder is
    // negative and the minimum is returned.
    EXPECT_EQ(aiSwarm_MinimumPerList, aiSwarm_TurretsPerList(30000, 2000));
    EXPECT_EQ(aiSwarm_MinimumPerList, aiSwarm_PhysicsPerList(30000, 2000, 0, 0, 188));
    EXPECT_NE(std::string::npos, log.Text().find("per list came out at"));
}
} // namespace
