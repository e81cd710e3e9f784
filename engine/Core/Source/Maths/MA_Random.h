// Random numbers for game logic: every draw comes from the calling thread's current generator
// (utlRandom_GetCurrent), which the job kernels point at the entity they are running, so a
// draw made inside a job never touches a shared generator.
#pragma once

#include <cstdint>

#include "Maths/MA_Vector.h"

// Uniform in [low, high].
float maRandom_Uniform(float low, float high);
// True with probability p: a number drawn in [0, 1] is below p.
bool maRandom_Chance(float p);
// Uniform integer in [0, n] inclusive.
uint32_t maRandom_UIntUpTo(uint32_t n);
// A point uniform in the box [-x, x] x [-y, y] x [-z, z] of the half-extents; the components
// are drawn in the order z, y, x.
maVector3D maVector3_RandomInBox(const maVector3D& halfExtents);
