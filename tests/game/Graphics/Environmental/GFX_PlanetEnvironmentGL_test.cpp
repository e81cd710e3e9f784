// The level environment's sky on llvmpipe (320 x 180, frames kept as PNG files beside the run):
// the demo level by day and by night, drawn by the environment around the main camera, matches a
// plain loop that draws every triangle of the dome's mesh on its own with the same constants; the
// two levels' skies differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "Database/DB_TreeFixture.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Maths/MA_Projection.h"
#include "Metagame/ME_GameState.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kSkyWidth = 320;
constexpr uint32_t kSkyHeight = 180;
constexpr float kSkyFar = 10000.0f;

class GfxPlanetEnvironmentGL : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        // Made before the data is read: the stored "GameState" then stays a plain record.
        meGameState::CreateInstance();
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                    (std::string(source) + "/data/databases/global").c_str(),
                                                    false));
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kSkyWidth, kSkyHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);

        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        const float aspect = float(kSkyWidth) / float(kSkyHeight);
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, aspect, 1.0f, kSkyFar});
        pmViewport_SetProjection(m_viewport, projection);
        // 300 m up, looking along +z and 20 degrees up: the horizon low in the frame.
        const float c = 0.9396926f, s = 0.3420201f;
        m_camera = {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 300, 0, 1}}};
        pmViewport_SetCameraMatrix(m_viewport, m_camera);
        const float settings[4] = {0.9f, aspect, 1.0f, kSkyFar};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(m_viewport);
        slCameraContext context(slCameraContextForm_Matrix);
        slCamera_Get(0)->BuildContext(&context);
    }
    void TearDown() override
    {
        gfxPlanetEnvironment::DestroyInstance();
        meGameState::DestroyInstance();
        slCamera_DestroyAll();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
        tdbFixture::TearDown();
    }

    template <class Draw>
    std::vector<uint8_t> Frame(const std::string& stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kSkyWidth, kSkyHeight, stem, draw);
    }

    // Every triangle of the dome drawn on its own from a buffer of the mesh's corners, with the
    // shader, texture and world matrix the environment uses.
    void DrawEveryTriangle(const gfxLevelEnvironmentSettings& level)
    {
        std::vector<maVector3D> vertices;
        std::vector<uint16_t> indices;
        gfxSkyDome_BuildMesh(&vertices, &indices);
        std::vector<maVector3D> corners;
        for (uint16_t index : indices)
            corners.push_back(vertices[index]);
        pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        pmVertexDecl* decl = pmVertexDecl_Create(components, 1, false);
        pmVertexBuffer* buffer =
            pmVertexBuffer_CreateFromData(int32_t(corners.size() * sizeof(maVector3D)), corners.data());
        pmShader* shader = pmShader_Load("skydome");
        ASSERT_NE(shader, nullptr);
        pmBlendState_Set(&pmBlendState_Opaque, 0);
        pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
        pmShader_SetCurrent(shader);
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("EnvironmentMap"), gfxSkyDome_GetSkyTexture());
        const maMatrix4x4 world = gfxSkyDome_WorldMatrix(m_camera, kSkyFar, level.SkyboxHeight, level.SkyboxRotation);
        pmMatrixStack_PushSetMatrix(&world);
        pmVertexDecl_Set(decl);
        pmVertexBuffer_SetToStream(buffer, 0, 0, -1);
        for (uint32_t t = 0; t < gfxSkyDome_IndexCount / 3; ++t)
            pmDraw_Vertices(pmPrimitive_TriangleList, 3 * t, 3);
        pmMatrixStack_PopMatrix();
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmShader_SetCurrent(nullptr);
        pmShader_Destroy(shader);
        pmVertexBuffer_Destroy(buffer);
        pmVertexDecl_Destroy(decl);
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

    std::unique_ptr<pmTestControl> m_control;
    pmViewport* m_viewport = nullptr;
    maMatrix4x4 m_camera = maMatrix4x4_Identity;
};
} // namespace

TEST_F(GfxPlanetEnvironmentGL, TheDemoSkyByDayAndByNightDrawsAsAPlainLoopOfItsTriangles)
{
    std::vector<uint8_t> tops[2];
    const char* const levels[2] = {"demo_dogfight", "demo_night"};
    for (int i = 0; i < 2; ++i)
    {
        meGameState::GetInstance()->SetMissionName(levels[i]);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        ASSERT_NE(gfxSkyDome_GetSkyTexture(), nullptr) << levels[i];
        ASSERT_EQ(gfxSkyDome_GetReflectionTexture(), gfxSkyDome_GetSkyTexture());
        const gfxLevelEnvironmentSettings& level = *environment->GetSettings();
        ASSERT_STREQ(level.GetName(), levels[i]);

        const std::vector<uint8_t> rendered =
            Frame(std::string("environment_sky_") + levels[i], [&] { environment->RenderSky(); });
        const std::vector<uint8_t> reference =
            Frame(std::string("environment_sky_") + levels[i] + "_reference", [&] { DrawEveryTriangle(level); });
        EXPECT_LE(Off(rendered, reference), int(kSkyWidth * kSkyHeight / 100)) << levels[i];
        // The whole frame is sky: nothing is left at the clear colour.
        int cleared = 0;
        for (size_t p = 0; p < rendered.size(); p += 4)
            cleared += (rendered[p] | rendered[p + 1] | rendered[p + 2]) == 0 ? 1 : 0;
        EXPECT_EQ(cleared, 0) << levels[i];
        // The frame's lowest row looks at the horizon's haze: the fog colour of the stage (the
        // first or last row read, as the read-back orders them).
        const maVector4D& fog = level.StageList[0].FogSettings.FogColor;
        const auto distance = [&](size_t p) {
            return std::abs(int(rendered[p]) - int(fog.x * 255.0f)) + std::abs(int(rendered[p + 2]) - int(fog.z * 255.0f));
        };
        const size_t first = size_t(kSkyWidth / 2) * 4;
        const size_t last = (size_t(kSkyHeight - 1) * kSkyWidth + kSkyWidth / 2) * 4;
        EXPECT_LE(std::min(distance(first), distance(last)), 40) << levels[i];
        tops[i] = rendered;
        gfxPlanetEnvironment::DestroyInstance();
    }
    // Day and night differ over most of the frame.
    EXPECT_GT(Off(tops[0], tops[1]), int(kSkyWidth * kSkyHeight / 2));
}
