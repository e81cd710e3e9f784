// The city's choice of fire lights: the ones nearest the viewer, at most the shaders' eight.
#include <gtest/gtest.h>

#include <vector>

#include "Graphics/Environmental/GFX_CityScapeFireLights.h"

namespace
{
// Fills the module's shared fire light list through Add, then checks which list indices Nearest
// returns and how many lights SetShaderConstants reports. The list outlives a test, so each one
// clears it before adding and again at its end.
gfxBuildingFireLight LightAt(float x)
{
    gfxBuildingFireLight light{};
    light.position = maVector3D(x, 0.0f, 0.0f);
    light.size = 10.0f;
    light.secondSize = 5.0f;
    return light;
}

TEST(CityScapeFireLightsNearest, NearestFirstAtMostEight)
{
    struct Case
    {
        const char* name;
        std::vector<float> xs; // the lights in list order
        float viewer;
        // Indices into the list in the order of adding, nearest first.
        std::vector<int32_t> expected;
    };
    // With the viewer at 190, lights at 0, 100 and 200 lie 190, 90 and 10 away, giving 2, 1, 0. Of
    // the ten lights, those at 90 and 100 (indices 0 and 9) drop out.
    const Case cases[] = {
        {"none", {}, 0.0f, {}},
        {"one", {50.0f}, 0.0f, {0}},
        {"by distance", {300.0f, -10.0f, 40.0f}, 0.0f, {1, 2, 0}},
        {"from the viewer", {0.0f, 100.0f, 200.0f}, 190.0f, {2, 1, 0}},
        {"ties keep list order", {-5.0f, 5.0f, 20.0f}, 0.0f, {0, 1, 2}},
        {"ten: the eight nearest", {90.0f, 10.0f, 80.0f, 20.0f, 70.0f, 30.0f, 60.0f, 40.0f, 50.0f, 100.0f}, 0.0f,
         {1, 3, 5, 7, 8, 6, 4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxCityScapeFireLights_Clear();
        for (float x : c.xs)
            ASSERT_TRUE(gfxCityScapeFireLights_Add(LightAt(x)));
        int32_t out[gfxCityScapeFireLights_ShaderLights] = {};
        const int32_t count = gfxCityScapeFireLights_Nearest(maVector3D(c.viewer, 0.0f, 0.0f), out);
        // Stops on a wrong count, which could otherwise index past the end of expected below.
        ASSERT_EQ(count, int32_t(c.expected.size()));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], c.expected[size_t(i)]) << i;
    }
    gfxCityScapeFireLights_Clear();
}

// Without shader symbols nothing is set (a null device before the renderer starts).
TEST(CityScapeFireLightsNearest, NoShaderSymbolsSetsNothing)
{
    gfxCityScapeFireLights_Clear();
    // One light is listed, so the zero below can't come from an empty list.
    ASSERT_TRUE(gfxCityScapeFireLights_Add(LightAt(1.0f)));
    EXPECT_EQ(gfxCityScapeFireLights_SetShaderConstants(maVector3D(0.0f, 0.0f, 0.0f)), 0);
    gfxCityScapeFireLights_Clear();
}
} // namespace
