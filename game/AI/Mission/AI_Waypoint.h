#pragma once
// Waypoints: the points of a mission's route network. A waypoint's ID is its position in the
// mission's waypoint array, and links name waypoints by that ID; everything outside the map
// names a waypoint by its placement id. The map answers lookups by placement id, by hint
// flags and by distance, and keeps entity-attached waypoints on their entities every frame.

#include <cstdint>
#include <functional>
#include <map>

#include "Database/DB_Vector.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "SF_HunkString.h"
#include "String/CR_String.h"

class utlXmlElement;

// Hint flag bits callers test (other bits are carried without meaning here).
enum aiWaypointHint : int32_t
{
    aiWaypointHint_Takeoff = 2,    // the end of a take-off run
    aiWaypointHint_TaxiEnd = 16,   // the end of a taxi route
    aiWaypointHint_Rail = 32,      // a waypoint of the rail network
    aiWaypointHint_PathEnd = 128,  // the destination of a requested route
};

constexpr int32_t aiWaypoint_MaxLinks = 8;
constexpr int32_t aiWaypoint_None = -1;

// A waypoint as it lies in a memory hunk: 4-byte fields, the script text by offset.
struct aiWaypointHunkImage
{
    int32_t HintFlags;
    int32_t ID;
    int32_t PlacementID;
    maVector3D Position;
    maQuaternion Orientation;
    uint32_t EntityID;
    maVector3D EntityOffset;
    int32_t LinkCount;
    int32_t LinkToID[aiWaypoint_MaxLinks];
    sfHunkString On_Visited;
};
static_assert(sizeof(aiWaypointHunkImage) == 100, "the hunk layout of a waypoint is fixed");

class aiWaypoint
{
public:
    aiWaypoint();

    // Reads a "Waypoint" element (missing settings take their defaults). More than eight
    // link entries are cut to the first eight with a warning naming the waypoint.
    static aiWaypoint Load(const utlXmlElement* element);

    // True when mask is 0 or shares a bit with the hint flags.
    bool HasHintFlags(int32_t mask) const { return mask == 0 || (HintFlags & mask) != 0; }
    // True when one of the links names the waypoint (in the current waypoint map).
    bool IsLinkedTo(const aiWaypoint* waypoint) const;
    // The waypoint of link n of the current waypoint map; null for n outside the links.
    aiWaypoint* GetLinkedWaypoint(int32_t n) const;

    // Records the offset from the entity's position; the waypoint then follows the entity.
    void AttachToEntity(const maVector3D& entityPosition);
    // Moves the waypoint to the entity's position minus the recorded offset.
    void FollowEntity(const maVector3D& entityPosition);

    // The hunk form: copies the fields into the image, then declares its 4-byte fields and the
    // text to the hunk writer (the image must be inside the block of the writer's key).
    void WriteHunkImage(aiWaypointHunkImage* image) const;
    void RegisterHunkLayout(const sfHunkBlockRef& writer, aiWaypointHunkImage* image) const;
    static aiWaypoint FromHunkImage(const aiWaypointHunkImage& image);

    int32_t HintFlags;
    int32_t ID;
    int32_t PlacementID;
    maVector3D Position;
    maQuaternion Orientation;
    uint32_t EntityID;
    maVector3D EntityOffset;
    int32_t LinkCount;
    int32_t LinkToID[aiWaypoint_MaxLinks];
    crString On_Visited;
};

// The result of the nearest-waypoint query: null and the largest float when none matched.
struct aiNearestWaypoint
{
    aiWaypoint* waypoint;
    float distanceSquared;
};

typedef crVector<aiWaypoint*> aiWaypointList;
typedef crVector<utlXmlElement*> aiWaypointElementList;

// Finds an entity by placement id and gives its position; false when there is no such entity.
// The entity manager registers it; without one, entity-attached waypoints stay where they are.
typedef bool (*aiWaypointEntityLookup)(uint32_t placementId, maVector3D* position);
void aiWaypoint_SetEntityLookup(aiWaypointEntityLookup lookup);
aiWaypointEntityLookup aiWaypoint_GetEntityLookup();

class aiWaypointMap
{
public:
    // Empty; both containers take the pool current now.
    aiWaypointMap();
    ~aiWaypointMap();
    aiWaypointMap(const aiWaypointMap&) = delete;
    aiWaypointMap& operator=(const aiWaypointMap&) = delete;

    // One waypoint per element in order, then the links are checked and the placement index
    // built. A link outside the array, or to a waypoint whose ID is not its position, is a
    // fatal error naming the waypoint (the link is dropped if the handler returns). The map
    // becomes the current one, which links resolve through.
    void Load(const aiWaypointElementList& elements);
    // The same for waypoints built in code.
    void SetWaypoints(const aiWaypoint* waypoints, uint32_t count);

    // The index entry of each waypoint's placement id, in array order (a later waypoint
    // replaces an earlier one of the same id).
    void BuildPlacementIndex();
    // Null when the id is unknown; an unknown id other than -1 is reported on "script".
    aiWaypoint* FindWaypoint(int32_t placementId) const;
    // The same without the report (safe beside other readers).
    aiWaypoint* FindWaypointQuietly(int32_t placementId) const;
    // i must be below the count.
    aiWaypoint* GetWaypointByIndex(uint32_t i) { return &m_waypoints[i]; }
    const aiWaypoint* GetWaypointByIndex(uint32_t i) const { return &m_waypoints[i]; }
    uint32_t GetWaypointCount() const { return uint32_t(m_waypoints.size()); }
    // Appends (without clearing) every waypoint that has the hint flags, in array order.
    void CollectWaypoints(int32_t mask, aiWaypointList& list);
    // Of the waypoints with the hint flags, other than excluded, the nearest to the point; the
    // earlier of equally near ones.
    aiNearestWaypoint FindNearestWaypoint(const maVector3D& point, int32_t mask, const aiWaypoint* excluded);

    // Mission start: attaches each waypoint that names an entity to it. An entity that cannot
    // be found is fatal; without an entity lookup nothing is attached.
    void AttachWaypointsToEntities();
    // Every frame: moves the attached waypoints with their entities, skipping entities gone.
    void UpdateEntityWaypoints();
    const aiWaypointList& GetEntityWaypoints() const { return m_entityWaypoints; }

    // Destroys the waypoints, the index and the entity list.
    void Clear();

    // The map that links and scripts resolve waypoints in (the last one loaded); null when none.
    static aiWaypointMap* GetCurrent();
    static void SetCurrent(aiWaypointMap* map);

private:
    typedef std::map<int32_t, aiWaypoint*, std::less<int32_t>, memPoolSTLAllocator<std::pair<const int32_t, aiWaypoint*>>>
        PlacementIndex;

    void CheckLinks();

    crVector<aiWaypoint> m_waypoints;
    aiWaypointList m_entityWaypoints;
    PlacementIndex m_placementIndex;
};
