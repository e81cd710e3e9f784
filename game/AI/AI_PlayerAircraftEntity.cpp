/*
 * Passes the aircraft's component, position, health, damage, dying, respawn and serialisation
 * steps straight to aiAircraftEntity. The steps particular to a player change no state, and the
 * queries among them return fixed values. Fields such as the manoeuvre, recharge and forced follow
 * state therefore keep whatever they were last given from elsewhere.
 */
#include "AI/AI_PlayerAircraftEntity.h"

#include "AI/AI_PlayerSupport.h"

aiPlayerAircraftEntity::aiPlayerAircraftEntity()
{
}

aiPlayerAircraftEntity::~aiPlayerAircraftEntity()
{
}

// The base class is named in this call and in the forwarding ones below because an unqualified
// call would dispatch back to the same override and recurse without end.
float aiPlayerAircraftEntity::GetDamageScale() const { return aiAircraftEntity::GetDamageScale(); }
void aiPlayerAircraftEntity::CreateComponents(aiEntityComponents& table) { aiAircraftEntity::CreateComponents(table); }
void aiPlayerAircraftEntity::DestroyComponents() { aiAircraftEntity::DestroyComponents(); }
void aiPlayerAircraftEntity::SetPosition(const maVector3D& position, bool settle) { aiAircraftEntity::SetPosition(position, settle); }
float aiPlayerAircraftEntity::GetInitialHealth() const { return aiAircraftEntity::GetInitialHealth(); }
float aiPlayerAircraftEntity::GetMaxHealth() const { return aiAircraftEntity::GetMaxHealth(); }
void aiPlayerAircraftEntity::TakeDamage(const evEvent_DamageEffect& damage) { aiAircraftEntity::TakeDamage(damage); }
// The answer does not depend on m_invulnerabilityTimer, so setting that timer has no effect here.
bool aiPlayerAircraftEntity::IsInvulnerable() const { return false; }
// As a multiplier, 1 leaves a damage amount as it was.
float aiPlayerAircraftEntity::GetLethalDamageScale() const { return 1.0f; }
void aiPlayerAircraftEntity::AllocateModelInstance() { aiAircraftEntity::AllocateModelInstance(); }
void aiPlayerAircraftEntity::SyncFromCollisionModel(aiPhysics& physics) { aiAircraftEntity::SyncFromCollisionModel(physics); }
void aiPlayerAircraftEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiAircraftEntity::OnBeginDying(dying); }
void aiPlayerAircraftEntity::OnRespawn(const evEvent_EntityRespawn& respawn) { aiAircraftEntity::OnRespawn(respawn); }
void aiPlayerAircraftEntity::SerialiseState(utlSerializer& serializer) { aiAircraftEntity::SerialiseState(serializer); }
void aiPlayerAircraftEntity::FinaliseRespawn(const evEvent_EntityRespawn& respawn) { aiAircraftEntity::FinaliseRespawn(respawn); }
void aiPlayerAircraftEntity::SetMaxSpeed(float) {}
void aiPlayerAircraftEntity::RestoreDefaultCamera(float, int32_t) {}
void aiPlayerAircraftEntity::UpdatePlayer(float) {}
void aiPlayerAircraftEntity::UpdateForcedFollow(float) {}
void aiPlayerAircraftEntity::UpdateAfterLogic(float) {}
void aiPlayerAircraftEntity::SetForcedFollow(int32_t, float, float) {}
float aiPlayerAircraftEntity::GetForcedFollowFactor(float, float, float) { return 0.0f; }
// No manoeuvre may start, and StartManoeuvre leaves m_manoeuvre alone, so it stays at
// aiPlayerManoeuvre_None unless set from outside.
bool aiPlayerAircraftEntity::CanStartManoeuvre() const { return false; }
void aiPlayerAircraftEntity::StartManoeuvre(int32_t) {}
void aiPlayerAircraftEntity::UpdateManoeuvre() {}
void aiPlayerAircraftEntity::EndManoeuvre() {}
// Returns a value-initialised direction without drawing from the random generator or marking
// m_threatDirections, so the release below has no count to undo.
aiPlayerThreatDirection aiPlayerAircraftEntity::PickThreatDirection(utlRandom*) { return {}; }
void aiPlayerAircraftEntity::ReleaseThreatDirection(int32_t, int32_t) {}
// Neither output is written, so a caller must initialise both before reading them.
void aiPlayerAircraftEntity::GetThreatWeights(float*, float*) const {}
// The companion pointers stay with the aircraft that held them; ownership does not move.
void aiPlayerAircraftEntity::TransferCompanions(aiPlayerAircraftEntity&) {}
void aiPlayerAircraftEntity::ResetFlightModel() {}
void aiPlayerAircraftEntity::UpdateHealthRecharge(float) {}
void aiPlayerAircraftEntity::UpdateWarSpeedHeat(float) {}
void aiPlayerAircraftEntity::UpdateCameraZoom(float) {}
void aiPlayerAircraftEntity::UpdateIntensity(float) {}
void aiPlayerAircraftEntity::UpdateNetworkDeathCamera(float) {}
// False whatever m_respawnStamp holds.
bool aiPlayerAircraftEntity::IsSpawnProtected() const { return false; }
void aiPlayerAircraftEntity::RestoreBrokenHitLocations() {}
// False for each instance, including one whose companion pointers are set.
bool aiPlayerAircraftEntity::IsLocalPlayer() const { return false; }
