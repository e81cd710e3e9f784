// The landmark passes on llvmpipe (320 x 180, frames kept as PNG files beside the run): the data's
// Windmill (twswarm's chunks) intact near, fading far and destroyed, drawn by the buildings'
// passes, matches a plain loop that draws the same model under the same matrix (and, fading, the
// same constant-factor blend).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "Database/DB_TreeFixture.h"
#include "GFX_LandMarkWindmillChunks.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "SW_Landmark.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kLgWidth = 320;
constexpr uint32_t kLgHeight = 180;
const maQuaternion kLgUpright(1.0f, 0.0f, 0.0f, 0.0f);

class GfxLandMarkDrawGL : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        dbFolder* folder = root->CreateFolderPath("global/swarms/landmarks");
        lods = Make<gfxLandmarkLODSettings>(folder, "lodsettings");
        Make<gfxLandmarkReflectionList>(folder, "landmarkReflectionList");
        Make<gfxLandmarkLod0DisableList>(folder, "landmarkLod0DisableList");
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kLgWidth, kLgHeight);
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        // The Windmill's low chunk brings its brick and wood textures in its pack.
        pmTexturePack_Startup(8, 32);
        m_packs = true;

        std::vector<pkChunk> chunks;
        gfxLandMarkTest_AddWindmill({}, &chunks);
        if (HasFatalFailure())
            return;
        files.Restart(fiChunkSource_BigFiles);
        fiTest_WriteBigFileToc(dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));

        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kFov, float(kLgWidth) / float(kLgHeight), 1.0f, 8000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
    }
    void TearDown() override
    {
        m_buildings.reset();
        if (m_packs)
            pmTexturePack_Shutdown();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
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
        types->SetChangeNotification(false);
        tdbFixture::TearDown();
    }

    // The camera at the origin looking down +z; the view's volume from the viewport.
    gfxLandMarkView View()
    {
        gfxLandMarkView view;
        view.verticalFov = kFov;
        view.planes = pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(m_viewport));
        view.viewMatrix = pmViewport_GetViewMatrix(m_viewport);
        return view;
    }

    // A windmill at depth z, its low chunk in and (when near) its high chunk.
    gfxLandMarkBuilding* Place(float z)
    {
        m_buildings = std::make_unique<gfxLandMarkBuildings>(8, 2);
        gfxLandMarkBuilding* building =
            m_buildings->AddLandmark("Windmill", maVector3D(0.0f, -12.0f, z), kLgUpright, 1);
        EXPECT_NE(building, nullptr);
        if (building == nullptr)
            return nullptr;
        const gfxLandMarkView view = View();
        EXPECT_TRUE(fiTest_WaitUntil([&] {
            m_buildings->Update(0.0f, view);
            return m_buildings->AreLandmarksLoaded() && building->IsLowLoaded();
        }));
        m_buildings->AllocateHighLodBuffers();
        m_buildings->Update(0.0f, view);
        if (building->highState == gfxLandMarkBuilding::HighRequested)
        {
            EXPECT_TRUE(fiTest_WaitUntil([&] { return building->record->GetHighRequestStatus() != 0; }));
            m_buildings->Update(0.0f, view);
        }
        return building;
    }

    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kLgWidth, kLgHeight, stem, draw);
    }

    // The model alone under the building's matrix, with the draw-everything handler.
    static void PlainDraw(const pmModel* model, const maMatrix4x4& world)
    {
        ASSERT_NE(model, nullptr);
        pmMatrixStack_PushPostMultiplyMatrix(world);
        pmModel_BindStreams(model);
        pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
        pmMatrixStack_PopMatrix();
    }

    // The damaged near model with its fallen tower turned about x by the degrees on the stump
    // (its node's offset 0, 4, 0), the other nodes as the model has them: a copy of the node
    // matrices written by hand, bound after the model's streams.
    static void PosedDraw(const pmModel* model, const maMatrix4x4& world, float degrees)
    {
        ASSERT_NE(model, nullptr);
        const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
        pmModelStream* nodes = pmModelStream_Clone(pmModel_GetStreamOfType(model, pmModelStreamType_Transforms));
        ASSERT_NE(names, nullptr);
        ASSERT_NE(nodes, nullptr);
        const float a = degrees * 3.14159265f / 180.0f;
        const float turned[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 4, 0, 1};
        bool found = false;
        for (uint32_t n = 0; n < pmModelNodeNameStream_GetNodexCount(names); ++n)
            if (std::string(pmModelNodeNameStream_GetName(names, uint16_t(n))) == "D0_Fallen")
            {
                std::memcpy(pmModelTransformStream_GetMatrix(nodes, uint16_t(n)), turned, sizeof(turned));
                found = true;
            }
        EXPECT_TRUE(found);
        pmMatrixStack_PushPostMultiplyMatrix(world);
        pmModel_BindStreams(model);
        pmModelStream_Bind(nodes);
        pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
        pmMatrixStack_PopMatrix();
        pmModel_BindStreams(nullptr);
        pmModelStream_Destroy(nodes);
    }

    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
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

    static constexpr float kFov = 0.8f;
    gfxLandmarkLODSettings* lods = nullptr;
    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<gfxLandMarkBuildings> m_buildings;
    bool m_packs = false;
    pmViewport* m_viewport = nullptr;
};
} // namespace

TEST_F(GfxLandMarkDrawGL, IntactNearDrawsItsNearModelAsAPlainLoop)
{
    gfxLandMarkBuilding* windmill = Place(90.0f);
    ASSERT_NE(windmill, nullptr);
    ASSERT_EQ(windmill->lodState, 0u);
    ASSERT_NE(windmill->lods[0], nullptr);
    ASSERT_TRUE(windmill->destructible);
    const gfxLandMarkView view = View();
    const std::vector<uint8_t> drawn = Frame("landmark_intact", [&] { m_buildings->Draw(1, 0.0f, view); });
    EXPECT_EQ(m_buildings->GetDrawnCount(), 1);
    const std::vector<uint8_t> plain =
        Frame("landmark_intact_reference", [&] { PlainDraw(windmill->lods[0], windmill->worldMatrix); });
    EXPECT_GT(Lit(plain), int(kLgWidth * kLgHeight / 100));
    EXPECT_LE(Off(drawn, plain), int(kLgWidth * kLgHeight / 100)) << "pixels off by more than 16";
}

TEST_F(GfxLandMarkDrawGL, FadingFarDrawsItsFarModelBlendedByTheFade)
{
    // A short draw distance keeps the far model large enough to see: drawn up to 300, fading
    // over the last 100; at 250 the fade is about one half.
    lods->MaxDrawDistance = 300.0f;
    lods->StartFadeDistance = 100.0f;
    gfxLandMarkBuilding* windmill = Place(250.0f);
    ASSERT_NE(windmill, nullptr);
    const gfxLandMarkView view = View();
    const std::vector<uint8_t> drawn = Frame("landmark_fading", [&] {
        m_buildings->Draw(1, 0.0f, view);
        m_buildings->Draw(2, 0.0f, view);
    });
    const float fade = m_buildings->GetFade(0);
    EXPECT_GT(fade, 0.3f);
    EXPECT_LT(fade, 0.7f);
    EXPECT_EQ(m_buildings->GetDrawnCount(), 1);
    const pmBlendState blend = {0, {1, 0, 0, 0}, 11, 12, 0, 11, 12, 0, 0, 0, 7};
    const uint32_t factor = uint32_t(std::lround(fade * 255.0f)) * 0x01010101u;
    const std::vector<uint8_t> plain = Frame("landmark_fading_reference", [&] {
        pmBlendState_Set(&blend, factor);
        PlainDraw(windmill->lods[2], windmill->worldMatrix);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    });
    EXPECT_GT(Lit(plain), 0);
    EXPECT_LE(Off(drawn, plain), int(kLgWidth * kLgHeight / 100)) << "pixels off by more than 16";
}

TEST_F(GfxLandMarkDrawGL, DestroyedDrawsItsDamagedNearModel)
{
    gfxLandMarkBuilding* windmill = Place(90.0f);
    ASSERT_NE(windmill, nullptr);
    ASSERT_NE(windmill->damagedLods[0], nullptr);
    windmill->destructionState = gfxLandMarkBuilding::Destroyed;
    windmill->destructionProgress = 1.01f;
    windmill->AdvanceDamageAnimation(0.0f);
    const gfxLandMarkView view = View();
    const std::vector<uint8_t> drawn = Frame("landmark_destroyed", [&] { m_buildings->Draw(1, 0.0f, view); });
    const std::vector<uint8_t> plain = Frame("landmark_destroyed_reference",
                                             [&] { PosedDraw(windmill->damagedLods[0], windmill->worldMatrix, 85.0f); });
    const std::vector<uint8_t> intact =
        Frame("landmark_destroyed_intact", [&] { PlainDraw(windmill->lods[0], windmill->worldMatrix); });
    EXPECT_GT(Lit(plain), 0);
    EXPECT_LE(Off(drawn, plain), int(kLgWidth * kLgHeight / 100)) << "pixels off by more than 16";
    EXPECT_GT(Off(drawn, intact), int(kLgWidth * kLgHeight / 100)) << "the stump is not the tower";
}

// The collapse drawn: the fallen tower of the damaged near model turns with the animation, a
// third of the way through (28.3 degrees) and two thirds (56.7), each frame matching the model
// with the tower turned by hand, the two frames apart.
TEST_F(GfxLandMarkDrawGL, TheFallenTowerMovesBetweenTwoTimesOfTheCollapse)
{
    gfxLandMarkBuilding* windmill = Place(60.0f);
    ASSERT_NE(windmill, nullptr);
    ASSERT_EQ(windmill->lodState, 0u);
    ASSERT_NE(windmill->damagedLods[0], nullptr);
    ASSERT_NE(windmill->GetSkinnedStream(), nullptr);
    const gfxLandMarkView view = View();
    windmill->StartDestruction();
    std::vector<uint8_t> drawn[2];
    const char* stems[2] = {"landmark_collapse_third", "landmark_collapse_two_thirds"};
    for (int32_t f = 0; f < 2; ++f)
    {
        m_buildings->Update(1.0f, view);
        ASSERT_TRUE(windmill->animating);
        drawn[f] = Frame(stems[f], [&] { m_buildings->Draw(1, 0.0f, view); });
        EXPECT_EQ(m_buildings->GetDrawnCount(), 1);
        const float degrees = 85.0f * windmill->destructionProgress;
        const std::vector<uint8_t> plain = Frame((std::string(stems[f]) + "_reference").c_str(), [&] {
            PosedDraw(windmill->damagedLods[0], windmill->worldMatrix, degrees);
        });
        EXPECT_GT(Lit(plain), int(kLgWidth * kLgHeight / 100));
        EXPECT_LE(Off(drawn[f], plain), int(kLgWidth * kLgHeight / 100)) << "pixels off by more than 16 at " << degrees;
    }
    EXPECT_GT(Off(drawn[0], drawn[1]), 200) << "the tower moved";
}

// The Windmill's materials name its pack's brick and wood: the near tower and sails show both
// colours of each texture (a flat fill would be one colour between them).
TEST_F(GfxLandMarkDrawGL, TheWindmillsMaterialsDrawTheirPacksTextures)
{
    gfxLandMarkBuilding* windmill = Place(60.0f);
    ASSERT_NE(windmill, nullptr);
    ASSERT_EQ(windmill->lodState, 0u);
    const gfxLandMarkView view = View();
    const std::vector<uint8_t> drawn = Frame("landmark_textured", [&] { m_buildings->Draw(1, 0.0f, view); });
    // The brick's two colours (0x8A5A40 and 0xA87052) and the wood's two (0x5A4630, 0x6E5640).
    const uint32_t colours[4] = {0x8A5A40u, 0xA87052u, 0x5A4630u, 0x6E5640u};
    int near[4] = {};
    for (size_t i = 0; i < drawn.size(); i += 4)
        for (int c = 0; c < 4; ++c)
        {
            bool close = true;
            for (int k = 0; k < 3; ++k)
                close = close && std::abs(int(drawn[i + k]) - int((colours[c] >> (16 - 8 * k)) & 0xFF)) <= 6;
            near[c] += close ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c)
        EXPECT_GT(near[c], 20) << "colour " << std::hex << colours[c];
}
