#pragma once
// Clouds built in code from a few boxes, for the cloud tests.

#include <cstring>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudsPopulation.h"

#include <cmath>

#include "PM_VertexDecl.h"
#include "PM_VertexPacking.h"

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

// Writes one value of a particle component in its stored type.
inline void CloudGLWrite(uint8_t* at, const pmVertexComponent& c, const float* v)
{
    for (uint32_t i = 0; i < c.dimension; ++i)
        switch (c.dataType)
        {
        case pmVertexComponentDataType_Float:
            std::memcpy(at + 4 * i, &v[i], 4);
            break;
        case pmVertexComponentDataType_Half:
        {
            const uint16_t h = pmHalf_FromFloat(v[i]);
            std::memcpy(at + 2 * i, &h, 2);
            break;
        }
        case pmVertexComponentDataType_UByteNormalised:
        case pmVertexComponentDataType_UByte:
            at[i] = uint8_t(std::lround(std::fmin(std::fmax(v[i], 0.0f), 1.0f) * 255.0f));
            break;
        case pmVertexComponentDataType_ShortNormalised:
        {
            const int16_t s = int16_t(std::lround(std::fmin(std::fmax(v[i], -1.0f), 1.0f) * 32767.0f));
            std::memcpy(at + 2 * i, &s, 2);
            break;
        }
        case pmVertexComponentDataType_UShortNormalised:
        {
            const uint16_t s = uint16_t(std::lround(std::fmin(std::fmax(v[i], 0.0f), 1.0f) * 65535.0f));
            std::memcpy(at + 2 * i, &s, 2);
            break;
        }
        default:
            break;
        }
}

// A cloud of particles in a box around position, of one colour (premultiplied later by the shader),
// their corner offsets corner a side. The particles lie in the cloud's own space; its world matrix
// places them.
inline slCloud* CloudGLMake(const maVector3D& position, const float rgb[3], float alpha, float corner = 6.0f)
{
    twCloudSpec spec;
    spec.position = position;
    spec.boxSize = maVector3D(30, 20, 30);
    slCloud* cloud = twMakeCloud(spec);
    const pmVertexComponent* layout = slClouds_GetParticleVertexComponents();
    const uint32_t stride = pmVertexComponent_GetStreamStride(layout, 5, 0);
    std::vector<maVector3D> centres;
    for (int x = -2; x <= 2; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -2; z <= 2; ++z)
                centres.push_back(maVector3D(5.0f * float(x), 4.0f * float(y), 5.0f * float(z)));
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    if (!group->AllocateLocal(uint32_t(centres.size()), uint32_t(centres.size()) * 4u * stride))
        return cloud;
    uint8_t* data = const_cast<uint8_t*>(group->GetLocalVertexData());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (size_t p = 0; p < centres.size(); ++p)
    {
        group->GetPositions()[p] = centres[p];
        for (int k = 0; k < 4; ++k)
        {
            uint8_t* vertex = data + (p * 4 + size_t(k)) * stride;
            const float pos[3] = {centres[p].x, centres[p].y, centres[p].z};
            const float colour[4] = {alpha, rgb[0], rgb[1], rgb[2]};  // A, R, G, B from the lowest byte
            const float uv[2] = {corners[k][0] * 0.5f + 0.5f, corners[k][1] * 0.5f + 0.5f};
            const float zero[2] = {0, 0};
            const float offset[2] = {corners[k][0] * corner, corners[k][1] * corner};
            const float* values[5] = {pos, colour, uv, zero, offset};
            for (int c = 0; c < 5; ++c)
                CloudGLWrite(vertex + layout[c].offset, layout[c], values[c]);
        }
    }
    group->Bounds() = {maVector3D(-16, -11, -16), maVector3D(16, 11, 16)};
    cloud->AddGroup(group);
    return cloud;
}
