#pragma once
// "Fire Zone Info": one slider per running fire zone of the mission setting its progress, and the
// zones' circles (the full radius and the burning front), drawn every frame while switched on.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class aiFireZone;
class aiFireZonePlacement;
class twDebugControlFloat;
class twDebugControlRadioButton;

class dpFireZones : public twDebugPage
{
public:
    dpFireZones();

    void OnActivate() override;
    void RenderAlways() override;
    // The circles of a zone: 24 segments at MaxRadius and, while the progress is above 0, 24 at
    // MaxRadius x progress.
    static void AddZoneCircles(twDebugLineBatch& batch, const maVector3D& centre, float maxRadius, float progress);

    twDebugControlRadioButton* GetSwitch() const { return m_switch; }
    const std::vector<twDebugControlFloat*>& GetSliders() const { return m_sliders; }
    const twDebugLineBatch& GetBatch() const { return m_batch; }

private:
    // The mission's fire-zone placement of an index, and its running zone (or null).
    static const aiFireZonePlacement* Placement(uint32_t index);
    static aiFireZone* FindZone(uint32_t index);
    // A slider per placement with a running zone, once there are any.
    void AddSliders();
    // The sliders show their zones' progress as it is now (no callback).
    void ShowLiveProgress();

    twDebugControlRadioButton* m_switch;
    std::vector<twDebugControlFloat*> m_sliders;
    std::vector<uint32_t> m_placements;  // the placement index of each slider
    twDebugLineBatch m_batch;
};
