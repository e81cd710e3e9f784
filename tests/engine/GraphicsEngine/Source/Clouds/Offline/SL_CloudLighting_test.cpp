#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "Maths/MA_VectorValue.h"
#include "Utility/UTL_Random.h"

namespace
{
// The direct light a particle gets from an untouched raster: 1 x 100 x 0.9 / (4 pi) x 0.09.
const float k_lightFull = 100.0f * 0.9f / (4.0f * 3.14159265358979f) * 0.09f;

// A cloud at position whose particles stand in a column along y (size each), in order.
slOfflineCloud* ColumnCloud(const maVector3D& position, const std::vector<float>& heights, float size)
{
    slOfflineCloud* cloud = slOfflineCloud::Create();
    slCloudVolume v = slCloudVolume::MakeDefault();
    v.size = maVector3D(size * 2, heights.empty() ? 1.0f : heights.back() - heights.front() + size * 2, size * 2);
    cloud->AppendVolume(v);
    cloud->UpdateBounds();
    for (float y : heights)
    {
        slOfflineCloudParticle particle{};
        particle.position = maVector3D(0, y, 0);
        particle.size = size;
        particle.opacity = 1.0f;
        cloud->Particles().push_back(particle);
    }
    // Bounds around the particles.
    slCloudVolume& volume = cloud->GetVolume(0);
    maMatrix4x4_MakeTranslation(&volume.transform,
                                maVector3D(0, heights.empty() ? 0.0f : (heights.front() + heights.back()) / 2, 0));
    cloud->UpdateBounds();
    maMatrix4x4_MakeTranslation(&cloud->WorldTransform(), position);
    return cloud;
}
}  // namespace

TEST(CloudLighting, TheFrameTurnsAwayFromAVerticalLight)
{
    struct Case
    {
        maVector3D light;
        maVector3D base;  // the axis the frame is built on
    };
    const Case cases[] = {
        {{0, -1, 0}, {1, 0, 0}},
        {{0, 1, 0}, {1, 0, 0}},
        {{0.1f, -0.99f, 0.0f}, {1, 0, 0}},
        {{0.3f, -0.9f, 0.3f}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const maVector3D L = maVector3D_Unit(c.light);
        maVector3D side, up;
        slCloudLighting_Frame(L, &side, &up);
        const maVector3D expectedSide = maVector3D_Unit(maVector3D_CrossOf(L, c.base));
        EXPECT_NEAR(side.x, expectedSide.x, 1e-6f) << c.light.x << "," << c.light.y;
        EXPECT_NEAR(side.y, expectedSide.y, 1e-6f);
        EXPECT_NEAR(side.z, expectedSide.z, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(side, L), 0.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(up, L), 0.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Dot(up, side), 0.0f, 1e-6f);
        EXPECT_NEAR(maVector3D::Length(up), 1.0f, 1e-6f);
    }
}

TEST(CloudLighting, TheRasterClampsAndSpreadsAtLeastOneCell)
{
    slCloudLightRaster raster;
    raster.Clear();
    const maVector3D L(0, -1, 0);
    raster.SetProjection(maVector3D(0, 0, 0), 100.0f, maVector3D(0, 110, 0), L);
    EXPECT_FLOAT_EQ(raster.GetNear(), 10.0f);
    struct Case
    {
        maVector3D p;
        int column, row;
    };
    const maVector3D side = raster.GetSide(), up = raster.GetUp();
    const Case cases[] = {
        {{0, 0, 0}, 16, 16},
        {maVector3D_Scaled(side, 1.0e6f), 31, 16},
        {maVector3D_Scaled(side, -1.0e6f), 0, 16},
        {maVector3D_Add(maVector3D_Scaled(up, 5.0e3f), maVector3D_Scaled(side, -5.0e3f)), 0, 31},
        {maVector3D_Scaled(up, -99.0f), 16, 0},
    };
    for (const Case& c : cases)
    {
        int column, row;
        raster.CellOf(c.p, &column, &row);
        EXPECT_EQ(column, c.column) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(row, c.row) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // At the origin the spread computes to 0 and samples one cell; far along it grows.
    EXPECT_EQ(raster.SpreadCells(maVector3D(0, 110, 0)), 1);
    EXPECT_EQ(raster.SpreadCells(maVector3D(0, 109, 0)), 1);
    EXPECT_EQ(raster.SpreadCells(maVector3D(0, -90, 0)), int(200.0f * 0.3f * 32.0f / 200.0f));
}

// The four directional samples weigh their own quadrant 1.5, the two beside it 0.75 and the one
// across 1.
TEST(CloudLighting, DirectionalSamplesWeighTheirQuadrants)
{
    slCloudLightRaster raster;
    raster.Clear();
    // Rectangle of cells 8..12 (spread 4 around 10): quadrants 8..9 and 10..12; the high-column,
    // high-row quadrant is dark.
    for (int row = 10; row <= 12; ++row)
        for (int column = 10; column <= 12; ++column)
            raster.Cell(column, row) = {0.0f, 0.0f, 0.0f, 0.0f};
    slCloudLightCell mean, samples[4];
    raster.Gather(10, 10, 4, &mean, samples);
    EXPECT_FLOAT_EQ(mean.r, 16.0f / 25.0f);
    EXPECT_FLOAT_EQ(samples[0].r, (1.5f + 0.75f + 0.75f + 0.0f) / 4.0f);
    EXPECT_FLOAT_EQ(samples[1].r, (0.0f * 0.75f + 1.5f + 0.75f + 1.0f) / 4.0f);
    EXPECT_FLOAT_EQ(samples[2].r, (1.5f + 0.75f + 1.0f) / 4.0f);
    EXPECT_FLOAT_EQ(samples[3].r, (0.0f + 0.75f + 0.75f + 1.0f) / 4.0f);
    // A rectangle one cell wide (clamped at the border) gives the mean four times.
    raster.Gather(0, 31, 1, &mean, samples);
    for (const slCloudLightCell& s : samples)
        EXPECT_EQ(s.r, mean.r);
    // A splat darkens exactly the cells under the footprint.
    raster.Clear();
    raster.SetProjection(maVector3D(0, 0, 0), 100.0f, maVector3D(0, 110, 0), maVector3D(0, -1, 0));
    raster.Splat(maVector3D(0, 0, 0), 10.0f, {0.25f, 0.25f, 0.25f, 0.0f});
    EXPECT_EQ(raster.Cell(16, 16).r, 0.25f);
    EXPECT_EQ(raster.Cell(15, 15).r, 0.25f);
    EXPECT_EQ(raster.Cell(18, 16).r, 1.0f);
    EXPECT_EQ(raster.Cell(16, 13).r, 1.0f);
}

// One cloud alone: the particle farthest along the light is lit by the clear raster, the ones
// behind it less; the cloud's particles end sorted by falling light depth.
TEST(CloudLighting, ASingleCloudEndsSortedByFallingLightDepth)
{
    slOfflineCloud* cloud = ColumnCloud(maVector3D(0, 1000, 0), {-60, 40, -20, 0, 60, 20, -40}, 15.0f);
    slCloudLightingSettings settings;
    settings.lightDirection = maVector3D(0, -1, 0);
    settings.lightColour = maVector3D(1.0f, 0.5f, 0.25f);
    settings.secondColour = maVector3D(0.1f, 0.2f, 0.3f);
    utlRandom g;
    utlRandom_Seed(&g, 4);
    settings.jitterGenerator = &g;
    slOfflineCloud* list[1] = {cloud};
    slCloudLighting_LightClouds(settings, list, 1);
    const std::vector<slOfflineCloudParticle>& particles = cloud->GetParticles();
    ASSERT_EQ(particles.size(), 7u);
    for (size_t i = 1; i < particles.size(); ++i)
        EXPECT_GE(particles[i - 1].lightDepth, particles[i].lightDepth);
    // Farthest along a downward light: the lowest particle, lit first by the clear raster.
    EXPECT_EQ(particles[0].position.y, -60.0f);
    EXPECT_FLOAT_EQ(particles[0].colourB.x, k_lightFull);
    EXPECT_FLOAT_EQ(particles[0].colourB.y, k_lightFull * 0.5f);
    EXPECT_FLOAT_EQ(particles[0].cornerLight[2].z, k_lightFull * 0.25f);
    for (size_t i = 1; i < particles.size(); ++i)
        EXPECT_LT(particles[i].colourB.x, particles[0].colourB.x) << i;
    for (const slOfflineCloudParticle& particle : particles)
    {
        EXPECT_EQ(particle.colourA.y, 0.2f);
        for (float value : particle.cornerValues)
        {
            EXPECT_GE(value, -0.15f);
            EXPECT_LE(value, 0.15f);
        }
    }
    slOfflineCloud::Destroy(cloud);
}

// Particles go farthest along the light first, so the cloud farther along it shades the other;
// being gathered as an occluder in a later pass does not take away a cloud's own light.
TEST(CloudLighting, OccludersShadeTheTargetAndKeepTheirOwnLight)
{
    struct Case
    {
        const char* name;
        maVector3D light;
        bool upperShaded;
    };
    const Case cases[] = {{"light falling", {0, -1, 0}, true}, {"light rising", {0, 1, 0}, false}};
    for (const Case& c : cases)
    {
        slCloudLightingSettings settings;
        settings.lightDirection = c.light;
        utlRandom g;
        utlRandom_Seed(&g, 9);
        settings.jitterGenerator = &g;

        slOfflineCloud* alone = ColumnCloud(maVector3D(0, 0, 0), {0}, 20.0f);
        slOfflineCloud* single[1] = {alone};
        slCloudLighting_LightClouds(settings, single, 1);
        const float unshaded = alone->GetParticles()[0].colourB.x;
        EXPECT_FLOAT_EQ(unshaded, k_lightFull) << c.name;

        slOfflineCloud* lower = ColumnCloud(maVector3D(0, 0, 0), {0}, 20.0f);
        slOfflineCloud* upper = ColumnCloud(maVector3D(5, 200, 0), {0}, 20.0f);
        slOfflineCloud* both[2] = {upper, lower};
        slCloudLighting_LightClouds(settings, both, 2);
        slOfflineCloud* shaded = c.upperShaded ? upper : lower;
        slOfflineCloud* clear = c.upperShaded ? lower : upper;
        EXPECT_FLOAT_EQ(clear->GetParticles()[0].colourB.x, unshaded) << c.name;
        // Shaded, and kept although the other cloud's pass gathered it afterwards (a reset would
        // leave the gathered colour, 1).
        EXPECT_LT(shaded->GetParticles()[0].colourB.x, unshaded) << c.name;
        EXPECT_NE(shaded->GetParticles()[0].colourB.x, 1.0f) << c.name;
        EXPECT_LT(shaded->GetParticles()[0].cornerLight[0].x, unshaded) << c.name;
        slOfflineCloud::Destroy(alone);
        slOfflineCloud::Destroy(lower);
        slOfflineCloud::Destroy(upper);
    }
}

// A cloud beside the light's square of the target is no occluder.
TEST(CloudLighting, CloudsOffTheTargetsSquareDoNotShadeIt)
{
    slCloudLightingSettings settings;
    settings.lightDirection = maVector3D(0, -1, 0);
    slOfflineCloud* target = ColumnCloud(maVector3D(0, 200, 0), {0}, 20.0f);
    slOfflineCloud* far = ColumnCloud(maVector3D(500, 0, 0), {0}, 20.0f);
    slOfflineCloud* list[2] = {target, far};
    slCloudLighting_LightClouds(settings, list, 2);
    EXPECT_FLOAT_EQ(target->GetParticles()[0].colourB.x, k_lightFull);
    slOfflineCloud::Destroy(target);
    slOfflineCloud::Destroy(far);
}
