#pragma once
// Rumble effects: time-stamped strengths of a pad's low-frequency (left) and high-frequency
// (right) motor, with transitions, random shifts of the times and an optional loop that
// repeats while the effect is held.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"

enum rmbEffectTransition : int32_t
{
    rmbEffectTransition_Instant = 0,
    rmbEffectTransition_Linear = 1
};

struct rmbEffectState
{
    float LowFrequency = 0.0f;
    float HighFrequency = 0.0f;
    // The state's time for the current play, drawn when an effect starts.
    float effectiveTime = 0.0f;
    float Timestamp = 0.0f;
    float RandomOffsetMin = 0.0f;
    float RandomOffsetMax = 0.0f;
    rmbEffectTransition Transition = rmbEffectTransition_Instant;
};

class rmbRumbleEffect : public dbNamedObject
{
    DB_DECLARE_CLASS(rmbRumbleEffect);

public:
    rmbRumbleEffect();
    ~rmbRumbleEffect() override;

    // The two strengths at time t of a play held for h seconds; true when the effect has
    // finished.
    bool GetStateAt(float t, float h, float* low, float* high) const;
    // Draws the effective time of every state (Timestamp plus a random shift).
    void RandomiseTimes();
    // Draws the effective times from the given seed.
    void RandomiseTimes(uint32_t seed);

    dbVector<rmbEffectState> States;
    int32_t LoopBegin = 0;
    int32_t LoopEnd = 0;
    bool Continuous = false;
    bool CanPlayMultiple = true;
};
