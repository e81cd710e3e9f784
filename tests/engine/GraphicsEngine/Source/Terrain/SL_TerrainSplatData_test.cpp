// Splat data files and splat groups: round trips, index widths, malformed records, group and
// array images, and the streaming budget check.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "PM_VertexPacking.h"

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
// Checks splat data and splat groups by building images with the test helpers, keeping them in an
// in-memory file table, loading them back and comparing fields, bytes and log text. Single records
// go through slSplatData; groups load from a small file and then receive their arrays from
// separate chunks, one array at a time. The malformed cases start from a good image and spoil one
// value, so a refusal can be traced to a single check. A loaded group or array lives inside the
// image it came from, so the order of detaching, freeing and leaving scope matters throughout.
// gtest builds a fresh fixture per test, so files and log text do not carry over.
class SplatDataTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the device exists before the
    // scope and the file table and outlives both.
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
};

// Lets a group be held by a unique_ptr, so a failing ASSERT, which returns from the test at once,
// still frees it. unique_ptr does not call the deleter for null, so a refused load needs no
// special case.
struct SplatGroupDeleter
{
    void operator()(slTerrainTileSplatGroup* group) const { slTerrainTileSplatGroup::Free(group); }
};
using SplatGroupPtr = std::unique_ptr<slTerrainTileSplatGroup, SplatGroupDeleter>;
}  // namespace

TEST_F(SplatDataTest, SavedDataLoadsBackResolvedWithTheSameWords)
{
    // Three quads give 3 x 6 = 18 indices and 3 x 4 = 12 vertices. The largest index is therefore
    // 11, and at 16 bytes a packed vertex the vertex data is 192 bytes.
    const std::vector<uint8_t> bytes = slSplatTest_Bytes(3);
    io.memory[scope.Prefix() + "a.tsd"] = bytes;
    slSplatData* data = slSplatData::Load((scope.Prefix() + "a.tsd").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->vertexType, 2u);
    EXPECT_EQ(data->indexSize, 0u);
    EXPECT_EQ(data->indexCount, 18u);
    EXPECT_EQ(data->largestIndex, 11u);
    EXPECT_EQ(data->vertexBytes, 12u * 16u);
    EXPECT_EQ(data->fromImage, 1u);
    EXPECT_TRUE(data->CanDraw());
    // Packed vertices: half floats, colour as given, the fourth texture value 1.
    slSplatPackedVertex vertex;
    // Skips one 16-byte vertex to read the second, whose x is 1 and so differs from a zeroed
    // field. Copying the bytes out avoids relying on the alignment of the data.
    std::memcpy(&vertex, data->GetVertexData() + 16, sizeof(vertex));
    EXPECT_EQ(pmFloat_FromHalf(vertex.x), 1.0f);
    EXPECT_EQ(vertex.colour, 0xFF0000FFu);
    EXPECT_EQ(pmFloat_FromHalf(vertex.w), 0.5f);
    EXPECT_EQ(pmFloat_FromHalf(vertex.one), 1.0f);
    slSplatData::Destroy(data);

    EXPECT_EQ(slSplatData::Load((scope.Prefix() + "missing.tsd").c_str()), nullptr);
    EXPECT_NE(scope.LogText().find("slSplatData::Load was unable to locate"), std::string::npos);
}

TEST_F(SplatDataTest, IndexWidthFollowsTheLargestIndexAndTinyValuesBecomeZero)
{
    struct Case
    {
        uint32_t largest;
        uint32_t indexSize;
    };
    // The two sides of the switch: 65534 still gets 16-bit indices, while 65535 already gets
    // 32-bit ones although it would fit in 16 bits.
    for (const Case& c : {Case{65534, 0}, Case{65535, 1}, Case{70000, 1}})
    {
        // One vertex more than the largest index, so that index names the last vertex. A half
        // float can hold both 0.00005 (as a subnormal) and 0.00009, so a plain conversion would
        // not give zero; the zeros expected below come from Create flushing small values.
        std::vector<slSplatVertex> vertices(c.largest + 1, slSplatVertex{0.00005f, -0.00009f, 0, 0.5f, 0, 0});
        slSplatData* data = slSplatData::Create(vertices, {0, 1, c.largest});
        EXPECT_EQ(data->indexSize, c.indexSize) << c.largest;
        EXPECT_EQ(data->largestIndex, c.largest);
        slSplatPackedVertex vertex;
        std::memcpy(&vertex, data->GetVertexData(), sizeof(vertex));
        // x is compared as raw bits and must be exactly zero. y started negative and is compared
        // as a float, where minus zero also equals zero.
        EXPECT_EQ(vertex.x, 0u);
        EXPECT_EQ(pmFloat_FromHalf(vertex.y), 0.0f);
        // Round trip through the file form.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slSplatData::SaveToMemory(data, &bytes));
        slSplatData* loaded = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->indexSize, c.indexSize);
        // Three indices take 3 x 4 = 12 bytes in the wide form and 3 x 2 = 6 in the narrow one.
        EXPECT_EQ(std::memcmp(loaded->GetIndexData(), data->GetIndexData(), c.indexSize == 1 ? 12 : 6), 0);
        slSplatData::Destroy(loaded);
        slSplatData::Destroy(data);
    }
}

TEST_F(SplatDataTest, MalformedRecordsAreRefusedWithAWarning)
{
    const std::vector<uint8_t> good = slSplatTest_Bytes(2);
    // The record is the image's first block, right after the 32-byte header.
    struct Case
    {
        const char* what;
        // Counted in bytes from the start of the image, so values below 32 land in the header and
        // 32 + n is field n of the record.
        size_t offset;
        uint32_t value;
    };
    // Values are picked to get past neighbouring checks. 3000 is a multiple of three, so only the
    // size of the image can refuse it; 4096 is 256 whole vertices, so only the bounds can; 120 is
    // 7.5 vertices and fails on divisibility.
    const Case cases[] = {
        {"unknown vertex type", 32 + 0, 3},
        {"unknown index size", 32 + 4, 2},
        {"index count not of whole triangles", 32 + 8, 11},
        {"more indices than the image holds", 32 + 8, 3000},
        {"largest index that is not the largest", 32 + 12, 9},
        {"vertex bytes past the image", 32 + 24, 4096},
        {"vertex bytes not whole vertices", 32 + 24, 120},
        {"vertex data pointing outside", 32 + 20, 0x40000000},
        {"index data pointing backwards", 32 + 16, 0xF0000000},
        {"hunk magic", 0, 0x12345678},
        // Extra data, or a fix-up table the hunk loader would stop the program for.
        {"extra data", 24, 64},
        {"extra records", 28, 1},
        {"fix-up table beyond the loader's scratch", 20, 0x40000},
    };
    for (const Case& c : cases)
    {
        // Each case spoils its own copy, so one change cannot hide or cause the refusal of the
        // next.
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        slSplatData* data = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
        EXPECT_EQ(data, nullptr) << c.what;
        // On the expected path this passes null, which Destroy has to accept. If a case is wrongly
        // loaded, EXPECT lets the test go on and the record is freed here.
        slSplatData::Destroy(data);
    }
    // Every truncation, and an index naming a vertex past the end.
    for (size_t size = 0; size < good.size(); size += 7)
        EXPECT_EQ(slSplatData::LoadFromMemory(good.data(), size), nullptr) << size;
    // A non-zero size with a null pointer must be caught before anything is read.
    EXPECT_EQ(slSplatData::LoadFromMemory(nullptr, 100), nullptr);
    std::vector<slSplatVertex> vertices(3, slSplatVertex{});
    slSplatData* bad = slSplatData::Create(vertices, {0, 1, 2});
    std::vector<uint8_t> bytes;
    slSplatData::SaveToMemory(bad, &bytes);
    slSplatData::Destroy(bad);
    // 32 bytes is a whole number of vertices and less than the 48 really stored, so neither the
    // divisibility nor the bounds check can refuse it. Only comparing index 2 with the vertex
    // count of 2 does.
    const uint32_t fewer = 32;  // two vertices: index 2 is past them
    std::memcpy(bytes.data() + 32 + 24, &fewer, 4);
    EXPECT_EQ(slSplatData::LoadFromMemory(bytes.data(), bytes.size()), nullptr);
    // The log gathers text over the whole test, so this shows the warning was given at least once,
    // not once per case.
    EXPECT_NE(scope.LogText().find("slSplatData::LoadFromMemory was unable to serialise memory."), std::string::npos);

    // Empty data loads but is never drawn.
    slSplatData* empty = slSplatData::Create({}, {});
    // Reuses the vector that held the spoiled image, so SaveToMemory has to replace its contents.
    // If it appended, the spoiled record would still come first and the load below would fail.
    slSplatData::SaveToMemory(empty, &bytes);
    slSplatData::Destroy(empty);
    slSplatData* loaded = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->CanDraw());
    EXPECT_EQ(loaded->GetVertexBuffer(), nullptr);
    slSplatData::Destroy(loaded);
}

TEST_F(SplatDataTest, GroupsAreInPlaceImagesOfFortyByteRecordsStreamedByArray)
{
    const std::string prefix = scope.Prefix();
    // 5 x 3 tiles in arrays of 2 x 2 need 5 / 2 and 3 / 2 rounded up, so 3 x 2 arrays. The last
    // column and the last row of arrays are only partly filled.
    slSplatTest_WriteGroup(io, prefix, 'D', 5, 3, 2, 2);
    SplatGroupPtr group(slTerrainTileSplatGroup::Load(prefix.c_str(), 'D'));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_reserved, 1u);
    EXPECT_EQ(group->m_arraysAcross, 3u);
    EXPECT_EQ(group->m_arraysDown, 2u);
    EXPECT_TRUE(group->IsStreamed());
    EXPECT_EQ(group->GetTile(0, 0), nullptr) << "the group file holds no arrays";
    // Only the 'D' channel was written above, so asking for 'N' must fail instead of falling back
    // to the other channel.
    EXPECT_EQ(slTerrainTileSplatGroup::Load(prefix.c_str(), 'N'), nullptr) << "the channels are separate files";
    EXPECT_NE(scope.LogText().find("slTerrainTileSplatGroup::Load couldn't read \"" + prefix + "TSG_N.tsg.w32\""),
              std::string::npos);

    // Array (2, 1) holds tiles (4, 2) and (5, 2) of the top row of its 2 x 2; only (4, 2) exists.
    const std::vector<uint8_t>& chunk = io.memory[slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 2, 1, 'D')];
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(std::memcmp(chunk.data(), "IPD1", 4), 0);
    slTerrainTestImage buffer(chunk);
    // Takes the position of an array, not of a tile. The array is resolved inside the buffer and
    // hooked into the group, so the buffer must stay alive until the array is detached.
    ASSERT_TRUE(group->EndStreamingSplatArrayForTile({2, 1}, buffer.data, uint32_t(buffer.size)));
    // Tile (4, 2) is found by dividing by the tiles per array: 4 / 2 = 2 and 2 / 2 = 1 give array
    // (2, 1), and both remainders are 0, so its first slot.
    const slSplatData* tile = group->GetTile(4, 2);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->CanDraw());
    EXPECT_EQ(tile->indexCount, 6u);
    EXPECT_EQ(tile->fromImage, 0u);
    uint32_t colour = 0;
    // The colour sits 4 bytes into a packed vertex, after the half floats x and y. Its low byte
    // 0x21 tells which array the tile came from, so a chunk put in the wrong place would show.
    std::memcpy(&colour, tile->GetVertexData() + 4, 4);
    EXPECT_EQ(colour, 0xFF000021u) << "the tile of array (2, 1)";
    EXPECT_EQ(group->GetTile(3, 2), nullptr) << "array (1, 1) is not loaded";
    EXPECT_EQ(group->GetArray({2, 1})->m_image.Get(), nullptr) << "the buffer stays the caller's";
    // Detaching has to come before the end of the test: buffer is declared after group and so is
    // destroyed first, which would leave the group pointing into freed memory.
    slTerrainTileSplatGroup::ReleaseSplatArray(group->DetachSplatArrayForTile({2, 1}));
    EXPECT_EQ(group->GetTile(4, 2), nullptr);
    slTerrainTileSplatGroup::ReleaseSplatArray(nullptr);
}

TEST_F(SplatDataTest, CorruptArraysAndGroupsAreRefusedWithTheirWarnings)
{
    const std::string prefix = scope.Prefix();
    slSplatTest_WriteGroup(io, prefix, 'D', 4, 4, 2, 2);
    SplatGroupPtr group(slTerrainTileSplatGroup::Load(prefix.c_str(), 'D'));
    ASSERT_NE(group, nullptr);
    const std::vector<uint8_t> good = io.memory[slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 0, 0, 'D')];
    // Offsets of the array (the root) and of its first record within the image.
    slTerrainTestImage probe(good);
    // Resolve turns the stored pointer words of the image into usable ones in place, so it runs on
    // a copy and good stays in its file form. The offsets measured here hold for every copy of
    // good.
    auto* array = static_cast<slTerrainTileSplatGroup::SplatArray*>(crInPlaceDataBuilder::Resolve(probe.data, probe.size));
    ASSERT_NE(array, nullptr);
    const size_t root = size_t(reinterpret_cast<uint8_t*>(array) - probe.data);
    const size_t record = size_t(reinterpret_cast<uint8_t*>(array->m_splats[0].Get()) - probe.data);
    const size_t indices = size_t(array->m_splats[0]->GetIndexData() - probe.data);
    const size_t table = size_t(reinterpret_cast<uint8_t*>(array->m_splats.Get()) - probe.data);
    const struct
    {
        const char* what;
        // Works on the whole vector rather than on an offset and a value, so a case can also cut
        // the image short or change a word relative to what it holds.
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"tiles across of another group", [&](std::vector<uint8_t>* b) { (*b)[root] = 3; }},
        {"an image pointer of its own", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, root + 8, uint32_t(root)); }},
        {"vertex type 3", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 0, 3); }},
        {"a record at an odd address",
         [&](std::vector<uint8_t>* b) {
             // Adds one to the stored pointer word instead of writing a fixed value, so the record
             // resolves one byte further on, still inside the image but misaligned.
             uint32_t word = 0;
             std::memcpy(&word, b->data() + table, 4);
             slTerrainTest_PutU32(b, table, word + 1);
         }},
        {"index size 2", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 4, 2); }},
        {"index count not of whole triangles", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 8, 4); }},
        {"index count past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 8, 300000); }},
        {"largest index that is not the largest", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 12, 2); }},
        {"an index past the vertices", [&](std::vector<uint8_t>* b) { (*b)[indices] = 9; }},
        {"vertex bytes past the image", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 24, 240000); }},
        {"vertex bytes not whole vertices", [&](std::vector<uint8_t>* b) { slTerrainTest_PutU32(b, record + 24, 60); }},
        {"not an image", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }},
        {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() / 2); }},
        {"only the header", [](std::vector<uint8_t>* b) { b->resize(24); }},
    };
    // One buffer serves all the cases. It is as large as the good image, and a case either keeps
    // that size or shrinks it, so the copy below fits.
    slTerrainTestImage buffer(good);
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        // The size passed is that of the spoiled copy. For the cut cases the buffer still holds
        // older bytes behind that point, and the loader must not count on them.
        EXPECT_FALSE(group->EndStreamingSplatArrayForTile({0, 0}, buffer.data, uint32_t(bytes.size()))) << c.what;
        // A refused array must leave its slot empty, or GetTile would later hand out tiles from a
        // spoiled buffer.
        EXPECT_FALSE(group->IsSplatArrayForTileLoaded({0, 0})) << c.what;
    }
    // Puts the good bytes back, so that the next call can be refused only for its position: the
    // group has 4 / 2 = 2 arrays across, columns 0 and 1, and column 2 is outside.
    std::memcpy(buffer.data, good.data(), good.size());
    EXPECT_FALSE(group->EndStreamingSplatArrayForTile({2, 0}, buffer.data, uint32_t(good.size()))) << "outside the grid";
    EXPECT_FALSE(group->EndStreamingSplatArrayForTile({0, 0}, nullptr, 0));
    EXPECT_NE(scope.LogText().find("slTerrainTileSplatGroup::EndStreamingSplatArrayForTile couldn't resolve to valid "
                                   "slTerrainTileSplatGroup::SplatArray data."),
              std::string::npos);
    // The same group and buffer still accept a good array after all the refusals, so the failures
    // left nothing behind that blocks the slot.
    ASSERT_TRUE(group->EndStreamingSplatArrayForTile({0, 0}, buffer.data, uint32_t(good.size())));
    slTerrainTileSplatGroup::ReleaseSplatArray(group->DetachSplatArrayForTile({0, 0}));

    // Groups: the root's dimensions against its grid.
    const std::vector<uint8_t>& groupImage = io.memory[slTerrainTileSplatGroup_FileName(prefix.c_str(), 'D')];
    slTerrainTestImage groupProbe(groupImage);
    const size_t groupRoot =
        size_t(static_cast<uint8_t*>(crInPlaceDataBuilder::Resolve(groupProbe.data, groupProbe.size)) - groupProbe.data);
    // Offsets count from the root. The good group has 4 x 4 tiles in 2 x 2 arrays, so 3 arrays
    // across disagrees with 4 / 2 = 2, and 5 tiles down would need 5 / 2 rounded up to 3 arrays
    // where the grid has 2.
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
        slTerrainTestImage block(bytes);
        EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(block.data, block.size), nullptr) << c.what;
    }
    EXPECT_NE(scope.LogText().find("slTerrainTileSplatGroup::Load couldn't resolve to valid slTerrainTileSplatGroup data."),
              std::string::npos);
    // Cuts the image at steps of 11 bytes, starting from an empty one, so the cuts fall inside
    // words as well as between them.
    for (size_t size = 0; size < groupImage.size(); size += 11)
    {
        slTerrainTestImage block(std::vector<uint8_t>(groupImage.begin(), groupImage.begin() + std::ptrdiff_t(size)));
        EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(block.data, size), nullptr) << size;
    }
    std::vector<uint8_t> file = groupImage;
    // Sets tiles across to 0 again, but this time sends the image through a file. Load then warns
    // with the file's name, which LoadFromImage cannot know.
    slTerrainTest_PutU32(&file, groupRoot + 4, 0);
    io.memory[slTerrainTileSplatGroup_FileName(prefix.c_str(), 'N')] = file;
    EXPECT_EQ(slTerrainTileSplatGroup::Load(prefix.c_str(), 'N'), nullptr);
    EXPECT_NE(scope.LogText().find("couldn't resolve \"" + prefix +
                                   "TSG_N.tsg.w32\" to valid slTerrainTileSplatGroup data."),
              std::string::npos);
}

TEST_F(SplatDataTest, CreateRefusesNothingButReportsResolvedRecordsAndFreesWhatItMade)
{
    // 3 x 3 tiles in arrays of 2 x 2: every array exists, slots past the grid stay null.
    std::vector<slSplatData*> tiles;
    // Tiles are listed row by row, so tile (column, row) is entry row x 3 + column. Entry 4, the
    // centre tile (1, 1), is left null to show that a hole is allowed.
    for (uint32_t i = 0; i < 9; ++i)
        tiles.push_back(i == 4 ? nullptr : slSplatTest_Data(1, 0xFF000000u | i));
    // Entry 8 is tile (2, 2), the position the warning must name. Create only warns about a
    // resolved record and still returns a group.
    tiles[8]->Resolve();
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::Create(3, 3, 2, 2, tiles.data());
    ASSERT_NE(group, nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainTileSplatGroup::Create has been passed splatPtrArray with Resolved splat "
                                   "at 2 2. The splat must be Unresolved before calling Create."),
              std::string::npos);
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 2; ++column)
            EXPECT_NE(group->GetArray({column, row}), nullptr);
    // Compares pointers: the group refers to the caller's records and does not copy them. The test
    // therefore still owns them and destroys them at the end.
    EXPECT_EQ(group->GetTile(2, 0), tiles[2]);
    EXPECT_EQ(group->GetTile(1, 1), nullptr);
    // Array (1, 1) begins at tile (2, 2), so its slot 1 would be tile (3, 2), outside the 3 x 3
    // grid.
    EXPECT_EQ(group->GetArray({1, 1})->m_splats[1].Get(), nullptr) << "beyond the grid";
    EXPECT_EQ(slTerrainTileSplatGroup::Create(0, 3, 2, 2, tiles.data()), nullptr);

    // The image of a group with its arrays loads back whole, records resolved.
    tiles[8]->Unresolve();
    uint32_t size = 0;
    // The true asks for the arrays to be put in the same image, unlike the group files above,
    // which leave them to separate chunks. The result belongs to the caller and goes back through
    // mem_Free once copied.
    uint8_t* built = slTerrainTileSplatGroup_BuildGroupImage(group, true, &size);
    ASSERT_NE(built, nullptr);
    slTerrainTestImage image(std::vector<uint8_t>(built, built + size));
    mem_Free(built);
    slTerrainTileSplatGroup::Free(group);
    slTerrainTileSplatGroup* loaded = slTerrainTileSplatGroup::LoadFromImage(image.data, image.size);
    ASSERT_NE(loaded, nullptr);
    for (uint32_t i = 0; i < 9; ++i)
    {
        const slSplatData* tile = loaded->GetTile(i % 3, i / 3);
        ASSERT_EQ(tile != nullptr, i != 4) << i;
        if (tile == nullptr)
            continue;
        EXPECT_TRUE(tile->CanDraw()) << i;
        // The source records are still readable here although their group was freed above, since
        // freeing it does not free records it was only lent.
        EXPECT_EQ(std::memcmp(tile->GetVertexData(), tiles[i]->GetVertexData(), tiles[i]->vertexBytes), 0) << i;
    }
    // The false keeps Free from releasing the image, which the local image object still owns.
    slTerrainTileSplatGroup::Free(loaded, false);
    for (slSplatData* data : tiles)
        slSplatData::Destroy(data);
}

TEST_F(SplatDataTest, StreamingBudgetReportsMissingAndOversizedChunks)
{
    const std::string prefix = scope.Prefix();
    const std::vector<uint32_t> sizes = slSplatTest_WriteGroup(io, prefix, 'N', 4, 4, 2, 2);
    SplatGroupPtr group(slTerrainTileSplatGroup::Load(prefix.c_str(), 'N'));
    ASSERT_NE(group, nullptr);
    // Static so that the lambdas below can use them without a capture, which lets those lambdas
    // convert to plain function pointers. Statics outlive the test, so they are cleared in case it
    // is run again in the same process.
    static std::string s_errors, s_info;
    s_errors.clear();
    s_info.clear();
    auto error = [](const char* text) { s_errors += std::string(text) + "\n"; };
    auto info = [](const char* text) { s_info += std::string(text) + "\n"; };
    // With a null path there is no file to measure, so even a limit of 1 byte passes and nothing
    // is reported.
    EXPECT_TRUE(group->ValidateStreamingBudget(info, error, nullptr, 'N', 1));
    EXPECT_TRUE(s_info.empty());
    // A limit equal to the chunk size passes, so the limit itself is still allowed.
    EXPECT_TRUE(group->ValidateStreamingBudget(info, error, prefix.c_str(), 'N', sizes[0]));
    EXPECT_NE(s_info.find("[TerrainValidation] Splats(N) budget. Maximum Size: 0.01MB"), std::string::npos);
    io.memory.erase(slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 1, 1, 'N'));
    // One byte less puts chunks over the limit, while the erased chunk is reported as missing.
    // Both kinds of error come out of one call, so the check does not stop at the first.
    EXPECT_FALSE(group->ValidateStreamingBudget(info, error, prefix.c_str(), 'N', sizes[0] - 1));
    EXPECT_NE(s_errors.find("[TerrainValidation] Missing file"), std::string::npos);
    // The region is in tiles with its end left out: array (1, 0) of 2 x 2 covers columns 2 and 3
    // and rows 0 and 1. Size and limit print alike because they differ by one byte and only two
    // decimals are shown.
    EXPECT_NE(s_errors.find("Splats(N) budget. Region (2,0)-(4,2). Size 0.01MB, Limit 0.01MB"), std::string::npos);

    // A block read through a buffer too small for it is not asked for.
    std::vector<uint8_t> buffer(sizes[0]);
    EXPECT_EQ(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {0, 0}, buffer.data(), sizes[0] - 1), 0u);
    EXPECT_NE(scope.LogText().find("is larger than the buffer size"), std::string::npos);
    // The buffer is large enough here, so the 0 comes from the erased chunk and not from the size
    // check.
    EXPECT_EQ(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {1, 1}, buffer.data(), sizes[0]), 0u);
    EXPECT_NE(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {0, 0}, buffer.data(), sizes[0]), 0u);
}

TEST_F(SplatDataTest, AGroupOfACallersImageLeavesTheImageToItsOwner)
{
    const std::string prefix = scope.Prefix();
    slSplatTest_WriteGroup(io, prefix, 'D', 4, 4, 2, 2);
    const std::vector<uint8_t>& file = io.memory[slTerrainTileSplatGroup_FileName(prefix.c_str(), 'D')];
    // Allocated with the image allocator and so released with slTerrainImage_Free at the end, once
    // nothing in it is needed.
    uint8_t* image = slTerrainImage_Allocate(file.size());
    std::memcpy(image, file.data(), file.size());
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::LoadFromImage(image, file.size());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetImage(), image);
    slTerrainTestImage chunk(io.memory[slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 1, 0, 'D')]);
    ASSERT_TRUE(group->EndStreamingSplatArrayForTile({1, 0}, chunk.data, uint32_t(chunk.size)));
    // Tile (2, 1) lies in array (1, 0), in the second row of its first column.
    slSplatData* tile = group->GetTile(2, 1);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->CanDraw());
    // Reaches into the streamed array as well as the group's own image. The tile pointer stays
    // usable throughout because records are changed in place and not moved.
    group->UnresolveAll();
    EXPECT_FALSE(tile->CanDraw());
    group->ResolveAll();
    EXPECT_TRUE(tile->CanDraw());
    // The array must leave the group while the group is still alive, and before chunk, which holds
    // its bytes, goes out of scope.
    slTerrainTileSplatGroup::ReleaseSplatArray(group->DetachSplatArrayForTile({1, 0}));
    slTerrainTileSplatGroup::Free(group, false);
    // The image is still the caller's: the group in it is readable and freed here.
    EXPECT_EQ(std::memcmp(image, file.data(), 4), 0);
    // Reading a group after Free is valid only because false left the image allocated; with true
    // this memory would be gone.
    EXPECT_EQ(group->m_tilesAcross, 4u);
    slTerrainImage_Free(image);

    EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(nullptr, 0), nullptr);
    std::vector<uint8_t> bad(file);
    // Flips the first byte of the image's magic, so the image is refused before its contents
    // matter.
    bad[0] ^= 0xFF;
    slTerrainTestImage badImage(bad);
    EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(badImage.data, badImage.size), nullptr);
    slTerrainTileSplatGroup::Free(nullptr, true);
}
