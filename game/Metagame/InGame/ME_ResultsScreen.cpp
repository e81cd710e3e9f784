/*
 * Takes the end-of-mission screen from its first show to one exit signal. SetActive does the work
 * of a show and decides whether to skip; Render paints the black frame and, on a skip, notes that
 * it has run; Update waits for that note before it calls Finish. A screen with a movie leaves
 * through HandleActivate instead, and m_finished keeps the two routes from sending the signal
 * twice.
 */
#include "Metagame/InGame/ME_ResultsScreen.h"

#include <cstring>

#include "Database/FW_MetaValues.h"
#include "GameFlow/FW_FlowNode.h"
#include "AI/Mission/AI_Mission.h"
#include "Input/CTL_Devices.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/InGame/ME_InGameUIMethods.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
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
    : meInGameQuillane(crString(movieName != nullptr ? movieName : "")), m_owner(owner),
      m_noMovie(movieName == nullptr || movieName[0] == '\0')
{
}

// m_noMovie stays false here, so this screen skips only for the mission named in SetActive.
meResultsScreen::meResultsScreen(fwFlowNode* owner, qlnAnimation* movie) : meInGameQuillane(movie), m_owner(owner)
{
}

meResultsScreen::~meResultsScreen()
{
    // Finish clears the flag when it withdraws the methods, so they are not withdrawn a second
    // time here.
    if (m_winStatusPublished)
        meInGameUI_Withdraw(meInGameUI_GetResultsScreenMethods());
}

void meResultsScreen::SetActive(bool show)
{
    // Read before the base call changes it: showing a screen that is already shown must not repeat
    // the steps below.
    const bool wasActive = IsActive();
    meInGameQuillane::SetActive(show);
    if (!show || wasActive)
        return;
    if (!m_winStatusPublished)
        meInGameUI_Publish(meInGameUI_GetResultsScreenMethods());
    m_winStatusPublished = true;
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* mission = values != nullptr ? values->GetMetaValue("feCurrentMission") : nullptr;
    // The named mission skips even with a movie loaded; a missing mission value alone does not
    // cause a skip.
    if (m_noMovie || (mission != nullptr && std::strcmp(mission, "sq072_01") == 0))
        m_skip = true;
    // Planes are rewarded only for a completed mission.
    const aiMission* running = aiMission::GetInstance();
    if (running == nullptr || running->GetStatus() != aiMissionStatus_Completed)
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->GetProfile()->ClearRewardedPlanes();
    if (meResultsScreen_SoundEnabled())
        aiSound_EnterFrontendPhase(k_missionResultPhase);
    const int32_t step = ctl_GetReplayStep();
    if (step >= 0)
        crLog_Info("meResultsScreen - shown%s at input step %d\n", m_skip ? " (skipping: no movie)" : "", step);
    else
        crLog_Info("meResultsScreen - shown%s\n", m_skip ? " (skipping: no movie)" : "");
}

void meResultsScreen::Update()
{
    // On a skip, the updates before the first Render still go to the base.
    if (m_skip && m_skipDrawn)
        Finish();
    else
        meInGameQuillane::Update();
}

void meResultsScreen::Render()
{
    if (!IsActive())
        return;
    // An opaque black frame under the movie (or the skip's blank frame).
    if (pmRenderControl* control = pmRenderControl_GetCurrent(); control != nullptr && pmRenderControl_HasDevice(control))
    {
        gfxHUD_Apply2DState();
        gfxHUD_DrawImageRect(0.0f, 0.0f, 1.0f, 1.0f, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0x000000FFu,
                             pmIm2DProjectionMode_UnitSquare);
    }
    if (!m_skip)
    {
        meInGameQuillane::Render();
        return;
    }
    if (meResultsScreen_SoundEnabled())
        aiSound_LeaveFrontendPhase(k_missionResultPhase);
    // Set even when there is no device to draw on, so a skip can still finish.
    m_skipDrawn = true;
}

bool meResultsScreen::HandleActivate(const ctlInputData& input)
{
    if (input.IsPressed())
    {
        Finish();
        if (meResultsScreen_SoundEnabled())
            aiSound_PlayFrontendActionSound(0);
    }
    return false;
}

void meResultsScreen::Finish()
{
    if (m_finished)
        return;
    const bool sound = meResultsScreen_SoundEnabled();
    if (sound)
        aiSound_LeaveFrontendPhase(k_missionResultPhase);
    // Without an owner nothing is posted, yet the screen still counts as finished.
    if (m_owner != nullptr)
        fwFlowNode::PostSignal(m_owner, crString("ExitGame"), crString("DebriefScreen"));
    if (sound)
        aiSound_LeaveFrontendPhase(k_missionResultPhase);
    if (m_winStatusPublished)
        meInGameUI_Withdraw(meInGameUI_GetResultsScreenMethods());
    m_winStatusPublished = false;
    // Not reset by a later show, so one object sends its exit only once in its lifetime.
    m_finished = true;
    crLog_Info("meResultsScreen - ExitGame \"DebriefScreen\"\n");
}
