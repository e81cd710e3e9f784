/*
 * Steps the player flight model in fixed time slices and checks the resulting rates, timers, heat,
 * contrail phases and camera frame. The fixture builds a cleared player around a test aircraft,
 * resets its player block and passes stick input to the integrator, which runs either the direct
 * or the assisted control scheme. Tests adjust the aircraft row or the flight constants before
 * stepping. Each test runs on its own seeded random generator, so draws for buffet and contrails
 * can be repeated exactly. Requests sent to the entity manager are collected and compared as well.
 */
#include "AI_FlightTestSupport.h"

#include "AI/Player/AI_PlayerFlightModel.h"
#include "Utility/UTL_Random.h"

namespace
{
using Request = aiFlightTestRequest;
constexpr float kDt = 0.1f;

class aiPlayerFlightTest : public aiFlightTest
{
protected:
    void SetUp() override
    {
        aiFlightTest::SetUp();
        utlRandom_Seed(&m_generator, 42u);
        // Keeps the generator that was current before, because m_generator dies with the fixture
        // and must not stay installed.
        m_previous = utlRandom_SetCurrent(&m_generator);
    }
    void TearDown() override
    {
        // Undone before the base fixture is torn down, the reverse of the order in SetUp.
        utlRandom_SetCurrent(m_previous);
        aiFlightTest::TearDown();
    }

    aiFlightPhysicsPlayer Player(float speed = 100.0f, bool onGround = false)
    {
        aiFlightPhysicsPlayer player;
        // Clears the whole block first; done any later it would wipe the aircraft state set below.
        std::memset(&player, 0, sizeof(player));
        player.m_flight = Aircraft(speed);
        player.m_flight.m_common.m_physicsFlags = aiPhysicsFlag_Player;
        if (onGround)
            player.m_flight.m_flightFlags = aiFlightFlag_OnGround;
        // Runs last so that the reset sees the aircraft's real state, which the camera frame is
        // expected to start from.
        aiFlightPhysicsPlayer_ResetPlayerBlock(player);
        return player;
    }
    static aiPlayerFlightControls Input()
    {
        aiPlayerFlightControls input;
        std::memset(&input, 0, sizeof(input));
        input.m_controls = Controls();
        return input;
    }
    void Step(aiFlightPhysicsPlayer& player, const aiPlayerFlightControls& input, bool direct = false)
    {
        aiFlightPhysics_IntegratePlayer(player, nullptr, input, kDt, direct, Environment());
    }

    utlRandom m_generator;
    utlRandom* m_previous = nullptr;
};

TEST_F(aiPlayerFlightTest, ResetStartsTheBuffetAndCamera)
{
    const aiFlightPhysicsPlayer player = Player();
    // Both buffet channels start at a full cycle of 2 pi, so the first step already begins a new
    // cycle and draws fresh random values for it.
    EXPECT_FLOAT_EQ(6.2831855f, player.m_buffetPhase[0]);
    EXPECT_FLOAT_EQ(6.2831855f, player.m_buffetPhase[1]);
    EXPECT_FLOAT_EQ(1000.0f, player.m_cameraData.m_refMatrix.m[3][1]);
    EXPECT_FLOAT_EQ(-9.5f, player.m_cameraData.m_chaseOffsets[2].z);
    EXPECT_FLOAT_EQ(1.0f, player.m_cameraData.m_forward.z);
    EXPECT_FLOAT_EQ(1.0f, player.m_extraMatrix.m[2][2]);
}

TEST_F(aiPlayerFlightTest, PitchAuthorityFadesInAfterTakeOff)
{
    m_row.PitchAcceleration = 1000.0f; // the rate reaches its target in one step
    aiPlayerFlightControls input = Input();
    input.m_controls.pitch = 1.0f;
    // At rest on the ground: no pitch authority at all.
    aiFlightPhysicsPlayer player = Player(0.0f, true);
    Step(player, input);
    EXPECT_EQ(0.0f, player.m_flight.m_pitchRate);
    EXPECT_FLOAT_EQ(4.0f, player.m_takeoffTimer);
    // Past 0.8 x MinAirSpeed in the air the fade runs for 4 s.
    player.m_flight.m_flightFlags = 0;
    player.m_flight.m_common.m_trajectory.m_speed = 100.0f;
    struct Case
    {
        // Authority is the cube of elapsed / 4, capped at 1: after 2 s it is 0.5 cubed = 0.125,
        // after 3 s 0.75 cubed = 0.421875.
        float elapsed, authority;
    } cases[] = {{1.0f, 0.015625f}, {2.0f, 0.125f}, {3.0f, 0.421875f}, {4.0f, 1.0f}, {5.0f, 1.0f}};
    float elapsed = 0.0f;
    for (const Case& c : cases)
    {
        // The small margin absorbs rounding in the summed time, which could otherwise add one step
        // too many.
        while (elapsed < c.elapsed - 1e-4f)
        {
            Step(player, input);
            elapsed += kDt;
        }
        EXPECT_NEAR(c.authority * m_row.MaxPitchRate, player.m_flight.m_pitchRate, 1e-3f) << c.elapsed;
    }
}

TEST_F(aiPlayerFlightTest, BuffetIsZeroOnTheGround)
{
    // The ground aircraft is moving, so its zero buffet comes from the ground flag and not from
    // standing still. The airborne one shows that the same steps do produce buffet.
    aiFlightPhysicsPlayer ground = Player(20.0f, true);
    aiFlightPhysicsPlayer air = Player();
    for (int32_t i = 0; i < 5; ++i)
    {
        Step(ground, Input());
        Step(air, Input());
    }
    EXPECT_EQ(0.0f, ground.m_buffet[0]);
    EXPECT_EQ(0.0f, ground.m_buffet[1]);
    EXPECT_NE(0.0f, air.m_buffet[0]);
    EXPECT_GE(air.m_buffetPeriod[1], 0.8f);
    EXPECT_LE(air.m_buffetPeriod[1], 1.2f);
}

TEST_F(aiPlayerFlightTest, WarspeedOverheating)
{
    SetFloat(aiFlightConstant_WarSpeedOverheatMultiplier, 2.0f); // limit 3 x 2 = 6 s
    struct Case
    {
        const char* name;
        uint32_t options, noOverheat;
        bool overheats;
    } cases[] = {
        {"overheats", 0, 0, true},
        {"option 0x800", 0x800, 0, false},
        {"network setting", 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SetWord(aiFlightConstant_OptionBits, c.options);
        SetWord(aiFlightConstant_NoWarspeedOverheat, c.noOverheat);
        aiFlightPhysicsPlayer player = Player();
        aiPlayerFlightControls input = Input();
        input.m_controls.m_warspeed = 1.0f;
        float overheatedAt = -1.0f;
        bool sawLimit = false;
        // A hundred steps make 10 s, well past the 6 s limit, so the rows that must not overheat
        // get ample time to do so.
        for (int32_t i = 1; i <= 100 && overheatedAt < 0.0f; ++i)
        {
            Step(player, input);
            // Latched over the run, because the check comes after the loop and the step that locks
            // warspeed out may already have cleared the flag.
            sawLimit = sawLimit || player.m_warspeedAtLimit != 0;
            if (player.m_flight.m_warspeedOverheated != 0)
                overheatedAt = float(i) * kDt;
        }
        if (c.overheats)
        {
            // The heat passes 6 s on the 61st step; the next step locks warspeed out.
            EXPECT_NEAR(6.2f, overheatedAt, 1e-3f) << c.name;
            EXPECT_EQ(0, player.m_warspeedActive) << c.name;
            EXPECT_TRUE(sawLimit) << c.name;
            // Locked out, the heat is cut to the cool-down cap (2 s) and drains.
            EXPECT_NEAR(1.9f, player.m_flight.m_warspeedHeat, 1e-4f) << c.name;
        }
        else
        {
            EXPECT_LT(overheatedAt, 0.0f) << c.name;
            EXPECT_EQ(1, player.m_warspeedActive) << c.name;
        }
    }
}

TEST_F(aiPlayerFlightTest, WarspeedHeatDrainsFromTheCooldownCapAndReportsCooling)
{
    aiFlightPhysicsPlayer player = Player();
    // Above the 2 s cap on purpose: plain draining would leave 4.9, while cutting first leaves 2 -
    // 0.1 = 1.9.
    player.m_flight.m_warspeedHeat = 5.0f;
    Step(player, Input());
    // Cut to the cool-down cap (2 s) first, then drained.
    EXPECT_NEAR(1.9f, player.m_flight.m_warspeedHeat, 1e-5f);
    const std::vector<Request> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ((Request{aiEntityManagerProc_OrControlFlags, 7, aiFlightRequest_WarspeedCooling}), requests.back());
}

TEST_F(aiPlayerFlightTest, IntermittentContrailsAlternate)
{
    SetFloat(aiFlightConstant_PlayerContrailIntermittentDuration, 1.0f);
    SetFloat(aiFlightConstant_PlayerContrailIntermittentDurationVariance, 0.2f);
    SetFloat(aiFlightConstant_PlayerContrailIntermittentInterval, 3.0f);
    SetFloat(aiFlightConstant_PlayerContrailIntermittentIntervalVariance, 0.1f);
    // Top speed and full throttle put the aircraft in the state where contrails form.
    aiFlightPhysicsPlayer player = Player(m_row.MaxAirSpeed);
    aiPlayerFlightControls input = Input();
    input.m_controls.throttle = 1.0f;

    // The same draws in the same order: the buffet's (two per channel on the first step), then
    // the contrail timer's.
    utlRandom expected;
    // The seed has to match the one in SetUp, as this second generator replays the fixture's
    // sequence.
    utlRandom_Seed(&expected, 42u);
    for (int32_t i = 0; i < 4; ++i)
        utlRandom_UInt32(&expected);
    // The interval is 3 s varied by up to a tenth, so the off phase lasts between 2.7 and 3.3 s.
    // The step limit of the loop below is far beyond that.
    const float off = (utlRandomRange(&expected, -0.1f, 0.1f) + 1.0f) * 3.0f;

    Step(player, input);
    // The contrail counts as on in both phases; the flag tells them apart, and the two request
    // kinds announce the change.
    EXPECT_EQ(1, player.m_flight.m_contrailOn);
    EXPECT_NE(0, player.m_flight.m_flightFlags & aiFlightFlag_ContrailPhaseOff);
    EXPECT_FLOAT_EQ(off, player.m_flight.m_contrailTimer);
    EXPECT_EQ((std::vector<Request>{{aiEntityManagerProc_OrControlFlags2, 7, 3}}), Requests());

    // Run out the off phase: the on phase follows, then off again.
    int32_t steps = 0;
    while (Requests().size() < 2 && steps < 100)
    {
        Step(player, input);
        ++steps;
    }
    std::vector<Request> requests = Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ((Request{aiEntityManagerProc_OrControlFlags, 7, 3}), requests[1]);
    EXPECT_EQ(0, player.m_flight.m_flightFlags & aiFlightFlag_ContrailPhaseOff);
    EXPECT_EQ(1, player.m_flight.m_contrailOn);
    // Phases change on whole steps, so the measured time may differ from the drawn one by up to
    // one step.
    EXPECT_NEAR(off, float(steps) * kDt, kDt + 1e-4f);
    // The on phase is 1 s varied by up to a fifth, hence 0.8 to 1.2.
    EXPECT_GE(player.m_flight.m_contrailTimer, 0.8f);
    EXPECT_LE(player.m_flight.m_contrailTimer, 1.2f);
    while (Requests().size() < 3 && steps < 200)
    {
        Step(player, input);
        ++steps;
    }
    EXPECT_EQ((Request{aiEntityManagerProc_OrControlFlags2, 7, 3}), Requests().back());
    EXPECT_EQ(1, player.m_flight.m_contrailOn);
}

TEST_F(aiPlayerFlightTest, DiveAttackAmount)
{
    struct Case
    {
        const char* name;
        // The amount is the position between the two angles: (45 - 30) / (60 - 30) = 0.5. Equal
        // angles leave a zero-width range, which must give a full 1 and not a division by zero.
        float minAngle, maxAngle, dive, expected;
    } cases[] = {
        {"steep", 30.0f, 60.0f, 45.0f, 0.5f},
        {"past the maximum", 30.0f, 60.0f, 80.0f, 1.0f},
        {"too shallow", 30.0f, 60.0f, 20.0f, 0.0f},
        {"equal angles", 40.0f, 40.0f, 50.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        m_row.DiveAttackAngleMin = c.minAngle;
        m_row.DiveAttackAngleMax = c.maxAngle;
        aiFlightPhysicsPlayer player = Player();
        // The factor turns degrees into radians, and the turn about x pitches the aircraft into
        // its dive.
        maQuaternion_FromAxisAngle(&player.m_flight.m_common.m_trajectory.m_orientation,
                                   {c.dive * 0.017453292f, maVector3D(1.0f, 0.0f, 0.0f)});
        aiPlayerFlightControls input = Input();
        input.m_controls.throttle = 1.0f;
        player.m_diveAttackTimer = 1.0f; // past DiveAttackTime
        // The very short step keeps the attitude close to the angle just set, so the result stays
        // within the tolerance.
        aiFlightPhysics_IntegratePlayer(player, nullptr, input, 0.001f, true, Environment());
        EXPECT_NEAR(c.expected, player.m_diveAttackAmount, 2e-3f) << c.name;
        EXPECT_TRUE(std::isfinite(player.m_diveAttackAmount)) << c.name;
    }
}

TEST_F(aiPlayerFlightTest, DirectSchemeRollsAgainstTheStick)
{
    // Such high accelerations let the rates reach their targets within one step, so they can be
    // compared directly.
    m_row.RollAcceleration = 1000.0f;
    m_row.YawAcceleration = 1000.0f;
    aiPlayerFlightControls input = Input();
    input.m_controls.yaw = 0.5f;
    input.m_controls.roll = -1.0f;
    aiFlightPhysicsPlayer player = Player();
    Step(player, input, true);
    // In this scheme the yaw input drives the roll rate with its sign reversed, 0.5 giving -0.5 of
    // the maximum, and the roll input drives the yaw rate with its sign kept.
    EXPECT_FLOAT_EQ(-0.5f * m_row.MaxRollRate, player.m_flight.m_rollRate);
    EXPECT_FLOAT_EQ(-m_row.MaxYawRate, player.m_flight.m_yawRate);
    EXPECT_TRUE(Finite(player.m_flight.m_common.m_trajectory.m_orientation));
}

TEST_F(aiPlayerFlightTest, AssistedSchemeHoldsItsAttitudeWithoutInput)
{
    aiFlightPhysicsPlayer player = Player();
    for (int32_t i = 0; i < 30; ++i)
        Step(player, Input());
    const aiPhysicsState& state = player.m_flight.m_common.m_trajectory;
    EXPECT_NEAR(0.0f, player.m_flight.m_rollRate, 1e-5f);
    EXPECT_NEAR(1.0f, state.m_orientation.w, 1e-5f);
    // Thirty steps of 0.1 s at a speed of 100 cover 300 along z, provided the heading and speed
    // hold.
    EXPECT_NEAR(300.0f, state.m_position.z, 1e-2f);
    // The camera frame follows the aircraft.
    EXPECT_NEAR(state.m_position.z, player.m_cameraData.m_refMatrix.m[3][2], 1e-3f);
    EXPECT_NEAR(1.0f, player.m_cameraData.m_refMatrix.m[2][2], 1e-5f);
}

TEST_F(aiPlayerFlightTest, AssistedSteeringBanksAndTurns)
{
    aiPlayerFlightControls input = Input();
    input.m_controls.roll = 1.0f;
    aiFlightPhysicsPlayer player = Player();
    for (int32_t i = 0; i < 20; ++i)
        Step(player, input);
    const aiPhysicsState& state = player.m_flight.m_common.m_trajectory;
    EXPECT_TRUE(Finite(state.m_orientation));
    EXPECT_TRUE(Finite(state.m_position));
    // A roll input alone has to produce yaw as well. Direction and size are left open here.
    EXPECT_NE(0.0f, player.m_flight.m_yawRate);
    EXPECT_NE(0.0f, player.m_flight.m_rollRate);
}
} // namespace
