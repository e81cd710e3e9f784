#pragma once
// Class 1: each new particle lives a random time between LifetimeMin and LifetimeMax seconds.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_LIFETIME_PROPERTIES(P) \
    P(crFloat32, LifetimeMax, 1.0f) \
    P(crFloat32, LifetimeMin, 1.0f)

SL_PARTICLE_MODULE(slParticleModuleLifetime, 1, SL_LIFETIME_PROPERTIES)
};
