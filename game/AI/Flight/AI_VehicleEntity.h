#pragma once
// A ground vehicle of a mission (complex or simple); while it burns out its kind is DyingVehicle.

#include <cstdint>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_SoundEffectHandler.h"


struct aiVehiclePhysics;

// Firing states of a simple vehicle's turrets.
enum aiVehicleTurretFiring : int32_t
{
    aiVehicleTurretFiring_Idle = 0,
    aiVehicleTurretFiring_StartRequested = 1,
    aiVehicleTurretFiring_Firing = 2,
    aiVehicleTurretFiring_StopRequested = 3,
};
constexpr int32_t aiVehicle_TurretCount = 5;

class aiVehicleEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiVehicleEntity();
    ~aiVehicleEntity() override;

    // Network ownership bit and registration.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Car; }
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    maMatrix4x4 GetModelMatrix() const override;
    // Muzzle effects stopped.
    void OnDeactivate() override;
    // Also clears the vehicle's own word.
    void CloneFromPrototype(aiEntity& prototype) override;
    // Muzzle effects stopped, the DyingVehicle kind, physics state 3.
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    // Asks the physics to snap to the ground.
    void OnPositionChanged(bool snap) override;

    // The Physics record (vehicle layout), null without one.
    aiVehiclePhysics* GetVehiclePhysics() const;

    // Turret 0-4, or -1 for all five, takes the firing state; false (nothing changed) for
    // another index.
    bool SetTurretFiring(int32_t turret, aiVehicleTurretFiring state);
    // The turret's state is Firing; with -1, any turret's is. False for another index.
    bool IsTurretFiring(int32_t turret) const;
    // Idle for an index outside 0-4.
    aiVehicleTurretFiring GetTurretFiring(int32_t turret) const;

    // 0 at construction and again on cloning.
    uint32_t m_vehicleWord = 0;
    // Seconds between the vehicle's death and its explosion (the vehicle effects write it).
    float m_explosionDelay = 0.0f;
    aiVehicleTurretFiring m_turretFiring[aiVehicle_TurretCount] = {};
};

// A vehicle's muzzle flash: sound events go on to the sound handler, and the effect restarts at
// its "LoopPoint" event, so the flash loops until it is stopped.
class aiVehicle_MuzzleFlashHandler : public aiSoundEffectHandler
{
public:
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;
};
