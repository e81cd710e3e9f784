// twcity: the demo level's city descriptions build chunks and a library that the cityscape
// loads whole; malformed descriptions name their line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "CT_Tool.h"
#include "Cityscape/SL_CityScapeImpostor.h"
#include "Cityscape/SL_CityScapeModelLibrary.h"
#include "PM_Model.h"
#include "SL_CityScapeTestSupport.h"

namespace
{
std::string CtDemoFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/levels/demo/cityscape";
}
} // namespace

TEST(CtTool, TheDemoCityLoadsWithItsModelsImpostorsAndCollision)
{
    slCityTestDevice device;
    pmTestChunkFiles files;
    pmModelStream_ResetTypes();
    pmModelStream_RegisterTypes();
    slCityScapeModelShaderManager::CreateInstance()->LoadShaders();
    std::string error;
    for (const char* name : {"house_a", "tower_b"})
    {
        std::vector<uint8_t> main, vram;
        ASSERT_TRUE(ctTool_BuildChunk(twReadFile(CtDemoFolder() + "/" + name + ".chunk.txt"), CtDemoFolder(), &main,
                                      &vram, &error))
            << error;
        files.Add(std::string("cityscape/") + name + ".cityscape.w32.chunk", main, vram);
    }
    files.Mount();
    std::vector<uint8_t> library;
    ASSERT_TRUE(ctTool_BuildLibrary(twReadFile(CtDemoFolder() + "/demo.cml.txt"), &library, &error)) << error;
    {
        std::ofstream out(files.Path() + "/demo.cml.w32", std::ios::binary);
        out.write(reinterpret_cast<const char*>(library.data()), std::streamsize(library.size()));
    }
    slCityScapeModelManager* manager = slCityScapeModelManager::CreateInstance();
    ASSERT_TRUE(manager->LoadLibrary("demo.cml.w32"));
    ASSERT_TRUE(pmTestPollUntil([&] {
        manager->Update();
        return manager->GetLoadState() != slCityScapeModelLibrary::State_Loading;
    }));
    EXPECT_EQ(manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
    slCityScapeModelLibrary* city = manager->GetLibrary(0);
    EXPECT_EQ(city->GetId(), 12u);
    ASSERT_EQ(city->GetEntryCount(), 19u);
    for (uint32_t i = 1; i < 19; ++i)
        EXPECT_GE(city->GetEntry(i)->GetRenderBinCount(), 1u) << i;
    EXPECT_EQ(city->GetEntry(1)->GetRenderBinCount(), 2u); // body and roof
    EXPECT_EQ(city->GetEntry(3)->GetRenderBinCount(), 1u); // the simple block
    EXPECT_NE(manager->FindChunkCollision("house_a"), nullptr);
    EXPECT_EQ(manager->FindChunkCollision("tower_b"), nullptr);
    const auto* impostor = static_cast<const slCityScapeModelEntry_Impostor::RenderBin*>(city->GetEntry(17)->GetRenderBin(0));
    EXPECT_STREQ(pmTexture_GetName(impostor->m_diffuse), "tower_bmin_3_d");
    EXPECT_EQ(impostor->m_halfSize[1], 6.0f);
    slCityScapeModelManager::DestroyInstance();
    slCityScapeModelShaderManager::DestroyInstance();
}

TEST(CtTool, MalformedDescriptionsNameTheirLine)
{
    const struct
    {
        bool library;
        const char* text;
        const char* error;
    } cases[] = {
        {false, "impostor 3 0 0 0 1 1\n", "line 1: impostor takes"},
        {false, "# only a comment\n", "needs its detailed model"},
        {false, "detailed missing.model.txt\n", "line 1: missing.model.txt"},
        {false, "roof 1\n", "line 1: unknown line \"roof\""},
        {false, "detailed house_a.model.txt\n", "needs its textures"},
        {true, "chunk a\n", "needs its id"},
        {true, "id 70000\n", "line 1: id takes"},
        {true, "id 1\nchunk a.b\n", "line 2: chunk takes"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> main, vram;
        std::string error;
        const bool built = c.library ? ctTool_BuildLibrary(c.text, &main, &error)
                                     : ctTool_BuildChunk(c.text, CtDemoFolder(), &main, &vram, &error);
        EXPECT_FALSE(built) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
