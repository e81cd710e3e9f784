/*
 * Brings the type factories of the particle module classes up and down as one group. A single
 * macro names the classes, and two templates unfold that list into one static call per class, so
 * startup and shutdown cover the same set. A class joins by having its header included here and
 * its name added to the macro. The factories hold whatever state results; nothing is kept in this
 * code, and neither function reports a result.
 */
#include "Particles/Modules/SL_ParticleModules.h"

#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"

namespace
{
// The fold over the comma operator runs the calls strictly from left to right, so the order of the
// template arguments is the order of startup. An empty list would be valid and do nothing.
template <class... M>
void slParticleModules_StartupEach()
{
    (slParticleModuleTypeFactoryT<M>::Startup(), ...);
}
// Unfolds in the same left-to-right order as the startup, not in reverse, so a factory must not
// rely on a later-listed one outliving it.
template <class... M>
void slParticleModules_ShutdownEach()
{
    (slParticleModuleTypeFactoryT<M>::Shutdown(), ...);
}
// The text is pasted between the angle brackets of a template argument list, so the names are
// separated by commas with none after the last. Each name must be a complete module class by this
// point, which is why its header is included above.
#define SL_PARTICLE_MODULES_BUILT                                                                             \
    slParticleModuleLocation, slParticleModuleLifetime, slParticleModuleSize, slParticleModuleSizeOverTime, \
        slParticleModuleSizeOverVelocity, slParticleModuleColor, slParticleModuleColorOverTime,               \
        slParticleModuleVelocity, slParticleModuleVelocityOverTime, slParticleModuleAcceleration,             \
        slParticleModuleAccelerationOverTime, slParticleModuleDrift, slParticleModulePointAttraction,         \
        slParticleModulePointAttractionOverTime, slParticleModuleLineAttraction, slParticleModuleCollisionPlane, \
        slParticleModuleRotation, slParticleModuleRotationRate, slParticleModuleRotationOverTime,              \
        slParticleModuleRotationRateOverTime, slParticleModuleRotation3D, slParticleModuleRotationRate3D,      \
        slParticleModuleNormalsGen, slParticleModuleAlphaOverTime, slParticleModuleTextureFrameRandom,        \
        slParticleModuleTextureFrameOverTime, slParticleModuleSuperEmitter, slParticleModuleGravity, slParticleModuleTileableVolume
}  // namespace

void slParticleModules_Startup()
{
    // Uses the same macro as the shutdown, so an edit to the list reaches both.
    slParticleModules_StartupEach<SL_PARTICLE_MODULES_BUILT>();
}

void slParticleModules_Shutdown()
{
    slParticleModules_ShutdownEach<SL_PARTICLE_MODULES_BUILT>();
}
