// Train tracks on llvmpipe (320 x 180, frames kept as PNG files beside the run): a curved
// two-track segment laid over the demo level's ground with the data's three piece models draws
// the same picture through the culled Render as a plain loop that draws every piece of the line
// records; a tunnel segment draws nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Environmental/GFX_TrainTracks.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "Metagame/ME_LevelTransform.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "TW_TestSupport.h"

namespace
{
// At 320 x 180 a frame has 57600 pixels, so the tests' width * height / 100 limits come to 576
// pixels and move with these two sizes.
constexpr uint32_t kTtWidth = 320;
constexpr uint32_t kTtHeight = 180;

class GfxTrainTracksGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // A fatal assertion inside a helper returns only from that helper; the wrapper makes SetUp
        // stop here too, before anything uses a device that did not start.
        ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&m_control, &m_files, kTtWidth, kTtHeight));
        // Each model is read from the build's data/models folder and written to m_files under
        // env/roadandrail, which has to happen before a test calls Build. An empty read ends SetUp
        // with the missing file's name.
        for (const int n : {1, 3, 9})
        {
            const std::string name = "traintrack" + std::to_string(n) + ".msf";
            const std::string model = twReadFile(twBinaryDir() + "/data/models/" + name);
            ASSERT_FALSE(model.empty()) << "the data build makes data/models/" << name;
            m_files->Write("env/roadandrail/" + name, model);
        }
        // The demo level's ground, from the terrain files the data build made.
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
        slTerrainCollisionLoader_SetDataFolder((twBinaryDir() + "/data/levels").c_str());
        twPhysicsSceneManager* scene = twPhysicsSceneManager::CreateInstance();
        const twTerrainDescription demo{16, 64, 500.0f};
        scene->LoadTerrain(&demo, "demo");
        ASSERT_NE(scene->GetTerrainCollision(), nullptr);
        // The camera's height is taken from the terrain near the bend, so the view stays 55 above
        // the ground there if the demo level's heights change.
        const float ground = scene->GetTerrainHeight(maVector3D(100, 0, 90), nullptr);

        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, float(kTtWidth) / float(kTtHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        // Above the bend looking down at it, 45 degrees.
        const float c = 0.70710678f;
        // The third row is the view direction, equally down and towards +z. From z = 20 and 55
        // above the ground, the centre of the view meets that ground height at z = 20 + 55 = 75,
        // and x = 105 is midway between the segment's ends at 60 and 150.
        const maMatrix4x4 camera = {{{1, 0, 0, 0}, {0, c, c, 0}, {0, -c, c, 0}, {105, ground + 55.0f, 20, 1}}};
        pmViewport_SetCameraMatrix(m_viewport, camera);
        // These are the same four numbers as the viewport's projection above; change both
        // together, or the camera and the picture describe different views.
        const float settings[4] = {0.9f, float(kTtWidth) / float(kTtHeight), 1.0f, 3000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(m_viewport);
        slCameraContext context(slCameraContextForm_Matrix);
        slCamera_Get(0)->BuildContext(&context);
    }
    // GoogleTest runs this even when SetUp stopped at a failed assertion, so the viewport, the map
    // and the control may not exist and are tested for null first.
    void TearDown() override
    {
        gfxTrainTracks::Release();
        if (aiRoadAndRailMap::GetInstance() != nullptr)
            aiRoadAndRailMap::Destroy(aiRoadAndRailMap::GetInstance(), false);
        twPhysicsSceneManager::DestroyInstance();
        slCamera_DestroyAll();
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
        m_files.reset();
        m_control.reset();
    }

    // One curved segment of two tracks 4 apart, bending from +z towards +x.
    void Network(bool tunnel)
    {
        auto* map = static_cast<aiRoadAndRailMap*>(aiRoadAndRailMap::Create(nullptr, nullptr, nullptr));
        aiRailSegment segment;
        // The first two points share x = 60 and the last two share z = 130, which gives the line
        // its +z start and +x end.
        segment.Path.Spline = twuSpline3D{maVector3D(60, 0, 40), maVector3D(60, 0, 100), maVector3D(90, 0, 130),
                                          maVector3D(150, 0, 130)};
        segment.Path.IsCurve = 1;
        segment.Path.IsTunnel = tunnel ? 1 : 0;
        segment.RailCount = 2;
        segment.WidthBetweenTracks = 4.0f;
        // The box reaches 5 past the spline's points in x and z, and its wide y range leaves room
        // for whatever height the ground has.
        segment.BoundingBoxMin = maVector3D(55, -500, 35);
        segment.BoundingBoxMax = maVector3D(155, 500, 135);
        map->RailSegments.push_back(segment);
    }

    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kTtWidth, kTtHeight, stem, draw);
    }

    // Every piece of every line, whatever the cull says.
    static void DrawAllPieces()
    {
        // The visible flag is deliberately not read, so the reference picture does not depend on
        // the result of the cull. kinds and matrices run in parallel: entry p of each describes
        // the same piece.
        for (int32_t i = 0; i < gfxTrainTracks::GetLineCount(); ++i)
        {
            const gfxTrainTrackLine* line = gfxTrainTracks::GetLine(i);
            for (int32_t p = 0; p < line->pieceCount; ++p)
            {
                const pmModel* model = gfxTrainTracks::GetModel(line->kinds[p]);
                pmMatrixStack_PushSetMatrix(&line->matrices[p]);
                pmModel_BindStreams(model);
                pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
                pmMatrixStack_PopMatrix();
            }
        }
    }

    static int Lit(const std::vector<uint8_t>& rgba)
    {
        // Four bytes make a pixel, and alpha is left out because the clear sets it to 1, which
        // would make the background count. A pixel of (16, 16, 16) is not lit, while (17, 0, 0)
        // is.
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    // Unlike the two members above, this is a raw pointer that TearDown has to destroy; null means
    // SetUp never got as far as creating it.
    pmViewport* m_viewport = nullptr;
};
}  // namespace

TEST_F(GfxTrainTracksGL, TheCurveDrawsAsAPlainLoopOfItsPieces)
{
    Network(false);
    gfxTrainTracks::Build();
    ASSERT_EQ(gfxTrainTracks::GetLineCount(), 1);
    // DrawAllPieces uses each model without a null check, so a missing one has to end the test
    // here.
    for (int32_t k = 0; k < gfxTrainTrack_KindCount; ++k)
        ASSERT_NE(gfxTrainTracks::GetModel(k), nullptr) << k;
    ASSERT_GT(gfxTrainTracks::GetLine(0)->pieceCount, 10);

    const std::vector<uint8_t> rendered = Frame("traintracks_render", [] { gfxTrainTracks::Render(); });
    const std::vector<uint8_t> reference = Frame("traintracks_reference", [] { DrawAllPieces(); });
    // Checked after the Render frame; DrawAllPieces only reads the line, so drawing the reference
    // in between leaves the flag alone.
    EXPECT_TRUE(gfxTrainTracks::GetLine(0)->visible);
    // The tracks cover a fair part of the frame.
    EXPECT_GT(Lit(reference), int(kTtWidth * kTtHeight / 100));
    int off = 0;
    for (size_t i = 0; i < rendered.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(rendered[i + c]) - int(reference[i + c])) > 16)
            {
                // The break counts a pixel once however many channels differ. Red 100 against 120
                // counts, 100 against 116 does not.
                ++off;
                break;
            }
    EXPECT_LE(off, int(kTtWidth * kTtHeight / 100)) << "pixels off by more than 16";
}

TEST_F(GfxTrainTracksGL, ATunnelDrawsNothing)
{
    Network(true);
    gfxTrainTracks::Build();
    // The line must hold pieces, so that a black frame comes from Render leaving them out and not
    // from an empty line.
    ASSERT_GT(gfxTrainTracks::GetLine(0)->pieceCount, 0);
    const std::vector<uint8_t> rendered = Frame("traintracks_tunnel", [] { gfxTrainTracks::Render(); });
    EXPECT_EQ(Lit(rendered), 0);
}
