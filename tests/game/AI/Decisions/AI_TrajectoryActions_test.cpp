/*
 * Checks the action that pursues a known target: its two set-up functions, the steering commands
 * and the step-by-step update. The steering functions are called directly on made-up geometry. The
 * pursuit tests put a target into PursuitBench's knowledge, set up an action from that record and
 * step it with aiAction_Update, which returns 0 while the action runs and 1 once it has ended. The
 * action looks its target up by id, so a test can move, kill or swap the record between steps.
 * What it decides is read back from the aircraft's controls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI_ActionTestSupport.h"
#include "Maths/MA_Scalar.h"

namespace
{
// An aircraft at (0, 3000, 0) flying +Z at 80 m/s, and what it knows of target 21.
struct PursuitBench
{
    twActionAircraft aircraft;
    aiKnowledgeComplex knowledge;

    PursuitBench()
    {
        maFastArcCos_Initialise();
        std::memset(&knowledge, 0, sizeof(knowledge));
        // Zeroing leaves id 0 in both records, so the -1 that stands for no target has to be
        // written after the memset.
        knowledge.hostileTarget.targetId = -1;
        knowledge.friendlyTarget.targetId = -1;
        aircraft.row.MaxBankTurnRate = 1.0f;
        aircraft.row.ThrottleDeceleration = 10.0f;
        aircraft.row.ClimbDeceleration = 1.0f;
    }

    // Target 21 at the point, flying +Z at the speed, in the hostile or friendly record.
    aiKnowledgeTarget& SetTarget(const maVector3D& position, float speed, bool friendly = false)
    {
        aiKnowledgeTarget& target = friendly ? knowledge.friendlyTarget : knowledge.hostileTarget;
        // Clears what an earlier call left, closingValue included; a test that wants another
        // closing value sets it afterwards through the returned reference.
        std::memset(&target, 0, sizeof(target));
        target.targetId = 21;
        target.targetHealth = 1.0f;
        target.sample[3] = speed;
        target.targetPosition[0] = position.x;
        target.targetPosition[1] = position.y;
        target.targetPosition[2] = position.z;
        target.targetOrientation[0] = 1.0f;
        return target;
    }

    aiActionContext Context(float dt = 0.25f)
    {
        aiActionContext context = aircraft.Context(dt);
        context.knowledge = &knowledge;
        return context;
    }
};

// The errors and rates are fixed, so commands differ only through the distance and the local
// direction. forwardDot stays 1 even for a direction behind the aircraft.
aiTargetGeometry Geometry(float distance, const maVector3D& local)
{
    aiTargetGeometry geometry = {};
    geometry.distance = distance;
    geometry.straightDistance = distance;
    geometry.direction = maVector3D(0.0f, 0.0f, 1.0f);
    geometry.headingError = 0.1f;
    geometry.verticalSightRate = 0.01f;
    geometry.localDirection = local;
    geometry.forwardDot = 1.0f;
    return geometry;
}
} // namespace

TEST(aiTrajectoryActions, SetUpClampsTheGuideFraction)
{
    aiKnowledgeTarget target = {};
    target.targetId = 5;
    target.sample[3] = 70.0f;
    // The fraction is held within 0.01 to 1: 0 and -2 come out as 0.01, 1.5 as 1, and 0.5 goes
    // through unchanged. It later scales the finishing range, which the floor keeps above zero.
    const struct
    {
        float argument, stored;
    } cases[] = {{0.001f, 0.01f}, {0.0f, 0.01f}, {-2.0f, 0.01f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.0f}};
    for (const auto& c : cases)
    {
        aiAction action;
        aiAction_AttainTrajectory_Init(action, target, maVector3D(1.0f, 2.0f, 3.0f), 70.0f, 1, -1.0f, c.argument, 0.3f);
        const aiAction_AttainTrajectory& pursuit = action.As<aiAction_AttainTrajectory>();
        EXPECT_EQ(pursuit.guideFraction, c.stored) << c.argument;
        EXPECT_EQ(action.m_update, aiActionType_AttainTrajectory);
        EXPECT_EQ(pursuit.targetId, 5);
        EXPECT_EQ(pursuit.targetSpeed, 70.0f);
        EXPECT_EQ(pursuit.offset[2], 3.0f);
        EXPECT_EQ(pursuit.approachStandOff, 1.0f);
        EXPECT_EQ(pursuit.projectileSpeed, 1.0f);
        EXPECT_EQ(pursuit.overshootEnabled, 0);
        EXPECT_EQ(pursuit.overshootTimer, -1.0f);
        EXPECT_EQ(pursuit.guideStrength, 0.3f);
    }
}

TEST(aiTrajectoryActions, OvershootSetUpDrawsFromTheChance)
{
    aiKnowledgeTarget target = {};
    target.targetId = 5;
    aiLogicProperties properties;
    properties.DogfightOvershooting.Duration = 2.0f;
    properties.DogfightOvershooting.InFrontWeight = 0.25f;
    // Chances of 0 and 1 take the luck out of the draw, and the repeats would show one that
    // sometimes goes the other way.
    const struct
    {
        float chance, duration;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 2.0f}};
    for (const auto& c : cases)
    {
        properties.DogfightOvershooting.ChanceOfOvershoot = c.chance;
        for (int i = 0; i < 20; ++i)
        {
            aiAction action;
            aiAction_AttainTrajectory_InitWithOvershoot(action, target, &properties, 200.0f, 30.0f, 900.0f);
            const aiAction_AttainTrajectory& pursuit = action.As<aiAction_AttainTrajectory>();
            ASSERT_EQ(pursuit.overshootDuration, c.duration) << c.chance;
            // Set even when the draw fails; a duration of 0 is what marks an action that will not
            // overshoot.
            EXPECT_EQ(pursuit.overshootEnabled, 1);
            EXPECT_EQ(pursuit.inFrontWeight, 0.25f);
            EXPECT_EQ(pursuit.overshootLead, 150.0f);
            EXPECT_EQ(pursuit.speed, -1.0f);
            EXPECT_EQ(pursuit.approachStandOff, 30.0f);
            EXPECT_EQ(pursuit.projectileSpeed, 900.0f);
            EXPECT_EQ(pursuit.guideFraction, 1.0f);
        }
    }
}

TEST(aiTrajectoryActions, ClosingFactor)
{
    // The factor is 1 plus the closing value, with a floor of 0.5: -0.3 gives 0.7 and 0.6 gives
    // 1.6, but -0.8 would give 0.2 and -2 would give -1, so both are held at 0.5.
    const struct
    {
        float closing, factor;
    } cases[] = {{-0.8f, 0.5f}, {-0.3f, 0.7f}, {0.0f, 1.0f}, {0.6f, 1.6f}, {-2.0f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(aiTrajectory_ClosingFactor(c.closing), c.factor, 1e-6f) << c.closing;
}

TEST(aiTrajectoryActions, CommandsFadeOutOnTheTarget)
{
    PursuitBench bench;
    aiTrajectoryInputs inputs = {&bench.aircraft.physics, &bench.aircraft.row, 1.0f};
    // Off the nose in both x and y, so that bank, pitch and yaw all have something to correct.
    const maVector3D local(0.05f, 0.05f, 0.998f);
    const aiTargetGeometry far = Geometry(20.0f, local);
    const aiTargetGeometry near = Geometry(5.0f, local);
    const float bank = aiTrajectory_BankCommand(far, inputs);
    const float pitch = aiTrajectory_PitchCommand(far, inputs);
    const float yaw = aiTrajectory_YawCommand(far, inputs);
    // The halving below means something only for commands that are neither zero nor clamped: zero
    // halved is still zero, and the limit of 1 could hide the fade.
    ASSERT_GT(std::fabs(bank), 0.01f);
    ASSERT_GT(std::fabs(pitch), 0.01f);
    ASSERT_GT(std::fabs(yaw), 0.01f);
    ASSERT_LT(std::fabs(bank), 1.0f);
    ASSERT_LT(std::fabs(pitch), 1.0f);
    ASSERT_LT(std::fabs(yaw), 1.0f);
    EXPECT_NEAR(aiTrajectory_BankCommand(near, inputs), 0.5f * bank, 1e-5f);
    EXPECT_NEAR(aiTrajectory_PitchCommand(near, inputs), 0.5f * pitch, 1e-5f);
    EXPECT_NEAR(aiTrajectory_YawCommand(near, inputs), 0.5f * yaw, 1e-5f);
}

TEST(aiTrajectoryActions, YawCommandTurnsTowardTheTarget)
{
    PursuitBench bench;
    aiTrajectoryInputs inputs = {&bench.aircraft.physics, &bench.aircraft.row, 1.0f};
    // The command is minus the angle off the nose in radians, clamped to -1 to 1: 0.2 to the right
    // gives -0.2, while 90 degrees is about 1.57 and clamps. The target behind has a tiny x but an
    // angle near 3.13, so the turn stays at full deflection.
    const struct
    {
        const char* name;
        maVector3D local;
        float command;
    } cases[] = {
        {"dead ahead", maVector3D(0.0f, 0.0f, 1.0f), 0.0f},
        {"right, clamped", maVector3D(1.0f, 0.0f, 0.0f), -1.0f},
        {"left, clamped", maVector3D(-1.0f, 0.0f, 0.0f), 1.0f},
        {"slightly right", maVector3D(std::sin(0.2f), 0.0f, std::cos(0.2f)), -0.2f},
        {"behind", maVector3D(0.01f, 0.0f, -1.0f), -1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(aiTrajectory_YawCommand(Geometry(100.0f, c.local), inputs), c.command, 1e-5f) << c.name;
}

TEST(aiTrajectoryActions, PursuitEndsOnLostOrDeadTargets)
{
    PursuitBench bench;
    // 500 ahead lies well outside the range of 150, so distance cannot end this pursuit.
    aiKnowledgeTarget& target = bench.SetTarget(maVector3D(0.0f, 3000.0f, 500.0f), 80.0f);
    aiAction action;
    aiAction_AttainTrajectory_Init(action, target, maVector3D(0.0f, 0.0f, 0.0f), 150.0f, 0, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 0);
    // Without a knowledge record.
    EXPECT_EQ(aiAction_Update(action, bench.aircraft.Context()), 1);
    // Known as a friendly target, it runs on.
    bench.knowledge.hostileTarget.targetId = -1;
    // The action was set up from the hostile record, yet it goes on, because both records are
    // searched for its id.
    bench.SetTarget(maVector3D(0.0f, 3000.0f, 500.0f), 80.0f, true);
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 0);
    // Dead, or no longer in either record.
    bench.knowledge.friendlyTarget.targetHealth = 0.0f;
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 1);
    bench.knowledge.friendlyTarget.targetId = 22;
    bench.knowledge.friendlyTarget.targetHealth = 1.0f;
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 1);
    // The emptied hostile record still has health 1 and id -1, and an action without a target must
    // not match it.
    action.As<aiAction_AttainTrajectory>().targetId = -1;
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 1);
}

TEST(aiTrajectoryActions, PlainPursuitFinishesInsideTheClosingRange)
{
    // The finishing range is 150 times the closing factor. A closing value of -0.8 brings it down
    // to 75, so a target at 100 is still outside; 0.6 raises it to 240, so one at 200 is already
    // inside.
    const struct
    {
        const char* name;
        float ahead;
        float closing;
        int32_t result;
    } cases[] = {
        {"inside the range", 100.0f, 0.0f, 1},
        {"outside the range", 200.0f, 0.0f, 0},
        {"closing fast shrinks it", 100.0f, -0.8f, 0},
        {"opening grows it", 200.0f, 0.6f, 1},
    };
    for (const auto& c : cases)
    {
        PursuitBench bench;
        aiKnowledgeTarget& target = bench.SetTarget(maVector3D(0.0f, 3000.0f, c.ahead), 70.0f);
        target.closingValue = c.closing;
        aiAction action;
        aiAction_AttainTrajectory_Init(action, target, maVector3D(0.0f, 0.0f, 0.0f), 150.0f, 0, 50.0f, 1.0f, 1.0f);
        // A mark on the yaw control, which survives where the update finishes without steering.
        bench.aircraft.controls.yaw = 0.3f;
        EXPECT_EQ(aiAction_Update(action, bench.Context()), c.result) << c.name;
        // The expected throttle comes from the same control law, so the comparison shows which
        // speed was chosen: the target's 70 or the requested 50.
        const aiPhysics& own = bench.aircraft.physics.m_common;
        if (c.result == 1)
        {
            // In range: match the target's speed; the axis words keep last step's values.
            EXPECT_EQ(bench.aircraft.controls.throttle, aiControl_Throttle(own, 70.0f)) << c.name;
            EXPECT_EQ(bench.aircraft.controls.yaw, 0.3f) << c.name;
        }
        else
            EXPECT_EQ(bench.aircraft.controls.throttle, aiControl_Throttle(own, 50.0f)) << c.name;
    }
}

TEST(aiTrajectoryActions, DamagedAircraftFlyAtTheTargetsSpeed)
{
    PursuitBench bench;
    bench.aircraft.physics.m_common.m_entityWord = 0x2; // one damage bit
    aiKnowledgeTarget& target = bench.SetTarget(maVector3D(0.0f, 3000.0f, 100.0f), 70.0f);
    aiAction action;
    // At 100 the target sits between 75 and 150, where an undamaged aircraft would be handed to
    // the guidance.
    aiAction_AttainTrajectory_Init(action, target, maVector3D(0.0f, 0.0f, 0.0f), 150.0f, 0, 50.0f, 0.5f, 1.0f);
    // Starting from a non-zero gain proves that the update itself clears it.
    bench.aircraft.controls.m_guideGain = 4.0f;
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 0);
    // The control laws fly it (no in-range branch, no guidance), at the target's speed.
    EXPECT_EQ(bench.aircraft.controls.throttle, aiControl_Throttle(bench.aircraft.physics.m_common, 70.0f));
    EXPECT_EQ(bench.aircraft.controls.m_guideGain, 0.0f);
}

TEST(aiTrajectoryActions, GuidanceHandOverInsideTheRange)
{
    PursuitBench bench;
    aiKnowledgeTarget& target = bench.SetTarget(maVector3D(0.0f, 3000.0f, 100.0f), 80.0f);
    aiAction action;
    // The closing value is 0, so the range stays at 150. Guidance fades in from there to 75: its
    // gain is 0 at the outer edge and the full pull of 3 at the inner one.
    aiAction_AttainTrajectory_Init(action, target, maVector3D(0.0f, 0.0f, 0.0f), 150.0f, 0, -1.0f, 0.5f, 1.0f);
    // Inside R (150) but not inside F x R (75): guided, not finished.
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 0);
    const aiFlightControls& controls = bench.aircraft.controls;
    EXPECT_NEAR(controls.m_guidePosition.z, 100.0f, 1e-3f);
    EXPECT_NEAR(controls.m_guidePosition.y, 3000.0f, 1e-3f);
    // (O - D) / (O - I) = 50 / 75, pull 3, strength 1.
    EXPECT_NEAR(controls.m_guideGain, 2.0f, 1e-3f);
    EXPECT_EQ(controls.m_guidePath, 0u);
    EXPECT_EQ(controls.m_spare1, 80.0f);
    // Within F x R it finishes.
    bench.SetTarget(maVector3D(0.0f, 3000.0f, 60.0f), 80.0f);
    EXPECT_EQ(aiAction_Update(action, bench.Context()), 1);
}

TEST(aiTrajectoryActions, OvershootFliesPastThenEnds)
{
    PursuitBench bench;
    aiKnowledgeTarget& target = bench.SetTarget(maVector3D(0.0f, 3000.0f, 100.0f), 80.0f);
    aiLogicProperties properties;
    properties.DogfightOvershooting.ChanceOfOvershoot = 1.0f;
    properties.DogfightOvershooting.Duration = 1.0f;
    aiAction action;
    aiAction_AttainTrajectory_InitWithOvershoot(action, target, &properties, 150.0f, 10.0f, 1000.0f);
    int32_t steps = 0;
    // The test leaves the target where it is, so the timer has to bring the end. The limit of 20
    // turns an overshoot that does not end into a wrong count instead of a hang.
    while (aiAction_Update(action, bench.Context(0.25f)) == 0 && steps < 20)
        ++steps;
    // Started on the first step, then 1 s of overshoot at 0.25 s a step.
    EXPECT_EQ(steps, 5);
    EXPECT_LT(action.As<aiAction_AttainTrajectory>().overshootTimer, 0.0f);

    // Without an overshoot an approach run never finishes on its own.
    properties.DogfightOvershooting.ChanceOfOvershoot = 0.0f;
    // Setting up again has to reset the overshoot state left by the first run. The target at 100
    // is inside the range, where a plain pursuit with fraction 1 would finish at once.
    aiAction_AttainTrajectory_InitWithOvershoot(action, target, &properties, 150.0f, 10.0f, 1000.0f);
    // Ten steps of 0.25 s are 2.5 s, well past the duration of 1 s.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(aiAction_Update(action, bench.Context()), 0);
}
