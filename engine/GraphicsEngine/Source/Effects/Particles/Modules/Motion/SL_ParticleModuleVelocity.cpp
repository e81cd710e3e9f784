/*
 * Gives new particles their start velocity and moves all particles along their velocities. Prepare
 * does the sampling for volumes 0 to 3 ahead of time and stores it in the module's table;
 * SpawnParticles then picks entries from it, so Prepare has to run first or those volumes yield
 * zero vectors. The radial volume depends on each particle's position and is therefore sampled at
 * spawn. Update and the job kernel share UpdateRange, which adds velocity times the time step to
 * the positions.
 */
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include <cmath>

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "System/SL_EffectComponentInstance.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kslVelocity_TwoPi = 6.2831855f;
constexpr float kslVelocity_DegreesToRadians = 0.017453292f;
const maVector3D kslVelocity_Zero(0.0f, 0.0f, 0.0f);

// SpawnParticles recognises a particle on the emitter's origin by a zero result from here, so this
// depends on InverseLength giving 0 for a zero vector.
maVector3D slVelocity_NormaliseOrZero(const maVector3D& v)
{
    maVector3D r;
    maVector3D::Scale(&r, maVector3D::InverseLength(v), v);
    return r;
}
}  // namespace

maVector3D slParticleModuleVelocity::RandomSphereVelocity(utlRandom* g, float a, float b)
{
    maVector3D v;
    utlRandom_Vector3Range(g, &v, maVector3D(-1.0f, -1.0f, -1.0f), maVector3D(1.0f, 1.0f, 1.0f));
    // The speed is drawn before the test for a central point, so both paths take the same number
    // of draws and later samples do not shift. Directions come from a cube, so they are somewhat
    // denser towards its corners.
    const float s = utlRandomRange(g, a, b);
    if (maVector3D::IsEqual(v, kslVelocity_Zero, 0.0001f))
        return maVector3D(0.0f, s, 0.0f);
    maVector3D n;
    maVector3D::Normalised(&n, v);
    return maVector3D(n.x * s, n.y * s, n.z * s);
}

maVector3D slParticleModuleVelocity::RandomConeVelocity(utlRandom* g, const maVector3D& w, const maVector3D& p,
                                                        const maVector3D& q, float h, float a, float b)
{
    const float s = utlRandomRange(g, a, b);
    // The tilt is uniform in angle, not in solid angle, so directions gather around the axis. A
    // tilt of 0 gives exactly s times w; a negative tilt leans to the opposite side of the axis.
    const float t = utlRandomRange(g, -h, h);
    const float phi = utlRandomRange(g, 0.0f, kslVelocity_TwoPi);
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const maVector3D across(sinPhi * p.x + cosPhi * q.x, sinPhi * p.y + cosPhi * q.y, sinPhi * p.z + cosPhi * q.z);
    const float sinT = std::sin(t), cosT = std::cos(t);
    return maVector3D(s * (sinT * across.x + cosT * w.x), s * (sinT * across.y + cosT * w.y),
                      s * (sinT * across.z + cosT * w.z));
}

maVector3D slParticleModuleVelocity::RandomDiscVelocity(utlRandom* g, const maVector3D& p, const maVector3D& q, float a,
                                                        float b)
{
    const float s = utlRandomRange(g, a, b);
    const float phi = utlRandomRange(g, 0.0f, kslVelocity_TwoPi);
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    return maVector3D(s * (sinPhi * p.x + cosPhi * q.x), s * (sinPhi * p.y + cosPhi * q.y),
                      s * (sinPhi * p.z + cosPhi * q.z));
}

void slParticleModuleVelocity::Prepare(utlRandom* g)
{
    const slParticleModuleVelocityProperties& props = m_properties;
    // For the sphere, cone and ring only the x components count, as the two ends of the speed
    // range. The box uses all three components as velocity bounds.
    const float a = props.VelocityMin.x, b = props.VelocityMax.x;
    const uint32_t volume = props.VelocityVolume;
    // A value above 4 returns before any draw, so both the table and the random sequence stay as
    // they were.
    if (volume > Radial)
        return;
    // The cone's and the ring's frame: W the unit axis, V = W x ref and U = W x V, neither made
    // unit (both shrink as W nears ref).
    const maVector4D& d = props.VelocityDirection;
    const maVector3D w = slVelocity_NormaliseOrZero(maVector3D(d.x, d.y, d.z));
    // The direction's w is the full opening angle in degrees: the default 45 becomes a tilt of up
    // to 22.5 degrees, about 0.393 radians, either side of the axis.
    const float half = d.w * 0.5f * kslVelocity_DegreesToRadians;
    // A cross product with a parallel vector is zero, so an axis close to +Y takes Z as its
    // reference. For the default axis (0, 1, 0) this gives v = (1, 0, 0) and u = (0, 0, -1).
    const maVector3D ref = maVector3D::IsEqual(w, maVector3D(0.0f, 1.0f, 0.0f), 0.01f) ? maVector3D(0.0f, 0.0f, 1.0f)
                                                                                         : maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D v, u;
    maVector3D::Cross(&v, w, ref);
    maVector3D::Cross(&u, w, v);
    for (maVector4D& entry : m_velocityTable)
    {
        maVector3D e(0.0f, 0.0f, 0.0f);
        switch (volume)
        {
        case Box:
            utlRandom_Vector3Range(g, &e, props.VelocityMin, props.VelocityMax);
            break;
        case Sphere:
            e = RandomSphereVelocity(g, a, b);
            break;
        case Cone:
            e = RandomConeVelocity(g, w, v, u, half, a, b);
            break;
        case Ring:
            e = RandomDiscVelocity(g, v, u, a, b);
            break;
        // Radial ends up here: its entries are set to zero and nothing is drawn.
        default:
            break;
        }
        entry.x = e.x;
        entry.y = e.y;
        entry.z = e.z;
    }
}

void slParticleModuleVelocity::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                              slParticleGroup* group, float, uint32_t first, uint32_t count,
                                              const maMatrix4x4& world, const float* emitterVelocity)
{
    if (count == 0)
        return;
    // The cast is unchecked. It holds because this routine is registered under this class's own
    // id.
    const auto* module = static_cast<const slParticleModuleVelocity*>(base);
    const slParticleModuleVelocityProperties& props = module->m_properties;
    auto* velocities = static_cast<maVector3D*>(group->GetElement(1, first));
    if (velocities == nullptr)
        return;
    const uint32_t volume = props.VelocityVolume;
    utlRandom* g = slParticleRandom_GetCurrent();
    // One pass: each particle's start velocity, turned (volumes 0-3 in local space, radial
    // never), then the emitter's velocity added; a volume above 4 starts from what the channel
    // holds. Only the volume's own draws are made, in particle order.
    const bool turn = volume != Radial && props.CoordinateSpace == 0;
    const bool inherit = props.InheritEmitterVelocity != 0 && emitterVelocity != nullptr;
    // The vector is taken by value because it is changed on the way. The emitter's velocity is
    // added after the turn, so it is not itself rotated by the emitter's matrix.
    const auto finish = [&](uint32_t i, maVector3D v) {
        if (turn)
            maMatrix4x4_TransformVector(&v, world, v);
        if (inherit)
            v = maVector3D(v.x + emitterVelocity[0], v.y + emitterVelocity[1], v.z + emitterVelocity[2]);
        velocities[i] = v;
    };
    if (volume < Radial)
        for (uint32_t i = 0; i < count; ++i)
        {
            // kTableSize - 1 is 511, the last valid index. Particles may share an entry, as picks
            // are independent.
            const maVector4D& e = module->m_velocityTable[utlRandom_UIntUpTo(g, kTableSize - 1)];
            finish(i, maVector3D(e.x, e.y, e.z));
        }
    else if (volume == Radial)
    {
        // Away from the emitter's origin; a particle on it takes a sphere sample.
        const auto* positions = static_cast<const maVector3D*>(group->GetElement(0, first));
        const maVector3D origin(world.m[3][0], world.m[3][1], world.m[3][2]);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Without a position array every particle counts as being on the origin and so takes a
            // sphere sample.
            const maVector3D p = positions != nullptr ? positions[i] : origin;
            const maVector3D n = slVelocity_NormaliseOrZero(maVector3D(p.x - origin.x, p.y - origin.y, p.z - origin.z));
            // n is either about unit length or zero, so the tolerance only has to tell these
            // apart. With the origin at 0, a particle at (0, 0, 2) gives n = (0, 0, 1), and a
            // speed of 3 makes that (0, 0, 3). This path takes four draws and the other takes one,
            // so the sequence depends on the positions.
            if (maVector3D::IsEqual(n, kslVelocity_Zero, 0.001f))
                finish(i, RandomSphereVelocity(g, props.VelocityMin.x, props.VelocityMax.x));
            else
            {
                const float s = utlRandomRange(g, props.VelocityMin.x, props.VelocityMax.x);
                finish(i, maVector3D(n.x * s, n.y * s, n.z * s));
            }
        }
    }
    else
        for (uint32_t i = 0; i < count; ++i)
            finish(i, velocities[i]);  // what the channel holds
}

void slParticleModuleVelocity::UpdateRange(float* positions, const float* velocities, uint32_t count, float dt)
{
    // The vectors are handled as one flat run of floats, three per particle, so both arrays must
    // be tightly packed. The count is widened before multiplying so that the product cannot
    // overflow 32 bits. With dt 0.5 a velocity of (1, 0, -2) moves its particle by (0.5, 0, -1).
    slParticleBatch_AddScaled(positions, velocities, dt, size_t(count) * 3);
}

void slParticleModuleVelocity::Update(slParticleEmitterInstance*, slParticleGroup* group, float dt, int32_t first,
                                      uint32_t count, const float*, const maMatrix4x4&)
{
    auto* positions = static_cast<float*>(group->GetElement(0, uint32_t(first)));
    const auto* velocities = static_cast<const float*>(group->GetElement(1, uint32_t(first)));
    if (count > 0 && positions != nullptr && velocities != nullptr)
        UpdateRange(positions, velocities, count, dt);
}

void ParticleVelocityUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // A job has no time step argument; it comes from the emitter's view, which can differ
        // between halves.
        const float dt = static_cast<const slEffectComponentJobView*>(half.emitter)->lastTimeStep;
        slParticleModuleVelocity::UpdateRange(reinterpret_cast<float*>(half.channels[0]),
                                              reinterpret_cast<const float*>(half.channels[1]), half.count, dt);
    });
}
