#pragma once
// An aeroplane of a mission: the simple and complex computer aircraft, and through the player's
// class the player's aircraft; while it goes down its kind is DyingAircraft.

#include <cstdint>
#include <vector>

#include "AI/AI_Entity.h"

class wsWeaponGroup;
class wsWeaponGroupProperties;

// Bit of aiFlightPhysics::m_flightFlags: landed or taxiing.
constexpr uint16_t aiFlightFlag_OnGround = 0x0001;

enum aiAircraftEntitySmokeTrailType : int32_t
{
    SmokeTrailType_Red = 0,
    SmokeTrailType_White = 1,
    SmokeTrailType_Black = 2,
};

class aiAircraftEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiAircraftEntity();
    ~aiAircraftEntity() override;

    // The unit type of its plane type, stored when its components were created.
    aiUnitType GetUnitType() const override;
    // The physics record's on-ground flight flag for the living aircraft kinds; false once dying.
    bool IsOnGround() const override;

    // Operations only aircraft have. Smoke trails need the aircraft's plane effects handler;
    // without one they do nothing.
    virtual void StartSmokeTrail(int32_t kind);
    virtual void StopSmokeTrail();

    // The primary weapon group: resolved object and its handle in the weapon system (-1 none).
    wsWeaponGroup* m_primaryWeaponGroup = nullptr;
    int32_t m_primaryWeaponGroupHandle = -1;
    // One element each per weapon group: resolved object, handle, and the list kind that selects
    // the weapon system list the handle is resolved in (1, 2, 9 machine guns, 3 launchers, 4 flares).
    std::vector<wsWeaponGroup*> m_weaponGroups;
    std::vector<int32_t> m_weaponGroupHandles;
    std::vector<int32_t> m_weaponGroupKinds;
    // Index into the group vectors.
    int32_t m_selectedWeaponGroup = 0;
    // -1 none.
    int32_t m_cameraWeaponGroup = -1;
    // aiUnitType, copied from the plane type's flight properties when components are created.
    aiUnitType m_unitType = aiUnitType_Unknown;
    // Owned; null without a flare weapon.
    wsWeaponGroupProperties* m_flareWeaponProperties = nullptr;
    uint8_t m_groundSnapPending = 0;
    // Player aircraft only: watching for the take-off speed.
    uint8_t m_takeOffWatch = 0;
    // Database attributes.
    bool SpawnAsCorpse = false;
    bool HasFlareWeapon = false;
    bool IsTaxiing = false;
};
