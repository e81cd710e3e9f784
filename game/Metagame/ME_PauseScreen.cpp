/*
 * Pauses and releases sound as the pause menu opens and closes, and leaves a failed mission
 * through the "quit" hook at the next update.
 */
#include "Metagame/ME_PauseScreen.h"

#include "Metagame/ME_GameState.h"
#include "Metagame/ME_InGameUIMethods.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"

mePauseScreen::mePauseScreen()
{
    meInGameUI_Publish(meInGameUI_GetPauseScreenMethods());
}

mePauseScreen::~mePauseScreen()
{
    meInGameUI_Withdraw(meInGameUI_GetPauseScreenMethods());
}

void mePauseScreen::SetActive(bool show, bool failed)
{
    const meGameState* state = meGameState::GetInstance();
    const bool sound = state == nullptr || state->IsSoundEnabled();
    if (show)
    {
        m_failed = failed;
        if (sound && !failed)
        {
            aiSound_PauseCategory(2);
            aiSound_PauseCategory(3);
            aiSound_PauseCategory(4);
            aiSound_PauseCategory(0);
        }
        m_active = true;
        return;
    }
    // While a restart is requested the categories stay paused; without a game state they are
    // released.
    if (sound && (state == nullptr || state->GetRestartRequest() == 0))
        aiSound_ReleasePausedCategories();
    m_active = false;
    m_failed = false;
}

void mePauseScreen::Update()
{
    // m_quitSent is never cleared, so one screen object sends "quit" at most once, even if it is
    // shown for a second failure.
    if (!m_active || !m_failed || m_quitSent)
        return;
    m_quitSent = true;
    mePauseScreen_QuitFailedMission();
}

void mePauseScreen_QuitFailedMission()
{
    crLog_Info("mePauseScreen - mission failed: \"quit\"\n");
    qlnCallHook("quit");
}
