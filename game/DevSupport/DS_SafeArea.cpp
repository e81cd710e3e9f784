/*
 * Returns early unless the switch is on and the debug pages are hidden, then draws four flat
 * rectangles in unit-square coordinates.
 */
#include "DevSupport/DS_SafeArea.h"

#include "DevSupport/TW_DebugPageManager.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_Draw.h"

void dsSafeArea::Render()
{
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || !state->EnableVisibleUnsafeArea)
        return;
    if (const twDebugPageManager* pages = twDebugPageManager::GetInstance(); pages != nullptr && pages->IsShown())
        return;
    gfxHUD_Apply2DState();
    const float m = kBand;
    const auto band = [](float left, float top, float right, float bottom) {
        gfxHUD_DrawImageRect(left, top, right - left, bottom - top, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, kColour,
                             pmIm2DProjectionMode_UnitSquare);
    };
    band(0.0f, 0.0f, 1.0f, m);
    band(0.0f, 1.0f - m, 1.0f, 1.0f);
    // The sides run from 0.075 to 0.925; at full height they would blend the translucent colour
    // twice in the corners.
    band(0.0f, m, m, 1.0f - m);
    band(1.0f - m, m, 1.0f, 1.0f - m);
}
