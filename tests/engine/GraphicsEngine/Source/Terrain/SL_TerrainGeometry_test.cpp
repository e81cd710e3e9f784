// Terrain tile geometry files: the tool's meshes, and records, blocks, groups and bounding
// hierarchies that are cut short or corrupt.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainGeometry.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}
void PutFloat(std::vector<uint8_t>* bytes, size_t at, float value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}

class TerrainGeometryFileTest : public ::testing::Test
{
protected:
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
};
}  // namespace

// Header: magic, flags, vertices (4), indices (6), box; vertices from byte 40, indices from 104.
TEST_F(TerrainGeometryFileTest, MalformedTileRecordsAreRefused)
{
    const std::vector<uint8_t> good = slTerrainTest_TileRecord();
    {
        std::unique_ptr<slTerrainTileGeometry, void (*)(slTerrainTileGeometry*)> geometry(
            slTerrainTileGeometry::CreateFromMemory(good.data(), good.size()), slTerrainTileGeometry::Free);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->vertexCount, 4u);
        EXPECT_EQ(geometry->primitiveCount, 2u);
        EXPECT_EQ(geometry->box[3], 100.0f);
        EXPECT_TRUE(geometry->IsReady());
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"bad magic", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }},
        {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() - 4); }},
        {"header only", [](std::vector<uint8_t>* b) { b->resize(20); }},
        {"vertex count beyond the bytes", [](std::vector<uint8_t>* b) { PutU32(b, 8, 0x10000000u); }},
        {"index count beyond the bytes", [](std::vector<uint8_t>* b) { PutU32(b, 12, 0xFFFFFFFDu); }},
        {"no vertices", [](std::vector<uint8_t>* b) { PutU32(b, 8, 0); }},
        {"indices not whole triangles", [](std::vector<uint8_t>* b) { PutU32(b, 12, 5); }},
        {"index past the vertices", [](std::vector<uint8_t>* b) { (*b)[104] = 4; }},
        {"NaN coordinate", [nan](std::vector<uint8_t>* b) { PutFloat(b, 44, nan); }},
        {"huge coordinate", [](std::vector<uint8_t>* b) { PutFloat(b, 40, 3e38f); }},
        {"inverted box", [](std::vector<uint8_t>* b) { PutFloat(b, 16, 500.0f); }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        EXPECT_EQ(slTerrainTileGeometry::CreateFromMemory(bytes.data(), bytes.size()), nullptr) << c.what;
    }
    EXPECT_EQ(slTerrainTileGeometry::CreateFromMemory(nullptr, 100), nullptr);
    slTerrainTestIO io;
    EXPECT_EQ(slTerrainTileGeometry::Load("absent.tgfl"), nullptr);
    EXPECT_NE(scope.LogText().find("Unable to load slTerrainTileGeometry 'absent.tgfl'."), std::string::npos);
}

// A block with one spoilt tile keeps the others and leaves a hole; a block whose table points
// outside it, or of other dimensions, does not resolve.
TEST_F(TerrainGeometryFileTest, BlocksResolveWithHolesForBadTilesAndRefuseBadTables)
{
    std::vector<uint8_t> bad = slTerrainTest_TileRecord();
    bad[104] = 9;  // an index past the vertices
    std::vector<uint8_t> block;
    slTerrainGeometry_WriteBlock(2, 1, {slTerrainTest_TileRecord(), bad}, &block);
    std::vector<uint8_t> group;
    slTerrainGeometry_WriteGroup(4, 2, 2, 1, {uint32_t(block.size()), 0, 0, 0}, &group);
    std::unique_ptr<slTerrainTileGeometryGroup> g(
        slTerrainTileGeometryGroup::CreateFromMemory(group.data(), group.size(), "", 0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->blocksX, 2u);
    EXPECT_EQ(g->blocksZ, 2u);
    ASSERT_TRUE(g->EndStreamingGeometryArrayForTile({0, 0}, block.data(), uint32_t(block.size())));
    EXPECT_NE(g->GetItem(0, 0), nullptr);
    EXPECT_EQ(g->GetItem(1, 0), nullptr);
    EXPECT_EQ(g->GetItem(2, 0), nullptr) << "another block";
    EXPECT_EQ(g->GetItem(9, 0), nullptr) << "outside";

    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"total beyond the buffer", [](std::vector<uint8_t>* b) { PutU32(b, 4, uint32_t(b->size() + 1)); }},
        {"other width", [](std::vector<uint8_t>* b) { PutU32(b, 8, 3); }},
        {"tile offset outside", [](std::vector<uint8_t>* b) { PutU32(b, 16, 0xFFFFFF00u); }},
        {"tile size outside", [](std::vector<uint8_t>* b) { PutU32(b, 20, 0x7FFFFFFFu); }},
        {"bad magic", [](std::vector<uint8_t>* b) { (*b)[1] = 0; }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = block;
        c.spoil(&bytes);
        EXPECT_FALSE(g->EndStreamingGeometryArrayForTile({1, 1}, bytes.data(), uint32_t(bytes.size()))) << c.what;
        EXPECT_FALSE(g->IsBlockLoaded(1, 1)) << c.what;
    }
    EXPECT_FALSE(g->EndStreamingGeometryArrayForTile({5, 0}, block.data(), uint32_t(block.size())));

    // Group headers: tiles over 256, blocks wider than the terrain, a short block table.
    const struct
    {
        size_t at;
        uint32_t value;
    } headers[] = {{4, 257}, {4, 0}, {12, 5}, {16, 0}};
    for (const auto& h : headers)
    {
        std::vector<uint8_t> bytes = group;
        PutU32(&bytes, h.at, h.value);
        EXPECT_EQ(slTerrainTileGeometryGroup::CreateFromMemory(bytes.data(), bytes.size(), "", 0), nullptr)
            << h.at << " " << h.value;
    }
    EXPECT_EQ(slTerrainTileGeometryGroup::CreateFromMemory(group.data(), group.size() - 4, "", 0), nullptr);

    // Validation reports the blocks that do not fit the streaming block.
    static std::string s_errors;
    s_errors.clear();
    EXPECT_TRUE(g->ValidateBlockSizes(uint32_t(block.size()), [](const char* t) { s_errors += t; }, nullptr));
    EXPECT_FALSE(g->ValidateBlockSizes(uint32_t(block.size()) - 1, [](const char* t) { s_errors += t; }, nullptr));
    EXPECT_NE(s_errors.find("Geometry block 0, 0"), std::string::npos) << s_errors;
}

TEST_F(TerrainGeometryFileTest, TheToolsGeometryFollowsTheGridAndMorphsTowardsTheCoarserLevel)
{
    slTerrainHeightGrid grid;
    const std::string text = slTerrainTest_GridText(4);
    ASSERT_TRUE(grid.LoadText(text.data(), text.size(), "test"));
    for (uint32_t level = 0; level < 4; ++level)
    {
        const slTerrainTileMesh mesh = slTerrainGeometry_MakeTileMesh(grid, 1, level, 4, 2, 1);
        const uint32_t side = std::max(8u >> level, 1u) + 1;
        ASSERT_EQ(mesh.vertices.size(), size_t(side) * side * 4) << level;
        EXPECT_EQ(mesh.flags, level < 3 ? 1u : 0u);
        for (uint32_t v = 0; v < side * side; ++v)
        {
            const float* p = &mesh.vertices[size_t(v) * 4];
            // Corners of the tile sit on the grid's heights, at every level, morphed or not.
            if ((p[0] == 0.0f || p[0] == 100.0f) && (p[2] == 0.0f || p[2] == 100.0f))
            {
                const float h = grid.At(2 + int32_t(p[0] / 100.0f), 1 + int32_t(p[2] / 100.0f));
                EXPECT_FLOAT_EQ(p[1], h) << level;
                EXPECT_FLOAT_EQ(p[3], h) << level;
            }
        }
        if (level == 3)
        {
            for (uint32_t v = 0; v < side * side; ++v)
                EXPECT_EQ(mesh.vertices[size_t(v) * 4 + 1], mesh.vertices[size_t(v) * 4 + 3]);
        }
    }
    // A level's morph target is the next level's surface: at level 2 (2 x 2 quads) the middle
    // vertex morphs onto the middle of level 3's diagonal between two opposite corners.
    const slTerrainTileMesh mesh = slTerrainGeometry_MakeTileMesh(grid, 1, 2, 4, 0, 0);
    const float middleTarget = mesh.vertices[4 * 4 + 3];
    EXPECT_FLOAT_EQ(middleTarget, (grid.At(0, 0) + grid.At(1, 1)) * 0.5f);
}

TEST_F(TerrainGeometryFileTest, BoundingHierarchyCullsAndRefusesMalformedFiles)
{
    std::vector<slTerrainBoundingNode> nodes = {{0, 0, 2, 2, {0, 0, 0, 200, 10, 200}},
                                                {2, 0, 2, 2, {200, 0, 0, 400, 10, 200}}};
    std::vector<uint8_t> bytes;
    slTerrainBoundingHierarchy::Write(nodes, &bytes);
    std::unique_ptr<slTerrainBoundingHierarchy> hierarchy(
        slTerrainBoundingHierarchy::CreateFromMemory(bytes.data(), bytes.size()));
    ASSERT_NE(hierarchy, nullptr);
    // Only x below 150 is inside.
    maPlane planes[6];
    for (maPlane& p : planes)
        p = maPlane{maVector3D(0, 1, 0), 1e7f};
    planes[0] = maPlane{maVector3D(-1, 0, 0), 150.0f};
    uint16_t indices[4] = {};
    ASSERT_EQ(hierarchy->Cull(indices, 4, planes), 1u);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(hierarchy->Cull(nullptr, 4, planes), 0u);
    EXPECT_EQ(hierarchy->Cull(indices, 0, planes), 0u);

    std::vector<uint8_t> cut = bytes;
    cut.resize(cut.size() - 1);
    EXPECT_EQ(slTerrainBoundingHierarchy::CreateFromMemory(cut.data(), cut.size()), nullptr);
    std::vector<uint8_t> wide = bytes;
    wide[8 + 32] = 200;      // the second node from x 200 ...
    wide[8 + 32 + 4] = 100;  // ... 100 wide passes tile 256
    EXPECT_EQ(slTerrainBoundingHierarchy::CreateFromMemory(wide.data(), wide.size()), nullptr);
    std::vector<uint8_t> count = bytes;
    PutU32(&count, 4, 0x08000000u);
    EXPECT_EQ(slTerrainBoundingHierarchy::CreateFromMemory(count.data(), count.size()), nullptr);
    slTerrainTestIO io;
    EXPECT_EQ(slTerrainBoundingHierarchy::Load("absent"), nullptr);
}
