// Where the weather's emitters go: the cell table and the cells a view takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "Graphics/Environmental/GFX_Weather.h"
#include "Maths/MA_Geometry.h"

namespace
{
int32_t WtSize(const maVector3D& offset)
{
    return int32_t(std::lround((std::fabs(offset.x) + std::fabs(offset.y) + std::fabs(offset.z)) / 50.0f));
}

// A 90-degree view looking straight up from the camera, 400 metres deep.
maFrustum WtViewUp(const maVector3D& camera)
{
    const float h = std::sqrt(0.5f);
    const maVector3D normals[6] = {maVector3D(0, 1, 0),  maVector3D(0, -1, 0), maVector3D(h, h, 0),
                                   maVector3D(-h, h, 0), maVector3D(0, h, h),  maVector3D(0, h, -h)};
    maFrustum view;
    for (int32_t p = 0; p < 6; ++p)
    {
        const maVector3D through = p == 1 ? maVector3D(camera.x, camera.y + 400.0f, camera.z) : camera;
        maPlane_FromNormalAndPoint(&view.planes[p], normals[p], through);
    }
    return view;
}
}  // namespace

TEST(GfxWeather, The124CellsComeNearestFirstEachFollowedByItsMirrors)
{
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    std::set<std::tuple<int, int, int>> seen;
    int32_t previousSize = 1;
    for (int32_t n = 0; n < gfxWeather_CellCount; ++n)
    {
        const maVector3D& o = offsets[n];
        for (float v : {o.x, o.y, o.z})
        {
            EXPECT_LE(std::fabs(v), 100.0f) << n;
            EXPECT_EQ(std::fmod(v, 50.0f), 0.0f) << n;
        }
        const int32_t size = WtSize(o);
        EXPECT_GE(size, previousSize) << n;
        previousSize = size;
        EXPECT_TRUE(seen.insert({int(o.x), int(o.y), int(o.z)}).second) << n;
    }
    // Every cell of the 5 x 5 x 5 block but the centre, once.
    EXPECT_EQ(seen.size(), 124u);
    EXPECT_EQ(seen.count({0, 0, 0}), 0u);
    // The first sum: (0, 0, 1) and its mirror, then (1, 0, 0), then (0, 1, 0).
    const float expected[6][3] = {{0, 0, 50}, {0, 0, -50}, {50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}};
    for (int32_t n = 0; n < 6; ++n)
    {
        EXPECT_EQ(offsets[n].x, expected[n][0]) << n;
        EXPECT_EQ(offsets[n].y, expected[n][1]) << n;
        EXPECT_EQ(offsets[n].z, expected[n][2]) << n;
    }
    // The far corners come last.
    EXPECT_EQ(WtSize(offsets[123]), 6);
    EXPECT_EQ(WtSize(offsets[116]), 6);
    EXPECT_EQ(WtSize(offsets[115]), 5);
}

TEST(GfxWeather, TheFieldCentreIsTheCameraCellPushedForward)
{
    const maVector3D centre = gfxWeather_GetFieldCentre(maVector3D(149.0f, -1.0f, 50.0f), maVector3D(0, 1, 0));
    EXPECT_EQ(centre.x, 100.0f);
    EXPECT_EQ(centre.y, -50.0f + 35.0f);
    EXPECT_EQ(centre.z, 50.0f);
}

// Looking straight up only the cells that meet the view take emitters; those above come first.
TEST(GfxWeather, ACameraLookingUpPlacesOnlyTheCellsInView)
{
    const maVector3D camera(10.0f, 20.0f, 30.0f);
    const maVector3D centre = gfxWeather_GetFieldCentre(camera, maVector3D(0, 1, 0));
    const maFrustum view = WtViewUp(camera);
    int32_t cells[gfxWeather_EmitterCount];
    const int32_t placed = gfxWeather_PlaceCells(centre, view, cells);
    ASSERT_GT(placed, 0);
    ASSERT_LT(placed, gfxWeather_CellCount);
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    std::set<int32_t> taken(cells, cells + placed);
    EXPECT_EQ(int32_t(taken.size()), placed);
    for (int32_t n = 0; n < gfxWeather_CellCount; ++n)
    {
        const maBoundingSphere sphere = {
            maVector3D(centre.x + offsets[n].x, centre.y + offsets[n].y, centre.z + offsets[n].z), 35.0f};
        EXPECT_EQ(taken.count(n) == 1, maFrustum_IntersectsSphere(view, sphere)) << n;
        // Two cells down lie wholly below the camera.
        if (offsets[n].y == -100.0f)
        {
            EXPECT_EQ(taken.count(n), 0u) << n;
        }
    }
    // In table order.
    for (int32_t p = 1; p < placed; ++p)
        EXPECT_LT(cells[p - 1], cells[p]);
    EXPECT_EQ(offsets[cells[0]].y >= 0.0f, true);
}

// An open view takes the first 64 cells of the table and no more.
TEST(GfxWeather, AtMost64CellsAreTaken)
{
    maFrustum everywhere;
    for (maPlane& plane : everywhere.planes)
        plane = maPlane{maVector3D(0, 0, 0), 1.0f};
    int32_t cells[gfxWeather_EmitterCount];
    ASSERT_EQ(gfxWeather_PlaceCells(maVector3D(0, 0, 0), everywhere, cells), 64);
    for (int32_t p = 0; p < 64; ++p)
        EXPECT_EQ(cells[p], p);
}
