/*
 * Drives a goal through asynchronous queries: one Update issues a target search, a later one reads
 * the answer, and the picked entity goes to the EngageTarget sub-goal until that reports an end
 * and the search starts again. Alongside, a second query counts the list's living members, and its
 * answer alone yields result 1. What must last between calls sits in the goal record, where a
 * currentTarget of -1 means searching and engaged tells whether the sub-goal still has to be
 * ended. Init comes before the first Update, and End gives back both query handles.
 */
#include "AI/Decisions/AI_TargetListGoal.h"

#include <cstring>

#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"

using namespace aiGoalSupport;

static_assert(sizeof(aiGoal_AttackOrDefendTargetList) <= aiGoalRecord_MaxBytes,
              "the target-list record must fit the goal union");

// Leaves the engage record unset; engaged at 0 keeps End from touching it until a target has been
// picked.
void aiGoal_AttackOrDefendTargetList_Init(aiGoal_AttackOrDefendTargetList& goal, int32_t listId, bool defend,
                                          float speed)
{
    goal.listId = listId;
    goal.pickQuery = ivResult_None;
    goal.aliveQuery = ivResult_None;
    goal.currentTarget = -1;
    goal.engagePending = 0;
    goal.defend = defend ? 1 : 0;
    goal.engaged = 0;
    goal.waitFrames = 0;
    goal.speed = speed;
}

void aiGoal_AttackOrDefendTargetList_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                           uint8_t orderByte, int32_t listId, bool defend, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_AttackOrDefendTargetList, orderByte);
    aiGoal_AttackOrDefendTargetList_Init(GoalRecord<aiGoal_AttackOrDefendTargetList>(objective.goal.m_raw), listId,
                                         defend, speed);
}

namespace
{
// Step 5: 1 once the list has no living member, else 0; one count request in flight.
int32_t AliveCheck(aiGoal_AttackOrDefendTargetList& goal)
{
    // The first call only sends the request and reports 0; later calls poll it. If no handle could
    // be allocated, the next call tries again.
    if (goal.aliveQuery == ivResult_None)
    {
        goal.aliveQuery = ivResult_Allocate(aiEntityManagerProc_GetListLiveCount);
        if (goal.aliveQuery != ivResult_None)
            aiEntityManagerInvoke::GetListLiveCount(goal.listId, goal.aliveQuery);
        return 0;
    }
    const uint8_t* data = ivResult_GetData(goal.aliveQuery);
    if (data == nullptr)
        return 0;
    int32_t living = 0;
    std::memcpy(&living, data, sizeof(living));
    // The answered handle is kept on this path, so asking again gives 1 again; End releases it.
    if (living <= 0)
        return 1;
    // Giving the handle back lets the next call send a fresh count, so the number is renewed for
    // as long as the goal runs.
    ivResult_Release(&goal.aliveQuery);
    return 0;
}

// Frames a defender waits between two searches for the list's harassers.
constexpr uint16_t k_defendSearchFrames = 15;

// Set to 15, the counter is run down by the next 15 updates and the one after them sends the
// search. The holding pattern is queued only into an empty queue, otherwise each failed search
// would stack another one.
void TargetListWaitToDefend(aiGoal_AttackOrDefendTargetList& goal, const aiFlightPhysics& physics,
                            aiActionQueue& queue)
{
    goal.waitFrames = k_defendSearchFrames;
    if (queue.IsEmpty())
        if (aiAction* action = aiActionQueue_Push(queue))
            aiAction_HoldingPattern_Init(*action, 0.0f, ResolveSpeed(Properties(physics), goal.speed, 0.5f));
}
} // namespace

int32_t aiGoal_AttackOrDefendTargetList_Update(aiGoal_AttackOrDefendTargetList& goal, const aiLogicHead& logic,
                                               const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                                               aiActionQueue& queue, aiFlightControls& controls, float timeStep)
{
    const int32_t ownId = int32_t(physics.m_common.m_entityId);
    if (goal.currentTarget == -1)
    {
        if (goal.pickQuery != ivResult_None)
        {
            if (const uint8_t* data = ivResult_GetData(goal.pickQuery))
            {
                int32_t picked = -1;
                std::memcpy(&picked, data, sizeof(picked));
                // Only an attacker gives up when the search finds nobody. The unreleased handle is
                // left to End.
                if (picked == -1 && goal.defend == 0)
                {
                    aiDebug_SetGoalName(ownId, "AttackOrDefendTargetList(No Target)");
                    return 2;
                }
                ivResult_Release(&goal.pickQuery);
                if (picked == -1)
                {
                    // Nobody harasses the list yet: circle and ask again shortly.
                    TargetListWaitToDefend(goal, physics, queue);
                    aiDebug_SetGoalName(ownId, "AttackOrDefendTargetList(No Target)");
                    return AliveCheck(goal);
                }
                goal.currentTarget = picked;
                goal.engagePending = 1;
            }
        }
        else if (goal.defend != 0 && goal.waitFrames > 0)
            --goal.waitFrames;
        else
            goal.pickQuery = goal.defend != 0 ? aiQueryInvoke::FindNearestHarassingInList(ownId, goal.listId)
                                              : aiQueryInvoke::FindNearestUntargetedInList(ownId, goal.listId);
    }

    if (goal.currentTarget == -1)
        aiDebug_SetGoalName(ownId, "AttackOrDefendTargetList(no target)");
    else
    {
        // Set-up runs once per pick. Clearing the queue first drops a holding pattern left from
        // waiting, so that the engagement starts with its own actions.
        if (goal.engagePending != 0)
        {
            const float speed = ResolveSpeed(Properties(physics), goal.speed, 0.5f);
            goal.engagePending = 0;
            aiActionQueue_Clear(queue);
            aiEngageTarget_Init(goal.engage, ownId, goal.currentTarget, speed);
            goal.engaged = 1;
        }
        if (aiEngageTarget_Update(goal.engage, logic, physics, knowledge, queue, controls, timeStep) != 0)
        {
            // Any nonzero result drops the target, whatever the reason. The next update searches
            // at once, even for a defender, because waitFrames had to reach 0 before this target
            // could be picked.
            goal.currentTarget = -1;
            if (goal.engaged != 0)
            {
                aiEngageTarget_End(goal.engage);
                goal.engaged = 0;
            }
        }
        aiDebug_PushGoalName(ownId, "AttackOrDefendTargetList");
    }
    // Counted during an engagement too, so the goal can finish with 1 while the sub-goal is still
    // running; End then closes it.
    return AliveCheck(goal);
}

void aiGoal_AttackOrDefendTargetList_End(aiGoal_AttackOrDefendTargetList& goal)
{
    if (goal.engaged != 0)
    {
        aiEngageTarget_End(goal.engage);
        goal.engaged = 0;
    }
    ivResult_Release(&goal.pickQuery);
    ivResult_Release(&goal.aliveQuery);
}
