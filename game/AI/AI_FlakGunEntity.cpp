/*
 * Passes component set-up, tear-down and prototype cloning straight to aiEntity, and answers
 * weapon-point queries with the identity matrix whatever the indices. Death goes through
 * DeallocateModelInstance, which OnDead calls without looking at the id it is given.
 */
#include "AI/AI_FlakGunEntity.h"

aiFlakGunEntity::aiFlakGunEntity()
{
}

aiFlakGunEntity::~aiFlakGunEntity()
{
}

void aiFlakGunEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiFlakGunEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
void aiFlakGunEntity::BindWeaponGroups() {}
maMatrix4x4 aiFlakGunEntity::GetWeaponPointTransform(int32_t, int32_t) const { return maMatrix4x4_Identity; }
void aiFlakGunEntity::AllocateModelInstance() {}
void aiFlakGunEntity::DeallocateModelInstance() {}
void aiFlakGunEntity::CloneFromPrototype(aiEntity& prototype) { aiEntity::CloneFromPrototype(prototype); }
void aiFlakGunEntity::AimAt(float, const maVector3D&) {}

void aiFlakGunEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}
