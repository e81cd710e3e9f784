#pragma once
// A proximity effect: an effect (a flock of birds) that goes off at a point when the player's
// aircraft comes near. Testing, it counts its test interval; each test that finds the player
// closer than the trigger distance fires the effect with the trigger probability and then cools
// down, fired or not. Draws come from the generator given (the calling thread's current one).

#include <cstdint>

#include "Graphics/Scene/Effects/GFX_EffectRecords.h"
#include "Maths/MA_Vector.h"
#include "SL_Effects.h"

class utlSerializer;
struct utlRandom;

enum gfxProximityEffectState : int32_t
{
    gfxProximityEffectState_Testing = 0,
    gfxProximityEffectState_CoolingDown = 1,
};

class gfxProximityEffect
{
public:
    // The parameters are copied; a null record or effect is fatal. The timer starts at a random
    // point of the test interval (from random), so that effects of one kind do not test in step.
    gfxProximityEffect(const gfxProximityEffectParams* params, slEffectID effect, utlRandom* random);

    // One step at the point; player null: no player aircraft.
    void Update(float timeStep, const maVector3D& point, const maVector3D* player, utlRandom* random);
    // The checkpoint record: the timer (4 bytes), then the state (4 bytes).
    void Serialise(utlSerializer& serializer);

    float GetTimer() const { return m_timer; }
    int32_t GetState() const { return m_state; }
    const gfxProximityEffectParams& GetParams() const { return m_params; }
    slEffectID GetEffect() const { return m_effect; }
    // Effects fired so far (created or not).
    int32_t GetFireCount() const { return m_fired; }

private:
    void Fire(const maVector3D& point, const maVector3D& player, utlRandom* random);

    float m_timer = 0.0f;
    gfxProximityEffectParams m_params;
    slEffectID m_effect = g_slEffectID_Invalid;
    int32_t m_state = gfxProximityEffectState_Testing;
    int32_t m_fired = 0;
};
