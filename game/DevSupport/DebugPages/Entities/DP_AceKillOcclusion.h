#pragma once
// "Acekill occlusion zones": an aircraft picked with the mouse shows its hit locations one at a
// time and, of the shown one, its occlusion zones (the regions from which that target counts as
// hidden), with the meaning of the zones' face ids. The selection lasts while the page is closed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class aiEntity;
class cnCollisionModel;
class twDebugControlButton;

class dpAceKillOcclusion : public twDebugPage
{
public:
    static constexpr float kPickLength = 2000.0f;
    static constexpr float kTextX = 50.0f;
    static constexpr float kFirstLine = 100.0f;

    // One printed line at its height.
    struct Line
    {
        float y;
        std::string text;
    };
    // What a render shows of the selection.
    struct Layout
    {
        std::vector<Line> lines;
        bool showHitLocationButton = false;
        bool showZoneButton = false;
        int32_t zoneCount = 0;  // of the shown hit location
    };

    dpAceKillOcclusion();
    ~dpAceKillOcclusion() override;

    void Update(float dt) override;
    void Render() override;

    // The aircraft a ray from the origin along the direction (2000 units) hits first, else -1.
    static int32_t HitAircraft(const maVector3D& origin, const maVector3D& direction);
    // One update's picking: nothing over a control; else the hovered aircraft, which a left press
    // makes the selection (indexes back to 0 when it changes).
    void Pick(int32_t aircraftUnderMouse, bool overControl, bool leftPressed);
    void Select(int32_t entityId);
    // The lines and buttons for the selected aircraft's model; the indexes are taken modulo
    // their counts (kept so).
    Layout BuildLayout(const char* typeName, int32_t entityId, int32_t placementId, const cnCollisionModel* model);
    // The same for the live selection (no lines without one).
    Layout BuildLayout();

    int32_t GetHovered() const { return m_hovered; }
    int32_t GetSelected() const { return m_selected; }
    uint32_t GetHitLocationIndex() const { return m_hitLocation; }
    uint32_t GetZoneIndex() const { return m_zone; }
    twDebugControlButton* GetHitLocationButton() const { return m_hitLocationButton; }
    twDebugControlButton* GetZoneButton() const { return m_zoneButton; }
    const twDebugLineBatch& GetBatch() const { return m_batch; }

    // The world lines of the model's collision meshes (each triangle's three edges); false, with
    // nothing added, for a model without mesh triangles.
    static bool AddModelMeshes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour);
    // The model as its collision meshes, or as its hit-location boxes when it has no mesh: how
    // the pages draw a hovered or selected entity's collision model.
    static void AddModelShapes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour);
    // The world lines of the model's hit-location boxes, of one box, and of one occlusion zone
    // (its face direction white, its four side-plane normals red, from the box's centre).
    static void AddModelBoxes(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour);
    static void AddHitLocationBox(twDebugLineBatch& batch, const cnCollisionModel& model, int32_t index,
                                  uint32_t colour);
    static void AddOcclusionZone(twDebugLineBatch& batch, const cnCollisionModel& model, int32_t index,
                                 int32_t zone);
    // The model's meshes (its bounds when it has none) in the first colour and its hit-location
    // boxes of query key 0 and 1 in the set colours (other keys in the first), as the entity page
    // draws a collision model.
    static void AddCollisionModel(twDebugLineBatch& batch, const cnCollisionModel& model, uint32_t colour,
                                  const uint32_t setColours[2]);

private:
    // Logs the layout's line (0 the selection, 1 the hit location, 2 the zone) as shown.
    void LogShownLine(size_t line);

    int32_t m_hovered = -1;
    int32_t m_selected = -1;
    uint32_t m_hitLocation = 0;
    uint32_t m_zone = 0;
    twDebugControlButton* m_hitLocationButton = nullptr;
    twDebugControlButton* m_zoneButton = nullptr;
    twDebugLineBatch m_batch;
};
