#pragma once
// Class 21: particles on or behind a plane are put back onto it along its normal, their velocity
// mirrored about it and scaled by Bounciness (and their three-axis rotation rate too, where the
// group has one). The update skips its particles when the emitter's box lies wholly on one side.

#include "Maths/MA_Geometry.h"
#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_COLLISION_PLANE_PROPERTIES(P)                        \
    P(crUInt32, CoordinateSpace, 0u)                            \
    P(maVector3D, PlaneNormal, maVector3D(0.0f, 1.0f, 0.0f))    \
    P(crFloat32, PlaneDistance, 0.0f)                           \
    P(crFloat32, Bounciness, 1.0f)

SL_PARTICLE_MODULE(slParticleModuleCollisionPlane, 21, SL_COLLISION_PLANE_PROPERTIES)
public:
    // How the plane is set up from the properties for a CoordinateSpace other than 0 and 1: the
    // update takes the plane as given, the job the point form of the untransformed plane.
    enum OtherSpaces
    {
        OtherSpacesAsGiven,
        OtherSpacesAsPoint,
    };

    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    static maPlane MakePlane(const slParticleModuleCollisionPlaneProperties& properties, const maMatrix4x4& world,
                             OtherSpaces others);
    // True when a corner of the box (minimum x, y, z, maximum x, y, z) lies on the plane, or
    // corners lie on both sides.
    static bool TouchesAlignedBox(const float* box, const maPlane& plane);
    // Without a rate array (null) only positions and velocities change.
    static void UpdateRange(const maPlane& plane, float bounciness, float* positions, float* velocities,
                            float* rates3D, uint32_t count);
};
