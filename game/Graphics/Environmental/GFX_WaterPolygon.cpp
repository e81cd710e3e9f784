/*
 * Holds the plan-view geometry of water pieces and reads a level's sea, rivers and lakes from
 * text. The loader goes through the statements in order: a river or lake line opens a body, and
 * the pieces after it become collision shapes at that body's height. Ownership runs downwards, the
 * level deleting its bodies and a body its shapes. Each load starts by clearing the previous
 * water, and a failed one clears again, so a level is never left half read.
 */
#include "Graphics/Environmental/GFX_WaterPolygon.h"

#include "Collision/CN_WaterCollisionShape.h"
#include "Terrain/SL_TerrainHeightGrid.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <memory>

// The modulo closes the outline: with 4 points, edge 3 runs from point 3 to point 0. The polygon
// must have points, as the count is the divisor.
void gfxWaterPolygon::GetEdge(size_t i, gfxWaterPoint* a, gfxWaterPoint* b) const
{
    *a = m_points[i];
    *b = m_points[(i + 1) % m_points.size()];
}

bool gfxWaterPolygon::IsConvex() const
{
    const size_t n = m_points.size();
    if (n < 3)
        return false;
    // The sign of the first real turn, 0 until one is found. Corners (0,0), (2,0), (2,2) give 2 *
    // 2 - 0 * 0 = 4, so 1; a later negative turn ends the test. Points all on one line leave it 0,
    // which is not convex.
    int sign = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const gfxWaterPoint& a = m_points[i];
        const gfxWaterPoint& b = m_points[(i + 1) % n];
        const gfxWaterPoint& c = m_points[(i + 2) % n];
        const float cross = (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x);
        if (cross == 0.0f)
            continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return sign != 0;
}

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

// The plain mean of the corner points, not weighted by area; (0, 0) without points.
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

bool gfxWaterPolygon::ContainsPoint(float x, float z) const
{
    bool inside = false;
    const size_t n = m_points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const gfxWaterPoint& a = m_points[i];
        const gfxWaterPoint& b = m_points[j];
        // The first test picks edges that straddle z, which also keeps the divisor from being 0.
        // In the square (0,0) to (2,2), point (1,1) lies left of the edge at x = 2 but not of the
        // one at x = 0: one flip, so inside.
        if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return inside;
}

gfxWaterBody::~gfxWaterBody()
{
    for (cnWaterCollisionShape* shape : shapes)
        delete shape;
}

gfxLevelWater::~gfxLevelWater() { Clear(); }

void gfxLevelWater::Clear()
{
    for (gfxWaterBody* body : m_rivers)
        delete body;
    for (gfxWaterBody* body : m_bodies)
        delete body;
    m_rivers.clear();
    m_bodies.clear();
    m_hasSea = false;
    m_seaLevel = 0.0f;
}

bool gfxLevelWater::LoadText(const char* text, size_t length, const char* name)
{
    Clear();
    constexpr size_t kMaxPoints = 64;
    const char* cursor = text;
    const char* end = text + length;
    std::vector<std::string> tokens;
    int32_t line = 0;
    gfxWaterBody* current = nullptr;
    // Returns false so that a caller can report, clear and leave in one statement.
    auto fail = [&](const char* why) {
        crLog_Error("gfxLevelWater - %s line %d: %s\n", name, static_cast<int>(line), why);
        Clear();
        return false;
    };
    while (slText_NextStatement(cursor, end, tokens, &line))
    {
        if (tokens[0] == "sea")
        {
            float level;
            if (tokens.size() != 2 || !slText_ParseFloat(tokens[1], &level))
                return fail("expected sea <height>");
            SetSea(true, level);
        }
        else if (tokens[0] == "river" || tokens[0] == "lake")
        {
            float height;
            if (tokens.size() != 3 || !slText_ParseFloat(tokens[2], &height))
                return fail("expected river|lake <name> <height>");
            auto body = std::make_unique<gfxWaterBody>();
            body->name = tokens[1];
            body->height = height;
            // The raw pointer outlives the release below, since the level owns the body from then
            // on.
            current = body.get();
            if (tokens[0] == "river")
                AddRiver(body.release());
            else
                AddWaterBody(body.release());
        }
        else if (tokens[0] == "piece")
        {
            if (current == nullptr)
                return fail("a piece before its river or lake");
            const size_t values = tokens.size() - 1;
            // Two values a point: 6 to 128 values, and an even number of them.
            if (values % 2 != 0 || values < 6 || values > 2 * kMaxPoints)
                return fail("a piece needs 3 to 64 x z points");
            std::vector<gfxWaterPoint> points;
            for (size_t i = 1; i < tokens.size(); i += 2)
            {
                gfxWaterPoint p;
                if (!slText_ParseFloat(tokens[i], &p.x) || !slText_ParseFloat(tokens[i + 1], &p.z))
                    return fail("a point is not a pair of finite numbers");
                points.push_back(p);
            }
            // The shape takes the height its body already has, which is why the body's line must
            // come first.
            current->shapes.push_back(new cnWaterCollisionShape(gfxWaterPolygon(std::move(points)), current->height));
        }
        else
            return fail("unknown statement");
    }
    return true;
}

bool gfxLevelWater::LoadFile(const char* path)
{
    std::string text;
    if (!slText_ReadFile(path, &text))
    {
        crLog_Error("gfxLevelWater - cannot read %s\n", path);
        // An unreadable file also drops the water of the level before.
        Clear();
        return false;
    }
    return LoadText(text.data(), text.size(), path);
}
