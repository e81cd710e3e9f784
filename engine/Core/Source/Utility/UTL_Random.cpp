/*
 * Seeds and regenerates Mersenne Twister state and tracks a current generator for each thread.
 * Seeding fills the words, and a reload twists them in place for the header's draw functions to
 * consume. The current generator and its pending seed are thread-local, so they need no lock.
 */
#include "Utility/UTL_Random.h"

namespace
{
constexpr int kN = utlRandom_StateSize;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

inline uint32_t Twist(uint32_t m, uint32_t u, uint32_t v)
{
    // Joins the top bit of u to the low 31 bits of v; the lowest bit of v decides whether the
    // matrix constant is mixed in.
    return m ^ (((u & kUpperMask) | (v & kLowerMask)) >> 1) ^ ((v & 1u) ? kMatrixA : 0u);
}
} // namespace

void utlRandom_Initialise(utlRandom* g, uint32_t seed)
{
    g->state[0] = seed;
    for (int i = 1; i < kN; ++i)
    {
        const uint32_t previous = g->state[i - 1];
        g->state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    // The first draw regenerates.
    g->next = 0;
    g->left = 0;
}

void utlRandom_Seed(utlRandom* g, uint32_t seed)
{
    utlRandom_Initialise(g, seed);
    utlRandom_Reload(g);
}

void utlRandom_SeedByArray(utlRandom* g, const uint32_t* keys, int keyCount)
{
    utlRandom_Initialise(g, 19650218u);
    uint32_t* s = g->state;
    int i = 1, j = 0;
    // An empty key array counts as keys of 0 (it is never read).
    for (int k = kN > keyCount ? kN : keyCount; k > 0; --k)
    {
        const uint32_t key = keyCount > 0 ? keys[j] : 0u;
        s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1664525u)) + key + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN)
        {
            // The next step reads s[i - 1] with i back at 1, so word 0 must carry the last word's
            // value on.
            s[0] = s[kN - 1];
            i = 1;
        }
        if (j >= keyCount)
            j = 0;
    }
    for (int k = kN - 1; k > 0; --k)
    {
        s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN)
        {
            s[0] = s[kN - 1];
            i = 1;
        }
    }
    // A set top bit guarantees a state that is not all zero, which the twister could never leave.
    s[0] = 0x80000000u;
    utlRandom_Reload(g);
}

void utlRandom_Reload(utlRandom* g)
{
    uint32_t* s = g->state;
    int i = 0;
    for (; i < kN - kM; ++i)
        s[i] = Twist(s[i + kM], s[i], s[i + 1]);
    // From i = 227 the partner index wraps: 227 + 397 - 624 = 0, a word already regenerated. The
    // ascending order is therefore part of the sequence.
    for (; i < kN - 1; ++i)
        s[i] = Twist(s[i + kM - kN], s[i], s[i + 1]);
    s[kN - 1] = Twist(s[kM - 1], s[kN - 1], s[0]);
    g->next = 0;
    g->left = kN;
}

namespace
{
thread_local utlRandom* t_currentRandom = nullptr;
// The current generator still waits for its seed.
thread_local bool t_seedPending = false;
thread_local uint32_t t_pendingSeed = 0;

utlRandom* ThreadDefaultRandom()
{
    thread_local utlRandom generator;
    thread_local bool seeded = false;
    if (!seeded)
    {
        utlRandom_Seed(&generator, 5489u);
        seeded = true;
    }
    return &generator;
}
} // namespace

utlRandom* utlRandom_GetCurrent()
{
    if (t_currentRandom == nullptr)
        return ThreadDefaultRandom();
    if (t_seedPending) [[unlikely]]
    {
        utlRandom_Seed(t_currentRandom, t_pendingSeed);
        t_seedPending = false;
    }
    return t_currentRandom;
}

utlRandom* utlRandom_SetCurrent(utlRandom* g)
{
    utlRandom* previous = t_currentRandom;
    t_currentRandom = g;
    // A pending seed belongs to the generator being replaced and must not be applied to the new
    // one.
    t_seedPending = false;
    return previous;
}

utlRandom* utlRandom_SetCurrentSeededOnUse(utlRandom* g, uint32_t seed)
{
    utlRandom* previous = utlRandom_SetCurrent(g);
    // Set after utlRandom_SetCurrent, which clears the flag. A null g leaves nothing pending,
    // since the thread's own generator has its own seed.
    t_seedPending = g != nullptr;
    t_pendingSeed = seed;
    return previous;
}
