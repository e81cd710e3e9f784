// The level's city: the demo city WAD (model library, structure library, placements) read as a
// cached chunk, its model chunks streamed and bound; a broken WAD leaves no city.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "CT_Tool.h"
#include "Cityscape/SL_CityScapeManager.h"
#include "Cityscape/SL_CityScapeModelLibrary.h"
#include "Cityscape/SL_CityScapeStructureLibrary.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_LevelCityScape.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_Wad.h"
#include "PM_Model.h"
#include "SL_CityScapeTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
std::string GcDemoFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/levels/demo/cityscape";
}

class GfxCityScapeLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
    }
    // The demo's two model chunks and the city WAD given.
    void Mount(const std::vector<uint8_t>& wad)
    {
        std::string error;
        for (const char* name : {"house_a", "tower_b"})
        {
            std::vector<uint8_t> main, vram;
            ASSERT_TRUE(ctTool_BuildChunk(twReadFile(GcDemoFolder() + "/" + name + ".chunk.txt"), GcDemoFolder(),
                                          &main, &vram, &error))
                << error;
            m_files.Add(std::string("cityscape/") + name + ".cityscape.w32.chunk", main, vram);
        }
        m_files.Add("cityscape/cities/demo.wad.w32.chunk", wad);
        m_files.Mount();
    }
    // Polls both loading steps to their end.
    static void Finish(gfxCityScape* city)
    {
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->UpdateLoading(); }));
    }

    slCityTestDevice m_device;
    pmTestChunkFiles m_files;
};

TEST_F(GfxCityScapeLoad, TheDemoCityComesFromItsWad)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    twLogCapture log;
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    EXPECT_EQ(city->GetState(), gfxCityScape::State_WadRequested);
    Finish(city);
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Ready) << log.Text();
    EXPECT_EQ(log.Text().find("Structure missing render bin"), std::string::npos) << log.Text();

    // The environment has the city: every placement with its structure, the pre-cull set up.
    slCityScape* engine = city->GetEngineCityScape();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), engine);
    EXPECT_EQ(engine->GetPlacementCount(), 14u * 52);
    EXPECT_EQ(engine->GetTallestStructureTop(), 13.0f);
    ASSERT_NE(engine->GetPrecull(), nullptr);
    EXPECT_EQ(engine->GetPrecull()->cells.size(), 64u);
    EXPECT_EQ(slCityScape_GetStructureLodTable().rowCount, 2u);
    ASSERT_NE(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance()->GetMaxCollisionResults(), gfxCityScape::MaxCollisionResults);
    EXPECT_EQ(slCityScapeManager::GetInstance()->GetInstancesPerBuffer(), gfxCityScape::InstancesPerBuffer);
    EXPECT_EQ(slCityScapeModelManager::GetInstance()->GetLibrary(0)->GetEntryCount(), 19u);
    const slCityScapeStructure* house = slCityScapeStructureManager::GetInstance()->GetStructure(1u << 16);
    ASSERT_NE(house, nullptr);
    EXPECT_NE(house->RenderBins[0], nullptr);
    EXPECT_NE(house->Collision, nullptr);
    // The WAD is closed and its cached file released.
    EXPECT_FALSE(fiWad_IsOpen());
    EXPECT_FALSE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));

    gfxCityScape::DestroyInstance();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeStructureManager::GetInstance(), nullptr);
}

// With a WAD whose index runs past its end the level plays without a city.
void GcExpectNoCity()
{
    twLogCapture log;
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
    EXPECT_FALSE(city->UpdateLoading());
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Failed);
    EXPECT_NE(log.Text().find("IO Error reading city wad demo"), std::string::npos) << log.Text();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_FALSE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));
    gfxCityScape::DestroyInstance();
}

TEST_F(GfxCityScapeLoad, ABrokenWadLeavesNoCity)
{
    const std::vector<uint8_t> broken = {0xFF, 0xFF, 0x00, 0x00, 1, 2, 3, 4}; // 65535 entries in 8 bytes
    Mount(broken);
    GcExpectNoCity();
}
} // namespace
