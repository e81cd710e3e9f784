#pragma once
// Propellers: the shared rates of "global/swarms/propellers/commonProperties" and the per-plane
// propeller description a plane record names (its disc texture and blade count). The disc pool
// and its drawing are not part of this form yet.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "String/CR_String.h"

class gfxSwarmActorPropellerCommonProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorPropellerCommonProperties() = default;
    ~gfxSwarmActorPropellerCommonProperties() override;

    float PropellerRotationsPerSecondMinSpeed = 29.7f;
    float PropellerRotationsPerSecondMaxSpeed = 30.02f;
    float CapPercentageForMinSpeed = 0.8f;
    // A damaged propeller shows its disc only while its spin is above this.
    float TexturePropellerThreshold = 0.2f;
    // A spinning-down propeller shows its blades once its spin is below this.
    float GeometryPropellerThreshold = 0.3f;
    // Spin lost per second while a damaged propeller spins down.
    float SpeedFallOffRate = 0.995f;
    float PlaneSelectNoseMultiplier = 1.0f;
    float PlaneSelectPropMultiplier = 1.0f;
};

class gfxSwarmActorPropellerPrototype : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActorPropellerPrototype() = default;
    ~gfxSwarmActorPropellerPrototype() override;

    crString TextureName;
    int32_t BladeCount = 4;
};

// The common properties in use: the record set at start-up, else the defaults.
const gfxSwarmActorPropellerCommonProperties& gfxSwarmActorPropeller_GetCommonProperties();
// Null goes back to the defaults.
void gfxSwarmActorPropeller_SetCommonProperties(const gfxSwarmActorPropellerCommonProperties* record);
float gfxSwarmActorPropeller_GetCapPercentage();
// Blade count of a prototype, 4 (the record's default) without one; at least 1.
int32_t gfxSwarmActorPropeller_GetBladeCount(const gfxSwarmActorPropellerPrototype* prototype);
// The angle a propeller turns in one update at a propeller speed (0 to 1):
// (1 / blades) x (min + (max - min) x speed) x 2 pi, min and max the rotations per second.
float gfxSwarmActorPropeller_GetAngularStep(const gfxSwarmActorPropellerPrototype* prototype, float speed);
// An angle taken into [0, 2 pi): propellers turn for the whole mission, the angles would lose
// their precision.
float gfxSwarmActorPropeller_WrapAngle(float angle);
