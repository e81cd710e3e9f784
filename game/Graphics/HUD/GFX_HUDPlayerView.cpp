/*
 * Holds one shared player view, filled by a registered source function on each refresh, and the
 * feedback and warning sound hooks. Readers see the last refresh or edit.
 */
#include "Graphics/HUD/GFX_HUDPlayerView.h"

namespace
{
gfxHUDPlayerView s_view;
void (*s_source)(gfxHUDPlayerView*) = nullptr;
gfxHUDFeedbackHooks s_feedback;
void (*s_warningSound)(const char*, bool) = nullptr;
} // namespace

const gfxHUDPlayerView& gfxHUD_GetPlayerView() { return s_view; }

gfxHUDPlayerView& gfxHUD_EditPlayerView() { return s_view; }

void gfxHUD_SetPlayerViewSource(void (*source)(gfxHUDPlayerView* view))
{
    s_source = source;
    if (source == nullptr)
        s_view = gfxHUDPlayerView();
}

void gfxHUD_RefreshPlayerView()
{
    // Without a source, values set through gfxHUD_EditPlayerView stay.
    if (s_source == nullptr)
        return;
    // Starts from defaults so that fields the source skips keep no old values.
    s_view = gfxHUDPlayerView();
    s_source(&s_view);
}

void gfxHUD_SetFeedbackHooks(const gfxHUDFeedbackHooks& hooks) { s_feedback = hooks; }

const gfxHUDFeedbackHooks& gfxHUD_GetFeedbackHooks() { return s_feedback; }

void gfxHUD_SetWarningSoundHook(void (*hook)(const char* name, bool play)) { s_warningSound = hook; }

void (*gfxHUD_GetWarningSoundHook())(const char* name, bool play) { return s_warningSound; }
