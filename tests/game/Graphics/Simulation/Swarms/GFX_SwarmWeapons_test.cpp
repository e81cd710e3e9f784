// Swarm weapons: model slots shared by path, the per-frame instance cursor, the attached models
// the launchers ask for, and which free instances the weapon pass draws.
#include <gtest/gtest.h>

#include <string>

#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Memory/MEM_PoolTable.h"
#include "TW_TestSupport.h"

namespace
{
class SwarmWeaponsTest : public ::testing::Test
{
protected:
    void SetUp() override { gfxSwarmWeapons_Startup(32); }
    void TearDown() override { gfxSwarmWeapons_Shutdown(); }
};

maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&m, 3, maVector3D(x, y, z), 1.0f);
    return m;
}

// A box of planes facing inwards: |x|, |y| < 100, 0 < z < 1000 (near plane z = 0).
maFrustum Box()
{
    maFrustum f;
    f.planes[maFrustumPlane_Left] = {maVector3D(1, 0, 0), 100};
    f.planes[maFrustumPlane_Right] = {maVector3D(-1, 0, 0), 100};
    f.planes[maFrustumPlane_Bottom] = {maVector3D(0, 1, 0), 100};
    f.planes[maFrustumPlane_Top] = {maVector3D(0, -1, 0), 100};
    f.planes[maFrustumPlane_Near] = {maVector3D(0, 0, 1), 0};
    f.planes[maFrustumPlane_Far] = {maVector3D(0, 0, -1), 1000};
    return f;
}
}  // namespace

TEST_F(SwarmWeaponsTest, SpecsOfOneModelShareASlotFreedWithTheSecond)
{
    twLogCapture log;
    gfxSwarmWeapon* bomb = gfxSwarmWeapons_GetOrCreate(3, "Bomb500", "", 128);
    gfxSwarmWeapon* heavy = gfxSwarmWeapons_GetOrCreate(4, "Bomb500", "", 128);
    EXPECT_NE(bomb, heavy);
    EXPECT_EQ(bomb->GetModelSlot(), heavy->GetModelSlot()) << "one path, one slot";
    EXPECT_EQ(bomb->GetModelSlot()->references, 2);
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 1);
    EXPECT_NE(log.Text().find("Could not find projectile model <projectiles/Bomb500.model.w32.chunk> for weapon <Bomb500>"),
              std::string::npos);
    EXPECT_EQ(bomb->GetLoadedModel(false), nullptr) << "a missing model is never drawn";
    EXPECT_FALSE(gfxSwarmWeapons_UpdateStreaming());

    // The same id and a name differing only in case is the same weapon.
    EXPECT_EQ(gfxSwarmWeapons_GetOrCreate(3, "BOMB500", "", 128), bomb);
    EXPECT_EQ(gfxSwarmWeapons_GetWeaponCount(), 2);
    EXPECT_EQ(gfxSwarmWeapons_Find(4), heavy);
    EXPECT_EQ(gfxSwarmWeapons_Find(9), nullptr);

    // An attached model takes a slot of its own.
    gfxSwarmWeapon* rocket = gfxSwarmWeapons_GetOrCreate(5, "Rocket", "RocketRail", 128);
    EXPECT_NE(rocket->GetAttachedModelSlot(), nullptr);
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 3);
    EXPECT_EQ(gfxSwarmWeapons_GetOrCreate(6, "Torpedo", "", 128)->GetAttachedModelSlot(), nullptr);
}

TEST_F(SwarmWeaponsTest, ReleasingTheLastWeaponOfAModelFreesItsSlot)
{
    gfxSwarmWeapon* first = new gfxSwarmWeapon(1, "Shell", "", 4);
    gfxSwarmWeapon* second = new gfxSwarmWeapon(2, "Shell", "", 4);
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 1);
    delete first;
    EXPECT_EQ(second->GetModelSlot()->references, 1);
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 1);
    delete second;
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 0);
}

TEST_F(SwarmWeaponsTest, The129thInstanceOfAFrameIsNullUntilTheReset)
{
    gfxSwarmWeapons_GetOrCreate(7, "Bomb250", "", gfxSwarmWeapon_InstanceCount);
    gfxSwarmWeapons_GetOrCreate(8, "Bomb1000", "", gfxSwarmWeapon_InstanceCount);
    for (uint32_t i = 0; i < gfxSwarmWeapon_InstanceCount; ++i)
        ASSERT_NE(gfxSwarmWeapons_AddInstance(7, At(0, 0, float(i)), -1, 0), nullptr) << i;
    EXPECT_EQ(gfxSwarmWeapons_AddInstance(7, At(0, 0, 0), -1, 0), nullptr);
    EXPECT_EQ(gfxSwarmWeapons_AddInstance(99, At(0, 0, 0), -1, 0), nullptr) << "no weapon of that id";
    ASSERT_NE(gfxSwarmWeapons_AddInstance(8, At(0, 0, 0), -1, 0), nullptr);
    gfxSwarmWeapons_ResetInstances(8);
    EXPECT_EQ(gfxSwarmWeapons_Find(8)->GetUsedCount(), 0u);
    EXPECT_EQ(gfxSwarmWeapons_Find(7)->GetUsedCount(), gfxSwarmWeapon_InstanceCount) << "only that id";
    gfxSwarmWeapons_ResetInstances(-1);
    gfxSwarmWeaponInstance* again = gfxSwarmWeapons_AddInstance(7, At(1, 2, 3), 12, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tag, 12);
    EXPECT_EQ(again->attached, 1);
    EXPECT_EQ(again->scale, 1.0f);
    EXPECT_EQ(again->weapon, gfxSwarmWeapons_Find(7));
}

TEST_F(SwarmWeaponsTest, AttachedModelsTakeAttachedInstancesForTheirPlaneOnly)
{
    gfxSwarmWeapons_GetOrCreate(3, "Bomb500", "Bomb500Rack", 2);
    const auto* plane = reinterpret_cast<const gfxSwarmPlaneInstance*>(this);
    const auto* other = reinterpret_cast<const gfxSwarmPlaneInstance*>(&plane);
    gfxSwarmWeapons_ResetInstances(-1);
    gfxAttachedWeapons_Add(plane, 3, At(0, -1, 0), 5);
    gfxAttachedWeapons_Add(other, 3, At(0, -1, 2), 6);
    gfxAttachedWeapons_Add(plane, 3, At(0, -1, 4), 5);
    gfxAttachedWeapons_Add(plane, 42, At(0, -1, 4), 5);
    ASSERT_EQ(gfxAttachedWeapons_Get().size(), 4u);
    const auto mine = gfxAttachedWeapons_GetFor(plane);
    ASSERT_EQ(mine.size(), 3u);
    ASSERT_NE(mine[0]->weaponInstance, nullptr);
    EXPECT_EQ(mine[0]->weaponInstance->attached, 1);
    EXPECT_EQ(mine[1]->weaponInstance, nullptr) << "two instances: the third request gets none";
    EXPECT_EQ(mine[2]->weaponInstance, nullptr) << "no weapon for that spec";

    // Attached instances are never drawn by the weapon pass.
    EXPECT_TRUE(gfxSwarmWeapons_Find(3)->CollectDrawn(Box(), 300.0f).empty());
    gfxSwarmWeapons_ResetInstances(-1);
    EXPECT_TRUE(gfxAttachedWeapons_Get().empty()) << "the reset clears the planes' attached lists";
}

TEST_F(SwarmWeaponsTest, FreeInstancesAreDrawnInsideTheVolumeAndTheDrawDistance)
{
    gfxSwarmWeapon* bomb = gfxSwarmWeapons_GetOrCreate(3, "Bomb500", "", 8);
    struct Case
    {
        maVector3D at;
        float scale;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 0, 50}, 1.0f, true},
        {{0, 0, 299}, 1.0f, true},
        {{0, 0, 300}, 1.0f, false},     // at the draw distance: not drawn
        {{100.5f, 0, 50}, 1.0f, true},  // the sphere still touches the volume
        {{102, 0, 50}, 1.0f, false},
        {{0, 0, -2}, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        gfxSwarmWeapons_ResetInstances(-1);
        gfxSwarmWeaponInstance* instance = bomb->AddInstance(At(c.at.x, c.at.y, c.at.z), -1, 0);
        instance->scale = c.scale;
        EXPECT_EQ(bomb->CollectDrawn(Box(), 300.0f).size(), c.drawn ? 1u : 0u) << c.at.x << " " << c.at.z;
    }
    // The bounds centre is placed by the scaled rotation.
    gfxSwarmWeapons_ResetInstances(-1);
    bomb->boundsCentre = maVector3D(0, 0, 10);
    gfxSwarmWeaponInstance* scaled = bomb->AddInstance(At(0, 0, 280), -1, 0);
    scaled->scale = 3.0f;
    EXPECT_TRUE(bomb->CollectDrawn(Box(), 300.0f).empty()) << "centre at 310";
}

TEST(SwarmWeaponsDeathTest, The65thDistinctModelIsFatal)
{
    gfxSwarmWeapons_Startup(32);
    for (int32_t i = 0; i < gfxSwarmWeapons_MaxModels; ++i)
        gfxSwarmWeapons_GetOrCreate(i, ("Model" + std::to_string(i)).c_str(), "", 1);
    EXPECT_EQ(gfxSwarmWeapons_GetUsedModelSlots(), 64);
    EXPECT_DEATH(gfxSwarmWeapons_GetOrCreate(64, "Model64", "", 1), "out of weapon models, increase MAX_WEAPON_MODELS");
    gfxSwarmWeapons_Shutdown();
}

namespace
{
void SwarmWeaponsTest_CountAllocation(void*, size_t, void* live, uint32_t) { ++*static_cast<int32_t*>(live); }
void SwarmWeaponsTest_CountFree(void*, void* live, uint32_t) { --*static_cast<int32_t*>(live); }
}  // namespace

// The level's weapons are made while the level's pool is current and shut down before that pool
// goes: everything taken from it comes back, the slots' path texts and the slot stack included.
TEST(SwarmWeaponsPool, AShutdownGivesBackEverythingTheStartupAndTheWeaponsTook)
{
    const auto level = [](uint32_t reserve, const std::string& suffix) {
        gfxSwarmWeapons_Startup(reserve);
        gfxSwarmWeapons_GetOrCreate(3, ("Bomb" + suffix).c_str(), "", 16);
        gfxSwarmWeapons_GetOrCreate(5, ("Rocket" + suffix).c_str(), ("Rail" + suffix).c_str(), 16);
        gfxSwarmWeapons_Shutdown();
    };
    // A first, smaller level outside the pool: the log keeps what it learns of its messages, and
    // storage kept over from it would be too small for the next level's.
    {
        twLogCapture log;
        level(4, "");
    }
    alignas(64) static uint8_t space[1 << 20];
    const int32_t pool = mem_CreateDlmallocPool("SwarmWeaponsLevel", space, sizeof(space), 0);
    ASSERT_GE(pool, 0);
    int32_t live = 0;
    mem_SetPoolHooks(pool, SwarmWeaponsTest_CountAllocation, SwarmWeaponsTest_CountFree, &live, 0);
    mem_PushPool(pool);
    {
        twLogCapture log;
        level(64, "WithAMuchLongerModelNameThanBefore");
    }
    mem_PopPool();
    mem_SetPoolHooks(pool, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(live, 0) << "blocks still held in the level's pool";
    mem_DestroyPool(pool);
}
