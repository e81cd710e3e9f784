// The plane opaque pass on llvmpipe (320 x 180, frames kept as PNG files beside the run): the demo
// planes at several distances and attitudes, culled, given their levels of detail by the pass and
// drawn through its node handler, against a plain loop that draws the same levels with a copy of
// each command stream holding only the visible nodes' draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr float kFieldOfView = 0.9f;

// One demo plane type with its chunks installed.
struct DemoPlane
{
    explicit DemoPlane(const char* name) : actor(name)
    {
        std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/planes/" + name + ".plane.txt");
        std::stringstream text;
        text << in.rdbuf();
        swPlane plane;
        std::string error;
        std::vector<uint8_t> low;
        std::vector<uint8_t> high;
        EXPECT_TRUE(swPlane_Parse(text.str(), &plane, &error) && swPlane_BuildLow(plane, {}, &low, &error) &&
                    swPlane_BuildHigh(plane, &high, &error))
            << error;
        EXPECT_TRUE(actor.InstallLowChunk(low.data(), low.size()));
        EXPECT_TRUE(actor.InstallHighChunk(high.data(), high.size()));
    }
    gfxSwarmActorPlane actor;
};

class GfxSwarmPlaneGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kWidth, kHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        m_files = std::make_unique<pmTestFiles>();
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);  // at the origin, looking down +z
    }
    void TearDown() override
    {
        m_planes.clear();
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

    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, draw);
    }

    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
    std::vector<std::unique_ptr<DemoPlane>> m_planes;
};

// Rotation about y (heading) then x (pitch) and z (roll), at a place.
maMatrix4x4 Placement(float heading, float pitch, float roll, float x, float y, float z)
{
    maMatrix4x4 h = maMatrix4x4_Identity, p = maMatrix4x4_Identity, r = maMatrix4x4_Identity;
    h.m[0][0] = std::cos(heading), h.m[0][2] = -std::sin(heading), h.m[2][0] = std::sin(heading), h.m[2][2] = std::cos(heading);
    p.m[1][1] = std::cos(pitch), p.m[1][2] = std::sin(pitch), p.m[2][1] = -std::sin(pitch), p.m[2][2] = std::cos(pitch);
    r.m[0][0] = std::cos(roll), r.m[0][1] = std::sin(roll), r.m[1][0] = -std::sin(roll), r.m[1][1] = std::cos(roll);
    maMatrix4x4 rp, m;
    maMatrix4x4_Multiply(&rp, r, p);
    maMatrix4x4_Multiply(&m, rp, h);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The plain loop: the level's command stream copied with only the visible nodes' draws.
void DrawPlain(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    const pmModel* model = actor.GetLODModel(level);
    ASSERT_NE(model, nullptr) << level;
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
    std::vector<uint8_t> visible(size_t(lod.GetNodeCount()), 0);
    for (size_t n = 0; n < visible.size(); ++n)
    {
        const int32_t state = instance.GetNodeState(level, uint16_t(n));
        const bool damagedOnly = lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_DamagedOnly);
        visible[n] = state != 2 && !lod.IsGlassNode(uint16_t(n)) && (!damagedOnly || state == 1) ? 1 : 0;
    }
    const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    pmModelStream* copy = pmModelStream_Clone(commands);
    pmModelCommandStream_CopyVisible(copy, commands, visible.data());
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, instance.GetModelScale());
    pmMatrixStack_PushSetMatrix(&scaled);
    pmModel_BindStreams(model);
    pmModelCommandStream_Execute(copy);
    pmMatrixStack_PopMatrix();
    pmModelStream_Destroy(copy);
}
}  // namespace

TEST_F(GfxSwarmPlaneGL, DemoPlanesAtFiveDistancesDrawAsThePlainLoopOfTheirLevels)
{
    const char* names[] = {"spitfire", "hurricane", "bf109", "spitfire", "hurricane"};
    struct Place
    {
        float distance, across, heading, pitch, roll, scale;
        int32_t level;  // what the pass must choose (rank and distance agree)
    };
    const Place places[] = {{18, -0.45f, 2.4f, 0.3f, 0.5f, 1.0f, 0},
                            {60, 0.3f, -0.6f, -0.2f, 0.9f, 1.0f, 1},
                            {150, -0.25f, 1.2f, 0.0f, -0.4f, 1.0f, 2},
                            {700, 0.05f, 0.3f, 0.5f, 0.0f, 1.5f, 3},
                            {1500, 0.35f, -2.0f, 0.0f, 0.3f, 2.0f, 4}};
    const int32_t count = 5;
    std::vector<std::unique_ptr<gfxSwarmPlaneInstance>> instances;
    for (int32_t i = 0; i < count; ++i)
    {
        m_planes.push_back(std::make_unique<DemoPlane>(names[i]));
        gfxSwarmActorPlane& actor = m_planes.back()->actor;
        ASSERT_NE(actor.GetLODs(), nullptr);
        auto instance = std::make_unique<gfxSwarmPlaneInstance>();
        instance->InitRenderState(actor.GetLODs(), actor.GetNodeStride());
        const Place& p = places[i];
        instance->State().matrix = Placement(p.heading, p.pitch, p.roll, p.across * p.distance * 0.483f, 0.0f, p.distance);
        instance->SetModelScale(p.scale);
        instances.push_back(std::move(instance));
    }
    // The nearest plane lost its left wing.
    const gfxSwarmPlaneLOD& nearest = m_planes[0]->actor.GetLODs()[0];
    instances[0]->SetNodeState(0, nearest.FindNodeByName("LWing"), 2, false);

    // One actor per plane here: cull them as one actor of five slots so their ranks are shared.
    gfxSwarmPlaneCuller shared{uint32_t(count)};
    for (int32_t i = 0; i < count; ++i)
        shared.SetInput(uint32_t(i), true, instances[size_t(i)]->State().matrix, instances[size_t(i)]->GetModelScale());
    gfxSwarmPlaneCullView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
    const float* sphere = m_planes[0]->actor.GetLODs()[0].boundingSphere;
    for (int32_t k = 0; k < 4; ++k)
        view.sphere[k] = sphere[k];
    ASSERT_EQ(shared.Start(view), 1u);
    shared.Wait();

    const std::vector<uint8_t> rendered = Frame("swarmplanes_render", [&] {
        for (int32_t i = 0; i < count; ++i)
        {
            // Each plane's own actor, with the shared cull's result in its slot.
            gfxSwarmPlaneInstance* slots[5] = {};
            slots[i] = instances[size_t(i)].get();
            const gfxSwarmPlaneRenderStats stats = gfxSwarmPlane_RenderInstancesOpaque(
                m_planes[size_t(i)]->actor, slots, uint32_t(count), shared, kFieldOfView);
            EXPECT_EQ(stats.drawn, 1) << i;
            EXPECT_EQ(stats.perLevel[places[i].level], 1) << i;
            EXPECT_EQ(instances[size_t(i)]->currentLod, places[i].level) << i;
        }
    });
    const std::vector<uint8_t> reference = Frame("swarmplanes_reference", [&] {
        for (int32_t i = 0; i < count; ++i)
            DrawPlain(m_planes[size_t(i)]->actor, *instances[size_t(i)], places[i].level);
    });
    EXPECT_EQ(instances[3]->levelFade, 1.0f);
    EXPECT_EQ(instances[4]->levelFade, 0.0f);
    EXPECT_GT(Lit(reference), int(kWidth * kHeight / 50));
    int off = 0;
    for (size_t i = 0; i < rendered.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(rendered[i + c]) - int(reference[i + c])) > 16)
            {
                ++off;
                break;
            }
    EXPECT_LE(off, int(kWidth * kHeight / 100)) << "pixels off by more than 16";

    // The lost wing is missing from the picture: with it back the nearest plane covers more.
    instances[0]->RefreshNodeStates();
    const std::vector<uint8_t> whole = Frame("swarmplanes_wholewing", [&] {
        DrawPlain(m_planes[0]->actor, *instances[0], 0);
    });
    const std::vector<uint8_t> broken = Frame("swarmplanes_brokenwing", [&] {
        instances[0]->SetNodeState(0, nearest.FindNodeByName("LWing"), 2, false);
        gfxSwarmPlaneInstance* slots[5] = {instances[0].get()};
        gfxSwarmPlane_RenderInstancesOpaque(m_planes[0]->actor, slots, 1, shared, kFieldOfView);
    });
    EXPECT_GT(Lit(whole), Lit(broken) + 50);
}
