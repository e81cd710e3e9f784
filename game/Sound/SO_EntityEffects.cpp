/*
 * Drives the sounds of planes, vehicles and ships in a mission. A listener owns the handlers,
 * found by entity id: CreateHandlers makes them from the mission's placements, BindEntities gives
 * them their entities, Update steps them, and Reset takes their sounds away but keeps the
 * handlers. A plane's sounds live in components that share one record of values per update;
 * vehicle and ship handlers hold the engine and alarm samples themselves and use components for
 * turrets and damage. Game events enter through static callbacks, which pass them to the handlers
 * stored under the entity's id.
 */
#include "Sound/SO_EntityEffects.h"

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerLogic.h"
#include "AI/World/AI_ComponentAccess.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/Records/SO_ShipType.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_LevelManagers.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/World/AI_ModelInstances.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Sound/SO_FlightComponents.h"
#include "Sound/SO_WeaponComponents.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The weapon types of the gun slots.
constexpr int32_t k_soMachineGun = 1;
constexpr int32_t k_soCannon = 2;
constexpr int32_t k_soJazz = 9;
// Firing flags.
constexpr uint32_t k_soFiringTurret = 2;

// Left squared because the callers compare it with squared ranges, which saves the root.
float SoDistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}
} // namespace

// ---- Components ----

soEntityEffectsComponent::soEntityEffectsComponent(const soComponentSetup& setup)
    : m_entity(setup.entity), m_physics(setup.physics), m_playerControls(setup.playerControls),
      m_handler(setup.handler)
{
}

// Stores the update's values for code that runs outside an update or without the record: Activate
// creates the engine effect at m_position, and PlayHit places a hit relative to it. Derived
// updates therefore call this before they activate.
void soEntityEffectsComponent::Update(const soComponentUpdateInfo& info)
{
    m_aceKill = info.aceKill;
    m_paused = info.paused;
    m_volume = info.volume;
    m_frequency = info.frequency;
    m_position = info.position;
    m_velocity = info.velocity;
}

// Deactivate goes first, while the entity, physics and handler pointers are still set. Afterwards
// the component is detached and paused, with volume and frequency at zero.
void soEntityEffectsComponent::ReleaseSounds()
{
    Deactivate();
    m_aceKill = false;
    m_position = maVector3D(0.0f, 0.0f, 0.0f);
    m_velocity = maVector3D(0.0f, 0.0f, 0.0f);
    m_entity = nullptr;
    m_physics = nullptr;
    m_playerControls = nullptr;
    m_handler = nullptr;
    m_paused = true;
    m_volume = 0.0f;
    m_frequency = 0.0f;
}

// ---- Engine ----

namespace
{
// The order must match the Parameter_ enumerators, since Activate uses the same index for this
// table and for m_parameters.
constexpr const char* k_soEngineParameterNames[soEngineComponent::Parameter_Count] = {"rpm", "load", "crossfade",
                                                                                      "speed normalised"};
} // namespace

// Takes the pointer by reference and leaves it null, so a repeated call does nothing and the
// owner's null test tells whether a sample is held.
void soSample_Release(SNV::Sound*& sample)
{
    if (sample != nullptr)
        sample->Release();
    sample = nullptr;
}

// A sample that still plays follows the record; one that stopped is released.
void soSample_Follow(SNV::Sound*& sample, const soComponentUpdateInfo& info, float volume)
{
    if (sample == nullptr)
        return;
    // A sample that ran out by itself is dropped here, which nulls the owner's pointer. That is
    // what lets the backfire, war speed and alarm code start a new one, as they do so only while
    // their pointer is null.
    if (!sample->HasState(SNV::SoundState_Playing))
    {
        soSample_Release(sample);
        return;
    }
    sample->Set3DAttributes(info.position, info.velocity);
    sample->SetFrequency(info.frequency);
    sample->SetVolume(volume);
    sample->SetPaused(info.paused);
}

// Returns null when there is no record or the sample cannot be created; the caller owns a returned
// sample and gives it up through soSample_Release.
SNV::Sound* soSample_Play(SNV::SoundProperties* properties)
{
    SNV::Sound* sample = properties != nullptr ? SNV::SoundSystem::CreateSample(properties) : nullptr;
    if (sample != nullptr)
        sample->Play();
    return sample;
}

soEngineComponent::soEngineComponent(const soComponentSetup& setup, const soPlaneType* soundType, bool localPlayer)
    : soEntityEffectsComponent(setup), m_soundType(soundType), m_localPlayer(localPlayer)
{
    // The sound module's generator: the simulation's never sees sound.
    m_speedVariation = 0.8f + utlRandom_FloatTimes(&SNV::SoundProperties::GetRandom(), 0.4f);
    // Without an engine entry nothing is registered and no reverb is fetched, but the component
    // stays usable: the later methods test for the missing entry themselves.
    const soPlaneEngineType* engine = GetEngineType();
    if (engine == nullptr)
    {
        crLog_Warning("soEngineComponent: No engine database entry set for <%s>.",
                      soundType != nullptr ? soundType->GetName() : "");
        return;
    }
    if (soSoundManager* manager = soSoundManager::GetInstance())
    {
        // The destructor walks the same records and paths to unregister them, so an entry added
        // here must be added there too.
        for (SNV::SoundProperties* properties :
             {engine->Startup_Properties, engine->Backfire_Properties, engine->WarSpeed_Properties})
            if (properties != nullptr)
                manager->RegisterSoundProperties(properties, soSoundPool_InGame);
        for (const crString* path : {&engine->EngineEventPath, &soundType->AI_EngineEventPath})
            if (!path->empty())
                manager->RegisterEventPath(path->c_str(), soSoundPool_InGame);
        if (localPlayer)
        {
            m_reverbFilter = manager->GetGroundReverbFilter();
            m_reverbDsp = manager->GetGroundReverbDSP();
            // The same level that ReverbLevel gives from altitude 75 upwards, used until
            // DriveEffect sets one from the real altitude.
            if (m_reverbDsp != nullptr)
                SNV_CHECK(m_reverbDsp->setParameter(1, -2000.0f));
        }
    }
}

soEngineComponent::~soEngineComponent()
{
    // Stops the effect and samples before the records and event paths they were made from are
    // unregistered. The sound type is read again here, so it must outlive the component.
    Deactivate();
    const soPlaneEngineType* engine = GetEngineType();
    soSoundManager* manager = soSoundManager::GetInstance();
    if (engine == nullptr || manager == nullptr)
        return;
    for (SNV::SoundProperties* properties :
         {engine->Startup_Properties, engine->Backfire_Properties, engine->WarSpeed_Properties})
        if (properties != nullptr)
            manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
    for (const crString* path : {&engine->EngineEventPath, &m_soundType->AI_EngineEventPath})
        if (!path->empty())
            manager->UnregisterEventPath(path->c_str(), soSoundPool_InGame);
}

const soPlaneEngineType* soEngineComponent::GetEngineType() const
{
    return m_soundType != nullptr ? m_soundType->PlaneEngineType : nullptr;
}

void soEngineComponent::Activate()
{
    // UpdateWith calls this on each update in range, so the work below is done once per
    // activation.
    if (m_active)
        return;
    const soPlaneEngineType* engine = GetEngineType();
    const char* path = nullptr;
    // The local player's engine uses the engine entry's event, other planes the AI event of the
    // sound type. With an empty path no effect is made and m_effect keeps its value, which
    // Deactivate leaves at 0.
    if (m_localPlayer)
        path = engine != nullptr ? engine->EngineEventPath.c_str() : nullptr;
    else if (m_soundType != nullptr && !m_soundType->AI_EngineEventPath.empty())
        path = m_soundType->AI_EngineEventPath.c_str();
    if (path != nullptr && path[0] != '\0')
        m_effect = SNV::EffectSystem::CreatePointEffect(path, true, m_position, m_velocity, nullptr, nullptr);
    SNV::Effect* effect = SNV::EffectSystem::Get(m_effect);
    // Looks the indices up once per activation. A name the effect lacks gives -1, and DriveEffect
    // skips that parameter.
    for (int32_t i = 0; i < Parameter_Count; ++i)
        m_parameters[i] = effect != nullptr ? effect->FindParameterIndex(k_soEngineParameterNames[i]) : -1;
    if (effect != nullptr)
    {
        soFlight_SetUpEffect(m_effect, *this);
        if (m_localPlayer && m_reverbFilter != nullptr)
            effect->AddFilter(int32_t(m_reverbFilter->GetUniqueId()));
        // The player's engine goes through the cockpit's filter too.
        const auto* cockpit = m_localPlayer && m_handler != nullptr
                                  ? dynamic_cast<const soCockpit*>(m_handler->GetComponent(soEntityEffectsHandler::Component_Cockpit))
                                  : nullptr;
        // Build creates the cockpit after the engine, so it could not be found in the engine's
        // constructor; it can be found here because activation comes from an update.
        if (cockpit != nullptr && cockpit->GetFilter() != nullptr)
            effect->AddFilter(int32_t(cockpit->GetFilter()->GetUniqueId()));
    }
    // Current and target rpm both start at the idle fraction, so an engine that comes back into
    // range does not sweep up from an old value. Without an engine entry the fraction is 0.5.
    const bool onGround = m_entity != nullptr && m_entity->IsOnGround();
    const float lowest = engine == nullptr ? 0.5f : onGround ? engine->RPMFractionMinimum : engine->RPMFractionMinimumInAir;
    m_rpm = lowest;
    m_targetRpm = lowest;
    // Set even when no effect could be created, so a failed creation is not tried again on each
    // update but only after the next Deactivate.
    m_active = true;
    m_engineStopped = false;
}

void soEngineComponent::ReleaseSamples()
{
    soSample_Release(m_backfireSample);
    soSample_Release(m_warSpeedSample);
}

// Gives up the effect and both samples. The reverb latch, the load and the war speed ramp are not
// reset, so they carry over to the next activation.
void soEngineComponent::Deactivate()
{
    if (!m_active)
        return;
    if (SNV::Effect* effect = SNV::EffectSystem::Get(m_effect))
    {
        effect->Stop(true);
        effect->Release();
    }
    m_effect = 0;
    ReleaseSamples();
    m_active = false;
    m_engineStopped = false;
    m_volume = 0.0f;
}

// A dying plane keeps its engine effect and loses its one-shot samples. The flag makes StepRpm aim
// at 0.2, so the engine winds down instead of cutting out; the dead event then ends it through
// Deactivate.
void soEngineComponent::OnEntityDying(const evEvent_EntityDying&)
{
    if (!m_active)
        return;
    ReleaseSamples();
    m_engineStopped = true;
}

void soEngineComponent::OnEntityDead(const evEvent_EntityDead&)
{
    Deactivate();
}

// Moves the rpm a fraction RPMSmooth of the way to a target. For the player the target is the
// current rpm plus throttle times ThrottleMaxRPM: rpm 0.6, throttle 0.5 and a maximum of 0.4 aim
// at 0.8, and with RPMSmooth 0.1 the rpm becomes 0.62. For other planes it is the speed as a
// fraction of the maximum, or 1 without a maximum. The step holds no time factor, so a second call
// in one update would advance the rpm twice.
float soEngineComponent::StepRpm(const soEngineInput& input)
{
    const soPlaneEngineType* engine = GetEngineType();
    if (engine == nullptr)
        return m_rpm;
    const float lowest = input.onGround ? engine->RPMFractionMinimum : engine->RPMFractionMinimumInAir;
    const float demand = input.warSpeed ? 1.0f : input.localPlayer ? input.throttle : 1.0f;
    // Used as it stands by a stopped engine, which skips the block below and with it the idle
    // floor, so it may sink under the idle fraction.
    float target = 0.2f;
    if (!m_engineStopped)
    {
        if (input.localPlayer)
        {
            // With no throttle the rpm drifts by ThrottleDecayRate towards idle from either side;
            // the floor below keeps the target from passing under it.
            if (std::fabs(demand) <= FLT_EPSILON)
                target = m_rpm < lowest ? m_rpm + engine->ThrottleDecayRate : m_rpm - engine->ThrottleDecayRate;
            else
                target = m_rpm + demand * engine->ThrottleMaxRPM;
            target = std::min(target, 1.0f);
        }
        else
        {
            target = input.maxAirSpeed > 0.0f ? std::min(input.speed / input.maxAirSpeed, 1.0f) : 1.0f;
        }
        // Negative throttle can push the player's target far down; this holds a running engine at
        // the idle fraction for its place, on the ground or in the air.
        target = std::max(target, lowest);
    }
    m_targetRpm = target;
    m_rpm += (target - m_rpm) * engine->RPMSmooth;
    return m_rpm;
}

float soEngineComponent::StepLoad()
{
    const soPlaneEngineType* engine = GetEngineType();
    if (engine == nullptr)
        return m_load;
    const float target = ((m_targetRpm - m_rpm) * engine->LoadScale + 1.0f) * 0.5f;
    m_load += (target - m_load) * engine->LoadSmooth;
    return m_load;
}

float soEngineComponent::Crossfade(const soEngineInput& input)
{
    m_crossfade = soFlight_DiveFactor(input.pitch, input.speed, input.diveMaxSpeedMultiplier * input.maxAirSpeed);
    return m_crossfade;
}

// Goes from -100 near the ground to -2000 high up. Altitude 40 gives 35 / 70 = 0.5 and so -1000;
// below 8.5 the factor is held at 0.05, and from 75 on at 1.
float soEngineComponent::ReverbLevel(float altitude)
{
    return -2000.0f * std::clamp((altitude - 5.0f) / 70.0f, 0.05f, 1.0f);
}

// Returns true, and writes the level, only below kReverbHeight and after the plane has once been
// airborne above it. A plane that starts on the ground therefore takes off without the reverb and
// gets it when it comes low again. Nothing in this method clears the latch.
bool soEngineComponent::StepReverb(const soEngineInput& input, float* level)
{
    if (!m_reverbArmed)
        m_reverbArmed = !input.onGround && input.altitude > kReverbHeight;
    if (!m_reverbArmed || input.altitude >= kReverbHeight)
        return false;
    *level = ReverbLevel(input.altitude);
    return true;
}

void soEngineComponent::StepWarSpeed(bool engaged, float timeStep)
{
    m_warSpeed = engaged ? std::min(m_warSpeed + timeStep, 1.0f) : std::max(m_warSpeed - timeStep, 0.0f);
}

// Gathers what the engine needs from the entity into plain values, so the stepping methods need no
// game objects. Without an entity the defaults of soEngineInput are returned, apart from the local
// player flag.
soEngineInput soEngineComponent::ReadInput() const
{
    soEngineInput input;
    input.localPlayer = m_localPlayer;
    if (m_entity == nullptr)
        return input;
    input.onGround = m_entity->IsOnGround();
    input.dying = m_entity->IsDying() || m_entity->IsDead();
    const maVector3D position = m_entity->GetPosition();
    const maVector3D velocity = m_entity->GetVelocity();
    input.speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // Without a row both speed limits keep their defaults from soEngineInput.
    if (const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(*m_entity))
    {
        input.maxAirSpeed = row->MaxAirSpeed;
        input.diveMaxSpeedMultiplier = row->DiveMaxSpeedMultiplier;
    }
    input.pitch = soFlight_Pitch(m_entity->GetOrientation());
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    // Height above the terrain under the plane; without a physics scene it is the height above
    // zero.
    input.altitude = position.y - (scene != nullptr ? scene->GetTerrainHeight(position, nullptr) : 0.0f);
    if (m_localPlayer)
    {
        // The cast is unchecked. It relies on soPlaneEffectsHandler::Init, which fills
        // playerControls from the entity's logic data for the local player and leaves it null for
        // other planes.
        if (m_playerControls != nullptr)
            input.throttle = aiPlayerLogic_ReadInput(*static_cast<const aiPlayerLogic*>(m_playerControls)).throttle;
        const auto* controls = static_cast<const aiPlayerFlightControls*>(aiEntity_GetControlsData(*m_entity));
        // War speed counts only at a control value of exactly 1, on an active plane that is
        // neither dying nor dead.
        input.warSpeed = !input.dying && m_entity->IsActive() && controls != nullptr &&
                         controls->m_controls.m_warspeed == 1.0f;
    }
    return input;
}

void soEngineComponent::Update(const soComponentUpdateInfo& info)
{
    UpdateWith(info, ReadInput());
}

// Does the update with the input passed in, so it can be driven without an entity. Disabled,
// inactive or out of range, the engine gives up its effect entirely and builds a new one when it
// returns, instead of playing on unheard.
void soEngineComponent::UpdateWith(const soComponentUpdateInfo& info, const soEngineInput& input)
{
    if (!m_enabled || !info.active || info.distanceSquared > kRangeSquared)
    {
        Deactivate();
        return;
    }
    // Must precede Activate, which creates the effect at the stored position and velocity.
    soEntityEffectsComponent::Update(info);
    Activate();
    if (m_effect != 0)
        DriveEffect(info, input);
    if (!m_localPlayer)
        return;
    UpdateBackfire(info, input);
    UpdateWarSpeed(info, input);
}

void soEngineComponent::DriveEffect(const soComponentUpdateInfo& info, const soEngineInput& input)
{
    SNV::Effect* effect = SNV::EffectSystem::Get(m_effect);
    if (effect == nullptr)
        return;
    float level = 0.0f;
    // While the latch is unset the filter is left alone; once armed, it is switched on below
    // kReverbHeight and off again above it.
    if (m_localPlayer && m_reverbFilter != nullptr && m_reverbDsp != nullptr)
    {
        if (StepReverb(input, &level))
        {
            SNV_CHECK(m_reverbDsp->setParameter(1, level));
            m_reverbFilter->SetActive(true);
        }
        else if (m_reverbArmed)
        {
            m_reverbFilter->SetActive(false);
        }
    }
    // Maps a fraction onto the parameter's own range: 0.5 on a range of 1000 to 3000 sets 2000.
    // The crossfade and speed parameters further down are set without this mapping.
    const auto ranged = [effect](int32_t index, float value) {
        if (SNV::Parameter* parameter = index != -1 ? effect->GetParameter(index) : nullptr)
            parameter->SetValue(parameter->minimum + (parameter->maximum - parameter->minimum) * value);
    };
    // StepRpm has to come before StepLoad, which works from the target that it stores.
    const float rpm = StepRpm(input);
    ranged(m_parameters[Parameter_Rpm], rpm);
    ranged(m_parameters[Parameter_Load], StepLoad());
    if (SNV::Parameter* crossfade = m_parameters[Parameter_Crossfade] != -1
                                        ? effect->GetParameter(m_parameters[Parameter_Crossfade])
                                        : nullptr)
        crossfade->SetValue(Crossfade(input));
    // The variation drawn in the constructor keeps planes at equal speed from sounding alike:
    // speed 150 of 200 with a variation of 1.1 gives 0.825. The clamp matters because a variation
    // above 1 can pass the top.
    if (SNV::Parameter* speed =
            m_parameters[Parameter_Speed] != -1 ? effect->GetParameter(m_parameters[Parameter_Speed]) : nullptr)
        speed->SetValue(input.maxAirSpeed > 0.0f
                            ? std::clamp(input.speed / input.maxAirSpeed * m_speedVariation, 0.0f, 1.0f)
                            : 0.0f);
    effect->SetPosition(info.position);
    effect->SetVelocity(info.velocity);
    effect->SetPitch(WarSpeedPitch(info.frequency));
    effect->SetVolume(WarSpeedVolume(info.volume));
    effect->SetPaused(info.paused);
}

// A backfire needs the throttle pulled almost fully back while the rpm is still above 0.9, so it
// comes when power is cut from high revs. The timer is drawn anew each time these conditions hold,
// but a sample still playing is not restarted.
void soEngineComponent::UpdateBackfire(const soComponentUpdateInfo& info, const soEngineInput& input)
{
    const soPlaneEngineType* engine = GetEngineType();
    m_backfireTimer -= info.timeStep;
    if (m_backfireTimer < 0.0f && engine != nullptr && input.throttle < -0.9f && m_rpm > 0.9f)
    {
        m_backfireTimer = utlRandom_FloatTimes(&SNV::SoundProperties::GetRandom(), 0.1f);
        if (m_backfireSample == nullptr)
            m_backfireSample = soSample_Play(engine->Backfire_Properties);
    }
    // Runs whether or not a backfire was started, since this is also what moves and finally
    // releases one from an earlier update.
    soSample_Follow(m_backfireSample, info, info.volume);
}

void soEngineComponent::UpdateWarSpeed(const soComponentUpdateInfo& info, const soEngineInput& input)
{
    const soPlaneEngineType* engine = GetEngineType();
    // Stepped before the test for zero below, so with a positive time step a sample started in
    // this update already has a ramp above 0 and is not stopped at once.
    StepWarSpeed(input.warSpeed, info.timeStep);
    if (input.warSpeed && engine != nullptr && m_warSpeedSample == nullptr)
        m_warSpeedSample = soSample_Play(engine->WarSpeed_Properties);
    // On release of war speed the sample fades with the ramp and is stopped when it reaches 0. The
    // follow call after this releases it once it no longer reports that it is playing.
    if (m_warSpeed == 0.0f && m_warSpeedSample != nullptr)
        m_warSpeedSample->Stop();
    soSample_Follow(m_warSpeedSample, info, info.volume * m_warSpeed);
}

// ---- Damage ----

namespace
{
// Weapon types of the damage events.
constexpr int32_t k_soWeaponUnknown = 0;
constexpr int32_t k_soWeaponBattleCannon = 8;
constexpr int32_t k_soWeaponFlak = 6;
constexpr uint32_t k_soDamageFlagLoop = 4;
constexpr uint32_t k_soDamageFlagScrape = 2;
constexpr uint32_t k_soDamageFlagNoScrape = 8;

// Shared by all damage components, so the number of hits sounding at once is limited for the whole
// mission and a hit can outlast the entity it struck. Components do not release these when
// destroyed; ClearHitSounds does.
SNV::Sound* s_soHitSounds[soDamageComponent::kHitSlots] = {};

// Copies the records in one fixed order into the caller's array. Missing records stay as null
// entries, which the caller has to skip.
SNV::SoundProperties* const* SoDamageRecords(const soDamageType& type, SNV::SoundProperties* (&records)[11])
{
    SNV::SoundProperties* const all[11] = {type.DamageWood_Properties,
                                           type.DamageMetal_Properties,
                                           type.DamageGlass_Properties,
                                           type.Player_DamageWood_MachineGun_Properties,
                                           type.Player_DamageMetal_MachineGun_Properties,
                                           type.Player_DamageGlass_MachineGun_Properties,
                                           type.Player_DamageWood_Cannon_Properties,
                                           type.Player_DamageMetal_Cannon_Properties,
                                           type.Player_DamageGlass_Cannon_Properties,
                                           type.DamageRicochet_Properties,
                                           type.DamageCollision_Properties};
    std::copy(std::begin(all), std::end(all), records);
    return records;
}

// Registering and unregistering go through one list, so each record added by the constructor is
// also given back by the destructor.
void SoRegisterDamageRecords(const soDamageType* type, bool add)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (type == nullptr || manager == nullptr)
        return;
    SNV::SoundProperties* records[11] = {};
    SoDamageRecords(*type, records);
    for (SNV::SoundProperties* properties : records)
        if (properties != nullptr)
        {
            if (add)
                manager->RegisterSoundProperties(properties, soSoundPool_InGame);
            else
                manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
        }
}

bool SoShotByPlayer(int32_t source)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // A source of -1 means no shooter; without that test it would count as the player if the
    // manager's player id were -1 too.
    return entities != nullptr && source != -1 && source == entities->GetPlayerEntityId();
}
} // namespace

soDamageComponent::soDamageComponent(const soComponentSetup& setup, const soDamageType* damageType)
    : soEntityEffectsComponent(setup), m_damageType(damageType)
{
    SoRegisterDamageRecords(m_damageType, true);
}

soDamageComponent::~soDamageComponent()
{
    Deactivate();
    SoRegisterDamageRecords(m_damageType, false);
}

// Empties the shared table. The listener calls it when handlers are created, on Reset and in its
// destructor, since the samples belong to no single component.
void soDamageComponent::ClearHitSounds()
{
    for (SNV::Sound*& sample : s_soHitSounds)
        soSample_Release(sample);
}

int32_t soDamageComponent::GetHitSoundCount()
{
    return int32_t(std::count_if(std::begin(s_soHitSounds), std::end(s_soHitSounds),
                                 [](const SNV::Sound* sample) { return sample != nullptr; }));
}

// Ends the looped sample only; hits already in the shared table play on.
void soDamageComponent::Deactivate()
{
    if (!m_active)
        return;
    soSample_Release(m_loopSample);
    m_active = false;
}

void soDamageComponent::Update(const soComponentUpdateInfo& info)
{
    // Counted down before the range test, so the pause between hits also runs off while the entity
    // is far away.
    m_cooldown -= info.timeStep;
    soEntityEffectsComponent::Update(info);
    // Each component sweeps the whole table, not just its own hits. The values come out the same
    // whichever component runs last, because SoEntityUpdateInfo takes pause, volume and frequency
    // from the sound manager and not from the entity.
    for (SNV::Sound*& sample : s_soHitSounds)
    {
        if (sample == nullptr)
            continue;
        if (!sample->HasState(SNV::SoundState_Playing))
        {
            soSample_Release(sample);
            continue;
        }
        sample->SetPaused(info.paused);
        sample->SetVolume(info.volume);
        sample->SetFrequency(info.frequency);
    }
    if (m_enabled && info.active && info.distanceSquared <= kRangeSquared)
    {
        Activate();
        if (m_loopSample != nullptr)
        {
            soSample_Follow(m_loopSample, info, info.volume);
        }
    }
    else
    {
        Deactivate();
    }
}

// A ricochet overrides the rest. For a shooter other than the player the weapon makes no
// difference; for the player, machine gun and Jazz share one pair of records, and other weapons
// take the cannon pair.
SNV::SoundProperties* soDamageComponent::ChooseHit(const soDamageType& type, int32_t weaponType, bool byPlayer,
                                                    bool glass, bool ricochet)
{
    if (ricochet)
        return type.DamageRicochet_Properties;
    const bool machineGun = weaponType == k_soMachineGun || weaponType == k_soJazz;
    if (!byPlayer)
        return glass ? type.DamageGlass_Properties : type.DamageMetal_Properties;
    if (machineGun)
        return glass ? type.Player_DamageGlass_MachineGun_Properties : type.Player_DamageMetal_MachineGun_Properties;
    return glass ? type.Player_DamageGlass_Cannon_Properties : type.Player_DamageMetal_Cannon_Properties;
}

// There is one loop per component, shared by collision and flak, so a request made while one is
// held is ignored. It starts paused because it has no position yet; the next Update places it and
// then applies the real pause state.
void soDamageComponent::StartLoop(SNV::SoundProperties* properties)
{
    if (properties == nullptr || m_loopSample != nullptr)
        return;
    m_loopSample = SNV::SoundSystem::CreateSample(properties);
    if (m_loopSample != nullptr)
    {
        m_loopSample->SetPaused(true);
        m_loopSample->Play();
    }
}

void soDamageComponent::OnDamage(const evEvent_DamageEffect& event)
{
    if (m_damageType == nullptr)
        return;
    switch (event.m_weaponType)
    {
    case k_soWeaponUnknown:
    {
        // Flag 4 asks for the loop outright, while flag 2 does so only without flag 8: flags 2 and
        // 12 start it, flag 10 does not.
        const bool loop = (event.m_flags & k_soDamageFlagLoop) != 0 ||
                          ((event.m_flags & k_soDamageFlagScrape) != 0 && (event.m_flags & k_soDamageFlagNoScrape) == 0);
        if (m_active && loop && !(m_entity != nullptr && m_entity->IsDying()))
            StartLoop(m_damageType->DamageCollision_Properties);
        break;
    }
    case k_soMachineGun:
    case k_soCannon:
    case k_soWeaponBattleCannon:
    case k_soJazz:
    {
        const bool byPlayer = SoShotByPlayer(event.m_source);
        // The player's hits are heard even on a target whose component is inactive. The test is
        // strict, so a cooldown of exactly 0 still blocks until a later update takes it below.
        if ((byPlayer || m_active) && m_cooldown < 0.0f)
            PlayHit(event, byPlayer);
        break;
    }
    case k_soWeaponFlak:
        if (m_active)
            StartLoop(m_damageType->DamageFlak_Properties);
        break;
    default:
        break;
    }
}

// Picks a hit record and plays it at the point of impact. The sample starts paused, and the next
// Update of any damage component applies the real pause state, volume and frequency.
void soDamageComponent::PlayHit(const evEvent_DamageEffect& event, bool byPlayer)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    const float delay = settings != nullptr ? settings->m_soDamageComponent_DamagePlaybackDelay : 0.0f;
    const float ricochetProbability = settings != nullptr ? settings->soPlaneCommon_RicochetProbability : 0.0f;
    utlRandom& random = SNV::SoundProperties::GetRandom();
    // Set before a slot is looked for, so a hit that gets no sound uses up the pause too. A delay
    // of 0.2 with a draw of 0.05 gives 0.25 seconds.
    m_cooldown = delay + utlRandom_FloatTimes(&random, 0.5f * delay);
    // Not yet: the hit location's material (glass is kind 3 of the entity's hit locations).
    const bool ricochet = ricochetProbability > utlRandom_FloatTimes(&random, 1.0f);
    SNV::SoundProperties* properties = ChooseHit(*m_damageType, event.m_weaponType, byPlayer, false, ricochet);
    // Counter and last record tell what was chosen, not what was heard: they are updated even if
    // the table is full or no sample can be made.
    ++m_hitsChosen;
    m_lastHit = properties;
    // Slots become free when Update finds that their sample has ended, or through ClearHitSounds.
    // If none is free, the new hit is dropped and those playing are left alone.
    SNV::Sound** slot = std::find(std::begin(s_soHitSounds), std::end(s_soHitSounds), nullptr);
    if (slot == std::end(s_soHitSounds))
    {
        crLog_Warning("soDamageComponent has run out of damage sound slots!");
        return;
    }
    *slot = properties != nullptr ? SNV::SoundSystem::CreateSample(properties) : nullptr;
    // A null record or a failed creation leaves the slot null and so still free. Past this point
    // properties cannot be null, which the trace call at the end relies on.
    if (*slot == nullptr)
        return;
    if (byPlayer)
        (*slot)->SetPriority(100);
    // The impact point is in the entity's own axes, so it is rotated into the world and added to
    // the position stored by the last update. Without an entity it is added unrotated.
    maVector3D offset(0.0f, 0.0f, 0.0f);
    const maQuaternion orientation = m_entity != nullptr ? m_entity->GetOrientation() : maQuaternion_Identity;
    maQuaternion_RotateVector(&offset, orientation, event.m_localSpaceImpactPoint);
    (*slot)->SetPosition(maVector3D(m_position.x + offset.x, m_position.y + offset.y, m_position.z + offset.z));
    (*slot)->SetPaused(true);
    (*slot)->Play();
    soAudio_TraceMixed(byPlayer ? "hit by the player" : "hit", properties->GetName());
}

// ---- Handlers ----

soEntityEffectsHandler::~soEntityEffectsHandler() = default;

soEntityEffectsComponent* soEntityEffectsHandler::GetComponent(int32_t index) const
{
    return index >= 0 && index < kComponentCount ? m_components[index].get() : nullptr;
}

// Takes ownership in each case: a component given for an index out of range is deleted at once,
// and one already in the slot is destroyed by the reset.
void soEntityEffectsHandler::SetComponent(int32_t index, soEntityEffectsComponent* component)
{
    if (index >= 0 && index < kComponentCount)
        m_components[index].reset(component);
    else
        delete component;
}

// Destroying a component also ends its sounds and unregisters its records, as the engine and
// damage destructors do both.
void soEntityEffectsHandler::DeleteComponents()
{
    for (auto& component : m_components)
        component.reset();
}

namespace
{
// The gun of a kind: the group's first point of the kind, its sound type and its built weapon.
// The first weapon point of the group whose weapon is of the kind: its sound type and
// its weapon. False when the group has none.
bool SoFindGun(wsWeaponGroup* group, int32_t kind, const soGunWeaponType** type, wsWeaponGroup** found,
               const wsMachineGunWeapon** weapon)
{
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    if (properties == nullptr)
        return false;
    for (int32_t point = 0; point < properties->GetWeaponPointCount(); ++point)
    {
        const wsWeaponSpecProxy* spec = properties->GetWeaponPoint(point).WeaponSpec;
        if (spec == nullptr || int32_t(spec->Type) != kind)
            continue;
        *found = group;
        *type = soGunType_Of(spec);
        // The weapon is looked up at the same index as the weapon point. If the group is no
        // machine gun group or holds fewer weapons, the weapon output is left untouched while the
        // result is still true, so callers must allow for its initial value.
        const auto* guns = dynamic_cast<const aiMachineGunGroup*>(group->GetGroup());
        if (guns != nullptr && point < guns->GetWeapons().GetCount())
            *weapon = guns->GetWeapons().GetWeapon(point);
        return true;
    }
    return false;
}
} // namespace

// Collects from the entity what Build needs and keeps the game lookups out of Build. Calling it
// again first destroys the old components, and with them their sounds. An entity that is no
// aircraft, or has no plane type, ends up without a sound type, and Build then leaves the handler
// empty.
void soPlaneEffectsHandler::Init(aiEntity* entity)
{
    DeleteComponents();
    m_entity = nullptr;
    m_initialised = false;
    m_soundType = nullptr;
    m_entity = entity;
    if (entity == nullptr)
        return;
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    const gfxPlaneType* planeType = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
    const gfxSwarmActorPlaneProperties* properties = planeType != nullptr ? planeType->properties : nullptr;
    soPlaneBuild build;
    build.soundType = properties != nullptr ? properties->PlaneSoundType : nullptr;
    build.propertiesName = properties != nullptr ? properties->GetName() : "";
    build.localPlayer = aircraft != nullptr && aircraft->IsLocalPlayer();
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    build.cockpitsEnabled = settings != nullptr && settings->soPlaneEffectsHandler_CockpitsEnabled;
    // The machine gun and the cannon are the first of their kind among the primary weapons (the
    // primary group is not one of the groups found by kind); the Jazz gun is its group's first.
    wsWeaponGroup* primary = entity->GetPrimaryWeaponGroup();
    build.hasMachineGun =
        SoFindGun(primary, k_soMachineGun, &build.gunTypes[0], &build.gunGroups[0], &build.gunWeapons[0]);
    build.hasCannon = SoFindGun(primary, k_soCannon, &build.gunTypes[1], &build.gunGroups[1], &build.gunWeapons[1]);
    // The Jazz slot depends on the group's presence alone; the search after it merely fills in the
    // gun's type and weapon.
    wsWeaponGroup* jazz = entity->FindWeaponGroupOfKind(k_soJazz);
    build.hasJazz = jazz != nullptr;
    SoFindGun(jazz, k_soJazz, &build.gunTypes[2], &build.gunGroups[2], &build.gunWeapons[2]);
    build.hasGunners = planeType != nullptr && planeType->gunnerCount > 0;
    build.turrets = properties != nullptr ? &properties->Turrets : nullptr;
    soComponentSetup setup;
    setup.entity = entity;
    setup.physics = entity->GetPhysicsData();
    // Left null for other planes, as the engine casts this pointer to the player's logic without a
    // check.
    setup.playerControls = build.localPlayer ? entity->GetLogicData() : nullptr;
    setup.handler = this;
    Build(setup, build);
}

// Fills the slots that this plane has use for; the others stay null, and the update and event
// loops skip them. m_initialised becomes true at the very end, so it stays false for a plane
// without a sound type.
void soPlaneEffectsHandler::Build(const soComponentSetup& setup, const soPlaneBuild& build)
{
    DeleteComponents();
    m_initialised = false;
    m_soundType = build.soundType;
    if (m_soundType == nullptr)
    {
        crLog_Warning("No sound information specified for plane <%s>", build.propertiesName);
        return;
    }
    SetComponent(Component_Engine, new soEngineComponent(setup, m_soundType, build.localPlayer));
    SetComponent(Component_Common, new soCommonComponent(setup, m_soundType, build.localPlayer));
    SetComponent(Component_Dive, new soDiveComponent(setup, build.localPlayer));
    if (build.localPlayer)
        SetComponent(Component_Reload, new soReloadWeapon(setup));
    if (m_soundType->DamageType != nullptr)
        SetComponent(Component_Damage, new soDamageComponent(setup, m_soundType->DamageType));
    const auto gun = [&](int32_t slot, int32_t weaponType) {
        // Relies on the machine gun, cannon and Jazz slots following each other in that order,
        // because the build's arrays hold them at 0, 1 and 2.
        const int32_t i = slot - Component_MachineGun;
        if (build.localPlayer)
            SetComponent(slot, new soPlayerPrimaryWeapon(setup, build.gunTypes[i], build.gunGroups[i],
                                                         build.gunWeapons[i], weaponType));
        else
            SetComponent(slot, new soPrimaryWeapon(setup, build.gunTypes[i], build.gunGroups[i], build.gunWeapons[i],
                                                   weaponType));
    };
    if (build.hasMachineGun)
        gun(Component_MachineGun, k_soMachineGun);
    if (build.hasCannon)
        gun(Component_Cannon, k_soCannon);
    if (build.hasJazz)
        gun(Component_Jazz, k_soJazz);
    if (build.hasGunners)
        SetComponent(Component_Turret, new soTurretComponent(setup, build.turrets));
    if (build.cockpitsEnabled && build.localPlayer)
        SetComponent(Component_Cockpit, new soCockpit(setup));
    m_initialised = true;
}

namespace
{
// The frame's record of an entity's sounds (ace kill from its zone manager, never featured).
soComponentUpdateInfo SoEntityUpdateInfo(const aiEntity& entity, const maVector3D& listener)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const soSoundManager* manager = soSoundManager::GetInstance();
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    const coTimeManager* time = coTimeManager::GetInstance();
    soComponentUpdateInfo info;
    info.aceKill = aceKill != nullptr && aceKill->state == 2;
    // The entity manager keeps no featured-aircraft latch yet: never featured.
    info.featured = false;
    info.active = entity.IsActive();
    // Without a sound manager, effects count as unpaused at full volume and normal frequency, so
    // components can still be stepped.
    info.paused = manager != nullptr && manager->IsCategoryPaused(soSoundCategory_Effects);
    info.volume = manager != nullptr ? manager->GetCategoryVolume(soSoundCategory_Effects) : 1.0f;
    // The player's own entity runs on the player's time scale, the others on the world's, so their
    // sound timers keep pace with their motion. A step of 0.02 at a scale of 0.5 becomes 0.01;
    // without a time manager the step is 0 and timers stand still.
    const int32_t scale = entities != nullptr && entity.GetId() == entities->GetPlayerEntityId() ? coTimeScale_Player
                                                                                                  : coTimeScale_World;
    info.timeStep = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(scale)) : 0.0f;
    info.position = entity.GetPosition();
    info.velocity = entity.GetVelocity();
    info.distanceSquared = SoDistanceSquared(info.position, listener);
    info.frequency = manager != nullptr ? manager->GetFrequencyScale() : 1.0f;
    return info;
}
} // namespace

void soPlaneEffectsHandler::Update(const maVector3D& listener)
{
    if (m_entity == nullptr)
        return;
    UpdateComponents(SoEntityUpdateInfo(*m_entity, listener));
}

void soPlaneEffectsHandler::UpdateComponents(const soComponentUpdateInfo& info)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->Update(info);
}

void soPlaneEffectsHandler::OnDamage(const evEvent_DamageEffect& event)
{
    if (soEntityEffectsComponent* damage = GetComponent(Component_Damage))
        damage->OnDamage(event);
}

void soPlaneEffectsHandler::OnEntityDying(const evEvent_EntityDying& event)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->OnEntityDying(event);
}

void soPlaneEffectsHandler::OnEntityDead(const evEvent_EntityDead& event)
{
    for (auto& component : m_components)
        if (component != nullptr)
            component->OnEntityDead(event);
}

// Returns one bit per component slot. The turret flag wins over the weapon type. Machine gun and
// cannon events both go to both gun slots, and an unknown weapon gives 0, which reaches no
// component.
uint32_t soPlaneEffectsHandler::FiringTargets(uint32_t flags, int32_t weaponType)
{
    if ((flags & k_soFiringTurret) != 0)
        return 1u << Component_Turret;
    switch (weaponType)
    {
    case k_soMachineGun:
    case k_soCannon:
        return (1u << Component_MachineGun) | (1u << Component_Cannon);
    case k_soJazz:
        return 1u << Component_Jazz;
    default:
        return 0;
    }
}

void soPlaneEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    const uint32_t targets = FiringTargets(event.flags, event.weaponKind);
    for (int32_t i = 0; i < kComponentCount; ++i)
        if ((targets & (1u << i)) != 0 && m_components[i] != nullptr)
            m_components[i]->OnFiringStarted(event);
}

void soPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    const uint32_t targets = FiringTargets(event.flags, event.weaponKind);
    for (int32_t i = 0; i < kComponentCount; ++i)
        if ((targets & (1u << i)) != 0 && m_components[i] != nullptr)
            m_components[i]->OnFiringStopped(event);
}

// ---- Listener ----

soEntityEffectsListener::~soEntityEffectsListener()
{
    soDamageComponent::ClearHitSounds();
    // Callbacks are taken off only if CreateHandlers put them on, with one removal for each of the
    // five that it adds.
    if (evEventManager* events = evEventManager::GetInstance(); events != nullptr && m_callbacks)
    {
        events->RemoveDamageEffectListener(&OnDamageEvent);
        events->RemoveEntityDeadListener(&OnDeadEvent);
        events->RemoveEntityDyingListener(&OnDyingEvent);
        events->RemoveFiringStartedListener(&OnFiringStartedEvent);
        events->RemoveFiringStoppedListener(&OnFiringStoppedEvent);
    }
}

// ---- Vehicles ----

namespace
{
// Speed over the entity's maximum speed (0 without one).
float SoSpeedFraction(const aiEntity& entity, const soComponentUpdateInfo& info)
{
    // Both start at -1, so if no limits are written the test below fails and the result is 0,
    // without a division.
    float minimum = -1.0f;
    float maximum = -1.0f;
    entity.GetSpeedLimits(&minimum, &maximum);
    return maximum > 0.0f ? maVector3D::Length(info.velocity) / maximum : 0.0f;
}
} // namespace

// Leaves playerControls at its default, since vehicles and ships have no player input to read.
soComponentSetup soVehicleEffectsHandler::SetupOf(aiEntity* entity, soEntityEffectsHandler* handler)
{
    soComponentSetup setup;
    setup.entity = entity;
    setup.physics = entity != nullptr ? entity->GetPhysicsData() : nullptr;
    setup.handler = handler;
    return setup;
}

// Clears everything tied to the former entity before the new one is set. With the cull distance
// back at 0, UpdateSounds treats any entity away from the listener as out of range until
// RegisterRecords has run.
void soVehicleEffectsHandler::Rebind(aiEntity* entity)
{
    StopSounds();
    DeleteComponents();
    m_entity = entity;
    m_vehicleType = nullptr;
    m_cullDistanceSquared = 0.0f;
}

// Sets the cull distance to the farthest MaxDistance among the records: 300 and 500 give 500 * 500
// = 250000. The registration test keeps repeated calls from registering twice, which the ship's
// Update needs because it may call this on each update. With null records alone the distance is 0.
void soVehicleEffectsHandler::RegisterRecords(std::initializer_list<SNV::SoundProperties*> records)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    float distance = 0.0f;
    for (SNV::SoundProperties* properties : records)
    {
        if (properties == nullptr)
            continue;
        if (manager != nullptr && !manager->IsSoundPropertiesRegistered(properties, soSoundPool_InGame))
            manager->RegisterSoundProperties(properties, soSoundPool_InGame);
        distance = std::max(distance, properties->MaxDistance);
    }
    m_cullDistanceSquared = distance * distance;
}

// Both components are optional: an empty loadout counts as none, and a missing damage type means
// hits on this entity make no sound.
void soVehicleEffectsHandler::AddComponents(const soComponentSetup& setup, const soDamageType* damage,
                                            const aiTurretLoadout* turrets)
{
    if (turrets != nullptr && !turrets->Turrets.empty())
        SetComponent(Component_Turret, new soTurretComponent(setup, turrets));
    if (damage != nullptr)
        SetComponent(Component_Damage, new soDamageComponent(setup, damage));
}

// When the actor or its sound type is missing, this warns and returns with the entity bound but no
// components, so the handler still takes part in updates without anything to play.
void soVehicleEffectsHandler::Init(aiEntity* entity)
{
    Rebind(entity);
    if (entity == nullptr)
        return;
    const auto* actor =
        dynamic_cast<const gfxSwarmVehicleActor*>(aiModelInstance_FindActor(*entity, gfxSwarmFamily_Vehicle));
    if (actor == nullptr)
    {
        crLog_Warning("Failed to get gfxSwarmActorVehicle for [pID=%d eID=%d]", entity->m_placementID,
                      entity->GetId());
        return;
    }
    const soVehicleType* type = actor->properties != nullptr ? actor->properties->AudioProperties : nullptr;
    if (type == nullptr)
    {
        crLog_Warning("No soVehicleType entry set for vehicle <%s>.",
                      actor->properties != nullptr ? actor->properties->GetName() : "");
        return;
    }
    // The vehicle records carry no turret loadout yet.
    Build(SetupOf(entity, this), type, nullptr);
}

void soVehicleEffectsHandler::Build(const soComponentSetup& setup, const soVehicleType* type,
                                    const aiTurretLoadout* turrets)
{
    m_vehicleType = type;
    if (type == nullptr)
        return;
    RegisterRecords({type->Engine_Properties});
    AddComponents(setup, type->DamageType, turrets);
}

void soVehicleEffectsHandler::UpdateComponents(const soComponentUpdateInfo& info)
{
    // The engine is no component here but a sample held by the handler, which UpdateSounds looks
    // after.
    for (int32_t slot : {Component_Turret, Component_Damage})
        if (soEntityEffectsComponent* component = GetComponent(slot))
            component->Update(info);
}

void soVehicleEffectsHandler::OnDamage(const evEvent_DamageEffect& event)
{
    if (soEntityEffectsComponent* damage = GetComponent(Component_Damage))
        damage->OnDamage(event);
}

void soVehicleEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    if (soEntityEffectsComponent* turrets = GetComponent(Component_Turret))
        turrets->OnFiringStarted(event);
}

void soVehicleEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    if (soEntityEffectsComponent* turrets = GetComponent(Component_Turret))
        turrets->OnFiringStopped(event);
}

void soVehicleEffectsHandler::Update(const maVector3D& listener)
{
    if (m_entity == nullptr)
        return;
    const soComponentUpdateInfo info = SoEntityUpdateInfo(*m_entity, listener);
    // Components go first and do their own range tests; the handler's samples follow with the cull
    // distance taken from their records.
    UpdateComponents(info);
    UpdateSounds(info, m_entity->IsDeadOrDying(), SoSpeedFraction(*m_entity, info));
}

// Starts, follows or stops the handler's own samples. Stopping clears m_initialised, so the engine
// starts afresh when the vehicle comes back into range. A dying vehicle starts nothing new, but an
// engine already running is still followed.
void soVehicleEffectsHandler::UpdateSounds(const soComponentUpdateInfo& info, bool dyingOrDead, float speedFraction)
{
    if (!info.active || info.distanceSquared > m_cullDistanceSquared)
    {
        StopSounds();
        return;
    }
    if (!dyingOrDead)
        StartSounds();
    FollowEngine(info, speedFraction);
}

void soVehicleEffectsHandler::StartSounds()
{
    if (m_initialised)
        return;
    StartEngine(m_vehicleType != nullptr ? m_vehicleType->Engine_Properties : nullptr);
    // Set even if there was no record or no sample came of it, so a failed start is not repeated
    // on each update but only after StopSounds.
    m_initialised = true;
}

void soVehicleEffectsHandler::StopSounds()
{
    if (!m_initialised)
        return;
    soSample_Release(m_engineSample);
    m_initialised = false;
}

// Raises the pitch with speed, from the normal frequency at rest to twice that at full speed: a
// fraction of 0.5 gives 1.5 times. The record is copied so that the other samples keep the
// unraised frequency.
void soVehicleEffectsHandler::FollowEngine(const soComponentUpdateInfo& info, float speedFraction)
{
    soComponentUpdateInfo engine = info;
    engine.frequency = (1.0f + std::clamp(speedFraction, 0.0f, 1.0f)) * info.frequency;
    soSample_Follow(m_engineSample, engine, info.volume);
}

// Releases the former sample before the pointer is overwritten. The new one starts paused, and
// FollowEngine, which runs later in the same UpdateSounds, gives it a position before it can be
// heard.
void soVehicleEffectsHandler::StartEngine(SNV::SoundProperties* properties)
{
    soSample_Release(m_engineSample);
    m_engineSample = properties != nullptr ? SNV::SoundSystem::CreateSample(properties) : nullptr;
    if (m_engineSample != nullptr)
    {
        m_engineSample->SetPaused(true);
        m_engineSample->Play();
    }
}

// ---- Ships ----

soShipEffectsHandler::AlarmAction soShipEffectsHandler::ChooseAlarm(float health, bool dead, bool enabled,
                                                                    bool hasRecord, bool hasSample,
                                                                    int32_t loopCount)
{
    // The alarm belongs to a ship below a fifth of its health that is not yet dead: at 0.1, with a
    // record, the alarm enabled and no sample held, the result is Alarm_Start. Written as a
    // negation, the test also turns away a health that is not a number.
    if (!(health < 0.2f) || dead)
        return Alarm_None;
    // At zero health no new alarm starts, but one that is sounding gets a loop count of 4. Once
    // the count is 4 the answer is Alarm_None, so it is set a single time.
    if (health == 0.0f)
        return hasSample && loopCount != 4 ? Alarm_LoopFour : Alarm_None;
    return enabled && hasRecord && !hasSample ? Alarm_Start : Alarm_None;
}

void soShipEffectsHandler::UpdateSounds(const soComponentUpdateInfo& info, float health, bool dead,
                                        float speedFraction)
{
    if (!info.active || info.distanceSquared > m_cullDistanceSquared)
    {
        StopSounds();
        return;
    }
    // Here dead means dead and not dying, unlike for vehicles, so a dying ship may still start its
    // engine sound.
    if (!dead)
        StartSounds();
    SNV::SoundProperties* alarm = m_soundType != nullptr ? m_soundType->Alarm_Properties : nullptr;
    switch (ChooseAlarm(health, dead, m_alarmEnabled, alarm != nullptr, m_alarmSample != nullptr,
                        m_alarmSample != nullptr ? m_alarmSample->GetLoopCount() : 0))
    {
    case Alarm_LoopFour:
        // m_alarmSample cannot be null here, because ChooseAlarm gives this action only when a
        // sample is held.
        m_alarmSample->SetLoopCount(4);
        break;
    case Alarm_Start:
        ++m_alarmStarts;
        // When the sample ends, soSample_Follow releases it and the pointer is null again, so the
        // alarm starts anew on a later update for as long as health stays low.
        m_alarmSample = soSample_Play(alarm);
        break;
    case Alarm_None:
        break;
    }
    FollowEngine(info, speedFraction);
    soSample_Follow(m_alarmSample, info, info.volume);
}

void soShipEffectsHandler::Init(aiEntity* entity)
{
    Rebind(entity);
    // Rebind resets the vehicle's fields only, so the ship's own type is cleared here; otherwise a
    // failed lookup below would leave the former ship's records in use.
    m_soundType = nullptr;
    const auto* ship = dynamic_cast<const aiShipEntity*>(entity);
    const gfxSwarmActorShip* actor = ship != nullptr ? ship->GetShipActor() : nullptr;
    const gfxSwarmActorShipProperties* properties = actor != nullptr ? actor->GetProperties() : nullptr;
    const soShipType* type = properties != nullptr ? properties->ShipSoundType : nullptr;
    if (type == nullptr)
    {
        if (entity != nullptr)
            crLog_Warning("No soBoatType entry set for global/swarms/ships/%s",
                          properties != nullptr ? properties->GetName() : "");
        return;
    }
    Build(SetupOf(entity, this), type, &properties->Turrets);
}

// The type is stored before the null test, so a null type also clears the former one and leaves
// the handler without components.
void soShipEffectsHandler::Build(const soComponentSetup& setup, const soShipType* type, const aiTurretLoadout* turrets)
{
    m_soundType = type;
    if (type == nullptr)
        return;
    RegisterRecords({type->Engine_Properties, type->Alarm_Properties});
    AddComponents(setup, type->DamageType, turrets);
}

void soShipEffectsHandler::OnEntityDying(const evEvent_EntityDying& event)
{
    if (soEntityEffectsComponent* turrets = GetComponent(Component_Turret))
        turrets->OnEntityDying(event);
}

void soShipEffectsHandler::OnEntityDead(const evEvent_EntityDead& event)
{
    if (soEntityEffectsComponent* turrets = GetComponent(Component_Turret))
        turrets->OnEntityDead(event);
    // UpdateSounds does not start them again, since a dead ship skips StartSounds.
    StopSounds();
}

void soShipEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    // The vehicle version passes on each firing event; a ship lets through only those that carry
    // the turret flag.
    if ((event.flags & k_soFiringTurret) != 0)
        soVehicleEffectsHandler::OnFiringStarted(event);
}

void soShipEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    if ((event.flags & k_soFiringTurret) != 0)
        soVehicleEffectsHandler::OnFiringStopped(event);
}

void soShipEffectsHandler::Update(const maVector3D& listener)
{
    if (m_entity == nullptr)
        return;
    const soComponentUpdateInfo info = SoEntityUpdateInfo(*m_entity, listener);
    // Live edits of the records while the audio trace is on.
    if (const soSoundManager* manager = soSoundManager::GetInstance();
        manager != nullptr && manager->IsAudioTraceOn() && m_soundType != nullptr)
        RegisterRecords({m_soundType->Engine_Properties, m_soundType->Alarm_Properties});
    // Follows the record refresh above, so UpdateSounds works with the cull distance of this
    // update.
    UpdateComponents(info);
    UpdateSounds(info, m_entity->GetHealthFraction(), m_entity->IsDead(), SoSpeedFraction(*m_entity, info));
}

void soShipEffectsHandler::StartSounds()
{
    if (m_initialised)
        return;
    StartEngine(m_soundType != nullptr ? m_soundType->Engine_Properties : nullptr);
    m_initialised = true;
}

void soShipEffectsHandler::StopSounds()
{
    // The flag covers the alarm as well: an alarm can start only on a ship that is not dead, and
    // UpdateSounds has by then run StartSounds, which sets it.
    if (!m_initialised)
        return;
    soSample_Release(m_engineSample);
    soSample_Release(m_alarmSample);
    m_initialised = false;
}

// m_owned owns the handler and m_byId holds a plain pointer for lookup. The pointer stays valid
// when the vector grows, because the handler itself does not move. If an id is added twice to a
// store, lookups and updates reach the later handler, while the earlier one stays owned.
soEntityEffectsHandler* soEntityEffectsListener::AddHandler(int32_t store, int32_t entityId)
{
    if (store < 0 || store >= Store_Count)
        return nullptr;
    std::unique_ptr<soEntityEffectsHandler> handler;
    if (store == Store_Planes)
        handler = std::make_unique<soPlaneEffectsHandler>();
    else if (store == Store_Vehicles)
        handler = std::make_unique<soVehicleEffectsHandler>();
    else
        handler = std::make_unique<soShipEffectsHandler>();
    soEntityEffectsHandler* made = handler.get();
    m_owned[store].push_back(std::move(handler));
    m_byId[store][entityId] = made;
    return made;
}

void soEntityEffectsListener::CreateHandlers()
{
    // m_callbacks keeps a second call from adding the listeners again, which would deliver each
    // event twice.
    if (evEventManager* events = evEventManager::GetInstance(); events != nullptr && !m_callbacks)
    {
        events->AddDamageEffectListener(&OnDamageEvent);
        events->AddEntityDeadListener(&OnDeadEvent);
        events->AddEntityDyingListener(&OnDyingEvent);
        events->AddFiringStartedListener(&OnFiringStartedEvent);
        events->AddFiringStoppedListener(&OnFiringStoppedEvent);
        m_callbacks = true;
    }
    soDamageComponent::ClearHitSounds();
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec == nullptr)
        return;
    // The counts only reserve room and do not limit the stores; ship placements of the dying type,
    // for one, are added below without being counted here.
    m_owned[Store_Planes].reserve(spec->GetEntityTypeCount(aiEntityType_SimpleAIAircraft) +
                                  spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft) +
                                  spec->GetEntityTypeCount(aiEntityType_PlayerAircraft));
    m_owned[Store_Vehicles].reserve(spec->GetEntityTypeCount(aiEntityType_ComplexVehicle) +
                                    spec->GetEntityTypeCount(aiEntityType_SimpleVehicle));
    m_owned[Store_Ships].reserve(spec->GetEntityTypeCount(aiEntityType_Ship));
    const uint32_t count = spec->GetEntityPlacementCount();
    // Goes through the placements once per store. Types that fit none of the three stores get no
    // handler.
    for (int32_t store = 0; store < Store_Count; ++store)
        for (uint32_t i = 0; i < count; ++i)
        {
            const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
            if (placement == nullptr)
                continue;
            const aiEntityType type = placement->type;
            const bool plane = type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
                               type == aiEntityType_PlayerAircraft;
            const bool vehicle = type == aiEntityType_ComplexVehicle || type == aiEntityType_SimpleVehicle;
            const bool ship = type == aiEntityType_Ship || type == aiEntityType_DyingShip;
            if ((store == Store_Planes && plane) || (store == Store_Vehicles && vehicle) || (store == Store_Ships && ship))
                AddHandler(store, int32_t(placement->entityID));
        }
    soAudio_Trace("soEntityEffectsListener created <%u> plane, <%u> vehicle and <%u> ship handlers.",
                  GetHandlerCount(Store_Planes), GetHandlerCount(Store_Vehicles), GetHandlerCount(Store_Ships));
}

// Has to run once the entities exist. An id outside the manager's range, or without an entity, is
// passed over, and its handler keeps whatever entity it had; with none, its Update returns at
// once.
void soEntityEffectsListener::BindEntities()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    uint32_t bound = 0;
    uint32_t initialised = 0;
    for (auto& byId : m_byId)
        for (auto& [id, handler] : byId)
            if (aiEntity* entity = id >= 0 && id < entities->GetEntityCount() ? entities->GetEntity(id) : nullptr)
            {
                handler->Init(entity);
                ++bound;
                initialised += handler->m_initialised ? 1u : 0u;
            }
    soAudio_Trace("soEntityEffectsListener bound <%u> handlers, <%u> of them with their sounds.", bound, initialised);
}

void soEntityEffectsListener::Update(float)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    const maVector3D listener = manager != nullptr ? manager->GetListenerPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    // Walks the lookup maps and not m_owned, so a handler is updated only if its id leads to it.
    for (const auto& byId : m_byId)
        for (const auto& [id, handler] : byId)
            handler->Update(listener);
}

// Silences and unbinds the handlers but keeps them and their ids, so BindEntities can bind them
// again.
void soEntityEffectsListener::Reset()
{
    for (int32_t store = 0; store < Store_Count; ++store)
        for (auto& handler : m_owned[store])
        {
            // Vehicle and ship handlers hold engine and alarm samples outside their components, so
            // deleting the components would not end those. A plane's sounds all go with its
            // components.
            if (store != Store_Planes)
                handler->StopSounds();
            handler->DeleteComponents();
            handler->m_entity = nullptr;
            handler->m_initialised = false;
        }
    // Comes after the components are gone, as hits in the shared table are not released with them.
    soDamageComponent::ClearHitSounds();
}

// Returns null for a store out of range as well as for an unknown id.
soEntityEffectsHandler* soEntityEffectsListener::Find(int32_t store, int32_t entityId) const
{
    if (store < 0 || store >= Store_Count)
        return nullptr;
    const auto found = m_byId[store].find(entityId);
    return found != m_byId[store].end() ? found->second : nullptr;
}

// Looks among the planes alone; a vehicle's or ship's id gives null.
soEntityEffectsHandler* soEntityEffectsListener::GetHandler(int32_t entityId) const
{
    return Find(Store_Planes, entityId);
}

soEntityEffectsHandler* soEntityEffectsListener::GetShipHandler(int32_t entityId) const
{
    return Find(Store_Ships, entityId);
}

template <class F>
void soEntityEffectsListener::ForEachOf(int32_t entityId, F&& call)
{
    const soEntityEffectsListener* listener = GetInstance();
    if (listener == nullptr)
        return;
    // The stores have separate maps, so an id found in more than one gets the event in each.
    for (int32_t store : {Store_Planes, Store_Ships, Store_Vehicles})
        if (soEntityEffectsHandler* handler = listener->Find(store, entityId))
            call(*handler);
}

// The event system hands over an untyped record, so each callback must be registered for the event
// type that it casts to. The callbacks are static and reach the handlers through GetInstance.
// Damage goes to the entity that was hit, not to the one that fired.
void soEntityEffectsListener::OnDamageEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_DamageEffect*>(record);
    ForEachOf(event.m_target, [&](soEntityEffectsHandler& handler) { handler.OnDamage(event); });
}

void soEntityEffectsListener::OnDeadEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_EntityDead*>(record);
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnEntityDead(event); });
}

void soEntityEffectsListener::OnDyingEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_EntityDying*>(record);
    ForEachOf(event.m_target, [&](soEntityEffectsHandler& handler) { handler.OnEntityDying(event); });
}

void soEntityEffectsListener::OnFiringStartedEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_FiringStarted*>(record);
    // Firing with no entity behind it carries -1 and is dropped before the lookup.
    if (event.entityId == -1)
        return;
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnFiringStarted(event); });
}

void soEntityEffectsListener::OnFiringStoppedEvent(const void* record)
{
    const auto& event = *static_cast<const evEvent_FiringStopped*>(record);
    if (event.entityId == -1)
        return;
    ForEachOf(event.entityId, [&](soEntityEffectsHandler& handler) { handler.OnFiringStopped(event); });
}

// Takes effect on the engine's next update: disabled, UpdateWith releases the effect, and enabled
// again it builds a new one if the plane is active and in range. Returns false if the id has no
// plane handler or that handler has no engine component.
bool soEntityEffects_SetEngineEnabled(int32_t entityId, bool enabled)
{
    const soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance();
    soEntityEffectsHandler* handler = listener != nullptr ? listener->GetHandler(entityId) : nullptr;
    soEntityEffectsComponent* engine =
        handler != nullptr ? handler->GetComponent(soEntityEffectsHandler::Component_Engine) : nullptr;
    if (engine == nullptr)
        return false;
    engine->m_enabled = enabled;
    return true;
}
