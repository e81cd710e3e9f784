// Broken-off plane parts on llvmpipe (320 x 180, frames kept as PNG files beside the run): one node
// of a demo plane drawn alone against a plain loop of that node, the glass and body variants, the
// part leaving the plane's own draw once it falls, and the chunk manager drawing a falling wing
// where its chunk flies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "GFX_DebugDraw.h"
#include "GFX_SwarmDemoPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"

namespace
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

class GfxSwarmPlaneChunkGL : public ::testing::Test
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
        pmDrawImmediateVertices_Startup(1 << 16);
        gfxDebugDraw_CreateVertexFormats();
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);  // at the origin, looking down +z
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", 0.35f, 0.35f, 0.35f, 1.0f);
        SetVector("g_pmLightColor0", 0.8f, 0.8f, 0.8f, 1.0f);
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        m_plane = std::make_unique<twDemoPlane>("spitfire");
        ASSERT_NE(m_plane->actor.GetLODs(), nullptr);
        m_plane->actor.ResolveModels();
        m_instance.InitRenderState(m_plane->actor.GetLODs(), m_plane->actor.GetNodeStride());
        gfxSwarmPlane_ResetSelfShadow();
        gfxSwarm_SetOpaqueRenderStates();
    }
    static void SetVector(const char* name, float x, float y, float z, float w)
    {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
    }
    void TearDown() override
    {
        cnPlaneChunkManager::DestroyInstance();
        m_plane.reset();
        dbObjectManager::Instance()->Clear();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmVertexDecl_Set(nullptr);
            gfxDebugDraw_DestroyVertexFormats();
            pmDrawImmediateVertices_Shutdown();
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

    // Level 0's command stream copied with only the chosen nodes' draws, all materials with the body
    // shader, under the transform.
    void DrawPlainNodes(const std::vector<uint16_t>& nodes, const maMatrix4x4& transform)
    {
        gfxSwarmActorPlane& actor = m_plane->actor;
        const pmModel* model = actor.GetLODModel(0);
        ASSERT_NE(model, nullptr);
        std::vector<uint8_t> visible(size_t(actor.GetLODs()[0].GetNodeCount()), 0);
        for (uint16_t node : nodes)
            visible[node] = 1;
        const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
        pmModelStream* copy = pmModelStream_Clone(commands);
        pmModelCommandStream_CopyVisible(copy, commands, visible.data());
        pmModelStream* materials = pmModelStream_Clone(pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates));
        pmModelRenderStateStream_SetShaderOfAll(materials, actor.GetShader(gfxSwarmActorPlane::Shader_Body));
        pmMatrixStack_PushSetMatrix(&transform);
        pmModel_BindStreams(model);
        pmModelStream_Bind(materials);
        pmModelCommandStream_Execute(copy);
        pmMatrixStack_PopMatrix();
        pmModel_BindStreams(nullptr);
        pmModelStream_Destroy(materials);
        pmModelStream_Destroy(copy);
    }

    uint16_t Node(const char* name) const
    {
        const uint16_t node = m_plane->actor.GetLODs()[0].FindNodeByName(name);
        EXPECT_NE(node, gfxSwarmLOD_NoNode) << name;
        return node;
    }

    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }
    // Pixels whose colour differs by more than 16 in a channel.
    static int PixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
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
    // The mean row of the lit pixels (-1 without any).
    static float LitRow(const std::vector<uint8_t>& rgba)
    {
        double sum = 0.0;
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16)
            {
                sum += double(i / 4 / kWidth);
                ++count;
            }
        return count > 0 ? float(sum / count) : -1.0f;
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
    std::unique_ptr<twDemoPlane> m_plane;
    gfxSwarmPlaneInstance m_instance;
};

// Seen from above and behind, a little to the right.
maMatrix4x4 Place(float x, float y, float z)
{
    const float pitch = -0.5f;
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[1][1] = std::cos(pitch), m.m[1][2] = std::sin(pitch), m.m[2][1] = -std::sin(pitch), m.m[2][2] = std::cos(pitch);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

cnChunkOwner s_owner;
bool LookUpOwner(int32_t entityId, cnChunkOwner* owner)
{
    if (entityId != s_owner.entityId)
        return false;
    *owner = s_owner;
    return true;
}
bool NeverTouches(const maMatrix4x4&, const maVector3D&, bool)
{
    return false;
}

// The levels and nodes the chunk manager drew at, through the scene's body draw.
std::vector<std::pair<int32_t, std::string>> s_drawnAt;
bool DrawAndRecord(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level, uint16_t node,
                   const maMatrix4x4& transform)
{
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
    s_drawnAt.emplace_back(level, node < lod.nodeNames.size() ? lod.nodeNames[node] : std::string());
    return gfxSwarmPlane_ChunkDrawers().body(actor, instance, level, node, transform);
}
}  // namespace

// One node drawn alone is that node of the plain loop; a body node has no glass draw, a glass
// node no body draw; node bounds draw a box per node below the one asked for.
TEST_F(GfxSwarmPlaneChunkGL, ASingleNodeDrawsAsThePlainLoopOfThatNodeInItsOwnPass)
{
    gfxSwarmActorPlane& actor = m_plane->actor;
    const maMatrix4x4 place = Place(1.0f, -2.0f, 14.0f);
    const uint16_t wing = Node("LWing");
    const uint16_t canopy = Node("CanopyGlass");
    bool drawn = false;
    const std::vector<uint8_t> alone = Frame("planechunk_wingalone", [&] {
        drawn = gfxSwarmPlane_DrawMaterial(actor, m_instance, 0, wing, place, false);
    });
    EXPECT_TRUE(drawn);
    const std::vector<uint8_t> plain = Frame("planechunk_wingplain", [&] { DrawPlainNodes({wing}, place); });
    const std::vector<uint8_t> whole = Frame("planechunk_whole", [&] {
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, 0);
        pmMatrixStack_PopMatrix();
    });
    EXPECT_GT(Lit(plain), 200);
    EXPECT_LE(PixelsOff(alone, plain), int(kWidth * kHeight / 200));
    EXPECT_LT(Lit(alone) + 200, Lit(whole));
    // Hidden or damaged in the plane, the part still draws: it is no longer the plane's.
    m_instance.SetNodeState(0, wing, 2, false);
    const std::vector<uint8_t> hidden = Frame("planechunk_winghiddenalone", [&] {
        gfxSwarmPlane_DrawMaterial(actor, m_instance, 0, wing, place, false);
    });
    EXPECT_LE(PixelsOff(hidden, plain), int(kWidth * kHeight / 200));
    m_instance.RefreshNodeStates();

    // Each node in its own pass only.
    const std::vector<uint8_t> canopyBody = Frame("planechunk_canopybody", [&] {
        drawn = gfxSwarmPlane_DrawMaterial(actor, m_instance, 0, canopy, place, false);
    });
    EXPECT_FALSE(drawn);
    EXPECT_EQ(Lit(canopyBody), 0);
    const std::vector<uint8_t> wingGlass = Frame("planechunk_wingglass", [&] {
        drawn = gfxSwarmPlane_DrawGlassMaterial(actor, m_instance, 0, wing, place);
    });
    EXPECT_FALSE(drawn);
    EXPECT_EQ(Lit(wingGlass), 0);
    const std::vector<uint8_t> canopyGlass = Frame("planechunk_canopyglass", [&] {
        drawn = gfxSwarmPlane_DrawGlassMaterial(actor, m_instance, 0, canopy, place);
    });
    EXPECT_TRUE(drawn);
    EXPECT_GT(Lit(canopyGlass), 20);
    // No such node, no such level: nothing.
    EXPECT_FALSE(gfxSwarmPlane_DrawMaterial(actor, m_instance, 0, gfxSwarmLOD_NoNode, place, false));
    EXPECT_FALSE(gfxSwarmPlane_DrawMaterial(actor, m_instance, 5, wing, place, false));

    // The node bounds: one box per node of the subtree that has bounding data.
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[0];
    int32_t subtree = 0;
    for (int32_t n = 0; n < lod.GetNodeCount(); ++n)
        subtree += lod.IsInSubtree(uint16_t(n), wing) && uint32_t(n) < lod.boundingData.count / 6u ? 1 : 0;
    // Twelve lines a box; the last box drawn is a node's own, its corners within the node's data.
    pmDrawStats_Reset();
    int32_t boxes = 0;
    Frame("planechunk_wingbounds", [&] { boxes = gfxSwarmPlane_DrawNodeBounds(lod, wing, 2.0f, place); });
    EXPECT_GE(subtree, 1);
    EXPECT_EQ(boxes, subtree);
    EXPECT_EQ(pmDrawStats_Get().draws, uint32_t(12 * boxes));
    EXPECT_EQ(gfxSwarmPlane_DrawNodeBounds(lod, gfxSwarmLOD_NoNode, 1.0f, place), 0);
}

// A wing that comes off falls on its own: the chunk manager draws it where the plane had it (its
// centre of mass moved onto the chunk's origin and back), the plane's draw leaves it out, and as
// it falls the picture moves down the screen.
TEST_F(GfxSwarmPlaneChunkGL, AFallingWingIsDrawnByItsChunkAndNoLongerByThePlane)
{
    gfxSwarmActorPlane& actor = m_plane->actor;
    const maMatrix4x4 place = Place(-1.0f, -1.0f, 14.0f);
    const uint16_t wing = Node("LWing");
    const std::vector<uint8_t> reference = Frame("planechunk_reference", [&] { DrawPlainNodes({wing}, place); });

    cnPlaneChunkSpec spec;
    spec.ChunkNodeNames.push_back(crString("LWing"));
    spec.CentreOfMass = maVector3D(-2.0f, 0.3f, 0.5f);
    spec.Acceleration = maVector3D(0.0f, -30.0f, 0.0f);
    spec.Bind(&actor);
    ASSERT_EQ(spec.GetChunkNodeCount(), 1);
    cnPlaneChunkSpec* specs[] = {&spec};
    s_owner = cnChunkOwner();
    s_owner.entityId = 7;
    s_owner.chunkSpecs = specs;
    s_owner.chunkSpecCount = 1;
    s_owner.planeInstance = &m_instance;
    s_owner.world = place;
    s_owner.previousWorld = place;
    s_owner.modelRadius = 10.0f;
    m_instance.SetActor(&actor, 0);
    cnPlaneChunkManager* manager = cnPlaneChunkManager::CreateInstance();
    manager->SetOwnerLookup(LookUpOwner);
    manager->SetBoxTest(NeverTouches);

    // Nothing broken off: the manager draws nothing.
    int32_t nodes = -1;
    const std::vector<uint8_t> none = Frame("planechunk_none", [&] { nodes = manager->Draw(gfxSwarmPlane_ChunkDrawers()); });
    EXPECT_EQ(nodes, 0);
    EXPECT_EQ(Lit(none), 0);

    // Torn off by a collision: it falls at once.
    cnPlaneChunkRequest request;
    request.chunkNumber = 0;
    request.entityId = 7;
    request.collision = true;
    ASSERT_NE(manager->DetachPlaneChunk(request), nullptr);
    const std::vector<uint8_t> torn = Frame("planechunk_torn", [&] { nodes = manager->Draw(gfxSwarmPlane_ChunkDrawers()); });
    EXPECT_EQ(nodes, 1);
    EXPECT_GT(Lit(reference), 200);
    EXPECT_LE(PixelsOff(torn, reference), int(kWidth * kHeight / 200));
    // The plane goes on without it.
    const std::vector<uint8_t> plane = Frame("planechunk_planewithout", [&] {
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, 0);
        pmMatrixStack_PopMatrix();
    });
    m_instance.ClearHiddenNodes();
    const std::vector<uint8_t> whole = Frame("planechunk_planewhole", [&] {
        pmMatrixStack_PushSetMatrix(&place);
        gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, 0);
        pmMatrixStack_PopMatrix();
    });
    EXPECT_GT(Lit(whole), Lit(plane) + 200);
    // No glass in a wing; its shadow-buffer draw takes the one node.
    EXPECT_EQ(manager->DrawGlass(gfxSwarmPlane_ChunkDrawers()), 0);
    EXPECT_EQ(manager->DrawShadows(gfxSwarmPlane_ChunkDrawers()), 1);
    // The caster draw (what a shadow cascade takes) covers the wing's own pixels.
    const std::vector<uint8_t> caster = Frame("planechunk_caster", [&] { nodes = manager->DrawShadows(gfxSwarmPlane_ChunkDrawers()); });
    EXPECT_EQ(nodes, 1);
    int uncovered = 0;
    for (size_t i = 0; i + 3 < caster.size(); i += 4)
    {
        const auto lit = [i](const std::vector<uint8_t>& rgba) {
            return rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16;
        };
        uncovered += lit(caster) != lit(torn) ? 1 : 0;
    }
    EXPECT_GT(Lit(caster), 200);
    EXPECT_LE(uncovered, int(kWidth * kHeight / 200)) << "the caster draw is not the wing's silhouette";

    // A quarter of a second later it has dropped.
    manager->Update(0.25f);
    const std::vector<uint8_t> fallen = Frame("planechunk_fallen", [&] { nodes = manager->Draw(gfxSwarmPlane_ChunkDrawers()); });
    EXPECT_EQ(nodes, 1);
    EXPECT_GT(Lit(fallen), 50);
    EXPECT_GT(LitRow(fallen), LitRow(torn) + 5.0f);

    // Beyond the plane draw distance it is not drawn.
    const float saved = gfxSwarmActorPlane_GetDrawDistance();
    gfxSwarmActorPlane_SetDrawDistance(5.0f);
    EXPECT_EQ(manager->Draw(gfxSwarmPlane_ChunkDrawers()), 0);
    gfxSwarmActorPlane_SetDrawDistance(saved);
    spec.ReleaseBinding();
}

// A wing that is shot loose dangles before it tears off: from then on its chunk draws it at its
// swing about the pivot on the plane (a swing of 0 is the wing where the plane had it; 35 degrees
// about the fore-and-aft axis moves it off its place), the plane's own draw leaves it out, and the
// shadow buffers take it too.
TEST_F(GfxSwarmPlaneChunkGL, ADanglingWingIsDrawnAtItsSwingByItsChunkAndNoLongerByThePlane)
{
    gfxSwarmActorPlane& actor = m_plane->actor;
    const maMatrix4x4 place = Place(-1.0f, -1.0f, 14.0f);
    const uint16_t wing = Node("LWing");
    const std::vector<uint8_t> reference = Frame("planechunk_dangle_reference", [&] { DrawPlainNodes({wing}, place); });
    ASSERT_GT(Lit(reference), 200);
    struct Case
    {
        const char* name;
        float swing;
        bool moved;
    };
    const Case cases[] = {{"rest", 0.0f, false}, {"swung", 35.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cnPlaneChunkSpec spec;
        spec.ChunkNodeNames.push_back(crString("LWing"));
        spec.CentreOfMass = maVector3D(-2.0f, 0.3f, 0.5f);
        spec.DangleDuration = 10.0f;
        spec.DangleMinRotation = c.swing;
        spec.DangleMaxRotation = c.swing;
        spec.DangleAxisOfRotation = maVector3D(0.0f, 0.0f, 1.0f);
        spec.DanglePivotPoint = maVector3D(-0.5f, 0.0f, 0.0f);
        spec.Bind(&actor);
        ASSERT_EQ(spec.GetChunkNodeCount(), 1);
        cnPlaneChunkSpec* specs[] = {&spec};
        s_owner = cnChunkOwner();
        s_owner.entityId = 7;
        s_owner.chunkSpecs = specs;
        s_owner.chunkSpecCount = 1;
        s_owner.planeInstance = &m_instance;
        s_owner.world = place;
        s_owner.previousWorld = place;
        s_owner.modelRadius = 10.0f;
        m_instance.SetActor(&actor, 0);
        m_instance.ClearHiddenNodes();
        cnPlaneChunkManager* manager = cnPlaneChunkManager::CreateInstance();
        manager->SetOwnerLookup(LookUpOwner);
        manager->SetBoxTest(NeverTouches);

        cnPlaneChunkRequest request;
        request.chunkNumber = 0;
        request.entityId = 7;
        request.collision = false;
        cnPlaneChunk* chunk = manager->DetachPlaneChunk(request);
        ASSERT_NE(chunk, nullptr);
        manager->Update(0.1f);
        ASSERT_EQ(chunk->m_state, cnPlaneChunk::State_Dangling);
        int32_t nodes = -1;
        const std::vector<uint8_t> dangling =
            Frame((std::string("planechunk_dangle_") + c.name).c_str(), [&] { nodes = manager->Draw(gfxSwarmPlane_ChunkDrawers()); });
        EXPECT_EQ(nodes, 1);
        EXPECT_GT(Lit(dangling), 200);
        if (c.moved)
            EXPECT_GT(PixelsOff(dangling, reference), int(kWidth * kHeight / 100));
        else
            EXPECT_LE(PixelsOff(dangling, reference), int(kWidth * kHeight / 200));
        EXPECT_EQ(manager->DrawShadows(gfxSwarmPlane_ChunkDrawers()), 1);
        // The plane goes on without the wing while it dangles.
        const std::vector<uint8_t> plane = Frame("planechunk_dangle_plane", [&] {
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, 0);
            pmMatrixStack_PopMatrix();
        });
        m_instance.ClearHiddenNodes();
        const std::vector<uint8_t> whole = Frame("planechunk_dangle_whole", [&] {
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, 0);
            pmMatrixStack_PopMatrix();
        });
        EXPECT_GT(Lit(whole), Lit(plane) + 200);
        cnPlaneChunkManager::DestroyInstance();
        spec.ReleaseBinding();
    }
}

// A far plane draws its coarse model (level 3 at 400 m: one batch a node, the control surfaces
// merged into the wings and tail, no engine, canopy or gear), and a part that came off leaves that
// model too, as its node carries the plane's own name there.
TEST_F(GfxSwarmPlaneChunkGL, AFarPlanesCoarseModelLosesThePartsThatCameOff)
{
    gfxSwarmActorPlane& actor = m_plane->actor;
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    bool hasModel[gfxSwarmPlaneLOD_Count];
    for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        hasModel[l] = actor.HasLODModel(l);
    gfxSwarmPlaneLevelInput in;
    in.lods = lods;
    in.hasModel = hasModel;
    in.fieldOfView = 0.9f;
    in.distanceSquared = 400.0f * 400.0f;
    EXPECT_EQ(gfxSwarmPlaneLOD_ChooseLevel(in).level, 3);

    // Seen near, so that the two models' pictures can be told apart.
    const maMatrix4x4 place = Place(0.0f, -2.0f, 16.0f);
    uint32_t indices = 0;  // of the last frame's draws
    const auto drawLevel = [&](const char* stem, int32_t level) {
        return Frame(stem, [&] {
            pmDrawStats_Reset();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, m_instance, level);
            pmMatrixStack_PopMatrix();
            indices = pmDrawStats_Get().vertices;
        });
    };
    m_instance.SetActor(&actor, 0);
    const std::vector<uint8_t> fine = drawLevel("planechunk_far_level0", 0);
    const uint32_t fineIndices = indices;
    const std::vector<uint8_t> coarse = drawLevel("planechunk_far_level3", 3);
    EXPECT_GT(Lit(coarse), 1000);
    EXPECT_GT(indices, 0u);
    EXPECT_LT(indices * 5, fineIndices * 4) << "level 3 draws as many triangles as level 0";
    // The same plane seen from above: only the blades' tips and the wing tips' glass tell them apart.
    EXPECT_LE(PixelsOff(fine, coarse), int(kWidth * kHeight / 200));
    const int32_t wing = m_instance.FindPart(0, "LWing");
    ASSERT_GE(wing, 0);
    m_instance.SetPartState(0, wing, gfxPlanePart_Detached);
    const std::vector<uint8_t> broken = drawLevel("planechunk_far_level3_nowing", 3);
    EXPECT_GT(Lit(coarse), Lit(broken) + 500) << "the coarse model still draws the wing that came off";
    m_instance.ClearHiddenNodes();
}

// The pieces a plane breaks into draw at the level their distance gives (the planes' own test:
// 60 m level 1, 200 m level 2, 400 m level 3, far beyond still 3); a far plane whose fine models
// are streamed out draws a near piece at the next coarser level that has it.
TEST_F(GfxSwarmPlaneChunkGL, PiecesOfAPlaneDrawAtTheLevelTheirDistanceGives)
{
    gfxSwarmActorPlane& actor = m_plane->actor;
    const float settings[4] = {0.9f, float(kWidth) / float(kHeight), 1.0f, 3000.0f};
    slCamera_CreateAll(1, settings);  // at the origin: the pieces' distance is their z
    struct Case
    {
        float z;
        bool fineModels;
        int32_t level;
    };
    for (const Case& c : {Case{60.0f, true, 1}, Case{200.0f, true, 2}, Case{400.0f, true, 3}, Case{2000.0f, true, 3},
                          Case{60.0f, false, 2}})
    {
        SCOPED_TRACE(std::to_string(c.z) + (c.fineModels ? "" : " without levels 0 and 1"));
        if (!c.fineModels)
        {
            actor.UnsetLODModel(0);
            actor.UnsetLODModel(1);
        }
        s_owner = cnChunkOwner();
        s_owner.entityId = 7;
        s_owner.planeInstance = &m_instance;
        s_owner.world = Place(0.0f, 0.0f, c.z);
        s_owner.previousWorld = s_owner.world;
        s_owner.modelRadius = 10.0f;
        m_instance.ResetForEntity();
        m_instance.SetActor(&actor, 0);
        cnPlaneChunkManager* manager = cnPlaneChunkManager::CreateInstance();
        manager->SetOwnerLookup(LookUpOwner);
        manager->SetBoxTest(NeverTouches);
        manager->BreakIntoPieces(7, true, false, false);
        ASSERT_GT(manager->GetActiveBasicChunkCount(), 10);
        s_drawnAt.clear();
        // The picture through a lens that makes the pieces as large as at 60 m (the camera that
        // chooses the levels keeps its field of view).
        maProjection lens{};
        maProjection_FromFieldOfView(&lens, maFieldOfView{0.9f * 60.0f / c.z, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, lens);
        cnChunkNodeDrawers drawers = gfxSwarmPlane_ChunkDrawers();
        drawers.body = DrawAndRecord;
        int32_t nodes = 0;
        const std::vector<uint8_t> frame = Frame(("planechunk_pieces_" + std::to_string(int(c.z))).c_str(),
                                                 [&] { nodes = manager->Draw(drawers); });
        EXPECT_GT(nodes, 5);
        EXPECT_GT(Lit(frame), 100);
        bool wing = false;
        for (const auto& [level, name] : s_drawnAt)
            if (name.find("LWing") != std::string::npos && name.find("Glass") == std::string::npos)
            {
                wing = true;
                EXPECT_EQ(level, c.level) << name;
                EXPECT_EQ(name, "L" + std::to_string(c.level) + "_LWing");
            }
        EXPECT_TRUE(wing) << "the wing piece is not drawn";
        cnPlaneChunkManager::DestroyInstance();
    }
    slCamera_DestroyAll();
}
