// The terrain renderer's choices on the CPU (null device): which tiles it draws, from which
// level, with which morph and edge values and shader index, under each render flag.
#include <gtest/gtest.h>

#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{
class TerrainRendererTest : public ::testing::Test
{
protected:
    // A terrain of cells x cells tiles of 100 (4 levels, blocks of 2 x 2) and its renderer.
    void Make(int32_t cells)
    {
        slTerrainTest_WriteGeometry(scope.Prefix(), cells, 2);
        terrain = new slTerrain(uint16_t(cells), uint16_t(cells), 0, 0, 4, 100.0f);
        terrain->CreateRenderer(scope.Prefix().c_str());
        renderer = terrain->GetRenderer();
        renderer->Initialise(*terrain, 0, nullptr, false, nullptr, nullptr);
    }
    void TearDown() override
    {
        g_slTerrain_EnableAsyncLoading = true;
        if (terrain != nullptr)
            terrain->Release();
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
    }
    // The main view lists these tiles, in this order.
    void List(std::initializer_list<uint16_t> keys)
    {
        slTerrainCullOutput& view = renderer->MutableViewSlot(0);
        view.count = 0;
        for (uint16_t key : keys)
            view.tileIds[view.count++] = key;
    }
    void SetGrid(uint32_t x, uint32_t y, float value) { renderer->Grid()[size_t(y) * terrain->GetRecord().tilesX + x] = value; }
    const slTerrainTileDraw& OnlyDraw() const
    {
        EXPECT_EQ(renderer->GetLastDraws().size(), 1u);
        return renderer->GetLastDraws().front();
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
    int32_t started = (pmShaderSymbols_Startup(256), pmMatrixStack_Startup(8), 0);
    slTerrain* terrain = nullptr;
    slTerrainRenderer* renderer = nullptr;
};

uint16_t Key(uint32_t x, uint32_t y)
{
    return uint16_t(x * 256 + y);
}

uint32_t s_textureCalls = 0;
uint32_t TextureCallback(slTerrainRenderer*, void*, uint32_t, uint32_t)
{
    ++s_textureCalls;
    return 6;
}
uint32_t s_tileCalls = 0;
void TileCallback(slTerrainRenderer*, void*, uint32_t, uint32_t)
{
    ++s_tileCalls;
}
}  // namespace

// 33 x 32 tiles all in view: the job lists 1024, nearest first, and exactly those are drawn in
// that order.
TEST_F(TerrainRendererTest, AViewOverMoreThan1024TilesDrawsThe1024NearestInListOrder)
{
    Make(33);
    maPlane planes[6];
    for (maPlane& p : planes)
        p = maPlane{maVector3D(0, 1, 0), 1e7f};
    maMatrix4x4 view = maMatrix4x4_Identity;  // depth is world z: row 0 nearest
    renderer->RunCullAndSort(planes, view, 0);
    const slTerrainCullOutput& list = renderer->GetViewSlot(0);
    ASSERT_EQ(list.count, 1024u);
    g_slTerrain_EnableAsyncLoading = false;
    terrain->Render(2);
    const std::vector<slTerrainTileDraw>& draws = renderer->GetLastDraws();
    ASSERT_EQ(draws.size(), 1024u);
    uint32_t farthestRow = 0;
    for (size_t i = 0; i < draws.size(); ++i)
    {
        ASSERT_EQ(draws[i].key, list.tileIds[i]) << i;
        farthestRow = std::max<uint32_t>(farthestRow, draws[i].key % 256u);
    }
    // 1056 tiles, 33 a row: the 32 farthest are left out, so the last row is not complete.
    EXPECT_EQ(farthestRow, 31u);
    uint32_t lastRow = 0;
    for (const slTerrainTileDraw& d : draws)
        lastRow += d.key % 256u == 31u ? 1u : 0u;
    EXPECT_EQ(lastRow, 1u);
}

// Level 0 still streaming: the tile is drawn from the first coarser resident level, with that
// level as its morph value; once level 0 has arrived, from level 0 with the grid's value.
TEST_F(TerrainRendererTest, ATileWhoseFinestLevelIsStreamingDrawsTheFirstResidentCoarserLevel)
{
    Make(8);
    List({Key(5, 2)});
    terrain->Render(1);
    EXPECT_EQ(OnlyDraw().level, 3u) << "only the coarsest level is resident at first";
    EXPECT_EQ(OnlyDraw().morph, 3.0f);
    terrain->Render(1);
    terrain->Render(1);  // the two-frame delay ran out: levels 0-2 are reading
    ASSERT_EQ(io.Pending(), 3u);
    for (uint32_t id = 1; id <= io.reads.size(); ++id)
        if (io.reads[id - 1].name.find("TGG_01_") != std::string::npos ||
            io.reads[id - 1].name.find("TGG_02_") != std::string::npos)
            io.Finish(id);
    terrain->Render(1);
    EXPECT_EQ(OnlyDraw().level, 1u);
    EXPECT_EQ(OnlyDraw().morph, 1.0f);
    io.FinishAll();
    SetGrid(5, 2, 0.25f);
    renderer->BeginDraw(false);
    renderer->DrawMainView();
    EXPECT_EQ(OnlyDraw().level, 0u);
    EXPECT_EQ(OnlyDraw().morph, 0.25f);
    EXPECT_EQ(renderer->GetLoadedLevel(*terrain, 5, 2), 8u);
}

TEST(TerrainRendererEdges, EdgeValuesCompareWholeLevelsThenFractions)
{
    const struct
    {
        float morph, neighbour, edge;
    } cases[] = {
        {1.0f, 0.5f, 0.0f},   // a finer neighbour
        {1.0f, 3.0f, 2.0f},   // two levels coarser
        {0.5f, 1.25f, 1.0f},  // one level coarser, whatever the fractions
        {1.25f, 1.5f, 0.5f},  // same level: the larger fraction
        {1.75f, 1.5f, 0.75f},
        {2.0f, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slTerrainRenderer::EdgeValue(c.morph, c.neighbour), c.edge) << c.morph << " " << c.neighbour;
}

TEST_F(TerrainRendererTest, AMorphingTileGetsItsNeighboursEdgeValuesClampedAtTheTerrainsEdge)
{
    Make(8);
    g_slTerrain_EnableAsyncLoading = false;
    std::fill(renderer->Grid().begin(), renderer->Grid().end(), 1.0f);
    SetGrid(3, 3, 1.0f);
    SetGrid(2, 3, 0.5f);   // left: finer
    SetGrid(4, 3, 3.0f);   // right: two levels coarser
    SetGrid(3, 2, 1.25f);  // up: same level, larger fraction
    List({Key(3, 3)});
    renderer->DrawMainView();
    const slTerrainTileDraw& draw = OnlyDraw();
    EXPECT_EQ(draw.level, 1u);
    EXPECT_EQ(draw.edges[0], 0.0f);
    EXPECT_EQ(draw.edges[1], 2.0f);
    EXPECT_EQ(draw.edges[2], 0.25f);
    EXPECT_EQ(draw.edges[3], 0.0f);
    // A corner tile compares with itself beyond the edge.
    SetGrid(0, 0, 2.5f);
    List({Key(0, 0)});
    renderer->DrawMainView();
    EXPECT_EQ(OnlyDraw().edges[0], 0.5f);
    EXPECT_EQ(OnlyDraw().edges[2], 0.5f);
}

// Flags 6 draw only the coarsest level (no texture set-up); flags 2 draw the streamed levels
// untextured; without them the texture callback's bits are used, or 6 after a tile callback.
TEST_F(TerrainRendererTest, RenderFlagsChooseTheLevelsAndTheShaderVariant)
{
    Make(8);
    g_slTerrain_EnableAsyncLoading = false;
    terrain->SetTileTextureCallback(TextureCallback, nullptr);
    List({Key(1, 1)});
    const struct
    {
        uint32_t flags;
        uint8_t level;
        uint8_t lowestOnly;
        uint32_t shaderIndex;
        uint32_t textureCalls;
    } cases[] = {
        {6, 3, 1, 0, 0},      // coarsest level, debug shader
        {2 | 1, 0, 0, 1, 0},  // untextured: only the morph bit
        {1, 0, 0, 7, 1},      // callback's 6 and the morph bit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        s_textureCalls = 0;
        terrain->Render(c.flags);
        const slTerrainTileDraw& draw = OnlyDraw();
        EXPECT_EQ(draw.level, c.level);
        EXPECT_EQ(draw.lowestOnly, c.lowestOnly);
        EXPECT_EQ(draw.shaderIndex, c.shaderIndex);
        EXPECT_EQ(s_textureCalls, c.textureCalls);
    }
    terrain->SetTileCallback(TileCallback, nullptr);
    s_tileCalls = 0;
    s_textureCalls = 0;
    terrain->Render(1);
    EXPECT_EQ(OnlyDraw().shaderIndex, 7u);
    EXPECT_EQ(s_tileCalls, 1u);
    EXPECT_EQ(s_textureCalls, 0u);
}

// Without flag 1 the grid comes from the level-of-detail job: the camera 2000 above tile (4, 4)
// gives level 0 there and a coarser level at the far corner.
TEST_F(TerrainRendererTest, TheLevelOfDetailGridFollowsTheCamera)
{
    Make(8);
    pmViewport* viewport = pmViewport_Create();
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[3][0] = 450.0f;
    camera.m[3][1] = 2000.0f;
    camera.m[3][2] = 450.0f;
    pmViewport_SetCameraMatrix(viewport, camera);
    renderer->QueueLodGrid(*terrain, viewport);
    renderer->WaitLodGrid();
    EXPECT_EQ(renderer->GetGridValue(4, 4), 0.0f);
    std::fill(renderer->Grid().begin(), renderer->Grid().end(), 9.0f);
    // A camera far away puts every tile at the coarsest level.
    camera.m[3][1] = 100000.0f;
    pmViewport_SetCameraMatrix(viewport, camera);
    renderer->QueueLodGrid(*terrain, viewport);
    renderer->WaitLodGrid();
    EXPECT_EQ(renderer->GetGridValue(4, 4), 3.0f);
    pmViewport_Destroy(viewport);
}

TEST_F(TerrainRendererTest, TheShadowPassNeedsTheHierarchyAndDrawsTheCoarsestLevel)
{
    Make(4);
    const uint16_t keys[] = {Key(0, 0), Key(3, 3)};
    terrain->RenderShadowZPass(keys, 2);
    EXPECT_EQ(scope.LogText().find("no slTerrainBoundingHierarchy"), std::string::npos);
    // Without the hierarchy file the pass refuses.
    terrain->Release();
    std::remove((scope.Prefix() + "TerrainBoundingHierarchy.tbh.w32").c_str());
    terrain = new slTerrain(4, 4, 0, 0, 4, 100.0f);
    terrain->CreateRenderer(scope.Prefix().c_str());
    terrain->GetRenderer()->Initialise(*terrain, 0, nullptr, false, nullptr, nullptr);
    terrain->RenderShadowZPass(keys, 2);
    EXPECT_NE(scope.LogText().find("slTerrain::RenderShadowZPass called on terrain that has no "
                                   "slTerrainBoundingHierarchy"),
              std::string::npos);
}

// Prefill requests, through the bounding hierarchy's nodes in view, the blocks of the tiles' levels
// until the slots are full; nothing is drawn.
TEST_F(TerrainRendererTest, PrefillFillsTheSlotsWithTheBlocksInView)
{
    Make(8);
    pmViewport* viewport = pmViewport_Create();
    maProjection projection{};
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{0.3f, 1.0f, 1.0f, 10000.0f});
    pmViewport_SetProjection(viewport, projection);
    maMatrix4x4 camera;
    // Beside the first row looking along +x through a narrow view: only the first row of blocks.
    maMatrix4x4_MakeOrientation(&camera, maVector3D(-50.0f, 300.0f, 50.0f), maVector3D(1.0f, -0.2f, 0.0f),
                                maVector3D(0.0f, 1.0f, 0.0f));
    pmViewport_SetCameraMatrix(viewport, camera);
    pmViewportStack_Push(viewport);
    terrain->Prefill();
    pmViewportStack_Pop();
    const slTerrainGeometryGroupArrayLoader* loader = renderer->GetLoader(0);
    ASSERT_NE(loader, nullptr);
    EXPECT_GT(loader->GetUsedSlots(), 0u);
    EXPECT_LT(loader->GetUsedSlots(), 9u) << "blocks out of view are not asked for";
    EXPECT_EQ(io.reads.size(), loader->GetUsedSlots());
    for (uint32_t s = 0; s < loader->GetUsedSlots(); ++s)
        EXPECT_EQ(loader->GetSlot(s).blockY, 0u) << s;
    EXPECT_TRUE(renderer->GetLastDraws().empty());
    io.FinishAll();
    pmViewport_Destroy(viewport);
}

// The group files come from the directory, the streamed arrays from the chunk directory's names.
TEST_F(TerrainRendererTest, StreamedArraysAreReadUnderTheChunkDirectory)
{
    slTerrainTest_WriteGeometry(scope.Prefix(), 8, 2);
    const char* chunks = "chunks/level/";
    for (uint32_t lod = 0; lod < 3; ++lod)
        for (uint32_t column = 0; column < 4; ++column)
            for (uint32_t row = 0; row < 4; ++row)
            {
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(slTerrainFile_ReadWhole(
                    slTerrainGeometry_ArrayChunkName(scope.Prefix().c_str(), lod, column, row), &bytes));
                io.memory[slTerrainGeometry_ArrayChunkName(chunks, lod, column, row)] = bytes;
            }
    terrain = new slTerrain(8, 8, 0, 0, 4, 100.0f);
    terrain->CreateRenderer(scope.Prefix().c_str(), chunks);
    renderer = terrain->GetRenderer();
    renderer->Initialise(*terrain, 0, nullptr, false, nullptr, nullptr);
    List({Key(5, 2)});
    for (int frame = 0; frame < 3; ++frame)
        terrain->Render(1);
    ASSERT_EQ(io.Pending(), 3u);
    for (const slTerrainTestIO::Read& read : io.reads)
        EXPECT_EQ(read.name.rfind(std::string(chunks) + "TGG_", 0), 0u) << read.name;
    io.FinishAll();
    terrain->Render(1);
    EXPECT_EQ(OnlyDraw().level, 0u);
}

// Tiles without texture set-up draw with the flat height colour, or lit (and fogged) when the
// renderer is asked to; the debug untextured flag keeps the flat colour.
TEST_F(TerrainRendererTest, UntexturedGroundDrawsLitWhenAsked)
{
    pmShader_SetLoadHook(pmTestShaderTextHook);
    slTerrainTest_WriteGeometry(scope.Prefix(), 8, 2);
    g_slTerrain_EnableAsyncLoading = false;
    terrain = new slTerrain(8, 8, 0, 0, 4, 100.0f);
    terrain->Resolve(scope.Prefix().c_str(), 0, nullptr, nullptr, nullptr);
    renderer = terrain->GetRenderer();
    ASSERT_NE(renderer->GetResources(), nullptr);
    List({Key(1, 1)});
    const auto current = [] { return std::string(pmShader_GetName(pmShader_GetCurrent())); };
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    const struct
    {
        bool lit;
        uint32_t flags;
        const char* shader;
    } cases[] = {
        {false, 1, "sl_terrainmorph"},
        {true, 1, "morphuntextured"},
        {true, 2 | 1, "sl_terrainmorph"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        renderer->lightUntextured = c.lit;
        terrain->Render(c.flags);
        ASSERT_EQ(renderer->GetLastDraws().size(), 1u);
        ASSERT_NE(pmShader_GetCurrent(), nullptr);
        EXPECT_EQ(lower(current()), c.shader) << (c.lit ? "lit" : "flat");
    }
    terrain->Release();
    terrain = nullptr;
    pmShader_SetLoadHook(nullptr);
}
