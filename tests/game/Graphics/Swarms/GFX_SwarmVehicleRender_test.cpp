// The vehicle pass's switches: flak guns follow their own, every other vehicle actor (trains
// too) the vehicles' switch. The ground shadow's blob under a vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"

TEST(SwarmVehicleRender, FlakGunsAndOtherVehiclesFollowTheirSwitches)
{
    gfxSwarmActorVehicle vehicle(1);
    gfxSwarmActorFlakGun flak(1);
    gfxSwarmActorTrain train(1);
    const struct
    {
        bool vehicles, flakGuns;
        bool drawVehicle, drawFlak;
    } cases[] = {{true, true, true, true}, {false, true, false, true}, {true, false, true, false}, {false, false, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(vehicle, c.vehicles, c.flakGuns), c.drawVehicle) << c.vehicles << c.flakGuns;
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(train, c.vehicles, c.flakGuns), c.drawVehicle) << c.vehicles << c.flakGuns;
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(flak, c.vehicles, c.flakGuns), c.drawFlak) << c.vehicles << c.flakGuns;
    }
}

namespace
{
// The blob's rectangle in the vehicle's frame (its axes are the world's here): centre and half sizes.
struct BlobBox
{
    float centreX, centreZ, halfX, halfZ, y;
};

BlobBox BoxOf(const gfxVehicleShadowQuad& quad)
{
    float minX = quad.corners[0].x, maxX = minX, minZ = quad.corners[0].z, maxZ = minZ;
    for (const maVector3D& c : quad.corners)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minZ = std::min(minZ, c.z);
        maxZ = std::max(maxZ, c.z);
    }
    return {0.5f * (minX + maxX), 0.5f * (minZ + maxZ), 0.5f * (maxX - minX), 0.5f * (maxZ - minZ), quad.corners[0].y};
}
}  // namespace

// A 2 x 2 x 4 vehicle (2 high) at (10, 5, 20): the blob covers its footprint widened by the width
// factor and lengthened by the length factor, stretched away from the sun by height x slope x
// "g_shadowLength" (at most four heights), as dark as ShadowAlpha x "g_shadowAmount"; no blob with
// the sun at or below the horizon, no darkness or an empty box.
TEST(SwarmVehicleRender, TheGroundShadowCoversTheFootprintAndItsCast)
{
    maMatrix4x4 world = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&world, 3, maVector3D(10.0f, 5.0f, 20.0f), 1.0f);
    const maAlignedBox box = {{-1.0f, 0.0f, -2.0f}, {1.0f, 2.0f, 2.0f}};
    gfxSwarmActorVehicleAllProperties all;  // alpha 0.8, width 1.1, length 1.5
    const float s = std::sqrt(0.5f);
    const struct
    {
        const char* what;
        maVector3D light;
        float scale, length, amount;
        bool casts;
        BlobBox expected;
        float alpha;
    } cases[] = {
        {"overhead", {0.0f, -1.0f, 0.0f}, 1.0f, 1.0f, 0.6f, true, {10.0f, 20.0f, 1.1f, 3.0f, 5.05f}, 0.48f},
        {"45 degrees along x", {s, -s, 0.0f}, 1.0f, 1.0f, 0.6f, true, {11.0f, 20.0f, 2.1f, 3.0f, 5.05f}, 0.48f},
        {"longer cast", {s, -s, 0.0f}, 1.0f, 2.5f, 0.6f, true, {12.5f, 20.0f, 3.6f, 3.0f, 5.05f}, 0.48f},
        {"45 degrees against z", {0.0f, -s, -s}, 1.0f, 1.0f, 1.0f, true, {10.0f, 19.0f, 1.1f, 4.0f, 5.05f}, 0.8f},
        {"scaled twice", {0.0f, -1.0f, 0.0f}, 2.0f, 1.0f, 0.6f, true, {10.0f, 20.0f, 2.2f, 6.0f, 5.05f}, 0.48f},
        // Nearly level sunlight: the cast stops at four heights (8).
        {"low sun", {0.995f, -0.0998f, 0.0f}, 1.0f, 1.0f, 0.6f, true, {14.0f, 20.0f, 5.1f, 3.0f, 5.05f}, 0.48f},
        {"sun at the horizon", {1.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.6f, false, {}, 0.0f},
        {"sun below", {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 0.6f, false, {}, 0.0f},
        {"no darkness", {0.0f, -1.0f, 0.0f}, 1.0f, 1.0f, 0.0f, false, {}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gfxVehicleShadowQuad quad;
        const bool casts = gfxVehicleShadow_MakeQuad(world, box, c.scale, c.light, all, {c.length, c.amount}, &quad);
        ASSERT_EQ(casts, c.casts);
        if (!casts)
            continue;
        const BlobBox got = BoxOf(quad);
        EXPECT_NEAR(got.centreX, c.expected.centreX, 1e-3f);
        EXPECT_NEAR(got.centreZ, c.expected.centreZ, 1e-3f);
        EXPECT_NEAR(got.halfX, c.expected.halfX, 1e-3f);
        EXPECT_NEAR(got.halfZ, c.expected.halfZ, 1e-3f);
        for (const maVector3D& corner : quad.corners)
            EXPECT_NEAR(corner.y, c.expected.y, 1e-4f) << "the blob lies on the vehicle's ground";
        EXPECT_NEAR(quad.alpha, c.alpha, 1e-5f);
    }
    gfxVehicleShadowQuad quad;
    EXPECT_FALSE(gfxVehicleShadow_MakeQuad(world, maAlignedBox{{0, 0, 0}, {0, 0, 0}}, 1.0f, {0.0f, -1.0f, 0.0f}, all,
                                           {}, &quad));
}

// The blob follows the vehicle's heading: turned a quarter about y, its long side lies along x.
TEST(SwarmVehicleRender, TheGroundShadowTurnsWithTheVehicle)
{
    maMatrix4x4 world = maMatrix4x4_Identity;
    world.m[0][0] = world.m[2][2] = 0.0f;
    world.m[0][2] = -1.0f;
    world.m[2][0] = 1.0f;
    const maAlignedBox box = {{-1.0f, 0.0f, -2.0f}, {1.0f, 2.0f, 2.0f}};
    gfxSwarmActorVehicleAllProperties all;
    gfxVehicleShadowQuad quad;
    ASSERT_TRUE(gfxVehicleShadow_MakeQuad(world, box, 1.0f, {0.0f, -1.0f, 0.0f}, all, {}, &quad));
    const BlobBox got = BoxOf(quad);
    EXPECT_NEAR(got.halfX, 3.0f, 1e-4f);
    EXPECT_NEAR(got.halfZ, 1.1f, 1e-4f);
}

// Only a type whose record says ShadowEnabled casts one; an actor without a record does not.
TEST(SwarmVehicleRender, OnlyTypesWithShadowEnabledCastAGroundShadow)
{
    gfxSwarmActorVehicle bare(1);
    EXPECT_FALSE(gfxSwarmActorVehicle_CastsGroundShadow(bare));
    gfxSwarmActorVehicleProperties record;
    gfxSwarmActorVehicle off(1);
    off.properties = &record;
    EXPECT_FALSE(gfxSwarmActorVehicle_CastsGroundShadow(off));
    record.ShadowEnabled = true;
    EXPECT_TRUE(gfxSwarmActorVehicle_CastsGroundShadow(off));
}
