// A plane's animated sub-models on llvmpipe (320 x 180, frames kept as PNG files beside the run):
// the demo Spitfire given a gear leg as sub-model 0, a skinned node following a joint that the
// sub-model's animation swings a quarter turn about x. The leg is built from the low chunk, posed
// at the instance's deployment and drawn with the body on levels 0 and 1 only, and not at all while
// stowed; the pictures at two deployments match their references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Character/RG_SkeletonPrototype.h"
#include "GFX_TestDevice.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneAnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "MT_Tool.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "GFX_SwarmReference.h"
#include "TW_TestSupport.h"

namespace planegear
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr float kFieldOfView = 0.9f;

// The leg: a root and the leg node, which hangs below the wing from its hinge.
const char* const kGearModel = R"(
material gear
  shader PM_Model
  vector4 g_modelColour 0.85 0.2 0.1 1

node Root
  parent -
  flags 1

node Gear
  parent Root
  translate 1.2 -0.7 0.6
  flags 1
  box -0.15 -1.6 -0.15 0.15 0 0.15
  mesh box
  use gear
)";

std::vector<uint8_t> GearModel()
{
    mtDescription description;
    std::string error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(mtTool_Parse(kGearModel, &description, &error) && mtTool_BuildFile(description, &file, &error))
        << error;
    return file;
}

std::vector<uint8_t> GearSkeleton()
{
    std::vector<rgJointDesc> joints(2);
    joints[0].m_name = "Root";
    joints[0].m_index = 0;
    joints[1].m_name = "Gear";
    joints[1].m_parent = 0;
    joints[1].m_index = 1;
    for (maMatrix4x4* m : {&joints[1].m_localBind, &joints[1].m_animationBind})
    {
        m->m[3][0] = 1.2f;
        m->m[3][1] = -0.7f;
        m->m[3][2] = 0.6f;
    }
    return rgSkeletonPrototype::BuildImage(joints);
}

// The leg swings from hanging down (time 0) a quarter turn about x (the animation's end).
std::vector<uint8_t> GearAnimation(float length)
{
    rgEditAnimation animation{};
    animation.m_name = "gear";
    animation.m_duration = length;
    const maQuaternion quarter(std::sqrt(0.5f), std::sqrt(0.5f), 0.0f, 0.0f);  // (w, x, y, z)
    animation.m_tables[rgTable_Rotation].push_back(
        rgChannel_CreateQuaternion(1, "Gear", {0.0f, length}, {maQuaternion_Identity, quarter}));
    std::string error;
    std::vector<uint8_t> image = rgEditAnimation_BuildImage(animation, &error);
    EXPECT_FALSE(image.empty()) << error;
    return image;
}

// The demo Spitfire's chunks with the sub-model given (0 the landing gear, 1 the bomb-bay doors).
bool BuildSpitfire(const swSubModel& gear, std::vector<uint8_t>* low, std::vector<uint8_t>* high, int32_t slot = 0)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/data/swarms/planes/spitfire.plane.txt");
    std::stringstream text;
    text << in.rdbuf();
    swPlane plane;
    std::string error;
    if (!swPlane_Parse(text.str(), &plane, &error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    plane.low.subModels[slot] = gear;
    const bool built = swPlane_BuildLow(plane, {}, low, &error) && swPlane_BuildHigh(plane, high, &error);
    EXPECT_TRUE(built) << error;
    return built;
}

class GfxSwarmPlaneAnimatedModelGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // The poses' slerp reads the arc-cosine table the game fills at start-up.
        maFastArcCos_Initialise();
        ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&m_control, &m_files, kWidth, kHeight));
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", 0.35f, 0.35f, 0.35f, 1.0f);
        SetVector("g_pmLightColor0", 0.8f, 0.8f, 0.8f, 1.0f);
        gfxSwarmPlaneAnimatedModel_InstallServices();
        gfxSwarmPlane_ResetSelfShadow();
    }
    static void SetVector(const char* name, float x, float y, float z, float w)
    {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
    }
    void TearDown() override
    {
        m_actor.reset();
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
    gfxSwarmActorPlane& Install(const swSubModel& gear, int32_t slot = 0)
    {
        m_actor = std::make_unique<gfxSwarmActorPlane>("spitfire");
        std::vector<uint8_t> low, high;
        if (BuildSpitfire(gear, &low, &high, slot))
        {
            EXPECT_TRUE(m_actor->InstallLowChunk(low.data(), low.size()));
            EXPECT_TRUE(m_actor->InstallHighChunk(high.data(), high.size()));
        }
        return *m_actor;
    }
    // Seen from in front, below and to the side, so that the leg's swing shows.
    std::vector<uint8_t> Frame(const char* stem, gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                               int32_t level)
    {
        maMatrix4x4 place = maMatrix4x4_Identity;
        const float h = 2.5f;
        place.m[0][0] = std::cos(h), place.m[0][2] = -std::sin(h), place.m[2][0] = std::sin(h);
        place.m[2][2] = std::cos(h);
        place.m[3][0] = 0.0f, place.m[3][1] = 1.0f, place.m[3][2] = 11.0f;
        return pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelOpaque(actor, instance, level);
            pmMatrixStack_PopMatrix();
        });
    }
    // The frame against its reference (written anew when asked).
    static void ExpectReference(const std::vector<uint8_t>& rgba, const char* name)
    {
        twSwarmExpectReference(rgba, kWidth, kHeight, name);
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
    std::unique_ptr<gfxSwarmActorPlane> m_actor;
};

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

// Pixels of the leg's red.
int GearPixels(const std::vector<uint8_t>& rgba)
{
    int red = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        red += rgba[i] > 60 && rgba[i] > 2 * rgba[i + 1] && rgba[i] > 2 * rgba[i + 2] ? 1 : 0;
    return red;
}

TEST_F(GfxSwarmPlaneAnimatedModelGL, TheGearLegIsBuiltPosedByItsDeploymentAndDrawnOnTheNearLevels)
{
    const swSubModel gear{GearModel(), GearSkeleton(), GearAnimation(2.0f)};
    gfxSwarmActorPlane& actor = Install(gear);
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneAnimatedModel* leg = actor.GetAnimatedModel(0);
    ASSERT_NE(leg, nullptr) << "sub-model 0 was not built";
    EXPECT_EQ(actor.GetAnimatedModel(1), nullptr);
    EXPECT_FLOAT_EQ(leg->GetAnimationLength(), 2.0f);
    // The nodes follow the joints of their names.
    ASSERT_EQ(leg->GetNodeCount(), 2u);
    EXPECT_EQ(leg->GetBoneOfNode(0), 0);
    EXPECT_EQ(leg->GetBoneOfNode(1), 1);

    // Deployment v plays the animation to v x its length: at 0.5 the leg has turned 45 degrees
    // about x at its hinge.
    leg->Pose(0.0f);
    const maMatrix4x4 down = leg->GetNodeMatrix(1);
    EXPECT_NEAR(down.m[1][1], 1.0f, 1e-4f);
    EXPECT_NEAR(down.m[3][1], -0.7f, 1e-4f);
    leg->Pose(0.5f);
    const maMatrix4x4 half = leg->GetNodeMatrix(1);
    EXPECT_NEAR(half.m[1][1], std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(std::fabs(half.m[1][2]), std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(half.m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(half.m[3][0], 1.2f, 1e-4f);
    EXPECT_NEAR(half.m[3][2], 0.6f, 1e-4f);

    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    EXPECT_FLOAT_EQ(instance.GetDeployment(0), 1.0f);
    const std::vector<uint8_t> stowed = Frame("swarmplanes_gear_stowed", actor, instance, 0);
    EXPECT_EQ(GearPixels(stowed), 0) << "a stowed leg was drawn";
    EXPECT_EQ(gfxSwarmPlane_DrawAnimatedModels(actor, instance, 0, nullptr, false), 0);

    instance.SetDeployment(0, 1.0f);  // fully out: deployment value 0, hanging down
    const std::vector<uint8_t> down0 = Frame("swarmplanes_gear_down", actor, instance, 0);
    instance.SetDeployment(0, 0.5f);  // half way: deployment value 0.5
    const std::vector<uint8_t> half0 = Frame("swarmplanes_gear_half", actor, instance, 0);
    EXPECT_GT(GearPixels(down0), 40) << "the deployed leg drew nothing";
    EXPECT_GT(GearPixels(half0), 40);
    EXPECT_GT(PixelsOff(down0, half0), 30) << "the leg did not turn between the deployments";
    EXPECT_GT(PixelsOff(stowed, down0), 40);
    ExpectReference(down0, "swarmplanes_gear_down");
    ExpectReference(half0, "swarmplanes_gear_half");

    // Level 1 draws it too; levels 2 to 4 never do.
    const std::vector<uint8_t> level1 = Frame("swarmplanes_gear_level1", actor, instance, 1);
    EXPECT_GT(GearPixels(level1), 40);
    const std::vector<uint8_t> level2 = Frame("swarmplanes_gear_level2", actor, instance, 2);
    EXPECT_EQ(GearPixels(level2), 0);
    EXPECT_EQ(gfxSwarmPlane_DrawAnimatedModels(actor, instance, 2, nullptr, false), 0);

    // The shadow buffers' depth draw of level 1 holds the leg too (the depth shader writes the
    // depth into red).
    auto depthFrame = [&](const char* stem) {
        return pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            maMatrix4x4 place = maMatrix4x4_Identity;
            place.m[3][1] = 1.0f;
            place.m[3][2] = 11.0f;
            pmMatrixStack_PushSetMatrix(&place);
            gfxSwarmPlane_DrawLevelDepth(actor, instance, 1);
            pmMatrixStack_PopMatrix();
        });
    };
    const std::vector<uint8_t> depthOut = depthFrame("swarmplanes_gear_depth_out");
    instance.SetDeployment(0, 0.0f);
    const std::vector<uint8_t> depthStowed = depthFrame("swarmplanes_gear_depth_stowed");
    EXPECT_GT(PixelsOff(depthOut, depthStowed), 20) << "the depth draw left the leg out";
}

// The gear as the simulation drives it: the player's Controls value, down on the runway, comes up
// at 0.25 a second after take-off, and each frame the instance takes it (as the entity update
// writes it). Down, half-way after two seconds and up after four, the pictures are the hand-set
// deployments' and the stowed plane's.
TEST_F(GfxSwarmPlaneAnimatedModelGL, TheGearTheFlightStateRetractsIsDrawnDownHalfWayAndUp)
{
    const swSubModel gear{GearModel(), GearSkeleton(), GearAnimation(2.0f)};
    gfxSwarmActorPlane& actor = Install(gear);
    ASSERT_NE(actor.GetLODs(), nullptr);
    ASSERT_NE(actor.GetAnimatedModel(0), nullptr);
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());

    float value = 1.0f;  // on the ground: down
    instance.SetDeployment(0, value);
    const std::vector<uint8_t> down = Frame("swarmplanes_gear_driven_down", actor, instance, 0);
    ExpectReference(down, "swarmplanes_gear_down");
    std::vector<uint8_t> half;
    for (int32_t frame = 1; frame <= 150; ++frame)
    {
        value = aiPlayerAircraft_RetractGear(value, 1.0f / 30.0f);
        instance.SetDeployment(0, value);
        if (frame == 60)
        {
            EXPECT_NEAR(value, 0.5f, 1e-4f);
            half = Frame("swarmplanes_gear_driven_half", actor, instance, 0);
        }
    }
    EXPECT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(instance.GetDeployment(0), 1.0f) << "stowed";
    ExpectReference(half, "swarmplanes_gear_half");
    const std::vector<uint8_t> up = Frame("swarmplanes_gear_driven_up", actor, instance, 0);
    EXPECT_EQ(GearPixels(up), 0) << "a retracted leg was drawn";
    EXPECT_GT(GearPixels(down), 40);
    ExpectReference(up, "swarmplanes_gear_up");
}

// The bomb-bay doors (sub-model 1, here a red flap on the gear's hinge) as a bomb drop drives
// them: the drop's request moves the Controls door value at 0.5 a second and the instance takes it
// each frame, as the entity update does. Shut, half open after a second, open after two, then
// closing by themselves, half open again a second later and shut after about four; the pictures
// match their references.
TEST_F(GfxSwarmPlaneAnimatedModelGL, TheBombBayDoorsADropOpensAreDrawnOpeningAndClosingAgain)
{
    const swSubModel doors{GearModel(), GearSkeleton(), GearAnimation(2.0f)};
    gfxSwarmActorPlane& actor = Install(doors, 1);
    ASSERT_NE(actor.GetLODs(), nullptr);
    EXPECT_EQ(actor.GetAnimatedModel(0), nullptr);
    ASSERT_NE(actor.GetAnimatedModel(1), nullptr) << "sub-model 1 was not built";
    actor.ResolveModels();
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    float value = 0.0f;
    instance.SetDeployment(1, value);
    const std::vector<uint8_t> shut = Frame("swarmplanes_bombbay_shut", actor, instance, 0);
    EXPECT_EQ(GearPixels(shut), 0) << "shut doors were drawn";

    uint32_t flags = aiBombBay_Open | aiBombBay_AutoClose;
    std::vector<uint8_t> half, open, closing;
    for (int32_t frame = 1; frame <= 150; ++frame)
    {
        aiSwarmBridge_StepBombBayDoors(&flags, &value, 1.0f / 30.0f, false);
        instance.SetDeployment(1, value);
        if (frame == 30)
        {
            EXPECT_NEAR(value, 0.5f, 1e-4f);
            half = Frame("swarmplanes_bombbay_half", actor, instance, 0);
        }
        else if (frame == 61)
        {
            // The sixtieth step leaves the sum of the steps a hair below 1.
            EXPECT_EQ(value, 1.0f);
            EXPECT_EQ(flags, aiBombBay_Close) << "open, the drop's doors turn to closing";
            open = Frame("swarmplanes_bombbay_open", actor, instance, 0);
        }
        else if (frame == 91)
        {
            EXPECT_NEAR(value, 0.5f, 1e-4f);
            closing = Frame("swarmplanes_bombbay_closing", actor, instance, 0);
        }
    }
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(flags, 0u);
    const std::vector<uint8_t> shutAgain = Frame("swarmplanes_bombbay_shut_again", actor, instance, 0);
    EXPECT_EQ(GearPixels(shutAgain), 0);
    EXPECT_GT(GearPixels(open), 40) << "the open doors drew nothing";
    EXPECT_GT(GearPixels(half), 40);
    EXPECT_GT(PixelsOff(open, half), 30) << "the doors did not move between half and open";
    EXPECT_EQ(PixelsOff(half, closing), 0) << "half open on the way back is drawn as on the way out";
    ExpectReference(open, "swarmplanes_bombbay_open");
    ExpectReference(half, "swarmplanes_bombbay_half");
}

// A sub-model whose skeleton or animation image is refused is logged and left out; the plane
// itself installs and draws.
TEST_F(GfxSwarmPlaneAnimatedModelGL, AnUnusableSubModelIsLeftOutAndThePlaneStays)
{
    struct Case
    {
        const char* name;
        bool badSkeleton;
        bool badAnimation;
    };
    for (const Case& c : {Case{"skeleton", true, false}, Case{"animation", false, true}})
    {
        SCOPED_TRACE(c.name);
        swSubModel gear{GearModel(), GearSkeleton(), GearAnimation(1.0f)};
        if (c.badSkeleton)
            gear.skeleton.assign(64, 0xAB);
        if (c.badAnimation)
            gear.animation.assign(96, 0xCD);
        gfxSwarmActorPlane& actor = Install(gear);
        ASSERT_NE(actor.GetLODs(), nullptr);
        EXPECT_EQ(actor.GetAnimatedModel(0), nullptr);
        actor.ResolveModels();
        gfxSwarmPlaneInstance instance;
        instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
        instance.SetDeployment(0, 1.0f);
        EXPECT_EQ(gfxSwarmPlane_DrawAnimatedModels(actor, instance, 0, nullptr, false), 0);
    }
}

// Every swarm draw's states take the shared symbols' ids kept by one lookup; a symbol table made
// anew (other ids) is looked up once more, and the draws still set the right symbols.
TEST_F(GfxSwarmPlaneAnimatedModelGL, SwarmDrawsShareOneLookUpOfTheirSymbols)
{
    auto zBias = [] {
        const float* value = pmShaderSymbolId_Get(pmShaderSymbols_GetId("m_zBias"));
        return value != nullptr ? std::vector<float>{value[0], value[1]} : std::vector<float>{};
    };
    gfxSwarm_LookUpShaderSymbols();
    const uint32_t once = gfxSwarm_GetShaderSymbolLookUpCount();
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 0.0f, 0.0f);
    for (int32_t draw = 0; draw < 4; ++draw)
    {
        gfxSwarm_SetOpaqueRenderStates();
        gfxSwarm_SetTranslucentRenderStates();
    }
    EXPECT_EQ(gfxSwarm_GetShaderSymbolLookUpCount(), once);
    EXPECT_EQ(zBias(), (std::vector<float>{3.0f, 0.01f}));

    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    // Names registered first: the shared ones get other ids than before.
    for (const char* name : {"swarm_test_a", "swarm_test_b", "swarm_test_c"})
        pmShaderSymbols_GetId(name);
    gfxSwarm_SetOpaqueRenderStates();
    gfxSwarm_SetOpaqueRenderStates();
    EXPECT_EQ(gfxSwarm_GetShaderSymbolLookUpCount(), once + 1);
    EXPECT_EQ(zBias(), (std::vector<float>{3.0f, 0.01f}));
    const float* other = pmShaderSymbolId_Get(pmShaderSymbols_GetId("swarm_test_a"));
    EXPECT_TRUE(other == nullptr || (other[0] == 0.0f && other[1] == 0.0f)) << "a stale id was written";
}

// The levels' materials are prepared per pass once resolved: the body nodes take the body shader
// in the main pass and the depth shader in the depth pass; a streamed-out level has none.
TEST_F(GfxSwarmPlaneAnimatedModelGL, TheLevelsMaterialsTakeThePassShaders)
{
    gfxSwarmActorPlane& actor = Install(swSubModel{});
    ASSERT_NE(actor.GetLODs(), nullptr);
    EXPECT_EQ(actor.GetLevelMaterials(0, gfxSwarmActorPlane::Materials_Main), nullptr) << "before the resolve";
    actor.ResolveModels();
    ASSERT_NE(actor.GetShader(gfxSwarmActorPlane::Shader_Body), nullptr);
    for (int32_t level = 0; level < gfxSwarmActorPlane_LodCount; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
        for (int32_t pass = 0; pass < gfxSwarmActorPlane::Materials_Count; ++pass)
            ASSERT_NE(actor.GetLevelMaterials(level, pass), nullptr) << pass;
        int body = 0, glass = 0;
        const pmModelStream* main = actor.GetLevelMaterials(level, gfxSwarmActorPlane::Materials_Main);
        const pmModelStream* depth = actor.GetLevelMaterials(level, gfxSwarmActorPlane::Materials_Depth);
        for (uint32_t n = 0; n < pmModelStream_GetNodexCount(main); ++n)
        {
            if (pmModelStream_GetNodexDataCount(main, uint16_t(n)) == 0)
                continue;
            auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(main, uint16_t(n), 0));
            auto* depthMaterial =
                static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(depth, uint16_t(n), 0));
            if (lod.IsGlassNode(uint16_t(n)))
            {
                ++glass;
                EXPECT_EQ(pmModelRenderState_GetShader(material), actor.GetShader(gfxSwarmActorPlane::Shader_Glass));
            }
            else
            {
                ++body;
                EXPECT_EQ(pmModelRenderState_GetShader(material), actor.GetShader(gfxSwarmActorPlane::Shader_Body));
                EXPECT_EQ(pmModelRenderState_GetShader(depthMaterial),
                          actor.GetShader(gfxSwarmActorPlane::Shader_Depth));
            }
        }
        EXPECT_GT(body, 0);
        if (level < 2)
        {
            EXPECT_GT(glass, 0) << "the canopy";
        }
    }
    actor.UnsetLODModel(0);
    EXPECT_EQ(actor.GetLevelMaterials(0, gfxSwarmActorPlane::Materials_Main), nullptr);
}
}  // namespace planegear
