#pragma once
// The collision shape of one convex piece of a water body: its 2-D bounds (first, so that the
// water grid reads them as the shape's rectangle), polygon, surface height and inward edge
// normals, with the point, segment and physics-shape tests of the water queries.

#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Vector.h"

#include <vector>

class phyShape;

// A segment clipped by the water queries: a hit lowers t.
struct cnWaterSegment
{
    maVector3D start;
    maVector3D end;
    float t;
};

// What a physics shape test against water needs of the shape.
struct cnWaterShapeTest
{
    phyShape* shape;
    float centreX;
    float centreZ;
    float radius;
    float bounds[6]; // world min x, y, z, max x, y, z
    bool hit;
};

class cnWaterCollisionShape
{
public:
    cnWaterCollisionShape(const gfxWaterPolygon& polygon, float height);

    // Strictly inside the 2-D bounds and inside the polygon.
    bool ContainsPoint(float x, float z) const;
    // Lowers segment.t to the crossing of the surface when it lies inside the piece.
    bool IntersectSegment(cnWaterSegment& segment) const;
    // Sets test.hit when the shape reaches into the piece's water.
    bool TouchesShape(cnWaterShapeTest& test) const;

    float bounds[4]; // min x, min z, max x, max z
    gfxWaterPolygon polygon;
    float height;
    // One inward normal (nx, 0, nz) per edge of non-zero length, with the edge's start.
    std::vector<maVector3D> normals;
    std::vector<gfxWaterPoint> edgeStarts;
    maVector3D boxMin;
    maVector3D boxMax;
    maVector3D sphereCentre;
    float sphereRadius;
};

// The test record of a physics shape (its world transform placed by its owner).
cnWaterShapeTest cnWaterShapeTest_Make(phyShape* shape);
// Segment against the plane y = height: the fraction f when 0 < f <= min(t, 1).
bool cnWaterSegment_CrossPlane(const cnWaterSegment& segment, float height, float* fraction);
