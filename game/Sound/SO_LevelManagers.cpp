#include "Sound/SO_LevelManagers.h"

#include <algorithm>
#include <cstdio>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_GameSettings.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"

namespace
{
uint32_t s_soLevelUpdateSequence = 0;
} // namespace

void soLevelManagerStamp::Stamp(float step)
{
    ++updates;
    order = ++s_soLevelUpdateSequence;
    timeStep = step;
}

// ---- Ace kill ----

namespace
{
constexpr intptr_t k_soAceKillDSPType = intptr_t(SNV::Mixer::DSPType::LowPass);
constexpr const char* k_soAceKillSoundNames[soAceKill::Sound_Count] = {"Enter", "Loop", "Exit", "Shot", "Breathing"};
SNV::ReportCounter s_soAceKillInvalidCount;

soSoundManager* SoManager()
{
    return soSoundManager::GetInstance();
}
} // namespace

const char* soAceKill::GetSoundName(int32_t sound)
{
    return sound >= 0 && sound < Sound_Count ? k_soAceKillSoundNames[sound] : "UnknownAceKillEnum";
}

soAceKill::soAceKill()
{
    soSoundManager* manager = SoManager();
    for (int32_t i = 0; i < Sound_Count; ++i)
    {
        char path[128];
        std::snprintf(path, sizeof(path), "/global/sound/Effects/AceKill/%s", GetSoundName(i));
        dbObjectManager* objects = dbObjectManager::GetInstance();
        m_properties[i] =
            dynamic_cast<SNV::SoundProperties*>(objects != nullptr ? objects->FindObjectByPath(path) : nullptr);
        if (m_properties[i] == nullptr)
            crLog_Warning("Failed to find ace kill sound effect properties <%s>.", path);
        else if (manager != nullptr)
            manager->RegisterSoundProperties(m_properties[i], soSoundPool_InGame);
    }
    dbObjectManager* objects = dbObjectManager::GetInstance();
    m_filter = dynamic_cast<SNV::Filter*>(objects != nullptr ? objects->FindObjectByPath(FilterPath) : nullptr);
    if (m_filter == nullptr)
    {
        crLog_Warning("Failed to find filter <global/sound/Filters/AceKill>.");
        return;
    }
    m_dsp = SNV::Filter::CreateDSPByType(k_soAceKillDSPType);
    if (m_dsp == nullptr)
        return;
    SNV_CHECK(m_dsp->setParameter(SNV::Mixer::LowPass_Cutoff, m_currentCutoff));
    m_filter->AddDSP(m_dsp, &SNV::Filter::CreateDSPByType, k_soAceKillDSPType);
    m_filter->SetActive(true);
}

soAceKill::~soAceKill()
{
    for (SNV::Sound*& sound : m_sounds)
        if (sound != nullptr)
        {
            sound->Release();
            sound = nullptr;
        }
    if (soSoundManager* manager = SoManager())
        for (SNV::SoundProperties* properties : m_properties)
            if (properties != nullptr)
                manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
    if (m_filter != nullptr && m_dsp != nullptr)
    {
        m_filter->SetActive(false);
        m_filter->RemoveDSP(m_dsp);
        m_filter->Reset();
        SNV_CHECK(m_dsp->release());
        SNV::AdjustResourceCount(SNV::ResourceType_DSP, -1);
    }
    m_dsp = nullptr;
}

void soAceKill::Reset()
{
    m_state = State_None;
    m_managerState = 0;
    m_killZone = false;
    m_active = false;
    m_enterFinished = false;
    m_success = false;
    m_rampLength = 0.0f;
    m_rampTime = 0.0f;
    for (SNV::Sound*& sound : m_sounds)
        if (sound != nullptr)
        {
            sound->Release();
            sound = nullptr;
        }
}

void soAceKill::Update(float)
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    const aiEKZManager* killZone = aiEKZManager::GetInstance();
    if (aceKill == nullptr || killZone == nullptr)
        return;
    m_managerState = aceKill->state;
    m_killZone = killZone->IsActive();
    Advance(m_managerState, m_killZone, aceKill->tutorialMode);
}

void soAceKill::Advance(int32_t s, bool inTheZone, bool tutorial)
{
    SweepFilter();
    Step(s, inTheZone, tutorial);
    UpdateSounds();
}

void soAceKill::SweepFilter()
{
    if (m_filter == nullptr)
        return;
    if (m_currentCutoff != m_targetCutoff)
    {
        const coTimeManager* time = coTimeManager::GetInstance();
        const float frameTime = time != nullptr ? time->GetTimeStep() : coTimeManager::DefaultTimeStep;
        const float stepScale = time != nullptr ? time->GetCurrentScale(coTimeScale_Player) : 1.0f;
        m_rampTime += frameTime * stepScale;
        const float left = m_rampLength > m_rampTime ? 1.0f - m_rampTime / m_rampLength : 0.0f;
        m_currentCutoff = std::clamp(m_targetCutoff + (m_currentCutoff - m_targetCutoff) * left, 0.0f, FullCutoff);
        if (m_dsp != nullptr)
            SNV_CHECK(m_dsp->setParameter(SNV::Mixer::LowPass_Cutoff, m_currentCutoff));
    }
    m_filter->SetActive(m_currentCutoff != FullCutoff);
    m_filter->Update();
}

void soAceKill::Enter(int32_t state, const char* name)
{
    m_state = state;
    soAudio_Trace("soAceKill: State = %s.", name);
}

void soAceKill::Invalid()
{
    crLog_WarningRepeated(s_soAceKillInvalidCount.Next(), "soAceKill: Invalid AceKill state encountered.");
    m_state = State_None;
}

void soAceKill::Ramp(float length, float target)
{
    m_rampLength = length;
    m_rampTime = 0.0f;
    m_targetCutoff = target;
}

SNV::Sound* soAceKill::Start(int32_t sound, bool paused)
{
    if (m_sounds[sound] == nullptr && m_properties[sound] != nullptr)
        m_sounds[sound] = SNV::SoundSystem::CreateSample(m_properties[sound]);
    SNV::Sound* instance = m_sounds[sound];
    if (instance != nullptr)
    {
        instance->Play();
        if (paused)
            instance->SetPaused(true);
    }
    return instance;
}

void soAceKill::StopEnterAndLoop()
{
    for (int32_t sound : {Sound_Enter, Sound_Loop})
        if (m_sounds[sound] != nullptr)
            m_sounds[sound]->Stop();
    if (m_sounds[Sound_Enter] != nullptr)
        m_sounds[Sound_Enter]->SetEndCallback(nullptr, nullptr);
    m_enterFinished = false;
}

void soAceKill::SetMuted(int32_t sound, bool mute)
{
    if (m_sounds[sound] != nullptr)
        m_sounds[sound]->SetMute(mute);
}

int32_t soAceKill::OnEnterEnd(SNV::Sound*, void* self)
{
    auto* aceKill = static_cast<soAceKill*>(self);
    if (SNV::Sound* loop = aceKill->m_sounds[Sound_Loop])
    {
        if (SNV::Mixer::Channel* channel = loop->GetChannel())
            SNV_CHECK(channel->setPaused(false));
        loop->SetPaused(false);
    }
    aceKill->m_enterFinished = true;
    return 0;
}

int32_t soAceKill::OnExitEnd(SNV::Sound*, void* self)
{
    static_cast<soAceKill*>(self)->Start(Sound_Breathing, true);
    return 0;
}

void soAceKill::Step(int32_t s, bool inTheZone, bool tutorial)
{
    const soGameSettings* settings = SoManager() != nullptr ? SoManager()->GetGameSettings() : nullptr;
    const float minimum = settings != nullptr ? settings->soAceKill_MinimumFrequency : FullCutoff;
    const float inTheZoneMinimum = settings != nullptr ? settings->soAceKill_MinimumInTheZoneFrequency : FullCutoff;
    const auto succeed = [&](const char* name) {
        Start(Sound_Shot, true);
        Ramp(0.0f, FullCutoff);
        SetMuted(Sound_Loop, true);
        SetMuted(Sound_Enter, true);
        m_success = true;
        Enter(State_Success, name);
    };
    switch (m_state)
    {
    case State_None:
        if (s == 0)
        {
            for (SNV::Sound* sound : m_sounds)
                if (sound != nullptr)
                    sound->SetLoopCount(0);
            m_targetCutoff = FullCutoff;
            m_active = false;
        }
        else if (s == 1 || s == 2)
            Enter(State_Charging, "Charging");
        else
            Invalid();
        break;
    case State_Charging:
        if (s == 0)
        {
            if (inTheZone)
                Enter(State_InTheZone, "InTheZone");
            else
                Enter(State_None, "None");
        }
        else if (s == 2)
        {
            Ramp(0.0f, minimum);
            m_active = true;
            if (m_sounds[Sound_Breathing] != nullptr)
                m_sounds[Sound_Breathing]->Stop();
            if (SNV::Sound* enter = Start(Sound_Enter, false))
                enter->SetEndCallback(&soAceKill::OnEnterEnd, this);
            Start(Sound_Loop, true);
            Enter(State_Active, "Active");
        }
        else if (s != 1)
            Invalid();
        break;
    case State_Active:
        if (s == 0 && tutorial)
            succeed("Tutorial Success");
        else if (s == 3 || s == 4)
        {
            m_active = false;
            succeed("Success");
        }
        else if (s == 5)
        {
            m_active = false;
            const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
            if (aceKill != nullptr && aceKill->IsShotSoundDue())
                Start(Sound_Shot, true);
            StopEnterAndLoop();
            Start(Sound_Exit, false);
            Ramp(0.0f, FullCutoff);
            Enter(State_Failure, "Failure");
        }
        else if (s != 2)
            Invalid();
        break;
    case State_Success:
        if (s == 2)
        {
            m_success = false;
            m_active = true;
            Ramp(1.0f, minimum);
            SetMuted(Sound_Loop, false);
            SetMuted(Sound_Enter, false);
            Enter(State_Active, "Active");
        }
        else if (s == 0)
        {
            m_success = false;
            m_active = false;
            StopEnterAndLoop();
            if (inTheZone)
            {
                Ramp(0.0f, inTheZoneMinimum);
                if (SNV::Sound* exit = Start(Sound_Exit, false))
                    exit->SetEndCallback(&soAceKill::OnExitEnd, this);
                Enter(State_InTheZone, "InTheZone");
            }
            else
            {
                Start(Sound_Exit, false);
                Enter(State_None, "None");
            }
        }
        else if (s != 4)
            Invalid();
        break;
    case State_Failure:
        if (s == 0)
            Enter(State_None, "None");
        else if (s != 5)
            Invalid();
        break;
    case State_InTheZone:
        if (s == 1)
            Enter(State_Charging, "Charging");
        else if (s == 0)
        {
            if (!inTheZone)
            {
                Ramp(2.0f, FullCutoff);
                Enter(State_None, "None");
            }
        }
        else
            Invalid();
        break;
    default:
        Invalid();
        break;
    }
}

void soAceKill::UpdateSounds()
{
    const soSoundManager* manager = SoManager();
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    const bool cutscene = aiCutsceneManager::IsAnyRunning();
    const bool paused = manager != nullptr && manager->IsCategoryPaused(soSoundCategory_Effects);
    const float volume = manager != nullptr ? manager->MixOf(soSoundCategory_Effects) * manager->SliderOf(soSoundCategory_Effects) : 1.0f;
    for (int32_t i = 0; i < Sound_Count; ++i)
    {
        SNV::Sound* sound = m_sounds[i];
        if (sound == nullptr)
            continue;
        if (!sound->HasState(SNV::SoundState_Playing))
        {
            sound->Release();
            m_sounds[i] = nullptr;
            continue;
        }
        if (aceKill == nullptr || !aceKill->soundMuteOverride)
            if (i != Sound_Shot)
                sound->SetMute(cutscene);
        sound->SetVolume(volume);
        sound->SetPaused(paused || (i == Sound_Loop && !m_enterFinished));
    }
}
