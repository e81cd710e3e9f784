/*
 * Checks the flight model list and the player control record against a fixture database filled by
 * the tests. Plane records go in first, lgcyFlightModelData_BuildList then flattens them into one
 * list shared by the whole process, and lookups, player set-up and write-back work from that list.
 * Database edits therefore show up in the list only after another build. The player control tests
 * use no list and read their single record straight from the database.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "Database/DB_Folder.h"
#include "Debugging/CR_Debug.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_TreeFixture.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Memory/MEM_Memory.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
class lgcyFlightModelDataTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        planes = root->CreateFolderPath("global/swarms/planes");
    }
    void TearDown() override
    {
        // The list outlives the fixture, so it is emptied here while the database still exists.
        // The storage test depends on this: it expects a capacity of 0 before its first build.
        lgcyFlightModelData_ClearList();
        tdbFixture::TearDown();
    }

    // Gives the plane a complete single-player block and a multiplayer block in which -1 means
    // "take the single-player value". A network build therefore yields engine power 150 but the
    // caller's mass, while a local build yields 100 and the same mass.
    gfxSwarmActorPlaneProperties* AddPlane(const char* name, float mass)
    {
        gfxSwarmActorPlaneProperties* plane = Make<gfxSwarmActorPlaneProperties>(planes, name);
        lgcyFlightModelDataProxy& single = plane->PhysicsLGCY.SinglePlayer;
        single.Mass = mass;
        single.InitialVelocityMag = 60.0f;
        single.EnginePower = 100.0f;
        single.Gravity = 9.8f;
        single.DiveAttackHitsToKill = 3;
        // Every multiplayer field inherits except the engine power.
        lgcyFlightModelData inherited;
        // Walks the fields as an array of 4-byte words. This holds only while Throttle is the
        // first field of the block, everything but the name is 4 bytes wide, and no padding or
        // wider member is added.
        float* words = &inherited.Throttle;
        for (size_t i = 0; i < (sizeof(inherited) - sizeof(inherited.name)) / 4; ++i)
            words[i] = -1.0f;
        // The loop stored the bit pattern of -1.0f here too, which an integer field reads as a
        // large negative number, so the integer marker is set separately.
        inherited.DiveAttackHitsToKill = -1;
        lgcyFlightModelDataProxy& multi = plane->PhysicsLGCY.MultiPlayer;
        lgcyFlightModelData_CopyToProxy(inherited, nullptr, multi);
        // Must follow the copy, which would otherwise overwrite it with -1.
        multi.EnginePower = 150.0f;
        return plane;
    }

    dbFolder* planes = nullptr;
};

TEST_F(lgcyFlightModelDataTest, TheListTakesTheBlockOfTheGameKindWithFixedValues)
{
    AddPlane("Spitfire", 2000.0f);
    AddPlane("Bf109", 2500.0f);
    struct Case
    {
        bool network;
        float enginePower;
    };
    for (const Case& c : {Case{false, 100.0f}, Case{true, 150.0f}})
    {
        lgcyFlightModelData_BuildList(c.network);
        ASSERT_EQ(lgcyFlightModelData_Count(), 2) << c.network;
        // Lookups ignore case, while the entry keeps the spelling of the record.
        const lgcyFlightModelData* entry = lgcyFlightModelData_Find("spitfire");
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, "Spitfire");
        EXPECT_EQ(entry->EnginePower, c.enginePower) << c.network;
        // Inherited in the network game, the single-player value otherwise.
        EXPECT_EQ(entry->Mass, 2000.0f) << c.network;
        EXPECT_EQ(entry->InitialVelocityMag, 60.0f) << c.network;
        EXPECT_EQ(entry->DiveAttackHitsToKill, 3) << c.network;
        // Exact comparison is fine because both sides come from the same single division, 1 /
        // 2000.
        EXPECT_EQ(entry->InverseMass, 1.0f / 2000.0f);
        EXPECT_EQ(entry->m_fixed72_5, 72.5f);
        EXPECT_EQ(entry->m_fixed0_05, 0.05f);
        EXPECT_EQ(entry->m_fixed0_025, 0.025f);
        // Bf109 was added second and sits at index 1, so the list is not in alphabetical order.
        EXPECT_EQ(lgcyFlightModelData_FindIndex("BF109"), 1);
    }
}

TEST_F(lgcyFlightModelDataTest, TheListIsRebuiltNotAppended)
{
    AddPlane("Spitfire", 2000.0f);
    lgcyFlightModelData_BuildList(false);
    lgcyFlightModelData_BuildList(false);
    EXPECT_EQ(lgcyFlightModelData_Count(), 1);
    // Deleting the records alone leaves the built list as it was; the next build is what brings
    // the count to 0.
    planes->DeleteObjects();
    lgcyFlightModelData_BuildList(false);
    EXPECT_EQ(lgcyFlightModelData_Count(), 0);
    EXPECT_EQ(lgcyFlightModelData_First(), nullptr);
}

// The list is made at start-up without storage; filling it while another pool is current (the
// mission's) still takes the start-up pool, and clearing it gives every byte back.
TEST_F(lgcyFlightModelDataTest, TheListsStorageComesFromTheStartupPool)
{
    EXPECT_EQ(lgcyFlightModelData_GetListCapacity(), 0u);
    const int32_t startupPool = lgcyFlightModelData_GetListPool();
    AddPlane("Spitfire", 2000.0f);
    AddPlane("Hurricane", 3000.0f);

    // Static because the pool lives inside this buffer, which is also large for a stack.
    alignas(64) static char s_region[256 * 1024];
    const int32_t missionPool = mem_CreateDlmallocPool("lgcyListTest", s_region, sizeof(s_region), 0);
    ASSERT_GE(missionPool, 0);
    ASSERT_NE(missionPool, startupPool);
    int32_t missionBlocks = 0; // blocks of the mission's pool not freed again
    // The first hook counts a block up when it is allocated, the second counts it down when freed,
    // both through the pointer to missionBlocks.
    mem_SetPoolHooks(
        missionPool, [](void*, size_t, void* count, uint32_t) { ++*static_cast<int32_t*>(count); },
        [](void*, void* count, uint32_t) { --*static_cast<int32_t*>(count); }, &missionBlocks, 0);
    mem_PushPool(missionPool);
    lgcyFlightModelData_BuildList(false);
    mem_PopPool();
    ASSERT_EQ(lgcyFlightModelData_Count(), 2);
    EXPECT_GE(lgcyFlightModelData_GetListCapacity(), 2u);
    EXPECT_EQ(lgcyFlightModelData_GetListPool(), startupPool);
    EXPECT_NE(mem_FindPoolOfAddress(lgcyFlightModelData_First()), missionPool);
    // Zero means nothing is left behind in the mission's pool; temporary blocks taken and freed
    // during the build would not show.
    EXPECT_EQ(missionBlocks, 0);

    lgcyFlightModelData_ClearList();
    EXPECT_EQ(lgcyFlightModelData_GetListCapacity(), 0u);
    EXPECT_EQ(lgcyFlightModelData_GetListPool(), startupPool);
    mem_DestroyPool(missionPool);
}

TEST_F(lgcyFlightModelDataTest, UnknownNamesTakeTheFirstEntryWithAWarning)
{
    AddPlane("Spitfire", 2000.0f);
    AddPlane("Hurricane", 3000.0f);
    lgcyFlightModelData_BuildList(false);
    twLogCapture log;
    // A miss returns index 0, the same as a hit on the first plane, so only the log tells them
    // apart.
    EXPECT_EQ(lgcyFlightModelData_FindIndex("Lancaster"), 0);
    EXPECT_EQ(lgcyFlightModelData_Find("Lancaster"), lgcyFlightModelData_First());
    EXPECT_THAT(log.Text(), HasSubstr("Unable to find lgcy flight model data for [Lancaster], using the first one instead"));
    // Out of range is a fatal report; with a returning handler (in a child: the fatal path runs
    // once per process) the lookup answers null.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr);
            twLogCapture fatal;
            const bool ok = lgcyFlightModelData_Get(2) == nullptr && lgcyFlightModelData_Get(-1) == nullptr &&
                            fatal.Text().find("GetFlightModelData() index out of bounds") != std::string::npos;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(lgcyFlightModelDataTest, LongNamesAreCutAndTerminated)
{
    const std::string name(40, 'x');
    AddPlane(name.c_str(), 1000.0f);
    lgcyFlightModelData_BuildList(false);
    ASSERT_EQ(lgcyFlightModelData_Count(), 1);
    // Of 40 characters 31 remain, leaving room for the terminator.
    EXPECT_EQ(std::string(lgcyFlightModelData_First()->name), name.substr(0, 31));
}

// The player's set-up with no plane data at all: no crash, the direction unscaled.
TEST_F(lgcyFlightModelDataTest, PlayerStateStartsSafelyWithAnEmptyList)
{
    lgcyFlightModelData_BuildList(false);
    twLogCapture log;
    lgcyFlightState state;
    // With no planes the index is still 0 although no entry 0 exists, so set-up has to cope with
    // an index that resolves to nothing.
    lgcyFlightState_Initialise(state, lgcyFlightModelData_FindIndex("Spitfire"), false, maVector3D(0.0f, 0.0f, 1.0f),
                               false);
    EXPECT_EQ(state.m_dataIndex, 0);
    EXPECT_EQ(state.m_mode, 6);
    EXPECT_EQ(state.m_velocity.z, 1.0f);
    EXPECT_EQ(state.m_engine, 40.0f);
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr);
            std::_Exit(lgcyFlightModelData_GetForRecord(state) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    AddPlane("Spitfire", 2000.0f);
    lgcyFlightModelData_BuildList(false);
    // Reuses the earlier state, so leftovers such as engine 40 must be overwritten. Both flags
    // change together, hence mode 7 and engine 0 belong to the pair, not to one of them.
    lgcyFlightState_Initialise(state, 0, true, maVector3D(0.0f, 0.0f, 1.0f), true);
    EXPECT_EQ(state.m_mode, 7);
    // The unit direction is scaled by the plane's InitialVelocityMag: 1 * 60.
    EXPECT_EQ(state.m_velocity.z, 60.0f);
    EXPECT_EQ(state.m_engine, 0.0f);
    EXPECT_EQ(state.m_flags, 0u);
    EXPECT_EQ(state.m_orientation.m[3][3], 1.0f);
    EXPECT_EQ(lgcyFlightModelData_GetForRecord(state), lgcyFlightModelData_First());
}

TEST_F(lgcyFlightModelDataTest, WriteBackKeepsInheritedFieldsInherited)
{
    gfxSwarmActorPlaneProperties* plane = AddPlane("Spitfire", 2000.0f);
    lgcyFlightModelData_BuildList(true);
    // A copy, so the edit reaches the database only through the write.
    lgcyFlightModelData entry = *lgcyFlightModelData_First();
    entry.AirBrake = 33.0f;
    ASSERT_TRUE(lgcyFlightModelData_Write("SPITFIRE", entry, true));
    const lgcyFlightModelDataProxy& multi = plane->PhysicsLGCY.MultiPlayer;
    // This field was inherited too, but its value now differs from the single-player 0, so it is
    // stored explicitly.
    EXPECT_EQ(multi.AirBrake, 33.0f);
    EXPECT_EQ(multi.EnginePower, 150.0f);
    // The entry carries the resolved mass of 2000, yet the block keeps its marker and will go on
    // following the single-player value.
    EXPECT_EQ(multi.Mass, -1.0f);
    EXPECT_EQ(multi.DiveAttackHitsToKill, -1);
    EXPECT_EQ(plane->PhysicsLGCY.SinglePlayer.AirBrake, 0.0f);

    ASSERT_TRUE(lgcyFlightModelData_Write("Spitfire", entry, false));
    EXPECT_EQ(plane->PhysicsLGCY.SinglePlayer.AirBrake, 33.0f);
    // The entry came from a network build, so its 150 replaces the single-player 100.
    EXPECT_EQ(plane->PhysicsLGCY.SinglePlayer.EnginePower, 150.0f);

    twLogCapture log;
    // Unlike a lookup, a write does not fall back to the first plane, which would overwrite the
    // wrong record.
    EXPECT_FALSE(lgcyFlightModelData_Write("Lancaster", entry, false));
    EXPECT_THAT(log.Text(), HasSubstr("Couldn't find [Lancaster] in the database to write it out"));
}

class aiPlayerControlDataTest : public tdbFixture
{
};

TEST_F(aiPlayerControlDataTest, NewRecordsHaveTheDefaultsAndAMissingRecordGivesThem)
{
    twLogCapture log;
    EXPECT_EQ(aiPlayerControlData_Find(), nullptr);
    const aiPlayerControlValues values = aiPlayerControlData_GetValues();
    EXPECT_EQ(values.AttackerTimeout, 2.0f);
    aiPlayerControlData* record = Make<aiPlayerControlData>(root->CreateFolderPath("global/ai"), "PlayerControlData");
    ASSERT_NE(record, nullptr);
    // Listed in the declaration order of aiPlayerControlValues, since the loop compares by
    // position; reordering or inserting a field there means changing this table.
    const float defaults[] = {2.0f,       0.08726647f, 0.8660254f, 0.45f, 1.5f, 1.6580629f,
                              1.5707964f, 1.5707964f,  0.7853982f, 0.3f,  2.0f};
    // Viewing the record as its values makes index 0 the first value rather than the start of the
    // record.
    const aiPlayerControlValues& stored = *record;
    for (size_t i = 0; i < sizeof(defaults) / sizeof(defaults[0]); ++i)
        EXPECT_EQ(reinterpret_cast<const float*>(&stored)[i], defaults[i]) << i;
    // Changed after the earlier reads to show that the values follow the record as it is now.
    record->TaxiYawFactor = 0.5f;
    EXPECT_EQ(aiPlayerControlData_Find(), record);
    EXPECT_EQ(aiPlayerControlData_GetValues().TaxiYawFactor, 0.5f);
}
} // namespace
