/*
 * Builds the line between two waypoints as a cubic Bezier, turns it round, declares its fields to
 * a hunk writer, and measures or walks tracks beside it. Load finds both waypoints and hands them
 * to InitStraight or InitCurved, which copy positions and ids, so a waypoint moved later does not
 * move the path. The offset functions share one point helper and one grid of curve parameters, so
 * a length and an advance add up chords between the same grid points.
 */
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_MovementPathOffset.h"

#include <cmath>
#include <utility>

#include "AI/Flight/AI_VectorHelpers.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_VectorValue.h"
#include "SF_HunkMaths.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
const maVector3D kZero(0.0f, 0.0f, 0.0f);

// Offset curves are measured as polylines over this many equal parameter steps (ends included).
constexpr int32_t kAmpOffsetSteps = 512;
// A power of two, so the step and its multiples up to 1 are exact in float, and a parameter on the
// grid scales back to a whole number.
constexpr float kAmpOffsetStep = 1.0f / float(kAmpOffsetSteps);
// Below this squared tangent length the tangent counts as zero.
constexpr float kAmpTangentEpsilon = 1.1920929e-7f;  // 2^-23

// The side vector is not made unit again after the cross product, so its length is the cosine of
// the slope: on a 60 degree climb an offset of 10 moves the point by 5.
maVector3D AmpOffsetPoint(const twuSpline3D& s, float t, float offset)
{
    maVector3D point, tangent;
    maCubicBezier_Evaluate(&point, s.start, s.control1, s.control2, s.end, t);
    maCubicBezier_EvaluateTangent(&tangent, s.start, s.control1, s.control2, s.end, t);
    if (maVector3D::LengthSquared(tangent) < kAmpTangentEpsilon)
    {
        // The limit of the direction: a step towards the middle of the curve.
        const float nearby = t < 0.5f ? t + kAmpOffsetStep * 0.5f : t - kAmpOffsetStep * 0.5f;
        // Half a grid step inwards, so the parameter stays inside the curve: t = 0 looks at 1/1024
        // and t = 1 at 1023/1024. InitStraight puts the control points on the ends, so its paths
        // need this at both ends.
        maCubicBezier_EvaluateTangent(&tangent, s.start, s.control1, s.control2, s.end, nearby);
    }
    const maVector3D side = maVector3D_CrossOf(maVector3D_Unit(tangent), maVector3D(0.0f, 1.0f, 0.0f));
    return maVector3D_Add(point, maVector3D_Scaled(side, offset));
}

// The grid parameter after t in the direction (t itself never).
float AmpNextGridParameter(float t, int32_t direction)
{
    // Floor plus one and ceil minus one move on even from a grid value: 0.5 scales to 256 and
    // gives 257/512 forward or 255/512 backward, while 0.3 scales to 153.6 and gives 154/512 or
    // 153/512.
    const float scaled = t * float(kAmpOffsetSteps);
    const float next = direction > 0 ? std::floor(scaled) + 1.0f : std::ceil(scaled) - 1.0f;
    const float r = next * kAmpOffsetStep;
    // At 1 going forward, or 0 going backward, the clamp hands back the same parameter; the loops
    // below rely on that to stop.
    return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}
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
    // With both waypoints missing, the start alone is reported.
    if (start == nullptr || end == nullptr)
    {
        if (start == nullptr)
            crDebug_FatalError("The movement path %d has an invalid StartWaypoint. Looking for a placementID of %d", id,
                               startId);
        else
            crDebug_FatalError(
                "The movement path %d has an invalid EndWaypoint. Looking for a placementID of for %d.", id, endId);
        // The ids are kept although the line and length stay zero, so IsNone is false for this
        // path unless all three were -1.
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
    // With both tangents zero the control points fall on the waypoints: the same line as
    // InitStraight makes, but with IsCurve set.
    maVector3D tangent1 = utlReadAttributeVector3(element, "Tangent1", kZero);
    maVector3D tangent2 = utlReadAttributeVector3(element, "Tangent2", kZero);
    // Replaces the tangents just read. For a run of 1000 the control points lie 500 and 800 from
    // the start; the second scale is negative because InitCurved adds that tangent to the end
    // position.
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
    // The curve stays on the chord but does not run evenly in t: it covers 3t² - 2t³ of the way,
    // so t = 0.25 is about 0.156 along.
    Spline = twuSpline3D{start.Position, start.Position, end.Position, end.Position};
    // The curve never leaves the chord or turns back on it, so the plain distance is its arc
    // length.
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
    // Needs all four points in place, so it comes after them.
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
    // Goes with the swap of ids: Spline.start must stay the position of StartWaypointID.
    reversed.Spline = twuSpline_GetReversed(Spline);
    return reversed;
}

aiMovementPath aiMovementPath::OrientedFrom(uint32_t waypointId) const
{
    // An id at neither end also gets the reversed path, so use Touches first where that is in
    // doubt. A path with the same waypoint at both ends comes back unchanged.
    return StartWaypointID == waypointId ? *this : GetReversed();
}

aiMovementPath aiMovementPath::OrientedTo(uint32_t waypointId) const
{
    return EndWaypointID == waypointId ? *this : GetReversed();
}

void aiMovementPath::RegisterHunkLayout(const sfHunkBlockRef& writer) const
{
    // A new field wider than a byte needs its own registration here and changes the asserted size
    // of 68: 48 for the spline, 4 for the length, 2 flags with 2 of padding, and 12 for the ids.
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

maVector3D* aiMovementPath_GetOffsetPoint(maVector3D* out, const aiMovementPath* path, float t, float offset)
{
    *out = AmpOffsetPoint(path->Spline, t, offset);
    return out;
}

float aiMovementPath_GetOffsetLength(const aiMovementPath* path, float t0, float t1, float offset)
{
    if (t1 < t0)
        std::swap(t0, t1);
    float length = 0.0f;
    maVector3D previous = AmpOffsetPoint(path->Spline, t0, offset);
    for (float t = t0; t < t1;)
    {
        // The first and last chords may be short: from 0.001 to 0.005 the stops are 1/512, 2/512
        // and then 0.005 itself.
        const float next = std::fmin(AmpNextGridParameter(t, 1), t1);
        // For t1 above 1 the grid sticks at 1, and without this test the loop would not end.
        if (!(next > t))
            break;
        const maVector3D point = AmpOffsetPoint(path->Spline, next, offset);
        length += maVector3D::Distance(previous, point);
        previous = point;
        t = next;
    }
    return length;
}

void aiMovementPath_AdvanceOffset(float* t, const aiMovementPath* path, int32_t direction, float distance,
                                  float offset)
{
    direction = direction == 1 ? 1 : -1;
    float at = *t < 0.0f ? 0.0f : (*t > 1.0f ? 1.0f : *t);
    float left = distance;
    maVector3D previous = AmpOffsetPoint(path->Spline, at, offset);
    // A zero or negative distance skips the walk, so *t is then only clamped to the curve.
    while (left > 0.0f)
    {
        const float next = AmpNextGridParameter(at, direction);
        // The end of the curve is reached; the distance still left is dropped.
        if (next == at)
            break;
        const maVector3D point = AmpOffsetPoint(path->Spline, next, offset);
        const float chord = maVector3D::Distance(previous, point);
        if (chord >= left)
        {
            // Goes part of the step in proportion: with 3 left and a chord of 4, three quarters of
            // it. The chord cannot be zero here, as it is at least the positive distance left, and
            // next - at carries the sign of the direction.
            at += (next - at) * (left / chord);
            left = 0.0f;
            break;
        }
        left -= chord;
        previous = point;
        at = next;
    }
    *t = at;
}
