#pragma once
// What the module batch routines share: the block walk over a run of particles (64, then 16,
// then 4 at a time, then one by one), SSE2 loads and stores of four particles' three-float
// elements, and the keyed hash from which the random kicks of the update batches are drawn.
// Every step rounds as a plain loop would: no contraction, exact square roots and divisions.

#include <cstdint>
#include <emmintrin.h>

#include "Utility/UTL_Random.h"

// four(i) for particles i .. i + 3 while four remain (in blocks of 64 and 16 first), then
// one(i) for the rest, in ascending order.
template <class Four, class One>
inline void slParticleBatch_Walk(uint32_t count, Four&& four, One&& one)
{
    uint32_t i = 0;
    for (; count - i >= 64; i += 64)
        for (uint32_t k = 0; k < 64; k += 4)
            four(i + k);
    for (; count - i >= 16; i += 16)
        for (uint32_t k = 0; k < 16; k += 4)
            four(i + k);
    for (; count - i >= 4; i += 4)
        four(i);
    for (; i < count; ++i)
        one(i);
}

// one(i) for every particle, in the walk's order (routines without a four-wide step).
template <class One>
inline void slParticleBatch_WalkEach(uint32_t count, One&& one)
{
    slParticleBatch_Walk(
        count,
        [&](uint32_t i) {
            for (uint32_t j = i; j < i + 4; ++j)
                one(j);
        },
        one);
}

// Four particles' x, y, z (12 floats) as three vectors, and back.
struct slParticleBatch_Xyz4
{
    __m128 a, b, c;
};
inline slParticleBatch_Xyz4 slParticleBatch_Load(const float* p)
{
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8)};
}
inline void slParticleBatch_Store(float* p, const slParticleBatch_Xyz4& v)
{
    _mm_storeu_ps(p, v.a);
    _mm_storeu_ps(p + 4, v.b);
    _mm_storeu_ps(p + 8, v.c);
}
// The four particles' x, y and z as one vector each.
inline slParticleBatch_Xyz4 slParticleBatch_Transpose(const slParticleBatch_Xyz4& v)
{
    const __m128 x = _mm_shuffle_ps(v.a, _mm_shuffle_ps(v.b, v.c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(v.a, v.b, _MM_SHUFFLE(0, 0, 1, 1)),
                                    _mm_shuffle_ps(v.b, v.c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(v.a, v.b, _MM_SHUFFLE(1, 1, 2, 2)),
                                    _mm_shuffle_ps(v.c, v.c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    return {x, y, z};
}

// Back from one vector each of x, y and z to four particles' 12 floats.
inline slParticleBatch_Xyz4 slParticleBatch_Untranspose(const slParticleBatch_Xyz4& v)
{
    const __m128 a = _mm_shuffle_ps(_mm_unpacklo_ps(v.a, v.b), _mm_shuffle_ps(v.c, v.a, _MM_SHUFFLE(1, 1, 0, 0)),
                                    _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 b = _mm_shuffle_ps(_mm_shuffle_ps(v.b, v.c, _MM_SHUFFLE(1, 1, 1, 1)),
                                    _mm_shuffle_ps(v.a, v.b, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c = _mm_shuffle_ps(_mm_shuffle_ps(v.c, v.a, _MM_SHUFFLE(3, 3, 2, 2)),
                                    _mm_shuffle_ps(v.b, v.c, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    return {a, b, c};
}

// (x, y, z) repeated over four particles: x y z x | y z x y | z x y z.
inline slParticleBatch_Xyz4 slParticleBatch_Repeat(float x, float y, float z)
{
    return {_mm_setr_ps(x, y, z, x), _mm_setr_ps(y, z, x, y), _mm_setr_ps(z, x, y, z)};
}
// where ? a : b, lane by lane, bits kept.
inline __m128 slParticleBatch_Select(__m128 where, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(where, a), _mm_andnot_ps(where, b));
}

// floor of each lane, exactly (the sign of a zero kept); lanes of 2^23 and more, infinities and
// NaN are whole already and stay as they are.
inline __m128 slParticleBatch_Floor(__m128 q)
{
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)));
    const __m128 fractional = _mm_cmplt_ps(_mm_andnot_ps(sign, q), _mm_set1_ps(8388608.0f));
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, q), _mm_set1_ps(1.0f)));
    t = _mm_or_ps(t, _mm_and_ps(q, sign));
    return slParticleBatch_Select(fractional, t, q);
}

// A 32-bit hash of (seed, particle index, axis 0-2): the same value on every thread and build.
inline uint32_t slParticleBatch_Hash(uint32_t seed, uint32_t index, uint32_t axis)
{
    const uint64_t key = (uint64_t(seed) << 32) | (uint64_t(index) * 3u + axis);
    return uint32_t(utlRandom_Mix64(key * 0x9E3779B97F4A7C15ull) >> 32);
}

// An emitter's seed for one frame, from the effect system's frame counter and the emitter's
// pool cell.
inline uint32_t slParticleBatch_FrameSeed(uint32_t frame, uint32_t cell)
{
    return uint32_t(utlRandom_Mix64((uint64_t(frame) << 32 | cell) + 0x9E3779B97F4A7C15ull) >> 32);
}

// lo + (hi - lo) v / 32767 with v the top 15 bits of the hash (0 to 32767: both ends reachable).
inline float slParticleBatch_Kick(uint32_t hash, float lo, float hi)
{
    const float u = float(hash >> 17) / 32767.0f;
    return lo + (hi - lo) * u;
}
