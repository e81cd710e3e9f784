#pragma once
// The effect settings records of "global/effects" that the effects read: the proximity effects'
// parameters ("proximityBirds") and the speed lines' properties ("SpeedLines").

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"

class dbObjectType;

// Every field 0 until the database sets it.
class gfxProximityEffectParams : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxProximityEffectParams() override {}

    float TestInterval = 0.0f;       // seconds between tests
    float TriggerDistance = 0.0f;    // the player must be closer than this
    float TriggerProbability = 0.0f; // chance that a test in range fires
    float TriggerCooldown = 0.0f;    // seconds after a test in range before the next
};

class gfxSpeedLinesProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSpeedLinesProperties() override {}

    maVector4D Color1 = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    maVector4D Color2 = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    float SpreadMin = 0.0f;
    float SpreadMax = 0.0f;
    float SpawnDelayMin = 0.0f;
    float SpawnDelayMinSpeed = 0.0f;
    float SpawnDelayMax = 0.0f;
    float SpawnDelayMaxSpeed = 0.0f;
    float ParticleLifeTime = 0.0f;
    float SpawnPositionBias = 0.0f;
    float VelocityModifierMin = 0.0f;
    float VelocityModifierMinSpeed = 0.0f;
    float VelocityModifierMax = 0.0f;
    float VelocityModifierMaxSpeed = 0.0f;
    float OpacityMin = 0.0f;
    float OpacityMinSpeed = 0.0f;
    float OpacityMax = 0.0f;
    float OpacityMaxSpeed = 0.0f;
    float ParticleLength = 0.0f;
    float ParticleWidth = 0.0f;
    float PredictionBias = 0.0f;
};
