// Splat data files and splat groups: round trips, index widths, malformed records, chunks and
// group headers, and the streaming budget check.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "PM_VertexPacking.h"

#include <cstring>

namespace
{
class SplatDataTest : public ::testing::Test
{
protected:
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
};

struct SplatGroupDeleter
{
    void operator()(slTerrainTileSplatGroup* group) const { slTerrainTileSplatGroup::Free(group); }
};
using SplatGroupPtr = std::unique_ptr<slTerrainTileSplatGroup, SplatGroupDeleter>;
}  // namespace

TEST_F(SplatDataTest, SavedDataLoadsBackResolvedWithTheSameWords)
{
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
    std::memcpy(&vertex, data->vertexData + 16, sizeof(vertex));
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
    for (const Case& c : {Case{65534, 0}, Case{65535, 1}, Case{70000, 1}})
    {
        std::vector<slSplatVertex> vertices(c.largest + 1, slSplatVertex{0.00005f, -0.00009f, 0, 0.5f, 0, 0});
        slSplatData* data = slSplatData::Create(vertices, {0, 1, c.largest});
        EXPECT_EQ(data->indexSize, c.indexSize) << c.largest;
        EXPECT_EQ(data->largestIndex, c.largest);
        slSplatPackedVertex vertex;
        std::memcpy(&vertex, data->vertexData, sizeof(vertex));
        EXPECT_EQ(vertex.x, 0u);
        EXPECT_EQ(pmFloat_FromHalf(vertex.y), 0.0f);
        // Round trip through the file form.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slSplatData::SaveToMemory(data, &bytes));
        slSplatData* loaded = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->indexSize, c.indexSize);
        EXPECT_EQ(std::memcmp(loaded->indexData, data->indexData, c.indexSize == 1 ? 12 : 6), 0);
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
        size_t offset;
        uint32_t value;
    };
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
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        slSplatData* data = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
        EXPECT_EQ(data, nullptr) << c.what;
        slSplatData::Destroy(data);
    }
    // Every truncation, and an index naming a vertex past the end.
    for (size_t size = 0; size < good.size(); size += 7)
        EXPECT_EQ(slSplatData::LoadFromMemory(good.data(), size), nullptr) << size;
    EXPECT_EQ(slSplatData::LoadFromMemory(nullptr, 100), nullptr);
    std::vector<slSplatVertex> vertices(3, slSplatVertex{});
    slSplatData* bad = slSplatData::Create(vertices, {0, 1, 2});
    std::vector<uint8_t> bytes;
    slSplatData::SaveToMemory(bad, &bytes);
    slSplatData::Destroy(bad);
    const uint32_t fewer = 32;  // two vertices: index 2 is past them
    std::memcpy(bytes.data() + 32 + 24, &fewer, 4);
    EXPECT_EQ(slSplatData::LoadFromMemory(bytes.data(), bytes.size()), nullptr);
    EXPECT_NE(scope.LogText().find("slSplatData::LoadFromMemory was unable to serialise memory."), std::string::npos);

    // Empty data loads but is never drawn.
    slSplatData* empty = slSplatData::Create({}, {});
    slSplatData::SaveToMemory(empty, &bytes);
    slSplatData::Destroy(empty);
    slSplatData* loaded = slSplatData::LoadFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->CanDraw());
    EXPECT_EQ(loaded->vertexBuffer, nullptr);
    slSplatData::Destroy(loaded);
}

TEST_F(SplatDataTest, GroupHeadersAndChunksAreCheckedBeforeUse)
{
    const std::string prefix = scope.Prefix();
    slSplatTest_WriteGroup(io, prefix, 'D', 5, 3, 2, 2);
    SplatGroupPtr group(slTerrainTileSplatGroup::Load(prefix.c_str(), 'D'));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->blocksX, 3u);
    EXPECT_EQ(group->blocksY, 2u);
    EXPECT_EQ(slTerrainTileSplatGroup::Load(prefix.c_str(), 'N'), nullptr) << "the channels are separate files";

    struct HeaderCase
    {
        const char* what;
        std::vector<uint32_t> words;
    };
    const HeaderCase headers[] = {
        {"magic", {0x31475355u, 4, 4, 2, 2, 0, 0, 0, 0}},
        {"no tiles", {0x31475354u, 0, 4, 2, 2}},
        {"too many tiles", {0x31475354u, 257, 1, 1, 1}},
        {"zero block", {0x31475354u, 4, 4, 0, 2}},
        {"block wider than the tiles", {0x31475354u, 4, 4, 8, 2}},
        {"missing block sizes", {0x31475354u, 4, 4, 2, 2, 0, 0, 0}},
        {"extra words", {0x31475354u, 4, 4, 2, 2, 0, 0, 0, 0, 0}},
    };
    for (const HeaderCase& c : headers)
    {
        std::vector<uint8_t> bytes(c.words.size() * 4);
        std::memcpy(bytes.data(), c.words.data(), bytes.size());
        EXPECT_EQ(slTerrainTileSplatGroup::CreateFromMemory(bytes.data(), bytes.size()), nullptr) << c.what;
    }

    // A chunk of the wrong shape, a truncated one and a corrupt tile leave the block unloaded.
    const std::vector<uint8_t>& chunk = io.memory[slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 0, 0, 'D')];
    std::vector<uint8_t> wrongShape = chunk;
    wrongShape[4] = 3;
    std::vector<uint8_t> corrupt = chunk;
    corrupt[32 + 32] = 7;  // the first tile's vertex type (its hunk starts at 32)
    for (const std::vector<uint8_t>* bytes : {&wrongShape, &corrupt})
        EXPECT_FALSE(group->EndStreamingSplatArrayForTile({0, 0}, bytes->data(), uint32_t(bytes->size())));
    for (size_t size = 0; size < chunk.size(); size += 13)
        EXPECT_FALSE(group->EndStreamingSplatArrayForTile({0, 0}, chunk.data(), uint32_t(size))) << size;
    EXPECT_FALSE(group->IsSplatArrayForTileLoaded({0, 0}));
    EXPECT_FALSE(group->EndStreamingSplatArrayForTile({3, 0}, chunk.data(), uint32_t(chunk.size())));

    ASSERT_TRUE(group->EndStreamingSplatArrayForTile({0, 0}, chunk.data(), uint32_t(chunk.size())));
    EXPECT_NE(group->GetTile(1, 1), nullptr);
    EXPECT_EQ(group->GetTile(2, 0), nullptr) << "block (1, 0) is not loaded";
    EXPECT_EQ(group->GetTile(9, 0), nullptr);
    slTerrainTileSplatGroup::ReleaseSplatArray(group->DetachSplatArrayForTile({0, 0}));
    EXPECT_EQ(group->GetTile(1, 1), nullptr);
}

TEST_F(SplatDataTest, StreamingBudgetReportsMissingAndOversizedChunks)
{
    const std::string prefix = scope.Prefix();
    const std::vector<uint32_t> sizes = slSplatTest_WriteGroup(io, prefix, 'N', 4, 4, 2, 2);
    SplatGroupPtr group(slTerrainTileSplatGroup::Load(prefix.c_str(), 'N'));
    ASSERT_NE(group, nullptr);
    static std::string s_errors, s_info;
    s_errors.clear();
    s_info.clear();
    auto error = [](const char* text) { s_errors += std::string(text) + "\n"; };
    auto info = [](const char* text) { s_info += std::string(text) + "\n"; };
    EXPECT_TRUE(group->ValidateStreamingBudget(info, error, nullptr, 'N', 1));
    EXPECT_TRUE(s_info.empty());
    EXPECT_TRUE(group->ValidateStreamingBudget(info, error, prefix.c_str(), 'N', sizes[0]));
    EXPECT_NE(s_info.find("[TerrainValidation] Splats(N) budget. Maximum Size: 0.01MB"), std::string::npos);
    io.memory.erase(slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 1, 1, 'N'));
    EXPECT_FALSE(group->ValidateStreamingBudget(info, error, prefix.c_str(), 'N', sizes[0] - 1));
    EXPECT_NE(s_errors.find("[TerrainValidation] Missing file"), std::string::npos);
    EXPECT_NE(s_errors.find("Splats(N) budget. Region (2,0)-(4,2). Size 0.01MB, Limit 0.01MB"), std::string::npos);

    // A block read through a buffer too small for it is not asked for.
    std::vector<uint8_t> buffer(sizes[0]);
    EXPECT_EQ(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {0, 0}, buffer.data(), sizes[0] - 1), 0u);
    EXPECT_NE(scope.LogText().find("is larger than the buffer size"), std::string::npos);
    EXPECT_EQ(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {1, 1}, buffer.data(), sizes[0]), 0u);
    EXPECT_NE(group->BeginStreamingSplatArrayForTile(prefix.c_str(), 'N', {0, 0}, buffer.data(), sizes[0]), 0u);
}

TEST_F(SplatDataTest, AGroupOfACallersImageLeavesTheImageToItsOwner)
{
    const std::string prefix = scope.Prefix();
    slSplatTest_WriteGroup(io, prefix, 'D', 4, 4, 2, 2);
    const std::vector<uint8_t>& file = io.memory[slTerrainTileSplatGroup_FileName(prefix.c_str(), 'D')];
    uint8_t* image = slTerrainImage_Allocate(file.size());
    std::memcpy(image, file.data(), file.size());
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::LoadFromImage(image, file.size());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetImage(), image);
    const std::vector<uint8_t>& chunk = io.memory[slTerrainTileSplatGroup_ChunkName(prefix.c_str(), 1, 0, 'D')];
    ASSERT_TRUE(group->EndStreamingSplatArrayForTile({1, 0}, chunk.data(), uint32_t(chunk.size())));
    slSplatData* tile = group->GetTile(2, 1);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->CanDraw());
    group->UnresolveAll();
    EXPECT_FALSE(tile->CanDraw());
    group->ResolveAll();
    EXPECT_TRUE(tile->CanDraw());
    slTerrainTileSplatGroup::Free(group, false);
    // The image is still the caller's: whole and freed here.
    EXPECT_EQ(std::memcmp(image, file.data(), file.size()), 0);
    slTerrainImage_Free(image);

    EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(nullptr, 0), nullptr);
    std::vector<uint8_t> bad(file);
    bad[0] ^= 0xFF;
    EXPECT_EQ(slTerrainTileSplatGroup::LoadFromImage(bad.data(), bad.size()), nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainTileSplatGroup::Load couldn't resolve to valid slTerrainTileSplatGroup data."),
              std::string::npos);
    slTerrainTileSplatGroup::Free(nullptr, true);
}
