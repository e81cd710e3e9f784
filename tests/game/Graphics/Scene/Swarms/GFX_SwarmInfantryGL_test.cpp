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
#include "GFX_SwarmGroundTestDraw.h"
#include "GFX_TestDevice.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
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
constexpr uint32_t kInfantryWidth = 320;
constexpr uint32_t kInfantryHeight = 180;
constexpr float kInfantryFieldOfView = 0.9f;
constexpr float kInfantryScale = 1.25f;
constexpr int32_t kInfantryWalk = 0, kInfantryIdle = 3, kInfantryFall = 4, kInfantryRun = 1;

// The soldiers' shaders from the skinning folder, the parachutes' from the common one.
char* InfantryShaderHook(const char* name, const char* extension, size_t* size)
{
    if (char* skinned = pmTestSkinningShaderHook(name, extension, size))
        return skinned;
    return pmTestDataShaderHook(name, extension, size);
}

maMatrix4x4 InfantryScaledRows(const maMatrix4x4& m, float x, float y, float z)
{
    maMatrix4x4 scaled = m;
    const float s[3] = {x, y, z};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            scaled.m[row][c] *= s[row];
    return scaled;
}

int InfantryLit(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
    return lit;
}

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
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
        for (const gfxSwarmInfantryAnimationPhase& phase : store.GetAnimationSet(set).phases)
            if (&phase == soldier.phase)
                return {set, &phase};
    return {-1, nullptr};
}

// The plain loop of a squad: the visible soldiers' parachutes with their scales, then each
// visible soldier ahead of the camera posed alone (its own player at its phase's time, its own
// skeleton and renderer), its gun bit from gunShown (soldier index, set) and its helmet bits
// written by hand.
template <class GunShown>
void InfantryDrawPlain(gfxSwarmInfantryModels& models, const gfxSwarmInfantryStore& store,
                       const std::vector<gfxSwarmInfantryInstance*>& soldiers, GunShown gunShown)
{
    rgSkeletonInstance* skeleton = models.GetRig()->m_skeleton->CreateInstance();
    gfxSwarm_SetOpaqueRenderStates();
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
    gfxSwarm_SetOpaqueRenderStates();
    for (size_t i = 0; i < soldiers.size(); ++i)
    {
        const gfxSwarmInfantryInstance& soldier = *soldiers[i];
        const maVector3D at(soldier.matrix.m[3][0], soldier.matrix.m[3][1], soldier.matrix.m[3][2]);
        if ((soldier.renderFlags & gfxSwarmInfantryFlag_Drawn) == 0 || at.z < 0.0f)
            continue;
        const auto [set, phase] = InfantryPhaseOf(store, soldier);
        ASSERT_NE(phase, nullptr);
        rgAnimationPlayer player(skeleton, models.GetAnimation(set));
        player.SetPlayMode(set == 6 || set == 8 ? rgPlayMode_Clamp : rgPlayMode_Loop);
        player.SetTime(phase->time);
        player.Sample();
        skeleton->ComputeMatrices(*player.GetPose());
        const gfxSwarmInfantryLOD& lod = models.GetLod(soldier.lod);
        slShaderSkinnedModelRenderer renderer(skeleton);
        renderer.SetModel(lod.model);
        renderer.UpdateBoneArray(skeleton);
        pmModelStream* flags = pmModelStream_Clone(pmModel_GetStreamOfType(lod.model, pmModelStreamType_NodeFlags));
        const auto show = [&](uint16_t node, bool on) {
            if (node != 0xFFFF)
                *pmNodeFlagsStream_GetFlags(flags, node) = on ? 1u : 0u;
        };
        show(lod.gunNode, gunShown(i, set));
        const bool helmet = (soldier.renderFlags & gfxSwarmInfantryFlag_Helmet) != 0;
        for (size_t k = 0; k < lod.helmetNodes.size(); ++k)
            show(lod.helmetNodes[k], helmet && soldier.helmetType == int32_t(k));
        renderer.m_extraStream = flags;
        pmMatrixStack_PushPostMultiplyMatrix(InfantryScaledRows(soldier.matrix, kInfantryScale, kInfantryScale, kInfantryScale));
        renderer.Render(nullptr, nullptr);
        pmMatrixStack_PopMatrix();
        pmModelStream_Destroy(flags);
    }
    models.GetRig()->m_skeleton->DestroyInstance(skeleton);
}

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
        ASSERT_GT(fiOpenWad("wads/littlepeople", false), 0u);
        m_wadOpen = true;
        pmShader_SetLoadHook(InfantryShaderHook);
        m_viewport = m_gl->viewport.GetViewport();
        ASSERT_NE(m_viewport, nullptr);
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kInfantryFieldOfView, float(kInfantryWidth) / float(kInfantryHeight), 0.5f, 500.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", 0.35f, 0.35f, 0.35f, 1.0f);
        SetVector("g_pmLightColor0", 0.8f, 0.8f, 0.8f, 1.0f);
    }
    void TearDown() override
    {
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
    pmViewport* m_viewport = nullptr;
    bool m_wadOpen = false;
};
}  // namespace

TEST_F(GfxSwarmInfantryGL, ASquadWithParachutesDrawsAsThePlainLoopOfItsPosedSoldiers)
{
    gfxSwarmActorLittlePersonProperties record;
    for (float t : {0.2f, 0.1f, 0.05f, 0.02f})
        record.LodThresholds.push_back(t);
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
    const Placed placed[] = {
        {SwarmGroundAt(-1.2f, -1.6f, 4.6f, 0.4f), kInfantryWalk, 0, false, 0, false},   // LOD 0, walking
        {SwarmGroundAt(0.4f, -1.6f, 4.4f, -0.3f), kInfantryWalk, 0, false, 1, false},   // in step with the first
        {SwarmGroundAt(1.6f, -1.4f, 4.8f, 2.2f), kInfantryIdle, 1, true, -1, false},    // armed: idle_gun, gun shown
        {SwarmGroundAt(-3.5f, -1.8f, 9.0f, 1.0f), kInfantryFall, 2, true, 0, false},    // LOD 1, falling, armed
        {SwarmGroundAt(3.8f, -1.0f, 16.0f, -1.4f), kInfantryRun, 1, false, 1, false},   // LOD 2, running
        {SwarmGroundAt(-2.0f, -4.5f, 12.0f, 0.0f), -1, 0, false, 0, true},       // LOD 2, under a canopy
        {SwarmGroundAt(9.0f, -3.0f, 35.0f, 0.7f), -1, 0, true, -1, true},        // LOD 3: the second canopy
        {SwarmGroundAt(0.0f, -1.6f, -6.0f, 0.0f), kInfantryWalk, 0, false, 0, false},   // behind the camera
        {SwarmGroundAt(1.0f, -1.6f, 90.0f, 0.0f), kInfantryWalk, 0, false, 0, false},   // past the last distance
    };
    std::vector<gfxSwarmInfantryInstance*> soldiers;
    for (const Placed& p : placed)
    {
        gfxSwarmInfantryInstance& soldier = *store.GetInstance(store.Allocate());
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
    for (int frame = 0; frame < 30; ++frame)
        store.Update(1.0f / 30.0f, view);
    EXPECT_EQ(soldiers[0]->lod, 0);
    EXPECT_EQ(soldiers[3]->lod, 1);
    EXPECT_EQ(soldiers[5]->lod, 2);
    EXPECT_EQ(soldiers[6]->lod, 3);
    EXPECT_EQ(soldiers[8]->renderFlags & gfxSwarmInfantryFlag_Drawn, 0u) << "past the last LOD distance";
    EXPECT_EQ(soldiers[0]->phase, soldiers[1]->phase) << "one phase: in step";

    gfxSwarmInfantryDrawCounts counts;
    const std::vector<uint8_t> rendered = Frame("swarminfantry_render", [&] { counts = models.Draw(store, kInfantryScale); });
    EXPECT_EQ(counts.soldiers, 7) << "all but the one behind the camera and the one too far";
    EXPECT_EQ(counts.parachutes, 2);

    // The plain loop: each soldier alone. Walk and run hide the gun, idle_gun shows it, fall01
    // shows it on the armed.
    const std::vector<uint8_t> reference = Frame("swarminfantry_reference", [&] {
        InfantryDrawPlain(models, store, soldiers,
                          [&](size_t i, int32_t set) { return placed[i].armed && (set == 5 || set == 6); });
    });
    EXPECT_GT(InfantryLit(reference), int(kInfantryWidth * kInfantryHeight / 100));
    EXPECT_LE(InfantryPixelsOff(rendered, reference), int(kInfantryWidth * kInfantryHeight / 100)) << "pixels off by more than 16";

    // The walk advances: a quarter second later the walkers' limbs have moved.
    for (int frame = 0; frame < 8; ++frame)
        store.Update(1.0f / 30.0f, view);
    const std::vector<uint8_t> later = Frame("swarminfantry_later", [&] { models.Draw(store, kInfantryScale); });
    EXPECT_GT(InfantryPixelsOff(rendered, later), 20) << "the phases are posed again as they advance";

    // A soldier's own bits reach its phase's draw: the idle soldier puts its helmet on.
    soldiers[2]->renderFlags |= gfxSwarmInfantryFlag_Helmet;
    const std::vector<uint8_t> helmet = Frame("swarminfantry_helmet", [&] { models.Draw(store, kInfantryScale); });
    EXPECT_GT(InfantryPixelsOff(later, helmet), 4) << "helmet_1 shown";

    // The low little-people detail draws the nearest soldiers at LOD 1: the plain loop of the
    // same soldiers with LOD 1 in place of 0. Their own LODs (their weapon points) stay.
    gfxSwarmInfantry_SetDetail(0);
    const std::vector<uint8_t> low = Frame("swarminfantry_lowdetail", [&] { models.Draw(store, kInfantryScale); });
    gfxSwarmInfantry_SetDetail(1);
    EXPECT_EQ(soldiers[0]->lod, 0);
    std::vector<int32_t> own;
    for (gfxSwarmInfantryInstance* soldier : soldiers)
    {
        own.push_back(soldier->lod);
        soldier->lod = std::max(soldier->lod, 1);
    }
    const std::vector<uint8_t> lowReference = Frame("swarminfantry_lowdetail_reference", [&] {
        InfantryDrawPlain(models, store, soldiers,
                          [&](size_t i, int32_t set) { return placed[i].armed && (set == 5 || set == 6); });
    });
    for (size_t i = 0; i < soldiers.size(); ++i)
        soldiers[i]->lod = own[i];
    EXPECT_LE(InfantryPixelsOff(low, lowReference), int(kInfantryWidth * kInfantryHeight / 100))
        << "pixels off by more than 16";
    EXPECT_GT(InfantryPixelsOff(low, helmet), 20) << "the near soldiers drawn with their finest models";
}

// The ground scene as a mission shows it: a tank with its turret turned, a lorry's wreck and a
// goods car drawn by the vehicle pass, and a squad (two walking in step, one armed at rest, one
// under an open parachute) by the infantry actor, against the plain loop of the levels the
// vehicle pass chose under the matrices it posed and of each soldier posed alone.
TEST_F(GfxSwarmInfantryGL, ATankAWreckATrainAndASquadWithAParachuteDrawAsThePlainLoop)
{
    struct Vehicle
    {
        std::unique_ptr<gfxSwarmActorVehicle> actor;
        const char* folder;
        const char* name;
        maMatrix4x4 world;
        float damage;
    };
    Vehicle vehicles[] = {
        {std::make_unique<gfxSwarmActorVehicle>(1), "vehicles", "Tiger", SwarmGroundAt(-7.0f, -4.0f, 30.0f, 0.6f), 0.3f},
        {std::make_unique<gfxSwarmActorVehicle>(1), "vehicles", "Opel", SwarmGroundAt(6.0f, -4.0f, 34.0f, -0.4f), 1.0f},
        {std::make_unique<gfxSwarmActorTrain>(1), "trains", "Goods", SwarmGroundAt(0.0f, -6.0f, 48.0f, 1.5f), 0.0f},
    };
    for (Vehicle& v : vehicles)
    {
        const std::vector<uint8_t> chunk = VehicleGLChunk(v.folder, v.name);
        ASSERT_TRUE(v.actor->InstallChunk(chunk.data(), chunk.size())) << v.name;
        ASSERT_EQ(v.actor->Allocate(), 0);
        v.actor->GetInstance(0)->SetWorldMatrix(v.world);
        v.actor->GetInstance(0)->damage = v.damage;
    }
    vehicles[0].actor->GetInstance(0)->SetTurretAngles(0, -0.3f, 1.2f);

    gfxSwarmActorLittlePersonProperties record;
    for (float t : {0.2f, 0.1f, 0.05f, 0.02f})
        record.LodThresholds.push_back(t);
    record.HelmetNodes.push_back(crString("helmet_1"));
    record.HelmetNodes.push_back(crString("helmet_2"));
    gfxSwarmInfantryStore store("Soldier", 8);
    gfxSwarmInfantryModels models("", "Soldier", &record, store);
    struct Soldier
    {
        maMatrix4x4 world;
        int32_t behaviour;
        bool armed;
        bool parachute;
    };
    const Soldier squad[] = {
        {SwarmGroundAt(-5.2f, -2.6f, 10.0f, 0.4f), kInfantryWalk, false, false},
        {SwarmGroundAt(-3.6f, -2.6f, 10.4f, -0.3f), kInfantryWalk, false, false},
        {SwarmGroundAt(4.6f, -2.4f, 10.2f, 2.2f), kInfantryIdle, true, false},
        {SwarmGroundAt(-3.0f, 1.0f, 26.0f, 0.0f), -1, false, true},
    };
    std::vector<gfxSwarmInfantryInstance*> soldiers;
    for (const Soldier& s : squad)
    {
        gfxSwarmInfantryInstance& soldier = *store.GetInstance(store.Allocate());
        soldier.Attach(store, 0, 0, 0);
        soldier.renderFlags |= gfxSwarmInfantryFlag_Drawn | gfxSwarmInfantryFlag_Helmet |
                               (s.armed ? gfxSwarmInfantryFlag_Armed : 0u);
        soldier.matrix = s.world;
        if (s.parachute)
            soldier.StartParachute(true);
        else
            soldier.SetBehaviourPhase(s.behaviour, 0);
        soldiers.push_back(&soldier);
    }
    gfxSwarmInfantryView infantryView;
    infantryView.fov = kInfantryFieldOfView;
    for (int frame = 0; frame < 30; ++frame)
        store.Update(1.0f / 30.0f, infantryView);
    EXPECT_EQ(soldiers[0]->phase, soldiers[1]->phase) << "in step";

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kInfantryFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kInfantryFieldOfView;
    pmShader* shader = pmShader_Load("DiffuseNormalSpecularPlane");
    const auto drawVehicles = [&] {
        int32_t drawn = 0;
        for (Vehicle& v : vehicles)
            drawn += gfxSwarmActorVehicle_Render(*v.actor, view, shader);
        return drawn;
    };
    int32_t drawn = 0;
    gfxSwarmInfantryDrawCounts counts;
    const std::vector<uint8_t> rendered = Frame("swarmground_render", [&] {
        drawn = drawVehicles();
        counts = models.Draw(store, kInfantryScale);
    });
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(counts.soldiers, 4);
    EXPECT_EQ(counts.parachutes, 1);
    EXPECT_EQ(vehicles[0].actor->GetInstance(0)->currentLod, vehicles[0].actor->GetLevel(0)) << "the tank, near";
    EXPECT_EQ(vehicles[1].actor->GetInstance(0)->currentLod, vehicles[1].actor->GetWreckLOD()) << "the lorry's wreck";

    const auto drawSquadPlain = [&] {
        InfantryDrawPlain(models, store, soldiers,
                          [&](size_t i, int32_t set) { return squad[i].armed && set == 5; });
    };
    const std::vector<uint8_t> reference = Frame("swarmground_reference", [&] {
        for (Vehicle& v : vehicles)
        {
            auto* lod = const_cast<gfxSwarmVehicleLOD*>(v.actor->GetInstance(0)->currentLod);
            ASSERT_NE(lod, nullptr) << v.name;
            ShipDrawPlain(*lod, v.world, shader);
        }
        drawSquadPlain();
    });
    EXPECT_GT(InfantryLit(reference), int(kInfantryWidth * kInfantryHeight / 50));
    EXPECT_LE(InfantryPixelsOff(rendered, reference), int(kInfantryWidth * kInfantryHeight / 100)) << "pixels off by more than 16";

    // Both halves are in the picture: the vehicles alone and the squad alone each leave much of it out.
    const std::vector<uint8_t> vehiclesOnly = Frame("swarmground_vehicles", [&] { drawVehicles(); });
    const std::vector<uint8_t> squadOnly = Frame("swarmground_squad", [&] { models.Draw(store, kInfantryScale); });
    EXPECT_GT(InfantryPixelsOff(rendered, vehiclesOnly), 200) << "the squad";
    EXPECT_GT(InfantryPixelsOff(rendered, squadOnly), 200) << "the vehicles";
    if (shader != nullptr)
        pmShader_Destroy(shader);
}
