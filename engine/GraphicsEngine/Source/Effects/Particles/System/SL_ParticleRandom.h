#pragma once
// The current particle random generator of the calling thread: what emitters and particle
// modules draw from. The effect system's constructor points it at its main generator and each
// spawn-and-death job at its batch's generator; unset, it is the particle renderer's generator
// (seeded 348258). Separate from the game's utlRandom_GetCurrent.

struct utlRandom;

utlRandom* slParticleRandom_GetCurrent();
// Null goes back to the renderer's generator. Returns the previous one.
utlRandom* slParticleRandom_SetCurrent(utlRandom* random);
// Seeds the calling thread's renderer generator with 348258 again (the renderer's start-up).
void slParticleRandom_SeedRenderer();
