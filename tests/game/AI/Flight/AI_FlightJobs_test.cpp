/*
 * Drives the per-frame flight steps for AI entities, the player and dying aircraft, and checks
 * which motion model runs and how far it moves the aircraft. The fixture publishes a time step of
 * 0.1 s before each test, so an aircraft at 100 m/s with neutral controls covers 10 m along Z, the
 * distance many cases look for. Further tests cover the death motions and how they end, the
 * limited turn toward a direction and speed matching. The last one installs the steps in the
 * kernel and callback tables, runs one through the kernel and removes them again.
 */
#include "AI_FlightTestSupport.h"

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "Core/CO_TimeManager.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kStep = 0.1f;

// The job steps read their time step from the published constants.
class aiFlightJobsTest : public aiFlightTest
{
protected:
    // The base fixture is set up first, and the constants tables must be initialised before a
    // value is set in them. World and player scales of 1 leave the step at 0.1 s. The player
    // entity of -1 differs from the id 7 used in the kernel call, so that call is not taken for
    // the player's.
    void SetUp() override
    {
        aiFlightTest::SetUp();
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, kStep);
        dfConstants_SetFloat(coTimeConstant_WorldScale, 1.0f);
        dfConstants_SetFloat(coTimeConstant_PlayerScale, 1.0f);
        dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
    }
    void TearDown() override
    {
        dfConstants_Shutdown();
        // The time scales live outside the constants tables, and SetUp does not set them. Without
        // this line the last scales of the player test would slow the tests that run after it.
        aiPlayerSupport_SetFlightTimeScales(1.0f, 1.0f);
        aiFlightTest::TearDown();
    }

    // The record is zeroed, given a level aircraft and then started through the same Begin
    // function the tests examine. Begin replaces aiDeathType_Corkscrew with its left or right form
    // by a random draw, so a caller that needs a repeatable motion passes one of the two sided
    // types.
    static aiFlightPhysicsDying Dying(int32_t deathType, int32_t state, float timer, float severity = 1.0f)
    {
        aiFlightPhysicsDying dying;
        std::memset(&dying, 0, sizeof(dying));
        dying.m_flight = Aircraft();
        aiFlightPhysicsDying_Begin(dying.m_dying, state, timer, deathType, severity);
        return dying;
    }
};

TEST_F(aiFlightJobsTest, EntityStepChoosesItsModel)
{
    struct Case
    {
        const char* name;
        uint32_t physicsFlags;
        uint16_t networkFlags;
        // Freezing wins over the network flag, and a network-driven aircraft does not fly the
        // local model unless this machine is the authority. In this test the step gets null for
        // its two pointer arguments, and then the remote aircraft simply stays put.
        bool moved;
    } cases[] = {
        {"local", 0, 0, true},
        {"frozen", aiPhysicsFlag_Frozen, 0, false},
        {"frozen and network-driven", aiPhysicsFlag_Frozen, aiPhysicsNetworkFlag_Remote, false},
        {"network-driven", 0, aiPhysicsNetworkFlag_Remote, false},
        {"network-driven, authoritative here", 0,
         uint16_t(aiPhysicsNetworkFlag_Remote | aiPhysicsNetworkFlag_Authoritative), true},
    };
    for (const Case& c : cases)
    {
        aiFlightPhysics physics = Aircraft();
        physics.m_common.m_physicsFlags |= c.physicsFlags;
        physics.m_common.m_networkFlags = c.networkFlags;
        const aiFlightPhysics before = physics;
        aiFlightJobs_UpdateEntity(physics, nullptr, nullptr, Controls(), Environment());
        // The whole record is compared, not just the position, so a frozen or remote aircraft must
        // also keep its rates, speed and flags.
        EXPECT_EQ(c.moved, std::memcmp(&before, &physics, sizeof(physics)) != 0) << c.name;
        if (c.moved)
        {
            EXPECT_NEAR(10.0f, physics.m_common.m_trajectory.m_position.z, 1e-3f) << c.name;
        }
    }
}

// The expected distance is 100 m/s x 0.1 s x intensity x position scale: 0.5 intensity gives 5 m
// and a 0.25 position scale gives 2.5 m. Both are set again for each case, so no case inherits the
// scales of the one before. A skipped player stays in place just as a frozen one does.
TEST_F(aiFlightJobsTest, PlayerStepChoosesItsModelAndScalesItsStep)
{
    struct Case
    {
        const char* name;
        uint32_t physicsFlags;
        uint16_t networkFlags;
        float intensity, position, expectedZ;
    } cases[] = {
        {"local", 0, 0, 1.0f, 1.0f, 10.0f},
        {"frozen and network-driven", aiPhysicsFlag_Frozen, aiPhysicsNetworkFlag_Remote, 1.0f, 1.0f, 0.0f},
        {"network-driven", 0, aiPhysicsNetworkFlag_Remote, 1.0f, 1.0f, 0.0f},
        {"skipped", aiPhysicsFlag_SkipPlayer, 0, 1.0f, 1.0f, 0.0f},
        {"intensity slows the step", 0, 0, 0.5f, 1.0f, 5.0f},
        {"battle camera slows the movement", 0, 0, 1.0f, 0.25f, 2.5f},
    };
    for (const Case& c : cases)
    {
        aiPlayerSupport_SetFlightTimeScales(c.intensity, c.position);
        aiFlightPhysicsPlayer player;
        std::memset(&player, 0, sizeof(player));
        player.m_flight = Aircraft();
        player.m_flight.m_common.m_physicsFlags = aiPhysicsFlag_Player | c.physicsFlags;
        player.m_flight.m_common.m_networkFlags = c.networkFlags;
        // The player block is reset after the flight part is filled in, so it starts from its
        // defaults and not from the zeros of the memset.
        aiFlightPhysicsPlayer_ResetPlayerBlock(player);
        aiPlayerFlightControls input;
        std::memset(&input, 0, sizeof(input));
        aiFlightJobs_UpdatePlayer(player, nullptr, nullptr, input, Environment());
        EXPECT_NEAR(c.expectedZ, player.m_flight.m_common.m_trajectory.m_position.z, 1e-3f) << c.name;
    }
}

TEST_F(aiFlightJobsTest, DeathTypesEnd)
{
    aiAvoidanceData avoidance = {};
    // Heights in the table are altitudes measured against this ground at 100 m: 76 is 24 m below
    // it and 74 is 26 m below it. The two cases bracket the depth at which type 0 ends, so
    // touching the ground is not enough.
    avoidance.groundHeight = 100.0f;
    struct Case
    {
        const char* name;
        int32_t deathType;
        float height;
        int32_t expectedState;
    } cases[] = {
        {"type 1 ends at once", aiDeathType_Instant, 1000.0f, aiDyingState_Finished},
        {"type 0 high up goes on", aiDeathType_None, 1000.0f, aiDyingState_Running},
        {"type 0 at the ground goes on", aiDeathType_None, 100.0f, aiDyingState_Running},
        {"type 0 24 m under goes on", aiDeathType_None, 76.0f, aiDyingState_Running},
        {"type 0 26 m under ends", aiDeathType_None, 74.0f, aiDyingState_Finished},
        {"straight on high up goes on", aiDeathType_StraightOn, 1000.0f, aiDyingState_Running},
    };
    for (const Case& c : cases)
    {
        aiFlightPhysicsDying dying = Dying(c.deathType, aiDyingState_Running, 0.0f);
        dying.m_flight.m_common.m_trajectory.m_position.y = c.height;
        // Without speed the aircraft does not fly off the height being tested during the step.
        dying.m_flight.m_common.m_trajectory.m_speed = 0.0f;
        aiFlightJobs_UpdateDyingAircraft(dying, &avoidance, Environment());
        EXPECT_EQ(c.expectedState, dying.m_dying.m_dyingState) << c.name;
    }
}

// An aircraft first falls under control until its timer runs out, and only then does the death
// motion start. The timer goes 0.15, 0.05, -0.05, so the change comes on the third step, and it is
// then set to 0 and not left at the negative remainder. The avoidance pointer may be null here.
TEST_F(aiFlightJobsTest, FallingUnderControlThenTheDeathMotion)
{
    aiFlightPhysicsDying dying = Dying(aiDeathType_StraightOn, aiDyingState_Falling, 0.25f);
    EXPECT_EQ(0.0f, dying.m_dying.m_deathTime);
    EXPECT_FLOAT_EQ(0.25f, dying.m_dying.m_dyingTimer);
    int32_t steps = 0;
    // The step limit keeps a state that never changes from hanging the test; the count check below
    // then fails instead.
    while (dying.m_dying.m_dyingState == aiDyingState_Falling && steps < 10)
    {
        aiFlightJobs_UpdateDyingAircraft(dying, nullptr, Environment());
        ++steps;
    }
    EXPECT_EQ(3, steps); // 0.25 - 3 x 0.1 < 0
    EXPECT_EQ(aiDyingState_Running, dying.m_dying.m_dyingState);
    EXPECT_EQ(0.0f, dying.m_dying.m_dyingTimer);
    // Neutral controls: the speed fell to the minimum air speed's floor, no faster.
    EXPECT_GE(dying.m_flight.m_common.m_trajectory.m_speed, m_row.MinAirSpeed);
}

TEST_F(aiFlightJobsTest, CorkscrewDrawsItsSideFromTheCurrentGenerator)
{
    int32_t seen[2] = {0, 0};
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        utlRandom generator, copy;
        utlRandom_Seed(&generator, seed);
        // The copy is taken after seeding and before the draw, so it yields the same number that
        // Begin will draw and the test can predict the side.
        copy = generator;
        utlRandom* previous = utlRandom_SetCurrent(&generator);
        aiDyingRecord record = {};
        aiFlightPhysicsDying_Begin(record, aiDyingState_Running, 1.0f, aiDeathType_Corkscrew, 2.0f);
        // The previous generator is put back straight after Begin, because the current one is a
        // local that ends with this loop pass.
        utlRandom_SetCurrent(previous);
        const int32_t expected = utlRandom_Float(&copy) > 0.5f ? aiDeathType_CorkscrewLeft : aiDeathType_CorkscrewRight;
        EXPECT_EQ(expected, record.m_deathType) << seed;
        // The subtraction relies on the right-hand type directly following the left-hand one,
        // which maps them to indexes 0 and 1.
        ++seen[record.m_deathType - aiDeathType_CorkscrewLeft];
    }
    // Both sides must turn up among the 20 seeds, or one half of the choice above would have gone
    // untested.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);

    // The spin turns the way of its type.
    for (const int32_t type : {aiDeathType_CorkscrewLeft, aiDeathType_CorkscrewRight})
    {
        aiFlightPhysicsDying dying = Dying(type, aiDyingState_Running, 0.0f, 2.0f);
        for (int32_t i = 0; i < 10; ++i)
            aiFlightJobs_DeathMotion(dying, kStep, Environment());
        // Left spins with a negative roll rate, right with a rate that is not negative. The ten
        // steps add up to 1 s of death time, with a small tolerance for float rounding, and the
        // nose must have dropped below the horizon by then.
        EXPECT_EQ(type == aiDeathType_CorkscrewLeft, dying.m_flight.m_rollRate < 0.0f) << type;
        EXPECT_NEAR(1.0f, dying.m_dying.m_deathTime, 1e-5f);
        maVector3D nose;
        maQuaternion_GetZAxis(&nose, dying.m_flight.m_common.m_trajectory.m_orientation);
        EXPECT_LT(nose.y, 0.0f);
    }
}

TEST_F(aiFlightJobsTest, DeathMotionsStayFinite)
{
    for (int32_t type = 0; type <= 9; ++type)
    {
        // The unsided corkscrew is swapped for a sided one, so this run does not depend on a
        // random draw.
        aiFlightPhysicsDying dying = Dying(type == aiDeathType_Corkscrew ? aiDeathType_CorkscrewRight : type,
                                           aiDyingState_Running, 2.0f, 3.0f);
        // Start upside down and rolled to reach every branch.
        maVector3D axis;
        // The axis has to be normalised before it goes into the quaternion. It lies close to the
        // nose, so 2.5 rad about it is largely a roll, to near inverted.
        maVector3D::Normalised(&axis, maVector3D(0.3f, 0.1f, 1.0f));
        maQuaternion_FromAxisAngle(&dying.m_flight.m_common.m_trajectory.m_orientation, {2.5f, axis});
        for (int32_t i = 0; i < 50; ++i)
            aiFlightJobs_DeathMotion(dying, kStep, Environment());
        EXPECT_TRUE(Finite(dying.m_flight.m_common.m_trajectory.m_position)) << type;
        EXPECT_TRUE(Finite(dying.m_flight.m_common.m_trajectory.m_orientation)) << type;
        // These two types finish by themselves, so 50 steps, or 5 s, must be enough to reach the
        // end state.
        if (type == aiDeathType_NoseDown || type == aiDeathType_SlowingNoseDown)
        {
            EXPECT_EQ(aiDyingState_Finished, dying.m_dying.m_dyingState) << type;
        }
    }
}

TEST(aiFlightJobsTurn, TurnTowardCases)
{
    struct Case
    {
        const char* name;
        maVector3D target;
        float maxAngle;
        maVector3D expectedNose;
    } cases[] = {
        {"within acos 0.99: unchanged", maVector3D(0.1f, 0.0f, 1.0f), 1.0f, maVector3D(0.0f, 0.0f, 1.0f)},
        {"limited turn", maVector3D(1.0f, 0.0f, 0.0f), 0.5f, maVector3D(std::sin(0.5f), 0.0f, std::cos(0.5f))},
        {"full turn", maVector3D(0.0f, -1.0f, 0.0f), 3.0f, maVector3D(0.0f, -1.0f, 0.0f)},
        {"opposite direction: pitches over", maVector3D(0.0f, 0.0f, -1.0f), 0.5f,
         maVector3D(0.0f, -std::sin(0.5f), std::cos(0.5f))},
    };
    for (const Case& c : cases)
    {
        maQuaternion q = maQuaternion_Identity;
        aiFlightPhysics_TurnToward(&q, c.target, c.maxAngle);
        maVector3D nose;
        maQuaternion_GetZAxis(&nose, q);
        EXPECT_NEAR(c.expectedNose.x, nose.x, 1e-3f) << c.name;
        EXPECT_NEAR(c.expectedNose.y, nose.y, 1e-3f) << c.name;
        EXPECT_NEAR(c.expectedNose.z, nose.z, 1e-3f) << c.name;
    }
}

TEST_F(aiFlightJobsTest, SpeedMatching)
{
    aiSpeedMatchingParams params;
    params.enabled = 1;
    params.MovingAverageFrameCount = 1;
    params.InterpolationStrength = 1.0f;
    params.SpeedDifferentialFactor = 10.0f;
    aiFlightEnvironment environment = Environment();
    // The environment keeps a pointer to params, so changing the frame count in the loop below
    // reaches the step without setting the pointer again.
    environment.speedMatching = &params;
    aiFlightPhysicsPlayer player;
    std::memset(&player, 0, sizeof(player));
    player.m_flight = Aircraft(100.0f);
    struct Case
    {
        const char* name;
        int32_t frames;
        float target, strength, heat;
        bool onGround;
        float throttle;
    } cases[] = {
        {"one frame writes the sample", 1, 105.0f, 1.0f, 0.0f, false, 0.25f},
        {"slower target brakes", 1, 80.0f, 1.0f, 0.0f, false, -1.0f},
        {"strength scales", 1, 105.0f, 0.5f, 0.0f, false, 0.125f},
        {"off without strength", 1, 105.0f, 0.0f, 0.0f, false, 0.0f},
        {"off on the ground", 1, 105.0f, 1.0f, 0.0f, true, 0.0f},
        {"off while warspeed is hot", 1, 105.0f, 1.0f, 1.0f, false, 0.0f},
        {"zero frames count as one", 0, 105.0f, 1.0f, 0.0f, false, 0.25f},
        {"too many frames are held to the ring", 1000, 105.0f, 1.0f, 0.0f, false, 0.25f / 60.0f},
        {"negative frames count as one", -5, 105.0f, 1.0f, 0.0f, false, 0.25f},
    };
    for (const Case& c : cases)
    {
        params.MovingAverageFrameCount = c.frames;
        aiSpeedMatching matching;
        std::memset(&matching, 0, sizeof(matching));
        // The index lies outside the ring on purpose: it must be brought into range before the
        // sample is written, or the write would land past the array.
        matching.m_index = 999; // stale index from a longer ring
        matching.m_targetSpeed = c.target;
        matching.m_strength = c.strength;
        player.m_flight.m_warspeedHeat = c.heat;
        player.m_flight.m_flightFlags = c.onGround ? aiFlightFlag_OnGround : 0;
        aiFlightControls controls = Controls();
        aiFlightJobs_MatchSpeed(matching, player, controls, environment);
        EXPECT_NEAR(c.throttle, controls.throttle, 1e-6f) << c.name;
    }
    // Disabled parameters or none at all: nothing happens.
    params.enabled = 0;
    // A target 100 m/s faster at full strength would give a clear throttle command, so the exact
    // zero shows that neither call acted.
    aiSpeedMatching matching = {};
    matching.m_strength = 1.0f;
    matching.m_targetSpeed = 200.0f;
    aiFlightControls controls = Controls();
    aiFlightJobs_MatchSpeed(matching, player, controls, environment);
    environment.speedMatching = nullptr;
    aiFlightJobs_MatchSpeed(matching, player, controls, environment);
    EXPECT_EQ(0.0f, controls.throttle);
}

TEST_F(aiFlightJobsTest, RegistrationInstallsTheKernelAndTheCallbacks)
{
    aiComponentDataClass_RegisterAll();
    // The routine installed before registration is kept, since unregistering has to put exactly
    // this one back.
    const aiKernelEntityRoutine before = aiJobKernels_GetRoutines().entity[aiEntityJob_FlightPhysics];
    aiFlightJobs_Register();
    EXPECT_NE(before, aiJobKernels_GetRoutines().entity[aiEntityJob_FlightPhysics]);
    EXPECT_EQ(reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdatePlayer), aiExecuteTable_GetCallback(4));
    EXPECT_EQ(reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdateDyingAircraft), aiExecuteTable_GetCallback(12));
    // Speed matching sits on the player's speed-matching entry, not on its turrets'.
    EXPECT_EQ(reinterpret_cast<dfFunction>(&aiFlightPhysics_MatchSpeed), aiExecuteTable_GetCallback(27));
    EXPECT_FALSE(aiExecuteTable_HasCallback(28));

    // The kernel routine flies the entity with the published constants.
    aiFlightPhysics physics = Aircraft();
    // Index 0 selects the single row in the store below, which holds the fixture's aircraft
    // values. The store has to outlive the kernel call that reads it.
    physics.m_common.m_propertiesIndex = 0;
    dfStore rows(1, sizeof(aiFlightPhysicsRow), &m_row);
    dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, &rows);
    dfConstants_SetFloat(aiFlightConstant_AIMaxSpeedFactor, 1.0f);
    aiFlightControls controls = Controls();
    aiKernelEntityCall call = {};
    // The routine finds its data by position: the physics record in slot 0 and the controls in
    // slot 3. The other slots stay null from the initialiser.
    call.records[0] = &physics;
    call.records[3] = &controls;
    call.entityId = 7;
    call.constants = dfConstants_GetSmallTable();
    aiJobKernels_GetRoutines().entity[aiEntityJob_FlightPhysics](call);
    // The same 10 m as in the direct call shows that step, scales and row reach the flight code
    // through the constants tables.
    EXPECT_NEAR(10.0f, physics.m_common.m_trajectory.m_position.z, 1e-3f);

    // Unregistering must restore both tables, or later tests would run with these routines still
    // installed.
    aiFlightJobs_Unregister();
    EXPECT_EQ(before, aiJobKernels_GetRoutines().entity[aiEntityJob_FlightPhysics]);
    EXPECT_NE(reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdatePlayer), aiExecuteTable_GetCallback(4));
}
} // namespace
