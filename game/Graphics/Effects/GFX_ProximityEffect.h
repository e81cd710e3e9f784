#pragma once
// Least form of a proximity effect: an effect (a flock of birds) that starts near a point when the
// player comes within reach. Idle, it counts its test interval; when the player is then within the
// trigger distance it starts with the trigger probability, then waits out its cool-down before it
// tests again. Draws come from the generator given (the main thread's seeded one).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"

class dbObjectType;
class utlSerializer;
struct utlRandom;

// "/global/effects/proximityBirds" and its kin.
class gfxProximityEffectParams : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxProximityEffectParams() override {}

    float TestInterval = 1.0f;
    float TriggerDistance = 500.0f;
    float TriggerProbability = 0.5f;
    float TriggerCooldown = 30.0f;
};

enum gfxProximityEffectState : int32_t
{
    gfxProximityEffectState_Idle = 0,
    gfxProximityEffectState_CoolingDown = 1,
};

class gfxProximityEffect
{
public:
    // The parameters are copied; the effect name is the level's effect it starts.
    gfxProximityEffect(const gfxProximityEffectParams& params, const char* effectName);

    // One step at the position; player null: nobody to come near.
    void Update(float timeStep, const maVector3D& position, const maVector3D* player, utlRandom* random);
    // The checkpoint record: the timer (4 bytes), then the state (4 bytes).
    void Serialise(utlSerializer& serializer);

    float GetTimer() const { return m_timer; }
    int32_t GetState() const { return m_state; }
    // Starts so far, and where the last one started.
    int32_t GetStartCount() const { return m_starts; }
    const maVector3D& GetLastStart() const { return m_lastStart; }
    const gfxProximityEffectParams& GetParams() const { return m_params; }

private:
    gfxProximityEffectParams m_params;
    const char* m_effectName;
    float m_timer = 0.0f;
    int32_t m_state = gfxProximityEffectState_Idle;
    int32_t m_starts = 0;
    maVector3D m_lastStart = maVector3D(0.0f, 0.0f, 0.0f);
};
