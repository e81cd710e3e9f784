/*
 * Exercises the game's memory pool set, from its table of kinds and its size arithmetic to misuse
 * that must be fatal. The fixture writes settings and configurations into an in-memory database,
 * Load builds the lasting pools from them, and applying a named configuration then creates and
 * destroys pools inside Game. Records therefore have to be added before Load. The object manager,
 * the pool set, the start-up records and the thread's stack of current pools outlive a single
 * test, so the tear-down and the tests themselves put them back.
 */
#include "Core/CO_GameMemoryPools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "../../engine/Core/Source/Memory/MEM_TestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Memory/MEM_Memory.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// A system database in memory with pool settings and configurations, and the pool set over it.
class GamePoolsTest : public ::testing::Test
{
protected:
    // Asking for the instance here gives the test a fresh root folder, since the previous
    // tear-down destroyed the object manager.
    void SetUp() override { m_root = dbObjectManager::Instance()->GetRootFolder(); }
    void TearDown() override
    {
        // The pool set goes first, while the database records it was built from still exist. Some
        // tests reach this point without a set, having destroyed it themselves or loaded it only
        // in a child process, so the call has to accept that.
        coMemoryPools::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        dbObjectManager::Destroy();
    }

    // Gives all three platforms the same main size and leaves video memory at its default. Name
    // and kind are independent: a record may be called LuaDebug while its kind is GeneralGame,
    // which the tracking test uses.
    coMemoryPoolSettings* AddSettings(const char* folder, coMemoryPoolType kind, float megabytes, uint32_t tracked = 0,
                                      const char* name = nullptr)
    {
        coMemoryPoolSettings* settings = new coMemoryPoolSettings(name != nullptr ? name : coMemoryPoolType_GetName(kind));
        settings->Type = kind;
        settings->MainWin32 = settings->MainPS3 = settings->MainXbox = megabytes;
        settings->Tracked = tracked;
        Folder(folder)->AddObject(settings, false);
        return settings;
    }

    // Stores the kinds in the order given, and that order is the order of the stack. Nothing is
    // checked here: a kind without settings or a kind listed twice is accepted, and trouble shows
    // only when the configuration is loaded or applied.
    coInGamePoolConfiguration* AddConfiguration(const char* name, std::initializer_list<coMemoryPoolType> frontEnd,
                                                std::initializer_list<coMemoryPoolType> inGame)
    {
        coInGamePoolConfiguration* configuration = new coInGamePoolConfiguration();
        configuration->SetName(name);
        configuration->FrontEndPoolStack.assign(frontEnd.begin(), frontEnd.end());
        configuration->InGamePoolStack.assign(inGame.begin(), inGame.end());
        Folder("system/memorypools/configurations")->AddObject(configuration, false);
        return configuration;
    }

    // Looks for the folder before creating the path, so records added under one path end up
    // together.
    dbFolder* Folder(const char* path)
    {
        dbFolder* folder = m_root->FindFolder(path);
        return folder != nullptr ? folder : m_root->CreateFolderPath(path);
    }

    // Common pools, the default game pools and the two configurations every database needs.
    void AddStandardData()
    {
        // The common records add up to 1.5 MB. In the default game folder each kind takes 0.25 MB,
        // so InLevel and NetworkInLevel need four pools, 1 MB, while StartScreen and MissionSelect
        // need two, 0.5 MB.
        AddSettings("system/memorypools/common", coMemoryPoolType_Startup, 1.0f);
        AddSettings("system/memorypools/common", coMemoryPoolType_GlobalFrontEnd, 0.5f);
        for (coMemoryPoolType kind : {coMemoryPoolType_FrontEndCommon, coMemoryPoolType_StartMenu,
                                      coMemoryPoolType_MissionSelect, coMemoryPoolType_GeneralGame,
                                      coMemoryPoolType_Mission, coMemoryPoolType_Network})
            AddSettings("system/memorypools/game/default", kind, 0.25f);
        // The count of 64 makes Lua a tracked pool, which the tests of leaks and of the break
        // option rely on.
        AddSettings("system/memorypools/game/default", coMemoryPoolType_Lua, 0.25f, 64);
        AddConfiguration("InLevel", {coMemoryPoolType_FrontEndCommon},
                         {coMemoryPoolType_GeneralGame, coMemoryPoolType_Mission, coMemoryPoolType_Lua});
        AddConfiguration("NetworkInLevel", {coMemoryPoolType_FrontEndCommon},
                         {coMemoryPoolType_GeneralGame, coMemoryPoolType_Mission, coMemoryPoolType_Network});
        AddConfiguration("StartScreen", {coMemoryPoolType_FrontEndCommon, coMemoryPoolType_StartMenu}, {});
        AddConfiguration("MissionSelect", {coMemoryPoolType_FrontEndCommon, coMemoryPoolType_MissionSelect}, {});
    }

    // Builds the common pools and Game only; a kind named by a configuration, such as
    // FrontEndCommon, has no pool until that configuration is applied.
    coMemoryPools* Load()
    {
        coMemoryPools* pools = coMemoryPools::CreateInstance();
        pools->LoadConfigurations();
        return pools;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole life of the pool set.
    memTestRealPools m_realPools;
    // Borrowed from the object manager and no longer valid once TearDown has destroyed it.
    dbFolder* m_root = nullptr;
};

// Gives the kinds the element type of the pool set's stacks, so a comparison covers their order
// and number as well.
std::vector<int32_t> Stack(std::initializer_list<coMemoryPoolType> kinds)
{
    return std::vector<int32_t>(kinds.begin(), kinds.end());
}
}  // namespace

TEST(coMemoryPoolTypes, NamesAndSizesFollowTheKindTable)
{
    EXPECT_STREQ(coMemoryPoolType_GetName(0), "Global");
    EXPECT_STREQ(coMemoryPoolType_GetName(22), "Common");
    EXPECT_STREQ(coMemoryPoolType_GetName(33), "Startup");
    // 34 is one past the last kind and -1 one before the first; both are answered with "none"
    // instead of a read outside the table.
    EXPECT_STREQ(coMemoryPoolType_GetName(34), "none");
    EXPECT_STREQ(coMemoryPoolType_GetName(-1), "none");
    // The search by name ignores letter case, and an unknown or null name gives None.
    EXPECT_EQ(coMemoryPools::GetPoolTypeByName("startmenu"), coMemoryPoolType_StartMenu);
    EXPECT_EQ(coMemoryPools::GetPoolTypeByName("WADCACHE"), coMemoryPoolType_WadCache);
    EXPECT_EQ(coMemoryPools::GetPoolTypeByName("Nowhere"), coMemoryPoolType_None);
    EXPECT_EQ(coMemoryPools::GetPoolTypeByName(nullptr), coMemoryPoolType_None);

    // Bytes: extra + truncated megabytes, rounded up to a multiple of 4; nothing below 1.
    struct Case
    {
        float megabytes;
        int32_t extra;
        uint32_t bytes;
    };
    // 1 MB and 2048 bytes are 1048576 + 2048 = 1050624. 1023 rounds up to 1024, while 1024 is a
    // multiple of 4 already. 0.000001 MB is about 1.05 bytes, cut to 1 and rounded up to 4. The -8
    // falls below 1 and gives 0.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{1.0f, 0, 1048576}, Case{0.0f, 1023, 1024}, Case{0.0f, 1024, 1024},
                          Case{1.0f, 2048, 1050624}, Case{0.000001f, 0, 4}, Case{0.0f, -8, 0}})
    {
        coMemoryPoolSettings settings;
        settings.MainWin32 = c.megabytes;
        settings.ExtraMainBytes = c.extra;
        EXPECT_EQ(settings.GetMainSize(), c.bytes) << c.megabytes << " MB + " << c.extra;
    }
}

TEST(coMemoryPoolTypes, TheDatabaseKnowsTheRecordsAndTheKindNames)
{
    dbTypeManager* types = dbTypeManager::Instance();
    ASSERT_NE(coMemoryPoolSettings::GetStaticObjectType(), nullptr);
    ASSERT_NE(coInGamePoolConfiguration::GetStaticObjectType(), nullptr);
    ASSERT_NE(types->FindObjectType("coFileIOManager"), nullptr);

    coInGamePoolConfiguration configuration;
    ASSERT_TRUE(configuration.SetAttributeText("TraceSinglePool", "Lua"));
    EXPECT_STREQ(configuration.TraceSinglePool.c_str(), "Lua");
    coMemoryPoolSettings settings;
    // As attribute text a kind is its name, not its number, and the conversion is checked both
    // ways: "Startup" into the field, then WadCache back out of it.
    ASSERT_TRUE(settings.SetAttributeText("Type", "Startup"));
    EXPECT_EQ(settings.Type, coMemoryPoolType_Startup);
    char text[64] = "";
    settings.Type = coMemoryPoolType_WadCache;
    ASSERT_TRUE(settings.GetAttributeText("Type", text, sizeof(text)));
    EXPECT_STREQ(text, "WadCache");
    // A record that says nothing about fallback allows it for both kinds of memory.
    EXPECT_TRUE(settings.MainCanFallback);
    EXPECT_TRUE(settings.VramCanFallback);
}

TEST(coMemoryPoolTypes, ReloadTocSucceedsAndChangesNothingWithoutAnAssetServer)
{
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("coFileIOManager");
    ASSERT_NE(type, nullptr);
    dbMethodType* method = type->FindMethod("ReloadTOC");
    ASSERT_NE(method, nullptr);
    // The method is invoked with no object and zeroed arguments, so it must not depend on either.
    dbMethodArguments arguments{};
    EXPECT_TRUE(method->Invoke(nullptr, arguments));
}

TEST_F(GamePoolsTest, LoadingMakesCommonItsChildrenAndGameSizedForTheLargestConfiguration)
{
    AddStandardData();
    twLogCapture capture;
    coMemoryPools* pools = Load();
    ASSERT_NE(pools->GetPool(coMemoryPoolType_Global), nullptr);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_Common), nullptr);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_Startup), nullptr);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_GlobalFrontEnd), nullptr);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_Game), nullptr);
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_FrontEndCommon), nullptr);
    // Common holds its children (1.5 MB) and 1024 bytes more; they are carved out of it.
    const memPool* common = pools->GetPool(coMemoryPoolType_Common);
    // 1.5 x 1048576 = 1572864. This is only a lower bound, as the pool may come out larger than
    // the sum.
    EXPECT_GE(mem_GetPoolSize(common->GetIndex()), 1572864u + 1024u);
    // The address looked up is that of the child's pool object, so its bookkeeping has to lie
    // inside Common too.
    for (coMemoryPoolType kind : {coMemoryPoolType_Startup, coMemoryPoolType_GlobalFrontEnd})
        EXPECT_EQ(mem_FindPoolOfAddress(pools->GetPool(kind)), common->GetIndex()) << kind;
    // Game: the largest configuration (four pools of 0.25 MB) and 2048 bytes at least.
    const memPool* game = pools->GetPool(coMemoryPoolType_Game);
    EXPECT_GE(mem_GetPoolSize(game->GetIndex()), 1048576u + 2048u);
    // The upper bound rules out adding the configurations together: that would be 4 + 4 + 2 + 2 =
    // 12 pools, or 3 MB, instead of the largest one's 1 MB.
    EXPECT_LT(mem_GetPoolSize(game->GetIndex()), 1048576u + 8192u);
    EXPECT_EQ(mem_FindPoolOfAddress(game), 0);
    EXPECT_STREQ(coMemoryPools_GetSettingsName(coMemoryPoolType_Lua), "Lua");
    // Lua's record sets a main size but none for video memory; Clouds has no record in the
    // standard data at all.
    EXPECT_TRUE(coMemoryPools_HasMainPool(coMemoryPoolType_Lua));
    EXPECT_FALSE(coMemoryPools_HasVramPool(coMemoryPoolType_Lua));
    EXPECT_FALSE(coMemoryPools_HasMainPool(coMemoryPoolType_Clouds));
    const std::string text = capture.Text();
    // The totals show whole megabytes: InLevel's four pools of 0.25 MB print as 1, StartScreen's
    // 0.5 MB prints as 0.
    EXPECT_THAT(text, HasSubstr("Memory pool totals for InLevel(): \tWin32:\t1\tPS3:\t1\tVRAM:\t0\tXbox:\t1\tVRAM:\t0"));
    EXPECT_THAT(text, HasSubstr("Memory pool totals for StartScreen(): \tWin32:\t0\tPS3:\t0\tVRAM:\t0"));
    EXPECT_THAT(text, Not(HasSubstr("exceeded the size")));
}

// The three start-up records read their start-up values until the set-up fills them, and again
// once the pool set has gone (a second set-up must not inherit the first one's sizes).
TEST_F(GamePoolsTest, TheStartupRecordsAreFilledByTheSetUpOnly)
{
    // The label tells the calls apart in a failure message, as the same checks run before the
    // set-up and after both rounds.
    auto expectStartupValues = [](const char* when) {
        for (int32_t i = 0; i < 3; ++i)
        {
            // A failed ASSERT returns from the lambda only; the test itself goes on.
            const coMemoryPoolSettings* settings = coMemoryPoolSettings_GetStatic(i);
            ASSERT_NE(settings, nullptr) << when << " " << i;
            EXPECT_STREQ(settings->GetName(), "") << when << " " << i;
            EXPECT_EQ(settings->Type, coMemoryPoolType_Global) << when << " " << i;
            for (float size : {settings->MainWin32, settings->MainPS3, settings->MainXbox, settings->VramWin32,
                               settings->VramPS3, settings->VramXbox})
                EXPECT_EQ(size, 0.0f) << when << " " << i;
            EXPECT_EQ(settings->ExtraMainBytes, 0) << when << " " << i;
            EXPECT_EQ(settings->Tracked, 0u) << when << " " << i;
            EXPECT_EQ(settings->MaxSubPools, 0u) << when << " " << i;
            EXPECT_TRUE(settings->MainCanFallback) << when << " " << i;
            EXPECT_TRUE(settings->VramCanFallback) << when << " " << i;
        }
    };
    // The valid indices are 0 to 2, and one step outside on either side gives null.
    EXPECT_EQ(coMemoryPoolSettings_GetStatic(-1), nullptr);
    EXPECT_EQ(coMemoryPoolSettings_GetStatic(3), nullptr);
    expectStartupValues("before the set-up");

    AddStandardData();
    for (int round = 0; round < 2; ++round)
    {
        Load();
        struct Case
        {
            int32_t index;
            coMemoryPoolType kind;
            const char* name;
        };
        for (const Case& c : {Case{0, coMemoryPoolType_Global, "Global"}, Case{1, coMemoryPoolType_Common, "Common"},
                              Case{2, coMemoryPoolType_Game, "Game"}})
        {
            const coMemoryPoolSettings* settings = coMemoryPoolSettings_GetStatic(c.index);
            // Compared by address: looking up the kind must lead to the static record itself, not
            // to a copy of it.
            EXPECT_EQ(coMemoryPools_GetSettings(c.kind, nullptr), settings) << c.name;
            EXPECT_STREQ(settings->GetName(), c.name);
            EXPECT_EQ(settings->Type, c.kind) << c.name;
        }
        EXPECT_GT(coMemoryPoolSettings_GetStatic(0)->MainWin32, 0.0f);
        EXPECT_GE(coMemoryPoolSettings_GetStatic(1)->MainWin32, 1.5f);  // the sum of "common"
        EXPECT_GT(coMemoryPoolSettings_GetStatic(2)->MaxSubPools, 0u);
        // Destroyed here instead of in the tear-down, so the reset can be checked while the
        // database still holds its records.
        coMemoryPools::DestroyInstance();
        expectStartupValues(round == 0 ? "after the first set" : "after the second set");
    }
}

TEST_F(GamePoolsTest, StackSwitchesKeepTheSharedPoolsAndReplaceTheRest)
{
    AddStandardData();
    coMemoryPools* pools = Load();
    // The cast picks the overload that takes one mission name; a bare nullptr would fit the one
    // that takes a list of names just as well.
    pools->ApplyInGameConfiguration("StartScreen", static_cast<const char*>(nullptr), false);
    // Remembered so that the switches below can be seen to keep this very pool.
    memPool* frontEndCommon = pools->GetPool(coMemoryPoolType_FrontEndCommon);
    ASSERT_NE(frontEndCommon, nullptr);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_StartMenu), nullptr);
    EXPECT_EQ(pools->GetFrontEndStack(), Stack({coMemoryPoolType_FrontEndCommon, coMemoryPoolType_StartMenu}));

    // FrontEndCommon stays (the same pool); StartMenu gives way to MissionSelect.
    pools->ApplyInGameConfiguration("MissionSelect", static_cast<const char*>(nullptr), false);
    // The two stacks agree at position 0 and differ at position 1, so only the pool at position 1
    // is replaced.
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_FrontEndCommon), frontEndCommon);
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_StartMenu), nullptr);
    EXPECT_NE(pools->GetPool(coMemoryPoolType_MissionSelect), nullptr);
    EXPECT_STREQ(pools->GetConfigurationName(), "MissionSelect");

    // Into a mission: the in-game pools come from the top of Game, the front end's stay at its bottom.
    pools->ApplyInGameConfiguration("InLevel", "channel", false);
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_FrontEndCommon), frontEndCommon);
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_MissionSelect), nullptr);
    const memPool* game = pools->GetPool(coMemoryPoolType_Game);
    const memPool* lua = pools->GetPool(coMemoryPoolType_Lua);
    ASSERT_NE(lua, nullptr);
    // The address shows only that Lua lies above the front end's pool; the check after it shows
    // that Lua still belongs to Game.
    EXPECT_GT(static_cast<const char*>(lua->GetBase()), static_cast<const char*>(frontEndCommon->GetBase()));
    EXPECT_EQ(mem_FindPoolOfAddress(lua), game->GetIndex());
    EXPECT_EQ(pools->GetInGameStack(),
              Stack({coMemoryPoolType_GeneralGame, coMemoryPoolType_Mission, coMemoryPoolType_Lua}));

    // The same configuration again changes nothing.
    pools->ApplyInGameConfiguration("inlevel", "channel", false);
    // The name differs from the applied one only in letter case, so it counts as the same
    // configuration and the Lua pool is not rebuilt.
    EXPECT_EQ(pools->GetPool(coMemoryPoolType_Lua), lua);
}

TEST_F(GamePoolsTest, AMissionRecordSizesItsPoolOverTheDefault)
{
    AddStandardData();
    AddSettings("system/memorypools/game/mp_default", coMemoryPoolType_Network, 0.125f);
    AddSettings("system/memorypools/game/mp_channel", coMemoryPoolType_Network, 0.0625f);
    // The list ends with null and runs from the general folder to the specific one. Both folders
    // hold a Network record here, and the later one wins: 0.0625 MB over 0.125 MB.
    const char* names[] = {"mp_default", "mp_channel", nullptr};
    EXPECT_FLOAT_EQ(coMemoryPools_GetSettings(coMemoryPoolType_Network, names)->MainWin32, 0.0625f);
    const char* defaultOnly[] = {"mp_default", nullptr};
    EXPECT_FLOAT_EQ(coMemoryPools_GetSettings(coMemoryPoolType_Network, defaultOnly)->MainWin32, 0.125f);
    coMemoryPools* pools = Load();
    // Without a list the lookup uses the default folder, where Network has 0.25 MB.
    EXPECT_FLOAT_EQ(coMemoryPools_GetSettings(coMemoryPoolType_Network, nullptr)->MainWin32, 0.25f);
    pools->ApplyInGameConfiguration("NetworkInLevel", names, false);
    // 0.0625 x 1048576 = 65536, matched exactly; nothing is added to this pool as it is to Common
    // and Game.
    EXPECT_EQ(mem_GetPoolSize(pools->GetPool(coMemoryPoolType_Network)->GetIndex()), 65536u);
}

TEST_F(GamePoolsTest, PushAndPopMakeAKindCurrentAndAMismatchedPopChangesNothing)
{
    AddStandardData();
    coMemoryPools* pools = Load();
    const int32_t before = mem_GetCurrentPool();
    coMemoryPools::PushPool(coMemoryPoolType_Startup);
    EXPECT_EQ(mem_GetCurrentPool(), pools->GetPool(coMemoryPoolType_Startup)->GetIndex());
    EXPECT_EQ(pools->GetCurrentPoolType(), coMemoryPoolType_Startup);
    // The allocation names no pool, so it lands in the one that was pushed last.
    void* block = mem_Allocate(100);
    EXPECT_EQ(mem_FindPoolOfAddress(block), pools->GetPool(coMemoryPoolType_Startup)->GetIndex());
    mem_Free(block);

    twLogCapture capture;
    // Taken while Startup is still pushed. The wrong pop must leave both the depth and the current
    // pool alone, otherwise the matching pop below would remove somebody else's entry.
    const int32_t depth = mem_GetThreadPoolStack()->count;
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
    EXPECT_THAT(capture.Text(), HasSubstr("Found Memory pool Startup when trying to pop GlobalFrontEnd"));
    EXPECT_EQ(mem_GetThreadPoolStack()->count, depth);
    EXPECT_EQ(mem_GetCurrentPool(), pools->GetPool(coMemoryPoolType_Startup)->GetIndex());
    coMemoryPools::PopPool(coMemoryPoolType_Startup);
    EXPECT_EQ(mem_GetCurrentPool(), before);

    // A scope pushes for its block and pops at its end, an early return's too.
    const auto scoped = [&](bool early) {
        // The scope object needs its name: an unnamed temporary would push and pop again within
        // this one statement.
        const coMemoryPoolScope scope(coMemoryPoolType_GlobalFrontEnd);
        EXPECT_EQ(pools->GetCurrentPoolType(), coMemoryPoolType_GlobalFrontEnd);
        if (early)
            return;
        EXPECT_EQ(scope.GetKind(), coMemoryPoolType_GlobalFrontEnd);
    };
    scoped(true);
    EXPECT_EQ(mem_GetCurrentPool(), before);
    scoped(false);
    EXPECT_EQ(mem_GetCurrentPool(), before);
}

TEST_F(GamePoolsTest, TrackedPoolsListTheirLeaksAndBreakOnTheNamedAllocation)
{
    AddStandardData();
    // Lua and LuaDebug are tracked; Mission is not: only pools whose name begins with "Lua" take the id.
    AddSettings("system/memorypools/game/channel", coMemoryPoolType_GeneralGame, 0.25f, 16, "LuaDebug");
    twScopedEnvironment environment({"tarnwing", "-breakOnAllocation", "Lua:1"});
    coMemoryPools* pools = Load();
    // The mission name brings in the LuaDebug record, which replaces the default one for
    // GeneralGame.
    pools->ApplyInGameConfiguration("InLevel", "channel", false);
    // The casts to this type hold only because both records have a tracked count, 64 for Lua and
    // 16 for LuaDebug. They would be wrong for a pool that is not tracked.
    typedef memPool_Tracked<memPool> Tracked;
    Tracked* lua = static_cast<Tracked*>(pools->GetPool(coMemoryPoolType_Lua));
    Tracked* luaDebug = static_cast<Tracked*>(pools->GetPool(coMemoryPoolType_GeneralGame));
    EXPECT_EQ(lua->GetBreakId(), 1);
    EXPECT_EQ(luaDebug->GetBreakId(), 1);

    twLogCapture capture;
    coMemoryPools::PushPool(coMemoryPoolType_Lua);
    // Ids in this pool start at 0, so this block gets id 0 and the next one id 1, the id named by
    // the option.
    void* first = mem_Allocate(32);
    void* second = mem_Allocate(48);
    coMemoryPools::PopPool(coMemoryPoolType_Lua);
    EXPECT_EQ(twCountOf(capture.Text(), "Breaking on allocation id 1.\n"), 1);
    // Freed before the listing, so id 0 must be missing from it and only the 48 bytes of id 1
    // remain.
    mem_Free(first);
    pools->GetLiveAllocations(coMemoryPoolType_Lua);
    const std::string listing = capture.Text();
    EXPECT_THAT(listing, HasSubstr("of size 48 (id 1)"));
    EXPECT_THAT(listing, Not(HasSubstr("(id 0)")));
    mem_Free(second);
    // The captured text accumulates: one report came from allocating id 1, the second comes from
    // freeing it.
    EXPECT_EQ(twCountOf(capture.Text(), "Breaking on allocation id 1.\n"), 2);
    EXPECT_EQ(lua->GetRecordCount(), 0u);
}

TEST_F(GamePoolsTest, AnUntrackedPoolIgnoresTheBreakOption)
{
    AddStandardData();
    // Id 0 would be the pool's first allocation, so the block below would set off the break if
    // Mission were tracked.
    twScopedEnvironment environment({"tarnwing", "-breakOnAllocation", "Mission:0"});
    coMemoryPools* pools = Load();
    pools->ApplyInGameConfiguration("InLevel", static_cast<const char*>(nullptr), false);
    twLogCapture capture;
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    void* block = mem_Allocate(16);
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
    mem_Free(block);
    EXPECT_THAT(capture.Text(), Not(HasSubstr("Breaking on allocation")));
}

TEST_F(GamePoolsTest, MissionTotalsAreTracedOnRequest)
{
    AddStandardData();
    // Halves Mission's default 0.25 MB, so InLevel needs 3 x 0.25 + 0.125 = 0.875 MB of the 1 MB
    // there is. The difference is printed as need less room, hence negative when the mission fits.
    AddSettings("system/memorypools/game/channel", coMemoryPoolType_Mission, 0.125f);
    twScopedEnvironment environment({"tarnwing", "-traceAllMissionTotals"});
    twLogCapture capture;
    Load();
    const std::string text = capture.Text();
    EXPECT_THAT(text, HasSubstr("Pool totals for mission 'channel' InLevel pool configuration follow:\n"));
    EXPECT_THAT(text, HasSubstr("\tWin32 main:   0.875 vs   1.000 ( -0.125)\n"));
    EXPECT_THAT(text, Not(HasSubstr("won't fit")));
}

TEST_F(GamePoolsTest, TracingFollowsTheConfigurationAndThePoolTracedOverItsLifetime)
{
    AddStandardData();
    // The lower-case name still finds the StartMenu pool.
    twScopedEnvironment environment({"tarnwing", "-tracePoolOverLifetime", "startmenu"});
    twScopedTempDir directory;
    twLogCapture capture;
    coMemoryPools* pools = Load();
    // The trace follows the life of the pool: this configuration creates StartMenu and starts it,
    // and MissionSelect removes StartMenu and ends it.
    pools->ApplyInGameConfiguration("StartScreen", static_cast<const char*>(nullptr), false);
    EXPECT_THAT(capture.Text(), HasSubstr("Memory pool tracing started on pool StartMenu."));
    EXPECT_TRUE(pools->IsTracing());
    pools->ApplyInGameConfiguration("MissionSelect", static_cast<const char*>(nullptr), false);
    EXPECT_THAT(capture.Text(), HasSubstr("Stopped tracing memory pools."));
    EXPECT_FALSE(pools->IsTracing());
}

TEST_F(GamePoolsTest, ANonEmptyPoolIsReportedWhileQuitting)
{
    AddStandardData();
    coMemoryPools* pools = Load();
    coMemoryPools::PushPool(coMemoryPoolType_Startup);
    void* block = mem_Allocate(64);
    coMemoryPools::PopPool(coMemoryPoolType_Startup);
    // Switched on only around the two checks and off again before the expectations, so later tests
    // do not run with it.
    coMemoryPools_SetTestRun(true);
    twLogCapture capture;
    // Startup still holds the 64-byte block and GlobalFrontEnd holds nothing, so exactly one
    // report is expected.
    pools->CheckPoolIsEmpty(coMemoryPoolType_Startup);
    pools->CheckPoolIsEmpty(coMemoryPoolType_GlobalFrontEnd);
    coMemoryPools_SetTestRun(false);
    EXPECT_EQ(twCountOf(capture.Text(), " is not empty\n"), 1);
    EXPECT_THAT(capture.Text(), HasSubstr("Pool Startup is not empty\n"));
    EXPECT_TRUE(coMemoryPools_HasLeaked());
    // Has to come before the tear-down takes the pool set apart, since destroying a pool that
    // still holds a block can be fatal, as DestroyPool shows.
    mem_Free(block);
}

TEST_F(GamePoolsTest, BadConfigurationsAreFatal)
{
    twCrashDirectory crashDirectory;
    AddStandardData();
    // Clouds has no settings record. The database still takes the configuration, and applying it
    // is what fails; the 15 in the message is the number of Clouds.
    AddConfiguration("Broken", {coMemoryPoolType_FrontEndCommon}, {coMemoryPoolType_Clouds});
    AddConfiguration("Swapped", {coMemoryPoolType_StartMenu, coMemoryPoolType_MissionSelect, coMemoryPoolType_StartMenu},
                     {});
    AddConfiguration("Ordered", {coMemoryPoolType_FrontEndCommon, coMemoryPoolType_MissionSelect,
                                 coMemoryPoolType_StartMenu},
                     {});
    // Each statement runs in a child process, so it starts without a pool set and may leave one
    // half changed. The parent never loads one in this test.
    EXPECT_DEATH(Load()->ApplyInGameConfiguration("Nowhere", static_cast<const char*>(nullptr), false),
                 "Failed to find in-game memory pool config Nowhere");
    EXPECT_DEATH(Load()->ApplyInGameConfiguration("Broken", static_cast<const char*>(nullptr), false),
                 "Memory pool config Broken referring to non-configured pool type 15");
    // Positions 1 and 2 hold the same kinds in both stacks, so the difference at position 0 lies
    // beneath pools that both share. A difference at the top, as between StartScreen and
    // MissionSelect, is an ordinary switch.
    EXPECT_DEATH(
        {
            coMemoryPools* pools = Load();
            pools->ApplyInGameConfiguration("Ordered", static_cast<const char*>(nullptr), false);
            pools->ApplyInGameConfiguration("Swapped", static_cast<const char*>(nullptr), false);
        },
        "Front end pools at 0 don't match, Ordered has FrontEndCommon but Swapped has StartMenu");
    // Load has already made Startup, kind 33, so asking for it a second time must stop the program
    // instead of replacing a pool in use.
    EXPECT_DEATH(
        {
            coMemoryPools* pools = Load();
            pools->CreatePool(coMemoryPools_GetSettings(coMemoryPoolType_Startup, nullptr), memRoot::GetMainPool(),
                              nullptr);
        },
        "Trying to create an already-created memory pool of type 33 - could be bad");
    // The block is never freed, which leaves the pool non-empty when it is destroyed.
    EXPECT_DEATH(
        {
            coMemoryPools* pools = Load();
            coMemoryPools::PushPool(coMemoryPoolType_Startup);
            mem_Allocate(64);
            coMemoryPools::PopPool(coMemoryPoolType_Startup);
            pools->DestroyPool(coMemoryPoolType_Startup);
        },
        "Trying to destroy non-empty pool Startup");
}

TEST_F(GamePoolsTest, MissingConfigurationsAndMissionsThatDoNotFitAreFatal)
{
    twCrashDirectory crashDirectory;
    AddSettings("system/memorypools/game/default", coMemoryPoolType_Mission, 0.25f);
    AddConfiguration("InLevel", {}, {coMemoryPoolType_Mission});
    // Only InLevel exists so far. The parent then adds NetworkInLevel, so the second Load gets
    // past this check and reaches the one on mission sizes.
    EXPECT_DEATH(Load(), "Couldn't find memory pool configuration 'NetworkInLevel'");
    AddConfiguration("NetworkInLevel", {}, {coMemoryPoolType_Mission});
    // Game is sized from the default records, 0.25 MB and a little extra, while this mission alone
    // asks for 0.5 MB. Load itself finds this out, before any configuration is applied.
    AddSettings("system/memorypools/game/mp_big", coMemoryPoolType_Mission, 0.5f);
    EXPECT_DEATH(Load(), "Mission 'mp_big' won't fit into memory with NetworkInLevel pool configuration!(.|\n)*"
                         "One or more missions have a pool configuration that won't fit into memory when in-game!");
}
