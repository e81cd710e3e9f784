#pragma once
// The over-time rule's second step: each value moves towards the Max curve at its particle's age
// by the particle's random value, v + (Max(age) - v) r. Max is evaluated 64 ages at a time
// (the single evaluation's results).

#include <cstdint>

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/System/SL_Evaluator.h"

inline void slParticleCurve_BlendTowards(const slEvaluator<float>& max, float* values, uint32_t stride,
                                         const float* ages, const float* randoms, uint32_t count)
{
    float hi[64];
    for (uint32_t base = 0; base < count; base += 64)
    {
        const uint32_t n = count - base < 64 ? count - base : 64;
        max.EvaluateArray(ages + base, hi, n, 1);
        slParticleBatch_BlendTowards(values + size_t(base) * stride, stride, hi, randoms + base, n);
    }
}
