// Feeds each input as a mission's placements to the waypoint and movement-path readers: every
// "Waypoint" child of the root becomes a waypoint of one map, every "MovementPath" child a path
// between them. Data errors that stop a mission are recorded, not fatal, so that loading runs
// on past them; the map must then hold only links inside it, and the queries must stay inside it.
#include <cstdint>
#include <cstdlib>

#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Debugging/CR_Debug.h"
#include "UTL_XmlElement.h"

namespace
{
void IgnoreFatal(const char*, va_list, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crDebug_SetFatalErrorHandler(IgnoreFatal, nullptr);
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(reinterpret_cast<const char*>(data), size);
    if (document == nullptr)
        return 0;
    const utlXmlElement* root = document->GetFirstChild();
    aiWaypointElementList waypoints;
    for (utlXmlElement* child = root != nullptr ? root->GetFirstChild() : nullptr; child != nullptr;
         child = child->GetNextSibling())
    {
        if (child->GetTag() == "Waypoint")
            waypoints.push_back(child);
    }
    {
        aiWaypointMap map;
        map.Load(waypoints);
        for (uint32_t i = 0; i < map.GetWaypointCount(); ++i)
        {
            const aiWaypoint* waypoint = map.GetWaypointByIndex(i);
            if (waypoint->LinkCount < 0 || waypoint->LinkCount > aiWaypoint_MaxLinks)
                std::abort();
            for (int32_t n = 0; n < waypoint->LinkCount; ++n)
            {
                if (waypoint->GetLinkedWaypoint(n) == nullptr)
                    std::abort();
            }
            if (map.FindWaypoint(waypoint->PlacementID) == nullptr)
                std::abort();
            map.FindNearestWaypoint(waypoint->Position, waypoint->HintFlags, waypoint);
        }
        for (utlXmlElement* child = root != nullptr ? root->GetFirstChild() : nullptr; child != nullptr;
             child = child->GetNextSibling())
        {
            if (child->GetTag() != "MovementPath")
                continue;
            const aiMovementPath path = aiMovementPath::Load(child, map);
            const aiMovementPath back = path.GetReversed().GetReversed();
            if (back.StartWaypointID != path.StartWaypointID || back.EndWaypointID != path.EndWaypointID)
                std::abort();
        }
    }
    document->Destroy();
    delete document;
    return 0;
}
