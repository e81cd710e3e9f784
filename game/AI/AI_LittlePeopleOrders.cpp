/*
 * Turns a curve tangent into a heading; the other order, action and curve functions leave their
 * arguments alone. Both action updates return 1 on the first call, whatever the physics or time
 * step.
 */
#include "AI/AI_LittlePeopleOrders.h"

#include <cmath>

#include "AI/AI_Action.h"
#include "AI/AI_LittlePeopleGroupEntity.h"

void aiLittlePeopleGroup_LogicStep(aiLogicLittlePeopleGroup*, aiKnowledgeComplex*, aiLittlePeopleGroupPhysics*)
{
}

void aiLittlePeopleGroup_PhysicsStep(aiLittlePeopleGroupPhysics*, aiLogicLittlePeopleGroup*)
{
}

void aiLittlePeopleGroup_MoveOnCurve(aiLittlePeopleGroupPhysics&, aiLogicLittlePeopleGroup&, float)
{
}

void aiAction_LittlePeopleMoveToPosition_Init(aiAction*, const maVector3D&, aiLittlePeopleGroupPhysics*)
{
}

void aiAction_LittlePeopleMoveAlongPath_Init(aiAction*, int32_t, aiLittlePeopleGroupPhysics*)
{
}

int32_t aiAction_LittlePeopleMoveToPosition_Update(aiAction&, const aiPhysics&)
{
    return 1;
}

int32_t aiAction_LittlePeopleMoveAlongPath_Update(aiAction&, aiPhysics&, float)
{
    return 1;
}

void aiLittlePeopleCurve_Advance(const maVector3D (*)[4], int32_t, aiLittlePeopleCurveFollower&, float)
{
}

void aiLittlePeopleCurve_MoveByDistance(const maVector3D (*)[4], int32_t, aiLittlePeopleCurveFollower&, float)
{
}

float aiLittlePeopleCurve_Heading(const maVector3D& tangent)
{
    // With x first, heading 0 lies along +z and a tangent of (1, 0, 0) gives a quarter turn, about
    // 1.571. Height is ignored and length does not matter, so the tangent need not be normalised.
    return std::atan2(tangent.x, tangent.z);
}

void aiLittlePeopleOrders_RegisterCallbacks()
{
}

uint32_t aiLittlePeopleGroupEntity::CountMovingPeople() const
{
    return 0;
}
