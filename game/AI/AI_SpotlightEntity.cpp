/*
 * Forwards a searchlight's component, activation and dying steps to aiEntity and adds no step of
 * its own.
 */
#include "AI/AI_SpotlightEntity.h"

aiSpotlightEntity::aiSpotlightEntity()
{
}

aiSpotlightEntity::~aiSpotlightEntity()
{
}

void aiSpotlightEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiSpotlightEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
void aiSpotlightEntity::AllocateModelInstance() {}
void aiSpotlightEntity::DeallocateModelInstance() {}
void aiSpotlightEntity::OnActivate() { aiEntity::OnActivate(); }
void aiSpotlightEntity::OnDeactivate() { aiEntity::OnDeactivate(); }
void aiSpotlightEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
// Null for each light, so callers must test it before reading the state or the coned target.
aiSpotlightState* aiSpotlightEntity::GetSpotlightState() const { return nullptr; }
void aiSpotlightEntity::ReleaseConedTarget() {}

// The base class is not called, so its handling of a death does not run for a searchlight.
void aiSpotlightEntity::OnDead(const aiEntityId&)
{
}
