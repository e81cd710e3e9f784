/*
 * Lets aiEntity do the work of a vehicle's component, deactivation and dying steps, and adds just
 * the reset of the vehicle's own word on cloning. The muzzle flash handler likewise hands its
 * effect callbacks to the standard handler.
 */
#include "AI/AI_VehicleEntity.h"

aiVehicleEntity::aiVehicleEntity()
{
}

aiVehicleEntity::~aiVehicleEntity()
{
}

void aiVehicleEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiVehicleEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
void aiVehicleEntity::AllocateModelInstance() {}
void aiVehicleEntity::DeallocateModelInstance() {}
// The model sits exactly at the entity's world transform, with no offset of its own.
maMatrix4x4 aiVehicleEntity::GetModelMatrix() const { return GetWorldMatrix(); }
void aiVehicleEntity::OnDeactivate() { aiEntity::OnDeactivate(); }
void aiVehicleEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
void aiVehicleEntity::OnPositionChanged(bool) {}
aiVehiclePhysicsHead* aiVehicleEntity::GetVehiclePhysics() const { return nullptr; }

void aiVehicleEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    // Cleared after the base clone, so the result is 0 whatever the base step did.
    m_vehicleWord = 0;
}

void aiVehicle_MuzzleFlashHandler::OnEffectFinished(slEffectInstance* instance)
{
    soStandardSolvaneEffectEventHandler::OnEffectFinished(instance);
}

void aiVehicle_MuzzleFlashHandler::OnEffectEvent(slEffectInstance* instance, int32_t type, const char* text)
{
    soStandardSolvaneEffectEventHandler::OnEffectEvent(instance, type, text);
}
