#include "AI/Mission/AI_MovementPath.h"

#include <utility>

#include "AI/Flight/AI_VectorHelpers.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"
#include "SF_HunkMaths.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
const maVector3D kZero(0.0f, 0.0f, 0.0f);
}  // namespace

// The database edits paths as bare records (with the ids of a new path) in naked objects.
DB_REGISTER_STRUCT(aiMovementPath)
{
    DB_ATTRIBUTE(StartWaypointID);
    DB_ATTRIBUTE(EndWaypointID);
    DB_ATTRIBUTE(ID);
    DB_ATTRIBUTE(IsCurve);
    DB_ATTRIBUTE(IsTunnel);
    DB_ATTRIBUTE(Length);
    DB_ATTRIBUTE(Spline);
}

aiMovementPath::aiMovementPath()
    : Spline{kZero, kZero, kZero, kZero}, Length(0.0f), IsCurve(0), IsTunnel(0), ID(-1),
      StartWaypointID(uint32_t(-1)), EndWaypointID(uint32_t(-1))
{
}

aiMovementPath aiMovementPath::Load(const utlXmlElement* element, const aiWaypointMap& waypoints)
{
    const int32_t id = utlReadAttributeInt(element, "ID", -1);
    const bool curved = utlReadAttributeBool(element, "IsCurve", true);
    const bool tunnel = utlReadAttributeBool(element, "IsTunnel", false);
    const int32_t startId = utlReadAttributeInt(element, "StartWaypoint", -1);
    const int32_t endId = utlReadAttributeInt(element, "EndWaypoint", -1);

    const aiWaypoint* start = waypoints.FindWaypoint(startId);
    const aiWaypoint* end = waypoints.FindWaypoint(endId);
    aiMovementPath path;
    if (start == nullptr || end == nullptr)
    {
        if (start == nullptr)
            crDebug_FatalError("The movement path %d has an invalid StartWaypoint. Looking for a placementID of %d", id,
                               startId);
        else
            crDebug_FatalError(
                "The movement path %d has an invalid EndWaypoint. Looking for a placementID of for %d.", id, endId);
        path.ID = id;
        path.IsTunnel = tunnel ? 1 : 0;
        path.StartWaypointID = uint32_t(startId);
        path.EndWaypointID = uint32_t(endId);
        return path;
    }

    if (!curved)
    {
        path.InitStraight(id, *start, *end, tunnel);
        return path;
    }
    maVector3D tangent1 = utlReadAttributeVector3(element, "Tangent1", kZero);
    maVector3D tangent2 = utlReadAttributeVector3(element, "Tangent2", kZero);
    if (end->HasHintFlags(aiWaypointHint_Takeoff))
    {
        // A take-off run is straight: control points half-way along and a fifth before the end.
        maVector3D chord;
        maVector3D::Subtract(&chord, end->Position, start->Position);
        float length = 0.0f;
        const maVector3D direction = maVector3_NormaliseWithLength(chord, &length, maVector3D(0.0f, 0.0f, 1.0f));
        maVector3D::Scale(&tangent1, 0.5f * length, direction);
        maVector3D::Scale(&tangent2, -0.2f * length, direction);
    }
    path.InitCurved(id, *start, *end, tangent1, tangent2, tunnel);
    return path;
}

void aiMovementPath::InitStraight(int32_t id, const aiWaypoint& start, const aiWaypoint& end, bool tunnel)
{
    Spline = twuSpline3D{start.Position, start.Position, end.Position, end.Position};
    Length = maVector3D::Distance(start.Position, end.Position);
    IsCurve = 0;
    IsTunnel = tunnel ? 1 : 0;
    ID = id;
    StartWaypointID = uint32_t(start.PlacementID);
    EndWaypointID = uint32_t(end.PlacementID);
}

void aiMovementPath::InitCurved(int32_t id, const aiWaypoint& start, const aiWaypoint& end,
                                const maVector3D& tangent1, const maVector3D& tangent2, bool tunnel)
{
    Spline.start = start.Position;
    maVector3D::Add(&Spline.control1, start.Position, tangent1);
    maVector3D::Add(&Spline.control2, end.Position, tangent2);
    Spline.end = end.Position;
    Length = twuSpline_ArcLength(Spline, 0.0f, 1.0f);
    IsCurve = 1;
    IsTunnel = tunnel ? 1 : 0;
    ID = id;
    StartWaypointID = uint32_t(start.PlacementID);
    EndWaypointID = uint32_t(end.PlacementID);
}

aiMovementPath aiMovementPath::GetReversed() const
{
    aiMovementPath reversed = *this;
    std::swap(reversed.StartWaypointID, reversed.EndWaypointID);
    reversed.Spline = twuSpline_GetReversed(Spline);
    return reversed;
}

aiMovementPath aiMovementPath::OrientedFrom(uint32_t waypointId) const
{
    return StartWaypointID == waypointId ? *this : GetReversed();
}

aiMovementPath aiMovementPath::OrientedTo(uint32_t waypointId) const
{
    return EndWaypointID == waypointId ? *this : GetReversed();
}

void aiMovementPath::RegisterHunkLayout(const sfHunkBlockRef& writer) const
{
    sfHunk* hunk = writer.m_hunk;
    hunk->RegisterEndianSwap(4, &EndWaypointID, 1, writer.m_key);
    hunk->RegisterEndianSwap(4, &ID, 1, writer.m_key);
    hunk->RegisterEndianSwap(4, &Length, 1, writer.m_key);
    hunk->RegisterEndianSwap(4, &StartWaypointID, 1, writer.m_key);
    sfHunk_Serialise(writer, Spline.start);
    sfHunk_Serialise(writer, Spline.control1);
    sfHunk_Serialise(writer, Spline.control2);
    sfHunk_Serialise(writer, Spline.end);
}
