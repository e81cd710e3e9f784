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
    return slCloudParticleGroup::CreateLocalPattern(particles.data(), uint32_t(particles.size()),
                                                    k_twCloudVertexBytes, seed);
}

// A cloud at position with one box volume at its origin, its metaballs, and its particle
// bounds the box itself.
inline slCloud* twMakeCloud(const twCloudSpec& spec)
{
    slCloud* cloud = slCloud::CreateBox(spec.position, spec.boxSize, spec.metaballs.data(),
                                        uint32_t(spec.metaballs.size()), spec.weight, spec.radiusSq);
    if (!spec.particles.empty())
        cloud->AddGroup(twMakeCloudGroup(spec.particles, uint8_t(spec.position.x)));
    return cloud;
}
