/*
 * Fills the volumes of a cloud shape with random sprite particles and prepares the matrices that
 * view the cloud from the light. GenerateParticles derives a particle target from a volume's size,
 * draws candidates until the target or an attempt limit is reached, then hands the kept positions
 * to the shape and refits volume sizes and bounds. The light matrices are built from the world
 * bounds, so UpdateWorldBounds has to run first whenever the shape or its world transform has
 * changed. One generator is passed through the random helpers, so the order of the draws decides
 * the result.
 */
#include "Offline/SL_OfflineCloud.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Maths/MA_Projection.h"
#include "Offline/SL_CloudLighting.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Cloud.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_CloudMemory.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr double k_offlineTwoToMinus32 = 2.3283064365386963e-10;
constexpr float k_offlineTwoPi = 6.2831854820251465f;

// The state carries on from one fill to the next, so two fills in a row without a generator of
// their own give different particles.
utlRandom* OfflineSharedGenerator()
{
    static utlRandom generator;
    static bool seeded = false;
    if (!seeded)
    {
        utlRandom_Seed(&generator, 666);
        seeded = true;
    }
    return &generator;
}

// A NaN fails both comparisons and comes back unchanged.
float OfflineClamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

}  // namespace

// Falls linearly with the distance from the origin; bias cuts off the outer part and the rest is
// stretched back to 0..1. With m = 10, bias = 0.2 and a distance of 5, W is 0.5 and the result
// (0.5 - 0.2) / 0.8 = 0.375. The division needs a bias below 1.
float slOfflineCloud_EnlargeFactor(const maVector3D& position, float m, float bias)
{
    const float W = std::min(maVector3D::Length(position) / m, 1.0f);
    return OfflineClamp(((1.0f - W) - bias) / (1.0f - bias), 0.0f, 1.0f);
}

// The product is formed in double, which holds all 32 bits exactly. The final rounding to float
// can turn the largest outputs into exactly 1.0, so callers have to accept both ends of 0..1.
float slOfflineCloud_Random01(utlRandom* generator)
{
    return float(double(utlRandom_UInt32(generator)) * k_offlineTwoToMinus32);
}

// The first draw picks the axis held at a face, the low bit of the second picks which of the two
// faces, and the other two coordinates are drawn between a and b. The axis is chosen without
// regard to face area, so the small ends of a long box get about as many points as a pair of its
// long sides.
maVector3D slOfflineCloud_RandomPointOnBox(utlRandom* g, const maVector3D& a, const maVector3D& b)
{
    const uint32_t k = utlRandom_UInt32(g) % 3;
    const uint32_t s = utlRandom_UInt32(g);
    const bool odd = (s & 1) != 0;
    maVector3D p;
    if (k == 0)
    {
        p.x = odd ? a.x : b.x;
        p.y = utlRandomRange(g, a.y, b.y);
        p.z = utlRandomRange(g, a.z, b.z);
    }
    else if (k == 1)
    {
        p.x = utlRandomRange(g, a.x, b.x);
        p.y = odd ? a.y : b.y;
        p.z = utlRandomRange(g, a.z, b.z);
    }
    else
    {
        p.x = utlRandomRange(g, a.x, b.x);
        p.y = utlRandomRange(g, a.y, b.y);
        p.z = odd ? a.z : b.z;
    }
    return p;
}

void slCloudVolume_GetOrientedBox(const slCloudVolume& volume, slCloudVolumeBox* box)
{
    box->transform = volume.transform;
    box->halfSize = maVector3D(volume.size.x * 0.5f, volume.size.y * 0.5f, volume.size.z * 0.5f);
}

slOfflineCloud::slOfflineCloud()
{
    Construct();
    m_worldBounds = maAlignedBox_Empty;
    m_world = maMatrix4x4_Identity;
    m_lightViewProjection = maMatrix4x4_Identity;
    m_lightTexture = maMatrix4x4_Identity;
    m_lightCamera = maMatrix4x4_Identity;
    m_lightProjection = maMatrix4x4_Identity;
    m_lighting = slCloud_DefaultLighting;
    slCloud_DefaultGradient(m_gradient);
}

slOfflineCloud::~slOfflineCloud()
{
    ClearParticles();
    Release();
}

// The object is built by placement new in cloud memory, so it has to end in Destroy, which runs
// the destructor by hand and frees that memory; a plain delete would give it to the wrong
// allocator. Null when the memory runs out.
slOfflineCloud* slOfflineCloud::Create()
{
    void* memory = slCloudMemory_Allocate(sizeof(slOfflineCloud));
    return memory != nullptr ? new (memory) slOfflineCloud : nullptr;
}

void slOfflineCloud::Destroy(slOfflineCloud* cloud)
{
    if (cloud == nullptr)
        return;
    cloud->~slOfflineCloud();
    slCloudMemory_Free(cloud);
}

void slOfflineCloud::ClearParticles()
{
    // Swapping with an empty temporary frees the storage too; clear() would keep the capacity of a
    // fill that may have held a million particles.
    std::vector<slOfflineCloudParticle>().swap(m_particles);
}

void slOfflineCloud::SetLighting(const maVector3D& lighting, const maVector3D gradient[8])
{
    m_lighting = lighting;
    for (int i = 0; i < 8; ++i)
        m_gradient[i] = gradient[i];
}

void slOfflineCloud::SetAtlas(uint32_t columns, uint32_t rows, uint32_t firstFrame, uint32_t lastFrame)
{
    m_atlasColumns = columns;
    m_atlasRows = rows;
    m_firstFrame = firstFrame;
    m_lastFrame = lastFrame;
}

void slOfflineCloud::GenerateParticles(utlRandom* g, float amount, float heightScale, float sizeScalarMin,
                                       float sizeScalarMax, const float mapOrigin[2], const float mapScale[2],
                                       const slCloudDensityMap* map, uint8_t channel,
                                       const slCloudGenerationProperties& settings)
{
    ClearParticles();
    m_fillGaveUp = false;
    // Written as a negated comparison so that a NaN amount also stops here. The old particles are
    // gone by then, but the volumes and the shape's points stay as they were.
    if (!(amount > 0.0f))
        return;
    if (g == nullptr)
        g = OfflineSharedGenerator();
    const float base = settings.ParticleBaseSize;
    const float enlargeBias = settings.ParticleEnlargeBias;
    const float lo = settings.ParticleSizeScalarMin, hi = settings.ParticleSizeScalarMax;
    uint32_t firstPoint = 0;
    for (uint32_t i = 0; i < GetVolumeCount(); ++i)
    {
        slCloudVolume& volume = GetVolume(i);
        // Reset before the fill test, so a volume skipped below has an empty box and the resize
        // loop at the end leaves its size alone.
        volume.particleBounds = maAlignedBox_Empty;
        if (!(volume.fillFactor > 0.0f))
            continue;
        slCloudVolumeBox box;
        slCloudVolume_GetOrientedBox(volume, &box);
        const float sx = volume.size.x, sy = volume.size.y, sz = volume.size.z;
        const float m = std::min({sx, sy, sz}), M = std::max({sx, sy, sz});
        float lower = m * sizeScalarMin, upper = m * sizeScalarMax;
        // The size range normally scales with the smallest extent m. When the base size lies
        // outside it, the range is rebuilt with the same relative spread below m or below the base
        // size. With scalars 0.2 and 0.6 and m = 10 it is 2..6; a base of 8 gives 6..10, a base of
        // 1 gives 0.6..1.
        const float spread = sizeScalarMax - sizeScalarMin;
        if (base > upper)
        {
            lower = (1.0f - spread) * m;
            upper = m;
        }
        else if (lower > base)
        {
            lower = (1.0f - spread) * base;
            upper = base;
        }
        const float spacing = ((lower + upper) * 0.5f) / volume.fillFactor * settings.ParticleSpacingModifier;
        // Counts the particles that fit at this spacing, weighted by how elongated the volume is,
        // less those of a cube of the smallest extent. A 20 x 10 x 10 volume at spacing 2 gives 10
        // x 5 x 5 = 250, times 20 / 10 = 500, minus 125, a target of 375.
        const double boxTerm = double(sx / spacing) * double(sy / spacing) * double(sz / spacing);
        const double cubeTerm = std::pow(double(m / spacing), 3.0);
        int64_t target = 0;
        // Terms that are not finite or reach 1e15 skip the integer conversion and take a target
        // one above the limit, so the clamp below reports and handles them.
        if (std::isfinite(boxTerm) && std::isfinite(cubeTerm) && boxTerm < 1e15 && cubeTerm < 1e15)
            target = int64_t(std::trunc(std::trunc(boxTerm) * double(M / m))) - int64_t(std::trunc(cubeTerm));
        else
            target = slOfflineCloud_MaxVolumeParticles + 1;
        if (target > slOfflineCloud_MaxVolumeParticles)
        {
            crLog_Info("num particles for cloud exceeded limit (%i > %i)\n", int(std::min<int64_t>(target, INT32_MAX)),
                       int(slOfflineCloud_MaxVolumeParticles));
            target = slOfflineCloud_MaxVolumeParticles;
        }
        if (target > 0 && uint64_t(target) > m_particles.size())
            m_particles.reserve(size_t(target));
        volume.firstPoint = firstPoint;
        volume.pointCount = 0;
        const maVector3D h(sx / 2.0f, sy / 2.0f, sz / 2.0f);
        const float rMax = std::min(std::max({h.x, h.y, h.z}), upper);
        const float r0 = std::min(rMax, lower);
        float opacitySum = 0.0f;

        const float F = volume.params[1];
        const float A = OfflineClamp(1.0f - F, 0.0f, 1.0f);
        // A smoothstep over w, scaled by params[4]. F up to 0.1 leaves w at 1 and the shade at
        // params[4]; F = 0.5 gives A = 0.5, w = 1 - 0.4 / 0.5 = 0.2 and a factor of 2.6 x 0.04 =
        // 0.104.
        const float w = (F > 0.0f && A < 0.9f) ? 1.0f - (0.9f - A) / F : 1.0f;
        const float shade = OfflineClamp((3.0f - 2.0f * w) * w * w * volume.params[4], 0.0f, 1.0f);

        // Bounded: a shade or density that rejects every candidate would otherwise never end.
        const int64_t attemptLimit = std::max<int64_t>(target, 0) * slOfflineCloud_AttemptsPerParticle;
        int64_t attempts = 0;
        while (int64_t(m_particles.size()) < target)
        {
            if (attempts++ >= attemptLimit)
            {
                crLog_Warning("slOfflineCloud::GenerateParticles: volume %u gave up after %lld candidates with %u of "
                              "%lld particles\n",
                              i, static_cast<long long>(attemptLimit), volume.pointCount,
                              static_cast<long long>(target));
                m_fillGaveUp = true;
                break;
            }
            slOfflineCloudParticle particle{};
            // Each draw advances the generator, so adding, removing or reordering one changes the
            // particles that follow for the same seed.
            const float r = r0 + slOfflineCloud_Random01(g) * (rMax - r0);
            const maVector3D p = slOfflineCloud_RandomPointOnBox(g, maVector3D_Scaled(h, -1.0f), h);
            const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // The box point supplies a direction and a length; the distance d is drawn separately
            // below. A point exactly at the centre has no direction and keeps a zero vector
            // instead of dividing by zero.
            const maVector3D dir = len > 0.0f ? maVector3D(p.x / len, p.y / len, p.z / len) : maVector3D(0, 0, 0);
            float d;
            if (len > upper)
            {
                // Squaring e favours distances near the box surface. With lower 2, upper 6 and len
                // 10, e = 0.5 gives 2 + 8 x 0.75 = 8; as that is beyond upper, about a quarter of
                // such candidates are dropped. A dropped candidate still uses up an attempt.
                const float e = slOfflineCloud_Random01(g);
                d = lower + (len - lower) * (1.0f - e * e);
                if (d > upper && slOfflineCloud_Random01(g) > 0.75f)
                    continue;
            }
            else
                d = lower + slOfflineCloud_Random01(g) * (upper - lower);
            const maVector3D local(dir.x * d, dir.y * d, dir.z * d);
            maVector3D position;
            maMatrix4x4_TransformPoint(&position, box.transform, local);
            particle.rotation = slOfflineCloud_Random01(g) * k_offlineTwoPi;
            // Truncated to a whole frame: frames 12 to 15 and a draw of 0.5 give 13.5, so frame
            // 13. The test on the next line keeps a negative value out of the unsigned conversion.
            const float frame = float(m_firstFrame) + slOfflineCloud_Random01(g) * (float(m_lastFrame) - float(m_firstFrame));
            particle.textureFrame = frame > 0.0f ? uint32_t(frame) : 0;
            particle.shade = shade;
            particle.volumeIndex = i;
            // The map is sampled by the x and z of the offset inside the volume; without a map the
            // volume's shade serves as the density.
            const float x = map != nullptr ? map->SampleBilinear(mapScale[0] * local.x + mapOrigin[0],
                                                                 mapScale[1] * local.z + mapOrigin[1], channel)
                                           : shade;
            particle.opacity = std::min(2.0f * x, 1.0f);
            opacitySum += particle.opacity;
            float q = std::min(slCloudDensityMap_HeightRatioFromDensity(x, settings.MinimumVolumeHeightRatio) / heightScale,
                               1.0f);
            // Pulls high values halfway back towards 0.8, so 1.0 becomes 0.9.
            if (q > 0.85f)
                q = q - (q - 0.8f) * 0.5f;
            position.y = q * (position.y + sy / 2.0f) - sy / 2.0f;
            const float e = slOfflineCloud_EnlargeFactor(position, m, enlargeBias);
            const float Z = e * (lo + slOfflineCloud_Random01(g) * (hi - lo));
            const float edge = std::min({sx - std::fabs(position.x), sy - std::fabs(position.y), sz - std::fabs(position.z)});
            particle.size = r + (edge - r) * Z;
            particle.position = position;
            const maVector3D grow(particle.size, particle.size, particle.size);
            maAlignedBox_AddPoint(&volume.particleBounds, maVector3D_Add(position, grow));
            maAlignedBox_AddPoint(&volume.particleBounds, maVector3D_Sub(position, grow));
            // With the opacity at twice the density, a density of 0.025 or less stores no
            // particle.
            if (particle.opacity > 0.05f)
            {
                m_particles.push_back(particle);
                ++volume.pointCount;
            }
        }
        firstPoint += volume.pointCount;
        volume.metaballWeight = target > 0 ? (opacitySum / float(target)) * settings.OpacityTestMultiplier : 0.0f;
        const float radius = (r0 + rMax) * 0.5f;
        volume.metaballRadiusSq = radius * radius;
    }
    std::vector<maVector3D> points(m_particles.size());
    for (size_t k = 0; k < m_particles.size(); ++k)
        points[k] = m_particles[k].position;
    // The points keep the order of the particles, which firstPoint and pointCount of the filled
    // volumes index into. The loop after this overwrites the design sizes with the particle boxes,
    // so another fill would start from those sizes.
    SetPoints(points.data(), uint32_t(points.size()));
    for (uint32_t i = 0; i < GetVolumeCount(); ++i)
    {
        slCloudVolume& volume = GetVolume(i);
        // A volume that kept no particle keeps its size (its particle box is empty).
        if (volume.pointCount > 0 && volume.particleBounds.min.x <= volume.particleBounds.max.x)
            volume.size = maVector3D_Sub(volume.particleBounds.max, volume.particleBounds.min);
    }
    UpdateBounds();
}

void slOfflineCloud::UpdateWorldBounds()
{
    m_worldBounds = slCloud_TransformBounds(GetBounds(), m_world);
}

void slOfflineCloud::ComputeLightMatrices(const slCloudLightingSettings& settings)
{
    const maVector3D centre = maAlignedBox_Centre(m_worldBounds);
    // Half the box diagonal is the radius of a sphere round the world bounds, so the square view
    // of half width r holds the whole box from whatever direction the light comes.
    const float r = 0.5f * maVector3D::Length(maVector3D_Sub(m_worldBounds.max, m_worldBounds.min));
    const maVector3D L = maVector3D_Unit(settings.lightDirection);
    const maVector3D up = maVector3D_Unit(maVector3D_CrossOf(maVector3D(1.0f, 0.0f, 0.0f), L));
    const maVector3D eye = maVector3D_Sub(centre, maVector3D_Scaled(L, 2.0f * r));
    maMatrix4x4_MakeOrientation(&m_lightCamera, eye, L, up);
    maMatrix4x4 view;
    maMatrix4x4_InvertOrthonormal(&view, m_lightCamera);
    const maProjection projection = {maProjectionKind_Orthographic, -r, r, -r, r, 2.0f * r, -2.0f * r};
    maProjection_ToMatrix(&m_lightProjection, projection);
    maMatrix4x4_Multiply(&m_lightViewProjection, m_lightProjection, view);
    // Maps clip space to texture space, the translation applied first: x and y become (v + 1) x
    // 0.5, so -1 gives 0, 0 gives 0.5 and 1 gives 1, while z is left as it is.
    maMatrix4x4 translate, scale, bias;
    maMatrix4x4_MakeTranslation(&translate, maVector3D(1.0f, 1.0f, 0.0f));
    maMatrix4x4_MakeScale(&scale, maVector3D(0.5f, 0.5f, 1.0f));
    maMatrix4x4_Multiply(&bias, scale, translate);
    maMatrix4x4_Multiply(&m_lightTexture, bias, m_lightViewProjection);
}

void slOfflineCloud::ThinParticles(uint16_t n)
{
    if (n <= 1)
        return;
    uint32_t visit = 0;
    for (size_t slot = 0; slot < m_particles.size(); ++slot, ++visit)
    {
        slOfflineCloudParticle& particle = m_particles[slot];
        particle.shade = OfflineClamp(particle.shade * float(n), 0.0f, 1.0f);
        if (visit % n != 0)
        {
            particle = m_particles.back();
            m_particles.pop_back();
        }
    }
}

void slOfflineCloud_ComputeAllLightMatrices(slOfflineCloud* const* clouds, uint32_t count,
                                            const slCloudLightingSettings& settings)
{
    for (uint32_t i = 0; i < count; ++i)
        clouds[i]->ComputeLightMatrices(settings);
    slCloudLighting_LightClouds(settings, clouds, count);
}
