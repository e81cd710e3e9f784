// The demo terrain drawn from the data build's files on a headless GL context (llvmpipe): seen
// from 2000 above its centre, the ground fills the projection of the grid's outline and nothing
// else.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "SL_SceneShadows.h"
#include "PM_RenderTargetPool.h"
#include "PM_Target.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainClipmap.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "PM_DDS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t k_terrainFrame = 512;

struct TerrainPoint
{
    float x, y;
};

// The data's shaders (the terrain's variants, their includes and the rest), below the test root,
// their folder the load root.
int32_t TerrainWriteShaders(const pmTestFiles& files)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string source = std::string(root != nullptr ? root : ".") + "/data/wads/startup/gdata/shaders";
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.is_regular_file())
            files.Write("shaders/" + entry.path().filename().string(),
                        pmTestFiles::SourceData("wads/startup/gdata/shaders/" + entry.path().filename().string()));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}

// The data's shaders below the test root (their folder the load root), the shader symbols and
// the matrix stack, for the length of a test.
class TerrainGLData
{
public:
    TerrainGLData() : m_slot(TerrainWriteShaders(m_files))
    {
        pmShaderSymbols_Startup(512);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(8);
    }
    ~TerrainGLData()
    {
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        sfFileManager_ReleasePath(m_slot);
        pmShader_SetLoadRoot(2);
    }
    TerrainGLData(const TerrainGLData&) = delete;
    TerrainGLData& operator=(const TerrainGLData&) = delete;

private:
    pmTestFiles m_files;
    int32_t m_slot;
};

// A perspective viewport (square, field of view in radians) at the eye, looking along direction.
pmViewport* TerrainViewport(float fieldOfView, float nearZ, float farZ, const maVector3D& eye,
                            const maVector3D& direction, const maVector3D& up)
{
    pmViewport* viewport = pmViewport_Create();
    maProjection projection{};
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{fieldOfView, 1.0f, nearZ, farZ});
    pmViewport_SetProjection(viewport, projection);
    maMatrix4x4 camera;
    maMatrix4x4_MakeOrientation(&camera, eye, direction, up);
    maMatrix4x4_Orthonormalise(&camera);
    pmViewport_SetCameraMatrix(viewport, camera);
    return viewport;
}

// A world point in pixels of the frame (top row first).
TerrainPoint TerrainProject(pmViewport* viewport, float x, float y, float z, uint32_t frame = k_terrainFrame)
{
    maMatrix4x4 toClip;
    maMatrix4x4_Multiply(&toClip, pmViewport_GetProjectionMatrix(viewport), pmViewport_GetViewMatrix(viewport));
    maVector4D clip;
    maMatrix4x4_TransformVector4(&clip, toClip, maVector4D(x, y, z, 1.0f));
    return {(clip.x / clip.w + 1.0f) * 0.5f * float(frame), (1.0f - clip.y / clip.w) * 0.5f * float(frame)};
}

float TerrainSegmentDistance(const TerrainPoint& p, const TerrainPoint& a, const TerrainPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    const float t = length > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

bool TerrainInside(const TerrainPoint& p, const std::vector<TerrainPoint>& polygon)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        if ((polygon[i].y > p.y) != (polygon[j].y > p.y) &&
            p.x < (polygon[j].x - polygon[i].x) * (p.y - polygon[i].y) / (polygon[j].y - polygon[i].y) + polygon[i].x)
            inside = !inside;
    return inside;
}
}  // namespace

TEST(SlTerrainGL, TheDemoTerrainFromAboveCoversItsProjectedOutlineWithLevelZeroUnderTheCamera)
{
    pmTestControl control(pmBackEnd_Headless, k_terrainFrame, k_terrainFrame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;

    const std::string folder = twBinaryDir() + "/data/levels/demo/";
    slTerrainHeightGrid grid;
    ASSERT_TRUE(grid.LoadFile((std::string(std::getenv("TW_SOURCE_DIR")) + "/data/levels/demo/terrain.txt").c_str()));
    slTerrain* terrain = slTerrain_Load(folder.c_str());
    ASSERT_NE(terrain, nullptr) << "the data build writes " << folder << "Terrain.tfl";
    g_slTerrain_EnableAsyncLoading = false;
    // The demo record's streaming: sixteen slots of 128 KiB a level, enough for every array.
    slTerrainConfig config;
    config.GeoGroupStreamableBlockSize = 0.125f;
    config.GeoGroupStreamableBlockCount = 16;
    terrain->Resolve(folder.c_str(), 0, &config, nullptr, nullptr);
    slTerrainRenderer* renderer = terrain->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    // Tiles without texture set-up draw with the untextured shaders.
    ASSERT_NE(renderer->GetResources()->GetUntexturedShader(false), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetResources()->GetUntexturedShader(true), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetResources()->GetShader(2), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetResources()->GetDepthShader(), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetBoundingHierarchy(), nullptr);

    // 2000 above the corner of four tiles near the start, looking straight down, 90 degrees: the
    // view spans 4000 x 4000, eight tiles a side.
    const int32_t cornerColumn = grid.cellsX / 2, cornerRow = 6;
    const float centreX = grid.originX + grid.cellSize * float(cornerColumn);
    const float centreZ = grid.originZ + grid.cellSize * float(cornerRow);
    pmViewport* viewport = TerrainViewport(float(M_PI) * 0.5f, 10.0f, 10000.0f, maVector3D(centreX, 2000.0f, centreZ),
                                           maVector3D(0.0f, -1.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);

    // Two frames: the second draws the same picture (nothing of the first is relied on).
    std::vector<uint8_t> rgba(size_t(k_terrainFrame) * k_terrainFrame * 4, 0), first;
    const auto drawFrame = [&] {
        if (pmRenderControl_BeginRender() != 1)
            return false;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        renderer->QueueLodGrid(*terrain, viewport);
        renderer->RunCullAndSort(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)),
                                 pmViewport_GetViewMatrix(viewport), 0);
        terrain->Render(0);
        const bool read = pmRenderControl_ReadPixels(0, 0, k_terrainFrame, k_terrainFrame, rgba.data());
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        return read;
    };
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(drawFrame());
        if (frame == 0)
            first = rgba;
    }
    size_t differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
        differing += rgba[i] != first[i] ? 1u : 0u;
    EXPECT_EQ(differing, 0u);

    // Every tile in view is drawn, none more than a tile outside it; the four under the camera at
    // level 0, the corners coarser.
    const int32_t reach = int32_t(2000.0f / grid.cellSize);
    std::set<std::pair<int32_t, int32_t>> drawn;
    uint32_t coarser = 0;
    for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
    {
        const int32_t x = int32_t(draw.key / 256u), y = int32_t(draw.key % 256u);
        drawn.insert({x, y});
        EXPECT_TRUE(x >= cornerColumn - reach - 1 && x < cornerColumn + reach + 1 && y >= cornerRow - reach - 1 &&
                    y < cornerRow + reach + 1)
            << x << ", " << y << " is out of view";
        if ((x == cornerColumn - 1 || x == cornerColumn) && (y == cornerRow - 1 || y == cornerRow))
        {
            EXPECT_EQ(draw.level, 0u) << x << ", " << y;
        }
        coarser += draw.level > 0 ? 1u : 0u;
    }
    for (int32_t x = cornerColumn - reach; x < cornerColumn + reach; ++x)
        for (int32_t y = cornerRow - reach; y < cornerRow + reach; ++y)
            EXPECT_EQ(drawn.count({x, y}), 1u) << x << ", " << y << " is in view";
    EXPECT_GT(coarser, 0u) << "the far tiles use coarser levels";

    // The outline: the grid's border vertices (tile edges are straight between them at every level).
    std::vector<TerrainPoint> outline;
    const int32_t cx = grid.cellsX, cz = grid.cellsZ;
    auto add = [&](int32_t i, int32_t j) {
        outline.push_back(TerrainProject(viewport, grid.originX + grid.cellSize * float(i), grid.At(i, j),
                                         grid.originZ + grid.cellSize * float(j)));
    };
    for (int32_t i = 0; i < cx; ++i)
        add(i, 0);
    for (int32_t j = 0; j < cz; ++j)
        add(cx, j);
    for (int32_t i = cx; i > 0; --i)
        add(i, cz);
    for (int32_t j = cz; j > 0; --j)
        add(0, j);

    uint32_t groundMissing = 0, groundOutside = 0, ground = 0;
    for (uint32_t py = 0; py < k_terrainFrame; ++py)
        for (uint32_t px = 0; px < k_terrainFrame; ++px)
        {
            const uint8_t* p = &rgba[(size_t(py) * k_terrainFrame + px) * 4];
            const bool isClear = p[0] < 8 && p[1] < 8 && p[2] > 247;
            const bool isGround = p[2] < 128 && p[1] > 64;
            ground += isGround ? 1u : 0u;
            const TerrainPoint centre{float(px) + 0.5f, float(py) + 0.5f};
            float edge = 1e9f;
            for (size_t i = 0; i < outline.size(); ++i)
                edge = std::min(edge, TerrainSegmentDistance(centre, outline[i], outline[(i + 1) % outline.size()]));
            if (edge <= 2.0f)
                continue;
            if (TerrainInside(centre, outline))
                groundMissing += isGround ? 0u : 1u;
            else
                groundOutside += isClear ? 0u : 1u;
        }
    EXPECT_EQ(groundMissing, 0u);
    EXPECT_EQ(groundOutside, 0u);
    EXPECT_GT(ground, 100000u) << "the terrain fills the view";

    // Streamed: the same view with asynchronous loading, reads finishing between frames. Once the
    // arrays around the camera are in, the frame equals the resident one within 2/255.
    std::vector<uint32_t> residentLevels;
    for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
        residentLevels.push_back(draw.level);
    g_slTerrain_EnableAsyncLoading = true;
    {
        slTerrainTestIO io;
        std::vector<uint32_t> streamedLevels;
        for (int frame = 0; frame < 200 && streamedLevels != residentLevels; ++frame)
        {
            ASSERT_TRUE(drawFrame());
            io.FinishAll();
            streamedLevels.clear();
            for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
                streamedLevels.push_back(draw.level);
        }
        ASSERT_EQ(streamedLevels, residentLevels) << "the arrays around the camera never streamed in";
        EXPECT_GT(io.reads.size(), 0u);
        int worst = 0;
        for (size_t i = 0; i < rgba.size(); ++i)
            worst = std::max(worst, std::abs(int(rgba[i]) - int(first[i])));
        EXPECT_LE(worst, 2);
        for (uint32_t level = 0; level < slTerrain_MaxLevels; ++level)
            if (slTerrainGeometryGroupArrayLoader* loader = renderer->GetLoader(level))
                loader->FreeAllBlocks(renderer->GetGroup(level));
    }

    pmViewport_Destroy(viewport);
    terrain->Release();
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

namespace
{
// Four bands of columns of a clipmap level's texture, and the tile texture's colour (0xRRGGBB).
constexpr uint32_t k_terrainBands[4] = {0xC02010u, 0x20B040u, 0x3050D0u, 0xE0D030u};
constexpr uint32_t k_terrainTileColour = 0x808080u;
constexpr uint32_t k_terrainClipSize = 64;

pmTexture* TerrainBandTexture()
{
    std::vector<uint32_t> rgba(size_t(k_terrainClipSize) * k_terrainClipSize);
    for (uint32_t y = 0; y < k_terrainClipSize; ++y)
        for (uint32_t x = 0; x < k_terrainClipSize; ++x)
            rgba[size_t(y) * k_terrainClipSize + x] = (k_terrainBands[x * 4 / k_terrainClipSize] << 8) | 0xFFu;
    pmTexture* texture = pmTexture_Create2D("terrain_test_clip", k_terrainClipSize, k_terrainClipSize, 1, 1);
    EXPECT_EQ(pmTexture_FillFromRGBA(texture, rgba.data()), 1);
    return texture;
}

pmTexture* TerrainPlainTexture(uint32_t colour)
{
    const std::vector<uint32_t> rgba(16, (colour << 8) | 0xFFu);
    pmTexture* texture = pmTexture_Create2D("terrain_test_tile", 4, 4, 1, 1);
    EXPECT_EQ(pmTexture_FillFromRGBA(texture, rgba.data()), 1);
    return texture;
}

// The tile texture and the constants a clipmap variant reads besides the stacks' (no fade, white
// ambient light only, no scene shadow).
void TerrainClipmapConstants(slTerrainRendererResources* resources, pmTexture* tileTexture)
{
    slSceneShadow_SetNoReceivers();
    pmShaderSymbolId_SetVector2D(resources->positionToTextureScale, 0.01f, 0.01f);
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("diffusefadeinamount"), 0.0f);
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("normalfadeinamount"), 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainDiffuseUVScaleOffset"), 1.0f, 1.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainNormalUVScaleOffset"), 1.0f, 1.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 1.0f, 1.0f, 1.0f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection_ViewSpace"), 0.0f, 0.0f, 1.0f, 0.0f);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(tileTexture, &pmSamplerState_LinearWrap);
    pmCommonShaderSymbols_SetNormalTextureAndSampler(pmTextureDefaults_GetUnitNormalZ(), &pmSamplerState_LinearWrap);
}

// A 100 x 100 tile at the origin under a camera 60 m above its middle, its plain tile texture, and
// the descriptions of a diffuse and a normal stack of 100 m over 64 texels.
struct TerrainClipmapScene
{
    TerrainClipmapScene()
    {
        tile->Resolve();
        pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    ~TerrainClipmapScene()
    {
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        pmCommonShaderSymbols_SetNormalTexture(nullptr);
        pmTexture_Destroy(tileTexture);
        pmViewport_Destroy(viewport);
        slTerrainTileGeometry::Free(tile);
    }
    TerrainClipmapScene(const TerrainClipmapScene&) = delete;
    TerrainClipmapScene& operator=(const TerrainClipmapScene&) = delete;

    slTerrainTileGeometry* tile = slTerrainTileGeometry::BuildFromMesh24(slTerrainTest_QuadMesh());
    const slClipmapStackDesc descs[2] = {{4, 100, k_terrainClipSize, "diffuseclip"},
                                         {4, 100, k_terrainClipSize, "normalclip"}};
    pmTexture* tileTexture = TerrainPlainTexture(k_terrainTileColour);
    pmViewport* viewport = TerrainViewport(float(M_PI) * 0.5f, 1.0f, 1000.0f, maVector3D(50.0f, 60.0f, 50.0f),
                                           maVector3D(0.0f, -1.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
};

// Draws the tile with the shader and reads the frame back (RGBA bytes, frame x frame).
void TerrainClipmapDraw(pmViewport* viewport, pmShader* shader, slTerrainRendererResources* resources,
                        slTerrainTileGeometry* tile, uint32_t frame, std::vector<uint8_t>& rgba)
{
    rgba.assign(size_t(frame) * frame * 4, 0);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmShader_SetCurrent(shader);
    pmVertexDecl_Set(resources->GetPlainDecl());
    tile->Draw();
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, frame, frame, rgba.data()));
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
}

// Ground points and the colour (0xRRGGBB) each must show in the frame read back, each channel within
// the tolerance.
struct TerrainColourAt
{
    float x, z;
    uint32_t colour;
};
void TerrainExpectColours(pmViewport* viewport, const std::vector<uint8_t>& rgba, uint32_t frame,
                          const std::vector<TerrainColourAt>& cases, int tolerance)
{
    for (const TerrainColourAt& c : cases)
    {
        const TerrainPoint p = TerrainProject(viewport, c.x, 0.0f, c.z, frame);
        const uint8_t* pixel = &rgba[(size_t(p.y) * frame + size_t(p.x)) * 4];
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int(pixel[channel]), int((c.colour >> (16 - 8 * channel)) & 0xFF), tolerance)
                << "at " << c.x << ", " << c.z << ", channel " << channel;
    }
}
}  // namespace

// A 100 x 100 tile at the origin drawn with a clipmap variant, whose stack's level 3 covers
// exactly the tile and holds four bands of colour, valid for u up to 0.75: the ground shows each
// band where the level is valid and the tile texture beyond; with a toroidal offset of a quarter,
// the bands move by one. Deferred (albedo target) and forward (lit by a white ambient light) alike.
TEST(SlTerrainGL, AClipmapVariantDrawsTheValidPartOfAClipmapLevelOverTheTileTexture)
{
    constexpr uint32_t frame = 128;
    pmTestControl control(pmBackEnd_Headless, frame, frame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;

    TerrainClipmapScene scene;

    for (const bool deferred : {true, false})
    {
        slTerrainRendererResources* resources = slTerrainRendererResources::Create(deferred);
        const uint32_t flags = slTerrainRendererResources::RenderFlag_Textured | slTerrainRendererResources::RenderFlag_Clipmap |
                               (deferred ? slTerrainRendererResources::RenderFlag_Deferred : 0u);
        pmShader* shader = resources->GetShader(flags);
        ASSERT_NE(shader, nullptr) << scope.LogText();
        EXPECT_STREQ(pmShader_GetName(shader), deferred ? "StaticClipmapDeferred" : "StaticClipmap");

        slClipmapController controller(scene.descs, 2);
        SlClipmapStack* stack = controller.GetStack(0);
        stack->SetTexture(3, TerrainBandTexture());
        stack->SetCentre(3, 50, 50);
        stack->AddValidatedRegion(3, 0.0f, 0.0f, 0.75f, 1.0f);
        stack->UpdateBounds();
        ASSERT_TRUE(controller.IsCovered(0.0f, 0.0f, 100.0f, 100.0f));

        TerrainClipmapConstants(resources, scene.tileTexture);

        // World x of each band's middle column; z along the middle of the tile.
        const float bandX[4] = {12.5f, 37.5f, 62.5f, 87.5f};
        std::vector<uint8_t> rgba;
        const auto drawAndCheck = [&](const uint32_t expected[4], const char* what) {
            ASSERT_TRUE(controller.IsCovered(0.0f, 0.0f, 100.0f, 100.0f));
            TerrainClipmapDraw(scene.viewport, shader, resources, scene.tile, frame, rgba);
            for (int band = 0; band < 4; ++band)
                for (const float z : {25.0f, 50.0f, 75.0f})
                {
                    const TerrainPoint p = TerrainProject(scene.viewport, bandX[band], 0.0f, z, frame);
                    const uint8_t* pixel = &rgba[(size_t(p.y) * frame + size_t(p.x)) * 4];
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(int(pixel[c]), int((expected[band] >> (16 - 8 * c)) & 0xFF), 2)
                            << what << (deferred ? " deferred" : " forward") << ", band " << band << ", z " << z
                            << ", channel " << c;
                }
        };
        const uint32_t still[4] = {k_terrainBands[0], k_terrainBands[1], k_terrainBands[2], k_terrainTileColour};
        drawAndCheck(still, "in place");
        // After an incremental update by a quarter of the level the texture is read a quarter on.
        stack->RecordUpdate(3, true, 0.25f, 0.0f, 0, 25, 0);
        const uint32_t moved[4] = {k_terrainBands[1], k_terrainBands[2], k_terrainBands[3], k_terrainTileColour};
        drawAndCheck(moved, "moved");
        // A device reset empties the validated regions: the tile texture everywhere.
        controller.OnDeviceReset();
        const uint32_t none[4] = {k_terrainTileColour, k_terrainTileColour, k_terrainTileColour, k_terrainTileColour};
        drawAndCheck(none, "reset");
        pmShader_SetCurrent(nullptr);
        slTerrainRendererResources::Destroy(resources);
    }

    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

// A far tile shades by the data's normals: the demo level's far normal tiles (the terrain tool's)
// load through the unpacked normal channel, and a flat tile drawn with the lit textured variant
// under a sun low in the east (+x) wears one of relief: against the default unit normal the frame
// changes from a flat shade, and the texels tilted east are lit brighter than those tilted west.
TEST(SlTerrainGL, AFarTileShadesByTheDatasNormalTile)
{
    constexpr uint32_t frame = 128, texels = 32;
    pmTestControl control(pmBackEnd_Headless, frame, frame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;
    TerrainClipmapScene scene;

    // The first tile of the demo whose tilt along x spreads widely.
    const std::string folder = twBinaryDir() + "/data/levels/demo/";
    uint32_t tileX = 0, tileY = 0;
    std::vector<uint32_t> tile;
    for (uint32_t t = 0; t < 16 * 64 && tile.empty(); ++t)
    {
        std::vector<uint8_t> file;
        ASSERT_TRUE(slTerrainFile_ReadWhole(slTerrainTileTexture_FileName(folder.c_str(), t % 16, t / 16, 'N'), &file))
            << "the data build writes the demo's far normal tiles";
        pmDdsImage image{};
        std::vector<uint32_t> argb;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr) && pmDds_DecodeLevel0(image, &argb));
        ASSERT_EQ(image.width, texels);
        int lowest = 255, highest = 0;
        for (uint32_t texel : argb)
        {
            lowest = std::min(lowest, int(texel >> 16 & 0xFF));
            highest = std::max(highest, int(texel >> 16 & 0xFF));
        }
        if (highest - lowest >= 60)
        {
            tile = argb;
            tileX = t % 16;
            tileY = t / 16;
        }
    }
    ASSERT_FALSE(tile.empty()) << "no demo tile has relief";
    slTerrainTileTextureCache normals(16, 64, nullptr, 0, 'N', 0);
    normals.Load(folder.c_str(), 0);
    float placement[4];
    pmTexture* relief = normals.GetTexture(tileX, tileY, placement);
    ASSERT_NE(relief, normals.GetDefaultTexture());

    slTerrainRendererResources* resources = slTerrainRendererResources::Create(false);
    pmShader* shader = resources->GetShader(slTerrainRendererResources::RenderFlag_Textured);
    ASSERT_NE(shader, nullptr) << scope.LogText();
    TerrainClipmapConstants(resources, scene.tileTexture);
    // The sun from the east, 45 degrees up, as a view-space direction.
    maVector4D sun;
    maMatrix4x4_TransformVector4(&sun, pmViewport_GetViewMatrix(scene.viewport), maVector4D(-0.7071f, -0.7071f, 0.0f, 0.0f));
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection_ViewSpace"), sun.x, sun.y, sun.z, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.2f, 0.2f, 0.2f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.8f, 0.8f, 0.8f, 1.0f);

    std::vector<uint8_t> flat, shaded;
    pmCommonShaderSymbols_SetNormalTextureAndSampler(normals.GetDefaultTexture(), &pmSamplerState_LinearWrap);
    TerrainClipmapDraw(scene.viewport, shader, resources, scene.tile, frame, flat);
    // The tile's cell on the channel's atlas.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainNormalUVScaleOffset"), placement[0], placement[1],
                                 placement[2], placement[3]);
    pmCommonShaderSymbols_SetNormalTextureAndSampler(relief, &pmSamplerState_LinearWrap);
    TerrainClipmapDraw(scene.viewport, shader, resources, scene.tile, frame, shaded);
    pmCommonShaderSymbols_SetNormalTexture(nullptr);

    // Red at each texel's centre (u along x, v along z over the 100 m tile), by its tilt along x
    // (the flat draw 0 apart, the relief about 64; east about 111 against west's 77).
    int flatLowest = 255, flatHighest = 0, lowest = 255, highest = 0;
    double east = 0.0, west = 0.0;
    uint32_t eastCount = 0, westCount = 0;
    for (uint32_t j = 0; j < texels; ++j)
        for (uint32_t i = 0; i < texels; ++i)
        {
            const float x = (float(i) + 0.5f) * 100.0f / texels, z = (float(j) + 0.5f) * 100.0f / texels;
            const TerrainPoint p = TerrainProject(scene.viewport, x, 0.0f, z, frame);
            const size_t pixel = (size_t(p.y) * frame + size_t(p.x)) * 4;
            flatLowest = std::min(flatLowest, int(flat[pixel]));
            flatHighest = std::max(flatHighest, int(flat[pixel]));
            lowest = std::min(lowest, int(shaded[pixel]));
            highest = std::max(highest, int(shaded[pixel]));
            const int tilt = int(tile[size_t(j) * texels + i] >> 16 & 0xFF) - 128;
            if (tilt > 12)
            {
                east += shaded[pixel];
                ++eastCount;
            }
            else if (tilt < -12)
            {
                west += shaded[pixel];
                ++westCount;
            }
        }
    EXPECT_LE(flatHighest - flatLowest, 2);
    EXPECT_GE(highest - lowest, 20) << "tile " << tileX << ", " << tileY;
    ASSERT_GT(eastCount, 0u);
    ASSERT_GT(westCount, 0u);
    EXPECT_GT(east / eastCount, west / westCount + 12.0) << "tile " << tileX << ", " << tileY;

    pmShader_SetCurrent(nullptr);
    slTerrainRendererResources::Destroy(resources);
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

// The lit (forward) variant writes the ground's view depth into the scene's second colour target,
// where the water's refraction and the deferred passes read it: 60 (the camera's height over the
// flat tile) wherever the tile is drawn, the clear value around it.
TEST(SlTerrainGL, TheForwardVariantWritesTheGroundsViewDepthIntoTheSecondTarget)
{
    constexpr uint32_t frame = 64;
    pmTestControl control(pmBackEnd_Headless, frame, frame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;
    TerrainClipmapScene scene;

    // The scene's targets as the game's render buffer has them: colour, view depth, depth-stencil.
    const pmTestOffscreenViewport sceneTargets(
        pmTestTargetParameters(frame, frame, {pmTextureFormat(11), pmTextureFormat(18)}, pmTextureFormat(21)),
        scene.viewport);
    ASSERT_TRUE(sceneTargets.Complete()) << scope.LogText();
    pmViewport* viewport = sceneTargets.viewport;
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);

    slTerrainRendererResources* resources = slTerrainRendererResources::Create(false);
    using Flags = slTerrainRendererResources;
    for (const uint32_t flags : {uint32_t(Flags::RenderFlag_Textured)})
    {
        pmShader* shader = resources->GetShader(flags);
        ASSERT_NE(shader, nullptr) << flags << scope.LogText();
        slClipmapController controller(scene.descs, 2);
        TerrainClipmapConstants(resources, scene.tileTexture);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        pmShader_SetCurrent(shader);
        pmVertexDecl_Set(resources->GetPlainDecl());
        scene.tile->Draw();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();

        // The view depth, the second target.
        std::vector<float> depth(size_t(frame) * frame, -1.0f);
        ASSERT_TRUE(sceneTargets.Read(1, depth.data(), depth.size() * sizeof(float))) << scope.LogText();
        auto at = [&](float x, float z) {
            const TerrainPoint p = TerrainProject(viewport, x, 0.0f, z, frame);
            return depth[size_t(p.y) * frame + size_t(p.x)];
        };
        for (const float x : {10.0f, 50.0f, 90.0f})
            for (const float z : {10.0f, 50.0f, 90.0f})
                EXPECT_NEAR(at(x, z), 60.0f, 0.1f) << "flags " << flags << " at " << x << ", " << z;
        // Past the tile's edge nothing is drawn: the clear value.
        EXPECT_EQ(depth[0], 0.0f) << flags;
        pmShader_SetCurrent(nullptr);
    }
    slTerrainRendererResources::Destroy(resources);
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

// Two levels of one stack with textures of different colours: level 2 covers the tile's quarter
// x 0..50, z 25..75 and level 3 the whole tile. The ground shows level 2's colour inside its
// region and level 3's outside it, each read from its own level's texture.
TEST(SlTerrainGL, AClipmapVariantReadsEachLevelFromItsOwnTexture)
{
    constexpr uint32_t frame = 128;
    constexpr uint32_t fineColour = 0xC02010u, coarseColour = 0x3050D0u;
    pmTestControl control(pmBackEnd_Headless, frame, frame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;

    TerrainClipmapScene scene;
    slTerrainRendererResources* resources = slTerrainRendererResources::Create(false);
    pmShader* shader = resources->GetShader(slTerrainRendererResources::RenderFlag_Textured |
                                            slTerrainRendererResources::RenderFlag_Clipmap);
    ASSERT_NE(shader, nullptr) << scope.LogText();
    {
        slClipmapController controller(scene.descs, 2);
        SlClipmapStack* stack = controller.GetStack(0);
        stack->SetTexture(2, TerrainPlainTexture(fineColour));
        stack->SetTexture(3, TerrainPlainTexture(coarseColour));
        stack->SetCentre(2, 25, 50);
        stack->SetCentre(3, 50, 50);
        ASSERT_EQ(stack->GetLevel(2).current.sizeX, 50);
        stack->AddValidatedRegion(2, 0.0f, 0.0f, 1.0f, 1.0f);
        stack->AddValidatedRegion(3, 0.0f, 0.0f, 1.0f, 1.0f);
        stack->UpdateBounds();
        ASSERT_TRUE(controller.IsCovered(0.0f, 0.0f, 100.0f, 100.0f));
        TerrainClipmapConstants(resources, scene.tileTexture);
        std::vector<uint8_t> rgba;
        TerrainClipmapDraw(scene.viewport, shader, resources, scene.tile, frame, rgba);

        TerrainExpectColours(scene.viewport, rgba, frame,
                             {{12.5f, 50.0f, fineColour},
                              {37.5f, 30.0f, fineColour},
                              {45.0f, 70.0f, fineColour},
                              {62.5f, 50.0f, coarseColour},
                              {87.5f, 50.0f, coarseColour},
                              {12.5f, 12.5f, coarseColour},
                              {37.5f, 87.5f, coarseColour},
                              {55.0f, 20.0f, coarseColour}},
                             2);
        pmShader_SetCurrent(nullptr);
    }
    slTerrainRendererResources::Destroy(resources);
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

// The planes' ground-shadow map projected onto the ground through the textured variant with the
// projected shadow texture: the map (x and z over the tile to its u and v) holds the ground's share
// of the sun, 0.45 over the tile's left half and 1 over its right; the ground there is the tile's
// colour times that share.
TEST(SlTerrainGL, AProjectedGroundShadowMapDarkensTheGroundUnderItsShade)
{
    constexpr uint32_t frame = 128;
    pmTestControl control(pmBackEnd_Headless, frame, frame);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    TerrainGLData data;
    slTerrainTestScope scope;

    TerrainClipmapScene scene;
    slTerrainRendererResources* resources = slTerrainRendererResources::Create(false);
    pmShader* shader =
        resources->GetShader(slTerrainRendererResources::RenderFlag_Textured | slTerrainRendererResources::RenderFlag_Shadow2);
    ASSERT_NE(shader, nullptr) << scope.LogText();
    TerrainClipmapConstants(resources, scene.tileTexture);
    constexpr uint32_t size = 8, shade = 115;  // 0.45 of 255
    std::vector<uint32_t> texels(size_t(size) * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const uint32_t v = x < size / 2 ? shade : 255u;
            texels[size_t(y) * size + x] = (v << 24) | (v << 16) | (v << 8) | 0xFFu;
        }
    pmTexture* map = pmTexture_Create2D("terrain_test_groundshadow", size, size, 1, 1);
    ASSERT_EQ(pmTexture_FillFromRGBA(map, texels.data()), 1);
    maMatrix4x4 projector = maMatrix4x4_Identity;
    projector.m[0][0] = 0.01f;
    projector.m[1][1] = 0.0f;
    projector.m[2][1] = 0.01f;
    projector.m[2][2] = 0.0f;
    pmShaderSymbolId_SetTextureWithSampler(resources->shadowTexture2, map, &pmSamplerState_LinearBorderWhite);
    pmShaderSymbolId_SetMatrix(resources->shadowProjection2, projector);
    std::vector<uint8_t> rgba;
    TerrainClipmapDraw(scene.viewport, shader, resources, scene.tile, frame, rgba);

    const uint32_t shaded = (0x80u * shade / 255u) * 0x010101u;
    TerrainExpectColours(scene.viewport, rgba, frame,
                         {{12.5f, 50.0f, shaded}, {30.0f, 20.0f, shaded}, {70.0f, 50.0f, k_terrainTileColour},
                          {87.5f, 80.0f, k_terrainTileColour}},
                         3);
    pmShaderSymbolId_SetTexture(resources->shadowTexture2, nullptr);
    pmShader_SetCurrent(nullptr);
    pmTexture_Destroy(map);
    slTerrainRendererResources::Destroy(resources);
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

namespace
{
void TerrainShadowPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{2048, 2048, 1, 18, 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

// 16 x 16 tiles of 200 m around the origin from heights by grid corner, written with levels
// levels below the scope's prefix and resolved synchronously (asynchronous loading stays off
// until the test puts it back), for deferred drawing when asked; null when the grid or its files
// fail.
slTerrain* TerrainShadowGround(const slTerrainTestScope& scope, uint32_t levels, int (*height)(int i, int j),
                               bool deferred = false)
{
    std::string text = "grid 16 16 200 -1600 -1600\n";
    for (int j = 0; j <= 16; ++j)
    {
        text += "row";
        for (int i = 0; i <= 16; ++i)
            text += " " + std::to_string(height(i, j));
        text += "\n";
    }
    slTerrainHeightGrid grid;
    if (!grid.LoadText(text.data(), text.size(), "ground") ||
        !slTerrainGeometry_WriteFromGrid(grid, 1, levels, 4, scope.Prefix().c_str()))
        return nullptr;
    slTerrain* terrain = new slTerrain(16, 16, 8, 8, levels, 200.0f);
    g_slTerrain_EnableAsyncLoading = false;
    terrain->Resolve(scope.Prefix().c_str(), deferred ? 1u : 0u, nullptr, nullptr, nullptr);
    return terrain;
}
}  // namespace

// Flat ground 10 m high (16 x 16 tiles of 200 m) under the sun straight overhead: the shadow pass
// draws the listed tiles with "SL_TerrainCSMDepth" into split 0's quadrant of the map, which reads
// back the ground's light depth wherever the split sees it; tiles left off the list leave the
// cleared depth.
TEST(SlTerrainGL, TheShadowPassDrawsTheListedTilesDepthIntoASplit)
{
    pmRenderTargetPool_SetCreationCallback(TerrainShadowPool);
    {
        pmTestControl control(pmBackEnd_Headless, 64, 64);
        PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
        TerrainGLData data;
        slTerrainTestScope scope;

        slTerrain* made = TerrainShadowGround(scope, 4, [](int, int) { return 10; });
        ASSERT_NE(made, nullptr);
        slTerrain& terrain = *made;
        ASSERT_NE(terrain.GetRenderer(), nullptr);
        ASSERT_NE(terrain.GetRenderer()->GetBoundingHierarchy(), nullptr);
        ASSERT_STREQ(pmShader_GetName(terrain.GetRenderer()->GetResources()->GetDepthShader()), "SL_TerrainCSMDepth");

        pmViewport* camera = TerrainViewport(1.0f, 1.0f, 5000.0f, maVector3D(0.0f, 50.0f, -60.0f),
                                             maVector3D(0.0f, -0.5f, 1.0f), maVector3D(0.0f, 1.0f, 0.0f));
        {
            slSceneShadow shadow{slSceneShadowSettings()};
            shadow.SetDisabled(false);
            ASSERT_NE(shadow.GetShadowMap(), nullptr);
            shadow.SetView(camera);
            shadow.SetLightDirection(maVector3D(0.0f, -1.0f, 0.0f));
            const float bounds[6] = {-1600.0f, 0.0f, -1600.0f, 1600.0f, 20.0f, 1600.0f};
            shadow.SetCasterBounds(bounds);
            shadow.ComputeSplits();
            shadow.UpdateSplit(0, false, false);

            // Every tile but those of column 8 (x 0..200).
            std::vector<uint16_t> keys;
            for (uint16_t x = 0; x < 16; ++x)
                for (uint16_t y = 0; y < 16; ++y)
                    if (x != 8)
                        keys.push_back(uint16_t(x * 256 + y));
            ASSERT_EQ(pmRenderControl_BeginRender(), 1);
            shadow.BeginShadowRender();
            shadow.BeginSplitRender(0);
            terrain.RenderShadowZPass(keys.data(), uint32_t(keys.size()));
            EXPECT_EQ(pmShader_GetCurrent(), terrain.GetRenderer()->GetResources()->GetInstancedDepthShader());
            shadow.SetSplitUVMatrix(0);
            shadow.EndShadowRender();
            pmRenderControl_EndRender();
            pmRenderControl_Present();

            std::vector<float> map(size_t(2048) * 2048, -1.0f);
            ASSERT_EQ(pmTarget_GetPixels(shadow.GetShadowTarget(), map.data(), map.size() * sizeof(float)), 1);
            const maMatrix4x4& toClip = shadow.Frustum().splits[0].m_WtoVP;
            maMatrix4x4 atlas;
            slShadow_AtlasMatrix(&atlas, 0);
            uint32_t ground = 0, cleared = 0;
            for (float x = -195.0f; x <= 195.0f; x += 10.0f)
                for (float z = -195.0f; z <= 195.0f; z += 10.0f)
                {
                    maVector4D clip;
                    maMatrix4x4_TransformVector4(&clip, toClip, maVector4D(x, 10.0f, z, 1.0f));
                    if (std::abs(clip.x) > 0.98f || std::abs(clip.y) > 0.98f)
                        continue;
                    maVector4D uv;
                    maMatrix4x4_TransformVector4(&uv, atlas, clip);
                    const uint32_t column = uint32_t(uv.x * 2048.0f), row = uint32_t(uv.y * 2048.0f);
                    ASSERT_LT(column, 1024u);
                    ASSERT_LT(row, 1024u);
                    const float depth = map[size_t(row) * 2048 + column];
                    // Column 8's tiles were not listed; stay clear of its edges.
                    if (x > 5.0f && x < 195.0f)
                    {
                        EXPECT_EQ(depth, 1.0f) << x << " " << z;
                        ++cleared;
                    }
                    else if (x < -5.0f || x > 205.0f)
                    {
                        EXPECT_NEAR(depth, clip.z, 1e-4f) << x << " " << z;
                        ++ground;
                    }
                }
            EXPECT_GT(ground, 20u);
            EXPECT_GT(cleared, 20u);
        }
        pmViewport_Destroy(camera);
        terrain.Release();
        g_slTerrain_EnableAsyncLoading = true;
        EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

namespace
{
// The four splits' depth of a shadow pass over the listed tiles (the same list into each split),
// every tile a draw of its own or the tiles drawn instanced; the draws each split's pass made.
struct TerrainShadowSplits
{
    std::vector<float> map;
    std::vector<uint32_t> draws;
};

TerrainShadowSplits TerrainRenderShadowSplits(slTerrain& terrain, pmViewport* camera,
                                              const std::vector<uint16_t>& keys, bool instanced)
{
    TerrainShadowSplits out;
    g_slTerrain_InstancedShadowDepth = instanced;
    slSceneShadow shadow{slSceneShadowSettings()};
    shadow.SetDisabled(false);
    if (shadow.GetShadowMap() == nullptr)
        return out;
    shadow.SetView(camera);
    shadow.SetLightDirection(maVector3D(0.3f, -1.0f, 0.2f));
    const float bounds[6] = {-1600.0f, 0.0f, -1600.0f, 1600.0f, 120.0f, 1600.0f};
    shadow.SetCasterBounds(bounds);
    shadow.ComputeSplits();
    for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
        shadow.UpdateSplit(split, false, false);
    if (pmRenderControl_BeginRender() != 1)
        return out;
    shadow.BeginShadowRender();
    for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
    {
        shadow.BeginSplitRender(split);
        pmDrawStats_Reset();
        terrain.RenderShadowZPass(keys.data(), uint32_t(keys.size()));
        out.draws.push_back(pmDrawStats_Get().draws);
    }
    shadow.EndShadowRender();
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    out.map.assign(size_t(2048) * 2048, -1.0f);
    if (pmTarget_GetPixels(shadow.GetShadowTarget(), out.map.data(), out.map.size() * sizeof(float)) != 1)
        out.map.clear();
    g_slTerrain_InstancedShadowDepth = true;
    return out;
}
}  // namespace

// Uneven ground (16 x 16 tiles of 200 m, heights 0 to 112) under a slanted sun: with four levels
// the coarsest tiles are single quads, and the pass draws a split's listed tiles in one draw for
// each shape among them (the same indices) where tile by tile it made one a tile; with three they
// have nine corners and stay one draw a tile. Either way each split's depth is the same, pixel for
// pixel.
TEST(SlTerrainGL, TheShadowPassDrawsASplitsTilesInOneDrawAShapeWithTheDepthOfTileByTileDraws)
{
    struct Case
    {
        uint32_t levels;
        bool quads;  // the coarsest tiles are single quads (drawn instanced)
    };
    pmRenderTargetPool_SetCreationCallback(TerrainShadowPool);
    for (const Case& c : {Case{4, true}, Case{3, false}})
    {
        SCOPED_TRACE(c.levels);
        pmTestControl control(pmBackEnd_Headless, 64, 64);
        PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
        TerrainGLData data;
        slTerrainTestScope scope;

        slTerrain* made =
            TerrainShadowGround(scope, c.levels, [](int i, int j) { return (i * 37 + j * 61) % 29 * 4; });
        ASSERT_NE(made, nullptr);
        slTerrain& terrain = *made;
        ASSERT_NE(terrain.GetRenderer(), nullptr);
        ASSERT_NE(terrain.GetRenderer()->GetResources()->GetInstancedDepthShader(), nullptr);

        // Every tile but a diagonal band; the shapes among them.
        std::vector<uint16_t> keys;
        std::set<std::vector<uint8_t>> shapes;
        const slTerrainTileGeometryGroup* coarsest = terrain.GetRenderer()->GetGroup(c.levels - 1);
        ASSERT_NE(coarsest, nullptr);
        for (uint16_t x = 0; x < 16; ++x)
            for (uint16_t y = 0; y < 16; ++y)
                if ((x + y) % 7 != 3)
                {
                    keys.push_back(uint16_t(x * 256 + y));
                    const slTerrainTileGeometry* tile = coarsest->GetTile(x, y);
                    ASSERT_NE(tile, nullptr);
                    EXPECT_EQ(tile->m_vertexDataSize / tile->GetVertexStride(), c.quads ? 4u : 9u);
                    const uint8_t* indices = tile->m_indexData.Get();
                    shapes.insert(std::vector<uint8_t>(
                        indices, indices + tile->m_indexCount * (tile->m_indexWidth == 1 ? 4u : 2u)));
                }
        ASSERT_LE(shapes.size(), 2u);

        pmViewport* camera = TerrainViewport(1.0f, 1.0f, 5000.0f, maVector3D(0.0f, 300.0f, -900.0f),
                                             maVector3D(0.0f, -0.4f, 1.0f), maVector3D(0.0f, 1.0f, 0.0f));
        const TerrainShadowSplits single = TerrainRenderShadowSplits(terrain, camera, keys, false);
        const TerrainShadowSplits instanced = TerrainRenderShadowSplits(terrain, camera, keys, true);
        ASSERT_EQ(single.map.size(), size_t(2048) * 2048);
        ASSERT_EQ(instanced.map.size(), single.map.size());
        EXPECT_EQ(single.draws, std::vector<uint32_t>(4, uint32_t(keys.size())));
        EXPECT_EQ(instanced.draws, std::vector<uint32_t>(4, uint32_t(c.quads ? shapes.size() : keys.size())));
        // Each split's quadrant holds ground, and the two passes' depths are the same everywhere.
        uint32_t ground[4] = {}, different = 0;
        for (size_t i = 0; i < single.map.size(); ++i)
        {
            const size_t row = i / 2048, column = i % 2048;
            if (single.map[i] < 1.0f)
                ++ground[(row >= 1024 ? 2 : 0) + (column >= 1024 ? 1 : 0)];
            if (std::memcmp(&single.map[i], &instanced.map[i], sizeof(float)) != 0 && ++different <= 5)
                ADD_FAILURE() << "depth at " << column << ", " << row << ": " << single.map[i] << " tile by tile, "
                              << instanced.map[i] << " instanced";
        }
        EXPECT_EQ(different, 0u);
        for (uint32_t quadrant = 0; quadrant < 4; ++quadrant)
            EXPECT_GT(ground[quadrant], 10000u) << quadrant;
        pmViewport_Destroy(camera);
        terrain.Release();
        g_slTerrain_EnableAsyncLoading = true;
        EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

namespace
{
// Texture pages of 4 x 4 tiles as the ground's texture cache hands them out: four pages of their
// own colours (shaded across, so a tile's place on its page shows), the unit normal map, and the
// texture hook setting a tile's page, its place on it and fade-ins of its own.
struct TerrainPagedTextures
{
    TerrainPagedTextures()
    {
        for (uint32_t page = 0; page < 4; ++page)
        {
            std::vector<uint32_t> rgba(16 * 16);
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 16; ++x)
                    rgba[y * 16 + x] = ((40u + page * 60u) << 24) | ((x * 16u) << 16) | ((y * 16u) << 8) | 0xFFu;
            pages[page] = pmTexture_Create2D("terrain_test_page", 16, 16, 1, 1);
            EXPECT_EQ(pmTexture_FillFromRGBA(pages[page], rgba.data()), 1);
        }
    }
    ~TerrainPagedTextures()
    {
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        pmCommonShaderSymbols_SetNormalTexture(nullptr);
        for (pmTexture* page : pages)
            pmTexture_Destroy(page);
    }
    TerrainPagedTextures(const TerrainPagedTextures&) = delete;
    TerrainPagedTextures& operator=(const TerrainPagedTextures&) = delete;

    static uint32_t PageOf(uint32_t x, uint32_t y) { return (x / 4 + y / 4) % 4; }

    static uint32_t SetUp(slTerrainRenderer*, void* user, uint32_t x, uint32_t y)
    {
        const auto* textures = static_cast<const TerrainPagedTextures*>(user);
        pmSamplerState sampler = pmSamplerState_TrilinearWrap;
        sampler.addressU = 2;
        sampler.addressV = 2;
        pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmDiffuseTexture"), textures->pages[PageOf(x, y)],
                                               &sampler);
        pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmNormalTexture"),
                                               pmTextureDefaults_GetUnitNormalZ(), &sampler);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainDiffuseUVScaleOffset"), 0.25f, 0.25f,
                                     0.25f * float(x % 4), 0.25f * float(y % 4));
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slTerrainNormalUVScaleOffset"), 0.25f, 0.25f,
                                     0.25f * float(y % 4), 0.25f * float(x % 4));
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("diffusefadeinamount"), float((x * 7 + y * 3) % 5) * 0.25f);
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("normalfadeinamount"), float((x + y) % 3) * 0.5f);
        return slTerrainRendererResources::RenderFlag_Textured;
    }

    pmTexture* pages[4] = {};
};

// The finer levels' coarser heights raised by a few metres of their own a vertex, in the tiles'
// copies and their vertex buffers: ground written from a grid has the coarser level's height on a
// tile's edges the same as its own, so only this shows the edge values.
void TerrainRaiseCoarserHeights(slTerrainRenderer& renderer, uint32_t levels)
{
    for (uint32_t level = 0; level + 1 < levels; ++level)
        for (uint32_t x = 0; x < 16; ++x)
            for (uint32_t y = 0; y < 16; ++y)
            {
                slTerrainTileGeometry* tile = renderer.GetTileGeometry(level, x, y, true);
                ASSERT_NE(tile, nullptr);
                ASSERT_EQ(tile->GetVertexStride(), 44u);
                uint8_t* vertices = tile->m_vertexData.Get();
                const uint32_t bytes = tile->m_vertexDataSize;
                for (uint32_t v = 0; v < bytes / 44u; ++v)
                {
                    float coarser;
                    std::memcpy(&coarser, vertices + size_t(v) * 44 + 24, 4);
                    coarser += float((v * 7 + x * 3 + y) % 11) * 2.5f;
                    std::memcpy(vertices + size_t(v) * 44 + 24, &coarser, 4);
                }
                void* buffer = pmVertexBuffer_Lock(tile->GetVertexBuffer(), 0, bytes);
                ASSERT_NE(buffer, nullptr);
                std::memcpy(buffer, vertices, bytes);
                pmVertexBuffer_Unlock(tile->GetVertexBuffer());
            }
}

// The main view of the ground drawn twice, the frame read back from the second; the draws it made.
struct TerrainMainFrame
{
    std::vector<uint8_t> rgba;
    uint32_t draws = 0;
};

TerrainMainFrame TerrainDrawMainView(slTerrain& terrain, pmViewport* viewport, uint32_t frame, bool batched)
{
    TerrainMainFrame out;
    g_slTerrain_BatchedMainView = batched;
    slTerrainRenderer& renderer = *terrain.GetRenderer();
    for (int pass = 0; pass < 2; ++pass)
    {
        out.rgba.assign(size_t(frame) * frame * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            break;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        renderer.QueueLodGrid(terrain, viewport);
        renderer.RunCullAndSort(pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport)),
                                pmViewport_GetViewMatrix(viewport), 0);
        pmDrawStats_Reset();
        terrain.Render(0);
        out.draws = pmDrawStats_Get().draws;
        if (!pmRenderControl_ReadPixels(0, 0, frame, frame, out.rgba.data()))
            out.rgba.clear();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
    }
    g_slTerrain_BatchedMainView = true;
    return out;
}
}  // namespace

// Uneven ground (16 x 16 tiles of 200 m) seen slanting, its tiles textured from pages of 4 x 4
// tiles, each tile its own place on its page and its own fade-ins, a projected ground shadow over
// part of it: the main view draws the tiles of one variant and page, the coarsest (single quads)
// and the finer, morphing ones with their own fractions and edges, in one draw (a morphing batch
// in a few: whole tiles as far as the ring holds; morphing tiles past the frame's batch indices
// one by one), where tile by tile it made a draw a tile; the frames are the same, pixel for pixel.
// Lit forward, and deferred (the albedo target read back).
TEST(SlTerrainGL, TheMainViewDrawsTheTilesOfAVariantAndPageInOneDrawWithThePixelsOfTileByTileDraws)
{
    constexpr uint32_t frame = 256;
    for (const bool deferred : {false, true})
    {
        SCOPED_TRACE(deferred ? "deferred" : "forward");
        pmTestControl control(pmBackEnd_Headless, frame, frame);
        PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
        TerrainGLData data;
        slTerrainTestScope scope;

        slTerrain* made =
            TerrainShadowGround(scope, 4, [](int i, int j) { return (i * 37 + j * 61) % 29 * 4; }, deferred);
        ASSERT_NE(made, nullptr);
        slTerrain& terrain = *made;
        slTerrainRenderer* renderer = terrain.GetRenderer();
        ASSERT_NE(renderer, nullptr);
        slTerrainRendererResources* resources = renderer->GetResources();
        ASSERT_EQ(resources->IsDeferred(), deferred);
        TerrainRaiseCoarserHeights(*renderer, 4);
        using Flags = slTerrainRendererResources;
        const uint32_t mode = deferred ? uint32_t(Flags::RenderFlag_Deferred) : 0u;
        ASSERT_NE(resources->GetBatchedShader(Flags::RenderFlag_Textured | mode), nullptr) << scope.LogText();
        ASSERT_NE(resources->GetBatchedShader(Flags::RenderFlag_Textured | Flags::RenderFlag_Shadow2 | mode), nullptr);
        ASSERT_NE(resources->GetBatchedShader(Flags::RenderFlag_Textured | Flags::RenderFlag_Morph | mode), nullptr);
        ASSERT_NE(resources->GetBatchedShader(Flags::RenderFlag_Textured | Flags::RenderFlag_Morph |
                                              Flags::RenderFlag_Shadow2 | mode),
                  nullptr);
        EXPECT_EQ(resources->GetBatchedShader(mode), nullptr);
        EXPECT_EQ(resources->GetBatchedShader(Flags::RenderFlag_Morph | mode), nullptr);

        TerrainPagedTextures textures;
        TerrainClipmapConstants(resources, textures.pages[0]);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.8f, 0.7f, 0.6f, 1.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection_ViewSpace"), 0.3f, -0.8f, 0.5f, 0.0f);
        terrain.SetTileTextureCallback(&TerrainPagedTextures::SetUp, &textures);
        // A shadow map projected over the ground's western half.
        pmTexture* shade = TerrainPlainTexture(0x404040u);
        maMatrix4x4 projector = maMatrix4x4_Identity;
        projector.m[0][0] = 1.0f / 1600.0f;
        projector.m[3][0] = 1.0f;
        projector.m[1][1] = 0.0f;
        projector.m[2][1] = 1.0f / 3200.0f;
        projector.m[3][1] = 0.5f;
        projector.m[2][2] = 0.0f;
        terrain.SetProjectedTexture(shade, projector);

        pmViewport* camera = TerrainViewport(1.2f, 1.0f, 6000.0f, maVector3D(100.0f, 350.0f, -1500.0f),
                                             maVector3D(0.0f, -0.35f, 1.0f), maVector3D(0.0f, 1.0f, 0.0f));
        pmViewport_SetClearColor(camera, 0.0f, 0.0f, 1.0f, 1.0f);
        const TerrainMainFrame single = TerrainDrawMainView(terrain, camera, frame, false);
        const std::vector<slTerrainTileDraw> tiles = renderer->GetLastDraws();
        const TerrainMainFrame batched = TerrainDrawMainView(terrain, camera, frame, true);
        ASSERT_EQ(single.rgba.size(), size_t(frame) * frame * 4);
        ASSERT_EQ(batched.rgba.size(), single.rgba.size());

        // The batches: a variant and page, the morphing tiles' apart from the static ones; the
        // morphing tiles in the view with fractions and edges of their own.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> batchIndices;
        uint32_t morphing = 0, blended = 0, projected = 0, morphIndices = 0, morphAlone = 0;
        std::set<std::vector<float>> morphValues;
        for (const slTerrainTileDraw& tile : tiles)
        {
            const uint32_t x = tile.key / 256u, y = tile.key % 256u;
            const slTerrainTileGeometry* geometry = renderer->GetTileGeometry(tile.level, x, y, true);
            ASSERT_NE(geometry, nullptr);
            batchIndices[{tile.shaderIndex, TerrainPagedTextures::PageOf(x, y)}] += geometry->m_indexCount;
            if ((tile.shaderIndex & Flags::RenderFlag_Morph) != 0)
            {
                ++morphing;
                if (morphIndices + geometry->m_indexCount <= resources->GetBatchIndexCount())
                    morphIndices += geometry->m_indexCount;
                else
                    ++morphAlone;
                const float fraction = tile.morph - std::floor(tile.morph);
                blended += fraction > 0.0f || *std::max_element(tile.edges, tile.edges + 4) > 0.0f ? 1u : 0u;
                morphValues.insert({fraction, tile.edges[0], tile.edges[1], tile.edges[2], tile.edges[3]});
            }
            projected += (tile.shaderIndex & Flags::RenderFlag_Shadow2) != 0 ? 1u : 0u;
        }
        EXPECT_GT(morphing, 4u) << "the near tiles are finer";
        EXPECT_GT(morphIndices, resources->GetBatchIndexCount() / 2) << "many morphing tiles batched";
        EXPECT_GT(blended, 0u) << "some tiles on their way to the coarser level or meeting coarser neighbours";
        EXPECT_GT(morphValues.size(), 2u) << "tiles of differing fractions and edges share batches";
        EXPECT_GT(tiles.size(), 3 * batchIndices.size()) << "batches of several tiles";
        EXPECT_GT(projected, 0u);
        EXPECT_LT(projected, tiles.size());
        EXPECT_EQ(single.draws, uint32_t(tiles.size()));
        // A draw a batch, a morphing batch one more for each few thousand indices, and the
        // morphing tiles past the batch indices a draw each.
        EXPECT_GE(batched.draws, uint32_t(batchIndices.size()));
        EXPECT_LE(batched.draws, uint32_t(batchIndices.size()) + morphIndices / 2000u + morphAlone);

        uint32_t ground = 0, different = 0;
        for (size_t i = 0; i < single.rgba.size(); i += 4)
        {
            ground += single.rgba[i + 2] < 200 ? 1u : 0u;
            if (std::memcmp(&single.rgba[i], &batched.rgba[i], 4) != 0 && ++different <= 5)
                ADD_FAILURE() << "pixel " << (i / 4) % frame << ", " << (i / 4) / frame << " differs";
        }
        EXPECT_EQ(different, 0u);
        EXPECT_GT(ground, frame * frame / 3) << "the ground fills much of the view";

        terrain.SetProjectedTexture(nullptr, maMatrix4x4_Identity);
        pmTexture_Destroy(shade);
        pmViewport_Destroy(camera);
        terrain.Release();
        g_slTerrain_EnableAsyncLoading = true;
        EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
    }
}
