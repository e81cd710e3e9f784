// The ship draw on llvmpipe (320 x 180, frames kept as PNG files beside the run): the demo
// destroyer with turned turrets, a destroyed turret and a damaged hit location, drawn by the ship
// pass, against a plain loop that draws the same level with a copy of its command stream holding
// only the drawn nodes, its materials given the same shader and a transform stream of the posed
// matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Graphics/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SW_Ship.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kShipWidth = 320;
constexpr uint32_t kShipHeight = 180;
constexpr float kShipFieldOfView = 0.9f;

class GfxSwarmShipGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kShipWidth, kShipHeight);
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        m_files = std::make_unique<pmTestFiles>();
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kShipFieldOfView, float(kShipWidth) / float(kShipHeight), 1.0f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        SetVector("g_pmLightDirection0", 0.3f, -0.8f, 0.5f, 0.0f);
        SetVector("g_pmAmbientColor", 0.35f, 0.35f, 0.35f, 1.0f);
        SetVector("g_pmLightColor0", 0.8f, 0.8f, 0.8f, 1.0f);
    }
    static void SetVector(const char* name, float x, float y, float z, float w)
    {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
    }
    void TearDown() override
    {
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
        return pmTestRenderFrame(m_viewport, kShipWidth, kShipHeight, stem, draw);
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
};

std::vector<uint8_t> ShipDestroyerChunk()
{
    std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/ships/Destroyer.ship.txt");
    std::stringstream text;
    text << in.rdbuf();
    swShip ship;
    std::string error;
    std::vector<uint8_t> chunk;
    EXPECT_TRUE(swShip_Parse(text.str(), &ship, &error) && swShip_Build(ship, {}, &chunk, &error)) << error;
    return chunk;
}

// The plain loop: the level's drawn nodes only, under the posed matrices the pass wrote.
void ShipDrawPlain(gfxSwarmShipLOD& level, const maMatrix4x4& transform, pmShader* shader)
{
    std::vector<uint8_t> visible(level.nodeFlags.size());
    for (size_t n = 0; n < visible.size(); ++n)
        visible[n] = (level.nodeFlags[n] & 1u) != 0 ? 1 : 0;
    const pmModelStream* commands = pmModel_GetStreamOfType(level.model, pmModelStreamType_Command);
    pmModelStream* copy = pmModelStream_Clone(commands);
    pmModelCommandStream_CopyVisible(copy, commands, visible.data());
    pmModelStream* materials = pmModelStream_Clone(pmModel_GetStreamOfType(level.model, pmModelStreamType_RenderStates));
    pmModelRenderStateStream_SetShaderOfAll(materials, shader);
    pmModelStream* matrices = pmModelStream_Clone(pmModel_GetStreamOfType(level.model, pmModelStreamType_Transforms));
    for (size_t n = 0; n < level.nodeMatrices.size(); ++n)
        std::memcpy(pmModelTransformStream_GetMatrix(matrices, uint16_t(n)), &level.nodeMatrices[n], sizeof(maMatrix4x4));
    pmMatrixStack_PushSetMatrix(&transform);
    pmModel_BindStreams(level.model);
    pmModelStream_Bind(matrices);
    pmModelStream_Bind(materials);
    pmModelCommandStream_Execute(copy);
    pmMatrixStack_PopMatrix();
    pmModel_BindStreams(nullptr);
    pmModelStream_Destroy(matrices);
    pmModelStream_Destroy(materials);
    pmModelStream_Destroy(copy);
}

int ShipLit(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
    return lit;
}

int ShipPixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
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

TEST_F(GfxSwarmShipGL, TheDestroyerWithTurnedTurretsAndDamageDrawsAsThePlainLoop)
{
    gfxSwarmActorShipProperties record;
    record.NumLODs = 4;
    gfxSwarmActorShipHitLocationProperties hull;
    hull.Name = "Bounds";
    hull.InitialHealth = 100.0f;
    gfxSwarmActorNodeVisiblility step;
    step.Threshold = 0.25f;
    step.TurnNodesOn.push_back("L0_Wreckage");
    step.TurnNodesOff.push_back("L0_Funnel");
    hull.DamageThresholds.push_back(step);
    record.HitLocations.push_back(hull);
    const std::vector<uint8_t> chunk = ShipDestroyerChunk();
    gfxSwarmActorShip ship("Ships", "Destroyer", 2, &record);
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));

    // A close ship seen from the side and above, a far one at a lower level.
    ASSERT_EQ(ship.Allocate(), 0);
    ASSERT_EQ(ship.Allocate(), 1);
    gfxSwarmShipInstance& near = *ship.GetInstance(0);
    near.transform = maMatrix4x4_Identity;
    near.transform.m[0][0] = near.transform.m[2][2] = std::cos(1.1f);
    near.transform.m[0][2] = -std::sin(1.1f);
    near.transform.m[2][0] = std::sin(1.1f);
    maMatrix4x4_SetAxis(&near.transform, 3, maVector3D(-20.0f, -22.0f, 75.0f), 1.0f);
    near.turretAngles[0][0] = 0.4f;
    near.turretAngles[0][1] = 1.5f;
    near.SetTurretDestroyed(1, true);
    cnCollisionModel model;
    model.Init(cnCollisionModel::Params(), ship.GetCollisionPrototype(), maVector3D(0, 0, 0), maQuaternion_Identity);
    model.GetHitLocation(0)->SetHealth(40.0f, nullptr);
    near.collisionModel = &model;
    gfxSwarmShipInstance& far = *ship.GetInstance(1);
    maMatrix4x4_SetAxis(&far.transform, 3, maVector3D(250.0f, -40.0f, 1400.0f), 1.0f);

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmShader* shader = pmShader_Load("DiffuseNormalSpecularPlane");
    int32_t drawn = 0;
    const std::vector<uint8_t> rendered =
        Frame("swarmships_render", [&] { drawn = gfxSwarmActorShip_Render(ship, view, shader); });
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(ship.GetDrawnLevel(0), 0);
    EXPECT_GT(ship.GetDrawnLevel(1), 0);
    gfxSwarmShipLOD& level0 = *ship.GetLevel(0);
    EXPECT_FALSE(level0.IsNodeVisible(level0.FindNodeByName("L0_Funnel"))) << "the hull's damage passed 0.25";
    EXPECT_TRUE(level0.IsNodeVisible(level0.FindNodeByName("Turret2_D")));

    const std::vector<uint8_t> reference = Frame("swarmships_reference", [&] {
        gfxSwarmShipLOD& farLevel = *ship.GetLevel(ship.GetDrawnLevel(1));
        near.ApplyNodeStates(level0);
        far.ApplyNodeStates(farLevel);
        ShipDrawPlain(level0, near.transform, shader);
        ShipDrawPlain(farLevel, far.transform, shader);
    });
    EXPECT_GT(ShipLit(reference), int(kShipWidth * kShipHeight / 50));
    EXPECT_LE(ShipPixelsOff(rendered, reference), int(kShipWidth * kShipHeight / 100)) << "pixels off by more than 16";

    // Turning the front turret changes the picture: the turn reaches the draw.
    near.turretAngles[0][1] = 0.0f;
    const std::vector<uint8_t> straight =
        Frame("swarmships_straight", [&] { gfxSwarmActorShip_Render(ship, view, shader); });
    EXPECT_GT(ShipPixelsOff(rendered, straight), 8) << "the front turret's barrel moves";
    near.collisionModel = nullptr;
    model.Release();
    if (shader != nullptr)
        pmShader_Destroy(shader);
}
