#pragma once
// Movement paths: the drivable or flyable line between two waypoints, a cubic Bezier curve
// from the start waypoint's position to the end waypoint's, with its length and two flags.
// Plain values: a path records the waypoints' positions when it is built.

#include <cstdint>

#include "SF_Hunk.h"
#include "Utilities/TWU_Spline.h"

class aiWaypoint;
class aiWaypointMap;
class utlXmlElement;

class aiMovementPath
{
public:
    // Ids -1 (the value for no path); the line zero.
    aiMovementPath();

    // Reads a "MovementPath" element and builds it between its waypoints, found by placement
    // id in the map. A missing start or end waypoint is fatal (the path with no line is
    // returned should the handler return).
    static aiMovementPath Load(const utlXmlElement* element, const aiWaypointMap& waypoints);

    // A straight path from start to end, at their current positions.
    void InitStraight(int32_t id, const aiWaypoint& start, const aiWaypoint& end, bool tunnel);
    // A curve whose control points are the start plus tangent1 and the end plus tangent2; the
    // length is the curve's arc length.
    void InitCurved(int32_t id, const aiWaypoint& start, const aiWaypoint& end, const maVector3D& tangent1,
                    const maVector3D& tangent2, bool tunnel);

    // A copy run the other way (waypoints swapped, line reversed; length, id and flags kept).
    aiMovementPath GetReversed() const;
    // A copy that starts at the waypoint (this path when it does, else the reversed one).
    aiMovementPath OrientedFrom(uint32_t waypointId) const;
    // A copy that ends at the waypoint (this path when it does, else the reversed one).
    aiMovementPath OrientedTo(uint32_t waypointId) const;

    bool IsNone() const { return ID == -1 && StartWaypointID == uint32_t(-1) && EndWaypointID == uint32_t(-1); }
    bool Touches(uint32_t waypointId) const { return StartWaypointID == waypointId || EndWaypointID == waypointId; }

    // Declares the 4-byte fields to the hunk writer (the path lies in the writer's block);
    // the two flag bytes need no swapping.
    void RegisterHunkLayout(const sfHunkBlockRef& writer) const;

    twuSpline3D Spline;
    float Length;
    uint8_t IsCurve;
    uint8_t IsTunnel;
    int32_t ID;
    uint32_t StartWaypointID;
    uint32_t EndWaypointID;
};
static_assert(sizeof(aiMovementPath) == 68, "the hunk layout of a movement path is fixed");
