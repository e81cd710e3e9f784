#pragma once
// The plane effect monitor and its per-aircraft effects handlers. One handler per aircraft the
// mission lists (the player's of its own kind), made when the level loads, found by entity id,
// updated once a simulated frame and told of the game events that name its aircraft. A handler
// owns every particle effect of its aircraft: strikes, damage smoke, engine fires and exhausts,
// wing-tip and smoke trails, muzzle flares, burning chunks, the timed wing and fuel-tank
// explosions, the crash, the debris of a death and tyre smoke; it keeps them on the aircraft
// and runs them at the aircraft's local time scale.

#include "StandardGame/CS_CutsceneExecutor.h"
#include <cstdint>
#include <string>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "Graphics/Simulation/Effects/GFX_EffectsHandlerPool.h"
#include "Graphics/Scene/Effects/GFX_TrailRecord.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "SL_EffectInstance.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class aiAircraftEntity;
class aiMissionSpec;
class cnPlaneChunk;
class gfxSwarmActorPlaneAllProperties;
class gfxSwarmPlaneInstance;
class MuzzleFlareInstance;
class MuzzleFlareInstanceOverheat;
struct aiDeathCutscene;
struct evEvent_EntityDead;
struct evEvent_EntityRespawn;
struct evEvent_FiringStarted;
struct evEvent_FiringStopped;
struct evEvent_ProjectileFired;

constexpr int32_t gfxPlaneEffects_SmokeLevelCount = 8; // 0 none, 1..7 the smoke effects

// The handler's type and firing bits.
enum gfxPlaneEffectsBit : uint32_t
{
    gfxPlaneEffectsBit_Firing = 0x0001,
    gfxPlaneEffectsBit_GunsOverheated = 0x0002,
    gfxPlaneEffectsBit_JazzOverheated = 0x0004,
    gfxPlaneEffectsBit_Lancaster = 0x1000,
    gfxPlaneEffectsBit_HeavyBomber = 0x2000,
    gfxPlaneEffectsBit_FlyingFortress = 0x4000,
    gfxPlaneEffectsBit_Bomber = 0x8000,
};
// The type bits of a plane type name (case ignored): 0 for other names.
uint32_t gfxPlaneEffects_TypeBits(const char* planeTypeName);
// The standard sound handler every monitor's effects report to (plain and finished events).
slEffectEventHandler* gfxEffects_GetSoundHandler();
// Tells the start trace (gfxPlaneEffects_SetStartTrace) of an effect a monitor started for the
// entity (-1 for none).
void gfxEffects_TraceStart(int32_t entityId, slEffectID effect);

// Effect point kinds of a plane model.
enum gfxPlaneEffectPoint : int32_t
{
    gfxPlaneEffectPoint_Engine = 0,
    gfxPlaneEffectPoint_Wheel = 1,
    gfxPlaneEffectPoint_WingTip = 2,
    gfxPlaneEffectPoint_ShellEjection = 3,
    gfxPlaneEffectPoint_Exhaust = 4,
    gfxPlaneEffectPoint_SmokeTrail = 5,
};

// Lays a wing-tip trail (attributes index, head position); null when none can be had. The trail
// manager installs it while it runs; without one no trails are laid.
using gfxPlaneEffectsTrailCreator = gfxTrail* (*)(int32_t attributesIndex, const float* position);
void gfxPlaneEffects_SetTrailCreator(gfxPlaneEffectsTrailCreator creator);

// Told of every effect a plane handler starts (entity id, effect name); tests and the trace.
using gfxPlaneEffectsStartTrace = void (*)(int32_t entityId, const char* effectName);
void gfxPlaneEffects_SetStartTrace(gfxPlaneEffectsStartTrace trace);

// The broken-off parts' effects from the level's effect ids, given to the plane chunk manager
// (nothing without one): a falling part burns as a handler's burning chunk does
// ("plane_death_medium") and leaves a small fire where it lands ("firestorm_2"), smokes as the
// debris of a death does ("plane_debrissmoke_medium"), and splashes where it falls into water
// as a crashing aircraft does ("plane_waterdeathimpact"). An effect the level did not load stays
// null (none started). The four are logged ("Plane chunk effects: ...", "none" for a null one).
void gfxPlaneEffects_SetChunkEffects();

class gfxPlaneEffectsHandler;

// An explosion where a wing breaks away: it goes off after the wing's detach delay, jolts the
// aircraft, smokes on request and ends 5.5 s after it was started.
class gfxAmmoBoxExplosion : public slEffectEventHandler
{
public:
    gfxAmmoBoxExplosion() = default;
    ~gfxAmmoBoxExplosion() override;
    gfxAmmoBoxExplosion(const gfxAmmoBoxExplosion&) = delete;
    gfxAmmoBoxExplosion& operator=(const gfxAmmoBoxExplosion&) = delete;

    void Start(const maVector3D& localPoint, aiEntity* entity);
    // world: the aircraft's matrix, velocity, local time scale and scaled step.
    void Update(gfxPlaneEffectsHandler& owner, const maMatrix4x4& world, const maVector3D& velocity, float timeScale,
                float scaledStep);
    void Stop();
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

    bool IsActive() const { return m_active; }
    bool HasExploded() const { return m_exploded; }
    float GetElapsed() const { return m_elapsed; }
    float GetDelay() const { return m_delay; }
    slEffectInstance* GetExplosion() const { return m_explosion; }
    slEffectInstance* GetSmoke() const { return m_smoke; }

    static constexpr float kDuration = 5.5f;
    static constexpr float kJoltTime = 0.2f;

private:
    float m_joltTime = kJoltTime;
    maVector3D m_localPoint = maVector3D(0.0f, 0.0f, 0.0f);
    aiEntity* m_entity = nullptr;
    float m_duration = kDuration;
    float m_elapsed = 0.0f;
    float m_delay = 0.0f;
    bool m_active = false;
    bool m_smokeRequested = false;
    bool m_exploded = false;
    slEffectInstance* m_smoke = nullptr;
    slEffectInstance* m_explosion = nullptr;
};

// A burning fuel tank: the fire starts at the next update and smokes from its "effectchange"
// event on; it burns until the handler stops all its effects.
class gfxFuelTankExplosion : public slEffectEventHandler
{
public:
    gfxFuelTankExplosion() = default;
    ~gfxFuelTankExplosion() override;
    gfxFuelTankExplosion(const gfxFuelTankExplosion&) = delete;
    gfxFuelTankExplosion& operator=(const gfxFuelTankExplosion&) = delete;

    void Start(const maVector3D& localPoint, aiEntity* entity);
    void Update(gfxPlaneEffectsHandler& owner, const maMatrix4x4& world, const maVector3D& velocity, float timeScale);
    void Stop();
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

    bool IsActive() const { return m_active; }
    slEffectInstance* GetFire() const { return m_fire; }
    slEffectInstance* GetSmoke() const { return m_smoke; }

private:
    bool m_effectChangeSeen = false;
    maVector3D m_localPoint = maVector3D(0.0f, 0.0f, 0.0f);
    aiEntity* m_entity = nullptr;
    bool m_active = false;
    bool m_fireStarted = false;
    slEffectInstance* m_fire = nullptr;
    slEffectInstance* m_smoke = nullptr;
};

class gfxPlaneEffectsHandler : public slEffectEventHandler
{
public:
    explicit gfxPlaneEffectsHandler(int32_t entityId);
    // Releases every effect it still holds and gives its muzzle flares back.
    ~gfxPlaneEffectsHandler() override;
    gfxPlaneEffectsHandler(const gfxPlaneEffectsHandler&) = delete;
    gfxPlaneEffectsHandler& operator=(const gfxPlaneEffectsHandler&) = delete;

    int32_t GetEntityId() const { return m_entityId; }

    // ---- Effect callbacks ----
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

    // ---- Per frame and game events ----
    // Once a simulated frame while the entity is active; controls: its Controls record (two
    // zero words when it has none).
    virtual void Update(aiEntity* entity, const void* controls);
    virtual void OnDamageEffect(const evEvent_DamageEffect& damage);
    virtual void OnEntityDying(const evEvent_EntityDying& dying);
    virtual void OnEntityDead(const evEvent_EntityDead& dead);
    virtual void OnFiringStarted(const evEvent_FiringStarted& event);
    virtual void OnProjectileLaunched(const evEvent_ProjectileFired&) {}
    virtual void OnFiringStopped(const evEvent_FiringStopped& event);
    // Every entity of the level exists: the type bits and the muzzle flares.
    virtual void OnEntitiesCreated();
    // Stops, releases and forgets every effect; nothing while the live count is 0.
    virtual void StopAllEffects(aiEntity* entity);
    void StopAllEffects() { StopAllEffects(FindEntity()); }
    void OnEntityRespawned(const evEvent_EntityRespawn& respawn);

    // A game event the plane monitor routed to this entity (damage 0, dying 1, dead 2,
    // respawn 3, projectile launched 6, firing started 11 and stopped 12); counted here.
    void OnGameEvent(int32_t type, const void* payload);
    int32_t GetGameEventCount(int32_t type) const
    {
        return type >= 0 && type < kGameEventTypes ? m_gameEvents[type] : 0;
    }
    int32_t GetUpdateCount() const { return m_updates; }

    // ---- Operations of entity code and entity scripts ----
    void SetDamageSmoke(int32_t effect, const maVector3D& localPoint, aiEntity* entity);
    void StopDamageSmoke();
    maVector3D GetSmokePoint(aiEntity* entity);
    maVector3D FindNearestEnginePoint(aiEntity* entity, const maVector3D& point) const;
    void ReplaceBomberExhaust(aiEntity* entity, const maVector3D& point);
    void StartBomberExhaust(int32_t effect, aiEntity* entity);
    void StartEngineExplosion(const maVector3D& localPoint, aiEntity* entity);
    void StartEngineEffectAt(int32_t effect, const maVector3D& localPoint, aiEntity* entity);
    void StartEngineFireAt(const char* hitLocationName);
    // The same with an effect found by name.
    void StartEngineEffectById(slEffectID effect, const maVector3D& localPoint, aiEntity* entity);
    void StartSmokeTrails(int32_t effect, aiEntity* entity);
    void StopSmokeTrails();
    // Detaches the chunk types of the mask (only the structural ones when asked) and starts
    // the effects of the detachment; true when any part came off.
    bool DetachChunks(uint32_t mask, int32_t entityId, bool structuralOnly, uint32_t fireMask);
    void StopDeathEffects();
    void PlayDamageEvent(aiEntity* entity, int32_t kind, const maVector3D& localPoint);
    void StartOneShot(aiEntity* entity, int32_t effect, const maVector3D& localPoint);
    void StartGroundExplosion(aiEntity* entity);
    // The fuel explosion's forces on the aircraft's physics body (none without one).
    static void PushFromFuelExplosion(aiEntity* entity, const maVector3D& localPoint);
    void StartWaterImpact(aiEntity* entity);
    void StartWingDetachExplosion(const maVector3D& localPoint, aiEntity* entity);
    void StartFuelTankExplosion(const maVector3D& localPoint, aiEntity* entity);
    bool UsesBomberEffects() const
    {
        return (m_bits & (gfxPlaneEffectsBit_Lancaster | gfxPlaneEffectsBit_FlyingFortress)) != 0;
    }

    // ---- The entity side's smoke and chunk requests ----
    // Damage smoke: 0 removes it, 1..7 select one of the seven smoke effects (light, medium,
    // heavy, smoke only, then the player's light, medium and heavy); other levels are ignored
    // (false).
    bool SetSmoke(int32_t level);
    int32_t GetSmoke() const { return m_smokeLevel; }
    bool HasSmoke() const { return m_smokeLevel != 0; }
    // An engine fire at the hit location of that name.
    void StartEngineSmoke(const char* engine);
    const std::vector<std::string>& GetEngineSmoke() const { return m_engineSmoke; }
    // Smoke started by scripts: the default point (the smoke offset, in the handler's frame),
    // the point the next smoke starts at, and the level that trails from the aircraft (0 none).
    maVector3D GetSmokeOffset() const { return m_smokeOffset; }
    void SetSmokeOffset(const maVector3D& offset) { m_smokeOffset = offset; }
    maVector3D GetSmokePoint() const { return m_smokePoint; }
    void SetSmokePoint(const maVector3D& point)
    {
        m_smokePoint = point;
        m_smokePointGiven = true;
    }
    void SetTrailingSmoke(int32_t level) { m_trailingSmoke = level; }
    int32_t GetTrailingSmoke() const { return m_trailingSmoke; }
    // Parts of the model marked off (a bit per chunk).
    void DetachChunk(uint32_t mask) { m_detachedChunks |= mask; }
    void RestoreChunk(uint32_t mask) { m_detachedChunks &= ~mask; }
    uint32_t GetDetachedChunks() const { return m_detachedChunks; }
    // Detaches the chunk types of the mask (collision: they fall at once); true when a chunk
    // came off (a part already off does not come off again).
    virtual bool StartBreakOff(int32_t chunkType, bool collision, bool effects);
    // Scripted deaths: a damage event kind, or an effect by name, at a local point.
    void PlayDeathEffect(int32_t kind, const maVector3D& point);
    void PlayNamedDeathEffect(const char* name, const maVector3D& point);
    void SetFatalDamagePosition(const maVector3D& position) { m_fatalDamagePosition = position; }
    maVector3D GetFatalDamagePosition() const { return m_fatalDamagePosition; }
    const evEvent_DamageEffect& GetLastFatalDamage() const { return m_lastFatalDamage; }
    // Crashes into the ground and into water.
    void StartGroundCrash();
    void StartWaterCrash();
    // Coloured smoke trails by effect name; an empty name stops them.
    void StartSmokeTrail(const char* effect);
    void StopSmokeTrail();
    const std::string& GetSmokeTrail() const { return m_smokeTrail; }
    // The entity was hit: jolts an aircraft (strength 0.8).
    void OnHit();
    void OnDeath() { ++m_deaths; }
    // The aircraft left play: its effects stop.
    void OnEntityDeactivated();
    // The handler's state word: bit 0 set once the aircraft has blown apart (its pilot cannot
    // bail out any more).
    uint32_t GetStateWord() const { return m_stateWord; }
    void SetStateWord(uint32_t word) { m_stateWord = word; }
    int32_t GetGroundCrashCount() const { return m_groundCrashes; }
    int32_t GetWaterCrashCount() const { return m_waterCrashes; }
    int32_t GetDeathCount() const { return m_deaths; }
    int32_t GetDeactivationCount() const { return m_deactivations; }
    const std::vector<std::string>& GetDeathEffects() const { return m_deathEffects; }

    // ---- State ----
    MuzzleFlareInstance* GetGunFlare() const { return m_gunFlare; }
    MuzzleFlareInstance* GetJazzFlare() const { return m_jazzFlare; }
    const std::vector<MuzzleFlareInstance*>& GetTurretFlares() const { return m_turretFlares; }
    uint32_t GetEffectBits() const { return m_bits & 0x7u; }
    uint32_t GetBits() const { return m_bits; }
    int32_t GetLiveCount() const { return m_liveCount; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    static constexpr int32_t kStrikes = 8;
    static constexpr int32_t kVectorCapacity = 4;
    static constexpr int32_t kChunkFires = 10;
    static constexpr int32_t kShellEjections = 10;
    static constexpr int32_t kCannonTrails = 10;
    static constexpr int32_t kSmokeTrails = 3;
    static constexpr int32_t kTyreSmokes = 3;
    static constexpr int32_t kExhausts = 6;
    int32_t CountStrikes() const;
    slEffectInstance* GetDamageSmoke() const { return m_damageSmoke; }
    const std::vector<slEffectInstance*>& GetEngineEffects() const { return m_engineEffects; }
    const std::vector<slEffectInstance*>& GetOneShots() const { return m_oneShots; }
    slEffectInstance* GetGroundExplosion() const { return m_groundExplosion; }
    slEffectInstance* GetWaterImpact() const { return m_waterImpact; }
    slEffectInstance* GetDeadStateSmoke() const { return m_deadStateSmoke; }
    slEffectInstance* GetPilotKilledEffect() const { return m_pilotKilled; }
    slEffectInstance* GetSmokeTrailEffect(int32_t i) const { return m_smokeTrails[i]; }
    slEffectInstance* GetTyreSmoke(int32_t i) const { return m_tyreSmokes[i]; }
    float GetTyreSmokeTimer() const { return m_tyreSmokeTimer; }
    int32_t GetChunkFireCount() const { return m_chunkFiresStarted; }
    slEffectInstance* GetChunkFire(int32_t i) const { return m_chunkFires[i].effect; }
    // Null when trail i is not held (or was laid in a trail pool since shut down).
    gfxTrail* GetTrail(int32_t i) const;
    slEffectInstance* GetV1Trail(int32_t i) const { return m_v1Trails[i]; }
    const gfxAmmoBoxExplosion& GetWingDetachExplosion(int32_t i) const { return m_wingExplosions[i]; }
    const gfxFuelTankExplosion& GetFuelTankExplosion() const { return m_fuelTankExplosion; }
    const aiDeathCutscene* GetDeathSequence() const { return m_deathSequence; }
    int32_t GetDeathSequenceTarget() const { return m_deathSequenceTarget; }
    // What plays the death sequence: its sequence while playing, else none.
    const csCutsceneExecutor& GetDeathSequencePlayer() const { return m_deathSequencePlayer; }

    // The trail point i of the aircraft's wing tips (model space, unscaled).
    static maVector3D GetTrailPoint(const gfxSwarmPlaneInstance* instance, int32_t i);

    // ---- For the timed explosions and the player's handler ----
    aiEntity* FindEntity() const;
    // Creates the effect into the slot (empty on failure); counted in the live count unless
    // told otherwise. True when it was created.
    bool StartEffect(slEffectInstance*& slot, int32_t effect, slEffectEventHandler* handler, bool counted = true);
    // The same by effect id (effects looked up by name).
    bool StartEffectById(slEffectInstance*& slot, slEffectID effect, slEffectEventHandler* handler, bool counted);
    // Started as above, placed at a local point on the aircraft's world matrix.
    bool StartEffectAt(slEffectInstance*& slot, int32_t effect, const maVector3D& localPoint, const maMatrix4x4& world,
                       slEffectEventHandler* handler);
    // Stop: the sound handler is told, the instance's handler cleared, emitting stops and the
    // slot lets go. Release: the same, then the instance goes at once.
    static void StopSlot(slEffectInstance*& slot);
    static void ReleaseSlot(slEffectInstance*& slot);
    // Lets go of the handle only: the effect plays out with its event handler.
    static void LetGo(slEffectInstance*& slot);
    void RaiseLiveCount() { ++m_liveCount; }
    void LowerLiveCount();
    // The aircraft's scale (1 without a plane instance) and local time scale.
    static float ScaleOf(const aiEntity* entity);
    static float TimeScaleOf(const aiEntity* entity);
    static float ScaledStepOf(const aiEntity* entity);
    static gfxSwarmPlaneInstance* InstanceOf(const aiEntity* entity);
    // The effect-only random generator (never the simulation's).
    static float RandomUnit();
    // A translation matrix, and the translation of a matrix.
    static maMatrix4x4 Translation(const maVector3D& point);
    static maVector3D TranslationOf(const maMatrix4x4& m);

protected:
    // The flare a firing event of that kind drives (null for other weapons).
    MuzzleFlareInstance* FlareFor(int32_t weaponKind) const;
    void UpdateDetailLevel(aiEntity* entity);
    // The per-frame transform pass over every held effect.
    void UpdateTransforms(aiEntity* entity, float timeScale, float scaledStep);
    // The death sequence of m_deathSequence from its start (none when the cutscenes have no
    // sequence of that name), and its advance by a step until it has played to its end.
    void StartDeathSequence();
    void AdvanceDeathSequence(float scaledStep);
    // The cloud between the viewer's aircraft and this one, 0 clear .. 1.
    static float CloudDensityAt(const aiEntity* entity);
    void StartStrike(const evEvent_DamageEffect& damage, aiEntity* target);
    void StartPilotKilledEffect(aiEntity* entity);
    void StartChunkFire(cnPlaneChunk* chunk, aiEntity* entity);
    void StartTrail(aiEntity* entity, int32_t i);
    void StopTrail(int32_t i);
    void UpdateTyreSmoke(aiEntity* entity, float scaledStep);
    void StopV1Trails();
    bool DetachChunkTypes(uint32_t mask, int32_t entityId, bool structuralOnly, uint32_t fireMask, bool collision);
    static void SetTransformOf(slEffectInstance* instance, const maMatrix4x4& world, float timeScale,
                               const maVector3D& velocity);

    // Player-only fields of the shared layout.
    float m_previousHealth = -1.0f;
    std::vector<slEffectInstance*> m_backfires;
    slEffectInstance* m_shellEjections[kShellEjections] = {};
    slEffectInstance* m_cannonTrails[kCannonTrails] = {};
    slEffectInstance* m_exhausts[kExhausts] = {};
    slEffectInstance* m_waterSpray = nullptr;
    float m_backfireTimer = 0.0f;
    uint32_t m_bits = 0;
    int32_t m_liveCount = 0;

private:
    struct ChunkFire
    {
        slEffectInstance* effect = nullptr;
        cnPlaneChunk* chunk = nullptr;
        int32_t owner = -1;
    };

    gfxTrailHandle m_trails[4];
    uint32_t m_trailEpoch = 0;
    // Lets go of trail i, finishing it first when asked and still held.
    void ForgetTrail(int32_t i, bool finish);
    slEffectInstance* m_damageSmoke = nullptr;
    std::vector<slEffectInstance*> m_engineEffects;
    slEffectInstance* m_strikes[kStrikes] = {};
    slEffectInstance* m_groundExplosion = nullptr;
    slEffectInstance* m_waterImpact = nullptr;
    std::vector<slEffectInstance*> m_oneShots;
    slEffectInstance* m_deadStateSmoke = nullptr;
    gfxAmmoBoxExplosion m_wingExplosions[2];
    gfxFuelTankExplosion m_fuelTankExplosion;
    slEffectInstance* m_smokeTrails[kSmokeTrails] = {};
    slEffectInstance* m_v1Trails[2] = {};
    maVector3D m_v1Positions[2] = {maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f)};
    slEffectInstance* m_pilotKilled = nullptr;
    ChunkFire m_chunkFires[kChunkFires];
    int32_t m_chunkFiresStarted = 0;
    evEvent_DamageEffect m_lastFatalDamage;
    // The death sequence of the hit location that killed the aircraft, and its target; the
    // player plays it to its end.
    const aiDeathCutscene* m_deathSequence = nullptr;
    int32_t m_deathSequenceTarget = -1;
    csCutsceneExecutor m_deathSequencePlayer;
    int32_t m_entityId;
    const gfxSwarmActorPlaneAllProperties* m_allPlanes = nullptr;
    int32_t m_detailLevel = 0;
    bool m_bomberExhaustStarted = false;
    MuzzleFlareInstance* m_gunFlare = nullptr;
    MuzzleFlareInstance* m_jazzFlare = nullptr;
    std::vector<MuzzleFlareInstance*> m_turretFlares;
    slEffectInstance* m_tyreSmokes[kTyreSmokes] = {};
    float m_tyreSmokeTimer = 0.0f;

    // The entity side's requests.
    int32_t m_updates = 0;
    int32_t m_smokeLevel = 0;
    int32_t m_trailingSmoke = 0;
    maVector3D m_smokeOffset = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_smokePoint = maVector3D(0.0f, 0.0f, 0.0f);
    bool m_smokePointGiven = false;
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

// Which overheat flare of the player's aircraft bursts for a launch, and at which weapon-point
// category: the gun flare for a machine gun, cannon or Jazz projectile of weapon set 0 while
// the guns are overheated (category 1 for a cannon, else 0); the Jazz flare (category 7) for
// one of set 1 while the Jazz guns are.
enum gfxOverheatBurstFlare : int32_t
{
    gfxOverheatBurst_None = 0,
    gfxOverheatBurst_Guns,
    gfxOverheatBurst_Jazz,
};
struct gfxOverheatBurst
{
    gfxOverheatBurstFlare flare = gfxOverheatBurst_None;
    int32_t category = -1;
};
gfxOverheatBurst gfxPlaneEffects_OverheatBurst(uint32_t effectBits, int32_t weaponKind, int32_t weaponSet);

// The player's aircraft: its exhausts, backfires, water spray, shell ejection, cannon trails
// and the gun and Jazz overheat flares besides what every aircraft has.
class gfxPlayerPlaneEffectsHandler : public gfxPlaneEffectsHandler
{
public:
    explicit gfxPlayerPlaneEffectsHandler(int32_t entityId) : gfxPlaneEffectsHandler(entityId) {}
    ~gfxPlayerPlaneEffectsHandler() override;
    void Update(aiEntity* entity, const void* controls) override;
    void OnDamageEffect(const evEvent_DamageEffect& damage) override;
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnProjectileLaunched(const evEvent_ProjectileFired& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;
    void OnEntitiesCreated() override;
    void StopAllEffects(aiEntity* entity) override;
    using gfxPlaneEffectsHandler::StopAllEffects;

    void StartBackfire(aiEntity* entity);
    void UpdateShellEjection(aiEntity* entity, int32_t effect);
    void StartCannonTrails(aiEntity* entity);
    void StopCannonTrails();
    void StopShellEjection();
    void StopSpray();

    MuzzleFlareInstanceOverheat* GetGunOverheat() const { return m_gunOverheat; }
    MuzzleFlareInstanceOverheat* GetJazzOverheat() const { return m_jazzOverheat; }
    float GetBackfireTimer() const { return m_backfireTimer; }
    void SetBackfireTimer(float seconds) { m_backfireTimer = seconds; }
    const std::vector<slEffectInstance*>& GetBackfires() const { return m_backfires; }
    slEffectInstance* GetExhaust(int32_t i) const { return m_exhausts[i]; }
    slEffectInstance* GetShellEjection(int32_t i) const { return m_shellEjections[i]; }
    slEffectInstance* GetCannonTrail(int32_t i) const { return m_cannonTrails[i]; }
    slEffectInstance* GetWaterSpray() const { return m_waterSpray; }

private:
    void UpdateExhausts(aiEntity* entity);
    void UpdateSpray(aiEntity* entity);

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
    bool m_tracing = false;
};

// The handler of an entity id; null without a listener or a handler.
gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId);
