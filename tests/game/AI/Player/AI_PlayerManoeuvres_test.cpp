// The player's canned manoeuvres: the shaping and angle helpers, each state machine flown to
// its end with the player's flight model, the roll's time limit and the exact-rest waits.

#include "AI_FlightTestSupport.h"

#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerManoeuvres.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kManoeuvreDt = 1.0f / 30.0f;

TEST(PlayerManoeuvreHelpers, ShapeIsADeadZoneThenALineToOne)
{
    struct Case
    {
        float error, demand;
    };
    const Case cases[] = {
        {0.0f, 0.0f},     {0.049f, 0.0f},   {-0.049f, 0.0f},           {0.05f, 0.75f * 0.05f + 0.25f},
        {-0.05f, -0.2875f}, {0.5f, 0.625f}, {-0.5f, -0.625f},          {1.0f, 1.0f},
        {1.5f, 1.0f},     {-3.0f, -1.0f},  {maPi, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(aiManoeuvre_Shape(c.error), c.demand) << c.error;
}

TEST(PlayerManoeuvreHelpers, WrapKeepsAnglesWithinHalfATurn)
{
    const float cases[][2] = {{0.0f, 0.0f},           {3.0f, 3.0f},       {4.0f, 4.0f - 2.0f * maPi},
                              {-4.0f, 2.0f * maPi - 4.0f}, {7.0f * maPi, maPi}, {-2.5f * maPi, -0.5f * maPi}};
    for (const auto& c : cases)
        EXPECT_NEAR(aiManoeuvre_Wrap(c[0]), c[1], 1e-5f) << c[0];
    // Nothing sensible to wrap: no endless loop either.
    EXPECT_EQ(aiManoeuvre_Wrap(INFINITY), 0.0f);
    EXPECT_EQ(aiManoeuvre_Wrap(NAN), 0.0f);
}

TEST(PlayerManoeuvreHelpers, NoseAxisIsTheForwardAxisAndStopsProjectTheBank)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, {0.7f, maVector3D(0.36f, 0.48f, 0.8f)});
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, q);
    const maVector3D nose = aiManoeuvre_NoseAxis(q);
    EXPECT_NEAR(nose.x, forward.x, 1e-5f);
    EXPECT_NEAR(nose.y, forward.y, 1e-5f);
    EXPECT_NEAR(nose.z, forward.z, 1e-5f);

    aiManoeuvreFlight flight;
    flight.rollRate = -2.0f;
    flight.rollDeceleration = 4.0f;
    flight.pitchRate = 3.0f;
    flight.pitchDeceleration = 1.5f;
    EXPECT_FLOAT_EQ(aiManoeuvre_StopRoll(flight), 0.5f);
    EXPECT_FLOAT_EQ(aiManoeuvre_StopPitch(flight), 3.0f);
    // Level: the projection runs against the negative rate.
    EXPECT_FLOAT_EQ(aiManoeuvre_ProjectedBank(flight), -0.5f);
    // A type that cannot brake projects nothing (and divides by nothing).
    flight.rollDeceleration = 0.0f;
    EXPECT_EQ(aiManoeuvre_StopRoll(flight), 0.0f);
}

// Each manoeuvre flown with the player's flight model (the direct scheme), with the controls
// reset every step as the logic leaves them while the player's controls are off.
class PlayerManoeuvreFlight : public aiFlightTest
{
protected:
    void SetUp() override
    {
        aiFlightTest::SetUp();
        SetFloat(aiFlightConstant_ContrailActivateThreshold, 10.0f);
        utlRandom_Seed(&m_generator, 7u);
        m_previous = utlRandom_SetCurrent(&m_generator);
    }
    void TearDown() override
    {
        utlRandom_SetCurrent(m_previous);
        aiFlightTest::TearDown();
    }

    struct Run
    {
        bool finished = false;
        float seconds = 0.0f;
        uint32_t startFlags = 0;
        uint32_t endFlags = 0;
        maQuaternion start;
        maQuaternion end;
    };

    Run Fly(int32_t kind, const maQuaternion& start, float limit = 60.0f)
    {
        aiFlightPhysicsPlayer player;
        std::memset(&player, 0, sizeof(player));
        player.m_flight = Aircraft(120.0f);
        player.m_flight.m_common.m_physicsFlags = aiPhysicsFlag_Player;
        player.m_flight.m_common.m_trajectory.m_orientation = start;
        aiFlightPhysicsPlayer_ResetPlayerBlock(player);
        aiPlayerFlightControls input;
        std::memset(&input, 0, sizeof(input));

        aiPlayerBreakState breakState;
        aiPlayerRollState roll;
        aiPlayerLoopState loop;
        aiPlayerManoeuvre_InitBreak(breakState, start, kind == aiPlayerManoeuvre_BreakLeft ? 0 : 1);
        aiPlayerManoeuvre_InitRoll(roll, start, kind == aiPlayerManoeuvre_RollLeft ? 0 : 1);
        aiPlayerManoeuvre_InitLoop(loop, start);

        Run run;
        run.start = start;
        for (; run.seconds < limit; run.seconds += kManoeuvreDt)
        {
            input.m_controls = Controls();
            input.m_controls.throttle = 0.5f;
            const aiManoeuvreFlight flight = aiManoeuvreFlight_Of(player.m_flight, m_row);
            int32_t finished = 0;
            switch (kind)
            {
            case aiPlayerManoeuvre_BreakLeft:
            case aiPlayerManoeuvre_BreakRight:
                finished = aiPlayerManoeuvre_StepBreak(breakState, flight, input.m_controls);
                break;
            case aiPlayerManoeuvre_RollLeft:
            case aiPlayerManoeuvre_RollRight:
                finished = aiPlayerManoeuvre_StepRoll(roll, flight, input.m_controls, kManoeuvreDt);
                break;
            case aiPlayerManoeuvre_Immelmann:
                finished = aiPlayerManoeuvre_StepImmelmann(loop, flight, input.m_controls);
                break;
            default:
                finished = aiPlayerManoeuvre_StepSplitS(loop, flight, input.m_controls);
                break;
            }
            run.startFlags |= input.m_controls.controlFlags;
            run.endFlags |= input.m_controls.controlFlags2;
            if (finished == 1)
            {
                run.finished = true;
                break;
            }
            aiFlightPhysics_IntegratePlayer(player, nullptr, input, kManoeuvreDt, true, Environment());
        }
        run.end = player.m_flight.m_common.m_trajectory.m_orientation;
        return run;
    }

    utlRandom m_generator;
    utlRandom* m_previous = nullptr;
};

TEST_F(PlayerManoeuvreFlight, EachManoeuvreEndsAtRestWithItsTurnFlown)
{
    // A type that rolls fast enough to fly the rolls' full turn (a third of the aileron) in 5 s.
    m_row.MaxRollRate = 6.0f;
    m_row.RollAcceleration = 12.0f;
    m_row.RollDeceleration = 12.0f;
    struct Case
    {
        int32_t kind;
        uint32_t startFlags;
        // The nose's heading against the start: a break turns it well round, the loops
        // reverse it, the rolls keep it.
        float noseDotMin, noseDotMax;
    };
    const Case cases[] = {
        {aiPlayerManoeuvre_BreakLeft, aiManoeuvreFlag_Left, -1.0f, 0.5f},
        {aiPlayerManoeuvre_BreakRight, aiManoeuvreFlag_Right, -1.0f, 0.5f},
        {aiPlayerManoeuvre_RollLeft, aiManoeuvreFlag_Both, 0.9f, 1.0f},
        {aiPlayerManoeuvre_RollRight, aiManoeuvreFlag_Both, 0.9f, 1.0f},
        {aiPlayerManoeuvre_Immelmann, aiManoeuvreFlag_Both, -1.0f, -0.5f},
        {aiPlayerManoeuvre_SplitS, aiManoeuvreFlag_Both, -1.0f, -0.5f},
    };
    for (const Case& c : cases)
    {
        const Run run = Fly(c.kind, maQuaternion_Identity);
        ASSERT_TRUE(run.finished) << "manoeuvre " << c.kind << " still running after " << run.seconds << " s";
        // The rolls finish their turn inside their time limit.
        if (c.kind == aiPlayerManoeuvre_RollLeft || c.kind == aiPlayerManoeuvre_RollRight)
        {
            EXPECT_LT(run.seconds, aiPlayerManoeuvre_RollTimeLimit) << c.kind;
        }
        EXPECT_EQ(run.startFlags & aiManoeuvreFlag_Both, c.startFlags) << c.kind;
        EXPECT_EQ(run.endFlags & aiManoeuvreFlag_Both, aiManoeuvreFlag_Both) << c.kind;
        const float dot = maVector3D::Dot(aiManoeuvre_NoseAxis(run.start), aiManoeuvre_NoseAxis(run.end));
        EXPECT_GE(dot, c.noseDotMin) << c.kind;
        EXPECT_LE(dot, c.noseDotMax) << c.kind;
        // Every one ends upright and level in bank.
        EXPECT_NEAR(aiManoeuvre_Wrap(aiControl_BankAngle(run.end)), 0.0f, 0.2f) << c.kind;
    }
}

TEST_F(PlayerManoeuvreFlight, ASlowRollingTypeEndsItsRollsAtTheTimeLimit)
{
    // A third of 2 rad/s does not make a full turn in 5 s.
    for (const int32_t kind : {aiPlayerManoeuvre_RollLeft, aiPlayerManoeuvre_RollRight})
    {
        const Run run = Fly(kind, maQuaternion_Identity);
        ASSERT_TRUE(run.finished) << kind;
        EXPECT_NEAR(run.seconds, 5.0f, 2.0f * kManoeuvreDt) << kind;
        EXPECT_EQ(run.endFlags & aiManoeuvreFlag_Both, aiManoeuvreFlag_Both) << kind;
    }
}

TEST_F(PlayerManoeuvreFlight, BreaksTurnToOppositeSides)
{
    const maVector3D left = aiManoeuvre_NoseAxis(Fly(aiPlayerManoeuvre_BreakLeft, maQuaternion_Identity).end);
    const maVector3D right = aiManoeuvre_NoseAxis(Fly(aiPlayerManoeuvre_BreakRight, maQuaternion_Identity).end);
    EXPECT_LT(left.x * right.x, 0.0f);
}

TEST(PlayerManoeuvreSteps, ARollThatCannotTurnEndsAfterFiveSeconds)
{
    // Nothing moves: the roll never reaches its first quarter turn.
    for (const int32_t direction : {0, 1})
    {
        aiPlayerRollState roll;
        aiPlayerManoeuvre_InitRoll(roll, maQuaternion_Identity, direction);
        aiFlightControls controls = {};
        const aiManoeuvreFlight still;
        float elapsed = 0.0f;
        int32_t finished = 0;
        while (finished == 0 && elapsed < 10.0f)
        {
            finished = aiPlayerManoeuvre_StepRoll(roll, still, controls, 0.25f);
            elapsed += 0.25f;
        }
        EXPECT_EQ(finished, 1);
        // 5.0 s is not yet above the limit; the next step is.
        EXPECT_FLOAT_EQ(elapsed, 5.25f) << direction;
        EXPECT_EQ(roll.phase, 1);
        EXPECT_EQ(controls.controlFlags2 & aiManoeuvreFlag_Both, aiManoeuvreFlag_Both);
        // Full rudder and a third of it on the ailerons while it lasted, into the turn.
        const float turn = direction == 0 ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(aiManoeuvre_GetAileron(controls), turn / 3.0f);
    }
}

TEST(PlayerManoeuvreSteps, BreakAndSplitSPitchOnlyOnceTheRollRateIsExactlyZero)
{
    struct Case
    {
        float rollRate;
        int32_t breakPhase;
        int32_t splitPhase;
    };
    // The bank is already on target; only the remaining roll rate decides.
    const Case cases[] = {{0.0f, 2, 2}, {1e-6f, 1, 1}, {-1e-6f, 1, 1}};
    for (const Case& c : cases)
    {
        aiManoeuvreFlight flight;
        flight.rollDeceleration = 5.0f;
        flight.rollRate = c.rollRate;
        aiFlightControls controls = {};

        aiPlayerBreakState breakState;
        aiPlayerManoeuvre_InitBreak(breakState, maQuaternion_Identity, 0);
        aiPlayerManoeuvre_StepBreak(breakState, flight, controls);
        breakState.target = 0.0f;
        aiPlayerManoeuvre_StepBreak(breakState, flight, controls);
        EXPECT_EQ(breakState.phase, c.breakPhase) << c.rollRate;

        aiPlayerLoopState split;
        aiPlayerManoeuvre_InitLoop(split, maQuaternion_Identity);
        aiPlayerManoeuvre_StepSplitS(split, flight, controls);
        EXPECT_NEAR(std::fabs(split.target), maPi, 1e-5f);
        split.target = 0.0f;
        aiPlayerManoeuvre_StepSplitS(split, flight, controls);
        EXPECT_EQ(split.phase, c.splitPhase) << c.rollRate;
    }
}
} // namespace
