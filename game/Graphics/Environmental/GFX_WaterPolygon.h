#pragma once
// The least of the environment's water: the 2-D polygon of a water body piece, the water bodies
// with their surface heights and collision shapes, and the level's sea. The level's water is
// read from a small text file (see gfxLevelWater::LoadText).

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

struct gfxWaterBody
{
    gfxWaterBody() = default;
    ~gfxWaterBody();
    gfxWaterBody(const gfxWaterBody&) = delete;
    gfxWaterBody& operator=(const gfxWaterBody&) = delete;

    std::string name;
    float height = 0.0f;
    std::vector<cnWaterCollisionShape*> shapes; // owned
};

// The level's water as the collision code sees it.
class gfxLevelWater
{
public:
    gfxLevelWater() = default;
    ~gfxLevelWater();
    gfxLevelWater(const gfxLevelWater&) = delete;
    gfxLevelWater& operator=(const gfxLevelWater&) = delete;

    // Text, one statement a line, '#' starts a comment:
    //   sea <height>                       the level has a sea at that height
    //   river <name> <height>              a river; its pieces follow
    //   lake <name> <height>               another water body; its pieces follow
    //   piece <x> <z> <x> <z> ...          a convex piece of the last body (3 to 64 points)
    // False with an error naming the line on bad input; nothing of the text is kept then.
    bool LoadText(const char* text, size_t length, const char* name);
    bool LoadFile(const char* path);
    void Clear();

    bool HasWater() const { return m_hasSea; }
    float GetSeaLevel() const { return m_seaLevel; }
    void SetSea(bool hasSea, float level)
    {
        m_hasSea = hasSea;
        m_seaLevel = level;
    }
    const std::vector<gfxWaterBody*>& GetRivers() const { return m_rivers; }
    const std::vector<gfxWaterBody*>& GetWaterBodies() const { return m_bodies; }
    // Takes ownership.
    void AddRiver(gfxWaterBody* body) { m_rivers.push_back(body); }
    void AddWaterBody(gfxWaterBody* body) { m_bodies.push_back(body); }

private:
    bool m_hasSea = false;
    float m_seaLevel = 0.0f;
    std::vector<gfxWaterBody*> m_rivers;
    std::vector<gfxWaterBody*> m_bodies;
};
