/*
 * Supplies the movement helpers of soldiers and groups with neutral results: zero probe points and
 * avoidance, and matrices that do not depend on the arguments. The vacant-position search treats
 * all ground as free, so it returns the point it was asked about. Soldiers, groups and their
 * physics are left unmodified.
 */
#include "AI/AI_LittlePeopleMovement.h"

#include "AI/AI_LittlePeopleGroupEntity.h"

void aiLittlePerson_Update(aiLittlePerson*, const aiLittlePeopleGroupPhysics*)
{
}

maVector3D aiLittlePerson_ProbePoint(const aiLittlePerson&)
{
    return maVector3D(0.0f, 0.0f, 0.0f);
}

void aiLittlePerson_UpdateLocalMatrix(aiLittlePerson&, const aiLittlePeopleGroupPhysics&)
{
}

void aiLittlePerson_RunToTarget(aiLittlePerson&, const aiLittlePeopleGroupPhysics&, float)
{
}

aiLittlePeopleAvoidance aiLittlePerson_AvoidanceHeading(const aiLittlePerson&)
{
    return {0.0f, 0.0f};
}

maMatrix4x4 aiLittlePeopleGroup_FrameMatrix(const aiLittlePeopleGroupPhysics&)
{
    return maMatrix4x4{};
}

maMatrix4x4 aiLittlePeople_HeadingMatrix(float, const maVector3D&)
{
    return maMatrix4x4{};
}

maMatrix4x4 aiLittlePeople_LookMatrix(const maVector3D&, const maVector3D&)
{
    return maMatrix4x4{};
}

// Only the point is kept; the cityscape pointer is neither stored nor read, so null is accepted
// here.
aiFindVacantPosition::aiFindVacantPosition(const slCityScape*, const maVector3D& point, float, float) : m_point(point)
{
}

// Works from its own point argument, not from m_point, and out must be valid.
void aiFindVacantPosition::FindNear(maVector3D* out, const maVector3D& point, float) const
{
    *out = point;
}

bool aiFindVacantPosition::AddBox(const maMatrix4x4&, const maVector3D&)
{
    return false;
}

bool aiFindVacantPosition::IsFree(const maVector3D&) const
{
    // Fits with AddBox, which takes in no box: nothing is there to block a position.
    return true;
}

bool aiLittlePeople_PlacementBox(const slCityScapePlacement&, float, aiVacantBox*)
{
    return false;
}

void aiLittlePeopleGroupEntity::CollectObstacles()
{
}

void aiLittlePeopleGroupEntity::FollowGround()
{
}

void aiLittlePeopleGroupEntity::FindVacantPositionNear(maVector3D&)
{
}
