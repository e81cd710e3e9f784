/*
 * Checks the flight model at two levels: direct calls of its single laws (rate approach, speed,
 * avoidance push, sway, jolt, guidance) against values worked out by hand, and whole
 * aiFlightPhysics_Integrate steps on an aircraft supplied by the fixture. The whole-step tests
 * build the aircraft, its controls and an environment, change one condition, run a number of fixed
 * steps and read the result back from the physics block. Posted requests are read through the
 * fixture's pipe. The environment hands out the fixture's own row for index 0, so a test that
 * edits m_row before stepping changes the limits the step uses.
 */
#include "AI_FlightTestSupport.h"

#include <cfloat>

#include "Utility/UTL_Random.h"

namespace
{
using Request = aiFlightTestRequest;
// Step length in seconds; 30 steps make one second, so an aircraft at speed 100 covers 100 units
// in 30 steps.
constexpr float kDt = 1.0f / 30.0f;

// One row of the rate table, filled by position: the field order must match the initialisers
// below.
struct ApproachCase
{
    const char* name;
    float current, target, expected;
};

// A change away from zero uses the acceleration, a change towards zero the deceleration, and a
// change of sign their sum. From 0.5 to -1 the step is (2 + 1) x 0.1 = 0.3, giving 0.2. Starting
// at exactly 0 is not symmetric: towards +1 the step is 0.2, towards -1 it is 0.3. No step passes
// its target, so 0.95 stops at 1.
TEST(aiFlightModelRates, ApproachUsesAccelerationDecelerationOrBoth)
{
    // acceleration 2, deceleration 1, dt 0.1
    const ApproachCase cases[] = {
        {"grows by acceleration", 0.0f, 1.0f, 0.2f},
        {"stops at the target", 0.95f, 1.0f, 1.0f},
        {"shrinks by deceleration", 1.0f, 0.5f, 0.9f},
        {"shrinks no further than the target", 0.55f, 0.5f, 0.5f},
        {"reverses with both", 0.5f, -1.0f, 0.2f},
        {"from zero to negative counts as reversing", 0.0f, -1.0f, -0.3f},
        {"negative grows by acceleration", -0.1f, -1.0f, -0.3f},
        {"negative shrinks by deceleration", -1.0f, -0.5f, -0.9f},
        {"negative reverses with both", -0.5f, 1.0f, -0.2f},
    };
    for (const ApproachCase& c : cases)
        EXPECT_NEAR(c.expected, aiFlightPhysics_ApproachRate(c.current, c.target, 2.0f, 1.0f, 0.1f), 1e-6f) << c.name;
}

// The control words are crossed: the yaw word drives the roll rate and the roll word drives the
// yaw rate, while pitch keeps its own. Each target is agility x maximum rate x word.
TEST(aiFlightModelRates, AxisWordsMapToRatesScaledByAgility)
{
    aiFlightPhysicsRow row = aiFlightTestRow();
    // Accelerations this large let a single 0.1 s step reach the target rate, so the checks see
    // the mapping and not a ramp towards it.
    row.RollAcceleration = row.PitchAcceleration = row.YawAcceleration = 1000.0f;
    aiFlightPhysics physics = {};
    aiFlightControls controls = {};
    controls.yaw = 0.5f;   // roll
    controls.pitch = -1.0f;
    controls.roll = 0.25f; // yaw
    // The last argument is the agility, 0.5; with the roll word at 0.25 the yaw rate must come out
    // at one eighth of MaxYawRate.
    aiFlightPhysics_UpdateRates(physics, row, controls, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(0.5f * row.MaxRollRate * 0.5f, physics.m_rollRate);
    EXPECT_FLOAT_EQ(-0.5f * row.MaxPitchRate, physics.m_pitchRate);
    EXPECT_FLOAT_EQ(0.5f * row.MaxYawRate * 0.25f, physics.m_yawRate);
}

// One row of the speed table. A negative override_ leaves the row's minimum air speed in force;
// zero or more takes its place, which lets the take-off case stay at 4, far below 50.
struct SpeedCase
{
    const char* name;
    float speed, throttle, forwardY;
    bool capOff, onGround, versusPlayer;
    float override_;
    float expected;
};

// The throttle term is applied first and the limits afterwards: 140 + 20 = 160 is cut to 150, and
// 60 - 30 = 30 is raised to 50 unless the override of 20 lets it stand. The climb and dive terms
// use the cube of the nose's vertical part, 0.5 cubed = 0.125, so a climb costs 0.75 and a dive
// gains 1.125. With the cap off, 15 - 30 stops at 10 whatever the override says. On the ground at
// 45 a throttle of -1 still accelerates, to 63.4.
TEST(aiFlightModelSpeed, SpeedLawCases)
{
    const aiFlightPhysicsRow row = aiFlightTestRow();
    // dt 1: acceleration 20, deceleration 30, climb 6, dive 9; air speeds 50..150 (120 versus player).
    const SpeedCase cases[] = {
        {"full throttle", 100.0f, 1.0f, 0.0f, false, false, false, -1.0f, 120.0f},
        {"braking uses the deceleration", 100.0f, -1.0f, 0.0f, false, false, false, -1.0f, 70.0f},
        {"capped at the maximum", 140.0f, 1.0f, 0.0f, false, false, false, -1.0f, 150.0f},
        {"held at the minimum", 60.0f, -1.0f, 0.0f, false, false, false, -1.0f, 50.0f},
        {"override replaces the minimum", 60.0f, -1.0f, 0.0f, false, false, false, 20.0f, 30.0f},
        {"versus-player maximum", 110.0f, 1.0f, 0.0f, false, false, true, -1.0f, 120.0f},
        {"climb slows by the cube", 100.0f, 0.0f, 0.5f, false, false, false, -1.0f, 100.0f - 0.125f * 6.0f},
        {"dive speeds up by the cube", 100.0f, 0.0f, -0.5f, false, false, false, -1.0f, 100.0f + 0.125f * 9.0f},
        {"cap off: no maximum", 1000.0f, 1.0f, 0.0f, true, false, false, -1.0f, 1020.0f},
        {"cap off: never below 10", 15.0f, -1.0f, 0.0f, true, false, false, -1.0f, 10.0f},
        {"cap off ignores the override", 15.0f, -1.0f, 0.0f, true, false, false, 40.0f, 10.0f},
        {"slow take-off roll", 0.0f, 1.0f, 0.0f, false, true, false, 0.0f, 4.0f},
        {"fast on the ground: full throttle", 45.0f, -1.0f, 0.0f, false, true, false, 0.0f, 45.0f + 20.0f * 0.92f},
    };
    // The multipliers are all 1 here, so each expected value follows from the row and the case
    // alone. EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name
    // tells which one broke.
    for (const SpeedCase& c : cases)
        EXPECT_NEAR(c.expected,
                    aiFlightPhysics_SpeedLaw(row, c.override_, c.speed, c.throttle, c.forwardY, 1.0f, c.capOff, 1.0f,
                                             1.0f, 1.0f, 1.0f, c.onGround, c.versusPlayer),
                    1e-3f)
            << c.name;
}

// Pins the order of the two limits: 100 + 20 = 120 exceeds the scaled maximum of 30, yet the
// result is 50. A clamp that applied the maximum last would return 30.
TEST(aiFlightModelSpeed, MinimumWinsWhenTheLimitsCross)
{
    const aiFlightPhysicsRow row = aiFlightTestRow();
    // Maximum 150 x 0.2 = 30 below the minimum 50.
    EXPECT_FLOAT_EQ(50.0f, aiFlightPhysics_SpeedLaw(row, -1.0f, 100.0f, 1.0f, 0.0f, 1.0f, false, 1.0f, 0.2f, 1.0f, 1.0f,
                                                    false, false));
}

// The mean of 50 and 150 is 100, and with neutral controls neither speed nor height may drift. The
// z tolerance is wider than the others because 30 additions of a rounded step pile up error.
TEST_F(aiFlightTest, NewAircraftKeepTheMeanAirSpeedInLevelFlight)
{
    aiFlightPhysics physics = Aircraft(0.5f * (m_row.MinAirSpeed + m_row.MaxAirSpeed));
    const aiFlightControls controls = Controls();
    for (int32_t i = 0; i < 30; ++i)
        aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
    EXPECT_FLOAT_EQ(100.0f, physics.m_common.m_trajectory.m_speed);
    EXPECT_NEAR(100.0f, physics.m_common.m_trajectory.m_position.z, 1e-2f);
    EXPECT_FLOAT_EQ(1000.0f, physics.m_common.m_trajectory.m_position.y);
}

// A held step ignores throttle and pitch, yet it still normalises the orientation, and for a
// complex aircraft in the air it still applies the sway. The plain aircraft must not move at all.
TEST_F(aiFlightTest, HoldKeepsPositionAndSpeedButComplexAirborneAircraftStillSway)
{
    for (const bool complex : {false, true})
    {
        aiFlightPhysics physics = Aircraft();
        physics.m_common.m_physicsFlags |= aiPhysicsFlag_Hold;
        if (complex)
            physics.m_flightFlags = aiFlightFlag_Complex;
        // A sway under way (period 2 s, amplitude 0.5 on both channels).
        physics.m_swayTimer[0] = physics.m_swayTimer[1] = 0.25f;
        // The run lasts one second, which takes timers starting at 0.25 to 1.25, short of the
        // period of 2, so the sway set up here is not replaced by a newly drawn one.
        physics.m_swayPeriod[0] = physics.m_swayPeriod[1] = 2.0f;
        physics.m_swayAmplitude[0] = physics.m_swayAmplitude[1] = 0.5f;
        // A quaternion of length 2: w must come back as 1, which shows that the hold does not skip
        // normalisation.
        physics.m_common.m_trajectory.m_orientation = maQuaternion(2.0f, 0.0f, 0.0f, 0.0f);
        physics.m_joltAngles = maVector3D(10.0f, 0.0f, 0.0f);
        aiFlightControls controls = Controls();
        controls.throttle = 1.0f;
        controls.pitch = 1.0f;
        for (int32_t i = 0; i < 30; ++i)
            aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
        const aiPhysicsState& state = physics.m_common.m_trajectory;
        EXPECT_FLOAT_EQ(100.0f, state.m_speed) << complex;
        EXPECT_FLOAT_EQ(1.0f, state.m_orientation.w) << complex;
        EXPECT_FLOAT_EQ(0.0f, physics.m_pitchRate) << complex;
        EXPECT_FLOAT_EQ(10.0f, physics.m_joltAngles.x) << "held aircraft keep their jolt";
        const float moved = maVector3D::Distance(state.m_position, maVector3D(0.0f, 1000.0f, 0.0f));
        // Compares two booleans, so it fails both when a complex aircraft stays put and when a
        // plain one moves by the smallest amount.
        EXPECT_EQ(complex, moved > 0.0f);
    }
}

// A contrail request is posted when the state changes, not on every step: several steps past the
// threshold leave one entry in the list, and switching off adds one more through the second
// procedure.
TEST_F(aiFlightTest, ContrailRequestsFollowTheRates)
{
    aiFlightPhysics physics = Aircraft();
    aiFlightControls controls = Controls();
    controls.yaw = 1.0f; // roll hard: |roll rate| / MaxRollRate passes 0.8
    for (int32_t i = 0; i < 15; ++i)
        aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
    EXPECT_EQ(1, physics.m_contrailOn);
    EXPECT_EQ((std::vector<Request>{{aiEntityManagerProc_OrControlFlags, 7, 3}}), Requests());
    // Level again: once the minimum duration (2 s) has run out the trail is switched off.
    controls.yaw = 0.0f;
    // 75 steps are 2.5 s, enough to outlast the 2 s minimum after the roll has stopped.
    for (int32_t i = 0; i < 75; ++i)
        aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
    EXPECT_EQ(0, physics.m_contrailOn);
    EXPECT_EQ((std::vector<Request>{{aiEntityManagerProc_OrControlFlags, 7, 3},
                                    {aiEntityManagerProc_OrControlFlags2, 7, 3}}),
              Requests());
}

// A neighbour 20 m ahead coming straight at the aircraft.
aiAvoidanceData HeadOn()
{
    aiAvoidanceData avoidance = {};
    // Ground 1000 m below the aircraft keeps the gear out of it, so any push comes from the
    // neighbour.
    avoidance.groundHeight = 0.0f;
    avoidance.radius = 10.0f;
    // A negative radius marks a slot as empty; slot 0 is filled afterwards.
    for (aiAvoidanceNeighbour& slot : avoidance.neighbours)
        slot.radius = -1.0f;
    avoidance.neighbours[0].radius = 10.0f;
    avoidance.neighbours[0].state.m_position = maVector3D(0.0f, 1000.0f, 20.0f);
    avoidance.neighbours[0].state.m_speed = 100.0f;
    // Half a turn about Y makes the neighbour fly along -Z, towards an aircraft flying along +Z,
    // so the 20 m gap closes at 200 per second.
    maQuaternion_FromAxisAngle(&avoidance.neighbours[0].state.m_orientation, {maPi, maVector3D(0.0f, 1.0f, 0.0f)});
    return avoidance;
}

// The two effects are switched separately: a bomber gets neither contrail nor push, while a
// fighter on the ground loses the push but still posts its contrail.
TEST_F(aiFlightTest, BombersPostNoContrailsAndGetNoAvoidancePush)
{
    const aiAvoidanceData avoidance = HeadOn();
    struct Case
    {
        const char* name;
        int32_t unitType;
        uint16_t flags;
        bool contrails, pushed;
    } cases[] = {
        {"fighter", aiUnitType_Fighter, 0, true, true},
        {"bomber", aiUnitType_Bomber, aiFlightFlag_Bomber, false, false},
        {"on the ground", aiUnitType_Fighter, aiFlightFlag_OnGround, true, false},
    };
    for (const Case& c : cases)
    {
        // The environment reads this same row, so the unit type must be set before the step runs.
        m_row.UnitType = c.unitType;
        aiFlightPhysics physics = Aircraft();
        physics.m_flightFlags = c.flags;
        aiFlightControls controls = Controls();
        controls.yaw = 1.0f;
        // A new scope for each case keeps the requests of the fighter from being counted for the
        // bomber that follows.
        m_scope = std::make_unique<ivInvokeScope>();
        m_scope->Bind(ivInvokeTarget_EntityManager, {m_pipe.data(), uint32_t(m_pipe.size()) - 4});
        for (int32_t i = 0; i < 15; ++i)
            aiFlightPhysics_Integrate(physics, &avoidance, controls, kDt, Environment());
        EXPECT_EQ(c.contrails, !Requests().empty()) << c.name;
        EXPECT_EQ(c.pushed, maVector3D::LengthSquared(physics.m_extraVelocity) > 0.0f) << c.name;
    }
}

// The cases cover the geometry where a closest approach has no usable answer: equal velocities
// give no relative motion, a head-on course gives an offset of zero length, and the last case has
// neither motion nor distance. Each must still give a finite push of the full 15, while empty
// slots and a parallel neighbour 100 m off give none.
TEST(aiFlightModelAvoidance, PushCases)
{
    aiPhysicsState own = {maVector3D(0.0f, 1000.0f, 0.0f), 100.0f, maQuaternion_Identity};
    struct Case
    {
        const char* name;
        maVector3D neighbour;
        float speed;
        bool opposite;
        float expectedLength; // < 0: only checked to be finite and non-zero
    } cases[] = {
        {"empty slots", maVector3D(0, 0, 0), 0.0f, false, 0.0f},
        {"far and parallel", maVector3D(100.0f, 1000.0f, 0.0f), 100.0f, false, 0.0f},
        {"formation: equal velocities", maVector3D(5.0f, 1000.0f, 0.0f), 100.0f, false, 15.0f},
        {"head on: zero closest-approach offset", maVector3D(0.0f, 1000.0f, 30.0f), 100.0f, true, 15.0f},
        {"same place, same velocity", maVector3D(0.0f, 1000.0f, 0.0f), 100.0f, false, 15.0f},
    };
    for (const Case& c : cases)
    {
        aiAvoidanceData avoidance = {};
        avoidance.radius = 10.0f;
        for (aiAvoidanceNeighbour& slot : avoidance.neighbours)
            slot.radius = -1.0f;
        // A speed of 0 leaves every slot empty. Otherwise slot 1 is filled and slot 0 stays empty,
        // so an empty slot must be skipped and must not end the search.
        if (c.speed > 0.0f)
        {
            avoidance.neighbours[1].radius = 10.0f;
            avoidance.neighbours[1].state = {c.neighbour, c.speed, maQuaternion_Identity};
            if (c.opposite)
                maQuaternion_FromAxisAngle(&avoidance.neighbours[1].state.m_orientation,
                                           {maPi, maVector3D(0.0f, 1.0f, 0.0f)});
        }
        const maVector3D push = aiFlightPhysics_AvoidancePush(own, avoidance, kDt);
        ASSERT_TRUE(aiFlightTest::Finite(push)) << c.name;
        EXPECT_NEAR(c.expectedLength, maVector3D::Length(push), 1e-3f) << c.name;
        // Without a threat the push has to be exactly zero in each component, not just small.
        if (c.expectedLength == 0.0f)
        {
            EXPECT_EQ(0.0f, push.x) << c.name;
            EXPECT_EQ(0.0f, push.y) << c.name;
            EXPECT_EQ(0.0f, push.z) << c.name;
        }
    }
}

// With dt = 1/30, D = (3, 0, 3.33) and |D| = 4.48, so one neighbour pushes with 7.5 x 1.52 = 11.4,
// below the cap. Four in the same place add up to about 45.5, which is cut to 15 without changing
// direction: x is about -10.0 and z about -11.1.
TEST(aiFlightModelAvoidance, FormationNeighbourPushesAwayAndTheSumIsCapped)
{
    aiPhysicsState own = {maVector3D(0.0f, 1000.0f, 0.0f), 100.0f, maQuaternion_Identity};
    aiAvoidanceData avoidance = {};
    avoidance.radius = 1.0f;
    for (int32_t i = 0; i < aiAvoidance_SlotCount; ++i)
    {
        avoidance.neighbours[i].radius = 1.0f;
        avoidance.neighbours[i].state = {maVector3D(3.0f, 1000.0f, 0.0f), 100.0f, maQuaternion_Identity};
    }
    // Each neighbour, predicted dt ahead, lies at D = (3, 0, 100 dt); four pushes of 7.5 x
    // (6 - |D|) along -D add to more than the cap.
    const maVector3D push = aiFlightPhysics_AvoidancePush(own, avoidance, kDt);
    const maVector3D offset(3.0f, 0.0f, 100.0f * kDt);
    // Guards the premise of the test: should the constants stop exceeding the cap, this fails
    // first and explains the checks below.
    EXPECT_GT(4.0f * 7.5f * (6.0f - maVector3D::Length(offset)), 15.0f);
    EXPECT_NEAR(15.0f, maVector3D::Length(push), 1e-4f);
    EXPECT_NEAR(-15.0f * offset.x / maVector3D::Length(offset), push.x, 1e-4f);
    EXPECT_NEAR(-15.0f * offset.z / maVector3D::Length(offset), push.z, 1e-4f);
    EXPECT_NEAR(0.0f, push.y, 1e-5f);
}

// Penetration is the ground height minus the height of the gear point: 999 - (1000 - 2) = 1. In
// the step it lifts the aircraft by the same amount.
TEST_F(aiFlightTest, GearPenetrationAndGroundPush)
{
    aiAvoidanceData avoidance = {};
    avoidance.groundHeight = 999.0f;
    // Fast: no tail-down rotation; the gear point is 2 m below the aircraft.
    aiFlightPhysics physics = Aircraft(100.0f);
    EXPECT_NEAR(1.0f, aiFlightPhysics_GearPenetration(physics, avoidance, m_row), 1e-4f);
    // Slow: the gear point turns about X by -TaxiingRotation.
    physics.m_common.m_trajectory.m_speed = 10.0f;
    const float tail = -0.2f;
    // The gear point lies 2 below and 1 along Z; turned by -0.2 its height becomes -1.96 + 0.20 =
    // -1.76, so the penetration falls from 1 to about 0.76.
    const float y = -2.0f * std::cos(tail) - 1.0f * std::sin(tail);
    EXPECT_NEAR(999.0f - (1000.0f + y), aiFlightPhysics_GearPenetration(physics, avoidance, m_row), 1e-4f);

    // The same step run twice: the push raises the aircraft from 1000 to 1001, and the flag alone
    // must leave it at 1000 although the gear is still in the ground.
    for (const bool noPush : {false, true})
    {
        aiFlightPhysics step = Aircraft(100.0f);
        step.m_flightFlags = noPush ? aiFlightFlag_NoGroundPush : 0;
        aiFlightPhysics_Integrate(step, &avoidance, Controls(), kDt, Environment());
        EXPECT_NEAR(noPush ? 1000.0f : 1001.0f, step.m_common.m_trajectory.m_position.y, 1e-3f);
    }
}

TEST_F(aiFlightTest, SwayChannels)
{
    // Period 0 (sway times 0) must not poison the position.
    SetFloat(aiFlightConstant_PlaneSwayMinTime, 0.0f);
    // With both limits at 0 the drawn period is 0 as well, and a phase found by dividing by it
    // would not be finite.
    SetFloat(aiFlightConstant_PlaneSwayMaxTime, 0.0f);
    aiFlightPhysics physics = Aircraft();
    physics.m_flightFlags = aiFlightFlag_Complex;
    for (int32_t i = 0; i < 10; ++i)
        aiFlightPhysics_Integrate(physics, nullptr, Controls(), kDt, Environment());
    EXPECT_TRUE(Finite(physics.m_common.m_trajectory.m_position));

    // A channel with amplitude 0 adds nothing; the other moves along its body axis.
    SetFloat(aiFlightConstant_PlaneSwayMinTime, 2.0f);
    SetFloat(aiFlightConstant_PlaneSwayMaxTime, 2.0f);
    aiFlightPhysics sway = Aircraft();
    sway.m_swayPeriod[0] = sway.m_swayPeriod[1] = 2.0f;
    sway.m_swayAmplitude[0] = 0.5f;
    sway.m_swayAmplitude[1] = 0.0f;
    maVector3D offset(0.0f, 0.0f, 0.0f);
    // The timer starts at 0 and the step of 0.5 is a quarter of the period of 2, where the sine
    // peaks; the x offset is therefore 2 x 0.5 x 1 = 1.
    aiFlightPhysics_Sway(sway, 0.5f, 1u, &offset, false, Environment());
    EXPECT_NEAR(2.0f * 0.5f * 1.0f, offset.x, 1e-5f); // sin(2pi 0.5 / 2) = 1
    EXPECT_EQ(0.0f, offset.y);
    EXPECT_EQ(0.0f, offset.z);

    // New periods and amplitudes come from the seed alone.
    aiFlightPhysics a = Aircraft(), b = Aircraft();
    maVector3D oa(0, 0, 0), ob(0, 0, 0);
    aiFlightPhysics_Sway(a, 0.1f, 1234u, &oa, false, Environment());
    utlRandom other;
    utlRandom_Seed(&other, 99u);
    // Puts a differently seeded generator in place between the two calls. Equal results for a and
    // b then show that the sway draws from its seed argument and not from the current generator.
    utlRandom* previous = utlRandom_SetCurrent(&other);
    aiFlightPhysics_Sway(b, 0.1f, 1234u, &ob, false, Environment());
    // The previous generator has to be put back before the local one goes out of scope, or later
    // code would draw from a dead object.
    utlRandom_SetCurrent(previous);
    EXPECT_EQ(a.m_swayPeriod[0], b.m_swayPeriod[0]);
    EXPECT_EQ(a.m_swayAmplitude[1], b.m_swayAmplitude[1]);
    EXPECT_GE(a.m_swayPeriod[0], 2.0f);
    EXPECT_LE(a.m_swayPeriod[0], 4.0f);
}

// The first decay call applies the whole jolt to the trajectory and then shrinks what is stored to
// 0.7 of it: 0.35 of offset and 63 degrees. Later calls take out the jolt applied before, so the
// aircraft ends where it began.
TEST_F(aiFlightTest, JoltsPlayOutAndAreUndone)
{
    aiFlightPhysics physics = Aircraft();
    aiFlightPhysics_SetJolt(physics, maVector3D(0.0f, 0.5f, 0.0f), maVector3D(0.0f, 90.0f, 0.0f));
    aiFlightPhysics_DecayJolt(physics, 0.01f);
    // A reference, so the checks after the later decay calls read the updated trajectory.
    const aiPhysicsState& state = physics.m_common.m_trajectory;
    EXPECT_NEAR(1000.5f, state.m_position.y, 1e-4f);
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    EXPECT_NEAR(1.0f, nose.x, 1e-5f); // 90 degrees of yaw
    EXPECT_NEAR(0.7f * 0.5f, physics.m_joltOffset.y, 1e-5f);
    EXPECT_NEAR(0.7f * 90.0f, physics.m_joltAngles.y, 1e-4f);
    // Steps of 1/30 s decay it to nothing and undo the last one.
    for (int32_t i = 0; i < 3; ++i)
        aiFlightPhysics_DecayJolt(physics, 1.0f / 30.0f);
    EXPECT_NEAR(1000.0f, state.m_position.y, 1e-4f);
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    EXPECT_NEAR(1.0f, nose.z, 1e-5f);
    // The applied rotation is back at identity, so nothing is left to undo on the next call.
    EXPECT_EQ(1.0f, physics.m_joltAppliedRotation.w);
}

// Lives outside the test so that the plain function below can return its address; each case
// overwrites it.
aiFlightPathSegment s_segment;
// Knows the handle 5 alone; any other handle finds no segment.
const aiFlightPathSegment* FindSegment(uint32_t handle)
{
    return handle == 5 ? &s_segment : nullptr;
}

// Besides the plain cases, the paths are chosen to break a frame built from a tangent: the
// vertical one runs along the up axis, and the degenerate one has four equal points and so no
// tangent at all. Steering must stay finite in both.
TEST_F(aiFlightTest, GuidanceCases)
{
    struct Case
    {
        const char* name;
        maVector3D points[4];
        float gain;
        bool path;
    } cases[] = {
        {"zero gain", {}, 0.0f, false},
        {"guide point", {}, 1.0f, false},
        {"level path", {{0, 1000, 0}, {0, 1000, 100}, {0, 1000, 200}, {0, 1000, 300}}, 1.0f, true},
        {"vertical path", {{0, 1000, 0}, {0, 1100, 0}, {0, 1200, 0}, {0, 1300, 0}}, 1.0f, true},
        {"degenerate path", {{5, 990, 5}, {5, 990, 5}, {5, 990, 5}, {5, 990, 5}}, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        std::memcpy(s_segment.points, c.points, sizeof(c.points));
        s_segment.length = 300.0f;
        // Comes back below in m_pathState[2] as the mark of the path being followed; without a
        // path that word holds 0xFFFFFFFF.
        s_segment.identity[0] = 1;
        s_segment.identity[1] = 2;
        aiFlightEnvironment environment = Environment();
        environment.findPathSegment = FindSegment;
        aiFlightPhysics physics = Aircraft();
        aiFlightControls controls = Controls();
        controls.m_guideGain = c.gain;
        controls.m_guidePosition = c.path ? maVector3D(10.0f, 0.0f, 0.0f) : maVector3D(50.0f, 1000.0f, 0.0f);
        controls.m_guidePath = c.path ? 5u : 0u;
        maQuaternion orientation = maQuaternion_Identity;
        const maVector3D steer = aiFlightPhysics_Guide(physics.m_pathState, controls, physics.m_common.m_trajectory.m_position,
                                                       kDt, &orientation, maVector3D(0, 0, 1), false, environment);
        EXPECT_TRUE(Finite(steer)) << c.name;
        EXPECT_TRUE(Finite(orientation)) << c.name;
        if (c.gain == 0.0f)
        {
            EXPECT_EQ(0.0f, maVector3D::Length(steer)) << c.name;
            EXPECT_EQ(1.0f, orientation.w) << c.name;
        }
        else
        {
            EXPECT_GT(maVector3D::Length(steer), 0.0f) << c.name;
        }
        EXPECT_EQ(c.path ? 1u : 0xFFFFFFFFu, physics.m_pathState[2]) << c.name;
        // The whole step stays finite too.
        aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, environment);
        EXPECT_TRUE(Finite(physics.m_common.m_trajectory.m_position)) << c.name;
        EXPECT_TRUE(Finite(physics.m_common.m_trajectory.m_orientation)) << c.name;
    }
}

// One step is enough: the guide point is 50 to the side, and a fifth of that error becomes extra
// velocity.
TEST_F(aiFlightTest, GuidePointPullsAndTheBlockFilters)
{
    aiFlightPhysics physics = Aircraft();
    aiFlightControls controls = Controls();
    controls.m_guideGain = 1.0f;
    controls.m_guidePosition = maVector3D(50.0f, 1000.0f, 0.0f);
    aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
    // u = k e = (50, 0, 0); the filter lets 0.2 through.
    EXPECT_NEAR(10.0f, physics.m_extraVelocity.x, 1e-4f);
    // The filtered velocity already moves the aircraft in the step that computed it: 10 x 1/30 =
    // 0.33.
    EXPECT_NEAR(10.0f * kDt, physics.m_common.m_trajectory.m_position.x, 1e-4f);
}

// The indices lie below the table, one past its single row and far beyond it.
TEST_F(aiFlightTest, OutOfRangePropertiesIndexUsesTheDefaultRow)
{
    for (const int32_t index : {-1, 1, 56})
    {
        aiFlightPhysics physics = Aircraft();
        physics.m_common.m_propertiesIndex = index;
        aiFlightPhysics_Integrate(physics, nullptr, Controls(), kDt, Environment());
        EXPECT_TRUE(Finite(physics.m_common.m_trajectory.m_position)) << index;
        // Compares addresses, so the fallback has to be the default row itself and not a row with
        // equal values.
        EXPECT_EQ(&aiFlightPhysicsRow_Default(), &Environment().Row(index)) << index;
    }
    EXPECT_EQ(&m_row, &Environment().Row(0));
}

// Assisted flight scales both throttle and agility: 3 x 20 = 60 per second gives 102 after one
// step, and the roll rate falls from 2 to 0.25 x 2 = 0.5. The speed-only flag keeps the first
// effect and leaves the roll rate at 2.
TEST_F(aiFlightTest, AssistanceAndAgilityScales)
{
    SetFloat(aiFlightConstant_AssistedMinSpeedScalar, 0.5f);
    SetFloat(aiFlightConstant_AssistedMaxSpeedMultiplier, 2.0f);
    SetFloat(aiFlightConstant_AssistedThrottleMultiplier, 3.0f);
    SetFloat(aiFlightConstant_AssistedAgilityMultiplier, 0.25f);
    // Lets the roll rate reach its target within one step, so the agility scale shows directly in
    // the result.
    m_row.RollAcceleration = 1000.0f;
    struct Case
    {
        const char* name;
        uint16_t flags;
        float speed, rollRate;
    } cases[] = {
        {"plain", 0, 100.0f + 20.0f * kDt, 2.0f},
        {"assisted", aiFlightFlag_AssistedPhysics, 100.0f + 60.0f * kDt, 0.5f},
        {"assisted speed only", aiFlightFlag_AssistedSpeedOnly, 100.0f + 60.0f * kDt, 2.0f},
    };
    for (const Case& c : cases)
    {
        aiFlightPhysics physics = Aircraft();
        physics.m_flightFlags = c.flags;
        aiFlightControls controls = Controls();
        controls.throttle = 1.0f;
        controls.yaw = 1.0f;
        aiFlightPhysics_Integrate(physics, nullptr, controls, kDt, Environment());
        EXPECT_NEAR(c.speed, physics.m_common.m_trajectory.m_speed, 1e-4f) << c.name;
        EXPECT_NEAR(c.rollRate, physics.m_rollRate, 1e-5f) << c.name;
    }
}
} // namespace
