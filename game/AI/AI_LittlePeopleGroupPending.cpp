// Stand-ins for the group operations of the orders, movement and combat modules: each goes
// when its module defines it.
#include "AI/AI_LittlePeopleGroupEntity.h"

// Zero means no soldier is on the move, so a caller that skips idle groups will skip this one.
int32_t aiLittlePeopleGroupEntity::CountMovingPeople() const { return 0; }
void aiLittlePeopleGroupEntity::CollectObstacles() {}
void aiLittlePeopleGroupEntity::FollowGround() {}
// The point is passed in and out by reference. Leaving it alone means the caller goes on with the
// position it supplied.
void aiLittlePeopleGroupEntity::FindVacantPositionNear(maVector3D&) {}
void aiLittlePeopleGroupEntity::FireAt(utlPositionable*, float) {}
void aiLittlePeopleGroupEntity::AimAt() {}
void aiLittlePeopleGroupEntity::SetCasualtyRate(float, float) {}
void aiLittlePeopleGroupEntity::UpdateBattle(float) {}
void aiLittlePeopleGroupEntity::KillRandomPerson() {}
void aiLittlePeopleGroupEntity::KillPeopleOnRay(const aiLittlePeopleRay&) {}
// The result is an index, and 0 would name the first soldier; test for a negative value before
// using it.
int32_t aiLittlePeopleGroupEntity::FindPersonOnRay(const aiLittlePeopleRay&) const { return -1; }
void aiLittlePeopleGroupEntity::KillPeopleInSphere(const aiLittlePeopleSphere&) {}
void aiLittlePeopleGroupEntity::Scatter(const aiLittlePeopleRay&) {}
void aiLittlePeopleGroupEntity::MoveIntoFormation(int32_t, int32_t, int32_t, const float*) {}
