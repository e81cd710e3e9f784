#pragma once
// Least form of the entities' visual effects: one plane effects handler per entity that has
// one (damage smoke by level, engine smoke, chunks detached by mask, death and crash effects,
// smoke trails), the listener that finds the handler of an entity id, and the player's screen
// damage (an intensity and a state). The handlers keep what they are asked to show; drawing
// comes with the effects runtime.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

constexpr int32_t gfxPlaneEffects_SmokeLevelCount = 8; // 0 none, 1..7 the smoke effects

class gfxPlaneEffectsHandler
{
public:
    explicit gfxPlaneEffectsHandler(int32_t entityId) : m_entityId(entityId) {}
    virtual ~gfxPlaneEffectsHandler() = default;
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

private:
    int32_t m_entityId;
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

// The handlers of the mission's entities by entity id.
class gfxPlaneEffectsListener : public crSingleton<gfxPlaneEffectsListener>
{
public:
    gfxPlaneEffectsListener() = default;
    ~gfxPlaneEffectsListener() override { StopEvents(); }

    // Registers the monitor's seven event callbacks with the event manager (once); the
    // destructor removes them.
    void StartEvents();
    void StopEvents();

    // The entity's handler, made on first use.
    gfxPlaneEffectsHandler* CreateHandler(int32_t entityId);
    void ReleaseHandler(int32_t entityId) { m_handlers.erase(entityId); }
    // Null when the entity has none.
    gfxPlaneEffectsHandler* GetHandler(int32_t entityId) const;

private:
    std::map<int32_t, std::unique_ptr<gfxPlaneEffectsHandler>> m_handlers;
    bool m_eventsStarted = false;
};

// The handler of an entity id; null without a listener or a handler.
gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId);

