// A clipmap level splatted from a terrain's splat data on a headless GL context (llvmpipe):
// every tile's rectangle holds its atlas colour, an incremental update after a small camera move
// draws only the band and matches a full render read through the toroidal offset, and the ground
// rules change the ground inside a tile. The terrain tool's far normal tiles are the box filter of
// what the splat target draws from the tiles' normal splats.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "TW_ReferenceImage.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Level 3 of a stack over 200-metre tiles is 400 metres wide: at 400 texels a texel is a metre.
constexpr uint32_t k_clipResolution = 400;
// Two flat grounds (data/textures/splat_grass_d.dds.txt, splat_earth_d.dds.txt), alternating by
// tile in the splat layout of the test's own level (no ground rules).
constexpr uint32_t k_clipCellColours[2] = {0xB09060u, 0x507838u};
constexpr const char* k_clipSplats = "seed 90\nsplatlas 128 128\nground splat_grass 64 64\nground splat_earth 32 32\n"
                                     "scatter 4 0.15 0.45\npages 4 32\n";

// The level's texels as 0xRRGGBB, top row (v = 0) first.
std::vector<uint32_t> ClipmapRead(slSplatTarget* target)
{
    std::vector<uint32_t> words(size_t(k_clipResolution) * k_clipResolution, 0);
    EXPECT_GE(pmTarget_GetPixels(target->GetTarget(), words.data(), words.size() * 4), 0);
    for (uint32_t& word : words)
        word &= 0xFFFFFFu;
    return words;
}

bool ClipmapNear(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

class ClipmapGLTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (control.Get() == nullptr)
            return;
        io.FinishAll();
        cache.reset();
        if (atlas != nullptr)
            pmTexture_Destroy(atlas);
    }
    // A level of 16 x 16 tiles of 200 metres, tile (8, 8) at the origin, rising by the given
    // height a tile along x (flat by default), its files made by the terrain tool from the given
    // splat layout (the two grounds above by default) under directory.
    void BuildLevel(const char* splats = k_clipSplats, int heightPerTile = 0)
    {
        const std::string data = twBinaryDir() + "/data/";
        {
            std::ofstream grid(level.Path() + "/terrain.txt");
            grid << "grid 16 16 200 -1600 -1600\n";
            for (int row = 0; row <= 16; ++row)
            {
                grid << "row";
                for (int column = 0; column <= 16; ++column)
                    grid << " " << column * heightPerTile;
                grid << "\n";
            }
            std::ofstream(level.Path() + "/splats.txt") << splats;
        }
        directory = level.Path() + "/out/";
        std::filesystem::create_directories(directory);
        const std::string build = twBinaryDir() + "/tools/twterrain build " + level.Path() + "/terrain.txt " +
                                  directory + " 1 131072 " + data + "textures > " + level.Path() + "/twterrain.txt 2>&1";
        ASSERT_EQ(std::system(build.c_str()), 0) << twReadFile(level.Path() + "/twterrain.txt");
    }
    // The level of BuildLevel and its texture cache.
    void MakeCache(const char* splats = k_clipSplats, int heightPerTile = 0)
    {
        BuildLevel(splats, heightPerTile);
        if (HasFatalFailure())
            return;
        atlas = pmTexture_LoadFile((directory + "DiffuseSplatlas.dds").c_str());
        ASSERT_NE(atlas, nullptr) << "the terrain tool writes DiffuseSplatlas.dds";
        ASSERT_EQ(pmTexture_GetKind(atlas), int32_t(pmTextureKind_Volume));
        slTerrainTextureCacheSetup setup;
        setup.tilesX = setup.tilesY = 16;
        setup.originX = setup.originY = 8;
        setup.tileSize = 200.0f;
        setup.clipmapResolution = k_clipResolution;
        setup.directory = directory.c_str();
        setup.splatBlockSize = 65536;
        setup.splatBlockCount = 9;
        setup.splatActiveCount = 4;
        setup.diffuseSplatlas = atlas;
        setup.normalSplatlas = atlas;
        cache = std::make_unique<slTerrainTextureCache>(setup);
        ASSERT_TRUE(cache->GetChannel(0).splatLoader != nullptr);
    }
    void Place(float x, float z)
    {
        cache->GetController()->UpdateCentres(maVector3D(x, 0, z), maVector3D(1, 0, 0), 0.25f);
        cache->RequestClipmapSplats();
        io.FinishAll();
        cache->IsLoading();
    }
    void RenderLevel(int32_t level, bool incremental)
    {
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        cache->RenderClipmapLevel(level, 0, incremental);
        pmRenderControl_EndRender();
    }
    void RenderLevel3(bool incremental) { RenderLevel(3, incremental); }
    // The diffuse stack's level texture, read through the clipmap target.
    std::vector<uint32_t> ReadLevel(int32_t level)
    {
        cache->GetClipmapTarget()->SetColorTexture(cache->GetController()->GetStack(0)->GetTexture(level));
        return ClipmapRead(cache->GetClipmapTarget());
    }

    pmTestControl control{pmBackEnd_Headless, 64, 64};
    slSplatTestGLScope shaders{control.Get() != nullptr};
    slTerrainTestScope scope;
    slTerrainTestIO io;
    twScopedTempDir level;
    std::string directory;
    pmTexture* atlas = nullptr;
    std::unique_ptr<slTerrainTextureCache> cache;
};
}  // namespace

TEST_F(ClipmapGLTest, ALevelHoldsEachTilesAtlasColourAndAnIncrementalUpdateMatchesAFullRender)
{
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    MakeCache();
    ASSERT_NE(cache->GetClipmapTarget(), nullptr);
    // Both splat shaders compile and link.
    EXPECT_NE(pmShader_Find("SL_SplatPCT3"), nullptr) << scope.LogText();
    EXPECT_NE(pmShader_Find("SL_SplatNormalPCT3"), nullptr) << scope.LogText();
    // Level 3 at x 37..437, z 10..410 (camera at (50, 210) looking along +x): tiles 8..10 both ways.
    Place(50, 210);
    RenderLevel3(false);
    const slClipmapLevel& level = cache->GetController()->GetStack(0)->GetLevel(3);
    ASSERT_EQ(level.current.minX, 37);
    ASSERT_EQ(level.current.minZ, 10);
    std::vector<uint32_t> full = ClipmapRead(cache->GetClipmapTarget());
    const float* validated = cache->GetController()->GetStack(0)->GetValidatedRegion(3);
    EXPECT_LE(validated[0], cache->GetController()->GetStack(0)->GetBorder()) << scope.LogText();
    EXPECT_GE(validated[3], cache->GetController()->GetStack(0)->GetOneMinusBorder());

    // Each tile's rectangle (in texels, one a metre) holds its cell's colour.
    uint32_t checked = 0;
    for (int32_t tileZ = 8; tileZ <= 10; ++tileZ)
        for (int32_t tileX = 8; tileX <= 10; ++tileX)
        {
            const int32_t x0 = std::max((tileX - 8) * 200 - level.current.minX, 0);
            const int32_t x1 = std::min((tileX - 7) * 200 - level.current.minX, int32_t(k_clipResolution));
            const int32_t z0 = std::max((tileZ - 8) * 200 - level.current.minZ, 0);
            const int32_t z1 = std::min((tileZ - 7) * 200 - level.current.minZ, int32_t(k_clipResolution));
            const uint32_t expected = k_clipCellColours[(tileX + tileZ) % 2];
            for (int32_t z = z0 + 1; z < z1 - 1; z += 7)
                for (int32_t x = x0 + 1; x < x1 - 1; x += 7)
                {
                    const uint32_t texel = full[size_t(z) * k_clipResolution + x];
                    ASSERT_TRUE(ClipmapNear(texel, expected))
                        << std::hex << texel << " at " << std::dec << x << ", " << z << " in tile " << tileX << ", "
                        << tileZ;
                    ++checked;
                }
        }
    EXPECT_GT(checked, 2000u);

    // Three metres (texels) along +x: only the band's quads are drawn, wrapped to the left edge.
    Place(53, 210);
    pmDrawStats_Reset();
    RenderLevel3(true);
    ASSERT_EQ(level.wrapCase, 0) << "incremental";
    // The band (x 397..400 of the new square, world 437..440) lies in tile column 10 and crosses
    // tile rows 8..10.
    EXPECT_EQ(pmDrawStats_Get().draws, 3u);
    const std::vector<uint32_t> incremental = ClipmapRead(cache->GetClipmapTarget());
    EXPECT_FLOAT_EQ(level.toroidalU, 3.0f / 400.0f);

    // A full render of the same square, read through the toroidal offset, is the same picture.
    RenderLevel3(false);
    ASSERT_EQ(level.wrapCase, -1);
    const std::vector<uint32_t> reference = ClipmapRead(cache->GetClipmapTarget());
    uint32_t mismatches = 0;
    for (uint32_t z = 0; z < k_clipResolution; ++z)
        for (uint32_t x = 0; x < k_clipResolution; ++x)
        {
            const uint32_t wrapped = (x + 3) % k_clipResolution;
            if (!ClipmapNear(incremental[size_t(z) * k_clipResolution + wrapped], reference[size_t(z) * k_clipResolution + x]))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
}

// Levels 3 and 2 rendered one after the other each keep their own content: looked up as the
// terrain shader does (the finest level whose validated region holds the point, else the next),
// every point of level 3's square shows its tile's colour, from level 2 inside level 2's region
// and from level 3 outside it. An incremental update of level 3 leaves level 2's texture alone.
TEST_F(ClipmapGLTest, EachLevelKeepsItsOwnContentAndTheFinerLevelShowsInsideItsRegion)
{
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    MakeCache();
    ASSERT_NE(cache->GetClipmapTarget(), nullptr);
    const SlClipmapStack* stack = cache->GetController()->GetStack(0);
    for (int32_t level = 1; level < SlClipmapStack::LevelCount; ++level)
        ASSERT_NE(stack->GetTexture(level), stack->GetTexture(level - 1));
    Place(50, 210);
    RenderLevel(3, false);
    RenderLevel(2, false);
    // Level 3: x 37..437, z 10..410 at a metre a texel; level 2: x 37..237, z 110..310 at half a metre.
    const slClipmapRect coarse = stack->GetLevel(3).current, fine = stack->GetLevel(2).current;
    ASSERT_EQ(coarse.minX, 37);
    ASSERT_EQ(coarse.minZ, 10);
    ASSERT_EQ(fine.minX, 37);
    ASSERT_EQ(fine.minZ, 110);
    ASSERT_EQ(fine.sizeX, 200);
    const std::vector<uint32_t> texels[2] = {ReadLevel(2), ReadLevel(3)};
    const slClipmapRect* rects[2] = {&fine, &coarse};
    const float* regions[2] = {stack->GetValidatedRegion(2), stack->GetValidatedRegion(3)};
    for (const float* region : regions)
    {
        EXPECT_LE(region[0], stack->GetBorder()) << scope.LogText();
        EXPECT_GE(region[3], stack->GetOneMinusBorder());
    }

    uint32_t fromLevel[2] = {0, 0};
    // Inside the three-texel border the validated regions keep.
    for (int32_t z = coarse.minZ + 4; z < coarse.maxZ - 4; z += 5)
        for (int32_t x = coarse.minX + 4; x < coarse.maxX - 4; x += 5)
        {
            // Away from the tile edges, where the two grounds meet.
            const int32_t ex = (x + 1600) % 200, ez = (z + 1600) % 200;
            if (ex < 2 || ex > 198 || ez < 2 || ez > 198)
                continue;
            int32_t pick = -1;
            float u = 0.0f, v = 0.0f;
            for (int32_t i = 0; i < 2 && pick < 0; ++i)
            {
                u = (float(x) + 0.5f - float(rects[i]->minX)) / float(rects[i]->sizeX);
                v = (float(z) + 0.5f - float(rects[i]->minZ)) / float(rects[i]->sizeZ);
                if (u >= regions[i][0] && v >= regions[i][1] && u <= regions[i][2] && v <= regions[i][3])
                    pick = i;
            }
            ASSERT_GE(pick, 0) << x << ", " << z;
            const uint32_t column = std::min(uint32_t(u * float(k_clipResolution)), k_clipResolution - 1);
            const uint32_t row = std::min(uint32_t(v * float(k_clipResolution)), k_clipResolution - 1);
            const uint32_t texel = texels[pick][size_t(row) * k_clipResolution + column];
            const int32_t tileX = (x + 1600) / 200, tileZ = (z + 1600) / 200;
            const uint32_t expected = k_clipCellColours[(tileX + tileZ) % 2];
            ASSERT_TRUE(ClipmapNear(texel, expected)) << std::hex << texel << " for " << expected << std::dec << " at "
                                                      << x << ", " << z << " from level " << (pick == 0 ? 2 : 3);
            ++fromLevel[pick];
        }
    EXPECT_GT(fromLevel[0], 1000u) << "inside level 2";
    EXPECT_GT(fromLevel[1], 2000u) << "outside level 2";

    // Three metres along +x: level 3 is updated incrementally into its own texture only.
    Place(53, 210);
    RenderLevel(3, true);
    ASSERT_EQ(stack->GetLevel(3).wrapCase, 0) << "incremental";
    EXPECT_TRUE(ReadLevel(2) == texels[0]) << "level 2's texture changed";
}

// The ground rules are asked inside a tile, not only at its centre: on a level rising 100 a tile
// along x, earth below 830 and grass above, tile 8 (centre 850, grass) wears earth over its
// western 0.3, and the picture of the level matches its reference.
TEST_F(ClipmapGLTest, TheGroundRulesChangeTheGroundInsideATile)
{
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    MakeCache("seed 90\nsplatlas 128 128\nground splat_grass 64 64\nground splat_earth 32 32\n"
              "choose splat_earth -1000 830 0 10\nchoose splat_grass 830 100000 0 10\nscatter 0 0.15 0.45\n"
              "pages 4 32\n",
              100);
    // Level 3 over x -200..200 (tiles 7 and 8), z -200..200.
    Place(-187, 0);
    RenderLevel3(false);
    const slClipmapLevel& level = cache->GetController()->GetStack(0)->GetLevel(3);
    ASSERT_EQ(level.current.minX, -200);
    ASSERT_EQ(level.current.minZ, -200);
    std::vector<uint32_t> texels = ClipmapRead(cache->GetClipmapTarget());
    const uint32_t grass = k_clipCellColours[0], earth = k_clipCellColours[1];
    // World x of the texel column is column - 200; the ground's weight is blended over the
    // sixth of a tile that holds its edge (x 33..67).
    struct Case
    {
        int32_t worldX;
        uint32_t colour;
    };
    for (const Case& c : {Case{-150, earth}, Case{-10, earth}, Case{10, earth}, Case{30, earth}, Case{70, grass},
                          Case{100, grass}, Case{190, grass}})
        for (int32_t z : {20, 200, 380})
        {
            const uint32_t texel = texels[size_t(z) * k_clipResolution + size_t(c.worldX + 200)];
            EXPECT_TRUE(ClipmapNear(texel, c.colour))
                << std::hex << texel << " for " << c.colour << std::dec << " at x " << c.worldX << ", row " << z;
        }
    // Between the two, the texels step from earth to grass.
    const size_t row = 200 * size_t(k_clipResolution);
    EXPECT_FALSE(ClipmapNear(texels[row + 250], earth));
    EXPECT_FALSE(ClipmapNear(texels[row + 250], grass));

    std::vector<uint8_t> picture;
    for (uint32_t texel : texels)
        picture.insert(picture.end(), {uint8_t(texel >> 16), uint8_t(texel >> 8), uint8_t(texel), 0xFF});
    const std::string reference = std::string(TW_TERRAIN_REFERENCE_DIR) + "/clipmap_ground_rules.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(k_clipResolution), int(k_clipResolution), 4, picture.data(),
                       int(k_clipResolution * 4));
    const size_t total = size_t(k_clipResolution) * k_clipResolution;
    EXPECT_GE(twCompareWithReference(picture.data(), k_clipResolution,
                                     k_clipResolution, 4, reference, 2)
                  .matching,
              total - total / 200)
        << reference;
}

// The terrain tool's far normal tile (Tile_XXXX_YYYY_N.dds, 32 texels a side with every level) is
// the picture the splat target draws from the tile's normal splats with the normal splatlas,
// box-filtered down from 128 texels: on tiles of rough rock with a scatter of turned splats over
// it, and on a tile where the ground rules blend rock into flat grass.
TEST_F(ClipmapGLTest, TheFarNormalTileIsTheBoxFilterOfTheTilesSplattedNormal)
{
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    struct Case
    {
        const char* what;
        const char* splats;
        int heightPerTile;
        uint32_t x, y;
    };
    const Case cases[] = {
        {"rock by tile, scattered", "seed 90\nsplatlas 128 128\nground splat_grass 64 64\nground splat_rock 32 32\n"
                                    "scatter 12 0.12 0.45\npages 4 32\n", 0, 4, 5},
        {"rock into grass by the rules", "seed 90\nsplatlas 128 128\nground splat_grass 64 64\nground splat_rock 32 32\n"
                                         "choose splat_rock -1000 830 0 10\nchoose splat_grass 830 100000 0 10\n"
                                         "scatter 6 0.15 0.45\npages 4 32\n", 100, 8, 5}};
    constexpr uint32_t side = 128, far = 32, factor = side / far;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuildLevel(c.splats, c.heightPerTile);
        ASSERT_FALSE(HasFatalFailure());

        std::vector<uint8_t> file;
        ASSERT_TRUE(slTerrainFile_ReadWhole(slTerrainTileTexture_FileName(directory.c_str(), c.x, c.y, 'N'), &file));
        pmDdsImage image{};
        const char* reason = nullptr;
        std::vector<uint32_t> tool;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, &reason)) << reason;
        ASSERT_TRUE(pmDds_DecodeLevel0(image, &tool));
        ASSERT_EQ(image.width, far);
        ASSERT_EQ(image.height, far);
        EXPECT_EQ(image.levels, 6u);

        pmTexture* volume = pmTexture_LoadFile((directory + "NormalSplatlas.dds").c_str());
        ASSERT_NE(volume, nullptr);
        slSplatData* data = slSplatData::Load(slSplatData_TileFileName(directory.c_str(), c.x, c.y, 'N').c_str());
        ASSERT_NE(data, nullptr);
        slSplatTarget target(side, side, nullptr, pmTextureFormat(10), false);
        pmTexture* colour = target.CreateMatchingTexture(1);
        target.SetColorTexture(colour);
        target.SetMode(1);
        target.SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(volume, &pmSamplerState_TrilinearWrap2);
        data->Render(&target);
        pmRenderControl_EndRender();
        std::vector<uint32_t> splatted(size_t(side) * side);
        ASSERT_GE(pmTarget_GetPixels(target.GetTarget(), splatted.data(), splatted.size() * 4), 0);
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        target.SetColorTexture(nullptr);
        pmTexture_Destroy(colour);
        slSplatData::Destroy(data);
        pmTexture_Destroy(volume);

        // Red, green and blue of the splatted picture's blocks against the tool's texels.
        int worst = 0, lowest = 255, highest = 0;
        for (uint32_t j = 0; j < far; ++j)
            for (uint32_t i = 0; i < far; ++i)
                for (int shift : {16, 8, 0})
                {
                    int sum = 0;
                    for (uint32_t b = 0; b < factor * factor; ++b)
                        sum += int(splatted[size_t(j * factor + b / factor) * side + i * factor + b % factor] >> shift & 0xFF);
                    const int mean = (sum + int(factor * factor) / 2) / int(factor * factor);
                    const int texel = int(tool[size_t(j) * far + i] >> shift & 0xFF);
                    worst = std::max(worst, std::abs(mean - texel));
                    if (shift == 16)
                    {
                        lowest = std::min(lowest, texel);
                        highest = std::max(highest, texel);
                    }
                }
        EXPECT_LE(worst, 2);
        // The tile has relief to compare: its tilt along x varies.
        EXPECT_GE(highest - lowest, 24);
    }
}
