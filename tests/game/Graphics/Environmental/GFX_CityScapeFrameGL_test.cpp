// The demo city drawn on llvmpipe from fixed cameras (frames kept as PNG files beside the run):
// where its buildings turn impostor, the culled frame's impostors cover the same pixels as the
// detailed models drawn at level 0; each of the four shadow splits culled by the jobs draws its
// casters into its depth picture; dropped mip levels are left out of the city's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "CT_Tool.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "GFX_CityScapeRecordsTestSupport.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_CityScapeFireLights.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Maths/MA_Projection.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_RenderTargetPool.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Target.h"
#include "PM_TexturePack.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "TP_Tool.h"
#include "GFX_TestDevice.h"
#include "TW_CityFoot.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t k_gcfSize = 128;
constexpr float k_gcfSplitCentre[2] = {160.0f, 200.0f};

std::string GcfSourceDir()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".");
}

std::string GcfDemoFolder() { return GcfSourceDir() + "/data/levels/demo/cityscape"; }

// A headless GL device with the data's shaders, the demo city loaded through the level's
// cityscape and two job workers.
class GfxCityScapeFrameGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxCityTest_AddRecords(true, true);
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        if (m_gameDevice)
        {
            // The game's render device starts the shader symbols and the matrix stack itself.
            m_gl = std::make_unique<gfxTestGLDevice>(m_width, m_height);
            ASSERT_TRUE(m_gl->Ready() && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        }
        else
        {
            m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, m_width, m_height);
            ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
            pmShaderSymbols_Startup(1024);
            pmCommonShaderSymbols_Startup();
            pmMatrixStack_Startup(32);
        }
        pmShader_SetLoadHook(pmTestDataShaderHook);
        pmQuadIndexBuffer_Create(1024);
        jobManagerSettings settings;
        settings.workerThreadCount = 2;
        jobManager::CreateInstance(settings)->Start();

        std::string error;
        for (const char* name : {"house_a", "tower_b"})
        {
            std::vector<uint8_t> main, vram;
            ASSERT_TRUE(ctTool_BuildChunk(twReadFile(GcfDemoFolder() + "/" + name + ".chunk.txt"), GcfDemoFolder(),
                                          &main, &vram, &error))
                << error;
            m_files.Add(std::string("cityscape/") + name + ".cityscape.w32.chunk", main, vram);
        }
        std::vector<uint8_t> wad;
        ASSERT_TRUE(ctTool_BuildCityWad(GcfDemoFolder(), "demo", &wad, &error)) << error;
        m_files.Add("cityscape/cities/demo.wad.w32.chunk", wad);
        // The generic damage pack of the data.
        const std::string damagePack = GcfSourceDir() + "/data/texpacks/cityscape/genericdamage.texpack.txt";
        std::vector<pmTexturePackSource> textures;
        ASSERT_TRUE(tpTool_Parse(twReadFile(damagePack), damagePack.substr(0, damagePack.rfind('/')), &textures, &error))
            << error;
        pmTestPack pack;
        ASSERT_TRUE(pmTexturePack_BuildParts(textures, &pack.header, &pack.images, &error)) << error;
        m_files.AddPack("cityscape/genericdamage.texpack.w32.chunk", pack);
        m_files.Mount();
        LoadCity();

        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        gfxCityScape::DestroyInstance();
        jobManager::DestroyInstance();
        pmQuadIndexBuffer_Destroy();
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
        // The device's scratch folder goes before the chunk files' (it was made inside it).
        m_gl.reset();
    }

    // The level's city from the mounted files (its textures with the player's dropped mip levels).
    void LoadCity()
    {
        gfxCityScape* city = gfxCityScape::CreateInstance();
        city->StartLoad("demo", 0);
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->UpdateLoading(); }));
        ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready);
        m_gameCity = city;
        m_city = city->GetEngineCityScape();
    }

    // A camera at the position looking along +z through a narrow lens (the vertical angle).
    void Look(float x, float y, float z, float fieldOfView)
    {
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{fieldOfView, float(m_width) / float(m_height), 10.0f, 6000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        maMatrix4x4 camera = maMatrix4x4_Identity;
        camera.m[3][0] = x;
        camera.m[3][1] = y;
        camera.m[3][2] = z;
        pmViewport_SetCameraMatrix(m_viewport, camera);
        m_fieldOfView = fieldOfView;
    }

    // Four shadow splits looking straight down on one centre, 100, 200, 400 and 800 units across.
    static void MakeSplits(pmViewport* splits[4])
    {
        for (uint32_t c = 0; c < 4; ++c)
        {
            const float half = 50.0f * float(1u << c);
            splits[c] = pmViewport_Create();
            pmViewport_SetClearColor(splits[c], 1.0f, 1.0f, 1.0f, 1.0f);
            pmViewport_SetProjection(splits[c], maProjection{maProjectionKind_Orthographic, -half, half, -half, half,
                                                             1.0f, 400.0f});
            // Looking down: right along x, up along z, forward down.
            const maMatrix4x4 light = {
                {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {k_gcfSplitCentre[0], 200.0f, k_gcfSplitCentre[1], 1}}};
            pmViewport_SetCameraMatrix(splits[c], light);
        }
    }

    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, m_width, m_height, stem, draw);
    }

    // The view's frame through the level city's frame steps: pre-cull and view cull as jobs, the
    // frame's preparation (gathering, impostors), then the impostor and model passes.
    std::vector<uint8_t> CulledFrame(const char* stem)
    {
        slCityScapeCullView frustum{};
        slCityScape_MakeCullViewRecord(m_viewport, &frustum.records[0]);
        JobBatch batch("frame", 200, 0, 16, 0);
        return Frame(stem, [&] {
            m_gameCity->StartPrecull(m_viewport);
            slCityScapeCullRequest view;
            view.viewport = m_viewport;
            view.jobBatch = &batch;
            view.frustumData = &frustum;
            view.fieldOfView = m_fieldOfView;
            view.maxDrawDistance = 6000.0f;
            m_gameCity->QueueCull(view);
            batch.Kick();
            batch.WaitForAllJobsToFinish(true);
            m_gameCity->PrepareFrame();
            m_gameCity->BeginRender();
            m_gameCity->RenderImpostors();
            m_gameCity->RenderModels();
            m_gameCity->EndRender();
        });
    }

    uint32_t m_width = k_gcfSize;
    uint32_t m_height = k_gcfSize;
    // The game's render device (gfxTestGLDevice) in place of a bare render control.
    bool m_gameDevice = false;
    std::unique_ptr<gfxTestGLDevice> m_gl;
    std::unique_ptr<pmTestControl> m_control;
    pmTestChunkFiles m_files;
    float FootAt(float x, float z) const { return twCityFootAt(*m_city, x, z); }

    gfxCityScape* m_gameCity = nullptr;
    slCityScape* m_city = nullptr;
    pmViewport* m_viewport = nullptr;
    float m_fieldOfView = 1.0f;
};

// Pixels that are not the clear colour (blue).
std::vector<bool> GcfCovered(const std::vector<uint8_t>& rgba)
{
    std::vector<bool> covered(rgba.size() / 4);
    for (size_t i = 0; i < covered.size(); ++i)
        covered[i] = rgba[i * 4] > 24 || rgba[i * 4 + 1] > 24 || rgba[i * 4 + 2] < 232;
    return covered;
}

// From far down a street (a house of rotation 0, then, farther back, the row's tower, which turns
// impostor later than a house) through a narrow lens the building ahead is an impostor; over the
// columns the detailed model covers, the impostor covers the model's pixels to within 5 % and adds
// no more than 5 % of its own. The narrow lens scales the fade distances, so an impostor faded by
// its distance from the world origin rather than from the camera drops the nearer rows.
TEST_F(GfxCityScapeFrameGL, DistantImpostorsCoverTheirModelsPixels)
{
    struct Camera
    {
        const char* stem;
        float x, y, z, fov;
    };
    const Camera cameras[] = {
        {"demo_city_street", 190.0f, 2.5f, -2440.0f, 0.015f},
        {"demo_city_tower", 10.0f, 6.5f, -3440.0f, 0.015f},
    };
    for (const Camera& c : cameras)
    {
        SCOPED_TRACE(c.stem);
        // Above the foot of the street's first building.
        Look(c.x, FootAt(c.x, 60.0f) + c.y, c.z, c.fov);
        const std::vector<uint8_t> culled = CulledFrame((std::string(c.stem) + "_culled").c_str());
        const slCityScapeCullStats& stats = slCityScape_GetCullStats();
        EXPECT_GT(stats.impostors + stats.highLodImp, 0u)
            << stats.highLod << " " << stats.levels[0] << " " << stats.levels[1] << " " << stats.levels[2] << " "
            << stats.levels[3];
        const std::vector<uint8_t> models =
            Frame((std::string(c.stem) + "_models").c_str(), [&] { m_city->RenderAllAtLod(m_viewport, 0); });
        const std::vector<bool> impostor = GcfCovered(culled), model = GcfCovered(models);
        // The building ahead: the run of model pixels through the middle of the frame, widened by
        // two pixels (the far buildings on the horizon beside it are a pixel or two each).
        const size_t middle = k_gcfSize / 2;
        ASSERT_TRUE(model[middle * k_gcfSize + middle]);
        size_t x0 = middle, x1 = middle;
        while (x0 > 0 && model[middle * k_gcfSize + x0 - 1])
            --x0;
        while (x1 + 1 < k_gcfSize && model[middle * k_gcfSize + x1 + 1])
            ++x1;
        x0 = x0 >= 2 ? x0 - 2 : 0;
        x1 = std::min<size_t>(x1 + 2, k_gcfSize - 1);
        int modelPixels = 0, both = 0, impostorOnly = 0;
        for (size_t y = 0; y < k_gcfSize; ++y)
            for (size_t x = x0; x <= x1; ++x)
            {
                const size_t i = y * k_gcfSize + x;
                modelPixels += model[i] ? 1 : 0;
                both += model[i] && impostor[i] ? 1 : 0;
                impostorOnly += impostor[i] && !model[i] ? 1 : 0;
            }
        // The impostor is drawn (lit picture), not the model (the unlit shader's flat stone).
        const uint8_t* centre = &culled[(middle * k_gcfSize + middle) * 4];
        const uint8_t* flat = &models[(middle * k_gcfSize + middle) * 4];
        EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 60);
        EXPECT_GT(std::abs(int(centre[0]) - int(flat[0])) + std::abs(int(centre[2]) - int(flat[2])), 24)
            << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
        ASSERT_GT(modelPixels, 150);
        EXPECT_GE(double(both), 0.95 * modelPixels) << both << " of " << modelPixels;
        EXPECT_LE(double(impostorOnly), 0.05 * modelPixels) << impostorOnly << " beside " << modelPixels;
    }
}

// The city's buildings paint their materials' own colour: a colour an earlier draw left on
// "g_modelColour" (a landmark's last material in the level's frame) does not show on the walls,
// whether they are drawn at level 0 or through the culled frame's passes.
TEST_F(GfxCityScapeFrameGL, TheBuildingsPaintTheirOwnColourNotTheLastDrawsColour)
{
    const pmShaderSymbolId colour = pmShaderSymbols_GetId("g_modelColour");
    const float leftovers[2][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    Look(200.0f, 60.0f, -400.0f, 1.2f);
    for (const bool culled : {false, true})
    {
        SCOPED_TRACE(culled ? "culled" : "level 0");
        std::vector<uint8_t> frames[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string stem = std::string("demo_city_leftover_") + (culled ? "culled_" : "models_") + char('0' + i);
            const auto leftover = [&] {
                pmShaderSymbolId_SetVector4D(colour, leftovers[i][0], leftovers[i][1], leftovers[i][2], 1.0f);
            };
            if (culled)
            {
                leftover();
                frames[i] = CulledFrame(stem.c_str());
            }
            else
                frames[i] = Frame(stem.c_str(), [&] {
                    leftover();
                    m_city->RenderAllAtLod(m_viewport, 0);
                });
        }
        const std::vector<bool> covered = GcfCovered(frames[0]);
        ASSERT_GT(std::count(covered.begin(), covered.end(), true), 150);
        int off = 0;
        for (size_t p = 0; p < frames[0].size(); ++p)
            off += std::abs(int(frames[0][p]) - int(frames[1][p])) > 2 ? 1 : 0;
        EXPECT_EQ(off, 0) << "channels that follow the colour left by the earlier draw";
    }
}

// The burning districts' fire lights reach the city's drawing: a light over the street ahead
// brightens and reddens the covered pixels (models and impostors alike); one far away, or none,
// leaves the frame as it was.
TEST_F(GfxCityScapeFrameGL, TheFireLightsNearTheViewLightTheCitysWalls)
{
    const float foot = FootAt(190.0f, 60.0f);
    Look(190.0f, foot + 2.5f, -2440.0f, 0.015f);
    gfxCityScapeFireLights_Clear();
    const std::vector<uint8_t> plain = CulledFrame("demo_city_fire_none");
    const auto light = [foot](float z, float size) {
        gfxBuildingFireLight l{};
        l.position = maVector3D(190.0f, foot + 20.0f, z);
        l.size = size;
        l.secondSize = size * 0.5f;
        l.falloff = 0.1f;
        l.colour[0] = 1.0f;
        l.colour[1] = 0.4f;
        l.colour[2] = 0.1f;
        l.colour[3] = 1.0f;
        return l;
    };
    ASSERT_TRUE(gfxCityScapeFireLights_Add(light(200000.0f, 100.0f)));
    const std::vector<uint8_t> far = CulledFrame("demo_city_fire_far");
    ASSERT_TRUE(gfxCityScapeFireLights_Add(light(-1000.0f, 8000.0f)));
    const std::vector<uint8_t> lit = CulledFrame("demo_city_fire_lit");
    gfxCityScapeFireLights_Clear();
    const std::vector<bool> covered = GcfCovered(plain);
    int coveredCount = 0, brighter = 0, farDiffers = 0;
    for (size_t i = 0; i < covered.size(); ++i)
    {
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(far[i * 4 + c]) - int(plain[i * 4 + c])) > 1)
            {
                ++farDiffers;
                break;
            }
        const uint8_t* a = &plain[i * 4];
        const uint8_t* b = &lit[i * 4];
        // The light tints the wall's own colour: black stays black.
        if (!covered[i] || a[0] + a[1] + a[2] <= 30)
            continue;
        ++coveredCount;
        if (b[0] > a[0] + 8 && int(b[0]) - a[0] > int(b[2]) - a[2])
            ++brighter;
    }
    ASSERT_GT(coveredCount, 150);
    EXPECT_EQ(farDiffers, 0);
    EXPECT_GT(brighter, coveredCount / 2) << brighter << " of " << coveredCount;
}

// The player's dropped mip levels of the city's textures ("CityscapeTexturesDroppedMipMaps") are
// left out of the pictures its model libraries make while they advance: with three, the house's
// 64-texel impostor picture is 8 texels wide and the tower's 16-texel one 2. The demo city's
// frame shows no change (its models carry no textures, and its impostors here are drawn small
// enough that the dropped levels are never sampled).
TEST_F(GfxCityScapeFrameGL, TheDroppedMipLevelsAreLeftOutOfTheCitysPictures)
{
    const auto width = [](const char* name) {
        const pmTexture* texture = pmTextureDictionary_Find(name);
        return texture != nullptr ? pmTexture_GetWidth(texture) : 0u;
    };
    EXPECT_EQ(width("house_a_3_d"), 64u);
    EXPECT_EQ(width("tower_b_3_d"), 16u);
    gfxCityScape::DestroyInstance();
    gfxCityScape_SetDroppedMipMaps(3);
    LoadCity();
    gfxCityScape_SetDroppedMipMaps(0);
    EXPECT_EQ(width("house_a_3_d"), 8u);
    EXPECT_EQ(width("tower_b_3_d"), 2u);
}

// The level's frame draws the city through the planet environment's cityscape steps (pre-cull,
// the view's cull queued into the frame's batch, the impostor update, begin, impostors, models,
// end): the same picture as the city's own steps with the same view request.
TEST_F(GfxCityScapeFrameGL, ThePlanetEnvironmentsStepsDrawTheCityLikeItsOwnSteps)
{
    Look(190.0f, 40.0f, -1400.0f, 0.6f);
    slCityScapeCullView frustum{};
    slCityScape_MakeCullViewRecord(m_viewport, &frustum.records[0]);
    const auto ownSteps = [&] {
        JobBatch batch("frame", 200, 0, 16, 0);
        m_gameCity->StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = &batch;
        view.frustumData = &frustum;
        view.fieldOfView = m_fieldOfView;
        m_gameCity->QueueCull(view);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        m_gameCity->PrepareFrame();
        m_gameCity->BeginRender();
        m_gameCity->RenderImpostors();
        m_gameCity->RenderModels();
        m_gameCity->EndRender();
    };
    // The view's first frame (its pre-cull started with the city's starting scale) draws what
    // the later ones draw.
    const std::vector<uint8_t> first = Frame("demo_city_own_steps_first", ownSteps);
    const uint32_t drawnFirst = slCityScape_GetCullStats().highLod + slCityScape_GetCullStats().impostors;
    const std::vector<uint8_t> own = Frame("demo_city_own_steps", ownSteps);
    const uint32_t drawn = slCityScape_GetCullStats().highLod + slCityScape_GetCullStats().impostors;
    EXPECT_EQ(drawnFirst, drawn);
    EXPECT_TRUE(first == own);

    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::CreateInstance();
    // Nothing to draw before the environment holds the city.
    EXPECT_FALSE(environment->HasDrawableCityScape());
    environment->CreateCityScape("demo", 0);
    ASSERT_EQ(environment->GetCityScape(), m_gameCity);
    ASSERT_TRUE(environment->HasDrawableCityScape());
    const std::vector<uint8_t> planet = Frame("demo_city_environment_steps", [&] {
        JobBatch batch("frame", 200, 0, 16, 0);
        environment->StartCityScapePrecull(m_viewport);
        environment->QueueCityScapeCull(&batch);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        environment->UpdateCityScapeImpostors();
        environment->BeginCityScape();
        environment->RenderCityScapeImpostors();
        environment->RenderCityScapeModels();
        environment->EndCityScape();
    });
    EXPECT_EQ(slCityScape_GetCullStats().highLod + slCityScape_GetCullStats().impostors, drawn);
    // The environment deletes the city it holds.
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(gfxCityScape::GetInstance(), nullptr);

    ASSERT_EQ(own.size(), planet.size());
    // The far street's houses (those outside the basin's lake) cover about 90 pixels.
    const std::vector<bool> covered = GcfCovered(own);
    ASSERT_GT(std::count(covered.begin(), covered.end(), true), 60);
    size_t off = 0;
    for (size_t i = 0; i < own.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(own[i + c]) - int(planet[i + c])) > 16)
            {
                ++off;
                break;
            }
    EXPECT_LE(off, own.size() / 4 / 100) << off << " pixels differ";
}

// The generic damage pack of the data arrives with the city's models; its texture is what the
// frame's draws bind as the damage texture.
TEST_F(GfxCityScapeFrameGL, TheGenericDamageTextureArrivesAndIsBoundForTheDraws)
{
    pmTexture* damage = m_gameCity->GetDamageTexture();
    ASSERT_NE(damage, nullptr);
    EXPECT_TRUE(pmTestPollUntil([&] { return pmTexture_IsGood(damage) != 0; }));
    const pmShaderSymbolId id = pmShaderSymbols_GetId("m_damageDiffuseTexture");
    pmShaderSymbolId_SetTexture(id, nullptr);
    m_gameCity->BeginRender();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(id), damage);
    m_gameCity->EndRender();
}

// Four splits looking straight down on the city's south-west corner, each twice the size of the
// one before; every split's casters draw their light depth (the shadow shader's red) below the
// clear depth (white) where they stand, and the view's frame comes first.
TEST_F(GfxCityScapeFrameGL, EachShadowSplitDrawsItsCastersBelowTheClearDepth)
{
    // The view sees every caster of the widest split (the shadow request serves only what the
    // view's pre-cull found).
    Look(200.0f, 60.0f, -400.0f, 2.0f);
    pmViewport* splits[4] = {};
    slCityScapeCullView frustum{};
    slCityScape_MakeCullViewRecord(m_viewport, &frustum.records[0]);
    const float centre[2] = {k_gcfSplitCentre[0], k_gcfSplitCentre[1]};
    MakeSplits(splits);
    for (uint32_t c = 0; c < 4; ++c)
        slCityScape_MakeCullViewRecord(splits[c], &frustum.records[c + 1]);
    JobBatch batch("frame", 400, 0, 16, 0);
    m_gameCity->StartPrecull(m_viewport);
    slCityScapeCullRequest view;
    view.viewport = m_viewport;
    view.jobBatch = &batch;
    view.frustumData = &frustum;
    view.maxDrawDistance = 6000.0f;
    m_gameCity->QueueCull(view);
    slCityScapeCullRequest shadow = view;
    shadow.batch = 1;
    shadow.flags = 2;
    shadow.frustumMask = 30;
    m_gameCity->QueueCull(shadow);
    batch.Kick();
    batch.WaitForAllJobsToFinish(true);
    m_city->GetCulled(1, 0, 0);
    slCityScapeRenderBins_FrameReset();
    uint32_t previousCasters = 0;
    for (uint32_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c + 1);
        pmViewport* saved = m_viewport;
        m_viewport = splits[c];
        const std::vector<uint8_t> depth = Frame(("demo_city_split" + std::to_string(c + 1)).c_str(), [&] {
            m_gameCity->BeginRender();
            m_gameCity->RenderShadowZPass(c);
            m_gameCity->EndRender();
        });
        m_viewport = saved;
        const uint32_t casters = slCityScape_GetCullStats().casters[c + 1];
        // A wider split holds every caster of the narrower one.
        EXPECT_GT(casters, previousCasters);
        previousCasters = casters;
        // The middle of every building (houses and towers) whose footprint lies wholly inside the
        // split is darker than the clear depth; the ground between the streets stays clear.
        const float half = 50.0f * float(1u << c);
        int checked[2] = {};
        for (const slCityScapeCell& cell : m_city->GetGrid().cells)
            for (const slCityScapePlacement& p : cell.placements)
            {
                // A building under two pixels across may miss every pixel centre (the 6-unit tower
                // in the 800-unit split): those are not checked.
                const float width[2] = {12.0f, 6.0f};
                if (p.structureIndex > 1 || width[p.structureIndex] * float(k_gcfSize) / (2.0f * half) < 1.5f)
                    continue;
                const float u = (p.position.x - centre[0]) / half, v = (p.position.z - centre[1]) / half;
                const float margin = 8.0f / half;
                if (u < -1.0f + margin || u > 1.0f - margin || v < -1.0f + margin || v > 1.0f - margin)
                    continue;
                // The viewport mirrors view x; in the widest split a building is two pixels across,
                // so the nearest 3 x 3 pixels are read.
                const int x = int((0.5f - u * 0.5f) * k_gcfSize), y = int((0.5f - v * 0.5f) * k_gcfSize);
                int nearest = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        nearest = std::min<int>(nearest, depth[(size_t(y + dy) * k_gcfSize + size_t(x + dx)) * 4]);
                EXPECT_LT(nearest, 250) << p.position.x << "," << p.position.z << " structure "
                                        << int(p.structureIndex);
                ++checked[p.structureIndex];
            }
        EXPECT_GT(checked[0], 0);
        // The towers stand at the street ends (x = 10): inside the third split, the widest in
        // which they are two pixels across.
        if (c == 2)
        {
            EXPECT_GT(checked[1], 0);
        }
        int clear = 0;
        for (size_t i = 0; i < depth.size(); i += 4)
            clear += depth[i] == 255 ? 1 : 0;
        EXPECT_GT(clear, int(k_gcfSize * k_gcfSize / 4));
    }
    for (pmViewport* split : splits)
        pmViewport_Destroy(split);
}

// The environment's cull queues the shadow splits' caster cull after the view's, into the same
// batch, for the splits the scene shadows set: the same casters per split as the city's own
// requests; a split left out casts nothing, and with none set only the view is culled.
TEST_F(GfxCityScapeFrameGL, TheEnvironmentQueuesTheSplitsCasterCullAfterTheView)
{
    Look(200.0f, 60.0f, -400.0f, 2.0f);
    pmViewport* splits[4] = {};
    MakeSplits(splits);
    slCityScapeCullView frustum{};
    slCityScape_MakeCullViewRecord(m_viewport, &frustum.records[0]);
    for (uint32_t c = 0; c < 4; ++c)
        slCityScape_MakeCullViewRecord(splits[c], &frustum.records[c + 1]);
    const auto casters = [&] {
        std::vector<uint32_t> counts;
        for (uint32_t c = 1; c <= 4; ++c)
        {
            m_city->GetCulled(2, 1, c);
            counts.push_back(slCityScape_GetCullStats().casters[c]);
        }
        slCityScapeRenderBins_FrameReset();
        return counts;
    };
    const auto jobsIn = [](JobBatch& batch) {
        uint32_t jobs = 0;
        for (uint32_t i = 0; i < batch.GetListCount(); ++i)
            jobs += batch.GetList(i)->GetCount();
        return jobs;
    };

    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::CreateInstance();
    environment->CreateCityScape("demo", 0);
    ASSERT_EQ(environment->GetCityScape(), m_gameCity);
    const auto environmentFrame = [&] {
        JobBatch batch("frame", 400, 0, 16, 0);
        environment->StartCityScapePrecull(m_viewport);
        environment->QueueCityScapeCull(&batch);
        const uint32_t jobs = jobsIn(batch);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        m_city->GetCulled(1, 0, 0);
        return jobs;
    };
    // No split set: the view's jobs only.
    uint32_t jobs = environmentFrame();
    EXPECT_EQ(jobs, m_city->GetCullJobCount(0));
    EXPECT_EQ(m_city->GetCullJobCount(1), 0u);
    slCityScapeRenderBins_FrameReset();

    // The city's own view and shadow requests.
    std::vector<uint32_t> own;
    {
        JobBatch batch("frame", 400, 0, 16, 0);
        m_gameCity->StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = &batch;
        view.frustumData = &frustum;
        m_gameCity->QueueCull(view);
        slCityScapeCullRequest shadow = view;
        shadow.batch = 1;
        shadow.flags = 2;
        shadow.frustumMask = 30;
        m_gameCity->QueueCull(shadow);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        m_city->GetCulled(1, 0, 0);
        own = casters();
    }
    ASSERT_GT(own[3], 0u);

    environment->SetCityScapeShadowSplits(splits);
    jobs = environmentFrame();
    EXPECT_GT(m_city->GetCullJobCount(1), 0u);
    EXPECT_EQ(jobs, m_city->GetCullJobCount(0) + m_city->GetCullJobCount(1));
    for (uint32_t c = 1; c <= 4; ++c)
        EXPECT_EQ(std::memcmp(&environment->GetCityScapeCullView().records[c], &frustum.records[c],
                              sizeof(slCityScapeCullViewRecord)),
                  0)
            << c;
    EXPECT_EQ(casters(), own);

    // The third split alone.
    pmViewport* third[4] = {nullptr, nullptr, splits[2], nullptr};
    environment->SetCityScapeShadowSplits(third);
    EXPECT_EQ(environment->GetCityScapeShadowSplit(0), nullptr);
    EXPECT_EQ(environment->GetCityScapeShadowSplit(2), splits[2]);
    environmentFrame();
    {
        twReportEveryRepeat every;
        twLogCapture log;
        const std::vector<uint32_t> alone = casters();
        EXPECT_EQ(alone, (std::vector<uint32_t>{0, 0, own[2], 0}));
        EXPECT_NE(log.Text().find("?? not enabled cull frustum .. aborting func"), std::string::npos);
    }

    // Cleared: the view's jobs only again.
    environment->SetCityScapeShadowSplits(nullptr);
    jobs = environmentFrame();
    EXPECT_EQ(jobs, m_city->GetCullJobCount(0));
    slCityScapeRenderBins_FrameReset();
    gfxPlanetEnvironment::DestroyInstance();
    for (pmViewport* split : splits)
        pmViewport_Destroy(split);
}

// The in-game frame's shadow steps, opened to the test.
class GcfInGameShadows : public meInGameCommon
{
public:
    using meInGameCommon::GenerateShadows;
    using meInGameCommon::ProcessShadowJobResults;
};

void GcfShadowMapPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{2048, 2048, 1, 18, 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

// The in-game frame with a scene shadow under the sun straight overhead: the shadow jobs' step
// fits the four splits around the city's blocks in view, the city culls its casters into them
// with the view, and the shadow step draws each split's blocks into its quadrant of the shadow
// map: a block standing in a split reads back a light depth at or above its foot, the ground
// between them the clear depth. Without a scene shadow no split is set and nothing is drawn.
TEST_F(GfxCityScapeFrameGL, TheFramesShadowStepDrawsTheCityBlocksIntoEachSplit)
{
    // The device's pool made again with room for the shadow map.
    pmRenderTargetPool_SetCreationCallback(GcfShadowMapPool);
    pmRenderTargetPool_Destroy();
    pmRenderTargetPool_Create();
    Look(200.0f, 60.0f, -400.0f, 1.2f);
    gfxEnvironment::CreateInstance();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::CreateInstance();
    environment->CreateCityScape("demo", 0);
    ASSERT_TRUE(gfxRender_HasCityScape());
    {
        GcfInGameShadows common;
        // No scene shadow: no split for the city, no shadow drawn.
        environment->StartCityScapePrecull(m_viewport);
        common.PrepareShadowJobs(m_viewport);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(environment->GetCityScapeShadowSplit(c), nullptr);
        common.ProcessShadowJobResults();
        common.GenerateShadows();

        slSceneShadow* shadow = slSceneShadow::CreateInstance(slSceneShadowSettings());
        shadow->SetDisabled(false);
        ASSERT_NE(shadow->GetShadowMap(), nullptr);
        environment->StartCityScapePrecull(m_viewport);
        common.PrepareShadowJobs(m_viewport);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(environment->GetCityScapeShadowSplit(c), shadow->GetSplitViewport(int32_t(c))) << c;
        // The fit job beside the view's cull, the fit's signal, then the splits' caster culls.
        ASSERT_TRUE(common.IsShadowBatchKicked());
        ASSERT_EQ(common.GetShadowBatch()->GetListCount(), 3u);
        EXPECT_STREQ(common.GetShadowBatch()->GetList(0)->GetJob(0)->GetName(), "GFX_ShadowFrustumJob");
        EXPECT_GT(common.GetShadowBatch()->GetList(2)->GetCount(), 0u);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        common.ProcessShadowJobResults();
        // The casters were culled with the records the fit wrote: the splits' own views.
        for (uint32_t c = 0; c < 4; ++c)
        {
            slCityScapeCullViewRecord fromSplit;
            slCityScape_MakeCullViewRecord(shadow->GetSplitViewport(int32_t(c)), &fromSplit);
            const slCityScapeCullViewRecord& used = environment->GetCityScapeCullView().records[c + 1];
            for (int k = 0; k < 6; ++k)
            {
                EXPECT_NEAR(used.planes[k].normal.x, fromSplit.planes[k].normal.x, 1e-4f) << c << " " << k;
                EXPECT_NEAR(used.planes[k].normal.y, fromSplit.planes[k].normal.y, 1e-4f) << c << " " << k;
                EXPECT_NEAR(used.planes[k].normal.z, fromSplit.planes[k].normal.z, 1e-4f) << c << " " << k;
                EXPECT_NEAR(used.planes[k].d, fromSplit.planes[k].d, 1e-2f + 1e-5f * std::abs(fromSplit.planes[k].d))
                    << c << " " << k;
            }
        }
        common.GenerateShadows();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        uint32_t casters[4] = {};
        for (uint32_t c = 0; c < 4; ++c)
            casters[c] = slCityScape_GetCullStats().casters[c + 1];

        std::vector<float> map(size_t(2048) * 2048, -1.0f);
        ASSERT_EQ(pmTarget_GetPixels(shadow->GetShadowTarget(), map.data(), map.size() * sizeof(float)), 1);
        const pmVisibilityVolume* view = pmViewport_GetVisibilityVolume(m_viewport);
        for (int32_t c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(c);
            // The city casts within its shadow distance: the farthest split lies beyond it.
            const float reach = slCityScape_GetCullSettings().shadowDistance;
            const bool casting = shadow->Frustum().splits[c].nearDepth < reach - 100.0f;
            EXPECT_EQ(casters[c] > 0, casting) << casters[c];
            const maMatrix4x4& toClip = shadow->Frustum().splits[c].m_WtoVP;
            maMatrix4x4 atlas;
            slShadow_AtlasMatrix(&atlas, c);
            const auto texel = [&](const maVector3D& point, float* depth, float* value) {
                maVector4D clip;
                maMatrix4x4_TransformVector4(&clip, toClip, maVector4D(point.x, point.y, point.z, 1.0f));
                if (std::abs(clip.x) > 0.99f || std::abs(clip.y) > 0.99f)
                    return false;
                maVector4D uv;
                maMatrix4x4_TransformVector4(&uv, atlas, clip);
                const uint32_t column = uint32_t(uv.x * 2048.0f), row = uint32_t(uv.y * 2048.0f);
                EXPECT_EQ(column / 1024, uint32_t(c & 1));
                EXPECT_EQ(row / 1024, uint32_t(c >= 2 ? 1 : 0));
                *depth = clip.z;
                *value = map[size_t(row) * 2048 + column];
                return true;
            };
            int blocks = 0, ground = 0;
            for (const slCityScapeCell& cell : m_city->GetGrid().cells)
                for (const slCityScapePlacement& p : cell.placements)
                {
                    // Blocks wholly in view and within the casting distance of the camera.
                    if (!maFrustum_IntersectsSphere(view->frustum, maBoundingSphere{p.position, -8.0f}) ||
                        maVector3D::Distance(p.position, maVector3D(200.0f, 60.0f, -400.0f)) > reach - 60.0f)
                        continue;
                    float depth = 0.0f, value = 0.0f;
                    if (!texel(p.position, &depth, &value))
                        continue;
                    EXPECT_LE(value, depth + 1e-3f) << p.position.x << "," << p.position.z;
                    ++blocks;
                }
            // The ground between the rows of blocks is not a caster.
            for (float z = 112.5f; z < 1600.0f; z += 105.0f)
                for (float x = 55.0f; x < 1500.0f; x += 30.0f)
                {
                    float depth = 0.0f, value = 0.0f;
                    if (texel(maVector3D(x, 0.0f, z), &depth, &value))
                    {
                        EXPECT_EQ(value, 1.0f) << x << "," << z;
                        ++ground;
                    }
                }
            EXPECT_EQ(blocks > 0, casting) << blocks;
            EXPECT_GT(ground, 0);
        }
        slSceneShadow::DestroyInstance();
    }
    gfxPlanetEnvironment::DestroyInstance();
    gfxEnvironment::DestroyInstance();
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

// The damage GL check's frames: 320 x 180 on the game's render device.
class GfxCityScapeDamageGL : public GfxCityScapeFrameGL
{
protected:
    GfxCityScapeDamageGL()
    {
        m_width = 320;
        m_height = 180;
        m_gameDevice = true;
    }
    // Every placement of the city in turn: intact, damaged, heavily damaged, dead.
    void DamageEveryOther()
    {
        uint32_t i = 0;
        for (slCityScapeCell& cell : m_city->GetGrid().cells)
            for (slCityScapePlacement& p : cell.placements)
                p.SetDamageState(int32_t(i++ % 4));
    }
    // Each placement alone, drawn and flushed before the next: a plain loop of single draws.
    template <class Placements>
    std::vector<uint8_t> PlainFrame(const char* stem, const Placements& placements)
    {
        return Frame(stem, [&] {
            for (const auto& [placement, level] : placements)
            {
                placement->AddRenderEntry(level);
                slCityScapeRenderBins_DrawModelPass();
                slCityScapeRenderBins_PrepareImpostors();
                slCityScapeRenderBins_DrawImpostorPass();
                slCityScapeRenderBins_FrameReset();
            }
        });
    }
    // Pixels of which some channel differs by more than 16.
    static size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        {
            bool off = false;
            for (size_t k = 0; k < 3; ++k)
                off = off || std::abs(int(a[i + k]) - int(b[i + k])) > 16;
            count += off ? 1 : 0;
        }
        return count;
    }
    size_t Pixels() const { return size_t(m_width) * m_height; }
};

// Intact, damaged and dead blocks of the demo city, near (detailed models) and far (impostors,
// darkened by damage): the culled frame of instanced bins matches a plain loop that draws every
// placement alone at the level the cull gave it (the sorted cache's detailed levels, level 3 for
// the rest) and its damage state: at most 1 % of the pixels off by more than 16. Far away the
// damage shows; near, the demo's dead houses keep the detailed geometry (its ruin entries are the
// same models), drawn in the unlit shader's black.
TEST_F(GfxCityScapeDamageGL, DamagedAndDeadBlocksDrawAsAPlainLoopOfThemAtTheirLevels)
{
    struct Camera
    {
        const char* stem;
        float x, y, z, fov;
        bool impostors;
    };
    const Camera cameras[] = {
        {"demo_city_damage_near", 200.0f, 30.0f, 1100.0f, 1.0f, false},
        {"demo_city_damage_far", 300.0f, 120.0f, -2600.0f, 0.25f, true},
    };
    for (const Camera& c : cameras)
    {
        SCOPED_TRACE(c.stem);
        for (slCityScapeCell& cell : m_city->GetGrid().cells)
            for (slCityScapePlacement& p : cell.placements)
                p.ResetDamage();
        Look(c.x, c.y, c.z, c.fov);
        const std::vector<uint8_t> intact = CulledFrame((std::string(c.stem) + "_intact").c_str());
        DamageEveryOther();
        const std::vector<uint8_t> culled = CulledFrame((std::string(c.stem) + "_culled").c_str());
        const slCityScapeCullStats stats = slCityScape_GetCullStats();
        if (c.impostors)
        {
            EXPECT_GT(stats.highLodImp, 20u);
        }
        else
        {
            EXPECT_GT(stats.highLod, 20u);
        }
        std::vector<std::pair<slCityScapePlacement*, int32_t>> drawn;
        std::vector<const slCityScapePlacement*> detailed;
        uint32_t count = 0;
        const slCityScapePlacementCacheEntry* sorted = m_city->GetSortedCache(&count);
        for (uint32_t i = 0; i < count; ++i)
        {
            drawn.emplace_back(sorted[i].placement, int32_t(sorted[i].level));
            detailed.push_back(sorted[i].placement);
        }
        std::sort(detailed.begin(), detailed.end());
        for (slCityScapeCell& cell : m_city->GetGrid().cells)
            for (slCityScapePlacement& p : cell.placements)
                if (!std::binary_search(detailed.begin(), detailed.end(), &p))
                    drawn.emplace_back(&p, 3);
        const std::vector<uint8_t> plain = PlainFrame((std::string(c.stem) + "_plain").c_str(), drawn);
        const size_t off = Differing(culled, plain);
        EXPECT_LE(double(off), 0.01 * double(Pixels())) << off << " pixels off";
        const size_t damaged = Differing(culled, intact);
        if (c.impostors)
        {
            EXPECT_GT(double(damaged), 0.002 * double(Pixels())) << damaged << " pixels show the damage";
        }
    }
}
}  // namespace

