#pragma once
// Class 0: where new particles start, around Center, in world space (CoordinateSpace 0) or in
// the emitter's local space: a point, a box or ellipsoid (inside or on the surface, from a table
// of 512 offsets made by Prepare), a grid filled cell by cell, or a point orbiting an axis.
// A batch is spread back along the path the emitter moved in the frame.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_LOCATION_PROPERTIES(P)                           \
    P(crUInt32, CoordinateSpace, 0u)                        \
    P(maVector3D, Center, maVector3D(0.0f, 0.0f, 0.0f))     \
    P(maVector3D, Size, maVector3D(0.0f, 0.0f, 0.0f))       \
    P(maVector4D, VolumeExtra, maVector4D(0.0f, 0.0f, 0.0f, 0.0f)) \
    P(crUInt32, VolumeType, 0u)

SL_PARTICLE_MODULE(slParticleModuleLocation, 0, SL_LOCATION_PROPERTIES)
public:
    enum VolumeType : uint32_t
    {
        Point = 0,
        Box = 1,
        Ellipsoid = 2,
        BoxSurface = 3,
        EllipsoidSurface = 4,
        Grid = 5,
        Orbit = 6,
    };
    static constexpr int32_t kTableSize = 512;
    // Grid cell counts are clamped so that their product fits 32 bits.
    static constexpr int32_t kMaxGridCells = 1290;

    // Fills the offset table of the random volumes from the current properties.
    void Prepare(utlRandom* random) override;
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    const maVector4D* GetPositionTable() const { return m_positionTable; }

private:
    maVector4D m_positionTable[kTableSize] = {};
};
