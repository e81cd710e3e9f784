#pragma once
// The effect runtime as the rest of the engine and the game reach it: the effect system and its
// instances and references, effect prototypes and the prototype library, particle emitter
// prototypes and instances, and the particle renderer.

#include <cstdint>

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"
#include "SL_EffectReference.h"
