// The player's plane effects and the timed wing and fuel-tank explosions every plane handler
// embeds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Starts an effect for an explosion: its own handler, placed at the local point on W; counted
// by nobody (the explosion itself is in the owner's live count).
bool StartExplosionEffect(slEffectInstance*& slot, int32_t effect, slEffectEventHandler* handler,
                          const maVector3D& localPoint, const maMatrix4x4& world, gfxPlaneEffectsHandler* owner)
{
    // The slot is emptied first, so after a failed start the caller finds null there and Place
    // skips it. An instance the slot held before is forgotten without being stopped.
    slot = nullptr;
    if (owner != nullptr)
    {
        if (!owner->StartEffect(slot, effect, handler, false))
            return false;
    }
    else
    {
        // With no owner the effect is created straight on the particle manager. A missing manager,
        // a level without the prototype or a create that fills no slot all end in false.
        gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
        if (manager == nullptr || gfxLevelEffect_Get(effect) == nullptr)
            return false;
        manager->CreateEffect(&slot, gfxLevelEffect_Get(effect), handler);
        if (slot == nullptr)
            return false;
    }
    // The local transform carries the offset on the plane and the world transform carries the
    // plane. Place later renews only the world transform, so the offset set here has to last for
    // the effect's whole life.
    slot->SetLocalTransform(gfxPlaneEffectsHandler::Translation(localPoint));
    slot->SetTransform(world);
    return true;
}

void Place(slEffectInstance* instance, const maMatrix4x4& world, const maVector3D& velocity, float timeScale)
{
    // Null is an ordinary input: the updates below pass both their slots every time, also before
    // an effect has started and after it has finished.
    if (instance == nullptr)
        return;
    instance->SetTransform(world);
    instance->SetVelocity(velocity);
    instance->SetTimeScale(timeScale);
}

// A camera shake of length 2 in a random direction while a death sequence plays.
void ShakeDuringDeathSequence()
{
    const aiDeathCutsceneManager* deaths = aiDeathCutsceneManager::GetInstance();
    if (deaths == nullptr || !deaths->IsPlaying())
        return;
    maVector3D direction(gfxPlaneEffectsHandler::RandomUnit() * 2.0f - 1.0f,
                         gfxPlaneEffectsHandler::RandomUnit() * 2.0f - 1.0f,
                         gfxPlaneEffectsHandler::RandomUnit() * 2.0f - 1.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Scales the random vector to length 2: (0.5, 0, 0) has length 0.5, so scale is 4 and the
    // shake is (2, 0, 0). A zero vector gets scale 0 rather than a division by zero.
    const float scale = length > 0.0f ? 2.0f / length : 0.0f;
    gfxCamera_AddShake(maVector3D(direction.x * scale, direction.y * scale, direction.z * scale),
                       gfxShakeLayerSettings_Basic);
}

// Whichever of the two slots holds the instance lets go of it.
void EmptyEither(slEffectInstance*& a, slEffectInstance*& b, slEffectInstance* instance)
{
    // The finished callback brings only the instance, so both slots are compared with it. An
    // instance that neither slot holds changes nothing, and its use count is left alone.
    for (slEffectInstance** slot : {&a, &b})
        if (*slot == instance && instance != nullptr)
        {
            *slot = nullptr;
            // Gives back the slot's hold on the instance; the test keeps a count of 0 from
            // dropping below zero.
            if (instance->useCount > 0)
                --instance->useCount;
            return;
        }
}

// The time of the schedule's first string event with that text, or fallback.
float ScheduleEventTime(int32_t effect, const char* text, float fallback)
{
    const slEffectPrototype* prototype = gfxLevelEffect_Get(effect);
    if (prototype == nullptr)
        return fallback;
    const slEffectSchedule& schedule = prototype->GetSchedule();
    for (int32_t i = 0; i < schedule.GetEventCount(); ++i)
    {
        const slEffectScheduleEvent& event = schedule.GetEvent(i);
        if (event.eventType == 2 && std::strcmp(event.eventString.c_str(), text) == 0)
            return event.time;
    }
    return fallback;
}

// The detach time of the first of the entity's chunks that is breaking off, or fallback.
float BreakingChunkTime(const aiEntity* entity, float fallback)
{
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    cnPlaneChunkSlot* slots = chunks != nullptr && entity != nullptr ? chunks->GetEntityChunkSlots(entity->GetId())
                                                                     : nullptr;
    if (slots == nullptr)
        return fallback;
    // Slot order decides, not time: if slot 0 dangles with 2.0 left and slot 1 with 0.5, the
    // result is 2.0.
    for (int32_t i = 0; i < cnPlaneChunk_ChunkCount; ++i)
        if (const cnPlaneChunk* chunk = slots[i].chunk)
            if (chunk->m_active && chunk->m_state == cnPlaneChunk::State_Dangling)
                return chunk->m_dangleTimeLeft;
    return fallback;
}
} // namespace

// ---------------------------------------------------------------------------
// Wing-detach explosion

gfxAmmoBoxExplosion::~gfxAmmoBoxExplosion()
{
    // The effects were started with this object as their event handler, so they have to be stopped
    // before it goes away.
    Stop();
}

void gfxAmmoBoxExplosion::Start(const maVector3D& localPoint, aiEntity* entity)
{
    m_localPoint = localPoint;
    m_entity = entity;
    m_duration = kDuration;
    m_elapsed = 0.0f;
    m_joltTime = kJoltTime;
    // Delays the effect so that its "wingdetach" event falls at the moment the chunk breaks off.
    // With 2.5 left on the chunk and the event at 1.0 into the schedule, the effect starts after
    // 1.5. An event later than the break is clamped to 0, an immediate start, and so are the two
    // fallbacks, 1.0 - 1.0.
    m_delay = std::max(0.0f, BreakingChunkTime(entity, 1.0f) -
                                 ScheduleEventTime(gfxLevelEffect_AmmoBox, "wingdetach", 1.0f));
    m_smokeRequested = false;
    m_exploded = false;
    m_active = true;
}

// Runs the timeline that Start set up: wait for the delay, start the explosion, jolt the entity
// early on, add smoke once the effect asks for it, and move both effects along with the plane.
// Time advances by scaledStep, so the sequence slows down with the entity's own time.
void gfxAmmoBoxExplosion::Update(gfxPlaneEffectsHandler& owner, const maMatrix4x4& world, const maVector3D& velocity,
                                 float timeScale, float scaledStep)
{
    if (!m_active)
        return;
    // The duration counts from Start, not from the explosion, so the delay uses up part of it.
    if (m_elapsed >= m_duration)
    {
        Stop();
        return;
    }
    if (m_elapsed >= m_delay && !m_exploded)
    {
        StartExplosionEffect(m_explosion, gfxLevelEffect_AmmoBox, this, m_localPoint, world, &owner);
        // Set even if the effect could not start, so there is one attempt per Start and no retry
        // on later updates.
        m_exploded = true;
    }
    m_elapsed += scaledStep;
    // m_elapsed rises while m_joltTime falls by the same step, so the two meet about halfway: from
    // a jolt time of 1.0 the jolts end near 0.5.
    if (m_joltTime > m_elapsed)
    {
        if (m_entity != nullptr)
            aiEntityModify::Jolt(m_entity->GetId(), 0.1f);
        m_joltTime -= scaledStep;
        if (m_joltTime < 0.001f)
            m_joltTime = 0.0f;
    }
    // The event callback has neither the owner nor the plane's matrix, so it only raises the flag
    // and the smoke is started here. The request is used up even when smoke is already running.
    if (m_smokeRequested)
    {
        m_smokeRequested = false;
        if (gfxParticleEffectManager::GetInstance() != nullptr && m_smoke == nullptr)
            StartExplosionEffect(m_smoke, gfxLevelEffect_PlaneDeathMedium, this, m_localPoint, world, &owner);
    }
    // Done last so that an effect started in this same update also gets its velocity and time
    // scale.
    Place(m_explosion, world, velocity, timeScale);
    Place(m_smoke, world, velocity, timeScale);
}

// Can be called repeatedly, and the destructor calls it whether or not the sequence ran. Clearing
// m_active makes later updates return at once until the next Start.
void gfxAmmoBoxExplosion::Stop()
{
    m_active = false;
    gfxPlaneEffectsHandler::StopSlot(m_explosion);
    gfxPlaneEffectsHandler::StopSlot(m_smoke);
}

void gfxAmmoBoxExplosion::OnEffectFinished(slEffectInstance* instance)
{
    aiSound_EffectFinished(instance);
    EmptyEither(m_smoke, m_explosion, instance);
}

// Type 0 events go to the sound code and shake the camera. A type 1 event counts only if its text
// is exactly "smoke", case included. Both effects report here, since both were started with this
// handler.
void gfxAmmoBoxExplosion::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    if (event == nullptr)
        return;
    if (event->eventType == 0)
    {
        aiSound_EffectEvent(instance, event);
        ShakeDuringDeathSequence();
    }
    else if (event->eventType == 1 && std::strcmp(event->eventString.c_str(), "smoke") == 0)
        m_smokeRequested = true;
}

// ---------------------------------------------------------------------------
// Fuel-tank explosion

gfxFuelTankExplosion::~gfxFuelTankExplosion()
{
    Stop();
}

void gfxFuelTankExplosion::Start(const maVector3D& localPoint, aiEntity* entity)
{
    m_localPoint = localPoint;
    m_entity = entity;
    // Both flags are cleared so that a reused object runs its sequence from the fire again.
    m_effectChangeSeen = false;
    m_fireStarted = false;
    m_active = true;
}

// Unlike the wing explosion this one has no clock: the fire starts on the first update after
// Start, the smoke waits for the fire's "effectchange" event, and the sequence stays active until
// Stop is called.
void gfxFuelTankExplosion::Update(gfxPlaneEffectsHandler& owner, const maMatrix4x4& world, const maVector3D& velocity,
                                  float timeScale)
{
    if (!m_active)
        return;
    if (!m_fireStarted)
    {
        if (StartExplosionEffect(m_fire, gfxLevelEffect_FuelTankExplosion, this, m_localPoint, world, &owner))
            m_fire->SetVelocity(velocity);
        // Set whether or not the fire started. A failed start is not repeated, and without a fire
        // there is no effect to send the event that the smoke waits for.
        m_fireStarted = true;
    }
    // The flag stays set, so an empty smoke slot is what triggers a start. When the smoke
    // finishes, OnEffectFinished empties the slot and the next update starts it again, with
    // another shake if a death sequence is playing.
    if (m_effectChangeSeen && m_smoke == nullptr)
    {
        ShakeDuringDeathSequence();
        StartExplosionEffect(m_smoke, gfxLevelEffect_PlaneDeathMedium, this, m_localPoint, world, &owner);
    }
    Place(m_fire, world, velocity, timeScale);
    Place(m_smoke, world, velocity, timeScale);
}

void gfxFuelTankExplosion::Stop()
{
    m_active = false;
    gfxPlaneEffectsHandler::StopSlot(m_fire);
    gfxPlaneEffectsHandler::StopSlot(m_smoke);
}

void gfxFuelTankExplosion::OnEffectFinished(slEffectInstance* instance)
{
    aiSound_EffectFinished(instance);
    EmptyEither(m_fire, m_smoke, instance);
}

// Only raises a flag, because starting the smoke needs the owner and matrix that Update receives.
void gfxFuelTankExplosion::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    if (event == nullptr)
        return;
    if (event->eventType == 0)
        aiSound_EffectEvent(instance, event);
    else if (event->eventType == 2 && std::strcmp(event->eventString.c_str(), "effectchange") == 0)
        m_effectChangeSeen = true;
}

// ---------------------------------------------------------------------------
// The player's handler

namespace
{
// Hands the flare back to its manager and clears the caller's pointer. The pointer is cleared even
// when the manager no longer exists, so a second call does nothing.
void ReleaseOverheat(MuzzleFlareInstanceOverheat*& flare)
{
    if (flare == nullptr)
        return;
    if (gfxMuzzleFlareManager* manager = gfxMuzzleFlareManager::GetInstance())
        manager->ReleaseInstance(flare);
    flare = nullptr;
}

bool IsGunKind(int32_t kind)
{
    // Jazz weapons are left out on purpose of this test; the overheat code below handles them in
    // branches of their own.
    return kind == wsWeaponType_MachineGun || kind == wsWeaponType_Cannon;
}

// Exhausts and backfires show outside a network game, or on the local player's aircraft.
bool ShowsPlayerEngineEffects(const aiEntity* entity)
{
    if (!aiNetwork_IsNetworkGame())
        return true;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entity != nullptr && entities != nullptr && entities->GetPlayerEntityId() == entity->GetId();
}
} // namespace

gfxPlayerPlaneEffectsHandler::~gfxPlayerPlaneEffectsHandler()
{
    ReleaseOverheat(m_gunOverheat);
    ReleaseOverheat(m_jazzOverheat);
}

// Creates the overheat flares once the entity can be found, one for guns and one for jazz weapons,
// and only for weapons the plane carries. The null tests keep a repeated call from replacing a
// flare that is still owned here.
void gfxPlayerPlaneEffectsHandler::OnEntitiesCreated()
{
    gfxPlaneEffectsHandler::OnEntitiesCreated();
    aiEntity* entity = FindEntity();
    gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance();
    if (entity == nullptr || flares == nullptr)
        return;
    if (m_gunOverheat == nullptr && (entity->FindWeaponGroupOfKind(wsWeaponType_MachineGun) != nullptr ||
                                     entity->FindWeaponGroupOfKind(wsWeaponType_Cannon) != nullptr))
        m_gunOverheat = flares->CreateOverheatInstance(entity, -1);
    if (m_jazzOverheat == nullptr && entity->FindWeaponGroupOfKind(wsWeaponType_Jazz) != nullptr)
        m_jazzOverheat = flares->CreateOverheatInstance(entity, -2);
}

void gfxPlayerPlaneEffectsHandler::UpdateExhausts(aiEntity* entity)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    // A plane without a swarm instance counts as having no engines, so the early return also
    // guards the instance pointer used in the loop.
    const int32_t engines = instance != nullptr ? instance->GetEffectPointCount(gfxPlaneEffectPoint_Engine) : 0;
    if (engines == 0 || !ShowsPlayerEngineEffects(entity))
        return;
    const maMatrix4x4 world = entity->GetWorldMatrix();
    // Only empty slots are filled, which makes it cheap to call on every update: running exhausts
    // are left alone. Engines beyond kExhausts get none.
    for (int32_t i = 0; i < std::min(engines, kExhausts); ++i)
        if (m_exhausts[i] == nullptr)
            StartEffectAt(m_exhausts[i], gfxLevelEffect_EngineExhaust,
                          gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Engine, i, false)), world,
                          this);
}

// Keeps one spray effect on the water surface while the plane flies low above it, and stops it as
// soon as the plane climbs, dips below the surface or leaves the water.
void gfxPlayerPlaneEffectsHandler::UpdateSpray(aiEntity* entity)
{
    const cnCollisionModel* model = entity->GetCollisionModel();
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    float water = 0.0f;
    bool hit = false;
    if (model != nullptr && collision != nullptr)
    {
        const maVector3D centre = model->GetPosition();
        const float depth = model->GetScaledRadius() * model->GetScale() + 10.0f;
        // GetWaterHeight comes first because it fills the height the other tests read. With water
        // at 100 and a reach of 14, a centre at 112 sprays, while 115 is too high and 99 is under
        // the surface.
        hit = collision->GetWaterHeight(centre, &water) && centre.y >= water && centre.y - water <= depth;
    }
    if (!hit)
    {
        StopSpray();
        return;
    }
    // The height offset is set once, at the start. If the start fails, the slot is tried again on
    // the next update.
    if (m_waterSpray == nullptr)
    {
        const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
        const float height = (instance != nullptr ? instance->modelHeight : 0.0f) + 5.0f;
        if (StartEffect(m_waterSpray, gfxLevelEffect_PlaneSpray, this))
            m_waterSpray->SetLocalTransform(gfxPlaneEffectsHandler::Translation(maVector3D(0.0f, height, 0.0f)));
    }
    if (m_waterSpray != nullptr)
    {
        maMatrix4x4 placed = entity->GetWorldMatrix();
        // Replaces only the height in the translation row, so the spray follows the plane's
        // heading and position across the water but stays at the surface.
        placed.m[3][1] = water;
        m_waterSpray->SetTransform(placed);
    }
}

// Adds the player's own effects on top of the shared ones, and only for a living, active plane.
// The order matters for health: it is compared with the previous update's value before that value
// is overwritten.
void gfxPlayerPlaneEffectsHandler::Update(aiEntity* entity, const void* controls)
{
    if (entity != nullptr && entity->IsActive() && !entity->IsDead())
    {
        UpdateExhausts(entity);

        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiPlaneDamageSettings* settings = entities != nullptr ? entities->GetPlaneDamageSettings() : nullptr;
        const float health = entity->GetHealthFraction();
        // Passes only on the update where the health has just changed to exactly one of the four
        // levels. A value between two levels, or one that stays the same, leaves the smoke and the
        // flight flags alone.
        if (settings != nullptr && health != m_previousHealth &&
            (health == settings->NoDamageLevel || health == settings->VeryLightDamageLevel ||
             health == settings->LightDamageLevel || health == settings->MediumDamageLevel))
        {
            if (GetDamageSmoke() != nullptr && GetDamageSmoke()->HasPrototype())
                StopDamageSmoke();
            if (aiFlightPhysics* physics = static_cast<aiFlightPhysics*>(entity->GetPhysicsData()))
                physics->m_flightFlags |= 0x400;
        }
        m_previousHealth = health;

        // The timer stops falling once it is below zero, and that is the state in which a backfire
        // may start.
        if (m_backfireTimer >= 0.0f)
            m_backfireTimer -= ScaledStepOf(entity);
        // Without controls the word counts as 0, so no backfire is started.
        const uint32_t first = controls != nullptr ? static_cast<const uint32_t*>(controls)[0] : 0u;
        if ((first & 0x80u) != 0 && m_backfireTimer < 0.0f)
        {
            StartBackfire(entity);
            // The random part spreads the gaps around 1.75: a RandomUnit of 0.2 gives 1.45. While
            // the control bit stays set, backfires repeat at such gaps.
            m_backfireTimer = 1.75f + (RandomUnit() - 0.5f);
        }

        UpdateSpray(entity);
    }
    // Runs for a dead, inactive or null entity as well, since the shared effects have their own
    // handling.
    gfxPlaneEffectsHandler::Update(entity, controls);
}

void gfxPlayerPlaneEffectsHandler::OnDamageEffect(const evEvent_DamageEffect& damage)
{
    gfxPlaneEffectsHandler::OnDamageEffect(damage);
}

// Starts casings and trails for the plane's fixed guns; turret fire and other weapon kinds get
// only the shared handling.
void gfxPlayerPlaneEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    gfxPlaneEffectsHandler::OnFiringStarted(event);
    if (!IsGunKind(event.weaponKind) || (event.flags & aiFiringEvent_Turret) != 0)
        return;
    // Overheated guns eject nothing and leave no trails, so effects still running from earlier
    // fire are stopped instead.
    if ((m_bits & gfxPlaneEffectsBit_GunsOverheated) != 0)
    {
        StopCannonTrails();
        StopShellEjection();
        return;
    }
    aiEntity* entity = FindEntity();
    UpdateShellEjection(entity, gfxLevelEffect_ShellEjection);
    StartCannonTrails(entity);
}

void gfxPlayerPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    gfxPlaneEffectsHandler::OnFiringStopped(event);
    if (IsGunKind(event.weaponKind) && (event.flags & aiFiringEvent_Turret) == 0)
    {
        StopCannonTrails();
        StopShellEjection();
    }
    // A stop flagged this way leaves the overheat flares running. The trails and casings above
    // have already been stopped in either case.
    if ((event.flags & aiFiringEvent_OutOfFire) != 0)
        return;
    if (event.weaponKind == wsWeaponType_Jazz)
    {
        if (m_jazzOverheat != nullptr)
            m_jazzOverheat->Stop();
    }
    else if (IsGunKind(event.weaponKind) && (event.flags & aiFiringEvent_Turret) == 0 && m_gunOverheat != nullptr)
        m_gunOverheat->Stop();
}

// Picks the overheat flare and the muzzle category for one shot. The weapon set chooses the flare,
// and the kind only separates cannon from gun within set 0. With just the guns bit set, a cannon
// in set 0 gives the guns flare with the cannon category, while the same cannon in set 1 gives the
// default burst.
gfxOverheatBurst gfxPlaneEffects_OverheatBurst(uint32_t effectBits, int32_t weaponKind, int32_t weaponSet)
{
    gfxOverheatBurst burst;
    if (!IsGunKind(weaponKind) && weaponKind != wsWeaponType_Jazz)
        return burst;
    if (weaponSet == 0 && (effectBits & gfxPlaneEffectsBit_GunsOverheated) != 0)
    {
        burst.flare = gfxOverheatBurst_Guns;
        burst.category = weaponKind == wsWeaponType_Cannon ? gfxWeaponPoint_Cannon : gfxWeaponPoint_Gun;
    }
    else if (weaponSet == 1 && (effectBits & gfxPlaneEffectsBit_JazzOverheated) != 0)
    {
        burst.flare = gfxOverheatBurst_Jazz;
        burst.category = gfxWeaponPoint_Jazz;
    }
    return burst;
}

// Each shot fired while overheated plays one burst at its launch point. The flare can be null even
// for a matching burst, as OnEntitiesCreated makes it only for weapons it found.
void gfxPlayerPlaneEffectsHandler::OnProjectileLaunched(const evEvent_ProjectileFired& event)
{
    const gfxOverheatBurst burst = gfxPlaneEffects_OverheatBurst(m_bits, event.weaponKind, event.weaponSet);
    MuzzleFlareInstanceOverheat* flare = burst.flare == gfxOverheatBurst_Guns   ? m_gunOverheat
                                         : burst.flare == gfxOverheatBurst_Jazz ? m_jazzOverheat
                                                                                : nullptr;
    if (flare != nullptr)
        flare->PlayBurst(burst.category, event.launchPointIndex);
}

// The flares are released but their pointers are kept, so later shots can still reach them;
// handing them back to the manager is left to the destructor.
void gfxPlayerPlaneEffectsHandler::StopAllEffects(aiEntity* entity)
{
    StopSpray();
    gfxPlaneEffectsHandler::StopAllEffects(entity);
    if (m_gunOverheat != nullptr)
        m_gunOverheat->Release();
    if (m_jazzOverheat != nullptr)
        m_jazzOverheat->Release();
}

void gfxPlayerPlaneEffectsHandler::StartBackfire(aiEntity* entity)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (instance == nullptr || !ShowsPlayerEngineEffects(entity))
        return;
    const maMatrix4x4 world = entity->GetWorldMatrix();
    // Stops at the capacity of the backfire list, so with many engines, or earlier backfires still
    // listed, the later engines go without.
    for (int32_t i = 0; i < instance->GetEffectPointCount(gfxPlaneEffectPoint_Engine) &&
                        m_backfires.size() < size_t(kVectorCapacity);
         ++i)
    {
        slEffectInstance* started = nullptr;
        if (StartEffectAt(started, gfxLevelEffect_EngineBackfire,
                          gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Engine, i, false)), world,
                          this))
            m_backfires.push_back(started);
    }
}

// Brings every ejection port to the wanted effect: a different one is stopped, an empty port is
// started, and a port already running the right effect is untouched. Ports beyond kShellEjections
// are ignored.
void gfxPlayerPlaneEffectsHandler::UpdateShellEjection(aiEntity* entity, int32_t effect)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (entity == nullptr || entity->IsDead() || instance == nullptr)
        return;
    const int32_t ports = std::min(kShellEjections, instance->GetEffectPointCount(gfxPlaneEffectPoint_ShellEjection));
    const slEffectID wanted = gfxLevelEffect_Get(effect);
    const maMatrix4x4 world = entity->GetWorldMatrix();
    for (int32_t i = 0; i < ports; ++i)
    {
        slEffectInstance*& slot = m_shellEjections[i];
        if (slot != nullptr && slot->GetPrototype() != wanted)
        {
            StopSlot(slot);
            LowerLiveCount();
        }
        // Relies on StopSlot having emptied a slot that was just stopped, so the switch happens in
        // one call. If the level lacks the wanted effect, the old one is stopped and nothing
        // replaces it.
        if (slot == nullptr && wanted != nullptr)
            StartEffectAt(slot, effect,
                          gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_ShellEjection, i, false)),
                          world, this);
    }
}

// Gives each gun point a trail until the slots run out. As set 1 is served first, it is the points
// of set 0 that miss out when there are too few slots.
void gfxPlayerPlaneEffectsHandler::StartCannonTrails(aiEntity* entity)
{
    if (entity == nullptr)
        return;
    const maMatrix4x4 world = entity->GetWorldMatrix();
    // Finds the first free slot; with slots 0 and 1 still in use, the new trails begin at slot 2.
    int32_t next = 0;
    while (next < kCannonTrails && m_cannonTrails[next] != nullptr)
        ++next;
    // Gun points of weapon set 1 (cannons), then set 0 (machine guns).
    for (int32_t category : {1, 0})
        for (int32_t i = 0; i < entity->GetWeaponPointCount(category) && next < kCannonTrails; ++i)
        {
            const maVector3D at = gfxPlaneEffectsHandler::TranslationOf(entity->GetWeaponPointTransform(category, i));
            // After a failed start the slot is still empty, so next does not move and the
            // following gun point tries the same slot.
            StartEffectAt(m_cannonTrails[next], gfxLevelEffect_CannonTrails, at, world, this);
            while (next < kCannonTrails && m_cannonTrails[next] != nullptr)
                ++next;
        }
}

// Each trail was counted as live when started, so every slot stopped here lowers the count once.
// Empty slots are passed over, which keeps a second call from lowering it again.
void gfxPlayerPlaneEffectsHandler::StopCannonTrails()
{
    for (slEffectInstance*& trail : m_cannonTrails)
        if (trail != nullptr)
        {
            StopSlot(trail);
            LowerLiveCount();
        }
}

void gfxPlayerPlaneEffectsHandler::StopShellEjection()
{
    for (slEffectInstance*& slot : m_shellEjections)
        if (slot != nullptr)
        {
            StopSlot(slot);
            LowerLiveCount();
        }
}

void gfxPlayerPlaneEffectsHandler::StopSpray()
{
    // UpdateSpray calls this on every update away from water, so the early return keeps the live
    // count from being lowered for a spray that is not there.
    if (m_waterSpray == nullptr)
        return;
    StopSlot(m_waterSpray);
    LowerLiveCount();
}
