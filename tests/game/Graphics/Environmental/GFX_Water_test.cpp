#include "Graphics/Environmental/GFX_Water.h"

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Projection.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The water started on local records; stopped and reset after each case.
class GfxWater : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (gfxWater::IsStarted())
            gfxWater::Shutdown();
        gfxWater::SetReflectionsQuality(1);
    }

    gfxOceanSettings m_ocean;
    gfxShinyWaterSettings m_shiny;
};

// The world-space frustum of a camera at the origin looking along forward (any length): 60 degrees,
// square, from the engine's view-projection.
maFrustum CameraFrustum(maVector3D forward)
{
    maVector3D::Normalised(&forward, forward);
    maMatrix4x4 orientation, view, projection, viewProjection;
    maMatrix4x4_MakeOrientation(&orientation, maVector3D(0.0f, 0.0f, 0.0f), forward, maVector3D(0.0f, 1.0f, 0.0f));
    maMatrix4x4_InvertOrthonormal(&view, orientation);
    maMatrix4x4_MakePerspectiveFov(&projection, 1.0471976f, 1.0f, 1000.0f);
    maMatrix4x4_Multiply(&viewProjection, projection, view);
    maFrustum frustum;
    maFrustum_FromMatrix(&frustum, viewProjection);
    return frustum;
}
} // namespace

TEST_F(GfxWater, StartsOnceKeepsTheOceanColourAndStops)
{
    m_ocean.WaterColor = maVector4D(0.5f, 0.25f, 0.125f, 1.0f);
    EXPECT_FALSE(gfxWater::IsStarted());
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    EXPECT_TRUE(gfxWater::IsStarted());
    EXPECT_TRUE(gfxWater::IsVisible());
    EXPECT_FALSE(gfxWater::IsRenderingReflection());
    EXPECT_EQ(gfxWater::GetShinySettings(), &m_shiny);
    EXPECT_EQ(gfxWater::GetWaterColour()[1], 0.25f);
    EXPECT_DEATH(gfxWater::Startup(true, &m_ocean, &m_shiny), "gfxWater has already been started");
    gfxWater::Shutdown();
    EXPECT_FALSE(gfxWater::IsStarted());
    gfxWater::Startup(true, &m_ocean, &m_shiny); // a stopped water starts again
    EXPECT_TRUE(gfxWater::IsStarted());
}

TEST_F(GfxWater, TheShinyRecordKeepsItsDefaults)
{
    EXPECT_EQ(m_shiny.Implementation, gfxShinyWaterSettings::DisabledUseOldWater);
    EXPECT_EQ(m_shiny.VisibleDepth, 1200.0f);
    EXPECT_EQ(m_shiny.DeepWaterColour.y, 0.22f);
    EXPECT_EQ(m_shiny.ScatterAttenuationDistance, 1000.0f);
    EXPECT_EQ(m_shiny.FlowSpeedMultiplier, 1.0f);
    EXPECT_FALSE(m_shiny.UseGlobalVisibleDepth);
    EXPECT_EQ(m_ocean.ReflectionHeight, 0.0f);
}

TEST_F(GfxWater, DepthConstantsNeverDivideByZero)
{
    struct Case
    {
        const char* name;
        bool useGlobal;
        float globalDepth;
        float ownDepth;
        float expected;
    };
    const Case cases[] = {
        {"global depth 0", true, 0.0f, 50.0f, 1.0f / 1.1920929e-7f},
        {"own depth 0", false, 1200.0f, 0.0f, 1.0f / 1.1920929e-7f},
        {"global depth", true, 1200.0f, 0.0f, 1.0f / (1200.0f + 1.1920929e-7f)},
        {"own depth", false, 0.0f, 30.0f, 1.0f / (30.0f + 1.1920929e-7f)},
    };
    for (const Case& c : cases)
    {
        m_shiny.UseGlobalVisibleDepth = c.useGlobal;
        m_shiny.VisibleDepth = c.globalDepth;
        const float value = gfxWater::OneOverVisibleDepth(&m_shiny, c.ownDepth);
        EXPECT_TRUE(std::isfinite(value)) << c.name;
        EXPECT_FLOAT_EQ(value, c.expected) << c.name;
    }
    EXPECT_FLOAT_EQ(gfxWater::OneOverDepth(0.0f), 8388608.0f);
}

TEST_F(GfxWater, TheMirrorReflectsAboutTheReflectionHeight)
{
    const maMatrix4x4 mirror = gfxWater::MakeReflectionMirror(10.0f);
    maVector3D out;
    maMatrix4x4_TransformPoint(&out, mirror, maVector3D(3.0f, 12.0f, -4.0f));
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 8.0f);
    EXPECT_FLOAT_EQ(out.z, -4.0f);
    maMatrix4x4_TransformPoint(&out, mirror, maVector3D(0.0f, 10.0f, 0.0f));
    EXPECT_FLOAT_EQ(out.y, 10.0f); // the plane stays
}

TEST_F(GfxWater, TheWaterIsVisibleOnlyWhenTheViewReachesBelowTheHorizon)
{
    struct Case
    {
        const char* name;
        maVector3D forward;
        bool visible;
    };
    const Case cases[] = {
        {"straight up", maVector3D(0.0f, 1.0f, 0.0f), false},
        {"steeply up", maVector3D(0.0f, 0.9f, 0.2f), false},
        {"up, the lower edges just below the horizon", maVector3D(0.0f, 0.5f, 1.0f), true},
        {"up, the lower edges above the horizon", maVector3D(0.0f, 1.0f, 0.5f), false},
        {"level", maVector3D(0.0f, 0.0f, 1.0f), true},
        {"straight down", maVector3D(0.0f, -1.0f, 0.0f), true},
    };
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    for (const Case& c : cases)
    {
        const maFrustum frustum = CameraFrustum(c.forward);
        gfxWater::RenderOffscreen(frustum.planes);
        EXPECT_EQ(gfxWater::IsVisible(), c.visible) << c.name;
        EXPECT_FALSE(gfxWater::HasReflectionTargets()) << c.name;
        gfxWater::EndFrame();
    }
    const maFrustum up = CameraFrustum(maVector3D(0.0f, 1.0f, 0.0f));
    gfxWater::TestVisibility(up.planes);
    gfxWater::TestVisibility(nullptr); // no volume keeps the flag
    EXPECT_FALSE(gfxWater::IsVisible());
}

TEST_F(GfxWater, WithoutReflectionsTheReflectionIsTheBlackTransparentTexture)
{
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    gfxWater::SetReflectionsQuality(0);
    gfxWater::BeginFrame();
    EXPECT_FALSE(gfxWater::HasReflectionTargets());
    const pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(pmTextureDefaults_GetBlackTransparent(), nullptr);
    EXPECT_EQ(gfxWater::GetReflectionTexture(), pmTextureDefaults_GetBlackTransparent());
    gfxWater::SetReflectionsQuality(1);
    EXPECT_EQ(gfxWater::GetReflectionTexture(), nullptr); // no targets outside a frame
}

// The water debug page: the ocean's reflection height, and below it the mean height of the file's
// rivers and lakes only when it gave some; a new start forgets them. The page's sea height and
// colour edit the level's record, the colour also the water's copy.
TEST_F(GfxWater, TheDebugPageShowsTheReflectionHeightAndSuggestsTheSurfacesMean)
{
    const char* const file = R"(<WaterBodies>
  <BasicRiver Height="1" FlowSpeed="0" MaxVisibleDepth="10">
    <ControlPoints><Vector4D X="0" Y="0" Z="0" W="10"/><Vector4D X="0" Y="100" Z="0" W="10"/></ControlPoints>
  </BasicRiver>
  <WaterBody Height="6" MaxVisibleDepth="10">
    <ControlPoints>
      <Vector2D X="0" Y="0"/><Vector2D X="10" Y="0"/><Vector2D X="10" Y="10"/><Vector2D X="0" Y="10"/>
    </ControlPoints>
    <ControlPointIndexList>
      <IndexList><Index>0</Index><Index>1</Index><Index>2</Index><Index>3</Index></IndexList>
    </ControlPointIndexList>
  </WaterBody>
</WaterBodies>)";
    gfxLevelWater water;
    ASSERT_TRUE(water.LoadBuffer(file, std::strlen(file), "debug_page.xml"));
    m_ocean.ReflectionHeight = 10.0f;
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    EXPECT_EQ(gfxWater::DebugPageLines(), std::vector<std::string>{"Water reflection height: 10.000000"});
    gfxWater::SetLevelWater(&water);
    EXPECT_EQ(gfxWater::GetSurfaceCount(), 2);
    EXPECT_EQ(gfxWater::DebugPageLines(), (std::vector<std::string>{"Water reflection height: 10.000000",
                                                                     "Suggested water reflection height: 3.500000"}));

    gfxOcean::SetHeight(-4.0f);
    EXPECT_EQ(m_ocean.Height, -4.0f);
    EXPECT_EQ(gfxOcean::GetHeight(), -4.0f);
    gfxOcean::SetWaterColour(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(m_ocean.WaterColor.y, 0.2f);
    EXPECT_EQ(gfxOcean::GetWaterColour().w, 0.4f);
    EXPECT_EQ(gfxWater::GetWaterColour()[2], 0.3f);
    EXPECT_FALSE(gfxOcean::DrawNormalMapDebug()) << "no map outside the frame";

    gfxWater::Shutdown();
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    EXPECT_EQ(gfxWater::GetSurfaceCount(), 0);
    EXPECT_EQ(gfxWater::DebugPageLines().size(), 1u);
    gfxWater::SetLevelWater(nullptr);
    water.Clear();
}

// A river's banks as drawn over a ground: each bank's outline point goes out along its cross line
// to where the ground stands 4 above the surface, from half the half width to 12 half widths, its
// inner row at a fifth of the way; without a ground the file's banks stay. Only x moves here (the
// river runs along z), and every vertex keeps its surface height and shore factor.
TEST(WaterBanks, ARiversBanksLieWhereTheGroundRisesAboveItsSurface)
{
    gfxRiver river;
    river.points = {{0.0f, 0.0f}, {0.0f, 50.0f}, {0.0f, 100.0f}};
    river.widths = {20.0f, 20.0f, 20.0f};
    river.heights = {10.0f, 10.0f, 10.0f};
    river.Prepare();
    ASSERT_EQ(river.vertices.size(), 12u);
    const struct
    {
        const char* what;
        float (*ground)(float x, float z);
        float bank;
    } cases[] = {
        {"a trough rising past 14 at 44 out", [](float x, float) { return std::fabs(x) - 30.0f; }, 44.0f},
        {"ground above the water", [](float, float) { return 100.0f; }, 5.0f},
        {"ground far below", [](float, float) { return -100.0f; }, 120.0f},
        {"no ground", nullptr, 10.0f},
    };
    for (const auto& c : cases)
    {
        const std::vector<gfxWaterVertex> drawn = gfxWater_RiverBanksOnGround(river, c.ground);
        ASSERT_EQ(drawn.size(), river.vertices.size()) << c.what;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            const float side = river.vertices[i].position.x > 0.0f ? 1.0f : -1.0f;
            const float expected = (i % 2 == 0 ? 1.0f : 0.2f) * c.bank;
            EXPECT_NEAR(drawn[i].position.x, side * expected, 0.01f) << c.what << ", vertex " << i;
            EXPECT_NEAR(drawn[i].position.z, river.vertices[i].position.z, 0.01f) << c.what << ", vertex " << i;
            EXPECT_EQ(drawn[i].position.y, 10.0f) << c.what;
            EXPECT_EQ(drawn[i].uvw[2], river.vertices[i].uvw[2]) << c.what << ", vertex " << i;
        }
    }
    // The collision keeps the file's banks.
    ASSERT_EQ(river.shapes.size(), 2u);
    EXPECT_TRUE(river.shapes[0]->ContainsPoint(9.0f, 25.0f));
    EXPECT_FALSE(river.shapes[0]->ContainsPoint(11.0f, 25.0f));
}

// A river segment is culled by the sphere of what it draws: with its banks pushed out over a low
// ground the sphere takes in the widened water, which the file's quad (the collision's sphere)
// leaves out, so a view that sees only the widened part still draws the segment.
TEST(WaterBanks, EachSegmentIsCulledByTheSphereOfItsDrawnBanks)
{
    gfxRiver river;
    river.points = {{0.0f, 0.0f}, {0.0f, 50.0f}, {0.0f, 100.0f}};
    river.widths = {20.0f, 20.0f, 20.0f};
    river.heights = {10.0f, 10.0f, 10.0f};
    river.Prepare();
    ASSERT_EQ(river.shapes.size(), 2u);
    const auto distance = [](const maVector3D& a, const maVector3D& b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const struct
    {
        const char* what;
        float (*ground)(float x, float z);
        bool widened;
    } cases[] = {
        {"the file's banks", nullptr, false},
        {"banks 12 half widths out", [](float, float) { return -100.0f; }, true},
    };
    for (const auto& c : cases)
    {
        const std::vector<gfxWaterVertex> drawn = gfxWater_RiverBanksOnGround(river, c.ground);
        const std::vector<maBoundingSphere> spheres = gfxWater_RiverSegmentSpheres(drawn, river.indices);
        ASSERT_EQ(spheres.size(), 2u) << c.what;
        for (size_t j = 0; j < spheres.size(); ++j)
        {
            ASSERT_GT(spheres[j].radius, 0.0f) << c.what;
            for (size_t k = 18 * j; k < 18 * j + 18; ++k)
                EXPECT_LE(distance(spheres[j].centre, drawn[river.indices[k]].position), spheres[j].radius * 1.0001f)
                    << c.what << ", segment " << j << ", index " << k;
            // Halfway along the segment, 100 out on the water the widened banks draw.
            const maVector3D widenedWater(100.0f, 10.0f, 25.0f + 50.0f * float(j));
            EXPECT_EQ(distance(spheres[j].centre, widenedWater) <= spheres[j].radius, c.widened) << c.what << ", " << j;
            EXPECT_GT(distance(river.shapes[j]->sphereCentre, widenedWater), river.shapes[j]->sphereRadius)
                << "the file's quad leaves it out";
        }
    }
    // Indices past the vertices give a sphere that no view sees; a short tail none.
    std::vector<uint32_t> broken(river.indices.begin(), river.indices.begin() + 18);
    broken[5] = uint32_t(river.vertices.size());
    broken.resize(30, 0u);
    const std::vector<maBoundingSphere> spheres = gfxWater_RiverSegmentSpheres(river.vertices, broken);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_LT(spheres[0].radius, 0.0f);
    EXPECT_TRUE(gfxWater_RiverSegmentSpheres(river.vertices, {}).empty());
}
