// Clouds on llvmpipe with the data's cloud shaders: a cloud drawn in full and as its impostor,
// two overlapping clouds, and the developer sheet view. Frames are kept as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Cloud.h"
#include "SL_CloudDensityMapTestSupport.h"
#include "SL_CloudImpostors.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudTestSupport.h"
#include "SL_Clouds.h"
#include "SL_CloudsBuild.h"
#include "SL_CloudsPopulation.h"
#include "Maths/MA_VectorValue.h"
#include "Memory/MEM_PoolTable.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t k_cgSize = 128;

char* CloudGLShaderHook(const char* name, const char* extension, size_t* size)
{
    // The cloud shaders are global ones; the sheet view draws with a start-up shader.
    if (char* data = pmTestDataShaderFile("wads/startup/gdata/shaders/", name, extension, size))
        return data;
    return pmTestDataShaderFile("wads/startup/startup/shaders/", name, extension, size);
}

class SlCloudFrameGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, k_cgSize, k_cgSize);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmDrawImmediateVertices_Startup(64 * 1024);
        pmShader_SetLoadHook(CloudGLShaderHook);
        pmImmediate2D_Startup();
        slClouds_ControlFlags = 7;
        slClouds_ForceRegeneration = false;
        slClouds_ResetModuleState();
        slCloudImpostors_GetSettings() = slCloudImpostorSettings();
        m_manager = std::make_unique<slCloudManager>(slCloudManagerSettings::MakeDefault());
        ASSERT_TRUE(m_manager->IsStarted());
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.25f, 0.5f, 1.0f);
        m_camera = CloudCameraAt(maVector3D(0, 0, -300), 0, 1, false);
        m_camera.projection = {0, -0.08f, 0.08f, -0.08f, 0.08f, 1.0f, 5000.0f};
        pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
        pmViewport_SetProjection(m_viewport, m_camera.projection);
    }
    void TearDown() override
    {
        slClouds_DeactivatePopulation();
        if (m_population != nullptr)
            slCloudsPopulation::Destroy(m_population);
        slCloudImpostors::DestroyInstance();
        m_manager.reset();
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmImmediate2D_Shutdown();
            pmDrawImmediateVertices_Shutdown();
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        slClouds_ControlFlags = 7;
        m_control.reset();
    }

    void MakePopulation(std::vector<slCloud*> clouds)
    {
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = uint32_t(clouds.size());
        m_population = slCloudsPopulation::Create(parameters);
        m_population->Initialise();
        for (slCloud* cloud : clouds)
            ASSERT_TRUE(m_population->AddCloud(cloud));
        slClouds_ActivatePopulation(m_population);
        slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
        slClouds_Update();
    }

    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        std::vector<uint8_t> rgba(k_cgSize * k_cgSize * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        slClouds_UpdateImpostors();
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        draw();
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, k_cgSize, k_cgSize, rgba.data()));
        pmScreenshot_WriteFiles(stem, rgba.data(), k_cgSize, k_cgSize);
        return rgba;
    }

    // One cloud 300 units ahead drawn in full, then, its impostor made, drawn again as queued.
    void FramesInFullAndAsImpostor(const char* fullStem, const char* impostorStem, std::vector<uint8_t>* full,
                                   std::vector<uint8_t>* impostor)
    {
        const float white[3] = {0.95f, 0.9f, 0.85f};
        MakePopulation({CloudGLMake(maVector3D(0, 0, 0), white, 0.35f)});
        slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
        *full = Frame(fullStem, [&] { DrawQueued(); });
        slClouds_ControlFlags = 7;
        // Texels to match this small, narrow frame's pixels (the game's 0.3 suits its own screens).
        slCloudImpostors_GetSettings().scale = 1.0f;
        slCloudImpostors::CreateInstance(nullptr, 0);
        slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
        slClouds_Update();
        *impostor = Frame(impostorStem, [&] { DrawQueued(); });
    }

    void DrawQueued()
    {
        std::vector<int32_t> keys;
        m_population->GetQueueKeys(&keys);
        for (int32_t key : keys)
            slCloudsPopulation::DrawCallback(m_population, key);
    }

    bool IsBackground(const uint8_t* p) const { return p[0] < 3 && std::abs(int(p[1]) - 64) < 3 && std::abs(int(p[2]) - 128) < 3; }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<slCloudManager> m_manager;
    pmViewport* m_viewport = nullptr;
    CloudCamera m_camera{};
    slCloudsPopulation* m_population = nullptr;
};
}  // namespace

TEST_F(SlCloudFrameGL, ImpostorMatchesTheCloudDrawnInFull)
{
    std::vector<uint8_t> full, impostor;
    FramesInFullAndAsImpostor("clouds_full", "clouds_impostor", &full, &impostor);
    ASSERT_TRUE(m_population->GetSlot(0).tiles[0].hasImpostor);
    ASSERT_TRUE(m_population->GetSlot(0).tiles[0].rendered);
    double sum = 0.0;
    int pixels = 0;
    for (size_t i = 0; i < full.size(); i += 4)
    {
        if (IsBackground(&full[i]) && IsBackground(&impostor[i]))
            continue;
        ++pixels;
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(full[i + size_t(c)]) - int(impostor[i + size_t(c)]));
    }
    ASSERT_GT(pixels, 200) << "the cloud covers part of the frame";
    EXPECT_LT(sum / (pixels * 3.0), 4.0) << "mean difference over " << pixels << " pixels";
}

// With the impostors' settings on particles only, a cloud whose impostor is rendered is queued and
// drawn as its particles: the frame is the one drawn in full, not the impostor's.
TEST_F(SlCloudFrameGL, ParticlesOnlyDrawsTheCloudsInFull)
{
    std::vector<uint8_t> full, impostor;
    FramesInFullAndAsImpostor("clouds_particles_full", "clouds_particles_impostor", &full, &impostor);
    ASSERT_TRUE(m_population->GetSlot(0).tiles[0].rendered);
    ASSERT_NE(full, impostor) << "the impostor's frame differs from the particles'";
    slCloudImpostors_GetSettings().imposteringOnly = false;
    std::vector<int32_t> keys;
    m_population->GetQueueKeys(&keys);
    EXPECT_EQ(keys.size(), 1u);
    const uint32_t before = slClouds_FrameStats.cloudsQueued[slClouds_FrameStats.ring % 5];
    m_population->QueueVisibleClouds(nullptr);
    EXPECT_EQ(slClouds_FrameStats.cloudsQueued[slClouds_FrameStats.ring % 5], before + 1) << "queued as a full cloud";
    const std::vector<uint8_t> particles = Frame("clouds_particles_only", [&] { DrawQueued(); });
    EXPECT_TRUE(particles == full) << "particles only draws the cloud as the full frame does";
}

// Seen whole from 700 units, the impostor of a cloud of large puffs covers what its full drawing
// covers: the outer puffs (drawn 28.8 units a side from centres 12.5 units out) reach past 1.15
// times the box's half diagonal, and their fringes are not cut at the impostor's edge.
TEST_F(SlCloudFrameGL, TheImpostorHoldsTheOuterPuffsWhole)
{
    const float white[3] = {0.95f, 0.9f, 0.85f};
    m_camera = CloudCameraAt(maVector3D(0, 0, -700), 0, 1, false);
    m_camera.projection = {0, -0.08f, 0.08f, -0.08f, 0.08f, 1.0f, 5000.0f};
    pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
    MakePopulation({CloudGLMake(maVector3D(0, 0, 0), white, 0.35f, 12.0f)});
    auto covered = [&](const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += IsBackground(&rgba[i]) ? 0 : 1;
        return n;
    };
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    const int full = covered(Frame("clouds_whole_full", [&] { DrawQueued(); }));
    slClouds_ControlFlags = 7;
    slCloudImpostors_GetSettings().scale = 1.0f;
    slCloudImpostors::CreateInstance(nullptr, 0);
    slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    const int impostor = covered(Frame("clouds_whole_impostor", [&] { DrawQueued(); }));
    ASSERT_TRUE(m_population->GetSlot(0).tiles[0].rendered);
    ASSERT_GT(full, 1000) << "the cloud covers part of the frame";
    ASSERT_LT(full, int(k_cgSize * k_cgSize) * 9 / 10) << "the frame holds the whole cloud";
    EXPECT_GE(impostor, full * 97 / 100) << impostor << " against " << full << " pixels drawn in full";
}

// A cloudscape rebuilt on the device from a changed generation record (vertex buffers, no shadow
// copy to read back) keeps the puff reach its builder measured as it wrote the vertex data, and
// its impostors, seen whole, cover what its clouds drawn in full cover. Without the reach the
// spheres are 1.15 times the boxes' half diagonals and the large outer puffs are cut.
TEST_F(SlCloudFrameGL, ARebuiltCloudscapesImpostorsHoldTheirPuffsWhole)
{
    // The frames go where the other tests' go, not into the files' folder.
    const std::string frames = std::filesystem::current_path().string() + "/clouds_rebuilt_";
    twCloudFiles files;
    // The rebuild's gradient texture is not in the test's files; its complaint is not the test's.
    twLogCapture quiet;
    ASSERT_TRUE(twSaveBlobSky(files, "puffsky"));

    // The rebuild makes vertex buffers when the clouds' manager (the instance) has its particle
    // declaration.
    m_manager.reset();
    ASSERT_NE(slCloudManager::CreateInstance(slCloudManagerSettings::MakeDefault()), nullptr);
    // The rebuilt population and the manager go before the files, whatever the test's end.
    struct Release
    {
        slCloudsPopulation*& drawn;
        ~Release()
        {
            drawn = nullptr;
            slClouds_Teardown();
            slCloudManager::DestroyInstance();
        }
    } release{m_population};
    ASSERT_NE(slCloudManager::GetInstance()->GetParticleVertexDecl(), nullptr);
    twCloudProperties p;
    dbTypeManager* types = dbTypeManager::Instance();
    const bool notifying = types->GetChangeNotification();
    // Few particles a cloud, so that the build stays quick.
    p->ParticleSpacingModifier = 3.0f;
    // Puffs of 0.8 to 1 times the box's smallest side.
    p->ParticleBaseSize = 120.0f;
    types->SetChangeNotification(true);
    const slCloudsRebuildHook previous = slClouds_GetRebuildHook();
    slClouds_SetRebuildHook(&slClouds_RebuildFromProperties);
    ASSERT_TRUE(p->SetAttributeText("CloudDensityMapName", "puffsky"));
    types->SetChangeNotification(notifying);
    slClouds_SetRebuildHook(previous);

    slCloudsPopulation* sky = slClouds_GetRebuiltPopulation();
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(slClouds_GetPopulation(), sky);
    ASSERT_GT(sky->GetCount(), 0u) << quiet.Text();
    maAlignedBox all = sky->GetSlot(0).cloud.Get()->GetWorldBounds();
    float widest = 0.0f;
    for (uint32_t i = 0; i < sky->GetCount(); ++i)
    {
        const slCloud* cloud = sky->GetSlot(i).cloud.Get();
        ASSERT_GE(cloud->GetGroupCount(), 1u);
        const slCloudParticleGroup* group = cloud->GetGroup(0);
        EXPECT_NE(group->GetVertexBuffer(), nullptr) << "cloud " << i;
        EXPECT_EQ(group->GetLocalVertexData(), nullptr) << "cloud " << i;
        EXPECT_FALSE(group->GetKeepShadowCopy()) << "cloud " << i;
        const maAlignedBox& box = cloud->GetWorldBounds();
        const maVector3D half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                              (box.max.z - box.min.z) * 0.5f);
        const float halfDiagonal = maVector3D::Length(half);
        widest = std::fmax(widest, cloud->GetPuffReach() * slClouds_SpriteCornerScale / halfDiagonal);
        maBoundingBox_AddPoint(&all, box.min);
        maBoundingBox_AddPoint(&all, box.max);
    }
    std::printf("clouds %u, widest puff reach %.3f of a half diagonal, box %.0f x %.0f x %.0f\n", sky->GetCount(),
                widest, all.max.x - all.min.x, all.max.y - all.min.y, all.max.z - all.min.z);
    EXPECT_GT(widest, 0.15f) << "some cloud's puffs reach past 1.15 times its box's half diagonal";

    // The camera looks north at the clouds' mean position from where the frame is eight times
    // their boxes wide (and high), room for puffs that reach past the boxes.
    maVector3D centre(0, 0, 0);
    for (uint32_t i = 0; i < sky->GetCount(); ++i)
        centre = maVector3D_Add(centre, maVector3D_Scaled(sky->GetSlot(i).cloud.Get()->GetPosition(),
                                                          1.0f / float(sky->GetCount())));
    const float across = std::fmax(all.max.x - all.min.x, all.max.y - all.min.y);
    const float distance = 4.0f * across / 0.08f;
    m_camera = CloudCameraAt(maVector3D(centre.x, centre.y, all.min.z - distance), 0, 1, false);
    m_camera.projection = {0, -0.08f, 0.08f, -0.08f, 0.08f, 1.0f, distance * 4.0f};
    pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
    pmViewport_SetProjection(m_viewport, m_camera.projection);
    m_population = sky;
    auto covered = [&](const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += IsBackground(&rgba[i]) ? 0 : 1;
        return n;
    };
    slClouds_UpdateView(m_camera.matrix, distance * 4.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    const int full = covered(Frame((frames + "full").c_str(), [&] { DrawQueued(); }));
    slClouds_ControlFlags = 7;
    slCloudImpostors_GetSettings().scale = 1.0f;
    slCloudImpostors::CreateInstance(nullptr, 0);
    slClouds_UpdateView(m_camera.matrix, distance * 4.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    const int impostor = covered(Frame((frames + "impostor").c_str(), [&] { DrawQueued(); }));
    std::printf("the impostors cover %d pixels, the clouds drawn in full %d\n", impostor, full);
    ASSERT_TRUE(sky->GetSlot(0).tiles[0].rendered);
    EXPECT_EQ(quiet.Text().find("already exists"), std::string::npos) << quiet.Text();
    ASSERT_GT(full, 1000) << "the clouds cover part of the frame";
    ASSERT_LT(full, int(k_cgSize * k_cgSize) * 9 / 10) << "the frame holds the whole clouds";
    EXPECT_GE(impostor, full * 97 / 100) << impostor << " against " << full << " pixels drawn in full";
}

// Sprites face the camera along its own right and up axes (the camera matrix's rows): looking
// down at 45 degrees the cloud covers about as much of the frame as from level (more: it is wider
// than tall), where edge-on quads would cover a sixth.
TEST_F(SlCloudFrameGL, PitchedCameraSeesTheSpritesFaceOn)
{
    const float white[3] = {0.95f, 0.9f, 0.85f};
    MakePopulation({CloudGLMake(maVector3D(0, 0, 0), white, 0.35f)});
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    auto covered = [&](const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += IsBackground(&rgba[i]) ? 0 : 1;
        return n;
    };
    const int level = covered(Frame("clouds_level", [&] { DrawQueued(); }));
    const float h = std::sqrt(0.5f);
    m_camera.matrix = {{{1, 0, 0, 0}, {0, h, h, 0}, {0, -h, h, 0}, {0, 300.0f * h, -300.0f * h, 1}}};
    pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
    slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    const int pitched = covered(Frame("clouds_pitched", [&] { DrawQueued(); }));
    ASSERT_GT(level, 200);
    EXPECT_GT(pitched, level * 3 / 4) << pitched << " against " << level << " pixels from level";
    EXPECT_LT(pitched, level * 2) << pitched << " against " << level << " pixels from level";
}

TEST_F(SlCloudFrameGL, NearerCloudShowsInFront)
{
    const float red[3] = {1.0f, 0.1f, 0.1f};
    const float blue[3] = {0.1f, 0.1f, 1.0f};
    MakePopulation({CloudGLMake(maVector3D(12, 0, 120), blue, 0.6f), CloudGLMake(maVector3D(0, 0, 0), red, 0.6f)});
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    const std::vector<uint8_t> frame = Frame("clouds_overlap", [&] { DrawQueued(); });
    // The middle of the frame shows the near (red) cloud over the far (blue) one.
    const uint8_t* centre = &frame[(size_t(k_cgSize / 2) * k_cgSize + k_cgSize / 2) * 4];
    EXPECT_GT(int(centre[0]), int(centre[2]) + 40) << int(centre[0]) << " " << int(centre[2]);
    // Beside the near cloud, where only the far one lies, blue wins.
    int blueOnly = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        blueOnly += frame[i + 2] > frame[i] + 60 && frame[i + 2] > 160 ? 1 : 0;
    EXPECT_GT(blueOnly, 0);
}

// A cloud is drawn where its world matrix stands, not at the origin of its particles: a tiled
// population moves a cloud beyond the window to the window's other side, and the frame shows it
// there (in the middle, ahead of the camera), drawn in full and as its impostor.
TEST_F(SlCloudFrameGL, ATiledCloudIsDrawnWhereTheWindowPutsIt)
{
    const float white[3] = {0.95f, 0.9f, 0.85f};
    // Two clouds far to the camera's left: the population's box runs from the second cloud's
    // position to the first cloud's box edge, 515 in x (-1500 to -985) and 1015 in z (-15 to 1000).
    slCloud* far = CloudGLMake(maVector3D(-1000, 0, 0), white, 0.35f);
    slCloud* near = CloudGLMake(maVector3D(-1500, 0, 1000), white, 0.35f);
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    parameters.capacity = 2;
    m_population = slCloudsPopulation::Create(parameters);
    m_population->Initialise();
    ASSERT_TRUE(m_population->AddCloud(far));
    ASSERT_TRUE(m_population->AddCloud(near));
    m_population->SetTileIndefinitely(true);
    slClouds_ActivatePopulation(m_population);
    // The camera at x = 30 looking along z: the window is 30 +- 257.5 in x and -300 +- 507.5 in
    // z, so the first cloud moves by two extents to (30, 0, 0), straight ahead, and the second to
    // (45, 0, -15) just beside it.
    m_camera = CloudCameraAt(maVector3D(30, 0, -300), 0, 1, false);
    m_camera.projection = {0, -0.08f, 0.08f, -0.08f, 0.08f, 1.0f, 5000.0f};
    pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
    pmViewport_SetProjection(m_viewport, m_camera.projection);
    slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    ASSERT_NEAR(far->GetPosition().x, 30.0f, 0.01f);
    ASSERT_NEAR(near->GetPosition().x, 45.0f, 0.01f);
    ASSERT_NEAR(near->GetPosition().z, -15.0f, 0.01f);
    for (const bool full : {true, false})
    {
        slClouds_ControlFlags = full ? (7 | slCloudsControl_DrawAllInFull) : 7;
        if (!full)
        {
            slCloudImpostors_GetSettings().scale = 1.0f;
            slCloudImpostors::CreateInstance(nullptr, 0);
            slClouds_UpdateView(m_camera.matrix, 5000.0f, m_camera.planes, m_camera.projection);
            slClouds_Update();
        }
        const std::vector<uint8_t> frame = Frame(full ? "clouds_wrapped_full" : "clouds_wrapped_impostor",
                                                 [&] { DrawQueued(); });
        const uint8_t* centre = &frame[(size_t(k_cgSize / 2) * k_cgSize + k_cgSize / 2) * 4];
        EXPECT_FALSE(IsBackground(centre)) << (full ? "full" : "impostor") << ": " << int(centre[0]) << " "
                                           << int(centre[1]) << " " << int(centre[2]);
    }
}

TEST_F(SlCloudFrameGL, SheetViewShowsSheetTexelsTopLeft)
{
    const float white[3] = {0.95f, 0.9f, 0.85f};
    slCloudImpostors* impostors = slCloudImpostors::CreateInstance(nullptr, 0);
    MakePopulation({CloudGLMake(maVector3D(0, 0, 0), white, 0.35f)});
    const std::vector<uint8_t> frame = Frame("clouds_sheet", [&] { impostors->DrawSheet(0); });
    ASSERT_TRUE(m_population->GetSlot(0).tiles[0].rendered);
    EXPECT_FALSE(IsBackground(&frame[0]));
    EXPECT_FALSE(IsBackground(&frame[(size_t(k_cgSize - 1)) * 4]));
    // The cloud's cell sits at the sheet's first cell: some texel there is lit.
    int lit = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            lit += frame[(size_t(y) * k_cgSize + x) * 4] > 20 ? 1 : 0;
    EXPECT_GT(lit, 0);
}

// A draw into the view leaves out the particles outside its planes or wholly beyond the fade
// range, and the frame is the one of the cloud drawn whole, to the byte: a quad left out would
// have covered no pixel. Each row moves the camera or the cloud or shortens the range.
TEST_F(SlCloudFrameGL, ParticlesLeftOutOfTheViewChangeNoPixel)
{
    // Puffs of corner 6 reach 20.4 units from their centres (the shader draws them 2.4 times
    // over), of corner 2 6.8 units, of corner 0.5 1.7; the cloud's centres are 5 units apart in x
    // and z, 4 in y, drawn at 0.85 times that.
    struct Row
    {
        const char* name;
        maVector3D cloud;
        maVector3D eye;
        float corner;
        float range;
        bool leavesSomeOut;
        // Drawn pixels to see: the range's rows fade the cloud, and the soft-particle shader
        // thins out the particles near the eye.
        bool shows;
    };
    const Row rows[] = {
        {"wholly in view", maVector3D(0, 0, 0), maVector3D(0, 0, -300), 6.0f, 5000.0f, false, true},
        {"half off the frame's side", maVector3D(44, 0, 0), maVector3D(0, 0, -300), 6.0f, 5000.0f, true, true},
        {"the eye inside the cloud", maVector3D(0, 0, 0), maVector3D(0, 0, -6), 0.5f, 5000.0f, true, false},
        {"the far side beyond the range", maVector3D(0, 0, 0), maVector3D(0, 0, -300), 2.0f, 300.0f, true, false},
        {"wholly beyond the range", maVector3D(0, 0, 0), maVector3D(0, 0, -300), 2.0f, 200.0f, true, false},
    };
    const float white[3] = {0.95f, 0.9f, 0.85f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (m_population != nullptr)
        {
            slClouds_DeactivatePopulation();
            slCloudsPopulation::Destroy(m_population);
        }
        m_camera = CloudCameraAt(row.eye, 0, 1, false);
        m_camera.projection = {0, -0.08f, 0.08f, -0.08f, 0.08f, 1.0f, 5000.0f};
        pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
        pmViewport_SetProjection(m_viewport, m_camera.projection);
        // The view's own planes, as the game gives them.
        std::memcpy(m_camera.planes, pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(m_viewport)),
                    sizeof(m_camera.planes));
        MakePopulation({CloudGLMake(row.cloud, white, 0.6f, row.corner)});
        slClouds_UpdateView(m_camera.matrix, row.range, m_camera.planes, m_camera.projection);
        slClouds_Update();
        slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
        const slCloudsSlot& slot = m_population->GetSlot(0);
        const uint32_t particles = slot.cloud.Get()->GetGroup(0)->GetParticleCount();
        const std::vector<uint8_t> whole = Frame("clouds_cull_whole", [&] {
            slClouds_SetSpriteGroup(slot);
            slClouds_DrawCloud(slot.cloud.Get(), 1);
        });
        const slCloudsCullCounts before = slClouds_GetCullCounts();
        const std::vector<uint8_t> culled = Frame("clouds_cull_view", [&] { DrawQueued(); });
        const slCloudsCullCounts after = slClouds_GetCullCounts();
        const uint64_t sent = after.sent - before.sent, left = after.left - before.left;
        EXPECT_EQ(sent + left, particles) << "the cloud was queued once";
        EXPECT_EQ(left > 0, row.leavesSomeOut) << sent << " sent, " << left << " left out";
        EXPECT_TRUE(culled == whole) << sent << " sent, " << left << " left out";
        if (row.shows)
        {
            int drawn = 0;
            for (size_t i = 0; i < whole.size(); i += 4)
                drawn += IsBackground(&whole[i]) ? 0 : 1;
            const uint8_t* centre = &whole[(size_t(k_cgSize / 2) * k_cgSize + k_cgSize / 2) * 4];
            EXPECT_GT(drawn, 100) << "the cloud shows in the frame; its middle " << int(centre[0]) << " "
                                  << int(centre[1]) << " " << int(centre[2]);
        }
    }
}

// The demo sky as twclouds wrote it into the data (its population chunk, used in place), seen
// from above the cloud layer.
TEST_F(SlCloudFrameGL, TheDemoSkyDraws)
{
    const std::string path = twBinaryDir() + "/data/stage/cloudscape/demo_dogfight.cloudpop.w32.chunk";
    const std::string bytes = twReadFile(path);
    ASSERT_FALSE(bytes.empty()) << "the data build writes " << path;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(bytes.size(), 16));
    std::memcpy(block, bytes.data(), bytes.size());
    slCloudsPopulation* sky = slClouds_ResolvePopulationImage(block, bytes.size());
    ASSERT_NE(sky, nullptr);
    EXPECT_GT(sky->GetCount(), 20u);
    EXPECT_TRUE(sky->GetTileIndefinitely());
    slClouds_ActivatePopulation(sky);
    // Activating the image measures each cloud's puff reach again from its vertex data.
    for (uint32_t i = 0; i < sky->GetCount(); ++i)
    {
        const slCloud* cloud = sky->GetSlot(i).cloud.Get();
        ASSERT_NE(cloud, nullptr);
        EXPECT_GT(cloud->GetPuffReach(), 1.0f) << "cloud " << i;
    }
    // Looking north and down at 45 degrees from 2.5 km above the layer.
    const float h = std::sqrt(0.5f);
    m_camera = CloudCameraAt(maVector3D(0, 0, 0), 0.0f, 1.0f, false);
    m_camera.matrix = {{{1, 0, 0, 0}, {0, h, h, 0}, {0, -h, h, 0}, {0, 4000.0f, -3000.0f, 1}}};
    m_camera.projection = {0, -0.8f, 0.8f, -0.8f, 0.8f, 1.0f, 30000.0f};
    pmViewport_SetCameraMatrix(m_viewport, m_camera.matrix);
    pmViewport_SetProjection(m_viewport, m_camera.projection);
    slClouds_UpdateView(m_camera.matrix, 30000.0f, m_camera.planes, m_camera.projection);
    slClouds_Update();
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    const std::vector<uint8_t> frame = Frame("clouds_demo_sky", [&] {
        std::vector<int32_t> keys;
        sky->GetQueueKeys(&keys);
        for (int32_t key : keys)
            slCloudsPopulation::DrawCallback(sky, key);
    });
    int covered = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        covered += IsBackground(&frame[i]) ? 0 : 1;
    EXPECT_GT(covered, int(k_cgSize * k_cgSize / 100)) << covered << " pixels unlike the clear colour";
    slClouds_DeactivatePopulation();
    mem_Free(block);
}
