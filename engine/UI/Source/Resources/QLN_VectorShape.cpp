/*
 * Loads bitmap-filled outlines and rasterised edge lists, answers hit and texture queries on the
 * outlines, and steps through edges scanline by scanline. Render commands carry just a pointer to
 * the shape. The scanline walker works on the caller's edges and uses their active flags as its
 * state: for each line, call Advance with a y that never decreases, then GetCrossings with the
 * same y.
 */
#include "QLN_VectorShape.h"

#include "QLN_Animation.h"
#include "QLN_Bitmap.h"
#include "QLN_ResourceKinds.h"
#include "SF_RecordReader.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Stage/QLN_RenderCommands.h"

#include <algorithm>
#include <cstring>

namespace
{
// A fill style: the bitmap id and 16 matrix words; a path: its point count and fill index.
constexpr uint32_t k_fillStyleBytes = 4 + 64;
// The least a path takes: one without points is just its count and fill index.
constexpr uint32_t k_pathBytes = 8;
constexpr uint32_t k_pointBytes = 8;
// Five floats (two points and the slope) and four single bytes: 20 + 4.
constexpr uint32_t k_edgeBytes = 24;

bool ReadFloat(sfStream& reader, float& value) { return sfRecord_ReadF32(reader, value); }

bool ReadPoint(sfStream& reader, qlnOutlinePoint& point) { return sfRecord_ReadPair(reader, point.x, point.y); }

sfStream& SerialiseBitmapShape(sfStream& reader, sfSerialisable* object)
{
    auto* shape = static_cast<qlnBitmapShape*>(object);
    uint32_t colour = 0;
    if (!sfRecord_ReadByte(reader, shape->m_orientation) || !ReadFloat(reader, shape->m_outline.m_width) ||
        !sfRecord_ReadU32(reader, colour))
        return reader;
    shape->m_outline.m_colour = colour;
    // Version 1 records hold no bounds, so m_bounds keeps the value it had.
    if (reader.GetBlockVersion() >= 2 && !qlnReadBounds(reader, shape->m_bounds))
        return reader;
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, k_fillStyleBytes, count))
        return reader;
    // Sized before the entries are read, so after a failed read the list has its full length and
    // the entries not reached keep their defaults. The paths below work the same way.
    shape->m_fillStyles.resize(count);
    for (qlnBitmapShape::FillStyle& style : shape->m_fillStyles)
    {
        if (!sfRecord_ReadU32(reader, style.m_bitmapId))
            return reader;
        for (auto& row : style.m_matrix)
            for (float& element : row)
                if (!ReadFloat(reader, element))
                    return reader;
    }
    if (!sfRecord_ReadCount(reader, k_pathBytes, count))
        return reader;
    shape->m_paths.resize(count);
    for (qlnBitmapShape::Path& path : shape->m_paths)
    {
        uint32_t points = 0;
        if (!sfRecord_ReadCount(reader, k_pointBytes, points))
            return reader;
        path.m_points.resize(points);
        for (qlnOutlinePoint& point : path.m_points)
            if (!ReadPoint(reader, point))
                return reader;
        // Stored without a range check; GetFillBitmap tests it on use.
        if (!sfRecord_ReadU32(reader, path.m_fillStyle))
            return reader;
    }
    return reader;
}

bool ReadEdge(sfStream& reader, qlnEdge& edge)
{
    return sfRecord_ReadPair(reader, edge.x0, edge.y0) && sfRecord_ReadPair(reader, edge.x1, edge.y1) &&
           sfRecord_ReadF32(reader, edge.slope) && sfRecord_ReadByte(reader, edge.horizontal) &&
           sfRecord_ReadByte(reader, edge.active) && sfRecord_ReadByte(reader, edge.fills) &&
           sfRecord_ReadByte(reader, edge.lineStyle);
}

sfStream& SerialiseRasterisedShape(sfStream& reader, sfSerialisable* object)
{
    auto* shape = static_cast<qlnRasterisedShape*>(object);
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, 4, count))
        return reader;
    // Read into a local list and moved over when complete, so a failed read leaves the shape's
    // colours as they were. The line styles do the same.
    std::vector<uint32_t> colours(count);
    for (uint32_t& colour : colours)
        if (!sfRecord_ReadU32(reader, colour))
            return reader;
    shape->m_colours = std::move(colours);
    if (!sfRecord_ReadCount(reader, k_edgeBytes, count))
        return reader;
    if (count > qlnRasterisedShape::MaxEdges)
        qlnDebugWarning("A rasterised shape holds %u edges; only the first %u are kept.", count,
                        qlnRasterisedShape::MaxEdges);
    shape->m_edges.resize(std::min(count, qlnRasterisedShape::MaxEdges));
    // Runs over the stored count, not the kept one: surplus edges must still be consumed, or the
    // line-style count would be read from the middle of an edge.
    for (uint32_t i = 0; i < count; ++i)
    {
        qlnEdge edge{};
        if (!ReadEdge(reader, edge))
            return reader;
        if (i < qlnRasterisedShape::MaxEdges)
            shape->m_edges[i] = edge;
    }
    if (!sfRecord_ReadCount(reader, 8, count))
        return reader;
    std::vector<qlnRasterisedShape::LineStyle> styles(count);
    for (qlnRasterisedShape::LineStyle& style : styles)
        if (!ReadFloat(reader, style.m_width) || !sfRecord_ReadU32(reader, style.m_colour))
            return reader;
    shape->m_lineStyles = std::move(styles);
    qlnReadBounds(reader, shape->m_bounds);
    return reader;
}

}  // namespace

// Copies the pointer, not the resource, so the resource must outlive the command. False when no
// command could be written.
bool qlnWriteResourceCommand(utlLinearAllocator* allocator, uint32_t type, const qlnResource* resource)
{
    return qlnWriteRenderCommand(allocator, type, &resource, uint32_t(sizeof(resource))) != nullptr;
}

bool qlnReadBounds(sfStream& reader, float bounds[4])
{
    for (int i = 0; i < 4; ++i)
        if (!sfRecord_ReadF32(reader, bounds[i]))
            return false;
    return true;
}

// A hit needs every edge of every path to have the point on the side m_orientation asks for. With
// a clockwise square from (0,0) to (10,10), (5,5) passes all four edges, while (12,5) fails the
// right one. A point on an edge misses when m_orientation is nonzero and passes that edge when it
// is 0. Without paths the answer is true.
bool qlnBitmapShape::HitTest(float x, float y) const
{
    const qlnOutlinePoint point{x, y};
    const bool clockwise = m_orientation != 0;
    for (const Path& path : m_paths)
    {
        const size_t count = path.m_points.size();
        for (size_t i = 0; i < count; ++i)
        {
            const qlnOutlinePoint& q = path.m_points[i];
            // The modulo joins the last point to the first, closing the outline.
            const qlnOutlinePoint& r = path.m_points[(i + 1) % count];
            // Equal neighbours, such as a closing point that repeats the first, give no direction
            // to test against.
            if (q.x == r.x && q.y == r.y)
                continue;
            if (qlnOutlineSideTest(point, q, r) != clockwise)
                return false;
        }
    }
    return true;
}

void qlnBitmapShape::BuildRenderCommand(utlLinearAllocator* allocator) const
{
    qlnWriteResourceCommand(allocator, qlnRenderCommand_BitmapShape, this);
}

// One less than the point count: 5 points make 4 edges. An unknown path and a path without points
// both give -1.
int32_t qlnBitmapShape::GetEdgeCount(uint32_t path) const
{
    return path < m_paths.size() ? int32_t(m_paths[path].m_points.size()) - 1 : -1;
}

// Gives the end point of edge j, not point j: with 5 points, j = 0 to 3 give points 1 to 4, and j
// = 4 gives (0,0).
qlnOutlinePoint qlnBitmapShape::GetPoint(uint32_t path, uint32_t j) const
{
    if (path >= m_paths.size() || j + 1 >= m_paths[path].m_points.size())
        return qlnOutlinePoint{0.0f, 0.0f};
    return m_paths[path].m_points[j + 1];
}

const qlnBitmap_Base* qlnBitmapShape::GetFillBitmap(uint32_t path) const
{
    if (path >= m_paths.size() || m_owner == nullptr)
        return nullptr;
    const uint32_t style = m_paths[path].m_fillStyle;
    if (style >= m_fillStyles.size())
        return nullptr;
    const qlnResource* resource = m_owner->GetResource(m_fillStyles[style].m_bitmapId);
    if (resource == nullptr || !resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::Bitmap_Base))
        return nullptr;
    return static_cast<const qlnBitmap_Base*>(resource);
}

// Maps the point to bitmap pixels with the fill matrix (row 3 is the offset), then divides by the
// bitmap size. With scale 2, offset 8 and width 64, x = 12 gives pixel 32 and u = 0.5.
bool qlnBitmapShape::GetTextureCoordinate(uint32_t path, uint32_t j, float& u, float& v) const
{
    const qlnBitmap_Base* bitmap = GetFillBitmap(path);
    if (bitmap == nullptr || bitmap->m_width == 0 || bitmap->m_height == 0)
        return false;
    const qlnOutlinePoint point = GetPoint(path, j);
    // Needs no range checks: GetFillBitmap returned a bitmap, so the path and its fill style
    // exist.
    const auto& m = m_fillStyles[m_paths[path].m_fillStyle].m_matrix;
    const float pixelX = point.x * m[0][0] + point.y * m[1][0] + m[3][0];
    const float pixelY = point.x * m[0][1] + point.y * m[1][1] + m[3][1];
    u = pixelX * (1.0f / float(bitmap->m_width));
    v = pixelY * (1.0f / float(bitmap->m_height));
    return true;
}

// Only ever widens the present bounds, which must already have low <= high. From 0..0, an edge
// over 5..20 gives 0..20, not 5..20.
void qlnRasterisedShape::UpdateBounds()
{
    auto widen = [](float value, float& low, float& high) {
        if (value < low)
            low = value;
        else if (value > high)
            high = value;
    };
    for (const qlnEdge& edge : m_edges)
    {
        widen(edge.x0, m_bounds[0], m_bounds[2]);
        widen(edge.x1, m_bounds[0], m_bounds[2]);
        widen(edge.y0, m_bounds[1], m_bounds[3]);
        widen(edge.y1, m_bounds[1], m_bounds[3]);
    }
}

void qlnRasterisedShape::BuildRenderCommand(utlLinearAllocator* allocator) const
{
    qlnWriteResourceCommand(allocator, qlnRenderCommand_RasterisedShape, this);
}

// Sorts pointers by top y, so the caller's list keeps its order. That list must neither be resized
// nor destroyed while the walker is in use, and two walkers can't share it because both write the
// active flags.
qlnScanlineWalker::qlnScanlineWalker(std::vector<qlnEdge>& edges)
    : m_limit(uint32_t(std::min<size_t>(edges.size(), qlnRasterisedShape::MaxEdges)))
{
    m_edges.reserve(edges.size());
    for (qlnEdge& edge : edges)
    {
        edge.active = 0;
        m_edges.push_back(&edge);
    }
    std::stable_sort(m_edges.begin(), m_edges.end(), [](const qlnEdge* a, const qlnEdge* b) { return a->y0 < b->y0; });
    m_crossings.reserve(m_limit);
}

// An edge is active while y0 <= y < y1: one from 2 to 5 enters at 2 and leaves at 5. Edges enter
// before the leaving test, so one lying wholly between two calls enters and leaves at once and
// still counts as a change. m_next and m_first only move forward, hence the rising y.
bool qlnScanlineWalker::Advance(float y)
{
    bool changed = false;
    while (m_next < m_limit && y >= m_edges[m_next]->y0)
    {
        m_edges[m_next]->active = 1;
        ++m_activeCount;
        ++m_next;
        changed = true;
    }
    for (uint32_t i = m_first; i < m_next; ++i)
    {
        qlnEdge& edge = *m_edges[i];
        if (edge.active == 0 || y < edge.y1)
            continue;
        edge.active = 0;
        --m_activeCount;
        changed = true;
        // Skips the finished edges at the front. One that ends behind a still active edge stays in
        // the range and is passed over by its flag.
        if (i == m_first)
        {
            while (m_first < m_next && m_edges[m_first]->active == 0)
                ++m_first;
        }
    }
    return changed;
}

// A horizontal edge has no single x, so the caller picks an end. Otherwise slope is the change of
// x per unit of y: x0 = 10, y0 = 2 and slope 0.5 give 12 at y = 6.
float qlnScanlineWalker::EdgeX(const qlnEdge& edge, float y, bool horizontalMaximum)
{
    if (edge.horizontal != 0)
        return horizontalMaximum ? std::max(edge.x0, edge.x1) : std::min(edge.x0, edge.x1);
    return edge.x0 + (y - edge.y0) * edge.slope;
}

// The result is the walker's own list, overwritten by the next call.
const std::vector<qlnScanlineWalker::Crossing>& qlnScanlineWalker::GetCrossings(float y)
{
    m_crossings.clear();
    for (uint32_t i = m_first; i < m_next; ++i)
        if (m_edges[i]->active != 0)
            m_crossings.push_back(Crossing{m_edges[i], EdgeX(*m_edges[i], y)});
    std::stable_sort(m_crossings.begin(), m_crossings.end(), [y](const Crossing& a, const Crossing& b) {
        // Edges that start at the same point on this line tie on x, so slope decides: -1 comes
        // before 1, matching their order just below.
        if (a.edge->y0 == y && b.edge->y0 == y && a.edge->x0 == b.edge->x0)
            return a.edge->slope < b.edge->slope;
        return a.x < b.x;
    });
    return m_crossings;
}

void qlnRegisterShapeTypes()
{
    qlnRegisterKind(&qlnTypeIdentity::BitmapShape, &SerialiseBitmapShape, &qlnCreateKind<qlnBitmapShape>);
    qlnRegisterKind(&qlnTypeIdentity::RasterisedShape, &SerialiseRasterisedShape, &qlnCreateKind<qlnRasterisedShape>);
}

void qlnTrifanShape::BuildRenderCommand(utlLinearAllocator* allocator) const
{
    qlnWriteResourceCommand(allocator, qlnRenderCommand_TrifanShape, this);
}
