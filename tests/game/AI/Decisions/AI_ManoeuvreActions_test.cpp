/*
 * Steps the manoeuvre actions by hand and checks the commands they write. Each test fills an
 * aiAction with one of the Init functions, poses an aircraft, calls aiAction_Update and reads the
 * controls, where 0 means still running and 1 finished. Nothing moves the aircraft between
 * updates, so a phase changes only through a new pose or through time running out, at a quarter
 * second an update. Roll commands are read from controls.yaw and rudder commands from
 * controls.roll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI_ActionTestSupport.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
constexpr float k_pi = 3.14159265f;

// Owns a pipe for commands that actions post instead of writing them to the controls. Block only
// lends the buffer, so this object must be declared before the scope that is bound to it and so
// outlive it.
struct ManoeuvrePipe
{
    ManoeuvrePipe() { vnPipe_Create(&pipe, 1024); }
    ~ManoeuvrePipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};
} // namespace

TEST(aiManoeuvreActions, SetUps)
{
    aiAction action;
    const struct
    {
        int32_t sideMode;
        // The expected sign of the bank: mode 0 keeps it, mode 1 turns it round, and 3 and 7 ask
        // for no bank at all. The pull is stored negated in every case, because a negative pitch
        // command raises the nose.
        float bank;
    } turns[] = {{0, 0.5f}, {1, -0.5f}, {3, 0.0f}, {7, 0.0f}};
    for (const auto& t : turns)
    {
        aiAction_LevelTurn_Init(action, t.sideMode, 0.5f, 0.25f, 3.0f, 80.0f);
        EXPECT_EQ(action.m_update, aiActionType_LevelTurn);
        const aiAction_LevelTurn& turn = action.As<aiAction_LevelTurn>();
        EXPECT_EQ(turn.bankAngle, t.bank) << t.sideMode;
        EXPECT_EQ(turn.pull, -0.25f);
        EXPECT_EQ(turn.pullTime, 3.0f);
        EXPECT_EQ(turn.speed, 80.0f);
    }
    // Side mode 2 draws the sign from the current generator: both come up.
    utlRandom random;
    utlRandom_Seed(&random, 3);
    // The generator is a local, so the previous one has to be put back before this function ends.
    // Otherwise the current generator would point at dead stack memory.
    utlRandom* previous = utlRandom_SetCurrent(&random);
    bool seen[2] = {false, false};
    for (int32_t i = 0; i < 64; ++i)
    {
        aiAction_LevelTurn_Init(action, 2, 0.5f, 0.0f, 1.0f, 1.0f);
        seen[action.As<aiAction_LevelTurn>().bankAngle > 0.0f ? 1 : 0] = true;
    }
    utlRandom_SetCurrent(previous);
    EXPECT_TRUE(seen[0] && seen[1]);

    // Climb pull strength from the angle.
    const struct
    {
        float angle;
        float pull;
    } climbs[] = {{0.25f * k_pi, 1.0f}, {1.2f, 1.0f}, {0.125f * k_pi, 0.5f}, {0.0f, 0.05f}, {-0.3f, 0.05f}};
    for (const auto& c : climbs)
    {
        aiAction_Climb_Init(action, c.angle, 2.0f, 0.25f, 70.0f);
        EXPECT_NEAR(action.As<aiAction_Climb>().pullStrength, c.pull, 1e-6f) << c.angle;
    }

    aiAction_SidewaysDive_Init(action, -0.3f, 90.0f, 0.5f, 0.2f, true, -4.0f, 0.25f);
    EXPECT_EQ(action.As<aiAction_SidewaysDive>().side, 0);
    // A negative dive time is raised to the minimum instead of being kept.
    EXPECT_EQ(action.As<aiAction_SidewaysDive>().diveTime, aiAction_MinimumTime);
    aiAction_UpsideDownDive_Init(action, 0.0f, 90.0f, 0.5f, false, 2.0f, 0.25f);
    EXPECT_EQ(action.As<aiAction_UpsideDownDive>().side, 1);
    EXPECT_EQ(action.As<aiAction_UpsideDownDive>().groundAvoidanceTime, 0.0f);

    aiAction_Roll_Init(action, 1.0f, 0.1f, true, 60.0f, 0.5f);
    EXPECT_EQ(action.As<aiAction_Roll>().direction, -1.0f);
    // The angle still to turn is the extra 0.5 plus one full turn. The previous angle starts at a
    // full turn, a value no measured bank between -pi and pi can have.
    EXPECT_FLOAT_EQ(action.As<aiAction_Roll>().remainingAngle, 0.5f + 2.0f * k_pi);
    EXPECT_FLOAT_EQ(action.As<aiAction_Roll>().previousAngle, 2.0f * k_pi);

    aiAction_Immelman_Init(action, 0.5f, 0.7f, 60.0f, false, 0.25f);
    // The flag sets only the sign of the half roll: false gives -0.5 here, and true gives a
    // positive command in the Immelman test below.
    EXPECT_EQ(action.As<aiAction_Immelman>().halfRoll, -0.5f);
    aiAction_LevelOut_InitInverted(action, 0.8f, 60.0f);
    EXPECT_EQ(action.As<aiAction_LevelOut>().keepUpright, 0);
}

TEST(aiManoeuvreActions, LevelTurn)
{
    const struct
    {
        // Each row poses the aircraft once and leaves it there. A turn that has not reached its
        // bank therefore never starts its pull time and is still running after 8 steps, which the
        // table writes as 0. With a wanted bank of 1.2 the first command is 1.2 / (pi / 2), about
        // 0.76.
        int32_t sideMode;
        float bank;        // the aircraft's
        float roll;        // roll command (controls.yaw)
        float pitch;
        int32_t running;   // steps before it ends (0: still turning after 8)
    } cases[] = {
        // Side mode 3: no bank asked, reached at once; the pull time runs out after 4 steps of 0.25 s.
        {3, 0.0f, 0.0f, 0.0f, 3},
        // Not yet banked: roll toward the bank over a quarter turn.
        {0, 0.0f, 1.2f / (0.5f * k_pi), 0.0f, 0},
        {1, 0.0f, -1.2f / (0.5f * k_pi), 0.0f, 0},
        // Banked beyond 67.5 degrees: the pull comes in.
        {0, 1.25f, 0.0f, -0.5f, 3},
        // Unbanked turn while banked: roll back gently, at most 0.2.
        {3, 1.0f, -0.2f, 0.0f, 0},
        {3, -2.0f, 0.2f, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.Pose(0.0f, c.bank);
        aiAction action;
        aiAction_LevelTurn_Init(action, c.sideMode, 1.2f, 0.5f, 1.0f, 90.0f);
        int32_t steps = 0;
        int32_t result = 0;
        // The update that reports the end is not counted. A pull time of 1 s takes four updates of
        // 0.25 s, so steps stops at 3.
        while (steps < 8 && (result = aiAction_Update(action, aircraft.Context())) == 0)
        {
            if (steps == 0)
            {
                EXPECT_NEAR(aircraft.controls.yaw, c.roll, 1e-5f) << c.sideMode << " " << c.bank;
                EXPECT_NEAR(aircraft.controls.pitch, c.pitch, 1e-5f) << c.sideMode << " " << c.bank;
                EXPECT_EQ(aircraft.controls.roll, 0.0f);
                EXPECT_FLOAT_EQ(aircraft.controls.throttle, aiControl_Throttle(aircraft.physics.m_common, 90.0f));
            }
            ++steps;
        }
        EXPECT_EQ(result == 1 ? steps : 0, c.running) << c.sideMode << " " << c.bank;
    }
}

TEST(aiManoeuvreActions, RollTurnsOnceThroughAFullTurn)
{
    const struct
    {
        // Without extras the roll ends at step 13, where 6.5 rad passes 2 pi = 6.28 while step 12
        // has only 6.0. A rate of 2 gives a stop angle of 4 / 8 = 0.5, so 5.78 is enough and step
        // 12 ends it. An extra of 1 needs 7.28, reached with 7.5 at step 15.
        float extra;
        float rollRate;     // roll stop angle rate^2 / 8
        bool left;
        int32_t endStep;    // the step (from 0) that reports the end
    } cases[] = {
        {0.0f, 0.0f, false, 13},  // 0.5 rad a step: 13 x 0.5 >= 2 pi
        {0.0f, 2.0f, false, 12},  // less the stop angle of 0.5
        {1.0f, 0.0f, false, 15},
        {0.0f, 0.0f, true, 13},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.physics.m_rollRate = c.rollRate;
        aiAction action;
        aiAction_Roll_Init(action, 0.8f, 0.1f, c.left, 90.0f, c.extra);
        const float direction = c.left ? -1.0f : 1.0f;
        int32_t step = 0;
        for (; step < 40; ++step)
        {
            const float turned = 0.5f * float(step);
            // The bank is wrapped to between -pi and pi, as a real attitude would be. The action
            // must add up the change from step to step, since the angle alone cannot show a full
            // turn.
            aircraft.Pose(0.0f, std::remainder(direction * turned, 2.0f * k_pi));
            if (aiAction_Update(action, aircraft.Context()) == 1)
                break;
            EXPECT_FLOAT_EQ(aircraft.controls.yaw, direction * 0.8f);
            EXPECT_FLOAT_EQ(aircraft.controls.pitch, -0.1f);
        }
        EXPECT_EQ(step, c.endStep) << c.extra << " " << c.rollRate << " " << c.left;
    }
}

TEST(aiManoeuvreActions, ImmelmanStartedInvertedLevelsFirst)
{
    twActionAircraft aircraft;
    aiAction action;
    aiAction_Immelman_Init(action, 0.9f, 0.6f, 90.0f, true, 0.0f);
    // Refers to the storage inside action, so it shows the phase after each update without another
    // look-up.
    const aiAction_Immelman& immelman = action.As<aiAction_Immelman>();
    const struct
    {
        // The pose makes the phases advance. On the step that crosses a limit the old command is
        // still given while the phase already moves on: cos 2.9 = -0.971 is below -0.95, so phase
        // 2 is set but the pull of -0.6 stays for that step.
        float pitch;
        float bank;
        int32_t phase;      // after the step
        float roll;
        float pitchCommand;
        int32_t result;
    } steps[] = {
        {0.0f, 3.0f, 0, -1.0f, 0.0f, 0},         // inverted: roll toward level
        {0.0f, -1.0f, 0, 1.0f, 0.0f, 0},
        {0.0f, 0.005f, 1, 0.0f, 0.0f, 0},        // level: the half loop begins
        {1.2f, 0.0f, 1, 0.0f, -0.6f, 0},         // pulling up
        {2.6f, 0.0f, 1, 0.0f, -0.6f, 0},         // up.y = cos 2.6 = -0.857: still pulling
        {2.9f, 0.0f, 2, 0.0f, -0.6f, 0},         // up.y < -0.95: over the top
        {2.9f, 0.0f, 2, 0.9f, 0.0f, 0},          // the half roll
        {0.0f, 0.0f, 2, 0.9f, 0.0f, 1},          // level again: done
    };
    for (const auto& s : steps)
    {
        aircraft.Pose(s.pitch, s.bank);
        // The flags stay set from step to step. Keeping the earlier value lets the last row check
        // just the two bits that the end adds.
        const uint32_t closed = aircraft.controls.controlFlags2;
        const int32_t result = aiAction_Update(action, aircraft.Context());
        EXPECT_EQ(result, s.result) << s.pitch << " " << s.bank;
        EXPECT_EQ(immelman.m_phase, s.phase) << s.pitch << " " << s.bank;
        if (result == 0)
        {
            EXPECT_FLOAT_EQ(aircraft.controls.yaw, s.roll) << s.pitch << " " << s.bank;
            EXPECT_FLOAT_EQ(aircraft.controls.pitch, s.pitchCommand) << s.pitch << " " << s.bank;
        }
        else
        {
            EXPECT_EQ(aircraft.controls.controlFlags2 & ~closed, 3u);
        }
    }

    // A phase out of range logs and writes nothing.
    aiAction_Immelman_Init(action, 0.9f, 0.6f, 90.0f, true, 0.0f);
    action.As<aiAction_Immelman>().m_phase = 5;
    aircraft.controls.pitch = 0.33f;
    twLogCapture log;
    // The result is 0, so to the caller an action with a bad phase looks like one that is still
    // running.
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.pitch, 0.33f);
    EXPECT_NE(log.Text().find("Invalid value for aiAction_Immelman.m_phase 5"), std::string::npos);
}

TEST(aiManoeuvreActions, DiveEndsAfterASecondOfGroundAvoidance)
{
    const struct
    {
        // At 20 the ground avoidance acts at once. Its time must exceed 1 s: four updates give
        // exactly 1.0, the fifth gives 1.25, and that one is step 4 counted from 0.
        float height;
        int32_t endStep;    // 0: still diving after 12 steps
    } cases[] = {{20.0f, 4}, {3000.0f, 0}};
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.SetHeight(c.height);
        aircraft.Pose(-0.6f, 0.0f);
        aiAction action;
        aiAction_Dive_Init(action, -0.8f, 100.0f, 5.0f, 0.7f);
        int32_t step = 0;
        for (; step < 12; ++step)
            if (aiAction_Update(action, aircraft.Context()) == 1)
                break;
        EXPECT_EQ(step < 12 ? step : 0, c.endStep) << c.height;
        if (c.endStep != 0)
        {
            EXPECT_NE(aircraft.controls.controlFlags & aiControlFlag_GroundAvoidance, 0u);
            EXPECT_GT(action.As<aiAction_Dive>().groundAvoidanceTime, 1.0f);
        }
        else
        {
            // High up it keeps pushing toward the dive line.
            EXPECT_FLOAT_EQ(aircraft.controls.pitch, 0.7f);
        }
    }
}

TEST(aiManoeuvreActions, ClimbAndDivePhases)
{
    const struct
    {
        aiActionType type;
        float pitch;
        float bank;
        // The hold time chooses the phase: 1 means the line has yet to be reached and held, and 0
        // means that recovery to level has begun. The wings are levelled before either, with -2 x
        // sin 0.5, about -0.96.
        float holdTime;
        float rollCommand;
        float pitchCommand;
        int32_t result;
    } cases[] = {
        // Wings first.
        {aiActionType_Climb, 0.0f, 0.5f, 1.0f, -2.0f * std::sin(0.5f), 0.0f, 0},
        // Below the climb line: pull with the strength of the angle (pi/8 gives 0.5).
        {aiActionType_Climb, 0.0f, 0.0f, 1.0f, 0.0f, -0.5f, 0},
        // Hold time used up, still nose up: push back.
        {aiActionType_Climb, 0.3f, 0.0f, 0.0f, 0.0f, 0.5f, 0},
        // Level: done.
        {aiActionType_Climb, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1},
        {aiActionType_Dive, 0.0f, 0.0f, 1.0f, 0.0f, 0.7f, 0},
        {aiActionType_Dive, -0.3f, 0.0f, 0.0f, 0.0f, -0.7f, 0},
        {aiActionType_Dive, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.Pose(c.pitch, c.bank);
        aiAction action;
        if (c.type == aiActionType_Climb)
        {
            aiAction_Climb_Init(action, 0.125f * k_pi, 1.0f, 0.0f, 90.0f);
            // Written after Init, which lets a row start in the recovery phase without stepping
            // through the whole hold.
            action.As<aiAction_Climb>().holdTime = c.holdTime;
        }
        else
        {
            aiAction_Dive_Init(action, -0.5f, 90.0f, 1.0f, 0.7f);
            action.As<aiAction_Dive>().holdTime = c.holdTime;
        }
        const int32_t result = aiAction_Update(action, aircraft.Context());
        EXPECT_EQ(result, c.result) << c.type << " " << c.pitch;
        if (result == 0)
        {
            EXPECT_NEAR(aircraft.controls.yaw, c.rollCommand, 1e-5f) << c.type << " " << c.pitch;
            EXPECT_NEAR(aircraft.controls.pitch, c.pitchCommand, 1e-5f) << c.type << " " << c.pitch;
        }
        else
        {
            EXPECT_EQ(aircraft.controls.controlFlags2, 3u);
        }
    }

    // A start delay only marks the trail bits.
    twActionAircraft aircraft;
    aircraft.controls.pitch = 0.4f;
    aiAction action;
    aiAction_Climb_Init(action, 0.3f, 1.0f, 0.5f, 90.0f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.controlFlags, 3u);
    // The pitch set above is left alone, so while the delay runs the aircraft keeps its earlier
    // commands. One update takes 0.25 s off the delay of 0.5 s.
    EXPECT_EQ(aircraft.controls.pitch, 0.4f);
    EXPECT_FLOAT_EQ(action.As<aiAction_Climb>().startDelay, 0.25f);
}

TEST(aiManoeuvreActions, LevelOut)
{
    const struct
    {
        // Upright and inverted differ in their pitch command as well. Upright it grows with the
        // angle, 0.5 x sin 0.3 = 0.148, while inverted it is the full 0.5 with a sign.
        bool upright;
        float pitch;
        float bank;
        float roll;
        float pitchCommand;
        int32_t result;
    } cases[] = {
        {true, 0.0f, 0.5f, -0.5f, 0.0f, 0},
        {true, 0.0f, -0.5f, 0.5f, 0.0f, 0},
        {true, 0.05f, 0.01f, 0.0f, 0.5f * std::sin(0.05f), 1},
        {true, 0.3f, 0.0f, 0.0f, 0.5f * std::sin(0.3f), 0},
        // Levelling inverted: roll on to pi, pitch by the sign, reversed when inverted.
        {false, 0.0f, 0.5f, 0.5f, 0.0f, 0},
        {false, 0.3f, 3.14f, 0.0f, -0.5f, 0},
        {false, 0.0f, 3.14f, 0.0f, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        twActionAircraft aircraft;
        aircraft.Pose(c.pitch, c.bank);
        aiAction action;
        if (c.upright)
            aiAction_LevelOut_Init(action, 0.5f, 90.0f);
        else
            aiAction_LevelOut_InitInverted(action, 0.5f, 90.0f);
        // Small errors count as level: a pitch of 0.05 and a bank of 0.01 already end it. The
        // commands are checked in that case too, because this action still writes them on its last
        // update.
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), c.result) << c.upright << " " << c.bank;
        EXPECT_NEAR(aircraft.controls.yaw, c.roll, 1e-5f) << c.upright << " " << c.bank;
        EXPECT_NEAR(aircraft.controls.pitch, c.pitchCommand, 1e-5f) << c.upright << " " << c.bank;
    }
}

TEST(aiManoeuvreActions, LoopGoesOverTheTopAndEndsUpright)
{
    twActionAircraft aircraft;
    aircraft.physics.m_pitchRate = 0.5f;   // pitch stop angle 1/16
    aiAction action;
    aiAction_Loop_Init(action, 90.0f, 0.8f, 0.0f);
    // The end posts a close of the trail bits.
    ManoeuvrePipe pipe;
    ivInvokeScope scope;
    // While the scope lives, what the action posts for the entity manager lands in this buffer,
    // and the number of bytes shows whether anything was posted.
    scope.Bind(ivInvokeTarget_EntityManager, pipe.Block());
    const struct
    {
        float pitch;
        float bank;
        float roll;
        float pitchCommand;
        // The value -2 lies outside the range used for commands and marks the row whose throttle
        // is not compared, since it depends on the speed there.
        float throttle;
        int32_t result;
    } steps[] = {
        {0.0f, 0.3f, -2.0f * std::sin(0.3f), 0.0f, -2.0f, 0},   // wings first (throttle for speed)
        {0.0f, 0.0f, 0.0f, -0.4f, 1.0f, 0},                     // before the top: half pull, full throttle
        {1.0f, 0.0f, 0.0f, -0.8f, 1.0f, 0},                     // past cos(stop): the top flag
        {2.5f, 0.0f, 0.0f, -0.8f, 1.0f, 0},                     // over the top, nose up still
        {4.0f, 0.0f, 0.0f, -0.8f, -1.0f, 0},                    // coming down: throttle back
        {6.28f, 0.0f, 0.0f, 0.0f, 0.0f, 1},                     // upright again
    };
    for (const auto& s : steps)
    {
        aircraft.Pose(s.pitch, s.bank);
        const int32_t result = aiAction_Update(action, aircraft.Context());
        EXPECT_EQ(result, s.result) << s.pitch;
        if (result != 0)
        {
            EXPECT_GT(scope.GetBytesWritten(ivInvokeTarget_EntityManager), 0u);
            continue;
        }
        // Nothing may be posted before the end, or the trail would close in the middle of the
        // loop.
        EXPECT_EQ(scope.GetBytesWritten(ivInvokeTarget_EntityManager), 0u);
        EXPECT_NEAR(aircraft.controls.yaw, s.roll, 1e-5f) << s.pitch;
        EXPECT_NEAR(aircraft.controls.pitch, s.pitchCommand, 1e-5f) << s.pitch;
        if (s.throttle >= -1.0f)
        {
            EXPECT_EQ(aircraft.controls.throttle, s.throttle) << s.pitch;
        }
    }
}

TEST(aiManoeuvreActions, DivesPostTheirSideBits)
{
    twActionAircraft aircraft;
    ManoeuvrePipe pipe;
    aiAction action;
    aiAction_SidewaysDive_Init(action, -0.5f, 90.0f, 0.8f, 0.3f, false, 1.0f, 0.25f);
    ivInvokeScope scope;
    scope.Bind(ivInvokeTarget_EntityManager, pipe.Block());
    // The start delay posts a mark of the side bits (row 1: bits 2).
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    // Kept for comparison, since the count grows with each post. The next update must raise it,
    // which proves that it posts again.
    const uint32_t afterDelay = scope.GetBytesWritten(ivInvokeTarget_EntityManager);
    EXPECT_GT(afterDelay, 0u);
    // Above the dive line and level: bank away with roll sign -1 and post again.
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_FLOAT_EQ(aircraft.controls.yaw, 0.8f);
    EXPECT_EQ(aircraft.controls.roll, 0.0f);
    EXPECT_GT(scope.GetBytesWritten(ivInvokeTarget_EntityManager), afterDelay);
    // Banked past the quarter turn: rudder instead.
    aircraft.Pose(0.0f, 1.7f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.yaw, 0.0f);
    EXPECT_FLOAT_EQ(aircraft.controls.roll, -0.3f);
    // Below the line the dive time runs down; then recovery levels and ends.
    aircraft.Pose(-1.0f, 0.0f);
    // Four updates of 0.25 s use up the dive time of 1 s. They all still return 0, because the
    // recovery has to bring the nose up before the dive is over.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_LE(action.As<aiAction_SidewaysDive>().diveTime, 0.0f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    // The nose is still at -1.0 while the time is gone, so the recovery pulls with full strength
    // and not with the values given to Init.
    EXPECT_EQ(aircraft.controls.pitch, -1.0f);
    aircraft.Pose(0.0f, 0.0f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 1);
}

TEST(aiManoeuvreActions, UpsideDownDiveRollsInvertedPullsThroughAndRecovers)
{
    twActionAircraft aircraft;
    aiAction action;
    aiAction_UpsideDownDive_Init(action, 0.0f, 90.0f, 0.7f, true, 0.5f, 0.0f);
    // Level: roll inverted (side row 0 rolls with -1) and remember the heading.
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.yaw, -1.0f);
    // The heading has to be taken on this first update, while the aircraft still points along z.
    // Later poses tip the nose down, and the pull-out needs the direction from before.
    EXPECT_FLOAT_EQ(action.As<aiAction_UpsideDownDive>().heldDirection.z, 1.0f);
    // Inverted: pull.
    aircraft.Pose(0.0f, -3.1f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_FLOAT_EQ(aircraft.controls.pitch, -0.7f);
    // Nose down past the line: the dive time runs and both side bits are marked.
    aircraft.Pose(-1.5f, 0.0f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.controlFlags & 3u, 3u);
    // The dive time of 0.5 s is gone after this second update below the line, so the next one is
    // the first of the pull-out.
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    // Pull-out: heading held, full pull.
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    EXPECT_EQ(aircraft.controls.pitch, -1.0f);
    aircraft.Pose(0.0f, 0.0f);
    EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 1);
    EXPECT_EQ(aircraft.controls.controlFlags2 & 3u, 3u);
}

TEST(aiManoeuvreActions, HoldingPattern)
{
    twActionAircraft aircraft;
    aircraft.Pose(0.2f, 0.3f);
    aiAction action;
    aiAction_HoldingPattern_Init(action, 0.4f, 90.0f);
    // The pattern has no end of its own: five updates with the same pose all return 0, and it is
    // up to the caller to replace it.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(aiAction_Update(action, aircraft.Context()), 0);
    const aiAxisVerticals axes = aiControl_AxisVerticals(aircraft.physics.m_common.m_trajectory.m_orientation);
    // The tilt of the wings is corrected with the given 0.4 added on top, so the roll command
    // comes to zero at a steady bank instead of at level wings.
    EXPECT_FLOAT_EQ(aircraft.controls.yaw, axes.rightY + 0.4f);
    EXPECT_FLOAT_EQ(aircraft.controls.pitch, axes.forwardY);
    EXPECT_EQ(aircraft.controls.m_guideGain, 0.0f);
}

TEST(aiManoeuvreActions, SameCommandsOnAnyThread)
{
    // Each run seeds its own generator and makes it current on the thread it runs on, so side mode
    // 2 draws the same signs in both. The previous generator is put back because this one is a
    // local.
    auto run = []() {
        utlRandom random;
        utlRandom_Seed(&random, 99);
        utlRandom* previous = utlRandom_SetCurrent(&random);
        std::vector<float> trace;
        twActionAircraft aircraft;
        for (int32_t i = 0; i < 32; ++i)
        {
            aiAction action;
            aiAction_LevelTurn_Init(action, 2, 0.8f, 0.5f, 1.0f, 90.0f);
            // The remainders give pitches from 0 to 0.4 and banks from -0.6 to 0.6. As 5 and 7
            // share no factor, no pair comes twice in 32 rounds.
            aircraft.Pose(0.1f * float(i % 5), 0.2f * float(i % 7) - 0.6f);
            aiAction_Update(action, aircraft.Context());
            trace.push_back(aircraft.controls.yaw);
            trace.push_back(aircraft.controls.pitch);
        }
        utlRandom_SetCurrent(previous);
        return trace;
    };
    const std::vector<float> here = run();
    std::vector<float> there;
    std::thread worker([&]() { there = run(); });
    // The join must come before the comparison, since the worker writes there until it ends. The
    // floats are compared exactly, so even a rounding difference between the threads would fail.
    worker.join();
    EXPECT_EQ(here, there);
}
