// The terrain texture cache on the null device: incremental clipmap updates (bands, wrap cases,
// pieces), tile set-up with its variant bits, fades and mip bias, clip-mapping off, and level
// renders from streamed splat blocks.
#include <gtest/gtest.h>

#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainGeometryStreaming.h"
#include "Terrain/SL_TerrainSplatStreaming.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"

#include <string>
#include <memory>

namespace
{
// A level 3 of side 512 fully rendered at (1000, 1000), then moved by (dx, dz).
struct MovedStack
{
    MovedStack(int32_t dx, int32_t dz)
    {
        stack.SetCentre(3, 1000, 1000);
        stack.AddValidatedRegion(3, 0, 0, 1, 1);
        stack.RecordUpdate(3, false, 0, 0, 0, 0, 0);
        stack.SetCentre(3, 1000 + dx, 1000 + dz);
    }
    SlClipmapStack stack{slClipmapStackDesc{4, 512, 1024, "movedclip"}};
};

class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmShaderSymbols_Startup(512);
        pmCommonShaderSymbols_Startup();
    }
    void TearDown() override
    {
        cache.reset();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
    }
    // An 8 x 8 terrain of 256-metre tiles whose splat blocks (4 x 4 tiles) are streamed.
    void MakeCache(bool clipmappingOff = false, uint32_t presplatTextureSize = 0)
    {
        for (char letter : {'D', 'N'})
            slSplatTest_WriteGroup(io, scope.Prefix(), letter, 8, 8, 4, 4);
        slTerrainTextureCacheSetup setup;
        setup.tilesX = setup.tilesY = 8;
        setup.tileSize = 256.0f;
        setup.directory = directoryText.c_str();
        setup.splatBlockSize = 65536;
        setup.splatBlockCount = 4;
        setup.splatActiveCount = 4;
        setup.presplatSlots = 4;
        setup.clipmappingOff = clipmappingOff ? 1 : 0;
        setup.presplatTextureSize = presplatTextureSize;
        cache = std::make_unique<slTerrainTextureCache>(setup);
    }
    // Places the clipmaps at the camera, streams every block they need and renders every level.
    void RenderAt(float x, float z)
    {
        cache->GetController()->UpdateCentres(maVector3D(x, 0, z), maVector3D(1, 0, 0), 0.25f);
        cache->RequestClipmapSplats();
        io.FinishAll();
        EXPECT_FALSE(cache->IsLoading());
        cache->RenderAllClipmapLevels();
    }
    static const float* Symbol(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }
    static const pmSamplerState* DiffuseSampler()
    {
        return pmShaderSymbolId_GetAsSamplerState(pmShaderSymbols_GetId("m_pmDiffuseTexture"));
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
    std::string directoryText = scope.Prefix();
    std::unique_ptr<slTerrainTextureCache> cache;
};
}  // namespace

TEST_F(TextureCacheTest, ComputeUpdateGivesTheBandsAndWrapCaseOfEachDirection)
{
    struct Case
    {
        const char* what;
        int32_t dx, dz;
        bool incremental;
        int32_t wrapCase;
        float u, v, a, b;
        float rects[3][4];
    };
    const Case cases[] = {
        {"+x", 128, 0, true, 0, 0.25f, 0, 0.75f, 1, {{0, 1, 0.75f, 1}, {0.75f, 0, 1, 1}, {0.75f, 1, 1, 1}}},
        {"-x", -128, 0, true, 2, 0.75f, 0, 0.25f, 1, {{0.25f, 1, 1, 1}, {0, 0, 0.25f, 1}, {0, 1, 0.25f, 1}}},
        {"+z", 0, 128, true, 0, 0, 0.25f, 1, 0.75f, {{0, 0.75f, 1, 1}, {1, 0, 1, 0.75f}, {1, 0.75f, 1, 1}}},
        {"-z", 0, -128, true, 1, 0, 0.75f, 1, 0.25f, {{0, 0, 1, 0.25f}, {1, 0.25f, 1, 1}, {1, 0, 1, 0.25f}}},
        {"-x-z", -128, -128, true, 3, 0.75f, 0.75f, 0.25f, 0.25f,
         {{0.25f, 0, 1, 0.25f}, {0, 0.25f, 0.25f, 1}, {0, 0, 0.25f, 0.25f}}},
        {"+x-z", 64, -64, true, 1, 0.125f, 0.875f, 0.875f, 0.125f,
         {{0, 0, 0.875f, 0.125f}, {0.875f, 0.125f, 1, 1}, {0.875f, 0, 1, 0.125f}}},
        // A band over half the level is not worth keeping.
        {"+x past half", 300, 0, false, 0, 300.0f / 512, 0, 1 - 300.0f / 512, 1,
         {{0, 1, 1 - 300.0f / 512, 1}, {1 - 300.0f / 512, 0, 1, 1}, {1 - 300.0f / 512, 1, 1, 1}}},
        {"+x-z each a third", 170, -170, false, 1, 170.0f / 512, 1 - 170.0f / 512, 1 - 170.0f / 512, 170.0f / 512,
         {{0, 0, 1 - 170.0f / 512, 170.0f / 512}, {1 - 170.0f / 512, 170.0f / 512, 1, 1},
          {1 - 170.0f / 512, 0, 1, 170.0f / 512}}},
    };
    for (const Case& c : cases)
    {
        MovedStack moved(c.dx, c.dz);
        slClipmapUpdate update;
        EXPECT_EQ(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true), c.incremental) << c.what;
        EXPECT_EQ(update.dx, c.dx) << c.what;
        EXPECT_EQ(update.dz, c.dz) << c.what;
        EXPECT_EQ(update.wrapCase, c.wrapCase) << c.what;
        EXPECT_FLOAT_EQ(update.u, c.u) << c.what;
        EXPECT_FLOAT_EQ(update.v, c.v) << c.what;
        EXPECT_FLOAT_EQ(update.a, c.a) << c.what;
        EXPECT_FLOAT_EQ(update.b, c.b) << c.what;
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(update.rects[r][k], c.rects[r][k]) << c.what << " rect " << r << " value " << k;
    }
}

TEST_F(TextureCacheTest, ComputeUpdateRefusesWhatCannotBeKept)
{
    slClipmapUpdate update;
    struct Case
    {
        const char* what;
        int32_t dx, dz;
    };
    // Not moved, or moved more than the side either way.
    for (const Case& c : {Case{"still", 0, 0}, Case{"+x beyond", 600, 0}, Case{"-x beyond", -600, 0},
                          Case{"-z beyond", 0, -513}})
    {
        MovedStack moved(c.dx, c.dz);
        EXPECT_FALSE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true)) << c.what;
    }
    MovedStack moved(64, 0);
    EXPECT_FALSE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, false)) << "not allowed";
    // Part of the level is not valid: the band alone cannot mend it.
    moved.stack.ResetValidatedRegion(3);
    moved.stack.AddValidatedRegion(3, 0, 0, 1, 0.5f);
    EXPECT_FALSE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true));
    moved.stack.AddValidatedRegion(3, 0, 0.5f, 1, 1);
    EXPECT_TRUE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true));
    // After an update towards +x, a move back towards -x needs a full render; going on does not.
    moved.stack.RecordUpdate(3, true, update.u, update.v, update.wrapCase, update.dx, update.dz);
    moved.stack.SetCentre(3, 1000 + 32, 1000);
    EXPECT_FALSE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true));
    moved.stack.SetCentre(3, 1000 + 96, 1000);
    EXPECT_TRUE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true));
    moved.stack.SetCentre(3, 1000 + 96, 1000 - 8);
    EXPECT_FALSE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true))
        << "a still axis counts as the positive direction: -z goes back against it";
}

TEST_F(TextureCacheTest, BandPiecesLandWrappedInTheTexture)
{
    struct Case
    {
        const char* what;
        int32_t dx, dz;
        float tile[4];
        int32_t pieces;
        float destination[4];  // of the first piece
    };
    const Case cases[] = {
        // +x by a quarter: the right quarter wraps to the left edge.
        {"+x", 128, 0, {0.5f, 0, 1, 0.5f}, 1, {0, 0, 0.25f, 0.5f}},
        // -x by a quarter: the left quarter wraps to the right edge.
        {"-x", -128, 0, {0, 0.5f, 0.5f, 1}, 1, {0.75f, 0.5f, 1, 1}},
        {"-z", 0, -128, {0, 0, 0.5f, 0.5f}, 1, {0, 0.75f, 0.5f, 1}},
        // A tile at the corner of both bands gives a piece of each band.
        {"+x+z corner", 128, 128, {0.5f, 0.5f, 1, 1}, 3, {0.75f, 0, 1, 0.25f}},
        // Away from the band nothing is drawn.
        {"+x far tile", 128, 0, {0, 0, 0.5f, 0.5f}, 0, {}},
    };
    for (const Case& c : cases)
    {
        MovedStack moved(c.dx, c.dz);
        slClipmapUpdate update;
        ASSERT_TRUE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true)) << c.what;
        float sources[3][4], destinations[3][4];
        const int32_t pieces =
            slTerrainTextureCache::WrapPieces(update, c.tile, 1.0f / 1024, sources, destinations);
        ASSERT_EQ(pieces, c.pieces) << c.what;
        EXPECT_EQ(slTerrainTextureCache::TouchesBand(update, c.tile), pieces > 0) << c.what;
        for (int32_t k = 0; k < 4 && pieces > 0; ++k)
            EXPECT_FLOAT_EQ(destinations[0][k], c.destination[k]) << c.what << " " << k;
        // A piece keeps its size.
        for (int32_t p = 0; p < pieces; ++p)
        {
            EXPECT_FLOAT_EQ(destinations[p][2] - destinations[p][0], sources[p][2] - sources[p][0]) << c.what;
            EXPECT_FLOAT_EQ(destinations[p][3] - destinations[p][1], sources[p][3] - sources[p][1]) << c.what;
        }
    }
    // A sliver under one texel wide is skipped.
    MovedStack moved(128, 0);
    slClipmapUpdate update;
    ASSERT_TRUE(slTerrainTextureCache::ComputeUpdate(moved.stack, 3, &update, true));
    const float sliver[4] = {0.7f, 0, 0.7502f, 1};
    float sources[3][4], destinations[3][4];
    EXPECT_EQ(slTerrainTextureCache::WrapPieces(update, sliver, 1.0f / 1024, sources, destinations), 0);
}

TEST_F(TextureCacheTest, TilesOutsideTheClipmapsGetBitsTwoAndLoseTheirFades)
{
    MakeCache();
    RenderAt(1000, 1000);
    // Level 3 now covers x 984..1496, z 744..1256.
    EXPECT_EQ(slTerrainTextureCache::TileCallback(nullptr, cache.get(), 4, 3), 6u);
    EXPECT_EQ(slTerrainTextureCache::TileCallback(nullptr, cache.get(), 3, 3), 6u) << "reaches into level 3";
    // Every level rendered raised the fades of the resident blocks once per render of the channel.
    EXPECT_GT(cache->GetClipFade(slTerrainTextureCache::Diffuse, 7, 7), 0.0f);
    EXPECT_EQ(slTerrainTextureCache::TileCallback(nullptr, cache.get(), 7, 7), 2u);
    EXPECT_EQ(cache->GetClipFade(slTerrainTextureCache::Diffuse, 7, 7), 0.0f);
    EXPECT_EQ(cache->GetClipFade(slTerrainTextureCache::Normal, 7, 7), 0.0f);
    EXPECT_GT(cache->GetClipFade(slTerrainTextureCache::Normal, 4, 3), 0.0f) << "covered tiles keep theirs";
    // The fade reaches the shader at the tile's next set-up.
    EXPECT_LT(*Symbol("normalfadeinamount"), 1.0f);
    slTerrainTextureCache::TileCallback(nullptr, cache.get(), 7, 7);
    EXPECT_FLOAT_EQ(*Symbol("normalfadeinamount"), 1.0f);
    // The set-up bound the normal channel's default and the clipmap constants.
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmNormalTexture")),
              pmTextureDefaults_GetUnitNormalZ());
    // Each level's own texture, under its own symbol.
    const SlClipmapStack* stack = cache->GetController()->GetStack(0);
    for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
    {
        const std::string name = "diffuseclipTexture" + std::to_string(level);
        EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId(name.c_str())), stack->GetTexture(level)) << name;
        EXPECT_NE(stack->GetTexture(level), nullptr);
        for (int32_t other = 0; other < level; ++other)
            EXPECT_NE(stack->GetTexture(level), stack->GetTexture(other)) << level << " and " << other;
    }
}

TEST_F(TextureCacheTest, APreSplattedTextureSharpensFromBiasFourToZero)
{
    MakeCache();
    pmTexture* presplat = pmTexture_Create2D("presplat", 2048, 2048, 1, 1);
    ASSERT_NE(presplat, nullptr);
    slTerrainTextureRequestManager* table = cache->GetChannel(slTerrainTextureCache::Diffuse).preSplat;
    // The pool texture goes to the tile the request manager keeps.
    ASSERT_TRUE(table->PushFreeTexture(presplat));
    table->AddRequest(2, 5, 10.0f);
    table->EndFrame();
    slTerrainTextureRequestManager::Request* record = table->FindFirstWithoutTexture();
    ASSERT_NE(record, nullptr);
    record->texture = table->PopFreeTexture();
    std::vector<float> biases;
    for (int i = 0; i < 32; ++i)
    {
        cache->TextureSetup(2, 5);
        ASSERT_NE(DiffuseSampler(), nullptr);
        biases.push_back(DiffuseSampler()->mipLodBias);
    }
    EXPECT_FLOAT_EQ(biases[0], 4.0f);
    EXPECT_EQ(DiffuseSampler()->filter, 10);
    for (size_t i = 1; i < 31; ++i)
        EXPECT_LT(biases[i], biases[i - 1]) << i;
    EXPECT_GT(biases[30], 0.0f);
    EXPECT_EQ(biases[31], 0.0f) << "after 31 set-ups";
    EXPECT_EQ(cache->GetPreSplatFade(2, 5), 1.0f);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture")), presplat);
    const float* uv = Symbol("g_slTerrainDiffuseUVScaleOffset");
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[2], 0.0f);

    // A texture of another width is an ordinary tile texture: the fade starts again.
    pmTexture* small = pmTexture_Create2D("small", 1024, 1024, 1, 1);
    pmTexture_Destroy(record->texture);
    record->texture = pmTexture_AddReference(small);
    cache->TextureSetup(2, 5);
    EXPECT_EQ(cache->GetPreSplatFade(2, 5), 0.0f);
    EXPECT_EQ(DiffuseSampler()->addressU, 2);
    EXPECT_EQ(DiffuseSampler()->mipLodBias, pmSamplerState_TrilinearWrap.mipLodBias);
    pmTexture_Destroy(small);
    pmTexture_Destroy(presplat);
}

TEST_F(TextureCacheTest, WithClipMappingOffEveryTileGetsBitsTwoAndClipmapCallsDoNothing)
{
    MakeCache(true);
    EXPECT_EQ(cache->GetController(), nullptr);
    EXPECT_EQ(cache->GetClipmapTarget(), nullptr);
    cache->RequestClipmapSplats();
    cache->RenderNextClipmapLevel();
    cache->RenderAllClipmapLevels();
    cache->RenderClipmapLevel(0, 0, true);
    cache->RequestTexturesAroundCamera();
    EXPECT_EQ(io.reads.size(), 0u) << "no splat block was asked for";
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(slTerrainTextureCache::TileCallback(nullptr, cache.get(), x, y), 2u);
}

TEST_F(TextureCacheTest, ATileOutsideTheGridIsRefusedWithoutTouchingAnything)
{
    MakeCache();
    cache->TextureSetup(1, 1);
    const float before = *Symbol("diffusefadeinamount");
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("diffusefadeinamount"), 0.25f);
    for (auto [x, y] : {std::pair{8u, 0u}, {0u, 8u}, {1000u, 1000u}})
    {
        EXPECT_FALSE(cache->TextureSetup(x, y));
        EXPECT_EQ(slTerrainTextureCache::TileCallback(nullptr, cache.get(), x, y), 2u);
    }
    EXPECT_EQ(*Symbol("diffusefadeinamount"), 0.25f);
    EXPECT_NE(before, -1.0f);
    EXPECT_NE(scope.LogText().find("Out of bounds tile access in slTerrainTextureCache::TextureSetup\nx:8 y:0 = 8, max 64"),
              std::string::npos);
}

TEST_F(TextureCacheTest, SmallMovesUpdateInBandsAndMovesBeyondTheLevelRenderItWhole)
{
    MakeCache();
    RenderAt(1000, 1000);
    SlClipmapStack* stack = cache->GetController()->GetStack(0);
    const slClipmapLevel& level3 = stack->GetLevel(3);
    ASSERT_EQ(level3.wrapCase, -1);
    EXPECT_EQ(stack->GetValidatedRegion(3)[0], stack->GetBorder());
    EXPECT_EQ(level3.anchorMinX, 984);

    // 8 metres along +x: only the tiles that touch the band are drawn again.
    const uint32_t before = cache->GetClipmapTarget()->GetDrawCount();
    cache->GetController()->UpdateCentres(maVector3D(1008, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    cache->RenderClipmapLevel(3, 0, true);
    EXPECT_EQ(level3.wrapCase, 0);
    EXPECT_EQ(level3.lastMoveX, 8);
    EXPECT_FLOAT_EQ(level3.toroidalU, 8.0f / 512);
    EXPECT_EQ(level3.anchorMinX, 984) << "an incremental update keeps the anchor";
    // Level 3 spans tiles 3..5 along x and 2..4 along z; the band is in tile column 5.
    EXPECT_EQ(cache->GetClipmapTarget()->GetDrawCount() - before, 3u);
    EXPECT_EQ(stack->GetValidatedRegion(3)[2], stack->GetOneMinusBorder());

    // Further than the level's side: re-rendered whole, which moves the anchor.
    cache->GetController()->UpdateCentres(maVector3D(1600, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    cache->RequestClipmapSplats();
    io.FinishAll();
    cache->IsLoading();
    cache->RenderClipmapLevel(3, 0, true);
    EXPECT_EQ(level3.wrapCase, -1);
    EXPECT_EQ(level3.toroidalU, 0.0f);
    EXPECT_EQ(level3.anchorMinX, level3.current.minX);
}

TEST_F(TextureCacheTest, MissingSplatDataLeavesTheLevelPartlyValidated)
{
    MakeCache();
    cache->GetController()->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    // Nothing streamed yet: the first row misses its data and validation stops there.
    cache->RenderClipmapLevel(3, 1, false);
    EXPECT_EQ(cache->GetController()->GetStack(1)->GetValidatedRegion(3)[0], 2.0f);
    // Without asynchronous loading nothing is splatted, with an error.
    g_slTerrain_EnableAsyncLoading = false;
    cache->RenderClipmapLevel(2, 1, false);
    cache->RequestClipmapSplats();
    g_slTerrain_EnableAsyncLoading = true;
    EXPECT_NE(scope.LogText().find("g_slTerrain_EnableAsyncLoading is false. Clip-mapping only works with streaming!"),
              std::string::npos);
    // Once the blocks arrive every level validates to its border (the reads that drawing asked
    // for start during the first render and land before the second).
    RenderAt(1000, 1000);
    RenderAt(1000, 1000);
    for (int32_t level = 0; level < 4; ++level)
        EXPECT_EQ(cache->GetController()->GetStack(1)->GetValidatedRegion(level)[3],
                  cache->GetController()->GetStack(1)->GetOneMinusBorder())
            << level;
}

TEST_F(TextureCacheTest, OneLevelOfOneChannelAFrameRendersEveryLevelInEightFrames)
{
    MakeCache();
    cache->GetController()->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    cache->RequestClipmapSplats();
    io.FinishAll();
    cache->IsLoading();
    auto rendered = [&](int32_t stack, int32_t level) {
        return cache->GetController()->GetStack(stack)->GetValidatedRegion(level)[2] > 0.0f;
    };
    // Diffuse, then normal, then the next level.
    const std::pair<int32_t, int32_t> order[8] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (int32_t frame = 0; frame < 8; ++frame)
    {
        EXPECT_FALSE(rendered(order[frame].first, order[frame].second)) << frame;
        cache->RenderNextClipmapLevel();
        EXPECT_TRUE(rendered(order[frame].first, order[frame].second)) << frame;
        if (frame + 1 < 8)
        {
            EXPECT_FALSE(rendered(order[frame + 1].first, order[frame + 1].second)) << frame;
        }
    }
}

TEST_F(TextureCacheTest, TheFourHeaviestTilesAroundTheLookAheadPointArePreSplatted)
{
    MakeCache();
    // No engine camera: the look-ahead point is the diffuse level 0 centre, (1016, 1000): tile (3, 3).
    cache->GetController()->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    cache->RequestTexturesAroundCamera();
    for (int32_t c = 0; c < 2; ++c)
    {
        const slTerrainTextureRequestManager* table = cache->GetChannel(c).preSplat;
        ASSERT_EQ(table->GetCurrentCount(), 4u);
        auto holds = [table](uint32_t x, uint32_t y) {
            for (uint32_t i = 0; i < table->GetCurrentCount(); ++i)
                if (table->GetCurrent()[i].column == x && table->GetCurrent()[i].row == y)
                    return true;
            return false;
        };
        EXPECT_EQ(table->GetCurrent()[0].priority, 10.0f) << "highest first";
        // The centre (weight 10) and the first three of its four neighbours (weight 5) in row order.
        for (auto [x, y] : {std::pair{3u, 2u}, {2u, 3u}, {3u, 3u}, {4u, 3u}})
            EXPECT_TRUE(holds(x, y)) << c << ": " << x << ", " << y;
        EXPECT_FALSE(holds(3, 4)) << "as heavy as the lightest kept: not taken";
    }
}

TEST_F(TextureCacheTest, TheTilesNearestTheLookAheadPointAreComposedIntoThePoolOnce)
{
    MakeCache(false, 64);
    const slTerrainTextureRequestManager* diffuse = cache->GetChannel(slTerrainTextureCache::Diffuse).preSplat;
    EXPECT_EQ(diffuse->GetFreeCount(), 4u) << "the pool";
    // Nothing streamed yet: no tile can be composed, the pool stays free.
    cache->GetController()->UpdateCentres(maVector3D(1000, 0, 1000), maVector3D(1, 0, 0), 0.25f);
    cache->RequestTexturesAroundCamera();
    EXPECT_EQ(diffuse->GetFreeCount(), 4u);
    EXPECT_EQ(diffuse->GetResidentTexture(3, 3), nullptr);

    // The tile asked for above waits two level renders before its block is read.
    RenderAt(1000, 1000);
    RenderAt(1000, 1000);
    cache->RequestTexturesAroundCamera();
    EXPECT_EQ(diffuse->GetFreeCount(), 0u);
    pmTexture* centre = diffuse->GetResidentTexture(3, 3);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(pmTexture_GetWidth(centre), 64u);
    // The set-up binds it with the whole texture (scale 1, offset 0).
    cache->TextureSetup(3, 3);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture")), centre);
    EXPECT_EQ(Symbol("g_slTerrainDiffuseUVScaleOffset")[0], 1.0f);
    // The next frame wants the same tiles: they keep their textures.
    cache->RequestTexturesAroundCamera();
    EXPECT_EQ(diffuse->GetResidentTexture(3, 3), centre);
    EXPECT_EQ(diffuse->GetFreeCount(), 0u);
}

// ---------------------------------------------------------------------------
namespace
{
class RequestManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (pmTexture* texture : pool)
            pmTexture_Destroy(texture);
    }
    void FillPool(slTerrainTextureRequestManager& manager)
    {
        for (uint32_t i = pool.size(); i < manager.GetCapacity(); ++i)
            pool.push_back(pmTexture_Create2D("pool", 16, 16, pmTextureFormat(1), 1));
        for (pmTexture* texture : pool)
            manager.PushFreeTexture(texture);
    }
    // Gives every current record without a texture one from the free list.
    static void Compose(slTerrainTextureRequestManager& manager)
    {
        while (slTerrainTextureRequestManager::Request* record = manager.FindFirstWithoutTexture())
        {
            record->texture = manager.PopFreeTexture();
            if (record->texture == nullptr)
                break;
        }
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    std::vector<pmTexture*> pool;
};
}  // namespace

TEST_F(RequestManagerTest, TheHighestPrioritiesOfAFrameAreKept)
{
    struct Case
    {
        const char* what;
        uint32_t capacity;
        std::vector<float> priorities;  // tile i at (i, 0)
        std::vector<float> kept;         // highest first
    };
    const Case cases[] = {
        {"capacity 2 fed 1, 5, 3", 2, {1, 5, 3}, {5, 3}},
        {"a lower one is dropped", 2, {5, 3, 1}, {5, 3}},
        {"an equal one is dropped", 2, {4, 2, 2}, {4, 2}},
        {"a new lowest is found after a replacement", 3, {1, 2, 3, 4, 5}, {5, 4, 3}},
        {"fewer than the capacity", 4, {2, 7}, {7, 2}},
        {"capacity 0 holds one", 0, {1, 9, 4}, {9}},
    };
    for (const Case& c : cases)
    {
        slTerrainTextureRequestManager manager(c.capacity);
        for (size_t i = 0; i < c.priorities.size(); ++i)
            manager.AddRequest(uint32_t(i), 0, c.priorities[i]);
        manager.EndFrame();
        ASSERT_EQ(manager.GetCurrentCount(), c.kept.size()) << c.what;
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(manager.GetCurrent()[i].priority, c.kept[i]) << c.what;
        EXPECT_EQ(manager.GetGatheringCount(), 0u) << c.what;
    }
}

TEST_F(RequestManagerTest, ATileWantedAgainKeepsItsTextureAndDroppedTilesFreeTheirs)
{
    slTerrainTextureRequestManager manager(2);
    FillPool(manager);
    EXPECT_EQ(manager.GetFreeCount(), 2u);
    manager.AddRequest(1, 1, 10.0f);
    manager.AddRequest(2, 1, 5.0f);
    manager.EndFrame();
    Compose(manager);
    pmTexture* first = manager.GetResidentTexture(1, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(manager.GetResidentTexture(2, 1), nullptr);
    EXPECT_EQ(manager.GetFreeCount(), 0u);
    EXPECT_EQ(manager.GetResidentTexture(3, 3), nullptr);

    // Next frame: (1, 1) again, (2, 1) replaced by (4, 4).
    manager.AddRequest(4, 4, 7.0f);
    manager.AddRequest(1, 1, 9.0f);
    manager.EndFrame();
    EXPECT_EQ(manager.GetResidentTexture(1, 1), first) << "no recomposition";
    EXPECT_EQ(manager.GetResidentTexture(4, 4), nullptr);
    EXPECT_EQ(manager.GetFreeCount(), 1u) << "the dropped tile's texture";
    ASSERT_NE(manager.FindFirstWithoutTexture(), nullptr);
    EXPECT_EQ(manager.FindFirstWithoutTexture()->column, 4u);
    Compose(manager);
    EXPECT_EQ(manager.FindFirstWithoutTexture(), nullptr);

    // Nothing wanted: every texture goes back.
    manager.EndFrame();
    EXPECT_EQ(manager.GetCurrentCount(), 0u);
    EXPECT_EQ(manager.GetFreeCount(), 2u);
    manager.AddRequest(5, 5, 1.0f);
    manager.EndFrame();
    Compose(manager);
    manager.DebugPrint();
    EXPECT_NE(scope.LogText().find("Request 0005 0005 at 1 ("), std::string::npos);
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetFreeCount(), 2u);
    EXPECT_EQ(manager.GetResidentTexture(5, 5), nullptr);
}

TEST_F(RequestManagerTest, AFullFreeListRefusesMoreTextures)
{
    slTerrainTextureRequestManager manager(2);
    FillPool(manager);
    pmTexture* extra = pmTexture_Create2D("extra", 16, 16, pmTextureFormat(1), 1);
    const int32_t references = pmTexture_GetReferenceCount(extra);
    EXPECT_FALSE(manager.PushFreeTexture(extra));
    EXPECT_EQ(manager.GetFreeCount(), 2u);
    EXPECT_EQ(pmTexture_GetReferenceCount(extra), references) << "no reference taken";
    EXPECT_NE(scope.LogText().find("PushFreeTexture"), std::string::npos);
    EXPECT_FALSE(manager.PushFreeTexture(nullptr));
    pmTexture_Destroy(extra);
    // The pool comes back in last-in first-out order and then runs dry.
    EXPECT_EQ(manager.PopFreeTexture(), pool[1]);
    EXPECT_EQ(manager.PopFreeTexture(), pool[0]);
    EXPECT_EQ(manager.PopFreeTexture(), nullptr);
    pmTexture_Destroy(pool[0]);
    pmTexture_Destroy(pool[1]);
}
