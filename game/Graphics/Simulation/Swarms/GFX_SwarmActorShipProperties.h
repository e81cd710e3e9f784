#pragma once
// A ship type's properties object under "global/swarms/Ships", named after the ship type: levels
// of detail, turret load-out, physics, searchlights, animation switches, the dying effect and the
// hit locations with their health and the nodes their damage shows and hides.
//
// The record keeps the interim fields of gfxSwarmActorProperties (size, smokestack and wake
// points) that the ship effects read until the ship models carry their own points.

#include <cstdint>

#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/SkyDefences/AI_SearchlightProperties.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "String/CR_String.h"
#include "WeaponSystem/WS_TurretProperties.h"

class dbObjectType;
class soShipType;

// One damage step of a hit location: past Threshold (damage = 1 - health / initial health) the
// nodes of TurnNodesOff are hidden and those of TurnNodesOn shown.
struct gfxSwarmActorNodeVisiblility
{
    float Threshold = 0.0f;
    dbVector<crString> TurnNodesOff;
    dbVector<crString> TurnNodesOn;
};

class gfxSwarmActorShipHitLocationProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorShipHitLocationProperties() = default;
    gfxSwarmActorShipHitLocationProperties(const gfxSwarmActorShipHitLocationProperties& other) = default;
    gfxSwarmActorShipHitLocationProperties& operator=(const gfxSwarmActorShipHitLocationProperties& other) = default;
    ~gfxSwarmActorShipHitLocationProperties() override {}

    crString Name;
    // Records are expected to state it; one without keeps 0 (no threshold passes, full health
    // in the critical fraction).
    float InitialHealth = 0.0f;
    dbVector<gfxSwarmActorNodeVisiblility> DamageThresholds;
};

class gfxSwarmActorShipProperties : public gfxSwarmActorProperties
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorShipProperties() override {}

    // The first HitLocations record whose Name equals name (case-sensitive), or null.
    const gfxSwarmActorShipHitLocationProperties* FindHitLocation(const char* name) const;

    soShipType* ShipSoundType = nullptr;
    dbVector<gfxSwarmActorShipHitLocationProperties> HitLocations;
    dbVector<crString> CriticalHitLocations;
    int32_t NumLODs = 1;
    aiTurretLoadout Turrets;
    aiShipPhysicsProperties Physics;
    aiShipSpotlightProperties Spotlights;
    bool Animated = false;
    bool UseHitAnimations = false;
    bool TakesDamageFromMachineGun = false;
    crString Name;
    // DyingEffectName is the base record's.
};
