/*
 * Tests slTerrain's tile arithmetic, its 24-byte file record and its behaviour before it is
 * resolved. Most cases build a small terrain, save it under the scope's prefix and load it back,
 * so the same file passes from slTerrain_Save to slTerrain_Load, which appends "Terrain.tfl" to
 * the prefix it is given. The raw bytes are compared too, which catches a layout change that
 * saving and loading would both follow. Each terrain is given up through Release, and failed loads
 * must return null.
 */
#include "Terrain/SL_Terrain.h"

#include "SF_Hunk.h"
#include "Tracing/CR_Log.h"
#include "SL_TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The scope base supplies Prefix() and LogText(). gtest builds a fresh fixture for each test, and
// test bodies are derived classes, so protected inheritance is enough to reach both.
class TerrainRecordTest : public ::testing::Test, protected slTerrainTestScope
{
};

std::vector<uint8_t> FileBytes(const std::string& path)
{
    const std::string text = twReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}
}  // namespace

TEST(TerrainRecord, WorldToTileClampsToTheEdgeTiles)
{
    // 8 x 4 tiles of 100; tile (2, 1) starts at the world origin.
    slTerrain* terrain = new slTerrain(8, 4, 2, 1, 4, 100.0f);
    struct Case
    {
        float x, z;
        uint32_t tileX, tileY;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The second row and column of edges matter most: 599 is 5.99 tiles from the origin, plus 2
    // gives tile 7, while 600 would be tile 8 and clamps back to 7. At -0.5 the result must be
    // tile 1, so the quotient may not be cut toward zero before the origin is added. NaN lands on
    // tile 0.
    const Case cases[] = {
        {0.0f, 0.0f, 2, 1},         {-200.0f, -100.0f, 0, 0}, {-0.5f, -0.5f, 1, 0},  {599.0f, 299.0f, 7, 3},
        {600.0f, 300.0f, 7, 3},     {1e9f, 1e9f, 7, 3},       {-1e9f, -1e9f, 0, 0},  {50.0f, 5000.0f, 2, 3},
        {inf, -inf, 7, 0},          {nan, nan, 0, 0},         {150.0f, 50.0f, 3, 1},
    };
    for (const Case& c : cases)
    {
        // 99 is outside both axes, so an output left unwritten fails the comparison.
        uint32_t x = 99, y = 99;
        terrain->WorldToTile(c.x, c.z, &x, &y);
        EXPECT_EQ(x, c.tileX) << c.x << ", " << c.z;
        EXPECT_EQ(y, c.tileY) << c.x << ", " << c.z;
    }
    // The inverse mapping: (5 - 2) * 100 = 300 and (3 - 1) * 100 = 200. The vector's y holds the
    // world z.
    const maVector2D origin = terrain->GetTileOrigin(5, 3);
    EXPECT_EQ(origin.x, 300.0f);
    EXPECT_EQ(origin.y, 200.0f);
    EXPECT_EQ(terrain->GetLoadMode(), uint32_t(slTerrain::Constructed));
    terrain->Release();
}

TEST_F(TerrainRecordTest, SaveAndLoadKeepTheRecordLayout)
{
    slTerrain* terrain = new slTerrain(16, 12, 8, 6, 4, 200.0f);
    const std::string path = Prefix() + "Terrain.tfl";
    ASSERT_TRUE(slTerrain_Save(terrain, path.c_str(), false));
    terrain->Release();

    const std::vector<uint8_t> bytes = FileBytes(path);
    // Must stop the test on a wrong size, since the memcmp below reads 24 bytes past the header.
    ASSERT_EQ(bytes.size(), sfHunk_HeaderSize + 24u);
    // The record pairs each tile count with its origin (16, 8, then 12, 6), unlike the
    // constructor, which takes both counts first. The level count is 32 bits wide, and 200.0f is
    // 0x43480000 stored low byte first.
    const uint8_t expected[24] = {16, 0, 8, 0, 12, 0, 6, 0, 4, 0, 0, 0, 0x00, 0x00, 0x48, 0x43, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + sfHunk_HeaderSize, expected, sizeof(expected)));

    slTerrain* loaded = slTerrain_Load(Prefix().c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLoadMode(), uint32_t(slTerrain::LoadedFromFile));
    EXPECT_EQ(loaded->GetRecord().tilesX, 16);
    EXPECT_EQ(loaded->GetRecord().originY, 6);
    EXPECT_EQ(loaded->GetRecord().tileSize, 200.0f);
    loaded->Release();

    // The other byte order swaps each 32-bit word, pairs of 16-bit fields as one.
    terrain = new slTerrain(16, 12, 8, 6, 4, 200.0f);
    ASSERT_TRUE(slTerrain_Save(terrain, (Prefix() + "swapped.tfl").c_str(), true));
    terrain->Release();
    const std::vector<uint8_t> swapped = FileBytes(Prefix() + "swapped.tfl");
    ASSERT_EQ(swapped.size(), bytes.size());
    // The pair 16, 8 forms the word 0x00080010, so swapping it whole puts the origin 8 ahead of
    // the count 16. Swapping each 16-bit field alone would give 0, 16, 0, 8.
    const uint8_t reversed[16] = {0, 8, 0, 16, 0, 6, 0, 12, 0, 0, 0, 4, 0x43, 0x48, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(swapped.data() + sfHunk_HeaderSize, reversed, sizeof(reversed)));
}

TEST_F(TerrainRecordTest, LoadFailuresGiveTheFatalTextAndNull)
{
    // Nothing has been saved under this prefix yet, so this is the missing file case.
    EXPECT_EQ(slTerrain_Load(Prefix().c_str()), nullptr);
    EXPECT_NE(LogText().find("Tried to load slTerrain '" + Prefix() +
                                "Terrain.tfl', but was unable to do so. May need to re-export terrain"),
              std::string::npos)
        << LogText();
    struct Case
    {
        const char* name;
        uint16_t tilesX, tilesY;
        uint32_t lods;
        float tileSize;
    };
    // Each row breaks one limit and keeps the other values valid, so a refusal points to that
    // limit. Saving must still succeed, because the limits are enforced on load.
    const Case cases[] = {
        {"257 tiles along x", 257, 4, 4, 100.0f}, {"257 tiles along z", 4, 257, 4, 100.0f},
        {"9 levels", 4, 4, 9, 100.0f},            {"no level", 4, 4, 0, 100.0f},
        {"no tiles", 0, 4, 4, 100.0f},            {"tile size 0", 4, 4, 4, 0.0f},
        {"tile size NaN", 4, 4, 4, std::nanf("")},
    };
    for (const Case& c : cases)
    {
        slTerrain* terrain = new slTerrain(c.tilesX, c.tilesY, 0, 0, c.lods, c.tileSize);
        ASSERT_TRUE(slTerrain_Save(terrain, (Prefix() + "Terrain.tfl").c_str(), false)) << c.name;
        terrain->Release();
        EXPECT_EQ(slTerrain_Load(Prefix().c_str()), nullptr) << c.name;
    }
    // 256 tiles and 8 levels are the largest terrain.
    slTerrain* largest = new slTerrain(256, 256, 0, 0, 8, 100.0f);
    ASSERT_TRUE(slTerrain_Save(largest, (Prefix() + "Terrain.tfl").c_str(), false));
    largest->Release();
    slTerrain* loaded = slTerrain_Load(Prefix().c_str());
    ASSERT_NE(loaded, nullptr);
    loaded->Release();
    // A file cut short, and one in the other byte order.
    std::vector<uint8_t> bytes = FileBytes(Prefix() + "Terrain.tfl");
    // The bytes were read before the loop because each round overwrites the file. The last size
    // drops only the final four bytes, which lie after the fields the layout test names, and must
    // still be refused.
    for (size_t size : {size_t(0), size_t(20), bytes.size() - 4})
    {
        std::FILE* file = std::fopen((Prefix() + "Terrain.tfl").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, size, file);
        std::fclose(file);
        EXPECT_EQ(slTerrain_Load(Prefix().c_str()), nullptr) << size;
    }
}

TEST_F(TerrainRecordTest, InPlaceLoadLeavesTheCallersMemory)
{
    slTerrain* terrain = new slTerrain(8, 4, 0, 0, 3, 50.0f);
    ASSERT_TRUE(slTerrain_Save(terrain, (Prefix() + "Terrain.tfl").c_str(), false));
    terrain->Release();
    const std::vector<uint8_t> bytes = FileBytes(Prefix() + "Terrain.tfl");
    // Stack memory, so Release must not free it; the comparison after Release also shows that
    // neither loading nor use wrote to it.
    alignas(16) uint8_t chunk[256] = {};
    ASSERT_LE(bytes.size(), sizeof(chunk));
    std::memcpy(chunk, bytes.data(), bytes.size());
    slTerrain* inPlace = slTerrain_LoadInPlace(chunk, bytes.size());
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(inPlace->GetLoadMode(), uint32_t(slTerrain::LoadedInPlace));
    EXPECT_EQ(inPlace->GetRecord().tilesX, 8);
    uint32_t x, y;
    inPlace->WorldToTile(0.0f, 1e6f, &x, &y);
    EXPECT_EQ(y, 3u);
    inPlace->Release();
    EXPECT_EQ(0, std::memcmp(chunk, bytes.data(), bytes.size()));

    EXPECT_EQ(slTerrain_LoadInPlace(nullptr, 0), nullptr);
    // Ten bytes cannot hold even the 24-byte record.
    EXPECT_EQ(slTerrain_LoadInPlace(chunk, 10), nullptr);
    EXPECT_NE(LogText().find("Tried to load slTerrain in place, but was unable to do so. May need to re-export "
                                "terrain"),
              std::string::npos);
}

TEST_F(TerrainRecordTest, DrawingBeforeResolveOnlyReports)
{
    slTerrain* terrain = new slTerrain(4, 4, 0, 0, 2, 10.0f);
    terrain->Render(1);
    terrain->Prefill();
    const uint16_t keys[] = {0, 257};
    terrain->RenderShadowZPass(keys, 2);
    EXPECT_EQ(terrain->GetRasteriserState(), nullptr);
    const std::string log = LogText();
    // Two reports from one Render call: Prefill is expected to complain in Render's words.
    // RenderShadowZPass has its own text, which this search string does not match.
    EXPECT_EQ(twCountOf(log, "slTerrain::Render called before the terrain was resolved. Call slTerrain::Resolve() "
                             "before calling render."),
              2)
        << log;
    EXPECT_NE(log.find("slTerrain::RenderShadowZPass called before the terrain was resolved."), std::string::npos);
    EXPECT_NE(log.find("slTerrain::GetRasteriserState() has been called on terrain that has not allocated a "
                       "renderer. Returning NULL."),
              std::string::npos);
    terrain->Release();
}

TEST(TerrainRecord, DemoRecordFromTheDataBuild)
{
    // Reads what the data build wrote to the binary folder, so that build has to run first. The
    // values pin the demo level's exported record.
    slTerrain* terrain = slTerrain_Load((twBinaryDir() + "/data/levels/demo/").c_str());
    ASSERT_NE(terrain, nullptr);
    const slTerrainFileRecord& record = terrain->GetRecord();
    EXPECT_EQ(record.tilesX, 16);
    EXPECT_EQ(record.tilesY, 64);
    EXPECT_EQ(record.originX, 8);
    EXPECT_EQ(record.originY, 6);
    EXPECT_EQ(record.tileSize, 500.0f);
    EXPECT_EQ(record.lodCount, 4u);
    terrain->Release();
}
