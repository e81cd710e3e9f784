/*
 * Tags an action as attain-trajectory and gives constant answers for steering it: no bank, pitch
 * or yaw, a closing factor and throttle of 1, and never in range.
 */
#include "AI/AI_TrajectoryActions.h"

void aiAction_AttainTrajectory_Init(aiAction& action, const aiKnowledgeTarget&, const maVector3D&, float, int32_t,
                                    float, float, float)
{
    // Only the kind is written; the target and the numbers are not stored, so a reused action
    // keeps its other old contents.
    action.m_update = aiActionType_AttainTrajectory;
}

void aiAction_AttainTrajectory_InitWithOvershoot(aiAction& action, const aiKnowledgeTarget&, const aiLogicProperties*,
                                                 float, float, float)
{
    action.m_update = aiActionType_AttainTrajectory;
}

int32_t aiAction_AttainTrajectory_Update(aiAction&, const aiActionContext&)
{
    return 1;
}

float aiTrajectory_ClosingFactor(float)
{
    // 1 is neutral for a factor: multiplying by it changes nothing.
    return 1.0f;
}

bool aiTrajectory_InRange(const aiTargetGeometry&, float)
{
    return false;
}

float aiTrajectory_BankCommand(const aiTargetGeometry&, const aiTrajectoryInputs&)
{
    return 0.0f;
}

float aiTrajectory_PitchCommand(const aiTargetGeometry&, const aiTrajectoryInputs&)
{
    return 0.0f;
}

float aiTrajectory_YawCommand(const aiTargetGeometry&, const aiTrajectoryInputs&)
{
    return 0.0f;
}

float aiTrajectory_CloseAndBrakeThrottle(const aiTargetGeometry&, const aiTrajectoryInputs&, float, float)
{
    return 1.0f;
}
