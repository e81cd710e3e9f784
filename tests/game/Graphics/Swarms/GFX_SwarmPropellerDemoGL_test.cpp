// The demo planes' propeller discs on llvmpipe (320 x 180, "propeller_demo_*.png" beside the run):
// the data's propeller records ("global/swarms/propellers") and the disc texture the texture tool
// made ("effects/Textures/propdisc_2") give two running demo planes seen nose on one disc each,
// drawn over their bodies; without the discs the picture differs only around the hubs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_TestDevice.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "GFX_SwarmDemoPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlanePreview.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

namespace propeller_demo_gl_test
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr float kFieldOfView = 0.9f;

std::string ReadBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GfxSwarmPropellerDemoGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // The device: the discs draw with its immediate vertex formats.
        m_gl = std::make_unique<gfxTestGLDevice>(kWidth, kHeight);
        GFX_SKIP_WITHOUT_GL(*m_gl);
        m_started = true;
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.55f, 0.65f, 0.8f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), 0.3f, -0.8f, 0.5f, 0.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.4f, 0.4f, 0.4f, 1.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.8f, 0.8f, 0.8f, 1.0f);
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override
    {
        gfxSwarmActorPropeller_SetDrawHook(nullptr);
        gfxSwarmActorPropeller_ReleaseTextures();
        if (gfxSwarmActorPropeller_GetCapacity() != 0)
            gfxSwarmActorPropeller_Shutdown();
        m_planes.clear();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_started)
            dbObjectManager::Instance()->Clear();
        m_gl.reset();
    }

    // A record of the source data into its folder.
    static void ReadRecord(const char* folder, const char* file)
    {
        const std::string text = pmTestFiles::SourceData(std::string("databases/") + folder + "/" + file);
        ASSERT_FALSE(text.empty()) << file;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder), text.c_str()))
            << file;
    }

    std::unique_ptr<gfxTestGLDevice> m_gl;
    bool m_started = false;
    pmViewport* m_viewport = nullptr;
    std::vector<std::unique_ptr<twDemoPlane>> m_planes;
};

// Nose towards the camera (the model's nose is +z), a little turned, at a place.
maMatrix4x4 FacingCamera(float turn, float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    const float heading = 3.14159265f + turn;
    m.m[0][0] = std::cos(heading), m.m[0][2] = -std::sin(heading), m.m[2][0] = std::sin(heading);
    m.m[2][2] = std::cos(heading);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

TEST_F(GfxSwarmPropellerDemoGL, TwoDemoPlanesDrawTheirDataDiscsOverTheirNoses)
{
    ReadRecord("global/swarms/propellers", "commonProperties.db.xml");
    ReadRecord("global/swarms/propellers", "Blades2.db.xml");
    dbTypeManager::Instance()->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->FindObject("global/swarms/propellers");
    ASSERT_NE(folder, nullptr);
    auto* prototype = dynamic_cast<gfxSwarmActorPropellerPrototype*>(folder->FindObject("Blades2"));
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(gfxSwarmActorPropeller_GetBladeCount(prototype), 2);

    // The disc texture as the data build made it.
    const std::string dds = ReadBinary(std::string(std::getenv("TW_BINARY_DIR")) + "/data/effects/textures/" +
                                       prototype->TextureName.c_str() + ".dds");
    ASSERT_GT(dds.size(), 128u * 128u * 4u) << "the data build's disc texture";
    // The file system looks names up in lower case.
    m_gl->Files().Write(std::string("effects/textures/") + prototype->TextureName.c_str() + ".dds", dds);
    gfxSwarmActorPropeller_Startup(8);
    EXPECT_GT(gfxSwarmActorPropeller_GetCommonProperties().PropellerRotationsPerSecondMaxSpeed, 30.0f);
    gfxSwarmActorPropeller_LoadTextures("effects/Textures/");
    ASSERT_NE(prototype->texture, nullptr);
    gfxSwarmActorPropeller_InstallDraw();
    // The device's immediate shader of positions, colours and texture coordinates.
    pmShader* discShader = pmShader_Load("PM_Im3DPCT");
    ASSERT_NE(discShader, nullptr);
    gfxSwarmActorPropeller_SetDrawShader(discShader);

    const char* names[2] = {"spitfire", "bf109"};
    const maMatrix4x4 places[2] = {FacingCamera(0.25f, -4.5f, 0.0f, 22.0f), FacingCamera(-0.2f, 4.5f, 0.5f, 24.0f)};
    gfxSwarmPlaneInstance instances[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        m_planes.push_back(std::make_unique<twDemoPlane>(names[i]));
        gfxSwarmActorPlane& actor = m_planes.back()->actor;
        ASSERT_NE(actor.GetLODs(), nullptr);
        actor.ResolveModels();
        instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride());
        instances[i].State().matrix = places[i];
        // Drawn at level 0, fully faded in: the discs' alpha is the level fade.
        instances[i].currentLod = 0;
        instances[i].levelFade = 1.0f;
        instances[i].SetPropellerSpeed(120.0f, 45.0f, 165.0f, gfxSwarmActorPropeller_GetCapPercentage());
        // The first update brings the spin up; later ones turn the blades by the angular step.
        for (int32_t update = 0; update < 3; ++update)
            instances[i].UpdatePropellers(1.0f / 30.0f, prototype, false);
    }

    auto frame = [&](const char* stem, bool discs) {
        int32_t added = 0;
        std::vector<uint8_t> rgba = pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, [&] {
            gfxSwarmActorPropeller_BeginFrame();
            for (int32_t i = 0; i < 2; ++i)
            {
                gfxSwarmActorPlane& actor = m_planes[size_t(i)]->actor;
                gfxSwarm_SetOpaqueRenderStates();
                pmMatrixStack_PushSetMatrix(&places[i]);
                gfxSwarmPlane_DrawLevelOpaque(actor, instances[i], 0);
                pmMatrixStack_PopMatrix();
            }
            for (int32_t i = 0; discs && i < 2; ++i)
                added += m_planes[size_t(i)]->actor.GetLODs()[0].AddPropellerDiscs(0, places[i], instances[i], nullptr,
                                                                                     prototype);
        });
        return std::make_pair(rgba, added);
    };
    const uint32_t drawnBefore = gfxSwarmActorPropeller_GetDrawnCount();
    const auto [with, added] = frame("propeller_demo_discs", true);
    EXPECT_EQ(gfxSwarmActorPropeller_GetDrawnCount(), drawnBefore + 2);
    const auto [without, none] = frame("propeller_demo_bodies", false);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 0u);  // rewound by the second frame

    // Where the discs fell over the sky the picture darkened (a dark blur blended over), in each
    // plane's half; nothing changed away from the two noses.
    int darker[2] = {0, 0};
    int farAway = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const size_t p = (size_t(y) * kWidth + x) * 4;
            const int before = without[p] + without[p + 1] + without[p + 2];
            const int after = with[p] + with[p + 1] + with[p + 2];
            if (after < before - 24)
                ++darker[x < kWidth / 2 ? 0 : 1];
            if (std::abs(after - before) > 24 && (y < 40 || y >= kHeight - 40 || x < 60 || x >= kWidth - 60))
                ++farAway;
        }
    EXPECT_GT(darker[0], 40);
    EXPECT_GT(darker[1], 40);
    EXPECT_EQ(farAway, 0);
    gfxSwarmActorPropeller_SetDrawShader(nullptr);
    pmShader_Destroy(discShader);
}
// A plane shown outside a mission: the preview starts its propeller with it (a pool of its own for
// the plane's one propeller, the disc texture loaded), turns it a preview step a frame
// ("PlaneSelectPropMultiplier") and draws its disc over the nose; stopped, the pool and textures
// are given back. While a mission's planes hold the pool the preview leaves it alone.
TEST_F(GfxSwarmPropellerDemoGL, APreviewPlanesPropellerStartsTurnsAndDrawsItsDisc)
{
    ReadRecord("global/swarms/propellers", "commonProperties.db.xml");
    ReadRecord("global/swarms/propellers", "Blades2.db.xml");
    dbTypeManager::Instance()->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->FindObject("global/swarms/propellers");
    ASSERT_NE(folder, nullptr);
    auto* prototype = dynamic_cast<gfxSwarmActorPropellerPrototype*>(folder->FindObject("Blades2"));
    ASSERT_NE(prototype, nullptr);
    const std::string dds = ReadBinary(std::string(std::getenv("TW_BINARY_DIR")) + "/data/effects/textures/" +
                                       prototype->TextureName.c_str() + ".dds");
    ASSERT_FALSE(dds.empty());
    m_gl->Files().Write(std::string("effects/textures/") + prototype->TextureName.c_str() + ".dds", dds);
    pmShader* discShader = pmShader_Load("PM_Im3DPCT");
    ASSERT_NE(discShader, nullptr);
    gfxSwarmActorPropeller_SetDrawShader(discShader);

    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    const maMatrix4x4 place = FacingCamera(0.25f, 0.0f, 0.0f, 16.0f);
    instance.State().matrix = place;
    instance.currentLod = 0;
    instance.levelFade = 1.0f;

    ASSERT_TRUE(gfxSwarmPlanePreview_Start(actor, instance, prototype));
    EXPECT_TRUE(gfxSwarmPlanePreview_IsStarted());
    EXPECT_EQ(gfxSwarmActorPropeller_GetCapacity(), actor.GetLODs()[0].propellerLocatorNodes.count);
    ASSERT_NE(prototype->texture, nullptr) << "the disc texture";
    EXPECT_FLOAT_EQ(instance.GetPropellerSpin(0), 1.0f) << "running from the start";
    // Each frame turns it by the preview's step, whatever the frame's length.
    const float step = gfxSwarmActorPropeller_GetAngularStep(
        prototype, gfxSwarmActorPropeller_GetCommonProperties().PlaneSelectPropMultiplier);
    const float before = instance.GetPropellerAngle(0);
    gfxSwarmPlanePreview_Update(actor, instance, 1.0f / 30.0f);
    EXPECT_NEAR(instance.GetPropellerAngle(0), gfxSwarmActorPropeller_WrapAngle(before + step), 1e-4f);

    auto frame = [&](const char* stem, bool discs) {
        int32_t drawn = 0;
        std::vector<uint8_t> rgba = pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
            if (discs)
                drawn = gfxSwarmPlanePreview_DrawPropellers(actor, instance, place, 0);
        });
        return std::make_pair(rgba, drawn);
    };
    const auto [turning, discs] = frame("propeller_preview_disc", true);
    EXPECT_EQ(discs, 1);
    const auto [still, none] = frame("propeller_preview_body", false);
    EXPECT_EQ(none, 0);
    int changed = 0;
    for (size_t p = 0; p + 3 < turning.size(); p += 4)
        changed += std::abs(int(turning[p]) - int(still[p])) > 12 ? 1 : 0;
    EXPECT_GT(changed, 100) << "the disc drew nothing over the nose";
    EXPECT_LT(changed, int(kWidth * kHeight / 4));

    gfxSwarmPlanePreview_Stop();
    EXPECT_FALSE(gfxSwarmPlanePreview_IsStarted());
    EXPECT_EQ(gfxSwarmActorPropeller_GetCapacity(), 0u);
    EXPECT_EQ(prototype->texture, nullptr);
    EXPECT_EQ(gfxSwarmPlanePreview_DrawPropellers(actor, instance, place, 0), 0);
    // A mission's pool stays the mission's.
    gfxSwarmActorPropeller_Startup(4);
    EXPECT_FALSE(gfxSwarmPlanePreview_Start(actor, instance, prototype));
    EXPECT_EQ(gfxSwarmActorPropeller_GetCapacity(), 4u);
    gfxSwarmActorPropeller_SetDrawShader(nullptr);
    pmShader_Destroy(discShader);
}

}  // namespace propeller_demo_gl_test
