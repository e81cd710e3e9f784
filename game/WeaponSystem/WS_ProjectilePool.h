#pragma once
// The fixed pool of every projectile in flight: 608 slots in two blocks (A: 0-499, B: 500-607,
// kept for the player's aircraft and, when A is full, for flak guns), the records the
// projectile jobs move and test, their result arrays, and the main-thread half of a shot's
// life: results, world tests, hits, bursts, damage and events. The pool never grows; a shot
// that finds no slot is not fired.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Job/JOB_Wait.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "WeaponSystem/WS_WeaponTypes.h"

class JobBatch;
class aiEntity;
struct wsWeaponSpec;
struct wsProjectileTargets;

constexpr int32_t wsProjectilePool_SlotCount = 608;
constexpr int32_t wsProjectilePool_BlockACount = 500;
constexpr int32_t wsProjectilePool_BlockBCount = 108;
constexpr int32_t wsProjectile_NearEntityCount = 25;
constexpr int32_t wsProjectile_BlastCandidateCount = 50;
constexpr uint16_t wsProjectile_NoEntity = 0xFFFF;
// Entity ids travel in 16 bits; 0xFFFF means none, so ids stop at 65534.
constexpr uint32_t wsProjectile_MaxEntityCount = 0xFFFF;

enum wsProjectileFlags : uint32_t
{
    wsProjectileFlag_Active = 0x1,
    wsProjectileFlag_PlayerFired = 0x2,
    wsProjectileFlag_Launched = 0x4,
    wsProjectileFlag_TestGround = 0x8,
    wsProjectileFlag_TestLandmarks = 0x10,
    wsProjectileFlag_TestWater = 0x20,
    wsProjectileFlag_FlybySound = 0x40,
    wsProjectileFlag_RemoteFired = 0x80,
    wsProjectileFlag_Fused = 0x100,
    wsProjectileFlag_NearMissWarning = 0x200,
    wsProjectileFlag_NeedsTracer = 0x400,
    wsProjectileFlag_HalfChanceOnPlayer = 0x800,
    wsProjectileFlag_WaterSpecial = 0x1000,
    wsProjectileFlag_TorpedoFailed = 0x2000,
    wsProjectileFlag_NoGravity = 0x4000,
    wsProjectileFlag_LingeringBlast = 0x8000,
    wsProjectileFlag_DiveRelease = 0x10000,
    wsProjectileFlag_SparePlayerAircraft = 0x20000,
    wsProjectileFlag_SpareAIAircraft = 0x40000,
    wsProjectileFlag_SpareTeamAIAircraft = 0x80000,
    wsProjectileFlag_TorpedoFail1 = 0x100000,
    wsProjectileFlag_TorpedoFail2 = 0x200000,
    wsProjectileFlag_TorpedoFail4 = 0x400000,
    wsProjectileFlag_TorpedoFail8 = 0x800000,
    // The fly-by sound took the candidate flag: the state hash counts the flag as still set, so
    // sound never shows in the simulation's state.
    wsProjectileFlag_FlybyHeard = 0x1000000,
};

enum wsProjectileDeathReason : uint8_t
{
    wsProjectileDeath_Flying = 0,
    wsProjectileDeath_OutOfRange = 1,
    wsProjectileDeath_HitEntity = 2,
    wsProjectileDeath_HitGround = 3,
    wsProjectileDeath_HitLandmark = 4,
    wsProjectileDeath_HitWater = 5,
    wsProjectileDeath_Exploded = 6,
    wsProjectileDeath_ExplodedOnGround = 7,
};

// One slot.
struct wsProjectile
{
    const wsWeaponSpec* spec;
    uint32_t flags;
    maVector3D position;
    maQuaternion orientation;
    maVector3D previousPosition;
    maVector3D velocity;
    maVector3D acceleration;
    float distanceTravelled;
    // -1 for none.
    float fuseDistance;
    float damageScale;
    float lastTimeStep;
    uint16_t hitEntity;
    int32_t hitBoxValue;
    float hitFraction;
    float gravity;
    float explosionRadius;
    // -1 while free.
    int16_t slotIndex;
    uint16_t sourceEntity;
    // The firing entity's item in the target tree; 0xFFFF none.
    uint16_t sourceOccupancy;
    int16_t hitsToKill;
    uint8_t deathReason;

    // The reset values: slot -1, flags 0, vectors 0, orientation (1, 0, 0, 0), fuse 0, scale 1 ...
    void Reset();
};

// A flying fly-by candidate not fired by the player goes to the fly-by sound while the game
// has sound on.
void wsProjectile_OfferFlyby(wsProjectile& projectile);
// The flags as the state hash sees them: what only the presentation and the sound clear counts
// as still set.
uint32_t wsProjectile_HashedFlags(const wsProjectile& projectile);
// Whether the projectile's kind is drawn with a model in flight.
bool wsProjectile_HasVisualModel(const wsProjectile& projectile);
// The drawn model's world matrix: rows X = unit((0, 1, 0) x F), Y = F x X, Z = F (F the unit
// velocity), the position as translation. A projectile at rest or flying straight up or down
// keeps its orientation's axes.
maMatrix4x4 wsProjectile_VisualTransform(const wsProjectile& projectile);

// The entity-test job's answer for one slot.
struct wsProjectileEntityHit
{
    uint16_t entity;   // 0xFFFF none
    int32_t hitBoxValue;
    float fraction;    // the largest float for none
};

// Limits the jobs and allocation ran into, counted per mission (read by tests, logged at its end).
struct wsProjectileCapCounts
{
    uint32_t refusedShots[wsWeaponType_Count];
    // Entities that would have been candidates beyond the 5 kept of a segment.
    uint32_t segmentCandidatesPast5;
    // Entities near a projectile beyond the 25 kept.
    uint32_t nearEntitiesPast25;
    // Entities within a blast's reach beyond the 50 kept.
    uint32_t blastCandidatesPast50;
};

// Effects that follow a projectile (rocket trail, torpedo wake, lingering splash).
class wsProjectileEffectList;

// What the main-thread half asks of the world and the game around it. Each may be null: no
// world hit, no effect, no cutscene, token level 0 ... Tests and the game install their own.
struct wsProjectileWorld
{
    // Segment tests; true on a hit, with the fraction of the step (lowered only).
    bool (*testWater)(const maVector3D& start, const maVector3D& end, float* fraction) = nullptr;
    bool (*testGround)(const maVector3D& start, const maVector3D& end, float* fraction) = nullptr;
    // A landmark hit also names the landmark entity and its piece.
    bool (*testLandmarks)(const maVector3D& start, const maVector3D& end, float* fraction, int32_t* entity,
                          int32_t* piece) = nullptr;
    // The terrain's highest point; the ground and water are tested only below it + 0.5.
    float terrainTop = 3.4028235e38f;
    // The target's token level (attack tokens; 0 without).
    float (*tokenLevel)(const aiEntity& target) = nullptr;
    // The target's battle-conductor weight (0 without).
    float (*conductorWeight)(const aiEntity& target) = nullptr;
    bool (*cutsceneActive)() = nullptr;
    // The battle camera's protection factor for the shooter (0 lets every hit land).
    float (*protectionFactor)(int32_t shooter) = nullptr;
    // The game clock in seconds, for the recent-explosion lists.
    float (*gameTime)() = nullptr;
};

class wsProjectilePool
{
public:
    wsProjectilePool();
    ~wsProjectilePool();
    wsProjectilePool(const wsProjectilePool&) = delete;
    wsProjectilePool& operator=(const wsProjectilePool&) = delete;

    // A free slot (flags exactly Active | NeedsTracer), or null. The player's aircraft takes
    // block B first, then A; others take A, and only flak guns fall back to B. weaponType
    // names the refused shot in the counts.
    wsProjectile* Allocate(int32_t sourceEntity, int32_t weaponType = wsWeaponType_Unknown);
    // A mission restart: every slot released and put back as the pool made it (the limits met
    // stay counted).
    void ResetToStart();
    // Clears Active and the slot's in-use byte only.
    void Free(wsProjectile* projectile);
    bool IsActive(int32_t slot) const;
    // True when an active slot was fired by the entity and flies the weapon (null: any weapon).
    bool HasActiveProjectiles(int32_t sourceEntity, const wsWeaponSpec* spec) const;
    wsProjectile* GetProjectile(int32_t slot) { return &m_projectiles[slot]; }
    const wsProjectile* GetProjectile(int32_t slot) const { return &m_projectiles[slot]; }

    // Stage 4 of the simulation batch: the three job lists, then the completion event.
    void AddJobs(JobBatch* batch);
    // Before the kick: the time step the jobs use with the battle camera, and the running marks.
    void PrepareJobs(float timeStep);
    void WaitForJobs();
    void SendNearMissMessages();
    void ProcessResults(float timeStep);
    // Every taken slot: effect dropped, death reason OutOfRange, freed.
    void ReleaseAll();
    // The projectile debug display: each active projectile as a box of half-size 0.15, a line of
    // length 1 along its flight, a green line to its previous place for HalfChanceOnPlayer ones and
    // its last step, blue for NearMissWarning ones, else red. The jobs move the projectiles while
    // the frame draws: the display draws what the last main-thread look took (TakeDebugDisplay, at
    // the end of ProcessResults, or here while no job runs). The projectiles drawn.
    int32_t DebugDraw();
    void SetDebugDisplay(bool on) { m_debugDisplay = on; }
    bool IsDebugDisplayOn() const { return m_debugDisplay; }
    void TakeDebugDisplay();

    // Main-pass pieces.
    uint8_t TestWorld(wsProjectile& projectile);
    bool TestWater(wsProjectile& projectile);
    bool TestGround(wsProjectile& projectile);
    bool TestLandmarks(wsProjectile& projectile);
    bool TestAceKillTarget(wsProjectile& projectile);
    void ProcessProjectile(wsProjectile& projectile, float timeStep);
    void HitLandmark(wsProjectile& projectile);
    // The sphere damage over the slot's blast candidates; true when an enemy was damaged.
    bool TestBlastCandidates(wsProjectile& projectile);
    // Hands the weapon model renderer one in-flight instance of the spec's model (rockets, bombs,
    // torpedoes, flares and battle-cannon shells); the instance is null when none is free.
    void UpdateVisualModel(const wsProjectile& projectile) const;
    // The hit's damage record handed to the target (death reason HitEntity).
    void ApplyEntityDamage(wsProjectile& projectile);

    // What the jobs test against; null tests nothing. The set outlives the batch runs.
    void SetTargets(const wsProjectileTargets* targets) { m_targets = targets; }
    const wsProjectileTargets* GetTargets() const { return m_targets; }
    void SetWorld(const wsProjectileWorld& world) { m_world = world; }
    const wsProjectileWorld& GetWorld() const { return m_world; }
    void SetEffectList(wsProjectileEffectList* effects) { m_effects = effects; }
    // Whether the battle camera runs (every projectile then uses the frame step).
    void SetBattleCameraActive(bool active) { m_battleCamera = active ? 1 : 0; }

    // Result arrays, by slot.
    wsProjectileEntityHit* GetEntityHits() { return m_entityHits; }
    uint16_t* GetNearEntities(int32_t slot) { return m_nearEntities + slot * wsProjectile_NearEntityCount; }
    uint16_t* GetBlastCandidates(int32_t slot) { return m_blastCandidates + slot * wsProjectile_BlastCandidateCount; }
    const float* GetJobTimeStep() const { return &m_jobTimeStep; }
    const uint8_t* GetBattleCameraByte() const { return &m_battleCamera; }
    bool AreJobsRunning() const { return m_jobsRunning != 0; }
    // Near-miss warnings sent since construction.
    uint32_t GetNearMissMessageCount() const { return m_nearMissMessages; }

    // Counts of the caps; Take... returns them and starts again (mission end).
    wsProjectileCapCounts GetCapCounts() const;
    wsProjectileCapCounts TakeCapCounts();
    // Logs the counts (one line, when any is non-zero); the pool does at its destruction, which
    // is the mission's end.
    void LogCapCounts() const;
    // The jobs add to these (relaxed; only sums).
    std::atomic<uint32_t>* GetSegmentOverflowCounter() { return &m_segmentPast; }
    std::atomic<uint32_t>* GetNearOverflowCounter() { return &m_nearPast; }
    std::atomic<uint32_t>* GetBlastOverflowCounter() { return &m_blastPast; }

private:
    uint8_t* InUseByte(int32_t slot);
    void LogWhileRunning(const char* message) const;

    uint8_t* m_blockA;
    uint8_t* m_blockB;
    wsProjectile* m_projectiles;
    JobEvent m_completion;
    uint8_t m_completionPending = 0;
    float m_jobTimeStep = 0.0f;
    uint8_t m_battleCamera = 0;
    wsProjectileEntityHit* m_entityHits;
    uint16_t* m_nearEntities;
    uint16_t* m_blastCandidates;
    uint32_t m_jobsRunning = 0;
    // The display's look at the active projectiles (position, previous position, velocity, flags, step).
    struct DebugProjectile
    {
        maVector3D position;
        maVector3D previousPosition;
        maVector3D velocity;
        uint32_t flags;
        float lastTimeStep;
    };
    bool m_debugDisplay = false;
    std::vector<DebugProjectile> m_debugProjectiles;

    const wsProjectileTargets* m_targets = nullptr;
    wsProjectileWorld m_world;
    wsProjectileEffectList* m_effects = nullptr;
    uint32_t m_refused[wsWeaponType_Count] = {};
    uint32_t m_nearMissMessages = 0;
    std::atomic<uint32_t> m_segmentPast{0};
    std::atomic<uint32_t> m_nearPast{0};
    std::atomic<uint32_t> m_blastPast{0};
};

// Range falloff of a hit (health, hit-location damage), before the later steps; scale is the
// mission's scale of the pair and the source's own.
struct wsProjectileDamage
{
    float health;
    float zone;
};
wsProjectileDamage wsProjectile_DamageAtRange(const aiEntity* target, const wsProjectile& projectile, float scale);
