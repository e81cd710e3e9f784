// Terrain tile geometry: the builders, tiles as hunk files, groups made in memory and as images,
// array streaming, the budget texts, and images that are cut short or corrupt.
#include <gtest/gtest.h>

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_WriteIterators.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
using TilePtr = std::unique_ptr<slTerrainTileGeometry, void (*)(slTerrainTileGeometry*)>;
using GroupPtr = std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)>;

// Ties a tile to slTerrainTileGeometry::Free. A refused build or load gives null, and unique_ptr
// doesn't call its deleter on null, so a test can wrap the result first and compare it with
// nullptr afterwards.
TilePtr Own(slTerrainTileGeometry* tile)
{
    return TilePtr(tile, slTerrainTileGeometry::Free);
}
// Frees the group itself. Tiles handed to Create stay owned by their own TilePtr, which is what
// lets one test build two groups over the same tiles.
GroupPtr Own(slTerrainTileGeometryGroup* group)
{
    return GroupPtr(group, slTerrainTileGeometryGroup::Free);
}


// Reads index i whatever its stored size: m_indexWidth is a flag, 1 for four-byte indices and 0
// for two-byte ones, not a byte count. i must be below m_indexCount.
uint32_t IndexAt(const slTerrainTileGeometry& tile, uint32_t i)
{
    // Starts from zero because a 16-bit index fills just the low two bytes on a little-endian
    // machine; the upper half has to be zero already.
    uint32_t v = 0;
    std::memcpy(&v, tile.m_indexData.Get() + size_t(i) * (tile.m_indexWidth == 1 ? 4 : 2), tile.m_indexWidth == 1 ? 4 : 2);
    return v;
}

// A strip mesh of 60-byte vertices: vertexCount vertices in a row, one triangle over the last
// three (so the largest index is vertexCount - 1).
slTerrainSourceMesh StripMesh(uint32_t vertexCount)
{
    slTerrainSourceMesh mesh;
    mesh.vertices.assign(size_t(vertexCount) * 60, 0);
    // Needs vertexCount of at least 3, as the subtraction is unsigned. 65535 vertices give the
    // corners 65532, 65533 and 65534.
    const uint32_t a = vertexCount - 3, b = vertexCount - 2, c = vertexCount - 1;
    // Edges run a-b, b-c, c-a, so the first and third share a, the second and first share b, and
    // the second and third share c. The built indices are therefore a, b, c, with the largest
    // last.
    mesh.edges = {a, b, b, c, c, a};
    mesh.triangles.push_back({0, {0, 1, 2}});
    return mesh;
}

// An image block as loaders hold one: 16-byte aligned, from the memory pools.
std::vector<uint8_t> Bytes(uint8_t* image, uint32_t size)
{
    // Copies the image out before giving the block back to the pools; the caller's pointer is dead
    // once this returns.
    std::vector<uint8_t> bytes(image, image + size);
    mem_Free(image);
    return bytes;
}
// With withArrays false the image describes the grid but carries no tile arrays, which is the form
// a streamed group is loaded from.
std::vector<uint8_t> GroupImage(slTerrainTileGeometryGroup* group, bool withArrays)
{
    uint32_t size = 0;
    uint8_t* image = slTerrainGeometry_BuildGroupImage(group, withArrays, &size);
    return Bytes(image, size);
}
// The image of one array by itself, the same bytes that a streaming chunk holds.
std::vector<uint8_t> ArrayImage(slTerrainTileGeometryGroup::GeometryArray* array)
{
    uint32_t size = 0;
    uint8_t* image = slTerrainGeometry_BuildArrayImage(array, &size);
    return Bytes(image, size);
}

// Shared setting for the tile and group tests. Members are destroyed in reverse order, so the
// tiles go first, while the file interface, the test scope and the device they may hold buffers on
// still exist. Groups made inside a test body are locals and are gone before the tiles they point
// to.
class TerrainGeometryTest : public ::testing::Test
{
protected:
    // A 5 x 3 group in arrays of 2 x 2 of quad tiles, tile (c, r) raised by c + 10 r so each is
    // known by its box.
    void MakeTiles(uint32_t across = 5, uint32_t down = 3)
    {
        // Fills row by row, so tile (c, r) is pointers[r * across + c], the order Create reads. A
        // call appends to both lists, so a test calls this once.
        for (uint32_t r = 0; r < down; ++r)
            for (uint32_t c = 0; c < across; ++c)
            {
                tiles.push_back(Own(slTerrainTileGeometry::BuildFromMesh24(slTerrainTest_QuadMesh())));
                // The tag is unique as long as across is at most 10: tile (3, 1) gets 13 and tile
                // (4, 2) gets 24.
                tiles.back()->m_box[1] = float(c + 10 * r);
                pointers.push_back(tiles.back().get());
            }
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    // Constructing this installs it as the terrain file interface, so the loads in a test look in
    // io.memory first and then on disk.
    slTerrainTestIO io;
    std::vector<TilePtr> tiles;
    // Plain views of the tiles above. A test may set an entry to null to leave a hole in the grid,
    // since the tile is still owned through tiles.
    std::vector<slTerrainTileGeometry*> pointers;
};
}  // namespace

// ---------------------------------------------------------------------------
// Builders

TEST_F(TerrainGeometryTest, BuildersTakeCornersFromSharedEdgesAndWidenIndicesFrom65534)
{
    // Corner rule: (first, third), (second, first), (second, third), whichever way round the
    // edges run.
    slTerrainSourceMesh mesh;
    // Four source vertices of 60 bytes. The builder writes 24 bytes for each, hence the expected
    // data size of 96.
    mesh.vertices.assign(4 * 60, 0);
    mesh.edges = {2, 1, 3, 2, 1, 3};  // e0 = (2, 1), e1 = (3, 2), e2 = (1, 3)
    mesh.triangles.push_back({0, {0, 1, 2}});
    TilePtr tile = Own(slTerrainTileGeometry::BuildFromMesh24(mesh));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(IndexAt(*tile, 0), 1u);  // e0 and e2 share 1
    EXPECT_EQ(IndexAt(*tile, 1), 2u);  // e1 and e0 share 2
    EXPECT_EQ(IndexAt(*tile, 2), 3u);  // e1 and e2 share 3
    EXPECT_EQ(tile->m_kind, 1u);
    EXPECT_EQ(tile->m_largestIndex, 3u);
    EXPECT_EQ(tile->m_vertexDataSize, 4u * 24u);

    // The switch to 32-bit indices hangs on the largest index, not the vertex count: 65534
    // vertices end at index 65533 and stay 16-bit, while 65535 vertices end at 65534 and are
    // widened.
    const struct
    {
        uint32_t vertexCount;
        uint32_t width;
    } widths[] = {{3, 0}, {65534, 0}, {65535, 1}, {70000, 1}};
    for (const auto& c : widths)
    {
        TilePtr strip = Own(slTerrainTileGeometry::BuildFromMesh24(StripMesh(c.vertexCount)));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->m_largestIndex, c.vertexCount - 1);
        EXPECT_EQ(strip->m_indexWidth, c.width) << "largest index " << c.vertexCount - 1;
        // The third index is the largest one, so a width flag that disagreed with the stored data
        // would show up here as a wrong value.
        EXPECT_EQ(IndexAt(*strip, 2), c.vertexCount - 1);
    }

    // No triangles: nothing but the kind and the format.
    slTerrainSourceMesh empty;
    // Three vertices are supplied but no triangle uses them, and the built tile holds no vertex
    // data at all.
    empty.vertices.assign(3 * 44, 0);
    TilePtr none = Own(slTerrainTileGeometry::BuildFromMesh44(empty));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_indexCount, 0u);
    EXPECT_EQ(none->m_vertexDataSize, 0u);
    EXPECT_EQ(none->m_vertexFormat, uint32_t(slTerrainVertexFormat_44));

    // Edges that name no edge, or do not meet, build nothing.
    slTerrainSourceMesh apart = mesh;
    // The second edge (2, 3) has no vertex in common with (0, 1), so two of the three corners
    // can't be found.
    apart.edges = {0, 1, 2, 3, 0, 1};
    EXPECT_EQ(slTerrainTileGeometry::BuildFromMesh24(apart), nullptr);
    slTerrainSourceMesh past = mesh;
    // The mesh has three edges, numbered 0 to 2, so 3 is the first number past the end.
    past.triangles[0].edges[2] = 3;
    EXPECT_EQ(slTerrainTileGeometry::BuildFromMesh24(past), nullptr);
}

// A 44-byte vertex is eleven words. The builder passes ten of them through unchanged; the tenth,
// at byte 36, arrives as an integer and leaves as a float with 0.5 added.
TEST_F(TerrainGeometryTest, Mesh44CopiesNineWordsMakesTheTenthAFloatAndAHalfAndKeepsTheEleventh)
{
    // Taken for its edges and its one triangle over vertices 0, 1, 2; the 60-byte vertices are
    // replaced by 44-byte ones on the next line.
    slTerrainSourceMesh mesh = StripMesh(3);
    mesh.vertices.assign(3 * 44, 0);
    // The half is added to the signed value, so -2 becomes -1.5 and not -2.5.
    const struct
    {
        int32_t layer;
        float expected;
    } cases[] = {{0, 0.5f}, {3, 3.5f}, {-2, -1.5f}};
    for (uint32_t v = 0; v < 3; ++v)
    {
        uint8_t* source = mesh.vertices.data() + v * 44;
        for (uint32_t w = 0; w < 9; ++w)
        {
            // Each word gets a value of its own, from 0 up to 208 for vertex 2, word 8, so a
            // swapped word or a wrong stride can't match by chance.
            const float value = float(v * 100 + w);
            std::memcpy(source + w * 4, &value, 4);
        }
        // Stored as raw integer bits. Reading them as a float without converting would give
        // something quite different from the expected value.
        std::memcpy(source + 36, &cases[v].layer, 4);
        const float last = 7.25f;
        std::memcpy(source + 40, &last, 4);
    }
    TilePtr tile = Own(slTerrainTileGeometry::BuildFromMesh44(mesh));
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->m_vertexDataSize, 3u * 44u);
    const float* vertices = reinterpret_cast<const float*>(tile->m_vertexData.Get());
    for (uint32_t v = 0; v < 3; ++v)
    {
        for (uint32_t w = 0; w < 9; ++w)
            EXPECT_EQ(vertices[v * 11 + w], float(v * 100 + w));
        EXPECT_EQ(vertices[v * 11 + 9], cases[v].expected) << cases[v].layer;
        EXPECT_EQ(vertices[v * 11 + 10], 7.25f);
    }
}

// ---------------------------------------------------------------------------
// Tiles

TEST_F(TerrainGeometryTest, AHunkFileKeepsTheStoredWordsAndLoadsHunkOwnedAndResolved)
{
    // Large enough to need 32-bit indices, which is why the index comparison further down counts
    // four bytes for each index.
    slTerrainSourceMesh mesh = StripMesh(70000);
    TilePtr tile = Own(slTerrainTileGeometry::BuildFromMesh24(mesh));
    ASSERT_NE(tile, nullptr);
    const float box[6] = {-1, -2, -3, 4, 5, 6}, extra[4] = {7, 8, 9, 10};
    std::memcpy(tile->m_box, box, sizeof(box));
    std::memcpy(tile->m_extraBounds, extra, sizeof(extra));
    // The builder sets 1 here. A different value shows that the file carries the stored word and
    // that loading doesn't fill in a default.
    tile->m_kind = 77;
    float* firstVertex = reinterpret_cast<float*>(tile->m_vertexData.Get());
    firstVertex[0] = 123.5f;
    // Resolved on purpose, so that the check after the save can tell that saving dropped the
    // buffers.
    tile->Resolve();
    ASSERT_TRUE(tile->IsResolved());

    const std::string path = scope.Prefix() + "tile.tgfl";
    ASSERT_TRUE(slTerrainTileGeometry::SaveToHunkFile(tile.get(), path.c_str(), false));
    EXPECT_FALSE(tile->IsResolved()) << "saving unresolves";
    EXPECT_FALSE(slTerrainTileGeometry::SaveToHunkFile(nullptr, path.c_str(), false));

    // The loaded tile goes through the same Free as a built one, although its data belongs to the
    // hunk; m_hunkOwned tells the two kinds apart.
    TilePtr loaded = Own(slTerrainTileGeometry::LoadFromFile(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_hunkOwned, 1u);
    EXPECT_TRUE(loaded->IsResolved());
    for (auto field : {&slTerrainTileGeometry::m_kind, &slTerrainTileGeometry::m_indexWidth,
                       &slTerrainTileGeometry::m_indexCount, &slTerrainTileGeometry::m_largestIndex,
                       &slTerrainTileGeometry::m_vertexDataSize, &slTerrainTileGeometry::m_vertexFormat})
        EXPECT_EQ((*loaded).*field, (*tile).*field);
    EXPECT_EQ(0, std::memcmp(loaded->m_box, box, sizeof(box)));
    EXPECT_EQ(0, std::memcmp(loaded->m_extraBounds, extra, sizeof(extra)));
    EXPECT_EQ(0, std::memcmp(loaded->m_vertexData.Get(), tile->m_vertexData.Get(), tile->m_vertexDataSize));
    EXPECT_EQ(0, std::memcmp(loaded->m_indexData.Get(), tile->m_indexData.Get(), tile->m_indexCount * 4));
    // Loading has already created the device buffers, and their size and index type must follow
    // the record: 70000 vertices of 24 bytes, with 32-bit indices.
    EXPECT_EQ(pmVertexBuffer_GetSize(loaded->GetVertexBuffer()), tile->m_vertexDataSize);
    EXPECT_EQ(pmIndexBuffer_GetType(loaded->GetIndexBuffer()), int32_t(pmIndexType_32Bit));

    // Resolve again makes nothing new; Unresolve clears both.
    const uint32_t vb = loaded->m_vertexBuffer, ib = loaded->m_indexBuffer;
    loaded->Resolve();
    EXPECT_EQ(loaded->m_vertexBuffer, vb);
    EXPECT_EQ(loaded->m_indexBuffer, ib);
    loaded->Unresolve();
    EXPECT_EQ(loaded->GetVertexBuffer(), nullptr);
    EXPECT_EQ(loaded->m_indexBuffer, 0u);

    // A file that can't be read gives null and a logged warning with the full path in it.
    EXPECT_EQ(slTerrainTileGeometry::LoadFromFile((scope.Prefix() + "absent.tgfl").c_str()), nullptr);
    EXPECT_NE(scope.LogText().find("Unable to load slTerrainTileGeometry '" + scope.Prefix() + "absent.tgfl'."),
              std::string::npos);
}

// The hunk image follows its 32-byte header: the record at 32, the 16-bit indices (6) at 116,
// the four 24-byte vertices at 128.
TEST_F(TerrainGeometryTest, MalformedTileHunksAreRefused)
{
    const std::vector<uint8_t> good = slTerrainTest_TileRecord();
    // The unspoiled record has to load first; otherwise the refusals below would prove nothing.
    ASSERT_NE(Own(slTerrainTileGeometry::LoadFromMemory(good.data(), good.size())), nullptr);
    // Field offsets in the cases count from here: index width at 4, index count at 8, largest
    // index at 12, vertex data size at 24 and vertex format at 36.
    const size_t record = 32;
    // Each case breaks one rule and keeps the neighbouring ones where it can: 3000 indices are
    // still whole triangles and 24 * 40 bytes are still whole vertices, so it is the image's end
    // that refuses them. With the width set to 1, the first 16-bit pair (0, 3) reads as 196608,
    // far above the largest index of 3.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"another tag", [](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, 8, 2); }},
        {"index width 2", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 4, 2); }},
        {"32-bit indices read from the 16-bit pairs", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 4, 1); }},
        {"vertex format 2", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 36, 2); }},
        {"not whole triangles", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 8, 5); }},
        {"index count past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 8, 3000); }},
        {"largest index past the vertices", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 12, 4); }},
        {"an index above the largest", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 12, 2); }},
        {"vertex data past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 24, 24 * 40); }},
        {"vertex data not whole vertices", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 24, 95); }},
        {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() - 40); }},
        {"header only", [](std::vector<uint8_t>* b) { b->resize(32); }},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, so that damage from one doesn't carry over into the next.
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        EXPECT_EQ(slTerrainTileGeometry::LoadFromMemory(bytes.data(), bytes.size()), nullptr) << c.what;
    }
    // The size claims 100 bytes, so the null pointer itself has to be caught.
    EXPECT_EQ(slTerrainTileGeometry::LoadFromMemory(nullptr, 100), nullptr);
    EXPECT_NE(scope.LogText().find("Unable to load from memory slTerrainTileGeometry."), std::string::npos);
}

// Draw has to return quietly in two states: without buffers, and with buffers but an index count
// of zero. The draw counter is read once after both, then again after a draw that should go
// through.
TEST_F(TerrainGeometryTest, ATileWithoutIndicesOrBuffersDrawsNothing)
{
    pmVertexComponent components[2] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_Unbounded, pmVertexQuality_Full, 3)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 2, false);
    // The declaration is set before any draw, so a count of zero comes from the tile's own state
    // and not from a missing declaration.
    pmVertexDecl_Set(decl);
    TilePtr tile = Own(slTerrainTileGeometry::BuildFromMesh24(slTerrainTest_QuadMesh()));
    // Clears the counters so that the numbers below belong to this test's draws alone.
    pmDrawStats_Reset();
    tile->Draw();  // Unresolved
    tile->Resolve();
    const uint32_t count = tile->m_indexCount;
    // The tile is resolved by now, so the zero count is the one thing left to stop this draw.
    tile->m_indexCount = 0;
    tile->Draw();
    tile->m_indexCount = count;
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    tile->Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    // The quad's two triangles, three indices each.
    EXPECT_EQ(pmDrawStats_Get().lastCount, 6u);
    // Taken down in reverse: the tile's buffers go first, then the declaration is unset before it
    // is destroyed.
    tile->Unresolve();
    pmVertexDecl_Set(nullptr);
    pmVertexDecl_Destroy(decl);
}

// ---------------------------------------------------------------------------
// Groups

TEST_F(TerrainGeometryTest, CreateMakesEveryArrayAndLeavesSlotsBeyondTheGridNull)
{
    MakeTiles();
    // Row 1 times 5 tiles across plus column 2 is entry 7.
    pointers[7] = nullptr;  // tile (2, 1) has no geometry
    GroupPtr group = Own(slTerrainTileGeometryGroup::Create(5, 3, 2, 2, pointers.data()));
    ASSERT_NE(group, nullptr);
    // Array counts round up: 5 tiles in arrays of 2 need 3 across, and 3 tiles need 2 down.
    EXPECT_EQ(group->m_arraysAcross, 3u);
    EXPECT_EQ(group->m_arraysDown, 2u);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            ASSERT_TRUE(group->IsGeometryArrayForTileLoaded({c, r}));
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 5; ++c)
            EXPECT_EQ(group->GetTile(c, r), pointers[r * 5 + c]) << c << ", " << r;
    // The edge array (2, 1) covers tile (4, 2) only: its other three slots are null.
    const slTerrainTileGeometryGroup::GeometryArray* edge = group->GetArray({2, 1});
    // Array (2, 1) starts at tile (4, 2), which is entry 2 * 5 + 4 = 14. Its other slots would be
    // (5, 2), (4, 3) and (5, 3), all outside the 5 x 3 grid.
    EXPECT_EQ(edge->m_tiles[0].Get(), pointers[14]);
    for (uint32_t slot : {1u, 2u, 3u})
        EXPECT_EQ(edge->m_tiles[slot].Get(), nullptr) << slot;
    // Outside the grid, however the arrays are cut.
    EXPECT_EQ(group->GetTile(5, 0), nullptr);
    // Row 3 still lies inside the second row of arrays, so the slot exists but is empty; the far
    // coordinates in the next check have no array at all.
    EXPECT_EQ(group->GetTile(0, 3), nullptr);
    EXPECT_EQ(group->GetTile(1000000, 1000000), nullptr);

    // Resolved geometry is reported and kept.
    pointers[0]->Resolve();
    // A second group over the same tiles. Create logs the resolved tile at 0 0 but still builds
    // the group with it.
    GroupPtr resolved = Own(slTerrainTileGeometryGroup::Create(5, 3, 2, 2, pointers.data()));
    EXPECT_NE(scope.LogText().find("with Resolved geometry at 0 0. The geometry must be Unresolved"),
              std::string::npos);
    EXPECT_EQ(resolved->GetTile(0, 0), pointers[0]);
    pointers[0]->Unresolve();
}

// The image is resolved in place, so the loaded group and its tiles live inside the block they
// were read from. Ownership of that block passes to the group when the load succeeds.
TEST_F(TerrainGeometryTest, AGroupImageLoadsBackWithItsArraysResolved)
{
    MakeTiles();
    GroupPtr group = Own(slTerrainTileGeometryGroup::Create(5, 3, 2, 2, pointers.data()));
    // A value unlike a default, to show that the word goes through the image unchanged.
    group->m_reserved = 0xABCD;
    slTerrainTestImage image(GroupImage(group.get(), true));
    GroupPtr loaded = Own(slTerrainTileGeometryGroup::LoadFromImage(image.data, image.size));
    ASSERT_NE(loaded, nullptr);
    // Follows the check for success: the group now frees the block, and keeping it here as well
    // would free it twice. Had the load been refused, the block would still be the test's and its
    // destructor would free it.
    image.Release();
    EXPECT_EQ(loaded->m_reserved, 0xABCDu);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 5; ++c)
        {
            const slTerrainTileGeometry* tile = loaded->GetTile(c, r);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->m_box[1], float(c + 10 * r));
            EXPECT_TRUE(tile->IsResolved());
            EXPECT_EQ(tile->m_indexCount, 6u);
        }
    // Unresolve and resolve the whole group.
    loaded->UnresolveAll();
    // Tile (4, 2) sits in the last array, the partly filled one, so a walk that stopped early or
    // tripped on null slots would show here.
    EXPECT_FALSE(loaded->GetTile(4, 2)->IsResolved());
    loaded->ResolveAll();
    EXPECT_TRUE(loaded->GetTile(4, 2)->IsResolved());

    // The same through a file, and a file that is not there.
    const std::vector<uint8_t> bytes = GroupImage(group.get(), true);
    // Writes under the name that Load builds from the prefix and the level; level 3 becomes
    // "TGG_03.tgg.w32", with two digits.
    ASSERT_TRUE(slTerrainFile_WriteAtomically(slTerrainGeometry_GroupFileName(scope.Prefix().c_str(), 3), bytes.data(),
                                              bytes.size()));
    GroupPtr read = Own(slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 3));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTile(3, 1)->m_box[1], 13.0f);
    EXPECT_EQ(slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 4), nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainTileGeometryGroup::Load couldn't read \"" + scope.Prefix() +
                                   "TGG_04.tgg.w32\"."),
              std::string::npos);
    EXPECT_EQ(slTerrainTileGeometryGroup::LoadFromImage(nullptr, 100), nullptr);
}

// A streamed group (4 x 4 tiles in 2 x 2 arrays) whose file has no arrays; its chunks in memory.
class TerrainArrayStreamingTest : public TerrainGeometryTest
{
protected:
    // Turns the in-memory source group into what streaming needs: one chunk for each of the four
    // arrays under the prefix "t/", a group loaded without arrays, and a buffer to stream into.
    void SetUp() override
    {
        MakeTiles(4, 4);
        source = Own(slTerrainTileGeometryGroup::Create(4, 4, 2, 2, pointers.data()));
        for (uint32_t r = 0; r < 2; ++r)
            for (uint32_t c = 0; c < 2; ++c)
                io.memory[slTerrainGeometry_ArrayChunkName("t/", 0, c, r)] =
                    ArrayImage(source->GetArray({c, r}));
        image = std::make_unique<slTerrainTestImage>(GroupImage(source.get(), false));
        group = slTerrainTileGeometryGroup::LoadFromImage(image->data, image->size);
        ASSERT_NE(group, nullptr);
        // The group has adopted the block, so the test's holder must let go of it.
        image->Release();
        // Taken from terrain image memory because array images are resolved in place inside it.
        buffer = slTerrainImage_Allocate(kBuffer);
    }
    // Order matters. Streamed arrays and their tiles live in the buffer, so they are detached and
    // released first, then the group is freed, and the buffer goes last. Arrays that aren't loaded
    // are harmless here, as releasing null is allowed.
    void TearDown() override
    {
        for (uint32_t r = 0; r < 2; ++r)
            for (uint32_t c = 0; c < 2; ++c)
                slTerrainTileGeometryGroup::ReleaseGeometryArray(group->DetachGeometryArrayForTile({c, r}));
        slTerrainTileGeometryGroup::Free(group);
        slTerrainImage_Free(buffer);
    }
    // Looks up with operator[], so asking for a chunk that was erased puts back an empty entry. To
    // make a chunk missing, erase it from io.memory by name.
    std::vector<uint8_t>& Chunk(uint32_t c, uint32_t r) { return io.memory[slTerrainGeometry_ArrayChunkName("t/", 0, c, r)]; }

    static constexpr uint32_t kBuffer = 4096;
    GroupPtr source{nullptr, slTerrainTileGeometryGroup::Free};
    std::unique_ptr<slTerrainTestImage> image;
    // A raw pointer, because TearDown has to free the group between the arrays and the buffer.
    slTerrainTileGeometryGroup* group = nullptr;
    uint8_t* buffer = nullptr;
};

// One full round: begin a read, let it finish, end it so the array is resolved and attached,
// detach it, release it, then use the same buffer for another array. The coordinate pairs passed
// to the group count arrays, not tiles: {1, 1} covers tiles (2, 2) to (3, 3).
TEST_F(TerrainArrayStreamingTest, AnArrayStreamsInIsDetachedAndStreamsAgain)
{
    EXPECT_TRUE(group->IsStreamed());
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({1, 1}));
    // A tile whose array isn't loaded reads as null, just like one outside the grid.
    EXPECT_EQ(group->GetTile(3, 2), nullptr);
    const uint32_t id = group->BeginStreamingGeometryArrayForTile("t/", 0, {1, 1}, buffer, kBuffer);
    ASSERT_NE(id, 0u);
    // The read's bytes land in the buffer here. Ending the stream before this would find no image
    // to resolve.
    io.Finish(id);
    ASSERT_TRUE(group->EndStreamingGeometryArrayForTile({1, 1}, buffer, kBuffer));
    const slTerrainTileGeometry* tile = group->GetTile(3, 2);
    ASSERT_NE(tile, nullptr);
    // Tile (3, 2) was tagged 3 + 10 * 2.
    EXPECT_EQ(tile->m_box[1], 23.0f);
    EXPECT_TRUE(tile->IsResolved());
    EXPECT_EQ(group->GetArray({1, 1})->m_image.Get(), nullptr) << "the buffer stays the caller's";

    slTerrainTileGeometryGroup::GeometryArray* array = group->DetachGeometryArrayForTile({1, 1});
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(group->GetTile(3, 2), nullptr);
    slTerrainTileGeometryGroup::ReleaseGeometryArray(array);
    // Releasing drops the tiles' device buffers but leaves the memory alone, so the array can
    // still be read in the caller's buffer.
    EXPECT_FALSE(array->m_tiles[0]->IsResolved());
    slTerrainTileGeometryGroup::ReleaseGeometryArray(nullptr);

    // The buffer is reused for another array.
    const uint32_t again = group->BeginStreamingGeometryArrayForTile("t/", 0, {0, 1}, buffer, kBuffer);
    io.Finish(again);
    ASSERT_TRUE(group->EndStreamingGeometryArrayForTile({0, 1}, buffer, kBuffer));
    // Array (0, 1) starts at tile (0, 2), so tile (1, 3) is its last slot, tagged 31.
    EXPECT_EQ(group->GetTile(1, 3)->m_box[1], 31.0f);
}

TEST_F(TerrainArrayStreamingTest, ChunkSizesAgainstTheBufferAndAnAbsentOrLoadedArray)
{
    const uint32_t chunk = uint32_t(Chunk(0, 0).size());
    // A chunk exactly as large as the buffer streams; one byte less of buffer and no read is
    // started, with 0 returned as the id.
    const struct
    {
        uint32_t bufferSize;
        bool streams;
    } cases[] = {{chunk, true}, {chunk - 1, false}};
    for (const auto& c : cases)
    {
        const uint32_t id = group->BeginStreamingGeometryArrayForTile("t/", 0, {0, 0}, buffer, c.bufferSize);
        EXPECT_EQ(id != 0, c.streams) << c.bufferSize;
        if (id != 0)
        {
            io.Finish(id);
            ASSERT_TRUE(group->EndStreamingGeometryArrayForTile({0, 0}, buffer, c.bufferSize));
            // The array has to leave the group before the next round, or Begin would stop at the
            // already loaded array and the size check wouldn't be reached.
            slTerrainTileGeometryGroup::ReleaseGeometryArray(group->DetachGeometryArrayForTile({0, 0}));
        }
    }
    char text[256];
    std::snprintf(text, sizeof(text),
                  "cannot stream geometry array file \"t/TGG_00_0000_0000.w32.chunk\" because the file size (%u) is "
                  "larger than the buffer size (%u)",
                  chunk, chunk - 1);
    EXPECT_NE(scope.LogText().find(text), std::string::npos);

    // Absent: nothing, silently.
    io.memory.erase(slTerrainGeometry_ArrayChunkName("t/", 0, 1, 0));
    // The log's length is compared before and after, which catches any message at all and not just
    // a particular one.
    const size_t logged = scope.LogText().size();
    EXPECT_EQ(group->BeginStreamingGeometryArrayForTile("t/", 0, {1, 0}, buffer, kBuffer), 0u);
    EXPECT_EQ(scope.LogText().size(), logged);

    // Loaded: fatal.
    const uint32_t id = group->BeginStreamingGeometryArrayForTile("t/", 0, {0, 1}, buffer, kBuffer);
    io.Finish(id);
    ASSERT_TRUE(group->EndStreamingGeometryArrayForTile({0, 1}, buffer, kBuffer));
    EXPECT_EQ(group->BeginStreamingGeometryArrayForTile("t/", 0, {0, 1}, buffer, kBuffer), 0u);
    EXPECT_NE(scope.LogText().find("called to stream geometry array that is already loaded!"), std::string::npos);
}

// Corrupt images: each spoils one word of a good image, found by resolving a copy.
TEST_F(TerrainArrayStreamingTest, CorruptArraysAndGroupsAreRefusedWithTheirWarnings)
{
    const std::vector<uint8_t> good = Chunk(0, 0);
    // Offsets of the array (the root) and of its first tile record within the image.
    slTerrainTestImage probe(good);
    // Resolving turns the image's stored offsets into pointers, and subtracting the block's start
    // turns them back into offsets. It is done on a copy, so good keeps its unresolved bytes and
    // the offsets found here fit it as well.
    auto* array = static_cast<slTerrainTileGeometryGroup::GeometryArray*>(crInPlaceDataBuilder::Resolve(probe.data, probe.size));
    ASSERT_NE(array, nullptr);
    const size_t root = size_t(reinterpret_cast<uint8_t*>(array) - probe.data);
    const size_t tile = size_t(reinterpret_cast<uint8_t*>(array->m_tiles[0].Get()) - probe.data);
    // Tile fields sit at the same offsets as in a hunk file's record. 300000 indices are whole
    // triangles and 240000 bytes are 10000 whole vertices, so those two cases can fail only
    // against the image's size.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"tiles across of another group", [&](std::vector<uint8_t>* b) { (*b)[root] = 3; }},
        {"an image pointer of its own", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, root + 8, uint32_t(root)); }},
        {"index width 2", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, tile + 4, 2); }},
        {"vertex format 5", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, tile + 36, 5); }},
        {"index count past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, tile + 8, 300000); }},
        {"largest index past the vertices", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, tile + 12, 9); }},
        {"vertex data size past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, tile + 24, 240000); }},
        {"not an image", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }},
        {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() / 2); }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        // Puts the bytes straight into the buffer without a read, so the refusal comes from ending
        // the stream alone.
        std::memcpy(buffer, bytes.data(), bytes.size());
        EXPECT_FALSE(group->EndStreamingGeometryArrayForTile({0, 0}, buffer, uint32_t(bytes.size()))) << c.what;
        // A refused array must not stay attached; if it did, the next case would start with a
        // loaded array.
        EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({0, 0})) << c.what;
    }
    EXPECT_NE(scope.LogText().find("EndStreamingGeometryArrayForTile couldn't resolve to valid "
                                   "slTerrainTileGeometryGroup::GeometryArray data."),
              std::string::npos);

    // Groups: the root's dimensions against its grid.
    const std::vector<uint8_t> groupImage = GroupImage(source.get(), true);
    slTerrainTestImage groupProbe(groupImage);
    const size_t groupRoot = size_t(static_cast<uint8_t*>(crInPlaceDataBuilder::Resolve(groupProbe.data, groupProbe.size)) -
                                    groupProbe.data);
    // The good group is 4 x 4 tiles in 2 x 2 arrays of 2 x 2. Three arrays across disagrees with 4
    // / 2 = 2, and five tiles down would need three rows of arrays where the root has two.
    const struct
    {
        const char* what;
        size_t offset;
        uint32_t value;
    } groupCases[] = {{"no tiles across", 4, 0},        {"arrays across not the ceiling", 20, 3},
                      {"tiles per array of 0", 12, 0},   {"more tiles down than the grid holds", 8, 5},
                      {"a huge array grid", 24, 0x40000000}};
    for (const auto& c : groupCases)
    {
        std::vector<uint8_t> bytes = groupImage;
        slTerrainTest_PutU32(&bytes, groupRoot + c.offset, c.value);
        // A refused image isn't adopted, so the block stays with this holder, which frees it at
        // the end of the round.
        slTerrainTestImage block(bytes);
        EXPECT_EQ(slTerrainTileGeometryGroup::LoadFromImage(block.data, block.size), nullptr) << c.what;
    }
    // The same damage read through a file, because that path logs a warning with the file's name.
    std::vector<uint8_t> file = groupImage;
    slTerrainTest_PutU32(&file, groupRoot + 4, 0);
    ASSERT_TRUE(slTerrainFile_WriteAtomically(scope.Prefix() + "TGG_07.tgg.w32", file.data(), file.size()));
    EXPECT_EQ(slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 7), nullptr);
    EXPECT_NE(scope.LogText().find("couldn't resolve \"" + scope.Prefix() +
                                   "TGG_07.tgg.w32\" to valid slTerrainTileGeometryGroup data."),
              std::string::npos);
}

// Every array's chunk size is held against the limit. If all fit, one information line gives the
// largest; otherwise there is one error line for each array that is too large or missing, and no
// information line.
TEST_F(TerrainArrayStreamingTest, TheBudgetValidationReportsEachArrayInMegabytesOfAtLeastAHundredth)
{
    // Static so that the lambdas below can reach them without a capture, which lets them convert
    // to plain function pointers. Statics outlive a run of the test, hence the clearing.
    static std::vector<std::string> s_info, s_errors;
    s_info.clear();
    s_errors.clear();
    auto info = [](const char* t) { s_info.push_back(t); };
    auto error = [](const char* t) { s_errors.push_back(t); };
    const uint32_t chunk = uint32_t(Chunk(0, 0).size());
    // Within budget: the largest chunk, at least 0.01 MB.
    EXPECT_TRUE(group->ValidateStreamingBudget("t/", 0, chunk + 4096, info, error));
    ASSERT_EQ(s_info.size(), 1u);
    // The chunk is far smaller than a hundredth of a megabyte, yet it is shown as 0.01 and not as
    // 0.00.
    EXPECT_EQ(s_info[0], "[TerrainValidation] Geometry Lod(0) budget. Maximum Size: 0.01MB");
    EXPECT_TRUE(s_errors.empty());

    // Sizes in megabytes, rounded to two places; the region in tile units.
    Chunk(1, 0).resize(3 * 1048576 + 1048576 / 4);
    Chunk(0, 1).clear();
    // Clearing alone would leave an empty entry that still counts as found; erasing it is what
    // makes the file missing.
    io.memory.erase(slTerrainGeometry_ArrayChunkName("t/", 0, 0, 1));
    s_info.clear();
    EXPECT_FALSE(group->ValidateStreamingBudget("t/", 0, 2 * 1048576, info, error));
    EXPECT_TRUE(s_info.empty());
    // Errors come row by row, so array (1, 0) is ahead of (0, 1). The region is given in tiles:
    // array 1 of width 2 runs from 2 to 4.
    const std::vector<std::string> expected = {
        "[TerrainValidation] Geometry Lod(0) budget. Region (2,0)-(4,2). Size 3.25MB, Limit 2.00MB",
        "[TerrainValidation] Missing file \"t/TGG_00_0000_0001.w32.chunk\""};
    EXPECT_EQ(s_errors, expected);

    s_errors.clear();
    Chunk(1, 0).resize(100);
    io.memory[slTerrainGeometry_ArrayChunkName("t/", 0, 0, 1)].resize(100);
    // Fifty bytes is below all four chunks, the two shortened to 100 bytes included, so each array
    // gives an error. Entry 1 is array (1, 0), and both its size and the limit are lifted to 0.01.
    EXPECT_FALSE(group->ValidateStreamingBudget("t/", 0, 50, info, error));
    EXPECT_EQ(s_errors.size(), 4u);
    EXPECT_NE(s_errors[1].find("Region (2,0)-(4,2). Size 0.01MB, Limit 0.01MB"), std::string::npos) << s_errors[1];
}

// Load takes the group file from one prefix and the arrays from "chunks/" followed by another. An
// absent array leaves its tiles null and doesn't fail the load, but an absent group file does.
TEST_F(TerrainGeometryTest, AGroupInMemoryReadsEveryArrayFromTheChunksFolder)
{
    MakeTiles(4, 4);
    GroupPtr source = Own(slTerrainTileGeometryGroup::Create(4, 4, 2, 2, pointers.data()));
    io.memory[slTerrainGeometry_GroupFileName("g/", 2)] =
        GroupImage(source.get(), false);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 2; ++c)
            if (c + r != 2)  // array (1, 1) is absent
                io.memory["chunks/" + slTerrainGeometry_ArrayChunkName("c/", 2, c, r)] =
                    ArrayImage(source->GetArray({c, r}));
    {
        // The inner scope ends the object's life here, while the device and the file interface are
        // still in place. The group pointer belongs to it and ends with it.
        slTerrainTileGeometryGroupInMemory inMemory;
        ASSERT_TRUE(inMemory.Load("g/", "c/", 2));
        slTerrainTileGeometryGroup* group = inMemory.GetGroup();
        EXPECT_EQ(group->GetTile(3, 1)->m_box[1], 13.0f);
        EXPECT_EQ(group->GetTile(0, 3)->m_box[1], 30.0f);
        EXPECT_EQ(group->GetTile(3, 3), nullptr);
        EXPECT_TRUE(group->GetTile(0, 0)->IsResolved());
    }
    slTerrainTileGeometryGroupInMemory absent;
    EXPECT_FALSE(absent.Load("none/", "c/", 2));
}

// ---------------------------------------------------------------------------
// The tool's meshes

TEST_F(TerrainGeometryTest, TheToolsGeometryFollowsTheGridAndMorphsTowardsTheCoarserLevel)
{
    slTerrainHeightGrid grid;
    const std::string text = slTerrainTest_GridText(4);
    ASSERT_TRUE(grid.LoadText(text.data(), text.size(), "test"));
    for (uint32_t level = 0; level < 4; ++level)
    {
        // Levels 0 to 2 have a coarser level to morph towards and use 44-byte vertices; the last
        // level has none and uses the 60-byte form.
        const bool morphs = level < 3;
        const slTerrainSourceMesh mesh = slTerrainGeometry_MakeTileMesh(grid, 1, level, 4, 2, 1);
        // Quads along a side halve with each level, 8, 4, 2, 1, so the vertices along a side are
        // 9, 5, 3, 2.
        const uint32_t side = std::max(8u >> level, 1u) + 1, stride = morphs ? 44u : 60u;
        ASSERT_EQ(mesh.vertices.size(), size_t(side) * side * stride) << level;
        for (uint32_t v = 0; v < side * side; ++v)
        {
            // The first nine floats exist in both forms. Float 1 is the height and float 4 the
            // normal's upward part; float 6 is the morph target's height, in the 44-byte form
            // only.
            float p[9];
            std::memcpy(p, mesh.vertices.data() + size_t(v) * stride, sizeof(p));
            EXPECT_GT(p[4], 0.0f) << "normals point up";
            // Corners of the tile sit on the grid's heights, at every level, and so do their
            // morph targets.
            if ((p[0] == 0.0f || p[0] == 100.0f) && (p[2] == 0.0f || p[2] == 100.0f))
            {
                // The mesh is tile (2, 1) with positions counted from its own corner, so the
                // tile's place is added back to find the grid point.
                const float h = grid.At(2 + int32_t(p[0] / 100.0f), 1 + int32_t(p[2] / 100.0f));
                EXPECT_FLOAT_EQ(p[1], h) << level;
                if (morphs)
                {
                    EXPECT_FLOAT_EQ(p[6], h) << level;
                }
            }
        }
        TilePtr tile = Own(slTerrainGeometry_BuildTile(mesh, morphs));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->m_vertexFormat, morphs ? 1u : 0u);
        // Six indices for each quad: level 0 has 8 * 8 * 6 = 384, level 3 has 6.
        EXPECT_EQ(tile->m_indexCount, (side - 1) * (side - 1) * 6);
        EXPECT_EQ(tile->m_box[0], 0.0f);
        EXPECT_EQ(tile->m_box[3], 100.0f);
        // Triangles keep the order the mesh gave: the first is (0, 1, side + 1).
        EXPECT_EQ(IndexAt(*tile, 1), 1u);
        EXPECT_EQ(IndexAt(*tile, 2), side + 1);
    }
    // A level's morph target is the next level's surface: at level 2 (2 x 2 quads) the middle
    // vertex morphs onto the middle of level 3's diagonal between two opposite corners.
    const slTerrainSourceMesh mesh = slTerrainGeometry_MakeTileMesh(grid, 1, 2, 4, 0, 0);
    float middleTarget;
    // Vertex 4 is the middle of the 3 x 3 vertices, and byte 24 is float 6, the target height.
    std::memcpy(&middleTarget, mesh.vertices.data() + 4 * 44 + 24, 4);
    // The coarser diagonal runs from (0, 0) to (1, 1), so the other two corners have no say in the
    // target. An average of all four would be the wrong surface.
    EXPECT_FLOAT_EQ(middleTarget, (grid.At(0, 0) + grid.At(1, 1)) * 0.5f);
}

// A coarsest tile casting into the shadow splits is lowered so that it lies nowhere above the
// finest tile of the same cell, and no further: the largest amount by which its two triangles lie
// above the finest mesh, read at the finest mesh's vertices (both meshes are flat between them).
TEST_F(TerrainGeometryTest, ACoarsestCasterIsLoweredToTheFinestGroundOfItsCellAndNoFurther)
{
    // For the first saddle the coarse diagonal passes the centre at (30.5 + 44.7) / 2 = 37.6,
    // while the fine ground there is the mean of all four corners, 34.725; the difference is
    // 2.875. With the corners swapped the diagonal lies below the ground, so nothing needs
    // lowering.
    const struct
    {
        const char* name;
        float heights[4];  // (0, 0), (1, 0), (0, 1), (1, 1) in cells
        float drop;
    } cases[] = {
        // The demo's field under the ground cutscene: the diagonal's ends high, the other corners low.
        {"saddle over the diagonal", {30.5f, 39.1f, 24.6f, 44.7f}, 2.875f},
        {"saddle under the diagonal", {39.1f, 30.5f, 44.7f, 24.6f}, 0.0f},
        {"a slope", {10.0f, 20.0f, 30.0f, 40.0f}, 0.0f},
        {"flat", {5.0f, 5.0f, 5.0f, 5.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        slTerrainHeightGrid grid;
        grid.cellsX = grid.cellsZ = 1;
        grid.cellSize = 500.0f;
        // Heights run along x first, so entry 1 is (1, 0) and entry 2 is (0, 1).
        grid.heights.assign(c.heights, c.heights + 4);
        const TilePtr coarsest = Own(slTerrainGeometry_BuildTile(
            slTerrainGeometry_MakeTileMesh(grid, 1, slTerrainLod_MaxLevels - 1, slTerrainLod_MaxLevels, 0, 0), false));
        const TilePtr finest =
            Own(slTerrainGeometry_BuildTile(slTerrainGeometry_MakeTileMesh(grid, 1, 0, slTerrainLod_MaxLevels, 0, 0), true));
        ASSERT_NE(coarsest, nullptr);
        ASSERT_NE(finest, nullptr);
        const float drop = slTerrainRenderer_CasterDrop(*coarsest);
        EXPECT_NEAR(drop, c.drop, 1e-3f) << c.name;
        // The coarsest tile's triangles (0, 0)-(1, 0)-(1, 1) and (0, 0)-(1, 1)-(0, 1).
        const float a = c.heights[0], b = c.heights[1], d = c.heights[2], e = c.heights[3];
        // Starting at zero keeps the result from going negative when the coarse tile lies below
        // the ground everywhere.
        float above = 0.0f;
        // Asked of the tile because the finest level is built in the morphing form, whose vertices
        // are longer than 24 bytes.
        const uint32_t stride = finest->GetVertexStride();
        for (uint32_t v = 0; v < finest->m_vertexDataSize / stride; ++v)
        {
            float p[3];
            std::memcpy(p, finest->m_vertexData.Get() + size_t(v) * stride, sizeof(p));
            const float u = p[0] / grid.cellSize, w = p[2] / grid.cellSize;
            // Picks the triangle by the side of the diagonal and interpolates within it. On the
            // diagonal itself, u equal to w, both formulas give a + u * (e - a), so the choice
            // there makes no difference.
            const float coarse = u >= w ? a + u * (b - a) + w * (e - b) : a + w * (d - a) + u * (e - d);
            above = std::max(above, coarse - p[1]);
        }
        // Checks the renderer's drop against the one measured here from the meshes, besides the
        // written value above, so the table and the geometry have to agree.
        EXPECT_NEAR(drop, above, 1e-3f) << c.name;
    }
    // Not four corners in two triangles: nothing to lower.
    const TilePtr strip = Own(slTerrainTileGeometry::BuildFromMesh24(StripMesh(5)));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(slTerrainRenderer_CasterDrop(*strip), 0.0f);
}
