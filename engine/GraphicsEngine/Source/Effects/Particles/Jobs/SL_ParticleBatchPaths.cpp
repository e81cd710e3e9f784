/*
 * Runs simple arithmetic over packed particle arrays, in place, in a portable, an SSE2 or an AVX2
 * form. The public functions at the end read the current path and dispatch to the matching form.
 * Each wide form works through whole blocks and passes the leftover to the next narrower one, down
 * to the plain loop. Each lane performs the plain loop's operations in the same order, so changing
 * the path should not change results. The path is one process-wide atomic, set from the CPU on
 * first use and replaceable through slParticleBatch_SetPath.
 */
#include "Particles/Jobs/SL_ParticleBatchPaths.h"

#include <atomic>
#include <cmath>
#include <immintrin.h>

#include "Particles/Jobs/SL_ParticleBatch.h"

namespace
{
// Gates every use of the AVX2 forms. The target attribute lets them be compiled without a global
// flag, but running one on a CPU without AVX2 raises an illegal instruction.
bool slBatchPath_HasAVX2()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // safe even before the runtime's own start-up ran
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

slParticleBatchPath slBatchPath_Best()
{
    // The portable form is never chosen here; it runs only after slParticleBatch_SetPath asks for
    // it.
    return slBatchPath_HasAVX2() ? slParticleBatchPath_AVX2 : slParticleBatchPath_SSE2;
}

std::atomic<int32_t>& slBatchPath_Current()
{
    // A local static is initialised once, on the first call, even with several threads, so it also
    // works when called from another file's static initialiser.
    static std::atomic<int32_t> current{slBatchPath_Best()};
    return current;
}

// The plain loops: the reference the other forms match.
void slBatch_AddScaledPortable(float* out, const float* in, float s, size_t n)
{
    // The product is rounded before the sum. Fusing the two into one operation would give other
    // last bits than the vector forms, which multiply and add separately.
    for (size_t k = 0; k < n; ++k)
        out[k] = out[k] + in[k] * s;
}

// Bits 0, 1 and 2 of axes select x, y and z, and count is in three-float elements, not floats.
// With axes = 5, x and z get their step and y is never touched.
void slBatch_AddEach3Portable(float* out, const float step[3], uint32_t axes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        for (uint32_t a = 0; a < 3; ++a)
            if ((axes & (1u << a)) != 0)
                out[3 * i + a] = out[3 * i + a] + step[a];
}

void slBatch_ScalePortable(float* out, float f, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = out[k] * f;
}

void slBatch_FillPortable(float* out, float value, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = value;
}

// SSE2: four floats a step, the rest by the plain loop.
void slBatch_AddScaledSSE2(float* out, const float* in, float s, size_t n)
{
    const __m128 f = _mm_set1_ps(s);
    size_t k = 0;
    // Since k never passes n, the unsigned difference cannot wrap. With n = 10 this loop does 8
    // floats and the plain loop does 2. Loads and stores are unaligned because out and in may
    // start at any float.
    for (; n - k >= 4; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(out + k), _mm_mul_ps(_mm_loadu_ps(in + k), f)));
    slBatch_AddScaledPortable(out + k, in + k, s, n - k);
}

// Lane masks and steps of four three-float elements: x y z x | y z x y | z x y z.
void slBatch_Pattern3(const float step[3], uint32_t axes, float* steps12, int32_t* masks12)
{
    // Twelve is the first length that holds both whole elements of 3 and whole vectors of 4, so
    // the pattern repeats exactly from there.
    for (uint32_t k = 0; k < 12; ++k)
    {
        steps12[k] = step[k % 3];
        // A selected lane has all its bits set, for use as a bitwise mask. axes = 5 gives -1 0 -1
        // repeated four times.
        masks12[k] = (axes & (1u << (k % 3))) != 0 ? -1 : 0;
    }
}

void slBatch_AddEach3SSE2(float* out, const float step[3], uint32_t axes, size_t count)
{
    alignas(16) float steps[12];
    alignas(16) int32_t masks[12];
    slBatch_Pattern3(step, axes, steps, masks);
    __m128 s[3], m[3];
    for (int j = 0; j < 3; ++j)
    {
        s[j] = _mm_load_ps(steps + 4 * j);
        m[j] = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(masks + 4 * j)));
    }
    size_t i = 0;
    for (; count - i >= 4; i += 4)
        for (int j = 0; j < 3; ++j)
        {
            // Vector j of a block covers floats 4j to 4j + 3. For i = 4 and j = 2 it starts at
            // float 20, the z of element 6.
            float* p = out + 3 * i + 4 * j;
            const __m128 v = _mm_loadu_ps(p);
            const __m128 sum = _mm_add_ps(v, s[j]);
            // Unselected lanes get their old bits back. Adding a zero step instead would turn -0.0
            // into +0.0, unlike the plain loop. The lanes are still written, so no other thread
            // may update the remaining axes at the same time.
            _mm_storeu_ps(p, _mm_or_ps(_mm_and_ps(m[j], sum), _mm_andnot_ps(m[j], v)));
        }
    // i is a whole number of elements, so the remainder starts on an x and the axis bits still
    // line up.
    slBatch_AddEach3Portable(out + 3 * i, step, axes, count - i);
}

void slBatch_ScaleSSE2(float* out, float f, size_t n)
{
    const __m128 s = _mm_set1_ps(f);
    size_t k = 0;
    for (; n - k >= 4; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_loadu_ps(out + k), s));
    slBatch_ScalePortable(out + k, f, n - k);
}

void slBatch_FillSSE2(float* out, float value, size_t n)
{
    const __m128 v = _mm_set1_ps(value);
    size_t k = 0;
    for (; n - k >= 4; k += 4)
        _mm_storeu_ps(out + k, v);
    slBatch_FillPortable(out + k, value, n - k);
}

// AVX2: eight floats a step, the rest by the SSE2 form.
__attribute__((target("avx2"))) void slBatch_AddScaledAVX2(float* out, const float* in, float s, size_t n)
{
    const __m256 f = _mm256_set1_ps(s);
    size_t k = 0;
    for (; n - k >= 8; k += 8)
        _mm256_storeu_ps(out + k, _mm256_add_ps(_mm256_loadu_ps(out + k), _mm256_mul_ps(_mm256_loadu_ps(in + k), f)));
    // With n = 15, this form does 8 floats, SSE2 does 4 and the plain loop does 3.
    slBatch_AddScaledSSE2(out + k, in + k, s, n - k);
}

__attribute__((target("avx2"))) void slBatch_AddEach3AVX2(float* out, const float step[3], uint32_t axes, size_t count)
{
    // Eight elements (24 floats) a step: the twelve-float pattern twice.
    alignas(32) float steps[24];
    alignas(32) int32_t masks[24];
    slBatch_Pattern3(step, axes, steps, masks);
    // Twelve is a multiple of 3, so the second copy carries on the x y z sequence without a break.
    slBatch_Pattern3(step, axes, steps + 12, masks + 12);
    __m256 s[3], m[3];
    for (int j = 0; j < 3; ++j)
    {
        // The three vectors read x y z x y z x y, then z x y z x y z x, then y z x y z x y z.
        s[j] = _mm256_load_ps(steps + 8 * j);
        m[j] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(masks + 8 * j)));
    }
    size_t i = 0;
    for (; count - i >= 8; i += 8)
        for (int j = 0; j < 3; ++j)
        {
            float* p = out + 3 * i + 8 * j;
            const __m256 v = _mm256_loadu_ps(p);
            // The blend looks only at the top bit of each mask lane, which is set in -1 and clear
            // in 0.
            _mm256_storeu_ps(p, _mm256_blendv_ps(v, _mm256_add_ps(v, s[j]), m[j]));
        }
    slBatch_AddEach3SSE2(out + 3 * i, step, axes, count - i);
}

__attribute__((target("avx2"))) void slBatch_ScaleAVX2(float* out, float f, size_t n)
{
    const __m256 s = _mm256_set1_ps(f);
    size_t k = 0;
    for (; n - k >= 8; k += 8)
        _mm256_storeu_ps(out + k, _mm256_mul_ps(_mm256_loadu_ps(out + k), s));
    slBatch_ScaleSSE2(out + k, f, n - k);
}

__attribute__((target("avx2"))) void slBatch_FillAVX2(float* out, float value, size_t n)
{
    const __m256 v = _mm256_set1_ps(value);
    size_t k = 0;
    for (; n - k >= 8; k += 8)
        _mm256_storeu_ps(out + k, v);
    slBatch_FillSSE2(out + k, value, n - k);
}
// Moves each selected coordinate by whole multiples of size into the box that starts at origin. A
// selected axis needs a nonzero size, or the division and product give NaN.
void slBatch_Wrap3Portable(float* positions, const float origin[3], const float size[3], uint32_t axes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        for (uint32_t a = 0; a < 3; ++a)
        {
            if ((axes & (1u << a)) == 0)
                continue;
            float& p = positions[3 * i + a];
            const float d = p - origin[a];
            // Floor, unlike truncation, also wraps values below the origin upwards. With origin 10
            // and size 4, p = 19 gives d = 9, m = 8 and p = 11, while p = 9 gives d = -1, m = -4
            // and p = 13.
            const float m = std::floor(d / size[a]) * size[a];
            // For a d just below zero, d - m can round to the full size, so the result may land
            // exactly on the far edge.
            p = origin[a] + (d - m);
        }
}

void slBatch_Wrap3SSE2(float* positions, const float origin[3], const float size[3], uint32_t axes, size_t count)
{
    alignas(16) float origins[12], sizes[12];
    alignas(16) int32_t masks[12];
    slBatch_Pattern3(origin, axes, origins, masks);
    // Both calls derive masks from the same axes, so the second writes the same values again.
    slBatch_Pattern3(size, axes, sizes, masks);
    __m128 o[3], s[3], m[3];
    for (int j = 0; j < 3; ++j)
    {
        o[j] = _mm_load_ps(origins + 4 * j);
        s[j] = _mm_load_ps(sizes + 4 * j);
        m[j] = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(masks + 4 * j)));
    }
    size_t i = 0;
    for (; count - i >= 4; i += 4)
        for (int j = 0; j < 3; ++j)
        {
            float* q = positions + 3 * i + 4 * j;
            const __m128 p = _mm_loadu_ps(q);
            const __m128 d = _mm_sub_ps(p, o[j]);
            // SSE2 has no rounding instruction, so the shared helper builds floor from integer
            // conversion.
            const __m128 f = _mm_mul_ps(slParticleBatch_Floor(_mm_div_ps(d, s[j])), s[j]);
            // Unselected axes are computed too, and a zero size there gives NaN, but the select
            // discards that lane and keeps the old position.
            _mm_storeu_ps(q, slParticleBatch_Select(m[j], _mm_add_ps(o[j], _mm_sub_ps(d, f)), p));
        }
    slBatch_Wrap3Portable(positions + 3 * i, origin, size, axes, count - i);
}

__attribute__((target("avx2"))) void slBatch_Wrap3AVX2(float* positions, const float origin[3], const float size[3],
                                                       uint32_t axes, size_t count)
{
    alignas(32) float origins[24], sizes[24];
    alignas(32) int32_t masks[24];
    // Each half gets the full twelve-float pattern, which makes the 24 floats of eight elements.
    for (int half = 0; half < 2; ++half)
    {
        slBatch_Pattern3(origin, axes, origins + 12 * half, masks + 12 * half);
        slBatch_Pattern3(size, axes, sizes + 12 * half, masks + 12 * half);
    }
    __m256 o[3], s[3], m[3];
    for (int j = 0; j < 3; ++j)
    {
        o[j] = _mm256_load_ps(origins + 8 * j);
        s[j] = _mm256_load_ps(sizes + 8 * j);
        m[j] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(masks + 8 * j)));
    }
    size_t i = 0;
    for (; count - i >= 8; i += 8)
        for (int j = 0; j < 3; ++j)
        {
            float* q = positions + 3 * i + 8 * j;
            const __m256 p = _mm256_loadu_ps(q);
            const __m256 d = _mm256_sub_ps(p, o[j]);
            // Rounding towards negative infinity matches std::floor for negative quotients as
            // well; the second flag only suppresses the inexact exception.
            const __m256 f = _mm256_mul_ps(_mm256_round_ps(_mm256_div_ps(d, s[j]), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), s[j]);
            _mm256_storeu_ps(q, _mm256_blendv_ps(p, _mm256_add_ps(o[j], _mm256_sub_ps(d, f)), m[j]));
        }
    slBatch_Wrap3SSE2(positions + 3 * i, origin, size, axes, count - i);
}

// Moves each value a fraction of the way to its hi: 2 towards 10 with a random of 0.25 becomes 4.
// Only values is strided, counted in floats, while hi and randoms are packed. With stride 3,
// values[0], values[3] and values[6] change and the floats between them do not.
void slBatch_BlendTowardsPortable(float* values, uint32_t stride, const float* hi, const float* randoms, size_t n)
{
    for (size_t k = 0; k < n; ++k)
    {
        float& v = values[k * stride];
        v = v + (hi[k] - v) * randoms[k];
    }
}

void slBatch_BlendTowardsSSE2(float* values, uint32_t stride, const float* hi, const float* randoms, size_t n)
{
    size_t k = 0;
    for (; n - k >= 4; k += 4)
    {
        float* v = values + k * stride;
        // Packed values load directly; strided ones are collected lane by lane.
        const __m128 old = stride == 1 ? _mm_loadu_ps(v) : _mm_setr_ps(v[0], v[stride], v[2 * stride], v[3 * stride]);
        const __m128 blended =
            _mm_add_ps(old, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(hi + k), old), _mm_loadu_ps(randoms + k)));
        if (stride == 1)
        {
            _mm_storeu_ps(v, blended);
            continue;
        }
        // Lanes go back one by one, so the floats between strided values are never rewritten.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, blended);
        for (uint32_t j = 0; j < 4; ++j)
            v[j * stride] = lanes[j];
    }
    slBatch_BlendTowardsPortable(values + k * stride, stride, hi + k, randoms + k, n - k);
}

// The field steps on four particles at a time (SSE2) and eight (AVX2): positions and velocities
// turned into one vector per axis and back, so each lane runs the plain loop's operations.
struct slBatch_Xyz8
{
    // Lane i of each vector belongs to particle i, with particles 0 to 3 in the low half and 4 to
    // 7 in the high half.
    __m256 x, y, z;
};

// Reads 24 floats as two groups of four particles, so the four-wide transpose serves for eight.
__attribute__((target("avx2"))) inline slBatch_Xyz8 slBatch_Load8(const float* p)
{
    const slParticleBatch_Xyz4 lo = slParticleBatch_Transpose(slParticleBatch_Load(p));
    const slParticleBatch_Xyz4 hi = slParticleBatch_Transpose(slParticleBatch_Load(p + 12));
    // The high half is the first argument of _mm256_set_m128; swapping the two would exchange
    // particles 0 to 3 with 4 to 7.
    return {_mm256_set_m128(hi.a, lo.a), _mm256_set_m128(hi.b, lo.b), _mm256_set_m128(hi.c, lo.c)};
}

// Reverses slBatch_Load8 with shuffles alone, so lanes that a caller left unchanged return to
// memory with the same bits.
__attribute__((target("avx2"))) inline void slBatch_Store8(float* p, const slBatch_Xyz8& v)
{
    slParticleBatch_Store(p, slParticleBatch_Untranspose({_mm256_castps256_ps128(v.x), _mm256_castps256_ps128(v.y),
                                                          _mm256_castps256_ps128(v.z)}));
    slParticleBatch_Store(p + 12, slParticleBatch_Untranspose({_mm256_extractf128_ps(v.x, 1),
                                                               _mm256_extractf128_ps(v.y, 1),
                                                               _mm256_extractf128_ps(v.z, 1)}));
}

// Adds offset * l / s to the velocity, with s the squared distance, so the change has length |l| /
// distance. With l = 4, an offset of (4, 0, 0) gives s = 16 and k = 0.25 and adds 1 to x. An
// offset of (1, 0, 0) has s = 1, not above l, and adds nothing.
void slBatch_PointAttractPortable(float* velocities, const float* positions, const float point[3], float l,
                                  size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float* p = positions + 3 * i;
        float* v = velocities + 3 * i;
        const float dx = point[0] - p[0], dy = point[1] - p[1], dz = point[2] - p[2];
        const float s = dx * dx + dy * dy + dz * dz;
        // Writing the test as !(s > l) also skips a NaN distance. The zero test matters when l is
        // negative: s = 0 would then pass the first test and divide by zero.
        if (!(s > l) || s == 0.0f)
            continue;
        const float k = l / s;
        v[0] = v[0] + dx * k;
        v[1] = v[1] + dy * k;
        v[2] = v[2] + dz * k;
    }
}

void slBatch_PointAttractSSE2(float* velocities, const float* positions, const float point[3], float l, size_t count)
{
    const __m128 px = _mm_set1_ps(point[0]), py = _mm_set1_ps(point[1]), pz = _mm_set1_ps(point[2]);
    const __m128 lv = _mm_set1_ps(l), zero = _mm_setzero_ps();
    size_t i = 0;
    for (; count - i >= 4; i += 4)
    {
        const slParticleBatch_Xyz4 p = slParticleBatch_Transpose(slParticleBatch_Load(positions + 3 * i));
        const __m128 dx = _mm_sub_ps(px, p.a), dy = _mm_sub_ps(py, p.b), dz = _mm_sub_ps(pz, p.c);
        // The squares are summed in the plain loop's order, x and y first and then z, since
        // another grouping could round differently.
        const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // The greater-than comparison is false for NaN, so such a particle is left alone, just as
        // in the plain loop.
        const __m128 pushed = _mm_and_ps(_mm_cmpgt_ps(s, lv), _mm_cmpneq_ps(s, zero));
        // All four lanes divide, even where s is zero; the select below throws away the infinity
        // or NaN from lanes that are not pushed.
        const __m128 k = _mm_div_ps(lv, s);
        float* q = velocities + 3 * i;
        const slParticleBatch_Xyz4 v = slParticleBatch_Transpose(slParticleBatch_Load(q));
        slParticleBatch_Store(
            q, slParticleBatch_Untranspose({slParticleBatch_Select(pushed, _mm_add_ps(v.a, _mm_mul_ps(dx, k)), v.a),
                                            slParticleBatch_Select(pushed, _mm_add_ps(v.b, _mm_mul_ps(dy, k)), v.b),
                                            slParticleBatch_Select(pushed, _mm_add_ps(v.c, _mm_mul_ps(dz, k)), v.c)}));
    }
    slBatch_PointAttractPortable(velocities + 3 * i, positions + 3 * i, point, l, count - i);
}

// Each particle has its own target point and strength. Dividing by the distance makes the length
// of the velocity change |numerators[i]|, however far the target is. An offset of (3, 0, 4) has e
// = 5, so a numerator of 10 gives k = 2 and adds (6, 0, 8), of length 10.
void slBatch_PullTowardsEachPortable(float* velocities, const float* positions, const float* px, const float* py,
                                     const float* pz, const float* numerators, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float* p = positions + 3 * i;
        float* v = velocities + 3 * i;
        const float dx = px[i] - p[0], dy = py[i] - p[1], dz = pz[i] - p[2];
        const float e = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A particle exactly on its target has no direction to move in, and dividing by e would
        // give infinity or NaN.
        if (e == 0.0f)
            continue;
        const float k = numerators[i] / e;
        v[0] = v[0] + dx * k;
        v[1] = v[1] + dy * k;
        v[2] = v[2] + dz * k;
    }
}

void slBatch_PullTowardsEachSSE2(float* velocities, const float* positions, const float* px, const float* py,
                                 const float* pz, const float* numerators, size_t count)
{
    const __m128 zero = _mm_setzero_ps();
    size_t i = 0;
    for (; count - i >= 4; i += 4)
    {
        const slParticleBatch_Xyz4 p = slParticleBatch_Transpose(slParticleBatch_Load(positions + 3 * i));
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(px + i), p.a), dy = _mm_sub_ps(_mm_loadu_ps(py + i), p.b),
                     dz = _mm_sub_ps(_mm_loadu_ps(pz + i), p.c);
        // The square root instruction is correctly rounded, as std::sqrt is; a reciprocal estimate
        // would break the match with the plain loop.
        const __m128 e =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
        // Not-equal is true for NaN, so a NaN distance spreads into the velocity here as it does
        // in the plain loop.
        const __m128 pushed = _mm_cmpneq_ps(e, zero);
        const __m128 k = _mm_div_ps(_mm_loadu_ps(numerators + i), e);
        float* q = velocities + 3 * i;
        const slParticleBatch_Xyz4 v = slParticleBatch_Transpose(slParticleBatch_Load(q));
        slParticleBatch_Store(
            q, slParticleBatch_Untranspose({slParticleBatch_Select(pushed, _mm_add_ps(v.a, _mm_mul_ps(dx, k)), v.a),
                                            slParticleBatch_Select(pushed, _mm_add_ps(v.b, _mm_mul_ps(dy, k)), v.b),
                                            slParticleBatch_Select(pushed, _mm_add_ps(v.c, _mm_mul_ps(dz, k)), v.c)}));
    }
    // Positions and velocities advance by three floats a particle, targets and numerators by one.
    slBatch_PullTowardsEachPortable(velocities + 3 * i, positions + 3 * i, px + i, py + i, pz + i, numerators + i,
                                    count - i);
}

__attribute__((target("avx2"))) void slBatch_BlendTowardsAVX2(float* values, uint32_t stride, const float* hi,
                                                              const float* randoms, size_t n)
{
    // Lane j holds j * stride. At the loop's limit the largest is 7 * 0x0FFFFFFF = 0x6FFFFFF9,
    // which still fits a signed 32-bit integer.
    const __m256i offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(stride)));
    size_t k = 0;
    // The gather's offsets are 32-bit: strides too wide for them go by four.
    for (; n - k >= 8 && stride <= 0x0FFFFFFFu; k += 8)
    {
        float* v = values + k * stride;
        // The gather's scale of 4 turns float offsets into byte offsets.
        const __m256 old = stride == 1 ? _mm256_loadu_ps(v) : _mm256_i32gather_ps(v, offsets, 4);
        const __m256 blended =
            _mm256_add_ps(old, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(hi + k), old), _mm256_loadu_ps(randoms + k)));
        if (stride == 1)
        {
            _mm256_storeu_ps(v, blended);
            continue;
        }
        // AVX2 can gather but has no scatter, so strided results go out through an array.
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, blended);
        for (uint32_t j = 0; j < 8; ++j)
            v[j * stride] = lanes[j];
    }
    slBatch_BlendTowardsSSE2(values + k * stride, stride, hi + k, randoms + k, n - k);
}

__attribute__((target("avx2"))) void slBatch_PointAttractAVX2(float* velocities, const float* positions,
                                                              const float point[3], float l, size_t count)
{
    const __m256 px = _mm256_set1_ps(point[0]), py = _mm256_set1_ps(point[1]), pz = _mm256_set1_ps(point[2]);
    const __m256 lv = _mm256_set1_ps(l), zero = _mm256_setzero_ps();
    size_t i = 0;
    for (; count - i >= 8; i += 8)
    {
        const slBatch_Xyz8 p = slBatch_Load8(positions + 3 * i);
        const __m256 dx = _mm256_sub_ps(px, p.x), dy = _mm256_sub_ps(py, p.y), dz = _mm256_sub_ps(pz, p.z);
        const __m256 s =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
        // The ordered greater-than fails on NaN, which cancels the unordered not-equal, so NaN
        // distances are skipped as in the other forms.
        const __m256 pushed = _mm256_and_ps(_mm256_cmp_ps(s, lv, _CMP_GT_OQ), _mm256_cmp_ps(s, zero, _CMP_NEQ_UQ));
        const __m256 k = _mm256_div_ps(lv, s);
        float* q = velocities + 3 * i;
        const slBatch_Xyz8 v = slBatch_Load8(q);
        slBatch_Store8(q, {_mm256_blendv_ps(v.x, _mm256_add_ps(v.x, _mm256_mul_ps(dx, k)), pushed),
                           _mm256_blendv_ps(v.y, _mm256_add_ps(v.y, _mm256_mul_ps(dy, k)), pushed),
                           _mm256_blendv_ps(v.z, _mm256_add_ps(v.z, _mm256_mul_ps(dz, k)), pushed)});
    }
    slBatch_PointAttractSSE2(velocities + 3 * i, positions + 3 * i, point, l, count - i);
}

__attribute__((target("avx2"))) void slBatch_PullTowardsEachAVX2(float* velocities, const float* positions,
                                                                 const float* px, const float* py, const float* pz,
                                                                 const float* numerators, size_t count)
{
    const __m256 zero = _mm256_setzero_ps();
    size_t i = 0;
    for (; count - i >= 8; i += 8)
    {
        const slBatch_Xyz8 p = slBatch_Load8(positions + 3 * i);
        const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(px + i), p.x), dy = _mm256_sub_ps(_mm256_loadu_ps(py + i), p.y),
                     dz = _mm256_sub_ps(_mm256_loadu_ps(pz + i), p.z);
        const __m256 e = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz)));
        // The unordered comparison lets NaN through, matching e == 0.0f being false for NaN in the
        // plain loop.
        const __m256 pushed = _mm256_cmp_ps(e, zero, _CMP_NEQ_UQ);
        const __m256 k = _mm256_div_ps(_mm256_loadu_ps(numerators + i), e);
        float* q = velocities + 3 * i;
        const slBatch_Xyz8 v = slBatch_Load8(q);
        slBatch_Store8(q, {_mm256_blendv_ps(v.x, _mm256_add_ps(v.x, _mm256_mul_ps(dx, k)), pushed),
                           _mm256_blendv_ps(v.y, _mm256_add_ps(v.y, _mm256_mul_ps(dy, k)), pushed),
                           _mm256_blendv_ps(v.z, _mm256_add_ps(v.z, _mm256_mul_ps(dz, k)), pushed)});
    }
    slBatch_PullTowardsEachSSE2(velocities + 3 * i, positions + 3 * i, px + i, py + i, pz + i, numerators + i,
                                count - i);
}
}  // namespace

// Read at the start of each public batch call, so a new path applies from the next call, while a
// batch already running finishes in its old form. Relaxed order is enough because the value guards
// no other data.
slParticleBatchPath slParticleBatch_GetPath()
{
    return slParticleBatchPath(slBatchPath_Current().load(std::memory_order_relaxed));
}

bool slParticleBatch_PathSupported(slParticleBatchPath path)
{
    switch (path)
    {
    case slParticleBatchPath_Portable:
    case slParticleBatchPath_SSE2:
        return true;
    case slParticleBatchPath_AVX2:
        return slBatchPath_HasAVX2();
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return false;
}

// The check comes before the store because the dispatchers trust the stored path and would run
// AVX2 code unasked. A refused path returns false and leaves the current one in force.
bool slParticleBatch_SetPath(slParticleBatchPath path)
{
    if (!slParticleBatch_PathSupported(path))
        return false;
    slBatchPath_Current().store(path, std::memory_order_relaxed);
    return true;
}

// The names are string literals, so callers may keep the pointer and must not free it.
const char* slParticleBatch_PathName(slParticleBatchPath path)
{
    switch (path)
    {
    case slParticleBatchPath_Portable: return "portable";
    case slParticleBatchPath_SSE2: return "SSE2";
    case slParticleBatchPath_AVX2: return "AVX2";
    }
    return "?";
}

// n counts floats, so a run of three-float vectors passes three times its particle count. in may
// be the same array as out but must not partly overlap it, since the wide forms read a whole block
// before writing.
void slParticleBatch_AddScaled(float* out, const float* in, float s, size_t n)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_AddScaledAVX2(out, in, s, n); return;
    case slParticleBatchPath_SSE2: slBatch_AddScaledSSE2(out, in, s, n); return;
    // Only the portable path gets here, as slParticleBatch_SetPath stores no value outside the
    // three.
    default: slBatch_AddScaledPortable(out, in, s, n); return;
    }
}

// Here count is in elements of three floats, unlike n in the scale and fill functions.
void slParticleBatch_AddEach3(float* out, const float step[3], uint32_t axes, size_t count)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_AddEach3AVX2(out, step, axes, count); return;
    case slParticleBatchPath_SSE2: slBatch_AddEach3SSE2(out, step, axes, count); return;
    default: slBatch_AddEach3Portable(out, step, axes, count); return;
    }
}

void slParticleBatch_Scale(float* out, float f, size_t n)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_ScaleAVX2(out, f, n); return;
    case slParticleBatchPath_SSE2: slBatch_ScaleSSE2(out, f, n); return;
    default: slBatch_ScalePortable(out, f, n); return;
    }
}

void slParticleBatch_Fill(float* out, float value, size_t n)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_FillAVX2(out, value, n); return;
    case slParticleBatchPath_SSE2: slBatch_FillSSE2(out, value, n); return;
    default: slBatch_FillPortable(out, value, n); return;
    }
}

void slParticleBatch_Wrap3(float* positions, const float origin[3], const float size[3], uint32_t axes, size_t count)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_Wrap3AVX2(positions, origin, size, axes, count); return;
    case slParticleBatchPath_SSE2: slBatch_Wrap3SSE2(positions, origin, size, axes, count); return;
    default: slBatch_Wrap3Portable(positions, origin, size, axes, count); return;
    }
}

// stride must be at least 1. With 0 the plain loop would compound every step on one float, while
// the wide forms would read it once for a whole block.
void slParticleBatch_BlendTowards(float* values, uint32_t stride, const float* hi, const float* randoms, size_t n)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_BlendTowardsAVX2(values, stride, hi, randoms, n); return;
    case slParticleBatchPath_SSE2: slBatch_BlendTowardsSSE2(values, stride, hi, randoms, n); return;
    default: slBatch_BlendTowardsPortable(values, stride, hi, randoms, n); return;
    }
}

// l serves twice, as the squared distance a particle must exceed and as the numerator of the pull.
// A negative l pushes particles away from the point.
void slParticleBatch_PointAttract(float* velocities, const float* positions, const float point[3], float l,
                                  size_t count)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2: slBatch_PointAttractAVX2(velocities, positions, point, l, count); return;
    case slParticleBatchPath_SSE2: slBatch_PointAttractSSE2(velocities, positions, point, l, count); return;
    default: slBatch_PointAttractPortable(velocities, positions, point, l, count); return;
    }
}

// The five input arrays are indexed alike by particle: px, py, pz and numerators need count floats
// each, and positions and velocities need three times as many.
void slParticleBatch_PullTowardsEach(float* velocities, const float* positions, const float* px, const float* py,
                                     const float* pz, const float* numerators, size_t count)
{
    switch (slParticleBatch_GetPath())
    {
    case slParticleBatchPath_AVX2:
        slBatch_PullTowardsEachAVX2(velocities, positions, px, py, pz, numerators, count);
        return;
    case slParticleBatchPath_SSE2:
        slBatch_PullTowardsEachSSE2(velocities, positions, px, py, pz, numerators, count);
        return;
    default: slBatch_PullTowardsEachPortable(velocities, positions, px, py, pz, numerators, count); return;
    }
}
