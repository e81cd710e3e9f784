#pragma once
// Class 4: the size follows a curve over the particle's speed mapped through InputRange.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_SIZE_OVER_VELOCITY_PROPERTIES(P)                                                       \
    P(crUInt32, Swizzle, 0u)                                                                      \
    P(slEvaluator<maVector3D>, SizeOverVelocity, slEvaluator<maVector3D>::MakeDefaultSizeCurve()) \
    P(maVector3D, InputRange, maVector3D(0.0f, 1000.0f, 0.0f))

SL_PARTICLE_MODULE(slParticleModuleSizeOverVelocity, 4, SL_SIZE_OVER_VELOCITY_PROPERTIES)
};
