/*
 * Turns a level's water XML into lakes and rivers with vertices, index lists and convex collision
 * shapes. A load first drops the old bodies, then reads rivers and lakes in two passes over the
 * root's children. A lake uses its points as they are and splits its fans when its outline is not
 * convex; a river is widened from a centre line into an outline, from which its mesh and one shape
 * per stretch are built. Surfaces own their shapes, and the level owns the surfaces. Polygon work
 * happens on the ground plane, in x and z, with the height kept apart.
 */
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"

#include "Collision/CN_WaterCollisionShape.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"
#include "UTL_XmlElement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// The last corner's edge wraps round to corner 0. The index must be below the corner count, which
// also rules out an empty polygon.
void gfxWaterPolygon::GetEdge(size_t i, gfxWaterPoint* a, gfxWaterPoint* b) const
{
    *a = m_points[i];
    *b = m_points[(i + 1) % m_points.size()];
}

// Walks the corners and compares the direction of each turn, so either winding order is accepted.
// For (0,0), (1,0), (1,1), (0,1) each cross product is 1, and the square passes.
bool gfxWaterPolygon::IsConvex() const
{
    const size_t n = m_points.size();
    if (n < 3)
        return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const gfxWaterPoint& a = m_points[i];
        const gfxWaterPoint& b = m_points[(i + 1) % n];
        const gfxWaterPoint& c = m_points[(i + 2) % n];
        const float cross = (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x);
        // Three corners in line give no turn and are skipped, so extra points along a straight
        // edge do no harm.
        if (cross == 0.0f)
            continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    // No turn at all means that the corners lie on one line, which has no area and does not count
    // as convex.
    return sign != 0;
}

// Writes min x, min z, max x, max z. An empty polygon leaves the minimum above the maximum.
void gfxWaterPolygon::GetBounds(float out[4]) const
{
    out[0] = out[1] = maFloatMax;
    out[2] = out[3] = -maFloatMax;
    for (const gfxWaterPoint& p : m_points)
    {
        out[0] = std::min(out[0], p.x);
        out[1] = std::min(out[1], p.z);
        out[2] = std::max(out[2], p.x);
        out[3] = std::max(out[3], p.z);
    }
}

// The plain average of the corners, not the centre of the area: closely spaced corners pull it
// towards them. An empty polygon gives the origin.
gfxWaterPoint gfxWaterPolygon::GetCentroid() const
{
    gfxWaterPoint c{0.0f, 0.0f};
    if (m_points.empty())
        return c;
    for (const gfxWaterPoint& p : m_points)
    {
        c.x += p.x;
        c.z += p.z;
    }
    c.x /= float(m_points.size());
    c.z /= float(m_points.size());
    return c;
}

// Even-odd test: a ray from the point towards larger x flips the answer at each edge it crosses,
// so an odd number of crossings means inside.
bool gfxWaterPolygon::ContainsPoint(float x, float z) const
{
    bool inside = false;
    const size_t n = m_points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const gfxWaterPoint& a = m_points[i];
        const gfxWaterPoint& b = m_points[j];
        // The strict comparison at both ends counts a corner shared by two edges on one side only,
        // and skips edges of constant z, which would otherwise divide by zero.
        if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return inside;
}

gfxWaterSurface::~gfxWaterSurface()
{
    for (cnWaterCollisionShape* shape : shapes)
        delete shape;
}

// ---------------------------------------------------------------------------
// Lakes.
namespace
{
// Lake indices are stored in 16 bits; with this many points the highest index is 65534, which
// still fits.
constexpr size_t kMaxLakePoints = 65535;
// The texture coordinate grows by 1 for every 200 units of ground.
constexpr float kTexelsPerUnit = 0.005f;

gfxWaterPolygon PolygonOf(const std::vector<gfxWaterPoint>& points, const std::vector<uint16_t>& indices)
{
    std::vector<gfxWaterPoint> piece;
    piece.reserve(indices.size());
    for (uint16_t index : indices)
        piece.push_back(points[index]);
    return gfxWaterPolygon(std::move(piece));
}

// Cuts a fan into consecutive runs around its first index, each as long as it stays convex.
void SplitFan(const std::vector<gfxWaterPoint>& points, const std::vector<uint16_t>& fan, float height,
              std::vector<cnWaterCollisionShape*>& shapes)
{
    // The variable h marks where the current run starts on the rim. If index 4 of a six-index fan
    // breaks convexity, the first run is 0, 1, 2, 3 and the next starts as 0, 3, 4, so the pieces
    // share the edge from 0 to 3 and leave no gap.
    const size_t n = fan.size();
    if (n < 3)
        return;
    size_t h = 0;
    do
    {
        // The opening triangle is taken untested, so each round uses up at least one triangle and
        // the loop must end.
        std::vector<uint16_t> run = {fan[0], fan[h + 1], fan[h + 2]};
        for (size_t k = h + 3; k < n; ++k)
        {
            run.push_back(fan[k]);
            if (!PolygonOf(points, run).IsConvex())
            {
                // The index that broke convexity is taken back out; it becomes the third corner of
                // the next run.
                run.pop_back();
                break;
            }
            ++h;
        }
        shapes.push_back(new cnWaterCollisionShape(PolygonOf(points, run), height));
        // The inner loop raised h once per added index; this last step counts the opening
        // triangle.
        ++h;
    } while (h + 2 < n);
}
}  // namespace

gfxWaterBody* gfxWaterBody_Create(float height, float maxVisibleDepth, const float colour[4],
                                  const std::vector<gfxWaterPoint>& points,
                                  const std::vector<std::vector<int32_t>>& indexLists)
{
    if (points.size() > kMaxLakePoints)
    {
        crLog_Error("gfxWaterBody - a lake of %u points, more than 65535: left out\n", unsigned(points.size()));
        return nullptr;
    }
    // Indices are checked while still 32 bits wide, because narrowing would wrap a bad value into
    // one that looks valid. A single bad index rejects the whole lake.
    for (const std::vector<int32_t>& list : indexLists)
        for (int32_t index : list)
            if (index < 0 || size_t(index) >= points.size())
            {
                crLog_Error("gfxWaterBody - index %d outside the lake's %u points: lake left out\n", int(index),
                            unsigned(points.size()));
                return nullptr;
            }
    auto lake = std::make_unique<gfxWaterBody>();
    lake->maxVisibleDepth = maxVisibleDepth;
    std::copy(colour, colour + 4, lake->colour);
    // Rises to the given height with the first point; a lake without points keeps this lowest
    // value and gets no shapes.
    lake->height = -maFloatMax;
    lake->vertices.reserve(points.size());
    for (const gfxWaterPoint& p : points)
    {
        lake->vertices.push_back(gfxWaterVertex_Make(p.x, height, p.z, 0.0f));
        lake->boundsMin = maVector3D(std::min(lake->boundsMin.x, p.x), std::min(lake->boundsMin.y, height),
                                     std::min(lake->boundsMin.z, p.z));
        lake->boundsMax = maVector3D(std::max(lake->boundsMax.x, p.x), std::max(lake->boundsMax.y, height),
                                     std::max(lake->boundsMax.z, p.z));
        lake->height = std::max(lake->height, height);
    }
    for (const std::vector<int32_t>& list : indexLists)
        lake->fans.emplace_back(list.begin(), list.end());
    // The outline takes the points in their listed order, without the index lists. A convex one
    // needs a single shape; otherwise each fan is cut up by itself.
    const gfxWaterPolygon outline(points);
    if (outline.IsConvex())
        lake->shapes.push_back(new cnWaterCollisionShape(outline, lake->height));
    else
        for (const std::vector<uint16_t>& fan : lake->fans)
            SplitFan(points, fan, lake->height, lake->shapes);
    // The caller takes over the lake and must delete it.
    return lake.release();
}

// ---------------------------------------------------------------------------
// Rivers.
namespace
{
struct OffsetSegment
{
    gfxWaterPoint a;
    gfxWaterPoint b;
};

// The segment from A to B moved sideways by a at A and b at B (to the left walking from B to A).
OffsetSegment Offset(const gfxWaterPoint& A, const gfxWaterPoint& B, float a, float b)
{
    // The points must differ, since their distance is a divisor. From A (0,0) to B (10,0) the
    // sideways direction is (0,-1), so offsets of 2 and 3 give (0,-2) and (10,-3).
    const float dx = A.x - B.x, dz = A.z - B.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float ux = dx / length, uz = dz / length;
    const float mx = -uz, mz = ux;
    return {{A.x + mx * a, A.z + mz * a}, {B.x + mx * b, B.z + mz * b}};
}

// Where the lines of two segments meet; lines that do not (parallel) meet at the point between
// the first's end and the second's start, which is their shared point along a straight river.
gfxWaterPoint Meet(const OffsetSegment& s, const OffsetSegment& t)
{
    const float rx = s.b.x - s.a.x, rz = s.b.z - s.a.z;
    const float qx = t.b.x - t.a.x, qz = t.b.z - t.a.z;
    const float denominator = rx * qz - rz * qx;
    // The cross product grows with the square of the lengths, so the tolerance is scaled likewise
    // and the parallel test works alike for short and long segments.
    const float scale = std::max({std::fabs(rx), std::fabs(rz), std::fabs(qx), std::fabs(qz)});
    if (std::fabs(denominator) <= 1e-6f * scale * scale)
        return {(s.b.x + t.a.x) * 0.5f, (s.b.z + t.a.z) * 0.5f};
    // f is the position along the first line, where 1 is its end; it may lie outside 0 to 1. For
    // (0,-1) to (10,-1) and (11,0) to (11,10) it is 1.1, which gives (11,-1).
    const float f = ((t.a.x - s.a.x) * qz - (t.a.z - s.a.z) * qx) / denominator;
    return {s.a.x + rx * f, s.a.z + rz * f};
}

bool SamePoint(const gfxWaterPoint& a, const gfxWaterPoint& b) { return a.x == b.x && a.z == b.z; }
}  // namespace

// Runs down one bank, across the end, back up the other bank and across the start, then joins
// neighbouring lines where they meet. With n distinct neighbours in turn this yields 2n corners,
// and corner i lies opposite corner 2n-1-i, an order that gfxRiver::Prepare relies on. There must
// be a width for each point.
std::vector<gfxWaterPoint> gfxRiver_BuildOutline(const std::vector<gfxWaterPoint>& points,
                                                 const std::vector<float>& widths)
{
    const size_t n = points.size();
    std::vector<OffsetSegment> left, right;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        if (SamePoint(points[i], points[i + 1]))
            continue;
        left.push_back(Offset(points[i], points[i + 1], widths[i] * 0.5f, widths[i + 1] * 0.5f));
        // The same stretch walked backwards, so that the one offset function yields the opposite
        // bank.
        right.push_back(Offset(points[i + 1], points[i], widths[i + 1] * 0.5f, widths[i] * 0.5f));
    }
    if (left.empty())
        return {};
    // The stretches were collected from start to end, but the way back begins at the river's end.
    std::reverse(right.begin(), right.end());
    std::vector<OffsetSegment> segments(left);
    const float endHalf = widths[n - 1] * 0.5f, startHalf = widths[0] * 0.5f;
    // The caps are pushed outwards by half the width. A river from (0,0) to (10,0) of width 2
    // becomes (-1,-1), (11,-1), (11,1), (-1,1).
    segments.push_back(Offset(left.back().b, right.front().a, endHalf, endHalf));
    segments.insert(segments.end(), right.begin(), right.end());
    segments.push_back(Offset(right.back().b, left.front().a, startHalf, startHalf));
    std::vector<gfxWaterPoint> outline;
    outline.reserve(segments.size());
    outline.push_back(Meet(segments.back(), segments.front()));
    for (size_t k = 0; k + 1 < segments.size(); ++k)
        outline.push_back(Meet(segments[k], segments[k + 1]));
    return outline;
}

// Builds flows, mesh, bounds and collision shapes from the control points, widths and heights,
// which must be filled in first. It appends to its lists, so it is meant to run once per river.
void gfxRiver::Prepare()
{
    if (!vertices.empty())
    {
        crDebug_FatalError("gfxRiver::Prepare() called when m_pVertexBuffer already created. This would create a leak!");
        return;
    }
    const size_t n = points.size();
    if (n < 2)
        return;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const float dx = points[i + 1].x - points[i].x, dz = points[i + 1].z - points[i].z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // One flow per stretch, with the ground's z direction held in the vector's second
        // component.
        flows.push_back(length > 0.0f ? maVector3D(dx / length * flowSpeed, dz / length * flowSpeed, 0.0f)
                                      : maVector3D(0.0f, 0.0f, 0.0f));
    }
    const std::vector<gfxWaterPoint> outline = gfxRiver_BuildOutline(points, widths);
    const size_t count = outline.size();
    if (count != 2 * n)
        return; // coinciding neighbours: the loader drops them before
    vertices.reserve(2 * count);
    // Each outline corner gives a bank vertex and an inner one 40% of the way across, so a section
    // 10 wide has vertices at 0, 4, 6 and 10.
    for (size_t i = 0; i < count; ++i)
    {
        const gfxWaterPoint& o = outline[i];
        const gfxWaterPoint& across = outline[count - 1 - i];
        // Both banks take the height of the same control point: with three points, corner 4 reads
        // height 1.
        const float y = heights[i < n ? i : count - 1 - i];
        const bool end = i == 0 || i == n - 1 || i == n || i == count - 1;
        vertices.push_back(gfxWaterVertex_Make(o.x, y, o.z, 0.0f));
        // The third texture coordinate is 1 on inner vertices and 0 on the banks and at both ends
        // of the river.
        vertices.push_back(gfxWaterVertex_Make(0.6f * o.x + 0.4f * across.x, y, 0.6f * o.z + 0.4f * across.z, end ? 0.0f : 1.0f));
        bounds[0] = std::min(bounds[0], o.x);
        bounds[1] = std::min(bounds[1], o.z);
        bounds[2] = std::max(bounds[2], o.x);
        bounds[3] = std::max(bounds[3], o.z);
    }
    const uint32_t V = uint32_t(4 * n);
    indices.reserve(18 * (n - 1));
    for (uint32_t j = 0; j + 1 < n; ++j)
    {
        const uint32_t a = 2 * j;
        // Three quads side by side, from bank to bank. The far bank's vertices run backwards,
        // hence the counting down from V: with two control points the first section is 0, 1, 7, 6
        // and the next 2, 3, 5, 4.
        const uint32_t strip[18] = {a,         a + 1,     a + 2,     a + 2,     a + 1,     a + 3,
                                    a + 1,     V - a - 1, a + 3,     a + 3,     V - a - 1, V - a - 3,
                                    V - a - 1, V - a - 2, V - a - 3, V - a - 3, V - a - 2, V - a - 4};
        indices.insert(indices.end(), strip, strip + 18);
    }
    // The shapes are flat, so they share the highest of the heights, which must be known before
    // they are made.
    for (float h : heights)
        height = std::max(height, h);
    for (size_t j = 0; j + 1 < n; ++j)
    {
        // The far corners are taken in reverse to keep the quad's outline running round instead of
        // crossing itself.
        const gfxWaterPolygon quad(
            {outline[j], outline[j + 1], outline[count - 2 - j], outline[count - 1 - j]});
        shapes.push_back(new cnWaterCollisionShape(quad, height));
    }
}

// ---------------------------------------------------------------------------
gfxLevelWater::~gfxLevelWater() { Clear(); }

// The count and height sum describe the loaded bodies and are reset with them; the sea is left
// alone, so a reload keeps it.
void gfxLevelWater::ClearBodies()
{
    for (gfxWaterSurface* river : m_rivers)
        delete river;
    for (gfxWaterSurface* body : m_bodies)
        delete body;
    m_rivers.clear();
    m_bodies.clear();
    m_surfaceCount = 0;
    m_surfaceHeightSum = 0.0f;
}

void gfxLevelWater::Clear()
{
    ClearBodies();
    m_hasSea = false;
    m_seaLevel = 0.0f;
}

bool gfxLevelWater::LoadBuffer(const char* text, size_t length, const char* name)
{
    // Cleared before parsing, so a document that fails to parse leaves no bodies from the previous
    // level.
    ClearBodies();
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(text, length, name);
    if (document == nullptr)
    {
        crLog_Error("XML %s failed to load!\n", name);
        return false;
    }
    const bool loaded = LoadDocument(document);
    // The bodies hold copies of the numbers read, so the document can go as soon as loading ends.
    document->Destroy();
    delete document;
    return loaded;
}

bool gfxLevelWater::LoadDocument(const utlXmlElement* document)
{
    // Repeated here because a document may also be passed in directly.
    ClearBodies();
    const utlXmlElement* root = document != nullptr ? document->GetFirstChild() : nullptr;
    if (root == nullptr || root->GetTag() != crString("WaterBodies"))
    {
        crLog_Error("XML not valid or not a water bodies xml\n");
        return false;
    }
    LoadRivers(root);
    LoadWaterBodies(root);
    return true;
}

namespace
{
float AttributeFloat(const utlXmlElement* element, const char* name)
{
    return utlReadXmlAttributeFloat(element, crString(name), 0.0f);
}

// The children of element's child named list that are named item, in document order.
std::vector<const utlXmlElement*> ChildrenOf(const utlXmlElement* element, const char* list, const char* item)
{
    std::vector<const utlXmlElement*> found;
    const utlXmlElement* parent = element->FindChild(list);
    if (parent == nullptr)
        return found;
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i)->GetTag() == crString(item))
            found.push_back(parent->GetChild(i));
    return found;
}
}  // namespace

void gfxLevelWater::LoadRivers(const utlXmlElement* root)
{
    for (uint32_t e = 0; e < root->GetChildCount(); ++e)
    {
        const utlXmlElement* element = root->GetChild(e);
        if (element->GetTag() != crString("BasicRiver"))
            continue;
        const float riverHeight = AttributeFloat(element, "Height");
        // Counted before the points are read, so a river left out below still adds to the count
        // and height sum.
        ++m_surfaceCount;
        m_surfaceHeightSum += riverHeight;
        auto river = std::make_unique<gfxRiver>();
        river->flowSpeed = AttributeFloat(element, "FlowSpeed");
        river->maxVisibleDepth = AttributeFloat(element, "MaxVisibleDepth");
        utlReadColour(element->FindChild("Color"), river->colour);
        const maVector4D zero(0.0f, 0.0f, 0.0f, 0.0f);
        for (const utlXmlElement* point : ChildrenOf(element, "ControlPoints", "Vector4D"))
        {
            const maVector4D v = utlReadVector4D(point, zero);
            // The vector's x and y are the ground's x and z, and its w is the width; the height
            // comes from the river element.
            const gfxWaterPoint p{v.x, v.y};
            // A repeated point has no direction to offset and would leave the outline short of the
            // two corners per point that Prepare expects.
            if (!river->points.empty() && SamePoint(river->points.back(), p))
            {
                crLog_Warning("gfxRiver - river %d: point %u repeats its neighbour (%g, %g), dropped\n",
                              int(m_surfaceCount - 1), unsigned(river->points.size()), double(p.x), double(p.z));
                continue;
            }
            river->points.push_back(p);
            river->widths.push_back(v.w);
            river->heights.push_back(riverHeight);
        }
        if (river->points.size() < 2)
            continue;
        river->Prepare();
        m_rivers.push_back(river.release());
    }
}

void gfxLevelWater::LoadWaterBodies(const utlXmlElement* root)
{
    for (uint32_t e = 0; e < root->GetChildCount(); ++e)
    {
        const utlXmlElement* element = root->GetChild(e);
        if (element->GetTag() != crString("WaterBody"))
            continue;
        const float lakeHeight = AttributeFloat(element, "Height");
        const float maxVisibleDepth = AttributeFloat(element, "MaxVisibleDepth");
        float colour[4];
        utlReadColour(element->FindChild("Color"), colour);
        std::vector<gfxWaterPoint> points;
        const maVector2D zero(0.0f, 0.0f);
        for (const utlXmlElement* point : ChildrenOf(element, "ControlPoints", "Vector2D"))
        {
            const maVector2D v = utlReadVector2D(point, zero);
            points.push_back({v.x, v.y});
        }
        // Lakes add to the same totals as rivers, including those that are then left out.
        ++m_surfaceCount;
        m_surfaceHeightSum += lakeHeight;
        std::vector<std::vector<int32_t>> lists;
        for (const utlXmlElement* list : ChildrenOf(element, "ControlPointIndexList", "IndexList"))
        {
            std::vector<int32_t>& indices = lists.emplace_back();
            // Text that is not a number reads as index 0.
            for (uint32_t i = 0; i < list->GetChildCount(); ++i)
                if (list->GetChild(i)->GetTag() == crString("Index"))
                    indices.push_back(int32_t(std::strtol(list->GetChild(i)->GetText(), nullptr, 10)));
        }
        if (lists.empty())
            continue;
        // Null means the lake was rejected and already logged; loading goes on with the next one.
        if (gfxWaterBody* lake = gfxWaterBody_Create(lakeHeight, maxVisibleDepth, colour, points, lists))
            m_bodies.push_back(lake);
    }
}

gfxWaterVertex gfxWaterVertex_Make(float x, float y, float z, float third)
{
    gfxWaterVertex v;
    v.position = maVector3D(x, y, z);
    v.normal = maVector3D(0.0f, 1.0f, 0.0f);
    // Texture coordinates come from the world position, so the pattern runs on unbroken between
    // surfaces: x = 300 gives 1.5.
    v.uvw[0] = x * kTexelsPerUnit;
    v.uvw[1] = z * kTexelsPerUnit;
    v.uvw[2] = third;
    return v;
}
