// The terrain bounding hierarchy: the quadtree the builder lays out, culling in one walk, the
// screen area of a box, and its image saved, loaded and spoilt.
#include <gtest/gtest.h>

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainBoundingHierarchy.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using HierarchyPtr = std::unique_ptr<slTerrainBoundingHierarchy, void (*)(slTerrainBoundingHierarchy*)>;

// A hierarchy over columns x rows tiles of 100 whose local boxes are 10..90 across (a gap between
// neighbours) and 0..(c + r) high, from the origin (1000, 0, 2000).
struct Tiles
{
    Tiles(uint32_t columns, uint32_t rows) : columns(columns), rows(rows)
    {
        // The full size is set before any address is taken, because the pointers stored below
        // point into this buffer and a later reallocation would leave them dangling. A copied
        // Tiles would still point at the source's boxes.
        boxes.resize(size_t(columns) * rows * 6);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                float* box = &boxes[(size_t(r) * columns + c) * 6];
                // A box is its low corner, then its high corner, each as x, y, z. The top grows
                // with column plus row, so tile (2, 1) is 3 high and tile (0, 0) is flat.
                const float b[6] = {10, 0, 10, 90, float(c + r), 90};
                std::copy(b, b + 6, box);
                // Tiles go in row by row, so tile (c, r) is pointer r * columns + c.
                pointers.push_back(box);
            }
    }
    HierarchyPtr Build() const
    {
        const float origin[3] = {1000, 0, 2000};
        // The deleter is the hierarchy's own Free. A null from Build gives an empty pointer, for
        // which unique_ptr does not call the deleter.
        return HierarchyPtr(slTerrainBoundingHierarchy::Build(columns, rows, 100.0f, pointers.data(), origin),
                            slTerrainBoundingHierarchy::Free);
    }
    uint32_t columns, rows;
    std::vector<float> boxes;
    std::vector<const float*> pointers;
};

// A view box as six inward planes: x in [x0, x1], y in [y0, y1], z in [z0, z1].
void BoxPlanes(const float b[6], maPlane planes[6])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        maVector3D low(0, 0, 0), high(0, 0, 0);
        (&low.x)[axis] = 1.0f;
        (&high.x)[axis] = -1.0f;
        // A point is inside when normal dot point plus distance is not negative. For x in
        // 1105..1295 the pair is x - 1105 and 1295 - x, so x = 1200 gives 95 for both, while x =
        // 1300 gives -5 for the second.
        planes[axis * 2] = maPlane{low, -b[axis]};
        planes[axis * 2 + 1] = maPlane{high, b[axis + 3]};
    }
}

// Overwrites four bytes in the machine's own byte order. The caller must keep at + 4 within the
// vector, as nothing here checks or grows it.
void PutCount(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}
// The two-byte counterpart, for a node's skip word. A wider write would spill into whatever
// follows the skip.
void PutSkip(std::vector<uint8_t>* bytes, size_t at, uint16_t value)
{
    std::memcpy(bytes->data() + at, &value, 2);
}

class TerrainHierarchyTest : public ::testing::Test
{
protected:
    // Members are built in this order and torn down in reverse, so the device outlives the scope
    // and the IO. Its 64 x 64 size is what the screen area figures are computed from.
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
};
}  // namespace

TEST_F(TerrainHierarchyTest, TheBuilderSplitsIntoQuartersAndStripsIntoLeaves)
{
    const struct
    {
        uint32_t columns, rows;
        // Nodes are listed parent first. An inner node's skip counts its whole subtree including
        // itself, and a leaf holds 1 with the top bit set, 0x8001. For 3 x 3 the root's 13 is
        // itself plus children of 1, 3, 3 and 5 nodes.
        std::vector<uint16_t> skips;
        // Column, row, columns, rows of the tiles under the node with the same index in skips.
        std::vector<std::array<uint16_t, 4>> regions;
    } cases[] = {
        {1, 1, {0x8001}, {{0, 0, 1, 1}}},
        {1, 5,
         {6, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001},
         {{0, 0, 1, 5}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}, {0, 4, 1, 1}}},
        {3, 1, {4, 0x8001, 0x8001, 0x8001}, {{0, 0, 3, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}}},
        // 3 x 3: 1 x 1, 2 x 1 (a strip of two), 1 x 2 (a strip of two), 2 x 2 (four leaves).
        {3, 3,
         {13, 0x8001, 3, 0x8001, 0x8001, 3, 0x8001, 0x8001, 5, 0x8001, 0x8001, 0x8001, 0x8001},
         {{0, 0, 3, 3}, {0, 0, 1, 1}, {1, 0, 2, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 1, 2}, {0, 1, 1, 1},
          {0, 2, 1, 1}, {1, 1, 2, 2}, {1, 1, 1, 1}, {2, 1, 1, 1}, {1, 2, 1, 1}, {2, 2, 1, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        Tiles tiles(c.columns, c.rows);
        HierarchyPtr h = tiles.Build();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->m_kind, 1u);
        // Must stop the test on a mismatch, since the loop below indexes the expected lists by the
        // hierarchy's own node count.
        ASSERT_EQ(h->GetNodeCount(), c.skips.size());
        for (uint32_t i = 0; i < h->GetNodeCount(); ++i)
        {
            EXPECT_EQ(h->GetNodes()[i].m_skip, c.skips[i]) << i;
            const slTerrainBoundingRegion& r = h->GetRegions()[i];
            EXPECT_EQ((std::array<uint16_t, 4>{r.m_column, r.m_row, r.m_columns, r.m_rows}), c.regions[i]) << i;
        }
        // The root's box covers every tile, moved to its place.
        const float* root = h->GetNodes()[0].m_box;
        EXPECT_EQ(root[0], 1010.0f);
        EXPECT_EQ(root[2], 2010.0f);
        // The last column starts at 1000 + 100 * (columns - 1) and its box ends 90 further on, so
        // three columns end at 1290. The same sum from 2000 gives the z end.
        EXPECT_EQ(root[3], 990.0f + 100.0f * float(c.columns));
        // The highest tile is the far corner, (columns - 1) + (rows - 1), which is 4 for 3 x 3.
        EXPECT_EQ(root[4], float(c.columns + c.rows - 2));
        EXPECT_EQ(root[5], 1990.0f + 100.0f * float(c.rows));
    }
    // A grid with no columns has no root to make, so the result is null and not an empty
    // hierarchy.
    EXPECT_EQ(Tiles(0, 3).Build(), nullptr);
}

TEST_F(TerrainHierarchyTest, CullEmitsWholeSubtreesAndIntersectedLeavesAndStopsWhenTheArrayIsFull)
{
    Tiles tiles(3, 3);
    HierarchyPtr h = tiles.Build();
    uint16_t out[16];
    maPlane planes[6];
    const struct
    {
        const char* what;
        float view[6];
        // Node indices in walk order for the 3 x 3 tree of the builder test. A node wholly in view
        // stands for everything below it, so the whole terrain is just {0}. In the last case nodes
        // 4 and 10 are the leaves of tiles (2, 0) and (2, 1), both cut by the view.
        std::vector<uint16_t> expected;
    } cases[] = {
        {"the whole terrain", {0, -10, 0, 5000, 100, 5000}, {0}},
        {"nothing", {0, -10, 0, 500, 100, 500}, {}},
        // Columns 1..2 of row 0 are the 2 x 1 strip (node 2), whole in the view.
        {"one strip", {1105, -10, 2005, 1295, 100, 2095}, {2}},
        {"one leaf of the strip and one of the quarter", {1220, -10, 2050, 1280, 100, 2150}, {4, 10}},
    };
    for (const auto& c : cases)
    {
        BoxPlanes(c.view, planes);
        const uint32_t count = h->Cull(out, 16, planes);
        EXPECT_EQ(std::vector<uint16_t>(out, out + count), c.expected) << c.what;
    }
    // Every leaf intersected: nine results; an array of exactly nine stops there with the warning.
    const float cutting[6] = {1050, -10, 2050, 1250, 100, 2250};
    // The view's edges at 1050 and 1250 cut the outer columns (1010..1090 and 1210..1290), and z
    // does the same to the rows. No inner node is therefore whole, and each tile must be reported
    // by its own leaf.
    BoxPlanes(cutting, planes);
    EXPECT_EQ(h->Cull(out, 16, planes), 9u);
    // The log accumulates, so the warning's absence has to be checked before the call that
    // provokes it.
    EXPECT_EQ(scope.LogText().find("smaller than the current number"), std::string::npos);
    // A sentinel just past the nine entries the next call may write; it shows a write beyond the
    // given size.
    out[9] = 0xBEEF;
    EXPECT_EQ(h->Cull(out, 9, planes), 9u);
    EXPECT_EQ(out[9], 0xBEEF);
    EXPECT_NE(scope.LogText().find("slTerrainBoundingHierarchy::Cull is passed a regionIndexArraySize smaller than the "
                                   "current number of cull results. Returning existing list."),
              std::string::npos);
    EXPECT_EQ(h->Cull(out, 2, planes), 2u);

    EXPECT_EQ(h->Cull(nullptr, 4, planes), 0u);
    EXPECT_NE(scope.LogText().find("is passed a NULL regionIndexArray. Returning 0."), std::string::npos);
    EXPECT_EQ(h->Cull(out, 0, planes), 0u);
    EXPECT_NE(scope.LogText().find("is passed a 0 regionIndexArraySize. Returning 0."), std::string::npos);
}

TEST_F(TerrainHierarchyTest, ScreenAreaOfABoxInFrontAndBehindTheEye)
{
    // Identity view and projection on the 64 x 64 target: x and y in -1..1 fill it.
    pmViewport* viewport = pmViewport_Create();
    // ScreenArea takes no viewport argument, so the one to measure against has to be on the stack
    // before the loop.
    pmViewportStack_Push(viewport);
    ASSERT_EQ(pmViewport_GetViewportRectWidth(viewport), 64u);
    const struct
    {
        const char* what;
        slTerrainBox box;
        // In pixels of the 64 x 64 target, where two units span 64. A width of 1 gives 32; in the
        // second case x clamps to the full 64 and a height of 0.25 gives 8. The third box differs
        // from the first only in its far z of 1.5, yet its area is far beyond the target's 4096
        // pixels.
        double area;
    } cases[] = {
        {"the middle quarter", {{-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.4f}}, 32.0 * 32.0},
        {"clamped to the viewport", {{-3.0f, 0.0f, 0.2f, 3.0f, 0.25f, 0.4f}}, 64.0 * 8.0},
        {"a corner past the far side", {{-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 1.5f}}, 281474976710656.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.box.ScreenArea(), c.area) << c.what;
    // Popped before it is destroyed, so the stack is not left holding a dead viewport.
    pmViewportStack_Pop();
    pmViewport_Destroy(viewport);

    slTerrainBox a{{0, 0, 0, 1, 1, 1}};
    // The union takes the smaller low and the larger high on each axis: x runs from -1 (the second
    // box) to 1 (the first), y from 0 to 2.
    a.Union(slTerrainBox{{-1, 0.5f, 0, 0.5f, 2, 3}});
    EXPECT_EQ(std::vector<float>(a.m_box, a.m_box + 6), (std::vector<float>{-1, 0, 0, 1, 2, 3}));
    float low[3], high[3];
    maMatrix4x4 scale = maMatrix4x4_Identity;
    scale.m[3][3] = -2.0f;  // w = -2 for every corner: divided by |w|
    // The y range 0..2 must become 0..1. Dividing by the signed w would turn it into -1..0, so y
    // and z are the axes that tell the two apart.
    a.ProjectedBounds(scale, low, high);
    EXPECT_EQ(std::vector<float>(low, low + 3), (std::vector<float>{-0.5f, 0, 0}));
    EXPECT_EQ(std::vector<float>(high, high + 3), (std::vector<float>{0.5f, 1, 1.5f}));
}

TEST_F(TerrainHierarchyTest, ASavedHierarchyLoadsBackEqualAndSpoiltImagesAreRefused)
{
    Tiles tiles(5, 4);
    HierarchyPtr built = tiles.Build();
    const std::string name = scope.Prefix() + "TerrainBoundingHierarchy.tbh";
    ASSERT_TRUE(slTerrainBoundingHierarchy::Save(built.get(), name.c_str(), 1));
    HierarchyPtr loaded(slTerrainBoundingHierarchy::Load(name.c_str()), slTerrainBoundingHierarchy::Free);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetNodeCount(), built->GetNodeCount());
    EXPECT_EQ(loaded->m_kind, 1u);
    // Compared byte for byte, so boxes and skips must survive exactly, with no tolerance for
    // rounding.
    EXPECT_EQ(0, std::memcmp(loaded->GetNodes(), built->GetNodes(), built->GetNodeCount() * sizeof(slTerrainBoundingNode)));
    EXPECT_EQ(0, std::memcmp(loaded->GetRegions(), built->GetRegions(),
                             built->GetNodeCount() * sizeof(slTerrainBoundingRegion)));

    EXPECT_EQ(slTerrainBoundingHierarchy::Load((scope.Prefix() + "absent").c_str()), nullptr);
    EXPECT_NE(scope.LogText().find("slTerrainBoundingHierarchy::Load couldn't read \"" + scope.Prefix() +
                                   "absent.w32\"."),
              std::string::npos);

    // Spoil the root's count or a node's skip in the stored image.
    std::vector<uint8_t> good;
    // Save was given the name without an extension; the stored file carries ".w32", which Load
    // also appends.
    ASSERT_TRUE(slTerrainFile_ReadWhole(name + ".w32", &good));
    crInPlaceDataHeader header;
    std::memcpy(&header, good.data(), sizeof(header));
    const size_t root = header.m_rootOffset;
    uint32_t nodesAt = 0;
    {
        std::vector<uint8_t> probe = good;
        uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(probe.size(), 16));
        std::memcpy(block, probe.data(), probe.size());
        // Resolved in a scratch block only to learn where the nodes lie. The pointer difference is
        // kept as an offset into the stored bytes, and the block is then released, so h must not
        // be used afterwards.
        auto* h = static_cast<slTerrainBoundingHierarchy*>(crInPlaceDataBuilder::Resolve(block, probe.size()));
        ASSERT_NE(h, nullptr);
        nodesAt = uint32_t(reinterpret_cast<const uint8_t*>(h->GetNodes()) - block);
        mem_Free(block);
    }
    const uint32_t count = built->GetNodeCount();
    const struct
    {
        const char* what;
        // The node count sits 4 bytes into the root. A node takes 28 bytes, six floats and then
        // the skip at byte 24, so the last leaf's skip is at nodesAt + (count - 1) * 28 + 24.
        // Setting that to 0x8002 would step from count - 1 to count + 1, one beyond the end.
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"more nodes than the image holds", [&](std::vector<uint8_t>* b) { PutCount(b, root + 4, 5000); }},
        {"no nodes", [&](std::vector<uint8_t>* b) { PutCount(b, root + 4, 0); }},
        {"a skip of 0 (the walk would not move)", [&](std::vector<uint8_t>* b) { PutSkip(b, nodesAt + 24, 0); }},
        {"a leaf skip past the end",
         [&](std::vector<uint8_t>* b) { PutSkip(b, nodesAt + (count - 1) * 28 + 24, 0x8002); }},
        {"a root skip past the end", [&](std::vector<uint8_t>* b) { PutSkip(b, nodesAt + 24, uint16_t(count + 1)); }},
        {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() - 12); }},
    };
    for (const auto& c : cases)
    {
        // Each case starts from the good image, so a refusal can only come from its own damage.
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        ASSERT_TRUE(slTerrainFile_WriteAtomically(scope.Prefix() + "spoilt.w32", bytes.data(), bytes.size()));
        EXPECT_EQ(slTerrainBoundingHierarchy::Load((scope.Prefix() + "spoilt").c_str()), nullptr) << c.what;
    }
    // Searches the whole log once after the loop, so it proves that at least one case gave this
    // message, not that each did.
    EXPECT_NE(scope.LogText().find("slTerrainBoundingHierarchy::Load was unable to Resolve \"" + scope.Prefix() +
                                   "spoilt\" as in-place data. Returning NULL."),
              std::string::npos);
    EXPECT_EQ(slTerrainBoundingHierarchy::LoadFromImage(nullptr, 64), nullptr);
}
