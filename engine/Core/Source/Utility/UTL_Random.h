// The engine's pseudo-random generator: 32-bit Mersenne Twister MT19937 with its two standard
// seeding procedures and tempering (or, keyed, a counter-based SplitMix64), plus integer, float
// and vector helpers. A generator is a
// plain value owned by one user at a time; seed it before the first draw.
#pragma once

#include "Maths/MA_Vector.h"

#include <cstdint>
#include <type_traits>

inline constexpr int utlRandom_StateSize = 624;

struct utlRandom
{
    uint32_t state[utlRandom_StateSize];
    // Index of the next state word to temper and return (an index, not a pointer, so that a
    // generator stays valid when copied or moved bytewise).
    int32_t next;
    // Words left before the state must be regenerated.
    int32_t left;
};
static_assert(std::is_trivially_copyable_v<utlRandom> && std::is_standard_layout_v<utlRandom>);

// Fills the state from the seed without regenerating.
void utlRandom_Initialise(utlRandom* g, uint32_t seed);
// utlRandom_Initialise then utlRandom_Reload.
void utlRandom_Seed(utlRandom* g, uint32_t seed);
void utlRandom_SeedByArray(utlRandom* g, const uint32_t* keys, int keyCount);
// Regenerates all 624 words; the next draw returns the first.
void utlRandom_Reload(utlRandom* g);

// The calling thread's current generator: job kernels point it at their private generator for
// the length of a job and restore it afterwards. Without one set, the thread's own generator
// (seeded with 5489 on first use) answers, so that a draw never goes through null.
utlRandom* utlRandom_GetCurrent();
// Sets the current generator (null goes back to the thread's own) and returns the previous one.
utlRandom* utlRandom_SetCurrent(utlRandom* g);
// Makes g current and seeds it with the seed at its first use through utlRandom_GetCurrent, so
// that a user who never draws costs no seeding. Returns the previous current generator.
utlRandom* utlRandom_SetCurrentSeededOnUse(utlRandom* g, uint32_t seed);

// Counter mode: a generator keyed with utlRandom_SetCounterKey draws SplitMix64 outputs of
// (key, 0), (key, 1) ... instead of the Mersenne Twister: no state to seed, and the same numbers
// for the same key on any thread. Its `left` holds utlRandom_CounterMode, `next` the count.
inline constexpr int32_t utlRandom_CounterMode = -1;

// SplitMix64's output function.
inline uint64_t utlRandom_Mix64(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline void utlRandom_SetCounterKey(utlRandom* g, uint64_t key)
{
    // The key is mixed once, so that neighbouring keys start far apart in the sequence.
    const uint64_t start = utlRandom_Mix64(key + 0x9E3779B97F4A7C15ull);
    g->state[0] = uint32_t(start);
    g->state[1] = uint32_t(start >> 32);
    g->next = 0;
    g->left = utlRandom_CounterMode;
}

inline uint32_t utlRandom_CounterUInt32(utlRandom* g)
{
    const uint64_t start = uint64_t(g->state[0]) | uint64_t(g->state[1]) << 32;
    const uint64_t n = uint64_t(uint32_t(g->next++)) + 1;
    return uint32_t(utlRandom_Mix64(start + n * 0x9E3779B97F4A7C15ull) >> 32);
}

// A generator seeded at its first draw: `left` holds utlRandom_SeedPending, state[0] the seed.
// It draws the same numbers as one given utlRandom_Seed now; one that never draws costs nothing.
inline constexpr int32_t utlRandom_SeedPending = -2;

inline void utlRandom_SeedOnFirstDraw(utlRandom* g, uint32_t seed)
{
    g->state[0] = seed;
    g->next = 0;
    g->left = utlRandom_SeedPending;
}

inline uint32_t utlRandom_UInt32(utlRandom* g)
{
    if (g->left <= 0) [[unlikely]]
    {
        if (g->left == utlRandom_CounterMode)
            return utlRandom_CounterUInt32(g);
        if (g->left == utlRandom_SeedPending)
            utlRandom_Seed(g, g->state[0]);
        else
            utlRandom_Reload(g);
    }
    --g->left;
    uint32_t y = g->state[g->next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// Uniform in [0, n] inclusive, by masking and rejection.
inline uint32_t utlRandom_UIntUpTo(utlRandom* g, uint32_t n)
{
    uint32_t mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    uint32_t r;
    do
        r = utlRandom_UInt32(g) & mask;
    while (r > n);
    return r;
}

// u * 2^-32 rounded to the nearest float: in [0, 1], exactly 1 for the 128 largest u.
inline float utlRandom_Float(utlRandom* g)
{
    return static_cast<float>(static_cast<double>(utlRandom_UInt32(g)) * 0x1p-32);
}

inline float utlRandom_FloatTimes(utlRandom* g, float x)
{
    return x * utlRandom_Float(g);
}

// a + t (b - a); a > b reverses the interval.
inline float utlRandom_FloatRange(utlRandom* g, float a, float b)
{
    return a + utlRandom_Float(g) * (b - a);
}

inline float utlRandomRange(utlRandom* g, float a, float b)
{
    return utlRandom_FloatRange(g, a, b);
}

// (u + 0.5) * 2^-32 rounded to the nearest float: in (0, 1].
inline float utlRandom_FloatOpen(utlRandom* g)
{
    return static_cast<float>((static_cast<double>(utlRandom_UInt32(g)) + 0.5) * 0x1p-32);
}

inline float utlRandom_FloatOpenTimes(utlRandom* g, float x)
{
    return x * utlRandom_FloatOpen(g);
}

inline float utlRandom_FloatOpenRange(utlRandom* g, float a, float b)
{
    return a + utlRandom_FloatOpen(g) * (b - a);
}

// One draw per component, x first.
inline maVector2D* utlRandom_Vector2Range(utlRandom* g, maVector2D* r, const maVector2D& low, const maVector2D& high)
{
    r->x = utlRandom_FloatRange(g, low.x, high.x);
    r->y = utlRandom_FloatRange(g, low.y, high.y);
    return r;
}

inline maVector3D* utlRandom_Vector3Range(utlRandom* g, maVector3D* r, const maVector3D& low, const maVector3D& high)
{
    r->x = utlRandom_FloatRange(g, low.x, high.x);
    r->y = utlRandom_FloatRange(g, low.y, high.y);
    r->z = utlRandom_FloatRange(g, low.z, high.z);
    return r;
}

inline maVector4D* utlRandom_Vector4Range(utlRandom* g, maVector4D* r, const maVector4D& low, const maVector4D& high)
{
    r->x = utlRandom_FloatRange(g, low.x, high.x);
    r->y = utlRandom_FloatRange(g, low.y, high.y);
    r->z = utlRandom_FloatRange(g, low.z, high.z);
    r->w = utlRandom_FloatRange(g, low.w, high.w);
    return r;
}

inline maVector2D* utlRandom_Vector2OpenRange(utlRandom* g, maVector2D* r, const maVector2D& low,
                                              const maVector2D& high)
{
    r->x = utlRandom_FloatOpenRange(g, low.x, high.x);
    r->y = utlRandom_FloatOpenRange(g, low.y, high.y);
    return r;
}

inline maVector3D* utlRandom_Vector3OpenRange(utlRandom* g, maVector3D* r, const maVector3D& low,
                                              const maVector3D& high)
{
    r->x = utlRandom_FloatOpenRange(g, low.x, high.x);
    r->y = utlRandom_FloatOpenRange(g, low.y, high.y);
    r->z = utlRandom_FloatOpenRange(g, low.z, high.z);
    return r;
}

inline maVector4D* utlRandom_Vector4OpenRange(utlRandom* g, maVector4D* r, const maVector4D& low,
                                              const maVector4D& high)
{
    r->x = utlRandom_FloatOpenRange(g, low.x, high.x);
    r->y = utlRandom_FloatOpenRange(g, low.y, high.y);
    r->z = utlRandom_FloatOpenRange(g, low.z, high.z);
    r->w = utlRandom_FloatOpenRange(g, low.w, high.w);
    return r;
}
