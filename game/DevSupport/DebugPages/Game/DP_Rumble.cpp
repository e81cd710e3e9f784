/*
 * Shows the rumbler's slots as text, one row for each active slot. Render takes the active rumbler
 * from the input manager, BuildLines reads its slots, and Bar draws the intensity.
 */
#include "DevSupport/DebugPages/Game/DP_Rumble.h"

#include <algorithm>

#include "Input/RMB_RumbleEffect.h"
#include "Input/RMB_Rumbler.h"
#include "Input/TW_InputManager.h"

namespace
{
constexpr uint32_t kRumbleBlue = 0x0000FFFFu;
}

dpRumble::dpRumble() : twDebugPage("Rumble", "Tarnwing", twDebugPage::kInputFlag) {}

std::string dpRumble::Bar(float intensity)
{
    // The conversion cuts off the fraction, so 0.37 gives three dashes and only a full 1.0 gives
    // ten.
    const int32_t tenths = int32_t(std::clamp(intensity, 0.0f, 1.0f) * 10.0f);
    std::string bar = "[";
    for (int32_t i = 1; i <= 10; ++i)
        bar += tenths >= i ? '-' : ' ';
    return bar + "]";
}

std::vector<twDebugTextLine> dpRumble::BuildLines(const rmbRumbler* rumbler)
{
    std::vector<twDebugTextLine> lines;
    lines.push_back({64.0f, 96.0f, twDebugColour_Orange, "Current Rumble Effects:"});
    if (rumbler == nullptr)
        return lines;
    const std::vector<rmbRumblerSlot> slots = rumbler->GetSlots();
    float y = 96.0f;
    for (const rmbRumblerSlot& slot : slots)
    {
        if (!slot.active)
            continue;
        // Inactive slots are skipped before this step and leave no gap; the first active one lands
        // at 119.
        y += 23.0f;
        const char* name = slot.effect != nullptr ? slot.effect->GetName() : "";
        lines.push_back({64.0f, y, slot.held ? twDebugColour_Magenta : kRumbleBlue,
                         twDebug_Format("%s: %s %s", name, slot.held ? "triggering" : "ending    ", Bar(slot.intensity).c_str())});
    }
    return lines;
}

void dpRumble::Render()
{
    twDebugPage::Render();
    const twInputManager* input = twInputManager::GetInstance();
    twDebug_PrintLines(BuildLines(input != nullptr ? input->GetActiveRumbler() : nullptr), 1.0f);
}
