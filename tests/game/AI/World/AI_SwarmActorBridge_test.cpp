/*
 * Checks how entity state reaches the drawn swarm instances of planes, ships, vehicles, trains and
 * searchlights. Two routes are driven: UpdateSwarmActors on the calling thread, and job batches
 * that are built, kicked and waited for before their results are read; some tests call a job
 * kernel or a single step function directly with hand-made inputs. Instances are found through
 * global registries and the entity's instance index, so a test registers its actor, allocates an
 * instance and ties it to the entity before the first update. The fixtures take those global
 * entries out again when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "AI_EntityManagerTestSupport.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "AI/World/AI_JobKernels.h"
#include "Job/JOB_TestSupport.h"
#include "Maths/MA_Quaternion.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "AI/Mission/AI_Enumerations.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// Compares bytes, not values, so even 0 and -0 differ. An expected matrix must therefore be built
// with the same functions and the same factor order as the code being checked, or rounding alone
// fails the test.
bool BridgeSameMatrix(const maMatrix4x4& a, const maMatrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class SwarmActorBridgeTest : public EntityManagerTest
{
protected:
    // Tests hand the global instance table and registry addresses of objects local to the test
    // body. They are cleared here so that the next test cannot look up an object that no longer
    // exists. Only the vehicle family is reset; a test or fixture using another family resets that
    // one itself.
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
    // The vehicle has 25 health left, so a starting health of 100 gives it visible damage. The
    // damage level checked below is one minus the health fraction.
    vehicle->initialHealth = 100.0f;
    Add({aiEntityType_ComplexAIAircraft, 100.0f, false}); // room in the dying aircraft table
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();

    auto* physics = static_cast<aiFlightPhysics*>(plane->GetPhysicsData());
    ASSERT_NE(nullptr, physics);
    physics->m_flightFlags |= 1; // on the ground
    gfxSwarmPlaneInstance planeInstance, dyingInstance;
    gfxSwarmInstance_SetForEntity(plane->GetId(), &planeInstance);
    gfxSwarmInstance_SetForEntity(dying->GetId(), &dyingInstance);
    // Starts the part away from rest. The paused update is expected to bring it to 0, which shows
    // that a dying aircraft's parts are rested on this route even while paused; the plane job,
    // tested at the end, leaves them alone.
    dyingInstance.State().animatedParts[3] = 0.5f;

    gfxSwarmVehicleActor vehicles(4);
    gfxSwarmRegistry registry;
    auto* vehiclePhysics = static_cast<aiPhysics*>(vehicle->GetPhysicsData());
    ASSERT_NE(nullptr, vehiclePhysics);
    vehicle->swarmActorID = 6;
    registry.SetActor(6, &vehicles);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &registry);
    // The first instance is taken and dropped so that the vehicle gets index 1. A transform
    // written to index 0 by mistake would then be caught by the reads of GetTransform(1) and
    // GetInstance(1).
    vehicles.Allocate();
    manager.SetSwarmInstance(vehicle->GetId(), vehicles.Allocate(), 6);

    // The counters run on across calls, so the test keeps their values from before the update and
    // compares differences. Index 0 counts crew steps, 1 effects and 2 taxiing.
    const uint64_t crews = aiSwarmBridge_GetStandInCalls(0);
    const uint64_t effects = aiSwarmBridge_GetStandInCalls(1);
    const uint64_t taxiing = aiSwarmBridge_GetStandInCalls(2);
    aiSwarmActorBridge bridge(manager);
    bridge.UpdateSwarmActors(true, 0.1f);

    EXPECT_TRUE(BridgeSameMatrix(plane->GetWorldMatrix(), planeInstance.State().matrix));
    EXPECT_EQ(0.0f, dyingInstance.State().animatedParts[3]);
    const gfxSwarmInstanceTransform* transform = vehicles.GetTransform(1);
    EXPECT_TRUE(BridgeSameMatrix(vehicle->GetWorldMatrix(), transform->matrix));
    EXPECT_FLOAT_EQ(1.0f - vehicle->GetHealthFraction(), transform->damageLevel);
    // The vehicle instance itself takes the state (the entity's model matrix reads it back).
    EXPECT_TRUE(BridgeSameMatrix(vehicle->GetWorldMatrix(), vehicles.GetInstance(1)->matrix));
    EXPECT_FLOAT_EQ(transform->damageLevel, vehicles.GetInstance(1)->damage);
    EXPECT_EQ(crews, aiSwarmBridge_GetStandInCalls(0));
    EXPECT_EQ(effects, aiSwarmBridge_GetStandInCalls(1));
    EXPECT_EQ(taxiing, aiSwarmBridge_GetStandInCalls(2));

    // The same scene with the pause lifted: the counters that stood still above must now move,
    // which shows that the pause held them and not a missing instance or record.
    bridge.UpdateSwarmActors(false, 0.1f);
    EXPECT_EQ(crews + 2, aiSwarmBridge_GetStandInCalls(0)) << "both aircraft step their crews";
    EXPECT_EQ(effects + 1, aiSwarmBridge_GetStandInCalls(1));
    EXPECT_EQ(taxiing + 1, aiSwarmBridge_GetStandInCalls(2)) << "a dying aircraft does not taxi";
}

// The player's aircraft on the ground is placed through its sway: the instance takes the world
// matrix under the tilt the record stores, which moves from frame to frame; an AI aircraft without
// taxi pitch stands exactly as its entity.
TEST_F(SwarmActorBridgeTest, ThePlayersAircraftSwaysOnTheGroundAndTheRecordKeepsTheTilt)
{
    aiEntity* player = Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(10.0f, 2.0f, 30.0f)});
    aiEntity* other = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(40.0f, 2.0f, 30.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    auto* record = static_cast<aiFlightPhysicsPlayer*>(player->GetPhysicsData());
    auto* otherPhysics = static_cast<aiFlightPhysics*>(other->GetPhysicsData());
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, otherPhysics);
    record->m_flight.m_flightFlags |= aiFlightFlag_OnGround;
    // A speed of 10 is past the 5 below which the sway targets scale with speed / 5, so the
    // clamped taxi ratio sets the scale instead. That is where the bound of 0.02 x 0.3 = 0.006
    // checked after the loop comes from.
    record->m_flight.m_common.m_trajectory.m_speed = 10.0f;
    otherPhysics->m_flightFlags |= aiFlightFlag_OnGround;
    gfxSwarmPlaneInstance playerInstance, otherInstance;
    gfxSwarmInstance_SetForEntity(player->GetId(), &playerInstance);
    gfxSwarmInstance_SetForEntity(other->GetId(), &otherInstance);

    aiSwarmActorBridge bridge(manager);
    // A reference into the live record, so each pass of the loop reads the pitch and roll the
    // update has just stored. A copy taken here would hold the values from before the first frame.
    const aiPlayerSwayRecord& sway = *aiFlightPhysicsPlayer_Sway(*record);
    std::vector<maMatrix4x4> placed;
    for (int frame = 0; frame < 4; ++frame)
    {
        bridge.UpdateSwarmActors(false, 0.1f);
        maMatrix4x4 expected;
        // The world matrix comes first and the tilt second, so the tilt turns the model about its
        // own origin before the entity places it. That keeps the translation row equal to the
        // entity's position, as the last check of this test requires. Swapping the factors would
        // swing the aircraft about the world's origin.
        maMatrix4x4_Multiply(&expected, player->GetWorldMatrix(), aiSwarmBridge_GroundTilt(sway.pitch, sway.roll));
        EXPECT_TRUE(BridgeSameMatrix(aiSwarmBridge_GroundTilt(sway.pitch, sway.roll), sway.groundTilt)) << frame;
        EXPECT_TRUE(BridgeSameMatrix(expected, playerInstance.State().matrix)) << frame;
        EXPECT_TRUE(BridgeSameMatrix(other->GetWorldMatrix(), otherInstance.State().matrix)) << frame;
        // The matrices are copied out because the instance's state is overwritten on the next
        // frame; the first and the last copy are compared after the loop.
        placed.push_back(playerInstance.State().matrix);
    }
    EXPECT_NE(0.0f, sway.pitch);
    // The pitch only closes part of the way to its target in a frame, so starting from rest it
    // cannot pass the bound of the targets themselves. The 1e-7 allows for rounding.
    EXPECT_LE(std::fabs(sway.pitch), 0.02f * 0.3f + 1e-7f) << "fast on the ground: targets times 0.3";
    EXPECT_FALSE(BridgeSameMatrix(placed[0], placed[3])) << "the sway moves";
    EXPECT_EQ(player->GetPosition().x, playerInstance.State().matrix.m[3][0]) << "the tilt leaves the position";
}

// A searchlight's instance takes its transform, and while the light is on its beam starts at the
// light's locator where the searchlight now stands; a light that is off keeps its beam where it was.
TEST_F(SwarmActorBridgeTest, ASearchlightsBeamFollowsItWhileItsLightIsOn)
{
    aiEntity* searchlight = Add({aiEntityType_Spotlight, 100.0f, true, maVector3D(5.0f, 6.0f, 7.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    auto* light = static_cast<aiSpotlight*>(searchlight->GetSpotlightData());
    ASSERT_NE(nullptr, light);
    gfxSpotLightManager::CreateInstance();
    // The record keeps only the light's index in the manager, so the manager has to exist before
    // the record can be filled. The beam starts at the origin, away from the searchlight, so the
    // first write to it shows.
    light->light = gfxSpotLightManager::GetInstance()->AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 3600.0f, 1.0f);
    light->localTransform = maMatrix4x4_Identity;
    light->localTransform.m[3][1] = 2.0f; // the lamp 2 m above the base

    gfxSwarmActorSpotlight lights(2);
    gfxSwarmRegistry registry;
    searchlight->swarmActorID = 1;
    registry.SetActor(1, &lights);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Spotlight, &registry);
    manager.SetSwarmInstance(searchlight->GetId(), lights.Allocate(), 1);

    aiSwarmActorBridge bridge(manager);
    const gfxSpotLight* beam = gfxSpotLightManager::GetInstance()->GetSpotLight(light->light);
    // The rows run in order and each starts from the beam the last one left. Off at x = 5 leaves
    // it at the origin; searching puts it at (5, 6 + 2, 7); locked at x = 9 moves it to (9, 8, 7);
    // off at x = 12 moves the instance but leaves the beam at 9.
    const struct
    {
        int32_t state;
        float x;
        maVector3D origin;
    } frames[] = {
        {aiSpotlightState_Off, 5.0f, maVector3D(0.0f, 0.0f, 0.0f)},
        {aiSpotlightState_Searching, 5.0f, maVector3D(5.0f, 8.0f, 7.0f)},
        {aiSpotlightState_Locked, 9.0f, maVector3D(9.0f, 8.0f, 7.0f)},
        {aiSpotlightState_Off, 12.0f, maVector3D(9.0f, 8.0f, 7.0f)},
    };
    for (const auto& f : frames)
    {
        light->state = f.state;
        searchlight->SetPosition(maVector3D(f.x, 6.0f, 7.0f), false);
        bridge.UpdateSwarmActors(false, 0.1f);
        EXPECT_TRUE(BridgeSameMatrix(searchlight->GetWorldMatrix(), lights.GetTransform(0)->matrix)) << f.state;
        EXPECT_EQ(f.origin.x, beam->position.x) << f.state << " " << f.x;
        EXPECT_EQ(f.origin.y, beam->position.y) << f.state << " " << f.x;
        EXPECT_EQ(f.origin.z, beam->position.z) << f.state << " " << f.x;
    }
    // The fixture's TearDown does not reset the spotlight family, so it is done here while the
    // registry and the actor still exist. The beam pointer belongs to the manager and must not be
    // read after the manager is destroyed.
    gfxSwarmRegistry_Set(gfxSwarmFamily_Spotlight, nullptr);
    gfxSpotLightManager::DestroyInstance();
}

// The instance's sub-models follow the Controls record, paused or not: the landing gear (1 down)
// shows sub-model 0 at its deployed pose, the bomb-bay doors sub-model 1; a dying aircraft's stay.
TEST_F(SwarmActorBridgeTest, PlaneSubModelsFollowTheLandingGearAndBombBayValues)
{
    aiEntity* plane = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(1.0f, 200.0f, 3.0f)});
    aiEntity* dying = Add({aiEntityType_DyingAircraft, 50.0f, true, maVector3D(4.0f, 200.0f, 6.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    auto* controls = static_cast<aiFlightControls*>(plane->GetControlsData());
    ASSERT_NE(nullptr, controls);
    gfxSwarmPlaneInstance planeInstance, dyingInstance;
    gfxSwarmInstance_SetForEntity(plane->GetId(), &planeInstance);
    gfxSwarmInstance_SetForEntity(dying->GetId(), &dyingInstance);
    EXPECT_EQ(1.0f, planeInstance.GetDeployment(0)) << "stowed until the entity writes it";

    aiSwarmActorBridge bridge(manager);
    struct Case
    {
        bool paused;
        float gear;
        float doors;
    };
    // Deployment is one minus the record's value, so a gear of 0.4 gives 0.6 and doors at 0.5 give
    // 0.5. The middle case is paused and must still be written. The instance carries no door
    // request, so the unpaused cases do not step the door value set here.
    for (const Case& c : {Case{false, 1.0f, 0.0f}, Case{true, 0.4f, 0.5f}, Case{false, 0.0f, 1.0f}})
    {
        controls->m_groundValues[0] = c.gear;
        controls->m_groundValues[1] = c.doors;
        bridge.UpdateSwarmActors(c.paused, 0.1f);
        EXPECT_FLOAT_EQ(1.0f - c.gear, planeInstance.GetDeployment(0)) << c.gear;
        EXPECT_FLOAT_EQ(1.0f - c.doors, planeInstance.GetDeployment(1)) << c.doors;
        EXPECT_EQ(c.gear, controls->m_groundValues[0]) << "the record is only read";
    }
    EXPECT_EQ(1.0f, dyingInstance.GetDeployment(0));
    EXPECT_EQ(1.0f, dyingInstance.GetDeployment(1));
    // Both start at -1, outside the range of the record's values, so a read that leaves one of
    // them unwritten shows up. The expected 0 and 1 are those of the last case above.
    float gear = -1.0f;
    float doors = -1.0f;
    EXPECT_TRUE(aiSwarmBridge_ReadGroundValues(*plane, &gear, &doors));
    EXPECT_EQ(0.0f, gear);
    EXPECT_EQ(1.0f, doors);
}

// The doors' step: opening moves the value towards 1 at 0.5 a second (a player's 1.5), closing
// back to 0; a drop's opening turns to closing once open, a script's stays open; the closing
// request ends at 0.
TEST(SwarmBombBayDoors, OpenAndCloseAtTheirRates)
{
    // A step of 0.2 s moves the doors 0.2 x 0.5 = 0.1, or 0.2 x 1.5 = 0.3 for a player. From 0.95
    // the step would reach 1.05 and is cut to 1; from 0.05 it would go below 0 and is cut to 0,
    // which also drops the request. A drop's doors swap both opening flags for the closing one in
    // the step that reaches 1, and only start to move back in the next.
    const struct
    {
        const char* what;
        uint32_t flags;
        float doors, step;
        bool player;
        uint32_t flagsAfter;
        float doorsAfter;
    } cases[] = {
        {"opening", aiBombBay_Open, 0.0f, 0.2f, false, aiBombBay_Open, 0.1f},
        {"a player's opening", aiBombBay_Open, 0.0f, 0.2f, true, aiBombBay_Open, 0.3f},
        {"a script's stays open", aiBombBay_Open, 0.95f, 0.2f, false, aiBombBay_Open, 1.0f},
        {"a drop's turns to closing", aiBombBay_Open | aiBombBay_AutoClose, 0.95f, 0.2f, false, aiBombBay_Close, 1.0f},
        {"a drop's still opening", aiBombBay_Open | aiBombBay_AutoClose, 0.5f, 0.2f, false,
         aiBombBay_Open | aiBombBay_AutoClose, 0.6f},
        {"closing", aiBombBay_Close, 1.0f, 0.2f, false, aiBombBay_Close, 0.9f},
        {"closed", aiBombBay_Close, 0.05f, 0.2f, false, 0u, 0.0f},
        {"no request", 0u, 0.4f, 0.2f, false, 0u, 0.4f},
    };
    for (const auto& c : cases)
    {
        uint32_t flags = c.flags;
        float doors = c.doors;
        // Flags and door value are both read and written, so each row works on its own copies and
        // keeps its inputs for the comparison.
        aiSwarmBridge_StepBombBayDoors(&flags, &doors, c.step, c.player);
        EXPECT_EQ(flags, c.flagsAfter) << c.what;
        EXPECT_NEAR(doors, c.doorsAfter, 1e-6f) << c.what;
    }
}

// One frame of the taxiing sway: the timer restarts at 0.3 x the taxi ratio (not advanced while
// frozen) and draws targets within their ranges, scaled by speed / 5 below 5 or by the ratio clamped
// to [0.3, 1]; the current values close (0.9 - 0.7 r) and (0.8 - 0.7 r) of the way to the targets.
TEST(SwarmGroundSway, TimerTargetsAndApproach)
{
    // The timer restarts once it reaches 0.3 x ratio. With ratio 1, 0 + 0.1 falls short of 0.3,
    // while 0.25 + 0.1 = 0.35 reaches it; frozen, it stays at 0.25. With ratio 0 the limit is 0,
    // so the targets are drawn at once, scaled by 2 / 5 = 0.4. With ratio 0.5 the limit is 0.15,
    // and 0.2 is past it even with a step of 0.
    const struct
    {
        const char* what;
        float timer, ratio, speed, step;
        bool frozen;
        bool redraws;
        float scale; // the bound of |target| over the drawn range's bound
    } cases[] = {
        {"short of its restart", 0.0f, 1.0f, 20.0f, 0.1f, false, false, 0.0f},
        {"reaching it", 0.25f, 1.0f, 20.0f, 0.1f, false, true, 1.0f},
        {"frozen at it stays", 0.25f, 1.0f, 20.0f, 0.1f, true, false, 0.0f},
        {"slow: speed / 5", 0.0f, 0.0f, 2.0f, 0.1f, false, true, 0.4f},
        {"fast on the ground: the ratio clamped up to 0.3", 0.0f, 0.1f, 30.0f, 0.1f, false, true, 0.3f},
        {"half the taxi pitch", 0.2f, 0.5f, 30.0f, 0.0f, false, true, 0.5f},
    };
    utlRandom random;
    // A fixed seed makes the draws the same on each run. The generator is shared by the rows and
    // the loop after them, so adding a row changes the draws that follow; the checks are bounds
    // for that reason, not exact values.
    utlRandom_Initialise(&random, 7u);
    for (const auto& c : cases)
    {
        aiPlayerSwayRecord sway{};
        sway.timer = c.timer;
        // The starting targets are non-zero and differ from each other and from the current
        // angles, so a row that should not draw can tell kept targets from fresh or swapped ones.
        sway.targetPitch = 0.004f;
        sway.targetRoll = -0.002f;
        sway.pitch = 0.001f;
        sway.roll = 0.001f;
        aiSwarmBridge_StepGroundSway(sway, c.ratio, c.speed, c.step, c.frozen, &random);
        if (!c.redraws)
        {
            // Exact equality holds because the expected timer is the same single float addition. A
            // frozen row expects the timer as it was, not advanced by the step.
            EXPECT_EQ(c.frozen ? c.timer : c.timer + c.step, sway.timer) << c.what;
            EXPECT_EQ(0.004f, sway.targetPitch) << c.what;
            EXPECT_EQ(-0.002f, sway.targetRoll) << c.what;
        }
        else
        {
            EXPECT_EQ(0.0f, sway.timer) << c.what;
            EXPECT_LE(std::fabs(sway.targetPitch), 0.02f * c.scale + 1e-7f) << c.what;
            EXPECT_LE(std::fabs(sway.targetRoll), 0.01f * c.scale + 1e-7f) << c.what;
        }
        // Uses the targets as they are after the call, so the approach must already follow the
        // targets drawn in the same step. In the first row pitch goes to 0.001 + 0.003 x 0.2 =
        // 0.0016 and roll to 0.001 - 0.003 x 0.1 = 0.0007. The fraction depends on the ratio and
        // not on the step: the last row has a step of 0 and still moves.
        EXPECT_NEAR(0.001f + (sway.targetPitch - 0.001f) * (0.9f - 0.7f * c.ratio), sway.pitch, 1e-7f) << c.what;
        EXPECT_NEAR(0.001f + (sway.targetRoll - 0.001f) * (0.8f - 0.7f * c.ratio), sway.roll, 1e-7f) << c.what;
    }
    // The draws spread over their ranges rather than sitting at one value.
    float lowest = 1.0f, highest = -1.0f;
    // The record starts from zero each time and a step of 0.5 is past the limit of 0.3, so each
    // pass draws a new target. With a range of ±0.02, 200 draws are expected to pass ±0.015 on
    // both sides, which also rules out draws of one sign only.
    for (int i = 0; i < 200; ++i)
    {
        aiPlayerSwayRecord sway{};
        aiSwarmBridge_StepGroundSway(sway, 1.0f, 20.0f, 0.5f, false, &random);
        lowest = std::min(lowest, sway.targetPitch);
        highest = std::max(highest, sway.targetPitch);
    }
    // The limits sit inside the ±0.02 range and not at its ends, since random draws come close to
    // an end without having to reach it.
    EXPECT_LT(lowest, -0.015f);
    EXPECT_GT(highest, 0.015f);
}

// The ground tilt rolls a model point about Z first, then pitches it: a positive pitch lifts the
// nose, a positive roll drops the right wing; the bob's roll shrinks with the gear down.
TEST(SwarmGroundSway, TiltLiftsTheNoseAndRollsTheWings)
{
    const float pitch = 0.1f;
    const float roll = 0.05f;
    const maMatrix4x4 tilt = aiSwarmBridge_GroundTilt(pitch, roll);
    maVector3D nose;
    maMatrix4x4_TransformPoint(&nose, tilt, maVector3D(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(std::sin(pitch), nose.y, 1e-6f);
    EXPECT_NEAR(std::cos(pitch), nose.z, 1e-6f);
    maVector3D wing;
    maMatrix4x4_TransformPoint(&wing, tilt, maVector3D(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::cos(roll), wing.x, 1e-6f);
    // The cosine factor fixes the order of the two turns. Rolled first and then pitched, the wing
    // tip drops to -0.04998 x 0.99500 = -0.04973; the other way round it would stay at -0.04998, a
    // gap of 0.00025 that the tolerance of 1e-6 catches.
    EXPECT_NEAR(-std::sin(roll) * std::cos(pitch), wing.y, 1e-6f) << "rolled by -roll about Z, then pitched";
    // Sway angles are a few thousandths of a radian: they are not rounded away.
    maVector3D lifted;
    maMatrix4x4_TransformPoint(&lifted, aiSwarmBridge_GroundTilt(0.0005f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(0.0005f, lifted.y, 1e-8f);

    // The rows agree with -1.5 x amplitude x sin(phase) x (1 - gear). A quarter turn at amplitude
    // 0.2 gives -0.3 with the gear up and 0 with it down; the opposite quarter at 0.1 with the
    // gear halfway gives 0.075.
    const struct
    {
        float phase, amplitude, gear, roll;
    } bobs[] = {
        {0.0f, 0.2f, 0.0f, 0.0f},
        {1.5707964f, 0.2f, 0.0f, -0.3f},
        {1.5707964f, 0.2f, 1.0f, 0.0f},
        {-1.5707964f, 0.1f, 0.5f, 0.075f},
    };
    for (const auto& b : bobs)
        EXPECT_NEAR(b.roll, aiSwarmBridge_BobRoll(b.phase, b.amplitude, b.gear), 1e-6f) << b.phase << " " << b.gear;
}

// Only a bomb group that is firing drops bombs.
TEST(SwarmBombBayDoors, OnlyAFiringBombGroupOpensThem)
{
    // The points refer to these specs by address, so the specs are declared first and outlive the
    // points and groups built on them.
    wsWeaponSpecProxy bomb;
    bomb.Type = uint32_t(wsWeaponType_Bomb);
    wsWeaponSpecProxy cannon;
    cannon.Type = uint32_t(wsWeaponType_Cannon);
    wsWeaponPoint bombPoint;
    bombPoint.WeaponSpec = &bomb;
    wsWeaponPoint cannonPoint;
    cannonPoint.WeaponSpec = &cannon;
    wsWeaponGroupProperties bombs;
    bombs.AddWeaponPoint(bombPoint);
    wsWeaponGroupProperties guns;
    guns.AddWeaponPoint(cannonPoint);
    wsWeaponGroup bombGroup(&bombs, 0, 0);
    wsWeaponGroup gunGroup(&guns, 0, 0);
    // A null group is allowed and counts as not dropping. The idle bomb group is asked before it
    // starts firing, and the gun group is asked while it fires, so neither the weapon type nor the
    // firing alone is enough.
    EXPECT_FALSE(aiSwarmBridge_DropsBombs(nullptr));
    EXPECT_FALSE(aiSwarmBridge_DropsBombs(&bombGroup));
    bombGroup.StartFiring();
    gunGroup.StartFiring();
    EXPECT_TRUE(aiSwarmBridge_DropsBombs(&bombGroup));
    EXPECT_FALSE(aiSwarmBridge_DropsBombs(&gunGroup));
}

// A drop's request moves the Controls door value frame by frame, and the bomb-bay sub-model with
// it: open after two seconds at 0.5 a second, then closed again by itself; paused frames hold it.
TEST_F(SwarmActorBridgeTest, ADropsDoorsOpenThenCloseThroughTheControlsValue)
{
    aiEntity* plane = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(1.0f, 200.0f, 3.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    auto* controls = static_cast<aiFlightControls*>(plane->GetControlsData());
    ASSERT_NE(nullptr, controls);
    controls->m_groundValues[1] = 0.0f;
    gfxSwarmPlaneInstance instance;
    gfxSwarmInstance_SetForEntity(plane->GetId(), &instance);
    // The request lives in the instance's flags while the door value lives in the Controls record.
    // The bridge steps the value from the flags and then writes the sub-model from the value, so
    // both have to be set up before the first update.
    instance.SetInstanceFlags(aiBombBay_Open | aiBombBay_AutoClose);
    aiSwarmActorBridge bridge(manager);
    // A paused update with a large step comes first: the request must wait, neither moving the
    // doors nor getting lost, for the frames below to open them.
    bridge.UpdateSwarmActors(true, 0.5f);
    EXPECT_EQ(0.0f, controls->m_groundValues[1]) << "paused";
    std::vector<float> doors;
    // Each frame moves the doors 0.5 x 0.5 = 0.25. Four frames open them to 1, where the request
    // turns to closing; four more bring them to 0, where it is dropped. The last two frames show
    // that the doors then stay shut.
    for (int frame = 0; frame < 10; ++frame)
    {
        bridge.UpdateSwarmActors(false, 0.5f);
        doors.push_back(controls->m_groundValues[1]);
        EXPECT_FLOAT_EQ(1.0f - controls->m_groundValues[1], instance.GetDeployment(1)) << frame;
    }
    const std::vector<float> expected = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(doors[i], expected[i], 1e-5f) << i;
    // No request may be left over once the cycle has ended. An opening flag still set would start
    // the doors again, and a closing one would keep later frames stepping them.
    EXPECT_EQ(0u, instance.GetInstanceFlags() & (aiBombBay_Open | aiBombBay_Close | aiBombBay_AutoClose));
}

// Two turrets for the complex vehicle (entity 0), one for the carriage (entity 1).
uint32_t BridgeTurretCounts(const aiEntityPlacement* placement)
{
    // Keyed by entity ID, which follows the order of the Add calls, so a test using this hook has
    // to add the entities that own turrets first. Other entities get no turret records.
    return placement->entityID == 0 ? 2u : placement->entityID == 1 ? 1u : 0u;
}

class SwarmTurretAnglesTest : public SwarmActorBridgeTest
{
protected:
    // The hooks are global and are set before the test body builds its manager, so the counts are
    // already there when the turret records are laid out. Only the turret hook is filled in; the
    // others keep their defaults.
    void SetUp() override
    {
        SwarmActorBridgeTest::SetUp();
        aiComponentCountHooks hooks;
        hooks.turrets = BridgeTurretCounts;
        aiComponent_SetCountHooks(hooks);
    }
    // Default hooks go back in, since the global ones would otherwise give entities 0 and 1 of
    // later tests turret records. This and the train registry are undone before the base TearDown,
    // the reverse of SetUp.
    void TearDown() override
    {
        gfxSwarmRegistry_Set(gfxSwarmFamily_Train, nullptr);
        aiComponent_SetCountHooks(aiComponentCountHooks());
        SwarmActorBridgeTest::TearDown();
    }
};

// A complex vehicle's and a train carriage's turret records reach their instances (elevation,
// heading) and the pool transforms (yaw, pitch), paused or not; the records are left as they were.
TEST_F(SwarmTurretAnglesTest, ComplexVehiclesAndTrainsTakeEveryTurretsYawAndPitch)
{
    aiEntity* tank = Add({aiEntityType_ComplexVehicle, 100.0f, true, maVector3D(1.0f, 0.0f, 2.0f)});
    aiEntity* carriage = Add({aiEntityType_TrainCarriage, 100.0f, true, maVector3D(3.0f, 0.0f, 4.0f)});
    tank->initialHealth = carriage->initialHealth = 100.0f;
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();

    const aiEntityComponentArray tankTurrets = aiEntityComponentArray::FromTurrets(*tank);
    const aiEntityComponentArray carriageTurrets = aiEntityComponentArray::FromTurrets(*carriage);
    ASSERT_EQ(tankTurrets.count, 2u);
    ASSERT_EQ(carriageTurrets.count, 1u);
    const float aims[3][2] = {{0.4f, -0.2f}, {-1.1f, 0.3f}, {2.0f, -0.6f}}; // yaw, pitch
    // k runs over both entities' turrets: 0 and 1 are the tank's, 2 is the carriage's only one.
    // The check loop below maps k the same way, so the two must be changed together.
    for (int32_t k = 0; k < 3; ++k)
    {
        auto* head = static_cast<aiTurretHead*>(k < 2 ? tankTurrets.At(uint32_t(k)) : carriageTurrets.At(0));
        head->yaw = aims[k][0];
        head->pitch = aims[k][1];
    }

    gfxSwarmVehicleActor vehicles(2);
    gfxSwarmTrainActor trains(2);
    gfxSwarmRegistry vehicleRegistry, trainRegistry;
    // The same slot number has to appear in three places: the entity's swarmActorID, the registry
    // of its family and SetSwarmInstance. The tank uses 3 and the carriage 4, so a lookup in the
    // wrong family's registry finds no actor.
    tank->swarmActorID = 3;
    carriage->swarmActorID = 4;
    vehicleRegistry.SetActor(3, &vehicles);
    trainRegistry.SetActor(4, &trains);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &vehicleRegistry);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Train, &trainRegistry);
    manager.SetSwarmInstance(tank->GetId(), vehicles.Allocate(), 3);
    manager.SetSwarmInstance(carriage->GetId(), trains.Allocate(), 4);

    aiSwarmActorBridge bridge(manager);
    // The paused pass comes first, on instances that have never been written, so it cannot pass on
    // angles left by an unpaused frame.
    for (bool paused : {true, false})
    {
        bridge.UpdateSwarmActors(paused, 0.1f);
        for (int32_t k = 0; k < 3; ++k)
        {
            gfxSwarmActorVehicle& actor = k < 2 ? static_cast<gfxSwarmActorVehicle&>(vehicles) : trains;
            const int32_t turret = k < 2 ? k : 0;
            const gfxSwarmVehicleInstance& instance = *actor.GetInstance(0);
            // The two stores hold the pair in opposite orders: the instance has elevation first,
            // the pool transform has yaw first. For the tank's first turret, with yaw 0.4 and
            // pitch -0.2, the instance holds {-0.2, 0.4} and the transform {0.4, -0.2}.
            EXPECT_EQ(aims[k][1], instance.turretAngles[turret][0]) << "elevation of " << k << (paused ? " paused" : "");
            EXPECT_EQ(aims[k][0], instance.turretAngles[turret][1]) << "heading of " << k;
            const gfxSwarmInstanceTransform& transform = *actor.GetTransform(0);
            EXPECT_EQ(aims[k][0], transform.turretAngles[turret][0]) << "yaw of " << k;
            EXPECT_EQ(aims[k][1], transform.turretAngles[turret][1]) << "pitch of " << k;
        }
        EXPECT_EQ(0.0f, vehicles.GetInstance(0)->turretAngles[2][0]) << "no third turret";
        EXPECT_EQ(aims[0][0], static_cast<aiTurretHead*>(tankTurrets.At(0))->yaw) << "the record is only read";
    }
    // The render side's take of the pool transforms agrees with what the bridge wrote.
    vehicles.TakeEntityStates();
    // The take has to swap the pair back on its way from transform to instance. Turret 1, with yaw
    // -1.1 and pitch 0.3, must still read {0.3, -1.1}.
    EXPECT_EQ(aims[1][1], vehicles.GetInstance(0)->turretAngles[1][0]);
    EXPECT_EQ(aims[1][0], vehicles.GetInstance(0)->turretAngles[1][1]);
}

// A simple vehicle's turret slots in its physics record: each slot with a turret gives its yaw
// and pitch; a slot without one leaves the instance's pair as it was.
TEST_F(SwarmTurretAnglesTest, ASimpleVehiclesSlotsWithTurretsGiveTheirAngles)
{
    Add({aiEntityType_Building}); // ids 0 and 1 would own turret records
    Add({aiEntityType_Building});
    aiEntity* car = Add({aiEntityType_SimpleVehicle, 100.0f, true, maVector3D(5.0f, 0.0f, 6.0f)});
    car->initialHealth = 100.0f;
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    auto* physics = static_cast<aiSimpleVehiclePhysics*>(car->GetPhysicsData());
    ASSERT_NE(nullptr, physics);
    // Each entry is yaw, pitch and a turret number, where -1 marks a slot without a turret. Slot 1
    // still holds angles of 1.5, so copying it without looking at the number would show in the
    // instance.
    physics->m_turrets[0] = {0.8f, -0.4f, 0};
    physics->m_turrets[1] = {1.5f, 1.5f, -1};
    physics->m_turrets[2] = {-0.3f, 0.1f, 2};

    gfxSwarmVehicleActor vehicles(1);
    gfxSwarmRegistry registry;
    car->swarmActorID = 2;
    registry.SetActor(2, &vehicles);
    gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &registry);
    manager.SetSwarmInstance(car->GetId(), vehicles.Allocate(), 2);
    gfxSwarmVehicleInstance& instance = *vehicles.GetInstance(0);
    // Gives slot 1 a pair that matches neither zero nor the record's 1.5, so both clearing the
    // slot and copying into it would be caught.
    instance.SetTurretAngles(1, 0.25f, 0.5f);

    aiSwarmActorBridge bridge(manager);
    bridge.UpdateSwarmActors(false, 0.1f);
    EXPECT_EQ(-0.4f, instance.turretAngles[0][0]);
    EXPECT_EQ(0.8f, instance.turretAngles[0][1]);
    EXPECT_EQ(0.25f, instance.turretAngles[1][0]) << "no turret in slot 1";
    EXPECT_EQ(0.5f, instance.turretAngles[1][1]);
    EXPECT_EQ(0.1f, instance.turretAngles[2][0]);
    EXPECT_EQ(-0.3f, instance.turretAngles[2][1]);
    EXPECT_EQ(0.8f, vehicles.GetTransform(0)->turretAngles[0][0]);
    EXPECT_EQ(-0.4f, vehicles.GetTransform(0)->turretAngles[0][1]);
    EXPECT_EQ(0.8f, physics->m_turrets[0].yaw) << "the record is only read";
}

// A flak gun aims in the world; its turret turns in the gun's own frame: yaw negative to the
// left, pitch negative upwards, as the turret records have it.
TEST(SwarmFlakTurret, TheWorldAimBecomesYawAndPitchInTheGunsFrame)
{
    // The rows hold the gun's axes in the world: row 2 makes its +z the world's +x, and row 0
    // makes its +x the world's -z. An aim of (1, 0, 0) is therefore straight ahead of it, and one
    // along -z is to its right.
    maMatrix4x4 turned = maMatrix4x4_Identity; // a quarter turn: the gun's +z looks along world +x
    turned.m[0][0] = 0.0f;
    turned.m[0][2] = -1.0f;
    turned.m[2][0] = 1.0f;
    turned.m[2][2] = 0.0f;
    const float s = std::sqrt(0.5f);
    // The left-and-up aim is (-0.5, 0.7071, 0.5): equal parts left and ahead give a yaw of -45
    // degrees, and a height of 0.7071 gives a pitch of -45. Straight up has no heading, and the
    // yaw is then expected to be 0.
    struct Case
    {
        const char* what;
        maMatrix4x4 world;
        maVector3D aim;
        float yaw;
        float pitch;
    } cases[] = {
        {"ahead", maMatrix4x4_Identity, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
        {"to the right", maMatrix4x4_Identity, {1.0f, 0.0f, 0.0f}, 1.5707963f, 0.0f},
        {"to the left, up", maMatrix4x4_Identity, {-s * s, s, s * s}, -0.7853982f, -0.7853982f},
        {"straight up", maMatrix4x4_Identity, {0.0f, 1.0f, 0.0f}, 0.0f, -1.5707963f},
        {"ahead of a turned gun", turned, {1.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {"down, right of a turned gun", turned, {0.0f, -s, -s}, 1.5707963f, 0.7853982f},
    };
    for (const Case& c : cases)
    {
        // Starts both angles at a value none of the cases expects, so an output left unwritten
        // fails, the straight-up case included.
        float yaw = 9.0f, pitch = 9.0f;
        aiSwarm_FlakTurretAngles(c.world, c.aim, &yaw, &pitch);
        EXPECT_NEAR(c.yaw, yaw, 1e-5f) << c.what;
        EXPECT_NEAR(c.pitch, pitch, 1e-5f) << c.what;
    }
}

// A query that finishes the kinds it is told and records every play.
struct TableQuery : aiCrewQuery
{
    bool finished = false;
    bool first = true;
    std::vector<std::vector<int32_t>> plays; // {kind, own, atTimeZero}
    // Each call is recorded before it is answered, so a test can check the arguments and also that
    // a step played once or not at all. The answer is the same for whatever kind is asked about.
    bool Play(int32_t kind, bool own, bool atTimeZero) override
    {
        plays.push_back({kind, own ? 1 : 0, atTimeZero ? 1 : 0});
        return finished;
    }
    // Fixing the choice makes both branches reachable on demand: the same pilot row leads to
    // request 5 with true and to 8 with false.
    bool ChooseFirst() override { return first; }
};

TEST(CrewStateMachines, PilotTable)
{
    // A request of -1 means the step asks for no change. An empty play list means the step leaves
    // the kind at once, without playing it for that frame.
    struct Row
    {
        int32_t kind;
        bool lookBack;
        bool player;
        float airflow;
        bool finished;
        bool first;
        int32_t request;
        std::vector<int32_t> play; // empty: nothing played
    };
    // Looking back is tested before the airflow: kind 1 at an airflow of 10 goes to 8, although
    // the low airflow alone would keep it in 1. The two look-back chains run 5, 6, 7, 0 and 8, 9,
    // 10, 0; kinds 6 and 9 hold while the look-back lasts and move on without playing once it
    // ends. Kinds 3 and 13 both play kind 3 at time zero and ask for nothing, even when it has
    // finished.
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
        // A new query for each row, since the recorded plays would otherwise add up and the
        // comparison with a single expected play would fail from the second row on.
        TableQuery query;
        query.finished = row.finished;
        query.first = row.first;
        EXPECT_EQ(row.request, aiCrew_StepPilot(row.kind, row.lookBack, row.player, row.airflow, query))
            << "kind " << row.kind;
        // The empty case has its own branch because wrapping an empty row in a list would expect
        // one play with no arguments, not the absence of plays.
        if (row.play.empty())
            EXPECT_TRUE(query.plays.empty()) << "kind " << row.kind;
        else
            EXPECT_EQ(std::vector<std::vector<int32_t>>{row.play}, query.plays) << "kind " << row.kind;
    }
}

TEST(CrewStateMachines, GunnerTable)
{
    struct Row
    {
        int32_t kind;
        bool finished;
        int32_t request;
        std::vector<int32_t> play;
    };
    // Kind 1 plays kind 2 and then asks for it; kind 2 holds kind 3 at time zero without asking
    // for anything; kind 3 plays its own and returns to 0, and kind 4 repeats itself. An
    // unfinished play asks for no change.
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
    // Each type takes count / 80 + 1 jobs, so 0 gives 1, 80 and 81 both give 2, and 200 gives 3,
    // eight in all. An exact multiple of 80 gets one job more than its instances fill.
    const int32_t counts[] = {0, 80, 81, 200};
    EXPECT_EQ(1 + 2 + 2 + 3, aiSwarm_JobsPerList(counts, 4)) << "an empty type still gets a job";
    // Worked through: 112636 - 500 - 192 = 111944, which holds 29 whole parts of 3840, so 29 x 16
    // = 464 turrets. The division is done before the multiplication, which keeps the result a
    // multiple of 16.
    EXPECT_EQ(((112636 - 100 * 5 - 64 * 3) / 3840) * 16, aiSwarm_TurretsPerList(100, 64));
    const int32_t e = aiSwarm_PhysicsPerList(100, 64, 1000, 224, 268);
    EXPECT_EQ(0, e % 16);
    // Here 110848 / 268 gives 413, and clearing the low four bits rounds it down to 400. Rounding
    // down keeps the list within its budget.
    EXPECT_EQ(((112636 - 500 - 64 - 1000 - 224) / 268) & ~15, e);
    // A record size of 0 would divide by zero; the result is 0 instead.
    EXPECT_EQ(0, aiSwarm_PhysicsPerList(100, 64, 0, 0, 0));
    // Budgets that run out in large missions are floored instead of dividing by zero later.
    twLogCapture log;
    // With 30000 entities the first cost alone, 30000 x 5 = 150000, is more than the whole budget
    // of 112636. The remainder is negative, so the minimum is returned and a message is logged.
    EXPECT_EQ(aiSwarm_MinimumPerList, aiSwarm_TurretsPerList(30000, 2000));
    EXPECT_EQ(aiSwarm_MinimumPerList, aiSwarm_PhysicsPerList(30000, 2000, 0, 0, 188));
    EXPECT_NE(std::string::npos, log.Text().find("per list came out at"));
}

// Two plane types (3 and 81 instances), one ship type, two aircraft, a dying aircraft's room
// and a ship; every entity placed and turned differently.
class SwarmBatchTest : public SwarmActorBridgeTest
{
protected:
    void SetUp() override
    {
        SwarmActorBridgeTest::SetUp();
        // The constants are global and may already be up when the fixture starts. It notes whether
        // it brought them up itself, so that TearDown shuts down only what it started.
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        const float step = 0.25f;
        const uint32_t aceKill = 1;
        // Small constant 2 holds the frame's step and 53 the ace-kill flag. The plane jobs carry
        // both into the instances, where they are checked as a hit clock of 0.25 and an ace kill
        // of 1.
        dfConstants_SetSmall(2, &step, sizeof(step));
        dfConstants_SetSmall(53, &aceKill, sizeof(aceKill));
        m_small.pool = &m_smallPool;
        m_large.pool = &m_largePool;
        gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::CreateInstance();
        registry->SetPlaneType(4, &m_small);
        registry->SetPlaneType(9, &m_large);
        m_shipRegistry.SetActor(12, &m_ships);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, &m_shipRegistry);
    }
    // The registries are emptied first, because they point at this fixture's members. The
    // constants go last, after the base fixture has taken down the entities.
    void TearDown() override
    {
        gfxSwarmPlaneRegistry::DestroyInstance();
        gfxSwarmRegistry_Set(gfxSwarmFamily_Ship, nullptr);
        SwarmActorBridgeTest::TearDown();
        if (m_ownsConstants)
            dfConstants_Shutdown();
    }

    aiEntityManager& BuildMission()
    {
        m_planeA = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
        m_planeB = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(-5.0f, 6.0f, 70.0f)});
        Add({aiEntityType_DyingAircraft, 100.0f, false});
        m_ship = Add({aiEntityType_Ship, 100.0f, true, maVector3D(0.0f, 0.0f, 500.0f)});
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        Place(manager, *m_planeA, 4, m_smallPool.Allocate(), 0.3f);
        m_largePool.Allocate();
        // Instance 80 is named outright, not allocated. Blocks hold 80 instances, so it is the
        // only one in the second block of a pool of 81, and only that block's job can place it.
        Place(manager, *m_planeB, 9, 80, -1.1f); // the second block of its type
        Place(manager, *m_ship, 12, m_ships.Allocate(), 2.0f);
        return manager;
    }
    // The actor slot keys the instance; the physics property index (left at 0) plays no part.
    static void Place(aiEntityManager& manager, aiEntity& entity, int32_t slot, int32_t instance, float angle)
    {
        auto* physics = static_cast<aiPhysics*>(entity.GetPhysicsData());
        // A failed check here returns from this helper only. The calling test goes on, with this
        // entity left without an instance.
        ASSERT_NE(nullptr, physics);
        physics->m_propertiesIndex = 0;
        // The jobs place instances from the physics record and not from the entity, so the
        // position is copied over. The quaternion has unit length for any angle, since cos² + sin²
        // = 1, and a different angle for each entity makes a mix-up show.
        physics->m_trajectory.m_position = entity.position;
        physics->m_trajectory.m_orientation = maQuaternion(std::cos(angle), std::sin(angle), 0.0f, 0.0f);
        entity.swarmActorID = uint32_t(slot);
        manager.SetSwarmInstance(entity.GetId(), instance, slot);
    }
    // Rebuilds the matrix from the same record and with one conversion function, because the
    // result is compared bit for bit with what the job wrote.
    static maMatrix4x4 Expected(const aiEntity& entity)
    {
        const aiPhysicsState& state = static_cast<const aiPhysics*>(entity.GetPhysicsData())->m_trajectory;
        maMatrix4x4 m;
        maMatrix4x4_FromQuaternionAndPosition(&m, state.m_orientation, state.m_position);
        return m;
    }

    gfxSwarmPlanePool m_smallPool{3};
    gfxSwarmPlanePool m_largePool{81};
    gfxPlaneType m_small, m_large;
    gfxSwarmActorShip m_ships{2};
    gfxSwarmRegistry m_shipRegistry;
    aiEntity* m_planeA = nullptr;
    aiEntity* m_planeB = nullptr;
    aiEntity* m_ship = nullptr;
    bool m_ownsConstants = false;
};

TEST_F(SwarmBatchTest, BatchesHoldOneJobPerTypeAndInstanceBlock)
{
    aiEntityManager& manager = BuildMission();
    aiSwarmActorBridge bridge(manager);
    bridge.BuildSwarmActorBatches();

    // Planes: every list after the first holds 3/80+1 + 81/80+1 jobs of one kernel, each naming
    // its type and a block of at most 80 instances.
    JobBatch* planes = bridge.GetPlanesBatch();
    int32_t planeLists = 0;
    // Starts at 1 because the batch's first list does not hold type and block jobs. The batch has
    // been built but not kicked, so its lists can be read without waiting.
    for (uint32_t l = 1; l < planes->GetListCount(); ++l)
    {
        JobList* list = planes->GetList(l);
        ASSERT_EQ(3u, list->GetCount());
        // 3 / 80 + 1 is one block and 81 / 80 + 1 is two, so the second type is cut into instances
        // 0 to 79 and instance 80 alone.
        const struct
        {
            uint32_t type, first, instances;
        } blocks[] = {{4, 0, 3}, {9, 0, 80}, {9, 80, 1}};
        for (uint32_t j = 0; j < 3; ++j)
        {
            const Job* job = list->GetJob(j);
            EXPECT_EQ(job->jobType, list->GetJob(0)->jobType);
            EXPECT_EQ(blocks[j].type, Job_GetWord(job->parameterArea, aiSwarmWord_SwarmType));
            EXPECT_EQ(blocks[j].first, Job_GetWord(job->parameterArea, aiSwarmWord_FirstInstance));
            EXPECT_EQ(blocks[j].instances, Job_GetWord(job->parameterArea, aiSwarmWord_BlockInstances));
        }
        // The kernel is known by the address of its entry in the job table. Lists with another
        // kernel share the same job layout and are passed over, so only the lists that place
        // planes are counted.
        if (list->GetJob(0)->jobType == &aiSwarmActorJobTable[aiSwarmActorJob_Plane])
            ++planeLists;
    }
    EXPECT_EQ(2, planeLists) << "one physics list for the complex and one for the dying aircraft";

    JobBatch* ships = bridge.GetShipsBatch();
    ASSERT_EQ(3u, ships->GetListCount()) << "one list for ships, one for the dying ships' room";
    for (uint32_t l = 1; l < 3; ++l)
    {
        ASSERT_EQ(1u, ships->GetList(l)->GetCount()) << "one job per ship type";
        const Job* job = ships->GetList(l)->GetJob(0);
        EXPECT_EQ(&aiSwarmActorJobTable[aiSwarmActorJob_Ship], job->jobType);
        EXPECT_EQ(12u, Job_GetWord(job->parameterArea, aiSwarmWord_SwarmType));
        EXPECT_EQ(l == 1 ? uint32_t(aiEntityType_Ship) : uint32_t(aiEntityType_DyingShip),
                  Job_GetWord(job->parameterArea, aiSwarmWord_EntityType));
    }
    // The mission has no vehicles and registers no vehicle actor, so only the first list is left
    // in this batch.
    EXPECT_EQ(1u, bridge.GetVehiclesBatch()->GetListCount());
}

TEST_F(SwarmBatchTest, KickAndWaitPlaceInstancesAlikeForOneAndFourWorkers)
{
    aiEntityManager& manager = BuildMission();
    std::vector<gfxPlaneInstanceState> results[2];
    const int32_t workers[] = {1, 4};
    for (int32_t run = 0; run < 2; ++run)
    {
        // Made anew for each run, and it has to outlive the kick and the wait below. The mission
        // is shared by both runs, so the number of workers is the only thing that changes.
        jobTestSystem jobs(workers[run]);
        // Results of the first run must not be there for the second to pass on, so the states go
        // back to their defaults. The hit clocks are reset as well because they add up: without
        // that the second run would end at 0.5 and not 0.25.
        for (uint32_t i = 0; i < m_largePool.GetInstanceCount(); ++i)
            m_largePool.GetInstance(int32_t(i))->State() = gfxPlaneInstanceState();
        m_smallPool.GetInstance(0)->State() = gfxPlaneInstanceState();
        m_smallPool.GetInstance(0)->hitClock = 0.0f;
        m_largePool.GetInstance(80)->hitClock = 0.0f;
        *m_ships.GetTransform(0) = gfxSwarmInstanceTransform();

        aiSwarmActorBridge bridge(manager);
        bridge.BuildSwarmActorBatches();
        bridge.KickSwarmActorBatches();
        // The instances may be read only after this returns; until then the workers can still be
        // writing to them.
        bridge.WaitSwarmActorBatches();

        for (const auto& [entity, instance] : {std::pair{m_planeA, m_smallPool.GetInstance(0)},
                                                std::pair{m_planeB, m_largePool.GetInstance(80)}})
        {
            EXPECT_TRUE(BridgeSameMatrix(Expected(*entity), instance->State().matrix));
            EXPECT_EQ(1, instance->State().aceKill);
            EXPECT_FLOAT_EQ(0.25f, instance->hitClock);
            results[run].push_back(instance->State());
        }
        EXPECT_TRUE(BridgeSameMatrix(maMatrix4x4_Identity, m_largePool.GetInstance(0)->State().matrix))
            << "instances no entity holds are left alone";
        EXPECT_TRUE(BridgeSameMatrix(Expected(*m_ship), m_ships.GetTransform(0)->matrix));
        EXPECT_TRUE(BridgeSameMatrix(maMatrix4x4_Identity, m_ships.GetTransform(1)->matrix));
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    // Compares the whole state as bytes, so a difference between one and four workers is found in
    // any field and not just in those checked above.
    for (size_t i = 0; i < results[0].size(); ++i)
        EXPECT_EQ(0, std::memcmp(&results[0][i], &results[1][i], sizeof(gfxPlaneInstanceState)));
}

// Activation, deactivation and the smoke flag change what the swarm jobs read (status bytes,
// physics records): made while the batches run, each first waits for the batch of its entity's
// pool, and only on the thread that kicked it (another thread's wait would leave the jobs running
// with the batch marked as waited for).
TEST_F(SwarmBatchTest, AChangeToAnEntityWaitsForTheBatchOfItsPoolOnTheKickingThreadOnly)
{
    aiEntityManager& manager = BuildMission();
    jobTestSystem jobs(2);
    // This has to be the manager's own bridge. The changes below wait on its batches, and those of
    // a bridge made in the test would not be touched.
    aiSwarmActorBridge* bridge = manager.GetSwarmActorBridge();
    ASSERT_NE(nullptr, bridge);
    // The rows run in order on one mission: the second activates the aircraft that the first
    // deactivated. The three flags name the batches that the change itself must have waited for.
    const struct
    {
        const char* change;
        std::function<void()> make;
        bool planes, ships, vehicles;  // waited for
    } cases[] = {
        {"an aircraft deactivated", [&] { manager.DeactivateEntity(m_planeA->GetId()); }, true, false, false},
        {"an aircraft activated", [&] { manager.ActivateEntity(m_planeA->GetId()); }, true, false, false},
        {"a ship deactivated", [&] { manager.DeactivateEntity(m_ship->GetId()); }, false, true, false},
        {"a dying aircraft's record", [&] { manager.WaitSwarmBatchOfType(aiEntityType_DyingAircraft); }, true, false,
         false},
        {"a vehicle's record", [&] { manager.WaitSwarmBatchOfType(aiEntityType_ComplexVehicle); }, false, false, true},
        {"an aircraft's record on another thread",
         [&] { std::thread([&] { manager.WaitSwarmBatchOfType(aiEntityType_ComplexAIAircraft); }).join(); }, false,
         false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        bridge->KickSwarmActorBatches();
        c.make();
        // A batch becomes idle by being waited for and not by its jobs running out; otherwise the
        // rows that expect a batch not to be idle would depend on timing. The thread in the last
        // row is joined before this check, so its wait has already returned without effect.
        EXPECT_EQ(c.planes, bridge->GetPlanesBatch()->GetState() == JobBatchState_Idle);
        EXPECT_EQ(c.ships, bridge->GetShipsBatch()->GetState() == JobBatchState_Idle);
        EXPECT_EQ(c.vehicles, bridge->GetVehiclesBatch()->GetState() == JobBatchState_Idle);
        // The frame's own wait still finds every batch the change did not wait for.
        bridge->WaitSwarmActorBatches();
        EXPECT_EQ(JobBatchState_Idle, bridge->GetPlanesBatch()->GetState());
        EXPECT_EQ(JobBatchState_Idle, bridge->GetShipsBatch()->GetState());
        EXPECT_EQ(JobBatchState_Idle, bridge->GetVehiclesBatch()->GetState());
    }
}

// A turret job writes the aim angles of each turret into its owner's instance by the turret's
// index, only for owners of the job's type, active, and inside the job's instance block.
TEST(SwarmTurretsJob, WritesAnglesByTurretIndexWithinTheBlock)
{
    gfxSwarmPlanePool pool(4);
    aiPhysics physics[3] = {};
    // Indexed by entity: entity 0 has instance 1, entity 1 has instance 3 and entity 2 has
    // instance 2. None of them has the instance of its own number, so using the entity ID as an
    // instance index would fail.
    const int32_t instances[3] = {1, 3, 2};
    // Actor slots by entity id; the property indices say the opposite and must not count.
    const int32_t actorSlots[3] = {7, 7, 8};
    for (uint32_t s = 0; s < 3; ++s)
    {
        physics[s].m_entityId = s;
        physics[s].m_propertiesIndex = s == 2 ? 7 : 8;
    }
    // Slot 0 owns turrets 0-1, slot 1 (outside the block) turret 2, slot 2 (other actor) turret 3.
    const uint8_t counts[3] = {0x82, 0x81, 0x81};
    const uint16_t remap[3] = {0, 2, 3};
    aiTurretHead turrets[4] = {{0, 1, 0.5f, 0.1f}, {0, 1, -0.5f, 0.2f}, {1, 1, 1.5f, 0.3f}, {2, 1, 2.5f, 0.4f}};

    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    Job_SetPointer(area, aiSwarmWord_Status, counts);
    Job_SetPointer(area, aiSwarmWord_Physics, physics);
    Job_SetPointer(area, aiSwarmWord_Records, turrets);
    Job_SetPointer(area, aiSwarmWord_Remap, remap);
    Job_SetPointer(area, aiSwarmWord_Instances, instances);
    Job_SetPointer(area, aiSwarmWord_ActorSlots, actorSlots);
    Job_SetPointer(area, aiSwarmWord_Pool, &pool);
    Job_SetWord(area, aiSwarmWord_Count, 4);
    Job_SetWord(area, aiSwarmWord_InstanceTable, 3);
    Job_SetWord(area, aiSwarmWord_PhysicsStride, sizeof(aiPhysics));
    Job_SetWord(area, aiSwarmWord_RecordStride, sizeof(aiTurretHead));
    Job_SetWord(area, aiSwarmWord_SwarmType, 7);
    Job_SetWord(area, aiSwarmWord_FirstInstance, 0);
    // The block covers instances 0 to 2. Slot 1 belongs to the right actor and is active, but its
    // instance is 3, so its turret is left out for the block alone.
    Job_SetWord(area, aiSwarmWord_BlockInstances, 3);
    Job_SetWord(area, aiSwarmWord_Slots, 3);
    JobKernelArgs args = {area, nullptr, nullptr, 2};
    AI_UpdateSwarmActorTurretsJob(&args);

    const gfxPlaneInstanceState& owner = pool.GetInstance(1)->State();
    EXPECT_EQ(0.5f, owner.turretAngles[0][0]);
    EXPECT_EQ(0.1f, owner.turretAngles[0][1]);
    EXPECT_EQ(-0.5f, owner.turretAngles[1][0]);
    EXPECT_EQ(0.2f, owner.turretAngles[1][1]);
    for (int32_t i : {0, 2, 3})
        EXPECT_EQ(0.0f, pool.GetInstance(i)->State().turretAngles[0][0]) << "instance " << i;

    // An inactive owner is skipped.
    const uint8_t inactive[3] = {0x02, 0x81, 0x81};
    Job_SetPointer(area, aiSwarmWord_Status, inactive);
    // The yaw is changed before the second call, so the old 0.5 in the instance proves that the
    // owner was skipped. With the yaw unchanged the check would pass either way.
    turrets[0].yaw = 9.0f;
    AI_UpdateSwarmActorTurretsJob(&args);
    EXPECT_EQ(0.5f, owner.turretAngles[0][0]);
}

// The plane jobs through the frame's index place the very instances the scan of every slot
// places: over chunks of the table and blocks of instances of two actor slots, with inactive
// slots, entity ids past the instance table, entities without an instance, another actor slot's
// entities and two entities on one instance (each advances its clock, in slot order).
TEST(SwarmPlaneJob, TheIndexVisitsTheEntitiesTheScanVisits)
{
    // There are more slots than entries in the instance table, so some slots must refer to
    // entities the table does not cover and the range check is put to use.
    constexpr uint32_t kSlots = 40;
    constexpr uint32_t kTable = 36;
    std::vector<aiPhysics> physics(kSlots);
    std::vector<uint8_t> status(kSlots);
    std::vector<int32_t> instances(kTable), actorSlots(kTable);
    for (uint32_t e = 0; e < kTable; ++e)
    {
        actorSlots[e] = e % 5 == 0 ? 8 : 7;
        // The entities left without an instance are 4, 13, 22 and 31. The others are scattered
        // over 23 instances, so neighbouring slots do not land in neighbouring instances.
        instances[e] = e % 9 == 4 ? -1 : int32_t((e * 7) % 23);
    }
    // Entities 11 and 12 belong to the same actor and now share instance 15 (12 x 7 = 84, less 3 x
    // 23). They sit in slots 23 and 12, both active, so the instance is visited from two different
    // chunks and its clock ends at 0.25 + 0.25 = 0.5.
    instances[11] = instances[12];
    for (uint32_t s = 0; s < kSlots; ++s)
    {
        // Slots 0 to 35 name each entity once, since 13 and 36 have no common factor. Slots 36 and
        // 37 name entities 0 and 13 again, and slots 38 and 39 give IDs 74 and 75, past the end of
        // the table.
        physics[s].m_entityId = s < 38 ? (s * 13) % kTable : kTable + s;
        physics[s].m_trajectory.m_position = maVector3D(float(s), float(2 * s), -float(s));
        physics[s].m_trajectory.m_orientation = maQuaternion_Identity;
        physics[s].m_trajectory.m_speed = float(s);
        status[s] = s % 6 == 3 ? 0x00 : 0x80;
    }
    // A step of 0.25 s: every visit of an entity advances its instance's clock.
    uint32_t constants[64] = {};
    const float step = 0.25f;
    // The constants are 32-bit words, so the float's bits are copied into word 2 and not
    // converted; assigning 0.25 would store 0.
    std::memcpy(&constants[2], &step, sizeof(step));
    aiSwarmPlaneIndex index;
    // Built once over the whole table, before any job runs. It depends on the status bytes,
    // instances and actor slots as they are now, so a change to one of them calls for a new build.
    aiSwarmPlaneIndex_Build(index, status.data(), reinterpret_cast<const uint8_t*>(physics.data()), sizeof(aiPhysics),
                            kSlots, instances.data(), kTable, actorSlots.data());
    ASSERT_TRUE(index.usable);
    ASSERT_TRUE(std::is_sorted(index.keys.begin(), index.keys.end()));

    std::vector<gfxPlaneInstanceState> results[2];
    std::vector<float> clocks[2];
    for (int run = 0; run < 2; ++run)
    {
        // New pools for each run, so the clocks and matrices of the scan cannot leak into the run
        // through the index. There is one pool for each of the two actor slots.
        gfxSwarmPlanePool pools[2] = {gfxSwarmPlanePool(23), gfxSwarmPlanePool(23)};
        // The chunk loop is outermost, so lower slots are visited before higher ones, which
        // decides whose matrix stays on a shared instance. Chunks hold 16, 16 and 8 slots, and
        // blocks start at 0, 10 and 20 with 10, 10 and 3 instances.
        for (uint32_t chunk = 0; chunk < kSlots; chunk += 16)
            for (int32_t type = 0; type < 2; ++type)
                for (int32_t first = 0; first <= 23; first += 10)
                {
                    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
                    Job_SetPointer(area, aiSwarmWord_Status, status.data() + chunk);
                    Job_SetPointer(area, aiSwarmWord_Physics, physics.data() + chunk);
                    Job_SetPointer(area, aiSwarmWord_Constants, constants);
                    Job_SetPointer(area, aiSwarmWord_Instances, instances.data());
                    Job_SetPointer(area, aiSwarmWord_ActorSlots, actorSlots.data());
                    Job_SetPointer(area, aiSwarmWord_Pool, &pools[type]);
                    // The only difference between the runs: a null index makes the job scan its
                    // slots, otherwise it looks them up.
                    Job_SetPointer(area, aiSwarmWord_PlaneIndex, run == 1 ? &index : nullptr);
                    // Status and physics pointers have already been moved on to the chunk, but the
                    // index counts slots over the whole table. This word lets a job match the two.
                    Job_SetWord(area, aiSwarmWord_FirstSlot, chunk);
                    Job_SetWord(area, aiSwarmWord_Count, std::min(16u, kSlots - chunk));
                    Job_SetWord(area, aiSwarmWord_InstanceTable, kTable);
                    Job_SetWord(area, aiSwarmWord_PhysicsStride, sizeof(aiPhysics));
                    Job_SetWord(area, aiSwarmWord_SwarmType, uint32_t(7 + type));
                    Job_SetWord(area, aiSwarmWord_FirstInstance, uint32_t(first));
                    Job_SetWord(area, aiSwarmWord_BlockInstances, uint32_t(std::min(10, 23 - first)));
                    JobKernelArgs args = {area, nullptr, nullptr, 0};
                    AI_UpdateSwarmActorPlaneJob(&args);
                }
        for (gfxSwarmPlanePool& pool : pools)
            for (int32_t i = 0; i < 23; ++i)
            {
                results[run].push_back(pool.GetInstance(i)->State());
                clocks[run].push_back(pool.GetInstance(i)->hitClock);
            }
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (size_t i = 0; i < results[0].size(); ++i)
        EXPECT_EQ(0, std::memcmp(&results[0][i], &results[1][i], sizeof(gfxPlaneInstanceState))) << "instance " << i;
    EXPECT_EQ(clocks[0], clocks[1]);
    EXPECT_NE(std::count(clocks[0].begin(), clocks[0].end(), 0.5f), 0) << "the instance two entities share";
    // Keeps the comparison from passing on nothing: two runs that placed no instance at all would
    // also be equal.
    EXPECT_NE(std::count_if(results[0].begin(), results[0].end(),
                            [](const gfxPlaneInstanceState& state) { return state.matrix.m[3][0] != 0.0f; }),
              0);

    // A slot of an actor past 16 bits cannot be keyed: the jobs then scan.
    actorSlots[26] = 0x10000;
    aiSwarmPlaneIndex_Build(index, status.data(), reinterpret_cast<const uint8_t*>(physics.data()), sizeof(aiPhysics),
                            kSlots, instances.data(), kTable, actorSlots.data());
    EXPECT_FALSE(index.usable);
}
} // namespace

namespace
{
// One step of the animated parts from rest (ailerons 0-1, elevators 2-3, rudders 4-5, flaps 6-11).
TEST(SwarmPlaneSurfaces, OneStepFromRestFollowsTheRatesOverTheirMaxima)
{
    struct Case
    {
        const char* name;
        aiSwarmPlaneSurfaceInputs in;
        float aileron, elevator, leftRudder, rightRudder, flaps;
    };
    // The maxima are 2, 1 and 0.5, so rates of 1, 0.5 and 0.25 each come to half of their maximum.
    // A row needing other maxima changes them after the call.
    auto inputs = [](float roll, float pitch, float yaw) {
        aiSwarmPlaneSurfaceInputs in;
        in.rollRate = roll;
        in.pitchRate = pitch;
        in.yawRate = yaw;
        in.maxRollRate = 2.0f;
        in.maxPitchRate = 1.0f;
        in.maxYawRate = 0.5f;
        return in;
    };
    // In the first row the roll target is 1 / 2 = 0.5 and the ailerons move 0.1 towards it. A roll
    // of 0.04 has a target of 0.02, closer than one step, and is reached at once. Without maxima
    // the parts stay at 0 and nothing is divided by zero.
    std::vector<Case> cases = {
        // Ailerons move 0.1 a step towards 0.5; elevators and rudders reach theirs at once.
        {"ai plane", inputs(1.0f, 0.5f, 0.25f), 0.1f, -0.5f, -0.5f, 0.5f, 0.0f},
        {"small roll snaps", inputs(0.04f, 0.0f, 0.0f), 0.02f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"no maxima", inputs(1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    // cases.back() is the row added last, so each of these lines has to follow its own push_back
    // directly. Moving one would change the inputs of another row.
    cases.back().in.maxRollRate = cases.back().in.maxPitchRate = cases.back().in.maxYawRate = 0.0f;
    // Agility 2 halves the targets: a roll of 0.1 / 2 / 2 gives 0.025, and the elevator ends at
    // -0.25 where the first row has -0.5.
    cases.push_back({"assisted agility halves", inputs(0.1f, 0.5f, 0.25f), 0.025f, -0.25f, -0.25f, 0.25f, 0.0f});
    cases.back().in.agility = 2.0f;
    cases.push_back({"player handling", inputs(0.04f, 0.0f, 0.25f), 0.03f, 0.0f, -0.05f, 0.05f, 0.0f});
    cases.back().in.player = true;
    cases.back().in.playerRoll = 1.0f;
    // Full braking moves the flaps a fifth of the way from 0 to -1, which is -0.2. The cutscene
    // row below has the same throttle and must still keep them shut.
    cases.push_back({"braking opens flaps", inputs(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f, -0.2f});
    cases.back().in.throttle = -1.0f;
    cases.push_back({"full throttle keeps them shut", inputs(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    cases.back().in.throttle = 1.0f;
    cases.push_back({"cutscene shuts them", inputs(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    cases.back().in.throttle = -1.0f;
    cases.back().in.cutscene = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new instance for each row starts the parts at rest, which the expected values of a
        // single step rely on.
        gfxSwarmPlaneInstance instance;
        aiSwarmPlane_MoveSurfaces(instance, c.in);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(0), c.aileron);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(1), c.aileron);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(2), c.elevator);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(3), c.elevator);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(4), c.leftRudder);
        EXPECT_FLOAT_EQ(instance.GetControlSurface(5), c.rightRudder);
        for (int32_t p = 6; p < 12; ++p)
            EXPECT_FLOAT_EQ(instance.GetControlSurface(p), c.flaps) << "flap " << p;
    }

    // Held, a roll past the maximum brings the ailerons to full and no further, and the flaps
    // keep opening towards the brake's -1 by a fifth of the way each step.
    aiSwarmPlaneSurfaceInputs in = inputs(10.0f, 0.0f, 0.0f);
    in.throttle = -1.0f;
    gfxSwarmPlaneInstance instance;
    aiSwarmPlane_MoveSurfaces(instance, in);
    aiSwarmPlane_MoveSurfaces(instance, in);
    // After two steps: -0.2, then a fifth of the remaining 0.8 more, which is -0.36.
    EXPECT_FLOAT_EQ(instance.GetControlSurface(6), -0.36f);
    // The ailerons need ten steps of 0.1 to reach 1; their target of 10 / 2 = 5 is cut to 1. The
    // flaps keep 0.8 of their distance each step, so 32 steps leave about 0.0008, just inside the
    // tolerance of 0.001.
    for (int step = 0; step < 30; ++step)
        aiSwarmPlane_MoveSurfaces(instance, in);
    EXPECT_FLOAT_EQ(instance.GetControlSurface(0), 1.0f);
    EXPECT_NEAR(instance.GetControlSurface(11), -1.0f, 1e-3f);
}

// The plane job moves the parts from each entity's flight record and its type's flight row, rests
// them on the record's flag, reads the flaps from the Controls throttle and leaves a dying plane's.
TEST(SwarmPlaneJob, ItMovesTheAnimatedPartsFromTheFlightRecordAndControls)
{
    // Brought up here and shut down at the end. The checks in between are EXPECTs, which do not
    // leave the test when they fail; an ASSERT would return early and leave the constants and the
    // registered rows behind.
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    // The same maxima as in the surface test above, so with the same rates the job must give the
    // same numbers: 0.1, -0.5 and ±0.5.
    aiFlightPhysicsRow row = {};
    row.MaxRollRate = 2.0f;
    row.MaxPitchRate = 1.0f;
    row.MaxYawRate = 0.5f;
    dfStore rows(1, sizeof(aiFlightPhysicsRow), &row);
    dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, &rows);

    constexpr uint32_t kCount = 3;
    std::vector<aiFlightPhysics> physics(kCount);
    std::vector<aiFlightControls> controls(kCount);
    std::vector<uint8_t> status(kCount, 0x80);
    std::vector<int32_t> instances = {0, 1, 2};
    std::vector<int32_t> actorSlots(kCount, 4);
    for (uint32_t s = 0; s < kCount; ++s)
    {
        physics[s] = {};
        physics[s].m_common.m_entityId = s;
        physics[s].m_common.m_trajectory.m_orientation = maQuaternion_Identity;
        physics[s].m_rollRate = 1.0f;
        physics[s].m_pitchRate = 0.5f;
        physics[s].m_yawRate = 0.25f;
        controls[s] = {};
    }
    // This flag asks for the parts to rest, so plane 1 must end with every part at 0 although its
    // rates are those of plane 0.
    physics[1].m_common.m_stateFlags = 0x0002;
    controls[2].throttle = -1.0f;
    uint32_t constants[64] = {};
    constants[10] = 99; // the player flies none of these

    // The area starts as zeros, so no plane index is set and the job scans the slots. The records
    // word carries the Controls records here, where the turret job takes turret heads in it.
    auto run = [&](gfxSwarmPlanePool& pool, aiEntityType type) {
        alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
        Job_SetPointer(area, aiSwarmWord_Status, status.data());
        Job_SetPointer(area, aiSwarmWord_Physics, physics.data());
        Job_SetPointer(area, aiSwarmWord_Records, controls.data());
        Job_SetPointer(area, aiSwarmWord_Constants, constants);
        Job_SetPointer(area, aiSwarmWord_Instances, instances.data());
        Job_SetPointer(area, aiSwarmWord_ActorSlots, actorSlots.data());
        Job_SetPointer(area, aiSwarmWord_Pool, &pool);
        Job_SetWord(area, aiSwarmWord_Count, kCount);
        Job_SetWord(area, aiSwarmWord_InstanceTable, kCount);
        Job_SetWord(area, aiSwarmWord_PhysicsStride, sizeof(aiFlightPhysics));
        Job_SetWord(area, aiSwarmWord_RecordStride, sizeof(aiFlightControls));
        Job_SetWord(area, aiSwarmWord_SwarmType, 4);
        Job_SetWord(area, aiSwarmWord_FirstInstance, 0);
        Job_SetWord(area, aiSwarmWord_BlockInstances, kCount);
        Job_SetWord(area, aiSwarmWord_EntityType, uint32_t(type));
        JobKernelArgs args = {area, nullptr, nullptr, 0};
        AI_UpdateSwarmActorPlaneJob(&args);
    };
    gfxSwarmPlanePool pool(kCount);
    // Part 7 is a flap, set to a value that no throttle used here leads to. Plane 0 must bring it
    // to 0 in one run, so flaps shut at once although they open by a fifth at a time.
    for (uint32_t i = 0; i < kCount; ++i)
        pool.GetInstance(int32_t(i))->State().animatedParts[7] = 0.75f;
    run(pool, aiEntityType_ComplexAIAircraft);
    const gfxSwarmPlaneInstance& flying = *pool.GetInstance(0);
    EXPECT_FLOAT_EQ(flying.GetControlSurface(0), 0.1f);
    EXPECT_FLOAT_EQ(flying.GetControlSurface(2), -0.5f);
    EXPECT_FLOAT_EQ(flying.GetControlSurface(4), -0.5f);
    EXPECT_FLOAT_EQ(flying.GetControlSurface(5), 0.5f);
    EXPECT_FLOAT_EQ(flying.GetControlSurface(7), 0.0f) << "the flaps follow the throttle";
    for (int32_t p = 0; p < gfxPlaneInstance_AnimatedParts; ++p)
        EXPECT_EQ(pool.GetInstance(1)->GetControlSurface(p), 0.0f) << "resting part " << p;
    EXPECT_FLOAT_EQ(pool.GetInstance(2)->GetControlSurface(6), -0.2f);

    // A pool of its own, so that nothing the first run wrote can be taken for an untouched part.
    // The records are the same and only the entity type differs: the flap keeps its 0.75 and the
    // ailerons stay at 0 despite the roll rate.
    gfxSwarmPlanePool dying(kCount);
    dying.GetInstance(0)->State().animatedParts[7] = 0.75f;
    run(dying, aiEntityType_DyingAircraft);
    EXPECT_EQ(dying.GetInstance(0)->GetControlSurface(7), 0.75f);
    EXPECT_EQ(dying.GetInstance(0)->GetControlSurface(0), 0.0f);

    // The global table holds the address of the local rows, so they are unregistered before they
    // go out of scope and while the constants are still up.
    dfConstants_UnregisterLarge(aiPhysicsLargeConstant_FlightRows, &rows);
    dfConstants_Shutdown();
}
} // namespace
