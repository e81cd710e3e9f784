// The plane opaque pass on llvmpipe (320 x 180, frames kept as PNG files beside the run): the demo
// planes at several distances and attitudes, culled, given their levels of detail by the pass and
// drawn through its node handler with the plane shaders, against a plain loop that draws the same
// levels with a copy of each command stream holding only the visible nodes' draws and a copy of
// the materials given the same shader; the ace-kill highlight pass the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AI/World/AI_JobKernels.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "GFX_TestDevice.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "PM_ModelHandle.h"
#include "PM_RenderTargetPool.h"
#include <chrono>
#include <thread>
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "GFX_SwarmDemoPlane.h"
#include "GFX_DebugDraw.h"
#include "GFX_DebugShapes.h"
#include "PM_Draw.h"
#include "PM_VertexDecl.h"
#include "GFX_SwarmReference.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Maths/MA_Projection.h"
#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_NullDevice.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr float kFieldOfView = 0.9f;

class GfxSwarmPlaneGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&m_control, &m_files, kWidth, kHeight));
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);  // at the origin, looking down +z
        SetLighting(0.35f, 0.8f);
    }
    // The sun shines down and away from the camera.
    static void SetLighting(float ambient, float sun)
    {
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", ambient, ambient, ambient, 1.0f);
        SetVector("g_pmLightColor0", sun, sun, sun, 1.0f);
    }
    static void SetVector(const char* name, float x, float y, float z, float w)
    {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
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
    std::vector<std::unique_ptr<twDemoPlane>> m_planes;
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

// The plain loop: the level's command stream copied with only the chosen nodes' draws and its
// materials copied with one shader for all.
void DrawPlainNodes(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                    const std::vector<uint8_t>& visible, pmShader* shader)
{
    const pmModel* model = actor.GetLODModel(level);
    ASSERT_NE(model, nullptr) << level;
    ASSERT_NE(shader, nullptr);
    const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    pmModelStream* copy = pmModelStream_Clone(commands);
    pmModelCommandStream_CopyVisible(copy, commands, visible.data());
    pmModelStream* materials = pmModelStream_Clone(pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates));
    pmModelRenderStateStream_SetShaderOfAll(materials, shader);
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, instance.GetModelScale());
    pmMatrixStack_PushSetMatrix(&scaled);
    pmModel_BindStreams(model);
    pmModelStream_Bind(materials);
    pmModelCommandStream_Execute(copy);
    pmMatrixStack_PopMatrix();
    pmModel_BindStreams(nullptr);
    pmModelStream_Destroy(materials);
    pmModelStream_Destroy(copy);
}

void DrawPlain(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    actor.ResolveModels();
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
    std::vector<uint8_t> visible(size_t(lod.GetNodeCount()), 0);
    for (size_t n = 0; n < visible.size(); ++n)
    {
        const int32_t state = instance.GetNodeState(level, uint16_t(n));
        const bool damagedOnly = lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_DamagedOnly);
        visible[n] = state != 2 && !lod.IsGlassNode(uint16_t(n)) && (!damagedOnly || state == 1) ? 1 : 0;
    }
    DrawPlainNodes(actor, instance, level, visible, actor.GetShader(gfxSwarmActorPlane::Shader_Body));
}

// A 64 x 64 checker of 2-texel squares with its whole mip chain (each level the box filter of the
// one above), named for the demo Spitfire's diffuse skin: the filtering and the MIP bias show on it.
pmTexture* MippedCheckerSkin()
{
    constexpr uint32_t kSize = 64;
    std::vector<uint8_t> level(kSize * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const uint8_t v = ((x / 2 + y / 2) & 1) != 0 ? 255 : 40;
            uint8_t* t = &level[(y * kSize + x) * 4];
            t[0] = v, t[1] = v, t[2] = v, t[3] = 255;  // B, G, R, A
        }
    std::vector<uint8_t> texels = level;
    uint32_t levels = 1;
    for (uint32_t size = kSize; size > 1; size /= 2, ++levels)
    {
        const uint32_t half = size / 2;
        std::vector<uint8_t> next(half * half * 4);
        for (uint32_t y = 0; y < half; ++y)
            for (uint32_t x = 0; x < half; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    next[(y * half + x) * 4 + c] = uint8_t(
                        (level[((2 * y) * size + 2 * x) * 4 + c] + level[((2 * y) * size + 2 * x + 1) * 4 + c] +
                         level[((2 * y + 1) * size + 2 * x) * 4 + c] + level[((2 * y + 1) * size + 2 * x + 1) * 4 + c] + 2) /
                        4);
        texels.insert(texels.end(), next.begin(), next.end());
        level = std::move(next);
    }
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, kSize, kSize, 1, levels, 1, false, false, texels.data(), texels.size()};
    std::vector<uint8_t> file;
    if (!pmDds_Write(image, &file))
        return nullptr;
    pmTexture* texture = pmTexture_CreateNamed("spitfire_D");
    if (texture != nullptr)
        pmTexture_LoadFromMemory(texture, file.data(), file.size());
    return texture;
}

// The demo Spitfire resolved and wearing the mipped checker skin (the caller destroys the skin),
// its instance ready to draw.
void CheckeredSpitfire(std::vector<std::unique_ptr<twDemoPlane>>& planes, pmTexture** skin,
                       gfxSwarmPlaneInstance* instance)
{
    planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    *skin = MippedCheckerSkin();
    ASSERT_NE(*skin, nullptr);
    ASSERT_EQ(*skin, actor.GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse));
    ASSERT_EQ(7u, pmTexture_GetLevelCount(*skin));
    instance->InitRenderState(actor.GetLODs(), actor.GetNodeStride());
}

// The test camera's cull view (at the origin, looking down +z, the fixture's field of view) for the
// actor's level-0 bounding sphere.
gfxSwarmPlaneCullView CameraCullView(const gfxSwarmActorPlane& actor)
{
    gfxSwarmPlaneCullView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
    for (int32_t k = 0; k < 4; ++k)
        view.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
    return view;
}

// Pixels whose colour differs by more than 16 in a channel.
int PixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int off = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 16)
            {
                ++off;
                break;
            }
    return off;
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
        m_planes.push_back(std::make_unique<twDemoPlane>(names[i]));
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
    const gfxSwarmPlaneCullView view = CameraCullView(m_planes[0]->actor);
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
    EXPECT_LE(PixelsOff(rendered, reference), int(kWidth * kHeight / 100)) << "pixels off by more than 16";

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

// The draw places each instance where the cull saw it, leaves the player's plane to the cockpit
// in the cockpit view (neither drawn nor counted) and, with bodies off, still chooses and counts.
TEST_F(GfxSwarmPlaneGL, TheCockpitViewSkipsThePlayerAndBodiesOffOnlyCount)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instances[2];
    gfxSwarmPlaneInstance* slots[2] = {&instances[0], &instances[1]};
    const maMatrix4x4 places[2] = {Placement(2.0f, 0.2f, 0.3f, -6.0f, 0.0f, 40.0f),
                                   Placement(-1.0f, 0.0f, 0.5f, 6.0f, 0.0f, 40.0f)};
    gfxSwarmPlaneCuller culler{2};
    for (int32_t i = 0; i < 2; ++i)
    {
        instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride());
        culler.SetInput(uint32_t(i), true, places[i], 1.5f);
    }
    instances[0].playerByte = 1;
    instances[0].entityId = 0;
    // The live record moved on since the cull: the draw keeps to the copy.
    instances[1].State().matrix = Placement(0.0f, 0.0f, 0.0f, 0.0f, 500.0f, -40.0f);
    const gfxSwarmPlaneCullView view = CameraCullView(actor);
    culler.Start(view);
    culler.Wait();

    gfxSwarmPlaneRenderStats both, cockpit, counted;
    const std::vector<uint8_t> whole = Frame("swarmplanes_both", [&] {
        both = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView);
    });
    gfxSwarmPlaneRenderOptions options;
    options.cockpitView = true;
    const std::vector<uint8_t> withoutPlayer = Frame("swarmplanes_cockpit", [&] {
        cockpit = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
    });
    EXPECT_FALSE(instances[0].visible);
    EXPECT_TRUE(instances[1].visible);
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(places[0], 1.5f);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(gfxSwarmPlane_GetCockpitTransform().m[r][c], scaled.m[r][c]) << r << c;
    options = {};
    options.drawBodies = false;
    options.levelOverride = 3;
    // Counted in the rows of the actor's registry slot: the second plane, a node of its drawn
    // level damaged, in the damaged row.
    options.actorSlot = 2;
    instances[1].SetNodeState(3, 0, 1, false);
    const std::vector<uint8_t> nothing = Frame("swarmplanes_nobodies", [&] {
        counted = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
    });
    instances[1].SetNodeState(3, 0, 0, false);

    // Only the planes at the rendered level are drawn and counted.
    options = {};
    options.levelOverride = 3;
    gfxSwarmPlaneRenderStats other, same;
    options.renderedLevel = 2;
    const std::vector<uint8_t> otherLevel = Frame("swarmplanes_otherlevel", [&] {
        other = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
    });
    EXPECT_FALSE(instances[0].visible);
    EXPECT_FALSE(instances[1].visible);
    options.renderedLevel = 3;
    Frame("swarmplanes_samelevel", [&] {
        same = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
    });
    EXPECT_EQ(other.drawn, 0);
    EXPECT_EQ(other.perLevel[3], 0);
    EXPECT_EQ(Lit(otherLevel), 0);
    EXPECT_EQ(same.drawn, 2);
    EXPECT_EQ(same.perLevel[3], 2);
    EXPECT_TRUE(instances[1].visible);

    EXPECT_EQ(both.drawn, 2);
    EXPECT_EQ(cockpit.drawn, 1);
    EXPECT_EQ(counted.drawn, 2);
    EXPECT_EQ(counted.perLevel[3], 2);
    EXPECT_EQ(counted.rows[2][3], 1);
    EXPECT_EQ(counted.damagedRows[2][3], 1);
    EXPECT_EQ(counted.rows[0][3] + counted.damagedRows[0][3], 0) << "only the actor's slot counts";
    EXPECT_EQ(both.rows[0][0] + both.damagedRows[0][0], 0) << "no slot: no row";
    EXPECT_EQ(instances[0].currentLod, 3);
    EXPECT_EQ(Lit(nothing), 0);
    // Each plane covers its own half of the picture (the player's, at -x, on the right).
    auto litIn = [](const std::vector<uint8_t>& rgba, uint32_t x0, uint32_t x1) {
        int lit = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = x0; x < x1; ++x)
            {
                const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
                lit += (p[0] > 16 || p[1] > 16 || p[2] > 16) ? 1 : 0;
            }
        return lit;
    };
    EXPECT_GT(litIn(whole, 0, kWidth / 2), 200);
    EXPECT_GT(litIn(whole, kWidth / 2, kWidth), 200);
    EXPECT_EQ(litIn(withoutPlayer, kWidth / 2, kWidth), 0);
    EXPECT_GT(litIn(withoutPlayer, 0, kWidth / 2), 200);
}

// The glass pass: only the glass nodes, front faces culled, depth tested without writes, the
// constant blend factor trunc(GlassAlpha x 255) (0 without "allPlanes"), and the state left for
// opaque drawing afterwards; level 4 draws no glass.
TEST_F(GfxSwarmPlaneGL, GlassDrawsOnlyTheGlassNodesBlendedByTheGlassAlpha)
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    // Seen from above and behind, canopy towards the camera.
    const maMatrix4x4 place = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 12.0f);

    auto draw = [&](bool glass, int32_t level) {
        return Frame(glass ? "swarmplanes_glass" : "swarmplanes_body", [&] {
            pmMatrixStack_PushSetMatrix(&place);
            if (glass)
                EXPECT_TRUE(gfxSwarmPlane_DrawLevelGlass(actor, instance, level));
            else
                gfxSwarmPlane_DrawLevelOpaque(actor, instance, level);
            pmMatrixStack_PopMatrix();
        });
    };
    const std::vector<uint8_t> body = draw(false, 0);
    pmNullDevice_SetRecording(true);
    pmNullDevice_ClearLog();
    const std::vector<uint8_t> glassOnly = draw(true, 0);
    const std::string states = pmNullDevice_GetLog();
    pmNullDevice_SetRecording(false);
    // The glass nodes alone cover less than the body.
    EXPECT_GT(Lit(glassOnly), 20);
    EXPECT_LT(Lit(glassOnly), Lit(body));
    // Cull the other winding than the opaque pass, test without writing depth, blend one and
    // one minus the constant, factor 0 without "allPlanes"; then the opaque state again.
    const size_t glassStates = states.find("RS ZEnable 1 ZWrite 0");
    ASSERT_NE(glassStates, std::string::npos) << states;
    EXPECT_NE(states.find("RS Blend 1 12 0 Alpha 1 12 0"), std::string::npos) << states;
    EXPECT_NE(states.find("RS BlendFactor 0x00000000"), std::string::npos) << states;
    EXPECT_NE(states.find("RS ZEnable 1 ZWrite 1", glassStates), std::string::npos) << states;
    EXPECT_NE(states.find("RS BlendEnable 0", glassStates), std::string::npos) << states;

    EXPECT_EQ(gfxSwarmPlane_GlassBlendFactor(0.4f), 0x66666666u);  // trunc(102.0)
    EXPECT_EQ(gfxSwarmPlane_GlassBlendFactor(0.999f), 0xFEFEFEFEu);
    EXPECT_EQ(gfxSwarmPlane_GlassBlendFactor(1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(gfxSwarmPlane_GlassBlendFactor(0.0f), 0u);
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes"),
        R"(<dbNamedObject name="allPlanes" type="gfxSwarmActorPlaneAllProperties">
            <dbAttribute name="GlassAlpha" value="0.5" />
        </dbNamedObject>)"));
    pmNullDevice_SetRecording(true);
    pmNullDevice_ClearLog();
    draw(true, 2);
    const std::string withRecord = pmNullDevice_GetLog();
    pmNullDevice_SetRecording(false);
    const uint32_t device = (0x7Fu << 24) | (0x7Fu << 16) | (0x7Fu << 8) | 0x7Fu;
    char expected[40];
    std::snprintf(expected, sizeof(expected), "RS BlendFactor 0x%08X", device);
    EXPECT_NE(withRecord.find(expected), std::string::npos) << withRecord;
    // Level 4 has no glass pass.
    pmMatrixStack_PushSetMatrix(&place);
    EXPECT_FALSE(gfxSwarmPlane_DrawLevelGlass(actor, instance, 4));
    pmMatrixStack_PopMatrix();
    dbObjectManager::Instance()->Clear();
}

// The plane shaders: every role loads and links on llvmpipe; the body's choice follows the
// reflectivity and the instance's lights; the body is lit (the sun brightens it, ambient alone
// gives the paint colour) and the reflective body differs from the plain one.
TEST_F(GfxSwarmPlaneGL, PlaneShadersLoadAndLightTheBody)
{
    twLogCapture log;
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    for (int32_t role = 0; role < gfxSwarmActorPlane::Shader_Count; ++role)
        EXPECT_EQ(actor.GetShader(role), nullptr) << role;
    actor.ResolveModels();
    for (int32_t role = 0; role < gfxSwarmActorPlane::Shader_Count; ++role)
    {
        pmShader* shader = actor.GetShader(role);
        ASSERT_NE(shader, nullptr) << gfxSwarmActorPlane::GetShaderName(role);
        EXPECT_STRCASEEQ(pmShader_GetName(shader), gfxSwarmActorPlane::GetShaderName(role));
        EXPECT_NE(pmShader_GetProgram(shader, 0), 0u) << gfxSwarmActorPlane::GetShaderName(role);
    }
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();

    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    EXPECT_EQ(gfxSwarmPlane_ChooseBodyShader(actor, instance), gfxSwarmActorPlane::Shader_Body);
    actor.SetReflectivity(0.0011f);
    EXPECT_EQ(gfxSwarmPlane_ChooseBodyShader(actor, instance), gfxSwarmActorPlane::Shader_ReflectiveBody);
    gfxSwarmPlaneInstance::BeginLightFrame();
    const gfxPlaneInstanceLight light{{0.0f, 2.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 6.0f}};
    ASSERT_TRUE(instance.AddLight(&light));
    EXPECT_EQ(gfxSwarmPlane_ChooseBodyShader(actor, instance), gfxSwarmActorPlane::Shader_ReflectiveBody2PointLights);
    actor.SetReflectivity(0.001f);
    EXPECT_EQ(gfxSwarmPlane_ChooseBodyShader(actor, instance), gfxSwarmActorPlane::Shader_Body2PointLights);
    // The second group of a single light: red, no position, radii (1, 1).
    gfxSwarmPlane_ApplyLights(instance);
    const float* second = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmLightColor2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(second[1], 0.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmLightRadius1"))[1], 6.0f);
    gfxSwarmPlaneInstance::BeginLightFrame();
    ASSERT_EQ(instance.GetLightCount(), 0);

    // Seen from above and behind.
    const maMatrix4x4 place = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f);
    auto draw = [&](const char* stem) {
        return Frame(stem, [&] {
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    SetLighting(1.0f, 0.0f);
    const std::vector<uint8_t> ambient = draw("swarmplanes_ambient");
    SetLighting(0.35f, 0.8f);
    const std::vector<uint8_t> lit = draw("swarmplanes_lit");
    actor.SetReflectivity(0.8f);
    const std::vector<uint8_t> reflective = draw("swarmplanes_reflective");
    actor.SetReflectivity(0.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_tarnwing2Reflectivity"))[0], 0.0f);
    // Ambient light alone: every body pixel is one of the materials' colours (paint 0.32 0.4
    // 0.22, metal 0.12 0.12 0.12 as bytes).
    int paint = 0, other = 0;
    for (size_t i = 0; i < ambient.size(); i += 4)
    {
        const int r = ambient[i], g = ambient[i + 1], b = ambient[i + 2];
        if (r == 0 && g == 0 && b == 0)
            continue;
        if (std::abs(r - 82) <= 2 && std::abs(g - 102) <= 2 && std::abs(b - 56) <= 2)
            ++paint;
        else if (std::abs(r - 31) > 2 || std::abs(g - 31) > 2 || std::abs(b - 31) > 2)
            ++other;
    }
    EXPECT_GT(paint, 500);
    EXPECT_LE(other, paint / 50) << "pixels of no material colour";
    // The sun lights the faces turned to it: some pixels are brighter than the paint alone.
    int brighter = 0;
    for (size_t i = 0; i < lit.size(); i += 4)
        brighter += lit[i + 1] > 110 ? 1 : 0;
    EXPECT_GT(brighter, 200);
    EXPECT_GT(PixelsOff(lit, reflective), 200);
    // The same pixels are covered (dark metal included).
    auto covered = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(covered(lit), covered(reflective));

    // The pass's culling keeps the boxes' outer faces: the frame is the one drawn from both sides
    // with the depth test (inside out, the far faces showed with their own light).
    const std::vector<uint8_t> bothSides = Frame("swarmplanes_bothsides", [&] {
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
        pmMatrixStack_PopMatrix();
    });
    const std::vector<uint8_t> culled = Frame("swarmplanes_culled", [&] {
        gfxSwarm_SetOpaqueRenderStates();
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
        pmMatrixStack_PopMatrix();
    });
    EXPECT_EQ(covered(culled), covered(bothSides));
    EXPECT_LE(PixelsOff(culled, bothSides), covered(bothSides) / 100) << "pixels off by more than 16";
}

// The pose: each control surface with a node turns it about its part's axis by value x largest
// angle before its bind matrix (the other nodes keep theirs), each spinner by its propeller's
// angle about its own z; at rest nothing turns. In the draw a deflected surface changes the
// picture, and put back the plane draws as at rest.
TEST_F(GfxSwarmPlaneGL, ControlSurfacesAndSpinnersTurnTheirNodesInThePosedDraw)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    std::vector<maMatrix4x4> bind(lod.bindMatrices);
    ASSERT_FALSE(bind.empty());
    std::vector<maMatrix4x4> posed = bind;
    EXPECT_FALSE(gfxSwarmPlane_PoseNodes(lod, instance, 0, posed)) << "a plane at rest turned a node";

    auto same = [](const maMatrix4x4& a, const maMatrix4x4& b) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f)
                    return false;
        return true;
    };
    int surfaces = 0;
    for (int32_t p = 0; p < gfxSwarmPlaneLOD_AnimatedParts; ++p)
    {
        const gfxSwarmPlaneAnimatedPart& part = lod.GetAnimatedPart(p);
        if (part.node < 0)
            continue;
        SCOPED_TRACE("part " + std::to_string(p));
        ++surfaces;
        for (const float value : {1.0f, -0.5f})
        {
            instance.State().animatedParts[p] = value;
            posed = bind;
            ASSERT_TRUE(gfxSwarmPlane_PoseNodes(lod, instance, 0, posed));
            maMatrix4x4 rotation, expected;
            maMatrix4x4_FromRotationAboutAxis(
                &rotation, maRotationAboutAxis{value * part.largestAngle * 0.017453292f,
                                               maVector3D(part.axis[0], part.axis[1], part.axis[2])});
            maMatrix4x4_Multiply(&expected, bind[size_t(part.node)], rotation);
            for (size_t n = 0; n < bind.size(); ++n)
                EXPECT_TRUE(same(posed[n], n == size_t(part.node) ? expected : bind[n])) << "node " << n;
        }
        instance.State().animatedParts[p] = 0.0f;
    }
    EXPECT_GE(surfaces, 5) << "the demo plane's ailerons, flaps and rudder";

    // The spinner turns about its own z with its propeller.
    ASSERT_GT(lod.spinnerNodes.count, 0u);
    ASSERT_GT(instance.GetPropellerCount(), 0);
    instance.UpdatePropellers(0.05f, nullptr, false);
    const float angle = instance.GetPropellerAngle(0);
    posed = bind;
    EXPECT_EQ(gfxSwarmPlane_PoseNodes(lod, instance, 0, posed), angle != 0.0f);
    if (angle != 0.0f)
    {
        const uint16_t spinner = lod.spinnerNodes[0];
        maMatrix4x4 rotation, expected;
        maMatrix4x4_FromRotationAboutAxis(&rotation, maRotationAboutAxis{angle, maVector3D(0.0f, 0.0f, 1.0f)});
        maMatrix4x4_Multiply(&expected, bind[spinner], rotation);
        EXPECT_TRUE(same(posed[spinner], expected));
    }

    // In the draw: seen from above and behind, full left aileron and rudder change the picture.
    gfxSwarmPlaneInstance still;
    still.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    const maMatrix4x4 place = Placement(0.3f, -0.7f, 0.0f, 0.0f, -2.0f, 9.0f);
    auto draw = [&](const char* stem, const gfxSwarmPlaneInstance& which) {
        return Frame(stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, which, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    const std::vector<uint8_t> rest = draw("swarmplanes_pose_rest", still);
    for (int32_t p = 0; p < gfxSwarmPlaneLOD_AnimatedParts; ++p)
        still.State().animatedParts[p] = 1.0f;
    const std::vector<uint8_t> deflected = draw("swarmplanes_pose_deflected", still);
    EXPECT_GT(PixelsOff(rest, deflected), 100) << "the deflected surfaces drew as at rest";
    for (int32_t p = 0; p < gfxSwarmPlaneLOD_AnimatedParts; ++p)
        still.State().animatedParts[p] = 0.0f;
    const std::vector<uint8_t> back = draw("swarmplanes_pose_back", still);
    EXPECT_EQ(PixelsOff(rest, back), 0);

    // The plane job's surfaces: a held full roll and yaw over ten steps draw ailerons and rudder
    // away from rest.
    aiSwarmPlaneSurfaceInputs rolling;
    rolling.rollRate = rolling.maxRollRate = 2.0f;
    rolling.yawRate = rolling.maxYawRate = 0.5f;
    rolling.maxPitchRate = 1.0f;
    for (int step = 0; step < 10; ++step)
        aiSwarmPlane_MoveSurfaces(still, rolling);
    ASSERT_FLOAT_EQ(still.GetControlSurface(0), 1.0f);
    const std::vector<uint8_t> rolled = draw("swarmplanes_pose_rolling", still);
    EXPECT_GT(PixelsOff(rest, rolled), 100) << "the job's surfaces drew as at rest";
}

// A turret poses by its angles as the entity wrote them (yaw, then pitch): its yaw node turns
// about y, its pitch node about x, each before its bind matrix; a turret at rest and the nodes of
// no turret keep theirs, and a pair naming a node past the level's is skipped.
TEST(SwarmPlanePose, ATurretsYawAndPitchNodesTurnByItsAngles)
{
    const gfxSwarmPlaneTurretPair pairs[] = {{1, 2}, {3, 40}};
    gfxSwarmPlaneLOD lod;
    lod.turretPairs.data = reinterpret_cast<const uint8_t*>(pairs);
    lod.turretPairs.count = 2;
    gfxSwarmPlaneInstance instance;
    std::vector<maMatrix4x4> bind(5, maMatrix4x4_Identity);
    for (size_t n = 0; n < bind.size(); ++n)
        bind[n].m[3][0] = float(n);
    std::vector<maMatrix4x4> posed = bind;
    EXPECT_FALSE(gfxSwarmPlane_PoseNodes(lod, instance, 0, posed));

    instance.State().turretAngles[0][0] = 0.5f;
    instance.State().turretAngles[0][1] = -0.25f;
    instance.State().turretAngles[1][1] = 0.75f; // its pitch node is past the level's nodes
    posed = bind;
    ASSERT_TRUE(gfxSwarmPlane_PoseNodes(lod, instance, 0, posed));
    auto turned = [&](uint16_t node, const maVector3D& axis, float angle) {
        maMatrix4x4 rotation, expected;
        maMatrix4x4_FromRotationAboutAxis(&rotation, maRotationAboutAxis{angle, axis});
        maMatrix4x4_Multiply(&expected, bind[node], rotation);
        return expected;
    };
    const maMatrix4x4 expected[] = {bind[0], turned(1, maVector3D(0.0f, 1.0f, 0.0f), 0.5f),
                                    turned(2, maVector3D(1.0f, 0.0f, 0.0f), -0.25f), bind[3], bind[4]};
    for (size_t n = 0; n < bind.size(); ++n)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(posed[n].m[r][c], expected[n].m[r][c], 1e-5f) << "node " << n;
}

// The instance's light factor scales the sun's colour and specular the plane lighting set (not
// the ambient): at 1 nothing changes, at 0.5 the sunlit faces darken and the faces in shade keep
// their colour, at 0 only the ambient light is left.
TEST_F(GfxSwarmPlaneGL, TheLightFactorScalesTheSunOnThePlane)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    const maMatrix4x4 place = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f);
    auto draw = [&](const char* stem, float factor) {
        SetLighting(0.35f, 0.8f);
        SetVector("g_pmLightSpecular0", 0.6f, 0.5f, 0.4f, 1.0f);
        instance.lightFactor = factor;
        gfxSwarmPlane_ApplyLightFactor(instance);
        const float* sun = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmLightColor0"));
        const float* specular = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmLightSpecular0"));
        const float* ambient = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmAmbientColor"));
        EXPECT_FLOAT_EQ(sun[0], 0.8f * std::max(factor, 0.0f)) << factor;
        EXPECT_FLOAT_EQ(specular[1], 0.5f * std::max(factor, 0.0f)) << factor;
        EXPECT_FLOAT_EQ(sun[3], 1.0f);
        EXPECT_FLOAT_EQ(ambient[0], 0.35f);
        return Frame(stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    const std::vector<uint8_t> full = draw("swarmplanes_lightfactor_1", 1.0f);
    const std::vector<uint8_t> half = draw("swarmplanes_lightfactor_050", 0.5f);
    const std::vector<uint8_t> none = draw("swarmplanes_lightfactor_0", 0.0f);
    const std::vector<uint8_t> below = draw("swarmplanes_lightfactor_below0", -1.0f);
    SetLighting(0.35f, 0.0f);
    SetVector("g_pmLightSpecular0", 0.0f, 0.0f, 0.0f, 1.0f);
    instance.lightFactor = 1.0f;
    const std::vector<uint8_t> ambientOnly = Frame("swarmplanes_lightfactor_ambient", [&] {
        gfxSwarm_SetOpaqueRenderStates();
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
        pmMatrixStack_PopMatrix();
    });
    int darker = 0, brighter = 0;
    for (size_t i = 0; i < full.size(); i += 4)
    {
        darker += half[i + 1] + 8 < full[i + 1] ? 1 : 0;
        brighter += half[i + 1] > full[i + 1] + 2 ? 1 : 0;
    }
    EXPECT_GT(darker, 200) << "the sunlit faces kept their light";
    EXPECT_EQ(brighter, 0);
    EXPECT_LE(PixelsOff(none, ambientOnly), int(kWidth * kHeight / 100)) << "more than the ambient at factor 0";
    EXPECT_EQ(PixelsOff(none, below), 0);
}

// The developer page's plane views reach every swarm draw's state: the body's normals as colours,
// the spot intensity, the dirt and oil cycle, the MIP bias and anisotropic filtering each change
// the picture (each against its reference), and put back the plane draws byte for byte as before.
TEST_F(GfxSwarmPlaneGL, ThePagesPlaneViewsChangeThePictureAndBackLeaveItAsBefore)
{
    pmTexture* skin = nullptr;
    gfxSwarmPlaneInstance instance;
    ASSERT_NO_FATAL_FAILURE(CheckeredSpitfire(m_planes, &skin, &instance));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    // Low over the wing from behind and some way off, so the skin shrinks and runs away from the
    // camera (the filtering shows).
    const maMatrix4x4 place = Placement(0.4f, -1.25f, 0.2f, 0.0f, -2.5f, 22.0f);
    gfxSwarmPlaneRenderOptions& options = gfxSwarmPlanes_AccessOptions();
    const gfxSwarmPlaneRenderOptions started = options;
    // The usual picture with the page's filtering switch on.
    options.anisotropic = true;
    const gfxSwarmPlaneRenderOptions saved = options;
    auto draw = [&](const char* stem) {
        SetLighting(0.35f, 0.8f);
        SetVector("g_pmLightSpecular0", 0.6f, 0.6f, 0.6f, 1.0f);
        return Frame(stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    const std::vector<uint8_t> usual = draw("swarmplanes_views_usual");
    ASSERT_GT(Lit(usual), int(kWidth * kHeight / 50));
    twSwarmExpectReference(usual, kWidth, kHeight, "swarmplanes_views_usual");

    const struct
    {
        const char* stem;
        void (*set)(gfxSwarmPlaneRenderOptions&);
        int atLeast; // pixels off by more than 16 from the usual picture
    } views[] = {
        {"swarmplanes_views_normals", [](gfxSwarmPlaneRenderOptions& o) { o.normalsAsColours = true; }, 2000},
        {"swarmplanes_views_spot2", [](gfxSwarmPlaneRenderOptions& o) { o.spotIntensity = 2.0f; }, 50},
        {"swarmplanes_views_spot0", [](gfxSwarmPlaneRenderOptions& o) { o.spotIntensity = 0.0f; }, 50},
        {"swarmplanes_views_dirt", [](gfxSwarmPlaneRenderOptions& o) { o.dirtCycling = true, o.dirtPhase = 3.14159265f; }, 1000},
        {"swarmplanes_views_oil", [](gfxSwarmPlaneRenderOptions& o) { o.dirtCycling = true, o.dirtPhase = 0.0f; }, 50},
        {"swarmplanes_views_mipbias", [](gfxSwarmPlaneRenderOptions& o) { o.mipMapBias = 4.0f; }, 200},
        {"swarmplanes_views_trilinear", [](gfxSwarmPlaneRenderOptions& o) { o.anisotropic = false; }, 20},
    };
    for (const auto& view : views)
    {
        options = saved;
        view.set(options);
        const std::vector<uint8_t> shown = draw(view.stem);
        EXPECT_GE(PixelsOff(usual, shown), view.atLeast) << view.stem;
        twSwarmExpectReference(shown, kWidth, kHeight, view.stem);
        options = saved;
        EXPECT_TRUE(draw("swarmplanes_views_back") == usual) << "after " << view.stem;
    }
    // The vector the shader reads: all 0 as usual; the dirt and the oil take turns.
    const struct
    {
        bool normals;
        float spot;
        bool cycling;
        float phase;
        float x, y, z, w;
    } vectors[] = {
        {false, 1.0f, false, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, 1.5f, false, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f},
        {false, 1.0f, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {false, 1.0f, true, 3.14159265f, 0.0f, 0.0f, 1.0f, 0.0f},
        {false, 0.0f, true, 1.5707964f, 0.0f, -1.0f, 0.5f, 0.5f},
    };
    for (const auto& v : vectors)
    {
        gfxSwarmPlaneRenderOptions o;
        o.normalsAsColours = v.normals, o.spotIntensity = v.spot, o.dirtCycling = v.cycling, o.dirtPhase = v.phase;
        const maVector4D views = gfxSwarmPlane_ViewsVector(o);
        EXPECT_NEAR(v.x, views.x, 1e-6f);
        EXPECT_NEAR(v.y, views.y, 1e-6f);
        EXPECT_NEAR(v.z, views.z, 1e-6f) << v.phase;
        EXPECT_NEAR(v.w, views.w, 1e-6f) << v.phase;
    }
    options = started;
    gfxSwarmPlaneRenderOptions o;
    EXPECT_TRUE(o.anisotropic) << "the swarm draws filter anisotropically as they start";
    o.anisotropic = true;
    EXPECT_EQ(10, gfxSwarmPlane_SamplerState(o).filter);
    EXPECT_EQ(3u, gfxSwarmPlane_SamplerState(o).maxAnisotropy);
    o.anisotropic = false;
    o.mipMapBias = -2.5f;
    EXPECT_EQ(pmSamplerState_TrilinearWrap.filter, gfxSwarmPlane_SamplerState(o).filter);
    EXPECT_EQ(-2.5f, gfxSwarmPlane_SamplerState(o).mipLodBias) << "no allPlanes record: its bias is 0";
    options = saved;
    m_planes.clear();
    pmTexture_Destroy(skin);
}

// The passes after a swarm pass sample as they did before it: under the pass's scope each of the
// swarm's samplers is asked for its old state again and binds its old GL sampler object at the
// next flush; without the scope they all keep the planes' filtering (anisotropic on the mipped
// skin's unit, trilinear on the others).
TEST_F(GfxSwarmPlaneGL, ThePassesAfterASwarmPassSampleAsTheyDidBeforeIt)
{
    pmTexture* skin = nullptr;
    gfxSwarmPlaneInstance instance;
    ASSERT_NO_FATAL_FAILURE(CheckeredSpitfire(m_planes, &skin, &instance));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    const maMatrix4x4 place = Placement(0.4f, -1.25f, 0.2f, 0.0f, -2.5f, 22.0f);
    gfxSwarmPlaneRenderOptions& options = gfxSwarmPlanes_AccessOptions();
    const gfxSwarmPlaneRenderOptions saved = options;
    options.anisotropic = true;
    for (const bool scoped : {true, false})
    {
        SCOPED_TRACE(scoped ? "under the scope" : "without it");
        std::vector<GLint> before, after;
        std::vector<const pmSamplerState*> requested;
        const std::vector<uint8_t> frame = Frame(scoped ? "swarmplanes_samplers_scoped" : "swarmplanes_samplers_unscoped", [&] {
            for (int32_t i = 0; i < gfxSwarm_SamplerCount; ++i)
                pmSamplerState_Set(&pmSamplerState_PointClamp, i);
            pmSamplerState_Flush();
            for (int32_t i = 0; i < gfxSwarm_SamplerCount; ++i)
                before.push_back(pmTestBoundSampler(GLuint(i)));
            {
                std::optional<gfxSwarmSamplerScope> scope;
                if (scoped)
                    scope.emplace();
                gfxSwarm_SetOpaqueRenderStates();
                pmMatrixStack_PushSetMatrix(&place);
                gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
                pmMatrixStack_PopMatrix();
            }
            pmSamplerState_Flush();
            for (int32_t i = 0; i < gfxSwarm_SamplerCount; ++i)
            {
                after.push_back(pmTestBoundSampler(GLuint(i)));
                requested.push_back(pmSamplerState_GetRequested(i));
            }
        });
        EXPECT_GT(Lit(frame), int(kWidth * kHeight / 50)) << "the plane was not drawn";
        ASSERT_EQ(after.size(), size_t(gfxSwarm_SamplerCount));
        for (int32_t i = 0; i < gfxSwarm_SamplerCount; ++i)
        {
            EXPECT_NE(before[size_t(i)], 0) << i;
            if (scoped)
            {
                EXPECT_EQ(requested[size_t(i)], &pmSamplerState_PointClamp) << i;
                EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
            }
            else
            {
                EXPECT_NE(requested[size_t(i)], &pmSamplerState_PointClamp) << i;
                EXPECT_NE(after[size_t(i)], before[size_t(i)]) << i;
            }
        }
    }
    options = saved;
    m_planes.clear();
    pmTexture_Destroy(skin);
}

// The page's two bounding streams of the drawn level: every node's box of the level's own
// bounding-box stream (yellow, twelve lines a box) and a line from each node to its parent (cyan).
// The pass draws them over the plane only while asked; drawn with the immediate shader they show.
TEST_F(GfxSwarmPlaneGL, TheBoundingStreamsDrawTheLevelsBoxesAndHierarchy)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instance;
    gfxSwarmPlaneInstance* slots[1] = {&instance};
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    const maMatrix4x4 place = Placement(0.6f, -0.5f, 0.2f, 0.0f, 0.0f, 18.0f);
    gfxSwarmPlaneCuller culler{1};
    culler.SetInput(0, true, place, 1.0f);
    const gfxSwarmPlaneCullView view = CameraCullView(actor);
    culler.Start(view);
    culler.Wait();

    // The counts, then the pictures, with the immediate shader current.
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    int32_t children = 0;
    for (int32_t n = 0; n < lod.GetNodeCount(); ++n)
        children += lod.GetParent(uint16_t(n)) != gfxSwarmLOD_NoNode ? 1 : 0;
    pmShader* lines = pmShader_Load("PM_Im3DPC");
    ASSERT_NE(lines, nullptr);
    // The debug lines' immediate vertices and formats, for this test alone.
    pmDrawImmediateVertices_Startup(1 << 16);
    const bool formats = gfxDebugDraw_AreVertexFormatsReady();
    if (!formats)
        gfxDebugDraw_CreateVertexFormats();
    int32_t boxCount = 0, lineCount = 0;
    const auto streams = [&](const char* stem, bool boxes, bool hierarchy) {
        return Frame(stem, [&] {
            pmShader_SetCurrent(lines);
            pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
            gfxDebugDraw_SetColour(boxes ? 1.0f : 0.0f, 1.0f, hierarchy ? 1.0f : 0.0f, 1.0f);
            if (boxes)
                boxCount = gfxSwarmPlane_DrawBoundsStream(actor, 0, 1.0f, place);
            if (hierarchy)
                lineCount = gfxSwarmPlane_DrawHierarchyStream(actor, 0, 1.0f, place);
        });
    };
    const std::vector<uint8_t> boxes = streams("swarmplanes_streams_boxes", true, false);
    const std::vector<uint8_t> hierarchy = streams("swarmplanes_streams_hierarchy", false, true);
    gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(boxCount, 0);
    EXPECT_LE(boxCount, lod.GetNodeCount());
    EXPECT_EQ(children, lineCount);
    EXPECT_GT(Lit(boxes), 300);
    EXPECT_GT(Lit(hierarchy), 20);
    twSwarmExpectReference(boxes, kWidth, kHeight, "swarmplanes_streams_boxes");
    twSwarmExpectReference(hierarchy, kWidth, kHeight, "swarmplanes_streams_hierarchy");
    EXPECT_EQ(0, gfxSwarmPlane_DrawBoundsStream(actor, 7, 1.0f, place)) << "no such level";
    EXPECT_EQ(0, gfxSwarmPlane_DrawHierarchyStream(actor, -1, 1.0f, place));

    // The pass: the level drawn first, then a draw per line of each stream asked for.
    gfxSwarmPlane_ResetSelfShadow();
    gfxSwarmPlaneRenderOptions options;
    options.levelOverride = 0;
    const auto passDraws = [&](bool boxesOn, bool hierarchyOn) {
        options.drawBoundingVolumeStream = boxesOn;
        options.drawBoundingVolumeHierarchyStream = hierarchyOn;
        uint32_t draws = 0;
        Frame("swarmplanes_streams_pass", [&] {
            pmDrawStats_Reset();
            gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 1, culler, kFieldOfView, options);
            draws = pmDrawStats_Get().draws;
        });
        return draws;
    };
    const uint32_t plane = passDraws(false, false);
    EXPECT_EQ(plane + uint32_t(12 * boxCount), passDraws(true, false));
    EXPECT_EQ(plane + uint32_t(lineCount), passDraws(false, true));
    EXPECT_EQ(plane + uint32_t(12 * boxCount + lineCount), passDraws(true, true));
    if (!formats)
        gfxDebugDraw_DestroyVertexFormats();
    pmDrawImmediateVertices_Shutdown();
    pmShader_Destroy(lines);
}

// Cloud between the viewer and a plane thins it out by its visibility factor: each pixel is
// either the clear plane's own or left out, the share left out follows the factor (an even 4 x 4
// pattern), a plane wholly in cloud draws nothing, and the next plane draws whole again.
TEST_F(GfxSwarmPlaneGL, CloudThinsThePlaneByItsVisibilityFactor)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    const maMatrix4x4 place = Placement(0.4f, -0.5f, 0.2f, 0.0f, -2.0f, 11.0f);
    auto draw = [&](const char* stem, float visibility) {
        instance.visibilityFactor = visibility;
        return Frame(stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    auto covered = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
        return count;
    };
    const std::vector<uint8_t> clear = draw("swarmplanes_cloud_clear", 1.0f);
    const int whole = covered(clear);
    ASSERT_GT(whole, 2000);
    const struct
    {
        const char* stem;
        float visibility;
    } cases[] = {{"swarmplanes_cloud_075", 0.75f}, {"swarmplanes_cloud_050", 0.5f}, {"swarmplanes_cloud_025", 0.25f},
                 {"swarmplanes_cloud_000", 0.0f}, {"swarmplanes_cloud_below0", -0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stem);
        const std::vector<uint8_t> thinned = draw(c.stem, c.visibility);
        int foreign = 0;
        for (size_t i = 0; i < thinned.size(); i += 4)
        {
            const bool left = (thinned[i] | thinned[i + 1] | thinned[i + 2]) == 0;
            const bool same = std::abs(int(thinned[i]) - int(clear[i])) <= 2 &&
                              std::abs(int(thinned[i + 1]) - int(clear[i + 1])) <= 2 &&
                              std::abs(int(thinned[i + 2]) - int(clear[i + 2])) <= 2;
            foreign += left || same ? 0 : 1;
        }
        EXPECT_EQ(foreign, 0) << "pixels that are neither the clear plane's nor left out";
        const float share = std::max(c.visibility, 0.0f);
        EXPECT_NEAR(float(covered(thinned)), share * float(whole), 0.04f * float(whole) + 16.0f);
    }
    // The fade is the drawn plane's alone.
    const std::vector<uint8_t> again = draw("swarmplanes_cloud_again", 1.0f);
    EXPECT_EQ(covered(again), whole);
    EXPECT_EQ(pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_tarnwing2CloudFade"))[0], 0.0f);
}

// The ace-kill highlight: nothing until a highlight node is marked with the highlight mode on;
// after 20 frames the marked wing draws as the plain loop of the highlight nodes with the
// highlight shader at full visibility; levels 3 and 4 have no highlight; the ambient colours come
// back; the actor's pass draws only highlighted instances with an entity.
TEST_F(GfxSwarmPlaneGL, AceKillHighlightDrawsTheMarkedHighlightNodes)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.State().matrix = Placement(0.4f, -0.5f, 0.2f, 0.0f, -2.0f, 16.0f);
    const uint16_t wing = lod.FindNodeByName("LWing");
    ASSERT_NE(wing, gfxSwarmLOD_NoNode);
    ASSERT_TRUE(lod.IsNodeFlagSet(wing, gfxSwarmPlaneNodeFlag_Highlight));

    auto highlight = [&](const char* stem, int32_t level, bool* drawn) {
        return Frame(stem, [&] {
            const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, 1.0f);
            pmMatrixStack_PushSetMatrix(&scaled);
            *drawn = gfxSwarmPlane_DrawLevelHighlight(actor, instance, level);
            pmMatrixStack_PopMatrix();
        });
    };
    bool drawn = false;
    EXPECT_EQ(Lit(highlight("swarmplanes_nohighlight", 0, &drawn)), 0);
    EXPECT_TRUE(drawn);
    instance.SetHighlightMode(true);
    instance.SetNodeMark(wing, 1);
    for (int32_t frame = 0; frame < 20; ++frame)
        instance.UpdateHighlights();
    ASSERT_FLOAT_EQ(instance.GetNodeHighlight(wing), 1.0f);
    SetVector("g_pmAmbientColor", 0.2f, 0.3f, 0.4f, 1.0f);
    const std::vector<uint8_t> shown = highlight("swarmplanes_highlight", 0, &drawn);
    const float* ambient = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmAmbientColor"));
    EXPECT_EQ(ambient[0], 0.2f);
    EXPECT_EQ(ambient[2], 0.4f);
    const std::vector<uint8_t> reference = Frame("swarmplanes_highlightreference", [&] {
        std::vector<uint8_t> visible(size_t(lod.GetNodeCount()), 0);
        for (size_t n = 0; n < visible.size(); ++n)
            visible[n] = lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_Highlight) &&
                                 instance.GetNodeHighlight(uint16_t(n)) > 0.001f
                             ? 1
                             : 0;
        SetVector("g_pmAmbientColor", 1.0f, 1.0f, 1.0f, 1.0f);
        SetVector("m_pmdiffusecolor", 1.0f, 1.0f, 1.0f, 1.0f);
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("m_highlightVisibillity"), 1.0f);
        DrawPlainNodes(actor, instance, 0, visible, actor.GetShader(gfxSwarmActorPlane::Shader_Highlight));
    });
    EXPECT_GT(Lit(shown), 100);
    EXPECT_LE(PixelsOff(shown, reference), int(kWidth * kHeight / 100));
    // The highlight covers less than the whole plane.
    const std::vector<uint8_t> body = Frame("swarmplanes_highlightbody", [&] { DrawPlain(actor, instance, 0); });
    EXPECT_LT(Lit(shown), Lit(body));
    EXPECT_EQ(Lit(highlight("swarmplanes_highlightlevel3", 3, &drawn)), 0);
    EXPECT_FALSE(drawn);

    // The actor's pass: highlighted instances with an entity only.
    gfxSwarmPlaneCuller culler{2};
    culler.SetInput(0, true, instance.State().matrix, 1.0f);
    culler.SetInput(1, false, maMatrix4x4_Identity, 1.0f);
    gfxSwarmPlaneInstance* slots[2] = {&instance, nullptr};
    int32_t count = -1;
    const std::vector<uint8_t> noEntity = Frame("swarmplanes_highlightnoentity", [&] {
        count = gfxSwarmPlane_RenderAceKillHighlights(actor, slots, 2, culler);
    });
    EXPECT_EQ(count, 0);
    instance.entityId = 3;
    Frame("swarmplanes_highlightnotace", [&] { count = gfxSwarmPlane_RenderAceKillHighlights(actor, slots, 2, culler); });
    EXPECT_EQ(count, 0);
    instance.State().aceKill = 1;
    const std::vector<uint8_t> pass = Frame("swarmplanes_highlightpass", [&] {
        count = gfxSwarmPlane_RenderAceKillHighlights(actor, slots, 2, culler);
    });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Lit(noEntity), 0);
    EXPECT_LE(PixelsOff(pass, shown), int(kWidth * kHeight / 100));
    // The mode off zeroes the values: nothing is drawn.
    instance.SetHighlightMode(false);
    instance.UpdateHighlights();
    EXPECT_EQ(Lit(Frame("swarmplanes_highlightoff", [&] {
                  gfxSwarmPlane_RenderAceKillHighlights(actor, slots, 2, culler);
              })),
              0);
}

// The base skin: the pack twtexpack made from the plane's skin description fills the named
// textures "<model>_D" and "_DX"; the body then carries the skin's pattern (the plain loop binding
// the same texture draws the same picture), damaged nodes take the damaged skin, and without the
// pack the paint stays flat.
TEST_F(GfxSwarmPlaneGL, TheBaseSkinPackPatternsTheBodyAndDamagedNodesTakeTheDamagedSkin)
{
    auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string stem =
        std::string(std::getenv("TW_BINARY_DIR")) + "/data/stage/texpacks/planes/spitfire_lo.texpack.w32.chunk";
    std::vector<uint8_t> header = readFile(stem);
    std::vector<uint8_t> images = readFile(stem + ".vram");
    ASSERT_FALSE(header.empty() || images.empty()) << "the demo data is built before the tests: " << stem;
    const bool packsStarted = pmTexturePack_IsStarted();
    if (!packsStarted)
        pmTexturePack_Startup(4, 64);

    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    EXPECT_EQ(actor.GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse), nullptr) << "no pixels before the pack";
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.State().matrix = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f);
    SetLighting(1.0f, 0.0f);
    auto draw = [&](const char* name) {
        return Frame(name, [&] {
            pmMatrixStack_PushSetMatrix(&instance.State().matrix);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
            pmMatrixStack_PopMatrix();
        });
    };
    // Distinct colours of the picture's covered pixels.
    auto colours = [](const std::vector<uint8_t>& rgba) {
        std::vector<uint32_t> seen;
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            const uint32_t c = uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
            if (c != 0 && std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        }
        return seen.size();
    };
    auto brightness = [](const std::vector<uint8_t>& rgba) {
        long sum = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        return sum;
    };
    const std::vector<uint8_t> flat = draw("swarmplanes_unskinned");
    EXPECT_LE(colours(flat), 4u);

    pmTexturePack* pack = pmTexturePack_CreateFromMemorySized(header.data(), uint32_t(header.size()), images.data(),
                                                              uint32_t(images.size()));
    ASSERT_NE(pack, nullptr);
    pmTexture* diffuse = actor.GetSkinTexture(gfxSwarmActorPlane::Skin_Diffuse);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_STREQ(pmTexture_GetName(diffuse), "spitfire_D");
    EXPECT_EQ(pmTexture_GetWidth(diffuse), 64u);
    for (int32_t which = 0; which < gfxSwarmActorPlane::Skin_Count; ++which)
        EXPECT_NE(actor.GetSkinTexture(which), nullptr) << gfxSwarmActorPlane::GetSkinSuffix(which);

    const std::vector<uint8_t> skinned = draw("swarmplanes_skinned");
    EXPECT_GT(colours(skinned), 20u);
    EXPECT_LT(brightness(skinned), brightness(flat)) << "the skin darkens the paint in places";
    const std::vector<uint8_t> reference = Frame("swarmplanes_skinnedreference", [&] {
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), diffuse);
        DrawPlain(actor, instance, 0);
    });
    EXPECT_LE(PixelsOff(skinned, reference), int(kWidth * kHeight / 100));

    // A damaged wing takes the scorched skin.
    const uint16_t wing = actor.GetLODs()[0].FindNodeByName("LWing");
    instance.SetNodeState(0, wing, 1, false);
    const std::vector<uint8_t> damaged = draw("swarmplanes_skinneddamaged");
    EXPECT_LT(brightness(damaged), brightness(skinned));
    EXPECT_GT(PixelsOff(damaged, skinned), 300);

    m_planes.clear();
    pmTexturePack_Destroy(pack);
    if (!packsStarted)
        pmTexturePack_Shutdown();
}

namespace
{
// A 4 x 4 texture of one colour (0xAARRGGBB).
pmTexture* SolidTexture(const char* name, uint32_t argb)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)});
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, texels.data(), texels.size()};
    std::vector<uint8_t> file;
    if (!pmDds_Write(image, &file))
        return nullptr;
    pmTexture* texture = pmTexture_CreateNamed(name);
    if (texture != nullptr)
        pmTexture_LoadFromMemory(texture, file.data(), file.size());
    return texture;
}

pmModelCommandHandler s_decalPreviousDraw = nullptr;
void DrawNodeWithDecals(uint32_t operandCount, uint32_t word, const uint32_t* operands)
{
    gfxPlaneColorAndDecals_ApplyNodeDecals(false);
    s_decalPreviousDraw(operandCount, word, operands);
}
}  // namespace

// The decal shader on llvmpipe: with blank decals and an empty colour mask it draws the body as the
// plain shader does; a red decal placed on the left wing reddens only pixels of that wing; a mask
// share of body colour 0 recolours the body.
TEST_F(GfxSwarmPlaneGL, TheDecalShaderDrawsADecalOnlyOnItsNode)
{
    twLogCapture log;
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.ResolveModels();
    pmShader* decalShader = pmShader_Load("DiffuseNormalSpecDecal");
    ASSERT_NE(decalShader, nullptr);
    ASSERT_NE(pmShader_GetProgram(decalShader, 0), 0u);
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();

    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.State().matrix = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f);
    SetLighting(1.0f, 0.0f);
    pmTexture* white = SolidTexture("decaltest_white", 0xFFFFFFFF);
    pmTexture* noMask = SolidTexture("decaltest_nomask", 0xFF000000);
    pmTexture* redMask = SolidTexture("decaltest_redmask", 0xFFFF0000);
    pmTexture* red = SolidTexture("decaltest_red", 0xFFFF0000);
    ASSERT_TRUE(white != nullptr && noMask != nullptr && redMask != nullptr && red != nullptr);
    // Empty decal entries bind the default black transparent texture.
    const bool defaultsStarted = pmTextureDefaults_GetStartupCount() > 0;
    if (!defaultsStarted)
        pmTextureDefaults_Startup();
    ASSERT_NE(pmTextureDefaults_GetBlackTransparent(), nullptr);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), white);

    // One decal on the left wing covering the skin square (0, 0)-(1, 1); default colour 0 grey.
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    const uint16_t wing = lod.FindNodeByName("LWing");
    ASSERT_NE(wing, gfxSwarmLOD_NoNode);
    gfxPlaneDecals decals;
    gfxPlaneDecal decal;
    gfxPlaneDecalLocation location;
    location.PartName = "LWing";
    location.Size_Texel = maVector2D(1024.0f, 1024.0f);
    decal.Locations.push_back(location);
    decals.Decals.push_back(decal);
    decals.Default_Diffuse_Color_0_255 = maVector3D(128.0f, 128.0f, 128.0f);
    gfxPlaneDecalSet set;
    set.Init(5, &decals, uint32_t(lod.GetNodeCount()));
    std::vector<std::string> names(size_t(lod.GetNodeCount()));
    names[wing] = "L0_LWing";
    set.ResolveNodes(0, names, "spitfire", nullptr);
    set.SetColorMasks(noMask, redMask);
    gfxPlaneColorScheme scheme(set);
    gfxPlaneDecalTexture sheet;
    sheet.Size_Texel = maVector2D(256.0f, 256.0f);
    sheet.diffuseTexture = sheet.specularTexture = red;

    std::vector<uint8_t> visible(size_t(lod.GetNodeCount()), 0);
    for (size_t n = 0; n < visible.size(); ++n)
        visible[n] = !lod.IsGlassNode(uint16_t(n)) && !lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_DamagedOnly);
    auto draw = [&](const char* stem, pmShader* shader, bool decalled, const std::vector<uint8_t>& nodes) {
        return Frame(stem, [&] {
            if (decalled)
            {
                gfxPlaneColorAndDecals_ApplyScheme(&scheme);
                s_decalPreviousDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
                pmModelCommandStream_SetHandler(pmModelCommand_DrawId, DrawNodeWithDecals);
            }
            DrawPlainNodes(actor, instance, 0, nodes, shader);
            if (decalled)
            {
                pmModelCommandStream_SetHandler(pmModelCommand_DrawId, s_decalPreviousDraw);
                gfxPlaneColorAndDecals_ClearCurrentScheme();
            }
        });
    };
    const std::vector<uint8_t> plain = draw("swarmplanes_decalplain", actor.GetShader(gfxSwarmActorPlane::Shader_Body),
                                            false, visible);
    ASSERT_GT(Lit(plain), 1000);
    const std::vector<uint8_t> blank = draw("swarmplanes_decalblank", decalShader, true, visible);
    EXPECT_LE(PixelsOff(blank, plain), int(kWidth * kHeight / 100));

    std::vector<uint8_t> wingOnly(visible.size(), 0);
    wingOnly[wing] = 1;
    const std::vector<uint8_t> wingPixels = draw("swarmplanes_decalwing", decalShader, true, wingOnly);
    scheme.SetDecal(decals.Decals[0], &sheet);
    const std::vector<uint8_t> decalled = draw("swarmplanes_decalred", decalShader, true, visible);
    int changed = 0, outside = 0, reddened = 0;
    for (size_t i = 0; i + 3 < decalled.size(); i += 4)
    {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(int(decalled[i + c]) - int(blank[i + c])) > 16;
        if (!differs)
            continue;
        ++changed;
        outside += (wingPixels[i] | wingPixels[i + 1] | wingPixels[i + 2]) == 0 ? 1 : 0;
        reddened += decalled[i] > decalled[i + 1] + 40 && decalled[i] > decalled[i + 2] + 40 ? 1 : 0;
    }
    EXPECT_GT(changed, 100);
    EXPECT_LE(outside, changed / 100 + 2) << "the decal shows beyond its node";
    EXPECT_GE(reddened, changed * 9 / 10);
    EXPECT_LT(changed, Lit(wingPixels)) << "the decal covers a square of the wing's skin, not all of it";

    // A mask all red weighs body colour 0 fully: a new colour 0 of blue turns the body blue.
    scheme.SetDecal(decals.Decals[0], nullptr);
    scheme.SetColor(0, maVector3D(0.0f, 0.0f, 1.0f));
    set.SetColorMasks(redMask, redMask);
    const std::vector<uint8_t> recoloured = draw("swarmplanes_decalrecoloured", decalShader, true, visible);
    // The white skin becomes 1 + (blue - grey) = (0.5, 0.5, 1) times the model colour: red and
    // green halve, blue stays.
    int bluer = 0;
    for (size_t i = 0; i + 3 < recoloured.size(); i += 4)
        bluer += recoloured[i] + 16 < blank[i] && recoloured[i + 1] + 16 < blank[i + 1] &&
                         std::abs(int(recoloured[i + 2]) - int(blank[i + 2])) <= 8
                     ? 1
                     : 0;
    EXPECT_GT(bluer, Lit(plain) * 9 / 10);

    m_planes.clear();
    pmShader_Destroy(decalShader);
    for (pmTexture* texture : {white, noMask, redMask, red})
        pmTexture_Destroy(texture);
    if (!defaultsStarted)
        pmTextureDefaults_ShutDown();
}

namespace
{
// The decal symbols a plain-loop draw sets by hand: the mask, the old and new colour 0 (the other
// two unused by the mask), the boost and entry 0 (entry 1 blank).
void SetPlainDecalSymbols(pmTexture* mask, const maVector3D& oldColour, const maVector3D& newColour, pmTexture* decal,
                          float offsetX, float offsetY, float sizeInv)
{
    pmTexture* blank = pmTextureDefaults_GetBlackTransparent();
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_colorMaskTexture"), mask);
    pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_oldDiffuseColor0"), oldColour.x, oldColour.y, oldColour.z);
    pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_newDiffuseColor0"), newColour.x, newColour.y, newColour.z);
    for (const char* name : {"g_oldDiffuseColor1", "g_newDiffuseColor1", "g_oldDiffuseColor2", "g_newDiffuseColor2"})
        pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId(name), 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_tarnwing2DecalBoost"), 1.0f);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_diffuseDecalTexture0"), decal != nullptr ? decal : blank);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_specularDecalTexture0"), decal != nullptr ? decal : blank);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_decalOffset0"), offsetX, offsetY);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_decalSizeInv0"), sizeInv, sizeInv);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_diffuseDecalTexture1"), blank);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_specularDecalTexture1"), blank);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_decalOffset1"), 0.0f, 0.0f);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_decalSizeInv1"), 1.0f, 1.0f);
}
}  // namespace

// The records of a decal plane type: the spitfire with one decal on its left wing in the corner
// (0, 0)-(256, 256) of its skin, colour 0 painted grey; the decal list with "testred" (a 256 x 128
// sheet); "allPlanes" with a decal boost of 1.
static void LoadDecalRecords()
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* planes = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes");
    EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), planes, R"(
        <dbNamedObject name="spitfire" type="gfxSwarmActorPlaneProperties">
          <dbAttribute name="Decals">
            <dbVector name="Decals" size="1">
              <dbVectorElement>
                <dbAttribute name="Name" value="WingMark" />
                <dbAttribute name="Default_Texture" value="testred" />
                <dbVector name="Locations" size="1">
                  <dbVectorElement>
                    <dbAttribute name="PartName" value="LWing" />
                    <dbAttribute name="TopLeft_Texel"><dbAttribute name="x" value="0" /><dbAttribute name="y" value="0" /></dbAttribute>
                    <dbAttribute name="Size_Texel"><dbAttribute name="x" value="256" /><dbAttribute name="y" value="256" /></dbAttribute>
                  </dbVectorElement>
                </dbVector>
              </dbVectorElement>
            </dbVector>
            <dbAttribute name="Default_Diffuse_Color_0_255"><dbAttribute name="x" value="128" /><dbAttribute name="y" value="128" /><dbAttribute name="z" value="128" /></dbAttribute>
          </dbAttribute>
        </dbNamedObject>)"));
    EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), planes, R"(
        <dbNamedObject name="decalTextures" type="gfxPlaneDecalTextures">
          <dbVector name="DecalTextures" size="1">
            <dbVectorElement>
              <dbAttribute name="TextureName" value="testred" />
              <dbAttribute name="Size_Texel"><dbAttribute name="x" value="256" /><dbAttribute name="y" value="128" /></dbAttribute>
            </dbVectorElement>
          </dbVector>
        </dbNamedObject>)"));
    EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), planes, R"(
        <dbNamedObject name="allPlanes" type="gfxSwarmActorPlaneAllProperties">
          <dbAttribute name="DecalBoost" value="1.0" />
          <dbAttribute name="CrewDrawDistance" value="250.0" />
        </dbNamedObject>)"));
}

// Two planes of a type with decals through the plane pass: the first carries a network player's
// choice (a red decal on its left wing, body colour 0 turned blue), the second the
// type's defaults. The pass gives the body the decal shader, the scheme before each plane and each
// node's entries; the plain loop sets the same symbols by hand per group of nodes.
TEST_F(GfxSwarmPlaneGL, PlanesWithDecalsDrawThroughThePassAsThePlainLoopOfTheirNodes)
{
    twLogCapture log;
    LoadDecalRecords();
    const bool defaultsStarted = pmTextureDefaults_GetStartupCount() > 0;
    if (!defaultsStarted)
        pmTextureDefaults_Startup();
    gfxPlaneColorAndDecals_Startup(gfxPlaneColorAndDecals_GetDecalTextureCount());
    // The pack's and the skin's pixels, put straight into the named textures they fill.
    pmTexture* red = SolidTexture("testred_d", 0xFFFF0000);
    pmTexture* mask = SolidTexture("spitfire_M", 0xFFFF0000);
    pmTexture* damagedMask = SolidTexture("spitfire_MX", 0xFF000000);
    ASSERT_TRUE(red != nullptr && mask != nullptr && damagedMask != nullptr);
    ASSERT_EQ(gfxPlaneColorAndDecals_GetDecalTexture(0)->diffuseTexture, red);

    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire", true));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_TRUE(actor.UsesDecals());
    ASSERT_NE(actor.GetDecalSet(), nullptr);
    EXPECT_EQ(actor.GetDecalSet()->GetColorMask(), mask);
    actor.ResolveModels();
    pmShader* decalShader = gfxPlaneColorAndDecals_GetDecalShader();
    ASSERT_NE(decalShader, nullptr);
    EXPECT_EQ(actor.GetShader(gfxSwarmActorPlane::Shader_Body), decalShader);
    EXPECT_EQ(actor.GetShader(gfxSwarmActorPlane::Shader_ReflectiveBody), nullptr);
    EXPECT_EQ(actor.GetShader(gfxSwarmActorPlane::Shader_Body2PointLights), nullptr);
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();

    // The first plane seen from above and behind, the second beside it.
    SetLighting(1.0f, 0.0f);
    gfxSwarmPlaneInstance instances[2];
    const maMatrix4x4 places[2] = {Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f),
                                   Placement(0.4f, -0.6f, 0.0f, 9.0f, -3.0f, 22.0f)};
    gfxSwarmPlaneCuller culler{2};
    for (int32_t i = 0; i < 2; ++i)
    {
        instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride(), actor.GetDecalSet());
        instances[i].State().matrix = places[i];
        culler.SetInput(uint32_t(i), true, places[i], 1.0f);
    }
    ASSERT_NE(instances[0].GetColorScheme(), nullptr);
    const maVector3D blue(0.0f, 0.0f, 1.0f);
    instances[0].SetCustomDecal(0, 0);
    instances[0].SetCustomColour(0, blue);
    const gfxSwarmPlaneCullView view = CameraCullView(actor);
    ASSERT_EQ(culler.Start(view), 1u);
    culler.Wait();
    gfxSwarmPlaneInstance* slots[2] = {&instances[0], &instances[1]};
    gfxSwarmPlaneRenderOptions options;
    options.levelOverride = 0;
    const std::vector<uint8_t> rendered = Frame("swarmplanes_decalpass", [&] {
        const gfxSwarmPlaneRenderStats stats = gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
        EXPECT_EQ(stats.perLevel[0], 2);
    });
    EXPECT_EQ(gfxPlaneColorAndDecals_GetCurrentScheme(), nullptr) << "a scheme stayed current after the pass";
    EXPECT_EQ(instances[0].GetColorScheme()->GetLevel(), 0u);

    // The plain loop: per plane, the nodes but the wing with blank decals, then the wing with its decal.
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    const uint16_t wing = lod.FindNodeByName("LWing");
    ASSERT_NE(wing, gfxSwarmLOD_NoNode);
    std::vector<uint8_t> body(size_t(lod.GetNodeCount()), 0);
    for (size_t n = 0; n < body.size(); ++n)
        body[n] = !lod.IsGlassNode(uint16_t(n)) && !lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_DamagedOnly) &&
                          n != wing
                      ? 1
                      : 0;
    std::vector<uint8_t> wingOnly(body.size(), 0);
    wingOnly[wing] = 1;
    const maVector3D grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
    const auto plain = [&](const char* stem, bool withDecal) {
        return Frame(stem, [&] {
            pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_tarnwing2Reflectivity"), 0.0f, 0.0f, 0.0f, 0.0f);
            for (int32_t i = 0; i < 2; ++i)
            {
                const maVector3D& colour = i == 0 ? blue : grey;
                SetPlainDecalSymbols(mask, grey, colour, nullptr, 0.0f, 0.0f, 1.0f);
                DrawPlainNodes(actor, instances[i], 0, body, decalShader);
                // The decal's fit: 256 x 128 sheet units into a 256 x 256 corner of the skin: s 0.25,
                // y margin 0.0625. (The skin's coordinates are the node's, an eighth a unit: the
                // wing's upper face holds 0 to 0.32 across and 0 to 0.125 along, from its middle.)
                SetPlainDecalSymbols(mask, grey, colour, i == 0 && withDecal ? red : nullptr, 0.0f, 0.0625f, 4.0f);
                DrawPlainNodes(actor, instances[i], 0, wingOnly, decalShader);
            }
        });
    };
    const std::vector<uint8_t> reference = plain("swarmplanes_decalreference", true);
    const std::vector<uint8_t> undecalled = plain("swarmplanes_decalreferencebare", false);
    EXPECT_GT(Lit(reference), int(kWidth * kHeight / 50));
    EXPECT_LE(PixelsOff(rendered, reference), int(kWidth * kHeight / 100)) << "pixels off by more than 16";
    // The decal shows, on the first plane only: as many reddened pixels as the plain loop has (the
    // tolerance above is larger than the decal).
    const auto reddened = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > rgba[i + 2] + 40 && rgba[i] > rgba[i + 1] + 40 ? 1 : 0;
        return count;
    };
    EXPECT_GT(PixelsOff(reference, undecalled), 50);
    EXPECT_GT(reddened(reference), 50);
    EXPECT_NEAR(reddened(rendered), reddened(reference), reddened(reference) / 10 + 5);
    EXPECT_EQ(reddened(undecalled), 0);

    // A choice of "no decal" brings the bare wing back through the pass.
    instances[0].SetCustomDecal(0, -1);
    const std::vector<uint8_t> cleared = Frame("swarmplanes_decalpasscleared", [&] {
        gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
    });
    EXPECT_LE(PixelsOff(cleared, undecalled), int(kWidth * kHeight / 100));

    m_planes.clear();
    gfxPlaneColorAndDecals_Shutdown();
    for (pmTexture* texture : {red, mask, damagedMask})
        pmTexture_Destroy(texture);
    dbObjectManager::Instance()->Clear();
    if (!defaultsStarted)
        pmTextureDefaults_ShutDown();
}

// The front end's plane draw: a set resolved with level 0's material stream keeps a copy with the
// decal shader on every node but the glass; the draw binds it, gives each node its entries and
// draws the whole model as the plain loop of its node groups does (the glass with its own shader).
TEST_F(GfxSwarmPlaneGL, TheFrontEndDrawBindsTheDecalMaterialsAndEachNodesDecals)
{
    twLogCapture log;
    LoadDecalRecords();
    const bool defaultsStarted = pmTextureDefaults_GetStartupCount() > 0;
    if (!defaultsStarted)
        pmTextureDefaults_Startup();
    gfxPlaneColorAndDecals_Startup(0);
    pmTexture* red = SolidTexture("testred_d", 0xFFFF0000);
    pmTexture* mask = SolidTexture("frontend_M", 0xFF000000);
    pmTexture* damagedMask = SolidTexture("frontend_MX", 0xFF000000);
    ASSERT_TRUE(red != nullptr && mask != nullptr && damagedMask != nullptr);
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    actor.ResolveModels();
    pmShader* decalShader = gfxPlaneColorAndDecals_GetDecalShader();
    pmShader* modelShader = pmShader_Load("PM_Model");
    ASSERT_TRUE(decalShader != nullptr && modelShader != nullptr);
    const pmModel* model = actor.GetLODModel(0);
    ASSERT_NE(model, nullptr);
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];

    gfxPlaneDecalSet set;
    set.Init(5, gfxPlaneColorAndDecals_FindPlaneDecals("spitfire"), uint32_t(lod.GetNodeCount()));
    set.SetColorMasks(mask, damagedMask);
    set.ResolveNodes(0, lod.nodeNames, "spitfire",
                     [](const char* name) -> const gfxPlaneDecalTexture* { return gfxPlaneColorAndDecals_FindDecalTexture(name); },
                     pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates), decalShader);
    pmModelStream* materials = set.GetDecalMaterials();
    ASSERT_NE(materials, nullptr);
    int32_t glass = 0;
    for (size_t n = 0; n < lod.nodeNames.size(); ++n)
    {
        auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexData(materials, uint16_t(n)));
        if (material == nullptr)
            continue;
        const bool isGlass = lod.nodeNames[n].find("Glass") != std::string::npos;
        glass += isGlass ? 1 : 0;
        EXPECT_EQ(pmModelRenderState_GetShader(material) == decalShader, !isGlass) << lod.nodeNames[n];
    }
    EXPECT_GT(glass, 0);
    const gfxPlaneDecal& decal = set.GetDecals()->Decals[0];
    ASSERT_NE(decal.texture, nullptr);
    gfxPlaneColorScheme scheme(set);
    scheme.SetDecal(decal, decal.texture);

    SetLighting(1.0f, 0.0f);
    // No self-shadow buffer, as a plane start-up leaves it.
    gfxSwarmPlane_ResetSelfShadow(pmTextureDefaults_GetWhite());
    const maMatrix4x4 place = Placement(0.0f, -0.6f, 0.0f, 0.0f, -3.0f, 14.0f);
    const std::vector<uint8_t> rendered = Frame("swarmplanes_decalfrontend", [&] {
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
        gfxSwarm_SetOpaqueRenderStates();
        pmMatrixStack_PushSetMatrix(&place);
        gfxPlaneColorAndDecals_DrawFrontEndPlane(model, &scheme);
        pmMatrixStack_PopMatrix();
    });
    EXPECT_EQ(gfxPlaneColorAndDecals_GetCurrentScheme(), nullptr);

    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.State().matrix = place;
    const uint16_t wing = lod.FindNodeByName("LWing");
    std::vector<uint8_t> glassNodes(lod.nodeNames.size(), 0), wingNode(lod.nodeNames.size(), 0),
        others(lod.nodeNames.size(), 0);
    for (size_t n = 0; n < lod.nodeNames.size(); ++n)
    {
        const bool isGlass = lod.nodeNames[n].find("Glass") != std::string::npos;
        (isGlass ? glassNodes : n == wing ? wingNode : others)[n] = 1;
    }
    const maVector3D grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
    const std::vector<uint8_t> reference = Frame("swarmplanes_decalfrontendreference", [&] {
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
        gfxSwarm_SetOpaqueRenderStates();
        SetPlainDecalSymbols(mask, grey, grey, nullptr, 0.0f, 0.0f, 1.0f);
        DrawPlainNodes(actor, instance, 0, others, decalShader);
        DrawPlainNodes(actor, instance, 0, glassNodes, modelShader);
        SetPlainDecalSymbols(mask, grey, grey, red, 0.0f, 0.0625f, 4.0f);
        DrawPlainNodes(actor, instance, 0, wingNode, decalShader);
    });
    int reddened = 0;
    for (size_t i = 0; i + 3 < rendered.size(); i += 4)
        reddened += rendered[i] > rendered[i + 2] + 40 && rendered[i] > rendered[i + 1] + 40 ? 1 : 0;
    EXPECT_GT(Lit(reference), 1000);
    EXPECT_GT(reddened, 50);
    EXPECT_LE(PixelsOff(rendered, reference), int(kWidth * kHeight / 100)) << "pixels off by more than 16";
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();

    set.Release();
    EXPECT_EQ(set.GetDecalMaterials(), nullptr);
    EXPECT_EQ(set.GetColorMask(), nullptr);
    m_planes.clear();
    gfxPlaneColorAndDecals_Shutdown();
    pmShader_Destroy(modelShader);
    for (pmTexture* texture : {red, mask, damagedMask})
        pmTexture_Destroy(texture);
    dbObjectManager::Instance()->Clear();
    if (!defaultsStarted)
        pmTextureDefaults_ShutDown();
}

namespace
{
// The shadow buffers' render targets, described to the pool when the device makes it.
void ScenePool(uint32_t, uint32_t)
{
    std::vector<pmRenderTargetPoolEntry> entries;
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, false);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

// The whole close-up on a render device: two planes of a decal type with their pilots, their
// self-shadow buffers and their propeller discs, the data's crew wad and propeller records.
class GfxSwarmPlaneSceneGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        pmRenderTargetPool_SetCreationCallback(ScenePool);
        m_gl = std::make_unique<gfxTestGLDevice>(kWidth, kHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_gl->Ready()) << "no surfaceless EGL context with GL 4.5";
        // The game's data as the data build laid it out: loose chunks with their table of contents.
        fiSystem_Shutdown();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(8);
        m_started = true;
        pmShader_SetLoadHook([](const char* name, const char* extension, size_t* size) -> char* {
            if (char* skinning = pmTestSkinningShaderHook(name, extension, size))
                return skinning;
            return pmTestDataShaderHook(name, extension, size);
        });
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
    }
    void TearDown() override
    {
        if (gfxSwarmActorCrew::IsStarted())
            gfxSwarmActorCrew::Shutdown();
        gfxSwarmActorCrew::ClearCrewTypeNames();
        gfxSwarmActorPropeller_SetDrawShader(nullptr);
        gfxSwarmActorPropeller_SetDrawHook(nullptr);
        gfxSwarmActorPropeller_ReleaseTextures();
        if (gfxSwarmActorPropeller_GetCapacity() != 0)
            gfxSwarmActorPropeller_Shutdown();
        gfxSwarmPlaneShadowManager::DestroyInstance();
        m_planes.clear();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_started)
        {
            pmAsyncModel_Shutdown();
            pmTexturePack_Shutdown();
            dbObjectManager::Instance()->Clear();
            // Back to a file system of the device's own kind, which it shuts down.
            fiSystem_Shutdown();
            fiStartupOptions options;
            fiStartupOptions_SetDefaults(&options);
            options.m_chunkSource = fiChunkSource_None;
            fiSystem_Startup(&options);
        }
        m_gl.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    static void ReadRecord(const char* folder, const char* file)
    {
        const std::string text = pmTestFiles::SourceData(std::string("databases/") + folder + "/" + file);
        ASSERT_FALSE(text.empty()) << file;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder), text.c_str()))
            << file;
    }
    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, draw);
    }

    std::unique_ptr<gfxTestGLDevice> m_gl;
    bool m_started = false;
    pmViewport* m_viewport = nullptr;
    std::vector<std::unique_ptr<twDemoPlane>> m_planes;
};

template <class Condition>
bool PollFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace

// The composed frame against a plain loop of the posed meshes: the pass draws both planes (decal
// shader, each plane's scheme and node entries, its self-shadow buffer bound), queues and draws
// their pilots, then the pool draws their discs. The plain loop draws each plane's nodes with the
// decal symbols set by hand under the same shadow binding, each pilot posed by an animated model
// of its own at its locator, then the same discs.
TEST_F(GfxSwarmPlaneSceneGL, TwoPlanesWithCrewsShadowsDiscsAndDecalsDrawAsThePlainLoop)
{
    LoadDecalRecords();
    ReadRecord("global/crewdefinitions", "Pilot.db.xml");
    ReadRecord("global/crewdefinitions", "Gunner.db.xml");
    ReadRecord("global/swarms/propellers", "commonProperties.db.xml");
    ReadRecord("global/swarms/propellers", "Blades2.db.xml");
    dbTypeManager::Instance()->ResolveAll();
    dbFolder* propellers = dbObjectManager::Instance()->FindObject("global/swarms/propellers");
    ASSERT_NE(propellers, nullptr);
    auto* prototype = dynamic_cast<gfxSwarmActorPropellerPrototype*>(propellers->FindObject("Blades2"));
    ASSERT_NE(prototype, nullptr);

    // Decals: the red sheet and the masks put straight into the named textures.
    gfxPlaneColorAndDecals_Startup(gfxPlaneColorAndDecals_GetDecalTextureCount());
    pmTexture* red = SolidTexture("testred_d", 0xFFFF0000);
    pmTexture* mask = SolidTexture("spitfire_M", 0xFFFF0000);
    pmTexture* damagedMask = SolidTexture("spitfire_MX", 0xFF000000);
    ASSERT_TRUE(red != nullptr && mask != nullptr && damagedMask != nullptr);
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire", true));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_TRUE(actor.UsesDecals());
    actor.ResolveModels();
    actor.AssignCrew({}, {});
    ASSERT_GE(actor.GetPilotCount(), 1);
    pmShader* decalShader = gfxPlaneColorAndDecals_GetDecalShader();
    ASSERT_NE(decalShader, nullptr);

    // The crew from its wad.
    ASSERT_GT(fiOpenWad("wads/crew/common", false), 0u);
    gfxSwarmActorCrew::Startup(false);
    fiCloseWad();
    ASSERT_TRUE(PollFor([] {
        fiSystem_Update();
        pmAsyncModel_UpdateAll();
        return !gfxSwarmActorCrew::IsLoading();
    }));
    ASSERT_NE(gfxSwarmActorCrew::GetNormalModel(0)->GetModel(), nullptr);

    // The discs: the data's texture, the pool's draw with the device's immediate shader.
    gfxSwarmActorPropeller_Startup(8);
    gfxSwarmActorPropeller_LoadTextures("effects/Textures/");
    ASSERT_NE(prototype->texture, nullptr);
    gfxSwarmActorPropeller_InstallDraw();
    pmShader* discShader = pmShader_Load("PM_Im3DPCT");
    ASSERT_NE(discShader, nullptr);
    gfxSwarmActorPropeller_SetDrawShader(discShader);

    // Seen from above and behind, the sun from the right and ahead.
    const maVector3D sun = [] {
        const float l = std::sqrt(0.36f + 0.64f + 0.25f);
        return maVector3D(-0.6f / l, -0.5f / l, 0.8f / l);
    }();
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), sun.x, sun.y, sun.z, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.35f, 0.35f, 0.35f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.8f, 0.8f, 0.8f, 1.0f);
    gfxSwarmPlaneInstance instances[2];
    const maMatrix4x4 places[2] = {Placement(0.0f, -0.6f, 0.0f, -2.5f, -2.2f, 14.0f),
                                   Placement(0.4f, -0.6f, 0.0f, 5.5f, -2.2f, 21.0f)};
    gfxSwarmPlaneCuller culler{2};
    for (int32_t i = 0; i < 2; ++i)
    {
        instances[i].SetActor(&actor, 0);
        instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride(), actor.GetDecalSet());
        instances[i].State().matrix = places[i];
        instances[i].levelFade = 1.0f;
        instances[i].SetPropellerSpeed(120.0f, 45.0f, 165.0f, gfxSwarmActorPropeller_GetCapPercentage());
        for (int32_t update = 0; update < 3; ++update)
            instances[i].UpdatePropellers(1.0f / 30.0f, prototype, false);
        culler.SetInput(uint32_t(i), true, places[i], 1.0f);
    }
    instances[0].SetCustomDecal(0, 0);
    const maVector3D blue(0.0f, 0.0f, 1.0f);
    instances[0].SetCustomColour(0, blue);
    const gfxSwarmPlaneCullView view = CameraCullView(actor);
    ASSERT_EQ(culler.Start(view), 1u);
    culler.Wait();

    // Each plane its own shadow record (different attitudes).
    gfxSwarmPlaneShadowManager& shadows = *gfxSwarmPlaneShadowManager::CreateInstance(4, 30, 0, true);
    ASSERT_EQ(shadows.AcquireShadowTargets(), 4);
    std::vector<gfxSwarmPlaneShadowCaster> casters;
    for (int32_t i = 0; i < 2; ++i)
    {
        gfxSwarmPlaneShadowCaster caster;
        caster.actor = &actor;
        caster.instance = i;
        caster.position = maVector3D(places[i].m[3][0], places[i].m[3][1], places[i].m[3][2]);
        maQuaternion_FromMatrix(&caster.orientation, places[i]);
        caster.radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f;
        caster.plane = &actor;
        caster.planeInstance = &instances[i];
        casters.push_back(caster);
    }
    gfxSwarmPlaneShadowView shadowView;
    shadowView.sizeFactor = 0.5f;
    shadowView.lightDirection = sun;
    shadowView.inView = [](const maVector3D&, float) { return true; };
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    const int32_t buffers = shadows.Update(casters, shadowView);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    EXPECT_EQ(buffers, 2);
    ASSERT_EQ(shadows.FindRecord(&actor, 0), 0);
    ASSERT_EQ(shadows.FindRecord(&actor, 1), 1);
    gfxSwarmPlane_ResetSelfShadow(pmTextureDefaults_GetWhite());

    gfxSwarmPlaneInstance* slots[2] = {&instances[0], &instances[1]};
    gfxSwarmPlaneRenderOptions options;
    options.levelOverride = 0;
    int32_t discs = 0;
    const auto addDiscs = [&] {
        gfxSwarmActorPropeller_BeginFrame();
        for (int32_t i = 0; i < 2; ++i)
            discs += actor.GetLODs()[0].AddPropellerDiscs(0, places[i], instances[i], nullptr, prototype);
    };
    const std::vector<uint8_t> rendered = Frame("planescene_render", [&] {
        gfxSwarmActorCrew::BeginFrame(maVector3D(0, 0, 0));
        gfxSwarm_SetOpaqueRenderStates();
        const gfxSwarmPlaneRenderStats stats =
            gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 2, culler, kFieldOfView, options);
        EXPECT_EQ(stats.perLevel[0], 2);
        gfxSwarmActorCrew::RenderFrame();
        addDiscs();
    });
    EXPECT_EQ(discs, 2);
    uint32_t queued = 0;
    const gfxSwarmActorCrew::CrewDrawEntry* list = gfxSwarmActorCrew::GetDrawList(false, &queued);
    ASSERT_EQ(queued, uint32_t(2 * (actor.GetPilotCount() + actor.GetGunnerCount())));

    // The plain loop's crew: each member's model posed on its own in the idle at time 0.
    gfxAnimationSet set("animation/crew.rgs.w32");
    gfxAnimatedModel reference(gfxSwarmActorCrew::ModelInstances, "wads/crew/english_p01.model.w32.chunk", &set, true);
    ASSERT_TRUE(PollFor([&] {
        pmAsyncModel_UpdateAll();
        return !reference.UpdateStreaming();
    }));
    // Without the crews' pack its textures paint white, as in the crew module.
    pmModelRenderStateStream_ReplaceMissingTextures(
        pmModel_GetStreamOfType(reference.GetModel(), pmModelStreamType_RenderStates), pmTextureDefaults_GetWhite());
    ASSERT_GT(fiOpenWad("wads/crew/common", false), 0u);
    const uint32_t idle = set.AddAnimation("fighter_idle.rga.w32");
    fiCloseWad();
    reference.ClearQueue();
    for (uint32_t m = 0; m < queued; ++m)
        reference.Queue(list[m].world, idle, 0.0f, nullptr, 0);
    reference.Update();

    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    const uint16_t wing = lod.FindNodeByName("LWing");
    ASSERT_NE(wing, gfxSwarmLOD_NoNode);
    std::vector<uint8_t> body(size_t(lod.GetNodeCount()), 0);
    for (size_t n = 0; n < body.size(); ++n)
        body[n] = !lod.IsGlassNode(uint16_t(n)) && !lod.IsNodeFlagSet(uint16_t(n), gfxSwarmPlaneNodeFlag_DamagedOnly) &&
                          instances[0].GetNodeState(0, uint16_t(n)) != 2 && n != wing
                      ? 1
                      : 0;
    std::vector<uint8_t> wingOnly(body.size(), 0);
    wingOnly[wing] = 1;
    const maVector3D grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
    const auto plain = [&](const char* stem, bool withShadows, bool withCrew, bool withDiscs, bool withPlanes = true) {
        return Frame(stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_tarnwing2Reflectivity"), 0.0f, 0.0f, 0.0f, 0.0f);
            for (int32_t i = 0; i < 2 && withPlanes; ++i)
            {
                if (withShadows)
                {
                    EXPECT_TRUE(gfxSwarmPlane_BindSelfShadow(actor, i, places[i], 1.0f));
                }
                const maVector3D& colour = i == 0 ? blue : grey;
                SetPlainDecalSymbols(mask, grey, colour, nullptr, 0.0f, 0.0f, 1.0f);
                DrawPlainNodes(actor, instances[i], 0, body, decalShader);
                SetPlainDecalSymbols(mask, grey, colour, i == 0 ? red : nullptr, 0.0f, 0.0625f, 4.0f);
                DrawPlainNodes(actor, instances[i], 0, wingOnly, decalShader);
                gfxSwarmPlane_ResetSelfShadow();
            }
            if (withCrew)
            {
                pmBlendState_Set(&pmBlendState_Opaque, 0);
                pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
                reference.RenderAll();
            }
            if (withDiscs)
                addDiscs();
        });
    };
    const std::vector<uint8_t> loop = plain("planescene_reference", true, true, true);
    int lit = 0;
    for (size_t p = 0; p + 3 < loop.size(); p += 4)
        lit += (loop[p] > 16 || loop[p + 1] > 16 || loop[p + 2] > 16) ? 1 : 0;
    EXPECT_GT(lit, int(kWidth * kHeight / 50));
    EXPECT_LE(PixelsOff(rendered, loop), int(kWidth * kHeight / 100)) << "pixels off by more than 16";
    // Each part shows in the picture: the loop without it differs.
    const int withoutShadows = PixelsOff(loop, plain("planescene_reference_noshadows", false, true, true));
    const int withoutDiscs = PixelsOff(loop, plain("planescene_reference_nodiscs", true, true, false));
    // The two pilots sit in their cockpits, below the fuselages' tops from this view: alone they show.
    const int crewAlone = PixelsOff(plain("planescene_reference_crewalone", false, true, false, false),
                                    plain("planescene_reference_empty", false, false, false, false));
    EXPECT_GT(withoutShadows, 20) << "the self-shadows show";
    EXPECT_GT(crewAlone, 15) << "the crews show (two pilots at their seats)";
    EXPECT_GT(withoutDiscs, 20) << "the discs show";
    const auto reddened = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > rgba[i + 2] + 40 && rgba[i] > rgba[i + 1] + 40 ? 1 : 0;
        return count;
    };
    EXPECT_GT(reddened(loop), 30) << "the decal shows";
    EXPECT_NEAR(reddened(rendered), reddened(loop), reddened(loop) / 10 + 5);

    m_planes.clear();
    gfxPlaneColorAndDecals_Shutdown();
    for (pmTexture* texture : {red, mask, damagedMask})
        pmTexture_Destroy(texture);
    pmShader_Destroy(discShader);
    gfxSwarmActorPropeller_SetDrawShader(nullptr);
}
