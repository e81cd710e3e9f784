// The level environment's sky on llvmpipe (320 x 180, frames kept as PNG files beside the run):
// the demo level by day and by night, drawn by the environment around the main camera, matches a
// plain loop that draws every triangle of the dome's mesh on its own with the same constants; the
// two levels' skies differ. The demo level's terrain under its sky, lit by the stage's sun and
// fogged by its fog, matches a plain loop over the drawn tiles' meshes with constants taken from
// the records; the fog leaves the near ground alone and moves the far ground to the fog colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "Database/DB_TreeFixture.h"
#include "DeferredShading/SL_DeferredLightManager.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "../../../engine/Core/Source/Job/JOB_TestSupport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainGeometryStreaming.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "Maths/MA_Projection.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"
#include "Terrain/SL_TerrainClipmap.h"
#include "Terrain/SL_TerrainGeometryStreaming.h"

#include <stb/stb_image_write.h>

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

    // Each drawn tile's mesh at its place with the constants the level's records give the lit
    // ground (the terrain lighting set, the sun, the fog), then the sky's triangles; the shader
    // (and any texture) of a tile is the caller's.
    template <class SetTile>
    void DrawTilesPlainLoop(gfxPlanetEnvironment& environment, const std::vector<slTerrainTileDraw>& draws,
                            SetTile setTile)
    {
        const gfxLevelEnvironmentSettings& level = *environment.GetSettings();
        const gfxStageSettings& stage = *environment.GetStage();
        slTerrainRenderer* renderer = environment.GetLevelTerrain()->GetTerrain()->GetRenderer();
        const slTerrainFileRecord& record = environment.GetLevelTerrain()->GetTerrain()->GetRecord();
        const gfxCommonLightingSettings& lighting = level.LightingTerrain;
        const maVector4D ambient = lighting.Active ? lighting.LightAmbient : stage.LightSettings.LightAmbient;
        const maVector4D diffuse = lighting.Active ? lighting.LightDiffuse : stage.LightSettings.LightDiffuse;
        const float theta = (level.SunTheta + 90.0f) * float(M_PI) / 180.0f, alpha = level.SunAlpha * float(M_PI) / 180.0f;
        const maVector3D towardsSun(std::cos(theta) * std::sin(alpha), std::sin(theta), std::cos(theta) * std::cos(alpha));
        slFogVolume fog;
        const gfxFogSettings& fogSettings = stage.FogSettings;
        const float fogColour[4] = {fogSettings.FogColor.x, fogSettings.FogColor.y, fogSettings.FogColor.z, 1.0f};
        slFogVolume_MakeGlobal(&fog, fogColour, fogSettings.FogDensity, fogSettings.FogOpaqueDistance,
                               fogSettings.FogAltitudeDensity, fogSettings.FogOpaqueHeight);
        float range[4];
        slFogVolume_GlobalRange(fog, range);
        ASSERT_GT(range[2], 0.0f) << "the level's fog is on";
        pmRasteriserState_Set(&pmRasteriserState_CullCW);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        const auto set = [](const char* name, float x, float y, float z, float w) {
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId(name), x, y, z, w);
        };
        maVector3D view;
        maMatrix4x4_TransformVector(&view, pmViewport_GetViewMatrix(m_viewport),
                                    maVector3D(-towardsSun.x, -towardsSun.y, -towardsSun.z));
        set("g_pmLightDirection_ViewSpace", view.x, view.y, view.z, 0.0f);
        set("g_pmAmbientColor", ambient.x, ambient.y, ambient.z, ambient.w);
        set("g_pmLightColor0", diffuse.x, diffuse.y, diffuse.z, diffuse.w);
        set("g_pmFogColor", fogColour[0], fogColour[1], fogColour[2], 1.0f);
        set("g_pmFogGlobalRange", range[0], range[1], range[2], range[3]);
        for (const slTerrainTileDraw& draw : draws)
        {
            const uint32_t x = draw.key / 256u, y = draw.key % 256u;
            slTerrainTileGeometry* geometry = renderer->GetTileGeometry(draw.level, x, y, true);
            ASSERT_NE(geometry, nullptr);
            const bool morphs = geometry->m_vertexFormat == slTerrainVertexFormat_44;
            maMatrix4x4 place;
            maMatrix4x4_MakeTranslation(&place, maVector3D(record.tileSize * (float(x) - float(record.originX)), 0.0f,
                                                           record.tileSize * (float(y) - float(record.originY))));
            pmMatrixStack_PushPostMultiplyMatrix(place);
            setTile(draw, morphs);
            pmVertexDecl_Set(morphs ? renderer->GetResources()->GetMorphDecl() : renderer->GetResources()->GetPlainDecl());
            set("g_slTerrainCentreMorph", draw.morph - std::floor(draw.morph), 0.0f, 0.0f, 0.0f);
            set("g_slTerrainEdgeMorphs", draw.edges[0], draw.edges[1], draw.edges[2], draw.edges[3]);
            geometry->Draw();
            pmMatrixStack_PopMatrix();
        }
        DrawEveryTriangle(level);
    }

    // The main camera at a new place (camera-to-world).
    void PlaceCamera(const maMatrix4x4& camera)
    {
        m_camera = camera;
        pmViewport_SetCameraMatrix(m_viewport, m_camera);
        slCameraContext context(slCameraContextForm_Matrix);
        slCamera_Get(0)->BuildContext(&context);
    }

    // The demo mission's environment with the demo level's terrain read whole (under a
    // GfxEnvTerrainScope): null, a failure added, when it does not load.
    gfxLevelTerrain* StartDemoTerrain(gfxPlanetEnvironment** environment, twLogCapture& log)
    {
        meGameState::GetInstance()->SetMissionName("demo_dogfight");
        *environment = gfxPlanetEnvironment_Create();
        (*environment)->Initialise();
        gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
        const std::string data = twBinaryDir() + "/data";
        if (!terrain->Load(data + "/levels/demo/", "levels/demo/", "demo") || !terrain->StartChunk("demo") ||
            terrain->Stream() || !terrain->HasRenderer())
        {
            ADD_FAILURE() << "the demo terrain did not load: " << log.Text();
            return nullptr;
        }
        (*environment)->CreateTerrain();
        return terrain;
    }

    std::unique_ptr<pmTestControl> m_control;
    pmViewport* m_viewport = nullptr;
    maMatrix4x4 m_camera = maMatrix4x4_Identity;
};

// The level files of the data build, each read whole at once: the terrain chunk by its table name
// ("terrain/<name>.terrain.w32.chunk" lies in the level folder), other chunks below the data root.
class GfxEnvTerrainIO final : public slTerrainFileIO
{
public:
    explicit GfxEnvTerrainIO(std::string data) : m_data(std::move(data)) {}
    uint32_t GetChunkSize(const char* name) override
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(Path(name), error);
        return error ? 0u : uint32_t(size);
    }
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        std::vector<uint8_t> bytes;
        if (!slTerrainFile_ReadWhole(Path(name), &bytes))
            return 0;
        std::memcpy(destination, bytes.data(), bytes.size());
        return ++m_lastId;
    }
    int32_t GetRequestStatus(uint32_t) override { return 1; }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override { return slTerrainFile_ReadWhole(name, bytes); }
    void Update() override {}

private:
    std::string Path(const std::string& name) const
    {
        const std::string prefix = "terrain/", suffix = ".terrain.w32.chunk";
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + suffix.size())
        {
            const std::string level = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
            return m_data + "/levels/" + level + "/" + level + suffix;
        }
        return m_data + "/" + name;
    }
    std::string m_data;
    uint32_t m_lastId = 0;
};

// The terrain's draws of the level files, read at once, for the length of a test.
class GfxEnvTerrainScope
{
public:
    GfxEnvTerrainScope() : m_io(twBinaryDir() + "/data"), m_async(g_slTerrain_EnableAsyncLoading)
    {
        slTerrainFileIO_Set(&m_io);
        g_slTerrain_EnableAsyncLoading = false;
    }
    ~GfxEnvTerrainScope()
    {
        g_slTerrain_EnableAsyncLoading = m_async;
        slTerrainFileIO_Set(nullptr);
    }
    GfxEnvTerrainScope(const GfxEnvTerrainScope&) = delete;
    GfxEnvTerrainScope& operator=(const GfxEnvTerrainScope&) = delete;

private:
    GfxEnvTerrainIO m_io;
    bool m_async;
};

// The lines of a terrain memory report.
std::vector<std::string> s_reportPassed, s_reportLines;

bool IsBlack(const std::vector<uint8_t>& rgba, size_t p) { return (rgba[p] | rgba[p + 1] | rgba[p + 2]) == 0; }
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

// The sky reads its map with its own sampling: drawn after a white-bordered clamp was left on the
// unit (as the scene shadow's receivers leave it) it is the sky drawn after a wrapping sampler,
// looking all round (the map's seam at the dome's back drew a bright band under the border).
TEST_F(GfxPlanetEnvironmentGL, TheSkyIsTheSameWhateverSamplingTheUnitHeldBefore)
{
    meGameState::GetInstance()->SetMissionName("demo_dogfight");
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    environment->Initialise();
    ASSERT_NE(gfxSkyDome_GetSkyTexture(), nullptr);
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        // Level, turned a quarter more about y each time.
        const float angle = float(quarter) * 1.5707963f, c = std::cos(angle), s = std::sin(angle);
        const maMatrix4x4 camera = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 300, 0, 1}}};
        pmViewport_SetCameraMatrix(m_viewport, camera);
        std::vector<uint8_t> frames[2];
        const pmSamplerState* before[2] = {&pmSamplerState_LinearBorderWhite, &pmSamplerState_LinearWrap};
        for (int i = 0; i < 2; ++i)
            frames[i] = Frame("environment_sky_sampling_" + std::to_string(quarter) + "_" + std::to_string(i), [&] {
                for (int32_t unit = 0; unit < 4; ++unit)
                    pmSamplerState_Set(before[i], unit);
                environment->RenderSky();
            });
        EXPECT_EQ(Off(frames[0], frames[1]), 0) << "turned " << quarter << " quarters";
    }
    pmViewport_SetCameraMatrix(m_viewport, m_camera);
    gfxPlanetEnvironment::DestroyInstance();
}

TEST_F(GfxPlanetEnvironmentGL, TheDemoTerrainLitAndFoggedUnderItsSkyDrawsAsAPlainLoopOfItsTiles)
{
    GfxEnvTerrainScope files;
    twLogCapture log;
    // Over the south edge of the ground, 350 m up, looking north and 12 degrees down: the ground
    // from below the camera to its far edge 3.2 km away, and the sky above it.
    const float c = 0.9781476f, s = 0.2079117f;
    PlaceCamera({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 350, -1750, 1}}});
    const std::string data = twBinaryDir() + "/data";
    std::vector<uint8_t> grounds[2];
    const char* const levels[2] = {"demo_dogfight", "demo_night"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(levels[i]);
        meGameState::GetInstance()->SetMissionName(levels[i]);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
        ASSERT_TRUE(terrain->Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
        ASSERT_TRUE(terrain->StartChunk("demo")) << log.Text();
        EXPECT_FALSE(terrain->Stream()) << "read at once";
        ASSERT_TRUE(terrain->HasRenderer()) << log.Text();
        environment->CreateTerrain();
        ASSERT_EQ(environment->GetLevelTerrain(), terrain);
        gfxStageSettings& stage = *environment->GetStage();
        slTerrain* engine = terrain->GetTerrain();
        slTerrainRenderer* renderer = engine->GetRenderer();
        const slTerrainFileRecord& record = engine->GetRecord();

        const auto drawGround = [&] {
            environment->SetupFrameLighting();
            environment->CullTerrain(m_viewport);
            environment->SetTerrainLighting();
            environment->RenderTerrain();
            environment->SetDefaultLighting();
        };
        const std::string stem = std::string("environment_terrain_") + levels[i];
        const std::vector<uint8_t> rendered = Frame(stem, [&] {
            drawGround();
            environment->RenderSky();
        });
        const std::vector<slTerrainTileDraw> draws = renderer->GetLastDraws();
        ASSERT_FALSE(draws.empty());
        EXPECT_LE(draws.size(), size_t(record.tilesX) * record.tilesY);
        // The tiles below the camera are drawn at the finest level.
        uint32_t finest = 0;
        for (const slTerrainTileDraw& draw : draws)
            finest += draw.level == 0 ? 1u : 0u;
        EXPECT_GT(finest, 0u);

        // The reference: each drawn tile's mesh at its place with the lit ground shader, the
        // constants from the records, then the sky's triangles.
        gfxFogSettings& fogSettings = stage.FogSettings;
        const float fogColour[4] = {fogSettings.FogColor.x, fogSettings.FogColor.y, fogSettings.FogColor.z, 1.0f};
        pmShader* shaders[2] = {pmShader_Load("StaticUntextured"), pmShader_Load("MorphUntextured")};
        ASSERT_NE(shaders[0], nullptr);
        ASSERT_NE(shaders[1], nullptr);
        const std::vector<uint8_t> reference = Frame(stem + "_reference", [&] {
            DrawTilesPlainLoop(*environment, draws, [&](const slTerrainTileDraw&, bool morphs) {
                pmShader_SetCurrent(shaders[morphs ? 1 : 0]);
            });
        });
        for (pmShader* shader : shaders)
            pmShader_Destroy(shader);
        EXPECT_LE(Off(rendered, reference), int(kSkyWidth * kSkyHeight / 100));
        // The lower half of the frame is ground, the top row sky.
        int ground = 0;
        for (size_t p = size_t(kSkyHeight / 2) * kSkyWidth * 4; p < rendered.size(); p += 4)
            ground += IsBlack(rendered, p) ? 0 : 1;
        EXPECT_EQ(ground, int(kSkyWidth * (kSkyHeight - kSkyHeight / 2)));

        // The ground alone, with the level's fog and without it: the near ground (the bottom row)
        // keeps its colour, the far ground (the top row of the ground) moves to the fog colour.
        grounds[i] = Frame(stem + "_ground", drawGround);
        const float density = fogSettings.FogDensity;
        fogSettings.FogDensity = 0.0f;
        const std::vector<uint8_t> clear = Frame(stem + "_ground_clear", drawGround);
        fogSettings.FogDensity = density;
        int top = -1;
        for (uint32_t row = 0; row < kSkyHeight && top < 0; ++row)
            if (!IsBlack(grounds[i], (size_t(row) * kSkyWidth + kSkyWidth / 2) * 4))
                top = int(row);
        ASSERT_GT(top, 0) << "the far edge of the ground lies below the horizon";
        // The row's summed distance to the fog colour, fogged and clear.
        const auto toFog = [&](uint32_t row, int* fogged, int* clearDistance) {
            *fogged = *clearDistance = 0;
            for (uint32_t x = 0; x < kSkyWidth; ++x)
            {
                const size_t p = (size_t(row) * kSkyWidth + x) * 4;
                if (IsBlack(grounds[i], p) || IsBlack(clear, p))
                    continue;
                for (size_t k = 0; k < 3; ++k)
                {
                    const int target = int(std::lround(fogColour[k] * 255.0f));
                    *fogged += std::abs(int(grounds[i][p + k]) - target);
                    *clearDistance += std::abs(int(clear[p + k]) - target);
                }
            }
        };
        int nearFogged = 0, nearClear = 0, farFogged = 0, farClear = 0;
        toFog(kSkyHeight - 1, &nearFogged, &nearClear);
        toFog(uint32_t(top) + 1, &farFogged, &farClear);
        ASSERT_GT(farClear, 0);
        EXPECT_GE(nearFogged * 100, nearClear * 85) << "the ground under the camera is hardly fogged";
        EXPECT_LE(farFogged * 100, farClear * 80) << "the far ground is fogged";
        // Products of row sums pass 2^31: in 64 bits.
        EXPECT_LT(int64_t(farFogged) * nearClear, int64_t(nearFogged) * farClear) << "more so than the near ground";
        gfxPlanetEnvironment::DestroyInstance();
        EXPECT_EQ(gfxLevelTerrain::GetInstance(), nullptr) << "the environment took the terrain down";
    }
    // Day and night light the ground differently.
    EXPECT_GT(Off(grounds[0], grounds[1]), int(kSkyWidth * kSkyHeight / 4));
    EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
}

TEST_F(GfxPlanetEnvironmentGL, TheDemoTerrainWearsItsTileTexturesOnceTheyArriveAsAPlainLoopDrawsThem)
{
    GfxEnvTerrainScope files;
    twLogCapture log;
    const float c = 0.9781476f, s = 0.2079117f;
    PlaceCamera({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 350, -1750, 1}}});
    const std::string data = twBinaryDir() + "/data";
    pmTexturePack* pack = nullptr;
    std::vector<uint8_t> headerBytes, imageBytes;
    std::vector<uint8_t> grounds[2];
    const char* const levels[2] = {"demo_dogfight", "demo_night"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(levels[i]);
        meGameState::GetInstance()->SetMissionName(levels[i]);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
        ASSERT_TRUE(terrain->Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
        ASSERT_TRUE(terrain->StartChunk("demo")) << log.Text();
        EXPECT_FALSE(terrain->Stream()) << "read at once";
        ASSERT_TRUE(terrain->HasRenderer()) << log.Text();
        environment->CreateTerrain();
        slTerrainRenderer* renderer = terrain->GetTerrain()->GetRenderer();
        ASSERT_NE(terrain->GetTextureCache(), nullptr);
        const slTerrainTileTextureCache* tiles =
            terrain->GetTextureCache()->GetChannel(slTerrainTextureCache::Diffuse).tileCache;
        ASSERT_NE(tiles, nullptr);
        const auto drawGround = [&] {
            environment->SetupFrameLighting();
            environment->CullTerrain(m_viewport);
            environment->SetTerrainLighting();
            environment->RenderTerrain();
            environment->SetDefaultLighting();
        };
        const std::string stem = std::string("environment_terrain_textures_") + levels[i];

        if (pack == nullptr)
        {
            // Until the tiles' textures are in, every tile keeps the lit height colour.
            const std::vector<uint8_t> before = Frame(stem + "_before", drawGround);
            ASSERT_FALSE(renderer->GetLastDraws().empty());
            for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
                EXPECT_EQ(draw.shaderIndex & slTerrainRendererResources::RenderFlag_Textured, 0u);
            // The diffuse tiles' base pack arrives (each tile the mean colour of its ground).
            pmTexturePack_Startup(8, 256);
            const std::string header = twReadFile(data + "/levels/demo/d_1.texpack.w32.chunk");
            const std::string images = twReadFile(data + "/levels/demo/d_1.texpack.w32.chunk.vram");
            headerBytes.assign(header.begin(), header.end());
            imageBytes.assign(images.begin(), images.end());
            pack = pmTexturePack_CreateFromMemorySized(headerBytes.data(), uint32_t(headerBytes.size()),
                                                       imageBytes.data(), uint32_t(imageBytes.size()));
            ASSERT_NE(pack, nullptr);
            // The ground now wears its tiles' colours rather than the height colour.
            const std::vector<uint8_t> after = Frame(stem + "_ground", drawGround);
            EXPECT_GT(Off(before, after), int(kSkyWidth * kSkyHeight / 4));
        }
        ASSERT_NE(tiles->GetTexture(0, 0, nullptr), nullptr);
        EXPECT_TRUE(pmTexture_IsGood(tiles->GetTexture(0, 0, nullptr)));

        const std::vector<uint8_t> rendered = Frame(stem, [&] {
            drawGround();
            environment->RenderSky();
        });
        const std::vector<slTerrainTileDraw> draws = renderer->GetLastDraws();
        ASSERT_FALSE(draws.empty());
        for (const slTerrainTileDraw& draw : draws)
            EXPECT_NE(draw.shaderIndex & slTerrainRendererResources::RenderFlag_Textured, 0u);

        // The reference: each drawn tile with the shader variant it was drawn with, its page of
        // the diffuse tiles at the tile's place on the page, and the flat unit normal.
        std::map<std::string, pmShader*> shaders;
        const std::vector<uint8_t> reference = Frame(stem + "_reference", [&] {
            DrawTilesPlainLoop(*environment, draws, [&](const slTerrainTileDraw& draw, bool) {
                char name[64];
                slTerrainRendererResources::GetVariantName(draw.shaderIndex % 32u, draw.shaderIndex / 32u, name,
                                                           sizeof(name));
                pmShader*& shader = shaders[name];
                if (shader == nullptr)
                    shader = pmShader_Load(name);
                ASSERT_NE(shader, nullptr) << name;
                pmShader_SetCurrent(shader);
                float uv[4];
                pmTexture* diffuse = tiles->GetTexture(draw.key / 256u, draw.key % 256u, uv);
                pmSamplerState sampler = pmSamplerState_TrilinearWrap;
                sampler.addressU = sampler.addressV = 2;
                pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmDiffuseTexture"), diffuse, &sampler);
                pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainDiffuseUVScaleOffset"), uv[0], uv[1],
                                             uv[2], uv[3]);
                pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmNormalTexture"),
                                                       pmTextureDefaults_GetUnitNormalZ(), &sampler);
                pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainNormalUVScaleOffset"), 1.0f, 1.0f,
                                             0.0f, 0.0f);
            });
        });
        for (auto& entry : shaders)
            if (entry.second != nullptr)
                pmShader_Destroy(entry.second);
        EXPECT_LE(Off(rendered, reference), int(kSkyWidth * kSkyHeight / 100));
        grounds[i] = rendered;
        gfxPlanetEnvironment::DestroyInstance();
    }
    // Day and night light the textured ground differently.
    EXPECT_GT(Off(grounds[0], grounds[1]), int(kSkyWidth * kSkyHeight / 4));
    if (pack != nullptr)
        pmTexturePack_Destroy(pack);
    pmTexturePack_Shutdown();
    EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
}

// The near ground under the clipmaps: the frame's off-screen step splats the clipmaps' levels
// from the tiles' splat data (both channels), the draw moves them with the camera, and the tiles
// under them wear the splatted detail over their low-resolution pages. The picture is kept as
// "reference/terrain_clipmaps.png" (TW_UPDATE_REFERENCE_IMAGES=1 writes it anew). The low
// terrain-textures quality makes no clipmaps: its ground keeps the pages alone.
TEST_F(GfxPlanetEnvironmentGL, TheFramesOffscreenStepSplatsTheClipmapsTheNearGroundWears)
{
    GfxEnvTerrainScope files;
    // The clipmaps splat from streamed blocks only; the test's reads answer at once.
    g_slTerrain_EnableAsyncLoading = true;
    twLogCapture log;
    // 350 m over the south of the ground, looking north and 55 degrees down: the clipmaps' 400 m
    // lie under the lower part of the frame.
    const float c = 0.5735764f, s = 0.8191520f;
    PlaceCamera({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 350, -1750, 1}}});
    const std::string data = twBinaryDir() + "/data";
    meGameState::GetInstance()->SetMissionName("demo_dogfight");
    pmTexturePack_Startup(8, 256);
    const std::string header = twReadFile(data + "/levels/demo/d_1.texpack.w32.chunk");
    const std::string images = twReadFile(data + "/levels/demo/d_1.texpack.w32.chunk.vram");
    std::vector<uint8_t> headerBytes(header.begin(), header.end()), imageBytes(images.begin(), images.end());
    pmTexturePack* pack = pmTexturePack_CreateFromMemorySized(headerBytes.data(), uint32_t(headerBytes.size()),
                                                              imageBytes.data(), uint32_t(imageBytes.size()));
    ASSERT_NE(pack, nullptr);

    std::vector<uint8_t> pictures[2];
    for (uint32_t quality : {1u, 0u})
    {
        SCOPED_TRACE(quality);
        gfxLevelTerrain_SetTextureQuality(quality);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
        ASSERT_TRUE(terrain->Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
        ASSERT_TRUE(terrain->StartChunk("demo")) << log.Text();
        for (int i = 0; i < 8 && terrain->Stream(); ++i)
        {
        }
        ASSERT_TRUE(terrain->HasRenderer()) << log.Text();
        environment->CreateTerrain();
        slTerrainTextureCache* cache = terrain->GetTextureCache();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->IsClipmappingOff(), quality == 0);
        slTerrainRenderer* renderer = terrain->GetTerrain()->GetRenderer();
        const auto drawGround = [&] {
            environment->SetupFrameLighting();
            environment->CullTerrain(m_viewport);
            environment->SetTerrainLighting();
            environment->RenderTerrain();
            environment->SetDefaultLighting();
        };
        const auto offscreen = [&] {
            ASSERT_EQ(pmRenderControl_BeginRender(), 1);
            environment->UpdateTerrainTextures();
            pmRenderControl_EndRender();
        };
        const std::string stem = std::string("environment_terrain_clipmaps_") + std::to_string(quality);
        // Before any splat the clipmaps hold nothing: the pages alone.
        const std::vector<uint8_t> pages = Frame(stem + "_pages", drawGround);
        // The first whole splat waits for the blocks the draws asked for; then one level of one
        // channel a frame, every level of both channels again within eight frames, and a tile's
        // splatted detail fades in over about 30 of its channel's level renders.
        int frames = 0;
        for (; frames < 48 && !terrain->AreClipmapsFilled(); ++frames)
        {
            offscreen();
            Frame(stem + "_warm", drawGround);
        }
        EXPECT_EQ(terrain->AreClipmapsFilled(), quality != 0) << frames << " frames";
        for (int i = 0; i < 64; ++i)
        {
            offscreen();
            Frame(stem + "_warm", drawGround);
        }
        pictures[quality] = Frame(stem, drawGround);
        uint32_t clipmapped = 0;
        for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
            clipmapped += (draw.shaderIndex & slTerrainRendererResources::RenderFlag_Clipmap) != 0 ? 1u : 0u;
        int lowerChanged = 0;
        for (size_t p = size_t(kSkyHeight / 2) * kSkyWidth * 4; p < pages.size(); p += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(pages[p + k]) - int(pictures[quality][p + k])) > 16)
                {
                    ++lowerChanged;
                    break;
                }
        if (quality == 0)
        {
            EXPECT_EQ(cache->GetController(), nullptr);
            EXPECT_EQ(clipmapped, 0u);
            EXPECT_EQ(lowerChanged, 0) << "nothing is splatted";
        }
        else
        {
            EXPECT_GT(clipmapped, 0u) << "the tiles under the camera are drawn with their clipmaps";
            // Both channels' levels hold splatted ground where the level's tiles are in.
            slClipmapController* controller = cache->GetController();
            ASSERT_NE(controller, nullptr);
            for (int32_t stack = 0; stack < controller->GetStackCount(); ++stack)
                for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
                {
                    const float* region = controller->GetStack(stack)->GetValidatedRegion(level);
                    EXPECT_LT(region[0], region[2]) << "stack " << stack << " level " << level;
                    EXPECT_LT(region[1], region[3]) << "stack " << stack << " level " << level;
                }
            // The splatted detail changes much of the near ground.
            EXPECT_GT(lowerChanged, int(kSkyWidth * kSkyHeight / 10));
            const std::string reference = std::string(TW_ENVIRONMENT_REFERENCE_DIR) + "/terrain_clipmaps.png";
            if (twUpdatingReferenceImages())
                stbi_write_png(reference.c_str(), int(kSkyWidth), int(kSkyHeight), 4, pictures[quality].data(),
                               int(kSkyWidth * 4));
            const size_t total = size_t(kSkyWidth) * kSkyHeight;
            EXPECT_GE(twCompareWithReference(pictures[quality].data(), kSkyWidth, kSkyHeight, 4, reference, 8).matching,
                      total - total / 100)
                << reference;

            // Over the western woods (their normal splats carry relief): the camera moves on, the
            // clipmaps follow it and are splatted anew, and the splatted normals shade the
            // ground; with the normal stack's levels emptied the far tiles' normals stand in (the
            // box-filtered picture of the same splats: the fine relief goes, the shade stays).
            PlaceCamera({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {-2750, 600, -1750, 1}}});
            for (int i = 0; i < 64; ++i)
            {
                offscreen();
                Frame(stem + "_warm", drawGround);
            }
            const std::vector<uint8_t> woods = Frame(stem + "_woods", drawGround);
            const std::string woodsReference =
                std::string(TW_ENVIRONMENT_REFERENCE_DIR) + "/terrain_clipmaps_woods.png";
            if (twUpdatingReferenceImages())
                stbi_write_png(woodsReference.c_str(), int(kSkyWidth), int(kSkyHeight), 4, woods.data(),
                               int(kSkyWidth * 4));
            EXPECT_GE(twCompareWithReference(woods.data(), kSkyWidth, kSkyHeight, 4, woodsReference, 8).matching,
                      total - total / 100)
                << woodsReference;
            SlClipmapStack* normals = controller->GetStack(slTerrainTextureCache::Normal);
            for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
                normals->ResetValidatedRegion(level);
            const std::vector<uint8_t> flat = Frame(stem + "_woods_flat", drawGround);
            // The sun stands at the zenith: a tilt darkens the ground by a few steps.
            int shaded = 0;
            for (size_t p = 0; p < woods.size(); p += 4)
                shaded += std::abs(int(woods[p + 1]) - int(flat[p + 1])) > 3 ? 1 : 0;
            EXPECT_GT(shaded, int(kSkyWidth * kSkyHeight / 10)) << "the splatted normals shade the woods";
            // Near and far agree on average (about 91.1 and 91.4 in green).
            double nearGreen = 0.0, farGreen = 0.0;
            for (size_t p = 0; p < woods.size(); p += 4)
            {
                nearGreen += woods[p + 1];
                farGreen += flat[p + 1];
            }
            EXPECT_NEAR(nearGreen / double(total), farGreen / double(total), 1.0) << "the far normals shade as the near";

            // The memory report: the clipmaps' eight 512-texel targets, both channels' sixteen
            // 32 KiB splat slots (some holding the blocks drawn), the geometry's streamed levels.
            s_reportPassed.clear();
            s_reportLines.clear();
            environment->ReportTerrainMemory([](const char* text) { s_reportPassed.push_back(text); },
                                             [](const char* text) { s_reportLines.push_back(text); });
            ASSERT_EQ(s_reportPassed.size(), 2u);
            EXPECT_EQ(s_reportPassed[0], "[TerrainMemory] Terrain textures: 9.00MB");
            EXPECT_EQ(s_reportPassed[1].rfind("[TerrainMemory] Geometry streaming: ", 0), 0u) << s_reportPassed[1];
            ASSERT_GE(s_reportLines.size(), 4u);
            EXPECT_EQ(s_reportLines[0], "[TerrainMemory] Clipmaps: 8 levels of 512 x 512, 8.00MB");
            for (int channel = 0; channel < 2; ++channel)
            {
                const std::string& splats = s_reportLines[size_t(1 + channel)];
                EXPECT_EQ(splats.rfind(channel == 0 ? "[TerrainMemory] Splats(D): " : "[TerrainMemory] Splats(N): ", 0), 0u)
                    << splats;
                EXPECT_NE(splats.find(" of 16 slots resident, 0.50MB"), std::string::npos) << splats;
                EXPECT_EQ(splats.find(": 0 of"), std::string::npos) << "the drawn blocks are resident: " << splats;
            }
            EXPECT_EQ(s_reportLines[3].rfind("[TerrainMemory] Geometry Lod(0): ", 0), 0u) << s_reportLines[3];
        }
        gfxPlanetEnvironment::DestroyInstance();
    }
    gfxLevelTerrain_SetTextureQuality(1);
    EXPECT_GT(Off(pictures[0], pictures[1]), int(kSkyWidth * kSkyHeight / 10)) << "the setting changes the frame";
    pmTexturePack_Destroy(pack);
    pmTexturePack_Shutdown();
    EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Clip-mapping only works"), std::string::npos) << log.Text();
}

TEST_F(GfxPlanetEnvironmentGL, TheSunsSamplesCountWhatTheSceneLeavesOfIt)
{
    meGameState::GetInstance()->SetMissionName("demo_dogfight");
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    environment->Initialise();
    const gfxSunSettings& sun = environment->GetStage()->SunSettings;
    // The sun straight ahead of the camera (its forward axis).
    const maVector4D ahead(m_camera.m[2][0], m_camera.m[2][1], m_camera.m[2][2], 0.0f);
    std::unique_ptr<pmShader, void (*)(pmShader*)> shader(pmShader_Load("skydome"), pmShader_Destroy);
    ASSERT_NE(shader, nullptr);
    // A wall 1000 ahead from camera x = left to right (camera space), as high as the frame, that
    // writes depth.
    const auto wall = [&](float left, float right) {
        const maVector3D eye(m_camera.m[3][0], m_camera.m[3][1], m_camera.m[3][2]);
        const auto at = [&](float x, float y) {
            const float z = 1000.0f;
            return maVector3D(eye.x + x * m_camera.m[0][0] + y * m_camera.m[1][0] + z * m_camera.m[2][0],
                              eye.y + x * m_camera.m[0][1] + y * m_camera.m[1][1] + z * m_camera.m[2][1],
                              eye.z + x * m_camera.m[0][2] + y * m_camera.m[1][2] + z * m_camera.m[2][2]);
        };
        const maVector3D corners[6] = {at(left, -2000), at(right, -2000), at(right, 2000),
                                       at(left, -2000), at(right, 2000),  at(left, 2000)};
        pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        pmVertexDecl* decl = pmVertexDecl_Create(components, 1, false);
        pmVertexBuffer* buffer = pmVertexBuffer_CreateFromData(int32_t(sizeof(corners)), corners);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmShader_SetCurrent(shader.get());
        pmVertexDecl_Set(decl);
        pmVertexBuffer_SetToStream(buffer, 0, 0, -1);
        pmDraw_Vertices(pmPrimitive_TriangleList, 0, 6);
        pmVertexBuffer_Destroy(buffer);
        pmVertexDecl_Destroy(decl);
    };
    const struct
    {
        const char* what;
        float left, right;
        float low, high;  // the visible fraction expected
    } cases[] = {
        {"an open sky", 0.0f, 0.0f, 1.0f, 1.0f},
        {"a wall over the whole view", -3000.0f, 3000.0f, 0.0f, 0.0f},
        {"a wall over half of the sun", -3000.0f, 0.0f, 0.3f, 0.7f},
    };
    for (const auto& c : cases)
    {
        gfxSunOcclusionQuery query;
        Frame(std::string("environment_sun_") + std::to_string(int(&c - cases)), [&] {
            if (c.right > c.left)
                wall(c.left, c.right);
            query.Render(ahead, sun, m_viewport);
        });
        EXPECT_TRUE(query.IsSunInView()) << c.what;
        query.Update();
        EXPECT_GT(query.GetUnoccludedCount(), 40u) << c.what << ": the sun's disc is some pixels wide";
        EXPECT_GE(query.GetVisibility(), c.low) << c.what;
        EXPECT_LE(query.GetVisibility(), c.high) << c.what;
    }
    // The frame's own test: the demo's sun overhead lies outside this view.
    environment->CreateSunOcclusionQuery();
    Frame("environment_sun_overhead", [&] { environment->RenderSunOcclusion(); });
    EXPECT_FALSE(environment->GetSunOcclusionQuery()->IsSunInView());
    environment->Update(0.03f);
    EXPECT_EQ(environment->GetSunOcclusionQuery()->GetVisibility(), 0.0f);
}

// A shadow split's terrain casters: the cull queued into a batch reads its planes, view and
// enable byte when the batch runs (they are written after the queueing, as the frame's fit job
// writes them), lists what the engine's own cull lists for the same split, and nothing while the
// byte is 0. The depth pass draws the list. The view slot is no split; no terrain answers null.
TEST_F(GfxPlanetEnvironmentGL, ASplitsTerrainCastersAreCulledInTheBatchFromWhatItsFitWrites)
{
    GfxEnvTerrainScope files;
    twLogCapture log;
    meGameState::GetInstance()->SetMissionName("demo_dogfight");
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    environment->Initialise();
    EXPECT_EQ(environment->GetTerrainCullCount(1), nullptr);
    EXPECT_EQ(environment->GetTerrainCullList(1), nullptr);
    EXPECT_EQ(environment->GetTerrainCullBounds(0), nullptr);
    gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
    const std::string data = twBinaryDir() + "/data";
    ASSERT_TRUE(terrain->Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
    ASSERT_TRUE(terrain->StartChunk("demo")) << log.Text();
    EXPECT_FALSE(terrain->Stream());
    ASSERT_TRUE(terrain->HasRenderer()) << log.Text();
    environment->CreateTerrain();
    slTerrainRenderer* renderer = terrain->GetTerrain()->GetRenderer();

    // Fit results not written yet when the jobs are queued.
    maPlane planes[6] = {};
    maMatrix4x4 view = maMatrix4x4_Identity;
    uint8_t enabled = 0;
    {
        jobTestSystem jobs(2);
        JobBatch batch("TerrainShadowCullTest", 8, 0, 16, 2);
        environment->QueueTerrainShadowCull(batch.GetList(0), planes, &view, &enabled, 0);
        EXPECT_EQ(batch.GetList(0)->GetCount(), 0u) << "slot 0 is the view, not a split";
        environment->QueueTerrainShadowCull(batch.GetList(0), planes, &view, &enabled, 2);
        ASSERT_EQ(batch.GetList(0)->GetCount(), 1u);
        // A light looking straight down over the west half of the ground.
        maMatrix4x4 proj;
        maProjection ortho{};
        ortho.kind = maProjectionKind_Orthographic;
        ortho.left = -800.0f;
        ortho.right = 800.0f;
        ortho.bottom = -1600.0f;
        ortho.top = 1600.0f;
        ortho.near = 1.0f;
        ortho.far = 5000.0f;
        maProjection_ToMatrix(&proj, ortho);
        const maMatrix4x4 camera{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {-800, 2000, 0, 1}}};
        maMatrix4x4_InvertOrthonormal(&view, camera);
        maMatrix4x4 product;
        maMatrix4x4_Multiply(&product, proj, view);
        maFrustum frustum;
        maFrustum_FromMatrix(&frustum, product);
        std::copy_n(frustum.planes, 6, planes);
        enabled = 1;
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        const uint32_t* count = environment->GetTerrainCullCount(2);
        ASSERT_NE(count, nullptr);
        ASSERT_GT(*count, 0u);
        const std::vector<uint16_t> listed(environment->GetTerrainCullList(2), environment->GetTerrainCullList(2) + *count);
        EXPECT_LT(*count, uint32_t(terrain->GetTerrain()->GetRecord().tilesX * terrain->GetTerrain()->GetRecord().tilesY))
            << "only the west half";
        renderer->RunCullAndSort(planes, view, 2);
        EXPECT_EQ(std::vector<uint16_t>(renderer->GetViewSlot(2).tileIds, renderer->GetViewSlot(2).tileIds +
                                                                               renderer->GetViewSlot(2).count),
                  listed);
        // The pass draws the list.
        pmRenderControl_BeginRender();
        environment->RenderTerrainShadowZPass(listed.data(), uint32_t(listed.size()));
        pmRenderControl_EndRender();

        // A mission restart empties every slot, the view's too, as a fresh load's first frame
        // finds them (the next fit would read the old mission's view of the tiles).
        renderer->RunCullAndSort(planes, view, 0);
        ASSERT_GT(renderer->GetViewSlot(0).count, 0u);
        terrain->ResetForRestart();
        EXPECT_EQ(*environment->GetTerrainCullCount(2), 0u);
        EXPECT_EQ(*environment->GetTerrainCullCount(0), 0u);

        // A fit without casters: the split culls nothing.
        enabled = 0;
        environment->QueueTerrainShadowCull(batch.GetList(0), planes, &view, &enabled, 2);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        EXPECT_EQ(*environment->GetTerrainCullCount(2), 0u);
    }
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(log.Text().find("RenderShadowZPass called"), std::string::npos) << log.Text();
}

// The view's terrain cull runs as a job beside the level-of-detail job: with no job system, one
// worker or several, it lists the tiles the engine's own cull lists for the view, in the same
// order, with the same depth range, and the grid the draw reads is the same.
TEST_F(GfxPlanetEnvironmentGL, TheViewsTerrainCullListsTheSameTilesForAnyWorkerCount)
{
    GfxEnvTerrainScope files;
    twLogCapture log;
    gfxPlanetEnvironment* environment = nullptr;
    gfxLevelTerrain* terrain = StartDemoTerrain(&environment, log);
    ASSERT_NE(terrain, nullptr);
    slTerrainRenderer* renderer = terrain->GetTerrain()->GetRenderer();
    const slTerrainFileRecord& record = terrain->GetTerrain()->GetRecord();

    // Over the south edge, 350 m up, looking north and down: part of the ground in view.
    const float c = 0.9781476f, s = 0.2079117f;
    PlaceCamera({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 350, -1750, 1}}});
    const maPlane* planes = pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(m_viewport));
    renderer->RunCullAndSort(planes, pmViewport_GetViewMatrix(m_viewport), 0);
    const slTerrainCullOutput expected = renderer->GetViewSlot(0);
    ASSERT_GT(expected.count, 0u);
    ASSERT_LT(expected.count, record.tilesX * record.tilesY) << "not every tile is in view";

    std::vector<float> grid;
    for (int32_t workers : {0, 1, 3})
    {
        SCOPED_TRACE(workers);
        std::unique_ptr<jobTestSystem> jobs = workers > 0 ? std::make_unique<jobTestSystem>(workers) : nullptr;
        terrain->ResetForRestart();
        ASSERT_EQ(renderer->GetViewSlot(0).count, 0u);
        environment->CullTerrain(m_viewport);
        const slTerrainCullOutput& out = renderer->GetViewSlot(0);
        ASSERT_EQ(out.count, expected.count);
        EXPECT_TRUE(std::equal(out.tileIds, out.tileIds + out.count, expected.tileIds));
        EXPECT_EQ(out.depthRange[2], expected.depthRange[2]);
        EXPECT_EQ(out.depthRange[5], expected.depthRange[5]);
        const std::vector<float> now = renderer->Grid();
        if (grid.empty())
            grid = now;
        EXPECT_EQ(now, grid);
        // A second frame over the same view lists the same (the last grid job is waited for).
        environment->CullTerrain(m_viewport);
        EXPECT_EQ(renderer->GetViewSlot(0).count, expected.count);
    }
    gfxPlanetEnvironment::DestroyInstance();
}

// The view's terrain jobs kicked ahead of the terrain step: the step's cull of the same view only
// waits for them and finds the tiles and grid of a cull in the step; a view that moved after the
// kick is culled again; a restart or the terrain's end while they run waits for them.
TEST_F(GfxPlanetEnvironmentGL, TheViewsTerrainJobsKickedAheadGiveTheCullOfTheViewTheStepDraws)
{
    GfxEnvTerrainScope files;
    twLogCapture log;
    gfxPlanetEnvironment* environment = nullptr;
    gfxLevelTerrain* terrain = StartDemoTerrain(&environment, log);
    ASSERT_NE(terrain, nullptr);
    slTerrainRenderer* renderer = terrain->GetTerrain()->GetRenderer();

    // Two views over the south edge looking north and down, the second 400 m further east.
    const float c = 0.9781476f, s = 0.2079117f;
    const maMatrix4x4 south = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 350, -1750, 1}}};
    const maMatrix4x4 east = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {400, 350, -1750, 1}}};
    struct Expected
    {
        std::vector<uint16_t> tiles;
        std::vector<float> grid;
    };
    auto cullInStep = [&](const maMatrix4x4& camera) {
        PlaceCamera(camera);
        environment->CullTerrain(m_viewport);
        const slTerrainCullOutput& out = renderer->GetViewSlot(0);
        return Expected{std::vector<uint16_t>(out.tileIds, out.tileIds + out.count), renderer->Grid()};
    };
    const Expected atSouth = cullInStep(south), atEast = cullInStep(east);
    ASSERT_FALSE(atSouth.tiles.empty());
    ASSERT_NE(atSouth.tiles, atEast.tiles) << "the two views list different tiles";
    ASSERT_NE(atSouth.grid, atEast.grid) << "the two views' grids differ";

    struct Case
    {
        const char* name;
        int32_t workers;
        const maMatrix4x4* kickedFor;
        const maMatrix4x4* drawn;
        const Expected* expected;
    };
    const Case cases[] = {
        {"kicked for the drawn view", 3, &south, &south, &atSouth},
        {"kicked for the drawn view, one worker", 1, &east, &east, &atEast},
        {"the view moved after the kick", 3, &south, &east, &atEast},
        {"the view moved back after the kick", 3, &east, &south, &atSouth},
        {"no job system: nothing kicked", 0, &east, &south, &atSouth},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::unique_ptr<jobTestSystem> jobs = test.workers > 0 ? std::make_unique<jobTestSystem>(test.workers) : nullptr;
        // The frame before drew the other view.
        cullInStep(test.drawn == &south ? east : south);
        PlaceCamera(*test.kickedFor);
        environment->KickTerrainCull(m_viewport);
        PlaceCamera(*test.drawn);
        environment->CullTerrain(m_viewport);
        const slTerrainCullOutput& out = renderer->GetViewSlot(0);
        EXPECT_EQ(std::vector<uint16_t>(out.tileIds, out.tileIds + out.count), test.expected->tiles);
        EXPECT_EQ(renderer->Grid(), test.expected->grid);
        // The frame's end with nothing left running, and a second one, are no fault.
        environment->FinishTerrainCull();
        environment->FinishTerrainCull();
    }
    {
        // A restart while the jobs run waits for them, then empties the view.
        jobTestSystem jobs(3);
        PlaceCamera(south);
        environment->KickTerrainCull(m_viewport);
        terrain->ResetForRestart();
        EXPECT_EQ(renderer->GetViewSlot(0).count, 0u);
        environment->CullTerrain(m_viewport);
        EXPECT_EQ(renderer->GetViewSlot(0).count, atSouth.tiles.size());
        // So does the terrain's end.
        environment->KickTerrainCull(m_viewport);
        gfxPlanetEnvironment::DestroyInstance();
    }
    EXPECT_EQ(log.Text().find("kicked by one thread"), std::string::npos) << log.Text();
}
