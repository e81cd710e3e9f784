// The level's cloudscape textures: the mission's cloud generation record decides whether the
// cloudscape starts, and the gradient and splat page of the data's packs reach the cloud renderer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Clouds/SL_CloudGenerationProperties.h"
#include "Clouds/SL_CloudImpostors.h"
#include "Clouds/SL_CloudManager.h"
#include "Clouds/SL_Clouds.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "SL_SSAOConfig.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

namespace
{
std::string GcTextureFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/texpacks/cloudscape/textures";
}

int s_gcRebuilds = 0;
void GcCountRebuild(slCloudGenerationProperties*) { ++s_gcRebuilds; }

// A null device with the data's two cloud packs mounted and an empty "global/missions" folder.
class GfxCloudscapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"DefaultCloudGradient", "cloudtexturepage"})
        {
            std::vector<pmTexturePackSource> textures;
            std::vector<uint8_t> header, images;
            std::string error;
            const std::string folder = GcTextureFolder();
            ASSERT_TRUE(tpTool_Parse(twReadFile(folder + "/" + name + ".texpack.txt"), folder, &textures, &error))
                << error;
            ASSERT_TRUE(pmTexturePack_BuildParts(textures, &header, &images, &error)) << error;
            // Loose chunk files are read by their lower-case names.
            std::string chunk = std::string("cloudscape/textures/") + name + ".texpack.w32.chunk";
            for (char& ch : chunk)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            m_files.Add(chunk, header, images);
        }
        m_files.Mount();
        dbObjectManager::Instance()->Clear();
        m_missions = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/missions");
        slClouds_SetRebuildHook(&GcCountRebuild);
        s_gcRebuilds = 0;
    }
    void TearDown() override
    {
        gfxCloudscape::DestroyInstance();
        slClouds_SetRebuildHook(nullptr);
        dbObjectManager::Instance()->Clear();
        slCloudImpostors_GetSettings() = slCloudImpostorSettings{};
    }

    slCloudGenerationProperties* AddRecord(const char* mission, const char* densityMap, const char* gradient)
    {
        auto* record = new slCloudGenerationProperties();
        record->SetName("cloudscapeGenerationProperties");
        record->CloudDensityMapName = densityMap;
        record->GradientTextureName = gradient;
        record->ImpostorsMemorySizeInMB = 3;
        m_missions->CreateFolderPath(mission)->AddObject(record, false);
        return record;
    }

    // Starts the cloudscape for the mission and polls it until its textures are in.
    bool StartAndLoad(const char* mission)
    {
        gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
        const bool started = clouds->StartMission(mission);
        EXPECT_TRUE(pmTestPollUntil([&] { return !clouds->IsLoading(); }));
        return started;
    }

    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
    dbFolder* m_missions = nullptr;
};

TEST_F(GfxCloudscapeTest, TheDataGradientAndSplatPageReachTheCloudRenderer)
{
    slCloudGenerationProperties* record = AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    twLogCapture log;
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    ASSERT_TRUE(clouds->StartMission("demo_dogfight"));
    EXPECT_TRUE(clouds->IsReady());
    EXPECT_EQ(slCloudImpostors_GetSettings().memoryBudget, 3u * 1048576u);
    // The textures go to the renderer only once both packs are in.
    EXPECT_EQ(slClouds_GetModuleState().gradientTexture[0], nullptr);
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsLoading(); }));
    const pmTexture* gradient = slClouds_GetModuleState().gradientTexture[0];
    const pmTexture* splats = slClouds_GetModuleState().splatsTexture[0];
    ASSERT_NE(gradient, nullptr) << log.Text();
    ASSERT_NE(splats, nullptr) << log.Text();
    EXPECT_EQ(pmTexture_GetWidth(gradient), 32u);
    EXPECT_EQ(pmTexture_GetHeight(gradient), 64u);
    EXPECT_EQ(pmTexture_GetWidth(splats), 256u);
    EXPECT_EQ(pmTexture_GetHeight(splats), 256u);
    EXPECT_EQ(log.Text().find("no gradient texture"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("no splats texture"), std::string::npos) << log.Text();
    // The cloudscape's own handler keeps edits of the record from rebuilding the clouds.
    record->OnChanged();
    EXPECT_EQ(s_gcRebuilds, 0);
    // Its end lets the renderer's textures go.
    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(slClouds_GetModuleState().gradientTexture[0], nullptr);
    EXPECT_EQ(slClouds_GetModuleState().splatsTexture[0], nullptr);
}

TEST_F(GfxCloudscapeTest, OnlyAUsableRecordStartsTheCloudscape)
{
    AddRecord("no_map", "", "DefaultCloudGradient");
    auto* other = new slSSAOConfig();
    other->SetName("cloudscapeGenerationProperties");
    m_missions->CreateFolderPath("wrong_type")->AddObject(other, false);
    for (const char* mission : {"missing", "no_map", "wrong_type", ""})
    {
        SCOPED_TRACE(mission);
        twLogCapture log;
        EXPECT_FALSE(StartAndLoad(mission));
        EXPECT_FALSE(gfxCloudscape::GetInstance()->IsReady());
        EXPECT_FALSE(gfxCloudscape::GetInstance()->IsLoading());
        EXPECT_EQ(slClouds_GetModuleState().splatsTexture[0], nullptr);
        EXPECT_EQ(log.Text().find("could not stream"), std::string::npos) << log.Text();
        gfxCloudscape::DestroyInstance();
    }
    EXPECT_EQ(slCloudImpostors_GetSettings().memoryBudget, 16u * 1048576u);
}

// A record naming a gradient that has no pack, or none at all: the splat page still comes and
// the missing gradient is logged; the level plays on.
TEST_F(GfxCloudscapeTest, AMissingGradientIsLoggedAndTheSplatPageStillComes)
{
    AddRecord("unknown", "map", "NoSuchGradient");
    AddRecord("nameless", "map", "");
    for (const char* mission : {"unknown", "nameless"})
    {
        SCOPED_TRACE(mission);
        twLogCapture log;
        EXPECT_TRUE(StartAndLoad(mission));
        EXPECT_EQ(slClouds_GetModuleState().gradientTexture[0], nullptr);
        EXPECT_NE(slClouds_GetModuleState().splatsTexture[0], nullptr);
        EXPECT_NE(log.Text().find("no gradient texture"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("no splats texture"), std::string::npos) << log.Text();
        gfxCloudscape::DestroyInstance();
    }
}
}  // namespace
