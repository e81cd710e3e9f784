/*
 * Runs the sounds that belong to a level and not to one entity: the ace-kill samples with their
 * low-pass sweep, a sea stream placed by searching for water around the camera, and one weather
 * effect chosen for the stage. Each Update reads the game's singletons and passes plain values on
 * to Advance, TakeStage or Drive, where the decisions are made. The ace-kill filter is shared: the
 * weather effect adds it by id when the stage is taken, so soAceKill has to exist by then for the
 * sweep to reach the weather.
 */
#include "Sound/SO_LevelManagers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "SL_Camera.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// Shared by every stamp, so the order values of different managers can be compared.
uint32_t s_soLevelUpdateSequence = 0;
} // namespace

// The updates count belongs to this manager alone, while order comes from the shared sequence. If
// one manager gets 7 and another 8, the second was updated later.
void soLevelManagerStamp::Stamp(float step)
{
    ++updates;
    order = ++s_soLevelUpdateSequence;
    timeStep = step;
}

// ---- Ace kill ----

namespace
{
// Used both to create the unit and as the value passed with the factory to AddDSP, so the two
// always agree.
constexpr intptr_t k_soAceKillDSPType = intptr_t(SNV::Mixer::DSPType::LowPass);
// Indexed by the Sound enum and also the last part of each database path, so renaming an entry
// changes which properties are found.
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
        // The cast gives null for a missing object and for one of another type; both end in the
        // warning below.
        m_properties[i] =
            dynamic_cast<SNV::SoundProperties*>(objects != nullptr ? objects->FindObjectByPath(path) : nullptr);
        // A missing entry leaves a null that Start checks, so that one sound stays silent and the
        // others work.
        if (m_properties[i] == nullptr)
            crLog_Warning("Failed to find ace kill sound effect properties <%s>.", path);
        else if (manager != nullptr)
            manager->RegisterSoundProperties(m_properties[i], soSoundPool_InGame);
    }
    dbObjectManager* objects = dbObjectManager::GetInstance();
    m_filter = dynamic_cast<SNV::Filter*>(objects != nullptr ? objects->FindObjectByPath(FilterPath) : nullptr);
    // Without the filter the state machine and the samples still run; SweepFilter returns early.
    if (m_filter == nullptr)
    {
        crLog_Warning("Failed to find filter <global/sound/Filters/AceKill>.");
        return;
    }
    m_dsp = SNV::Filter::CreateDSPByType(k_soAceKillDSPType);
    if (m_dsp == nullptr)
        return;
    // The cutoff is set before the unit joins the filter, so it does not begin at the unit's own
    // default.
    SNV_CHECK(m_dsp->setParameter(SNV::Mixer::LowPass_Cutoff, m_currentCutoff));
    m_filter->AddDSP(m_dsp, &SNV::Filter::CreateDSPByType, k_soAceKillDSPType);
    m_filter->SetActive(true);
    // Without a shape: as an ambient filter it applies to every sound that lists it.
    SNV::FilterSystem::AddBoxGeometry(m_filter, nullptr);
    // Tells the destructor that the geometry was added; the early returns above leave it false.
    m_placed = true;
}

// Takes things down from the users to the used: first the samples, then their registrations, the
// filter's placement and last the mixer unit.
soAceKill::~soAceKill()
{
    for (SNV::Sound*& sound : m_sounds)
        if (sound != nullptr)
        {
            sound->Release();
            sound = nullptr;
        }
    // The sound manager is looked up again because it may no longer exist.
    if (soSoundManager* manager = SoManager())
        for (SNV::SoundProperties* properties : m_properties)
            if (properties != nullptr)
                manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
    // Needs the same filter and null shape that the constructor added.
    if (m_placed)
        SNV::FilterSystem::RemoveBoxGeometry(m_filter, nullptr);
    m_placed = false;
    if (m_filter != nullptr && m_dsp != nullptr)
    {
        m_filter->SetActive(false);
        // The unit is detached before its release, so the filter does not keep a pointer to a
        // freed unit.
        m_filter->RemoveDSP(m_dsp);
        m_filter->Reset();
        SNV_CHECK(m_dsp->release());
        // The unit is released directly through the mixer, so the resource count has to be lowered
        // by hand.
        SNV::AdjustResourceCount(SNV::ResourceType_DSP, -1);
    }
    m_dsp = nullptr;
}

// The cutoff and its target are kept. With the manager state at 0, the next Step sets the target
// to FullCutoff, and the zero ramp length makes the following sweep jump there.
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
    // Without either manager nothing advances: the state, the samples and the cutoff stay as they
    // are.
    if (aceKill == nullptr || killZone == nullptr)
        return;
    m_managerState = aceKill->state;
    m_killZone = killZone->IsActive();
    Advance(m_managerState, m_killZone, aceKill->tutorialMode);
}

// The order matters. A ramp set by Step is first applied by the next update's sweep, while a
// sample started by Step gets its volume and pause from UpdateSounds in the same update.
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
        // Scaled by the player's time scale, so slow motion stretches the sweep as well.
        m_rampTime += frameTime * stepScale;
        // The fraction is applied to the gap that is left and not to the starting gap, so the
        // sweep closes faster than a straight line. With a length of 1 s, steps of 0.25 s and a
        // gap of 1000, the gap becomes 750, 375, 93.75 and 0. A length of 0 gives 0 and jumps at
        // once.
        const float left = m_rampLength > m_rampTime ? 1.0f - m_rampTime / m_rampLength : 0.0f;
        m_currentCutoff = std::clamp(m_targetCutoff + (m_currentCutoff - m_targetCutoff) * left, 0.0f, FullCutoff);
        if (m_dsp != nullptr)
            SNV_CHECK(m_dsp->setParameter(SNV::Mixer::LowPass_Cutoff, m_currentCutoff));
    }
    // The exact comparison works because the last step lands on the target itself. A fully open
    // filter is switched off.
    m_filter->SetActive(m_currentCutoff != FullCutoff);
    m_filter->Update();
}

// Changes the state and traces it; sounds and ramps are up to the caller.
void soAceKill::Enter(int32_t state, const char* name)
{
    m_state = state;
    soAudio_Trace("soAceKill: State = %s.", name);
}

// Falls back to None without touching samples or cutoff. State None then clears them up once the
// manager reports 0.
void soAceKill::Invalid()
{
    crLog_WarningRepeated(s_soAceKillInvalidCount.Next(), "soAceKill: Invalid AceKill state encountered.");
    m_state = State_None;
}

// Starts from wherever the cutoff is now, so a ramp can interrupt another without a jump.
void soAceKill::Ramp(float length, float target)
{
    m_rampLength = length;
    m_rampTime = 0.0f;
    m_targetCutoff = target;
}

// Reuses a sample the slot still holds, otherwise creates one; returns null when neither is
// possible. Sounds started paused are let go by UpdateSounds after it has set their volume.
SNV::Sound* soAceKill::Start(int32_t sound, bool paused)
{
    if (m_sounds[sound] == nullptr && m_properties[sound] != nullptr)
        m_sounds[sound] = SNV::SoundSystem::CreateSample(m_properties[sound]);
    SNV::Sound* instance = m_sounds[sound];
    if (instance != nullptr)
    {
        // Play comes before the pause because UpdateSounds releases a sound that does not have the
        // playing state.
        instance->Play();
        if (paused)
            instance->SetPaused(true);
    }
    return instance;
}

// The stopped samples keep their slots until UpdateSounds finds them no longer playing and
// releases them.
void soAceKill::StopEnterAndLoop()
{
    for (int32_t sound : {Sound_Enter, Sound_Loop})
        if (m_sounds[sound] != nullptr)
            m_sounds[sound]->Stop();
    if (m_sounds[Sound_Enter] != nullptr)
        m_sounds[Sound_Enter]->SetEndCallback(nullptr, nullptr);
    // Cleared last, so that even an end callback run during Stop would leave the next loop waiting
    // for its own Enter sound.
    m_enterFinished = false;
}

void soAceKill::SetMuted(int32_t sound, bool mute)
{
    if (m_sounds[sound] != nullptr)
        m_sounds[sound]->SetMute(mute);
}

// Hands over from the Enter sound to the loop that has been waiting paused. The user pointer is
// the soAceKill that set the callback.
int32_t soAceKill::OnEnterEnd(SNV::Sound*, void* self)
{
    auto* aceKill = static_cast<soAceKill*>(self);
    if (SNV::Sound* loop = aceKill->m_sounds[Sound_Loop])
    {
        // The channel is unpaused here as well, so the loop follows straight on without waiting
        // for the next UpdateSounds.
        if (SNV::Mixer::Channel* channel = loop->GetChannel())
            SNV_CHECK(channel->setPaused(false));
        loop->SetPaused(false);
    }
    // Without this flag UpdateSounds would pause the loop again.
    aceKill->m_enterFinished = true;
    return 0;
}

// Set just when the sequence ends in the zone, so the breathing follows the Exit sound there and
// nowhere else.
int32_t soAceKill::OnExitEnd(SNV::Sound*, void* self)
{
    static_cast<soAceKill*>(self)->Start(Sound_Breathing, true);
    return 0;
}

// Follows the manager's state number s. Each state names the numbers it moves on and the number it
// waits on; anything else goes to Invalid. At most one transition happens per update.
void soAceKill::Step(int32_t s, bool inTheZone, bool tutorial)
{
    const soGameSettings* settings = SoManager() != nullptr ? SoManager()->GetGameSettings() : nullptr;
    // Without settings both minimums are FullCutoff, so the sequence runs with no audible
    // filtering.
    const float minimum = settings != nullptr ? settings->soAceKill_MinimumFrequency : FullCutoff;
    const float inTheZoneMinimum = settings != nullptr ? settings->soAceKill_MinimumInTheZoneFrequency : FullCutoff;
    // Loop and Enter are muted and not stopped, because Success can return to Active, where the
    // same samples are unmuted.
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
            // Runs on each idle update and takes the looping off whatever is left, so that it
            // plays out and UpdateSounds can release it.
            for (SNV::Sound* sound : m_sounds)
                if (sound != nullptr)
                    sound->SetLoopCount(0);
            // Sets the target without calling Ramp, so the 2 s opening begun on leaving the zone
            // keeps its own length and time.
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
            // A charge that is dropped goes back to where it came from: the zone while it is still
            // active, otherwise None.
            if (inTheZone)
                Enter(State_InTheZone, "InTheZone");
            else
                Enter(State_None, "None");
        }
        else if (s == 2)
        {
            // A length of 0 closes the filter in one step on the next sweep.
            Ramp(0.0f, minimum);
            m_active = true;
            if (m_sounds[Sound_Breathing] != nullptr)
                m_sounds[Sound_Breathing]->Stop();
            if (SNV::Sound* enter = Start(Sound_Enter, false))
                enter->SetEndCallback(&soAceKill::OnEnterEnd, this);
            // Started now but paused; OnEnterEnd lets it be heard when the Enter sound is over.
            Start(Sound_Loop, true);
            Enter(State_Active, "Active");
        }
        else if (s != 1)
            Invalid();
        break;
    case State_Active:
        // In tutorial mode a fall back to 0 counts as a success; outside it, 0 is invalid here.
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
            // The shot is heard on a failure only when the manager says it is due; on a success it
            // always starts.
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
            // Another ace kill follows directly, so the filter closes over 1 s and the muted
            // samples carry on.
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
                // The cutoff goes straight to the zone's own minimum, and the end of the Exit
                // sound brings in the breathing.
                Ramp(0.0f, inTheZoneMinimum);
                if (SNV::Sound* exit = Start(Sound_Exit, false))
                    exit->SetEndCallback(&soAceKill::OnExitEnd, this);
                Enter(State_InTheZone, "InTheZone");
            }
            else
            {
                // The filter needs no ramp here, since the success already set it to open fully.
                Start(Sound_Exit, false);
                Enter(State_None, "None");
            }
        }
        else if (s != 4)
            Invalid();
        break;
    case State_Failure:
        // Waits while the manager stays at 5 and plays nothing more.
        if (s == 0)
            Enter(State_None, "None");
        else if (s != 5)
            Invalid();
        break;
    case State_InTheZone:
        // Charging from the zone leaves the cutoff at the zone's minimum until the kill begins.
        if (s == 1)
            Enter(State_Charging, "Charging");
        else if (s == 0)
        {
            if (!inTheZone)
            {
                // Leaving the zone opens the filter gradually over 2 s. The state is None from the
                // next update on, and the ramp continues there.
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
    // Mix times slider, so a mix of 0.8 and a slider of 0.5 give 0.4.
    const float volume = manager != nullptr ? manager->MixOf(soSoundCategory_Effects) * manager->SliderOf(soSoundCategory_Effects) : 1.0f;
    for (int32_t i = 0; i < Sound_Count; ++i)
    {
        SNV::Sound* sound = m_sounds[i];
        if (sound == nullptr)
            continue;
        // Finished samples are released here, so the next Start creates a new one.
        if (!sound->HasState(SNV::SoundState_Playing))
        {
            sound->Release();
            m_sounds[i] = nullptr;
            continue;
        }
        // With the override set, the mutes chosen in Step stand. Otherwise a running cutscene
        // decides the mute of each sound except the shot, which is left alone.
        if (aceKill == nullptr || !aceKill->soundMuteOverride)
            if (i != Sound_Shot)
                sound->SetMute(cutscene);
        sound->SetVolume(volume);
        // This is where sounds started paused are released, except the loop, which also waits for
        // the Enter sound to end.
        sound->SetPaused(paused || (i == Sound_Loop && !m_enterFinished));
    }
}

// ---- Ocean ----

namespace
{
// The sine of 60 degrees, which gives each direction below a length of 1. The second set is the
// first one negated, so two updates together cover six bearings 60 degrees apart.
constexpr float k_soHalfRootThree = 0.8660254f;
// The two sets of three directions (x, z) the search alternates between.
constexpr float k_soOceanDirections[2][3][2] = {
    {{k_soHalfRootThree, 0.5f}, {0.0f, -1.0f}, {-k_soHalfRootThree, 0.5f}},
    {{0.0f, 1.0f}, {k_soHalfRootThree, -0.5f}, {-k_soHalfRootThree, -0.5f}},
};

// The user pointer is the physics scene; without one the ground is taken to lie at height 0.
float SoSceneTerrainHeight(const maVector3D& point, void* scene)
{
    return scene != nullptr ? static_cast<const twPhysicsSceneManager*>(scene)->GetTerrainHeight(point, nullptr) : 0.0f;
}
} // namespace

soOcean::soOcean()
{
    soSoundManager* manager = SoManager();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    m_properties = settings != nullptr ? settings->soOcean_SoundProperties : nullptr;
    // The manager needs no check of its own: properties that are not null came from its settings.
    if (m_properties != nullptr)
        manager->RegisterSoundProperties(m_properties, soSoundPool_InGame);
}

soOcean::~soOcean()
{
    // The stream goes before the properties it was made from are unregistered.
    ReleaseStream();
    if (soSoundManager* manager = SoManager(); manager != nullptr && m_properties != nullptr)
        manager->UnregisterSoundProperties(m_properties, soSoundPool_InGame);
}

void soOcean::ReleaseStream()
{
    if (m_stream != nullptr)
        m_stream->Release();
    m_stream = nullptr;
}

void soOcean::Reset()
{
    // With the stream gone the next sea found starts a new one.
    ReleaseStream();
    // Advance creates a stream when this is -1 or a nearer ring is found. An old value left here
    // would hold the new stream back.
    m_bestStep = -1;
    m_misses = 0;
}

// The midpoint of the last two finds, so a single new find moves the sound half as far as the find
// itself moved.
maVector3D soOcean::GetSoundPosition() const
{
    return maVector3D((m_shore[0].x + m_shore[1].x) * 0.5f, (m_shore[0].y + m_shore[1].y) * 0.5f,
                      (m_shore[0].z + m_shore[1].z) * 0.5f);
}

void soOcean::Update(float)
{
    if (m_ocean == nullptr || !m_ocean->Enabled || m_properties == nullptr)
        return;
    const slCamera* camera = gfxCamera_GetMainCamera();
    if (camera == nullptr)
        return;
    maVector3D position;
    camera->GetPosition(&position);
    Advance(position, &SoSceneTerrainHeight, twPhysicsSceneManager::GetInstance());
}

// Samples one ring in three directions per update, which spreads the search over many updates. A
// find restarts it at the innermost ring, and a miss moves it outwards.
void soOcean::Advance(const maVector3D& camera, TerrainHeight terrainHeight, void* user)
{
    if (m_ocean == nullptr)
        return;
    bool found = false;
    maVector3D result(0.0f, 0.0f, 0.0f);
    // Above this height no point is sampled and the update counts as a miss, so staying high ends
    // the stream in time.
    if (camera.y < kMaximumCameraHeight)
    {
        // Step 0 is a radius of one kRingStep, step 3 a radius of four.
        const float radius = kRingStep * float(m_searchStep + 1);
        for (const auto& direction : k_soOceanDirections[m_directionToggle ? 1 : 0])
        {
            const maVector3D point(camera.x + radius * direction[0], 0.0f, camera.z + radius * direction[1]);
            // Terrain above the sea level is land; terrain exactly at the level still counts as
            // sea.
            if (m_ocean->Height < terrainHeight(point, user))
                continue;
            // A running average in which the last hit weighs half: hits at x 0, 10 and 20 give 5
            // and then 12.5.
            result = found ? maVector3D((result.x + point.x) * 0.5f, 0.0f, (result.z + point.z) * 0.5f) : point;
            found = true;
        }
    }
    if (found)
    {
        // Later finds on the same or a farther ring still move the shore point below, but do not
        // touch the stream.
        if (m_bestStep == -1 || m_searchStep < m_bestStep)
        {
            m_bestStep = m_searchStep;
            if (m_stream == nullptr)
            {
                SNV::Stream* stream = SNV::SoundSystem::CreateStream(m_properties);
                if (stream != nullptr)
                {
                    stream->Load();
                    stream->Play();
                }
                m_stream = stream;
            }
        }
        // The two shore points are overwritten in turn, which keeps the latest two finds for
        // GetSoundPosition.
        m_shore[m_slotToggle ? 1 : 0] = result;
        m_slotToggle = !m_slotToggle;
        m_searchStep = 0;
        m_misses = 0;
    }
    else
    {
        // Counts 1 up to kSearchSteps and then returns to 1. Step 0 is tried again just after a
        // find.
        m_searchStep = m_searchStep % kSearchSteps + 1;
        // The stream survives kMaximumMisses misses in a row and is released on the next one, so
        // short gaps in the sea do not cut it off.
        if (++m_misses > kMaximumMisses)
        {
            m_bestStep = -1;
            ReleaseStream();
        }
    }
    if (m_stream != nullptr)
    {
        // The velocity is given as zero although the point moves from find to find, so those moves
        // cause no Doppler shift.
        m_stream->Set3DAttributes(GetSoundPosition(), maVector3D(0.0f, 0.0f, 0.0f));
        soEffectContext::Read().Apply(m_stream);
    }
    m_directionToggle = !m_directionToggle;
}

// ---- Weather ----

namespace
{
SNV::ReportCounter s_soNoStageCount;
} // namespace

soEnvironmentEffectsManager::~soEnvironmentEffectsManager()
{
    StopEffect();
}

// Rain takes precedence: a stage with Rain 0.2 and Snow 0.8 gets the rain effect.
const char* soEnvironmentEffectsManager::ChoosePath(const gfxStageSettings& stage, const char* rain, const char* snow,
                                                    const char* wind)
{
    if (stage.Rain > 0.0f)
    {
        soAudio_Trace("soEnvironmentEffectsManager is returning Rain effect!");
        return rain;
    }
    if (stage.Snow > 0.0f)
    {
        soAudio_Trace("soEnvironmentEffectsManager is returning Snow effect!");
        return snow;
    }
    soAudio_Trace("soEnvironmentEffectsManager is returning Wind effect! (no rain and no snow)");
    return wind;
}

// Half of kSpeedScale gives 0.5, and anything beyond the scale stays at 1.
float soEnvironmentEffectsManager::SpeedNormalised(float speed)
{
    return std::clamp(speed / kSpeedScale, 0.0f, 1.0f);
}

void soEnvironmentEffectsManager::StopEffect()
{
    // The effect is held by id and looked up at each use, so one that no longer exists is simply
    // forgotten.
    if (SNV::Effect* effect = SNV::EffectSystem::Get(m_effect))
    {
        effect->Stop(true);
        effect->Release();
    }
    m_effect = 0;
}

void soEnvironmentEffectsManager::Reset()
{
    StopEffect();
    // Makes the next Update take the stage and the player's id afresh.
    m_hasStage = false;
    m_playerId = -1;
}

void soEnvironmentEffectsManager::ApplyContext()
{
    SNV::Effect* effect = SNV::EffectSystem::Get(m_effect);
    if (effect == nullptr)
        return;
    const soEffectContext context = soEffectContext::Read();
    effect->SetPitch(context.frequency);
    effect->SetVolume(context.volume);
    effect->SetPaused(context.paused);
}

void soEnvironmentEffectsManager::Update(float)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Tried on each update until the environment has a stage. The player's id is read at the same
    // moment and then kept until Reset.
    if (!m_hasStage)
    {
        gfxEnvironment* environment = gfxEnvironment::GetInstance();
        TakeStage(environment != nullptr ? environment->GetCurrentStage() : nullptr,
                  entities != nullptr ? entities->GetPlayerEntityId() : -1);
    }
    const aiEntity* player = entities != nullptr && m_playerId != -1 ? entities->GetEntity(m_playerId) : nullptr;
    if (player == nullptr || m_effect == 0)
        return;
    const maVector3D position = player->GetPosition();
    const maVector3D velocity = player->GetVelocity();
    PlayerMotion motion;
    motion.speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // At height 500 over terrain of 120 this is 380.
    motion.groundDistance = position.y - SoSceneTerrainHeight(position, twPhysicsSceneManager::GetInstance());
    Drive(motion);
}

void soEnvironmentEffectsManager::TakeStage(const gfxStageSettings* stage, int32_t playerId)
{
    if (m_hasStage)
        return;
    // Leaves m_hasStage false, so the next update tries again.
    if (stage == nullptr)
    {
        crLog_WarningRepeated(s_soNoStageCount.Next(),
                              "Current stage settings is null! Environmental sound effect will not play!");
        return;
    }
    // Set before the effect is made, so a stage whose effect cannot be created is not tried again
    // on each update.
    m_hasStage = true;
    const soSoundManager* manager = SoManager();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    const char* path =
        settings != nullptr ? ChoosePath(*stage, settings->soEnvironmentEffectsManager_RainEffectPath.c_str(),
                                         settings->soEnvironmentEffectsManager_SnowEffectPath.c_str(),
                                         settings->soEnvironmentEffectsManager_WindEffectPath.c_str())
                            : "";
    if (path != nullptr && path[0] != '\0')
    {
        const maVector3D still(0.0f, 0.0f, 0.0f);
        m_effect = SNV::EffectSystem::CreatePointEffect(path, true, still, still, nullptr, nullptr);
        if (m_effect == 0)
            soAudio_Trace("effect is NULL after trying to create environment effect!");
    }
    if (SNV::Effect* effect = SNV::EffectSystem::Get(m_effect))
    {
        // Applied at once, so the effect has the right volume, pitch and pause before the first
        // Drive.
        ApplyContext();
        const soAceKill* aceKill = soAceKill::GetInstance();
        if (aceKill != nullptr && aceKill->GetFilter() != nullptr)
            effect->AddFilter(int32_t(aceKill->GetFilter()->GetUniqueId()));
    }
    m_playerId = playerId;
}

void soEnvironmentEffectsManager::Drive(const PlayerMotion& player)
{
    SNV::Effect* effect = SNV::EffectSystem::Get(m_effect);
    if (effect == nullptr)
        return;
    // Effects need not have both parameters; one that is missing is left out.
    if (SNV::Parameter* speed = effect->FindParameter("Speed Normalised"))
        speed->SetValue(SpeedNormalised(player.speed));
    if (SNV::Parameter* ground = effect->FindParameter("ground distance"))
        ground->SetValue(player.groundDistance);
    ApplyContext();
}
