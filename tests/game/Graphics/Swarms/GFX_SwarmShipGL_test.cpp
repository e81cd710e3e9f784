// The ship and weapon draws on llvmpipe (320 x 180, frames kept as PNG files beside the run): the
// demo destroyer with turned turrets, a destroyed turret and a damaged hit location, drawn by the
// ship pass, against a plain loop that draws the same level with a copy of its command stream
// holding only the drawn nodes, its materials given the same shader and a transform stream of the
// posed matrices; then with a bomb in flight drawn by the weapon pass and one under a wing drawn
// by its plane, their models streamed from the data build's chunks. The ship reflection goes
// through the water's own mirrored pass (its target read back, 512 x 512).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Collision/CN_CollisionModel.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "GFX_SwarmDemoPlane.h"
#include "GFX_SwarmGroundTestDraw.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Collision/CN_HitLocation.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "PM_TexturePackChunk.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "GFX_SwarmReference.h"
#include "TW_ReferenceImage.h"
#include <stb/stb_image_write.h>
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackBuild.h"
#include "PM_TextureTestSupport.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SW_Ship.h"
#include "SY_Thread.h"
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
        ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&m_control, &m_files, kShipWidth, kShipHeight));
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

// A ship-sized frame against its reference picture "<stem>.png" of the swarms' references (taken
// again when the references are being updated): the same size and at least 99.5% of the pixels
// within 8 in every channel.
void ExpectShipMatchesReference(const std::vector<uint8_t>& rgba, const std::string& stem)
{
    twSwarmExpectReference(rgba, kShipWidth, kShipHeight, stem.c_str());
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

namespace
{
constexpr uint32_t kReflectionSize = 512;

// The water's two reflection targets, as the game's pool holds them.
void ShipWaterPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{512, 512, 1, pmTextureFormat(11), 0},
                                                      {512, 512, 1, pmTextureFormat(21), 0}};
    pmRenderTargetPool_SetEntries(entries, 2);
}

// The ship fixture with the water started on the main viewport and a level whose ship registry
// holds the destroyer (its record "Destroyer", one instance): the water's own mirrored pass draws
// the level's ships.
class GfxShipWaterGL : public GfxSwarmShipGL
{
protected:
    void SetUp() override
    {
        pmRenderTargetPool_SetCreationCallback(&ShipWaterPool);
        GfxSwarmShipGL::SetUp();
        if (HasFatalFailure())
            return;
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        Read("global/swarms/swarmScaleFactorList",
             R"(<dbNamedObject name="default" type="gfxSwarmScaleFactorList" />)");
        Read("global/swarms/Ships", R"(<dbNamedObject name="Destroyer" type="gfxSwarmActorShipProperties" />)");
        gfxSwarmActorIndex index;
        index.AddActor(gfxSwarmActorType_Ship, "Destroyer", 1);
        index.ResolveActorProperties();
        ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
        m_levelActors = true;
        const gfxSwarmSlotRegistry* ships = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
        ASSERT_NE(ships, nullptr);
        m_ship = dynamic_cast<gfxSwarmActorShip*>(ships->GetActor(0));
        ASSERT_NE(m_ship, nullptr);
        // No chunk files here: the actor takes the chunk the ship tool builds from the data's text.
        const std::vector<uint8_t> chunk = ShipDestroyerChunk();
        ASSERT_TRUE(m_ship->InstallChunk(chunk.data(), chunk.size()));
        ASSERT_NE(m_ship->GetReflectionShader(), nullptr) << "LandMarks_Reflection";
        ASSERT_EQ(m_ship->Allocate(), 0);

        m_ocean.ShipReflectionsEnabled = true;
        m_ocean.ShipReflectionColorMultiplier = 0.5f;
        gfxWater::SetMainViewport(m_viewport);
        gfxWater::Startup(false, &m_ocean, &m_shiny);
        m_multiplier = pmShaderSymbols_GetId("m_shipReflectionColorMultiplier");
    }
    void TearDown() override
    {
        if (gfxWater::IsStarted())
            gfxWater::Shutdown();
        gfxWater::SetMainViewport(nullptr);
        gfxSwarmShips_BeginFrame(nullptr);
        if (m_levelActors)
            gfxSwarmManager_DestroyLevelActors();
        dbObjectManager::Instance()->Clear();
        GfxSwarmShipGL::TearDown();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    void Read(const char* folder, const char* xml)
    {
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml)) << xml;
    }

    // One frame's off-screen phase of the water with the contents given; the reflection colour
    // target as it stands after the pass (512 x 512, black without targets).
    std::vector<uint8_t> ReflectionFrame(const char* stem, const gfxWaterReflectionContents& contents)
    {
        std::vector<uint8_t> rgba(size_t(kReflectionSize) * kReflectionSize * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmMatrixStack_PushIdentity();
        gfxSwarmShips_BeginFrame(m_viewport);
        gfxWater::RenderOffscreen(contents);
        pmTexture* reflection = gfxWater::GetReflectionTexture();
        if (gfxWater::HasReflectionTargets() && reflection != nullptr)
        {
            pmGL.ActiveTexture(PM_GL_TEXTURE0 + 20);
            pmGL.BindTexture(pmTexture_GetGLTarget(reflection), pmTexture_GetGLTexture(reflection));
            pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
            pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, PM_GL_RGBA, PM_GL_UNSIGNED_BYTE, rgba.data());
            pmGL.BindTexture(pmTexture_GetGLTarget(reflection), 0);
        }
        gfxWater::EndFrame();
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        const char* binary = std::getenv("TW_BINARY_DIR");
        pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(),
                                kReflectionSize, kReflectionSize);
        return rgba;
    }
    // The water's pass with the plain loop in place of the ships: the instance's level drawn with
    // its reflection states under the transform given (the mirror left to the caller).
    std::vector<uint8_t> PlainReflectionFrame(const char* stem, const maMatrix4x4& transform)
    {
        gfxWaterReflectionContents contents;
        contents.ships = [&] {
            gfxSwarmShipLOD& level0 = *m_ship->GetLevel(0);
            m_ship->GetInstance(0)->ApplyNodeStates(level0);
            ShipDrawPlain(level0, transform, m_ship->GetReflectionShader(), level0.reflectionRenderStates);
        };
        return ReflectionFrame(stem, contents);
    }
    float Multiplier() const { return pmShaderSymbolId_Get(m_multiplier)[0]; }

    gfxOceanSettings m_ocean;
    gfxShinyWaterSettings m_shiny;
    gfxSwarmActorShip* m_ship = nullptr;
    pmShaderSymbolId m_multiplier = -1;
    bool m_levelActors = false;
};
}  // namespace

TEST_F(GfxShipWaterGL, TheWaterPassDrawsTheShipsOnceThroughItsMirrorWithTheReflectionStates)
{
    // Above the water (y = -20) and turned: its mirror image hangs below it.
    constexpr float kWater = -20.0f;
    m_ocean.ReflectionHeight = kWater;
    gfxSwarmShipInstance& near = *m_ship->GetInstance(0);
    near.transform = maMatrix4x4_Identity;
    near.transform.m[0][0] = near.transform.m[2][2] = std::cos(1.1f);
    near.transform.m[0][2] = -std::sin(1.1f);
    near.transform.m[2][0] = std::sin(1.1f);
    maMatrix4x4_SetAxis(&near.transform, 3, maVector3D(-10.0f, 6.0f, 90.0f), 1.0f);
    near.turretAngles[0][1] = 0.8f;

    // The game's contents, watched: the landmarks see multiplier 1, the ships the ocean's; the
    // ship draw leaves alpha blending on and binds the world reflection with its sampler.
    gfxWaterReflectionContents contents = gfxRender_WaterReflectionContents();
    const auto landmarks = contents.opaque;
    const auto ships = contents.ships;
    ASSERT_TRUE(landmarks && ships && contents.effects);
    int shipCalls = 0;
    float landmarkMultiplier = 0.0f;
    float shipMultiplier = 0.0f;
    bool flagInPass = false;
    maVector3D mirroredPoint;
    const pmBlendState* blendAfter = nullptr;
    const pmSamplerState* reflectionSampler = nullptr;
    contents.opaque = [&](float height) {
        landmarkMultiplier = Multiplier();
        EXPECT_FLOAT_EQ(height, kWater);
        landmarks(height);
    };
    contents.ships = [&] {
        ++shipCalls;
        shipMultiplier = Multiplier();
        flagInPass = gfxWater::IsRenderingReflection();
        maMatrix4x4_TransformPoint(&mirroredPoint, pmMatrixStack_GetTop(), maVector3D(3.0f, 12.0f, -4.0f));
        ships();
        blendAfter = pmBlendState_GetCurrent();
        reflectionSampler = pmShaderSymbolId_GetAsSamplerState(pmShaderSymbols_GetId("m_pmReflectionTexture"));
    };
    const std::vector<uint8_t> reflected = ReflectionFrame("swarmships_water_reflection", contents);
    EXPECT_EQ(shipCalls, 1);
    EXPECT_TRUE(flagInPass);
    EXPECT_FALSE(gfxWater::IsRenderingReflection());
    EXPECT_FLOAT_EQ(mirroredPoint.y, 2.0f * kWater - 12.0f) << "the water's mirror is the stack's top";
    EXPECT_FLOAT_EQ(landmarkMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(shipMultiplier, 0.5f) << "ShipReflectionColorMultiplier";
    EXPECT_FLOAT_EQ(Multiplier(), 1.0f) << "back to 1 after the ships";
    EXPECT_EQ(blendAfter, &pmBlendState_AlphaBlend);
    EXPECT_EQ(reflectionSampler, &gfxSwarmShips_WorldReflectionSampler());
    EXPECT_EQ(m_ship->GetDrawnLevel(0), 0);

    // The plain loop of the reflection states under the mirror, through the same pass.
    maMatrix4x4 mirrored;
    maMatrix4x4_Multiply(&mirrored, gfxWater::MakeReflectionMirror(kWater), near.transform);
    const std::vector<uint8_t> reference = PlainReflectionFrame("swarmships_water_reflection_reference", mirrored);
    constexpr int kPixels = int(kReflectionSize * kReflectionSize);
    EXPECT_GT(ShipLit(reference), kPixels / 50);
    EXPECT_LE(ShipPixelsOff(reflected, reference), kPixels / 100) << "pixels off by more than 16";
    // Mirrored once: neither in place (no mirror, or mirrored twice) nor missing.
    const std::vector<uint8_t> upright = PlainReflectionFrame("swarmships_water_reflection_upright", near.transform);
    EXPECT_GT(ShipLit(upright), kPixels / 50);
    EXPECT_GT(ShipPixelsOff(reflected, upright), ShipLit(upright) / 2) << "mirrored, not drawn in place";

    // Without ShipReflectionsEnabled the pass draws no ship.
    m_ocean.ShipReflectionsEnabled = false;
    const std::vector<uint8_t> without = ReflectionFrame("swarmships_water_reflection_off", contents);
    EXPECT_EQ(shipCalls, 1);
    EXPECT_EQ(ShipLit(without), 0);
}

TEST_F(GfxShipWaterGL, AShipAboveTheViewIsDrawnWhereItsMirrorImageIsInView)
{
    // High above the view, its image under the water at y = 80 low in it: the cull goes through
    // the mirror.
    constexpr float kWater = 80.0f;
    m_ocean.ReflectionHeight = kWater;
    gfxSwarmShipInstance& high = *m_ship->GetInstance(0);
    high.transform = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&high.transform, 3, maVector3D(0.0f, 260.0f, 300.0f), 1.0f);
    int32_t drawnInPlace = -1;
    Frame("swarmships_high_in_place", [&] {
        gfxSwarmShips_BeginFrame(m_viewport);
        drawnInPlace = gfxSwarmShips_RenderAll();
    });
    EXPECT_EQ(drawnInPlace, 0) << "out of the view";
    EXPECT_EQ(m_ship->GetDrawnLevel(0), -1);

    const std::vector<uint8_t> reflected = ReflectionFrame("swarmships_high_reflection", gfxRender_WaterReflectionContents());
    EXPECT_EQ(m_ship->GetDrawnLevel(0), 0) << "its mirror image is in view";
    maMatrix4x4 mirrored;
    maMatrix4x4_Multiply(&mirrored, gfxWater::MakeReflectionMirror(kWater), high.transform);
    const std::vector<uint8_t> reference = PlainReflectionFrame("swarmships_high_reflection_reference", mirrored);
    EXPECT_GT(ShipLit(reference), 100);
    EXPECT_LE(ShipPixelsOff(reflected, reference), int(kReflectionSize * kReflectionSize / 100));
}

namespace
{
// The ship fixture with a file system that reads the data build's chunks, for the projectile
// models the swarm weapons stream.
// Textures stay unread, as without chunk files: the pictures do not wait on texture reads.
void* WeaponGL_NoTexture(const char*, pmTexture*, size_t* size)
{
    *size = 0;
    return nullptr;
}

class GfxSwarmWeaponGL : public GfxSwarmShipGL
{
protected:
    void SetUp() override
    {
        GfxSwarmShipGL::SetUp();
        if (HasFatalFailure())
            return;
        m_files.reset();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        sfFileManager_InitFilenameArchive(32, 8);
        m_fileSystem = true;
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexture_SetLoadHook(WeaponGL_NoTexture);
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(8);
        gfxSwarmWeapons_Startup(32);
    }
    void TearDown() override
    {
        if (m_fileSystem)
        {
            gfxSwarmWeapons_Shutdown();
            pmAsyncModel_Shutdown();
            pmTexturePack_Shutdown();
            pmTexture_SetLoadHook(nullptr);
            sfFileManager_FreeFilenameArchive();
            fiSystem_Shutdown();
        }
        GfxSwarmShipGL::TearDown();
    }
    // Pumps the reads until every weapon's models have loaded.
    static void AwaitWeaponModels()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
        for (;;)
        {
            fiSystem_Update();
            pmTexturePack_UpdateAll();
            pmAsyncModel_UpdateAll();
            if (!gfxSwarmWeapons_UpdateStreaming())
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the projectile models never finished";
            syThread_Sleep(1);
        }
    }
    bool m_fileSystem = false;
};

// A transform: a turn of the given angle about x (nose down for a positive angle), then the
// position.
maMatrix4x4 WeaponAt(const maVector3D& position, float pitch)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[1][1] = m.m[2][2] = std::cos(pitch);
    m.m[1][2] = std::sin(pitch);
    m.m[2][1] = -std::sin(pitch);
    maMatrix4x4_SetAxis(&m, 3, position, 1.0f);
    return m;
}

// The plain loop of a weapon: every node of the model under the transform, with its own
// materials or the render states given.
void WeaponDrawPlain(const pmModel* model, const maMatrix4x4& transform, pmModelStream* states = nullptr)
{
    pmMatrixStack_PushSetMatrix(&transform);
    pmModel_BindStreams(model);
    if (states != nullptr)
        pmModelStream_Bind(states);
    pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
    pmMatrixStack_PopMatrix();
    pmModel_BindStreams(nullptr);
}
}  // namespace

TEST_F(GfxSwarmWeaponGL, AShipABombInFlightAndOneUnderAWingDrawAsThePlainLoop)
{
    // The demo's 500 lb bomb: its free and its rack model stream from their chunks.
    gfxSwarmWeapon* bomb = gfxSwarmWeapons_GetOrCreate(4, "bomb_500lb", "bomb_500lb_rack", 8);
    ASSERT_NO_FATAL_FAILURE(AwaitWeaponModels());
    const pmModel* free = bomb->GetLoadedModel(false);
    const pmModel* rack = bomb->GetLoadedModel(true);
    ASSERT_NE(free, nullptr) << "projectiles/bomb_500lb.model.w32.chunk";
    ASSERT_NE(rack, nullptr) << "projectiles/bomb_500lb_rack.model.w32.chunk";
    // Both models draw with the weapon's shader once loaded.
    ASSERT_NE(bomb->GetShader(), nullptr) << "DiffuseNormalSpecularPlane";
    for (const bool attached : {false, true})
    {
        pmModelStream* states = bomb->GetRenderStates(attached);
        ASSERT_NE(states, nullptr) << attached;
        for (uint32_t i = 0; i < pmModelRenderStateStream_GetStreamNodexDataCount(states); ++i)
            EXPECT_EQ(pmModelRenderState_GetShader(pmModelRenderStateStream_GetNodexDataByIndex(states, i)), bomb->GetShader());
    }

    // The data build's destroyer chunk is read as the actor starts; the chunk built here replaces
    // it once that read has ended (the read must not land in the rebuilt buffer).
    gfxSwarmActorShipProperties record;
    record.NumLODs = 4;
    const std::vector<uint8_t> chunk = ShipDestroyerChunk();
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    ASSERT_FALSE(ship.IsStreamDone()) << "ships/Destroyer.ship.w32.chunk is read";
    ASSERT_TRUE(ship.InstallChunk(chunk.data(), chunk.size()));
    ASSERT_EQ(ship.Allocate(), 0);
    gfxSwarmShipInstance& near = *ship.GetInstance(0);
    near.transform = maMatrix4x4_Identity;
    near.transform.m[0][0] = near.transform.m[2][2] = std::cos(1.1f);
    near.transform.m[0][2] = -std::sin(1.1f);
    near.transform.m[2][0] = std::sin(1.1f);
    maMatrix4x4_SetAxis(&near.transform, 3, maVector3D(-20.0f, -22.0f, 75.0f), 1.0f);
    near.turretAngles[0][1] = 0.8f;

    // One bomb falling nose down in front of the camera, one past the draw distance, and one
    // hanging under the wing of a plane.
    gfxSwarmWeapons_ResetInstances(-1);
    const maMatrix4x4 falling = WeaponAt(maVector3D(2.5f, 0.5f, 7.0f), 0.6f);
    ASSERT_NE(gfxSwarmWeapons_AddInstance(4, falling, -1, 0), nullptr);
    ASSERT_NE(gfxSwarmWeapons_AddInstance(4, WeaponAt(maVector3D(0.0f, 0.0f, 320.0f), 0.0f), -1, 0), nullptr);
    const auto* plane = reinterpret_cast<const gfxSwarmPlaneInstance*>(&ship);
    const maMatrix4x4 hanging = WeaponAt(maVector3D(-2.5f, -0.5f, 6.0f), -0.2f);
    gfxAttachedWeapons_Add(plane, 4, hanging, 3);
    ASSERT_EQ(gfxAttachedWeapons_GetFor(plane).size(), 1u);

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmShader* shader = pmShader_Load("DiffuseNormalSpecularPlane");
    int32_t ships = 0;
    int32_t inFlight = 0;
    int32_t underWings = 0;
    const std::vector<uint8_t> rendered = Frame("swarmweapons_render", [&] {
        ships = gfxSwarmActorShip_Render(ship, view, shader);
        inFlight = gfxSwarmWeapons_DrawAll(view.frustum, -1.0f, nullptr);
        underWings = gfxSwarmPlane_DrawAttachedWeapons(*plane, nullptr);
    });
    EXPECT_EQ(ships, 1);
    EXPECT_EQ(inFlight, 1) << "the bomb 320 m out is past the draw distance (300 without \"allPlanes\"); the "
                              "attached one is its plane's";
    EXPECT_EQ(underWings, 1);

    const std::vector<uint8_t> reference = Frame("swarmweapons_reference", [&] {
        gfxSwarmShipLOD& level0 = *ship.GetLevel(ship.GetDrawnLevel(0));
        near.ApplyNodeStates(level0);
        ShipDrawPlain(level0, near.transform, shader);
        WeaponDrawPlain(free, falling, bomb->GetRenderStates(false));
        WeaponDrawPlain(rack, hanging, bomb->GetRenderStates(true));
    });
    EXPECT_LE(ShipPixelsOff(rendered, reference), int(kShipWidth * kShipHeight / 100)) << "pixels off by more than 16";

    // Both bombs show: the ship alone leaves their pixels dark, and the rack's model differs from
    // the free one.
    const std::vector<uint8_t> shipOnly =
        Frame("swarmweapons_shiponly", [&] { gfxSwarmActorShip_Render(ship, view, shader); });
    EXPECT_GT(ShipPixelsOff(rendered, shipOnly), 200) << "the two bombs near the camera";
    const std::vector<uint8_t> freeUnderWing = Frame("swarmweapons_freeunderwing", [&] {
        gfxSwarmActorShip_Render(ship, view, shader);
        WeaponDrawPlain(free, falling, bomb->GetRenderStates(false));
        WeaponDrawPlain(free, hanging, bomb->GetRenderStates(false));
    });
    EXPECT_GT(ShipPixelsOff(rendered, freeUnderWing), 8) << "the wing's bomb hangs from its rack";

    // A node whose drawn bit is clear is left out by the weapon pass: the fins of the free model.
    const pmModelStream* nodeFlags = pmModel_GetStreamOfType(free, pmModelStreamType_NodeFlags);
    ASSERT_NE(nodeFlags, nullptr);
    ASSERT_EQ(pmNodeFlagsStream_GetNodexCount(nodeFlags), 2u) << "bomb_500lb: its body, then its fins";
    uint32_t* fins = pmNodeFlagsStream_GetFlags(nodeFlags, 1);
    ASSERT_EQ(*fins, 1u);
    *fins &= ~1u;
    const std::vector<uint8_t> finless = Frame("swarmweapons_finless", [&] {
        gfxSwarmActorShip_Render(ship, view, shader);
        gfxSwarmWeapons_DrawAll(view.frustum, -1.0f, nullptr);
    });
    *fins |= 1u;
    const std::vector<uint8_t> withFins = Frame("swarmweapons_withfins", [&] {
        gfxSwarmActorShip_Render(ship, view, shader);
        gfxSwarmWeapons_DrawAll(view.frustum, -1.0f, nullptr);
    });
    EXPECT_GT(ShipPixelsOff(finless, withFins), 8) << "the hidden fins are not drawn";
    if (shader != nullptr)
        pmShader_Destroy(shader);
}


namespace
{
// Every material of a render-state stream.
template <class Visit>
void ShipForMaterials(const pmModelStream* states, Visit visit)
{
    for (uint32_t i = 0; i < pmModelRenderStateStream_GetStreamNodexDataCount(states); ++i)
        visit(pmModelRenderStateStream_GetNodexDataByIndex(states, i));
}
}  // namespace

TEST_F(GfxSwarmWeaponGL, TheCommonPackFillsTheDamageTextureAndTheDestroyerDrawsWithItsOwnShaders)
{
    // The shared pack first, as the level load reads it: the actor's damage texture is filled.
    ASSERT_TRUE(gfxSwarmManager_LoadCommonShipTextures()) << "ships/common.texpack.w32.chunk";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
    gfxEnvironmentHandOver::SetShipShininess(12.5f);
    gfxSwarmActorShipProperties record;
    gfxSwarmActorShip ship("Ships", "Destroyer", 1, &record);
    for (;;)
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        if (gfxSwarmManager_AreCommonShipTexturesDone() && ship.UpdateStreaming())
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pack or the ship chunk never arrived";
        syThread_Sleep(1);
    }
    gfxEnvironmentHandOver::SetShipShininess(30.0f);
    EXPECT_TRUE(gfxSwarmManager_AreCommonShipTexturesLoaded());
    ASSERT_NE(ship.GetShader(), nullptr) << "DiffuseNormalSpecularDepthFX";
    ASSERT_NE(ship.GetReflectionShader(), nullptr) << "LandMarks_Reflection";
    ASSERT_NE(ship.GetDamageTexture(), nullptr);
    EXPECT_TRUE(pmTexture_IsGood(ship.GetDamageTexture())) << "NonCityScapeDamage_D from the common pack";
    ASSERT_EQ(ship.GetLevelCount(), 1) << "a record without NumLODs";
    gfxSwarmShipLOD& level0 = *ship.GetLevel(0);

    // The normal pass's states: the actor's shader and the level's shininess on every material;
    // the reflection states: the reflection shader.
    ASSERT_NE(level0.renderStates, nullptr);
    ASSERT_NE(level0.reflectionRenderStates, nullptr);
    int materials = 0;
    ShipForMaterials(level0.renderStates, [&](pmModelRenderState* material) {
        ++materials;
        EXPECT_EQ(pmModelRenderState_GetShader(material), ship.GetShader());
        pmModelRenderStateSetting* shininess = pmModelRenderState_FindSetting(material, "m_pmShininess");
        ASSERT_NE(shininess, nullptr);
        EXPECT_FLOAT_EQ(*static_cast<const float*>(pmModelRenderStateSetting_GetValue(shininess)), 12.5f);
    });
    EXPECT_GT(materials, 0);
    ShipForMaterials(level0.reflectionRenderStates, [&](pmModelRenderState* material) {
        EXPECT_EQ(pmModelRenderState_GetShader(material), ship.GetReflectionShader());
    });
    EXPECT_EQ(gfxSwarmShipLOD_ChooseRenderStates(level0, false), level0.renderStates);
    EXPECT_EQ(gfxSwarmShipLOD_ChooseRenderStates(level0, true), level0.reflectionRenderStates);

    ASSERT_EQ(ship.Allocate(), 0);
    gfxSwarmShipInstance& near = *ship.GetInstance(0);
    near.transform = maMatrix4x4_Identity;
    near.transform.m[0][0] = near.transform.m[2][2] = std::cos(1.1f);
    near.transform.m[0][2] = -std::sin(1.1f);
    near.transform.m[2][0] = std::sin(1.1f);
    maMatrix4x4_SetAxis(&near.transform, 3, maVector3D(-20.0f, -22.0f, 75.0f), 1.0f);
    near.turretAngles[0][1] = 0.8f;
    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;

    int32_t drawn = 0;
    const std::vector<uint8_t> whole =
        Frame("swarmships_ownshaders", [&] { drawn = gfxSwarmActorShip_Render(ship, view, nullptr); });
    EXPECT_EQ(drawn, 1);
    const std::vector<uint8_t> reference = Frame("swarmships_ownshaders_reference", [&] {
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_damageValue"), 3.0f);
        SetVector("g_tarnwing2Reflectivity", 0.01f, 0.01f, 0.01f, 0.01f);
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_damageDiffuseTexture"), ship.GetDamageTexture());
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmReflectionTexture"), gfxSwarmShips_GetWorldReflection());
        near.ApplyNodeStates(level0);
        ShipDrawPlain(level0, near.transform, ship.GetShader(), level0.renderStates);
        SetVector("g_tarnwing2Reflectivity", 0.0f, 0.0f, 0.0f, 0.0f);
    });
    EXPECT_GT(ShipLit(reference), int(kShipWidth * kShipHeight / 50));
    EXPECT_LE(ShipPixelsOff(whole, reference), int(kShipWidth * kShipHeight / 100)) << "pixels off by more than 16";

    // A sinking ship (damage shade 1, "g_damageValue" 0) wears the damage texture: the hull's
    // paint gives way to the pack's scorched plating, which is not black.
    near.damageShade = 1.0f;
    const std::vector<uint8_t> sinking =
        Frame("swarmships_ownshaders_sinking", [&] { gfxSwarmActorShip_Render(ship, view, nullptr); });
    EXPECT_GT(ShipPixelsOff(whole, sinking), ShipLit(whole) / 4) << "the damage texture covers the hull";
    EXPECT_GT(ShipLit(sinking), ShipLit(whole) / 2) << "the damage texture is filled";
    gfxSwarmManager_ReleaseCommonShipTextures();
    EXPECT_TRUE(gfxSwarmManager_AreCommonShipTexturesDone());
}

// The swarm texture packs, as the level load reads them ahead of the actors: the soldier's
// uniform variants come from the little people's pack; the crews' pack arrives empty; the
// teardown lets both go.
TEST_F(GfxSwarmWeaponGL, TheSwarmPacksGiveTheSoldiersTheirVariantTextures)
{
    EXPECT_STREQ(gfxSwarmTexturePack_GetChunkName(gfxSwarmTexturePack_LittlePeople), "images/littlepeople.texpack.w32.chunk");
    EXPECT_STREQ(gfxSwarmTexturePack_GetChunkName(gfxSwarmTexturePack_Crew), "images/crew_common.texpack.w32.chunk");
    EXPECT_FALSE(gfxSwarmManager_AreSwarmTexturePacksLoading()) << "nothing read yet";
    // A second start reads the packs again in place of the first ones.
    for (int pass = 0; pass < 2; ++pass)
    {
        gfxSwarmManager_LoadSwarmTexturePacks();
        for (int32_t pack = 0; pack < gfxSwarmTexturePack_Count; ++pack)
            ASSERT_NE(gfxSwarmManager_GetSwarmTexturePack(pack).pack, nullptr) << gfxSwarmTexturePack_GetChunkName(pack);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * twTimeoutScale());
    while (gfxSwarmManager_AreSwarmTexturePacksLoading())
    {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the packs never arrived";
        syThread_Sleep(1);
    }
    const pmTexturePackChunk& people = gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_LittlePeople);
    const pmTexturePackChunk& crew = gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew);
    ASSERT_TRUE(people.IsLoaded());
    ASSERT_TRUE(crew.IsLoaded());
    EXPECT_EQ(pmTexturePack_GetTextureCount(people.pack), 2);
    EXPECT_EQ(pmTexturePack_GetTextureCount(crew.pack), 2);
    for (const char* name : {"soldier_grey_D", "soldier_olive_D", "crew/flightsuit", "crew/head"})
    {
        pmTexture* texture = pmTexture_Load(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_TRUE(pmTexture_IsGood(texture)) << name << " from its swarm pack";
        pmTexture_Destroy(texture);
    }
    gfxSwarmManager_ReleaseSwarmTexturePacks();
    EXPECT_FALSE(gfxSwarmManager_AreSwarmTexturePacksLoading());
    for (int32_t pack = 0; pack < gfxSwarmTexturePack_Count; ++pack)
    {
        EXPECT_EQ(gfxSwarmManager_GetSwarmTexturePack(pack).pack, nullptr);
        EXPECT_EQ(gfxSwarmManager_GetSwarmTexturePack(pack).header, nullptr);
        EXPECT_EQ(gfxSwarmManager_GetSwarmTexturePack(pack).data, nullptr);
    }
}

// The vehicle pass on the same device: a tank with its turret turned, a lorry's wreck, a goods car
// and a searchlight (the data's descriptions), against the plain loop of the levels the pass chose
// under the matrices it posed.

TEST_F(GfxSwarmShipGL, ATankATurnedTurretAWreckATrainAndASearchlightDrawAsThePlainLoop)
{
    struct Placed
    {
        std::unique_ptr<gfxSwarmActorVehicle> actor;
        const char* folder;
        const char* name;
        maMatrix4x4 world;
        float damage;
    };
    Placed placed[] = {
        {std::make_unique<gfxSwarmActorVehicle>(1), "vehicles", "Tiger", SwarmGroundAt(-7.0f, -4.0f, 30.0f, 0.6f), 0.3f},
        {std::make_unique<gfxSwarmActorVehicle>(1), "vehicles", "Opel", SwarmGroundAt(6.0f, -4.0f, 34.0f, -0.4f), 1.0f},
        {std::make_unique<gfxSwarmActorTrain>(1), "trains", "Goods", SwarmGroundAt(0.0f, -6.0f, 48.0f, 1.5f), 0.0f},
        {std::make_unique<gfxSwarmActorSpotlight>(1), "vehicles", "Searchlight", SwarmGroundAt(1.0f, -3.0f, 22.0f, 0.0f),
         0.0f},
    };
    for (Placed& p : placed)
    {
        const std::vector<uint8_t> chunk = VehicleGLChunk(p.folder, p.name);
        ASSERT_TRUE(p.actor->InstallChunk(chunk.data(), chunk.size())) << p.name;
        ASSERT_EQ(p.actor->Allocate(), 0);
        gfxSwarmVehicleInstance& instance = *p.actor->GetInstance(0);
        instance.SetWorldMatrix(p.world);
        instance.damage = p.damage;
    }
    placed[0].actor->GetInstance(0)->SetTurretAngles(0, -0.3f, 1.2f);
    placed[3].actor->GetInstance(0)->SetTurretAngles(0, -0.7f, 0.5f);

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmShader* shader = pmShader_Load("DiffuseNormalSpecularPlane");
    int32_t drawn = 0;
    const std::vector<uint8_t> rendered = Frame("swarmvehicles_render", [&] {
        for (Placed& p : placed)
            drawn += gfxSwarmActorVehicle_Render(*p.actor, view, shader);
    });
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(placed[1].actor->GetInstance(0)->currentLod, placed[1].actor->GetWreckLOD()) << "the lorry's wreck";
    EXPECT_EQ(placed[0].actor->GetInstance(0)->currentLod, placed[0].actor->GetLevel(0));

    const std::vector<uint8_t> reference = Frame("swarmvehicles_reference", [&] {
        for (Placed& p : placed)
        {
            auto* lod = const_cast<gfxSwarmVehicleLOD*>(p.actor->GetInstance(0)->currentLod);
            ASSERT_NE(lod, nullptr) << p.name;
            ShipDrawPlain(*lod, p.world, shader);
        }
    });
    EXPECT_GT(ShipLit(reference), int(kShipWidth * kShipHeight / 50));
    EXPECT_LE(ShipPixelsOff(rendered, reference), int(kShipWidth * kShipHeight / 100)) << "pixels off by more than 16";

    // The turret's turn reaches the draw.
    placed[0].actor->GetInstance(0)->SetTurretAngles(0, 0.0f, 0.0f);
    const std::vector<uint8_t> straight = Frame("swarmvehicles_straight", [&] {
        for (Placed& p : placed)
            gfxSwarmActorVehicle_Render(*p.actor, view, shader);
    });
    EXPECT_GT(ShipPixelsOff(rendered, straight), 8) << "the tank's gun moves";
    if (shader != nullptr)
        pmShader_Destroy(shader);
}

// The frame's own path for the turrets: the entity update leaves a tank's and a flak gun's turret
// yaw and pitch in the pool transforms, the frame takes them and draws the guns turned, as the
// plain loop draws the levels posed with the same angles set by hand; unturned they look otherwise.
TEST_F(GfxSwarmShipGL, TurretTurnsTheEntityUpdateLeavesInThePoolDrawTheGunsTurned)
{
    struct Placed
    {
        std::unique_ptr<gfxSwarmActorVehicle> actor;
        const char* name;
        maMatrix4x4 world;
        float yaw;
        float pitch;
    };
    Placed placed[] = {
        {std::make_unique<gfxSwarmActorVehicle>(1), "Tiger", SwarmGroundAt(-5.0f, -4.0f, 28.0f, 0.5f), 1.1f, -0.25f},
        {std::make_unique<gfxSwarmActorFlakGun>(1), "Flak88", SwarmGroundAt(5.0f, -4.0f, 24.0f, -0.3f), -0.9f, -0.6f},
    };
    for (Placed& p : placed)
    {
        const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", p.name);
        ASSERT_TRUE(p.actor->InstallChunk(chunk.data(), chunk.size())) << p.name;
        ASSERT_EQ(p.actor->Allocate(), 0);
        ASSERT_GE(p.actor->GetTurretCount(*p.actor->GetInstance(0)), 1) << p.name;
        gfxSwarmInstanceTransform& state = *p.actor->GetTransform(0);
        state.matrix = p.world;
        state.turretAngles[0][0] = p.yaw;
        state.turretAngles[0][1] = p.pitch;
    }

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmShader* shader = pmShader_Load("DiffuseNormalSpecularPlane");
    auto frameOf = [&](const char* stem) {
        int32_t drawn = 0;
        std::vector<uint8_t> rgba = Frame(stem, [&] {
            for (Placed& p : placed)
            {
                p.actor->TakeEntityStates();
                drawn += gfxSwarmActorVehicle_Render(*p.actor, view, shader);
            }
        });
        EXPECT_EQ(drawn, 2) << stem;
        return rgba;
    };
    const std::vector<uint8_t> turned = frameOf("swarmvehicles_turrets");
    for (Placed& p : placed)
    {
        EXPECT_FLOAT_EQ(p.actor->GetInstance(0)->turretAngles[0][0], p.pitch) << p.name << ": elevation";
        EXPECT_FLOAT_EQ(p.actor->GetInstance(0)->turretAngles[0][1], p.yaw) << p.name << ": heading";
    }

    const std::vector<uint8_t> reference = Frame("swarmvehicles_turrets_reference", [&] {
        for (Placed& p : placed)
        {
            auto* lod = const_cast<gfxSwarmVehicleLOD*>(p.actor->GetInstance(0)->currentLod);
            ASSERT_EQ(lod, p.actor->GetLevel(0)) << p.name;
            gfxSwarmVehicleInstance byHand;
            byHand.SetTurretAngles(0, p.pitch, p.yaw);
            p.actor->PoseNodes(byHand, *lod, &lod->nodeMatrices);
            ShipDrawPlain(*lod, p.world, shader);
        }
    });
    EXPECT_GT(ShipLit(reference), int(kShipWidth * kShipHeight / 100));
    EXPECT_LE(ShipPixelsOff(turned, reference), int(kShipWidth * kShipHeight / 100)) << "pixels off by more than 16";

    for (Placed& p : placed)
    {
        p.actor->GetTransform(0)->turretAngles[0][0] = 0.0f;
        p.actor->GetTransform(0)->turretAngles[0][1] = 0.0f;
    }
    const std::vector<uint8_t> straight = frameOf("swarmvehicles_turrets_straight");
    EXPECT_GT(ShipPixelsOff(turned, straight), 40) << "both guns move";
    if (shader != nullptr)
        pmShader_Destroy(shader);
}

namespace
{
void WeaponShadowPool(uint32_t, uint32_t)
{
    std::vector<pmRenderTargetPoolEntry> entries;
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, false);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

// The weapons' fixture with the plane shadows' render targets.
class GfxSwarmWeaponShadowGL : public GfxSwarmWeaponGL
{
protected:
    void SetUp() override
    {
        pmRenderTargetPool_SetCreationCallback(&WeaponShadowPool);
        GfxSwarmWeaponGL::SetUp();
    }
    void TearDown() override
    {
        GfxSwarmWeaponGL::TearDown();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    // The self-shadow buffer of the plane's record after one update (its red channel: depth, 1
    // where nothing was drawn).
    static std::vector<float> DrawBuffer(gfxSwarmPlaneShadowManager& manager, gfxSwarmActorPlane& actor,
                                         gfxSwarmPlaneInstance& instance)
    {
        gfxSwarmPlaneShadowCaster caster;
        caster.actor = &actor;
        caster.instance = 0;
        const maMatrix4x4& m = instance.State().matrix;
        caster.position = maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
        maQuaternion_FromMatrix(&caster.orientation, m);
        caster.radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f;
        caster.plane = &actor;
        caster.planeInstance = &instance;
        gfxSwarmPlaneShadowView view;
        view.sizeFactor = 0.5f;
        const float l = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f + 0.5f * 0.5f);
        view.lightDirection = maVector3D(0.3f / l, -0.8f / l, 0.5f / l);
        view.inView = [](const maVector3D&, float) { return true; };
        std::vector<float> red;
        if (pmRenderControl_BeginRender() != 1)
            return red;
        const int32_t drawn = manager.Update({caster}, view);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        pmTexture* buffer = manager.GetShadowTexture(0);
        if (drawn != 1 || buffer == nullptr)
            return red;
        red.assign(size_t(pmTexture_GetWidth(buffer)) * pmTexture_GetHeight(buffer), -1.0f);
        pmGL.BindTexture(PM_GL_TEXTURE_2D, pmTexture_GetGLTexture(buffer));
        pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
        pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, PM_GL_RED, PM_GL_FLOAT, red.data());
        return red;
    }
};
}  // namespace

// A bomb hanging under a plane's wing casts into the plane's self-shadow buffer with it: drawn
// with the shadow shader, depth only, nearer the sun than what it hides; past the bomb draw
// distance of the frame's view it is left out.
TEST_F(GfxSwarmWeaponShadowGL, AnAttachedWeaponCastsIntoItsPlanesShadowBuffer)
{
    gfxSwarmWeapons_GetOrCreate(4, "bomb_500lb", "bomb_500lb_rack", 8);
    ASSERT_NO_FATAL_FAILURE(AwaitWeaponModels());
    twDemoPlane plane("spitfire");
    ASSERT_NE(plane.actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(plane.actor.GetLODs(), plane.actor.GetNodeStride());
    maMatrix4x4_SetAxis(&instance.State().matrix, 3, maVector3D(0.0f, 0.0f, 60.0f), 1.0f);
    gfxSwarmPlaneShadowManager manager(4, 8, 0, true);
    ASSERT_EQ(manager.AcquireShadowTargets(), 4);

    gfxSwarmWeapons_ResetInstances(-1);
    const std::vector<float> bare = DrawBuffer(manager, plane.actor, instance);
    ASSERT_FALSE(bare.empty());
    // Under the right wing, ahead of its leading edge.
    gfxAttachedWeapons_Add(&instance, 4, WeaponAt(maVector3D(2.5f, -0.6f, 62.0f), 0.0f), 3);
    ASSERT_EQ(gfxAttachedWeapons_GetFor(&instance).size(), 1u);
    const std::vector<float> armed = DrawBuffer(manager, plane.actor, instance);
    ASSERT_EQ(armed.size(), bare.size());
    int nearer = 0, farther = 0;
    for (size_t i = 0; i < armed.size(); ++i)
    {
        nearer += armed[i] + 1e-4f < bare[i] ? 1 : 0;
        farther += armed[i] > bare[i] + 1e-4f ? 1 : 0;
    }
    EXPECT_GT(nearer, 200) << "the bomb's depths are not in the buffer";
    EXPECT_EQ(farther, 0) << "the buffer keeps the nearest depth";

    // With the frame's view a bomb beyond the bomb draw distance (300 without "allPlanes") stays out.
    maMatrix4x4 far = instance.State().matrix;
    maMatrix4x4_SetAxis(&far, 3, maVector3D(0.0f, 0.0f, 400.0f), 1.0f);
    instance.State().matrix = far;
    gfxSwarmWeapons_ResetInstances(-1);
    const std::vector<float> farBare = DrawBuffer(manager, plane.actor, instance);
    gfxAttachedWeapons_Add(&instance, 4, WeaponAt(maVector3D(2.5f, -0.6f, 402.0f), 0.0f), 3);
    gfxSwarmShips_BeginFrame(m_viewport);
    const std::vector<float> farArmed = DrawBuffer(manager, plane.actor, instance);
    gfxSwarmShips_BeginFrame(nullptr);
    ASSERT_EQ(farArmed.size(), farBare.size());
    EXPECT_EQ(farArmed, farBare);
    gfxSwarmWeapons_ResetInstances(-1);
}

// The vehicle pass's own shading: every level's materials take "DiffuseNormalSpecularDamage" with the
// level's vehicle shininess; a tank drawn through them is lit with a highlight where the materials'
// own flat shader was not, the damage texture spreads over it as it is damaged, the wreck takes it
// most, and the intact and damaged pictures match their references.
TEST_F(GfxSwarmShipGL, VehiclesDrawWithTheDamageShaderAndTheirDamage)
{
    gfxEnvironmentHandOver::SetVehicleShininess(12.0f);
    gfxSwarmActorVehicle tank(1);
    const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", "Tiger");
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    gfxEnvironmentHandOver::Reset();
    ASSERT_NE(tank.GetDamageShader(), nullptr);
    EXPECT_NE(tank.GetDepthShader(), nullptr);
    EXPECT_NE(tank.GetDamageTexture(), nullptr);
    for (int32_t l = -1; l < gfxSwarmVehicle_LODCount; ++l)
    {
        SCOPED_TRACE("level " + std::to_string(l));
        const gfxSwarmVehicleLOD* lod = l < 0 ? tank.GetWreckLOD() : tank.GetLevel(l);
        ASSERT_NE(lod, nullptr);
        ASSERT_NE(lod->renderStates, nullptr);
        const uint32_t items = pmModelRenderStateStream_GetStreamNodexDataCount(lod->renderStates);
        ASSERT_GT(items, 0u);
        for (uint32_t i = 0; i < items; ++i)
        {
            pmModelRenderState* material = pmModelRenderStateStream_GetNodexDataByIndex(lod->renderStates, i);
            EXPECT_EQ(pmModelRenderState_GetShader(material), tank.GetDamageShader());
        }
    }
    ASSERT_EQ(tank.Allocate(), 0);
    gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
    instance.SetWorldMatrix(SwarmGroundAt(0.0f, -3.0f, 16.0f, 0.7f));

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmShader* flat = pmShader_Load("PM_Model");
    ASSERT_NE(flat, nullptr);
    auto frame = [&](const char* stem, float damage, pmShader* shader) {
        instance.damage = damage;
        return Frame(stem, [&] { EXPECT_EQ(gfxSwarmActorVehicle_Render(tank, view, shader), 1); });
    };
    const std::vector<uint8_t> intact = frame("swarmvehicles_damage_intact", 0.0f, nullptr);
    const std::vector<uint8_t> damaged = frame("swarmvehicles_damage_half", 0.6f, nullptr);
    const std::vector<uint8_t> wreck = frame("swarmvehicles_damage_wreck", 1.0f, nullptr);
    const std::vector<uint8_t> plain = frame("swarmvehicles_damage_flat", 0.0f, flat);
    pmShader_Destroy(flat);
    EXPECT_GT(ShipLit(intact), int(kShipWidth * kShipHeight / 100));
    EXPECT_GT(ShipPixelsOff(intact, plain), int(kShipWidth * kShipHeight / 200)) << "the damage shader lit nothing";
    EXPECT_GT(ShipPixelsOff(intact, damaged), int(kShipWidth * kShipHeight / 200)) << "the damage left no mark";
    EXPECT_GT(ShipPixelsOff(intact, wreck), 0);
    ExpectShipMatchesReference(intact, "swarmvehicles_damage_intact");
    ExpectShipMatchesReference(damaged, "swarmvehicles_damage_half");
}

namespace
{
// Pixels of a grey ground (0.6) the blob made darker than a step of 12 in every channel.
int ShadowedPixels(const std::vector<uint8_t>& rgba)
{
    int dark = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        dark += (rgba[i] < 141 && rgba[i + 1] < 141 && rgba[i + 2] < 141) ? 1 : 0;
    return dark;
}

// The summed darkening against a picture without the blob.
long ShadowDepth(const std::vector<uint8_t>& shadowed, const std::vector<uint8_t>& plain)
{
    long sum = 0;
    for (size_t i = 0; i + 3 < shadowed.size() && i + 3 < plain.size(); i += 4)
        sum += std::max(0, int(plain[i + 1]) - int(shadowed[i + 1]));
    return sum;
}
}  // namespace

// A tank whose record has ShadowEnabled lays its blob on the grey ground under it, drawn before the
// tank: darker with a larger "g_shadowAmount", longer with a larger "g_shadowLength", none without
// ShadowEnabled or with no amount; the picture matches its reference.
TEST_F(GfxSwarmShipGL, AVehicleLaysItsGroundShadowAsTheSettingsSay)
{
    struct Immediate
    {
        Immediate() { pmDrawImmediateVertices_Startup(1 << 16); }
        ~Immediate()
        {
            gfxSwarmVehicles_ReleaseGroundShadows();
            pmDrawImmediateVertices_Shutdown();
        }
    } immediate;
    gfxSwarmActorVehicle tank(1);
    const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", "Tiger");
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    gfxSwarmActorVehicleProperties record;
    record.ShadowEnabled = true;
    tank.properties = &record;
    ASSERT_EQ(tank.Allocate(), 0);
    tank.GetInstance(0)->SetWorldMatrix(SwarmGroundAt(0.0f, -5.0f, 18.0f, 0.7f));
    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    pmViewport_SetClearColor(m_viewport, 0.6f, 0.6f, 0.6f, 1.0f);
    // A high sun: the cast falls to the side of the tank and towards the camera.
    const float len = std::sqrt(0.6f * 0.6f + 0.7f * 0.7f + 0.3f * 0.3f);
    const maVector3D light(0.6f / len, -0.7f / len, -0.3f / len);
    gfxSwarmActorVehicleAllProperties all;
    auto frame = [&](const char* stem, const gfxSwarmShadowSettings& settings, int32_t blobs, bool withTank) {
        return Frame(stem, [&] {
            EXPECT_EQ(gfxSwarmActorVehicle_RenderGroundShadows(tank, view, light, settings, &all), blobs) << stem;
            if (withTank)
            {
                EXPECT_EQ(gfxSwarmActorVehicle_Render(tank, view, nullptr), 1);
            }
        });
    };
    const std::vector<uint8_t> bare = frame("swarmvehicles_groundshadow_none", {1.0f, 0.0f}, 0, true);
    const std::vector<uint8_t> shadowed = frame("swarmvehicles_groundshadow", {1.0f, 0.6f}, 1, true);
    const std::vector<uint8_t> darker = frame("swarmvehicles_groundshadow_dark", {1.0f, 1.0f}, 1, true);
    // The blobs alone, for their extent.
    const std::vector<uint8_t> ground = frame("swarmvehicles_groundshadow_ground", {1.0f, 0.0f}, 0, false);
    const std::vector<uint8_t> shortCast = frame("swarmvehicles_groundshadow_short", {1.0f, 1.0f}, 1, false);
    const std::vector<uint8_t> longCast = frame("swarmvehicles_groundshadow_long", {3.0f, 1.0f}, 1, false);
    ASSERT_NE(gfxSwarmVehicles_GetGroundShadowTexture(), nullptr);
    EXPECT_EQ(ShadowedPixels(ground), 0);
    EXPECT_GT(ShadowDepth(shadowed, bare), long(kShipWidth * kShipHeight / 20)) << "the blob darkened nothing";
    EXPECT_GT(ShadowDepth(darker, bare), ShadowDepth(shadowed, bare) * 3 / 2) << "g_shadowAmount left it as dark";
    EXPECT_GT(ShadowedPixels(shortCast), int(kShipWidth * kShipHeight / 100));
    EXPECT_GT(ShadowedPixels(longCast), ShadowedPixels(shortCast) * 5 / 4) << "g_shadowLength left it as long";
    record.ShadowEnabled = false;
    const std::vector<uint8_t> disabled = frame("swarmvehicles_groundshadow_disabled", {1.0f, 1.0f}, 0, true);
    EXPECT_EQ(ShipPixelsOff(disabled, bare), 0);
    ExpectShipMatchesReference(shadowed, "swarmvehicles_groundshadow");
    gfxSwarmVehicles_ReleaseGroundShadows();
    EXPECT_EQ(gfxSwarmVehicles_GetGroundShadowTexture(), nullptr);
}

namespace
{
// The data's Tiger with a texture pack of its own: the pack's header after the chunk's blocks
// (words 10 and 11), its images as the chunk's second part.
struct VehiclePackChunk
{
    std::vector<uint8_t> main;
    std::vector<uint8_t> video;
};
VehiclePackChunk TigerWithPack(const std::vector<uint8_t>& header, const std::vector<uint8_t>& images)
{
    VehiclePackChunk chunk{VehicleGLChunk("vehicles", "Tiger"), images};
    while (chunk.main.size() % 4 != 0)
        chunk.main.push_back(0);
    const uint32_t offset = uint32_t(chunk.main.size());
    const uint32_t size = uint32_t(header.size());
    chunk.main.insert(chunk.main.end(), header.begin(), header.end());
    std::memcpy(chunk.main.data() + 40, &offset, 4);
    std::memcpy(chunk.main.data() + 44, &size, 4);
    return chunk;
}
}  // namespace

// A vehicle chunk's own texture pack is made as the actor builds and gives the models' textures by
// name: the wreck takes the pack's damage texture (orange) where it had the plain grey; the pack
// goes with the models. A pack whose header does not fit its images is refused, logged, and the
// vehicle is built and drawn without it.
TEST_F(GfxSwarmShipGL, AVehicleChunksOwnTexturePackGivesTheWreckItsDamageTexture)
{
    pmTexturePack_Startup(4, 16);
    std::vector<pmTexturePackSource> sources(1);
    sources[0].name = "NonCityScapeDamage_D";
    const std::string dds = pmTestDxt5Solid(16, 16, 1, 0xFC00);  // orange
    sources[0].image.assign(dds.begin(), dds.end());
    uint32_t height = 0;
    pmTexturePack_ImageSize(sources[0].image, &sources[0].info[0], &height);
    std::vector<uint8_t> header, images;
    std::string error;
    ASSERT_TRUE(pmTexturePack_BuildParts(sources, &header, &images, &error)) << error;

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    auto wreckFrame = [&](gfxSwarmActorVehicle& tank, const char* stem) {
        if (tank.GetInstanceCount() == 0 || tank.GetInstance(0)->lods == nullptr)
            tank.Allocate();
        gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
        instance.SetWorldMatrix(SwarmGroundAt(0.0f, -3.0f, 16.0f, 0.7f));
        instance.damage = 1.0f;
        return Frame(stem, [&] { EXPECT_EQ(gfxSwarmActorVehicle_Render(tank, view, nullptr), 1); });
    };
    auto orange = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > 60 && rgba[i] > rgba[i + 1] + 30 && rgba[i + 1] > rgba[i + 2] + 20 ? 1 : 0;
        return count;
    };

    std::vector<uint8_t> plain;
    {
        gfxSwarmActorVehicle tank(1);
        const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", "Tiger");
        ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
        EXPECT_EQ(tank.GetTexturePack(), nullptr) << "the data's chunk holds none";
        plain = wreckFrame(tank, "swarmvehicles_pack_none");
    }
    const int32_t entries = pmTexturePack_GetEntryCount();
    {
        gfxSwarmActorVehicle tank(1);
        const VehiclePackChunk chunk = TigerWithPack(header, images);
        ASSERT_TRUE(tank.InstallChunk(chunk.main.data(), chunk.main.size(), chunk.video.data(), chunk.video.size()));
        ASSERT_NE(tank.GetTexturePack(), nullptr);
        EXPECT_EQ(pmTexturePack_GetTextureCount(tank.GetTexturePack()), 1);
        ASSERT_NE(tank.GetDamageTexture(), nullptr);
        EXPECT_TRUE(pmTexture_IsGood(tank.GetDamageTexture())) << "the pack's NonCityScapeDamage_D";
        const std::vector<uint8_t> packed = wreckFrame(tank, "swarmvehicles_pack_wreck");
        EXPECT_EQ(orange(plain), 0);
        EXPECT_GT(orange(packed), int(kShipWidth * kShipHeight / 200)) << "the wreck wears the pack's texture";
        EXPECT_GT(ShipPixelsOff(plain, packed), int(kShipWidth * kShipHeight / 200));
        ExpectShipMatchesReference(packed, "swarmvehicles_pack_wreck");
        // Built again from the same chunk: one pack, the first one let go.
        ASSERT_TRUE(tank.InstallChunk(chunk.main.data(), chunk.main.size(), chunk.video.data(), chunk.video.size()));
        EXPECT_EQ(pmTexturePack_GetEntryCount(), entries + 1);
    }
    EXPECT_EQ(pmTexturePack_GetEntryCount(), entries) << "the pack goes with the actor";
    {
        twLogCapture log;
        gfxSwarmActorVehicle tank(1);
        const std::vector<uint8_t> shortImages(images.begin(), images.begin() + long(images.size() / 2));
        const VehiclePackChunk chunk = TigerWithPack(header, shortImages);
        ASSERT_TRUE(tank.InstallChunk(chunk.main.data(), chunk.main.size(), chunk.video.data(), chunk.video.size()));
        EXPECT_EQ(tank.GetTexturePack(), nullptr);
        EXPECT_EQ(twCountOf(log.Text(), "its texture pack is unusable"), 1);
        EXPECT_TRUE(tank.HasModels());
        EXPECT_EQ(ShipPixelsOff(plain, wreckFrame(tank, "swarmvehicles_pack_refused")), 0);
    }
    pmTexturePack_Shutdown();
}

// The player's dropped mip levels reach a vehicle's own textures: the pack's damage texture is
// blue on its top level and orange below, so the wreck drawn near wears blue with every level
// kept and orange with two dropped (the texture a quarter as wide); the settings' low and high
// vehicle textures give different frames.
TEST_F(GfxSwarmShipGL, AVehiclesDroppedMipLevelsLeaveItsPackTexturesTopLevels)
{
    pmTexturePack_Startup(4, 16);
    std::vector<pmTexturePackSource> sources(1);
    sources[0].name = "NonCityScapeDamage_D";
    std::string dds = pmTestDxt5Solid(16, 16, 5, 0xFC00);  // orange
    const std::string blue = pmTestDxt5Solid(16, 16, 1, 0x001F);
    constexpr size_t kHeaderBytes = 128;
    constexpr size_t kTopLevelBytes = 16 * 16;  // 4 x 4 blocks of 16 bytes
    ASSERT_GE(dds.size(), kHeaderBytes + kTopLevelBytes);
    ASSERT_GE(blue.size(), kHeaderBytes + kTopLevelBytes);
    dds.replace(kHeaderBytes, kTopLevelBytes, blue, kHeaderBytes, kTopLevelBytes);
    sources[0].image.assign(dds.begin(), dds.end());
    uint32_t height = 0;
    pmTexturePack_ImageSize(sources[0].image, &sources[0].info[0], &height);
    std::vector<uint8_t> header, images;
    std::string error;
    ASSERT_TRUE(pmTexturePack_BuildParts(sources, &header, &images, &error)) << error;

    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    const auto count = [](const std::vector<uint8_t>& rgba, bool wantBlue) {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            n += wantBlue ? (b > 60 && b > r + 30 && b > g + 30 ? 1 : 0) : (r > 60 && r > g + 30 && g > b + 20 ? 1 : 0);
        }
        return n;
    };
    struct Case
    {
        uint32_t dropped;
        uint32_t width;
        bool blueTop;
    };
    std::vector<std::vector<uint8_t>> frames;
    for (const Case c : {Case{0, 16, true}, Case{2, 4, false}})
    {
        gfxSwarmVehicle_SetDroppedMipMaps(c.dropped);
        gfxSwarmActorVehicle tank(1);
        const VehiclePackChunk chunk = TigerWithPack(header, images);
        const bool installed =
            tank.InstallChunk(chunk.main.data(), chunk.main.size(), chunk.video.data(), chunk.video.size());
        gfxSwarmVehicle_SetDroppedMipMaps(0);
        ASSERT_TRUE(installed) << c.dropped;
        ASSERT_NE(tank.GetDamageTexture(), nullptr) << c.dropped;
        EXPECT_EQ(pmTexture_GetWidth(tank.GetDamageTexture()), c.width) << c.dropped;
        tank.Allocate();
        gfxSwarmVehicleInstance& instance = *tank.GetInstance(0);
        instance.SetWorldMatrix(SwarmGroundAt(0.0f, -3.0f, 16.0f, 0.7f));
        instance.damage = 1.0f;
        frames.push_back(Frame(c.dropped == 0 ? "swarmvehicles_mips_kept" : "swarmvehicles_mips_dropped",
                               [&] { EXPECT_EQ(gfxSwarmActorVehicle_Render(tank, view, nullptr), 1); }));
        const int wanted = count(frames.back(), c.blueTop);
        const int other = count(frames.back(), !c.blueTop);
        EXPECT_GT(wanted, int(kShipWidth * kShipHeight / 200)) << c.dropped;
        EXPECT_LT(other, wanted / 10) << c.dropped;
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(ShipPixelsOff(frames[0], frames[1]), int(kShipWidth * kShipHeight / 200));
}

// Every vehicle type of the data with a pack of its own draws its paint: the lorry, the tank, the
// flak gun, the searchlight and the goods car, each drawn near at level 0 with its pack's
// textures and with its description's texture lines taken out (the same materials, white), differ
// over the parts the textured materials cover; the painted pictures match
// `reference/swarmvehicles_paint_<name>.png`.
TEST_F(GfxSwarmShipGL, EachVehicleWithAPackOfItsOwnDrawsItsPaint)
{
    struct Type
    {
        const char* folder;
        const char* name;
        std::unique_ptr<gfxSwarmActorVehicle> (*make)();
        maMatrix4x4 world;
        int least;  // pixels that must differ
    };
    const auto vehicle = []() -> std::unique_ptr<gfxSwarmActorVehicle> { return std::make_unique<gfxSwarmActorVehicle>(1); };
    const auto train = []() -> std::unique_ptr<gfxSwarmActorVehicle> { return std::make_unique<gfxSwarmActorTrain>(1); };
    const auto light = []() -> std::unique_ptr<gfxSwarmActorVehicle> { return std::make_unique<gfxSwarmActorSpotlight>(1); };
    const int area = int(kShipWidth * kShipHeight);
    const Type types[] = {
        {"vehicles", "Opel", vehicle, SwarmGroundAt(0.0f, -1.8f, 9.0f, 0.7f), area / 15},
        {"vehicles", "Tiger", vehicle, SwarmGroundAt(0.0f, -2.0f, 11.0f, 0.7f), area / 20},
        {"vehicles", "Flak88", vehicle, SwarmGroundAt(0.0f, -2.0f, 10.0f, 0.7f), area / 30},
        {"vehicles", "Searchlight", light, SwarmGroundAt(0.0f, -1.0f, 4.5f, 0.7f), area / 30},
        {"trains", "Goods", train, SwarmGroundAt(0.0f, -2.2f, 13.0f, 1.2f), area / 15},
    };
    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;
    for (const Type& type : types)
    {
        SCOPED_TRACE(type.name);
        const auto draw = [&](const std::vector<uint8_t>& chunk, const std::string& stem) {
            std::unique_ptr<gfxSwarmActorVehicle> actor = type.make();
            EXPECT_TRUE(actor->InstallChunk(chunk.data(), chunk.size()));
            EXPECT_EQ(actor->Allocate(), 0);
            gfxSwarmVehicleInstance& instance = *actor->GetInstance(0);
            instance.SetWorldMatrix(type.world);
            instance.damage = 0.0f;
            std::vector<uint8_t> frame = Frame(stem.c_str(), [&] { EXPECT_EQ(gfxSwarmActorVehicle_Render(*actor, view, nullptr), 1); });
            EXPECT_EQ(instance.currentLod, actor->GetLevel(0));
            return frame;
        };
        std::string text = twReadFile(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/" + type.folder + "/" +
                                      type.name + ".vehicle.txt");
        ASSERT_FALSE(text.empty());
        int textures = 0;
        for (size_t at = text.find("  texture m_pmDiffuseTexture "); at != std::string::npos;
             at = text.find("  texture m_pmDiffuseTexture ", at))
        {
            text.erase(at, text.find('\n', at) + 1 - at);
            ++textures;
        }
        EXPECT_GE(textures, 3) << "levels 0-2 name their paint";
        std::vector<uint8_t> plainChunk;
        std::string error;
        ASSERT_TRUE(swVehicle_Build(text, {}, &plainChunk, &error)) << error;
        const std::vector<uint8_t> plain = draw(plainChunk, std::string("swarmvehicles_plain_") + type.name);
        const std::vector<uint8_t> painted = draw(VehicleGLChunk(type.folder, type.name),
                                                  std::string("swarmvehicles_paint_") + type.name);
        EXPECT_GT(ShipLit(painted), area / 50);
        EXPECT_GT(ShipPixelsOff(plain, painted), type.least);
        ExpectShipMatchesReference(painted, std::string("swarmvehicles_paint_") + type.name);
    }
}


// The vehicles' shadow draw: the tank's chosen level drawn with its depth shader, the depth switch
// on for the draw only; the picture (the light depth in red where the tank stands, nothing beside
// it) matches its reference and is not the lit draw's.
TEST_F(GfxSwarmShipGL, AVehicleCastsItsDepthThroughItsDepthShader)
{
    gfxSwarmActorVehicle tank(1);
    const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", "Tiger");
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    ASSERT_NE(tank.GetDepthShader(), nullptr);
    ASSERT_EQ(tank.Allocate(), 0);
    tank.GetInstance(0)->SetWorldMatrix(SwarmGroundAt(0.0f, -3.0f, 16.0f, 0.7f));
    tank.GetInstance(0)->SetTurretAngles(0, -0.2f, 0.9f);
    gfxSwarmShipView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfView = kShipFieldOfView;

    const std::vector<uint8_t> lit =
        Frame("swarmvehicles_depth_lit", [&] { EXPECT_EQ(gfxSwarmActorVehicle_Render(tank, view, nullptr), 1); });
    const std::vector<uint8_t> depth =
        Frame("swarmvehicles_depth", [&] { EXPECT_EQ(gfxSwarmActorVehicle_RenderDepth(tank, view), 1); });
    const float* pass = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_swDepthPass"));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass[0], 0.0f) << "the depth switch is left on";
    EXPECT_GT(ShipLit(depth), int(kShipWidth * kShipHeight / 100)) << "the depth draw wrote nothing";
    EXPECT_GT(ShipPixelsOff(lit, depth), int(kShipWidth * kShipHeight / 200)) << "the depth draw is the lit one";
    // Beside the tank, nothing.
    EXPECT_EQ(depth[0] + depth[1] + depth[2], 0);
    ExpectShipMatchesReference(depth, "swarmvehicles_depth");
    // Without models nothing is drawn.
    gfxSwarmActorVehicle empty(1);
    EXPECT_EQ(gfxSwarmActorVehicle_RenderDepth(empty, view), 0);
}

// A scene shadow's split sees more than the camera: a tank behind the frame's camera but in the
// split's view (the viewport on top) still casts its depth into the split, the same picture as
// its depth drawn with the split's own view. Culled against the frame's view alone it casts none.
TEST_F(GfxSwarmShipGL, AVehicleOffTheFramesViewCastsIntoTheSplitThatSeesIt)
{
    gfxSwarmActorVehicle tank(1);
    const std::vector<uint8_t> chunk = VehicleGLChunk("vehicles", "Tiger");
    ASSERT_TRUE(tank.InstallChunk(chunk.data(), chunk.size()));
    ASSERT_EQ(tank.Allocate(), 0);
    tank.GetInstance(0)->SetWorldMatrix(SwarmGroundAt(0.0f, -3.0f, 16.0f, 0.7f));
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kShipFieldOfView, 1.0f, 3000.0f);
    // The split's view: the viewport's (from the origin along +z).
    gfxSwarmShipView splitView;
    maFrustum_FromMatrix(&splitView.frustum, projection);
    splitView.fieldOfView = kShipFieldOfView;
    // The frame's camera at the same place, looking the other way (along -z).
    maMatrix4x4 turned = maMatrix4x4_Identity;
    turned.m[0][0] = -1.0f, turned.m[2][2] = -1.0f;
    maMatrix4x4 frameViewProjection;
    maMatrix4x4_Multiply(&frameViewProjection, projection, turned);
    gfxSwarmShipView frameView;
    maFrustum_FromMatrix(&frameView.frustum, frameViewProjection);
    frameView.fieldOfView = kShipFieldOfView;

    const std::vector<uint8_t> own =
        Frame("swarmvehicles_split_own", [&] { EXPECT_EQ(gfxSwarmActorVehicle_RenderDepth(tank, splitView), 1); });
    const std::vector<uint8_t> frameOnly =
        Frame("swarmvehicles_split_frameonly", [&] { EXPECT_EQ(gfxSwarmActorVehicle_RenderDepth(tank, frameView), 0); });
    const std::vector<uint8_t> inSplit = Frame("swarmvehicles_split_offview", [&] {
        EXPECT_EQ(gfxSwarmActorVehicle_RenderDepthInSplit(tank, frameView), 1);
    });
    EXPECT_EQ(ShipLit(frameOnly), 0);
    EXPECT_GT(ShipLit(own), int(kShipWidth * kShipHeight / 100)) << "the depth draw wrote nothing";
    EXPECT_EQ(ShipPixelsOff(inSplit, own), 0);
    // In the frame's view as well as the split's: drawn once, as before.
    EXPECT_EQ(Frame("swarmvehicles_split_both",
                    [&] { EXPECT_EQ(gfxSwarmActorVehicle_RenderDepthInSplit(tank, splitView), 1); }),
              own);
    // Without a viewport on top the frame's view decides.
    EXPECT_EQ(gfxSwarmActorVehicle_RenderDepthInSplit(tank, frameView), 0);
}
