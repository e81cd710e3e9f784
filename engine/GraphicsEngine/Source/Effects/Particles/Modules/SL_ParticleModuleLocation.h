#pragma once
// Class 0: where new particles start, around Center, in world space (CoordinateSpace 0) or in
// the emitter's local space.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_LOCATION_PROPERTIES(P)                           \
    P(crUInt32, CoordinateSpace, 0u)                        \
    P(maVector3D, Center, maVector3D(0.0f, 0.0f, 0.0f))     \
    P(maVector3D, Size, maVector3D(0.0f, 0.0f, 0.0f))       \
    P(maVector4D, VolumeExtra, maVector4D(0.0f, 0.0f, 0.0f, 0.0f)) \
    P(crUInt32, VolumeType, 0u)

SL_PARTICLE_MODULE(slParticleModuleLocation, 0, SL_LOCATION_PROPERTIES)
};
