// The level's cloudscape: the mission's cloud generation record decides whether the cloudscape
// starts; the population streamed from its chunk (built here in code) and the gradient and splat
// page of the data's packs reach the cloud renderer; reloads, read failures and teardown.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Clouds/SL_CloudsPopulation.h"
#include "Database/DB_MethodType.h"
#include "Graphics/GFX_AAManager.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "Clouds/SL_CloudManager.h"
#include "SL_CloudTestSupport.h"
#include "GFX_CloudscapeTestSupport.h"
#include "Clouds/SL_CloudGenerationProperties.h"
#include "Clouds/SL_CloudImpostors.h"
#include "Clouds/SL_Clouds.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "Particles/System/SL_ParticleRender.h"
#include "SL_SSAOConfig.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

namespace
{
// Missions whose population chunk the fixture mounts: a cloud at (0, 0, 100).
const char* const k_gcMissionsWithClouds[] = {"demo_dogfight", "unknown", "nameless", "cut"};

int s_gcRebuilds = 0;
void GcCountRebuild(slCloudGenerationProperties*) { ++s_gcRebuilds; }

// A null device with the data's two cloud packs mounted and an empty "global/missions" folder.
class GfxCloudscapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxTestAddCloudTexturePacks(m_files);
        for (const char* mission : k_gcMissionsWithClouds)
            m_files.Add(std::string("cloudscape/") + mission + ".cloudpop.w32.chunk",
                        gfxTestCloudPopulationImage({maVector3D(0, 0, 100)}));
        m_files.Mount();
        dbObjectManager::Instance()->Clear();
        m_missions = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/missions");
        slClouds_SetRebuildHook(&GcCountRebuild);
        s_gcRebuilds = 0;
    }
    void TearDown() override
    {
        gfxCloudscape::DestroyInstance();
        gfxAAManager::DestroyInstance();
        slClouds_DrawDistanceFactor = 1.0f;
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

    // Cloud between two points on the line through the mounted cloud, as the AI's cache asks it.
    static float OcclusionThroughTheCloud()
    {
        return slClouds_GetOcclusion(maVector3D(0, 0, 0), maVector3D(0, 0, 200));
    }

    // Starts the cloudscape for the mission and polls it until its textures are in.
    bool StartAndLoad(const char* mission)
    {
        gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
        const bool started = clouds->StartMission(mission);
        EXPECT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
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
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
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
        EXPECT_FALSE(gfxCloudscape::GetInstance()->IsStreaming());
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
// The population arrives through the read and the cloud renderer then answers the line queries
// the AI's cache asks; before it arrives, and after the cloudscape is gone, every query is clear.
TEST_F(GfxCloudscapeTest, ThePopulationArrivesAndAnswersTheLineQueries)
{
    AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    EXPECT_EQ(slCloudManager::GetInstance() != nullptr, true);
    ASSERT_TRUE(clouds->StartMission("demo_dogfight"));
    EXPECT_EQ(clouds->GetMissionName(), "demo_dogfight");
    EXPECT_NE(slCloudImpostors::GetInstance(), nullptr);
    // Nothing answers before the read has been completed by an update.
    EXPECT_TRUE(clouds->IsReadInFlight());
    EXPECT_EQ(gfxCloudscape_GetOpacityThroughLine(maVector3D(0, 0, 0), maVector3D(0, 0, 200)), 0.0f);
    EXPECT_EQ(gfxCloudscape_CountCloudsOnLine(maVector3D(0, 0, 0), maVector3D(0, 0, 200)), 0u);
    EXPECT_FALSE(slClouds_HasClouds());
    EXPECT_EQ(OcclusionThroughTheCloud(), 0.0f);
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
    ASSERT_NE(clouds->GetPopulation(), nullptr);
    EXPECT_EQ(slClouds_GetPopulation(), clouds->GetPopulation());
    EXPECT_EQ(clouds->GetPopulation()->GetCount(), 1u);
    EXPECT_FLOAT_EQ(gfxCloudscape_GetOpacityThroughLine(maVector3D(0, 0, 0), maVector3D(0, 0, 200)), 1.0f);
    EXPECT_EQ(gfxCloudscape_CountCloudsOnLine(maVector3D(0, 0, 0), maVector3D(0, 0, 200)), 1u);
    EXPECT_EQ(gfxCloudscape_CountCloudsOnLine(maVector3D(0, 50, 0), maVector3D(0, 50, 200)), 0u);
    EXPECT_TRUE(slClouds_HasClouds());
    EXPECT_FLOAT_EQ(OcclusionThroughTheCloud(), 1.0f);
    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(slClouds_GetPopulation(), nullptr);
    EXPECT_FALSE(slClouds_HasClouds());
    EXPECT_EQ(OcclusionThroughTheCloud(), 0.0f);
    EXPECT_EQ(gfxCloudscape_GetOpacityThroughLine(maVector3D(0, 0, 0), maVector3D(0, 0, 200)), 0.0f);
    EXPECT_EQ(slCloudImpostors::GetInstance(), nullptr);
    EXPECT_EQ(slCloudManager::GetInstance(), nullptr);
}

// A valid record without a population chunk: warned, nothing read, and no gradient streamed.
TEST_F(GfxCloudscapeTest, AMissingPopulationChunkIsWarnedAndStreamsNoGradient)
{
    AddRecord("no_chunk", "map", "DefaultCloudGradient");
    twLogCapture log;
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    EXPECT_TRUE(clouds->StartMission("no_chunk"));
    EXPECT_NE(log.Text().find("gfxCloudscape::StartStreaming - couldn't find \"cloudscape/no_chunk.cloudpop.w32.chunk\" "
                              "in the TOC."),
              std::string::npos)
        << log.Text();
    EXPECT_FALSE(clouds->IsReadInFlight());
    EXPECT_FALSE(clouds->IsStreaming());
    EXPECT_TRUE(clouds->GetGradientName().empty());
    EXPECT_EQ(slClouds_GetModuleState().gradientTexture[0], nullptr);
    EXPECT_EQ(clouds->GetPopulation(), nullptr);
    EXPECT_EQ(OcclusionThroughTheCloud(), 0.0f);
}

// A read that fails logs its request and frees the buffer; the mission has no clouds.
TEST_F(GfxCloudscapeTest, AFailedReadIsLoggedAndLeavesNoClouds)
{
    AddRecord("cut", "map", "DefaultCloudGradient");
    pmTestChunkFiles::Cut("cloudscape/cut.cloudpop.w32.chunk", 8);
    twLogCapture log;
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    ASSERT_TRUE(clouds->StartMission("cut"));
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
    EXPECT_NE(log.Text().find("IO Error streaming cloud population ( async ID = "), std::string::npos) << log.Text();
    EXPECT_EQ(clouds->GetPopulation(), nullptr);
    EXPECT_EQ(slClouds_GetPopulation(), nullptr);
    EXPECT_EQ(OcclusionThroughTheCloud(), 0.0f);
}

// Streaming a name without a usable record takes the default gradient; a usable record's own
// gradient name goes through even when empty.
TEST_F(GfxCloudscapeTest, TheDefaultGradientOnlyWithoutAUsableRecord)
{
    AddRecord("nameless", "map", "");
    struct Case
    {
        const char* mission;
        const char* gradient;
    };
    for (const Case& c : {Case{"unknown", "DefaultCloudGradient"}, Case{"nameless", ""}})
    {
        SCOPED_TRACE(c.mission);
        gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
        clouds->StartStreaming(c.mission);
        EXPECT_EQ(clouds->GetGradientName(), c.gradient);
        EXPECT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
        EXPECT_NE(clouds->GetPopulation(), nullptr);
        gfxCloudscape::DestroyInstance();
    }
}

// "ReloadCloudPop" through the live-edit object: a false argument or one of another kind changes
// nothing; a true one waits for the read in flight, unloads and streams the same name again.
TEST_F(GfxCloudscapeTest, ReloadCloudPopStreamsThePopulationAgain)
{
    AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    dbNamedObject* object = dbObjectManager::Instance()->GetRootFolder()->FindObject("gfxCloudscapeCloudPopRTU");
    ASSERT_NE(object, nullptr);
    dbMethodType* method = object->GetObjectType()->FindMethod("ReloadCloudPop");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->GetParameterType(0), dbAttributeKind_Bool);
    ASSERT_TRUE(clouds->StartMission("demo_dogfight"));

    bool no = false;
    bool yes = true;
    int32_t one = 1;
    dbMethodArguments off;
    off.Add(dbAttributeKind_Bool, &no);
    dbMethodArguments wrongKind;
    wrongKind.Add(dbAttributeKind_Int, &one);
    dbMethodArguments none;
    for (const dbMethodArguments* arguments : {&off, &wrongKind, &none})
    {
        EXPECT_FALSE(gfxCloudscape_ReloadCloudPop(*arguments));
        EXPECT_EQ(clouds->GetPendingRequest(), gfxCloudscape::Pending_None);
    }

    // Asked while the first read is in flight: the read completes first, then the reload runs.
    dbMethodArguments on;
    on.Add(dbAttributeKind_Bool, &yes);
    EXPECT_TRUE(method->Invoke(object, on));
    EXPECT_EQ(clouds->GetPendingRequest(), gfxCloudscape::Pending_Reload);
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming() && clouds->GetPendingRequest() == 0; }));
    ASSERT_NE(clouds->GetPopulation(), nullptr);
    EXPECT_EQ(clouds->GetMissionName(), "demo_dogfight");
    EXPECT_FLOAT_EQ(OcclusionThroughTheCloud(), 1.0f);

    // With the population in: the next update drops it and a new read starts under the same name.
    EXPECT_TRUE(gfxCloudscape_ReloadCloudPop(on));
    clouds->Update();
    EXPECT_EQ(clouds->GetPendingRequest(), gfxCloudscape::Pending_None);
    EXPECT_EQ(clouds->GetPopulation(), nullptr);
    EXPECT_EQ(slClouds_GetPopulation(), nullptr);
    EXPECT_TRUE(clouds->IsReadInFlight());
    EXPECT_EQ(clouds->GetMissionName(), "demo_dogfight");
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
    EXPECT_FLOAT_EQ(OcclusionThroughTheCloud(), 1.0f);
    // The textures go back to the renderer after the reload.
    EXPECT_NE(slClouds_GetModuleState().splatsTexture[0], nullptr);

    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(dbObjectManager::Instance()->GetRootFolder()->FindObject("gfxCloudscapeCloudPopRTU"), nullptr);
    // Without a cloudscape the call still acts (a served table would be read again).
    EXPECT_TRUE(gfxCloudscape_ReloadCloudPop(on));
}

// Destroying the cloudscape while its read is in flight waits for the read, then unloads.
TEST_F(GfxCloudscapeTest, DestructionDuringAReadWaitsForIt)
{
    AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    ASSERT_TRUE(clouds->StartMission("demo_dogfight"));
    EXPECT_TRUE(clouds->IsReadInFlight());
    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(slClouds_GetPopulation(), nullptr);
    EXPECT_FALSE(gfxCloudscape::IsReadyFlag());
    EXPECT_EQ(fiAsync_GetRequestCounts().first, 0);
}

// Anti-aliasing lowers the cloud draw distance, with or without clouds.
TEST_F(GfxCloudscapeTest, AntiAliasingSetsTheDrawDistanceFactorEvenWithoutClouds)
{
    AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    struct Case
    {
        int32_t mode;
        const char* mission;
        float factor;
    };
    for (const Case& c : {Case{0, "demo_dogfight", 1.0f}, Case{0, "missing", 1.0f}, Case{2, "missing", 0.7f},
                          Case{1, "demo_dogfight", 0.7f}})
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.mission);
        slClouds_DrawDistanceFactor = 1.0f;
        gfxAAManager::CreateInstance()->SetAAMode(c.mode);
        gfxCloudscape::CreateInstance()->StartMission(c.mission);
        EXPECT_EQ(slClouds_DrawDistanceFactor, c.factor);
        EXPECT_EQ(slClouds_PopulationVariant, 1);
        gfxCloudscape::DestroyInstance();
        gfxAAManager::DestroyInstance();
    }
}
// The lens flare sees the sun through the cloudscape's population: 1 − the opacity over 15000
// units towards the sun, only while the sun was in view and a cloudscape exists.
TEST_F(GfxCloudscapeTest, TheSunIsSeenThroughTheClouds)
{
    AddRecord("demo_dogfight", "demo_dogfight", "DefaultCloudGradient");
    gfxLensFlare flare;
    gfxEnvironmentHandOver::SetSunDirection(maVector3D(0, 0, 1));
    flare.Update(maVector3D(0, 0, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 1.0f);
    ASSERT_TRUE(StartAndLoad("demo_dogfight"));
    ASSERT_NE(gfxCloudscape::GetInstance()->GetPopulation(), nullptr);
    // Through the cloud's centre: opacity 1.
    EXPECT_EQ(gfxLensFlare::GetSunVisibilityThroughClouds(maVector3D(0, 0, 0)), 0.0f);
    flare.Update(maVector3D(0, 0, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 0.0f);
    // Two units off the metaball's centre (squared radius 25): opacity 1 − 4 / 25.
    EXPECT_NEAR(gfxLensFlare::GetSunVisibilityThroughClouds(maVector3D(0, 2, 0)), 4.0f / 25.0f, 1e-5f);
    // Above the cloud, or the sun out of view last frame: clear.
    flare.Update(maVector3D(0, 50, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 1.0f);
    flare.SetSunInView(false);
    flare.Update(maVector3D(0, 0, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 1.0f);
    gfxEnvironmentHandOver::Reset();
}
}  // namespace

namespace
{
void GcOtherSmokeCallback() {}
}  // namespace

// The cloudscape gives the particle renderer the clouds' constants for cloud smoke while it
// lives, and takes back only its own callback.
TEST_F(GfxCloudscapeTest, TheCloudSmokeCallbackSetsTheCloudConstantsWhileTheCloudscapeLives)
{
    ASSERT_EQ(slParticleRender::GetCloudSmokeCallback(), nullptr);
    gfxCloudscape::CreateInstance();
    EXPECT_EQ(slParticleRender::GetCloudSmokeCallback(), &slClouds_SetShaderConstants);
    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(slParticleRender::GetCloudSmokeCallback(), nullptr);

    gfxCloudscape::CreateInstance();
    slParticleRender::SetCloudSmokeCallback(&GcOtherSmokeCallback);
    gfxCloudscape::DestroyInstance();
    EXPECT_EQ(slParticleRender::GetCloudSmokeCallback(), &GcOtherSmokeCallback);
    slParticleRender::SetCloudSmokeCallback(nullptr);
}
