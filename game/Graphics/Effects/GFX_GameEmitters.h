#pragma once
// Emitters that the game fills itself (tracers, speed lines): the first component of an effect,
// set up never to spawn on its own, with a 32-bit user word on every particle, and the particle
// access the game needs. Main thread, outside the effect system's jobs.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "SL_Effects.h"

class slEffectInstance;
class slParticleEmitterInstance;
class slParticleEmitterPrototype;
class slParticleGroup;

// Component 0 of the effect made a game-fed emitter: capacity, duration 100,000 s, both spawn
// rates constant 0, the user word, and the first schedule item
// bound to it, infinite from 0. Null when the effect's first component is no particle emitter.
slParticleEmitterPrototype* gfxGameEmitter_Configure(slEffectID effect, int32_t capacity);
// The instance's first component when it is a particle emitter with the user word; null
// otherwise.
slParticleEmitterInstance* gfxGameEmitter_Of(const slEffectInstance* instance);
bool gfxGameEmitter_IsFull(const slParticleEmitterInstance* emitter);
// One particle added and initialised through the emitter's prototype; its index, or -1 when full.
int32_t gfxGameEmitter_Spawn(slParticleEmitterInstance* emitter, float dt);

// Particle i's channels (null without the channel).
uint32_t* gfxGameEmitter_UserWord(const slParticleGroup& group, uint32_t i);
float* gfxGameEmitter_Age(const slParticleGroup& group, uint32_t i);
maVector3D* gfxGameEmitter_Position(const slParticleGroup& group, uint32_t i);
maVector3D* gfxGameEmitter_Velocity(const slParticleGroup& group, uint32_t i);
