#pragma once
// The properties records of the ground kinds drawn by the vehicle actor: vehicles (and flak
// guns) under "global/swarms/Vehicles", trains under ".../Trains", searchlights under
// ".../Spotlights". They share one base (turrets, weapons, LOD switches, sounds, death effect)
// and each adds the physics record of its kind. "allVehicles" holds the vehicles' shadow values.
//
// The base keeps the interim fields of gfxSwarmActorProperties (weapon points, death effect, tank
// flag, sounds) that the flak guns, the vehicle monitors and the vehicle sounds read.

#include <cstdint>
#include <vector>

#include "AI/Flight/AI_PhysicsProperties.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "String/CR_String.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

class dbObjectType;

class gfxSwarmActorVehiclePropertiesBase : public gfxSwarmActorProperties
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorVehiclePropertiesBase() override {}

    // The screen fractions of the LOD switches the actor takes: the list, or 0.09 and 0.035
    // when it is empty.
    std::vector<float> GetLODThresholds() const;

    int32_t NumCorpseLODs = 1;
    bool CustomTextureOnCorpse = false;
    aiTurretLoadout Turrets;
    wsWeaponGroupProperties WeaponsPrimary;
    wsWeaponGroupProperties WeaponsSecondary;
    dbVector<float> LodThresholds;
    // AudioProperties, IsTank and DeathEffect are the base record's.
    crString Name;
    bool ShadowEnabled = false;
};

class gfxSwarmActorVehicleProperties : public gfxSwarmActorVehiclePropertiesBase
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorVehicleProperties() override {}

    aiVehiclePhysicsProperties Physics;
};

class gfxSwarmActorTrainProperties : public gfxSwarmActorVehiclePropertiesBase
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorTrainProperties() override {}

    aiTrainPhysicsProperties Physics;
};

class gfxSwarmActorSpotlightProperties : public gfxSwarmActorVehiclePropertiesBase
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorSpotlightProperties() override {}

    aiSpotlightPhysicsProperties Physics;
};

// The vehicles' ground shadow values ("/global/swarms/vehicles/allVehicles"): the size and
// darkness of the blob the frame lays under a vehicle whose type has ShadowEnabled.
class gfxSwarmActorVehicleAllProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorVehicleAllProperties() override {}

    float ShadowAlpha = 0.8f;
    float ShadowWidthFactor = 1.1f;
    float ShadowLengthFactor = 1.5f;
};

// The record as the base of the vehicle kinds, or null for another type (or none).
const gfxSwarmActorVehiclePropertiesBase* gfxSwarmActorVehicleProperties_AsBase(const dbNamedObject* record);
// The physics record a properties record carries for its kind, or null: a vehicle, train or
// searchlight record gives its Physics; a bare physics record of the type is itself.
aiVehiclePhysicsProperties* gfxSwarmActorVehicleProperties_VehiclePhysics(dbNamedObject* record);
aiTrainPhysicsProperties* gfxSwarmActorVehicleProperties_TrainPhysics(dbNamedObject* record);
aiSpotlightPhysicsProperties* gfxSwarmActorVehicleProperties_SpotlightPhysics(dbNamedObject* record);
// A ship record gives its own Physics.
aiShipPhysicsProperties* gfxSwarmActorVehicleProperties_ShipPhysics(dbNamedObject* record);

// "allVehicles": looked up in "/global/swarms/vehicles" while none is held, then kept (a missing
// one is looked for again next time). Forget clears the held record (level end, tests).
const gfxSwarmActorVehicleAllProperties* gfxSwarmActorVehicleAllProperties_Get();
void gfxSwarmActorVehicleAllProperties_Forget();
