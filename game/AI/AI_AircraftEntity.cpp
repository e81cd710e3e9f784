/*
 * Forwards an aircraft's life-cycle calls, such as component creation, activation, cloning,
 * damage, dying and respawn, to aiEntity. Many other queries answer with a fixed neutral value
 * (null, zero, false or identity), and many commands have no effect, so callers must accept a null
 * weapon group or plane instance. State is read in a few places: the unit type, the primary weapon
 * group, the number of group handles, the world matrix and the on-ground flag.
 * aiFlightPhysics_SetDying is separate from the class and writes into a record its caller owns.
 */
#include "AI/AI_AircraftEntity.h"

#include "AI/AI_ComponentAccess.h"
#include "AI/AI_PhysicsRecord.h"

aiAircraftEntity::aiAircraftEntity() {}
aiAircraftEntity::~aiAircraftEntity() {}

void aiAircraftEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiAircraftEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
float aiAircraftEntity::GetModelScale() const { return 1.0f; }
aiUnitType aiAircraftEntity::GetUnitType() const { return m_unitType; }
int32_t aiAircraftEntity::GetConedTargetCount() const { return 0; }
void aiAircraftEntity::BindWeaponGroups() {}
wsWeaponGroup* aiAircraftEntity::GetPrimaryWeaponGroup() const { return m_primaryWeaponGroup; }
wsWeaponGroup* aiAircraftEntity::GetSelectedWeaponGroup() const { return nullptr; }
wsWeaponGroup* aiAircraftEntity::GetWeaponGroup(int32_t) const { return nullptr; }
wsWeaponGroup* aiAircraftEntity::FindWeaponGroupOfKind(int32_t) const { return nullptr; }
// Counts the handles, while GetWeaponGroup returns null for every index; a loop over this count
// has to test each pointer.
int32_t aiAircraftEntity::GetWeaponGroupCount() const { return int32_t(m_weaponGroupHandles.size()); }
int32_t aiAircraftEntity::GetWeaponPointCount(int32_t) const { return 0; }
// Identity is no real mount position; IsWeaponPointUsable returns false for the same arguments.
maMatrix4x4 aiAircraftEntity::GetWeaponPointTransform(int32_t, int32_t) const { return maMatrix4x4_Identity; }
bool aiAircraftEntity::IsWeaponPointUsable(int32_t, int32_t) const { return false; }
void aiAircraftEntity::TakeDamage(const evEvent_DamageEffect& damage) { aiEntity::TakeDamage(damage); }
void aiAircraftEntity::AllocateModelInstance() {}
void aiAircraftEntity::DeallocateModelInstance() {}
// The world matrix serves unchanged, in keeping with a model scale of 1.
maMatrix4x4 aiAircraftEntity::GetModelMatrix() const { return GetWorldMatrix(); }
void aiAircraftEntity::OnActivate() { aiEntity::OnActivate(); }
void aiAircraftEntity::OnDeactivate() { aiEntity::OnDeactivate(); }
void aiAircraftEntity::CloneFromPrototype(aiEntity& prototype) { aiEntity::CloneFromPrototype(prototype); }
void aiAircraftEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
void aiAircraftEntity::OnRespawn(const evEvent_EntityRespawn& respawn) { aiEntity::OnRespawn(respawn); }
int32_t aiAircraftEntity::PickDeathType(const evEvent_DamageEffect&) { return 0; }
// Neither reads nor writes, so the serialiser's position does not move.
void aiAircraftEntity::SerialiseState(utlSerializer&) {}
void aiAircraftEntity::OnCheckpointRestored() {}
void aiAircraftEntity::OnPositionChanged(bool) {}
void aiAircraftEntity::FinaliseRespawn(const evEvent_EntityRespawn& respawn) { aiEntity::FinaliseRespawn(respawn); }
void aiAircraftEntity::StartSmokeTrail(int32_t) {}
void aiAircraftEntity::StopSmokeTrail() {}
void aiAircraftEntity::SetEnginesEnabled(bool) {}
void aiAircraftEntity::SetCrewEnabled(bool) {}
void aiAircraftEntity::SnapToGround() {}
void aiAircraftEntity::UpdateTaxiing() {}
void aiAircraftEntity::ApplyLethalHit(const evEvent_DamageEffect&) {}
void aiAircraftEntity::ApplyWaterImpact(const evEvent_DamageEffect&) {}
void aiAircraftEntity::ApplyPlayerCustomisation(gfxSwarmPlaneInstance&, int32_t) {}
bool aiAircraftEntity::AvoidGround() { return false; }
void aiAircraftEntity::CameraFollowCrash() {}
gfxPlaneType* aiAircraftEntity::GetPlaneType() const { return nullptr; }
gfxSwarmPlaneInstance* aiAircraftEntity::GetPlaneInstance() const { return nullptr; }
bool aiAircraftEntity::HasModelInstance() const { return false; }
bool aiAircraftEntity::IsLocalPlayer() const { return false; }
void aiAircraftEntity::SetDyingParameters(int32_t, int32_t, float, float) {}
// Stays -1 whatever SetDyingParameters was given, and differs from the 0 that PickDeathType
// returns.
int32_t aiAircraftEntity::GetDyingDeathType() const { return -1; }
// A constant, so 0 here does not mean the aircraft has landed; IsOnGround answers that from the
// flight flags.
float aiAircraftEntity::GetHeightAboveTerrain() const { return 0.0f; }
wsWeaponGroup* aiAircraftEntity::GetCameraWeaponGroup() const { return nullptr; }

bool aiAircraftEntity::IsOnGround() const
{
    // The type test must come before the cast below: static_cast does not check that the physics
    // data really is an aiFlightPhysics record.
    switch (type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
        break;
    default:
        return false;
    }
    const auto* physics = static_cast<const aiFlightPhysics*>(aiEntity_GetPhysicsData(*this));
    // An aircraft without physics data counts as not on the ground.
    return physics != nullptr && (physics->m_flightFlags & aiFlightFlag_OnGround) != 0;
}

void aiAircraft_SetTakeOffOrder(int32_t, bool) {}
void aiAircraft_SetCurrentActionKind(int32_t, int32_t) {}
void aiAircraft_ClearOrders() {}

// Replaces all four values together, so a new death type never keeps the timer or factor of an
// earlier one. Nothing is range-checked here.
void aiFlightPhysics_SetDying(aiDyingRecord& record, int32_t deathType, int32_t state, float timer, float factor)
{
    record.m_deathType = deathType;
    record.m_state = state;
    record.m_timer = timer;
    record.m_factor = factor;
}
