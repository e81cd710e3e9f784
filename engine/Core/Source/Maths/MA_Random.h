// Random numbers for game logic: every draw comes from the calling thread's current generator
// (utlRandom_GetCurrent), which the job kernels point at the entity they are running, so a
// draw made inside a job never touches a shared generator.
#pragma once

#include <cstdint>

// Uniform in [low, high].
float maRandom_Uniform(float low, float high);
// True with probability p: a number drawn in [0, 1] is below p.
bool maRandom_Chance(float p);
// Uniform integer in [0, n] inclusive.
uint32_t maRandom_UIntUpTo(uint32_t n);
