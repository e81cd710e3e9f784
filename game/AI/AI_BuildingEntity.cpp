/*
 * Passes a building's component, damage and begin-dying calls on to aiEntity and adds nothing to
 * them. The managed-placement, damage-source and health-sync calls answer false.
 */
#include "AI/AI_BuildingEntity.h"

#include "AI/Events/EV_DamageEvents.h"

aiBuildingEntity::aiBuildingEntity()
{
}

aiBuildingEntity::~aiBuildingEntity()
{
}

void aiBuildingEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiBuildingEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
void aiBuildingEntity::TakeDamage(const evEvent_DamageEffect& damage) { aiEntity::TakeDamage(damage); }
void aiBuildingEntity::AllocateModelInstance() {}
void aiBuildingEntity::DeallocateModelInstance() {}
void aiBuildingEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
void aiBuildingEntity::SerialiseState(utlSerializer&) {}
bool aiBuildingEntity::IsManagedPlacement(const aiBuildingManagedPlacement&) const { return false; }
bool aiBuildingEntity::AddDamageSource(const evEvent_DamageEffect&) { return false; }
bool aiBuildingEntity::SyncHealth(bool) { return false; }

// The id is ignored and aiEntity::OnDead is not called, so work added to the base method would not
// reach buildings.
void aiBuildingEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}
