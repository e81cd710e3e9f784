/*
 * Ties the infantry group into the entity life cycle by passing component creation, destruction,
 * activation and deactivation on to aiEntity. The accessors for physics, logic, people and render
 * instances return null, and the head count of a placement is 0, so a loop over that count never
 * touches the null array.
 */
#include "AI/AI_LittlePeopleGroupEntity.h"

aiLittlePeopleGroupEntity::aiLittlePeopleGroupEntity()
{
}

aiLittlePeopleGroupEntity::~aiLittlePeopleGroupEntity()
{
}

void aiLittlePeopleGroupEntity::CreateComponents(aiEntityComponents& table)
{
    // The base call is the whole of the work here; without it this override would hide the base
    // class's component set-up.
    aiEntity::CreateComponents(table);
}

void aiLittlePeopleGroupEntity::DestroyComponents()
{
    aiEntity::DestroyComponents();
}

void aiLittlePeopleGroupEntity::OnActivate()
{
    aiEntity::OnActivate();
}

void aiLittlePeopleGroupEntity::OnDeactivate()
{
    aiEntity::OnDeactivate();
}

void aiLittlePeopleGroupEntity::AcquireRenderInstances() {}
void aiLittlePeopleGroupEntity::ReleaseRenderInstances() {}
void aiLittlePeopleGroupEntity::RefreshParachuteAnimations() {}
// The index is not looked at, so callers must test the result for null whichever person they ask
// for.
gfxSwarmInfantryInstance* aiLittlePeopleGroupEntity::GetPersonInstance(uint32_t) const { return nullptr; }
void aiLittlePeopleGroupEntity::SetPersonAnimation(uint32_t, int32_t) {}
void aiLittlePeopleGroupEntity::SetAnimationAll(int32_t) {}
void aiLittlePeopleGroupEntity::PublishPersonMatrices() {}
aiLittlePeopleGroupPhysics* aiLittlePeopleGroupEntity::GetGroupPhysics() const { return nullptr; }
aiLogicLittlePeopleGroup* aiLittlePeopleGroupEntity::GetGroupLogic() const { return nullptr; }
aiLittlePerson* aiLittlePeopleGroupEntity::GetPeople() const { return nullptr; }
void aiLittlePeopleGroupEntity::MarkPersonDead(uint32_t) {}

uint32_t aiLittlePeopleGroup_CountPeople(const aiEntityPlacement*)
{
    return 0;
}
