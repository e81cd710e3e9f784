/*
 * Exercises the thinking of one complex AI aircraft by setting its logic, knowledge, physics and
 * control records by hand, running a plan or objective step, and checking what changed. The
 * fixture binds byte pipes in place of the managers, so calls posted by a step are captured and
 * decoded but never carried out. A test that needs an answer from a manager therefore writes it
 * into the records itself. Both steps work on the same records, so state left by one call carries
 * into the next within a test. Record layout, time step, control reset and speed rules are tested
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI_PilotArchiveTestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
// One call a job wrote into a pipe.
struct PostedCall
{
    uint32_t code;
    std::vector<uint8_t> payload;

    // Counts in 32-bit words, so Int(3) reads bytes 12 to 15.
    int32_t Int(uint32_t word) const { return As<int32_t>(word * 4); }
    // Copies no more than the payload still holds and leaves the rest zero, so a short payload
    // reads as zeros instead of running past its end. memcpy also avoids any demand on the
    // alignment of the bytes.
    template <typename T> T As(size_t offset = 0) const
    {
        T value{};
        if (offset < payload.size())
            std::memcpy(&value, payload.data() + offset, std::min(sizeof(T), payload.size() - offset));
        return value;
    }
};

// The records of one complex AI aircraft and the pipes its job callbacks post into.
class PlanTest : public ::testing::Test
{
protected:
    // Starts each test with entity 7 airborne at a height of 1000, flying at 100 along +z, with no
    // objective. The physics and control records are zeroed before fields are set, so anything not
    // named here is zero.
    void SetUp() override
    {
        aiLogicComplex_InitialiseWith(logic, twPilotArchive::PilotIndex(), 7);
        aiKnowledge_InitialiseAt(knowledge, 1000.0f);
        knowledge.altitudeAboveGround = 1000.0f;
        std::memset(static_cast<void*>(&physics), 0, sizeof(physics));
        physics.m_common.m_entityId = 7;
        physics.m_common.m_physicsFlags = aiPhysicsFlag_AIAircraft;
        physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
        physics.m_common.m_trajectory.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f); // nose +z
        physics.m_common.m_trajectory.m_speed = 100.0f;
        physics.m_minSpeed = -1.0f;
        std::memset(static_cast<void*>(&controls), 0, sizeof(controls));
        m_results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), 16, 132);
    }
    // Each Posting scope borrows this buffer, so it has to last until the test body is done.
    void TearDown() override { ivResultsBuffer_Free(m_results); }

    // Runs the work with the job's pipes bound and returns what each manager was sent.
    template <typename Work> std::map<int32_t, std::vector<PostedCall>> Posting(Work work)
    {
        // A call is captured only if its target is listed here; a test that expects calls to
        // another manager has to add it.
        const ivInvokeTarget targets[] = {ivInvokeTarget_EntityManager, ivInvokeTarget_QueryManager,
                                          ivInvokeTarget_EntityModify, ivInvokeTarget_TokenSystem,
                                          ivInvokeTarget_EventManager};
        std::map<int32_t, std::vector<uint8_t>> pipes;
        {
            ivInvokeScope scope(m_results);
            for (ivInvokeTarget target : targets)
            {
                std::vector<uint8_t>& pipe = pipes[target];
                // The first four bytes of a pipe hold the number of bytes written and the records
                // follow, hence the size less 4 given to the scope. Zero filling makes an unused
                // pipe read as a count of 0. The scope keeps raw pointers, which stay valid
                // because map nodes do not move and the vectors are not resized afterwards.
                pipe.assign(16384, 0);
                scope.Bind(target, {pipe.data(), uint32_t(pipe.size()) - 4});
            }
            // Runs while the scope is alive; the block then closes, so the pipes are unbound
            // before they are decoded.
            work();
        }
        std::map<int32_t, std::vector<PostedCall>> calls;
        for (auto& [target, pipe] : pipes)
        {
            uint32_t count = 0;
            std::memcpy(&count, pipe.data(), 4);
            // Each record is a 12-byte header, with the call code first and the payload length
            // second, followed by the payload. A 12-byte payload thus takes 24 bytes and the next
            // record starts at 24. The loop stops when no full header is left.
            for (uint32_t at = 0; at + 12 <= count;)
            {
                uint32_t header[3];
                std::memcpy(header, pipe.data() + 4 + at, 12);
                const uint8_t* payload = pipe.data() + 4 + at + 12;
                calls[target].push_back({header[0], std::vector<uint8_t>(payload, payload + header[1])});
                at += 12 + header[1];
            }
        }
        return calls;
    }

    // Keeps the order of posting, so back() is the latest call. A target that was sent nothing has
    // no entry in the map and gives an empty list.
    static std::vector<PostedCall> Of(const std::map<int32_t, std::vector<PostedCall>>& calls, int32_t target,
                                      uint32_t code)
    {
        std::vector<PostedCall> out;
        auto it = calls.find(target);
        if (it != calls.end())
            for (const PostedCall& call : it->second)
                if (call.code == code)
                    out.push_back(call);
        return out;
    }

    // The tests run this and Objectives inside Posting, so that the calls they make have pipes to
    // go to.
    void Plan(float dt = 0.1f) { aiPlan_Update(logic, knowledge, physics, controls, dt); }
    void Objectives(float dt = 0.1f) { aiObjectives_Update(logic, knowledge, physics, controls, dt); }

    // A hostile target at the distance along the direction (x, z) from the aircraft.
    void SetHostile(int32_t id, float x, float y, float z)
    {
        // The offsets are added to the aircraft's present position, so move the aircraft first.
        // The claimant is reset to -1, no claim; a test that needs one sets it after this call.
        aiKnowledgeTarget& target = knowledge.hostileTarget;
        target.targetId = id;
        target.targetHealth = 1.0f;
        target.claimant = -1;
        const maVector3D& position = physics.m_common.m_trajectory.m_position;
        target.sample[0] = position.x + x;
        target.sample[1] = position.y + y;
        target.sample[2] = position.z + z;
    }

    // Built with the fixture, and so before SetUp asks for the pilot index that goes into the
    // logic record.
    twPilotArchive archive;
    aiLogicComplex logic;
    aiKnowledgeComplex knowledge;
    aiFlightPhysics physics;
    aiFlightControls controls;
    ivResultsBuffer* m_results = nullptr;
};

TEST(LogicRecords, KeepTheComponentSizesAndTheSlotWhereTheEntityOperationsReadIt)
{
    // The complex record may be smaller than its component size, while the simple and player
    // records must match theirs exactly.
    EXPECT_LE(sizeof(aiLogicComplex), size_t(aiComponentSize_aiLogicComplex));
    EXPECT_EQ(sizeof(aiLogicSimple), size_t(aiComponentSize_aiLogicSimple));
    EXPECT_EQ(sizeof(aiLogicPlayer), size_t(aiComponentSize_aiLogicPlayer));
    aiLogicComplex logic;
    aiLogicComplex_InitialiseWith(logic, 3, 12);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&logic);
    // The slot must sit at byte 1516 (8 + 4 + 1504). A field added or resized ahead of it would
    // move it away from where the entity operations look.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&logic.currentSlot) - base, 8 + 4 + 4 * 376);
    EXPECT_EQ(logic.propertiesIndex, 3u);
    EXPECT_EQ(logic.entityId, 12);
    EXPECT_EQ(logic.currentSlot, -1);
    EXPECT_TRUE(logic.actionQueue.IsEmpty());
    EXPECT_EQ(logic.objective.head.m_update, aiObjectiveKind_None);
    EXPECT_EQ(logic.objective.head.orderId, -1);
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_NoObjective);
}

TEST(LogicTimeStep, FrameStepTimesTheScaleWhichDefaultsToOne)
{
    // The table holds raw 32-bit words, so the helper stores the bits of a float. Word 2 is the
    // frame step and word 1 the scale.
    uint32_t constants[64] = {};
    auto set = [&](uint32_t id, float value) { std::memcpy(&constants[id], &value, 4); };
    set(2, 0.1f);
    // The scale word is still zero here and counts as one, giving 0.1. With 0.5 stored the step is
    // 0.1 * 0.5 = 0.05, and a null table gives a step of zero.
    EXPECT_FLOAT_EQ(aiLogic_TimeStep(constants, 1, maVector3D(0.0f, 0.0f, 0.0f)), 0.1f);
    set(1, 0.5f);
    EXPECT_FLOAT_EQ(aiLogic_TimeStep(constants, 1, maVector3D(0.0f, 0.0f, 0.0f)), 0.05f);
    EXPECT_FLOAT_EQ(aiLogic_TimeStep(nullptr, 1, maVector3D(0.0f, 0.0f, 0.0f)), 0.0f);
}

TEST(ControlsReset, KeepsTheLatchedSideBitsAndTheTrailingWords)
{
    struct Case
    {
        uint32_t first, second, wantFirst, wantSecond;
    };
    // Bits 0x200 and 0x400 are the latched pair, and the reset copies them nine places down. In
    // the first word they also stay set: 0x200 | 0x10 drops 0x10 and becomes 0x200 | 0x1 = 0x201.
    // If the second word holds either bit, it wins: the first word is cleared and the second keeps
    // just the lowered copy, so 0x600 becomes 0x3.
    const Case cases[] = {
        {0x0000FFFFu & ~0x600u, 0u, 0u, 0u},
        {0x200u | 0x10u, 0u, 0x201u, 0u},
        {0x400u | 0x20u, 0u, 0x402u, 0u},
        {0x600u, 0x1u, 0x603u, 0u},
        {0x600u, 0x200u, 0u, 0x1u},
        {0x0u, 0x600u, 0u, 0x3u},
    };
    for (const Case& c : cases)
    {
        aiFlightControls controls;
        std::memset(static_cast<void*>(&controls), 0, sizeof(controls));
        controls.controlFlags = c.first;
        controls.controlFlags2 = c.second;
        // All four values start nonzero, so a cleared field can be told from a kept one.
        controls.yaw = 0.5f;
        controls.throttle = 1.0f;
        controls.m_guideGain = 2.0f;
        controls.m_guidePath = 9u;
        aiFlightControls_Reset(controls);
        EXPECT_EQ(controls.controlFlags, c.wantFirst) << c.first << "/" << c.second;
        EXPECT_EQ(controls.controlFlags2, c.wantSecond) << c.first << "/" << c.second;
        EXPECT_EQ(controls.yaw, 0.0f);
        EXPECT_EQ(controls.throttle, 0.0f);
        EXPECT_EQ(controls.m_guideGain, 2.0f);
        EXPECT_EQ(controls.m_guidePath, 9u);
    }
}

TEST_F(PlanTest, AFinishedOrderIsReportedFreesTheSlotAndTheDefaultHoldingPatternStarts)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.objective.head.orderId = 42;
    // Slot -2 together with an order id is the case that gets reported; the next test uses slot 1,
    // which is not.
    logic.currentSlot = -2;
    logic.objectiveStatus = aiObjectiveStatus_Finished;
    const auto calls = Posting([&] { Plan(); });
    const auto finished = Of(calls, ivInvokeTarget_EntityManager, aiEntityManagerProc_ObjectiveFinished);
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0].payload.size(), 12u);
    // The report is three words: the entity, the order, and a result that is 1 for a finished
    // objective.
    const int32_t* words = reinterpret_cast<const int32_t*>(finished[0].payload.data());
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 42);
    EXPECT_EQ(words[2], 1);
    EXPECT_EQ(logic.currentSlot, -1);
    EXPECT_EQ(logic.objective.head.orderId, -1);
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_NoObjective);
    // Replaced in the same update.
    EXPECT_EQ(logic.objective.head.m_update, aiObjectiveKind_Goal);
    EXPECT_EQ(logic.objective.goal.goalId, aiGoalId_HoldingPatternAtDistance);
    // The weight matters because an objective of zero weight is treated as no objective at all.
    EXPECT_GT(logic.objective.head.weight, 0.0f);
}

// Slot 1 belongs to a priority, so the end is not reported to the entity manager and the slot
// stays taken. The status is still cleared, as it is for an order.
TEST_F(PlanTest, APrioritysObjectiveFinishingLeavesTheSlotAndReportsNothing)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.currentSlot = 1;
    logic.objectiveStatus = aiObjectiveStatus_Failed;
    const auto calls = Posting([&] { Plan(); });
    EXPECT_TRUE(Of(calls, ivInvokeTarget_EntityManager, aiEntityManagerProc_ObjectiveFinished).empty());
    EXPECT_EQ(logic.currentSlot, 1);
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_NoObjective);
}

TEST_F(PlanTest, AGroundedAircraftWithoutObjectiveIdlesAndBrakesWhileMoving)
{
    // On the ground the fallback is the idle objective rather than the holding pattern.
    physics.m_flightFlags |= aiFlightFlag_OnGround;
    physics.m_common.m_trajectory.m_speed = 5.0f;
    Posting([&] { Plan(); });
    ASSERT_EQ(logic.objective.head.m_update, aiObjectiveKind_Idle);
    Posting([&] { Objectives(0.25f); });
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_Running);
    EXPECT_EQ(controls.throttle, -10.0f);
    physics.m_common.m_trajectory.m_speed = 0.0f;
    Posting([&] { Objectives(0.25f); });
    // The controls are not reset between the two updates, so the earlier -10 would still be here
    // if idling did not write zero at standstill. The elapsed time below is the sum of both steps,
    // 0.25 + 0.25.
    EXPECT_EQ(controls.throttle, 0.0f);
    EXPECT_FLOAT_EQ(logic.objective.head.elapsed, 0.5f);
}

TEST_F(PlanTest, NoObjectiveGivesStatusThree)
{
    Posting([&] { Objectives(); });
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_NoObjective);
    // Second way to have no objective: the kind is set but the weight is zero.
    logic.objective.head.m_update = aiObjectiveKind_Idle;
    logic.objective.head.weight = 0.0f;
    Posting([&] { Objectives(); });
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_NoObjective);
}

TEST_F(PlanTest, LookAheadSearchesTheBoxOfTheFourProbes)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    // A running objective keeps the plan step from replacing it, as it does after a finished or
    // failed one.
    logic.objectiveStatus = aiObjectiveStatus_Running;
    const auto calls = Posting([&] { Plan(); });
    const auto searches = Of(calls, ivInvokeTarget_QueryManager, aiQueryMethod_SetKnowledgeTargetFromQuery);
    ASSERT_EQ(searches.size(), 1u);
    ASSERT_EQ(searches[0].payload.size(), sizeof(aiQuery));
    const aiQuery request = searches[0].As<aiQuery>();
    EXPECT_EQ(request.m_entityTypeMask, 0xFFFFFFFFu);
    EXPECT_EQ(request.m_unitTypeMask, 0xFFFFFFFFu);
    EXPECT_EQ(request.m_queryType, aiQueryType_NearestAny);
    EXPECT_EQ(request.m_querierId, 7);
    EXPECT_EQ(request.m_tokenCondition, aiQueryTokens_Any);
    EXPECT_EQ(request.m_readiness, 1);
    // Nose +z: the probes lean 1/18 toward +-x and +-y.
    const float side = (1.0f / 18.0f) / std::sqrt((17.0f / 18.0f) * (17.0f / 18.0f) + (1.0f / 18.0f) * (1.0f / 18.0f));
    // The side works out at about 0.0587, so the box reaches 14.7 to either side in x and y and
    // about 249.6 ahead in z. It begins at the aircraft itself, with nothing behind it.
    EXPECT_NEAR(request.m_boxMin[0], -250.0f * side, 1e-3f);
    EXPECT_NEAR(request.m_boxMax[0], 250.0f * side, 1e-3f);
    EXPECT_NEAR(request.m_boxMin[1], 1000.0f - 250.0f * side, 1e-3f);
    EXPECT_NEAR(request.m_boxMax[1], 1000.0f + 250.0f * side, 1e-3f);
    EXPECT_NEAR(request.m_boxMin[2], 0.0f, 1e-4f);
    EXPECT_NEAR(request.m_boxMax[2], 250.0f * std::sqrt(1.0f - side * side), 1e-2f);
}

TEST_F(PlanTest, EngagingOrGroundedStopsLookAheadAndFire)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.objectiveStatus = aiObjectiveStatus_Running;
    SetHostile(20, 0.0f, 0.0f, 100.0f);
    // Each pass sets one of the two blocking conditions and clears the other. The target is dead
    // ahead at 100, where the aircraft would otherwise fire, so the missing shot is due to that
    // condition.
    for (int32_t variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE(variant);
        knowledge.knowledgeFlags = variant == 0 ? aiKnowledgeFlag_Engaging : 0u;
        physics.m_flightFlags = variant == 1 ? aiFlightFlag_OnGround : 0;
        controls.controlFlags = 0;
        const auto calls = Posting([&] { Plan(); });
        EXPECT_TRUE(Of(calls, ivInvokeTarget_QueryManager, aiQueryMethod_SetKnowledgeTargetFromQuery).empty());
        EXPECT_EQ(controls.controlFlags & aiControlFlag_FirePrimary, 0u);
    }
}

TEST_F(PlanTest, OpportunisticFireReachesTwoHundredAndFiftyWithinFiveDegrees)
{
    struct Case
    {
        float distance;
        float degrees;
        bool fires;
    };
    // The cases stand on both sides of each limit: 250 fires and 251 does not, 4.5 degrees fires
    // and 5.5 does not. The last target is directly behind.
    const Case cases[] = {{100.0f, 0.0f, true},  {250.0f, 0.0f, true},  {251.0f, 0.0f, false},
                          {200.0f, 4.5f, true},  {200.0f, 5.5f, false}, {200.0f, 180.0f, false}};
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        SCOPED_TRACE(c.degrees);
        // The status and the control flags are set again for each case, so a shot in one cannot
        // count as a shot in the next.
        logic.objectiveStatus = aiObjectiveStatus_Running;
        const float radians = c.degrees * 3.14159265f / 180.0f;
        // Angles are measured from the nose along +z: 200 at 4.5 degrees puts the target about
        // 15.7 to the side and 199.4 ahead.
        SetHostile(20, c.distance * std::sin(radians), 0.0f, c.distance * std::cos(radians));
        controls.controlFlags = 0;
        Posting([&] { Plan(); });
        EXPECT_EQ((controls.controlFlags & aiControlFlag_FirePrimary) != 0, c.fires);
    }
}

TEST_F(PlanTest, FrontActionRunsAndIsPoppedWhenItFinishes)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.objectiveStatus = aiObjectiveStatus_Running;
    aiAction* action = aiActionQueue_Push(logic.actionQueue);
    ASSERT_NE(action, nullptr);
    action->m_update = 99; // an unknown type finishes at once
    Posting([&] { Plan(); });
    EXPECT_TRUE(logic.actionQueue.IsEmpty());
}

// A pursuit needs the knowledge record the plan step hands its actions: with it, a pursuit of a
// live hostile target far off keeps running instead of ending as "target lost".
TEST_F(PlanTest, APursuitAtTheFrontSeesTheKnowledgeOfItsTarget)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.objectiveStatus = aiObjectiveStatus_Running;
    SetHostile(12, 300.0f, 0.0f, 2000.0f);
    aiAction* action = aiActionQueue_Push(logic.actionQueue);
    ASSERT_NE(action, nullptr);
    aiAction_AttainTrajectory_Init(*action, knowledge.hostileTarget, maVector3D(0.0f, 0.0f, 0.0f), 100.0f, 0, 150.0f,
                                   0.1f, 1.0f);
    Posting([&] { Plan(); });
    // The front action is read next, so an emptied queue has to stop the test here.
    ASSERT_FALSE(logic.actionQueue.IsEmpty());
    EXPECT_EQ(logic.actionQueue.GetFront()->m_update, aiActionType_AttainTrajectory);
}

TEST_F(PlanTest, AttackTargetWithAClaimedTargetCirclesAndSearchesTheCube)
{
    aiObjective_StartAttackTarget(logic.objective, physics, 120.0f);
    EXPECT_EQ(logic.objective.head.m_update, aiObjectiveKind_AttackTarget);
    EXPECT_EQ(logic.objective.attack.engagedTarget, -1);
    EXPECT_EQ(logic.objective.attack.engaging, 0);
    EXPECT_EQ(logic.objective.attack.speed, 120.0f);
    SetHostile(20, 0.0f, 0.0f, 400.0f);
    knowledge.hostileTarget.claimant = 8; // another entity's
    const auto calls = Posting([&] { Objectives(); });
    EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_Running);
    EXPECT_EQ(logic.objective.attack.engagedTarget, -1);
    ASSERT_EQ(logic.actionQueue.GetCount(), 1);
    EXPECT_EQ(logic.actionQueue.m_slots[0].m_update, aiActionType_HoldingPattern);
    aiAction expected;
    // Zeroed first because all 64 parameter bytes are compared, including those the holding
    // pattern may leave unwritten.
    std::memset(static_cast<void*>(&expected), 0, sizeof(expected));
    // The circle is flown at the pilot's 80, not at the 120 given to the objective.
    aiAction_HoldingPattern_Init(expected, 0.75f, 80.0f); // the pilot's CombatSpeed
    EXPECT_EQ(std::memcmp(logic.actionQueue.m_slots[0].m_parameters, expected.m_parameters, 64), 0);
    const auto searches = Of(calls, ivInvokeTarget_QueryManager, aiQueryMethod_SetKnowledgeTargetFromQuery);
    ASSERT_EQ(searches.size(), 1u);
    const aiQuery request = searches[0].As<aiQuery>();
    EXPECT_EQ(request.m_entityTypeMask, 6u);
    EXPECT_EQ(request.m_unitTypeMask, 0x401Eu);
    EXPECT_EQ(request.m_queryType, aiQueryType_NearestEnemy);
    EXPECT_EQ(request.m_querierId, 7);
    EXPECT_EQ(request.m_tokenCondition, aiQueryTokens_Any);
    EXPECT_EQ(request.m_readiness, 1);
    // The cube reaches 3000 each way from the aircraft, so from a height of 1000 its floor is at
    // -2000.
    EXPECT_FLOAT_EQ(request.m_boxMin[1], 1000.0f - 3000.0f);
    EXPECT_FLOAT_EQ(request.m_boxMax[2], 3000.0f);
}

TEST_F(PlanTest, AttackTargetEngagesAnUnclaimedTargetAndKeepsTheServiceTold)
{
    aiObjective_StartAttackTarget(logic.objective, physics, 120.0f);
    SetHostile(20, 0.0f, 0.0f, 400.0f);
    // A claim by the aircraft itself does not block the attack, unlike the claim of entity 8 in
    // the test before.
    knowledge.hostileTarget.claimant = 7; // its own claim
    const auto calls = Posting([&] { Objectives(); });
    EXPECT_EQ(logic.objective.attack.engagedTarget, 20);
    EXPECT_EQ(logic.objective.attack.engaging, 1);
    const auto targeting = Of(calls, ivInvokeTarget_QueryManager, aiQueryMethod_SetKnowledgeTarget);
    // The engagement may ask too; the objective's request is the last.
    ASSERT_FALSE(targeting.empty());
    // The request names the asking entity first and its target second.
    EXPECT_EQ(targeting.back().Int(0), 7);
    EXPECT_EQ(targeting.back().Int(1), 20);
    // The target gone: the engagement ends and the aircraft circles again.
    knowledge.hostileTarget.targetId = -1;
    Posting([&] { Objectives(); });
    EXPECT_EQ(logic.objective.attack.engaging, 0);
    EXPECT_EQ(logic.objective.attack.engagedTarget, -1);
    // A count of one shows that nothing queued by the engagement is left beside the circle.
    ASSERT_EQ(logic.actionQueue.GetCount(), 1);
    EXPECT_EQ(logic.actionQueue.m_slots[0].m_update, aiActionType_HoldingPattern);
}

TEST_F(PlanTest, EndingAnObjectiveClearsKindAndWeightButNotTheOrder)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 0);
    logic.objective.head.orderId = 5;
    Posting([&] { aiObjective_End(logic.objective); });
    EXPECT_EQ(logic.objective.head.m_update, aiObjectiveKind_None);
    EXPECT_EQ(logic.objective.head.weight, 0.0f);
    // The order id outlives the objective; it is the plan step that resets it to -1, when it
    // reports the order as finished.
    EXPECT_EQ(logic.objective.head.orderId, 5);
}

// ---------------------------------------------------------------------------
// The goal objective.

TEST_F(PlanTest, IdleGoalRunsForEverAndIdsOutOfRangeFinish)
{
    aiGoal_Idle_Start(logic.objective.goal, physics, 3);
    EXPECT_EQ(logic.objective.head.m_update, aiObjectiveKind_Goal);
    EXPECT_EQ(logic.objective.head.weight, 1.0f);
    EXPECT_EQ(logic.objective.goal.orderByte, 3);
    // The aircraft starts in the air, so the takeoff gate counts as passed from the beginning.
    EXPECT_EQ(logic.objective.goal.takeoffGate.takeoffDone, 1);
    EXPECT_EQ(logic.objective.goal.evasion.evasionState, aiEvasiveActionState_Idle);
    for (int frame = 0; frame < 5; ++frame)
    {
        Posting([&] { Objectives(); });
        EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_Running);
    }
    for (int32_t id : {0, -3, 20, 99})
    {
        SCOPED_TRACE(id);
        // Only the id is overwritten and the rest of the running goal stays, so the change of
        // status comes from the id alone.
        logic.objective.goal.goalId = id;
        Posting([&] { Objectives(); });
        EXPECT_EQ(logic.objectiveStatus, aiObjectiveStatus_Finished);
    }
}

TEST_F(PlanTest, FlyStraightTurnsTheEvasionPreStepOff)
{
    // The general part is set up first, with the goal id and the common state, and then the
    // parameters of this goal.
    aiGoalObjective_Init(logic.objective.goal, physics, aiGoalId_FlyStraight, 0);
    aiGoal_FlyStraight_Init(logic.objective.goal.goal.flyStraight, 100.0f);
    // Cleared so that the flag checked below must come from the update.
    knowledge.knowledgeFlags = 0;
    Posting([&] { Objectives(); });
    EXPECT_NE(knowledge.knowledgeFlags & aiKnowledgeFlag_FlyStraight, 0u);
}

TEST_F(PlanTest, AParkedAircraftTakesOffBeforeItsGoal)
{
    physics.m_flightFlags |= aiFlightFlag_OnGround;
    physics.m_common.m_trajectory.m_speed = 0.0f;
    // Starting a goal on the ground already posts a waypoint search, so even the start needs bound
    // pipes.
    const auto calls = Posting([&] { aiGoal_Idle_Start(logic.objective.goal, physics, 0); });
    EXPECT_EQ(logic.objective.goal.takeoffGate.takeoffDone, 0);
    EXPECT_EQ(logic.objective.goal.takeoffGate.takeoff.waypointId, -1);
    const auto nearest = Of(calls, ivInvokeTarget_QueryManager, aiQueryMethod_FindNearestWaypoint);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(nearest[0].Int(3), 8);
    // The gate's result stands for the goal's while it has not taken off.
    Posting([&] { Objectives(); });
    // The search is captured but not answered, so the aircraft has no waypoint and the gate stays
    // closed.
    EXPECT_NE(logic.objectiveStatus, aiObjectiveStatus_Finished);
    EXPECT_EQ(logic.objective.goal.takeoffGate.takeoffDone, 0);
}

TEST(GoalSpeed, ResolvesAgainstTheSpeedBand)
{
    aiFlightPhysicsRow row;
    std::memset(&row, 0, sizeof(row));
    row.MinAirSpeed = 40.0f;
    row.MaxAirSpeed = 120.0f;
    struct Case
    {
        float speed, fraction, want;
    };
    // A speed above 1 is taken as it stands, even beyond the maximum: 150 stays 150 and 1.5 stays
    // 1.5. From 0 to 1 it is a share of the band, so 0.5 gives 40 + 0.5 * 80 = 80. A negative
    // speed uses the fraction instead: 0.375 gives 40 + 30 = 70 and 0.25 gives 60.
    const Case cases[] = {{150.0f, 0.375f, 150.0f}, {1.5f, 0.375f, 1.5f},   {1.0f, 0.375f, 120.0f},
                          {0.5f, 0.375f, 80.0f},    {0.0f, 0.375f, 40.0f},  {-1.0f, 0.375f, 70.0f},
                          {-1.0f, 0.25f, 60.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(aiGoal_ResolveSpeed(row, c.speed, c.fraction), c.want) << c.speed << " " << c.fraction;
}
} // namespace
