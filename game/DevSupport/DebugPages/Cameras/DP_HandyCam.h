#pragma once
// "Handy Cam Tweaker": steps through the hand-held camera's modes, edits the current mode's values
// in place, graphs how the camera changes and saves the camera effect settings; while it is open
// the camera keeps the mode under edit. "Speed Lines Effect Tweaks": the camera speed and a
// refresh of the speed-line settings.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "StandardGame/UI/SG_Graph.h"

class gfxHandyCamMode;
class twDebugControlButton;
class twDebugControlFloatViaPointer;
class twDebugControlRadioButton;

class dpHandyCam : public twDebugPage
{
public:
    static constexpr const char* kModesFolder = "global/camera/handycammodes";
    static constexpr uint32_t kHistory = 300;
    static constexpr uint32_t kHistoryCount = gfxHandyCamManipulator::ChangeSampleCount;

    dpHandyCam();
    ~dpHandyCam() override;

    void Render() override;
    void RenderAlways() override;
    void Update(float dt) override;
    void UpdateAlways(float dt) override;
    void OnActivate() override;

    // The record after the current mode in the folder (wrapping); null without a current mode in it.
    static const gfxHandyCamMode* NextMode();
    // Labels and sliders follow the current mode.
    void Refresh();
    // "global/camera" of the database as one file "common/database/cameraeffects.db.xml" under the
    // design-source root (the debug pages' save rules).
    static bool Save();

    twDebugControlButton* GetNextModeButton() const { return m_next; }
    twDebugControlButton* GetRotationalButton() const { return m_rotational; }
    twDebugControlRadioButton* GetGraphSwitch() const { return m_graphSwitch; }
    const std::vector<float>& GetHistory(uint32_t index) const { return m_histories[index]; }

private:
    struct Slider
    {
        twDebugControlFloatViaPointer* control;
        float scale;
        float* (*field)(gfxHandyCamMode& mode);
    };

    std::vector<Slider> m_sliders;
    twDebugControlButton* m_next;
    twDebugControlButton* m_rotational;
    twDebugControlButton* m_translational;
    twDebugControlRadioButton* m_graphSwitch;
    std::vector<float> m_histories[kHistoryCount];
    float m_frameTime = 0.0f;
    float m_placeholder = 0.0f;  // what the sliders show without a mode
    sgGraph m_graph;
};

class dpSpeedLineTweaker : public twDebugPage
{
public:
    dpSpeedLineTweaker();

    void Render() override;
};
