/*
 * Keeps the queue of objective messages and two marker lists, one by entity id and one by
 * placement id. Messages pass a hook that can hold them back, and held messages are dropped rather
 * than queued for later. Adding a marker searches its list first, so an id is listed once and
 * removal can stop at the first match. The find functions fetch the elements from the running HUD
 * by name.
 */
#include "Graphics/HUD/GFX_ObjectiveElements.h"

#include "Tracing/CR_Log.h"

namespace
{
bool (*s_objMessagesHeldHook)() = nullptr;
} // namespace

void gfxObjectiveNotify_SetMessagesHeldHook(bool (*hook)()) { s_objMessagesHeldHook = hook; }

void gfxObjectiveNotify::AddMessage(const char* text, float a0, float a1, float a2, float a3)
{
    const char* message = text != nullptr ? text : "";
    if (s_objMessagesHeldHook != nullptr && s_objMessagesHeldHook())
    {
        crLog_Info("gfxObjectiveNotify::AddMessage(%s) but the player is dying, ignore.\n", message);
        return;
    }
    gfxObjectiveNotifyMessage record;
    record.text = message;
    record.arguments[0] = a0;
    record.arguments[1] = a1;
    record.arguments[2] = a2;
    record.arguments[3] = a3;
    m_messages.push_back(std::move(record));
}

void gfxObjectiveMarkers::AddMarker(int32_t entityId, int32_t priority)
{
    for (Marker& marker : m_markers)
        if (marker.entityId == entityId)
        {
            // A marker listed with -1 takes 1 when added again with 1; a later call with 0 leaves
            // it at 1.
            if (marker.priority == -1)
                marker.priority = priority;
            return;
        }
    if (m_markers.size() >= kMaxMarkers)
    {
        crLog_ToChannelFile("ai", "Objective marker list exceeds limit (%d)", int32_t(kMaxMarkers));
        return;
    }
    m_markers.push_back({entityId, priority});
}

void gfxObjectiveMarkers::RemoveMarker(int32_t entityId)
{
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].entityId == entityId)
        {
            m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
            return;
        }
}

// -1 can also mean a listed entity without a kind; HasMarker tells the two apart.
int32_t gfxObjectiveMarkers::GetMarkerKind(int32_t entityId) const
{
    for (const Marker& marker : m_markers)
        if (marker.entityId == entityId)
            return marker.priority;
    return -1;
}

bool gfxObjectiveMarkers::HasMarker(int32_t entityId) const
{
    for (const Marker& marker : m_markers)
        if (marker.entityId == entityId)
            return true;
    return false;
}

void gfxObjectiveMarkers::AddAnchorMarker(int32_t placementId, int32_t kind)
{
    for (Marker& marker : m_anchors)
        if (marker.entityId == placementId)
        {
            // Unlike AddMarker, this replaces whatever kind was there.
            marker.priority = kind;
            return;
        }
    // Both lists count here: 60 entity markers leave room for 40 anchors.
    if (m_markers.size() + m_anchors.size() >= kMaxMarkers)
    {
        crLog_ToChannelFile("ai", "Objective marker list exceeds limit (%d)", int32_t(kMaxMarkers));
        return;
    }
    m_anchors.push_back({placementId, kind});
}

void gfxObjectiveMarkers::RemoveAnchorMarker(int32_t placementId)
{
    for (size_t i = 0; i < m_anchors.size(); ++i)
        if (m_anchors[i].entityId == placementId)
        {
            m_anchors.erase(m_anchors.begin() + std::ptrdiff_t(i));
            return;
        }
}

// On false, kind is left untouched, so the caller must check the result before using it.
bool gfxObjectiveMarkers::GetAnchorMarker(int32_t placementId, int32_t& kind) const
{
    for (const Marker& marker : m_anchors)
        if (marker.entityId == placementId)
        {
            kind = marker.priority;
            return true;
        }
    return false;
}

gfxObjectiveNotify* gfxObjectiveNotify_Find()
{
    // The cast gives null both when nothing is found and when the element of that name is of
    // another type.
    return dynamic_cast<gfxObjectiveNotify*>(gfxHUDManager_FindElement("ObjectiveMessage"));
}

gfxObjectiveMarkers* gfxObjectiveMarkers_Find()
{
    return dynamic_cast<gfxObjectiveMarkers*>(gfxHUDManager_FindElement("ObjectiveMarkers"));
}
