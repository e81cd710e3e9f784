/*
 * Holds the single player view that the HUD reads, along with the hooks for feedback and warning
 * sounds, and keeps the attackers' hold times between updates. A refresh rebuilds the view through
 * the source function, so anything that must outlast an update has to live elsewhere, as the
 * attacker clock does.
 */
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"

#include <algorithm>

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
    if (s_source == nullptr)
        return;
    // Starting from defaults keeps fields the source leaves alone from carrying over old values.
    s_view = gfxHUDPlayerView();
    s_source(&s_view);
}

void gfxHUD_SetFeedbackHooks(const gfxHUDFeedbackHooks& hooks) { s_feedback = hooks; }

const gfxHUDFeedbackHooks& gfxHUD_GetFeedbackHooks() { return s_feedback; }

void gfxHUD_SetWarningSoundHook(void (*hook)(const char* name, bool play)) { s_warningSound = hook; }

void (*gfxHUD_GetWarningSoundHook())(const char* name, bool play) { return s_warningSound; }

void gfxHUDAttackerClock::Advance(const int32_t* holders, int32_t count, float step, gfxHUDPlayerView* view)
{
    // Built separately because the old list is still being searched for earlier times.
    gfxHUDPlayerView::Attacker next[gfxHUDPlayerView::kMaxAttackers] = {};
    int32_t kept = 0;
    for (int32_t i = 0; i < count && kept < gfxHUDPlayerView::kMaxAttackers; ++i)
    {
        const int32_t id = holders[i];
        bool repeated = false;
        for (int32_t j = 0; j < kept; ++j)
            repeated = repeated || next[j].entity == id;
        if (repeated)
            continue;
        // With entity 7 at 1.0 s, holders 7, 9, 7 and a step of 0.5 give 7 at 1.5 and 9 at 0.
        float time = 0.0f;
        for (int32_t j = 0; j < m_count; ++j)
            if (m_attackers[j].entity == id)
                time = m_attackers[j].time + step;
        next[kept++] = {id, time};
    }
    std::copy(next, next + kept, m_attackers);
    m_count = kept;
    std::copy(m_attackers, m_attackers + m_count, view->attackers);
    view->attackerCount = m_count;
}
