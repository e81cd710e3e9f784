#pragma once
// Class 2: each new particle takes a random size between SizeMin and SizeMax.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_SIZE_PROPERTIES(P)                           \
    P(crUInt32, Swizzle, 0u)                            \
    P(maVector3D, SizeMax, maVector3D(1.0f, 1.0f, 1.0f)) \
    P(maVector3D, SizeMin, maVector3D(1.0f, 1.0f, 1.0f))

SL_PARTICLE_MODULE(slParticleModuleSize, 2, SL_SIZE_PROPERTIES)
};
