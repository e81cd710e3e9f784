// Fire-zone fires: the pool and its indices, the effects by kind, putting out against stopping,
// the restart's clear, the reflection's draw list, the checkpoint image, and the zones' flicker
// and lights.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Effects/GFX_Fires.h"
#include "Graphics/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_LevelCityScape.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_DeferredFireLights.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"
#include "Utility/UTL_Random.h"

namespace fires_test
{
// Fire effects with one (empty) schedule item, so that an instance has a component slot.
slEffectPrototype* LookupPrototype(const char* name, bool)
{
    // The map is static, so a prototype made for one test is handed out again in later ones.
    // Ownership stays here through the unique_ptr, and callers get a plain pointer that stays good
    // until the program ends.
    static std::map<std::string, std::unique_ptr<slEffectPrototype>> s_prototypes;
    auto found = s_prototypes.find(name);
    if (found == s_prototypes.end())
    {
        auto made = std::make_unique<slEffectPrototype>(nullptr);
        made->SetName(name);
        slEffectScheduleItem& item = made->GetSchedule().AddItem();
        item = {nullptr, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
        found = s_prototypes.emplace(name, std::move(made)).first;
    }
    return found->second.get();
}

const char* NameOf(const slEffectInstance* instance)
{
    // An absent instance or prototype gives an empty string, so a string comparison in a test
    // fails with a readable message instead of dereferencing null.
    return instance != nullptr && instance->GetPrototype() != nullptr ? instance->GetPrototype()->GetName() : "";
}

class FiresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These settings are global, so they are kept here and put back in TearDown; otherwise the
        // limit of two emitters would leak into other tests.
        m_savedSettings = gfxParticleEffectManager_Settings;
        gfxParticleEffectManager_Settings.maxEmittersPerEffect = 2;
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        gfxLevelEffectIdsSource source;
        source.lookup = &LookupPrototype;
        // The level's effect ids are resolved through LookupPrototype before a fire is started,
        // because a fire started without them holds an index but has no effect.
        gfxEffects_LoadLevelEffectIds(source);
        ASSERT_TRUE(gfxFires_Startup());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the fires go first, while the effect system
        // they hold instances of still exists, and the prototypes' ids go last.
        gfxFires_Shutdown();
        m_effects->DestroyAllEffects();
        m_effects.reset();
        gfxEffects_UnloadLevelEffectIds();
        gfxParticleEffectManager_Settings = m_savedSettings;
    }
    uint32_t LiveEffects() const { return m_effects->GetEffectSystem()->GetInstanceCount(); }
    bool IsLive(const slEffectInstance* instance) const
    {
        // Compares addresses without dereferencing the argument, so it may be asked about an
        // instance that has already been reclaimed.
        for (uint32_t i = 0; i < LiveEffects(); ++i)
            if (m_effects->GetEffectSystem()->GetLiveInstance(i) == instance)
                return true;
        return false;
    }
    static std::vector<slEffectInstance*> Drawn()
    {
        std::vector<slEffectInstance*> drawn;
        // The callback captures nothing, so the vector travels through the context pointer. The
        // pass number given after the callback must come back in each call.
        gfxFires_Render(
            [](slEffectInstance* effect, int32_t pass, void* context) {
                EXPECT_EQ(pass, 1);
                static_cast<std::vector<slEffectInstance*>*>(context)->push_back(effect);
            },
            1, &drawn);
        return drawn;
    }

    std::unique_ptr<gfxParticleEffectManager> m_effects;
    slEffectSystemSettings m_savedSettings{};
};

TEST_F(FiresTest, KindsChooseTheirEffectAboveTheFire)
{
    const struct
    {
        int32_t kind;
        // A kind in range picks the effect numbered one higher: 1 gives firestorm_2 and 4 gives
        // firestorm_5. The kinds 0, 7 and -1 all fall back to firestorm_2.
        const char* effect;
    } cases[] = {{1, "firestorm_2"}, {4, "firestorm_5"}, {0, "firestorm_2"}, {7, "firestorm_2"}, {-1, "firestorm_2"}};
    for (const auto& c : cases)
    {
        const int32_t fire = gfxFires_StartFire(maVector3D(100.0f, 20.0f, -50.0f), c.kind);
        ASSERT_NE(fire, -1);
        EXPECT_TRUE(gfxFires_IsActive(fire));
        EXPECT_STREQ(NameOf(gfxFires_GetEffect(fire)), c.effect) << c.kind;
        const maVector3D at = gfxFires_GetFirePosition(fire);
        EXPECT_FLOAT_EQ(at.x, 100.0f);
        // Started at y = 20, the fire reports y = 30: the effect is placed 10 units above the
        // given point, while x and z are unchanged.
        EXPECT_FLOAT_EQ(at.y, 30.0f);
        EXPECT_FLOAT_EQ(at.z, -50.0f);
        gfxFires_StopFire(fire);
    }
}

TEST_F(FiresTest, IndexMinusOneAndUnknownIndicesDoNothing)
{
    const int32_t fire = gfxFires_StartFire(maVector3D(1.0f, 2.0f, 3.0f), 1);
    const int32_t free = gfxFires_GetFreeCount();
    // -1 is what StartFire returns when the pool is exhausted, so callers may hand it straight
    // back. gfxFires_PoolSize is the first index past the end.
    for (int32_t index : {-1, gfxFires_PoolSize, -7})
    {
        gfxFires_StopFire(index);
        gfxFires_PutOutFire(index);
        EXPECT_EQ(gfxFires_GetFreeCount(), free) << index;
        const maVector3D at = gfxFires_GetFirePosition(index);
        EXPECT_EQ(at.x + at.y + at.z, 0.0f);
    }
    EXPECT_TRUE(gfxFires_IsActive(fire));
}

TEST_F(FiresTest, StoppingTwiceFreesTheIndexOnce)
{
    ASSERT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    const int32_t fire = gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1);
    // The pointer has to be fetched before the stop, since GetEffect returns null afterwards.
    slEffectInstance* effect = gfxFires_GetEffect(fire);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);
    gfxFires_StopFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    EXPECT_FALSE(gfxFires_IsActive(fire));
    EXPECT_EQ(gfxFires_GetEffect(fire), nullptr);
    // Released at once: cut loose from the fires' handler and finished (or already reclaimed).
    EXPECT_TRUE(!IsLive(effect) || (effect->IsFinished() && effect->GetHandler() == nullptr));
    // An index returned twice would stand on the free list twice and later be shared by two fires,
    // so the second stop and the put-out must leave the free count alone.
    gfxFires_StopFire(fire);
    gfxFires_PutOutFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    // Every index is handed out once before the pool is exhausted.
    std::set<int32_t> taken;
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        taken.insert(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1));
    // A set drops duplicates, so its size equals the pool size only if no index was handed out
    // twice.
    EXPECT_EQ(taken.size(), size_t(gfxFires_PoolSize));
    EXPECT_EQ(taken.count(-1), 0u);
    EXPECT_EQ(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1), -1);
}

TEST_F(FiresTest, AFirePutOutPlaysOutButLeavesTheReflection)
{
    const int32_t burning = gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1);
    const int32_t out = gfxFires_StartFire(maVector3D(50.0f, 0.0f, 0.0f), 4);
    slEffectInstance* effect = gfxFires_GetEffect(out);
    ASSERT_NE(effect, nullptr);
    // The comparison is order-sensitive: the effects are drawn in the order in which these two
    // fires were started.
    EXPECT_EQ(Drawn(), (std::vector<slEffectInstance*>{gfxFires_GetEffect(burning), effect}));
    gfxFires_PutOutFire(out);
    EXPECT_FALSE(gfxFires_IsActive(out));
    EXPECT_EQ(gfxFires_GetEffect(out), nullptr);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1) << "the index is free at once";
    // The effect is still there, emitting no more and bound to the fires' handler.
    EXPECT_TRUE(IsLive(effect));
    EXPECT_NE(effect->GetHandler(), nullptr);
    EXPECT_NE(effect->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    // The fire has given up its hold on the instance, yet the instance is still live and plays out
    // by itself.
    EXPECT_EQ(effect->useCount, 0);
    EXPECT_EQ(Drawn(), (std::vector<slEffectInstance*>{gfxFires_GetEffect(burning)}));
}

TEST_F(FiresTest, TheClearGivesEveryIndexBack)
{
    std::vector<slEffectInstance*> effects;
    for (int32_t i = 0; i < 5; ++i)
        effects.push_back(gfxFires_GetEffect(gfxFires_StartFire(maVector3D(float(i), 0.0f, 0.0f), 1)));
    gfxFires_Clear();
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        ASSERT_FALSE(gfxFires_IsActive(i)) << i;
    for (slEffectInstance* effect : effects)
    {
        // Clearing treats the fires as put out: the instances are told to stop emitting, and they
        // can still be read here after the clear.
        EXPECT_NE(effect->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
        EXPECT_EQ(effect->useCount, 0);
    }
    EXPECT_TRUE(Drawn().empty());
    // A restarted mission has the whole pool again.
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        ASSERT_NE(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1), -1) << i;
}

TEST_F(FiresTest, WithoutItsEffectAFireStillHoldsItsIndex)
{
    // TearDown unloads the ids once more after this test, so unloading has to bear being called
    // twice.
    gfxEffects_UnloadLevelEffectIds();
    const int32_t fire = gfxFires_StartFire(maVector3D(5.0f, 5.0f, 5.0f), 1);
    ASSERT_NE(fire, -1);
    EXPECT_TRUE(gfxFires_IsActive(fire));
    EXPECT_EQ(gfxFires_GetEffect(fire), nullptr);
    const maVector3D at = gfxFires_GetFirePosition(fire);
    // With no effect the position reads as zero, not the 5, 5, 5 passed to StartFire.
    EXPECT_EQ(at.x + at.y + at.z, 0.0f);
    EXPECT_TRUE(Drawn().empty());
    gfxFires_StopFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
}

TEST_F(FiresTest, TheCheckpointImageRoundTripsAndRefusesDamage)
{
    const int32_t a = gfxFires_StartFire(maVector3D(1.0f, 2.0f, 3.0f), 1);
    const int32_t b = gfxFires_StartFire(maVector3D(4.0f, 5.0f, 6.0f), 4);
    gfxFires_PutOutFire(a);
    const uint32_t size = gfxFires_GetSaveSize();
    // A 4-byte pool count, 1000 records of 20 bytes, a 4-byte free count and 999 free indices of 4
    // bytes: 24004 bytes. The size depends on how many indices are free; here b alone is taken, as
    // a was put out.
    EXPECT_EQ(size, 4u + 1000u * 20u + 4u + 4u * 999u);
    std::vector<uint8_t> image(size);
    ASSERT_TRUE(gfxFires_Save(image.data(), size));
    EXPECT_FALSE(gfxFires_Save(image.data(), size - 1)) << "a short buffer is refused";
    // Record b: active, position, effect word 0.
    const uint8_t* record = image.data() + 4 + size_t(b) * 20;
    EXPECT_EQ(record[0], 1);
    float y = 0.0f;
    std::memcpy(&y, record + 8, 4);
    EXPECT_FLOAT_EQ(y, 5.0f);
    // Starts at 1 so that reading 0 proves the value came from the record.
    uint32_t word = 1;
    std::memcpy(&word, record + 16, 4);
    EXPECT_EQ(word, 0u);

    // Emptying the pool first makes sure that b's return comes from the image and not from the
    // state before saving.
    gfxFires_Clear();
    ASSERT_TRUE(gfxFires_Load(image.data(), size));
    EXPECT_TRUE(gfxFires_IsActive(b));
    EXPECT_FALSE(gfxFires_IsActive(a));
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);

    // Damaged images leave the pool as it was.
    std::vector<uint8_t> bad = image;
    bad[0] = 7; // pool count
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    // The free count still says 999, but the last index is cut off.
    EXPECT_FALSE(gfxFires_Load(bad.data(), size - 4)) << "truncated";
    bad = image;
    const size_t list = 4 + 1000 * 20;
    std::memcpy(bad.data() + list + 4, &b, 4); // an active index on the free list
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    // A free count of 5000 is more than the pool of 1000 can hold.
    const uint32_t huge = 5000;
    std::memcpy(bad.data() + list, &huge, 4);
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    // Index b would be neither active nor on the free list, and so lost to the pool.
    bad[4 + size_t(b) * 20] = 0; // inactive yet not free
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    // A refused load must change nothing, so the state is still that of the one good load above.
    EXPECT_TRUE(gfxFires_IsActive(b));
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);
}

TEST(FireLights, FlickerIsNewEachFrameAndInRange)
{
    utlRandom random;
    utlRandom_Seed(&random, 15);
    // Lies outside the flicker's range, so the first comparison cannot fail by chance.
    float previous = 2.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const float f = gfxFires_NextFlicker(&random);
        EXPECT_GE(f, -1.0f);
        // The upper bound is inclusive because the largest r gives a value just below 1 that
        // rounds to 1.0 as a float.
        EXPECT_LE(f, 1.0f);
        EXPECT_NE(f, previous);
        previous = f;
    }
    // r = 0 gives -1 and r = 2^31 gives 0.
    utlRandom counter;
    utlRandom_SetCounterKey(&counter, 1);
    const uint32_t r = utlRandom_UInt32(&counter);
    // Setting the same key again replays the sequence, so NextFlicker draws the very r read above.
    // For example, r = 2^30 would give -0.5.
    utlRandom_SetCounterKey(&counter, 1);
    EXPECT_FLOAT_EQ(gfxFires_NextFlicker(&counter), float(double(r) / 2147483648.0 - 1.0));
}

TEST(FireLights, ABurningZoneAddsExactlyOneLight)
{
    gfxFires_Startup();
    gfxPlacedCityScape city;
    // Places 30 items along x at 1, 3, 5 and so on up to 59, all below the MaxRadius of 60.
    for (int32_t i = 0; i < 30; ++i)
        city.AddPlacement(maVector3D(2.0f * float(i) + 1.0f, 0.0f, 0.0f));
    gfxEnvironment_SetCityScape(&city);
    aiFireZonePlacement placement;
    placement.MaxRadius = 60.0f;
    aiFireZone cold;
    cold.InitFromPlacement(placement);
    aiFireZone burning;
    burning.InitFromPlacement(placement);
    burning.SetProgress(1.0f);
    // With several fires in the zone, a count of one light shows that lights are added per zone
    // and not per fire.
    ASSERT_GT(burning.GetFireCount(), 1);
    burning.SetFlicker(0.5f);

    gfxBuildingFireLightSettings settings;
    settings.GlobalLightSizeNormalised = 2.0f;
    settings.DirectionalLightSizeNormalised = 3.0f;
    settings.LightSizeFlickerNormalised = 0.1f;
    // The light list is static and shared, so it is emptied before counting and again at the end.
    slDeferredFireLights::Clear();
    EXPECT_FALSE(gfxFires_AddZoneLight(cold, settings));
    EXPECT_EQ(slDeferredFireLights::GetCount(), 0);
    EXPECT_TRUE(gfxFires_AddZoneLight(burning, settings));
    ASSERT_EQ(slDeferredFireLights::GetCount(), 1);
    const slDeferredFireLight& light = slDeferredFireLights::Get(0);
    const float size = burning.GetLightSize();
    EXPECT_GT(size, 0.0f);
    EXPECT_FLOAT_EQ(light.size, size * 2.0f);
    // The flicker scales the second size alone: 0.5 * 0.1 + 1 = 1.05, times 3 is 3.15. A zone
    // light size of 10 would give 20 for the first size and 31.5 for this one.
    EXPECT_FLOAT_EQ(light.secondSize, (0.5f * 0.1f + 1.0f) * size * 3.0f);
    EXPECT_FLOAT_EQ(light.position.x, burning.GetFireCentre().x);
    EXPECT_FLOAT_EQ(light.position.y, burning.GetFireCentre().y);
    slDeferredFireLights::Clear();
    // The environment was given a pointer to a local, so it must be reset before the test returns.
    gfxEnvironment_SetCityScape(nullptr);
    gfxFires_Shutdown();
}
} // namespace fires_test
