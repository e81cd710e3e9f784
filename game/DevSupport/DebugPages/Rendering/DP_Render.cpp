/*
 * Flips global rendering flags from debug pages. The main page ties each button to a flag by
 * index: the button's callback reaches Press through a Binding, Press inverts the flag that
 * GetSwitch points to, and Relabel shows the result. The one-shot pages have no controls and do
 * their toggle in OnActivate, so opening one a second time undoes the first.
 */
#include "DevSupport/DebugPages/Rendering/DP_Render.h"

#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/GFX_RenderSwitches.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Tracing/CR_Log.h"

namespace
{
// The second index is the flag's value: 0 for the disabled text, 1 for the enabled one. The rows
// must keep the order of the pointers in GetSwitch, or a button would name a different flag from
// the one it flips.
const char* const kLabels[dpRender::kSwitchCount][2] = {
    {"Plane rendering disabled", "Plane rendering enabled"},
    {"Plane shadow rendering disabled", "Plane shadow rendering enabled"},
    {"Terrain rendering disabled", "Terrain rendering enabled"},
    {"Terrain normal map overdraw disabled", "Terrain normal map overdraw enabled"},
    {"Cityscape rendering disabled", "Cityscape rendering enabled"},
    {"Plane body rendering disabled", "Plane body rendering enabled"},
    {"Landmark rendering disabled", "Landmark rendering enabled"},
    {"Vehicle rendering disabled", "Vehicle rendering enabled"},
    {"Flak Guns rendering disabled", "Flak Guns rendering enabled"},
    {"Weapons rendering disabled", "Weapons rendering enabled"},
    {"Infantry rendering disabled", "Infantry rendering enabled"},
    {"Sky rendering disabled", "Sky rendering enabled"},
};
}  // namespace

// Returns a pointer to the live flag, so a write through it takes effect without a further call.
// Index 3 is a variable of its own outside the switch structure. An index out of range gives null.
bool* dpRender::GetSwitch(int32_t index)
{
    gfxRenderSwitches& s = gfxRender_GetSwitches();
    bool* const switches[kSwitchCount] = {&s.planes,    &s.planeShadows, &s.terrain,  &slTerrainNormalMapOverdraw,
                                          &s.cityscape, &s.planeBodies,  &s.landmarks, &s.vehicles,
                                          &s.flakGuns,  &s.weapons,      &s.infantry,  &s.sky};
    return index >= 0 && index < kSwitchCount ? switches[index] : nullptr;
}

dpRender::dpRender() : twDebugPage("Render Information", "Tarnwing", twDebugPage::kInputFlag)
{
    for (int32_t i = 0; i < kSwitchCount; ++i)
    {
        twDebugControlButton* button = new twDebugControlButton("");
        button->SetPosition({64.0f, 40.0f + 32.0f * float(i)});
        // The callback gets the address of this entry. The bindings sit in a member array and not
        // in a growing vector, so the address stays valid as long as the page exists and is not
        // moved.
        m_bindings[i] = {this, i};
        button->SetCallback(
            [](void* data) {
                const Binding* binding = static_cast<const Binding*>(data);
                binding->page->Press(binding->index);
            },
            &m_bindings[i]);
        m_buttons.push_back(button);
        AddControl(button);
        // Needs the button in m_buttons already, since Relabel looks it up there by index.
        Relabel(i);
    }
    twDebugControlButton* print = new twDebugControlButton("Print Render Target Usage");
    // The next row after the twelve switches: 40 + 32 * 12 = 424.
    print->SetPosition({64.0f, 424.0f});
    // Just raises the request; nothing on this page lowers it again.
    print->SetCallback([](void*) { gfxRender_GetSwitches().printRenderTargets = true; }, this);
    AddControl(print);
}

// Reads the flag without a null test, so the index must be valid; Press checks that before it
// calls.
void dpRender::Relabel(int32_t index) { m_buttons[size_t(index)]->SetLabel(kLabels[index][*GetSwitch(index) ? 1 : 0]); }

void dpRender::Press(int32_t index)
{
    bool* flag = GetSwitch(index);
    if (flag == nullptr)
        return;
    *flag = !*flag;
    Relabel(index);
}

void dpToggleAA::OnActivate()
{
    gfxFullScreenDebugToggles& toggles = gfxFullScreenEffects_GetDebugToggles();
    toggles.quincunx = !toggles.quincunx;
}

void dpToggleHUD::OnActivate()
{
    // Without a HUD manager, opening the page changes nothing.
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
    {
        hud->SetShowHUD(!hud->IsShowHUD());
        crLog_Info("dpToggleHUD - HUD %s\n", hud->IsShowHUD() ? "shown" : "hidden");
    }
}

void dpShowObjectiveMarkers::OnActivate()
{
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    // A missing manager and a missing element both end as null here, and the toggle is skipped.
    if (gfxObjectiveMarkers* markers = hud != nullptr ? hud->FindElementOf<gfxObjectiveMarkers>("ObjectiveMarkers") : nullptr)
        markers->SetHideMarkers(!markers->IsHidingMarkers());
}
