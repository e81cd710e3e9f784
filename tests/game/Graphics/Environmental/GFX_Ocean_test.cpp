#include "Graphics/Environmental/GFX_Ocean.h"

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Maths/MA_Projection.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>

TEST(GfxOceanGrid, TheLevelsGridCoversTheUnitSquareWithTwoTrianglesACell)
{
    std::vector<gfxOceanVertex> vertices;
    std::vector<uint32_t> indices;
    gfxOcean::BuildGrid(32, 64, &vertices, &indices);
    ASSERT_EQ(vertices.size(), 2145u); // 33 x 65
    ASSERT_EQ(indices.size(), 12288u);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 2144u);

    const gfxOceanVertex& last = vertices.back();
    EXPECT_EQ(last.uv0[0], 1.0f);
    EXPECT_EQ(last.uv0[1], 1.0f);
    EXPECT_NEAR(last.uv1[0], 1.0f, 1e-5f);
    EXPECT_NEAR(last.uv1[1], 1.0f, 1e-5f);
    EXPECT_EQ(last.position[0], 0.0f);
    EXPECT_EQ(last.position[1], 0.0f);
    const gfxOceanVertex& rowStart = vertices[33 * 2];
    EXPECT_EQ(rowStart.uv0[0], 0.0f);
    EXPECT_FLOAT_EQ(rowStart.uv0[1], 2.0f / 64.0f);

    // The first cell and the last: (i, i + 1, i + W) and (i + W, i + 1, i + W + 1).
    const uint32_t first[6] = {0, 1, 33, 33, 1, 34};
    EXPECT_TRUE(std::equal(first, first + 6, indices.begin()));
    const uint32_t i = 63 * 33 + 31;
    const uint32_t lastCell[6] = {i, i + 1, i + 33, i + 33, i + 1, i + 34};
    EXPECT_TRUE(std::equal(lastCell, lastCell + 6, indices.end() - 6));
}

// The normal map's quad: the grid's four corners (u and v at 0 and 1) as the cells' two triangles
// with their winding, so that it covers the target as the cells did.
TEST(GfxOceanGrid, TheNormalMapsQuadIsTheGridsCornersWoundAsItsCells)
{
    std::vector<gfxOceanVertex> vertices;
    std::vector<uint32_t> indices;
    gfxOcean::BuildGrid(32, 64, &vertices, &indices);
    const std::array<uint32_t, 6> quad = gfxOcean::BuildMapQuad(32, 64);
    const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < quad.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_LT(quad[i], vertices.size());
        EXPECT_EQ(vertices[quad[i]].uv0[0], corners[i][0]);
        EXPECT_EQ(vertices[quad[i]].uv0[1], corners[i][1]);
        EXPECT_EQ(vertices[quad[i]].uv1[0], corners[i][0]);
        EXPECT_EQ(vertices[quad[i]].uv1[1], corners[i][1]);
    }
    // The cells' order of corners: (i, i + 1, i + W) and (i + W, i + 1, i + W + 1).
    EXPECT_EQ(quad[0], indices[0]);
    EXPECT_EQ(quad[2], indices.end()[-4] - 31);
    EXPECT_EQ(quad[5], indices.back());
}

TEST(GfxOceanProjector, IsLiftedAndAimedOnlyCloseToTheSeaAndNotLookingLevel)
{
    const float down45 = 0.70710678f;
    struct Case
    {
        const char* name;
        maVector3D position;
        maVector3D forward;
        bool aimed;
        float height; // after the lift
    };
    const Case cases[] = {
        {"10 above, 45 degrees down", maVector3D(0, 10, 0), maVector3D(0, -down45, down45), true, 610.0f},
        {"5000 above", maVector3D(0, 5000, 0), maVector3D(0, -down45, down45), false, 5000.0f},
        {"low and level", maVector3D(0, 10, 0), maVector3D(0, 0.005f, 0.99998f), false, 10.0f},
        {"3 under the sea", maVector3D(0, -3, 0), maVector3D(0, -down45, down45), true, 613.0f},
    };
    for (const Case& c : cases)
    {
        maVector3D position = c.position;
        maVector3D forward = c.forward;
        EXPECT_EQ(gfxOcean::AimProjector(10.0f, &position, &forward), c.aimed) << c.name;
        EXPECT_FLOAT_EQ(position.y, c.height) << c.name;
        if (!c.aimed)
        {
            EXPECT_EQ(forward.y, c.forward.y) << c.name;
            EXPECT_EQ(forward.z, c.forward.z) << c.name;
        }
    }
    // 45 degrees down from 610: the weight 1 - (1 - 0.7071)^5 aims almost exactly where the ray
    // meets the sea, 610 ahead (the other aim lies 7.07 ahead).
    maVector3D position(0, 10, 0);
    maVector3D forward(0, -down45, down45);
    gfxOcean::AimProjector(10.0f, &position, &forward);
    const float weight = 1.0f - std::pow(1.0f - down45, 5.0f);
    EXPECT_NEAR(weight, 0.998f, 0.001f);
    EXPECT_FLOAT_EQ(forward.y, -610.0f);
    EXPECT_NEAR(forward.z, 610.0f * weight + 10.0f * down45 * (1.0f - weight), 0.01f);
}

namespace
{
// A camera in the sea's frame looking along forward from position, 60 degrees, square, 1 .. 20000.
gfxOceanCamera OceanCamera(const maVector3D& position, const maVector3D& forward)
{
    gfxOceanCamera camera;
    maMatrix4x4_MakePerspectiveFov(&camera.projection, 1.0471976f, 1.0f, 20000.0f);
    camera.position = position;
    maVector3D::Normalised(&camera.forward, forward);
    camera.up = maVector3D(0.0f, 1.0f, 0.0f);
    camera.UpdateMatrices();
    return camera;
}

// The ocean started on a local record without a device; stopped after each case.
class GfxOcean : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (gfxOcean::IsInitialised())
            gfxOcean::Shutdown();
    }
    gfxOceanSettings m_settings;
};
} // namespace

TEST(GfxOceanRange, MapsTheUnitSquareOntoTheSeaInView)
{
    const gfxOceanCamera render = OceanCamera(maVector3D(0.0f, 50.0f, 0.0f), maVector3D(0.0f, -0.5f, 1.0f));
    gfxOceanCamera projector;
    maMatrix4x4 range = maMatrix4x4_Identity;
    ASSERT_TRUE(gfxOcean::ComputeRangeMatrix(render, 10.0f, &projector, &range));
    // The projector was lifted to strength + 600 and keeps an upright frame.
    EXPECT_FLOAT_EQ(projector.position.y, 610.0f);
    EXPECT_EQ(projector.up.y, 1.0f);
    // Every corner of the square lies on the sea (y exactly 0) and in front of the camera.
    for (const float u : {0.0f, 1.0f})
        for (const float v : {0.0f, 1.0f})
        {
            const maVector4D corner = gfxNormalMapNoiseGenerator::ProjectCorner(u, v, range);
            EXPECT_EQ(corner.y, 0.0f) << u << ", " << v;
            ASSERT_NE(corner.w, 0.0f);
            EXPECT_GT(corner.z / corner.w, 0.0f) << u << ", " << v;
        }
}

// The sea is drawn as one quad over the grid's corners, which holds only while the four corners
// are affine in (u, v): corner00 + corner11 == corner01 + corner10, widened as well, for views
// high and low, ahead, banked and steeply down.
TEST(GfxOceanRange, TheGridsCornersAreAffineInTheirCoordinates)
{
    struct Case
    {
        const char* name;
        maVector3D position, forward;
    };
    const Case cases[] = {
        {"ahead, 10 m up", {0.0f, 10.0f, 0.0f}, {0.0f, -0.2f, 1.0f}},
        {"high, down", {30.0f, 800.0f, -40.0f}, {0.3f, -1.0f, 0.2f}},
        {"aside, far", {-500.0f, 150.0f, 900.0f}, {1.0f, -0.05f, -0.4f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const gfxOceanCamera render = OceanCamera(c.position, c.forward);
        gfxOceanCamera projector;
        maMatrix4x4 range = maMatrix4x4_Identity;
        ASSERT_TRUE(gfxOcean::ComputeRangeMatrix(render, 10.0f, &projector, &range));
        gfxNormalMapNoiseGenerator generator(33, 65);
        generator.SetCorners(range);
        const maVector4D* k = generator.GetCorners();
        const auto at = [](const maVector4D& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; };
        // Rounding only (the corners come out of two matrix products each, over a range of some
        // kilometres); a corner off the plane by a hundredth of the grid would miss by 1e-2.
        for (int i = 0; i < 4; ++i)
        {
            const float d = at(k[0], i) + at(k[3], i) - at(k[1], i) - at(k[2], i);
            float size = 0.0f;
            for (int j = 0; j < 4; ++j)
                size = std::max(size, std::fabs(at(k[j], i)));
            EXPECT_LE(std::fabs(d), 2e-4f * size) << "component " << i;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_GT(k[i].w, 0.0f) << "corner " << i;
    }
}

TEST(GfxOceanRange, AViewThatReachesNeitherDisplacementPlaneFindsNoSea)
{
    // High above, looking straight up: the frustum stays above the upper plane.
    const gfxOceanCamera render = OceanCamera(maVector3D(0.0f, 1000.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.001f));
    gfxOceanCamera projector;
    maMatrix4x4 range = maMatrix4x4_Identity;
    range.m[3][0] = 7.0f;
    EXPECT_FALSE(gfxOcean::ComputeRangeMatrix(render, 10.0f, &projector, &range));
    EXPECT_EQ(range.m[3][0], 7.0f) << "out is left alone";
}

TEST(GfxOceanConstants, ShininessBelowOneIsRaisedToOne)
{
    EXPECT_EQ(gfxOcean::SunShininess(0.2f), 1.0f);
    EXPECT_EQ(gfxOcean::SunShininess(0.0f), 1.0f);
    EXPECT_EQ(gfxOcean::SunShininess(32.0f), 32.0f);
}

TEST_F(GfxOcean, StartsOnceAndBuildsTheGeneratorsGrid)
{
    gfxOcean::Init(32, 64, false, &m_settings);
    ASSERT_TRUE(gfxOcean::IsInitialised());
    ASSERT_NE(gfxOcean::GetGenerator(), nullptr);
    EXPECT_EQ(gfxOcean::GetGenerator()->GetGridVertices().size(), 2145u);
    EXPECT_DEATH(gfxOcean::Init(32, 64, true, &m_settings),
                 "gfxOcean::Init called when vertex buffer already exists. This would cause a leak!");
    gfxOcean::Shutdown();
    EXPECT_FALSE(gfxOcean::IsInitialised());
}

TEST_F(GfxOcean, FlowsOnlyAlongAGivenDirectionAndTheGeneratorWrapsAboveOne)
{
    struct Case
    {
        const char* name;
        maVector2D direction;
        float speed;
        float flowU[5]; // the generator's after each frame
        float offsetX;  // the ocean's after five frames (never wrapped)
    };
    const Case cases[] = {
        {"no direction never flows", maVector2D(0.0f, 0.0f), 0.3f, {0, 0, 0, 0, 0}, 0.0f},
        {"0.3 along x resets on the fourth frame", maVector2D(2.0f, 0.0f), 0.3f, {0.3f, 0.6f, 0.9f, 0.0f, 0.3f},
         1.5f},
    };
    for (const Case& c : cases)
    {
        m_settings.FlowDirection = c.direction;
        m_settings.FlowSpeed = c.speed;
        m_settings.AnimationSpeed = 1.4f;
        m_settings.WhiteCapsSpeed = 2.0f;
        gfxOcean::Init(32, 64, false, &m_settings);
        for (int frame = 0; frame < 5; ++frame)
        {
            // The frame time moves the ocean's clock only.
            gfxOcean::Update(frame == 0 ? 0.5f : 0.1f);
            EXPECT_NEAR(gfxOcean::GetGenerator()->GetFlowU(), c.flowU[frame], 1e-5f) << c.name << " " << frame;
            EXPECT_EQ(gfxOcean::GetGenerator()->GetFlowV(), 0.0f) << c.name;
            EXPECT_NEAR(gfxOcean::GetGenerator()->GetTime(), 0.0014f * float(frame + 1), 1e-6f) << c.name;
        }
        EXPECT_NEAR(gfxOcean::GetFlowOffset().x, c.offsetX, 1e-5f) << c.name;
        EXPECT_NEAR(gfxOcean::GetTime(), 0.9f, 1e-5f) << c.name;
        EXPECT_EQ(gfxOcean::GetWhiteCapFrame(), 1) << c.name; // 0.9 s at 2 frames a second
        gfxOcean::Shutdown();
    }
}

// A mission starting again: the clocks and the flow go back to where Init put them, so the next
// frames move exactly as the first frames after Init did.
TEST_F(GfxOcean, ResettingTheTimeRepeatsTheFirstFramesAfterInit)
{
    m_settings.FlowDirection = maVector2D(1.0f, 1.0f);
    m_settings.FlowSpeed = 0.2f;
    m_settings.AnimationSpeed = 1.4f;
    m_settings.WhiteCapsSpeed = 2.0f;
    gfxOcean::Init(32, 64, false, &m_settings);
    struct Look
    {
        float time, generatorTime, flowU, flowV, offsetX, offsetY;
        int32_t whiteCap;
    };
    const auto look = [] {
        const gfxNormalMapNoiseGenerator* generator = gfxOcean::GetGenerator();
        return Look{gfxOcean::GetTime(),          generator->GetTime(),         generator->GetFlowU(),
                    generator->GetFlowV(),        gfxOcean::GetFlowOffset().x, gfxOcean::GetFlowOffset().y,
                    gfxOcean::GetWhiteCapFrame()};
    };
    std::vector<Look> fresh;
    for (int frame = 0; frame < 4; ++frame)
    {
        gfxOcean::Update(0.7f);
        fresh.push_back(look());
    }
    ASSERT_GT(fresh.back().whiteCap, 0);
    ASSERT_GT(fresh.back().offsetX, 0.0f);
    gfxOcean::ResetTime();
    const Look reset = look();
    EXPECT_EQ(reset.time, 0.0f);
    EXPECT_EQ(reset.generatorTime, 0.0f);
    EXPECT_EQ(reset.flowU, 0.0f);
    EXPECT_EQ(reset.flowV, 0.0f);
    EXPECT_EQ(reset.offsetX, 0.0f);
    EXPECT_EQ(reset.offsetY, 0.0f);
    EXPECT_EQ(reset.whiteCap, 0);
    for (int frame = 0; frame < 4; ++frame)
    {
        gfxOcean::Update(0.7f);
        const Look again = look();
        EXPECT_EQ(again.time, fresh[frame].time) << frame;
        EXPECT_EQ(again.generatorTime, fresh[frame].generatorTime) << frame;
        EXPECT_EQ(again.flowU, fresh[frame].flowU) << frame;
        EXPECT_EQ(again.offsetX, fresh[frame].offsetX) << frame;
        EXPECT_EQ(again.whiteCap, fresh[frame].whiteCap) << frame;
    }
    gfxOcean::Shutdown();
}

TEST_F(GfxOcean, GeneratingWithoutATargetLogsAndAborts)
{
    gfxNormalMapNoiseGenerator generator(33, 65);
    twLogCapture log;
    generator.GenerateNormalmap(m_settings);
    EXPECT_NE(log.Text().find("GenerateNormalmap called when the normal map texture is NULL"), std::string::npos);
    EXPECT_NE(log.Text().find("Aborting function."), std::string::npos);
    EXPECT_EQ(generator.GetNormalMap(), nullptr);
}

// The sky's turn for the sea's environment lookups: the identity within 0.001 degrees of 0, else
// a turn about y the same way as the sky dome's (x towards -z at 90 degrees), lengths kept.
TEST(GfxOceanConstants, TheSkyRotationTurnsAboutTheVerticalByDegrees)
{
    const maMatrix4x4 small = gfxOcean::SkyRotation(0.0009f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(small.m[i][j], maMatrix4x4_Identity.m[i][j]) << i << j;
    maVector3D out;
    maMatrix4x4_TransformPoint(&out, gfxOcean::SkyRotation(90.0f), maVector3D(1.0f, 2.0f, 0.0f));
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_NEAR(out.z, -1.0f, 1e-6f);
    maMatrix4x4_TransformPoint(&out, gfxOcean::SkyRotation(-30.0f), maVector3D(0.0f, 0.0f, 2.0f));
    EXPECT_NEAR(out.x, -1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 2.0f * std::cos(0.5235988f), 1e-5f);
    // The dome's matrix scales by 0.8 of the far clip: 1.25 makes it 1.
    const maMatrix4x4 dome = gfxSkyDome_WorldMatrix(maMatrix4x4_Identity, 1.25f, 0.0f, 40.0f);
    const maMatrix4x4 sea = gfxOcean::SkyRotation(40.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(sea.m[i][j], dome.m[i][j], 1e-6f) << i << j;
}
