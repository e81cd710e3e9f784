/*
 * Tests particle generation for one offline cloud, together with the bounds, light matrices and
 * thinning that work on its particles. Most cases build a cloud from box volumes, run the Generate
 * helper with a fixed seed and then read back the particles, volumes and bounds. GenerateParticles
 * also rewrites data on the volumes themselves, such as point ranges, sizes and weights, so
 * several checks concern the volumes after a fill. Two cases call free functions directly and need
 * no cloud. Create hands out a raw pointer, so a test that creates a cloud ends by passing it to
 * Destroy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../SL_CloudDensityMapTestSupport.h"
#include "Maths/MA_Matrix.h"
#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "Maths/MA_VectorValue.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// A box volume of the size at position with the fill factor and the two shade parameters.
slCloudVolume OfflineBox(const maVector3D& position, const maVector3D& size, float fill, float f1, float f4)
{
    // Fields not set below keep their MakeDefault values. The position goes into the transform and
    // the size is centred on it, so a size of 200 at x 1000 spans 900 to 1100.
    slCloudVolume v = slCloudVolume::MakeDefault();
    maMatrix4x4_MakeTranslation(&v.transform, position);
    v.size = size;
    v.fillFactor = fill;
    v.params[1] = f1;
    v.params[4] = f4;
    return v;
}

struct OfflineFill
{
    // Fill arguments handed to GenerateParticles as they are. A test that varies one of them
    // copies the struct and changes that member, as the zero amount test does.
    float amount = 1.0f;
    float heightScale = 1.0f;
    float origin[2] = {0.5f, 0.5f};
    float scale[2] = {0.001f, 0.001f};
};

void Generate(slOfflineCloud* cloud, uint32_t seed, const slCloudGenerationProperties& p,
              const slCloudDensityMap* map = nullptr, const OfflineFill& fill = OfflineFill())
{
    // The generator is local and seeded anew on each call, so a result depends on the seed and the
    // cloud alone and not on calls made earlier in the test.
    utlRandom g;
    utlRandom_Seed(&g, seed);
    cloud->GenerateParticles(&g, fill.amount, fill.heightScale, 0.4f, 0.6f, fill.origin, fill.scale, map, 0, p);
}
}  // namespace

TEST(OfflineCloud, TheSameSeedSettingsAndShapeGiveTheSameParticles)
{
    twCloudProperties p;
    twDensityImage image(256, 256, 0);
    image.Blob(128, 128, 100, 230);
    slCloudDensityMap* map = twBuildDensityMap({image});
    std::vector<std::vector<slOfflineCloudParticle>> runs;
    // Runs 0 and 1 use seed 7 and run 2 uses seed 8. A new cloud each time keeps state from an
    // earlier fill out of the comparison.
    for (int run = 0; run < 3; ++run)
    {
        slOfflineCloud* cloud = slOfflineCloud::Create();
        cloud->SetAtlas(4, 4, 2, 13);
        cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(400, 120, 300), 1.0f, 0.0f, 0.6f));
        cloud->AppendVolume(OfflineBox(maVector3D(150, 20, 0), maVector3D(300, 100, 500), 1.0f, 0.0f, 0.4f));
        Generate(cloud, run < 2 ? 7 : 8, *p, map);
        runs.push_back(cloud->GetParticles());
        if (run == 0)
        {
            ASSERT_FALSE(cloud->GetParticles().empty());
            // Metaball points are the particle positions, in order.
            ASSERT_EQ(cloud->GetPointCount(), cloud->GetParticles().size());
            // Compares the 12 bytes of x, y and z, so the point must equal the position bit for
            // bit.
            EXPECT_EQ(std::memcmp(&cloud->GetPoints()[3], &cloud->GetParticles()[3].position, 12), 0);
            // The volumes split the point list into consecutive ranges without gaps: each
            // firstPoint is the sum of the counts before it.
            uint32_t first = 0;
            for (uint32_t v = 0; v < cloud->GetVolumeCount(); ++v)
            {
                EXPECT_EQ(cloud->GetVolume(v).firstPoint, first);
                first += cloud->GetVolume(v).pointCount;
            }
            for (const slOfflineCloudParticle& particle : cloud->GetParticles())
            {
                // The lower limit of 0.05 is twice the shade of 0.025 at which the test without a
                // map expects every candidate to be refused.
                EXPECT_GT(particle.opacity, 0.05f);
                // The last two SetAtlas arguments form a half-open range, so 2 and 13 allow frames
                // 2 to 12.
                EXPECT_GE(particle.textureFrame, 2u);
                EXPECT_LT(particle.textureFrame, 13u);
                // The upper limit is two pi as a float, one full turn in radians.
                EXPECT_GE(particle.rotation, 0.0f);
                EXPECT_LE(particle.rotation, 6.2831855f);
            }
        }
        slOfflineCloud::Destroy(cloud);
    }
    // Equal sizes must be asserted first, because the byte comparison reads runs[0].size()
    // particles from both lists.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(slOfflineCloudParticle)), 0);
    // The size test comes first and short-circuits, so memcmp never reads past the end of a
    // shorter list.
    EXPECT_TRUE(runs[2].size() != runs[0].size() ||
                std::memcmp(runs[0].data(), runs[2].data(), runs[0].size() * sizeof(slOfflineCloudParticle)) != 0);
    slCloudDensityMap::Release(map);
}

// A volume's target counts against all particles of the cloud: a later volume whose target is
// below the particles already made gets none, and keeps its size.
TEST(OfflineCloud, ALaterVolumeBelowTheCountMadeGetsNone)
{
    twCloudProperties p;
    slOfflineCloud* cloud = slOfflineCloud::Create();
    cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(1000, 100, 1000), 1.0f, 0.0f, 0.6f));
    cloud->AppendVolume(OfflineBox(maVector3D(0, 300, 0), maVector3D(300, 100, 300), 1.0f, 0.0f, 0.6f));
    // No fill factor: no particles, empty particle bounds, size kept.
    cloud->AppendVolume(OfflineBox(maVector3D(0, 600, 0), maVector3D(500, 100, 500), 0.0f, 0.0f, 0.6f));
    Generate(cloud, 3, *p);
    // Volume 0 has to make plenty of particles, or the smaller target of volume 1 would not fall
    // below the count already made and the next check would prove nothing.
    EXPECT_GT(cloud->GetVolume(0).pointCount, 100u);
    EXPECT_EQ(cloud->GetVolume(1).pointCount, 0u);
    // An empty volume still gets a valid start: the running total at its turn, here all the points
    // of volume 0.
    EXPECT_EQ(cloud->GetVolume(1).firstPoint, cloud->GetVolume(0).pointCount);
    EXPECT_EQ(cloud->GetVolume(1).size.x, 300.0f);
    EXPECT_EQ(cloud->GetVolume(2).pointCount, 0u);
    EXPECT_EQ(cloud->GetVolume(2).size.z, 500.0f);
    // Empty bounds are inverted, with min above max, so a reader must test for that before taking
    // a width from them.
    EXPECT_GT(cloud->GetVolume(2).particleBounds.min.x, cloud->GetVolume(2).particleBounds.max.x);
    // The filled volume's size is its particles' box.
    const slCloudVolume& v = cloud->GetVolume(0);
    EXPECT_FLOAT_EQ(v.size.x, v.particleBounds.max.x - v.particleBounds.min.x);
    // The inverted boxes of the empty volumes must not leak into the cloud's own bounds and make
    // them infinite.
    EXPECT_TRUE(std::isfinite(cloud->GetBounds().min.x));
    for (const slOfflineCloudParticle& particle : cloud->GetParticles())
        EXPECT_EQ(particle.volumeIndex, 0u);
    slOfflineCloud::Destroy(cloud);
}

// Without a map a candidate's opacity is min(2 x shade, 1); at a shade of 0.025 or less every
// candidate is refused and the fill gives up after its bounded attempts.
TEST(OfflineCloud, WithoutAMapOpacityFollowsTheShade)
{
    struct Case
    {
        float shade;
        float opacity;  // 0: nothing kept
    };
    // Worked through: 0.3 gives 0.6, 0.5 just reaches 1, and 0.9 gives 1.8, which is capped at 1.
    // A shade of 0.025 gives 0.05, which does not exceed the limit and is refused.
    const Case cases[] = {{0.3f, 0.6f}, {0.5f, 1.0f}, {0.9f, 1.0f}, {0.025f, 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        twCloudProperties p;
        slOfflineCloud* cloud = slOfflineCloud::Create();
        // params[1] = 0 makes the shade params[4] itself.
        cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(600, 100, 600), 1.0f, 0.0f, c.shade));
        // The capture must exist before Generate runs, since the message it looks for is logged
        // during the fill.
        twLogCapture log;
        Generate(cloud, 11, *p);
        if (c.opacity == 0.0f)
        {
            EXPECT_TRUE(cloud->GetParticles().empty()) << c.shade;
            EXPECT_TRUE(cloud->FillGaveUp()) << c.shade;
            EXPECT_NE(log.Text().find("gave up"), std::string::npos) << c.shade;
        }
        else
        {
            ASSERT_FALSE(cloud->GetParticles().empty()) << c.shade;
            EXPECT_FALSE(cloud->FillGaveUp());
            for (const slOfflineCloudParticle& particle : cloud->GetParticles())
            {
                EXPECT_FLOAT_EQ(particle.opacity, c.opacity) << c.shade;
                EXPECT_FLOAT_EQ(particle.shade, c.shade);
            }
            // The weight is the mean opacity of the target times the test multiplier.
            EXPECT_NEAR(cloud->GetVolume(0).metaballWeight, c.opacity * 0.1f, 1e-4f);
        }
        slOfflineCloud::Destroy(cloud);
    }
}

TEST(OfflineCloud, NoAmountGeneratesNothingAndLeavesTheShape)
{
    twCloudProperties p;
    slOfflineCloud* cloud = slOfflineCloud::Create();
    cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(600, 100, 600), 1.0f, 0.0f, 0.5f));
    Generate(cloud, 1, *p);
    ASSERT_FALSE(cloud->GetParticles().empty());
    // Bounds and size are copied by value, because the second Generate works on the same cloud and
    // a reference would compare the new state with itself.
    const maAlignedBox before = cloud->GetBounds();
    const maVector3D size = cloud->GetVolume(0).size;
    OfflineFill none;
    none.amount = 0.0f;
    // With an amount of zero the old particles are dropped, but the volume size and bounds left by
    // the first fill stay.
    Generate(cloud, 1, *p, nullptr, none);
    EXPECT_TRUE(cloud->GetParticles().empty());
    EXPECT_EQ(cloud->GetVolume(0).size.x, size.x);
    EXPECT_EQ(cloud->GetBounds().max.y, before.max.y);
    slOfflineCloud::Destroy(cloud);
}

TEST(OfflineCloud, ParticlesGrowTowardsTheEdgeOnlyNearTheCentre)
{
    struct Case
    {
        maVector3D position;
        float m;
        float bias;
        float expected;
    };
    // The values follow max(0, (1 - distance / m - bias) / (1 - bias)). For (30, 0, 40) the
    // distance is 50, so with m 100 and bias 0.25 the factor is 0.25 / 0.75, a third. At distance
    // 300 the raw value is negative and is held at 0.
    const Case cases[] = {
        {{0, 0, 0}, 100.0f, 0.0f, 1.0f},  {{100, 0, 0}, 100.0f, 0.0f, 0.0f}, {{0, 0, 300}, 100.0f, 0.0f, 0.0f},
        {{0, 50, 0}, 100.0f, 0.0f, 0.5f}, {{0, 0, 0}, 100.0f, 0.5f, 1.0f},   {{0, 50, 0}, 100.0f, 0.5f, 0.0f},
        {{30, 0, 40}, 100.0f, 0.25f, (0.5f - 0.25f) / 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(slOfflineCloud_EnlargeFactor(c.position, c.m, c.bias), c.expected, 1e-6f)
            << c.position.x << "," << c.position.y << "," << c.position.z << " bias " << c.bias;
}

TEST(OfflineCloud, RandomPointsLieOnTheBoxSurface)
{
    utlRandom g;
    utlRandom_Seed(&g, 5);
    const maVector3D a(-10, -20, -30), b(10, 20, 30);
    int faces[3] = {};
    for (int i = 0; i < 300; ++i)
    {
        const maVector3D p = slOfflineCloud_RandomPointOnBox(&g, a, b);
        // Exact comparison is intended: a point on a face must carry that face's coordinate
        // unchanged, not a value rounded near it.
        const bool onX = p.x == a.x || p.x == b.x, onY = p.y == a.y || p.y == b.y, onZ = p.z == a.z || p.z == b.z;
        ASSERT_TRUE(onX || onY || onZ);
        // A point on an edge or corner counts once, for the first matching axis in the order x, y,
        // z.
        faces[onX ? 0 : (onY ? 1 : 2)]++;
        ASSERT_TRUE(p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z);
    }
    // Each pair of opposite faces must receive more than 50 of the 300 points, so a pair that is
    // left out or rarely picked fails.
    for (int f : faces)
        EXPECT_GT(f, 50);
}

// The light's camera stands 2r back from the bounds' centre along the light; the view-projection
// takes the centre to the middle of the light's square and the texture matrix to (0.5, 0.5).
TEST(OfflineCloud, LightMatricesFrameTheWorldBounds)
{
    twCloudProperties p;
    slOfflineCloud* cloud = slOfflineCloud::Create();
    cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(200, 100, 200), 1.0f, 0.0f, 0.5f));
    // No particles are generated, so the bounds come from the volume box. UpdateBounds has to run
    // before UpdateWorldBounds, which places those local bounds in the world.
    cloud->UpdateBounds();
    maMatrix4x4_MakeTranslation(&cloud->WorldTransform(), maVector3D(1000, 500, -300));
    cloud->UpdateWorldBounds();
    EXPECT_FLOAT_EQ(cloud->GetWorldBounds().min.x, 900.0f);
    EXPECT_FLOAT_EQ(cloud->GetWorldBounds().max.y, 550.0f);
    // Half the diagonal of the box: 0.5 x sqrt(90000) = 150, which puts the camera 300 from the
    // centre. For the light pointing straight down it stands at (1000, 800, -300).
    const float r = 0.5f * std::sqrt(200.0f * 200.0f + 100.0f * 100.0f + 200.0f * 200.0f);
    // The first direction is parallel to the y axis, where a view basis built with y as its up
    // vector would collapse. The second is not of unit length, so it also checks that the
    // direction is normalised.
    for (const maVector3D& direction : {maVector3D(0, -1, 0), maVector3D(0.3f, -0.8f, 0.5f)})
    {
        slCloudLightingSettings settings;
        settings.lightDirection = direction;
        cloud->ComputeLightMatrices(settings);
        const maVector3D L = maVector3D_Unit(direction);
        const maMatrix4x4& camera = cloud->GetLightCamera();
        // Vectors are rows here, so row 3 of the matrix holds the camera's position and row 0 its
        // sideways axis.
        EXPECT_NEAR(camera.m[3][0], 1000.0f - 2 * r * L.x, 1e-2f);
        EXPECT_NEAR(camera.m[3][1], 500.0f - 2 * r * L.y, 1e-2f);
        EXPECT_NEAR(camera.m[3][2], -300.0f - 2 * r * L.z, 1e-2f);
        maVector4D clip, texture;
        maMatrix4x4_TransformVector4(&clip, cloud->GetLightViewProjection(), maVector4D(1000, 500, -300, 1));
        EXPECT_NEAR(clip.x, 0.0f, 1e-4f);
        EXPECT_NEAR(clip.y, 0.0f, 1e-4f);
        maMatrix4x4_TransformVector4(&texture, cloud->GetLightTextureMatrix(), maVector4D(1000, 500, -300, 1));
        EXPECT_NEAR(texture.x, 0.5f, 1e-4f);
        EXPECT_NEAR(texture.y, 0.5f, 1e-4f);
        // A point r to the side of the centre reaches the square's edge.
        const maVector3D side(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
        maMatrix4x4_TransformVector4(&clip, cloud->GetLightViewProjection(),
                                     maVector4D(1000 + r * side.x, 500 + r * side.y, -300 + r * side.z, 1));
        // The absolute value accepts either edge, since the sign depends on which way the sideways
        // axis points.
        EXPECT_NEAR(std::fabs(clip.x), 1.0f, 1e-4f);
    }
    slOfflineCloud::Destroy(cloud);
}

TEST(OfflineCloud, ThinningKeepsAboutOneInN)
{
    twCloudProperties p;
    slOfflineCloud* cloud = slOfflineCloud::Create();
    cloud->AppendVolume(OfflineBox(maVector3D(0, 0, 0), maVector3D(600, 100, 600), 1.0f, 0.0f, 0.3f));
    Generate(cloud, 2, *p);
    const std::vector<slOfflineCloudParticle> original = cloud->GetParticles();
    ASSERT_GT(original.size(), 50u);
    // Both 0 and 1 mean no thinning, and the list must stay the same byte for byte.
    for (uint16_t n : {uint16_t(0), uint16_t(1)})
    {
        cloud->ThinParticles(n);
        ASSERT_EQ(cloud->GetParticles().size(), original.size()) << n;
        EXPECT_EQ(std::memcmp(cloud->GetParticles().data(), original.data(),
                              original.size() * sizeof(slOfflineCloudParticle)),
                  0);
    }
    // A visit that does not fall on a multiple of n moves the last particle into its slot; the
    // moved particle is not visited itself and keeps its shade.
    for (uint16_t n : {uint16_t(2), uint16_t(3), uint16_t(5)})
    {
        // ThinParticles edits the list in place, so each n starts again from the full copy.
        cloud->Particles() = original;
        cloud->ThinParticles(n);
        const std::vector<slOfflineCloudParticle>& kept = cloud->GetParticles();
        EXPECT_LT(kept.size(), original.size()) << n;
        // More than one in n survive because the moved particles stay as well. By that rule six
        // particles at n = 3 keep slots 0 and 3 and refill slots 1 and 2 from the end, leaving
        // four rather than two.
        EXPECT_GT(kept.size(), original.size() / n) << n;
        EXPECT_EQ(std::memcmp(&kept[0].position, &original[0].position, 12), 0);
        // The first visit is number 0, a multiple of any n, so the first particle stays in place.
        // Its shade grows by n to make up for the lost ones, up to 1: 0.6 for n = 2, 0.9 for 3,
        // and 1.5 capped to 1 for 5.
        EXPECT_FLOAT_EQ(kept[0].shade, std::min(0.3f * n, 1.0f));
        int thinned = 0;
        for (const slOfflineCloudParticle& particle : kept)
        {
            // A survivor has either the scaled shade or the untouched 0.3, and nothing between.
            // The exact comparison works because the expected value is computed with the same
            // float arithmetic.
            const bool scaled = particle.shade == std::min(0.3f * n, 1.0f);
            EXPECT_TRUE(scaled || particle.shade == 0.3f) << n;
            thinned += scaled ? 1 : 0;
            // Survivors change order, so each is looked up by position in the whole original list.
            bool found = false;
            for (const slOfflineCloudParticle& o : original)
                found = found || std::memcmp(&o.position, &particle.position, 12) == 0;
            EXPECT_TRUE(found);
        }
        EXPECT_GT(thinned, 0);
    }
    slOfflineCloud::Destroy(cloud);
}
