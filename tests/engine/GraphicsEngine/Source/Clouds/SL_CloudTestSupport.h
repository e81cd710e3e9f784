#pragma once
// Clouds built in code from a few boxes, for the cloud tests.

#include <cstring>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudsPopulation.h"

#include <cmath>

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

// A camera at position looking along the horizontal direction (x, z): its matrix, six planes
// (the near plane through the camera when culling, the rest letting everything in) and a
// projection.
struct CloudCamera
{
    maMatrix4x4 matrix;
    maPlane planes[6];
    maProjection projection;
};

inline CloudCamera CloudCameraAt(const maVector3D& position, float dx, float dz, bool cullBehind)
{
    const float length = std::sqrt(dx * dx + dz * dz);
    dx /= length;
    dz /= length;
    CloudCamera c;
    c.matrix = {{{dz, 0, -dx, 0}, {0, 1, 0, 0}, {dx, 0, dz, 0}, {position.x, position.y, position.z, 1}}};
    for (maPlane& p : c.planes)
        p = maPlane{maVector3D(0, 0, 0), 1.0f};
    if (cullBehind)
        maPlane_FromNormalAndPoint(&c.planes[0], maVector3D(dx, 0, dz), position);
    c.projection = {0, -1, 1, -1, 1, 1, 10000};
    return c;
}

inline void CloudUpdate(slCloudsPopulation* p, const CloudCamera& c, float farDistance = 20000.0f)
{
    p->SetView(c.matrix, farDistance, c.planes, c.projection);
    p->Update();
}
