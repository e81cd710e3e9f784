/*
 * Keeps a vehicle's queued actions in a small array and dispatches on two separate tags in each
 * action. m_update picks the function that flies or drives the step, while m_destruct picks what
 * must be released or restored when the action leaves the queue. Slot 0 is the running action, so
 * a pop shifts the rest down. Pop and clear both go through aiAction_Destruct, which is what keeps
 * query handles and the physics flag from being left behind.
 */
#include "AI/Decisions/AI_Action.h"

#include <cstring>

#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "Tracing/CR_Log.h"

namespace
{
// Indexed directly by aiActionType, so the order must match the enum. Entry 0 doubles as the text
// for values out of range.
const char* const k_typeNames[aiActionType_Count] = {
    "Internal error (this value shouldn't appear)",
    "HoldingPattern",
    "LevelTurn",
    "AttainTrajectory",
    "SidewaysDive",
    "UpsideDownDive",
    "Climb",
    "Dive",
    "TurnToTarget",
    "LevelOut",
    "FlyToPosition",
    "Roll",
    "Loop",
    "Immelman",
    "FollowPath",
    "DiveBomb",
    "DriveToPosition",
    "LittlePeopleMoveToPosition",
    "DriveAlongPath",
    "LittlePeopleMoveAlongPath",
};

// The handle a clean-up releases sits in the type's own record.
void ActionReleaseHandle(ivResult& handle)
{
    // An action may leave the queue before it has posted its query; its handle is then still
    // ivResult_None and is skipped.
    if (handle != ivResult_None)
        ivResult_Release(&handle);
}
} // namespace

void aiActionQueue_Init(aiActionQueue& queue)
{
    // Overwrites the slots without running clean-ups, so a queue that holds actions has to go
    // through aiActionQueue_Clear first or their handles are lost.
    queue = aiActionQueue{};
}

aiAction* aiActionQueue_Push(aiActionQueue& queue)
{
    if (queue.last >= aiActionQueue_Capacity - 1)
        return nullptr;
    // Only the header fields are reset below. The parameter bytes keep what the slot's last user
    // left, so a set-up must write each field its update reads.
    aiAction& action = queue.m_slots[++queue.last];
    action.m_update = aiActionType_None;
    action.m_destruct = aiActionCleanUp_None;
    action.restoreFlagSet = 0;
    action.restoreEntity = -1;
    return &action;
}

void aiActionQueue_Pop(aiActionQueue& queue)
{
    if (queue.last < 0)
        return;
    // Must come before the move, which overwrites slot 0 and with it the handle to release.
    aiAction_Destruct(queue.m_slots[0]);
    // last equals the number of actions behind the front: with last 2, slots 1 and 2 move to 0 and
    // 1. The ranges overlap, hence memmove. The vacated slot keeps a stale copy, which is not
    // cleaned up because it now lies beyond last.
    if (queue.last > 0)
        std::memmove(&queue.m_slots[0], &queue.m_slots[1], sizeof(aiAction) * size_t(queue.last));
    --queue.last;
}

void aiActionQueue_Clear(aiActionQueue& queue)
{
    // The second bound keeps the loop inside the array whatever last holds.
    for (int32_t i = 0; i <= queue.last && i < aiActionQueue_Capacity; ++i)
        aiAction_Destruct(queue.m_slots[i]);
    queue.last = -1;
}

int32_t aiAction_Update(aiAction& action, const aiActionContext& context)
{
    switch (action.m_update)
    {
    case aiActionType_HoldingPattern:
        return aiAction_HoldingPattern_Update(action, context);
    case aiActionType_LevelTurn:
        return aiAction_LevelTurn_Update(action, context);
    case aiActionType_SidewaysDive:
        return aiAction_SidewaysDive_Update(action, context);
    case aiActionType_UpsideDownDive:
        return aiAction_UpsideDownDive_Update(action, context);
    case aiActionType_Climb:
        return aiAction_Climb_Update(action, context);
    case aiActionType_Dive:
        return aiAction_Dive_Update(action, context);
    case aiActionType_TurnToTarget:
        return aiAction_TurnToTarget_Update(action, context);
    case aiActionType_LevelOut:
        return aiAction_LevelOut_Update(action, context);
    case aiActionType_FlyToPosition:
        return aiAction_FlyToPosition_Update(action, context);
    case aiActionType_Roll:
        return aiAction_Roll_Update(action, context);
    case aiActionType_Loop:
        return aiAction_Loop_Update(action, context);
    case aiActionType_Immelman:
        return aiAction_Immelman_Update(action, context);
    case aiActionType_FollowPath:
        return aiAction_FollowPath_Update(action, context);
    case aiActionType_DiveBomb:
        return aiAction_DiveBomb_Update(action, context);
    case aiActionType_AttainTrajectory:
        return aiAction_AttainTrajectory_Update(action, context);
    case aiActionType_DriveToPosition:
        return aiAction_DriveToPosition_Update(action, context);
    case aiActionType_DriveAlongPath:
        return aiAction_DriveAlongPath_Update(action, context);
    default:
        // The infantry actions are not run here yet.
        crLog_Error("Illegal value %d for aiAction::m_update\n", action.m_update);
        return 1;
    }
}

void aiAction_Destruct(aiAction& action)
{
    switch (action.m_destruct)
    {
    case aiActionCleanUp_TargetQuery:
        // The parameter bytes are read as the record that belongs to the clean-up kind, so
        // m_destruct may only be set together with that type's parameters.
        ActionReleaseHandle(action.As<aiAction_TurnToTarget>().query);
        break;
    case aiActionCleanUp_WaypointQuery:
        ActionReleaseHandle(action.As<aiAction_FollowPath>().query);
        break;
    case aiActionCleanUp_SegmentQuery:
        aiAction_DriveAlongPath_Release(action);
        break;
    case aiActionCleanUp_RestorePhysicsFlag:
        if (action.restoreFlagSet == 1)
            aiEntityModifyInvoke::SetFlightFlags(action.restoreEntity, uint16_t(aiAction_RestorePhysicsMask));
        else
            aiEntityModifyInvoke::ClearFlightFlags(action.restoreEntity, uint16_t(aiAction_RestorePhysicsMask));
        break;
    default:
        // Other values up to 19, None among them, pass without a message and do nothing; 20 and
        // values above 21 are logged.
        if (action.m_destruct > aiActionCleanUp_RestorePhysicsFlag || action.m_destruct == 20)
            crLog_Error("Illegal value %d for aiAction::m_destruct\n", action.m_destruct);
        break;
    }
    // Makes a second call on the same action do nothing, so a handle is not released twice.
    action.m_destruct = aiActionCleanUp_None;
}

const char* aiAction_GetTypeName(int32_t type)
{
    if (type <= 0 || type >= aiActionType_Count)
        return k_typeNames[0];
    return k_typeNames[type];
}

const char* aiActionQueue_GetFrontName(const aiActionQueue& queue)
{
    if (queue.last < 0)
        return "Empty Plan (no action)";
    return aiAction_GetTypeName(queue.m_slots[0].m_update);
}
