// The level environment's texture packs, built from the data's descriptions and read through a
// table of contents: the level's pack fills the eight named textures and its sky is the one the
// stage gives; the water's pack is read only for levels with water, and a level with water but
// no pack is refused. On llvmpipe (320 x 180, PNG kept) the sky drawn with the pack's texture
// matches the one drawn with the stage's until the pack arrived.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_MissionFile.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PK_Packer.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

namespace
{
std::string GepSource()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".");
}

// The pack a description of the data builds.
pmTestPack GepBuild(const std::string& description)
{
    const std::string path = GepSource() + "/data/texpacks/" + description;
    const std::string folder = path.substr(0, path.rfind('/'));
    std::vector<pmTexturePackSource> textures;
    std::string error;
    pmTestPack pack;
    EXPECT_TRUE(tpTool_Parse(twReadFile(path), folder, &textures, &error)) << error;
    EXPECT_TRUE(pmTexturePack_BuildParts(textures, &pack.header, &pack.images, &error)) << error;
    return pack;
}

// The images of a description, by texture name.
std::vector<pmTexturePackSource> GepSources(const std::string& description)
{
    const std::string path = GepSource() + "/data/texpacks/" + description;
    std::vector<pmTexturePackSource> textures;
    std::string error;
    EXPECT_TRUE(tpTool_Parse(twReadFile(path), path.substr(0, path.rfind('/')), &textures, &error)) << error;
    return textures;
}

// A null device, the data's environment records, and a table of contents of the chunks a test adds.
class GfxEnvironmentPacks : public ::testing::Test
{
protected:
    explicit GfxEnvironmentPacks(int32_t backEnd = pmBackEnd_Null) : m_control(backEnd, 320, 180) {}

    void SetUp() override
    {
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        meGameState::CreateInstance();
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, objects->GetRootFolder()->CreateFolderPath("global"),
                                                    (GepSource() + "/data/databases/global").c_str(), false));
    }
    void TearDown() override
    {
        gfxPlanetEnvironment::DestroyInstance();
        meGameState::DestroyInstance();
        objects->Clear();
    }

    // The environment of a level, brought up as the loader's step 13 does.
    gfxPlanetEnvironment& Environment(const char* level)
    {
        meGameState::GetInstance()->SetMissionName(level);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        return *environment;
    }

    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    pmTestControl m_control;
    pmTestChunkFiles m_files;
};

// The same on llvmpipe, with the shaders of the data and a main camera 300 m up looking along +z
// and 20 degrees up.
class GfxEnvironmentPacksGL : public GfxEnvironmentPacks
{
protected:
    static constexpr uint32_t kWidth = 320, kHeight = 180;

    GfxEnvironmentPacksGL() : GfxEnvironmentPacks(pmBackEnd_Headless) {}
    void SetUp() override
    {
        GfxEnvironmentPacks::SetUp();
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        const float aspect = float(kWidth) / float(kHeight);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, aspect, 1.0f, 10000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        const float c = 0.9396926f, s = 0.3420201f;
        const maMatrix4x4 camera = {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 300, 0, 1}}};
        pmViewport_SetCameraMatrix(m_viewport, camera);
        const float settings[4] = {0.9f, aspect, 1.0f, 10000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(m_viewport);
        slCameraContext context(slCameraContextForm_Matrix);
        slCamera_Get(0)->BuildContext(&context);
    }
    void TearDown() override
    {
        gfxPlanetEnvironment::DestroyInstance();
        slCamera_DestroyAll();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_control.Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        GfxEnvironmentPacks::TearDown();
    }

    static int Off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int off = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a[i + c]) - int(b[i + c])) > 16)
                {
                    ++off;
                    break;
                }
        return off;
    }

    pmViewport* m_viewport = nullptr;
};

TEST_F(GfxEnvironmentPacks, TheLevelsPackFillsItsEightNamedTexturesAndGoesWithTheEnvironment)
{
    for (const char* level : {"default", "demo_dogfight", "demo_night"})
        m_files.AddPack(std::string("environments/") + level + "/environment.texpack.w32.chunk",
                        GepBuild(std::string("environments/") + level + "/environment.texpack.txt"));
    m_files.Mount();
    const int32_t entriesBefore = pmTexturePack_GetEntryCount();

    // A level without a record of its own reads the pack of "default".
    const struct
    {
        const char* level;
        const char* pack;
    } cases[] = {{"demo_night", "environments/demo_night/environment"},
                 {"unnamed_level", "environments/default/environment"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        gfxPlanetEnvironment& environment = Environment(c.level);
        EXPECT_STREQ(environment.GetTexturePackBase(), c.pack);
        const pmTexturePackChunk& pack = environment.GetEnvironmentTexturePack();
        ASSERT_NE(pack.pack, nullptr);
        ASSERT_TRUE(pmTestPollUntil([&] { return pmTexturePack_IsDone(pack.pack); }));
        EXPECT_TRUE(pack.IsLoaded());
        EXPECT_EQ(pmTexturePack_GetTextureCount(pack.pack), int32_t(gfxEnvironmentTexture_Count));
        EXPECT_EQ(environment.GetOwnedTextureCount(), uint32_t(gfxEnvironmentTexture_Count));
        for (uint32_t i = 0; i < gfxEnvironmentTexture_Count; ++i)
        {
            pmTexture* texture = environment.GetNamedTexture(gfxEnvironmentTexture(i));
            ASSERT_NE(texture, nullptr) << gfxEnvironmentTexture_Names[i];
            EXPECT_TRUE(pmTexture_IsGood(texture)) << gfxEnvironmentTexture_Names[i];
            EXPECT_GT(pmTexture_GetWidth(texture), 0u) << gfxEnvironmentTexture_Names[i];
        }
        EXPECT_EQ(pmTexture_GetWidth(environment.GetNamedTexture(gfxEnvironmentTexture_SkyDome)), 64u);
        EXPECT_EQ(pmTexture_GetHeight(environment.GetNamedTexture(gfxEnvironmentTexture_SkyDome)), 32u);
        gfxPlanetEnvironment::DestroyInstance();
        // The pack's entries and buffers went with it.
        EXPECT_EQ(pmTexturePack_GetEntryCount(), entriesBefore);
        EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
    }
}

TEST_F(GfxEnvironmentPacks, APlaneScreensEnvironmentReadsNoPack)
{
    m_files.AddPack("environments/default/environment.texpack.w32.chunk",
                    GepBuild("environments/default/environment.texpack.txt"));
    m_files.Mount();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    environment->LoadPlaneSettings("spitfire");
    EXPECT_EQ(environment->GetEnvironmentTexturePack().pack, nullptr);
    EXPECT_EQ(environment->GetOwnedTextureCount(), 0u);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}

// The sky of each level's pack is the sky its stage gives (within a step of rounding), so the
// frame looks the same before and after the pack arrives.
TEST_F(GfxEnvironmentPacks, EachLevelsPackSkyIsTheSkyOfItsStage)
{
    for (const char* level : {"default", "demo_dogfight", "demo_night"})
    {
        SCOPED_TRACE(level);
        const auto* record = static_cast<const gfxLevelEnvironmentSettings*>(
            objects->FindObjectByPath((std::string("global/environment/") + level).c_str()));
        ASSERT_NE(record, nullptr);
        const gfxStageSettings& stage = record->StageList.at(0);
        for (const pmTexturePackSource& source :
             GepSources(std::string("environments/") + level + "/environment.texpack.txt"))
        {
            if (source.name != "skydome" && source.name != "worldreflection")
                continue;
            // An uncompressed 32-bit image after the 128-byte header, texels B, G, R, A.
            ASSERT_EQ(source.image.size(), 128u + size_t(gfxSkyDome_SkyWidth) * gfxSkyDome_SkyHeight * 4)
                << source.name;
            for (uint32_t y = 0; y < gfxSkyDome_SkyHeight; ++y)
                for (uint32_t x : {0u, gfxSkyDome_SkyWidth / 2, gfxSkyDome_SkyWidth - 1})
                {
                    const uint8_t* texel = &source.image[128 + (size_t(y) * gfxSkyDome_SkyWidth + x) * 4];
                    const uint32_t expected = gfxSkyDome_SkyTexel(stage, x, y);
                    const int channels[3][2] = {{texel[2], int(expected >> 24)},
                                                {texel[1], int((expected >> 16) & 0xFF)},
                                                {texel[0], int((expected >> 8) & 0xFF)}};
                    for (const auto& channel : channels)
                        EXPECT_LE(std::abs(channel[0] - channel[1]), 1) << source.name << " row " << y;
                }
        }
    }
}

TEST_F(GfxEnvironmentPacks, TheWaterPackIsReadOnlyForLevelsWithWater)
{
    m_files.AddPack("images/water.texpack.w32.chunk", GepBuild("images/water.texpack.txt"));
    m_files.Add("wads/waterbodies.wad.w32.chunk", std::vector<uint8_t>(64, 0x5A));
    m_files.Mount();
    gfxPlanetEnvironment& environment = Environment("demo_dogfight");
    constexpr const char* kWad = "wads/waterbodies.wad.w32";
    auto* level = const_cast<gfxLevelEnvironmentSettings*>(environment.GetSettings());
    meGameState& state = *meGameState::GetInstance();
    const struct
    {
        const char* waterBodies;
        bool gameOcean;
        bool levelOcean;
        bool read;
    } cases[] = {
        {"", true, false, false},      // the demo: no water bodies, the level's ocean off
        {"", false, true, false},      // the game's ocean off
        {"", true, true, true},        // both oceans on
        {"demo_rivers", false, false, true}, // the level names water bodies
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.waterBodies) + (c.gameOcean ? " game ocean" : "") + (c.levelOcean ? " level ocean" : ""));
        state.GetLevelLayout().roadRailWaterName = crString(c.waterBodies);
        state.EnableOcean = c.gameOcean;
        level->Oceaninfo.Enabled = c.levelOcean;
        environment.SetWaterBodiesStarted(true);
        environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
        EXPECT_FALSE(environment.AreWaterBodiesStarted()) << "cleared in every case";
        const pmTexturePackChunk& pack = environment.GetWaterTexturePack();
        ASSERT_EQ(pack.pack != nullptr, c.read);
        // Only a level with water bodies fetches their WAD.
        if (c.waterBodies[0] != 0)
            EXPECT_TRUE(pmTestPollUntil([&] { return meMissionFile_GetStatus(kWad) == 1; }));
        else
            EXPECT_EQ(meMissionFile_GetStatus(kWad), -1) << "not asked for";
        if (c.read)
        {
            ASSERT_TRUE(pmTestPollUntil([&] { return pmTexturePack_IsDone(pack.pack); }));
            EXPECT_TRUE(pack.IsLoaded());
            // The water takes its two maps by name.
            for (const char* name : {"water_normalmap", "water_dudvmap"})
            {
                pmTexture* texture = pmTexture_CreateNamed(name);
                EXPECT_TRUE(pmTexture_IsGood(texture)) << name;
                EXPECT_EQ(pmTexture_GetWidth(texture), 64u) << name;
                pmTexture_Destroy(texture);
            }
            // The sea's generator takes its noise volume from the pack: 32 x 32 x 32, not flat.
            pmTexture* volume = pmTexture_CreateNamed("water_noisevolume");
            EXPECT_TRUE(pmTexture_IsGood(volume));
            EXPECT_EQ(pmTexture_GetWidth(volume), 32u);
            EXPECT_EQ(pmTexture_GetDepth(volume), 32u);
            pmTexture_Destroy(volume);
        }
    }
    // A second read lets the first pack go; the environment's deletion frees the last and the WAD.
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
    EXPECT_EQ(meMissionFile_GetStatus(kWad), -1);
}

TEST_F(GfxEnvironmentPacks, ALevelWithWaterButNoWaterPackIsRefused)
{
    m_files.AddPack("environments/demo_dogfight/environment.texpack.w32.chunk",
                    GepBuild("environments/demo_dogfight/environment.texpack.txt"));
    m_files.Mount();
    gfxPlanetEnvironment& environment = Environment("demo_dogfight");
    meGameState::GetInstance()->GetLevelLayout().roadRailWaterName = crString("demo_rivers");
    EXPECT_DEATH(environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies), "Missing texture pack for water effects");
    // Without water nothing is asked.
    meGameState::GetInstance()->GetLevelLayout().roadRailWaterName = crString();
    meGameState::GetInstance()->EnableOcean = false;
    environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
    EXPECT_EQ(environment.GetWaterTexturePack().pack, nullptr);
}
// The water-bodies start through the loader's WAD: the named level's water file, or its failures
// (each leaves the sea only), and the collision manager's water gathered from what was read.
TEST_F(GfxEnvironmentPacks, TheWaterBodiesStartReadsTheLevelsWaterFile)
{
    std::vector<pkFile> files(3);
    files[0].m_name = "demo_exportedwaterbodies.xml";
    const std::string demo = twReadFile(GepSource() + "/data/wads/waterbodies/demo_exportedwaterbodies.xml");
    files[0].m_data.assign(demo.begin(), demo.end());
    files[1].m_name = "broken_exportedwaterbodies.xml";
    const std::string broken = "<WaterBodies><WaterBody>";
    files[1].m_data.assign(broken.begin(), broken.end());
    files[2].m_name = "lakes_exportedwaterbodies.xml";
    const std::string lakes = "<Lakes/>";
    files[2].m_data.assign(lakes.begin(), lakes.end());
    pkBytes wad;
    std::string error;
    ASSERT_TRUE(pkBuildWad(files, wad, error)) << error;
    m_files.AddPack("images/water.texpack.w32.chunk", GepBuild("images/water.texpack.txt"));
    m_files.Add("wads/waterbodies.wad.w32.chunk", wad);
    m_files.Mount();
    gfxPlanetEnvironment& environment = Environment("demo_dogfight");
    auto* level = const_cast<gfxLevelEnvironmentSettings*>(environment.GetSettings());
    meGameState& state = *meGameState::GetInstance();
    cnCollisionManager* collision = cnCollisionManager::CreateInstance();
    const struct
    {
        const char* name;
        bool ocean;
        size_t lakes, rivers;
        bool started;
        const char* logged;
    } cases[] = {
        {"demo", true, 2, 1, true, nullptr},
        {"broken", false, 0, 0, false, "XML broken_exportedwaterbodies.xml failed to load!\n"},
        {"missing", true, 0, 0, true, "XML missing_exportedwaterbodies.xml failed to load!\n"},
        {"lakes", false, 0, 0, true, "XML not valid or not a water bodies xml\n"},
        {"", true, 0, 0, true, nullptr},
        {"", false, 0, 0, false, nullptr},
        {"demo", false, 2, 1, true, nullptr}, // last: its shapes are in the manager at the deletion
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.ocean ? " with the ocean" : ""));
        state.GetLevelLayout().roadRailWaterName = crString(c.name);
        state.EnableOcean = true;
        level->Oceaninfo.Enabled = c.ocean;
        level->Oceaninfo.Height = -3.0f;
        environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
        twLogCapture log;
        ASSERT_TRUE(pmTestPollUntil([&] { return !environment.StartWaterBodies(); }));
        EXPECT_TRUE(environment.AreWaterBodiesStarted());
        EXPECT_FALSE(environment.StartWaterBodies()) << "once a load";
        const gfxLevelWater& water = environment.GetLevelWater();
        EXPECT_EQ(water.GetWaterBodies().size(), c.lakes);
        EXPECT_EQ(water.GetRivers().size(), c.rivers);
        EXPECT_EQ(environment.IsWaterStarted(), c.started);
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
        // The collision manager's water: the sea at the ocean's height, the basin at 35.
        float height = 0.0f;
        EXPECT_EQ(collision->GetWaterHeight(maVector3D(0, 100, -1000), &height), c.ocean);
        if (c.ocean)
        {
            EXPECT_EQ(height, -3.0f);
        }
        const bool wet = c.lakes != 0 || c.ocean;
        EXPECT_EQ(collision->GetWaterHeight(maVector3D(600, 100, 600), &height), wet);
        if (wet)
        {
            EXPECT_EQ(height, c.lakes != 0 ? 35.0f : -3.0f);
        }
        // A shape a lake, and one a river's segment (the demo's river has three).
        EXPECT_EQ(collision->GetWaterShapeCount(), c.lakes + 3 * c.rivers);
    }
    // The environment's deletion takes its shapes out of the collision manager first.
    ASSERT_EQ(collision->GetWaterShapeCount(), 5u);
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(collision->GetWaterShapeCount(), 0u);
    cnCollisionManager::DestroyInstance();
}

TEST_F(GfxEnvironmentPacks, AWaterBodiesWadThatFailsLeavesTheSeaOnly)
{
    m_files.AddPack("images/water.texpack.w32.chunk", GepBuild("images/water.texpack.txt"));
    m_files.Mount();
    gfxPlanetEnvironment& environment = Environment("demo_dogfight");
    auto* level = const_cast<gfxLevelEnvironmentSettings*>(environment.GetSettings());
    meGameState::GetInstance()->GetLevelLayout().roadRailWaterName = crString("demo");
    meGameState::GetInstance()->EnableOcean = true;
    level->Oceaninfo.Enabled = true;
    environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
    twLogCapture log;
    ASSERT_TRUE(pmTestPollUntil([&] { return !environment.StartWaterBodies(); }));
    EXPECT_NE(log.Text().find("IO Error streaming waterbodies.wad"), std::string::npos) << log.Text();
    EXPECT_TRUE(environment.IsWaterStarted()); // the ocean
    EXPECT_TRUE(environment.GetLevelWater().HasWater());
    EXPECT_TRUE(environment.GetLevelWater().GetWaterBodies().empty());
}

TEST_F(GfxEnvironmentPacksGL, TheSkyOfTheArrivedPackDrawsAsTheStagesSkyByDayAndByNight)
{
    for (const char* level : {"demo_dogfight", "demo_night"})
        m_files.AddPack(std::string("environments/") + level + "/environment.texpack.w32.chunk",
                        GepBuild(std::string("environments/") + level + "/environment.texpack.txt"));
    m_files.Mount();
    std::vector<uint8_t> packSkies[2];
    int i = 0;
    for (const char* level : {"demo_dogfight", "demo_night"})
    {
        SCOPED_TRACE(level);
        gfxPlanetEnvironment& environment = Environment(level);
        pmTexture* packSky = environment.GetNamedTexture(gfxEnvironmentTexture_SkyDome);
        // Before the pack is in, the sky is made from the stage.
        const std::vector<uint8_t> stageSky =
            pmTestRenderFrame(m_viewport, kWidth, kHeight, std::string("environment_packsky_") + level + "_stage",
                              [&] { environment.RenderSky(); });
        EXPECT_NE(gfxSkyDome_GetSkyTexture(), packSky);
        ASSERT_TRUE(pmTestPollUntil([&] { return environment.GetEnvironmentTexturePack().IsLoaded(); }));
        packSkies[i] = pmTestRenderFrame(m_viewport, kWidth, kHeight, std::string("environment_packsky_") + level,
                                         [&] { environment.RenderSky(); });
        EXPECT_EQ(gfxSkyDome_GetSkyTexture(), packSky);
        EXPECT_EQ(gfxSkyDome_GetReflectionTexture(), packSky);
        EXPECT_EQ(environment.GetReflectionTexture(), packSky);
        EXPECT_LE(Off(stageSky, packSkies[i]), int(kWidth * kHeight / 100));
        // Nothing is left at the clear colour.
        int cleared = 0;
        for (size_t p = 0; p < packSkies[i].size(); p += 4)
            cleared += (packSkies[i][p] | packSkies[i][p + 1] | packSkies[i][p + 2]) == 0 ? 1 : 0;
        EXPECT_EQ(cleared, 0);
        gfxPlanetEnvironment::DestroyInstance();
        ++i;
    }
    EXPECT_GT(Off(packSkies[0], packSkies[1]), int(kWidth * kHeight / 2)) << "day and night differ";
}
// The sea's normal map, as the game's pool holds it.
void GepOceanPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{512, 256, 1, pmTextureFormat(11), 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

// The demo's level with its sea on: the foam of the pack's "oceanwhitecaps" shows where the
// amount lets it (the more, the wider), brightening the sea, and nowhere at amount 0 or alpha 0.
TEST_F(GfxEnvironmentPacksGL, TheWhiteCapsOfThePackShowOnTheSeaByTheirAmount)
{
    pmRenderTargetPool_Destroy();
    pmRenderTargetPool_SetCreationCallback(&GepOceanPool);
    pmRenderTargetPool_Create();
    m_files.AddPack("environments/demo_dogfight/environment.texpack.w32.chunk",
                    GepBuild("environments/demo_dogfight/environment.texpack.txt"));
    m_files.AddPack("images/water.texpack.w32.chunk", GepBuild("images/water.texpack.txt"));
    m_files.Mount();
    // 40 m up, looking 30 degrees down.
    const float c = 0.8660254f, s = 0.5f;
    const maMatrix4x4 camera = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 40, 0, 1}}};
    pmViewport_SetCameraMatrix(m_viewport, camera);
    gfxWater::SetMainViewport(m_viewport);
    gfxWater::SetReflectionsQuality(0);
    gfxPlanetEnvironment& environment = Environment("demo_dogfight");
    auto* level = const_cast<gfxLevelEnvironmentSettings*>(environment.GetSettings());
    meGameState::GetInstance()->GetLevelLayout().roadRailWaterName = crString();
    meGameState::GetInstance()->EnableOcean = true;
    gfxOceanSettings& ocean = level->Oceaninfo;
    ocean.Enabled = true;
    ocean.Height = 0.0f;
    ocean.WaterColor = maVector4D(0.1f, 0.2f, 0.4f, 1.0f);
    ocean.SpecularStrength = 0.0f;
    ocean.Reflectance = 0.0f;
    ocean.WhiteCapsMapSize = 20.0f;
    ocean.WhiteCapsSpecularStrength = 0.0f;
    environment.LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
    ASSERT_TRUE(pmTestPollUntil([&] { return !environment.StartWaterBodies(); }));
    ASSERT_TRUE(environment.IsWaterStarted());
    ASSERT_TRUE(pmTestPollUntil([&] {
        return environment.GetEnvironmentTexturePack().IsLoaded() && environment.GetWaterTexturePack().IsLoaded();
    }));
    ASSERT_TRUE(pmTexture_IsGood(environment.GetNamedTexture(gfxEnvironmentTexture_OceanWhiteCaps)));

    auto frame = [&](float alpha, float amount, const char* stem) {
        ocean.WhiteCapsAlpha = alpha;
        ocean.WhiteCapsAmount = amount;
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
        EXPECT_EQ(pmRenderControl_BeginRender(), 1);
        pmMatrixStack_PushIdentity();
        gfxWater::RenderOffscreen(gfxWaterReflectionContents());
        environment.RenderOceanOffscreen(m_viewport);
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        environment.RenderWater(m_viewport);
        pmViewport_EndRender(m_viewport);
        gfxWater::EndFrame();
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
        EXPECT_EQ(gfxOcean::GetDrawCount(), 1u) << stem;
        const char* binary = std::getenv("TW_BINARY_DIR");
        pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(),
                                kWidth, kHeight);
        return rgba;
    };
    const std::vector<uint8_t> none = frame(1.0f, 0.0f, "environment_whitecaps_none");
    const std::vector<uint8_t> clear = frame(0.0f, 1.0f, "environment_whitecaps_clear");
    const std::vector<uint8_t> some = frame(1.0f, 0.3f, "environment_whitecaps_some");
    const std::vector<uint8_t> caps = frame(1.0f, 1.0f, "environment_whitecaps");
    // The sea fills the view below the horizon.
    int sea = 0;
    for (size_t p = 0; p < none.size(); p += 4)
        sea += (none[p] | none[p + 1] | none[p + 2]) != 0 ? 1 : 0;
    EXPECT_GT(sea, int(kWidth * kHeight / 2));
    EXPECT_EQ(Off(none, clear), 0) << "alpha 0 hides the caps";
    // The pixels that change are the foam: a good share of the sea, each one brighter.
    const int changed = Off(none, caps);
    EXPECT_GT(changed, sea / 10);
    EXPECT_LT(changed, sea);
    // A smaller amount shows only the brightest foam.
    EXPECT_GT(Off(none, some), 0);
    EXPECT_LT(Off(none, some), changed);
    int darker = 0;
    for (size_t p = 0; p < none.size(); p += 4)
        for (size_t ch = 0; ch < 3; ++ch)
            if (int(caps[p + ch]) < int(none[p + ch]) - 2)
            {
                ++darker;
                break;
            }
    EXPECT_EQ(darker, 0);
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_FALSE(gfxWater::IsStarted());
    gfxWater::SetMainViewport(nullptr);
    gfxWater::SetReflectionsQuality(1);
    pmRenderTargetPool_Destroy();
    pmRenderTargetPool_SetCreationCallback(nullptr);
}
} // namespace

// A plane view's environment started in full (the level's pack, its named textures and the sky
// made) releases all of it when it ends: deleted, or held for the mission and started again there,
// where it makes its own in place of the plane view's, not beside them. Counted through the
// device's live textures and the packs' entries.
TEST_F(GfxEnvironmentPacksGL, APlaneViewStartedInFullReleasesItsSkyAndTexturesWhenItEnds)
{
    m_files.AddPack("environments/default/environment.texpack.w32.chunk",
                    GepBuild("environments/default/environment.texpack.txt"));
    m_files.Mount();
    meGameState::GetInstance()->SetMissionName("default");
    const int32_t texturesBefore = pmTexture_GetRecordCount();
    const int32_t entriesBefore = pmTexturePack_GetEntryCount();
    struct Case
    {
        const char* name;
        bool held;  // the plane screen leaves it standing for the mission
    };
    for (const Case& c : {Case{"deleted", false}, Case{"held for the mission", true}})
    {
        SCOPED_TRACE(c.name);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->LoadPlaneSettings("spitfire");
        environment->Initialise();
        ASSERT_TRUE(environment->IsPlaneScreenMode());
        const pmTexturePackChunk& pack = environment->GetEnvironmentTexturePack();
        ASSERT_NE(pack.pack, nullptr);
        ASSERT_TRUE(pmTestPollUntil([&] { return pmTexturePack_IsDone(pack.pack); }));
        EXPECT_EQ(environment->GetOwnedTextureCount(), uint32_t(gfxEnvironmentTexture_Count));
        ASSERT_NE(gfxSkyDome_GetSkyTexture(), nullptr);
        const int32_t texturesStarted = pmTexture_GetRecordCount();
        const int32_t entriesStarted = pmTexturePack_GetEntryCount();
        EXPECT_GT(texturesStarted, texturesBefore);
        EXPECT_GT(entriesStarted, entriesBefore);
        if (c.held)
        {
            environment->EndPlaneScreenMode();
            environment->Initialise();
            ASSERT_TRUE(pmTestPollUntil([&] { return environment->GetEnvironmentTexturePack().IsDone(); }));
            EXPECT_EQ(pmTexture_GetRecordCount(), texturesStarted);
            EXPECT_EQ(pmTexturePack_GetEntryCount(), entriesStarted);
        }
        gfxPlanetEnvironment::DestroyInstance();
        EXPECT_EQ(pmTexture_GetRecordCount(), texturesBefore);
        EXPECT_EQ(pmTexturePack_GetEntryCount(), entriesBefore);
        EXPECT_EQ(gfxSkyDome_GetSkyTexture(), nullptr);
        EXPECT_EQ(gfxSkyDome_GetShader(), nullptr);
    }
}
