/*
 * Builds small height grids, writes them out as a whole-grid image or one file per tile, reads
 * them back and checks that the copy answers queries like the source. MakeTerrain supplies the
 * sources, and ExpectSameSurface compares two grids at random points and segments, with
 * BruteHeight as an independent reference that walks the triangles directly. Tests on the shared
 * fixture write under its Prefix() and look for reports in LogText(). Other tests damage images
 * and tile files byte by byte, or ask for coordinates, tiles and triangles that do not exist, and
 * expect a refusal or a neutral answer.
 */
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include "InPlaceData/CR_InPlaceData.h"
#include "Tracing/CR_Log.h"
#include "SL_TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace
{
// Copies by iterator range, so zero bytes inside the text do not end the copy.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = twReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Returns void because the fatal gtest assertions leave the function with a plain return. A
// failure here ends only this helper, and the calling test carries on with the failure recorded.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    // An empty vector may have a null data pointer, so the write is skipped. Opening with "wb" has
    // already left a file of zero length.
    if (!bytes.empty())
    {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

// A rolling grid of cellsX x cellsZ cells of 10 starting at the origin, height offset by lift.
std::unique_ptr<slTerrainCollision> MakeTerrain(int32_t cellsX, int32_t cellsZ, int32_t perTile, float lift = 0.0f)
{
    // Heights sit on cell corners, one more than the cells along each axis, with x running
    // fastest. For 13 x 9 cells that is 14 x 10 = 140 floats, and corner (2, 1) is at index 1 * 14
    // + 2 = 16.
    std::vector<float> heights(size_t(cellsX + 1) * size_t(cellsZ + 1));
    for (int32_t j = 0; j <= cellsZ; ++j)
        for (int32_t i = 0; i <= cellsX; ++i)
            heights[size_t(j) * size_t(cellsX + 1) + size_t(i)] =
                lift + 20.0f * std::sin(float(i) * 0.7f) + 13.0f * std::cos(float(j) * 0.45f) + float(i + j);
    auto terrain = std::make_unique<slTerrainCollision>();
    // Null tells the caller that the build was refused. Tests that go on to use the pointer should
    // check it first.
    if (!terrain->BuildFromHeights(heights.data(), cellsX, cellsZ, 0.0f, 0.0f, 10.0f, perTile))
        return nullptr;
    return terrain;
}

// Height under (x, z) from every triangle of every tile, the highest that holds the point.
bool BruteHeight(const slTerrainCollision& terrain, float x, float z, float* height)
{
    // Needed besides the height itself, because the first hit must be taken whatever *height held
    // on entry, even when the surface lies below it. On a miss *height is left as it was.
    bool found = false;
    for (int32_t row = 0; row < terrain.GetTileRows(); ++row)
        for (int32_t column = 0; column < terrain.GetTileColumns(); ++column)
        {
            // A null tile is a hole in the grid and simply adds no triangles.
            const slTerrainCollisionTile* tile = terrain.GetTile(column, row);
            if (tile == nullptr)
                continue;
            for (uint32_t t = 0; t < tile->GetTriangleCount(); ++t)
            {
                maVector3D v[3];
                tile->GetTriangleVertices(t, v);
                // Twice the signed area of the triangle seen from above. Zero means it is edge-on
                // in the xz plane, covers no ground and would divide by zero below.
                const float d = (v[1].z - v[2].z) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].z - v[2].z);
                if (d == 0.0f)
                    continue;
                // a, b and c are the barycentric weights of (x, z) for the three corners. They sum
                // to 1, and the point lies inside when none is negative.
                const float a = ((v[1].z - v[2].z) * (x - v[2].x) + (v[2].x - v[1].x) * (z - v[2].z)) / d;
                const float b = ((v[2].z - v[0].z) * (x - v[2].x) + (v[0].x - v[2].x) * (z - v[2].z)) / d;
                const float c = 1.0f - a - b;
                // The small slack keeps a point on an edge shared by two triangles from being
                // missed by both through rounding.
                if (a < -1e-4f || b < -1e-4f || c < -1e-4f)
                    continue;
                const float h = a * v[0].y + b * v[1].y + c * v[2].y;
                if (!found || h > *height)
                    *height = h;
                found = true;
            }
        }
    return found;
}

// Fatal checks guard those that depend on them: the grid sizes come first, then hit or miss for
// each query, and only then the values. Like WriteBytes, a fatal failure returns to the caller
// without stopping its test.
void ExpectSameSurface(const slTerrainCollision& expected, const slTerrainCollision& actual, uint32_t seed)
{
    ASSERT_EQ(actual.GetTileColumns(), expected.GetTileColumns());
    ASSERT_EQ(actual.GetTileRows(), expected.GetTileRows());
    EXPECT_EQ(actual.GetMaxHeight(), expected.GetMaxHeight());
    std::mt19937 random(seed);
    // Sampling reaches 5 units past the tiles so that misses are compared too. For 13 x 9 cells in
    // tiles of 40, x runs from -5 to 165 while the cells end at 130.
    const float extentX = float(expected.GetTileColumns()) * expected.GetTileSize();
    const float extentZ = float(expected.GetTileRows()) * expected.GetTileSize();
    std::uniform_real_distribution<float> px(-5.0f, extentX + 5.0f), pz(-5.0f, extentZ + 5.0f);
    for (int i = 0; i < 300; ++i)
    {
        // Separate declarators are evaluated left to right, so x is drawn before z for a given
        // seed.
        const float x = px(random), z = pz(random);
        float a = 0.0f, b = 0.0f, brute = 0.0f;
        const bool hitA = expected.GetHeight(x, z, &a), hitB = actual.GetHeight(x, z, &b);
        ASSERT_EQ(hitA, hitB) << x << ", " << z;
        ASSERT_EQ(BruteHeight(actual, x, z, &brute), hitB) << x << ", " << z;
        if (hitA)
        {
            // The two grids should hold the same floats and run the same query, so the heights
            // must match exactly. The brute-force height is computed by other arithmetic and gets
            // a tolerance.
            EXPECT_EQ(a, b) << x << ", " << z;
            EXPECT_NEAR(b, brute, 1e-3f) << x << ", " << z;
        }
        // Heights from MakeTerrain without lift stay within 33 of i + j, so for 13 x 9 cells they
        // lie between -33 and 55. A segment from 200 down to -100 therefore starts above the
        // surface and ends below it, though it may still pass outside the grid. The two draws for
        // the end are function arguments, so their order is up to the compiler, but both grids get
        // the same segment.
        const maVector3D start(x, 200.0f, z), end(px(random), -100.0f, pz(random));
        maVector3D hitPointA, hitPointB;
        const bool rayA = expected.IntersectSegment(start, end, &hitPointA);
        ASSERT_EQ(rayA, actual.IntersectSegment(start, end, &hitPointB));
        if (rayA)
        {
            EXPECT_EQ(hitPointA.x, hitPointB.x);
            EXPECT_EQ(hitPointA.y, hitPointB.y);
            EXPECT_EQ(hitPointA.z, hitPointB.z);
        }
    }
}

// gtest constructs the fixture anew for each test, so each one gets its own scope object.
// Protected inheritance lets the test bodies call Prefix() and LogText() directly.
class TerrainCollisionFileTest : public ::testing::Test, protected slTerrainTestScope
{
};
}  // namespace

TEST_F(TerrainCollisionFileTest, ImageRoundTripAnswersLikeTheSource)
{
    // Neither side is a multiple of 4, so the last column and the last row of tiles are only
    // partly filled: 13 cells need 4 tiles and 9 cells need 3.
    auto source = MakeTerrain(13, 9, 4);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->Save(Prefix().c_str(), 1, false));
    // The file names its own grid: the size arguments are not used.
    std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::Load(Prefix().c_str(), 1, 1, 999.0f, false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTileSize(), 40.0f);
    EXPECT_EQ(loaded->GetTileColumns(), 4);
    EXPECT_EQ(loaded->GetTileRows(), 3);
    ExpectSameSurface(*source, *loaded, 7);

    // The root keeps its 32-byte layout.
    const std::vector<uint8_t> bytes = ReadBytes(Prefix() + "Terrain.tcf.w32");
    ASSERT_GE(bytes.size(), 24u + 32u);
    crInPlaceDataHeader header;
    // Copied out instead of cast, since a byte vector is not a header object and its offsets
    // promise no alignment for wider types.
    std::memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(header.m_magic, crInPlaceData_Magic);
    uint32_t version, tilesX, tilesZ;
    // The root begins with three 4-byte words: the version, then one word for x and one for z. The
    // low half of a grid word is the tile count, and an origin at zero lets the whole word compare
    // equal to the count.
    std::memcpy(&version, bytes.data() + header.m_rootOffset, 4);
    std::memcpy(&tilesX, bytes.data() + header.m_rootOffset + 4, 4);
    std::memcpy(&tilesZ, bytes.data() + header.m_rootOffset + 8, 4);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(tilesX, 4u);  // offset 0 in the high half
    EXPECT_EQ(tilesZ, 3u);
}

TEST_F(TerrainCollisionFileTest, ToolFileWinsOnlyWhenAsked)
{
    auto plain = MakeTerrain(8, 8, 4);
    // The lift of 500 keeps the two maximum heights far apart, so the maximum alone shows which
    // file was read.
    auto tool = MakeTerrain(8, 8, 4, 500.0f);
    ASSERT_TRUE(plain->Save(Prefix().c_str(), 1, false));
    ASSERT_TRUE(tool->Save(Prefix().c_str(), 1, true));
    // The two loads differ only in the last argument, so the flag must decide between two files
    // present under the same prefix.
    std::unique_ptr<slTerrainCollision> a(slTerrainCollision::Load(Prefix().c_str(), 0, 0, 1.0f, true));
    std::unique_ptr<slTerrainCollision> b(slTerrainCollision::Load(Prefix().c_str(), 0, 0, 1.0f, false));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetMaxHeight(), tool->GetMaxHeight());
    EXPECT_EQ(b->GetMaxHeight(), plain->GetMaxHeight());
    // Without a tool file the flag falls back to the plain one.
    ASSERT_EQ(std::remove((Prefix() + "TerrainTool.tcf.w32").c_str()), 0);
    std::unique_ptr<slTerrainCollision> c(slTerrainCollision::Load(Prefix().c_str(), 0, 0, 1.0f, true));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetMaxHeight(), plain->GetMaxHeight());
}

TEST_F(TerrainCollisionFileTest, EmptyGridSavesLowestMaxHeight)
{
    slTerrainCollision empty;
    // Platform 2 writes the same .w32 name as platform 1, which is why that file is read back
    // below.
    ASSERT_TRUE(empty.Save(Prefix().c_str(), 2, false));
    const std::vector<uint8_t> bytes = ReadBytes(Prefix() + "Terrain.tcf.w32");
    crInPlaceDataHeader header;
    ASSERT_GE(bytes.size(), sizeof(header));
    std::memcpy(&header, bytes.data(), sizeof(header));
    // Checks that the whole 32-byte root lies inside the file before a field is read from it at
    // offset 16.
    ASSERT_LE(size_t(header.m_rootOffset) + 32u, bytes.size());
    float maxHeight;
    std::memcpy(&maxHeight, bytes.data() + header.m_rootOffset + 16, 4);
    // The lowest finite float, a neutral start for a maximum: any real height replaces it.
    EXPECT_EQ(maxHeight, -3.4028235e38f);
    std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::CreateFromImage(bytes.data(), bytes.size()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTileColumns(), 0);
    float h;
    // With no tiles there is nothing to hit. h is never set here, so only the return value may be
    // used.
    EXPECT_FALSE(loaded->GetHeight(0.0f, 0.0f, &h));
}

TEST_F(TerrainCollisionFileTest, PlatformsPickExtensionAndByteOrder)
{
    auto source = MakeTerrain(4, 4, 4);
    ASSERT_TRUE(source->Save(Prefix().c_str(), 3, false));
    ASSERT_TRUE(source->Save(Prefix().c_str(), 4, false));
    const std::vector<uint8_t> big = ReadBytes(Prefix() + "Terrain.tcf.360");
    // Without this check two unreadable files could both come back empty and pass the comparison
    // below.
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(big, ReadBytes(Prefix() + "Terrain.tcf.ps3"));
    // Loading reads the little-endian image only: a big-endian one is refused, not misread.
    EXPECT_EQ(slTerrainCollision::CreateFromImage(big.data(), big.size()), nullptr);

    EXPECT_EQ(crEndiannessFromPlatform(1), 1);
    EXPECT_EQ(crEndiannessFromPlatform(2), 1);
    EXPECT_EQ(crEndiannessFromPlatform(3), 2);
    EXPECT_EQ(crEndiannessFromPlatform(4), 2);
    // An unknown platform gives 0 and a log line, and Save below has to turn that into a failure.
    EXPECT_EQ(crEndiannessFromPlatform(5), 0);
    EXPECT_NE(LogText().find("crEndiannessFromPlatform has not implemented"), std::string::npos);
    EXPECT_FALSE(source->Save(Prefix().c_str(), 5, false));
}

TEST_F(TerrainCollisionFileTest, UnwritableSaveReportsAndKeepsTheOldFile)
{
    auto source = MakeTerrain(4, 4, 4);
    const std::string missing = Prefix() + "no/such/folder/";
    // The folder does not exist, so the file cannot be opened for writing. Save must return false
    // and log the full path it tried.
    EXPECT_FALSE(source->Save(missing.c_str(), 1, false));
    EXPECT_NE(LogText().find("slTerrainCollision::Save couldn't write \"" + missing + "Terrain.tcf.w32\"."),
              std::string::npos)
        << LogText();
    // An origin between tile corners has no file form.
    std::vector<float> heights(25, 1.0f);
    slTerrainCollision offset;
    // Tiles are 4 cells of 10, so 40 wide, and -15 / 40 is not a whole number. The grid can be
    // built and used in memory, but Save refuses it.
    ASSERT_TRUE(offset.BuildFromHeights(heights.data(), 4, 4, -15.0f, 0.0f, 10.0f, 4));
    EXPECT_FALSE(offset.Save(Prefix().c_str(), 1, false));
    // A whole-tile origin below zero is kept as a tile offset.
    slTerrainCollision shifted;
    // Here -80 / 40 = -2 and -40 / 40 = -1, whole tile offsets that the file can carry.
    ASSERT_TRUE(shifted.BuildFromHeights(heights.data(), 4, 4, -80.0f, -40.0f, 10.0f, 4));
    ASSERT_TRUE(shifted.Save(Prefix().c_str(), 1, false));
    std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::Load(Prefix().c_str(), 0, 0, 1.0f, false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetOriginX(), -80.0f);
    EXPECT_EQ(loaded->GetOriginZ(), -40.0f);
    float h = 0.0f;
    // 5 units in from the corner at (-80, -40), which proves that queries use the restored origin.
    // The surface is flat, so the height is exactly 1.
    EXPECT_TRUE(loaded->GetHeight(-75.0f, -35.0f, &h));
    EXPECT_EQ(h, 1.0f);
}

TEST_F(TerrainCollisionFileTest, TileFilesFillTheGridWithoutAnImage)
{
    auto source = MakeTerrain(12, 8, 4);
    ASSERT_TRUE(source->SaveTiles(Prefix().c_str(), 1));
    // With no image under this prefix, Load falls back to the tile files and, unlike with an
    // image, needs the size arguments: 12 / 4 = 3 columns, 8 / 4 = 2 rows and tiles of 4 * 10 =
    // 40.
    std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::Load(Prefix().c_str(), 3, 2, 40.0f, false));
    ASSERT_NE(loaded, nullptr);
    ExpectSameSurface(*source, *loaded, 11);

    // A missing file and a malformed one leave holes; the rest still answer.
    ASSERT_EQ(std::remove((Prefix() + "Tile_0001_0000.tcf").c_str()), 0);
    std::vector<uint8_t> bad = ReadBytes(Prefix() + "Tile_0002_0001.tcf");
    // One byte less than the counts in the header call for, enough to have the whole tile refused.
    bad.resize(bad.size() - 1);
    WriteBytes(Prefix() + "Tile_0002_0001.tcf", bad);
    loaded.reset(slTerrainCollision::Load(Prefix().c_str(), 3, 2, 40.0f, false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTile(1, 0), nullptr);
    EXPECT_EQ(loaded->GetTile(2, 1), nullptr);
    EXPECT_NE(loaded->GetTile(0, 0), nullptr);
    EXPECT_NE(LogText().find("Tile_0002_0001.tcf\" is malformed"), std::string::npos) << LogText();
    float h;
    // Tile (1, 0) covers x from 40 to 80, so x = 60 falls in the hole left by the removed file,
    // while x = 20 is in tile (0, 0), which was loaded.
    EXPECT_FALSE(loaded->GetHeight(60.0f, 20.0f, &h));
    EXPECT_TRUE(loaded->GetHeight(20.0f, 20.0f, &h));
    // Over 256 tiles along an axis is refused.
    EXPECT_EQ(slTerrainCollision::Load(Prefix().c_str(), 257, 1, 40.0f, false), nullptr);
}

TEST(TerrainCollisionTileFile, BothByteOrdersReadBack)
{
    auto source = MakeTerrain(4, 4, 4);
    const slTerrainCollisionTile* tile = source->GetTile(0, 0);
    ASSERT_NE(tile, nullptr);
    // One platform of each byte order: 1 writes little-endian and 3 writes big-endian.
    for (int32_t platform : {1, 3})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slTerrainCollision::WriteTileFile(*tile, platform, &bytes));
        // The layout is packed: a 33-byte header, then 20 bytes a node, 24 a triangle and 12 a
        // vertex. A change to any record size has to be matched here and in the offsets of
        // MalformedTilesAreRefused.
        EXPECT_EQ(bytes.size(), 33u + 20u * tile->GetNodeCount() + 24u * tile->GetTriangleCount() +
                                    12u * tile->GetVertexCount());
        // The first byte records the byte order, which is how ReadTileFile can do without a
        // platform argument.
        EXPECT_EQ(bytes[0], platform == 3 ? 1 : 0);
        slTerrainCollisionTile back;
        ASSERT_TRUE(slTerrainCollision::ReadTileFile(bytes.data(), bytes.size(), &back)) << platform;
        ASSERT_EQ(back.GetTriangleCount(), tile->GetTriangleCount());
        // Byte comparison against the tile in memory shows that a big-endian file is swapped back
        // in full, fields of every width included.
        EXPECT_EQ(0, std::memcmp(back.GetTriangles(), tile->GetTriangles(),
                                 tile->GetTriangleCount() * sizeof(slTerrainCollisionTriangle)));
        EXPECT_EQ(0, std::memcmp(back.GetNodes(), tile->GetNodes(),
                                 tile->GetNodeCount() * sizeof(slTerrainCollisionNode)));
        EXPECT_EQ(0, std::memcmp(back.GetVertices(), tile->GetVertices(),
                                 tile->GetVertexCount() * sizeof(slTerrainCollisionVertex)));
        EXPECT_EQ(back.GetFirstLeaf(), tile->GetFirstLeaf());
    }
}

TEST(TerrainCollisionTileFile, MalformedTilesAreRefused)
{
    auto source = MakeTerrain(4, 4, 4);
    std::vector<uint8_t> good;
    ASSERT_TRUE(slTerrainCollision::WriteTileFile(*source->GetTile(0, 0), 1, &good));
    // Section starts, following the packed order of header, nodes, triangles and vertices. They
    // let a case aim at one field of one record.
    const size_t nodes = 33, triangles = nodes + 20 * source->GetTile(0, 0)->GetNodeCount();
    const size_t vertices = triangles + 24 * source->GetTile(0, 0)->GetTriangleCount();
    struct Case
    {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;  // written at offset; empty: cut the file there
    };
    // Each case breaks one rule and leaves the other bytes valid. The patches are little-endian
    // because the file was written for platform 1, so {0xF0, 0x00} stores index 240, more than
    // this small tile holds. The leaf case patches node 20, at 33 + 20 * 20 + 16 = 449, and the
    // last one stores a NaN in the first vertex.
    const Case cases[] = {
        {"empty", 0, {}},
        {"header cut", 20, {}},
        {"body one byte short", good.size() - 1, {}},
        {"counts beyond the bytes", 3, {0xFF, 0x7F}},
        {"first leaf beyond the nodes", 7, {0xFF, 0x00}},
        {"leaf names a missing triangle", nodes + 20 * 20 + 16, {0xF0, 0x00}},
        {"inner node names a missing node", nodes + 16, {0xF0, 0x00}},
        {"triangle names a missing vertex", triangles + 16, {0xF0, 0x00}},
        {"vertex not finite", vertices, {0x00, 0x00, 0xC0, 0x7F}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.offset);
        else
        {
            // A patch must overwrite existing bytes, or the copy below would run past the end of
            // the vector.
            ASSERT_LE(c.offset + c.bytes.size(), bytes.size()) << c.name;
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + ptrdiff_t(c.offset));
        }
        slTerrainCollisionTile tile;
        EXPECT_FALSE(slTerrainCollision::ReadTileFile(bytes.data(), bytes.size(), &tile)) << c.name;
        // A refused read must not leave a half-filled tile behind, since a caller could go on to
        // query it.
        EXPECT_EQ(tile.GetNodeCount(), 0) << c.name;
    }
}

TEST_F(TerrainCollisionFileTest, DamagedImagesNeverCrashOrPassBadTiles)
{
    auto source = MakeTerrain(8, 8, 4);
    ASSERT_TRUE(source->Save(Prefix().c_str(), 1, false));
    const std::vector<uint8_t> good = ReadBytes(Prefix() + "Terrain.tcf.w32");
    // Pointers off a 4-byte boundary: the tile array refuses the image, a tile is left out.
    {
        crInPlaceDataHeader header;
        std::memcpy(&header, good.data(), sizeof(header));
        // The word 20 bytes into the root locates the tile list, an array with one word per tile.
        const size_t tilesWord = header.m_rootOffset + 20;
        int32_t toArray;
        std::memcpy(&toArray, good.data() + tilesWord, 4);
        std::vector<uint8_t> bytes = good;
        // Two bytes further on is still inside the image, so it is the alignment that has to be
        // caught. The list serves every tile, so the whole image is refused.
        const int32_t shifted = toArray + 2;
        std::memcpy(bytes.data() + tilesWord, &shifted, 4);
        EXPECT_EQ(slTerrainCollision::CreateFromImage(bytes.data(), bytes.size()), nullptr);

        bytes = good;
        const size_t firstEntry = size_t(toArray);  // stored words are image offsets
        int32_t toTile;
        std::memcpy(&toTile, good.data() + firstEntry, 4);
        // Only the entry of tile (0, 0) is moved off its boundary. That tile becomes a hole, and
        // its neighbour must still load.
        toTile += 1;
        std::memcpy(bytes.data() + firstEntry, &toTile, 4);
        std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::CreateFromImage(bytes.data(), bytes.size()));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTile(0, 0), nullptr);
        EXPECT_NE(loaded->GetTile(1, 0), nullptr);
    }
    // Every cut is refused.
    for (size_t size = 0; size < good.size(); size += 7)
        EXPECT_EQ(slTerrainCollision::CreateFromImage(good.data(), size), nullptr) << size;
    // Flipped bytes give null or a grid whose every tile is sound enough to query.
    std::mt19937 random(3);
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    for (int i = 0; i < 400; ++i)
    {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 3; ++k)
            bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        std::unique_ptr<slTerrainCollision> loaded(slTerrainCollision::CreateFromImage(bytes.data(), bytes.size()));
        // Refusal is a valid outcome. Damage that gets through, such as a changed height, is
        // tested by the queries below.
        if (loaded == nullptr)
            continue;
        EXPECT_LE(loaded->GetTileColumns(), 256);
        float h;
        maVector3D hit;
        // x goes from -10 to 98 in steps of 9, across and past both sides of a grid 80 wide. The
        // results are ignored, because damaged heights have no right answer; the queries only have
        // to return.
        for (float x = -10.0f; x < 100.0f; x += 9.0f)
        {
            loaded->GetHeight(x, x * 0.7f, &h);
            loaded->IntersectSegment(maVector3D(x, 300.0f, 5.0f), maVector3D(80.0f - x, -300.0f, 70.0f), &hit);
        }
    }
    // The cut images were parsed straight from good, so equality with the file shows that parsing
    // did not write into the caller's buffer.
    EXPECT_EQ(good, ReadBytes(Prefix() + "Terrain.tcf.w32"));
}

TEST(TerrainCollision, NonFiniteOrHugeCoordinatesNameNoTile)
{
    slTerrainTestScope scope;
    auto source = MakeTerrain(8, 8, 4);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    float h = 0.0f;
    maVector3D hit;
    // Dividing any of these by the tile size gives a value no int can hold, and converting that is
    // undefined in C++. 3e38 / 40 is still 7.5e36, so the range must be checked before the
    // conversion.
    for (float v : {inf, -inf, nan, 3e38f, -3e38f})
    {
        EXPECT_FALSE(source->GetHeight(v, 10.0f, &h)) << v;
        EXPECT_FALSE(source->GetHeight(10.0f, v, &h)) << v;
        // The start is above the grid and valid, so the bad end alone must make the query miss.
        EXPECT_FALSE(source->IntersectSegment(maVector3D(10.0f, 100.0f, 10.0f), maVector3D(v, -100.0f, 10.0f), &hit))
            << v;
    }
    // Shows that the grid does answer ordinary points, so the misses above come from the
    // coordinates.
    EXPECT_TRUE(source->GetHeight(10.0f, 10.0f, &h));
}

TEST(TerrainCollisionDemo, BuiltFilesMatchTheHeightGrid)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // getenv returns null when the variable is not set, and building a std::string from null is
    // undefined, so the test has to stop here.
    ASSERT_NE(source, nullptr) << "run through ctest";
    slTerrainHeightGrid grid;
    ASSERT_TRUE(grid.LoadFile((std::string(source) + "/data/levels/demo/terrain.txt").c_str()));
    std::unique_ptr<slTerrainCollision> text(slTerrainCollision_CreateFromGrid(grid, 1));
    ASSERT_NE(text, nullptr);
    const std::string folder = twBinaryDir() + "/data/levels/demo/";
    // The image names its own grid, so the zero sizes do not matter. The text version, built in
    // memory, is the reference for the comparison.
    std::unique_ptr<slTerrainCollision> built(slTerrainCollision::Load(folder.c_str(), 0, 0, 1.0f, false));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetOriginX(), -4000.0f);
    EXPECT_EQ(built->GetTileSize(), 500.0f);
    ExpectSameSurface(*text, *built, 5);
}

TEST(TerrainCollision, TriangleNormalsPointUp)
{
    // A slope rising 1 in 2 along x.
    std::vector<float> heights(9);
    for (int32_t j = 0; j <= 2; ++j)
        for (int32_t i = 0; i <= 2; ++i)
            heights[size_t(j * 3 + i)] = 5.0f * float(i);
    slTerrainCollision terrain;
    ASSERT_TRUE(terrain.BuildFromHeights(heights.data(), 2, 2, 0.0f, 0.0f, 10.0f, 1));
    // The slope's normal is (-0.5, 1, 0) before scaling, with length sqrt(1.25), about 1.118.
    // Scaled, it is about (-0.447, 0.894, 0).
    const float s = 1.0f / std::sqrt(1.25f);
    const maVector3D n = terrain.GetTriangleNormal(0, 0, 0);
    EXPECT_NEAR(n.x, -0.5f * s, 1e-6f);
    EXPECT_NEAR(n.y, s, 1e-6f);
    EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    // Wound the other way: only y is folded up.
    slTerrainCollisionTriangle& triangle = terrain.GetTileSlot(0, 0)->GetTriangles()[0];
    // Swapping two corners reverses the cross product to about (0.447, -0.894, 0). Only y is then
    // made positive, so x keeps its reversed sign and the result is not the first normal again.
    std::swap(triangle.vertices[1], triangle.vertices[2]);
    const maVector3D flipped = terrain.GetTriangleNormal(0, 0, 0);
    EXPECT_NEAR(flipped.x, 0.5f * s, 1e-6f);
    EXPECT_NEAR(flipped.y, s, 1e-6f);
    // Missing tiles and triangles give straight up.
    for (const auto& [column, row, index] : {std::tuple{5, 0, 0}, std::tuple{0, -1, 0}, std::tuple{0, 0, 99},
                                             std::tuple{0, 0, -1}})
    {
        // The grid has 2 x 2 tiles, so column 5 and row -1 are outside it, and 99 and -1 are no
        // triangles of tile (0, 0). The fallback is a constant, so it is compared exactly.
        const maVector3D up = terrain.GetTriangleNormal(column, row, index);
        EXPECT_EQ(up.x, 0.0f);
        EXPECT_EQ(up.y, 1.0f);
        EXPECT_EQ(up.z, 0.0f);
    }
}
