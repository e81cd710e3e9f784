/*
 * Drives the looping and one-shot sounds of aircraft: climb, dive creak, flyby, dive and siren,
 * and the cockpit filter with its ambience. On an update, flight state is read from the entity
 * into a plain input struct (the cockpit takes a camera weight instead), and UpdateWith turns that
 * into thresholds, build-up values and effect parameters. Constructors register their sound data
 * with the manager and derive a squared cull distance where one is used; destructors release what
 * is playing and then unregister. Point effects are held as integer handles that are looked up
 * again at each use, with 0 meaning none, while samples and streams are held as pointers.
 */
#include "Sound/SO_FlightComponents.h"

#include <algorithm>
#include <cmath>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "SL_Camera.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_LevelManagers.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// Type id passed both to CreateDSPByType and to AddDSP, so the filter is given the same type as
// the DSP it receives.
constexpr int32_t k_soLowPassDSP = 19;

// Null properties or an absent manager make this a no-op, so callers may pass an optional property
// set without checking it first. The add and remove calls name the same pool and must stay paired.
void SoRegisterProperties(SNV::SoundProperties* properties, bool add)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (properties == nullptr || manager == nullptr)
        return;
    if (add)
        manager->RegisterSoundProperties(properties, soSoundPool_InGame);
    else
        manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
}

// Whether the event is in a loaded project.
bool SoEventFound(const char* path)
{
    // The event system must exist before the index lookups are made. Zero is a valid index and id,
    // hence the tests against negative values.
    if (path == nullptr || path[0] == '\0' || SNV::System::GetEventSystem() == nullptr)
        return false;
    return SNV::System::GetProjectIndex(path) >= 0 && SNV::System::GetEventID(path) >= 0;
}

// The event's monitor (its range and parameters), once the event is cached; none otherwise.
SNV::EffectMonitor* SoMonitor(const char* path)
{
    if (!SoEventFound(path))
        return nullptr;
    return SNV::EffectSystem::GetMonitor(SNV::System::GetProjectIndex(path), SNV::System::GetEventID(path));
}

// Takes the handle by reference and zeroes it even when no effect is found behind it, so a stale
// handle cannot block a later start that tests for 0. With mute set, the effect is silenced before
// it is released.
void SoReleaseEffect(uint32_t& handle, bool mute)
{
    if (SNV::Effect* effect = SNV::EffectSystem::Get(handle))
    {
        if (mute)
            effect->SetMute(true);
        effect->Release();
    }
    handle = 0;
}

// Copies one frame's position, velocity, pitch, volume and pause state to the effect. A handle
// whose effect has gone is ignored.
void SoFollowEffect(uint32_t handle, const soComponentUpdateInfo& info)
{
    if (SNV::Effect* effect = SNV::EffectSystem::Get(handle))
    {
        effect->SetPosition(info.position);
        effect->SetVelocity(info.velocity);
        effect->SetPitch(info.frequency);
        effect->SetVolume(info.volume);
        effect->SetPaused(info.paused);
    }
}
} // namespace

// Height component of the rotated local Z axis. For a unit quaternion this is the sine of an
// angle, from -1 to 1, not the angle itself; the callers treat positive values as climbing and
// negative ones as diving.
float soFlight_Pitch(const maQuaternion& q)
{
    return 2.0f * (q.y * q.z - q.w * q.x);
}

// Nose-down amount scaled by how close the speed is to the limit. A pitch of -0.9 at speed 180
// with limit 200 gives 0.9 * 180 / 200 = 0.81.
float soFlight_DiveFactor(float pitch, float speed, float limit)
{
    // Written as negated comparisons so that NaN also ends in 0. The positive limit also keeps the
    // clamp bounds in order and the division valid.
    if (!(limit > 0.0f) || !(pitch < -0.1f))
        return 0.0f;
    return std::fabs(pitch) * std::clamp(speed, 0.0f, limit) / limit;
}

// Gathers everything the UpdateWith methods need from the entity, so that they work on plain
// values. Without a speed limit row or a main camera, the matching fields keep their defaults.
soFlightInput soFlight_Read(const aiEntity& entity)
{
    soFlightInput input;
    input.pitch = soFlight_Pitch(entity.GetOrientation());
    input.speed = maVector3D::Length(entity.GetVelocity());
    if (const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(entity))
    {
        input.maxAirSpeed = row->MaxAirSpeed;
        input.climbMaxSpeedMultiplier = row->ClimbMaxSpeedMultiplier;
        input.diveMaxSpeedMultiplier = row->DiveMaxSpeedMultiplier;
    }
    input.dying = entity.IsDying();
    input.dead = entity.IsDead();
    const aiEntityType type = entity.type;
    input.aircraft = type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
                     type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        camera->GetPosition(&input.camera);
    // The entity type is checked before the logic data is cast, since the cast itself verifies
    // nothing. The stage is taken from the first queue slot, and just when that slot holds a
    // dive-bomb action; otherwise it keeps its default.
    if (type == aiEntityType_ComplexAIAircraft)
        if (const auto* logic = static_cast<const aiLogicComplex*>(entity.GetLogicData());
            logic != nullptr && !logic->actionQueue.IsEmpty() &&
            logic->actionQueue.m_slots[0].m_update == aiActionType_DiveBomb)
            input.diveBombStage = logic->actionQueue.m_slots[0].As<aiAction_DiveBomb>().phase;
    return input;
}

// Gives a newly created effect the ace-kill filter, if there is one, and the pitch, volume and
// pause state held by the component. A failed creation is tolerated because the handle is looked
// up first.
void soFlight_SetUpEffect(uint32_t handle, const soEntityEffectsComponent& component)
{
    SNV::Effect* effect = SNV::EffectSystem::Get(handle);
    if (effect == nullptr)
        return;
    const soAceKill* aceKill = soAceKill::GetInstance();
    if (aceKill != nullptr && aceKill->GetFilter() != nullptr)
        effect->AddFilter(int32_t(aceKill->GetFilter()->GetUniqueId()));
    effect->SetPitch(component.m_frequency);
    effect->SetVolume(component.m_volume);
    effect->SetPaused(component.m_paused);
}

// ---- Common ----

soCommonComponent::soCommonComponent(const soComponentSetup& setup, const soPlaneType* soundType, bool localPlayer)
    : soEntityEffectsComponent(setup), m_soundType(soundType), m_localPlayer(localPlayer)
{
    // The cull range is the larger of the climb event's audible range and the sample's maximum
    // distance, so neither sound is cut off by the other's shorter reach. With neither available
    // it stays 0, and any distance above zero culls the component.
    float range = 0.0f;
    if (m_localPlayer && m_soundType != nullptr && !m_soundType->ClimbEventPath.empty())
    {
        // The path is registered before the monitor is asked for, because the monitor is not
        // available until the event is cached.
        if (soSoundManager* manager = soSoundManager::GetInstance())
            manager->RegisterEventPath(m_soundType->ClimbEventPath.c_str(), soSoundPool_InGame);
        if (const SNV::EffectMonitor* monitor = SoMonitor(m_soundType->ClimbEventPath.c_str()))
        {
            m_climbParameter = monitor->FindParameter("climb");
            range = std::max(range, monitor->m_audibleRange);
        }
    }
    if (SNV::SoundProperties* properties = Properties())
    {
        SoRegisterProperties(properties, true);
        range = std::max(range, properties->MaxDistance);
    }
    // Kept squared so that it compares directly with distanceSquared, without a square root per
    // update.
    m_cullDistanceSquared = range * range;
}

// Playing sounds are released before the properties and event path they came from are
// unregistered. The conditions mirror the constructor's, so m_localPlayer and m_soundType must not
// change in between.
soCommonComponent::~soCommonComponent()
{
    soCommonComponent::Deactivate();
    SoRegisterProperties(Properties(), false);
    if (m_localPlayer && m_soundType != nullptr && !m_soundType->ClimbEventPath.empty())
        if (soSoundManager* manager = soSoundManager::GetInstance())
            manager->UnregisterEventPath(m_soundType->ClimbEventPath.c_str(), soSoundPool_InGame);
}

// Chooses the one sample set this component registers: the dive creak for the local player, the
// flyby for others. Constructor and destructor both go through here, which keeps registration
// balanced.
SNV::SoundProperties* soCommonComponent::Properties() const
{
    if (m_soundType == nullptr)
        return nullptr;
    return m_localPlayer ? m_soundType->DiveCreak_Properties : m_soundType->Flyby_Properties;
}

// Grows with steepness and with loss of speed, so a labouring climb scores highest. Pitch 0.5 at
// half the limit gives 0.5 * (1.3 - 0.5) = 0.4; at the full limit the factor is 0.3, and at
// standstill 1.3, so the result can exceed 1.
float soCommonComponent::ClimbValue(const soFlightInput& input)
{
    const float limit = input.climbMaxSpeedMultiplier * input.maxAirSpeed;
    if (!(limit > 0.0f) || !(input.pitch > 0.1f))
        return 0.0f;
    return std::fabs(input.pitch) * (1.3f - std::clamp(input.speed, 0.0f, limit) / limit);
}

// Predicts whether the aircraft is about to sweep past the camera, by comparing the vector to the
// camera now with the one after moving two velocity steps ahead. The pitch output is written just
// on success.
bool soCommonComponent::Flyby(const maVector3D& camera, const maVector3D& position, const maVector3D& velocity,
                              float* pitch)
{
    const maVector3D now(camera.x - position.x, camera.y - position.y, camera.z - position.z);
    const float nowSquared = maVector3D::LengthSquared(now);
    if (nowSquared >= kFlybyRangeSquared)
        return false;
    const maVector3D later(camera.x - (position.x + 2.0f * velocity.x), camera.y - (position.y + 2.0f * velocity.y),
                           camera.z - (position.z + 2.0f * velocity.z));
    const float laterSquared = maVector3D::LengthSquared(later);
    const float lengths = std::sqrt(nowSquared * laterSquared);
    // If either vector has no length the cosine is set to 1, which fails the next test instead of
    // dividing by zero.
    const float cosine = lengths > 0.0f ? maVector3D::Dot(now, later) / lengths : 1.0f;
    // A cosine below -0.7 means the camera changes from one side of the aircraft to nearly the
    // opposite one. The predicted point must also lie outside the range, so slow passes that
    // linger near the camera do not count.
    if (!(cosine < -0.7f) || !(laterSquared > kFlybyRangeSquared))
        return false;
    // The predicted distance sets the pitch: once past the range test, 450 gives 1.5, 1200 gives 4
    // and is capped at 2, and more than 1500 is refused.
    const float h = std::sqrt(laterSquared) / 300.0f;
    if (h > 5.0f)
        return false;
    *pitch = std::clamp(h, 1.0f, 2.0f);
    return true;
}

void soCommonComponent::ReleaseAll()
{
    SoReleaseEffect(m_effect, false);
    soSample_Release(m_creakSample);
    soSample_Release(m_flybySample);
}

// Does nothing when already inactive, so it can be called on every culled update and again from
// the destructor.
void soCommonComponent::Deactivate()
{
    if (!m_active)
        return;
    ReleaseAll();
    m_active = false;
    m_volume = 0.0f;
}

// Silences the component at the moment of dying but leaves m_active set, so a later Deactivate
// still does its full work.
void soCommonComponent::OnEntityDying(const evEvent_EntityDying&)
{
    if (m_active)
        ReleaseAll();
}

void soCommonComponent::Update(const soComponentUpdateInfo& info)
{
    UpdateWith(info, m_entity != nullptr ? soFlight_Read(*m_entity) : soFlightInput());
}

void soCommonComponent::UpdateWith(const soComponentUpdateInfo& info, const soFlightInput& input)
{
    soEntityEffectsComponent::Update(info);
    // Beyond range, disabled or inactive components drop their sounds here and skip the rest of
    // the update.
    if (info.distanceSquared > m_cullDistanceSquared || !m_enabled || !info.active)
    {
        Deactivate();
        return;
    }
    Activate();
    if (m_localPlayer)
    {
        m_diveFactor = soFlight_DiveFactor(input.pitch, input.speed, input.diveMaxSpeedMultiplier * input.maxAirSpeed);
        SNV::SoundProperties* creak = m_soundType != nullptr ? m_soundType->DiveCreak_Properties : nullptr;
        // The creak starts at a factor of 0.8 and is not restarted while a sample is held. This
        // test must come before m_diveFactor is overwritten with the climb value below, or a
        // steep, slow climb would trigger it: pitch 0.9 at a fifth of the limit gives 0.99.
        if (m_diveFactor >= 0.8f && m_creakSample == nullptr && creak != nullptr)
        {
            ++m_creakStarts;
            m_creakSample = SNV::SoundSystem::CreateSample(creak);
            if (m_creakSample != nullptr)
            {
                m_creakSample->SetVolume(info.volume);
                m_creakSample->SetFrequency(info.frequency);
                m_creakSample->Play();
            }
        }
        const bool climbing = input.pitch > 0.1f;
        const float climb = ClimbValue(input);
        if (climbing)
            m_diveFactor = climb;
        // Three cases follow: a live effect is updated while climbing, a live effect is released
        // once the climb ends, and a climb with no live effect creates one. Looking up the handle
        // as well as testing it lets an effect that has ended be replaced.
        if (m_effect != 0 && SNV::EffectSystem::Get(m_effect) != nullptr)
        {
            if (climbing)
            {
                SoFollowEffect(m_effect, info);
                SNV::Effect* effect = SNV::EffectSystem::Get(m_effect);
                // An index of -1 means the event has no climb parameter, so the effect still
                // follows the aircraft but gets no climb value.
                if (SNV::Parameter* parameter = m_climbParameter != -1 ? effect->GetParameter(m_climbParameter) : nullptr)
                    parameter->SetValue(climb);
            }
            else
            {
                SoReleaseEffect(m_effect, false);
            }
        }
        else if (climbing && m_soundType != nullptr && !m_soundType->ClimbEventPath.empty())
        {
            m_effect = SNV::EffectSystem::CreatePointEffect(m_soundType->ClimbEventPath.c_str(), true, info.position,
                                                            info.velocity, nullptr, nullptr);
            soFlight_SetUpEffect(m_effect, *this);
        }
    }
    else if (m_flybySample == nullptr && input.aircraft && Flyby(input.camera, info.position, info.velocity, &m_flybyPitch))
    {
        SNV::SoundProperties* flyby = m_soundType != nullptr ? m_soundType->Flyby_Properties : nullptr;
        if (flyby != nullptr)
        {
            // Counted before creation, so this counts attempts, including those where no sample
            // comes back.
            ++m_flybyStarts;
            m_flybySample = SNV::SoundSystem::CreateSample(flyby);
            if (m_flybySample != nullptr)
            {
                m_flybySample->SetVolume(info.volume);
                m_flybySample->SetFrequency(info.frequency);
                m_flybySample->Play();
            }
        }
    }
    soSample_Follow(m_creakSample, info, info.volume);
    // The flyby follows a copy of the info with its own pitch: 1.5 at frequency 1.1 gives 1.65.
    // Flyby is not evaluated while a sample is held, so the pitch picked at the start stays fixed
    // for that sample.
    soComponentUpdateInfo flyby = info;
    flyby.frequency = m_flybyPitch * info.frequency;
    soSample_Follow(m_flybySample, flyby, info.volume);
}

// ---- Dive ----

soDiveComponent::soDiveComponent(const soComponentSetup& setup, bool localPlayer)
    : soEntityEffectsComponent(setup), m_eventPath(localPlayer ? kPlayerEventPath : kEventPath)
{
    float range = 0.0f;
    m_sirenProperties = soSoundManager::GetInstance() != nullptr ? soSoundManager::FindSoundProperties(kSirenPath)
                                                                 : nullptr;
    if (m_sirenProperties != nullptr)
    {
        SoRegisterProperties(m_sirenProperties, true);
        range = m_sirenProperties->MaxDistance;
    }
    // The path is registered just when the event exists, and m_registeredPath records it so that
    // the destructor undoes exactly what was done here.
    if (SoEventFound(m_eventPath))
    {
        if (soSoundManager* manager = soSoundManager::GetInstance())
        {
            manager->RegisterEventPath(m_eventPath, soSoundPool_InGame);
            m_registeredPath = true;
        }
        if (const SNV::EffectMonitor* monitor = SoMonitor(m_eventPath))
            range = std::max(range, monitor->m_audibleRange);
    }
    m_cullDistanceSquared = range * range;
}

soDiveComponent::~soDiveComponent()
{
    soDiveComponent::Deactivate();
    if (soSoundManager* manager = soSoundManager::GetInstance(); manager != nullptr && m_registeredPath)
        manager->UnregisterEventPath(m_eventPath, soSoundPool_InGame);
    SoRegisterProperties(m_sirenProperties, false);
}

// The effect is muted before release, unlike the release in UpdateWith when the dive value drops
// to 0. Build-up and peak height are cleared too, so the next activation starts from nothing.
void soDiveComponent::Deactivate()
{
    if (!m_active)
        return;
    SoReleaseEffect(m_effect, true);
    soSample_Release(m_sirenSample);
    m_diveBuild = 0.0f;
    m_diveValue = 0.0f;
    m_peakHeight = 0.0f;
    m_active = false;
}

// Returns the dive intensity from 0 to 1 and advances m_diveBuild. A dying aircraft is judged by
// height lost since its peak, a flying one by speed and nose-down pitch.
float soDiveComponent::StepDiveValue(const soComponentUpdateInfo& info, const soFlightInput& input)
{
    float value = 0.0f;
    if (input.dying)
    {
        const float h = info.position.y;
        // A new peak restarts the build-up, and the value is 0 for that update, since the fall is
        // measured from the highest point reached.
        if (h > m_peakHeight)
        {
            m_peakHeight = h;
            m_diveBuild = 0.0f;
        }
        if (m_peakHeight > h)
        {
            // The fall rate is 0 at the peak, 1 at 40 percent of it and more below that. With a
            // peak of 1000 and a height of 700 it is 1 - 300 / 600 = 0.5, so a time step of 0.1
            // adds 0.05.
            const float fall = 1.0f - (h - 0.4f * m_peakHeight) / (0.6f * m_peakHeight);
            m_diveBuild = std::clamp(fall * info.timeStep + m_diveBuild, 0.0f, 1.0f);
            // Taking the larger of the build-up and the last value keeps the sound from dropping
            // back when an aircraft starts dying in mid-dive.
            value = std::min(std::max(m_diveBuild, m_diveValue), 1.0f);
        }
    }
    else
    {
        const float s = input.maxAirSpeed > 0.0f ? std::clamp(input.speed / input.maxAirSpeed, 0.0f, 1.0f) : 0.0f;
        const float n = -input.pitch;
        // Steeper than 0.4 the build-up grows, otherwise it drains at 0.25 per unit of time, four
        // units from full to empty. At full speed with n at 0.8 the rate is 0.7 + 0.24 = 0.94, so
        // a step of 0.1 adds 0.094.
        if (n > 0.4f)
            m_diveBuild += (0.7f * s + 0.3f * n) * info.timeStep;
        else
            m_diveBuild -= 0.25f * info.timeStep;
        m_diveBuild = std::clamp(m_diveBuild, 0.0f, 1.0f);
        value = s * n * m_diveBuild;
    }
    // In a climb n is negative and so is the product; the clamp turns that into 0, which makes
    // UpdateWith release the effect.
    return std::clamp(value, 0.0f, 1.0f);
}

void soDiveComponent::Update(const soComponentUpdateInfo& info)
{
    UpdateWith(info, m_entity != nullptr ? soFlight_Read(*m_entity) : soFlightInput());
}

void soDiveComponent::UpdateWith(const soComponentUpdateInfo& info, const soFlightInput& input)
{
    if (!info.active || info.distanceSquared > m_cullDistanceSquared || input.dead ||
        info.position.y < kLowestHeight)
    {
        Deactivate();
        return;
    }
    if (!m_active)
    {
        m_diveBuild = 0.0f;
        m_diveValue = 0.0f;
        m_peakHeight = 0.0f;
        m_effect = 0;
        m_active = true;
    }
    soEntityEffectsComponent::Update(info);
    // The siren is triggered by the change into stage 1, not by being in it: stages 0, 1, 1, 2
    // start it once. A negative stage leaves the remembered phase alone.
    if (input.diveBombStage >= 0 && input.diveBombStage != m_lastActionPhase)
    {
        m_lastActionPhase = input.diveBombStage;
        if (m_lastActionPhase == 1 && m_sirenProperties != nullptr)
        {
            // A siren still playing from an earlier dive is let go first.
            soSample_Release(m_sirenSample);
            ++m_sirenStarts;
            m_sirenSample = soSample_Play(m_sirenProperties);
        }
    }
    // While dying, StepDiveValue reads the previous m_diveValue, so the member must not be cleared
    // before this call.
    m_diveValue = StepDiveValue(info, input);
    if (m_diveValue > 0.0f && m_effect == 0)
        m_effect = SNV::EffectSystem::CreatePointEffect(m_eventPath, true, info.position, info.velocity, nullptr,
                                                        nullptr);
    // The lookup comes after the creation above, so a new effect can receive its volume, pitch and
    // dive parameter in the same update.
    if (SNV::Effect* effect = SNV::EffectSystem::Get(m_effect))
    {
        if (m_diveValue > 0.0f)
        {
            SoFollowEffect(m_effect, info);
            if (SNV::Parameter* parameter = effect->GetParameter(0))
                parameter->SetValue(m_diveValue);
        }
        else
        {
            SoReleaseEffect(m_effect, false);
        }
    }
    soSample_Follow(m_sirenSample, info, info.volume);
}

// ---- Cockpit ----

soCockpit::soCockpit(const soComponentSetup& setup) : soEntityEffectsComponent(setup)
{
    // If the filter or the DSP cannot be obtained, m_dsp stays null and the destructor skips the
    // filter teardown. The ambience is set up regardless.
    m_cockpitFilter = soSoundManager::FindFilter(kFilterPath);
    if (m_cockpitFilter == nullptr)
    {
        crLog_Warning("Failed to find filter <%s> for cockpit.", kFilterPath);
    }
    else if ((m_dsp = SNV::Filter::CreateDSPByType(k_soLowPassDSP)) != nullptr)
    {
        SNV_CHECK(m_dsp->setParameter(SNV::Mixer::LowPass_Cutoff, 10000.0f));
        m_cockpitFilter->AddDSP(m_dsp, &SNV::Filter::CreateDSPByType, k_soLowPassDSP);
        SNV::FilterSystem::AddBoxGeometry(m_cockpitFilter, nullptr);
    }
    m_ambienceProperties =
        soSoundManager::GetInstance() != nullptr ? soSoundManager::FindSoundProperties(kAmbiencePath) : nullptr;
    SoRegisterProperties(m_ambienceProperties, true);
}

soCockpit::~soCockpit()
{
    soSample_Release(m_ambienceStream);
    SoRegisterProperties(m_ambienceProperties, false);
    if (m_cockpitFilter != nullptr && m_dsp != nullptr)
    {
        // The DSP is detached from the filter before it is released, otherwise the filter would
        // still refer to a freed object. The release goes straight to the DSP, so the resource
        // count is lowered by hand.
        SNV::FilterSystem::RemoveBoxGeometry(m_cockpitFilter, nullptr);
        m_cockpitFilter->SetActive(false);
        m_cockpitFilter->RemoveDSP(m_dsp);
        m_cockpitFilter->Reset();
        SNV_CHECK(m_dsp->release());
        SNV::AdjustResourceCount(SNV::ResourceType_DSP, -1);
    }
    m_dsp = nullptr;
}

void soCockpit::Activate()
{
    if (m_active)
        return;
    m_active = true;
    if (m_cockpitFilter != nullptr)
        m_cockpitFilter->SetActive(true);
    // Restarting the timer on entry means a full period must pass in the cockpit before the first
    // ambience plays.
    m_ambienceTimer = 0.0f;
}

// Switches the filter off but leaves a playing ambience alone; UpdateWith keeps following it
// outside the cockpit.
void soCockpit::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_cockpitFilter != nullptr)
        m_cockpitFilter->SetActive(false);
}

void soCockpit::Update(const soComponentUpdateInfo& info)
{
    UpdateWith(info, gfxCamera_GetManipulatorWeight(gfxCamera_CockpitManipulator));
}

void soCockpit::UpdateWith(const soComponentUpdateInfo& info, float cameraWeight)
{
    soEntityEffectsComponent::Update(info);
    // An exact comparison: the cockpit counts as entered when the camera is fully there, so a
    // weight of 0.99 during a blend keeps the filter off.
    if (cameraWeight == 1.0f)
        Activate();
    else
        Deactivate();
    if (m_active)
    {
        m_ambienceTimer += info.timeStep;
        // The timer goes back to 0 rather than keeping the excess, so the gap between starts is at
        // least kAmbiencePeriod.
        if (m_ambienceTimer > kAmbiencePeriod)
        {
            m_ambienceTimer = 0.0f;
            ++m_ambienceStarts;
            // An ambience still playing is let go before the next.
            soSample_Release(m_ambienceStream);
            if (m_ambienceProperties != nullptr)
                if (SNV::Stream* stream = SNV::SoundSystem::CreateStream(m_ambienceProperties))
                {
                    stream->Load();
                    stream->Play();
                    m_ambienceStream = stream;
                }
        }
    }
    // Runs whether or not the cockpit is active, as does the filter update, so a stream begun
    // inside still gets current volume and pause state after the view changes.
    soSample_Follow(m_ambienceStream, info, info.volume);
    if (m_cockpitFilter != nullptr)
        m_cockpitFilter->Update();
}
