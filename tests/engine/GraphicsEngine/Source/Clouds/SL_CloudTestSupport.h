#pragma once
// Clouds built in code from a few boxes, for the cloud tests.

#include <cstring>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"

struct twCloudSpec
{
    maVector3D position;
    maVector3D boxSize;
    // Metaballs at these cloud-space points, each of weight and squared radius.
    std::vector<maVector3D> metaballs;
    float weight = 1.0f;
    float radiusSq = 0.0f;
    // Particles of one group (none: no group).
    std::vector<maVector3D> particles;
};

// Bytes per particle vertex of the test groups: four vertices of 28 bytes.
constexpr uint32_t k_twCloudVertexBytes = 4 * 28;

// A group with local vertex data holding a byte pattern and the given particle positions.
inline slCloudParticleGroup* twMakeCloudGroup(const std::vector<maVector3D>& particles, uint8_t seed)
{
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    const uint32_t n = uint32_t(particles.size());
    group->AllocateLocal(n, n * k_twCloudVertexBytes);
    uint8_t* bytes = group->LockVertexData();
    for (uint32_t i = 0; bytes != nullptr && i < n * k_twCloudVertexBytes; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    group->UnlockVertexData();
    maAlignedBox box = maAlignedBox_Empty;
    for (uint32_t i = 0; i < n; ++i)
    {
        group->GetPositions()[i] = particles[i];
        maBoundingBox_AddPoint(&box, particles[i]);
    }
    group->Bounds() = n > 0 ? box : maAlignedBox{};
    return group;
}

// A cloud at position with one box volume at its origin, its metaballs, and its particle
// bounds the box itself.
inline slCloud* twMakeCloud(const twCloudSpec& spec)
{
    slCloud* cloud = slCloud::Create();
    slCloudShape& shape = cloud->GetShape();
    slCloudVolume volume = slCloudVolume::MakeDefault();
    volume.size = spec.boxSize;
    volume.firstPoint = 0;
    volume.pointCount = uint32_t(spec.metaballs.size());
    volume.metaballWeight = spec.weight;
    volume.metaballRadiusSq = spec.radiusSq;
    const maVector3D h(spec.boxSize.x * 0.5f, spec.boxSize.y * 0.5f, spec.boxSize.z * 0.5f);
    volume.particleBounds = {maVector3D(-h.x, -h.y, -h.z), h};
    shape.AppendVolume(volume);
    shape.SetPoints(spec.metaballs.data(), uint32_t(spec.metaballs.size()));
    shape.UpdateBounds();
    if (!spec.particles.empty())
        cloud->AddGroup(twMakeCloudGroup(spec.particles, uint8_t(spec.position.x)));
    maMatrix4x4 world;
    maMatrix4x4_MakeTranslation(&world, spec.position);
    cloud->SetWorldTransform(world);
    return cloud;
}
