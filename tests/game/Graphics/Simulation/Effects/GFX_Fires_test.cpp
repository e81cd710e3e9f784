// Fire-zone fires: the pool and its indices, the effects by kind, putting out against stopping,
// the restart's clear, the reflection's draw list, the checkpoint image, and the zones' flicker
// and lights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Environmental/GFX_CityScapeFireLights.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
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
    // The static map keeps one prototype per name alive until the program ends, so the raw
    // pointers handed out stay valid from one test to the next.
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

// A missing instance or prototype gives an empty string, so a comparison by name fails with a
// readable message instead of following a null pointer.
const char* NameOf(const slEffectInstance* instance)
{
    return instance != nullptr && instance->GetPrototype() != nullptr ? instance->GetPrototype()->GetName() : "";
}

// Each test gets a fresh effect manager, freshly loaded level effect ids and a started fire pool.
// The ids are loaded before any fire starts because a fire started without them has no effect.
class FiresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These settings are global, so the values found here are kept and put back in TearDown
        // for whatever test runs next.
        m_savedSettings = gfxParticleEffectManager_Settings;
        gfxParticleEffectManager_Settings.maxEmittersPerEffect = 2;
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        gfxLevelEffectIdsSource source;
        source.lookup = &LookupPrototype;
        gfxEffects_LoadLevelEffectIds(source);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(gfxFires_Startup());
    }
    void TearDown() override
    {
        // The fires go first, while the manager holding their effect instances still exists. The
        // remaining effects are destroyed next, before the manager and the ids.
        gfxFires_Shutdown();
        m_effects->DestroyAllEffects();
        m_effects.reset();
        gfxEffects_UnloadLevelEffectIds();
        gfxParticleEffectManager_Settings = m_savedSettings;
    }
    uint32_t LiveEffects() const { return m_effects->GetEffectSystem()->GetInstanceCount(); }
    // Compares addresses and never follows the pointer passed in, so it can be asked about an
    // instance that has already been reclaimed.
    bool IsLive(const slEffectInstance* instance) const
    {
        for (uint32_t i = 0; i < LiveEffects(); ++i)
            if (m_effects->GetEffectSystem()->GetLiveInstance(i) == instance)
                return true;
        return false;
    }
    // Collects what the draw callback is handed, in call order. The lambda captures nothing, so
    // the vector travels through the context pointer, and the pass number given to gfxFires_Render
    // must come back unchanged.
    static std::vector<slEffectInstance*> Drawn()
    {
        std::vector<slEffectInstance*> drawn;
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

// Kinds 1 and 4 take the effect numbered one higher, firestorm_2 and firestorm_5. Kinds 0, 7 and
// -1 end up with the same effect as kind 1, so an odd kind still burns.
TEST_F(FiresTest, KindsChooseTheirEffectAboveTheFire)
{
    const struct
    {
        int32_t kind;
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
        // The position read back lies 10 units above the point the fire was started at: 20 + 10 =
        // 30. The other two coordinates are unchanged.
        EXPECT_FLOAT_EQ(at.y, 30.0f);
        EXPECT_FLOAT_EQ(at.z, -50.0f);
        gfxFires_StopFire(fire);
    }
}

TEST_F(FiresTest, IndexMinusOneAndUnknownIndicesDoNothing)
{
    const int32_t fire = gfxFires_StartFire(maVector3D(1.0f, 2.0f, 3.0f), 1);
    // Taken with one fire burning, so a bad index that wrongly freed or took an entry would show
    // as a changed count.
    const int32_t free = gfxFires_GetFreeCount();
    // gfxFires_PoolSize is one past the last valid index; -1 is also what a failed start returns,
    // so callers may pass that result on unchecked.
    for (int32_t index : {-1, gfxFires_PoolSize, -7})
    {
        gfxFires_StopFire(index);
        gfxFires_PutOutFire(index);
        EXPECT_EQ(gfxFires_GetFreeCount(), free) << index;
        // An index outside the pool reads back as the origin.
        const maVector3D at = gfxFires_GetFirePosition(index);
        EXPECT_EQ(at.x + at.y + at.z, 0.0f);
    }
    EXPECT_TRUE(gfxFires_IsActive(fire));
}

TEST_F(FiresTest, StoppingTwiceFreesTheIndexOnce)
{
    ASSERT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    const int32_t fire = gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1);
    // The pointer is fetched before the stop, since the fire reports no effect once it is
    // inactive.
    slEffectInstance* effect = gfxFires_GetEffect(fire);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);
    gfxFires_StopFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    EXPECT_FALSE(gfxFires_IsActive(fire));
    EXPECT_EQ(gfxFires_GetEffect(fire), nullptr);
    // Released at once: cut loose from the fires' handler and finished (or already reclaimed).
    EXPECT_TRUE(!IsLive(effect) || (effect->IsFinished() && effect->GetHandler() == nullptr));
    // Neither call may put an already free index on the free list again: the count would pass the
    // pool size, and two later fires could be given the same index.
    gfxFires_StopFire(fire);
    gfxFires_PutOutFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    // Every index is handed out once before the pool is exhausted.
    std::set<int32_t> taken;
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        taken.insert(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1));
    // The set drops duplicates, so its size equals the pool size only if each start returned a
    // different value. The next check rules out that one of those values was the failure result
    // -1.
    EXPECT_EQ(taken.size(), size_t(gfxFires_PoolSize));
    EXPECT_EQ(taken.count(-1), 0u);
    EXPECT_EQ(gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1), -1);
}

// Putting out differs from stopping: the index returns to the pool in both cases, but here the
// effect instance lives on until its particles have played out.
TEST_F(FiresTest, AFirePutOutPlaysOutButLeavesTheReflection)
{
    const int32_t burning = gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1);
    const int32_t out = gfxFires_StartFire(maVector3D(50.0f, 0.0f, 0.0f), 4);
    // Kept from before the fire is put out, because afterwards the pool no longer leads to this
    // instance.
    slEffectInstance* effect = gfxFires_GetEffect(out);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Drawn(), (std::vector<slEffectInstance*>{gfxFires_GetEffect(burning), effect}));
    gfxFires_PutOutFire(out);
    EXPECT_FALSE(gfxFires_IsActive(out));
    EXPECT_EQ(gfxFires_GetEffect(out), nullptr);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1) << "the index is free at once";
    // The effect is still there, emitting no more and bound to the fires' handler.
    EXPECT_TRUE(IsLive(effect));
    EXPECT_NE(effect->GetHandler(), nullptr);
    EXPECT_NE(effect->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    // The instance is still live with a use count of 0, so nothing but its own playing out keeps
    // it there.
    EXPECT_EQ(effect->useCount, 0);
    EXPECT_EQ(Drawn(), (std::vector<slEffectInstance*>{gfxFires_GetEffect(burning)}));
}

// The clear treats burning fires as put out, not as stopped: their effects are marked as stopping
// and left to finish, while the indices are free at once.
TEST_F(FiresTest, TheClearGivesEveryIndexBack)
{
    // The instances are gathered before the clear and read through these pointers after it, which
    // relies on the clear not reclaiming them at once.
    std::vector<slEffectInstance*> effects;
    for (int32_t i = 0; i < 5; ++i)
        effects.push_back(gfxFires_GetEffect(gfxFires_StartFire(maVector3D(float(i), 0.0f, 0.0f), 1)));
    gfxFires_Clear();
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
        ASSERT_FALSE(gfxFires_IsActive(i)) << i;
    for (slEffectInstance* effect : effects)
    {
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
    // With the ids gone the start finds no effect. TearDown unloads them a second time, so
    // unloading twice has to be harmless.
    gfxEffects_UnloadLevelEffectIds();
    const int32_t fire = gfxFires_StartFire(maVector3D(5.0f, 5.0f, 5.0f), 1);
    ASSERT_NE(fire, -1);
    EXPECT_TRUE(gfxFires_IsActive(fire));
    EXPECT_EQ(gfxFires_GetEffect(fire), nullptr);
    const maVector3D at = gfxFires_GetFirePosition(fire);
    // The fire was started at (5, 5, 5), yet without an effect its position reads as the origin. A
    // caller can't use the position to tell such a fire from an unknown index.
    EXPECT_EQ(at.x + at.y + at.z, 0.0f);
    EXPECT_TRUE(Drawn().empty());
    gfxFires_StopFire(fire);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
}

// The image is a 4-byte pool count, 1000 records of 20 bytes, a 4-byte free count and then one
// 4-byte index per free entry. A load must find the records and the free list in agreement, or it
// refuses the image and changes nothing.
TEST_F(FiresTest, TheCheckpointImageRoundTripsAndRefusesDamage)
{
    const int32_t a = gfxFires_StartFire(maVector3D(1.0f, 2.0f, 3.0f), 1);
    const int32_t b = gfxFires_StartFire(maVector3D(4.0f, 5.0f, 6.0f), 4);
    // Fire a is put out before saving, so the image holds one active record and one inactive
    // record that has been used.
    gfxFires_PutOutFire(a);
    const uint32_t size = gfxFires_GetSaveSize();
    // One fire of 1000 still burns, which leaves 999 free indices: 4 + 20000 + 4 + 3996 = 24004
    // bytes. The size follows the number of burning fires, so it has to be asked for just before
    // saving.
    EXPECT_EQ(size, 4u + 1000u * 20u + 4u + 4u * 999u);
    std::vector<uint8_t> image(size);
    ASSERT_TRUE(gfxFires_Save(image.data(), size));
    EXPECT_FALSE(gfxFires_Save(image.data(), size - 1)) << "a short buffer is refused";
    // Record b: active, position, effect word 0.
    const uint8_t* record = image.data() + 4 + size_t(b) * 20;
    EXPECT_EQ(record[0], 1);
    float y = 0.0f;
    std::memcpy(&y, record + 8, 4);
    // The saved height is the 5 the fire was started with, not the raised 15 at which its effect
    // is placed.
    EXPECT_FLOAT_EQ(y, 5.0f);
    // Starts at 1 so that the 0 checked below can only have come from the image. A burning fire's
    // effect is thus not referred to in the saved data.
    uint32_t word = 1;
    std::memcpy(&word, record + 16, 4);
    EXPECT_EQ(word, 0u);

    // Empties the pool, so that fire b being active afterwards is the work of the load.
    gfxFires_Clear();
    ASSERT_TRUE(gfxFires_Load(image.data(), size));
    EXPECT_TRUE(gfxFires_IsActive(b));
    EXPECT_FALSE(gfxFires_IsActive(a));
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);

    // Damaged images leave the pool as it was.
    std::vector<uint8_t> bad = image;
    // In little-endian order 1000 is stored as E8 03, so changing the first byte to 07 makes it
    // 775, which no longer matches the pool.
    bad[0] = 7; // pool count
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    EXPECT_FALSE(gfxFires_Load(bad.data(), size - 4)) << "truncated";
    bad = image;
    // Offset 20004 is the free count; the indices themselves begin 4 bytes later, at 20008.
    const size_t list = 4 + 1000 * 20;
    std::memcpy(bad.data() + list + 4, &b, 4); // an active index on the free list
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    // A pool of 1000 can't have 5000 free entries, and reading that many would run far past the
    // end of the buffer.
    const uint32_t huge = 5000;
    std::memcpy(bad.data() + list, &huge, 4);
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    bad = image;
    // Fire b would then be neither burning nor on the free list, and its index could never be
    // handed out again.
    bad[4 + size_t(b) * 20] = 0; // inactive yet not free
    EXPECT_FALSE(gfxFires_Load(bad.data(), size));
    // After five refused images the state of the good load still stands, so a refusal must come
    // before the pool is touched.
    EXPECT_TRUE(gfxFires_IsActive(b));
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - 1);
}

TEST_F(FiresTest, TheWaterReflectionQueuesTheBurningFiresOnly)
{
    const int32_t a = gfxFires_StartFire(maVector3D(0.0f, 0.0f, 0.0f), 1);
    const int32_t b = gfxFires_StartFire(maVector3D(10.0f, 0.0f, 0.0f), 4);
    const int32_t c = gfxFires_StartFire(maVector3D(20.0f, 0.0f, 0.0f), 0);
    slEffectInstance* first = gfxFires_GetEffect(a);
    slEffectInstance* last = gfxFires_GetEffect(c);
    // The return value is the number of effects queued by this call.
    EXPECT_EQ(gfxFires_RenderReflection(), 3);
    gfxFires_PutOutFire(b);
    // Put out: still playing out (and drawn by the main pass), but no longer mirrored.
    EXPECT_EQ(gfxFires_RenderReflection(), 2);
    // The queue is rebuilt by each call and stays in pool order, so the gap left by b closes up
    // between the first and the last fire.
    EXPECT_EQ(gfxFires_GetReflectionQueue(), (std::vector<slEffectInstance*>{first, last}));
    gfxFires_StopFire(a);
    gfxFires_StopFire(c);
    EXPECT_EQ(gfxFires_RenderReflection(), 0);
    // With nothing burning the queue is emptied rather than left with the effects of the previous
    // call.
    EXPECT_TRUE(gfxFires_GetReflectionQueue().empty());
}

// Two zones over one street; a restart clears the pool and lights both again from their
// placements.
class FireRestartTest : public FiresTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because initialising a zone below starts fires and needs
        // the pool.
        FiresTest::SetUp();
        for (int32_t i = 0; i < 40; ++i)
            m_city.AddPlacement(maVector3D(2.5f * float(i) + 1.0f, 0.0f, 0.0f));
        // The cityscape is set before the zones are initialised, and TearDown removes it only
        // after they have been initialised again from empty placements.
        gfxEnvironment_SetCityScape(&m_city);
        m_near.MaxRadius = 40.0f;
        // Half progress leaves buildings that are not yet alight, so a test can let the fire
        // spread. The far zone starts at full progress.
        m_near.InitialProgress = 0.5f;
        m_far.position = maVector3D(60.0f, 0.0f, 0.0f);
        m_far.MaxRadius = 30.0f;
        m_far.InitialProgress = 1.0f;
        m_zones[0].InitFromPlacement(m_near);
        m_zones[1].InitFromPlacement(m_far);
    }
    void TearDown() override
    {
        // The zones hold indices into the fire pool, so they are reset while the pool still
        // exists.
        for (aiFireZone& zone : m_zones)
            zone.InitFromPlacement(aiFireZonePlacement());
        gfxEnvironment_SetCityScape(nullptr);
        FiresTest::TearDown();
    }
    // Each burning building's (zone, building, fire position, effect name, active).
    std::vector<std::string> Fires() const
    {
        // The fire's index is left out of the text on purpose: a restart may hand out other
        // indices, and the lists should still compare equal.
        std::vector<std::string> fires;
        for (int32_t z = 0; z < 2; ++z)
            for (size_t b = 0; b < m_zones[z].GetBuildings().size(); ++b)
            {
                const int32_t fire = m_zones[z].GetBuildings()[b].fire;
                // -1 marks a building that is not burning.
                if (fire == -1)
                    continue;
                const maVector3D at = gfxFires_GetFirePosition(fire);
                fires.push_back(std::to_string(z) + "/" + std::to_string(b) + " " + std::to_string(at.x) + " " +
                                NameOf(gfxFires_GetEffect(fire)) + (gfxFires_IsActive(fire) ? " on" : " off"));
            }
        return fires;
    }
    void Restart()
    {
        // Each zone is paired with the placement it was first initialised from, since the restart
        // takes its starting progress from there and not from the zone's current state.
        gfxFires_RestartZones({{&m_zones[0], &m_near}, {&m_zones[1], &m_far}});
    }

    gfxPlacedCityScape m_city;
    // Both placements are members because Restart needs them again, long after SetUp has used
    // them.
    aiFireZonePlacement m_near;
    aiFireZonePlacement m_far;
    aiFireZone m_zones[2];
};

TEST_F(FireRestartTest, RestartingTwiceLightsTheSameFires)
{
    const std::vector<std::string> first = Fires();
    const int32_t burning = m_zones[0].GetFireCount() + m_zones[1].GetFireCount();
    ASSERT_GT(m_zones[0].GetFireCount(), 0);
    ASSERT_GT(m_zones[1].GetFireCount(), 0);
    // The two zones are the only users of the pool here, so their fire counts must account for
    // each index taken.
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - burning);
    // The fires spread before the restart.
    m_zones[0].SetProgress(1.0f);
    // Without this spread the restart would begin in the state it is meant to restore, and the
    // comparison below would prove nothing.
    ASSERT_GT(m_zones[0].GetFireCount() + m_zones[1].GetFireCount(), burning);
    // The second run starts from what a restart left behind, so an index lost or held twice by the
    // first would show in its counts.
    for (int run = 0; run < 2; ++run)
    {
        Restart();
        EXPECT_EQ(Fires(), first) << run;
        EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize - burning) << run;
        // Every fire a zone holds is its own: no index is held twice.
        std::set<int32_t> held;
        for (const aiFireZone& zone : m_zones)
            for (const aiFireZoneBuilding& building : zone.GetBuildings())
                if (building.fire != -1)
                {
                    // The insertion reports false when the index is already in the set, meaning
                    // that two buildings share one fire.
                    EXPECT_TRUE(held.insert(building.fire).second) << building.fire;
                }
        EXPECT_EQ(int32_t(held.size()), burning);
    }
    // The zones still run their fires after the restart: putting them out frees every index.
    m_zones[0].SetProgress(0.0f);
    // A building still holding a stale index from before the restart would leave its new fire
    // burning here.
    m_zones[1].SetProgress(0.0f);
    EXPECT_EQ(gfxFires_GetFreeCount(), gfxFires_PoolSize);
}

TEST(FireLights, FlickerIsNewEachFrameAndInRange)
{
    utlRandom random;
    utlRandom_Seed(&random, 15);
    // 2 lies outside the flicker's range, so the first comparison with the previous value can't
    // fail by chance.
    float previous = 2.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const float f = gfxFires_NextFlicker(&random);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_NE(f, previous);
        previous = f;
    }
    // r = 0 gives -1 and r = 2^31 gives 0.
    utlRandom counter;
    // Setting the same key twice makes the generator repeat itself, so r is the very number that
    // the flicker draws afterwards.
    utlRandom_SetCounterKey(&counter, 1);
    const uint32_t r = utlRandom_UInt32(&counter);
    utlRandom_SetCounterKey(&counter, 1);
    // The mapping is r / 2^31 - 1: r = 3221225472 gives 1.5 - 1 = 0.5. The largest r lies so close
    // to 1 that it rounds to 1 as a float, which is why the range check above includes its upper
    // end.
    EXPECT_FLOAT_EQ(gfxFires_NextFlicker(&counter), float(double(r) / 2147483648.0 - 1.0));
}

TEST(FireLights, ABurningZoneAddsExactlyOneLight)
{
    // There is no fixture here, so the test starts and shuts down the pool itself. No effect
    // manager is needed: a fire without an effect still takes an index and counts as burning.
    gfxFires_Startup();
    gfxPlacedCityScape city;
    for (int32_t i = 0; i < 30; ++i)
        city.AddPlacement(maVector3D(2.0f * float(i) + 1.0f, 0.0f, 0.0f));
    gfxEnvironment_SetCityScape(&city);
    aiFireZonePlacement placement;
    placement.MaxRadius = 60.0f;
    // The cold zone has the same placement but is given no progress, so burning is what separates
    // the two results below.
    aiFireZone cold;
    cold.InitFromPlacement(placement);
    aiFireZone burning;
    burning.InitFromPlacement(placement);
    burning.SetProgress(1.0f);
    // More than one building must be alight, or one light per zone could not be told from one
    // light per fire.
    ASSERT_GT(burning.GetFireCount(), 1);
    // The flicker is set by hand so that the expected size can be worked out exactly.
    burning.SetFlicker(0.5f);

    gfxBuildingFireLightSettings settings;
    settings.GlobalLightSizeNormalised = 2.0f;
    settings.DirectionalLightSizeNormalised = 3.0f;
    settings.LightSizeFlickerNormalised = 0.1f;
    // The deferred list is global, so lights left over from elsewhere would spoil the counts.
    slDeferredFireLights::Clear();
    EXPECT_FALSE(gfxFires_AddZoneLight(cold, settings));
    EXPECT_EQ(slDeferredFireLights::GetCount(), 0);
    EXPECT_TRUE(gfxFires_AddZoneLight(burning, settings));
    ASSERT_EQ(slDeferredFireLights::GetCount(), 1);
    const slDeferredFireLight& light = slDeferredFireLights::Get(0);
    const float size = burning.GetLightSize();
    EXPECT_GT(size, 0.0f);
    EXPECT_FLOAT_EQ(light.size, size * 2.0f);
    // The flicker acts on the second size alone: 0.5 x 0.1 + 1 = 1.05, and 1.05 x 3 = 3.15 times
    // the zone's size. The first size stays at a steady 2 times.
    EXPECT_FLOAT_EQ(light.secondSize, (0.5f * 0.1f + 1.0f) * size * 3.0f);
    EXPECT_FLOAT_EQ(light.position.x, burning.GetFireCentre().x);
    EXPECT_FLOAT_EQ(light.position.y, burning.GetFireCentre().y);
    slDeferredFireLights::Clear();
    gfxEnvironment_SetCityScape(nullptr);
    gfxFires_Shutdown();
}

TEST(FireLights, AZoneLightReachesTheCityscapeAndTheNearestLandmarks)
{
    gfxFires_Startup();
    gfxPlacedCityScape city;
    for (int32_t i = 0; i < 30; ++i)
        city.AddPlacement(maVector3D(2.0f * float(i) + 1.0f, 0.0f, 0.0f));
    gfxEnvironment_SetCityScape(&city);
    aiFireZonePlacement placement;
    placement.MaxRadius = 60.0f;
    placement.InitialProgress = 1.0f;
    aiFireZone burning;
    burning.InitFromPlacement(placement);
    ASSERT_GT(burning.GetFireCount(), 0);
    burning.SetFlicker(-0.5f);
    gfxBuildingFireLightSettings settings;
    settings.LightColor = maVector4D(0.5f, 0.25f, 0.125f, 1.0f);
    settings.IntensityFlicker = 0.2f;
    settings.Intensity = 1.5f;
    settings.Reflectivity = 0.3f;
    settings.GlobalLightSizeNormalised = 1.0f;
    settings.DirectionalLightSizeNormalised = 2.0f;
    settings.LightSizeFlickerNormalised = 0.5f;
    // This works out the light without adding it to a list; the values serve as the reference for
    // the added copy further down.
    const gfxBuildingFireLight light = gfxFires_ZoneLight(burning, settings);
    const float size = burning.GetLightSize();
    // i = -0.5 x 0.2 + 1.5 = 1.4.
    EXPECT_FLOAT_EQ(light.colour[0], 0.5f * 1.4f);
    EXPECT_FLOAT_EQ(light.colour[1], 0.25f * 1.4f);
    EXPECT_FLOAT_EQ(light.colour[2], 0.125f * 1.4f);
    // The fourth component carries the reflectivity, not the 1.0 that LightColor has there.
    EXPECT_FLOAT_EQ(light.colour[3], 0.3f);
    EXPECT_FLOAT_EQ(light.falloff, 0.1f);
    EXPECT_FLOAT_EQ(light.size, size);
    // The factor is -0.5 x 0.5 + 1 = 0.75, so the second size comes to 1.5 times the zone's size.
    EXPECT_FLOAT_EQ(light.secondSize, 0.75f * size * 2.0f);

    // Landmarks: three within reach at different distances, one far away.
    gfxLandMarks_Clear();
    gfxLandMarkBuilding landmarks[4];
    // The distances are deliberately out of order, so registration order and nearness don't
    // coincide.
    const float offsets[4] = {10.0f, 2.0f, 5.0f, 1000.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        landmarks[i].index = i;
        landmarks[i].boundsCentre = maVector3D(light.position.x + offsets[i], light.position.y, light.position.z);
        landmarks[i].boundsRadius = 1.0f;
        // The registry works on the object passed in, as the counts read from this local array
        // show.
        gfxLandMarks_Register(100 + i, &landmarks[i]);
    }
    slDeferredFireLights::Clear();
    gfxCityScapeFireLights_Clear();
    // The two flags choose the destinations separately: here the deferred lighting is off, and the
    // cityscape list and landmarks are on.
    EXPECT_TRUE(gfxFires_AddZoneLight(burning, settings, false, true));
    EXPECT_EQ(slDeferredFireLights::GetCount(), 0) << "no lighting, no deferred light";
    ASSERT_EQ(gfxCityScapeFireLights_GetCount(), 1);
    EXPECT_FLOAT_EQ(gfxCityScapeFireLights_Get(0)->colour[0], light.colour[0]);
    EXPECT_EQ(gfxCityScapeFireLights_Get(1), nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(landmarks[i].fireLightCount, 1) << i;
    EXPECT_EQ(landmarks[3].fireLightCount, 0) << "out of reach";
    gfxCityScapeFireLights_Clear();
    // The landmarks' own lights are cleared separately from the cityscape list, and the landmarks
    // stay registered.
    gfxLandMarks_ClearFireLights();
    EXPECT_EQ(landmarks[0].fireLightCount, 0);
    EXPECT_EQ(gfxCityScapeFireLights_GetCount(), 0);
    // The registered landmarks are local to this test, so the registry must let go of them before
    // they go out of scope.
    gfxLandMarks_Clear();
    gfxEnvironment_SetCityScape(nullptr);
    gfxFires_Shutdown();
}

TEST(FireLights, ALandmarkKeepsTheTwoNearestLightsThatTouchIt)
{
    gfxLandMarks_Clear();
    gfxLandMarkBuilding landmark;
    landmark.boundsCentre = maVector3D(0.0f, 0.0f, 0.0f);
    landmark.boundsRadius = 10.0f;
    gfxLandMarks_Register(7, &landmark);
    auto lightAt = [](float x, float size, float secondSize) {
        gfxBuildingFireLight light;
        light.position = maVector3D(x, 0.0f, 0.0f);
        light.size = size;
        light.secondSize = secondSize;
        return light;
    };
    // The steps run in order on one landmark, each building on the lights kept so far. A light
    // touches when its distance is at most the larger of its two sizes plus the radius of 10.
    const struct
    {
        float x;
        float size;
        float secondSize;
        // The number of landmarks that took the light, which is 0 or 1 here since a single one is
        // registered.
        int32_t kept;
        float nearest;
        float second;
    } steps[] = {
        {50.0f, 30.0f, 5.0f, 0, 0.0f, 0.0f},    // 50 > 30 + 10: out of reach
        {40.0f, 5.0f, 30.0f, 1, 40.0f, 0.0f},   // the second size reaches: 40 = 30 + 10 touches
        {20.0f, 15.0f, 0.0f, 1, 20.0f, 40.0f},  // nearer: first
        {30.0f, 25.0f, 0.0f, 1, 20.0f, 30.0f},  // between: the farthest drops out
        {35.0f, 30.0f, 0.0f, 0, 20.0f, 30.0f},  // farther than both: refused
        {-5.0f, 1.0f, 1.0f, 1, -5.0f, 20.0f},   // inside the sphere
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ(gfxLandMarks_AddFireLight(lightAt(step.x, step.size, step.secondSize)), step.kept) << step.x;
        // A slot is compared only once it is filled, so the zeros in the table merely stand for an
        // empty slot.
        if (landmark.fireLightCount > 0)
        {
            EXPECT_EQ(landmark.fireLights[0].position.x, step.nearest) << step.x;
        }
        if (landmark.fireLightCount > 1)
        {
            EXPECT_EQ(landmark.fireLights[1].position.x, step.second) << step.x;
        }
    }
    // The last step, at distance 5, goes in front of the light at 20 and pushes out the one at 30,
    // so the count stays at two.
    EXPECT_EQ(landmark.fireLightCount, 2);
    // A broken size reaches nothing.
    EXPECT_EQ(gfxLandMarks_AddFireLight(lightAt(0.0f, std::nanf(""), std::nanf(""))), 0);
    gfxLandMarks_Clear();
}

TEST(FireLights, TheCityscapeListHoldsSixtyFourLightsAFrame)
{
    gfxCityScapeFireLights_Clear();
    gfxBuildingFireLight light;
    for (int32_t i = 0; i < gfxCityScapeFireLights_MaxLights; ++i)
    {
        light.position.x = float(i);
        ASSERT_TRUE(gfxCityScapeFireLights_Add(light)) << i;
    }
    // A full list refuses the next light and keeps its count, so a caller must be ready for false.
    EXPECT_FALSE(gfxCityScapeFireLights_Add(light));
    EXPECT_EQ(gfxCityScapeFireLights_GetCount(), gfxCityScapeFireLights_MaxLights);
    EXPECT_EQ(gfxCityScapeFireLights_Get(63)->position.x, 63.0f);
    // An index outside the list gives null rather than a neighbouring entry, so callers have to
    // check the result.
    EXPECT_EQ(gfxCityScapeFireLights_Get(-1), nullptr);
    gfxCityScapeFireLights_Clear();
    EXPECT_EQ(gfxCityScapeFireLights_GetCount(), 0);
}
} // namespace fires_test
