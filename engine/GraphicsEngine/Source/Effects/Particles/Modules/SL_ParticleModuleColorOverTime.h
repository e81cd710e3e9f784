#pragma once
// Class 6: red, green and blue follow curves over the particle's normalised age.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_COLOR_OVER_TIME_PROPERTIES(P)                                         \
    P(slEvaluator<maVector3D>, ColorOverTimeMax, slEvaluator<maVector3D>::Unset()) \
    P(slEvaluator<maVector3D>, ColorOverTimeMin, slEvaluator<maVector3D>::MakeDefaultColorCurve())

SL_PARTICLE_MODULE(slParticleModuleColorOverTime, 6, SL_COLOR_OVER_TIME_PROPERTIES)
};
