// What the muzzle flares ask of a plane instance: weapon-point transforms (relative, or placed by
// the instance matrix and scale) and at most two lights a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Tracing/CR_Log.h"

namespace
{
std::vector<std::string>* g_lightLog = nullptr;
void CollectLightLog(int32_t, const char* message, const char*, int32_t)
{
    if (g_lightLog != nullptr)
        g_lightLog->emplace_back(message);
}

TEST(SwarmPlaneInstance, WeaponPointTransformsAreRelativeOrPlacedByTheScaledInstance)
{
    gfxSwarmPlaneInstance instance;
    instance.weaponPoints.assign(8, {});
    gfxSwarmPlaneInstance::WeaponPoint gun;
    gun.transform.m[3][0] = 1.0f; // 1 unit to the right, 2 ahead
    gun.transform.m[3][2] = 2.0f;
    instance.weaponPoints[1].push_back(gun);
    // The plane turned a quarter about y (x -> -z, z -> x), standing at (10, 20, 30), scale 2.
    maMatrix4x4& m = instance.State().matrix;
    m = maMatrix4x4_Identity;
    m.m[0][0] = 0.0f;
    m.m[0][2] = -1.0f;
    m.m[2][0] = 1.0f;
    m.m[2][2] = 0.0f;
    m.m[3][0] = 10.0f;
    m.m[3][1] = 20.0f;
    m.m[3][2] = 30.0f;
    instance.SetModelScale(2.0f);

    const maMatrix4x4 relative = instance.GetWeaponPointTransform(1, 0, false);
    EXPECT_EQ(relative.m[3][0], 1.0f);
    EXPECT_EQ(relative.m[3][2], 2.0f);
    const maMatrix4x4 world = instance.GetWeaponPointTransform(1, 0, true);
    EXPECT_FLOAT_EQ(world.m[3][0], 10.0f + 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(world.m[3][1], 20.0f);
    EXPECT_FLOAT_EQ(world.m[3][2], 30.0f - 2.0f * 1.0f);
    // Out of range in category or index: identity.
    for (const auto& [category, index] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, -1}, {0, 0}, {8, 0}, {-1, 0}})
    {
        const maMatrix4x4 none = instance.GetWeaponPointTransform(category, index, true);
        EXPECT_EQ(std::memcmp(&none, &maMatrix4x4_Identity, sizeof(none)), 0) << category << " " << index;
    }
}

TEST(SwarmPlaneInstance, TwoLightsAFrameAndTheThirdIsRefused)
{
    std::vector<std::string> log;
    g_lightLog = &log;
    crLog_SetForwardHook(CollectLightLog);
    gfxSwarmPlaneInstance instance;
    gfxPlaneInstanceLight lights[3] = {};
    gfxSwarmPlaneInstance::BeginLightFrame();
    EXPECT_TRUE(instance.AddLight(&lights[0]));
    EXPECT_TRUE(instance.AddLight(&lights[1]));
    EXPECT_FALSE(instance.AddLight(&lights[2]));
    EXPECT_EQ(instance.GetLightCount(), 2);
    EXPECT_EQ(instance.GetLight(1), &lights[1]);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Plane instance max lights exceeded"), std::string::npos);
    // The next frame starts empty.
    gfxSwarmPlaneInstance::BeginLightFrame();
    EXPECT_EQ(instance.GetLightCount(), 0);
    EXPECT_EQ(instance.GetLight(0), nullptr);
    EXPECT_TRUE(instance.AddLight(&lights[2]));
    EXPECT_EQ(instance.GetLight(0), &lights[2]);
    crLog_SetForwardHook(nullptr);
    g_lightLog = nullptr;
}
} // namespace
