/*
 * Runs the mission briefing, a movie with optional speech and subtitles, and the debriefing, a
 * movie whose scripts can ask for mission results. The briefing starts its speech on construction
 * and holds back both updating and drawing until the speech notifies it or a time-out passes.
 * After that the subtitles follow the speech position where there is one, and frame time
 * otherwise. The debriefing publishes its native methods and enters its sound phase on start, and
 * undoes both on stop.
 */
#include "FrontEnd/Screens/FE_MissionBriefing.h"

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/CR_CStr.h"

namespace
{
constexpr int32_t kPhaseMissionDebriefing = 9;
constexpr int32_t kStatisticTimeFlying = 52;
constexpr int32_t kStatisticMaxAceChain = 58;
constexpr int32_t kStatisticAccuracy = 65;

// Shared by all briefings and kept as a bare pointer, so the hooks must outlive every briefing
// that uses them.
const muloBriefingDialogueHooks* s_dialogue = nullptr;
float s_readyTimeout = muloMissionBriefing::kDefaultReadyTimeout;

// Frame time at time scale 2, or the default step when no time manager exists.
float BriefingFrameTime()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    return time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(2))
                           : coTimeManager::DefaultTimeStep;
}

// Gives 0 when there is no statistics collector, so the script methods below still return a value.
float LocalStatistic(int32_t id)
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr ? statistics->GetLocalPlayerStatistic(id) : 0.0f;
}

int32_t ProfileDifficulty()
{
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    return profile != nullptr ? profile->GetDifficulty() : 0;
}

bool DebriefTotalTime(pdrArgumentList& arguments, pdrCallContext& context)
{
    // A failed argument check still returns true, but leaves without setting a return value here.
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(
        pdrOperand(muloFrontEnd_KeepTimeText(muloMission_TimeText(LocalStatistic(kStatisticTimeFlying)))));
    return true;
}

bool DebriefMaxAceKillChain(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    // The statistic is stored as a float and the cast drops any fraction: 4.9 would give 4.
    context.SetReturnValue(pdrOperand(int32_t(LocalStatistic(kStatisticMaxAceChain))));
    return true;
}

bool DebriefAccuracy(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(
        pdrOperand(muloFrontEnd_KeepAccuracyText(muloMission_AccuracyText(LocalStatistic(kStatisticAccuracy)))));
    return true;
}

bool DebriefCurrentDifficulty(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(pdrOperand(ProfileDifficulty()));
    return true;
}

// These objects are static because the method table below holds their addresses.
pdrNativeMethod s_debriefTotalTime(nullptr, nullptr, &DebriefTotalTime);
pdrNativeMethod s_debriefMaxAceKillChain(nullptr, nullptr, &DebriefMaxAceKillChain);
pdrNativeMethod s_debriefAccuracy(nullptr, nullptr, &DebriefAccuracy);
pdrNativeMethod s_debriefCurrentDifficulty(nullptr, nullptr, &DebriefCurrentDifficulty);

// The same table serves publishing and removal, so a method added here is also taken away again on
// stop.
const muloFrontEndMethod kDebriefingMethods[] = {{"getMissionTotalTime", &s_debriefTotalTime},
                              {"getMaxAceKillChain", &s_debriefMaxAceKillChain},
                              {"getMissionAccuracy", &s_debriefAccuracy},
                              {"getCurrentDifficulty", &s_debriefCurrentDifficulty}};
} // namespace

void muloMissionBriefing_SetDialogueHooks(const muloBriefingDialogueHooks* hooks)
{
    s_dialogue = hooks;
}

const muloBriefingDialogueHooks* muloMissionBriefing_GetDialogueHooks()
{
    return s_dialogue;
}

void muloMissionBriefing::SetReadyTimeout(float seconds)
{
    s_readyTimeout = seconds;
}

float muloMissionBriefing::GetReadyTimeout()
{
    return s_readyTimeout;
}

// The language name picks the folder: "french" with the code "m01" gives
// "global/sound/dialogue/french/briefings/m01". Subtitle paths carry no language.
crString muloMissionBriefing::DialoguePath(const char* code)
{
    char path[256];
    crCStr_Format(path, sizeof(path), "global/sound/dialogue/%s/briefings/%s",
                  coLocalisedStrings_GetLanguageName().c_str(), code);
    return crString(path);
}

crString muloMissionBriefing::SubtitlesPath(const char* code)
{
    char path[256];
    crCStr_Format(path, sizeof(path), "global/subtitles/briefing/%s", code);
    return crString(path);
}

muloMissionBriefing::muloMissionBriefing(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height)
{
    const char* code = muloFrontEnd_GetMeta("feCurrentMission");
    if (muloFrontEnd_SoundEnabled() && s_dialogue != nullptr && s_dialogue->start != nullptr)
    {
        // The lambda captures nothing, so it converts to a plain function pointer; this object
        // travels as the user pointer and must stay alive until the handle is released.
        m_dialogue = s_dialogue->start(
            DialoguePath(code).c_str(), [](void* user) { static_cast<muloMissionBriefing*>(user)->OnDialogueNotified(); },
            this);
        if (m_dialogue != nullptr)
        {
            // Only a speech that returned a handle makes the briefing wait. Without hooks, sound
            // or a handle, this wait is never set up.
            m_ready = false;
            crLog_Info("muloMissionBriefing - speech <%s> starting\n", DialoguePath(code).c_str());
        }
    }
    // The cast gives null for a missing object or one of another type, and the briefing then runs
    // without subtitles.
    m_subtitles =
        dynamic_cast<muloSubtitlePlayer*>(dbObjectManager::Instance()->FindObjectByPath(SubtitlesPath(code).c_str()));
}

muloMissionBriefing::~muloMissionBriefing()
{
    // The speech was given this object as its user pointer, so it is released before the object
    // goes.
    if (m_dialogue != nullptr && s_dialogue != nullptr && s_dialogue->release != nullptr)
        s_dialogue->release(m_dialogue);
    m_dialogue = nullptr;
    // The player comes from the object database and is not deleted here; the reset readies it for
    // another briefing.
    if (m_subtitles != nullptr)
        m_subtitles->Reset();
    m_subtitles = nullptr;
}

void muloMissionBriefing::OnDialogueNotified()
{
    if (!m_ready)
        crLog_Info("muloMissionBriefing - speech playing: shown\n");
    m_ready = true;
}

// While waiting, the base update is skipped too, so the movie does not run ahead of the speech.
// With a time-out of 2 s and steps of 0.5 s, three calls return early and the fourth goes on to
// show the briefing in that same call.
void muloMissionBriefing::UpdateScreen()
{
    float step = BriefingFrameTime();
    if (!m_ready)
    {
        // A stream that never notifies: after the time-out the briefing shows on frame time.
        m_waited += step;
        if (m_waited < s_readyTimeout)
            return;
        m_ready = true;
        // Stays set, so a speech that notifies late does not pull the subtitles off frame time
        // midway.
        m_timedOut = true;
        crLog_Info("muloMissionBriefing - no word from the speech in %.1f s: shown, subtitles on frame time\n",
                   double(s_readyTimeout));
    }
    uint32_t position = 0;
    // If the position can't be read, step keeps the frame time and the last position stays as it
    // was.
    if (m_dialogue != nullptr && !m_timedOut && s_dialogue->position != nullptr &&
        s_dialogue->position(m_dialogue, &position))
    {
        // Replaces the frame time with a step worked out from the previous and current speech
        // positions, in milliseconds. Only the subtitles take this step.
        step = muloSubtitle_SpeechStep(m_lastPositionMs, position);
        m_lastPositionMs = position;
    }
    muloQuillaneFocusObject::UpdateScreen();
    if (m_subtitles != nullptr)
        m_subtitles->Advance(step);
}

void muloMissionBriefing::RenderScreen()
{
    if (!m_ready)
        return;
    // Counts only the frames drawn after the wait.
    ++m_renders;
    muloQuillaneFocusObject::RenderScreen();
    if (m_subtitles != nullptr)
        m_subtitles->Render();
}

muloMissionBriefingBehaviour::muloMissionBriefingBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("Briefing"));
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("pool"), crString("Briefing"));
}

void muloMissionBriefingBehaviour::OnActivate()
{
    char movie[256];
    crCStr_Format(movie, sizeof(movie), "frontend/%s.qla", muloFrontEnd_GetMeta("feCurrentMission"));
    // The movie name follows the current mission, so it is set anew at each activation, before the
    // base runs; CreateFocusObject reads it through GetFile.
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("file"), crString(movie));
    muloQuillaneFocusObjectBehaviour::OnActivate();
}

void muloMissionBriefingBehaviour::OnDeactivate()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("file"), crString(""));
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
}

muloQuillaneFocusObject* muloMissionBriefingBehaviour::CreateFocusObject(float width, float height)
{
    return new muloMissionBriefing(GetOwner(), GetFile().c_str(), width, height);
}

// The base starts first, then the methods are published and the sound phase entered; OnScreenStop
// goes through these in reverse.
void muloMissionDebriefing::OnScreenStart()
{
    muloQuillaneFocusObject::OnScreenStart();
    muloFrontEnd_Publish(kDebriefingMethods);
    if (muloFrontEnd_SoundEnabled())
        aiSound_EnterFrontendPhase(kPhaseMissionDebriefing);
}

void muloMissionDebriefing::OnScreenStop()
{
    // Leaving depends on the sound setting as it is now, so that setting must not change between
    // start and stop or the phase calls no longer pair up.
    if (muloFrontEnd_SoundEnabled())
        aiSound_LeaveFrontendPhase(kPhaseMissionDebriefing);
    muloFrontEnd_Remove(kDebriefingMethods);
    muloQuillaneFocusObject::OnScreenStop();
}

muloMissionDebriefingBehaviour::muloMissionDebriefingBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("Debriefing"));
    // Names the same pool as the briefing, though the configuration is its own.
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("pool"), crString("Briefing"));
}

muloQuillaneFocusObject* muloMissionDebriefingBehaviour::CreateFocusObject(float width, float height)
{
    return new muloMissionDebriefing(GetOwner(), GetFile().c_str(), width, height);
}
