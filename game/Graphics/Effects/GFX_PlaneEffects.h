#pragma once
// The plane effect monitor: one effects handler per aircraft the mission lists (the player's of
// its own kind), made when the level loads, found by entity id, updated once a frame and told of
// the game events that name its aircraft. The handlers drive the aircraft's muzzle flares; their
// other effects (damage smoke by level, engine smoke, chunks detached by mask, death and crash
// effects, smoke trails) are kept as asked, for the effects runtime to show.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Effects/GFX_EffectsHandlerPool.h"
#include "Maths/MA_Vector.h"
#include "SL_EffectInstance.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class aiMissionSpec;
class MuzzleFlareInstance;
class MuzzleFlareInstanceOverheat;
struct evEvent_FiringStarted;
struct evEvent_FiringStopped;

constexpr int32_t gfxPlaneEffects_SmokeLevelCount = 8; // 0 none, 1..7 the smoke effects

// Bits of the handler's effect word that follow the firing events.
enum gfxPlaneEffectsBit : uint32_t
{
    gfxPlaneEffectsBit_Firing = 0x0001,
    gfxPlaneEffectsBit_GunsOverheated = 0x0002,
    gfxPlaneEffectsBit_JazzOverheated = 0x0004,
};

class gfxPlaneEffectsHandler : public slEffectEventHandler
{
public:
    explicit gfxPlaneEffectsHandler(int32_t entityId) : m_entityId(entityId) {}
    // Gives the muzzle flares back to their manager.
    ~gfxPlaneEffectsHandler() override;
    gfxPlaneEffectsHandler(const gfxPlaneEffectsHandler&) = delete;
    gfxPlaneEffectsHandler& operator=(const gfxPlaneEffectsHandler&) = delete;

    int32_t GetEntityId() const { return m_entityId; }

    // Damage smoke: 0 removes it, 1..7 select one of the seven smoke effects; other levels are
    // ignored (false).
    bool SetSmoke(int32_t level);
    int32_t GetSmoke() const { return m_smokeLevel; }
    bool HasSmoke() const { return m_smokeLevel != 0; }
    void StartEngineSmoke(const char* propeller);
    // Smoke started by scripts: the default point (the smoke offset, in the handler's frame),
    // the point the last one started at, and the level that trails from the aircraft (0 none).
    maVector3D GetSmokeOffset() const { return m_smokeOffset; }
    void SetSmokeOffset(const maVector3D& offset) { m_smokeOffset = offset; }
    maVector3D GetSmokePoint() const { return m_smokePoint; }
    void SetSmokePoint(const maVector3D& point) { m_smokePoint = point; }
    void SetTrailingSmoke(int32_t level) { m_trailingSmoke = level; }
    int32_t GetTrailingSmoke() const { return m_trailingSmoke; }
    const std::vector<std::string>& GetEngineSmoke() const { return m_engineSmoke; }

    // Parts of the model hidden because they came off (a bit per chunk).
    void DetachChunk(uint32_t mask) { m_detachedChunks |= mask; }
    void RestoreChunk(uint32_t mask) { m_detachedChunks &= ~mask; }
    uint32_t GetDetachedChunks() const { return m_detachedChunks; }
    // Starts the break-off of a chunk type: true when a chunk came off (a part already off
    // does not come off again).
    virtual bool StartBreakOff(int32_t chunkType, bool collision, bool effects);

    void PlayDeathEffect(int32_t index, const maVector3D& point);
    void PlayNamedDeathEffect(const char* name, const maVector3D& point);
    void SetFatalDamagePosition(const maVector3D& position) { m_fatalDamagePosition = position; }
    maVector3D GetFatalDamagePosition() const { return m_fatalDamagePosition; }
    void StartGroundCrash() { ++m_groundCrashes; }
    void StartWaterCrash() { ++m_waterCrashes; }
    void StartSmokeTrail(const char* effect);
    void StopSmokeTrail() { m_smokeTrail.clear(); }
    const std::string& GetSmokeTrail() const { return m_smokeTrail; }

    // A game event the plane monitor routed to this entity (damage 0, dying 1, dead 2,
    // respawn 3, projectile launched 6, firing started 11 and stopped 12); counted here.
    virtual void OnGameEvent(int32_t type, const void* payload);
    int32_t GetGameEventCount(int32_t type) const
    {
        return type >= 0 && type < kGameEventTypes ? m_gameEvents[type] : 0;
    }

    // Once a simulated frame while the entity is active; controls: its Controls record (two
    // zero words when it has none).
    virtual void Update(aiEntity* entity, const void* controls);
    int32_t GetUpdateCount() const { return m_updates; }
    // Every entity of the level exists: makes the aircraft's muzzle flares (guns when its
    // groups hold machine guns or cannons, upward guns when it carries jazz guns).
    virtual void OnEntitiesCreated();
    virtual void OnFiringStarted(const evEvent_FiringStarted& event);
    virtual void OnFiringStopped(const evEvent_FiringStopped& event);
    // Stops the flares (a dead or respawned aircraft).
    virtual void StopAllEffects();
    MuzzleFlareInstance* GetGunFlare() const { return m_gunFlare; }
    MuzzleFlareInstance* GetJazzFlare() const { return m_jazzFlare; }
    uint32_t GetEffectBits() const { return m_effectBits; }

    // The entity was hit: jolts an aircraft (strength 0.8).
    void OnHit();
    void OnDeath() { ++m_deaths; }
    void OnEntityDeactivated() { ++m_deactivations; }

    // The handler's state word: bit 0 set once the aircraft has blown apart (its pilot cannot
    // bail out any more).
    uint32_t GetStateWord() const { return m_stateWord; }
    void SetStateWord(uint32_t word) { m_stateWord = word; }

    int32_t GetGroundCrashCount() const { return m_groundCrashes; }
    int32_t GetWaterCrashCount() const { return m_waterCrashes; }
    int32_t GetDeathCount() const { return m_deaths; }
    int32_t GetDeactivationCount() const { return m_deactivations; }
    const std::vector<std::string>& GetDeathEffects() const { return m_deathEffects; }

protected:
    aiEntity* FindEntity() const;
    // The flare a firing event of that kind drives (null for other weapons).
    MuzzleFlareInstance* FlareFor(int32_t weaponKind) const;

private:
    int32_t m_entityId;
    MuzzleFlareInstance* m_gunFlare = nullptr;
    MuzzleFlareInstance* m_jazzFlare = nullptr;
    uint32_t m_effectBits = 0;
    int32_t m_updates = 0;
    int32_t m_smokeLevel = 0;
    int32_t m_trailingSmoke = 0;
    maVector3D m_smokeOffset = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_smokePoint = maVector3D(0.0f, 0.0f, 0.0f);
    uint32_t m_detachedChunks = 0;
    maVector3D m_fatalDamagePosition = maVector3D(0.0f, 0.0f, 0.0f);
    std::string m_smokeTrail;
    std::vector<std::string> m_engineSmoke;
    std::vector<std::string> m_deathEffects;
    int32_t m_groundCrashes = 0;
    int32_t m_waterCrashes = 0;
    int32_t m_deaths = 0;
    int32_t m_deactivations = 0;
    uint32_t m_stateWord = 0;
    static constexpr int32_t kGameEventTypes = 13;
    int32_t m_gameEvents[kGameEventTypes] = {};
};

// The player's aircraft: the gun and jazz overheat glows besides the flares.
class gfxPlayerPlaneEffectsHandler : public gfxPlaneEffectsHandler
{
public:
    explicit gfxPlayerPlaneEffectsHandler(int32_t entityId) : gfxPlaneEffectsHandler(entityId) {}
    ~gfxPlayerPlaneEffectsHandler() override;
    void OnEntitiesCreated() override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;
    void StopAllEffects() override;
    MuzzleFlareInstanceOverheat* GetGunOverheat() const { return m_gunOverheat; }
    MuzzleFlareInstanceOverheat* GetJazzOverheat() const { return m_jazzOverheat; }

private:
    MuzzleFlareInstanceOverheat* m_gunOverheat = nullptr;
    MuzzleFlareInstanceOverheat* m_jazzOverheat = nullptr;
};

// The plane monitor. Made for a mission it owns the muzzle-flare manager (while the particle
// effect manager exists), registers its seven event callbacks, and makes one handler for every
// aircraft the placement folder lists, in folder order (the update order).
class gfxPlaneEffectsListener : public crSingleton<gfxPlaneEffectsListener>
{
public:
    // No mission: an empty pool, no callbacks, no flares (tests and tools add handlers).
    gfxPlaneEffectsListener() = default;
    explicit gfxPlaneEffectsListener(const aiMissionSpec* spec);
    ~gfxPlaneEffectsListener() override;

    // Registers the monitor's seven event callbacks with the event manager (once); the
    // destructor removes them.
    void StartEvents();
    void StopEvents();

    // The entity's handler, made (and added to the update list) when it has none; Made is the
    // handler class to make.
    gfxPlaneEffectsHandler* CreateHandler(int32_t entityId) { return CreateHandlerOf<gfxPlaneEffectsHandler>(entityId); }
    template <class Made>
    gfxPlaneEffectsHandler* CreateHandlerOf(int32_t entityId)
    {
        if (gfxPlaneEffectsHandler* handler = m_pool.Find(entityId))
            return handler;
        gfxPlaneEffectsHandler* handler = m_pool.template Create<Made>(entityId);
        m_pool.Enter(entityId, handler);
        m_updateList.push_back(UpdateEntry{entityId, handler});
        return handler;
    }
    // Null when the entity has none.
    gfxPlaneEffectsHandler* GetHandler(int32_t entityId) const { return m_pool.Find(entityId); }
    // Each listed handler whose entity is active, in list order.
    void UpdateAll();
    // Each handler's OnEntitiesCreated, in ascending entity id.
    void OnEntitiesCreated();

    struct UpdateEntry
    {
        int32_t entityId;
        gfxPlaneEffectsHandler* handler;
    };
    const std::vector<UpdateEntry>& GetUpdateList() const { return m_updateList; }
    const gfxEffectsHandlerPool<gfxPlaneEffectsHandler>& GetPool() const { return m_pool; }

private:
    gfxEffectsHandlerPool<gfxPlaneEffectsHandler> m_pool;
    std::vector<UpdateEntry> m_updateList;
    bool m_eventsStarted = false;
    bool m_ownsFlares = false;
};

// The handler of an entity id; null without a listener or a handler.
gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId);

