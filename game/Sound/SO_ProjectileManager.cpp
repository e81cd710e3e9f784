/*
 * Turns projectile events into sounds: rockets, bombs and torpedoes are tracked with samples that
 * follow them, while gunfire is heard only where it hits. Event listeners look up the manager
 * singleton and hand the event on; Update then moves the samples, releases finished ones and
 * starts bomb descents. Tracked projectiles are held by pool index and looked up again when
 * needed, so one that has gone is found to be null instead of being read. A nested fly-by manager
 * keeps its own small ring of samples and its own cooldown. The sound records used here are
 * registered in the in-game pool and unregistered on teardown.
 */
#include "Sound/SO_ProjectileManager.h"

#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/Records/SO_WeaponType.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "Utility/CR_Time.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// One counter per message, so the repeats of each warning are numbered separately.
SNV::ReportCounter s_soProjectileLimitCount;
SNV::ReportCounter s_soMissingTypeCount;

// Indexed by the GroundHit_ values, so the order of the paths has to match that enum.
const char* const k_soGroundHitPaths[soProjectileManager::GroundHit_Count] = {
    "/global/sound/effects/environmental/groundhit",
    "/global/sound/effects/environmental/groundhitsoft",
    "/global/sound/effects/environmental/strafehitsnow",
    "/global/sound/effects/environmental/strafehitwater",
};

// Seconds after the release before a bomb's descent sound, and the least terrain height under it.
constexpr float k_soDescentDelay = 0.2f;
constexpr float k_soDescentMinimumTerrain = 40.0f;

// Overrides set through the static setters. While null, the time comes from the manager's own
// running total and the projectiles from the weapon system's pool.
float (*s_soClock)() = nullptr;
const wsProjectilePool* s_soPool = nullptr;

float SoNow(float soundTime)
{
    return s_soClock != nullptr ? s_soClock() : soundTime;
}

// Splits both event handlers: these kinds are never tracked in flight and sound only on impact;
// the rest are tracked and make no ground hit sound.
bool SoIsGunfire(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 9;
}

// The weapon kind's sound-type kind: rockets 0, bombs 1, torpedoes 2, guns 3; -1 for none.
int32_t SoSoundKindOf(int32_t weaponKind)
{
    switch (weaponKind)
    {
    case 3:
        return soWeaponKind_Rocket;
    case 4:
    case 7:
        return soWeaponKind_Bomb;
    case 5:
        return soWeaponKind_Torpedo;
    case 6:
        return -1;
    default:
        // Kinds 1, 2, 8 and 9 arrive here and give gun; 0 or 10 gives -1.
        return weaponKind >= 1 && weaponKind <= 9 ? soWeaponKind_Gun : -1;
    }
}

// The records of a sound type by its kind, in slot order (null where the kind has none).
void SoSlotProperties(const soWeaponType* type, int32_t kind, SNV::SoundProperties* out[4])
{
    // Cleared first, so a null type, a kind of -1 or a record of another class leaves four nulls,
    // which callers skip.
    out[0] = out[1] = out[2] = out[3] = nullptr;
    if (type == nullptr)
        return;
    if (kind == soWeaponKind_Rocket)
    {
        // The cast checks the record's real class, because the kind passed in may come from the
        // weapon spec and not from the record itself.
        if (const auto* rocket = dynamic_cast<const soRocketWeaponType*>(type))
        {
            out[0] = rocket->OnFired_Properties;
            out[1] = rocket->OnFlight_Properties;
        }
    }
    else if (kind == soWeaponKind_Bomb)
    {
        if (const auto* bomb = dynamic_cast<const soBombWeaponType*>(type))
        {
            out[0] = bomb->OnRelease_Properties;
            out[1] = bomb->OnDescent_Properties;
        }
    }
    else if (kind == soWeaponKind_Torpedo)
    {
        if (const auto* torpedo = dynamic_cast<const soTorpedoWeaponType*>(type))
        {
            out[0] = torpedo->OnRelease_Properties;
            out[1] = torpedo->OnDescent_Properties;
            out[2] = torpedo->OnSubmerge_Properties;
        }
    }
    else if (kind == soWeaponKind_Gun)
    {
        if (const auto* gun = dynamic_cast<const soGunWeaponType*>(type))
        {
            out[0] = gun->Fire_Properties;
            out[1] = gun->Shot_Properties;
            out[2] = gun->Mechanics_Properties;
            out[3] = gun->Jammed_Properites;
        }
    }
}

const soWeaponType* SoTypeOf(const wsWeaponSpec* spec)
{
    // Nothing is checked at run time by this cast, so the object the spec points to has to be a
    // soWeaponType.
    return spec != nullptr ? static_cast<const soWeaponType*>(spec->SoundWeaponType) : nullptr;
}

// Null when there is no pool or the index is not active. Callers take null to mean the projectile
// has gone.
const wsProjectile* SoFindProjectile(int32_t id)
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = s_soPool != nullptr ? s_soPool
                                   : weapons != nullptr ? weapons->GetProjectilePool()
                                                        : nullptr;
    return pool != nullptr && pool->IsActive(id) ? pool->GetProjectile(id) : nullptr;
}

maVector3D SoListener()
{
    // Without a sound manager the listener counts as being at the origin.
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetListenerPosition() : maVector3D(0.0f, 0.0f, 0.0f);
}

SNV::Sample* SoStartSample(SNV::SoundProperties* properties)
{
    SNV::Sample* sample = properties != nullptr ? SNV::SoundSystem::CreateSample(properties) : nullptr;
    if (sample != nullptr)
    {
        // Paused before Play because no position has been set yet; that happens in a later Update.
        // The caller owns the returned sample and must Release it; null means no record was given
        // or no sample could be made.
        sample->SetPaused(true);
        sample->Play();
    }
    return sample;
}

// A distance exactly equal to the audible range still counts as in range; a null record never
// does.
bool SoInRange(const SNV::SoundProperties* properties, const maVector3D& position)
{
    return properties != nullptr && maVector3D::Distance(position, SoListener()) <= properties->GetAudibleRange();
}

// The payload carries no type, so this may only be added as a projectile-fired listener. The event
// is dropped while no manager exists.
void SoOnCreated(const void* payload)
{
    if (soProjectileManager* manager = soProjectileManager::GetInstance())
        manager->OnProjectileCreated(*static_cast<const evEvent_ProjectileFired*>(payload));
}

void SoOnImpact(const void* payload)
{
    if (soProjectileManager* manager = soProjectileManager::GetInstance())
        manager->OnProjectileImpact(*static_cast<const evEvent_ProjectileRemoved*>(payload));
}

void SoFollow(const soEffectContext& context, SNV::Sound* sound, const maVector3D& position, const maVector3D& velocity)
{
    sound->Set3DAttributes(position, velocity);
    context.Apply(sound);
}
} // namespace

void soProjectileManager::SetClock(float (*clock)())
{
    s_soClock = clock;
}

void soProjectileManager::SetProjectilePool(const wsProjectilePool* pool)
{
    s_soPool = pool;
}

// ---- Fly-bys ----

soProjectileManager::soFlybyManager::soFlybyManager()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    if (settings == nullptr)
        return;
    // Squared once here, so that CheckFlyby can compare squared lengths without a square root.
    m_radiusSquared = settings->soFlybyManager_TriggerRadius * settings->soFlybyManager_TriggerRadius;
    m_delay = settings->soFlybyManager_TriggerDelay;
    m_properties = settings->soFlybyManager_SoundProperties;
    if (m_properties != nullptr)
        soSoundManager::GetInstance()->RegisterSoundProperties(m_properties, soSoundPool_InGame);
}

soProjectileManager::soFlybyManager::~soFlybyManager()
{
    for (Slot& slot : m_slots)
        if (slot.sample != nullptr)
            slot.sample->Release();
    soSoundManager* manager = soSoundManager::GetInstance();
    // Asks first whether the record is still registered, so a registration that has already gone
    // is not removed twice.
    if (manager != nullptr && m_properties != nullptr &&
        manager->IsSoundPropertiesRegistered(m_properties, soSoundPool_InGame))
        manager->UnregisterSoundProperties(m_properties, soSoundPool_InGame);
}

// Holds only until the next Update that finds a main camera, which overwrites both values.
void soProjectileManager::soFlybyManager::SetCamera(const maVector3D& position, const maVector3D& forward)
{
    m_position = position;
    m_forward = forward;
}

void soProjectileManager::soFlybyManager::CheckFlyby(wsProjectile* projectile)
{
    if (projectile == nullptr)
        return;
    maVector3D toProjectile;
    maVector3D::Subtract(&toProjectile, projectile->position, m_position);
    // The flag is left set on this return and on the next one, so the projectile can still trigger
    // on a later check.
    if (maVector3D::LengthSquared(toProjectile) > m_radiusSquared)
        return;
    maVector3D d;
    maVector3D::SafeNormalised(&d, toProjectile, maVector3D(0.0f, 0.0f, 0.0f));
    const maVector3D& f = m_forward;
    // Two flattened dot products, one in the x-z plane and one in y-z; both must be zero or more.
    // With f = (0, 0, 1), d = (0.6, 0, -0.8) gives -0.8 and is rejected, while d = (1, 0, 0) gives
    // 0 and passes.
    if (f.x * d.x + f.z * d.z < 0.0f || f.y * d.y + f.z * d.z < 0.0f)
        return;
    if (m_cooldown < 0.0f)
    {
        // Half of a random draw made with the delay is added to it, so that fly-bys do not fall
        // into a regular rhythm.
        m_cooldown = m_delay + 0.5f * utlRandom_FloatTimes(&SNV::SoundProperties::GetRandom(), m_delay);
        // Slots are reused in turn, so a sample still playing is cut off when the ring comes round
        // to it again.
        m_ring = (m_ring + 1) % kSlots;
        Slot& slot = m_slots[m_ring];
        if (slot.sample != nullptr)
            slot.sample->Release();
        slot.sample = SoStartSample(m_properties);
        slot.projectileId = projectile->slotIndex;
    }
    // Cleared even when the cooldown held the sound back, so a projectile that came close during
    // the cooldown is used up as well.
    projectile->flags &= ~uint32_t(wsProjectileFlag_FlybySound);
}

void soProjectileManager::soFlybyManager::Update(float timeStep)
{
    if (const slCamera* camera = gfxCamera_GetMainCamera())
    {
        camera->GetForwardAxis(&m_forward);
        camera->GetPosition(&m_position);
    }
    // Runs on below zero; CheckFlyby needs a value strictly under zero before it starts another
    // sound.
    m_cooldown -= timeStep;
    const soEffectContext context = soEffectContext::Read();
    for (Slot& slot : m_slots)
    {
        if (slot.sample == nullptr)
            continue;
        if (!slot.sample->HasState(SNV::SoundState_Playing))
        {
            slot.sample->Release();
            slot = Slot();
            continue;
        }
        context.Apply(slot.sample);
        // A negative id marks a sample already told to stop. It still gets the effect context but
        // is no longer moved.
        if (slot.projectileId < 0)
            continue;
        if (const wsProjectile* projectile = SoFindProjectile(slot.projectileId))
            slot.sample->Set3DAttributes(projectile->position, projectile->velocity);
        else
        {
            // The sample stays in its slot after Stop; a later Update releases it once it is no
            // longer playing.
            slot.sample->Stop();
            slot.projectileId = -1;
        }
    }
}

// ---- Projectiles ----

soProjectileManager::soProjectileManager()
{
    crLog_Trace("audio", "soProjectileManager allocating memory for <%i> projectile sounds.", kMaxProjectiles);
    soSoundManager* manager = soSoundManager::GetInstance();
    for (int32_t i = 0; i < GroundHit_Count; ++i)
    {
        // A record that is not found stays null, and impacts of that sort are then silent.
        m_groundHits[i] = soSoundManager::FindSoundProperties(k_soGroundHitPaths[i]);
        if (manager != nullptr && m_groundHits[i] != nullptr)
            manager->RegisterSoundProperties(m_groundHits[i], soSoundPool_InGame);
    }
    m_flyby = new soFlybyManager();
}

soProjectileManager::~soProjectileManager()
{
    // The listeners go first, and only if they were added, so that no event is delivered to a
    // manager being torn down.
    if (m_callbacks)
        if (evEventManager* events = evEventManager::GetInstance())
        {
            events->RemoveProjectileFiredListener(&SoOnCreated);
            events->RemoveProjectileRemovedListener(&SoOnImpact);
        }
    soSoundManager* manager = soSoundManager::GetInstance();
    for (SNV::SoundProperties* properties : m_groundHits)
        if (manager != nullptr && properties != nullptr)
            manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
    delete m_flyby;
    for (int32_t i = 0; i < m_projectileCount; ++i)
        for (SNV::Sample*& sound : m_projectiles[i].sounds)
            if (sound != nullptr)
            {
                sound->Release();
                sound = nullptr;
            }
    // No null test is needed: an impact is stored only with a sample, and the entries below the
    // count stay packed.
    for (int32_t i = 0; i < m_impactCount; ++i)
        m_impacts[i].sample->Release();
}

void soProjectileManager::RegisterCallbacks()
{
    evEventManager* events = evEventManager::GetInstance();
    // Repeated calls add nothing. Without an event manager m_callbacks stays false, so a later
    // call can still register.
    if (m_callbacks || events == nullptr)
        return;
    events->AddProjectileFiredListener(&SoOnCreated);
    events->AddProjectileRemovedListener(&SoOnImpact);
    m_callbacks = true;
}

void soProjectileManager::RegisterWeaponSpecSounds(const wsWeaponSpec* spec)
{
    if (spec == nullptr)
        return;
    const soWeaponType* type = SoTypeOf(spec);
    if (type == nullptr)
    {
        crLog_Warning("No sound information exists for weapon spec <%s>.", spec->name);
        return;
    }
    const int32_t kind = SoSoundKindOf(spec->Type);
    // Weapon kind 6 has no sounds and ends here quietly, though a missing sound type has already
    // been warned about above.
    if (kind < 0)
        return;
    // The record has to agree with the spec. A spec of Type 4 needs a bomb record; a rocket record
    // is reported and none of its sounds are registered.
    if (type->GetWeaponKind() != kind)
    {
        crLog_Error("Invalid weapon sound data specified for weapon spec <%s>.", spec->name);
        return;
    }
    SNV::SoundProperties* properties[4];
    SoSlotProperties(type, kind, properties);
    soSoundManager* manager = soSoundManager::GetInstance();
    for (SNV::SoundProperties* p : properties)
        if (manager != nullptr && p != nullptr)
            manager->RegisterSoundProperties(p, soSoundPool_InGame);
}

// Goes through the same slots as the registration, but silently: a missing type or a record of
// another class gives four nulls and nothing is unregistered.
void soProjectileManager::UnregisterWeaponSpecSounds(const wsWeaponSpec* spec)
{
    const int32_t kind = spec != nullptr ? SoSoundKindOf(spec->Type) : -1;
    if (kind < 0)
        return;
    SNV::SoundProperties* properties[4];
    SoSlotProperties(SoTypeOf(spec), kind, properties);
    soSoundManager* manager = soSoundManager::GetInstance();
    for (SNV::SoundProperties* p : properties)
        if (manager != nullptr && p != nullptr)
            manager->UnregisterSoundProperties(p, soSoundPool_InGame);
}

void soProjectileManager::OnProjectileCreated(const evEvent_ProjectileFired& fired)
{
    if (SoIsGunfire(fired.weaponKind))
        return;
    // At the limit the new projectile simply goes without sounds; those already tracked are left
    // alone.
    if (m_projectileCount >= kMaxProjectiles)
    {
        crLog_WarningRepeated(s_soProjectileLimitCount.Next(),
                              "soProjectileManager has reached the maximum number of projectiles <%i>.", kMaxProjectiles);
        return;
    }
    const wsProjectile* projectile = SoFindProjectile(fired.projectileIndex);
    if (projectile == nullptr)
        return;
    const soWeaponType* type = SoTypeOf(projectile->spec);
    if (type == nullptr)
    {
        crLog_WarningRepeated(s_soMissingTypeCount.Next(), "A soWeaponType object has not been assigned to weapon spec <%s>.",
                              projectile->spec != nullptr ? projectile->spec->name : "");
        return;
    }
    // The entry is taken even if no sample starts below, because a bomb needs it for the descent
    // sound that Update begins later.
    Projectile& tracked = m_projectiles[m_projectileCount++];
    tracked = Projectile();
    tracked.id = fired.projectileIndex;
    tracked.type = type;
    // The spec cannot be null here, since SoTypeOf would have returned null for it.
    const int32_t specKind = projectile->spec->Type;
    SNV::SoundProperties* properties[4];
    SoSlotProperties(type, SoSoundKindOf(specKind), properties);
    if (specKind == 3)
    {
        tracked.sounds[0] = SoStartSample(properties[0]);
        tracked.sounds[1] = SoStartSample(properties[1]);
    }
    else if (specKind == 4 || specKind == 7 || specKind == 5)
    {
        // The release sound is tied to the moment of release, so it is skipped when out of
        // earshot. A rocket's two sounds and a torpedo's descent start at any distance.
        if (SoInRange(properties[0], projectile->position))
            tracked.sounds[0] = SoStartSample(properties[0]);
        if (specKind == 5)
            tracked.sounds[1] = SoStartSample(properties[1]);
    }
}

void soProjectileManager::OnProjectileImpact(const evEvent_ProjectileRemoved& impact)
{
    if (!SoIsGunfire(impact.weaponKind))
    {
        // An index that is not tracked, such as one turned away at the limit, matches nothing and
        // is ignored.
        for (int32_t i = 0; i < m_projectileCount; ++i)
            if (m_projectiles[i].id == impact.projectileIndex)
            {
                ReleaseProjectile(i);
                break;
            }
        return;
    }
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    const float spacing = settings != nullptr ? settings->m_soPlaneCommon_TimeBetweenGroundHits : 0.0f;
    const float now = SoNow(m_soundTime);
    // Thins out bursts of gunfire. With a spacing of 0.1, a hit at 5.00 passes and one at 5.05 is
    // dropped. Without settings the spacing is 0.
    if (now - m_lastGroundHitTime < spacing)
        return;
    // Taken before the reason and range are checked, so a hit that ends up silent also holds back
    // the ones after it.
    m_lastGroundHitTime = now;
    SNV::SoundProperties* properties = nullptr;
    switch (impact.reason)
    {
    case 3:
        // Only reason 3 depends on the level's terrain; reason 7 uses the soft sound on snow
        // levels too.
        properties = m_groundHits[gfxEnvironmentHandOver::IsSnowTerrainLevel() ? GroundHit_Snow : GroundHit_Soft];
        break;
    case 7:
        properties = m_groundHits[GroundHit_Soft];
        break;
    case 4:
        properties = m_groundHits[GroundHit_Hard];
        break;
    case 5:
        properties = m_groundHits[GroundHit_Water];
        break;
    default:
        break;
    }
    if (properties == nullptr)
        return;
    const maVector3D position(impact.position[0], impact.position[1], impact.position[2]);
    // A looped record is started even out of range, as the listener may come closer while it
    // plays.
    if ((!SoInRange(properties, position) && !properties->Looped) || m_impactCount >= kMaxImpacts)
        return;
    SNV::Sample* sample = SoStartSample(properties);
    if (sample == nullptr)
        return;
    m_impacts[m_impactCount++] = Impact{sample, position};
    if (properties->Watch)
        crLog_Trace("audio", "soProjectileManager playing sound properties <%s>.", properties->GetName());
}

void soProjectileManager::ReleaseProjectile(int32_t index)
{
    for (SNV::Sample*& sound : m_projectiles[index].sounds)
        if (sound != nullptr)
        {
            sound->Release();
            sound = nullptr;
        }
    // The last entry fills the gap, so the order is not kept. With three tracked, releasing index
    // 0 moves entry 2 there and leaves two. The old last entry is then blanked so that no sample
    // is held twice.
    m_projectiles[index] = m_projectiles[--m_projectileCount];
    m_projectiles[m_projectileCount] = Projectile();
}

void soProjectileManager::Update(float timeStep)
{
    // Feeds the spacing of ground hits when no clock has been set.
    m_soundTime += timeStep;
    const soEffectContext context = soEffectContext::Read();
    const maVector3D still(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < m_impactCount;)
    {
        Impact& impact = m_impacts[i];
        if (impact.sample->HasState(SNV::SoundState_Playing))
        {
            SoFollow(context, impact.sample, impact.position, still);
            ++i;
            continue;
        }
        impact.sample->Release();
        // The index does not advance here, because the entry just moved in has not been looked at
        // yet.
        impact = m_impacts[--m_impactCount];
        m_impacts[m_impactCount] = Impact();
    }

    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    for (int32_t i = 0; i < m_projectileCount; ++i)
    {
        Projectile& tracked = m_projectiles[i];
        const wsProjectile* projectile = SoFindProjectile(tracked.id);
        const int32_t kind = tracked.type->GetWeaponKind();
        // Must cover each slot that can hold a sample for the kind, or that sample would be
        // neither moved nor released here.
        const int32_t used = kind == soWeaponKind_Torpedo ? 3 : 2;
        for (int32_t slot = 0; slot < used; ++slot)
        {
            SNV::Sample*& sound = tracked.sounds[slot];
            if (sound == nullptr)
                continue;
            // A sample is dropped as soon as it ends or its projectile goes. The tracked entry
            // itself stays until the removal event arrives.
            if (projectile != nullptr && sound->HasState(SNV::SoundState_Playing))
                SoFollow(context, sound, projectile->position, projectile->velocity);
            else
            {
                sound->Release();
                sound = nullptr;
            }
        }
        if (kind != soWeaponKind_Bomb)
            continue;
        // Counts from the start of tracking. With steps of 0.06 the delay of 0.2 is reached on the
        // fourth update, at 0.24.
        tracked.elapsed += timeStep;
        if (tracked.elapsed >= k_soDescentDelay && tracked.descentStarted == 0 && projectile != nullptr &&
            scene != nullptr && scene->GetTerrainHeight(projectile->position, nullptr) >= k_soDescentMinimumTerrain)
        {
            SNV::SoundProperties* properties[4];
            SoSlotProperties(tracked.type, kind, properties);
            // Slot 1 is empty at this point, since a bomb gets only slot 0 when it is created.
            tracked.sounds[1] = SoStartSample(properties[1]);
            // Set even if no sample came back, so the descent is tried once per bomb.
            tracked.descentStarted = 1;
        }
    }
    m_flyby->Update(timeStep);
}
