// The demo terrain drawn from the data build's files on a headless GL context (llvmpipe): seen
// from 2000 above its centre, the ground fills the projection of the grid's outline and nothing
// else.
#include <gtest/gtest.h>

#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/SL_TerrainHeightGrid.h"
#include "Terrain/SL_TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t k_terrainFrame = 512;

struct TerrainPoint
{
    float x, y;
};

// The data's shaders the terrain draws with, below the test root, their folder the load root.
int32_t TerrainWriteShaders(const pmTestFiles& files)
{
    for (const char* name : {"pm_rowvectors.glsl", "sl_terrain.glsl", "sl_terrain.shader.w32",
                             "sl_terrainmorph.shader.w32", "sl_shadowdepth.shader.w32"})
        files.Write(std::string("shaders/") + name,
                    pmTestFiles::SourceData(std::string("wads/startup/gdata/shaders/") + name));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}

// A world point in pixels of the frame (top row first).
TerrainPoint TerrainProject(pmViewport* viewport, float x, float y, float z)
{
    maMatrix4x4 toClip;
    maMatrix4x4_Multiply(&toClip, pmViewport_GetProjectionMatrix(viewport), pmViewport_GetViewMatrix(viewport));
    maVector4D clip;
    maMatrix4x4_TransformVector4(&clip, toClip, maVector4D(x, y, z, 1.0f));
    return {(clip.x / clip.w + 1.0f) * 0.5f * float(k_terrainFrame),
            (1.0f - clip.y / clip.w) * 0.5f * float(k_terrainFrame)};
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
    pmTestFiles files;
    const int32_t slot = TerrainWriteShaders(files);
    pmShaderSymbols_Startup(256);
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(8);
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
    ASSERT_NE(renderer->GetResources()->GetShader(0), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetResources()->GetShader(1), nullptr) << scope.LogText();
    ASSERT_NE(renderer->GetBoundingHierarchy(), nullptr);

    // 2000 above the centre, looking straight down, 90 degrees.
    const float centreX = grid.originX + grid.cellSize * float(grid.cellsX) * 0.5f;
    const float centreZ = grid.originZ + grid.cellSize * float(grid.cellsZ) * 0.5f;
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);
    maProjection projection{};
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{float(M_PI) * 0.5f, 1.0f, 10.0f, 10000.0f});
    pmViewport_SetProjection(viewport, projection);
    maMatrix4x4 camera;
    maMatrix4x4_MakeOrientation(&camera, maVector3D(centreX, 2000.0f, centreZ), maVector3D(0.0f, -1.0f, 0.0f),
                                maVector3D(0.0f, 0.0f, 1.0f));
    pmViewport_SetCameraMatrix(viewport, camera);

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

    // Every tile is seen and drawn; the four under the camera at level 0, the corners coarser.
    const uint32_t tiles = uint32_t(grid.cellsX * grid.cellsZ);
    ASSERT_EQ(renderer->GetLastDraws().size(), tiles);
    uint32_t coarser = 0;
    for (const slTerrainTileDraw& draw : renderer->GetLastDraws())
    {
        const uint32_t x = draw.key / 256u, y = draw.key % 256u;
        if ((x == 7 || x == 8) && (y == 7 || y == 8))
        {
            EXPECT_EQ(draw.level, 0u) << x << ", " << y;
        }
        coarser += draw.level > 0 ? 1u : 0u;
    }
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
    EXPECT_GT(ground, 100000u) << "the terrain spans about 410 x 410 pixels";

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
    pmMatrixStack_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}
