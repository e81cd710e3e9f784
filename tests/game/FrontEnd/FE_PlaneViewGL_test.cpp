// The plane view on the headless GL device over the demo data ("plane_view_*.png" beside the
// run): the plane's chunks read through the chunk table, its model drawn by the plane renderer
// into the view's own viewport and laid over the frame. A plane with a model differs from the
// picture behind it where it flies; a plane without one shows only its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_PlaneViewModel.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FlowNode.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlanePreview.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "GFX_TestDevice.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_RenderControl.h"
#include "PM_RenderTargetPool.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackChunk.h"
#include "PM_Viewport.h"
#include "SL_Scene.h"
#include "TW_ScreenReference.h"
#include "TW_TestSupport.h"

namespace plane_view_gl_test
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

// The front end's targets at the window size: the view's colour and depth-stencil, and the plane
// shadow buffers of the front end's sizes.
void DescribePool(uint32_t width, uint32_t height)
{
    std::vector<pmRenderTargetPoolEntry> entries = {{width, height, 1, pmTextureFormat(11), 0},
                                                    {width, height, 1, pmTextureFormat(21), 0}};
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, true);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

class FePlaneViewGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_gl = std::make_unique<gfxTestGLDevice>(kWidth, kHeight);
        GFX_SKIP_WITHOUT_GL(*m_gl);
        m_started = true;
        pmShader_SetLoadHook(pmTestDataShaderHook);
        // The data build's chunks as loose files, the data root for the pictures.
        fiSystem_Shutdown();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        // The crew wad comes as a cached file, a memory file once in.
        options.m_maxMemoryFiles = 8;
        options.m_maxCachedFiles = 8;
        fiSystem_Startup(&options);
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexturePack_Startup(16, 64);
        pmRenderTargetPool_SetCreationCallback(&DescribePool);
        pmRenderTargetPool_Destroy();  // the device's, made without entries
        pmRenderTargetPool_Create();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        pmAsyncModel_Startup(16);
        meGameState::CreateInstance()->SetSoundEnabled(false);
        // The weapons first: the plane records point at them.
        const char* source = std::getenv("TW_SOURCE_DIR");
        for (const auto& entry : std::filesystem::directory_iterator(std::string(source != nullptr ? source : ".") +
                                                                     "/data/databases/global/weapons"))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '_')
                ReadRecord("global/weapons", entry.path().stem().stem().string().c_str());
        for (const char* crew : {"Pilot", "Gunner"})
            ReadRecord("global/crewdefinitions", crew);
        for (const char* plane : {"spitfire1", "whirlwind1"})
            ReadRecord("global/metagame/planes", plane);
        // The propeller records before the planes that name theirs.
        for (const char* propeller : {"commonProperties", "Blades2"})
            ReadRecord("global/swarms/propellers", propeller);
        for (const char* plane : {"Spitfire", "default", "allPlanes"})
            ReadRecord("global/swarms/planes", plane);
        dbTypeManager::Instance()->ResolveAll();
        muloPlaneViewModel_Install();
        // No mission has run: nothing has installed the planes' sub-model services.
        gfxSwarmPlane_SetAnimatedModelServices(nullptr);
    }
    void TearDown() override
    {
        muloCommonPlaneScreen_SetModelHooks(nullptr);
        if (!m_started)
            return;
        muloQuillaneSystem_UncacheTexturePack("images/planeselect.texpack");
        meGameState::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        pmAsyncModel_Shutdown();
        pmRenderTargetPool_Destroy();
        pmRenderTargetPool_SetCreationCallback(nullptr);
        pmTexturePack_Shutdown();
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        m_gl.reset();
    }

    static void ReadRecord(const char* folder, const char* name)
    {
        const std::string text = pmTestFiles::SourceData(std::string("databases/") + folder + "/" + name + ".db.xml");
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder), text.c_str()))
            << name;
    }

    // Frames of 1/30 s until the plane is presented and has flown in (the reads take real time:
    // at most ten seconds of waiting).
    static void FlyIn(muloCommonPlaneScreen& view, float seconds)
    {
        float flown = 0.0f;
        for (int32_t wait = 0; wait < 10000 && flown < seconds; ++wait)
        {
            view.Update(1.0f / 30.0f);
            if (view.IsPresented())
                flown += 1.0f / 30.0f;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // One frame of the view over a cleared frame, read back and written as PNG.
    std::vector<uint8_t> Frame(muloCommonPlaneScreen& view, const char* stem)
    {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
        gfxRenderDevice* device = m_gl->Device();
        device->BeginScene();
        view.Render();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
        device->EndScene(1);
        pmScreenshot_WriteFiles((twBinaryDir() + "/" + stem).c_str(), rgba.data(), kWidth, kHeight);
        return rgba;
    }

    std::unique_ptr<gfxTestGLDevice> m_gl;
    bool m_started = false;
};

// The pixels that are not the view's black clear colour, and their bounds.
struct Coverage
{
    int32_t count = 0;
    uint32_t minX = kWidth, maxX = 0, minY = kHeight, maxY = 0;
};
Coverage Cover(const std::vector<uint8_t>& rgba)
{
    Coverage c;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            if (p[0] + p[1] + p[2] <= 12)
                continue;
            ++c.count;
            c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
        }
    return c;
}

// The pixels of a frame that differ from another (by more than a rounding step), and their bounds.
Coverage Differ(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& from)
{
    Coverage c;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const size_t at = (size_t(y) * kWidth + x) * 4;
            int32_t change = 0;
            for (size_t k = 0; k < 3; ++k)
                change += std::abs(int32_t(rgba[at + k]) - int32_t(from[at + k]));
            if (change <= 12)
                continue;
            ++c.count;
            c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
        }
    return c;
}

TEST_F(FePlaneViewGL, TheChosenPlaneIsDrawnIntoTheViewAndAPlaneWithoutAModelShowsItsPicture)
{
    auto owned = std::make_unique<muloCommonPlaneScreen>();
    muloCommonPlaneScreen& view = *owned;
    ASSERT_NE(view.GetViewport(), nullptr);
    ASSERT_NE(pmViewport_GetColorTargetTexture(view.GetViewport(), 0), nullptr) << "the pool's colour target";

    // Before any plane: the cleared view, nothing else.
    const Coverage empty = Cover(Frame(view, "plane_view_empty"));
    EXPECT_EQ(empty.count, 0);

    // Its picture at once, before the plane has loaded: the sky fills the view, blue at the top.
    view.SetPlane("spitfire1");
    ASSERT_NE(view.GetBackgroundTexture(), nullptr) << "frontend/planeselect_Spitfire";
    const std::vector<uint8_t> sky = Frame(view, "plane_view_spitfire_picture");
    EXPECT_EQ(Cover(sky).count, int32_t(kWidth * kHeight));
    const uint8_t* top = &sky[(size_t(2) * kWidth + kWidth / 2) * 4];
    EXPECT_GT(int32_t(top[2]), int32_t(top[0]) + 60) << "the sky's blue";
    // Until the flow has cached the plane screens' texture pack the view waits: no crew, no plane.
    for (int32_t frame = 0; frame < 30; ++frame)
        view.Update(1.0f / 30.0f);
    EXPECT_FALSE(view.AreServicesReady());
    EXPECT_EQ(view.GetScene(), nullptr);
    EXPECT_FALSE(view.IsPresented());
    EXPECT_FALSE(gfxSwarmActorCrew::IsStarted());
    EXPECT_EQ(gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).pack, nullptr);
    muloQuillaneSystem_CacheTexturePack("images/planeselect.texpack");
    FlyIn(view, 2.0f);  // its record flies in over 1.5 s
    ASSERT_TRUE(view.IsPresented());
    EXPECT_EQ(muloPlaneViewModel_GetDrawLevel(), 0) << "the high chunk's close level";
    EXPECT_NE(gfxSwarmPlane_GetAnimatedModelServices(), nullptr) << "the view's plane builds its sub-models";
    // Its bombs hang under it once their models have streamed in.
    for (int32_t wait = 0; wait < 5000 && muloPlaneViewModel_GetWeaponDrawCount() == 0; ++wait)
    {
        Frame(view, "plane_view_weapons");
        view.Update(1.0f / 30.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(muloPlaneViewModel_GetWeaponDrawCount(), 0);
    // Its pilot sits in it: the crew started from the crew wad, with the crew's texture pack in,
    // before the plane loaded.
    EXPECT_TRUE(gfxSwarmActorCrew::IsStarted());
    EXPECT_TRUE(gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).IsLoaded());
    const int32_t crew = muloPlaneViewModel_GetCrewDrawCount();
    EXPECT_GT(crew, 0);
    const uint32_t draws = muloPlaneViewModel_GetDrawCount();
    const int32_t shadowed = muloPlaneViewModel_GetShadowedDrawCount();
    const Coverage plane = Differ(Frame(view, "plane_view_spitfire"), sky);
    // Drawn through the view's scene renderer: one entry in its opaque phase that frame.
    const slScene* scene = view.GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetPhaseCount(), 2);
    EXPECT_EQ(const_cast<slScene*>(scene)->GetPhase(0)->GetCapacity(), 256u);
    EXPECT_EQ(const_cast<slScene*>(scene)->GetPhase(1)->GetCapacity(), 512u);
    EXPECT_EQ(const_cast<slScene*>(scene)->GetPhase(0)->GetCount(), 1u);
    EXPECT_EQ(const_cast<slScene*>(scene)->GetPhase(1)->GetCount(), 0u);
    // In its own shadow: the view made the shadow manager, whose buffer was drawn that frame.
    ASSERT_NE(gfxSwarmPlaneShadowManager::GetInstance(), nullptr);
    EXPECT_EQ(muloPlaneViewModel_GetShadowedDrawCount(), shadowed + 1);
    EXPECT_EQ(muloPlaneViewModel_GetDrawCount(), draws + 1);
    EXPECT_EQ(muloPlaneViewModel_GetCrewDrawCount(), crew + 1) << "one pilot a frame";
    // Its engine runs: the preview started its propeller, whose disc is drawn over its nose.
    EXPECT_TRUE(gfxSwarmPlanePreview_IsStarted());
    EXPECT_GT(muloPlaneViewModel_GetPropellerDiscDrawCount(), 0);
    // The plane flown in ahead of the view: a shape of some size about the centre over its picture,
    // not the whole frame.
    EXPECT_GT(plane.count, 400);
    EXPECT_LT(plane.count, int32_t(kWidth * kHeight / 2));
    EXPECT_LT(plane.minX, kWidth / 2);
    EXPECT_GT(plane.maxX, kWidth / 2);
    EXPECT_LT(plane.minY, kHeight / 2 + 20);
    EXPECT_GT(plane.maxY, kHeight / 2 - 20);

    // A device reset: the view gives its targets back before the pool lets them go and takes them
    // again once it is rebuilt; the plane is still there.
    pmRenderControl* control = static_cast<gfxRenderDevicePrismel*>(m_gl->Device())->GetRenderControl();
    ASSERT_EQ(pmRenderControl_ResetDevice(control), 0);
    ASSERT_NE(view.GetViewport(), nullptr);
    EXPECT_EQ(pmViewport_GetColorTargetTexture(view.GetViewport(), 0), pmRenderTargetPool_GetEntryTexture(0))
        << "the rebuilt pool's colour target";
    EXPECT_GT(Differ(Frame(view, "plane_view_after_reset"), sky).count, 400);

    // A plane whose model has no chunks: its picture fills the view, no model is drawn.
    twLogCapture log;
    view.SetPlane("whirlwind1");
    ASSERT_NE(view.GetBackgroundTexture(), nullptr) << "textures/planeselect_whirlwind";
    FlyIn(view, 0.5f);
    const Coverage picture = Cover(Frame(view, "plane_view_whirlwind"));
    EXPECT_EQ(muloPlaneViewModel_GetDrawLevel(), -1);
    EXPECT_GT(picture.count, int32_t(kWidth * kHeight * 9 / 10));
    EXPECT_EQ(twCountOf(log.Text(), "has no model to show"), 1);
    EXPECT_FALSE(gfxSwarmPlanePreview_IsStarted()) << "the shown plane's propellers went with it";

    // The crew the view started goes with it, and the crew's texture pack after it; the shadow
    // manager too.
    owned.reset();
    EXPECT_EQ(gfxSwarmPlaneShadowManager::GetInstance(), nullptr);
    EXPECT_FALSE(gfxSwarmActorCrew::IsStarted());
    EXPECT_EQ(gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).pack, nullptr);
}
// The multiplayer customisation's preview plane (the focus object's preview hooks, installed with
// the plane view's model): while the customisation is on, the first selectable plane whose model
// has decals (the Bf109 of the demo data) is drawn with the plane decal module running, wearing the
// profile's colours and decals; its decals are where the frame differs from the same pose with the
// decal slots emptied. The frame matches "reference/plane_preview_decals.png" beside this file
// (TW_UPDATE_REFERENCE_IMAGES=1 writes it anew). Switching the customisation off lets the plane,
// the decal module and the texture pack the preview took go.
TEST_F(FePlaneViewGL, TheCustomisationPreviewShowsThePlaneWearingItsDecalsAndColours)
{
    for (const char* plane : {"bf1091"})
        ReadRecord("global/metagame/planes", plane);
    for (const char* plane : {"Bf109", "decalTextures"})
        ReadRecord("global/swarms/planes", plane);
    dbTypeManager::Instance()->ResolveAll();
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile::PlaneCustomisation& customisation =
        mePlayerProfileManager::GetInstance()->GetProfile()->GetPlaneCustomisation();
    customisation.set = 1;
    customisation.colours[0] = {1.0f, 127.0f / 255.0f, 0.0f};
    customisation.colours[1] = {0.0f, 0.0f, 0.0f};
    customisation.colours[2] = {0.0f, 0.0f, 0.0f};
    customisation.choices = {0, 1, 2, 0};
    const muloQuillaneFocusObject::PreviewPlaneHooks* hooks = muloQuillaneFocusObject::SetPreviewPlaneHooks(nullptr);
    muloQuillaneFocusObject::SetPreviewPlaneHooks(hooks);
    ASSERT_NE(hooks, nullptr) << "installed with the plane view's model";
    {
        fwFlowNode node;
        muloQuillaneFocusObject screen(&node, "", 1280.0f, 720.0f);
        EXPECT_FALSE(gfxPlaneColorAndDecals_IsStarted());
        screen.SetPlaneCustomisation(true);
        screen.ReloadPreviewPlane();
        // Updated until the plane is in place, then only the decal packs' reads until they are in
        // (its pose stays that of the frame it came into place).
        for (int32_t wait = 0; wait < 20000 && !hooks->shown(); ++wait)
        {
            const muloCommonPlaneScreen* view = muloPlaneViewModel_GetPreviewView();
            if (view == nullptr || !view->IsPlaneInPlace())
                screen.UpdateScreen();
            else
            {
                fiSystem_Update();
                pmTexturePack_UpdateAll();
                gfxPlaneColorAndDecals_UpdateStreaming();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(hooks->shown()) << "in place with its decal packs";
        EXPECT_TRUE(screen.IsPreviewPlaneShown());
        EXPECT_STREQ(muloPlaneViewModel_GetPreviewPlane(), "bf1091") << "the first plane with decals";
        EXPECT_TRUE(gfxPlaneColorAndDecals_IsStarted());
        EXPECT_TRUE(muloQuillaneSystem_IsTexturePackCached("images/planeselect.texpack"));
        const auto frame = [&](const char* stem) {
            std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
            gfxRenderDevice* device = m_gl->Device();
            device->BeginScene();
            hooks->render();
            EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
            device->EndScene(1);
            pmScreenshot_WriteFiles((twBinaryDir() + "/" + stem).c_str(), rgba.data(), kWidth, kHeight);
            return rgba;
        };
        const std::vector<uint8_t> decals = frame("plane_preview_decals");
        customisation.choices = {-1, -1, -1, -1};
        screen.ReloadPreviewPlane();
        const std::vector<uint8_t> plain = frame("plane_preview_plain");
        const Coverage worn = Differ(decals, plain);
        EXPECT_GT(worn.count, 20) << "the decals show";
        EXPECT_GT(worn.minX, kWidth / 2 - 40) << "on the plane, right of the centre";
        // Its own colours again: the customised ones differ over much of the plane.
        customisation.set = 0;
        screen.ReloadPreviewPlane();
        EXPECT_GT(Differ(frame("plane_preview_own_colours"), plain).count, 200);
        const char* source = std::getenv("TW_SOURCE_DIR");
        twExpectScreenMatchesReference(twBinaryDir() + "/plane_preview_decals.png",
                                       std::string(source != nullptr ? source : ".") +
                                           "/tests/game/FrontEnd/reference/plane_preview_decals.png");
        screen.SetPlaneCustomisation(false);
        EXPECT_FALSE(screen.IsPreviewPlaneShown());
        EXPECT_EQ(muloPlaneViewModel_GetPreviewView(), nullptr);
        EXPECT_FALSE(gfxPlaneColorAndDecals_IsStarted()) << "the preview's own start-up";
        EXPECT_FALSE(muloQuillaneSystem_IsTexturePackCached("images/planeselect.texpack"));
    }
    mePlayerProfileManager::DestroyInstance();
}
} // namespace plane_view_gl_test
