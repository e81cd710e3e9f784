// The infantry draw on llvmpipe (320 x 180, frames kept as PNG files beside the run): a squad of
// the data build's soldier (walking in step, armed and idle, with and without helmets, falling,
// two hanging under open parachutes, one far enough for LOD 3 and its second parachute, one behind the
// camera and one past the last LOD distance) updated and drawn by its actor, against a plain
// loop that poses every visible soldier alone (its own player at its phase's time, its own
// skeleton and renderer, its gun and helmet bits written by hand) and draws the parachutes with
// their scales.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "FileIO/FI_Wad.h"
#include "GFX_TestDevice.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_ModelRenderer.h"
#include "TW_TestSupport.h"

namespace
{
// Both frames of the comparison use this size, and the test's tolerances derive from it: 320 x 180
// is 57600 pixels, so a hundredth is 576. The field of view goes to the projection and also to the
// store's LOD choice, and the scale goes to the actor's draw and also to the plain loop. Changing
// one side alone would make the two frames differ.
constexpr uint32_t kInfantryWidth = 320;
constexpr uint32_t kInfantryHeight = 180;
constexpr float kInfantryFieldOfView = 0.9f;
constexpr float kInfantryScale = 1.25f;
// Behaviour numbers as SetBehaviourPhase takes them. The animation sets are numbered differently,
// so the plain loop finds a soldier's set through InfantryPhaseOf and never from these.
constexpr int32_t kInfantryWalk = 0, kInfantryIdle = 3, kInfantryFall = 4, kInfantryRun = 1;

// The soldiers' shaders from the skinning folder, the parachutes' from the common one.
char* InfantryShaderHook(const char* name, const char* extension, size_t* size)
{
    // The skinning folder is asked first, so a shader found there wins over one of the same name
    // in the common folder. A null result falls through to the second hook.
    if (char* skinned = pmTestSkinningShaderHook(name, extension, size))
        return skinned;
    return pmTestDataShaderHook(name, extension, size);
}

// Rows 0 to 2 are the axes and row 3 the position. Heading 0 leaves the axes as they are; a
// quarter turn makes row 2 about (1, 0, 0), so the soldier's z axis points along world x.
maMatrix4x4 InfantryAt(float x, float y, float z, float heading)
{
    maMatrix4x4 world = maMatrix4x4_Identity;
    world.m[0][0] = world.m[2][2] = std::cos(heading);
    world.m[0][2] = -std::sin(heading);
    world.m[2][0] = std::sin(heading);
    maMatrix4x4_SetAxis(&world, 3, maVector3D(x, y, z), 1.0f);
    return world;
}

// Scales the three axis rows and leaves row 3 alone, so a soldier grows about its own origin
// without moving: at 1.25 the one at x = 9 stays at x = 9.
maMatrix4x4 InfantryScaledRows(const maMatrix4x4& m, float x, float y, float z)
{
    maMatrix4x4 scaled = m;
    const float s[3] = {x, y, z};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            scaled.m[row][c] *= s[row];
    return scaled;
}

// Counts pixels with a colour channel above 16; alpha is ignored, as the clear colour already has
// it at full.
int InfantryLit(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
    return lit;
}

// Counts a pixel once however many of its channels differ, hence the break. A difference of 16
// still passes: 100 against 116 is equal, 100 against 117 is off. Alpha is not compared.
int InfantryPixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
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

// The set and phase a soldier is linked to.
std::pair<int32_t, const gfxSwarmInfantryAnimationPhase*> InfantryPhaseOf(const gfxSwarmInfantryStore& store,
                                                                          const gfxSwarmInfantryInstance& soldier)
{
    // The match is by address, not by value, because a soldier points at the phase inside the
    // store and two phases may hold the same time. A soldier linked to none gives set -1 and null.
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
        for (const gfxSwarmInfantryAnimationPhase& phase : store.GetAnimationSet(set).phases)
            if (&phase == soldier.phase)
                return {set, &phase};
    return {-1, nullptr};
}

// SetUp builds the device first, since the wad is written through its file area and the viewport
// belongs to it. A failed ASSERT in SetUp skips the test body but TearDown still runs, so TearDown
// has to cope with a half-finished set-up.
class GfxSwarmInfantryGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        m_gl = std::make_unique<gfxTestGLDevice>(kInfantryWidth, kInfantryHeight);
        ASSERT_TRUE(m_gl->Ready()) << "no surfaceless EGL context with GL 4.5";
        std::ifstream file(twBinaryDir() + "/data/wads/littlepeople.wad.w32", std::ios::binary);
        ASSERT_TRUE(file) << "the data build makes wads/littlepeople.wad.w32";
        const std::string wad((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        m_gl->Files().Write("wads/littlepeople.wad.w32", wad);
        // The wad is opened by its name without the .wad.w32 ending under which it was just
        // written.
        ASSERT_GT(fiOpenWad("wads/littlepeople", false), 0u);
        // Set after the open has succeeded, so that TearDown does not close a wad that was never
        // opened.
        m_wadOpen = true;
        pmShader_SetLoadHook(InfantryShaderHook);
        m_viewport = m_gl->viewport.GetViewport();
        ASSERT_NE(m_viewport, nullptr);
        // Black matters here: InfantryLit takes anything brighter than 16 for something drawn.
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        // The far plane at 500 lies well beyond the soldier at 90 units, so that one is missing
        // because of its LOD distance and not because of clipping.
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kInfantryFieldOfView, float(kInfantryWidth) / float(kInfantryHeight), 0.5f, 500.0f});
        pmViewport_SetProjection(m_viewport, projection);
        // With the camera at the origin looking along +z, a soldier's world z is its depth, which
        // the plain loop uses to skip the one behind.
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", 0.35f, 0.35f, 0.35f, 1.0f);
        SetVector("g_pmLightColor0", 0.8f, 0.8f, 0.8f, 1.0f);
    }
    void TearDown() override
    {
        // Bindings and the hook are cleared while the device still exists; the device is released
        // last.
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_wadOpen)
            fiCloseWad();
        m_gl.reset();
    }
    static void SetVector(const char* name, float x, float y, float z, float w)
    {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
    }
    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kInfantryWidth, kInfantryHeight, stem, draw);
    }

    std::unique_ptr<gfxTestGLDevice> m_gl;
    // Points into the device held by m_gl and is not owned, so it must not be used after the reset
    // in TearDown.
    pmViewport* m_viewport = nullptr;
    bool m_wadOpen = false;
};
}  // namespace

TEST_F(GfxSwarmInfantryGL, ASquadWithParachutesDrawsAsThePlainLoopOfItsPosedSoldiers)
{
    gfxSwarmActorLittlePersonProperties record;
    // The LODs expected after the updates depend on these thresholds together with the placements
    // and the field of view; change them together.
    for (float t : {0.2f, 0.1f, 0.05f, 0.02f})
        record.LodThresholds.push_back(t);
    // The order counts: helmet 0 in the placements is helmet_1 and helmet 1 is helmet_2.
    record.HelmetNodes.push_back(crString("helmet_1"));
    record.HelmetNodes.push_back(crString("helmet_2"));
    gfxSwarmInfantryStore store("Soldier", 16);
    gfxSwarmInfantryModels models("", "Soldier", &record, store);
    ASSERT_EQ(models.GetLodCount(), 4);

    struct Placed
    {
        maMatrix4x4 world;
        int32_t behaviour;
        int32_t phase;
        bool armed;
        int32_t helmet;  // -1: none shown
        bool parachute;
    };
    // The order is relied on below: soldiers[i] is made from placed[i], and the checks name
    // soldiers by index. Behaviour -1 marks the parachutists, for whom SetBehaviourPhase is not
    // called.
    const Placed placed[] = {
        {InfantryAt(-1.2f, -1.6f, 4.6f, 0.4f), kInfantryWalk, 0, false, 0, false},   // LOD 0, walking
        {InfantryAt(0.4f, -1.6f, 4.4f, -0.3f), kInfantryWalk, 0, false, 1, false},   // in step with the first
        {InfantryAt(1.6f, -1.4f, 4.8f, 2.2f), kInfantryIdle, 1, true, -1, false},    // armed: idle_gun, gun shown
        {InfantryAt(-3.5f, -1.8f, 9.0f, 1.0f), kInfantryFall, 2, true, 0, false},    // LOD 1, falling, armed
        {InfantryAt(3.8f, -1.0f, 16.0f, -1.4f), kInfantryRun, 1, false, 1, false},   // LOD 2, running
        {InfantryAt(-2.0f, -4.5f, 12.0f, 0.0f), -1, 0, false, 0, true},       // LOD 2, under a canopy
        {InfantryAt(9.0f, -3.0f, 35.0f, 0.7f), -1, 0, true, -1, true},        // LOD 3: the second canopy
        {InfantryAt(0.0f, -1.6f, -6.0f, 0.0f), kInfantryWalk, 0, false, 0, false},   // behind the camera
        {InfantryAt(1.0f, -1.6f, 90.0f, 0.0f), kInfantryWalk, 0, false, 0, false},   // past the last distance
    };
    std::vector<gfxSwarmInfantryInstance*> soldiers;
    for (const Placed& p : placed)
    {
        gfxSwarmInfantryInstance& soldier = *store.GetInstance(store.Allocate());
        // No helmet is still attached as helmet 0, since -1 is no index; leaving out the Helmet
        // bit is what hides it. Setting that bit later therefore shows helmet_1.
        soldier.Attach(store, 0, 0, std::max(p.helmet, 0));
        soldier.renderFlags |= gfxSwarmInfantryFlag_Drawn | (p.armed ? gfxSwarmInfantryFlag_Armed : 0u) |
                               (p.helmet >= 0 ? gfxSwarmInfantryFlag_Helmet : 0u);
        soldier.matrix = p.world;
        if (p.parachute)
            soldier.StartParachute(true);
        else
            soldier.SetBehaviourPhase(p.behaviour, p.phase);
        soldiers.push_back(&soldier);
    }
    // A second of frames: the phases advance and the canopies stay open.
    gfxSwarmInfantryView view;
    view.fov = kInfantryFieldOfView;
    // Update also picks the LODs and takes the Drawn bit from a soldier that is too far, so the
    // checks below have to follow it.
    for (int frame = 0; frame < 30; ++frame)
        store.Update(1.0f / 30.0f, view);
    // The LODs are checked by number because the plain loop reads soldier.lod itself: a wrong
    // level would look the same in both frames.
    EXPECT_EQ(soldiers[0]->lod, 0);
    EXPECT_EQ(soldiers[3]->lod, 1);
    EXPECT_EQ(soldiers[5]->lod, 2);
    EXPECT_EQ(soldiers[6]->lod, 3);
    EXPECT_EQ(soldiers[8]->renderFlags & gfxSwarmInfantryFlag_Drawn, 0u) << "past the last LOD distance";
    EXPECT_EQ(soldiers[0]->phase, soldiers[1]->phase) << "one phase: in step";

    gfxSwarmInfantryDrawCounts counts;
    // The store is not updated between this frame and the reference, so both show the phases at
    // the same times.
    const std::vector<uint8_t> rendered = Frame("swarminfantry_render", [&] { counts = models.Draw(store, kInfantryScale); });
    EXPECT_EQ(counts.soldiers, 7) << "all but the one behind the camera and the one too far";
    EXPECT_EQ(counts.parachutes, 2);

    // The plain loop: each soldier alone.
    rgSkeletonInstance* skeleton = models.GetRig()->m_skeleton->CreateInstance();
    const std::vector<uint8_t> reference = Frame("swarminfantry_reference", [&] {
        gfxSwarm_SetOpaqueRenderStates();
        // The canopies are drawn by node through a replaced draw handler. The old one is put back
        // before the soldiers, whose renderer must not run with the replacement.
        const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, &pmModelGeometryStream_DrawNodex);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        for (const gfxSwarmInfantryInstance* soldier : soldiers)
            if (soldier->parachute > 0.0f && (soldier->renderFlags & gfxSwarmInfantryFlag_Drawn) != 0)
            {
                const pmModel* canopy = models.GetParachute(soldier->lod >= 3 ? 1 : 0);
                pmMatrixStack_PushPostMultiplyMatrix(InfantryScaledRows(soldier->matrix, kInfantryScale, kInfantryScale, kInfantryScale));
                pmModel_BindStreams(canopy);
                pmModelCommandStream_Execute(pmModel_GetStreamOfType(canopy, pmModelStreamType_Command));
                pmMatrixStack_PopMatrix();
            }
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
        // Sets the opaque states again, as the canopies were drawn with culling off.
        gfxSwarm_SetOpaqueRenderStates();
        for (size_t i = 0; i < soldiers.size(); ++i)
        {
            const gfxSwarmInfantryInstance& soldier = *soldiers[i];
            const maVector3D at(soldier.matrix.m[3][0], soldier.matrix.m[3][1], soldier.matrix.m[3][2]);
            if ((soldier.renderFlags & gfxSwarmInfantryFlag_Drawn) == 0 || at.z < 0.0f)
                continue;
            const auto [set, phase] = InfantryPhaseOf(store, soldier);
            // Inside the lambda a failed ASSERT leaves just the lambda; the test goes on to
            // destroy the skeleton instance and compare the frames.
            ASSERT_NE(phase, nullptr);
            rgAnimationPlayer player(skeleton, models.GetAnimation(set));
            // Sets 6 and 8 hold their last pose once their time runs past the end; looping would
            // start them over.
            player.SetPlayMode(set == 6 || set == 8 ? rgPlayMode_Clamp : rgPlayMode_Loop);
            player.SetTime(phase->time);
            player.Sample();
            // One skeleton instance serves the whole loop, so a soldier's pose must be computed,
            // copied to the bone array and rendered before the next soldier overwrites it.
            skeleton->ComputeMatrices(*player.GetPose());
            const gfxSwarmInfantryLOD& lod = models.GetLod(soldier.lod);
            slShaderSkinnedModelRenderer renderer(skeleton);
            renderer.SetModel(lod.model);
            renderer.UpdateBoneArray(skeleton);
            // A copy, because soldiers of the same LOD share the model and its flags. It must live
            // until Render has returned.
            pmModelStream* flags = pmModelStream_Clone(pmModel_GetStreamOfType(lod.model, pmModelStreamType_NodeFlags));
            const auto show = [&](uint16_t node, bool on) {
                // 0xFFFF means this LOD has no such node, so there is no flag to write.
                if (node != 0xFFFF)
                    *pmNodeFlagsStream_GetFlags(flags, node) = on ? 1u : 0u;
            };
            // Walk and run hide the gun, idle_gun shows it, fall01 shows it on the armed.
            show(lod.gunNode, placed[i].armed && (set == 5 || set == 6));
            // Turns on at most one helmet and turns the others off: with helmet 1, helmet_1 is
            // hidden and helmet_2 shown; -1 matches none.
            for (size_t k = 0; k < lod.helmetNodes.size(); ++k)
                show(lod.helmetNodes[k], placed[i].helmet == int32_t(k));
            renderer.m_extraStream = flags;
            pmMatrixStack_PushPostMultiplyMatrix(InfantryScaledRows(soldier.matrix, kInfantryScale, kInfantryScale, kInfantryScale));
            renderer.Render(nullptr, nullptr);
            pmMatrixStack_PopMatrix();
            pmModelStream_Destroy(flags);
        }
    });
    models.GetRig()->m_skeleton->DestroyInstance(skeleton);
    // Two black frames would also match, so the reference must first have more than 576 lit
    // pixels.
    EXPECT_GT(InfantryLit(reference), int(kInfantryWidth * kInfantryHeight / 100));
    EXPECT_LE(InfantryPixelsOff(rendered, reference), int(kInfantryWidth * kInfantryHeight / 100)) << "pixels off by more than 16";

    // The walk advances: a quarter second later the walkers' limbs have moved.
    for (int frame = 0; frame < 8; ++frame)
        store.Update(1.0f / 30.0f, view);
    const std::vector<uint8_t> later = Frame("swarminfantry_later", [&] { models.Draw(store, kInfantryScale); });
    EXPECT_GT(InfantryPixelsOff(rendered, later), 20) << "the phases are posed again as they advance";

    // A soldier's own bits reach its phase's draw: the idle soldier puts its helmet on.
    soldiers[2]->renderFlags |= gfxSwarmInfantryFlag_Helmet;
    // No update separates this frame from the one before, so the added bit is the one change
    // between them.
    const std::vector<uint8_t> helmet = Frame("swarminfantry_helmet", [&] { models.Draw(store, kInfantryScale); });
    EXPECT_GT(InfantryPixelsOff(later, helmet), 4) << "helmet_1 shown";
}
