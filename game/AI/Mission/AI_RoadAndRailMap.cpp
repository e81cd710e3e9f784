/*
 * Holds a level's rail segments, roads and junctions and answers queries about them by waypoint,
 * point or box. Roads, junctions and inner paths refer to each other by array index, which the
 * records resolve through the one map instance, getting null for a bad index or when there is no
 * map. Prepare must run once the arrays are filled: it measures the rail paths, logs bad links and
 * puts the boxes of the usable roads into a tree. Box queries walk that tree and hand road indices
 * to a visitor, while rail and junction lookups scan their arrays in order.
 */
#include "AI/Mission/AI_RoadAndRailMap.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "AI/Flight/AI_VectorHelpers.h"
#include "Maths/MA_Curve.h"
#include "Tracing/CR_Log.h"

namespace
{
// Stands in for a direction or an end point that cannot be worked out.
const maVector3D kRoadAndRailMapOrigin(0.0f, 0.0f, 0.0f);

// The rail searches below skip segments that fail this test, the same ones Prepare reports as left
// out.
bool HasTracks(const aiRailSegment& segment)
{
    return segment.RailCount >= 1;
}

maVector3D SplineDirection(const twuSpline3D& s, float t)
{
    maVector3D direction;
    return *maCubicBezier_EvaluateDirection(&direction, s.start, s.control1, s.control2, s.end, t);
}

// Enough for finding the nearest of several points, as squares keep the order of the distances,
// and it needs no square root.
float DistanceSquared(const maVector3D& a, const maVector3D& b)
{
    maVector3D d;
    return maVector3D::LengthSquared(*maVector3D::Subtract(&d, a, b));
}

// Only ever widens the box, so the box must start from a real point, as GetBounds does with the
// spline's start.
void GrowBox(maAlignedBox* box, const maVector3D& point)
{
    box->min = maVector3D(std::min(box->min.x, point.x), std::min(box->min.y, point.y), std::min(box->min.z, point.z));
    box->max = maVector3D(std::max(box->max.x, point.x), std::max(box->max.y, point.y), std::max(box->max.z, point.z));
}

// Hands each leaf's road index to the caller's visitor.
int32_t VisitRoadLeaf(utlAlignedBoxTree* tree, uint16_t node, void* user)
{
    uint32_t roadIndex;
    // The user data is plain bytes that Prepare filled with a uint32_t, so it is copied out rather
    // than read through a cast pointer.
    std::memcpy(&roadIndex, utlAlignedBoxTree_GetUserData(tree, node), sizeof(roadIndex));
    return static_cast<aiRoadSegmentVisitor*>(user)->Visit(roadIndex) ? 1 : 0;
}

// Collects every road found into a list.
class aiRoadSegmentCollector : public aiRoadSegmentVisitor
{
public:
    aiRoadSegmentCollector(aiRoadAndRailMap* map, aiRoadSegmentList* list) : m_map(map), m_list(list) {}
    bool Visit(uint32_t roadIndex) override { return m_map->CollectRoadSegment(m_list, roadIndex); }

private:
    aiRoadAndRailMap* m_map;
    aiRoadSegmentList* m_list;
};

// Null before a map is created and after it is destroyed, so callers test it before each use.
aiRoadAndRailMap* Network()
{
    return aiRoadAndRailMap::GetInstance();
}
}  // namespace

// ---------------------------------------------------------------------------
// Database types

DB_REGISTRATION_BODY(aiRoadAndRailMap, "aiRoadAndRailMap", &aiRoadAndRailMap::Create, &aiRoadAndRailMap::Destroy,
                     dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(RailSegments);
    DB_ATTRIBUTE(RoadSegments);
    DB_ATTRIBUTE(RoadJunctions);
    DB_ATTRIBUTE(JunctionPaths);
    DB_ATTRIBUTE(DriveOnRight);
}

DB_REGISTER_STRUCT(aiRailSegment)
{
    DB_ATTRIBUTE(Path);
    DB_ATTRIBUTE(RailCount);
    DB_ATTRIBUTE(WidthBetweenTracks);
    DB_ATTRIBUTE(BoundingBoxMin);
    DB_ATTRIBUTE(BoundingBoxMax);
}

DB_REGISTER_STRUCT(aiRoadSegment)
{
    DB_ATTRIBUTE(StartJunctionID);
    DB_ATTRIBUTE(StartJunctionEntryID);
    DB_ATTRIBUTE(EndJunctionID);
    DB_ATTRIBUTE(EndJunctionEntryID);
    DB_ATTRIBUTE(ControlPoint1);
    DB_ATTRIBUTE(ControlPoint2);
    DB_ATTRIBUTE(LaneCount);
    DB_ATTRIBUTE(LaneWidth);
    DB_ATTRIBUTE(PavementWidth);
}

DB_REGISTER_STRUCT(aiRoadJunction)
{
    DB_ATTRIBUTE(Waypoint);
    DB_ATTRIBUTE(Entries);
}

DB_REGISTER_STRUCT(aiRoadJunctionEntry)
{
    DB_ATTRIBUTE(RoadID);
    DB_ATTRIBUTE(CentrePoint);
    DB_ATTRIBUTE(Paths);
}

DB_REGISTER_STRUCT(aiRoadJunctionInnerPath)
{
    DB_ATTRIBUTE(ExitRoadID);
    DB_ATTRIBUTE(Spline);
    DB_ATTRIBUTE(IntersectingPaths);
}

// ---------------------------------------------------------------------------
// Records

aiRoadSegment* aiRoadJunctionEntry::GetRoad() const
{
    // Null when there is no map or when RoadID is past the last road.
    return Network() != nullptr ? Network()->GetRoad(RoadID) : nullptr;
}

aiRoadSegment* aiRoadJunctionInnerPath::GetExitRoad() const
{
    return Network() != nullptr ? Network()->GetRoad(ExitRoadID) : nullptr;
}

aiRoadSegment* aiRoadJunction::GetEntryRoad(uint32_t n) const
{
    return n < Entries.size() ? Entries[n].GetRoad() : nullptr;
}

// Gives the direction of travel into the junction along the entry's road, or a zero vector when
// the road is missing. For a straight road running towards +x, the junction at its end gets +x and
// the one at its start gets -x.
maVector3D aiRoadJunction::GetEntryDirection(uint32_t n) const
{
    const aiRoadSegment* road = GetEntryRoad(n);
    if (road == nullptr)
        return kRoadAndRailMapOrigin;
    const twuSpline3D spline = road->GetSpline();
    const aiRoadJunction* end = road->GetEndJunction();
    // Junctions are compared by waypoint, not by address. At the road's end the spline already
    // heads into the junction; a road with both ends at this waypoint is also treated as ending
    // here.
    if (end != nullptr && end->Waypoint == Waypoint)
        return SplineDirection(spline, 1.0f);
    // At its start the spline leads away from the junction, hence the change of sign.
    maVector3D direction = SplineDirection(spline, 0.0f);
    return *maVector3D::Scale(&direction, -1.0f, direction);
}

aiRoadJunction* aiRoadSegment::GetStartJunction() const
{
    return Network() != nullptr ? Network()->GetJunction(StartJunctionID) : nullptr;
}

aiRoadJunction* aiRoadSegment::GetEndJunction() const
{
    return Network() != nullptr ? Network()->GetJunction(EndJunctionID) : nullptr;
}

// The result points into the junction's own Entries, so it is valid only as long as that array is
// not resized. Null when either the junction or the entry index is out of range.
aiRoadJunctionEntry* aiRoadSegment::GetJunctionEntry(bool atEnd) const
{
    aiRoadJunction* junction = atEnd ? GetEndJunction() : GetStartJunction();
    const uint32_t entry = atEnd ? EndJunctionEntryID : StartJunctionEntryID;
    if (junction == nullptr || entry >= junction->Entries.size())
        return nullptr;
    return &junction->Entries[entry];
}

// A road stores only its two inner control points; the end points are the centre points of its
// junction entries, so moving an entry moves the road with it. A missing entry puts that end at
// the origin, and CheckRoad keeps such roads out of the tree.
twuSpline3D aiRoadSegment::GetSpline() const
{
    const aiRoadJunctionEntry* start = GetJunctionEntry(false);
    const aiRoadJunctionEntry* end = GetJunctionEntry(true);
    return twuSpline3D{start != nullptr ? start->CentrePoint : kRoadAndRailMapOrigin, ControlPoint1, ControlPoint2,
                       end != nullptr ? end->CentrePoint : kRoadAndRailMapOrigin};
}

twuSpline3D aiRoadSegment::GetDirectedSpline(bool forward) const
{
    const twuSpline3D spline = GetSpline();
    return forward ? spline : twuSpline_GetReversed(spline);
}

maAlignedBox aiRoadSegment::GetBounds() const
{
    const twuSpline3D spline = GetSpline();
    maAlignedBox box = {spline.start, spline.start};
    // A cubic Bezier curve stays within the hull of its four control points, so a box around them
    // holds the whole curve, though it may be larger than needed.
    GrowBox(&box, spline.control1);
    GrowBox(&box, spline.control2);
    GrowBox(&box, spline.end);
    // The spline is the centre line, so half the width is added on each side, in height as well. A
    // width of 8 moves each face out by 4.
    const float half = GetWidth() * 0.5f;
    box.min = maVector3D(box.min.x - half, box.min.y - half, box.min.z - half);
    box.max = maVector3D(box.max.x + half, box.max.y + half, box.max.z + half);
    return box;
}

bool aiRoadSegment::TouchesWaypoint(uint32_t w) const
{
    const aiRoadJunction* start = GetStartJunction();
    const aiRoadJunction* end = GetEndJunction();
    return (start != nullptr && start->Waypoint == w) || (end != nullptr && end->Waypoint == w);
}

// ---------------------------------------------------------------------------
// The network

aiRoadAndRailMap::aiRoadAndRailMap() : dbNamedObject(nullptr) {}

aiRoadAndRailMap::~aiRoadAndRailMap()
{
    ReleaseRoadTree();
    // Clears the instance only if it is this map, so destroying another one leaves the current
    // network in place.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

dbNamedObject* aiRoadAndRailMap::Create(dbObjectType*, void* memory, void*)
{
    if (GetInstance() != nullptr)
    {
        // The level's network exists already: keep it rather than lose it.
        crSingleton_ReportCreatedTwice();
        return nullptr;
    }
    // Builds the map in the caller's memory if some is given, otherwise on the heap. Destroy must
    // be told which through inPlace.
    aiRoadAndRailMap* map = memory != nullptr ? ::new (memory) aiRoadAndRailMap() : new aiRoadAndRailMap();
    SetInstance(map);
    return map;
}

void aiRoadAndRailMap::Destroy(dbNamedObject* object, bool inPlace)
{
    aiRoadAndRailMap* map = static_cast<aiRoadAndRailMap*>(object);
    if (map == nullptr)
        return;
    // For a map built in the caller's memory only the destructor runs; the memory itself stays
    // with the caller.
    if (inPlace)
        map->~aiRoadAndRailMap();
    else
        delete map;
}

aiRoadSegment* aiRoadAndRailMap::GetRoad(uint32_t id)
{
    // The index is unsigned, so a single comparison also turns away a -1 that was stored as a
    // large number.
    return id < RoadSegments.size() ? &RoadSegments[id] : nullptr;
}

aiRoadJunction* aiRoadAndRailMap::GetJunction(uint32_t id)
{
    return id < RoadJunctions.size() ? &RoadJunctions[id] : nullptr;
}

// Tells whether both ends of a road name an existing junction and an existing entry in it, logging
// the first bad one. The id itself is not checked and must be below the number of roads.
bool aiRoadAndRailMap::CheckRoad(uint32_t id) const
{
    const aiRoadSegment& road = RoadSegments[id];
    const struct
    {
        uint32_t junction;
        uint32_t entry;
        const char* end;
    } ends[] = {{road.StartJunctionID, road.StartJunctionEntryID, "start"},
                {road.EndJunctionID, road.EndJunctionEntryID, "end"}};
    for (const auto& end : ends)
    {
        if (end.junction >= RoadJunctions.size())
        {
            crLog_Error("aiRoadAndRailMap: road %u has the %s junction %u, but there are %zu junctions; the road is "
                        "left out\n",
                        id, end.end, end.junction, RoadJunctions.size());
            return false;
        }
        // Must come after the junction test, since it indexes RoadJunctions with that number.
        if (end.entry >= RoadJunctions[end.junction].Entries.size())
        {
            crLog_Error("aiRoadAndRailMap: road %u has the %s entry %u of junction %u, which has %zu entries; the "
                        "road is left out\n",
                        id, end.end, end.entry, end.junction, RoadJunctions[end.junction].Entries.size());
            return false;
        }
    }
    return true;
}

// Only reports: bad indices stay in the records, and GetRoad later answers null for the road ones.
// Code that follows Paths or IntersectingPaths has to check the range itself.
void aiRoadAndRailMap::CheckJunctions() const
{
    const size_t roads = RoadSegments.size();
    const size_t paths = JunctionPaths.size();
    for (size_t j = 0; j < RoadJunctions.size(); ++j)
    {
        for (size_t e = 0; e < RoadJunctions[j].Entries.size(); ++e)
        {
            const aiRoadJunctionEntry& entry = RoadJunctions[j].Entries[e];
            if (entry.RoadID >= roads)
                crLog_Error("aiRoadAndRailMap: entry %zu of junction %zu names the road %u, but there are %zu roads\n",
                            e, j, entry.RoadID, roads);
            for (uint32_t path : entry.Paths)
            {
                if (path >= paths)
                    crLog_Error("aiRoadAndRailMap: entry %zu of junction %zu names the inner path %u, but there are "
                                "%zu inner paths\n",
                                e, j, path, paths);
            }
        }
    }
    for (size_t p = 0; p < paths; ++p)
    {
        if (JunctionPaths[p].ExitRoadID >= roads)
            crLog_Error("aiRoadAndRailMap: inner path %zu leaves by the road %u, but there are %zu roads\n", p,
                        JunctionPaths[p].ExitRoadID, roads);
        for (uint32_t other : JunctionPaths[p].IntersectingPaths)
        {
            if (other >= paths)
                crLog_Error("aiRoadAndRailMap: inner path %zu crosses the inner path %u, but there are %zu inner "
                            "paths\n",
                            p, other, paths);
        }
    }
}

// Can be called again after the arrays change, as it drops the old tree and builds a new one. The
// tree keeps the boxes as they are now, so moving a junction entry or a control point later does
// not update it.
void aiRoadAndRailMap::Prepare()
{
    for (size_t i = 0; i < RailSegments.size(); ++i)
    {
        aiRailSegment& segment = RailSegments[i];
        // Measured over the whole spline, from parameter 0 to 1, replacing whatever length was
        // there.
        segment.Path.Length = twuSpline_ArcLength(segment.Path.Spline, 0.0f, 1.0f);
        if (!HasTracks(segment))
            crLog_Error("aiRoadAndRailMap: rail segment %zu (path %d) has %d tracks; it is left out\n", i,
                        segment.Path.ID, segment.RailCount);
    }
    CheckJunctions();

    // Has to come before m_roadUsable is filled, because it clears that list too.
    ReleaseRoadTree();
    const uint32_t roadCount = uint32_t(RoadSegments.size());
    m_roadUsable.assign(roadCount, 0);
    m_roadTree = utlAlignedBoxTree_Create(roadCount, sizeof(uint32_t));
    // Without a tree, each road stays marked unusable and the box queries find nothing.
    if (m_roadTree == nullptr)
        return;
    // Roads come in export order, which follows the level's layout: linked in that order the
    // tree degenerates into long chains. They are linked in median order instead (each road
    // the median of the roads under it, the same tree every run; export order only when that
    // order cannot be worked out); each leaf's user data names its road.
    for (uint32_t i = 0; i < roadCount; ++i)
        m_roadUsable[i] = CheckRoad(i) ? 1 : 0;
    // Holds the road index for each position in the bounds array: the box of usable[k] takes the
    // six floats from bounds[6 * k] on.
    crVector<uint32_t> usable;
    crVector<float> bounds;
    for (uint32_t i = 0; i < roadCount; ++i)
    {
        if (m_roadUsable[i] == 0)
            continue;
        const maAlignedBox box = RoadSegments[i].GetBounds();
        usable.push_back(i);
        for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
            bounds.push_back(v);
    }
    crVector<uint32_t> order(usable.size());
    if (utlAlignedBoxTree_MedianLinkOrder(bounds.data(), uint32_t(usable.size()), order.data()))
    {
        // The link order counts positions in usable, not roads, so it is translated here. With
        // roads 0, 2 and 3 usable, an order of 1, 0, 2 becomes roads 2, 0, 3.
        for (uint32_t& k : order)
            k = usable[k];
    }
    else
    {
        order = usable;
    }
    bool treeFull = false;
    for (uint32_t road : order)
    {
        const maAlignedBox box = RoadSegments[road].GetBounds();
        const uint16_t leaf = utlAlignedBoxTree_AddNode(m_roadTree, box.min.x, box.min.y, box.min.z, box.max.x,
                                                        box.max.y, box.max.z);
        // A full tree is logged once, but each road that did not fit is still marked unusable.
        if (leaf == utlAlignedBoxTree_None)
        {
            if (!treeFull)
                crLog_Error("aiRoadAndRailMap: the road tree holds %u roads at most; the other roads are left out\n",
                            uint32_t(utlAlignedBoxTree_None));
            treeFull = true;
            m_roadUsable[road] = 0;
            continue;
        }
        // VisitRoadLeaf reads this index back, so its type and the user data size given to
        // utlAlignedBoxTree_Create must agree.
        std::memcpy(utlAlignedBoxTree_GetUserData(m_roadTree, leaf), &road, sizeof(road));
        // The first leaf becomes the root, since there is nothing yet to insert it under.
        if (m_roadTree->root == utlAlignedBoxTree_None)
            m_roadTree->root = leaf;
        else
            utlAlignedBoxTreeNode_InsertCoord(m_roadTree, m_roadTree->root, leaf, 0);
    }
}

void aiRoadAndRailMap::ReleaseRoadTree()
{
    if (m_roadTree != nullptr)
        utlAlignedBoxTree_Destroy(m_roadTree);
    // Reset so that a second call, such as from the destructor, does not destroy the tree twice.
    m_roadTree = nullptr;
    m_roadUsable.clear();
}

// ---------------------------------------------------------------------------
// Rail queries

aiRailSegment* aiRoadAndRailMap::FindRailSegment(uint32_t w)
{
    // When several segments touch the waypoint, the first in array order wins. The result points
    // into RailSegments.
    for (aiRailSegment& segment : RailSegments)
    {
        if (HasTracks(segment) && segment.Touches(w))
            return &segment;
    }
    return nullptr;
}

aiRailSegment* aiRoadAndRailMap::FindRailSegmentBetween(uint32_t a, uint32_t b)
{
    for (aiRailSegment& segment : RailSegments)
    {
        if (HasTracks(segment) && segment.Touches(a) && segment.Touches(b))
            return &segment;
    }
    return nullptr;
}

aiRailSegment* aiRoadAndRailMap::FindRailSegmentAwayFrom(uint32_t a, uint32_t b)
{
    for (aiRailSegment& segment : RailSegments)
    {
        // Picks a segment that reaches a without also reaching b, which is how GetRailPathBehind
        // finds a line leading away from b.
        if (HasTracks(segment) && segment.Touches(a) && !segment.Touches(b))
            return &segment;
    }
    return nullptr;
}

// Among the segments with tracks that touch the waypoint, finds the one whose centre line passes
// closest to the point. On a tie the earlier segment stays; null means none touches it.
aiRailSegment* aiRoadAndRailMap::FindNearestRailSegment(uint32_t w, const maVector3D& point)
{
    aiRailSegment* best = nullptr;
    float bestDistanceSquared = FLT_MAX;
    for (aiRailSegment& segment : RailSegments)
    {
        if (!HasTracks(segment) || !segment.Touches(w))
            continue;
        maVector3D closest;
        twuSpline_FindClosestParameter(segment.Path.Spline, point, &closest);
        const float distanceSquared = DistanceSquared(point, closest);
        if (distanceSquared < bestDistanceSquared)
        {
            bestDistanceSquared = distanceSquared;
            best = &segment;
        }
    }
    return best;
}

// Finds where the point lies along the segment and which track is nearest, and returns the path
// turned to suit the travel direction. The segment needs at least one track, because *offset is
// written only inside the loop over the tracks.
aiMovementPath aiRoadAndRailMap::ProjectOntoRailSegment(const aiRailSegment& segment, const maVector3D& point,
                                                        const maVector3D& travelDirection, float* parameter,
                                                        float* offset) const
{
    maVector3D onLine;
    const float t = twuSpline_FindClosestParameter(segment.Path.Spline, point, &onLine);
    *parameter = t;
    const maVector3D tangent = SplineDirection(segment.Path.Spline, t);
    // Track offsets are measured sideways from the centre line, along the horizontal perpendicular
    // of the stored spline direction.
    const maVector3D side = maVector3_HorizontalPerpendicular(tangent);
    float best = FLT_MAX;
    for (int32_t i = 0; i < segment.RailCount; ++i)
    {
        const float o = segment.GetTrackOffset(i);
        maVector3D track;
        maVector3D::Add(&track, onLine, maVector3D(side.x * o, side.y * o, side.z * o));
        const float distanceSquared = DistanceSquared(point, track);
        // With tracks at -2 and 2 and a point 1.5 to the positive side, the squares are 12.25 and
        // 0.25, so the offset becomes 2.
        if (distanceSquared < best)
        {
            best = distanceSquared;
            *offset = o;
        }
    }
    // Travel along the spline keeps the stored path. Travel against it, or exactly across it, gets
    // the reversed path, on which a parameter of 0.25 becomes 0.75.
    if (maVector3D::Dot(travelDirection, tangent) > 0.0f)
        return segment.Path;
    *parameter = 1.0f - t;
    return segment.Path.GetReversed();
}

aiMovementPath aiRoadAndRailMap::GetRailPathBehind(uint32_t a, uint32_t b)
{
    const aiRailSegment* segment = FindRailSegmentAwayFrom(a, b);
    // With no such segment the caller gets a default aiMovementPath rather than an error.
    return segment != nullptr ? segment->Path.OrientedTo(a) : aiMovementPath();
}

// ---------------------------------------------------------------------------
// Road queries

void aiRoadAndRailMap::FindRoadSegmentsNear(const maVector3D& point, float r, aiRoadSegmentList& list)
{
    // The search area is a cube with half edge r, not a sphere, and the tree holds boxes, not
    // curves. A road in the list can therefore be farther than r from the point, so callers that
    // need the exact distance must measure it.
    const maAlignedBox box = {maVector3D(point.x - r, point.y - r, point.z - r),
                              maVector3D(point.x + r, point.y + r, point.z + r)};
    aiRoadSegmentCollector collector(this, &list);
    VisitRoadSegmentsInBox(box, collector);
}

void aiRoadAndRailMap::VisitRoadSegmentsInBox(const maAlignedBox& box, aiRoadSegmentVisitor& visitor)
{
    // The root is still None when the tree was built without a usable road.
    if (m_roadTree == nullptr || m_roadTree->root == utlAlignedBoxTree_None)
        return;
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    // The visitor travels as a void pointer and VisitRoadLeaf casts it back to
    // aiRoadSegmentVisitor, so the address passed must be of exactly that type.
    utlAlignedBoxTree_QueryBox(m_roadTree, corners, VisitRoadLeaf, &visitor);
}

// Adds to the end of the list without clearing it, so earlier contents stay. The result is true
// even for an index that names no road.
bool aiRoadAndRailMap::CollectRoadSegment(aiRoadSegmentList* list, uint32_t roadIndex)
{
    if (aiRoadSegment* road = GetRoad(roadIndex))
        list->push_back(road);
    return true;
}

aiRoadJunction* aiRoadAndRailMap::FindJunction(uint32_t w)
{
    // Waypoints are not indexed, so each call scans the junctions; the first match wins and null
    // means there is none.
    for (aiRoadJunction& junction : RoadJunctions)
    {
        if (junction.Waypoint == w)
            return &junction;
    }
    return nullptr;
}
