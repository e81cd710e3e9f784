/*
 * Loads a mission's waypoints into one array, checks their links and finds them by placement id,
 * hint flags or distance. A link is an array index that must equal the target's ID, and it is
 * resolved through the current map. The placement index and the entity list hold pointers into the
 * array, so it must not be resized without rebuilding them. Once the array is filled,
 * AttachWaypointsToEntities records each offset and UpdateEntityWaypoints then moves the waypoints
 * with their entities. The hunk functions carry the same fields to and from a binary image.
 */
#include "AI/Mission/AI_Waypoint.h"

#include <cfloat>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "SF_HunkMaths.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

namespace
{
// Writes an entity's position and returns false when it finds no entity. While this is null,
// waypoints are neither attached nor moved.
aiWaypointEntityLookup s_entityLookup = nullptr;
// Not owned: it points to the map filled last, or to one given to SetCurrent, and that map's Clear
// resets it.
aiWaypointMap* s_currentMap = nullptr;

const maVector3D kOrigin(0.0f, 0.0f, 0.0f);
}  // namespace

void aiWaypoint_SetEntityLookup(aiWaypointEntityLookup lookup)
{
    s_entityLookup = lookup;
}

aiWaypointEntityLookup aiWaypoint_GetEntityLookup()
{
    return s_entityLookup;
}

// ---------------------------------------------------------------------------
// aiWaypoint

aiWaypoint::aiWaypoint()
    : HintFlags(0), ID(-1), PlacementID(-1), Position(kOrigin), Orientation(maQuaternion_Identity),
      EntityID(uint32_t(-1)), EntityOffset(kOrigin), LinkCount(0), LinkToID{}
{
}

aiWaypoint aiWaypoint::Load(const utlXmlElement* element)
{
    aiWaypoint waypoint;
    waypoint.ID = utlReadAttributeInt(element, "ID", -1);
    waypoint.Position = utlReadAttributeVector3(element, "Position", kOrigin);
    waypoint.PlacementID = utlReadAttributeInt(element, "PlacementID", -1);
    waypoint.Orientation = utlReadAttributeQuaternion(element, "Orientation", maQuaternion_Identity);
    waypoint.EntityID = utlReadAttributeUnsigned(element, "EntityID", uint32_t(-1));

    utlIntList links;
    utlReadAttributeIntList(element, "LinkToID", links);
    if (links.size() > size_t(aiWaypoint_MaxLinks))
        crLog_Warning("aiWaypoint(%d) lists %zu entries in LinkToID; only the first %d are read\n",
                      waypoint.PlacementID, links.size(), aiWaypoint_MaxLinks);
    for (size_t i = 0; i < links.size() && i < size_t(aiWaypoint_MaxLinks); ++i)
    {
        // Entries of -1 are dropped and the rest closed up: "3, -1, 5" gives links 3 and 5 with a
        // count of 2. The dropped entries still use up the limit on entries read.
        if (links[i] != -1)
            waypoint.LinkToID[waypoint.LinkCount++] = links[i];
    }

    waypoint.On_Visited = utlReadAttributeString(element, "On_Visited", crString());
    waypoint.HintFlags = utlReadAttributeInt(element, "HintFlags", 0);
    return waypoint;
}

bool aiWaypoint::IsLinkedTo(const aiWaypoint* waypoint) const
{
    for (int32_t i = 0; i < LinkCount; ++i)
    {
        // Compares addresses, so the argument must be an element of the current map; a copy of one
        // is not found. Links run one way: this says nothing about a link back.
        if (GetLinkedWaypoint(i) == waypoint)
            return true;
    }
    return false;
}

aiWaypoint* aiWaypoint::GetLinkedWaypoint(int32_t n) const
{
    aiWaypointMap* map = aiWaypointMap::GetCurrent();
    if (map == nullptr || n < 0 || n >= LinkCount)
        return nullptr;
    // Links were checked against the array when the map was loaded.
    const int32_t id = LinkToID[n];
    // Still needed for a waypoint that has not passed through CheckLinks, such as one fresh from
    // FromHunkImage, or one whose map is no longer the current one.
    if (id < 0 || uint32_t(id) >= map->GetWaypointCount())
        return nullptr;
    return map->GetWaypointByIndex(uint32_t(id));
}

void aiWaypoint::AttachToEntity(const maVector3D& entityPosition)
{
    // The offset runs from the waypoint to the entity, and FollowEntity relies on that direction.
    // An entity at x 10 and a waypoint at x 4 give 6; when the entity reaches x 25 the waypoint
    // goes to 19. The entity's rotation plays no part.
    maVector3D::Subtract(&EntityOffset, entityPosition, Position);
}

void aiWaypoint::FollowEntity(const maVector3D& entityPosition)
{
    maVector3D::Subtract(&Position, entityPosition, EntityOffset);
}

void aiWaypoint::WriteHunkImage(aiWaypointHunkImage* image) const
{
    image->HintFlags = HintFlags;
    image->ID = ID;
    image->PlacementID = PlacementID;
    image->Position = Position;
    image->Orientation = Orientation;
    image->EntityID = EntityID;
    image->EntityOffset = EntityOffset;
    image->LinkCount = LinkCount;
    std::memcpy(image->LinkToID, LinkToID, sizeof(LinkToID));
    // Left empty here and filled by RegisterHunkLayout, which must therefore run after this
    // function.
    image->On_Visited = sfHunkString{};
}

void aiWaypoint::RegisterHunkLayout(const sfHunkBlockRef& writer, aiWaypointHunkImage* image) const
{
    sfHunk* hunk = writer.m_hunk;
    const void* key = writer.m_key;
    // Each four-byte field is registered by itself for the byte swap. A field added to the image
    // needs its own entry here, or it keeps the wrong byte order on a platform of the other
    // endianness.
    hunk->RegisterEndianSwap(4, &image->HintFlags, 1, key);
    hunk->RegisterEndianSwap(4, &image->ID, 1, key);
    hunk->RegisterEndianSwap(4, &image->PlacementID, 1, key);
    sfHunk_Serialise(writer, image->Position);
    sfHunk_Serialise(writer, image->Orientation);
    hunk->RegisterEndianSwap(4, &image->EntityID, 1, key);
    sfHunk_Serialise(writer, image->EntityOffset);
    hunk->RegisterEndianSwap(4, &image->LinkCount, 1, key);
    // All the slots are registered, not just LinkCount of them, because WriteHunkImage copies the
    // whole array.
    for (int32_t i = 0; i < aiWaypoint_MaxLinks; ++i)
        hunk->RegisterEndianSwap(4, &image->LinkToID[i], 1, key);
    crString_Serialise(writer, &image->On_Visited, On_Visited);
}

aiWaypoint aiWaypoint::FromHunkImage(const aiWaypointHunkImage& image)
{
    aiWaypoint waypoint;
    waypoint.HintFlags = image.HintFlags;
    waypoint.ID = image.ID;
    waypoint.PlacementID = image.PlacementID;
    waypoint.Position = image.Position;
    waypoint.Orientation = image.Orientation;
    waypoint.EntityID = image.EntityID;
    waypoint.EntityOffset = image.EntityOffset;
    // A damaged count never reads beyond the eight entries.
    waypoint.LinkCount = image.LinkCount < 0 ? 0
                         : image.LinkCount > aiWaypoint_MaxLinks ? aiWaypoint_MaxLinks
                                                                 : image.LinkCount;
    // The links are taken as stored; they are checked once the waypoints are handed to
    // SetWaypoints.
    std::memcpy(waypoint.LinkToID, image.LinkToID, sizeof(waypoint.LinkToID));
    waypoint.On_Visited = sfHunkString_Read(image.On_Visited);
    return waypoint;
}

// ---------------------------------------------------------------------------
// aiWaypointMap

aiWaypointMap::aiWaypointMap() = default;

aiWaypointMap::~aiWaypointMap()
{
    // This also withdraws the map as the current one, so link lookups cannot reach a destroyed
    // map.
    Clear();
}

aiWaypointMap* aiWaypointMap::GetCurrent()
{
    return s_currentMap;
}

void aiWaypointMap::SetCurrent(aiWaypointMap* map)
{
    s_currentMap = map;
}

void aiWaypointMap::Load(const aiWaypointElementList& elements)
{
    Clear();
    m_waypoints.resize(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        m_waypoints[i] = aiWaypoint::Load(elements[i]);
    // Runs only after every element is loaded, since a link may name a waypoint further on in the
    // array. The index comes next because it stores addresses, which are settled once the array
    // has its final size.
    CheckLinks();
    BuildPlacementIndex();
    SetCurrent(this);
}

void aiWaypointMap::SetWaypoints(const aiWaypoint* waypoints, uint32_t count)
{
    // Empties the array before the copy, so the argument must not point into this map's own
    // waypoints.
    Clear();
    m_waypoints.assign(waypoints, waypoints + count);
    CheckLinks();
    BuildPlacementIndex();
    SetCurrent(this);
}

void aiWaypointMap::CheckLinks()
{
    const uint32_t count = GetWaypointCount();
    for (aiWaypoint& waypoint : m_waypoints)
    {
        // Good links are moved down in place; kept never passes i, so no unread link is
        // overwritten. With 5 waypoints, links 2, 9, 1 become 2, 1 with a count of 2, and the
        // freed slot is set to 0.
        int32_t kept = 0;
        for (int32_t i = 0; i < waypoint.LinkCount; ++i)
        {
            const int32_t id = waypoint.LinkToID[i];
            if (id < 0 || uint32_t(id) >= count)
            {
                crDebug_FatalError("aiWaypoint(%d) links to the waypoint ID %d, but the mission has %u waypoints.\n",
                                   waypoint.PlacementID, id, count);
                // Should the fatal error handler return, the bad link is dropped and the rest are
                // still checked.
                continue;
            }
            // GetLinkedWaypoint uses the link as an array index, so a waypoint whose ID differs
            // from its position would be mistaken for another.
            if (m_waypoints[size_t(id)].ID != id)
            {
                crDebug_FatalError("aiWaypoint(%d) links to the waypoint ID %d, but the waypoint at that position "
                                   "has the ID %d.\n",
                                   waypoint.PlacementID, id, m_waypoints[size_t(id)].ID);
                continue;
            }
            waypoint.LinkToID[kept++] = id;
        }
        for (int32_t i = kept; i < waypoint.LinkCount; ++i)
            waypoint.LinkToID[i] = 0;
        waypoint.LinkCount = kept;
    }
}

void aiWaypointMap::BuildPlacementIndex()
{
    m_placementIndex.clear();
    for (aiWaypoint& waypoint : m_waypoints)
        m_placementIndex[waypoint.PlacementID] = &waypoint;
}

aiWaypoint* aiWaypointMap::FindWaypointQuietly(int32_t placementId) const
{
    const PlacementIndex::const_iterator found = m_placementIndex.find(placementId);
    return found != m_placementIndex.end() ? found->second : nullptr;
}

aiWaypoint* aiWaypointMap::FindWaypoint(int32_t placementId) const
{
    if (aiWaypoint* waypoint = FindWaypointQuietly(placementId))
        return waypoint;
    // An id of -1 stands for no waypoint, so failing to find it is not reported.
    if (placementId != -1)
        utlReportError("script", "Tried to use the waypoint with placementID: %d, but it doesn't exist\n",
                       placementId);
    return nullptr;
}

void aiWaypointMap::CollectWaypoints(int32_t mask, aiWaypointList& list)
{
    for (aiWaypoint& waypoint : m_waypoints)
    {
        if (waypoint.HasHintFlags(mask))
            list.push_back(&waypoint);
    }
}

aiNearestWaypoint aiWaypointMap::FindNearestWaypoint(const maVector3D& point, int32_t mask, const aiWaypoint* excluded)
{
    // One pass in array order: the same answer as collecting the candidates first, without
    // the temporary list.
    aiNearestWaypoint best = {nullptr, FLT_MAX};
    for (aiWaypoint& waypoint : m_waypoints)
    {
        if (!waypoint.HasHintFlags(mask) || &waypoint == excluded)
            continue;
        maVector3D d;
        maVector3D::Subtract(&d, point, waypoint.Position);
        const float distanceSquared = maVector3D::LengthSquared(d);
        // The strict comparison lets the first of several equally near waypoints win. With no
        // candidate the result is null and FLT_MAX. The distance stays squared: a waypoint 5 away
        // gives 25.
        if (distanceSquared < best.distanceSquared)
            best = {&waypoint, distanceSquared};
    }
    return best;
}

void aiWaypointMap::AttachWaypointsToEntities()
{
    // Starting from an empty list lets this be called again: offsets are taken afresh and no
    // waypoint is listed twice.
    m_entityWaypoints.clear();
    if (s_entityLookup == nullptr)
        return;
    for (aiWaypoint& waypoint : m_waypoints)
    {
        if (waypoint.EntityID == uint32_t(-1))
            continue;
        maVector3D position;
        if (!s_entityLookup(waypoint.EntityID, &position))
        {
            crDebug_FatalError("aiWaypoint(%d) has a link to an Entity(pID:%d), which it cannot find.\n",
                               waypoint.PlacementID, int32_t(waypoint.EntityID));
            // A waypoint left out of the list is not moved later and keeps its loaded position.
            continue;
        }
        waypoint.AttachToEntity(position);
        m_entityWaypoints.push_back(&waypoint);
    }
}

void aiWaypointMap::UpdateEntityWaypoints()
{
    if (s_entityLookup == nullptr)
        return;
    for (aiWaypoint* waypoint : m_entityWaypoints)
    {
        // Catches a waypoint whose EntityID was reset after it was attached; it then stays where
        // it is.
        if (waypoint->EntityID == uint32_t(-1))
            continue;
        maVector3D position;
        // An entity gone since mission start leaves its waypoint where it was.
        if (s_entityLookup(waypoint->EntityID, &position))
            waypoint->FollowEntity(position);
    }
}

void aiWaypointMap::Clear()
{
    // The containers of pointers are emptied before the array they point into.
    m_placementIndex.clear();
    m_entityWaypoints.clear();
    m_entityWaypoints.shrink_to_fit();
    m_waypoints.clear();
    m_waypoints.shrink_to_fit();
    // Another map may have become current since; clearing this one must not withdraw it.
    if (s_currentMap == this)
        s_currentMap = nullptr;
}
