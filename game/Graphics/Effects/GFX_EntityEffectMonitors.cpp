// The ship, train and vehicle effect monitors: their records, game-event callbacks and per-frame
// updates.
#include <algorithm>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_ModelInstances.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Maths/MA_Random.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Gives the one-bit mask that gfxEffectMonitors_ListedIds tests placements against, so type 5
// gives 0x20. The type's value must stay below 32.
constexpr uint32_t TypeBit(aiEntityType type)
{
    return 1u << uint32_t(type);
}

// Records keep ids rather than entity pointers, so each callback and update resolves the id afresh
// and has to cope with null.
aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// Creates an effect into the slot (empty on failure); true when it was created. The owner's id
// goes to the start trace.
bool Start(slEffectInstance*& slot, slEffectID effect, slEffectEventHandler* handler, int32_t owner)
{
    // The slot is overwritten, not released. A caller whose slot may still hold an effect must
    // stop or release it first, or the handle is lost.
    slot = nullptr;
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    // A null effect counts as a failed start, so callers can pass a level effect lookup straight
    // in without testing it.
    if (manager == nullptr || effect == nullptr)
        return false;
    manager->CreateEffect(&slot, effect, handler);
    if (slot == nullptr)
        return false;
    gfxEffects_TraceStart(owner, effect);
    return true;
}

// A fire-and-forget effect at a world position: the handle goes at once.
void StartAt(slEffectID effect, const maVector3D& position, int32_t owner)
{
    slEffectInstance* instance = nullptr;
    if (Start(instance, effect, gfxEffects_GetSoundHandler(), owner))
    {
        // The position has to be set before the handle is let go, since nothing can move the
        // effect afterwards.
        instance->SetTransform(gfxPlaneEffectsHandler::Translation(position));
        gfxPlaneEffectsHandler::LetGo(instance);
    }
}

// Stops a held effect and lowers the count when there was one.
void StopCounted(slEffectInstance*& slot, int32_t& live)
{
    if (slot == nullptr)
        return;
    gfxPlaneEffectsHandler::StopSlot(slot);
    // The count changes just for a slot that held something, and the test keeps it from going
    // below zero.
    if (live > 0)
        --live;
}

// Counts as StopCounted does; what differs is that the effect is released rather than stopped.
void ReleaseCounted(slEffectInstance*& slot, int32_t& live)
{
    if (slot == nullptr)
        return;
    gfxPlaneEffectsHandler::ReleaseSlot(slot);
    if (live > 0)
        --live;
}

float SpeedOf(const aiEntity& entity)
{
    const auto* physics = static_cast<const aiPhysics*>(entity.GetPhysicsData());
    // An entity without physics data counts as standing still, so a vehicle raises no dust and a
    // ship takes the at-rest path.
    return physics != nullptr ? physics->m_trajectory.m_speed : 0.0f;
}

const gfxSwarmActorShip* ShipActorOf(const aiEntity* entity)
{
    // A dynamic_cast of null gives null, so a missing entity and one that is not a ship both end
    // as no actor.
    const auto* ship = dynamic_cast<const aiShipEntity*>(entity);
    return ship != nullptr ? ship->GetShipActor() : nullptr;
}

const gfxSwarmVehicleActor* VehicleActorOf(const aiEntity& entity)
{
    return dynamic_cast<const gfxSwarmVehicleActor*>(aiModelInstance_FindActor(entity, gfxSwarmFamily_Vehicle));
}

// The callbacks route by entity id to the monitor's record.
void ShipOnDamaged(const void* payload)
{
    // Listeners are plain functions with no object attached, so the monitor is found through its
    // singleton. The payload cast relies on the event number this function is paired with in the
    // callback tables below.
    if (gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance())
        ships->OnShipDamaged(*static_cast<const evEvent_DamageEffect*>(payload));
}
void ShipOnDying(const void* payload)
{
    if (gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance())
        ships->OnShipDying(*static_cast<const evEvent_EntityDying*>(payload));
}
void TrainOnDying(const void* payload)
{
    if (gfxTrainEffectsListener* trains = gfxTrainEffectsListener::GetInstance())
        trains->OnTrainDying(*static_cast<const evEvent_EntityDying*>(payload));
}
void VehicleOnDamaged(const void* payload)
{
    if (gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance())
        vehicles->OnVehicleDamaged(*static_cast<const evEvent_DamageEffect*>(payload));
}
void VehicleOnDying(const void* payload)
{
    if (gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance())
        vehicles->OnVehicleDying(*static_cast<const evEvent_EntityDying*>(payload));
}
void VehicleOnDead(const void* payload)
{
    if (gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance())
        vehicles->OnVehicleDead(*static_cast<const evEvent_EntityDead*>(payload));
}

struct Callback
{
    int32_t type;
    evEventListener listener;
};
// The number decides which payload the listener receives: 0 a damage effect, 1 a dying entity, 2 a
// dead entity. A wrong pairing would still compile, because the payload is a void pointer.
constexpr Callback kShipCallbacks[] = {{0, &ShipOnDamaged}, {1, &ShipOnDying}};
constexpr Callback kTrainCallbacks[] = {{1, &TrainOnDying}};
constexpr Callback kVehicleCallbacks[] = {{0, &VehicleOnDamaged}, {1, &VehicleOnDying}, {2, &VehicleOnDead}};

// Constructors and destructors pass the same table, so what was added is what gets removed.
// Without an event manager nothing is registered.
template <size_t N>
void Listen(const Callback (&callbacks)[N], bool add)
{
    evEventManager* events = evEventManager::GetInstance();
    if (events == nullptr)
        return;
    for (const Callback& callback : callbacks)
    {
        if (add)
            events->AddListener(callback.type, callback.listener);
        else
            events->RemoveListener(callback.type, callback.listener);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Ships

gfxShipEffectsRecord::~gfxShipEffectsRecord()
{
    for (slEffectInstance** slot : {&wake, &idleWake, &oilSlick, &damageSmoke, &deathEffect})
        gfxPlaneEffectsHandler::ReleaseSlot(*slot);
    for (slEffectInstance*& smokestack : smokestacks)
        gfxPlaneEffectsHandler::ReleaseSlot(smokestack);
}

// Works in three stages: an inactive ship's shutdown, then starting and stopping effects by health
// and speed, then moving whatever is held to the ship's current transform. liveCount follows the
// starts and stops so the last stage can be skipped.
void gfxShipEffectsRecord::Update(aiEntity* entity)
{
    const bool active = entity != nullptr && entity->IsActive();
    // A ship that turned inactive or vanished while it had a wake loses wake and smokestacks and
    // is done for this frame. Without a wake it carries on below with its speed forced to 0.
    if (!active && wake != nullptr)
    {
        for (slEffectInstance*& smokestack : smokestacks)
            StopCounted(smokestack, liveCount);
        StopCounted(wake, liveCount);
        return;
    }
    const gfxSwarmActorShip* actor = ShipActorOf(entity);
    const auto* ship = dynamic_cast<const aiShipEntity*>(entity);
    const gfxSwarmShipInstance* instance = ship != nullptr ? ship->GetShipInstance() : nullptr;
    // No actor gives size 0, which fails the large-ship tests for damage smoke and the idle wake.
    const float size = actor != nullptr ? actor->Size : 0.0f;
    float speed = entity != nullptr ? SpeedOf(*entity) : 0.0f;
    // The active test must come first: it is false for a null entity, which keeps IsDeadOrDying
    // from being called on null.
    if (!active || entity->IsDeadOrDying())
    {
        speed = 0.0f;
        for (slEffectInstance*& smokestack : smokestacks)
            StopCounted(smokestack, liveCount);
    }
    else
    {
        // Effect point group 0 holds the smokestacks and group 1 the wake point. The count is cut
        // to the slot array, so a type with 7 points smokes from the first 5 and one with 3 from
        // all 3. No actor gives 0, so the loop body can use the actor untested.
        const int32_t stacks = actor != nullptr ? std::min(kSmokestacks, actor->GetEffectPointCount(0)) : 0;
        for (int32_t i = 0; i < stacks; ++i)
        {
            // Skips stacks already smoking as well as failed starts. A failed start leaves the
            // slot empty, so it is tried again on the next update.
            if (smokestacks[i] != nullptr ||
                !Start(smokestacks[i], gfxLevelEffect_Get(gfxLevelEffect_ShipSmokestack), gfxEffects_GetSoundHandler(), entityId))
                continue;
            ++liveCount;
            smokestacks[i]->SetTransform(instance != nullptr ? instance->transform : entity->GetWorldMatrix());
            // The local transform places the smoke at its stack and is set once; the last stage
            // rewrites just the world transform.
            smokestacks[i]->SetLocalTransform(actor->GetEffectPointTransform(0, i));
        }
        // Health of exactly 0.5 does not smoke yet. Once started, the smoke is not stopped by this
        // update even if health rises; OnShipDying releases it.
        if (entity->GetHealthFraction() < 0.5f && size > kLargeShipSize && damageSmoke == nullptr &&
            Start(damageSmoke, gfxLevelEffect_Get(gfxLevelEffect_ShipDamageSmoke), gfxEffects_GetSoundHandler(), entityId))
            ++liveCount;
    }
    // Below a speed of 1 the ship counts as at rest, so slow drifting does not bring up the moving
    // wake.
    if (speed >= 1.0f)
    {
        if (wake == nullptr)
        {
            // Size 29 gets the small wake and size 30 the large one. A ship of exactly 30 still
            // has no idle wake, because that test asks for more than 30.
            if (actor != nullptr && actor->GetEffectPointCount(1) > 0 &&
                Start(wake, gfxLevelEffect_Get(size < kLargeShipSize ? gfxLevelEffect_WakeSmall : gfxLevelEffect_ShipWake),
                      gfxEffects_GetSoundHandler(), entityId))
            {
                ++liveCount;
                // Only the point's translation is kept, so the wake takes its direction from the
                // ship and not from the effect point.
                wake->SetLocalTransform(gfxPlaneEffectsHandler::Translation(
                    gfxPlaneEffectsHandler::TranslationOf(actor->GetEffectPointTransform(1, 0))));
            }
            // The idle wake goes even when the moving wake could not start, as at a type without a
            // wake point.
            StopCounted(idleWake, liveCount);
        }
    }
    else
    {
        // A dying ship comes here too, since its speed was set to 0 above, so its moving wake
        // stops even if the hull still drifts.
        StopCounted(wake, liveCount);
        if (idleWake == nullptr && instance != nullptr && size > kLargeShipSize &&
            Start(idleWake, gfxLevelEffect_Get(gfxLevelEffect_ShipWakeIdle), gfxEffects_GetSoundHandler(), entityId))
            ++liveCount;
    }
    // With nothing held there is nothing to move, and the matrix is not fetched.
    if (liveCount >= 1 && entity != nullptr)
    {
        const maMatrix4x4 world = entity->GetWorldMatrix();
        for (slEffectInstance* effect : {wake, idleWake, oilSlick, damageSmoke, deathEffect})
            if (effect != nullptr)
                effect->SetTransform(world);
        for (slEffectInstance* smokestack : smokestacks)
            if (smokestack != nullptr)
                smokestack->SetTransform(world);
    }
}

gfxShipEffectsListener::gfxShipEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(spec, TypeBit(aiEntityType_Ship), TypeBit(aiEntityType_Ship) | TypeBit(aiEntityType_DyingShip))
{
    // Registered after the base class has filled the pool, so a callback finds the records in
    // place.
    Listen(kShipCallbacks, true);
}

gfxShipEffectsListener::~gfxShipEffectsListener()
{
    // Runs before the base class destroys the pool, so no event is routed to records that are
    // going away.
    Listen(kShipCallbacks, false);
}

void gfxShipEffectsListener::UpdateAll()
{
    for (const auto& [id, record] : m_pool.GetLookup())
        record->Update(EntityOf(id));
}

void gfxShipEffectsListener::OnShipDamaged(const evEvent_DamageEffect& damage)
{
    gfxShipEffectsRecord* record = m_pool.Find(damage.m_target);
    const slEffectID slick = gfxLevelEffect_Get(gfxLevelEffect_OilSlickSmall);
    // A ship gets one slick: while the slot is held, later hits end here.
    if (record == nullptr || slick == nullptr || record->oilSlick != nullptr)
        return;
    aiEntity* entity = EntityOf(damage.m_target);
    if (entity == nullptr)
        return;
    if (entity->GetUnitType() != aiUnitType_Ship)
    {
        crLog_Error("OnShipDamaged called on an entity that is not a ship.");
        return;
    }
    const gfxSwarmActorShip* actor = ShipActorOf(entity);
    // Start stands last in the chain so that it runs just when the actor has a wake point to place
    // the slick from. On failure the slot stays empty and the next hit tries again.
    if (actor == nullptr || actor->GetEffectPointCount(1) == 0 || !Start(record->oilSlick, slick, nullptr, record->entityId))
        return;
    maVector3D point = gfxPlaneEffectsHandler::TranslationOf(actor->GetEffectPointTransform(1, 0));
    // Mirrors the wake point along the ship's local z axis, so a wake at z -40 puts the slick at z
    // 40.
    point.z = -point.z;
    record->oilSlick->SetLocalTransform(gfxPlaneEffectsHandler::Translation(point));
    record->oilSlick->SetTransform(entity->GetWorldMatrix());
    // Counted so that Update carries the slick along with the ship.
    ++record->liveCount;
}

void gfxShipEffectsListener::OnShipDying(const evEvent_EntityDying& dying)
{
    gfxShipEffectsRecord* record = m_pool.Find(dying.m_target);
    if (record == nullptr)
        return;
    // Done before the entity is looked up, so these effects end even if the entity is already
    // gone. The smokestacks are left to Update, which stops them once the ship is dying.
    StopCounted(record->wake, record->liveCount);
    ReleaseCounted(record->oilSlick, record->liveCount);
    ReleaseCounted(record->damageSmoke, record->liveCount);
    aiEntity* entity = EntityOf(dying.m_target);
    if (entity == nullptr)
        return;
    if (entity->GetUnitType() != aiUnitType_Ship)
    {
        crLog_Error("OnShipDying called on an entity that is not a ship.");
        return;
    }
    const gfxSwarmActorShip* actor = ShipActorOf(entity);
    if (actor == nullptr || actor->DyingEffectName.empty())
        return;
    // Start would overwrite the slot, so a death effect from an earlier dying event has to be
    // released first.
    gfxPlaneEffectsHandler::ReleaseSlot(record->deathEffect);
    // The type's effect, looked up once when its actor was built.
    const slEffectID effect = actor->GetDyingEffect();
    if (Start(record->deathEffect, effect, gfxEffects_GetSoundHandler(), record->entityId))
    {
        record->deathEffect->SetTransform(entity->GetWorldMatrix());
        // Counted like the others, so the effect follows the hull while it sinks or drifts.
        ++record->liveCount;
    }
}

// ---------------------------------------------------------------------------
// Trains

gfxTrainEffectsRecord::~gfxTrainEffectsRecord()
{
    gfxPlaneEffectsHandler::ReleaseSlot(deathEffect);
}

int32_t gfxTrainEffects_DeathSlot(int32_t entityType, int32_t cargoKind)
{
    // Relies on the four train death slots being consecutive: a carriage with cargo 2 gets the
    // first slot plus 2. A carriage with cargo 0 or 4, or a locomotive with any cargo, gets the
    // first slot.
    if (entityType == aiEntityType_TrainCarriage && cargoKind >= 1 && cargoKind <= 3)
        return gfxLevelEffect_TrainDeath0 + cargoKind;
    return gfxLevelEffect_TrainDeath0;
}

gfxTrainEffectsListener::gfxTrainEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(spec, TypeBit(aiEntityType_TrainLocomotive) | TypeBit(aiEntityType_TrainCarriage),
                              TypeBit(aiEntityType_TrainLocomotive) | TypeBit(aiEntityType_TrainCarriage))
{
    Listen(kTrainCallbacks, true);
}

gfxTrainEffectsListener::~gfxTrainEffectsListener()
{
    Listen(kTrainCallbacks, false);
}

void gfxTrainEffectsListener::OnTrainDying(const evEvent_EntityDying& dying)
{
    gfxTrainEffectsRecord* record = m_pool.Find(dying.m_target);
    aiEntity* entity = EntityOf(dying.m_target);
    if (record == nullptr || entity == nullptr)
        return;
    const auto* carriage = dynamic_cast<const aiTrainCarriageEntity*>(entity);
    const int32_t cargo = carriage != nullptr ? carriage->m_cargoKind : 0;
    // The kind is taken from the entity's class. Anything in the pool that is not a locomotive
    // counts as a carriage, and with no carriage data its cargo of 0 leads to the first slot.
    const int32_t type = dynamic_cast<const aiTrainLocomotiveEntity*>(entity) != nullptr ? aiEntityType_TrainLocomotive
                                                                                        : aiEntityType_TrainCarriage;
    // Stops a death effect still held, because Start clears the slot without giving it up.
    gfxPlaneEffectsHandler::StopSlot(record->deathEffect);
    if (Start(record->deathEffect, gfxLevelEffect_Get(gfxTrainEffects_DeathSlot(type, cargo)),
              gfxEffects_GetSoundHandler(), record->entityId))
        record->deathEffect->SetTransform(entity->GetWorldMatrix());
}

// ---------------------------------------------------------------------------
// Ground vehicles

gfxVehicleEffectsHandler::gfxVehicleEffectsHandler(int32_t id) : entityId(id)
{
    // StartStrike refuses a ninth strike, so this reserve is enough for the vector never to
    // reallocate.
    strikes.reserve(kStrikes);
}

gfxVehicleEffectsHandler::~gfxVehicleEffectsHandler()
{
    gfxPlaneEffectsHandler::ReleaseSlot(dust);
    // The strikes were started with this object as their event handler, so they must be let go
    // before it is gone.
    for (slEffectInstance*& strike : strikes)
        gfxPlaneEffectsHandler::ReleaseSlot(strike);
}

void gfxVehicleEffectsHandler::OnEffectFinished(slEffectInstance* instance)
{
    // Strikes report here instead of to the shared sound handler, so the news is passed on;
    // otherwise that handler would not hear that they ended.
    gfxEffects_GetSoundHandler()->OnEffectFinished(instance);
    // Removes by moving the last entry into the gap, as order does not matter: when A ends, A, B,
    // C becomes C, B. An instance that is not listed is ignored.
    const auto found = std::find(strikes.begin(), strikes.end(), instance);
    if (found == strikes.end())
        return;
    *found = strikes.back();
    strikes.pop_back();
}

void gfxVehicleEffectsHandler::StartStrike(slEffectID effect, const maVector3D& localPoint, aiEntity* entity)
{
    if (effect == nullptr || entity == nullptr || strikes.size() >= size_t(kStrikes))
        return;
    for (const slEffectInstance* strike : strikes)
    {
        // Only strikes of the same effect block one another, so a cannon strike can sit on top of
        // a bullet strike.
        if (strike == nullptr || strike->GetPrototype() != effect)
            continue;
        maVector3D apart;
        maVector3D::Subtract(&apart, gfxPlaneEffectsHandler::TranslationOf(strike->localTransform), localPoint);
        // Compares squared lengths to spare the root. Points 0.05 apart in both x and y give
        // 0.005, within 0.01, so the new strike is dropped; 0.1 apart in both gives 0.02 and it
        // starts. Both points are local, so the vehicle's own motion does not count.
        if (maVector3D::Dot(apart, apart) <= 0.1f * 0.1f)
            return;
    }
    slEffectInstance* strike = nullptr;
    if (!Start(strike, effect, this, entityId))
        return;
    strike->SetLocalTransform(gfxPlaneEffectsHandler::Translation(localPoint));
    strike->SetTransform(entity->GetWorldMatrix());
    // The strike's transform is not refreshed by later updates, so it is given the vehicle's
    // velocity at the moment of the hit.
    strike->SetVelocity(entity->GetVelocity());
    strikes.push_back(strike);
}

void gfxVehicleEffectsHandler::UpdateDust(aiEntity* entity, bool snowLevel)
{
    // The null test comes first because the other two call into the entity.
    const bool living = entity != nullptr && !entity->IsDeadOrDying() && entity->IsActive();
    if (living && snowLevel && SpeedOf(*entity) > 0.0f)
    {
        // Start is tried on each update until it succeeds; after that the held dust is just moved.
        if (dust == nullptr)
            Start(dust, gfxLevelEffect_Get(gfxLevelEffect_VehicleDust), nullptr, entityId);
        if (dust != nullptr)
            dust->SetTransform(entity->GetWorldMatrix());
        return;
    }
    // Off snow a living vehicle has no dust to stop. What passes this point is a missing, dead or
    // inactive vehicle, or one standing still on snow.
    if (living && !snowLevel)
        return;
    gfxPlaneEffectsHandler::StopSlot(dust);
}

int32_t gfxVehicleEffects_DeathSlot(int32_t deathEffect)
{
    switch (deathEffect)
    {
    case gfxVehicleDeathEffect_Balloon: return gfxLevelEffect_ExplosionBarrageBalloon;
    case gfxVehicleDeathEffect_SeaMine: return gfxLevelEffect_ExplosionWaterBombLarge;
    case gfxVehicleDeathEffect_Large: return gfxLevelEffect_ExplosionAircraft;
    // Types not named above get the ordinary explosion, which is also the one OnVehicleDying
    // delays.
    default: return gfxLevelEffect_ExplosionVehicle;
    }
}

gfxVehicleEffectsListener::gfxVehicleEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(spec, TypeBit(aiEntityType_ComplexVehicle) | TypeBit(aiEntityType_SimpleVehicle),
                              TypeBit(aiEntityType_ComplexVehicle) | TypeBit(aiEntityType_SimpleVehicle))
{
    // This is a starting size, not a limit: OnVehicleDying appends when no entry is free.
    m_delayed.reserve(kDelayedReserve);
    Listen(kVehicleCallbacks, true);
}

gfxVehicleEffectsListener::~gfxVehicleEffectsListener()
{
    Listen(kVehicleCallbacks, false);
}

void gfxVehicleEffectsListener::UpdateAll()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    // Scaled by world time, so the countdown slows with the world and holds still at scale 0. With
    // a step of 0.016 at scale 0.5, a delay of 0.5 loses 0.008 a frame and runs out after about 63
    // frames.
    const float step = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale_World) : 0.0f;
    for (DelayedExplosion& entry : m_delayed)
    {
        if (entry.effect == nullptr)
            continue;
        entry.delay -= step;
        if (entry.delay > 0.0f)
            continue;
        // The entry does not store which vehicle it came from, so -1 goes to the start trace as
        // owner.
        StartAt(entry.effect, entry.position, -1);
        // Resetting makes the effect null, which marks the entry free for reuse. Nothing is
        // erased, so the loop can go on over the vector.
        entry = DelayedExplosion();
    }
    const bool snow = gfxEnvironmentHandOver::IsSnowTerrainLevel();
    for (const auto& [id, handler] : m_pool.GetLookup())
        handler->UpdateDust(EntityOf(id), snow);
}

void gfxVehicleEffectsListener::OnVehicleDamaged(const evEvent_DamageEffect& damage)
{
    gfxVehicleEffectsHandler* handler = m_pool.Find(damage.m_target);
    if (handler == nullptr || gfxParticleEffectManager::GetInstance() == nullptr)
        return;
    // Flag bit 1 makes any weapon count as a cannon: flags 0x6 give the cannon strike, while 0x5
    // leaves the choice to the weapon type.
    const bool cannon = damage.m_weaponType == wsWeaponType_Cannon || damage.m_weaponType == wsWeaponType_Jazz ||
                        (damage.m_flags & 0x2u) != 0;
    handler->StartStrike(gfxLevelEffect_Get(cannon ? gfxLevelEffect_CannonStrike : gfxLevelEffect_BulletStrike),
                         damage.m_localSpaceImpactPoint, EntityOf(damage.m_target));
}

void gfxVehicleEffectsListener::OnVehicleDying(const evEvent_EntityDying& dying)
{
    // Dying events arrive for other kinds of entity as well; having no record here is what filters
    // them out.
    if (m_pool.Find(dying.m_target) == nullptr)
        return;
    aiEntity* entity = EntityOf(dying.m_target);
    if (entity == nullptr)
        return;
    const gfxSwarmVehicleActor* actor = VehicleActorOf(*entity);
    const int32_t slot = gfxVehicleEffects_DeathSlot(actor != nullptr ? actor->DeathEffect : 0);
    const maVector3D position = entity->GetPosition();
    // Balloons, sea mines and large vehicles explode at once. Ordinary vehicles go on to the
    // delayed list.
    if (slot != gfxLevelEffect_ExplosionVehicle)
    {
        StartAt(gfxLevelEffect_Get(slot), position, entity->GetId());
        return;
    }
    DelayedExplosion explosion;
    // The random delay lets vehicles that die in the same frame explode at different moments. The
    // position is stored with it, so the explosion does not need the entity when its time comes.
    explosion.delay = maRandom_Uniform(0.0f, kMaxExplosionDelay);
    explosion.effect = gfxLevelEffect_Get(slot);
    explosion.position = position;
    if (explosion.effect != nullptr)
    {
        // Takes the first entry UpdateAll has freed before growing the list. A null effect must
        // not be stored, since it would read as a free entry.
        const auto free = std::find_if(m_delayed.begin(), m_delayed.end(),
                                       [](const DelayedExplosion& entry) { return entry.effect == nullptr; });
        if (free != m_delayed.end())
            *free = explosion;
        else
            m_delayed.push_back(explosion);
    }
    // The vehicle is given the same delay, so its own handling can match the explosion. This
    // happens even when the level has no effect to queue.
    if (auto* vehicle = dynamic_cast<aiVehicleEntity*>(entity))
        vehicle->m_explosionDelay = explosion.delay;
}

void gfxVehicleEffectsListener::OnVehicleDead(const evEvent_EntityDead& dead)
{
    if (m_pool.Find(dead.entityId) == nullptr)
        return;
    const aiEntity* entity = EntityOf(dead.entityId);
    const gfxSwarmVehicleActor* actor = entity != nullptr ? VehicleActorOf(*entity) : nullptr;
    // An actor is found just when the entity exists, so this one test also covers the entity used
    // on the next line.
    if (actor != nullptr && actor->IsTank)
        StartAt(gfxLevelEffect_Get(gfxLevelEffect_TankDeadState), entity->GetPosition(), entity->GetId());
}
