/*
 * Answers the squad's combat queries with fixed results and leaves the group unchanged by fire,
 * casualties, scattering and formation orders. The answers agree with each other: no soldier is
 * able, no ray hits one, and the search along a ray finds none.
 */
#include "AI/AI_LittlePeopleCombat.h"

#include "AI/AI_LittlePeopleGroupEntity.h"

bool aiLittlePerson_IsAble(const aiLittlePerson&)
{
    return false;
}

bool aiLittlePerson_RayHits(const aiLittlePerson&, const aiLittlePeopleRay&)
{
    return false;
}

maVector3D aiLittlePeople_ClosestOnSegment(const aiLittlePeopleRay& segment, const maVector3D&)
{
    // The start is itself a point of the segment, so the result lies on it even when the segment
    // has no length.
    return segment.start;
}

float aiLittlePeople_SegmentDistanceSq(const maVector3D&, const maVector3D&, const maVector3D&, const maVector3D&)
{
    return 0.0f;
}

void aiLittlePeopleGroupEntity::FireAt(utlPositionable*, float)
{
}

void aiLittlePeopleGroupEntity::AimAt()
{
}

void aiLittlePeopleGroupEntity::SetCasualtyRate(float, float)
{
}

void aiLittlePeopleGroupEntity::UpdateBattle(float)
{
}

void aiLittlePeopleGroupEntity::KillRandomPerson()
{
}

void aiLittlePeopleGroupEntity::KillPeopleOnRay(const aiLittlePeopleRay&)
{
}

int32_t aiLittlePeopleGroupEntity::FindPersonOnRay(const aiLittlePeopleRay&) const
{
    // Soldier indices start at 0, so a miss needs a negative value.
    return -1;
}

void aiLittlePeopleGroupEntity::KillPeopleInSphere(const aiLittlePeopleSphere&)
{
}

void aiLittlePeopleGroupEntity::Scatter(const aiLittlePeopleRay&)
{
}

void aiLittlePeopleGroupEntity::MoveIntoFormation(int32_t, int32_t, int32_t, const float*)
{
}
