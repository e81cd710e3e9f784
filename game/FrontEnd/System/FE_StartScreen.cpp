/*
 * Runs the front end's start screen in its two forms, the splash while the "feSkipIntro" meta
 * value is not true and the menu while it is. Input handlers reset the idle timer, feed the cheat
 * recogniser and claim a controller; each frame UpdateScreen calls Advance, which handles idling,
 * finishes a claim and moves the music fades. The claim passes between them through the active
 * controller port and "feBlockStartScreen": ClaimIfFree sets both, Advance completes the claim
 * over two frames and clears the flag. Signals to the flow are held back until the profile manager
 * is ready. The behaviour at the end creates the screen and routes incoming signals through it.
 */
#include "FrontEnd/System/FE_StartScreen.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TestFramework.h"
#include "Core/CO_TimeManager.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Tracing/CR_Log.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/EN_Environment.h"

namespace
{
// The input table's rows (FE_QuillaneFocusObject.cpp) the screen handles itself.
enum StartInput : uint32_t
{
    StartInput_Activate = 0,
    StartInput_Cancel = 1,
    StartInput_Alt1 = 10,
    StartInput_Alt2 = 11,
    StartInput_LeftTrigger = 14,
    StartInput_RightTrigger = 15,
    StartInput_Start = 16,
    StartInput_PlaneStats = 18,
};
// Key code given to the movie's stage when Cancel is pressed.
constexpr int32_t kStartCancelKey = 13;

// OnScreenStart sets these to "false" on each entry, and a Cancel press dismisses whichever are
// true by then.
constexpr const char* kStartUnlockMetaValues[] = {"feUnlockMissionsActivated", "feUnlockPlanesActivated",
                                             "feUnlockCheatsMenuActivated", "feUnlockMe1093Activated",
                                             "feUnlockSpitfireActivated"};

// -1 means that no controller is claimed. Without a game state it is the constant answer, so
// Advance never enters its claim steps.
int32_t feStart_ActiveController()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetActiveControllerPort() : -1;
}

void feStart_SetActivePort(int32_t port)
{
    if (meGameState* state = meGameState::GetInstance())
        state->SetActiveControllerPort(port);
}

// No profile manager (tools, tests without one) counts as ready.
bool feStart_ProfilesReady()
{
    const mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles == nullptr || profiles->IsReady();
}

// The time step is multiplied by the current value of time scale 2. Without a time manager the
// default step is used unscaled.
float feStart_FrameSeconds()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    return time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(2)) : coTimeManager::DefaultTimeStep;
}

bool feStart_AutomatedTestRun()
{
    return coTestFramework::GetInstance() != nullptr || enEnvironment_HasOption("autotest");
}

// The unlock notifications showing now are marked seen; how many there were.
int32_t feStart_DismissUnlocks()
{
    int32_t dismissed = 0;
    for (const char* name : kStartUnlockMetaValues)
        if (muloFrontEnd_MetaIsTrue(name))
        {
            // Replaces the true value, so a second Cancel press does not count the same
            // notification again.
            muloFrontEnd_SetMeta(name, "arse");
            ++dismissed;
        }
    return dismissed;
}
} // namespace

namespace
{
// The splash and the menu are both start screens: the phase stays while either is up.
int32_t s_liveStartScreens = 0;
} // namespace

muloStartScreen::muloStartScreen(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height)
{
    // Counted outside the sound check, as is the decrement in the destructor, so the count stays
    // balanced even if sound is switched between the two.
    ++s_liveStartScreens;
    if (muloFrontEnd_SoundEnabled())
    {
        // The sound layer has no front-end music streams yet: the phase is entered and the fade
        // records stay without stream.
        aiSound_LeaveFrontendPhase(feSoundPhase_Multiplayer);
        aiSound_LeaveFrontendPhase(feSoundPhase_Options);
        aiSound_EnterFrontendPhase(feSoundPhase_StartScreen);
    }
    if (twInputManager* input = twInputManager::GetInstance())
    {
        // The listener holds a bare pointer to this screen, so the registration must not outlive
        // it; the destructor removes it by the handle kept in m_keyListener.
        twInputListener listener;
        listener.object = this;
        listener.method = &KeyThunk;
        m_keyListener = input->AddKeyListener(listener);
    }
}

muloStartScreen::~muloStartScreen()
{
    // Decremented before the phase test below. With splash and menu both alive the count is 2:
    // destroying the first leaves 1 and the phase stays, destroying the second gives 0 and the
    // phase is left.
    --s_liveStartScreens;
    if (muloFrontEnd_SoundEnabled())
    {
        StopMusic(Music_PressStart);
        StopMusic(Music_Title);
        // The last start screen gone (the next screen enters its own phase, or the game quits).
        if (s_liveStartScreens == 0)
            aiSound_LeaveFrontendPhase(feSoundPhase_StartScreen);
    }
    if (twInputManager* input = twInputManager::GetInstance())
        if (m_keyListener >= 0)
            input->RemoveKeyListener(m_keyListener);
    m_keyListener = -1;
    m_deferredSignal.clear();
    m_deferredArgument.clear();
}

void muloStartScreen::KeyThunk(void* screen, int32_t, const char* name)
{
    static_cast<muloStartScreen*>(screen)->OnKey(name);
}

// Keyboard keys count only on the menu; on the splash they neither reset the idle timer nor reach
// the cheat check.
void muloStartScreen::OnKey(const char* name)
{
    if (!muloFrontEnd_MetaIsTrue("feSkipIntro") || name == nullptr)
        return;
    m_idleTimer = 0.0f;
    m_cheats.CheckCheatSequences(name);
}

void muloStartScreen::PlayMusic(Music music)
{
    // A record without a stream never becomes playing, so OnScreenStart's test of this flag asks
    // again on the next entry.
    m_music[music].playing = m_music[music].hasStream;
}

void muloStartScreen::StopMusic(Music music)
{
    m_music[music].playing = false;
}

void muloStartScreen::SetActiveController(int32_t controller)
{
    // One port on this platform: the input manager drives the front end from it already.
    feStart_SetActivePort(controller);
    // Without this the next OnScreenStart would still read "true" and drop the port just set.
    muloFrontEnd_SetMeta("feUserSignedOut", "false");
}

// Prepares either form on entry. The signed-out reset comes first because the splash test after it
// looks at the port that the reset has just cleared.
void muloStartScreen::OnScreenStart()
{
    muloQuillaneFocusObject::OnScreenStart();
    m_claimStep = false;
    // Wrapped in a std::string so that the text is compared and not the pointers.
    if (std::string(muloFrontEnd_GetMeta("feUserSignedOut")) == "true")
    {
        if (muloFrontEnd_SoundEnabled())
            aiSound_ApplyProfileVolumes();
        feStart_SetActivePort(-1);
    }
    {
        const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
        if (feStart_ActiveController() == -1)
            muloFrontEnd_SetMeta("feSplashScreenActive", "true");
        // Drops any claim left pending. Advance also needs exactly "false" here before it moves
        // the fades.
        muloFrontEnd_SetMeta("feBlockStartScreen", "false");
        muloFrontEnd_SetMeta("feStartScreenActivated", "true");
    }
    for (const char* name : kStartUnlockMetaValues)
        muloFrontEnd_SetMeta(name, "false");
    if (muloFrontEnd_MetaIsTrue("feSkipIntro"))
    {
        m_music[Music_Start].target = 1.0f;
        // A rate of 0 makes UpdateMusicFade jump to the target in one step instead of fading.
        m_music[Music_Start].rate = 0.0f;
        m_startOn = true;
        if (!m_music[Music_Start].playing)
            PlayMusic(Music_Start);
    }
    else
    {
        if (m_startOn)
        {
            m_startOn = false;
            StopMusic(Music_Start);
            m_music[Music_Start].target = 0.0f;
            m_music[Music_Start].rate = 0.0f;
        }
        if (!m_titleOn)
        {
            m_titleOn = true;
            PlayMusic(Music_Title);
            m_music[Music_Title].target = 1.0f;
            m_music[Music_Title].rate = 0.0f;
        }
        // The splash always starts unclaimed, so the next press can claim a controller. This
        // follows the "feSplashScreenActive" test above, which therefore still sees a port held on
        // entry.
        feStart_SetActivePort(-1);
    }
    // Must follow the port reset of the splash branch, which would undo it. It happens once per
    // screen object and sets port 0 without raising "feBlockStartScreen", so it does not by itself
    // start the claim steps in Advance.
    if (feStart_AutomatedTestRun() && !m_autoClaimed)
    {
        m_autoClaimed = true;
        SetActiveController(0);
    }
}

void muloStartScreen::OnScreenStop()
{
    if (const mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        if (!profiles->IsReady())
            crLog_Warning("mePlayerProfileManager was not ready at end of startup screen (state=%d)\n",
                          profiles->GetState());
    {
        const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
        muloFrontEnd_SetMeta("feSplashScreenActive", "false");
    }
    muloQuillaneFocusObject::OnScreenStop();
}

// Passes the signal on at once, or keeps it until UpdateMusicFade finds the profiles ready. There
// is room for one pair only: a later signal overwrites a waiting one, and an empty signal name
// counts as nothing waiting. Input is disconnected so that the user cannot act in the meantime.
void muloStartScreen::PostSignal(const crString& signal, const crString& argument)
{
    if (feStart_ProfilesReady())
    {
        fwFlowNode::PostSignal(GetOwner(), signal, argument);
        return;
    }
    m_deferredSignal = signal.c_str();
    m_deferredArgument = argument.c_str();
    DisconnectInput();
}

// Takes the menu back to the splash: the metas are switched, the menu's follow-up screens leave
// the cache, the splash movie is requested, and the music crosses over to the title.
void muloStartScreen::IdleTimeOut()
{
    {
        const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
        muloFrontEnd_SetMeta("feSkipIntro", "false");
        muloFrontEnd_SetMeta("feSplashScreenActive", "true");
        muloQuillaneSystem_UncacheScreen("frontend/options.qla");
        muloQuillaneSystem_UncacheScreen("frontend/mp_mainmenu.qla");
        muloQuillaneSystem_UncacheScreen("frontend/missionselect.qla");
        muloQuillaneSystem_CacheScreen("frontend/startscreen.qla");
        // Automated test runs get no automatic flow signals.
        if (!feStart_AutomatedTestRun())
            PostSignal(crString("goto"), crString("StartScreen"));
        m_idleTimer = 0.0f;
    }
    if (m_startOn)
    {
        m_startOn = false;
        // Target 0 with rate 0 silences this track in one step, while the title below fades in at
        // a third of full volume per second, so over three seconds.
        m_music[Music_Start].target = 0.0f;
        m_music[Music_Start].rate = 0.0f;
    }
    if (m_pressStartOn)
    {
        m_pressStartOn = false;
        m_music[Music_PressStart].target = 0.0f;
        m_music[Music_PressStart].rate = 0.0f;
        StopMusic(Music_PressStart);
    }
    if (!m_titleOn)
    {
        m_titleOn = true;
        m_music[Music_Title].target = 1.0f;
        m_music[Music_Title].rate = 1.0f / 3.0f;
        PlayMusic(Music_Title);
    }
}

// One frame of the screen, in a fixed order: idle time, claim, choice of music, fades.
// UpdateScreen calls it before the base class update.
void muloStartScreen::Advance(float dt)
{
    const bool menu = muloFrontEnd_MetaIsTrue("feSkipIntro");
    if (menu)
    {
        // While the profiles are not ready the timer keeps growing, so the time-out comes on the
        // first frame they are. The splash branch below only wraps its timer and triggers nothing.
        if (m_idleTimer > kIdleSeconds && feStart_ProfilesReady())
            IdleTimeOut();
        else
            m_idleTimer += dt;
    }
    else if (m_idleTimer > kSplashIdleSeconds)
        m_idleTimer = 0.0f;
    else
        m_idleTimer += dt;

    // Both halves of ClaimIfFree are needed: the raised flag and a port other than -1.
    const bool claiming = muloFrontEnd_MetaIsTrue("feBlockStartScreen") && feStart_ActiveController() != -1;
    if (claiming)
    {
        // The first claiming frame only sets the step, the second loads the profile and lowers the
        // flag. The step is reset only in OnScreenStart, so a further claim during the same
        // showing goes straight to the loading part.
        if (!m_claimStep)
            m_claimStep = true; // the sign-in prompt: nothing on this platform
        else
        {
            // A user is always signed in here.
            if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
                profiles->InitializeProfile();
            if (meRewardManager* rewards = meRewardManager::GetInstance())
                rewards->SetBlocked(false);
            if (muloFrontEnd_SoundEnabled())
                aiSound_ApplyProfileVolumes();
            const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
            muloFrontEnd_SetMeta("feSplashScreenActive", "false");
            muloFrontEnd_SetMeta("feBlockStartScreen", "false");
            muloFrontEnd_SetMeta("feUserSignedOut", "false");
        }
    }
    // Uses the value taken before the flag was lowered, so the fades stay held for the whole of
    // the second claiming frame and resume on the next.
    if (muloFrontEnd_SoundEnabled())
        for (MusicFade& fade : m_music)
            fade.hold = claiming;

    // Read again instead of using the local from the top: IdleTimeOut may just have set it to
    // "false", and the old value would restart the music it stopped.
    if (muloFrontEnd_MetaIsTrue("feSkipIntro") && muloFrontEnd_SoundEnabled())
    {
        if (m_pressStartOn)
        {
            m_pressStartOn = false;
            m_music[Music_PressStart].target = 0.0f;
            m_music[Music_PressStart].rate = 1.0f / 3.0f;
        }
        if (!m_startOn)
        {
            m_startOn = true;
            m_music[Music_Start].target = 1.0f;
            m_music[Music_Start].rate = 1.0f / 3.0f;
            PlayMusic(Music_Start);
        }
    }
    // Deferred signals are delivered inside this loop too, so they also wait while a claim is
    // pending.
    if (std::string(muloFrontEnd_GetMeta("feBlockStartScreen")) == "false")
        for (MusicFade& fade : m_music)
            UpdateMusicFade(fade, dt);
}

// Moves one track's volume towards its target, then delivers a waiting signal. The min and max
// stop overshoot: from 0.1 towards 0 at rate 1 with a dt of 0.25, the step gives -0.15 and the
// result is 0.
void muloStartScreen::UpdateMusicFade(MusicFade& fade, float dt)
{
    if (fade.hasStream && !fade.hold && fade.volume != fade.target)
    {
        if (fade.rate == 0.0f)
            fade.volume = fade.target;
        else if (fade.volume > fade.target)
            fade.volume = std::max(fade.volume - fade.rate * dt, fade.target);
        else
            fade.volume = std::min(fade.volume + fade.rate * dt, fade.target);
        fade.volume = std::clamp(fade.volume, 0.0f, 1.0f);
    }
    // Reached for each record, with or without a stream. The first call that finds the profiles
    // ready clears the pair, so the remaining records do not post it again.
    if (!m_deferredSignal.empty() && feStart_ProfilesReady())
    {
        // Copied and cleared before posting, because PostSignal writes to the same members if it
        // has to defer again.
        const crString signal(m_deferredSignal.c_str());
        const crString argument(m_deferredArgument.c_str());
        m_deferredSignal.clear();
        m_deferredArgument.clear();
        PostSignal(signal, argument);
    }
}

void muloStartScreen::UpdateScreen()
{
    Advance(feStart_FrameSeconds());
    muloQuillaneFocusObject::UpdateScreen();
}

void muloStartScreen::Record(const char* name)
{
    m_idleTimer = 0.0f;
    m_cheats.CheckCheatSequences(name);
}

// Does nothing once a port is held, so a second controller cannot take over. Otherwise it leaves
// the flag and port for Advance to act on.
void muloStartScreen::ClaimIfFree(int32_t controller)
{
    if (feStart_ActiveController() != -1)
        return;
    {
        const muloPoolScope pool(coMemoryPoolType_GlobalMetagame);
        muloFrontEnd_SetMeta("feBlockStartScreen", "true");
    }
    SetActiveController(controller);
}

// Steps the music one stage per press. The first press on the splash fades the title out and the
// press-start track in; the next one with activate set fades press-start out over one second and
// the start track in over two. With activate false the music stops at the press-start stage.
void muloStartScreen::OnClaimPress(bool activate)
{
    m_idleTimer = 0.0f;
    if (m_titleOn)
    {
        m_titleOn = false;
        m_music[Music_Title].target = 0.0f;
        m_music[Music_Title].rate = 1.0f / 3.0f;
    }
    if (activate && m_pressStartOn && !m_startOn)
    {
        m_pressStartOn = false;
        m_music[Music_PressStart].target = 0.0f;
        m_music[Music_PressStart].rate = 1.0f;
        m_startOn = true;
        m_music[Music_Start].target = 1.0f;
        m_music[Music_Start].rate = 0.5f;
        m_music[Music_Title].target = 0.0f;
        m_music[Music_Title].rate = 1.0f;
        PlayMusic(Music_Start);
    }
    // Has to come after the block above: the other way round, a single activating press would run
    // through both stages.
    if (!m_pressStartOn && !m_startOn)
    {
        m_pressStartOn = true;
        m_music[Music_PressStart].target = 1.0f;
        m_music[Music_PressStart].rate = 1.0f / 3.0f;
        PlayMusic(Music_PressStart);
    }
}

// Treats a cursor release like an Activate press. No controller index arrives here, so port 0 is
// claimed.
void muloStartScreen::OnCursorReleased()
{
    OnClaimPress(true);
    ClaimIfFree(0);
    muloQuillaneFocusObject::OnCursorReleased();
}

bool muloStartScreen::OnInputDigital(uint32_t input, const ctlInputData& data)
{
    // The entry's signal doubles as the step name that the cheat sequences are checked with.
    const muloFrontEndInput& entry = muloFrontEnd_GetInput(input);
    switch (input)
    {
    case StartInput_Activate:
        if (data.IsPressed())
        {
            OnClaimPress(true);
            ClaimIfFree(data.GetControllerIndex());
        }
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    // Handled entirely here and not passed to the base class. The sound plays only when at least
    // one notification was dismissed.
    case StartInput_Cancel:
        if (data.IsPressed())
        {
            if (qlnStage* stage = GetStage())
                stage->KeyPress(kStartCancelKey);
            const int32_t dismissed = feStart_DismissUnlocks();
            Record(entry.signal);
            if (muloFrontEnd_SoundEnabled() && dismissed > 0)
                aiSound_PlayFrontendActionSound(0);
        }
        return true;
    case StartInput_LeftTrigger:
    case StartInput_RightTrigger:
    {
        // Each trigger has its own latch, so a held trigger is recorded once and again only after
        // its change has fallen to the threshold or below.
        bool& latch = m_triggerLatches[input == StartInput_RightTrigger ? 1 : 0];
        if (data.GetChange() > kTriggerChange)
        {
            if (!latch)
            {
                latch = true;
                Record(entry.signal);
            }
        }
        else
            latch = false;
        return true;
    }
    case StartInput_Start:
        if (data.IsPressed())
        {
            Record(entry.signal);
            OnClaimPress(false);
            ClaimIfFree(data.GetControllerIndex());
        }
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    case StartInput_Alt1:
    case StartInput_Alt2:
        if (data.IsPressed())
        {
            if (!enEnvironment_IsRetail())
            {
                // Development shortcuts: the unlock without its notification.
                if (input == StartInput_Alt1)
                {
                    // Run before the meta is set to "false", so that a notification raised by the
                    // unlock is cleared as well.
                    UnlockAllMissions();
                    muloFrontEnd_SetMeta("feUnlockMissionsActivated", "false");
                }
                else
                {
                    UnlockAllPlanes();
                    muloFrontEnd_SetMeta("feUnlockPlanesActivated", "false");
                }
            }
            Record(entry.signal);
        }
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    // Kept out of the default case so that this input neither adds a cheat step nor resets the
    // idle timer.
    case StartInput_PlaneStats:
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    default:
        if (data.IsPressed())
            Record(entry.signal);
        return muloQuillaneFocusObject::OnInputDigital(input, data);
    }
}

bool muloStartScreen::OnInputStick(Axis axis, const ctlInputData& data)
{
    const float value = data.GetValue();
    // The latch is only read here, ahead of the base class call, so a stick that is already
    // latched adds no further step.
    if (std::fabs(value) > kStickThreshold && !GetStickLatch(axis))
    {
        const bool horizontal = axis == Axis_LeftX || axis == Axis_RightX;
        const char* direction = horizontal ? (value > 0.0f ? "right" : "left") : (value > 0.0f ? "up" : "down");
        // The longest name, "RightAnalogright", takes 17 bytes with its terminator.
        char name[32];
        std::snprintf(name, sizeof(name), "%s%s", axis <= Axis_LeftY ? "LeftAnalog" : "RightAnalog", direction);
        // Stick directions are kept on the splash too; they are only compared on the menu.
        m_cheats.Append(name);
        m_idleTimer = 0.0f;
        // Append has already taken the name, so null is passed in its place.
        m_cheats.CheckCheatSequences(nullptr);
    }
    return muloQuillaneFocusObject::OnInputStick(axis, data);
}

void muloStartScreen::UnlockAllMissions()
{
    meCheat_RunUnlock(cheatType_UnlockMissions);
}

void muloStartScreen::UnlockAllPlanes()
{
    meCheat_RunUnlock(cheatType_UnlockPlanes);
}

muloStartScreenBehaviour::muloStartScreenBehaviour()
{
    SetAttribute(crString("configuration"), crString("StartScreen"));
    SetAttribute(crString("pool"), crString("StartMenu"));
}

// OnReceiveSignal casts the focus object to muloStartScreen without a check, so this must go on
// creating that type or one derived from it.
muloQuillaneFocusObject* muloStartScreenBehaviour::CreateFocusObject(float width, float height)
{
    return new muloStartScreen(GetOwner(), GetFile().c_str(), width, height);
}

void muloStartScreenBehaviour::OnDeactivate()
{
    // The screen goes first: rebuilding the input takes down the signals its connections use.
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->ApplyInputConfig();
}

// Goes through the screen's PostSignal so that signals from outside are also deferred while the
// profiles are not ready. With no screen up, the base class handles them.
void muloStartScreenBehaviour::OnReceiveSignal(const crString& signal, const crString& argument)
{
    if (auto* screen = static_cast<muloStartScreen*>(GetFocusObject()))
        screen->PostSignal(signal, argument);
    else
        muloQuillaneFocusObjectBehaviour::OnReceiveSignal(signal, argument);
}
