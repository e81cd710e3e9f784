/*
 * Turns a grid of per-tile boxes into a tree of nested boxes, moves that tree to and from disk,
 * and walks it against six view planes. Build runs a recursive builder into two growing vectors,
 * then copies them into cloud memory; Load and LoadFromImage instead use a resolved file image
 * where it lies, after CheckInImage has accepted it. Both routes give the same object, and m_image
 * tells Free which of them made it. Nodes and regions are parallel arrays, so an index answered by
 * Cull also selects the region of tiles to draw. The box methods at the top are separate helpers
 * that project a single box.
 */
#include "SL_TerrainBoundingHierarchy.h"

#include "Clouds/SL_CloudMemory.h"
#include "FileIO/FI_FileSystem.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Viewport.h"
#include "SL_FrustumBox.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "SL_TerrainGeometry.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The largest finite float. Boxes start with it as minimum and its negative as maximum, so the
// first point grown in replaces both.
constexpr float slTbh_Largest = 3.4028235e38f;

void slTbh_Grow(float box[6], const float point[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        box[axis] = std::min(box[axis], point[axis]);
        box[axis + 3] = std::max(box[axis + 3], point[axis]);
    }
}

// Bits 0, 1 and 2 of the corner number pick the maximum on x, y and z. Corner 5 (binary 101) is
// maximum x, minimum y, maximum z, and 0 to 7 covers the whole box.
void slTbh_Corner(const float box[6], int corner, float out[3])
{
    out[0] = box[(corner & 1) != 0 ? 3 : 0];
    out[1] = box[(corner & 2) != 0 ? 4 : 1];
    out[2] = box[(corner & 4) != 0 ? 5 : 2];
}

// Holds the inputs and the two outputs of one build. Step appends exactly one node for each
// region, in the same order, so nodes[i] and regions[i] describe the same part of the grid.
struct slTbhBuilder
{
    uint32_t columns;
    float tileSize;
    const float* const* tileBoxes;
    const float* origin;
    std::vector<slTerrainBoundingNode> nodes;
    std::vector<slTerrainBoundingRegion> regions;

    // Builds the subtree of region k (node k is appended first).
    void Step(size_t k)
    {
        // Taken by value because the recursion below pushes onto regions, which may move its
        // storage and leave a reference dangling. The node is reached by index throughout for the
        // same reason.
        const slTerrainBoundingRegion region = regions[k];
        const size_t node = nodes.size();
        // The box starts inverted, and stays so if no tile of the region has a box.
        nodes.push_back({{slTbh_Largest, slTbh_Largest, slTbh_Largest, -slTbh_Largest, -slTbh_Largest, -slTbh_Largest},
                         0, 0});
        // The box is gathered from the tiles themselves rather than from the children, so it is
        // complete before any child exists. Each tile is therefore visited once for every tree
        // level above it as well as for its leaf.
        for (uint32_t r = region.m_row; r < uint32_t(region.m_row) + region.m_rows; ++r)
            for (uint32_t c = region.m_column; c < uint32_t(region.m_column) + region.m_columns; ++c)
            {
                const float* box = tileBoxes[size_t(r) * columns + c];
                if (box == nullptr)
                    continue;
                // Tile boxes are local to their tile. With a tile size of 64 and an origin of (10,
                // 0, -5), column 2 and row 1 move by x = 2 * 64 + 10 = 138 and z = 1 * 64 - 5 =
                // 59.
                const float offset[3] = {float(c) * tileSize + origin[0], origin[1], float(r) * tileSize + origin[2]};
                const float low[3] = {box[0] + offset[0], box[1] + offset[1], box[2] + offset[2]};
                const float high[3] = {box[3] + offset[0], box[4] + offset[1], box[5] + offset[2]};
                slTbh_Grow(nodes[node].m_box, low);
                slTbh_Grow(nodes[node].m_box, high);
            }
        const uint32_t w = region.m_columns, h = region.m_rows;
        if (w == 1 && h == 1)
        {
            // A leaf is a subtree of one node, so the stored value is 0x8001: the leaf bit and a
            // count of 1.
            nodes[node].m_skip = uint16_t(slTerrainBoundingNode_Leaf | 1u);
            return;
        }
        // A region wider and higher than one tile splits into four. A strip one tile wide or high
        // is not halved but gets one leaf for each tile, so a strip of five tiles makes six nodes.
        std::vector<slTerrainBoundingRegion> children;
        const uint16_t c0 = region.m_column, r0 = region.m_row;
        if (w > 1 && h > 1)
        {
            // Odd sizes give the extra tile to the second half. A 3 x 2 region splits into widths
            // 1 and 2 and heights 1 and 1, so the children are two single tiles and two strips of
            // two; with the root that is 1 + 1 + 3 + 1 + 3 = 9 nodes.
            const uint16_t hw = uint16_t(w / 2), hh = uint16_t(h / 2), cw = uint16_t(w - hw), ch = uint16_t(h - hh);
            children = {{c0, r0, hw, hh},
                        {uint16_t(c0 + hw), r0, cw, hh},
                        {c0, uint16_t(r0 + hh), hw, ch},
                        {uint16_t(c0 + hw), uint16_t(r0 + hh), cw, ch}};
        }
        else
            for (uint32_t i = 0; i < std::max(w, h); ++i)
                children.push_back({uint16_t(w > 1 ? c0 + i : c0), uint16_t(h > 1 ? r0 + i : r0), 1, 1});
        // Each region is pushed just before its own Step, not all four at once. Pushing them
        // together would put siblings next to each other in regions while nodes stay depth-first,
        // and the two arrays would no longer match.
        for (const slTerrainBoundingRegion& child : children)
        {
            regions.push_back(child);
            Step(regions.size() - 1);
        }
        // Known only now that all descendants are appended. Adding it to the node's index gives
        // the first node after the subtree. Build discards trees too large for the 15 bits.
        nodes[node].m_skip = uint16_t(nodes.size() - node);
    }
};
}  // namespace

// ---------------------------------------------------------------------------
// Boxes

void slTerrainBox::Union(const slTerrainBox& other)
{
    // The other box's minimum and maximum corners are enough to cover it. The two start three
    // floats apart in the same array.
    slTbh_Grow(m_box, other.m_box);
    slTbh_Grow(m_box, other.m_box + 3);
}

void slTerrainBox::ProjectedBounds(const maMatrix4x4& matrix, float minimum[3], float maximum[3]) const
{
    for (int axis = 0; axis < 3; ++axis)
    {
        minimum[axis] = slTbh_Largest;
        maximum[axis] = -slTbh_Largest;
    }
    for (int corner = 0; corner < 8; ++corner)
    {
        float p[3];
        slTbh_Corner(m_box, corner, p);
        maVector4D out;
        maMatrix4x4_TransformVector4(&out, matrix, maVector4D(p[0], p[1], p[2], 1.0f));
        // Dividing by the magnitude keeps the signs of x, y and z for a corner with negative w,
        // where dividing by w itself would mirror it to the opposite side.
        const float w = std::fabs(out.w);
        const float q[3] = {out.x / w, out.y / w, out.z / w};
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], q[axis]);
            maximum[axis] = std::max(maximum[axis], q[axis]);
        }
    }
}

double slTerrainBox::ScreenArea() const
{
    pmViewport* viewport = pmViewportStack_GetTop();
    // Without a viewport both sizes are 0, every corner is clamped to 0 and the area comes out as
    // 0, unless the depth test answers first.
    const float width = viewport != nullptr ? float(pmViewport_GetViewportRectWidth(viewport)) : 0.0f;
    const float height = viewport != nullptr ? float(pmViewport_GetViewportRectHeight(viewport)) : 0.0f;
    maMatrix4x4 toProjection;
    pmTransform_GetLocalToProjection(&toProjection, 0);
    float low[2] = {slTbh_Largest, slTbh_Largest}, high[2] = {-slTbh_Largest, -slTbh_Largest};
    for (int corner = 0; corner < 8; ++corner)
    {
        float p[3];
        slTbh_Corner(m_box, corner, p);
        maVector4D out;
        maMatrix4x4_TransformVector4(&out, toProjection, maVector4D(p[0], p[1], p[2], 1.0f));
        // One such corner decides the result for the whole box: the huge value makes it rank above
        // any real pixel area.
        if (out.z / out.w > 1.0f)
            return 281474976710656.0;
        // Maps -1..1 to pixels, with y turned over because pixel rows run downwards. In an 800 x
        // 600 viewport, x = 0.5 gives 400 + 200 = 600 and y = 0.5 gives 300 - 150 = 150. Clamping
        // leaves only the visible part, so a box wholly off one side shrinks to zero width or
        // height.
        const float x = std::clamp(width * 0.5f + (out.x / out.w) * width * 0.5f, 0.0f, width);
        const float y = std::clamp(height * 0.5f - (out.y / out.w) * height * 0.5f, 0.0f, height);
        low[0] = std::min(low[0], x), low[1] = std::min(low[1], y);
        high[0] = std::max(high[0], x), high[1] = std::max(high[1], y);
    }
    if (low[0] > 9999999.0f || low[1] > 9999999.0f || high[0] < -9999999.0f || high[1] < -9999999.0f)
        return 0.0;
    return double(high[0] - low[0]) * double(high[1] - low[1]);
}

// ---------------------------------------------------------------------------
// The hierarchy

slTerrainBoundingHierarchy* slTerrainBoundingHierarchy::Build(uint32_t columns, uint32_t rows, float tileSize,
                                                              const float* const* tileBoxes, const float origin[3])
{
    // Regions store columns and rows in 16 bits, so larger grids are refused before the casts
    // below could cut them.
    if (columns == 0 || rows == 0 || columns > 0xFFFF || rows > 0xFFFF || tileBoxes == nullptr)
    {
        crLog_Error("slTerrainBoundingHierarchy::Build: %u x %u tiles make no hierarchy\n", columns, rows);
        return nullptr;
    }
    const float noOrigin[3] = {0.0f, 0.0f, 0.0f};
    slTbhBuilder builder{columns, tileSize, tileBoxes, origin != nullptr ? origin : noOrigin, {}, {}};
    // The root region has to be in place first, since Step reads its region by index and node 0
    // must pair with region 0.
    builder.regions.push_back({0, 0, uint16_t(columns), uint16_t(rows)});
    builder.Step(0);
    // Nodes are reported by 16-bit index, and a subtree's size has 15 bits.
    if (builder.nodes.size() > 0x7FFF)
    {
        crLog_Error("slTerrainBoundingHierarchy::Build: %zu nodes are more than a hierarchy holds\n",
                    builder.nodes.size());
        return nullptr;
    }
    const uint32_t count = uint32_t(builder.nodes.size());
    auto* hierarchy = slCloudMemory_AllocateArray<slTerrainBoundingHierarchy>(1);
    auto* nodes = slCloudMemory_AllocateArray<slTerrainBoundingNode>(count);
    auto* regions = slCloudMemory_AllocateArray<slTerrainBoundingRegion>(count);
    // The three blocks are allocated separately, so when one fails the others must be given back.
    if (hierarchy == nullptr || nodes == nullptr || regions == nullptr)
    {
        slCloudMemory_Free(hierarchy);
        slCloudMemory_Free(nodes);
        slCloudMemory_Free(regions);
        return nullptr;
    }
    std::memcpy(nodes, builder.nodes.data(), size_t(count) * sizeof(slTerrainBoundingNode));
    std::memcpy(regions, builder.regions.data(), size_t(count) * sizeof(slTerrainBoundingRegion));
    hierarchy->m_kind = 1;
    hierarchy->m_nodeCount = count;
    // The arrays are linked only after the hierarchy has its final address; Free reads these links
    // again to release the blocks.
    slCloudMemory_Link(&hierarchy->m_nodes, nodes);
    slCloudMemory_Link(&hierarchy->m_regions, regions);
    return hierarchy;
}

void slTerrainBoundingHierarchy::Free(slTerrainBoundingHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // A loaded hierarchy and its arrays lie inside the image, so the image is the one block to
    // free, and the hierarchy must not be touched afterwards.
    if (uint8_t* image = hierarchy->m_image.Get())
    {
        slTerrainImage_Free(image);
        return;
    }
    // A built hierarchy owns three blocks. The arrays go first because their pointers are stored
    // in the hierarchy.
    slCloudMemory_Free(hierarchy->m_nodes.Get());
    slCloudMemory_Free(hierarchy->m_regions.Get());
    slCloudMemory_Free(hierarchy);
}

bool slTerrainBoundingHierarchy::CheckInImage(const uint8_t* begin, const uint8_t* end) const
{
    const uint8_t* self = reinterpret_cast<const uint8_t*>(this);
    // The range test comes before m_nodeCount is read, because that field may be used only once
    // the whole object is known to lie in the buffer. The limit of 65536 nodes keeps each index
    // within the 16 bits Cull writes.
    if (self < begin || self > end || size_t(end - self) < sizeof(*this) || reinterpret_cast<uintptr_t>(self) % 4 != 0 ||
        m_nodeCount == 0 || m_nodeCount > 0x10000)
        return false;
    const uint8_t* nodes = reinterpret_cast<const uint8_t*>(m_nodes.Get());
    const uint8_t* regions = reinterpret_cast<const uint8_t*>(m_regions.Get());
    // The room left is divided by the element size instead of multiplying the count, so a large
    // count cannot overflow the test.
    if (nodes == nullptr || nodes < begin || nodes > end || size_t(end - nodes) / sizeof(slTerrainBoundingNode) < m_nodeCount ||
        reinterpret_cast<uintptr_t>(nodes) % 4 != 0)
        return false;
    if (regions == nullptr || regions < begin || regions > end ||
        size_t(end - regions) / sizeof(slTerrainBoundingRegion) < m_nodeCount || reinterpret_cast<uintptr_t>(regions) % 2 != 0)
        return false;
    // Every subtree holds its own node and ends inside the array, so the walk always moves on.
    const slTerrainBoundingNode* node = m_nodes.Get();
    for (uint32_t i = 0; i < m_nodeCount; ++i)
    {
        // The leaf bit is masked off to leave the count. With nine nodes, node 4 may claim at most
        // 5; a count of 0 would keep a walk on the same node.
        const uint32_t skip = node[i].m_skip & 0x7FFFu;
        if (skip == 0 || skip > m_nodeCount - i)
            return false;
    }
    return true;
}

slTerrainBoundingHierarchy* slTerrainBoundingHierarchy::LoadFromImage(void* image, size_t size)
{
    if (image == nullptr)
        return nullptr;
    // The size must be that of the whole image, since it also sets the end that CheckInImage tests
    // against.
    auto* hierarchy = static_cast<slTerrainBoundingHierarchy*>(slTerrainImage_Resolve(image, size));
    const uint8_t* begin = static_cast<const uint8_t*>(image);
    if (hierarchy == nullptr || reinterpret_cast<uintptr_t>(hierarchy) % 4 != 0 ||
        !hierarchy->CheckInImage(begin, begin + size))
    {
        // On failure the image is not freed here and stays with the caller, unlike in Load, which
        // read the image itself.
        crLog_Warning("slTerrainBoundingHierarchy::Load was unable to Resolve in-place data. Returning NULL.");
        return nullptr;
    }
    // Setting this hands the image over: from here Free releases it together with the hierarchy.
    hierarchy->m_image.Set(static_cast<uint8_t*>(image));
    return hierarchy;
}

slTerrainBoundingHierarchy* slTerrainBoundingHierarchy::Load(const char* name)
{
    // A null name is treated as an empty one, so it ends as a failed read rather than a crash in
    // the string constructor.
    const std::string fileName = std::string(name != nullptr ? name : "") + ".w32";
    size_t size = 0;
    uint8_t* image = slTerrainFile_ReadAligned(fileName.c_str(), &size);
    if (image == nullptr)
    {
        crLog_Warning("slTerrainBoundingHierarchy::Load couldn't read \"%s\".\n", fileName.c_str());
        return nullptr;
    }
    auto* hierarchy = static_cast<slTerrainBoundingHierarchy*>(slTerrainImage_Resolve(image, size));
    if (hierarchy == nullptr || reinterpret_cast<uintptr_t>(hierarchy) % 4 != 0 ||
        !hierarchy->CheckInImage(image, image + size))
    {
        crLog_Warning("slTerrainBoundingHierarchy::Load was unable to Resolve \"%s\" as in-place data. Returning NULL.",
                      name != nullptr ? name : "");
        slTerrainImage_Free(image);
        return nullptr;
    }
    hierarchy->m_image.Set(image);
    return hierarchy;
}

bool slTerrainBoundingHierarchy::Save(slTerrainBoundingHierarchy* hierarchy, const char* name, int32_t platform)
{
    // An order of 0 marks a platform with no known byte order, and nothing is written for it.
    const int32_t order = crEndiannessFromPlatform(platform);
    if (hierarchy == nullptr || name == nullptr || order == 0)
        return false;
    crInPlaceDataBuilder builder;
    // Fields are given one by one with their width, because byte order is reversed per value: a
    // box is six 32-bit values, while the skip and reserved fields are two 16-bit ones. A field
    // added to either struct has to be added here too.
    builder.SerialiseRoot(hierarchy, [](crInPlaceDataBuilder& b, slTerrainBoundingHierarchy& h) {
        b.AddMember32(&h.m_kind);
        b.AddMember32(&h.m_nodeCount);
        b.SerialiseArray(&h.m_nodes, h.m_nodes.Get(), h.m_nodeCount,
                         [](crInPlaceDataBuilder& inner, slTerrainBoundingNode& node) {
                             inner.AddMembers32(node.m_box, 6);
                             inner.AddMember16(&node.m_skip);
                             inner.AddMember16(&node.m_reserved);
                         });
        b.SerialiseArray(&h.m_regions, h.m_regions.Get(), h.m_nodeCount,
                         [](crInPlaceDataBuilder& inner, slTerrainBoundingRegion& region) {
                             inner.AddMember16(&region.m_column);
                             inner.AddMember16(&region.m_row);
                             inner.AddMember16(&region.m_columns);
                             inner.AddMember16(&region.m_rows);
                         });
    });
    uint32_t size = 0;
    uint8_t* image = builder.GetImage(order, &size);
    const std::string fileName = std::string(name) + fiGetPlatformExtension(platform);
    const bool written = image != nullptr && slTerrainFile_WriteAtomically(fileName, image, size);
    if (!written)
        crLog_Error("slTerrainBoundingHierarchy::Save couldn't write \"%s\".\n", fileName.c_str());
    // The image is a temporary copy and is released whether or not the write succeeded.
    slTerrainImage_Free(image);
    return written;
}

uint32_t slTerrainBoundingHierarchy::Cull(uint16_t* regionIndexArray, uint32_t regionIndexArraySize,
                                          const maPlane planes[6]) const
{
    if (regionIndexArray == nullptr)
    {
        crLog_Error("slTerrainBoundingHierarchy::Cull is passed a NULL regionIndexArray. Returning 0.");
        return 0;
    }
    if (regionIndexArraySize == 0)
    {
        crLog_Warning("slTerrainBoundingHierarchy::Cull is passed a 0 regionIndexArraySize. Returning 0.");
        return 0;
    }
    slFrustumPlaneVertexIndices vertices[6];
    // The choice of box vertices depends on the planes alone, so one call serves every node of the
    // walk.
    slFrustum_SelectBoxVertices(planes, vertices);
    const slTerrainBoundingNode* nodes = m_nodes.Get();
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_nodeCount;)
    {
        // A step of at least 1 keeps the walk moving even if a count were 0.
        const uint32_t skip = std::max(nodes[i].m_skip & 0x7FFFu, 1u);
        switch (slFrustum_ClassifyBox(nodes[i].m_box, planes, vertices))
        {
        case slFrustumBox_Outside:
            i += skip;
            break;
        case slFrustumBox_Inside:
            // There is room for this entry: the array is not empty, and the walk returns as soon
            // as it is full. One index stands for all tiles below the node, so its descendants are
            // passed over.
            regionIndexArray[count++] = uint16_t(i);
            i += skip;
            break;
        default:
            if ((nodes[i].m_skip & slTerrainBoundingNode_Leaf) != 0)
                regionIndexArray[count++] = uint16_t(i);
            // For an inner node the next index is its first child; for a leaf it is whatever
            // follows the leaf's subtree of one.
            ++i;
            break;
        }
        if (count >= regionIndexArraySize)
        {
            // Static, so the count of occurrences runs on across calls and hierarchies.
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence,
                                  "slTerrainBoundingHierarchy::Cull is passed a regionIndexArraySize smaller than the "
                                  "current number of cull results. Returning existing list.");
            return count;
        }
    }
    return count;
}
