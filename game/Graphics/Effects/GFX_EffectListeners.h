#pragma once
// The effect monitors a mission creates beside the planes' (which lives in GFX_PlaneEffects.h),
// and their creation, restart and tear-down in the level's orders. Ships, trains and vehicles
// keep one record per listed entity of their kinds and start their wakes, smokestacks, oil
// slicks, strikes, dust and death effects from the game events; the cityscape monitor damages
// placements and starts their hit and destruction effects; the network message log monitor
// reports player deaths. Main thread only.

#include <cstdint>
#include <vector>

#include "Graphics/Simulation/Effects/GFX_EffectsHandlerPool.h"
#include "Maths/MA_Vector.h"
#include "SL_Effects.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class aiMissionSpec;
struct evEvent_CityscapeDamage;
struct evEvent_DamageEffect;
struct evEvent_EntityDying;
struct evEvent_EntityDead;
struct slCityScapePlacement;

// The capacity of a monitor's pool (the mission's count of the capacity kinds) and the ids of
// the placements of its handler kinds, in folder order.
uint32_t gfxEffectMonitors_CountOf(const aiMissionSpec* spec, uint32_t typeMask);
std::vector<int32_t> gfxEffectMonitors_ListedIds(const aiMissionSpec* spec, uint32_t typeMask);

// A monitor with a pool of records for the listed entities of its kinds.
template <class Record>
class gfxEntityEffectsMonitor
{
public:
    Record* GetRecord(int32_t entityId) const { return m_pool.Find(entityId); }
    const gfxEffectsHandlerPool<Record>& GetPool() const { return m_pool; }
    // A record for an entity the mission did not list (the existing one when there is one).
    Record* AddRecord(int32_t entityId)
    {
        if (Record* record = m_pool.Find(entityId))
            return record;
        Record* record = m_pool.Create(entityId);
        m_pool.Enter(entityId, record);
        return record;
    }

protected:
    gfxEntityEffectsMonitor(const aiMissionSpec* spec, uint32_t capacityTypeMask, uint32_t handlerTypeMask)
    {
        if (spec == nullptr)
            return;
        m_pool.Reserve(gfxEffectMonitors_CountOf(spec, capacityTypeMask));
        for (int32_t id : gfxEffectMonitors_ListedIds(spec, handlerTypeMask))
            m_pool.Enter(id, m_pool.Create(id));
    }
    gfxEffectsHandlerPool<Record> m_pool;
};

// ---- Ships ----

// A ship's wakes, smokestacks, oil slick, damage smoke and death effect.
struct gfxShipEffectsRecord
{
    explicit gfxShipEffectsRecord(int32_t id) : entityId(id) {}
    // Whatever it still holds is released.
    ~gfxShipEffectsRecord();
    gfxShipEffectsRecord(const gfxShipEffectsRecord&) = delete;
    gfxShipEffectsRecord& operator=(const gfxShipEffectsRecord&) = delete;

    // Once a simulated frame; entity null when the id names no entity.
    void Update(aiEntity* entity);

    static constexpr int32_t kSmokestacks = 5;
    // Ship types larger than this leave an idle wake at rest and smoke when damaged.
    static constexpr float kLargeShipSize = 30.0f;

    int32_t entityId;
    slEffectInstance* wake = nullptr;
    slEffectInstance* idleWake = nullptr;
    slEffectInstance* smokestacks[kSmokestacks] = {};
    slEffectInstance* oilSlick = nullptr;
    slEffectInstance* damageSmoke = nullptr;
    slEffectInstance* deathEffect = nullptr;
    int32_t liveCount = 0;
};

// Ships (sized by the ships; dying ships listed as such get records too).
class gfxShipEffectsListener : public crSingleton<gfxShipEffectsListener>,
                               public gfxEntityEffectsMonitor<gfxShipEffectsRecord>
{
public:
    explicit gfxShipEffectsListener(const aiMissionSpec* spec = nullptr);
    ~gfxShipEffectsListener() override;
    // Every record by ascending entity id.
    void UpdateAll();
    void OnShipDamaged(const evEvent_DamageEffect& damage);
    void OnShipDying(const evEvent_EntityDying& dying);
};

// ---- Trains ----

struct gfxTrainEffectsRecord
{
    explicit gfxTrainEffectsRecord(int32_t id) : entityId(id) {}
    ~gfxTrainEffectsRecord();
    gfxTrainEffectsRecord(const gfxTrainEffectsRecord&) = delete;
    gfxTrainEffectsRecord& operator=(const gfxTrainEffectsRecord&) = delete;

    int32_t entityId;
    slEffectInstance* deathEffect = nullptr;
};

// Locomotives and carriages: their death explosions by cargo kind.
class gfxTrainEffectsListener : public crSingleton<gfxTrainEffectsListener>,
                                public gfxEntityEffectsMonitor<gfxTrainEffectsRecord>
{
public:
    explicit gfxTrainEffectsListener(const aiMissionSpec* spec = nullptr);
    ~gfxTrainEffectsListener() override;
    void OnTrainDying(const evEvent_EntityDying& dying);
};
// The train slot a dying entity's explosion takes: a locomotive, or a carriage of another
// cargo kind, 0 ("plane_death_light"); cargo 1 slot 1 ("explosion_barrageballoon"); 2 and 3
// slots 2 and 3 ("plane_ammobox").
int32_t gfxTrainEffects_DeathSlot(int32_t entityType, int32_t cargoKind);

// ---- Ground vehicles ----

// A vehicle's dust and its strikes (8 at most); it hears when its strikes end.
class gfxVehicleEffectsHandler : public slEffectEventHandler
{
public:
    explicit gfxVehicleEffectsHandler(int32_t id);
    ~gfxVehicleEffectsHandler() override;
    gfxVehicleEffectsHandler(const gfxVehicleEffectsHandler&) = delete;
    gfxVehicleEffectsHandler& operator=(const gfxVehicleEffectsHandler&) = delete;

    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance*, const slEffectScheduleEvent*) override {}

    // A strike of the effect at a local point, unless one of the same effect sits within 0.1
    // of it or eight are alive.
    void StartStrike(slEffectID effect, const maVector3D& localPoint, aiEntity* entity);
    // Snow levels raise dust behind a moving, living vehicle.
    void UpdateDust(aiEntity* entity, bool snowLevel);

    static constexpr int32_t kStrikes = 8;
    int32_t entityId;
    slEffectInstance* dust = nullptr;
    std::vector<slEffectInstance*> strikes;
};

class gfxVehicleEffectsListener : public crSingleton<gfxVehicleEffectsListener>,
                                  public gfxEntityEffectsMonitor<gfxVehicleEffectsHandler>
{
public:
    // A death explosion waiting for its delay; effect null when the entry is free.
    struct DelayedExplosion
    {
        float delay = 0.0f;
        slEffectID effect = nullptr;
        maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    };
    static constexpr size_t kDelayedReserve = 20;
    static constexpr float kMaxExplosionDelay = 0.5f;

    explicit gfxVehicleEffectsListener(const aiMissionSpec* spec = nullptr);
    ~gfxVehicleEffectsListener() override;
    // The delayed explosions on the second time scale, then every vehicle's dust.
    void UpdateAll();
    void OnVehicleDamaged(const evEvent_DamageEffect& damage);
    void OnVehicleDying(const evEvent_EntityDying& dying);
    void OnVehicleDead(const evEvent_EntityDead& dead);
    const std::vector<DelayedExplosion>& GetDelayedExplosions() const { return m_delayed; }

private:
    std::vector<DelayedExplosion> m_delayed;
};
// The vehicle slot of a type's death effect (gfxVehicleDeathEffect).
int32_t gfxVehicleEffects_DeathSlot(int32_t deathEffect);

// ---- Buildings, landmarks, projectiles and the message log ----

class gfxProjectileEffectsListener : public crSingleton<gfxProjectileEffectsListener>
{
public:
    explicit gfxProjectileEffectsListener(const aiMissionSpec* = nullptr) {}
};

// Damages the level's cityscape placements and starts their hit and destruction effects.
class gfxCityscapeEffectsListener : public crSingleton<gfxCityscapeEffectsListener>
{
public:
    explicit gfxCityscapeEffectsListener(const aiMissionSpec* = nullptr);
    ~gfxCityscapeEffectsListener() override;
    void OnCityscapeDamage(const evEvent_CityscapeDamage& damage);
};
// The effect pair of a placement's structure (hit, destruction); the level's city installs it
// (none: no cityscape effects).
struct gfxCityscapeEffectPair
{
    slEffectID hit = nullptr;
    slEffectID destruction = nullptr;
};
using gfxCityscapeEffectsLookup = gfxCityscapeEffectPair (*)(const slCityScapePlacement& placement);
void gfxCityscapeEffects_SetLookup(gfxCityscapeEffectsLookup lookup);

class gfxLandMarksEffectsListener : public crSingleton<gfxLandMarksEffectsListener>
{
public:
    explicit gfxLandMarksEffectsListener(const aiMissionSpec* = nullptr);
    ~gfxLandMarksEffectsListener() override;
};

// Adds a line to the HUD's "NetworkMessageLog" for each player aircraft that dies.
class gfxNetworkMessageLogEventListener : public crSingleton<gfxNetworkMessageLogEventListener>
{
public:
    gfxNetworkMessageLogEventListener();
    ~gfxNetworkMessageLogEventListener() override;
    void OnEntityDying(const evEvent_EntityDying& dying);
};
// The cause a fatal damage record gives: 2 with flag bit 1, else 1 with bit 0, else 0 for guns,
// cannons, rockets, flak, battle cannons and Jazz guns, else 3.
int32_t gfxNetworkMessageLog_CauseOf(const evEvent_DamageEffect& fatalDamage);

// The level load's creation: planes, projectiles, cityscape, landmarks, vehicles, trains, ships.
void gfxEffectMonitors_Create(const aiMissionSpec* spec);
// A mission restart: every monitor destroyed, then made again in the order planes, projectiles,
// cityscape, landmarks, vehicles, ships, trains.
void gfxEffectMonitors_Restart(const aiMissionSpec* spec);
// The level tear-down: cityscape, landmarks, projectiles, planes, vehicles, trains, ships.
void gfxEffectMonitors_Destroy();
// The per-frame updates after the planes': ships, then vehicles.
void gfxEffectMonitors_UpdateAll();
// Told of each monitor made (true) or destroyed (false) by the three calls above, by class name.
using gfxEffectMonitorsTrace = void (*)(const char* monitor, bool created);
void gfxEffectMonitors_SetTrace(gfxEffectMonitorsTrace trace);
