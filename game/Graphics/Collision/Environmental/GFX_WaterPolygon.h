#pragma once
// The environment's water as the level's water file gives it: the 2-D polygon of a convex water
// piece, the lakes and rivers with their surfaces and collision shapes, and the level's sea.

#include "Maths/MA_Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class cnWaterCollisionShape;

struct gfxWaterPoint
{
    float x;
    float z;
};

class gfxWaterPolygon
{
public:
    gfxWaterPolygon() = default;
    explicit gfxWaterPolygon(std::vector<gfxWaterPoint> points) : m_points(std::move(points)) {}

    const std::vector<gfxWaterPoint>& GetPoints() const { return m_points; }
    size_t GetEdgeCount() const { return m_points.size(); }
    // Edge i runs from point i to point i + 1 (the last back to the first).
    void GetEdge(size_t i, gfxWaterPoint* a, gfxWaterPoint* b) const;
    // Every turn goes the same way (collinear points allowed); fewer than 3 points is not convex.
    bool IsConvex() const;
    // min x, min z, max x, max z; the empty rectangle for no points.
    void GetBounds(float out[4]) const;
    gfxWaterPoint GetCentroid() const;
    // Inside by the crossing rule.
    bool ContainsPoint(float x, float z) const;

private:
    std::vector<gfxWaterPoint> m_points;
};

// What the collision code reads of a river or another water body: its surface height and its
// convex collision pieces (owned).
struct gfxWaterSurface
{
    gfxWaterSurface() = default;
    virtual ~gfxWaterSurface();
    gfxWaterSurface(const gfxWaterSurface&) = delete;
    gfxWaterSurface& operator=(const gfxWaterSurface&) = delete;

    std::string name;
    float height = 0.0f;
    std::vector<cnWaterCollisionShape*> shapes; // owned
};

// One vertex of a lake or river surface.
struct gfxWaterVertex
{
    maVector3D position;
    maVector3D normal;
    float uvw[3]; // texture coordinates; the third is a river's shore factor
};

// A surface vertex at (x, y, z) facing up, its texture coordinates from x and z, the third the
// given value (a river's shore factor, a drawn lake's depth).
gfxWaterVertex gfxWaterVertex_Make(float x, float y, float z, float third);

// A lake: its control points at one height, drawn as triangle fans over them.
struct gfxWaterBody : gfxWaterSurface
{
    float maxVisibleDepth = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<gfxWaterVertex> vertices;       // one per control point
    std::vector<std::vector<uint16_t>> fans;    // the index lists, each a triangle fan
    maVector3D boundsMin{maFloatMax, maFloatMax, maFloatMax};
    maVector3D boundsMax{-maFloatMax, -maFloatMax, -maFloatMax};
};

// Builds a lake from its control points (x, z at the given height) and index lists: one collision
// shape when the outline is convex, else each fan cut into runs that stay convex. Null, with an
// error, for a lake of more than 65535 points or with an index outside its points.
gfxWaterBody* gfxWaterBody_Create(float height, float maxVisibleDepth, const float colour[4],
                                  const std::vector<gfxWaterPoint>& points,
                                  const std::vector<std::vector<int32_t>>& indexLists);

// A river: a ribbon along its control points, each with a width, a bank and a middle strip on
// each side, 18 indices and one collision quad per segment.
struct gfxRiver : gfxWaterSurface
{
    gfxRiver() { height = -maFloatMax; }

    // Builds flows, vertices, indices, bounds, height and the collision quads from points,
    // widths and heights (no two neighbouring points alike). Fatal when already built.
    void Prepare();

    std::vector<gfxWaterPoint> points;
    std::vector<float> widths;
    std::vector<float> heights;
    float flowSpeed = 100.0f;
    float maxVisibleDepth = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<gfxWaterVertex> vertices; // 4 per control point
    std::vector<uint32_t> indices;        // 18 per segment
    std::vector<maVector3D> flows;        // one per segment, in the texture plane
    float bounds[4] = {maFloatMax, maFloatMax, -maFloatMax, -maFloatMax}; // min x, min z, max x, max z
};

// The closed outline of a river: its left bank L[0 .. n-1] then its right bank R[n-1 .. 0], the
// ends pushed out by half their width (2n points for n distinct neighbouring points).
std::vector<gfxWaterPoint> gfxRiver_BuildOutline(const std::vector<gfxWaterPoint>& points,
                                                 const std::vector<float>& widths);

class utlXmlElement;

// The level's water as the collision code sees it: the sea and the file's rivers and lakes.
class gfxLevelWater
{
public:
    gfxLevelWater() = default;
    ~gfxLevelWater();
    gfxLevelWater(const gfxLevelWater&) = delete;
    gfxLevelWater& operator=(const gfxLevelWater&) = delete;

    // The level's water file (XML): "WaterBodies" holding "BasicRiver" and "WaterBody" elements.
    // False, with the error, on a text that does not parse or a wrong root; nothing of the file
    // is kept then. A bad lake or river is left out on its own. The sea is kept.
    bool LoadBuffer(const char* text, size_t length, const char* name);
    bool LoadDocument(const utlXmlElement* document);
    // Each "BasicRiver" / "WaterBody" child of the root, appended.
    void LoadRivers(const utlXmlElement* root);
    void LoadWaterBodies(const utlXmlElement* root);
    // Drops rivers and lakes and the surface tally; the sea stays.
    void ClearBodies();
    void Clear();

    bool HasWater() const { return m_hasSea; }
    float GetSeaLevel() const { return m_seaLevel; }
    void SetSea(bool hasSea, float level)
    {
        m_hasSea = hasSea;
        m_seaLevel = level;
    }
    const std::vector<gfxWaterSurface*>& GetRivers() const { return m_rivers; }
    const std::vector<gfxWaterSurface*>& GetWaterBodies() const { return m_bodies; }
    // Takes ownership.
    void AddRiver(gfxWaterSurface* river) { m_rivers.push_back(river); }
    void AddWaterBody(gfxWaterSurface* body) { m_bodies.push_back(body); }
    // Every river and lake element read (also those left out) and the sum of their heights.
    int32_t GetSurfaceCount() const { return m_surfaceCount; }
    float GetSurfaceHeightSum() const { return m_surfaceHeightSum; }

private:
    bool m_hasSea = false;
    float m_seaLevel = 0.0f;
    int32_t m_surfaceCount = 0;
    float m_surfaceHeightSum = 0.0f;
    std::vector<gfxWaterSurface*> m_rivers;
    std::vector<gfxWaterSurface*> m_bodies;
};
