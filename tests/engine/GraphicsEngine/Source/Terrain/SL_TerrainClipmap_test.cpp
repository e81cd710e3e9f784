// Clipmap stacks and their controller: level sizes, centres that follow the camera, validated
// regions, coverage, shader constants and the device reset.
#include <gtest/gtest.h>

#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainClipmap.h"

#include <memory>

namespace
{
// Each test builds its controllers as locals, so they are destroyed before TearDown shuts the
// shader symbol table that SetUp started. Anything holding shader constants must keep that order.
class ClipmapTest : public ::testing::Test
{
protected:
    void SetUp() override { pmShaderSymbols_Startup(256); }
    void TearDown() override { pmShaderSymbols_Shutdown(); }

    // Two stacks as the texture cache makes them for tile size 256.
    static std::unique_ptr<slClipmapController> MakeController(uint32_t resolution = 1024)
    {
        // Both stacks have four levels up to 512 metres a side and differ only in the name. That
        // name is the prefix of the stack's shader constants, as in "normalclipRegions".
        const slClipmapStackDesc descs[2] = {{4, 512, resolution, "diffuseclip"}, {4, 512, resolution, "normalclip"}};
        return std::make_unique<slClipmapController>(descs, 2);
    }
    // Validates every level whole, so that the levels' in-texture squares make the coverage.
    static void ValidateAll(SlClipmapStack* stack)
    {
        for (int32_t level = 0; level < 4; ++level)
            stack->AddValidatedRegion(level, 0, 0, 1, 1);
        // This comes after the loop because the coverage is worked out from what the levels'
        // textures hold at the time of the call.
        stack->UpdateBounds();
    }

    slTerrainTestScope scope;
};
}  // namespace

TEST_F(ClipmapTest, LevelsDoubleUpToTheMaximumSizeAndSetSizeKeepsAnEvenSide)
{
    auto controller = MakeController();
    SlClipmapStack* stack = controller->GetStack(0);
    // Level 3 has the full 512 and each finer level has half the side of the next: 512, 256, 128,
    // 64.
    const int32_t sides[4] = {64, 128, 256, 512};
    for (int32_t level = 0; level < 4; ++level)
    {
        const slClipmapRect& rect = stack->GetLevel(level).current;
        EXPECT_EQ(rect.sizeX, sides[level]) << level;
        EXPECT_EQ(rect.sizeZ, sides[level]) << level;
        // A new level is centred at its own side length, so level 0 spans 32 to 96: centre 64 less
        // half of 64.
        EXPECT_EQ(rect.centreX, sides[level]) << level;
        EXPECT_EQ(rect.minX, sides[level] / 2) << level;
        EXPECT_EQ(stack->GetLevel(level).wrapCase, -1);
        const float* region = stack->GetValidatedRegion(level);
        // An empty region is inverted, with minimum 2 and maximum -1. No coordinate from 0 to 1
        // lies inside it, and the first real region replaces both ends when the region grows.
        EXPECT_EQ(region[0], 2.0f);
        EXPECT_EQ(region[2], -1.0f);
    }
    stack->SetCentre(1, 10, 20);
    // The odd side 7 is rounded down to 6, so that half of it is the whole number 3. The centre
    // stays at (10, 20), which gives minX 10 - 3 = 7 and maxZ 20 + 3 = 23.
    stack->SetSize(1, 7, 7);
    const slClipmapRect& rect = stack->GetLevel(1).current;
    EXPECT_EQ(rect.sizeX, 6);
    EXPECT_EQ(rect.halfX, 3);
    EXPECT_EQ(rect.minX, 7);
    EXPECT_EQ(rect.maxZ, 23);
    EXPECT_FLOAT_EQ(stack->GetBorder(), 3.0f / 1024.0f);
}

TEST_F(ClipmapTest, CentresArePushedAheadOfTheCameraByAQuarterOfEachLevelPlusTheFinerPushes)
{
    auto controller = MakeController();
    controller->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    // The pushes along x are 64, 128, 256 and 512 times 0.25, so 16, 32, 64 and 128. Summed from
    // the finest level on they are 16, 48, 112 and 240, added to the camera's 1000.
    const int32_t expected[4] = {1016, 1048, 1112, 1240};
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t level = 0; level < 4; ++level)
        {
            EXPECT_EQ(controller->GetStack(s)->GetLevel(level).current.centreX, expected[level]) << level;
            EXPECT_EQ(controller->GetStack(s)->GetLevel(level).current.centreZ, 1000) << level;
        }
    // Each push is truncated on its own: -0.3 x 64 x 0.25 is -4.8, so -4.
    controller->UpdateCentres(maVector3D(10.9f, 0, -10.9f), maVector3D(0, 0, -0.3f), 0.25f);
    // The camera position is truncated towards zero as well: 10.9 becomes 10 and -10.9 becomes
    // -10, and -10 - 4 is -14. Truncating the sum -15.7 would give -15, and rounding both parts
    // down would give -16.
    const slClipmapLevel& level0 = controller->GetStack(0)->GetLevel(0);
    EXPECT_EQ(level0.current.centreX, 10);
    EXPECT_EQ(level0.current.centreZ, -14);
}

TEST_F(ClipmapTest, ValidatedRegionsStayThreeTexelsInsideAndOnlyGrow)
{
    auto controller = MakeController();
    SlClipmapStack* stack = controller->GetStack(0);
    stack->SetCentre(2, 500, 700);
    // The request reaches past the texture on all four sides and is cut to the border: 3 / 1024 =
    // 0.0029296875 at the low end and 1 - 3 / 1024 at the high end.
    stack->AddValidatedRegion(2, -0.5f, -0.5f, 2.0f, 2.0f);
    // The pointer refers to the stack's own storage, so the checks after the reset below read the
    // new values through it.
    const float* region = stack->GetValidatedRegion(2);
    EXPECT_EQ(region[0], 0.0029296875f);
    EXPECT_EQ(region[1], 0.0029296875f);
    EXPECT_EQ(region[2], 0.9970703125f);
    EXPECT_EQ(region[3], 0.9970703125f);
    // The texture now holds the level's square as it stood.
    EXPECT_EQ(stack->GetLevel(2).inTexture.centreX, 500);
    EXPECT_EQ(stack->GetLevel(2).inTexture.minZ, 700 - 128);

    stack->ResetValidatedRegion(2);
    stack->AddValidatedRegion(2, 0.25f, 0.5f, 0.5f, 0.75f);
    // In x this region lies within the first one and changes nothing. In z it starts at 0.1, so
    // only that minimum moves; the result is one rectangle around both regions, gap included.
    stack->AddValidatedRegion(2, 0.4f, 0.1f, 0.45f, 0.2f);
    EXPECT_EQ(region[0], 0.25f);
    EXPECT_EQ(region[1], 0.1f);
    EXPECT_EQ(region[2], 0.5f);
    EXPECT_EQ(region[3], 0.75f);
}

TEST_F(ClipmapTest, RecordUpdateKeepsTheAnchorOfTheLastFullRender)
{
    auto controller = MakeController();
    SlClipmapStack* stack = controller->GetStack(0);
    stack->SetCentre(0, 100, 100);
    stack->AddValidatedRegion(0, 0, 0, 1, 1);
    // With false as the second argument the update counts as a full render, and the anchor is
    // taken from the level's square: 100 - 32 = 68 to 100 + 32 = 132.
    stack->RecordUpdate(0, false, 0, 0, 0, 0, 0);
    EXPECT_EQ(stack->GetLevel(0).anchorMinX, 68);
    EXPECT_EQ(stack->GetLevel(0).anchorMaxZ, 132);
    stack->SetCentre(0, 110, 90);
    stack->AddValidatedRegion(0, 0, 0, 1, 1);
    // An incremental update stores the offsets, the wrap case and the move it is given. The square
    // is now 78 to 142 in x, yet the anchor must stay where the last full render put it.
    stack->RecordUpdate(0, true, 0.25f, 0.75f, 1, 10, -10);
    const slClipmapLevel& level = stack->GetLevel(0);
    EXPECT_EQ(level.anchorMinX, 68) << "an incremental update keeps the anchor";
    EXPECT_EQ(level.wrapCase, 1);
    EXPECT_EQ(level.lastMoveZ, -10);
    EXPECT_EQ(level.toroidalV, 0.75f);
    // A full render moves the anchor to 110 - 32 = 78 and clears the wrapping state. The wrap case
    // becomes -1 although 0 is passed.
    stack->RecordUpdate(0, false, 0, 0, 0, 0, 0);
    EXPECT_EQ(stack->GetLevel(0).anchorMinX, 78);
    EXPECT_EQ(stack->GetLevel(0).wrapCase, -1);
    EXPECT_EQ(stack->GetLevel(0).toroidalU, 0.0f);
}

TEST_F(ClipmapTest, CoverageCountsTilesThatOnlyTouchAnEdge)
{
    auto controller = MakeController();
    controller->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    for (int32_t s = 0; s < 2; ++s)
        ValidateAll(controller->GetStack(s));
    // Coverage: level 3 spans x 984..1496, z 744..1256.
    const int32_t* bounds = controller->GetStack(0)->GetCoverageBounds();
    EXPECT_EQ(bounds[0], 984);
    EXPECT_EQ(bounds[1], 744);
    EXPECT_EQ(bounds[2], 1496);
    EXPECT_EQ(bounds[3], 1256);
    struct Case
    {
        float x, z;
        bool covered;
    };
    // x and z are the tile's low corner. With a side of 256, a tile at 728 ends exactly on 984 and
    // counts, while one at 727 ends at 983 and does not.
    const Case cases[] = {
        {728, 1000, true},    // right edge on x = 984
        {1496, 1000, true},   // left edge on x = 1496
        {1000, 1256, true},   // bottom edge on z = 1256
        {1000, 488, true},    // top edge on z = 744
        {727, 1000, false},   // one metre short
        {1497, 1000, false},
        {1000, 1257, false},
        {1100, 1100, true},   // inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->IsCovered(c.x, c.z, 256, 256), c.covered) << c.x << ", " << c.z;
}

TEST_F(ClipmapTest, ShaderConstantsHoldEachLevelsRegionAndOffsets)
{
    auto controller = MakeController();
    SlClipmapStack* stack = controller->GetStack(1);
    stack->SetCentre(0, 100, 200);
    stack->AddValidatedRegion(0, 0.25f, 0.25f, 0.5f, 0.5f);
    stack->RecordUpdate(0, true, 0.125f, 0.875f, 3, -8, -8);
    // The tile spans 90..100 by 190..200, inside level 0's square, so the call reports true. The
    // one at 1000 further down touches no level and gives false.
    ASSERT_TRUE(stack->SetShaderConstants(90, 190, 10, 10));
    // Each level takes four floats, so index 6 is the 1 / size place of level 1, which was never
    // validated. In row 0, x / size - min / size gives the place within the level: x = 100 gives
    // 0.5.
    const float* regions = pmShaderSymbolId_Get(pmShaderSymbols_GetId("normalclipRegions"));
    ASSERT_NE(regions, nullptr);
    // Row 0: min / size and 1 / size of level 0 (square 68..132 x 168..232).
    EXPECT_FLOAT_EQ(regions[0], 68.0f / 64.0f);
    EXPECT_FLOAT_EQ(regions[1], 168.0f / 64.0f);
    EXPECT_FLOAT_EQ(regions[2], 1.0f / 64.0f);
    const float* validated = pmShaderSymbolId_Get(pmShaderSymbols_GetId("normalclipValidatedRegions"));
    EXPECT_EQ(validated[0], 0.25f);
    EXPECT_EQ(validated[4], 2.0f) << "level 1 is still empty";
    const float* offsets = pmShaderSymbolId_Get(pmShaderSymbols_GetId("normalclipToroidalTexOffsets"));
    EXPECT_EQ(offsets[0], 0.125f);
    EXPECT_EQ(offsets[1], 0.875f);
    // The stack's own copy of the region is in metres, not divided by the size.
    EXPECT_EQ(stack->GetRegion(0)[0], 68.0f);
    // Levels never written hold zeros, not infinities.
    EXPECT_EQ(regions[6], 0.0f);
    EXPECT_FALSE(stack->SetShaderConstants(1000, 1000, 10, 10));
}

TEST_F(ClipmapTest, LevelsOutOfRangeAreLoggedAndIgnored)
{
    auto controller = MakeController();
    SlClipmapStack* stack = controller->GetStack(0);
    const slClipmapLevel before = stack->GetLevel(3);
    // -1 and 4 are the nearest indices outside 0..3, where an unchecked write would land beside
    // the first or last level.
    for (int32_t level : {-1, 4, 100})
    {
        stack->SetCentre(level, 1, 1);
        stack->SetSize(level, 2, 2);
        stack->AddValidatedRegion(level, 0, 0, 1, 1);
        stack->ResetValidatedRegion(level);
        stack->RecordUpdate(level, true, 1, 1, 2, 3, 3);
    }
    EXPECT_EQ(std::memcmp(&before, &stack->GetLevel(3), sizeof(before)), 0);
    EXPECT_EQ(stack->GetLevel(0).current.sizeX, 64);
    // The logged maximum is the number of levels, so 4 itself is already out of bounds.
    EXPECT_NE(scope.LogText().find("Array index 4 is out of bounds (max 4)"), std::string::npos);
    EXPECT_NE(scope.LogText().find("Array index -1 is out of bounds (max 4)"), std::string::npos);
}

TEST_F(ClipmapTest, ADeviceResetEmptiesEveryValidatedRegionOfEveryController)
{
    // The device is declared before the controllers and so outlives them.
    pmTestControl device(pmBackEnd_Null, 64, 64);
    auto first = MakeController();
    auto second = MakeController(512);
    // Every region is filled first; otherwise the checks after the reset would pass on regions
    // that had been empty from the start.
    for (auto* controller : {first.get(), second.get()})
        for (int32_t s = 0; s < 2; ++s)
            ValidateAll(controller->GetStack(s));
    ASSERT_GE(pmRenderControl_ResetDevice(device.Get()), 0);
    for (auto* controller : {first.get(), second.get()})
        for (int32_t s = 0; s < 2; ++s)
            for (int32_t level = 0; level < 4; ++level)
                EXPECT_EQ(controller->GetStack(s)->GetValidatedRegion(level)[0], 2.0f);

    // Destroying one controller leaves the other one's reset in place.
    first.reset();
    // The first reset left this stack empty, so it is filled again to show that the second reset
    // really reaches the surviving controller.
    ValidateAll(second->GetStack(0));
    ASSERT_GE(pmRenderControl_ResetDevice(device.Get()), 0);
    EXPECT_EQ(second->GetStack(0)->GetValidatedRegion(0)[2], -1.0f);
}
