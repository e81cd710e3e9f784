#pragma once
// The level's road and rail network as exported with the level: road segments between road
// junctions, the inner paths across each junction, and rail segments whose track lines are
// movement paths between rail waypoints. One database object, made a singleton when the
// database loads it; Prepare (mission start) recomputes the rail lengths, checks the ids and
// builds a box tree over the roads, which the road queries use until ReleaseRoadTree.

#include <cstdint>

#include "AI/Mission/AI_MovementPath.h"
#include "Containers/UTL_AABBTree.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Geometry.h"
#include "Utilities/TWU_Spline.h"
#include "Utility/CR_Singleton.h"

class aiRoadSegment;

// One road mouth of a junction.
class aiRoadJunctionEntry
{
public:
    // The road segment RoadID names; null when it names none.
    aiRoadSegment* GetRoad() const;

    uint32_t RoadID = 0;
    maVector3D CentrePoint = maVector3D(0.0f, 0.0f, 0.0f);  // where the road's centre line meets the junction
    dbVector<uint32_t> Paths;                               // inner paths starting at this entry
};

class aiRoadJunction
{
public:
    // The road of entry n; null for n outside the entries or a road id outside the roads.
    aiRoadSegment* GetEntryRoad(uint32_t n) const;
    // The unit direction in which the road of entry n runs into the junction; zero when there
    // is no such road.
    maVector3D GetEntryDirection(uint32_t n) const;

    uint32_t Waypoint = uint32_t(-1);  // the waypoint at the junction
    dbVector<aiRoadJunctionEntry> Entries;
};

// One way across a junction.
class aiRoadJunctionInnerPath
{
public:
    aiRoadSegment* GetExitRoad() const;

    uint32_t ExitRoadID = 0;
    twuSpline3D Spline = {};
    dbVector<uint32_t> IntersectingPaths;
};

// A road between two junction entries.
class aiRoadSegment
{
public:
    // The centre line from the start entry's centre point to the end entry's (a missing entry
    // gives the origin for its end).
    twuSpline3D GetSpline() const;
    // The centre line, reversed when forward is false.
    twuSpline3D GetDirectedSpline(bool forward) const;
    // The box of the four spline points grown by half the width on every side.
    maAlignedBox GetBounds() const;
    float GetWidth() const { return float(LaneCount) * LaneWidth; }
    // Null when the ids name no junction or entry.
    aiRoadJunction* GetStartJunction() const;
    aiRoadJunction* GetEndJunction() const;
    aiRoadJunctionEntry* GetJunctionEntry(bool atEnd) const;
    // True when the waypoint of the start or the end junction is w.
    bool TouchesWaypoint(uint32_t w) const;

    uint32_t StartJunctionID = 0;
    uint32_t StartJunctionEntryID = 0;
    uint32_t EndJunctionID = 0;
    uint32_t EndJunctionEntryID = 0;
    maVector3D ControlPoint1 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D ControlPoint2 = maVector3D(0.0f, 0.0f, 0.0f);
    uint8_t LaneCount = 0;
    float LaneWidth = 0.0f;
    float PavementWidth = 0.0f;
};

// One stretch of track between two rail waypoints.
class aiRailSegment
{
public:
    // The lateral offset of track i from the centre line.
    float GetTrackOffset(int32_t i) const { return (float(i) - float(RailCount - 1) * 0.5f) * WidthBetweenTracks; }
    bool Touches(uint32_t w) const { return Path.Touches(w); }

    aiMovementPath Path;
    int32_t RailCount = 0;
    float WidthBetweenTracks = 0.0f;
    maVector3D BoundingBoxMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D BoundingBoxMax = maVector3D(0.0f, 0.0f, 0.0f);
};

// Called with the index of each road segment a box query finds; false ends the query.
class aiRoadSegmentVisitor
{
public:
    virtual ~aiRoadSegmentVisitor() {}
    virtual bool Visit(uint32_t roadIndex) = 0;
};

typedef crVector<aiRoadSegment*> aiRoadSegmentList;

class aiRoadAndRailMap : public dbNamedObject, public crSingleton<aiRoadAndRailMap>
{
    DB_DECLARE_CLASS(aiRoadAndRailMap);

public:
    aiRoadAndRailMap();
    ~aiRoadAndRailMap() override;

    // The database's create function: a second instance is a fatal error (null is returned
    // should the handler return); otherwise the new map becomes the instance.
    static dbNamedObject* Create(dbObjectType* type, void* memory, void* extra);
    // The database's destroy function: deletes the map and clears the instance.
    static void Destroy(dbNamedObject* object, bool inPlace);

    // Mission start: recomputes the rail track lengths, checks the ids (a bad segment is
    // logged and left out of the tree and the queries) and builds the road tree.
    void Prepare();
    // Entity manager teardown: destroys the road tree; road queries then find nothing.
    void ReleaseRoadTree();
    bool HasRoadTree() const { return m_roadTree != nullptr; }
    const utlAlignedBoxTree* GetRoadTree() const { return m_roadTree; }

    // Rail queries (waypoint ids are placement ids; the first match in order wins; segments
    // with no tracks are never found).
    aiRailSegment* FindRailSegment(uint32_t w);
    aiRailSegment* FindRailSegmentBetween(uint32_t a, uint32_t b);
    aiRailSegment* FindRailSegmentAwayFrom(uint32_t a, uint32_t b);
    aiRailSegment* FindNearestRailSegment(uint32_t w, const maVector3D& point);
    // The segment's path oriented along the travel direction, with the path parameter nearest
    // the point and the lateral offset of the nearest track (along the stored direction).
    aiMovementPath ProjectOntoRailSegment(const aiRailSegment& segment, const maVector3D& point,
                                          const maVector3D& travelDirection, float* parameter, float* offset) const;
    // The path of FindRailSegmentAwayFrom(a, b) turned to end at a; the path with ids -1 when
    // there is none.
    aiMovementPath GetRailPathBehind(uint32_t a, uint32_t b);

    // Road queries (nothing outside Prepare .. ReleaseRoadTree).
    void FindRoadSegmentsNear(const maVector3D& point, float r, aiRoadSegmentList& list);
    void VisitRoadSegmentsInBox(const maAlignedBox& box, aiRoadSegmentVisitor& visitor);
    aiRoadJunction* FindJunction(uint32_t w);
    // Appends the road segment of the index to the list; always continues.
    bool CollectRoadSegment(aiRoadSegmentList* list, uint32_t roadIndex);

    // Checked access by id; null outside the vectors.
    aiRoadSegment* GetRoad(uint32_t id);
    aiRoadJunction* GetJunction(uint32_t id);
    // True once Prepare found the road's ids valid.
    bool IsRoadUsable(uint32_t id) const { return id < m_roadUsable.size() && m_roadUsable[id] != 0; }

    bool DriveOnRight = false;
    dbVector<aiRailSegment> RailSegments;
    dbVector<aiRoadSegment> RoadSegments;
    dbVector<aiRoadJunction> RoadJunctions;
    dbVector<aiRoadJunctionInnerPath> JunctionPaths;

private:
    bool CheckRoad(uint32_t id) const;
    void CheckJunctions() const;

    utlAlignedBoxTree* m_roadTree = nullptr;
    crVector<uint8_t> m_roadUsable;
};
