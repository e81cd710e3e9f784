/*
 * Gives the base entity its default behaviour, which derived classes replace or call. The action
 * hooks do nothing, and the queries give neutral answers: not active, not on the ground, no
 * respawn point, a health scale of one.
 */
#include "AI/AI_Entity.h"

#include "Database/DB_Registration.h"

// Without this call the database type creates plain aiEntityRecord objects, so it must run before
// entities are made.
void aiEntity_InstallDatabaseClass()
{
    aiEntity_SetDatabaseCreate(&dbClass_Create<aiEntity>);
}

aiEntity::~aiEntity() {}

void aiEntity::OnPlacementPositionChanged() {}
void aiEntity::OnPlacementOrientationChanged() {}
crString aiEntity::GetDisplayName() const { return entityName; }
void aiEntity::DistributeHealthToHitLocations() {}
void aiEntity::CreateComponents(aiEntityComponents&) {}
void aiEntity::DestroyComponents() {}
maVector3D aiEntity::GetForwardVector() const { return maVector3D(0.0f, 0.0f, 1.0f); }
void aiEntity::SetPosition(const maVector3D&, bool) {}
void aiEntity::UpdateWeaponFiring(const aiControls*) {}
void aiEntity::TakeDamage(const evEvent_DamageEffect&) {}
bool aiEntity::IsOnGround() const { return false; }
void aiEntity::OnActivate() {}
void aiEntity::OnDeactivate() {}
void aiEntity::CloneFromPrototype(aiEntity&) {}
void aiEntity::SyncFromCollisionModel(aiPhysics&) {}
void aiEntity::OnBeginDying(const evEvent_EntityDying&) {}
void aiEntity::OnRespawn(const aiRespawnRecord&) {}
// The event is not looked at: damage is ignored exactly when the entity is dead or dying.
bool aiEntity::IgnoresDamage(const evEvent_DamageEffect&) const { return IsDeadOrDying(); }
void aiEntity::OnDead(const aiEntityId&) {}
void aiEntity::FinaliseRespawn(const aiRespawnRecord&) {}
int32_t aiEntity::FindRespawnPoint() { return -1; }
maMatrix4x4 aiEntity::GetWorldMatrix() const { return maMatrix4x4_Identity; }

bool aiEntity::IsActive() const { return false; }
float aiEntity::GetHealthScale() const { return 1.0f; }
