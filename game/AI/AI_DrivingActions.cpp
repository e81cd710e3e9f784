/*
 * Marks an action as a driving action by storing its type in m_update; the other arguments are not
 * kept, and the updates return 1.
 */
#include "AI/AI_DrivingActions.h"

void aiAction_DriveToPosition_Init(aiAction& action, const maVector3D&, float)
{
    action.m_update = aiActionType_DriveToPosition;
}

// Ships get the same type as vehicles, so m_update does not tell them apart.
void aiAction_DriveToPosition_InitShip(aiAction& action, const maVector3D&, float)
{
    action.m_update = aiActionType_DriveToPosition;
}

void aiAction_DriveToPosition_SetSlowDown(aiAction&, bool) {}

int32_t aiAction_DriveToPosition_Update(aiAction&, const aiActionContext&)
{
    return 1;
}

void aiAction_DriveAlongPath_Init(aiAction& action, int32_t, float)
{
    action.m_update = aiActionType_DriveAlongPath;
}

int32_t aiAction_DriveAlongPath_Update(aiAction&, const aiActionContext&)
{
    return 1;
}

void aiAction_DriveAlongPath_Release(aiAction&) {}

aiCurveStep aiCurve_Step(const float*, float t, float, float)
{
    // Hands t back unchanged.
    return {maVector3D(0.0f, 0.0f, 0.0f), maQuaternion(1.0f, 0.0f, 0.0f, 0.0f), t};
}
