/*
 * Runs the end-of-mission screen as a set of flags advanced by the frame calls. SetActive
 * publishes the win-status methods, decides whether to skip and enters the sound phase. On the
 * skip path Render marks the blank frame as drawn, and the next Update sees both flags and calls
 * Finish. A confirming press reaches the same Finish, which posts the exit signal and withdraws
 * the methods.
 */
#include "Metagame/ME_ResultsScreen.h"

#include <cstring>

#include "Database/FW_MetaValues.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/ME_GameState.h"
#include "Metagame/ME_InGameUIMethods.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t k_missionResultPhase = 8;

bool meResultsScreen_SoundEnabled()
{
    // Without a game state, sound counts as enabled.
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->IsSoundEnabled();
}
} // namespace

meResultsScreen::meResultsScreen(fwFlowNode* owner, const char* movieName)
    : m_owner(owner), m_movieName(movieName != nullptr ? movieName : "")
{
}

meResultsScreen::~meResultsScreen()
{
    // Needed when the screen is destroyed before Finish has run; after Finish the flag is already
    // clear.
    if (m_winStatusPublished)
        meInGameUI_Withdraw(meInGameUI_GetResultsScreenMethods());
}

void meResultsScreen::SetActive(bool show)
{
    m_active = show;
    if (!show)
        return;
    if (!m_winStatusPublished)
        meInGameUI_Publish(meInGameUI_GetResultsScreenMethods());
    m_winStatusPublished = true;
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* mission = values != nullptr ? values->GetMetaValue("feCurrentMission") : nullptr;
    // The mission may be null when there is no database or no value, so it is tested before
    // strcmp.
    if (m_movieName.empty() || (mission != nullptr && std::strcmp(mission, "sq072_01") == 0))
        m_skip = true;
    if (meResultsScreen_SoundEnabled())
        aiSound_EnterFrontendPhase(k_missionResultPhase);
    crLog_Info("meResultsScreen - shown%s\n", m_skip ? " (skipping: no movie)" : "");
}

void meResultsScreen::Update()
{
    if (m_skip && m_skipDrawn)
        Finish();
}

void meResultsScreen::Render()
{
    if (!m_active)
        return;
    if (m_skip)
    {
        if (meResultsScreen_SoundEnabled())
            aiSound_LeaveFrontendPhase(k_missionResultPhase);
        m_skipDrawn = true;
    }
}

bool meResultsScreen::HandleActivate(bool pressed)
{
    if (pressed)
    {
        Finish();
        if (meResultsScreen_SoundEnabled())
            aiSound_PlayFrontendActionSound(0);
    }
    return false;
}

void meResultsScreen::Finish()
{
    // m_skip and m_skipDrawn stay set, so later updates come here again, as do repeated presses.
    if (m_finished)
        return;
    const bool sound = meResultsScreen_SoundEnabled();
    if (sound)
        aiSound_LeaveFrontendPhase(k_missionResultPhase);
    if (m_owner != nullptr)
        fwFlowNode::PostSignal(m_owner, crString("ExitGame"), crString("DebriefScreen"));
    if (sound)
        aiSound_LeaveFrontendPhase(k_missionResultPhase);
    if (m_winStatusPublished)
        meInGameUI_Withdraw(meInGameUI_GetResultsScreenMethods());
    m_winStatusPublished = false;
    m_finished = true;
    crLog_Info("meResultsScreen - ExitGame \"DebriefScreen\"\n");
}
