/*
 * Loads the table of level effects through a fake lookup that records the names it is asked for,
 * then checks slots, sound registrations and reserved instances. A test prepares the library,
 * builds a source from the mission flags, loads, and compares what was recorded. The lookup and
 * the sound hooks capture nothing, so they reach the fixture's library through one global pointer.
 * That pointer has to stay set until the final unload is done, because unloading can call the
 * unregister hook.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "SL_EffectPrototype.h"

namespace
{
// A stand-in library: every name is found except those listed missing; lookups are recorded.
struct FakeLibrary
{
    // Owns the prototypes, so the raw pointers held in slots and in the bound and unbound lists
    // stay valid as long as the library, even after an unload.
    std::map<std::string, std::unique_ptr<slEffectPrototype>> effects;
    std::vector<std::string> missing;
    std::vector<std::pair<std::string, bool>> lookups;
    std::vector<const slEffectPrototype*> bound, unbound;
};
FakeLibrary* g_library = nullptr;

// Records the request before deciding the result, so lookups of missing names count too. An effect
// is created on its first request and handed out again later, which lets two slots with the same
// name hold the same pointer.
slEffectPrototype* FakeLookup(const char* name, bool report)
{
    g_library->lookups.emplace_back(name, report);
    for (const std::string& gone : g_library->missing)
        if (gone == name)
            return nullptr;
    std::unique_ptr<slEffectPrototype>& effect = g_library->effects[name];
    if (!effect)
        effect = std::make_unique<slEffectPrototype>(nullptr);
    return effect.get();
}

class LevelEffectIdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_library = &m_library;
        // A full copy of the hooks, since the lines below change the shared set in place; TearDown
        // writes it back.
        m_saved = aiSound_GetHooks();
        aiSound_GetHooks().registerEffectPrototype = [](const slEffectPrototype* p) { g_library->bound.push_back(p); };
        aiSound_GetHooks().unregisterEffectPrototype = [](const slEffectPrototype* p) {
            g_library->unbound.push_back(p);
        };
    }
    void TearDown() override
    {
        // Unloading comes first: it may still call the test's unregister hook, which goes through
        // g_library.
        gfxEffects_UnloadLevelEffectIds();
        aiSound_GetHooks() = m_saved;
        g_library = nullptr;
    }
    static gfxLevelEffectIdsSource Source(bool sound, bool snow, bool ships, bool bombers)
    {
        gfxLevelEffectIdsSource source;
        source.lookup = &FakeLookup;
        source.sound = sound;
        source.snowTerrain = snow;
        source.ships = ships;
        source.largeBombers = bombers;
        return source;
    }
    // Gives null for a name that is missing or has not been looked up yet, so it is meant for use
    // after a load.
    slEffectPrototype* Effect(const char* name) { return m_library.effects[name].get(); }

    FakeLibrary m_library;
    aiSoundHooks m_saved;
};

TEST_F(LevelEffectIdsTest, AllSlotsLoadInOrderWithOneLookupEach)
{
    gfxEffects_LoadLevelEffectIds(Source(true, false, true, true));
    // With both conditional groups on, one lookup per slot makes the position in the recorded list
    // equal to the slot number, which the checks below rely on.
    ASSERT_EQ(m_library.lookups.size(), size_t(gfxLevelEffect_Count));
    for (int32_t slot = 0; slot < gfxLevelEffect_Count; ++slot)
    {
        EXPECT_EQ(m_library.lookups[size_t(slot)].first, gfxLevelEffect_GetName(slot, false)) << slot;
        EXPECT_NE(gfxLevelEffect_Get(slot), nullptr) << slot;
    }
    // Spot rows of the table: first, the groups' edges, the last.
    EXPECT_EQ(m_library.lookups[0].first, "plane_death_heavy");
    EXPECT_EQ(m_library.lookups[gfxLevelEffect_Birds].first, "birds");
    EXPECT_EQ(m_library.lookups[gfxLevelEffect_ShipWakeIdle].first, "shipwake_idle");
    EXPECT_EQ(m_library.lookups[gfxLevelEffect_OilSlickSmall].first, "oilslick_small");
    EXPECT_EQ(m_library.lookups[gfxLevelEffect_BomberDeathLight].first, "bomber_death_light");
    EXPECT_EQ(m_library.lookups[gfxLevelEffect_Count - 1].first, "dead_b17exhaust");
    // A name listed twice is two slots holding the same effect.
    EXPECT_EQ(gfxLevelEffect_Get(gfxLevelEffect_AmmoBox), gfxLevelEffect_Get(gfxLevelEffect_TrainDeath2));
    // Indexes just outside the table, on either side, give null.
    EXPECT_EQ(gfxLevelEffect_Get(-1), nullptr);
    EXPECT_EQ(gfxLevelEffect_Get(gfxLevelEffect_Count), nullptr);
}

TEST_F(LevelEffectIdsTest, ConditionalGroupsFollowTheMission)
{
    struct Case
    {
        bool ships, bombers;
        size_t lookups;
    };
    // 68 slots load in any mission; ships add 8 (76) and large bombers add 6 (74).
    for (const Case& c : {Case{false, false, 68}, Case{true, false, 76}, Case{false, true, 74}})
    {
        m_library.lookups.clear();
        gfxEffects_LoadLevelEffectIds(Source(false, false, c.ships, c.bombers));
        EXPECT_EQ(m_library.lookups.size(), c.lookups);
        // The ship group ends where the bomber group begins, and the bomber group runs to the end
        // of the table. A skipped group leaves its slots null and does not shift the others.
        for (int32_t slot = gfxLevelEffect_ShipWakeIdle; slot < gfxLevelEffect_BomberDeathLight; ++slot)
            EXPECT_EQ(gfxLevelEffect_Get(slot) != nullptr, c.ships) << slot;
        for (int32_t slot = gfxLevelEffect_BomberDeathLight; slot < gfxLevelEffect_Count; ++slot)
            EXPECT_EQ(gfxLevelEffect_Get(slot) != nullptr, c.bombers) << slot;
        gfxEffects_UnloadLevelEffectIds();
    }
}

TEST_F(LevelEffectIdsTest, SnowLevelsStrafeSnow)
{
    for (bool snow : {false, true})
    {
        m_library.lookups.clear();
        gfxEffects_LoadLevelEffectIds(Source(false, snow, false, false));
        const char* expected = snow ? "plane_strafesnow" : "plane_strafegroundsoft";
        // The list can be indexed by slot even with both groups off, because the conditional slots
        // come after the unconditional ones.
        EXPECT_EQ(m_library.lookups[gfxLevelEffect_StrafeGroundSoft].first, expected);
        EXPECT_EQ(gfxLevelEffect_Get(gfxLevelEffect_StrafeGroundSoft), Effect(expected));
        gfxEffects_UnloadLevelEffectIds();
    }
}

TEST_F(LevelEffectIdsTest, OnlyTheFourQuietSlotsLookUpWithoutReport)
{
    // Both groups are on so that the whole table is looked up; the quiet names are then expected
    // in slot order.
    gfxEffects_LoadLevelEffectIds(Source(false, false, true, true));
    std::vector<std::string> quiet;
    for (const auto& [name, report] : m_library.lookups)
        if (!report)
            quiet.push_back(name);
    EXPECT_EQ(quiet, (std::vector<std::string>{"smoketrail_red", "v1_rockettrail", "red_flare", "green_flare"}));
}

TEST_F(LevelEffectIdsTest, SoundBindingSkipsTrainDeathsAndMissingEffectsAndFollowsTheFlag)
{
    m_library.missing = {"birds"};
    gfxEffects_LoadLevelEffectIds(Source(true, false, false, false));
    // 68 unconditional slots, less the four train deaths and the missing one.
    EXPECT_EQ(m_library.bound.size(), 63u);
    EXPECT_EQ(gfxLevelEffect_Get(gfxLevelEffect_Birds), nullptr);
    gfxEffects_UnloadLevelEffectIds();
    // Unloading unregisters the same effects in the same order, so the missing one and the train
    // deaths are not sent to the hook here either.
    EXPECT_EQ(m_library.unbound, m_library.bound);

    m_library.bound.clear();
    m_library.unbound.clear();
    // Both groups are loaded, so the empty lists are due to the sound flag and not to a lack of
    // effects.
    gfxEffects_LoadLevelEffectIds(Source(false, false, true, true));
    gfxEffects_UnloadLevelEffectIds();
    EXPECT_TRUE(m_library.bound.empty());
    EXPECT_TRUE(m_library.unbound.empty());
}

TEST_F(LevelEffectIdsTest, ReservesAreSetAndGivenBackAndUnloadNullsEverySlot)
{
    gfxEffects_LoadLevelEffectIds(Source(true, true, true, true));
    // The engine exhaust reserves 8 instances and the two muzzle flashes 1 each; "flak" stands for
    // an effect without a reserve.
    EXPECT_EQ(Effect("plane_engineexhaust")->GetUniqueInstances(), 8);
    EXPECT_EQ(Effect("plane_muzzleflash")->GetUniqueInstances(), 1);
    EXPECT_EQ(Effect("ai_planemuzzleflash")->GetUniqueInstances(), 1);
    EXPECT_EQ(Effect("flak")->GetUniqueInstances(), 0);
    gfxEffects_UnloadLevelEffectIds();
    // The library still owns the effects after the unload, so their counts can be read to see the
    // reserves given back.
    for (const char* name : {"plane_engineexhaust", "plane_muzzleflash", "ai_planemuzzleflash"})
        EXPECT_EQ(Effect(name)->GetUniqueInstances(), 0) << name;
    for (int32_t slot = 0; slot < gfxLevelEffect_Count; ++slot)
        EXPECT_EQ(gfxLevelEffect_Get(slot), nullptr) << slot;
}

TEST_F(LevelEffectIdsTest, MissingReservedEffectIsSkipped)
{
    // Two of the three reserved effects are missing, and the third must still get its reserve: a
    // null slot is passed over without ending the work.
    m_library.missing = {"plane_engineexhaust", "plane_muzzleflash"};
    gfxEffects_LoadLevelEffectIds(Source(false, false, false, false));
    EXPECT_EQ(gfxLevelEffect_Get(gfxLevelEffect_EngineExhaust), nullptr);
    EXPECT_EQ(Effect("ai_planemuzzleflash")->GetUniqueInstances(), 1);
}
} // namespace
