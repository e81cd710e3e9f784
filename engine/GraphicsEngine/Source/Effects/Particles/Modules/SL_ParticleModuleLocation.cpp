/*
 * Gives each new batch of particles its starting positions, in two stages. Prepare runs first and
 * fills a table of points for the four random volumes, so that a spawn only has to pick entries.
 * It has to run again after Center, Size or VolumeType changes, or spawns keep drawing from the
 * old shape. SpawnParticles then picks from the table or computes a point, grid or orbit directly,
 * and last shifts the batch back along the emitter's motion.
 */
#include "Particles/Modules/SL_ParticleModuleLocation.h"

#include <cmath>

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kslLocation_TwoPi = 6.2831855f;
constexpr float kslLocation_Thirtieth = 0.033333335f;

int32_t slLocation_GridCount(float value)
{
    // The negated comparison also sends a NaN to 1. A count is thus never 0, which the divisions
    // and the modulo in SpawnParticles rely on.
    if (!(value >= 1.0f))
        return 1;
    // Tested before the cast, because converting a float outside the int32_t range is undefined.
    if (value >= float(slParticleModuleLocation::kMaxGridCells))
        return slParticleModuleLocation::kMaxGridCells;
    return int32_t(value);
}
}  // namespace

// Entries already include Center, so the spawn adds it only for the volumes it computes itself.
void slParticleModuleLocation::Prepare(utlRandom* g)
{
    const maVector3D& c = m_properties.Center;
    const maVector3D& s = m_properties.Size;
    const maVector3D half(s.x * 0.5f, s.y * 0.5f, s.z * 0.5f);
    for (maVector4D& entry : m_positionTable)
    {
        maVector3D p(0.0f, 0.0f, 0.0f);
        switch (m_properties.VolumeType)
        {
        case Box:
            utlRandom_Vector3Range(g, &p, maVector3D(c.x - half.x, c.y - half.y, c.z - half.z),
                                   maVector3D(c.x + half.x, c.y + half.y, c.z + half.z));
            break;
        case Ellipsoid:
        {
            // The randoms go into named variables because the evaluation order of function
            // arguments is not fixed; drawn inside the call, the same seed could give other
            // points.
            const float theta = kslLocation_TwoPi * utlRandom_Float(g);
            const float phi = kslLocation_TwoPi * utlRandom_Float(g);
            const float r3 = utlRandom_Float(g), r4 = utlRandom_Float(g), r5 = utlRandom_Float(g);
            // The surface formula of EllipsoidSurface with its own random factor on each axis, so
            // the points do not fill the volume evenly.
            p = maVector3D(c.x + half.x * r3 * std::sin(theta) * std::cos(phi), c.y + half.y * r4 * std::sin(phi),
                           c.z + half.z * r5 * std::cos(theta) * std::cos(phi));
            break;
        }
        case BoxSurface:
        {
            maVector2D ab;
            utlRandom_Vector2Range(g, &ab, maVector2D(-0.5f, -0.5f), maVector2D(0.5f, 0.5f));
            const float a = ab.x, b = ab.y;
            // Picks a face first, each about equally often whatever its area, then a point on it.
            // With Size (2, 4, 6), case 0 fixes x at Center + 1 and spreads y by up to 2 and z by
            // up to 3 either way.
            switch (utlRandom_UInt32(g) % 6)
            {
            case 0: p = maVector3D(c.x + half.x, c.y + a * s.y, c.z + b * s.z); break;
            case 1: p = maVector3D(c.x - half.x, c.y + a * s.y, c.z + b * s.z); break;
            case 2: p = maVector3D(c.x + a * s.x, c.y + half.y, c.z + b * s.z); break;
            case 3: p = maVector3D(c.x + a * s.x, c.y - half.y, c.z + b * s.z); break;
            case 4: p = maVector3D(c.x + a * s.x, c.y + b * s.y, c.z + half.z); break;
            default: p = maVector3D(c.x + a * s.x, c.y + b * s.y, c.z - half.z); break;
            }
            break;
        }
        case EllipsoidSurface:
        {
            const float theta = kslLocation_TwoPi * utlRandom_Float(g);
            const float phi = kslLocation_TwoPi * utlRandom_Float(g);
            // The squares of the three trigonometric factors add up to 1, which keeps the point on
            // the surface.
            p = maVector3D(c.x + half.x * std::sin(theta) * std::cos(phi), c.y + half.y * std::sin(phi),
                           c.z + half.z * std::cos(theta) * std::cos(phi));
            break;
        }
        default:
            break;
        }
        // For the other volume types this stores zeros, which SpawnParticles does not read.
        entry = maVector4D(p.x, p.y, p.z, 0.0f);
    }
}

void slParticleModuleLocation::SpawnParticles(slParticleModule* base, slParticleEmitterInstance* instance,
                                              slParticleGroup* group, float dt, uint32_t first, uint32_t count,
                                              const maMatrix4x4& world, const float* velocity)
{
    if (count == 0)
        return;
    const auto* module = static_cast<const slParticleModuleLocation*>(base);
    const slParticleModuleLocationProperties& props = module->m_properties;
    maVector3D* positions = static_cast<maVector3D*>(group->GetElement(0, first));
    if (positions == nullptr)
        return;
    const maMatrix4x4& m = props.CoordinateSpace == 0 ? world : maMatrix4x4_Identity;
    // Scales the table points down in short frames: a dt of 1/60 s gives 0.5, 1/30 s or longer
    // gives 1.
    const float f = dt < kslLocation_Thirtieth ? dt / kslLocation_Thirtieth : 1.0f;
    const maVector3D& c = props.Center;
    switch (props.VolumeType)
    {
    case Box:
    case Ellipsoid:
    case BoxSurface:
    case EllipsoidSurface:
    {
        utlRandom* g = slParticleRandom_GetCurrent();
        for (uint32_t i = 0; i < count; ++i)
        {
            // Entries are picked independently, so two particles of a batch can start at the same
            // point.
            const maVector4D& e = module->m_positionTable[utlRandom_UIntUpTo(g, kTableSize - 1)];
            maMatrix4x4_TransformPoint(&positions[i], m, maVector3D(f * e.x, f * e.y, f * e.z));
        }
        break;
    }
    case Grid:
    {
        const int32_t nx = slLocation_GridCount(props.VolumeExtra.x);
        const int32_t ny = slLocation_GridCount(props.VolumeExtra.y);
        const int32_t nz = slLocation_GridCount(props.VolumeExtra.z);
        const uint32_t cells = uint32_t(nx) * uint32_t(ny) * uint32_t(nz);
        const maVector3D cell(props.Size.x / float(nx), props.Size.y / float(ny), props.Size.z / float(nz));
        for (uint32_t i = 0; i < count; ++i)
        {
            // x runs fastest, then z, then y: with nx = 4 and nz = 3, particle 17 gets ix 1, q 4,
            // iy 1 and iz 1. Numbering starts at 0 in each batch and wraps after the last cell.
            const uint32_t e = i % cells;
            const int32_t ix = int32_t(e % uint32_t(nx));
            const int32_t q = int32_t(e / uint32_t(nx));
            const int32_t iy = q / nz, iz = q % nz;
            // x and z are centred by integer halving while y grows from Center: 4 columns lie at
            // -2 to 1 cells.
            positions[i] = maVector3D(c.x + float(ix - nx / 2) * cell.x, c.y + float(iy) * cell.y,
                                      c.z + float(iz - nz / 2) * cell.z);
        }
        break;
    }
    case Orbit:
    {
        maVector3D axis(props.VolumeExtra.x, props.VolumeExtra.y, props.VolumeExtra.z);
        const float lengthSquared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
        // An axis too short to normalise becomes zero, which zeroes p1 and p2 and leaves the
        // particles at Center.
        if (lengthSquared < 1.1920929e-7f)
            axis = maVector3D(0.0f, 0.0f, 0.0f);
        else
        {
            const float inverse = 1.0f / std::sqrt(lengthSquared);
            axis = maVector3D(axis.x * inverse, axis.y * inverse, axis.z * inverse);
        }
        // Crossing an axis near +Y with the usual +Y reference would give almost nothing, so +Z
        // replaces it.
        const bool nearUp = std::fabs(axis.x) <= 0.01f && std::fabs(axis.y - 1.0f) <= 0.01f && std::fabs(axis.z) <= 0.01f;
        const maVector3D r = nearUp ? maVector3D(0.0f, 0.0f, 1.0f) : maVector3D(0.0f, 1.0f, 0.0f);
        const maVector3D p1(axis.y * r.z - axis.z * r.y, axis.z * r.x - axis.x * r.z, axis.x * r.y - axis.y * r.x);
        const maVector3D p2(axis.y * p1.z - axis.z * p1.y, axis.z * p1.x - axis.x * p1.z, axis.x * p1.y - axis.y * p1.x);
        const float angle = props.VolumeExtra.w * (instance != nullptr ? instance->GetAge() : 0.0f);
        // Size.x is the radius along p1 and Size.y along p2. For axis (1, 0, 0), p1 is (0, 0, 1)
        // and p2 is (0, -1, 0), so at age 0 the point lies Size.y below Center.
        const float s = std::sin(angle) * props.Size.x, k = std::cos(angle) * props.Size.y;
        const maVector3D local(c.x + p1.x * s + p2.x * k, c.y + p1.y * s + p2.y * k, c.z + p1.z * s + p2.z * k);
        maVector3D placed;
        maMatrix4x4_TransformPoint(&placed, m, local);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = placed;
        break;
    }
    default:
    {
        maVector3D placed;
        maMatrix4x4_TransformPoint(&placed, m, c);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = placed;
        break;
    }
    }
    // Spread the batch back along the emitter's path over the frame.
    if (count > 1 && velocity != nullptr &&
        (std::fabs(velocity[0]) > 0.0001f || std::fabs(velocity[1]) > 0.0001f || std::fabs(velocity[2]) > 0.0001f))
    {
        const maVector3D d(dt * velocity[0], dt * velocity[1], dt * velocity[2]);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The first particle stays and the last moves back by the whole step; of five, the
            // third moves half of it. The test for count > 1 keeps the divisor from being 0.
            const float t = float(i) / float(count - 1);
            positions[i] = maVector3D(positions[i].x - d.x * t, positions[i].y - d.y * t, positions[i].z - d.z * t);
        }
    }
}
