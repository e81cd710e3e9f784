#pragma once
// "Render Information": buttons that flip the frame's draw switches, each labelled with its
// switch's state, and a request to log the render-target pool's use. The one-shot pages "Toggle
// Anti-aliasing", "Toggle HUD" and "Toggle Objective Markers" act once each time they are opened
// and show only their header.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlButton;

class dpRender : public twDebugPage
{
public:
    static constexpr int32_t kSwitchCount = 12;

    dpRender();

    // Inverts the switch of the button and relabels it.
    void Press(int32_t index);
    twDebugControlButton* GetButton(int32_t index) const { return m_buttons[size_t(index)]; }
    static bool* GetSwitch(int32_t index);

private:
    struct Binding
    {
        dpRender* page;
        int32_t index;
    };
    void Relabel(int32_t index);

    std::vector<twDebugControlButton*> m_buttons;
    Binding m_bindings[kSwitchCount] = {};
};

class dpToggleAA : public twDebugPage
{
public:
    dpToggleAA() : twDebugPage("Toggle Anti-aliasing", "Tarnwing", 0) {}
    void OnActivate() override;
};

class dpToggleHUD : public twDebugPage
{
public:
    dpToggleHUD() : twDebugPage("Toggle HUD", "Tarnwing", 0) {}
    void OnActivate() override;
};

class dpShowObjectiveMarkers : public twDebugPage
{
public:
    dpShowObjectiveMarkers() : twDebugPage("Toggle Objective Markers", "Tarnwing", 0) {}
    void OnActivate() override;
};
