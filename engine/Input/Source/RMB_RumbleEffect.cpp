#include "Input/RMB_RumbleEffect.h"

#include <algorithm>
#include <cmath>

#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/UTL_Random.h"

DB_REGISTER_ENUM(rmbEffectTransition, "Instant", "Linear")

DB_REGISTER_STRUCT(rmbEffectState)
{
    DB_ATTRIBUTE(LowFrequency);
    DB_ATTRIBUTE(HighFrequency);
    DB_ATTRIBUTE(Timestamp);
    DB_ATTRIBUTE(Transition);
    DB_ATTRIBUTE(RandomOffsetMin);
    DB_ATTRIBUTE(RandomOffsetMax);
}

DB_REGISTER_CLASS(rmbRumbleEffect, dbNamedObject)
{
    DB_ATTRIBUTE(States);
    DB_ATTRIBUTE(Continuous);
    DB_ATTRIBUTE(CanPlayMultiple);
    DB_ATTRIBUTE(LoopBegin);
    DB_ATTRIBUTE(LoopEnd);
}

rmbRumbleEffect::rmbRumbleEffect() {}

rmbRumbleEffect::~rmbRumbleEffect() {}

void rmbRumbleEffect::RandomiseTimes()
{
    RandomiseTimes(uint32_t(crTime_GetTicks()));
}

void rmbRumbleEffect::RandomiseTimes(uint32_t seed)
{
    utlRandom generator;
    utlRandom_Seed(&generator, seed);
    for (rmbEffectState& state : States)
    {
        const double u = double(utlRandom_UInt32(&generator)) * 0x1p-32;
        state.effectiveTime =
            state.Timestamp + state.RandomOffsetMin + float(u * double(state.RandomOffsetMax - state.RandomOffsetMin));
    }
}

bool rmbRumbleEffect::GetStateAt(float t, float h, float* low, float* high) const
{
    *low = 0.0f;
    *high = 0.0f;
    const int32_t count = int32_t(States.size());
    if (t < 0.0f || count == 0 || LoopEnd < LoopBegin)
        return true;

    bool released = false;
    if (Continuous)
    {
        // Loop indexes outside the states cannot be played: the effect ends.
        if (LoopBegin < 0 || LoopEnd >= count)
            return true;
        const float begin = States[size_t(LoopBegin)].effectiveTime;
        const float end = States[size_t(LoopEnd)].effectiveTime;
        if (h >= end)
        {
            const float length = end - begin;
            const float wrapped =
                length <= 0.0f ? begin : std::max(0.0f, h - std::floor((h - begin) / length) * length);
            if (t > h)
            {
                t = wrapped + (t - h);
                released = true;
            }
            else
            {
                t = wrapped;
            }
        }
    }

    const rmbEffectState& last = States[size_t(count - 1)];
    if (t >= last.effectiveTime)
    {
        if (last.effectiveTime == 0.0f && !released)
        {
            *low = States[0].LowFrequency;
            *high = States[0].HighFrequency;
            return false;
        }
        *low = last.LowFrequency;
        *high = last.HighFrequency;
        return true;
    }

    for (int32_t k = 1; k < count; ++k)
    {
        if (States[size_t(k)].effectiveTime < States[size_t(k - 1)].effectiveTime)
        {
            crLog_Error("rmbRumbleEffect::GetStateAt had a logic problem - perhaps the states aren't sorted by time");
            return true;
        }
    }
    int32_t i = count - 1;
    while (i >= 0 && States[size_t(i)].effectiveTime > t)
        --i;
    if (i < 0)
    {
        crLog_Error("rmbRumbleEffect::GetStateAt had an error in boundary checks");
        return true;
    }
    const rmbEffectState& from = States[size_t(i)];
    const rmbEffectState& to = States[size_t(i + 1)];
    if (!(to.effectiveTime > from.effectiveTime) || t >= to.effectiveTime)
    {
        crLog_Error("rmbRumbleEffect::GetStateAt had a logic problem - perhaps the states aren't sorted by time");
        return true;
    }
    if (to.Transition == rmbEffectTransition_Linear)
    {
        const float f = (t - from.effectiveTime) / (to.effectiveTime - from.effectiveTime);
        *low = std::clamp(from.LowFrequency + (to.LowFrequency - from.LowFrequency) * f, 0.0f, 1.0f);
        *high = std::clamp(from.HighFrequency + (to.HighFrequency - from.HighFrequency) * f, 0.0f, 1.0f);
    }
    else
    {
        *low = to.LowFrequency;
        *high = to.HighFrequency;
    }
    return false;
}
