/*
 * Lets a ship behave as a plain aiEntity: components, damage, activation, cloning and dying are
 * forwarded to the base class. The ship's own queries report no weapon points and no actor or
 * instance, and allocating a model creates nothing.
 */
#include "AI/AI_ShipEntity.h"

aiShipEntity::aiShipEntity()
{
}

aiShipEntity::~aiShipEntity()
{
}

void aiShipEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiShipEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
int32_t aiShipEntity::GetWeaponPointCount(int32_t) const { return 0; }
// The indices are ignored. A loop bounded by GetWeaponPointCount, which is 0, never gets here.
maMatrix4x4 aiShipEntity::GetWeaponPointTransform(int32_t, int32_t) const { return maMatrix4x4_Identity; }
void aiShipEntity::TakeDamage(const evEvent_DamageEffect& damage) { aiEntity::TakeDamage(damage); }
void aiShipEntity::AllocateModelInstance() {}
void aiShipEntity::DeallocateModelInstance() {}
// The model has no offset of its own, so it sits exactly at the entity's world transform.
maMatrix4x4 aiShipEntity::GetModelMatrix() const { return GetWorldMatrix(); }
void aiShipEntity::OnActivate() { aiEntity::OnActivate(); }
void aiShipEntity::OnDeactivate() { aiEntity::OnDeactivate(); }
void aiShipEntity::CloneFromPrototype(aiEntity& prototype) { aiEntity::CloneFromPrototype(prototype); }
void aiShipEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
bool aiShipEntity::IgnoresDamage(const evEvent_DamageEffect& damage) const { return aiEntity::IgnoresDamage(damage); }
// Both getters return null, so callers must test the result before using it.
gfxSwarmShipActor* aiShipEntity::GetShipActor() const { return nullptr; }
gfxSwarmShipInstance* aiShipEntity::GetShipInstance() const { return nullptr; }
