#pragma once
// "Camera Information": the main camera, the follow camera's near-ground blend and the weight of
// every camera-blender slot as text and bars, with sliders for the default field of view and the
// slew camera's speed.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlFloat;

// The blender slot's name ("Still" .. "Spectator"; "" out of range).
const char* dpCamera_SlotName(int32_t slot);

class dpCameraInfo : public twDebugPage
{
public:
    dpCameraInfo();

    void Render() override;
    void Update(float dt) override { (void)dt; }
    void OnActivate() override { ConnectInput(); }
    void OnDeactivate() override { DisconnectInput(); }

    struct SlotLine
    {
        std::string text;
        uint32_t colour;
        float weight;
        uint32_t barColour;  // 0: no bar
    };
    // One line per blender slot: "%.2f   %s", white above weight 0 (with a bar: green blending
    // in, red blending out, blue steady), grey and no bar at 0.
    static std::vector<SlotLine> BuildSlotLines();
    // The camera lines above the slots.
    static std::vector<std::string> BuildCameraLines();

    twDebugControlFloat* GetFieldOfViewSlider() const { return m_fov; }
    twDebugControlFloat* GetSlewSlider() const { return m_slew; }

private:
    twDebugControlFloat* m_fov;
    twDebugControlFloat* m_slew;
};
