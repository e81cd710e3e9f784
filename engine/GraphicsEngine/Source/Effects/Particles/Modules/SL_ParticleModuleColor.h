#pragma once
// Class 5: each new particle takes a random colour between ColorMin and ColorMax.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_COLOR_PROPERTIES(P)                                  \
    P(maVector4D, ColorMax, maVector4D(1.0f, 1.0f, 1.0f, 1.0f)) \
    P(maVector4D, ColorMin, maVector4D(1.0f, 1.0f, 1.0f, 1.0f))

SL_PARTICLE_MODULE(slParticleModuleColor, 5, SL_COLOR_PROPERTIES)
};
