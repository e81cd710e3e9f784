#pragma once
// Least forms of the two objective elements of the HUD: "ObjectiveMessage" queues the messages
// of objective state changes, "ObjectiveMarkers" keeps the entities marked as objectives with
// their marker kind (0 primary, 1 secondary, 2 and above other; -1 none).

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/HUD/GFX_HUDManager.h"

// One objective message with its four display arguments.
struct gfxObjectiveNotifyMessage
{
    std::string text;
    float arguments[4] = {};
};

class gfxObjectiveNotify : public gfxHUDElement
{
public:
    explicit gfxObjectiveNotify(const char* name) : gfxHUDElement(name) {}

    // Queues the text with its four display arguments; ignored (with an information line) while
    // the local player is dying in a single-player game.
    void AddMessage(const char* text, float a0, float a1, float a2, float a3);
    const std::vector<gfxObjectiveNotifyMessage>& GetMessages() const { return m_messages; }

private:
    std::vector<gfxObjectiveNotifyMessage> m_messages;
};

class gfxObjectiveMarkers : public gfxHUDElement
{
public:
    static constexpr uint32_t kMaxMarkers = 100;

    explicit gfxObjectiveMarkers(const char* name) : gfxHUDElement(name) {}

    // A new entity takes the priority; a listed one only when it had none (-1). A full list
    // refuses the entity with a line on the channel "ai".
    void AddMarker(int32_t entityId, int32_t priority);
    // Nothing for an entity not listed.
    void RemoveMarker(int32_t entityId);
    // The entity's marker kind, -1 when it has none.
    int32_t GetMarkerKind(int32_t entityId) const;
    bool HasMarker(int32_t entityId) const;
    uint32_t GetMarkerCount() const { return uint32_t(m_markers.size()); }

    // Marks every entity when set.
    void SetMarkAll(bool mark) { m_markAll = mark; }
    bool IsMarkAll() const { return m_markAll; }

    // Markers on positionable placements (anchors), by placement id, with a marker kind (-1:
    // the element's own). A placement already marked takes the new kind.
    void AddAnchorMarker(int32_t placementId, int32_t kind);
    // Nothing for a placement not marked.
    void RemoveAnchorMarker(int32_t placementId);
    // The placement's marker kind; false when it has no marker.
    bool GetAnchorMarker(int32_t placementId, int32_t& kind) const;
    uint32_t GetAnchorMarkerCount() const { return uint32_t(m_anchors.size()); }

private:
    struct Marker
    {
        int32_t entityId;
        int32_t priority;
    };
    std::vector<Marker> m_markers;
    std::vector<Marker> m_anchors;
    bool m_markAll = false;
};

// Whether objective messages are held back now (the local player dying in a single-player
// game); the entity manager's file sets it. Unset: never.
void gfxObjectiveNotify_SetMessagesHeldHook(bool (*hook)());

// The elements of the running HUD, null without a manager or without the element.
gfxObjectiveNotify* gfxObjectiveNotify_Find();
gfxObjectiveMarkers* gfxObjectiveMarkers_Find();
