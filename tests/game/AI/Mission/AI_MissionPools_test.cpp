#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/Core/Source/Memory/MEM_TestSupport.h"
#include "AI_MissionTestSupport.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LoadPool.h"
#include "FileIO/FI_MemoryFile.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
// The game's pool set over an in-memory system database holding the kinds a mission uses.
class aiMissionPoolsTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        // Real pools from here on: the type registry was resolved before, in ordinary memory.
        m_realPools = std::make_unique<memTestRealPools>();
        coMemoryPools_SetTestRun(true);
        AddSettings("system/memorypools/common", coMemoryPoolType_Startup);
        AddSettings("system/memorypools/common", coMemoryPoolType_GlobalSound);
        const coMemoryPoolType inGame[] = {coMemoryPoolType_GeneralGame, coMemoryPoolType_SwarmsPlanes,
                                           coMemoryPoolType_MissionPersistent, coMemoryPoolType_Mission,
                                           coMemoryPoolType_Particles};
        for (coMemoryPoolType kind : inGame)
            AddSettings("system/memorypools/game/default", kind);
        for (const char* name : {"InLevel", "NetworkInLevel", "StartScreen", "MissionSelect"})
        {
            coInGamePoolConfiguration* configuration = new coInGamePoolConfiguration();
            configuration->SetName(name);
            if (std::string(name).find("InLevel") != std::string::npos)
                configuration->InGamePoolStack.assign(std::begin(inGame), std::end(inGame));
            root->CreateFolderPath("system/memorypools/configurations")->AddObject(configuration, false);
        }
        coMemoryPools* pools = coMemoryPools::CreateInstance();
        pools->LoadConfigurations();
        pools->ApplyInGameConfiguration("InLevel", static_cast<const char*>(nullptr), false);
    }

    void TearDown() override
    {
        delete spec;
        spec = nullptr;
        // What the object tree keeps of the load goes before the pools do, and so does the
        // record of the steps: the hooks grew it while the load's pools were current, and a
        // static freed at exit into a destroyed pool corrupts whatever owns that memory then.
        objects->Clear();
        std::vector<std::pair<int32_t, int32_t>>().swap(Seen());
        {
            twLogCapture log;
            coMemoryPools::DestroyInstance();
            EXPECT_EQ(log.Text().find("non-empty pool"), std::string::npos) << log.Text();
        }
        coMemoryPools_SetTestRun(false);
        coGame_SetLoadPoolIndex(-1);
        m_realPools.reset();
        twMissionFixture::TearDown();
    }

    void AddSettings(const char* folder, coMemoryPoolType kind)
    {
        coMemoryPoolSettings* settings = new coMemoryPoolSettings(coMemoryPoolType_GetName(kind));
        settings->Type = kind;
        settings->MainWin32 = settings->MainPS3 = settings->MainXbox = 1.0f;
        root->CreateFolderPath(folder)->AddObject(settings, false);
    }

    static int32_t CurrentKind()
    {
        const int32_t current = mem_GetCurrentPool();
        for (int32_t kind = 0; kind < coMemoryPoolType_Count; ++kind)
        {
            if (coMemoryPools::GetPoolIndex(kind) == current)
                return kind;
        }
        return -1;
    }

    static std::vector<std::pair<int32_t, int32_t>>& Seen()
    {
        static std::vector<std::pair<int32_t, int32_t>> seen;
        return seen;
    }

    std::unique_ptr<memTestRealPools> m_realPools;
};
}  // namespace

TEST_F(aiMissionPoolsTest, EachLoadStepRunsInItsPoolKind)
{
    WriteSmallDatabase();
    Seen().clear();
    aiMissionSpec::SetStepHook([](int32_t step, void*) { Seen().emplace_back(step, CurrentKind()); }, nullptr);
    aiMissionSpecServices services = {};
    services.loadCutsceneSequence = [](const char*, const char*) { Seen().emplace_back(100, CurrentKind()); };
    aiMissionSpec::SetServices(services);
    const int32_t before = mem_GetCurrentPool();
    ASSERT_NE(LoadMission("", "<CutsceneList><Cutscene0>intro</Cutscene0></CutsceneList>"), nullptr);
    EXPECT_EQ(mem_GetCurrentPool(), before);

    const int32_t mission = coMemoryPoolType_Mission;
    const int32_t persistent = coMemoryPoolType_MissionPersistent;
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {1, mission},  {2, mission},     {3, persistent}, {4, mission},  {5, mission},  {6, mission},
        {7, mission},  {8, mission},     {9, mission},    {100, coMemoryPoolType_GeneralGame},
        {10, persistent}, {11, mission}, {12, mission},   {13, mission}, {14, mission}, {15, mission},
        {16, mission}, {17, mission}};
    EXPECT_EQ(Seen(), expected);

    // The spec and its XML tree live in the mission pool, the database copy and the placement
    // arrays in the persistent one; loading names the swarm pool for what the level loads later.
    EXPECT_EQ(mem_FindPoolOfAddress(spec), coMemoryPools::GetPoolIndex(mission));
    EXPECT_EQ(mem_FindPoolOfAddress(spec->GetXmlTree()), coMemoryPools::GetPoolIndex(mission));
    EXPECT_EQ(mem_FindPoolOfAddress(spec->GetDatabaseCopy()), coMemoryPools::GetPoolIndex(persistent));
    EXPECT_EQ(mem_FindPoolOfAddress(spec->GetEntityPlacement(0)), coMemoryPools::GetPoolIndex(mission));
    EXPECT_EQ(coGame_GetLoadPoolIndex(), coMemoryPools::GetPoolIndex(coMemoryPoolType_SwarmsPlanes));
    // The copy was read through its memory file name, which is gone again.
    EXPECT_EQ(fiMemoryFile_Find(aiMissionSpec::kMemoryFileName), -1);
    EXPECT_EQ(spec->GetDatabaseCopySize(), uint32_t(twReadFile("missiondata.db.w32").size()));
    spec->ReleasePlacementsXml();
    EXPECT_EQ(spec->GetXmlTree(), nullptr);
    EXPECT_EQ(coGame_GetLoadPoolIndex(), -1);
}
