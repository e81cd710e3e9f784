/*
 * Turns firing events and per-frame updates into the sounds of an entity's guns, reloads and
 * turrets. Samples are made when first needed and released once the entity is inactive or beyond
 * the range of its loudest-reaching sound. Both gun classes pass each update through Follow, which
 * culls, activates, drops finished samples and places the rest. The player's gun also swaps
 * between a single shot and a fire loop, driven by sync point callbacks that come between updates.
 * Reloads are found by comparing ammunition counts, while turret events set flags that the next
 * update acts on.
 */
#include "Sound/SO_WeaponComponents.h"

#include <algorithm>

#include "AI/Events/EV_EventTypes.h"
#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Mixer.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// Firing flags.
constexpr uint32_t k_soFiringFixed = 1;
// Either bit raises a warning in both gun classes, but the event is still handled.
constexpr uint32_t k_soFiringUnexpected = 2 | 4;
// Read from the stop event, where it starts the jammed loop of the player's gun.
constexpr uint32_t k_soFiringJammed = 8;
// Makes the player's gun ignore a start while its burst is running; the plain gun does not look at
// it.
constexpr uint32_t k_soFiringIfIdle = 16;
// Weapon kinds of the reload sounds.
constexpr int32_t k_soBomb = 4;
constexpr int32_t k_soTorpedo = 5;
constexpr int32_t k_soRocket = 3;

// One counter per message, so repeats of one warning are not counted with another's.
SNV::ReportCounter s_soPlayerFlagsCount;
SNV::ReportCounter s_soFlagsCount;
SNV::ReportCounter s_soTurretIndexCount;

// The result is squared to compare directly with distanceSquared: ranges of 300 and 500 give
// 250000. Null entries are skipped, and with no sound at all the result is 0, so every distance
// above 0 is out of range.
float SoMaxDistanceSquared(std::initializer_list<const SNV::SoundProperties*> properties)
{
    float distance = 0.0f;
    for (const SNV::SoundProperties* p : properties)
        if (p != nullptr)
            distance = std::max(distance, p->MaxDistance);
    return distance * distance;
}

// Callers pass empty slots and may run without a sound manager; both cases do nothing. Each add in
// a constructor is matched by a removal in the destructor.
void SoRegister(SNV::SoundProperties* properties, bool add)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (properties == nullptr || manager == nullptr)
        return;
    if (add)
        manager->RegisterSoundProperties(properties, soSoundPool_InGame);
    else
        manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
}

// Every 3-D setting the module would make from the distance gives way to a fixed occlusion.
void SoFeaturedOcclusion(SNV::Sound* sound, void*)
{
    if (SNV::Mixer::Channel* channel = sound != nullptr ? sound->GetChannel() : nullptr)
        SNV_CHECK(channel->set3DOcclusion(0.5f, 0.0f));
}

// Acts on the mixer channel itself, so the swap made at a sync point need not wait for the next
// update. Without a channel nothing happens.
void SoSetChannelPaused(SNV::Sound* sound, bool paused)
{
    if (SNV::Mixer::Channel* channel = sound != nullptr ? sound->GetChannel() : nullptr)
        SNV_CHECK(channel->setPaused(paused));
}
} // namespace

// Null when there is no spec or when its sound type is not a gun type; users of the result treat
// null as a gun without sounds.
const soGunWeaponType* soGunType_Of(const wsWeaponSpecProxy* spec)
{
    return spec != nullptr ? dynamic_cast<const soGunWeaponType*>(spec->SoundWeaponType) : nullptr;
}

// ---- Guns ----

soPrimaryWeapon::soPrimaryWeapon(const soComponentSetup& setup, const soGunWeaponType* gunType, wsWeaponGroup* group,
                                 const wsMachineGunWeapon* weapon, int32_t weaponType)
    : soEntityEffectsComponent(setup), m_gunType(gunType), m_group(group), m_weapon(weapon), m_weaponType(weaponType)
{
    // Without a gun type there is nothing to register or measure; the firing handlers test for the
    // same null and stay silent.
    if (m_gunType == nullptr)
        return;
    RegisterSet(true);
    // The farthest-reaching of the four sounds sets the range, so none of them is cut off while it
    // could still be heard.
    m_cullDistanceSquared = SoMaxDistanceSquared({m_gunType->Fire_Properties, m_gunType->Shot_Properties,
                                                  m_gunType->Mechanics_Properties, m_gunType->Jammed_Properites});
}

// Samples are released before the properties they were made from are unregistered.
soPrimaryWeapon::~soPrimaryWeapon()
{
    soPrimaryWeapon::ReleaseSamples();
    RegisterSet(false);
}

void soPrimaryWeapon::RegisterSet(bool add)
{
    if (m_gunType == nullptr)
        return;
    for (int32_t slot = soGunWeaponType::Sound_Fire; slot < soGunWeaponType::Sound_Count; ++slot)
        SoRegister(m_gunType->GetSound(slot), add);
}

// A missing group counts as not firing; a missing weapon leaves the overheat and rate of fire at
// the defaults of soGunState.
soGunState soPrimaryWeapon::ReadWeapon() const
{
    soGunState gun;
    gun.groupFiring = m_group != nullptr && m_group->IsFiring();
    if (m_weapon != nullptr)
    {
        gun.overheat = m_weapon->GetOverheatFraction();
        gun.rateOfFire = m_weapon->GetRateOfFire();
    }
    return gun;
}

// Asks the group directly, because sync points come between updates and the stored state may be
// out of date by then. Without a group the state last given to Follow decides.
bool soPrimaryWeapon::GroupFires() const
{
    return m_group != nullptr ? m_group->IsFiring() : m_gun.groupFiring;
}

void soPrimaryWeapon::ReleaseSamples()
{
    for (SNV::Sound*& sample : m_samples)
        soSample_Release(sample);
}

void soPrimaryWeapon::Activate()
{
    if (m_active)
        return;
    // Must be set before the event below is handled, since OnFiringStarted returns at once while
    // the component is inactive.
    m_active = true;
    // Coming into range mid-burst picks the burst up.
    if (GroupFires() && m_gun.rateOfFire > 0.0f)
    {
        // Stands in for the start event that came while the gun was out of range. The entity id
        // falls back to -1 when there is no entity.
        evEvent_FiringStarted event;
        event.entityId = m_entity != nullptr ? m_entity->GetId() : -1;
        event.weaponKind = m_weaponType;
        event.flags = k_soFiringFixed;
        event.weaponIndex = -1;
        OnFiringStarted(event);
    }
}

void soPrimaryWeapon::Deactivate()
{
    ReleaseSamples();
    m_active = false;
}

// The samples are stopped but stay in their slots; the next Follow finds them no longer playing
// and releases them.
void soPrimaryWeapon::OnEntityDying(const evEvent_EntityDying&)
{
    for (SNV::Sound* sample : m_samples)
        if (sample != nullptr)
            sample->Stop();
}

// Returns false when the gun is culled, and the caller must then leave the samples alone. Featured
// lifts the distance limit but does not keep an inactive entity sounding.
bool soPrimaryWeapon::Follow(const soComponentUpdateInfo& info, const soGunState& gun, bool featured)
{
    // Stored before Activate, which reads the rate of fire from it to decide whether a burst is
    // under way.
    m_gun = gun;
    if (!info.active || (info.distanceSquared > m_cullDistanceSquared && !featured))
    {
        if (m_active)
            Deactivate();
        return false;
    }
    if (!m_active)
        Activate();
    soEntityEffectsComponent::Update(info);
    for (int32_t slot = 0; slot < soGunWeaponType::Sound_Count; ++slot)
    {
        SNV::Sound*& sample = m_samples[slot];
        if (sample == nullptr)
            continue;
        // A stopped or finished sample leaves its slot here, so the next burst makes a new one.
        // Its hold is cleared as well, or the new sample could inherit it.
        if (!sample->HasState(SNV::SoundState_Playing))
        {
            soSample_Release(sample);
            ClearHold(slot);
            continue;
        }
        // The copy keeps the hold of one slot from pausing the other slots.
        soComponentUpdateInfo held = info;
        held.paused = info.paused || IsHeld(slot);
        soSample_Follow(sample, held, info.volume);
    }
    return true;
}

void soPrimaryWeapon::ApplyOverheat(const soComponentUpdateInfo& info, float overheat, bool withShot)
{
    // The negated test also turns away NaN. Without overheat the frequencies are left as they are.
    if (!(overheat > 0.0f))
        return;
    // Heat lowers the pitch: an overheat of 0.25 with a frequency of 1.0 gives 0.75. The clamp
    // keeps an overheat above 1 from giving a negative frequency.
    const float frequency = (1.0f - std::min(overheat, 1.0f)) * info.frequency;
    if (SNV::Sound* fire = m_samples[Slot::Sound_Fire])
        fire->SetFrequency(frequency);
    if (SNV::Sound* shot = withShot ? m_samples[Slot::Sound_Shot] : nullptr)
        shot->SetFrequency(frequency);
}

void soPrimaryWeapon::UpdateWith(const soComponentUpdateInfo& info, const soGunState& gun)
{
    if (!Follow(info, gun, info.featured))
        return;
    // Read after Follow, which may have released this sample or, through Activate, made a new one.
    SNV::Sound* fire = m_samples[Slot::Sound_Fire];
    if (fire != nullptr && info.featured)
    {
        // Set again on each featured update, so a loop started since the last one gets the same
        // treatment. Priority 0 is the most important in FMOD, and the tripled range lets a far
        // gun be heard: a MaxDistance of 400 becomes 1200.
        fire->SetPriority(0);
        fire->SetOcclusionCallback(&SoFeaturedOcclusion, nullptr);
        const SNV::SoundProperties* properties = m_gunType->Fire_Properties;
        if (SNV::Mixer::Channel* channel = fire->GetChannel(); channel != nullptr && properties != nullptr)
            SNV_CHECK(channel->set3DMinMaxDistance(properties->MinDistance, 3.0f * properties->MaxDistance));
    }
    ApplyOverheat(info, gun.overheat, false);
}

void soPrimaryWeapon::OnFiringStarted(const evEvent_FiringStarted& event)
{
    if (m_gunType == nullptr || !m_active)
        return;
    if ((event.flags & k_soFiringUnexpected) != 0)
        crLog_WarningRepeated(s_soFlagsCount.Next(), "Unexpected flags set inside the evEvent_FiringStarted event!");
    SNV::SoundProperties* properties = m_gunType->Fire_Properties;
    if (properties == nullptr)
        return;
    SNV::Sound*& fire = m_samples[Slot::Sound_Fire];
    // A sample still in the slot is used again. Looping is restored, but Play is called only when
    // it has stopped, so a repeated start event does not restart a running loop.
    if (fire != nullptr)
    {
        fire->SetLoopCount(-1);
        if (!fire->HasState(SNV::SoundState_Playing))
            fire->Play();
        return;
    }
    fire = SNV::SoundSystem::CreateSample(properties);
    if (fire == nullptr)
        return;
    fire->SetLoopCount(-1);
    // Paused before Play, so nothing is heard until the next Follow hands over the place, volume
    // and pause state.
    fire->SetPaused(true);
    fire->Play();
}

void soPrimaryWeapon::OnFiringStopped(const evEvent_FiringStopped&)
{
    if (m_gunType == nullptr || !m_active)
        return;
    for (SNV::Sound* sample : m_samples)
        if (sample != nullptr)
            sample->Stop();
}

// ---- The player's gun ----

soPlayerPrimaryWeapon::soPlayerPrimaryWeapon(const soComponentSetup& setup, const soGunWeaponType* gunType,
                                             wsWeaponGroup* group, const wsMachineGunWeapon* weapon,
                                             int32_t weaponType)
    : soPrimaryWeapon(setup, gunType, group, weapon, weaponType)
{
    // The base constructor accepts a null gun type, so it is tested again before its sounds are
    // read. A missing sound only brings a warning; OnFiringStarted copes with either one being
    // absent.
    if (m_gunType == nullptr)
        return;
    if (m_gunType->Shot_Properties == nullptr)
        crLog_Warning("Player weapon cannot function without Shot_Properties specified in weapon type <%s>.",
                      m_gunType->GetName());
    if (m_gunType->Fire_Properties == nullptr)
        crLog_Warning("Player weapon cannot function without Fire_Properties specified in weapon type <%s>.",
                      m_gunType->GetName());
}

soPlayerPrimaryWeapon::~soPlayerPrimaryWeapon()
{
    soPlayerPrimaryWeapon::ReleaseSamples();
}

// The holds and the firing flag go with the samples. A firing flag left set would make a later
// start with the if-idle flag be ignored.
void soPlayerPrimaryWeapon::ReleaseSamples()
{
    soPrimaryWeapon::ReleaseSamples();
    std::fill(std::begin(m_held), std::end(m_held), false);
    m_firing = false;
}

void soPlayerPrimaryWeapon::Deactivate()
{
    ReleaseSamples();
    m_active = false;
}

void soPlayerPrimaryWeapon::UpdateWith(const soComponentUpdateInfo& info, const soGunState& gun)
{
    // The featured state is not passed on, so it does not extend the range of the player's gun.
    if (!Follow(info, gun, false))
        return;
    ApplyOverheat(info, gun.overheat, true);
}

// Markers are where one sound may give way to the other. With markers 120 and 240 the loop gets
// both and the shot gets 120. Without markers, in sounds 500 ms long, the loop gets 500, its end,
// and the shot gets 250, its middle. Other slots get none.
std::vector<uint32_t> soPlayerPrimaryWeapon::SyncPointsOf(int32_t slot, uint32_t lengthMs) const
{
    std::vector<uint32_t> points;
    const size_t markers = m_gunType != nullptr ? m_gunType->Markers.size() : 0;
    if (slot == Slot::Sound_Fire)
    {
        if (markers == 0)
            points.push_back(lengthMs);
        for (size_t i = 0; i < markers; ++i)
            points.push_back(m_gunType->Markers[i]);
    }
    else if (slot == Slot::Sound_Shot)
    {
        points.push_back(markers != 0 ? m_gunType->Markers[0] : lengthMs / 2);
    }
    return points;
}

void soPlayerPrimaryWeapon::AddSyncPoints(SNV::Sound* sound, int32_t slot) const
{
    SNV::Mixer::Sound* playable = sound != nullptr ? sound->GetFMODSound() : nullptr;
    if (playable == nullptr)
        return;
    int32_t count = 0;
    // Points already in the sound are kept. Adding ours again at each start would call the marker
    // several times at the same place.
    if (playable->getNumSyncPoints(&count) != SNV::Mixer::Result::Ok || count > 0)
        return;
    uint32_t length = 0;
    SNV_CHECK(playable->getLength(&length, SNV::Mixer::TimeUnit::Ms));
    for (uint32_t point : SyncPointsOf(slot, length))
        SNV_CHECK(playable->addSyncPoint(point, SNV::Mixer::TimeUnit::Ms, "marker"));
}

// The user pointer must be the soPlayerPrimaryWeapon that OnFiringStarted gave with the callback,
// as the cast is not checked. The same holds for the three callbacks below.
int32_t soPlayerPrimaryWeapon::OnFireStart(SNV::Sound* sound, void* user)
{
    static_cast<const soPlayerPrimaryWeapon*>(user)->AddSyncPoints(sound, Slot::Sound_Fire);
    return 0;
}

int32_t soPlayerPrimaryWeapon::OnShotStart(SNV::Sound* sound, void* user)
{
    static_cast<const soPlayerPrimaryWeapon*>(user)->AddSyncPoints(sound, Slot::Sound_Shot);
    return 0;
}

int32_t soPlayerPrimaryWeapon::OnFireSync(SNV::Sound*, void* user)
{
    static_cast<soPlayerPrimaryWeapon*>(user)->OnFireMarker();
    return 0;
}

int32_t soPlayerPrimaryWeapon::OnShotSync(SNV::Sound*, void* user)
{
    static_cast<soPlayerPrimaryWeapon*>(user)->OnShotMarker();
    return 0;
}

// Decides at the shot's marker between a single shot and a burst. Until then the loop has been
// waiting, paused and held. If the group has stopped firing, the loop is dropped unheard;
// otherwise it takes over from the shot.
void soPlayerPrimaryWeapon::OnShotMarker()
{
    SNV::Sound* shot = m_samples[Slot::Sound_Shot];
    SNV::Sound* fire = m_samples[Slot::Sound_Fire];
    if (!GroupFires())
    {
        // The shot plays the burst out alone.
        if (fire != nullptr)
            fire->Stop();
        return;
    }
    // The loop takes over; the shot waits at its start for the burst's end.
    SoSetChannelPaused(shot, true);
    // Rewound so that the burst ends with a whole shot and not with the rest of this one.
    if (SNV::Mixer::Channel* channel = shot != nullptr ? shot->GetChannel() : nullptr)
        SNV_CHECK(channel->setPosition(0, SNV::Mixer::TimeUnit::Ms));
    // The holds must change together with the channels. Otherwise the next Follow would resume the
    // waiting shot and pause the loop again.
    m_held[Slot::Sound_Shot] = true;
    SoSetChannelPaused(fire, false);
    if (fire != nullptr)
        fire->SetPaused(false);
    m_held[Slot::Sound_Fire] = false;
}

// Called at each marker of the loop, so a burst ends at a marker and not in the middle of a round.
// While the group fires, the loop simply goes on.
void soPlayerPrimaryWeapon::OnFireMarker()
{
    if (GroupFires())
        return;
    SNV::Sound* fire = m_samples[Slot::Sound_Fire];
    SoSetChannelPaused(fire, true);
    if (fire != nullptr)
        fire->Stop();
    m_held[Slot::Sound_Fire] = true;
    // Resumes the shot that OnShotMarker rewound, as the last round of the burst. When it reaches
    // its marker again with the group still silent, it plays on to its end.
    SoSetChannelPaused(m_samples[Slot::Sound_Shot], false);
    m_held[Slot::Sound_Shot] = false;
}

void soPlayerPrimaryWeapon::OnFiringStarted(const evEvent_FiringStarted& event)
{
    if (m_gunType == nullptr || !m_active)
        return;
    if ((event.flags & k_soFiringUnexpected) != 0)
        crLog_WarningRepeated(s_soPlayerFlagsCount.Next(),
                              "Unexpected flags set inside the evEvent_FiringStarted event!");
    // Tests the flag set by the events, not the group: a start without this flag begins the burst
    // again even while one is running.
    if ((event.flags & k_soFiringIfIdle) != 0 && m_firing)
        return;
    m_firing = true;
    SNV::Sound*& fire = m_samples[Slot::Sound_Fire];
    if (fire != nullptr)
    {
        fire->SetSyncPointCallback(&OnFireSync, this);
        fire->SetLoopCount(-1);
        fire->SetPaused(true);
        fire->Play();
    }
    else if (m_gunType->Fire_Properties != nullptr)
    {
        fire = SNV::SoundSystem::CreateSample(m_gunType->Fire_Properties);
        if (fire != nullptr)
        {
            fire->SetPriority(0);
            fire->SetLoopCount(-1);
            fire->SetPaused(true);
            fire->SetStartCallback(&OnFireStart, this);
            fire->SetSyncPointCallback(&OnFireSync, this);
            fire->Play();
        }
    }
    // Keeps Follow from unpausing the loop before the shot has reached its marker.
    m_held[Slot::Sound_Fire] = true;
    SNV::Sound*& shot = m_samples[Slot::Sound_Shot];
    if (shot != nullptr)
    {
        shot->SetSyncPointCallback(&OnShotSync, this);
        shot->Play();
    }
    else if (m_gunType->Shot_Properties != nullptr)
    {
        shot = SNV::SoundSystem::CreateSample(m_gunType->Shot_Properties);
        if (shot != nullptr)
        {
            shot->SetPriority(0);
            shot->SetStartCallback(&OnShotStart, this);
            shot->SetSyncPointCallback(&OnShotSync, this);
            shot->Play();
        }
    }
    // The shot opens the burst at once. The hold may still be set from an earlier burst, and left
    // so it would pause the shot at the next Follow.
    m_held[Slot::Sound_Shot] = false;
}

// The loop and the shot are not touched here; they end through their markers, which see that the
// group has stopped. Only the jammed sound is started or allowed to run out.
void soPlayerPrimaryWeapon::OnFiringStopped(const evEvent_FiringStopped& event)
{
    if (m_gunType == nullptr || !m_active)
        return;
    m_firing = false;
    SNV::Sound*& jammed = m_samples[Slot::Sound_Jammed];
    if ((event.flags & k_soFiringJammed) != 0 && m_gunType->Jammed_Properites != nullptr)
    {
        if (jammed == nullptr)
            jammed = SNV::SoundSystem::CreateSample(m_gunType->Jammed_Properites);
        if (jammed != nullptr)
        {
            jammed->SetLoopCount(-1);
            jammed->SetPaused(true);
            jammed->Play();
        }
    }
    else if (jammed != nullptr)
    {
        // It ends after the pass it plays.
        jammed->SetLoopCount(0);
    }
}

// ---- Reloads ----

soReloadWeapon::soReloadWeapon(const soComponentSetup& setup) : soEntityEffectsComponent(setup)
{
    // The paths and the kinds below are matched by index, so both lists must keep the same order.
    static constexpr const char* k_paths[kEntries] = {"global/sound/effects/plane/bombreload",
                                                      "global/sound/effects/plane/torpedoreload",
                                                      "global/sound/effects/plane/rocketreload"};
    static constexpr int32_t k_kinds[kEntries] = {k_soBomb, k_soTorpedo, k_soRocket};
    for (int32_t i = 0; i < kEntries; ++i)
    {
        m_entries[i].weaponKind = k_kinds[i];
        // Without a manager the entries have no sound; reloads are then still counted but not
        // heard.
        m_entries[i].properties = soSoundManager::GetInstance() != nullptr
                                      ? soSoundManager::FindSoundProperties(k_paths[i])
                                      : nullptr;
        SoRegister(m_entries[i].properties, true);
    }
    m_cullDistanceSquared =
        SoMaxDistanceSquared({m_entries[0].properties, m_entries[1].properties, m_entries[2].properties});
}

soReloadWeapon::~soReloadWeapon()
{
    soReloadWeapon::Deactivate();
    for (Entry& entry : m_entries)
        SoRegister(entry.properties, false);
}

bool soReloadWeapon::IsOutOfRange(const soComponentUpdateInfo& info) const
{
    return info.distanceSquared > m_cullDistanceSquared || !info.active;
}

void soReloadWeapon::Deactivate()
{
    for (Entry& entry : m_entries)
    {
        soSample_Release(entry.sample);
        // Forgets the count, so ammunition gained while out of range makes no sound on return.
        entry.lastCount = -1;
    }
    m_active = false;
}

void soReloadWeapon::Update(const soComponentUpdateInfo& info)
{
    // -1 stands for an entity without a weapon group of that kind.
    int32_t ammunition[kEntries] = {-1, -1, -1};
    for (int32_t i = 0; i < kEntries; ++i)
        if (const wsWeaponGroup* group =
                m_entity != nullptr ? m_entity->FindWeaponGroupOfKind(m_entries[i].weaponKind) : nullptr)
            ammunition[i] = group->GetAmmunition();
    UpdateWith(info, ammunition);
}

void soReloadWeapon::UpdateWith(const soComponentUpdateInfo& info, const int32_t (&ammunition)[kEntries])
{
    soEntityEffectsComponent::Update(info);
    if (IsOutOfRange(info))
    {
        Deactivate();
        return;
    }
    m_active = true;
    for (int32_t i = 0; i < kEntries; ++i)
    {
        Entry& entry = m_entries[i];
        const int32_t count = ammunition[i];
        // A missing group leaves the last count alone, so a group that comes back is compared with
        // what it had before.
        if (count != -1)
        {
            // Only a rise counts as a reload. A first reading of 4 is silent, 4 to 3 is a shot,
            // and 3 to 4 plays the sound. The -1 test keeps the first reading from passing as a
            // rise.
            if (entry.lastCount != -1 && entry.lastCount < count)
            {
                ++m_starts;
                if (entry.sample == nullptr && entry.properties != nullptr)
                    entry.sample = SNV::SoundSystem::CreateSample(entry.properties);
                if (entry.sample != nullptr)
                {
                    entry.sample->SetPaused(true);
                    entry.sample->Play();
                }
            }
            entry.lastCount = count;
        }
        soSample_Follow(entry.sample, info, info.volume);
    }
}

// ---- Turrets ----

soTurretComponent::soTurretComponent(const soComponentSetup& setup, const aiTurretLoadout* loadout)
    : soEntityEffectsComponent(setup)
{
    if (loadout != nullptr)
        for (const aiTurretProperties& turret : loadout->Turrets)
        {
            Entry entry;
            // Single-player games fire the turret's own spec.
            const soGunWeaponType* gun = soGunType_Of(turret.GetChosenWeaponSpec(false));
            // A turret without a gun sound still gets an entry, because firing events address
            // turrets by their place in the loadout.
            entry.fire = gun != nullptr ? gun->Fire_Properties : nullptr;
            m_turrets.push_back(entry);
        }
    TakeCullDistance();
}

// Takes the sounds directly instead of a loadout. Their order gives the turret indices, and null
// entries keep their place.
soTurretComponent::soTurretComponent(const soComponentSetup& setup, const std::vector<SNV::SoundProperties*>& fireSounds)
    : soEntityEffectsComponent(setup)
{
    for (SNV::SoundProperties* fire : fireSounds)
    {
        Entry entry;
        entry.fire = fire;
        m_turrets.push_back(entry);
    }
    TakeCullDistance();
}

// Only samples are given back, as the constructors register no properties.
soTurretComponent::~soTurretComponent()
{
    for (Entry& turret : m_turrets)
        soSample_Release(turret.sample);
}

void soTurretComponent::TakeCullDistance()
{
    float distance = 0.0f;
    for (const Entry& turret : m_turrets)
        if (turret.fire != nullptr)
            distance = std::max(distance, turret.fire->MaxDistance);
    m_cullDistanceSquared = distance * distance;
}

bool soTurretComponent::GunnersActive() const
{
    // Ships and vehicles have no gunner records: their turrets' firing flags alone decide.
    const aiCrewmanComponentAccess gunners =
        aiCrewmanComponentAccess::Acquire(m_entity != nullptr ? m_entity->GetId() : -1);
    // One gunner at a gun is enough for all turrets of the entity; which turret he mans is not
    // looked at.
    return gunners.count == 0 || gunners.AnyWithFlag(aiCrewFlag_AtGun);
}

// The firing flags are cleared too, so a turret sounds again only after a new start event. A start
// that comes while out of range still sets its flag and is picked up on return.
void soTurretComponent::Deactivate()
{
    for (Entry& turret : m_turrets)
    {
        soSample_Release(turret.sample);
        turret.playing = false;
        turret.firing = false;
    }
    m_active = false;
}

void soTurretComponent::Update(const soComponentUpdateInfo& info)
{
    UpdateWith(info, GunnersActive());
}

void soTurretComponent::UpdateWith(const soComponentUpdateInfo& info, bool gunnersActive)
{
    if (!info.active || info.distanceSquared > m_cullDistanceSquared)
    {
        if (m_active)
            Deactivate();
        return;
    }
    m_active = true;
    soEntityEffectsComponent::Update(info);
    for (size_t j = 0; j < m_turrets.size(); ++j)
    {
        Entry& turret = m_turrets[j];
        // Stopping is handled before starting, in index order. If turret 0 stops while turret 1
        // fires with the same sound, turret 1 takes over in this update; the other way round,
        // turret 0 follows in the next one.
        if ((!gunnersActive || !turret.firing) && turret.playing)
        {
            // Loop count 0 lets the current pass finish instead of cutting it off. The sample is
            // kept for the next burst.
            if (turret.sample != nullptr)
                turret.sample->SetLoopCount(0);
            turret.playing = false;
        }
        if (gunnersActive && turret.firing && !turret.playing)
        {
            // Turrets with the same fire sound are heard as one: a second one stays silent while
            // another plays it, and tries again at each update.
            const bool shared = std::any_of(m_turrets.begin(), m_turrets.end(), [&](const Entry& other) {
                return &other != &turret && other.playing && other.fire == turret.fire;
            });
            if (!shared)
            {
                ++m_starts;
                if (turret.sample == nullptr && turret.fire != nullptr)
                    turret.sample = SNV::SoundSystem::CreateSample(turret.fire);
                if (turret.sample != nullptr)
                {
                    // A sample still finishing its last pass is not restarted; raising its loop
                    // count again carries it on.
                    if (!turret.sample->HasState(SNV::SoundState_Playing))
                    {
                        turret.sample->SetPaused(true);
                        turret.sample->Play();
                    }
                    // The fire sound cannot be null here, since the sample was made from it.
                    if (turret.fire->Looped)
                        turret.sample->SetLoopCount(-1);
                }
                // Set even when no sample could be made, so a failed start is not tried again at
                // every update.
                turret.playing = true;
            }
        }
        soSample_Follow(turret.sample, info, info.volume);
    }
}

void soTurretComponent::SetFiring(int32_t index, bool firing)
{
    // Checked before the vector is indexed: with 3 turrets only 0 to 2 are accepted, and anything
    // else is dropped with a warning.
    if (index < 0 || index >= GetCount())
    {
        crLog_WarningRepeated(s_soTurretIndexCount.Next(),
                              "soTurretComponent: turret index <%d> is outside the loadout of <%d> turrets.", index,
                              GetCount());
        return;
    }
    m_turrets[size_t(index)].firing = firing;
}

// Only the flag changes here; the sound waits for the next update, where the gunners and the
// sharing of sounds are considered. A start and stop between two updates is therefore not heard.
void soTurretComponent::OnFiringStarted(const evEvent_FiringStarted& event)
{
    SetFiring(event.weaponIndex, true);
}

void soTurretComponent::OnFiringStopped(const evEvent_FiringStopped& event)
{
    SetFiring(event.weaponIndex, false);
}
