/*
 * Keeps projectiles in a fixed array of slots and carries each one from the shot to its end.
 * Allocate hands out a slot. In a frame, PrepareJobs sets the time step, the jobs queued by
 * AddJobs move the shots and store hits and entity lists by slot, and WaitForJobs ends that phase.
 * SendNearMissMessages then reads the lists, and ProcessResults turns hits into damage, effects,
 * events and freed slots. The in-use bytes of the two blocks decide which slots count. Allocating
 * or freeing between PrepareJobs and WaitForJobs is logged as an error, since the jobs use the
 * same records.
 */
#include "WeaponSystem/WS_ProjectilePool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Debugging/CR_Debug.h"
#include "GFX_DebugDraw.h"
#include "GFX_DebugShapes.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Job/JOB_Batch.h"
#include "SL_Effects.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_AreaOfEffect.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectileJobs.h"
#include "PHY_VectorOps.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
// Whole runs only: the division drops a remainder, so with 610 slots 610 / 32 gives 19 jobs and
// the last 2 slots would not be moved or tested. The asserts below stop the build in that case.
constexpr int32_t kMotionJobs = wsProjectilePool_SlotCount / wsProjectileJobs_MotionRun;
constexpr int32_t kEntityTestJobs = wsProjectilePool_SlotCount / wsProjectileJobs_EntityTestRun;
constexpr int32_t kExplosionJobs = wsProjectilePool_SlotCount / wsProjectileJobs_ExplosionRun;
static_assert(kMotionJobs * wsProjectileJobs_MotionRun == wsProjectilePool_SlotCount);
static_assert(kEntityTestJobs * wsProjectileJobs_EntityTestRun == wsProjectilePool_SlotCount);
static_assert(kExplosionJobs * wsProjectileJobs_ExplosionRun == wsProjectilePool_SlotCount);

// A draw below 0.3333 from the thread's current generator.
bool OneChanceInThree()
{
    return utlRandom_Float(utlRandom_GetCurrent()) < 0.3333f;
}

// Takes the lowest free index, so a slot that was just freed can be handed out again by the next
// shot. Returns -1 when the block is full.
int32_t FindFree(const uint8_t* block, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (block[i] == 0)
            return i;
    return -1;
}

// Reads slot, reason and position from the record as they are now, so call it after the final
// reason is set and before Free. The weapon type is passed in because a projectile that was never
// launched has no spec to take it from.
void RaiseEnded(const wsProjectile& projectile, int32_t weaponType)
{
    evEvent_ProjectileRemoved ended;
    ended.projectileIndex = projectile.slotIndex;
    ended.weaponKind = weaponType;
    ended.reason = projectile.deathReason;
    ended.position[0] = projectile.position.x;
    ended.position[1] = projectile.position.y;
    ended.position[2] = projectile.position.z;
    evEventManager_RaiseEvent(evEventType_ProjectileRemoved, &ended);
}

// Types whose water and ground hits show an impact effect in about one hit of three.
bool IsGunType(int32_t type)
{
    return type == wsWeaponType_MachineGun || type == wsWeaponType_Cannon || type == wsWeaponType_Jazz;
}

// Types that throw up a large splash on each water hit. The battle cannon is left out because it
// has its own water branch in ProcessProjectile.
bool IsHeavyType(int32_t type)
{
    return type == wsWeaponType_Rocket || type == wsWeaponType_Bomb || type == wsWeaponType_Torpedo;
}

const char* SoftGroundEffect()
{
    return gfxParticleEffectManager_GetLevelInfo().snowTerrain ? "plane_strafesnow" : "plane_strafegroundsoft";
}

// For effects that nobody follows: the reference from the start is given back at once, so the
// effect cannot be moved or removed through the pool later.
void StartImpact(const char* name, const maVector3D& position)
{
    wsEffect_Release(wsEffect_Start(name, position, nullptr));
}

// Accepts both forms of "none", -1 and wsProjectile_NoEntity, and gives null for them, as it does
// without an entity manager. Callers still have to check, because a stored id can outlive its
// entity.
aiEntity* EntityById(int32_t id)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 && id != wsProjectile_NoEntity ? entities->GetEntity(id) : nullptr;
}

// Default world tests: the collision manager's water and the physics scene's ray.
bool DefaultWater(const maVector3D& start, const maVector3D& end, float* fraction)
{
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (collision == nullptr)
        return false;
    // The incoming fraction goes in as the starting limit of the clip. It is overwritten on a hit
    // and left alone on a miss.
    cnWaterSegment segment{start, end, *fraction};
    if (!collision->ClipRayToWater(segment))
        return false;
    *fraction = segment.t;
    return true;
}

bool DefaultGround(const maVector3D& start, const maVector3D& end, float* fraction)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    if (scene == nullptr)
        return false;
    cnCollisionRay ray{start, end, *fraction};
    if (!scene->RayTest(ray))
        return false;
    *fraction = ray.fraction;
    return true;
}

// Puts the projectile at previous + (position - previous) * fraction. From x = 100 to x = 120 with
// fraction 0.25 it lands at 105. Use it once per step: position is overwritten, so a second call
// with the same fraction would give 101.25.
void MoveToFraction(wsProjectile& projectile, float fraction)
{
    projectile.position =
        phyAdd(projectile.previousPosition, phyMul(phySub(projectile.position, projectile.previousPosition), fraction));
}
} // namespace

// Clears the record but not the slot's in-use byte, which belongs to the pool. With slotIndex at
// -1, Free ignores a record that has not been allocated since.
void wsProjectile::Reset()
{
    spec = nullptr;
    flags = 0;
    position = maVector3D(0.0f, 0.0f, 0.0f);
    orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    previousPosition = maVector3D(0.0f, 0.0f, 0.0f);
    velocity = maVector3D(0.0f, 0.0f, 0.0f);
    acceleration = maVector3D(0.0f, 0.0f, 0.0f);
    distanceTravelled = 0.0f;
    fuseDistance = 0.0f;
    damageScale = 1.0f;
    lastTimeStep = 0.0f;
    hitEntity = wsProjectile_NoEntity;
    hitBoxValue = -1;
    hitFraction = FLT_MAX;
    gravity = 0.0f;
    explosionRadius = 0.0f;
    slotIndex = -1;
    sourceEntity = wsProjectile_NoEntity;
    sourceOccupancy = wsProjectile_NoEntity;
    hitsToKill = 0;
    deathReason = wsProjectileDeath_Flying;
}

wsProjectilePool::wsProjectilePool()
{
    // The trailing parentheses zero the bytes, and zero means free. Without them the slots would
    // start with random in-use marks.
    m_blockA = new uint8_t[wsProjectilePool_BlockACount]();
    m_blockB = new uint8_t[wsProjectilePool_BlockBCount]();
    m_projectiles = new wsProjectile[wsProjectilePool_SlotCount];
    // Developer option: the projectiles drawn over the scene.
    m_debugDisplay = enEnvironment_HasOption("drawProjectiles");
    for (int32_t i = 0; i < wsProjectilePool_SlotCount; ++i)
        m_projectiles[i].Reset();
    m_entityHits = new wsProjectileEntityHit[wsProjectilePool_SlotCount];
    m_nearEntities = new uint16_t[wsProjectilePool_SlotCount * wsProjectile_NearEntityCount];
    m_blastCandidates = new uint16_t[wsProjectilePool_SlotCount * wsProjectile_BlastCandidateCount];
    // Filling with 0xff makes each 16-bit id 0xFFFF, the "none" value, so a slot read before its
    // first job run shows no hit and empty lists.
    std::memset(static_cast<void*>(m_entityHits), 0xff, sizeof(wsProjectileEntityHit) * wsProjectilePool_SlotCount);
    std::memset(m_nearEntities, 0xff, sizeof(uint16_t) * wsProjectilePool_SlotCount * wsProjectile_NearEntityCount);
    std::memset(m_blastCandidates, 0xff,
                sizeof(uint16_t) * wsProjectilePool_SlotCount * wsProjectile_BlastCandidateCount);
    // A test function left null counts as "no hit" in TestWater, TestGround and TestLandmarks.
    m_world.testWater = DefaultWater;
    m_world.testGround = DefaultGround;
}

// The jobs hold raw pointers into these arrays, so they must have finished before the pool goes
// away. Nothing here waits for them.
wsProjectilePool::~wsProjectilePool()
{
    // The pool lives for one mission: its end is where the limits it met are told.
    LogCapCounts();
    delete[] m_blastCandidates;
    delete[] m_nearEntities;
    delete[] m_entityHits;
    delete[] m_projectiles;
    delete[] m_blockB;
    delete[] m_blockA;
}

// One slot number spans both blocks: numbers below the block A count index A, the rest index B
// after subtracting that count. There is no range check, so the caller must pass a valid slot.
uint8_t* wsProjectilePool::InUseByte(int32_t slot)
{
    return slot < wsProjectilePool_BlockACount ? &m_blockA[slot] : &m_blockB[slot - wsProjectilePool_BlockACount];
}

// Unlike InUseByte, this takes any number and answers false outside the pool.
bool wsProjectilePool::IsActive(int32_t slot) const
{
    if (slot < 0 || slot >= wsProjectilePool_SlotCount)
        return false;
    return (slot < wsProjectilePool_BlockACount ? m_blockA[slot] : m_blockB[slot - wsProjectilePool_BlockACount]) != 0;
}

// A null spec matches every weapon. Otherwise specs are compared by address, so an equal copy of a
// spec would not match.
bool wsProjectilePool::HasActiveProjectiles(int32_t sourceEntity, const wsWeaponSpec* spec) const
{
    // Projectiles carry 16-bit source ids; larger ids (and none) never fire.
    if (sourceEntity < 0 || uint32_t(sourceEntity) >= wsProjectile_MaxEntityCount)
        return false;
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        const wsProjectile& projectile = m_projectiles[slot];
        if (IsActive(slot) && (projectile.flags & wsProjectileFlag_Active) != 0 &&
            projectile.sourceEntity == uint16_t(sourceEntity) && (spec == nullptr || projectile.spec == spec))
            return true;
    }
    return false;
}

// Reports and returns: the caller goes on with its allocation or release afterwards. The frame
// array starts zeroed so that entries the call stack did not fill are skipped.
void wsProjectilePool::LogWhileRunning(const char* message) const
{
    void* frames[128] = {};
    crDebug_GetCallstack(frames, 128, 1);
    crLog_Error("%s", message);
    for (void* frame : frames)
        if (frame != nullptr)
            crLog_Error("  %p\n", frame);
}

// The player's shots try block B first and then A. Other shots use A, and flak guns may fall back
// to B when A is full. Returns null when no slot is left, counting the refusal by weapon type.
// Only the slot index and flags are set here; the other fields keep what the last flight left, so
// the caller must fill them.
wsProjectile* wsProjectilePool::Allocate(int32_t sourceEntity, int32_t weaponType)
{
    if (m_jobsRunning == 1)
        LogWhileRunning("Someone is trying to allocate a projectile whilst the master job is running (which writes "
                        "to the projectiles).\nCallstack:");
    // Numbers outside the weapon types are counted as unknown, which keeps the index into
    // m_refused in range.
    const int32_t kind = weaponType >= 0 && weaponType < wsWeaponType_Count ? weaponType : wsWeaponType_Unknown;
    // Records keep 16-bit ids, 0xFFFF being none.
    if (sourceEntity < -1 || sourceEntity >= int32_t(wsProjectile_MaxEntityCount))
    {
        crLog_Error("Projectile refused: source entity %d does not fit a 16-bit entity id\n", sourceEntity);
        ++m_refused[kind];
        return nullptr;
    }
    aiEntityManager* entities = aiEntityManager::GetInstance();
    // The test for a non-negative id keeps a shot without a source (-1) from being taken for the
    // player's.
    const bool player = entities != nullptr && sourceEntity >= 0 && entities->GetPlayerEntityId() == sourceEntity;
    int32_t slot = -1;
    if (player)
    {
        const int32_t b = FindFree(m_blockB, wsProjectilePool_BlockBCount);
        if (b >= 0)
            slot = wsProjectilePool_BlockACount + b;
    }
    if (slot < 0)
        slot = FindFree(m_blockA, wsProjectilePool_BlockACount);
    if (slot < 0 && !player)
    {
        // The entity type is looked up only once block A has turned out to be full.
        const aiEntity* source = EntityById(sourceEntity);
        if (source != nullptr && source->type == aiEntityType_FlakGun)
        {
            const int32_t b = FindFree(m_blockB, wsProjectilePool_BlockBCount);
            if (b >= 0)
                slot = wsProjectilePool_BlockACount + b;
        }
    }
    if (slot < 0)
    {
        ++m_refused[kind];
        return nullptr;
    }
    *InUseByte(slot) = 1;
    wsProjectile& projectile = m_projectiles[slot];
    // The record learns its own number here. Free, the job lists and the effects all find the slot
    // through it.
    projectile.slotIndex = int16_t(slot);
    // Assigned, not added, so no flag of the slot's last flight survives.
    projectile.flags = wsProjectileFlag_Active | wsProjectileFlag_NeedsTracer;
    return &projectile;
}

// Clears both marks of a live shot, the Active flag and the in-use byte, and leaves the rest of
// the record as it was. Freeing twice in a row does no harm, but an old pointer kept after the
// slot is taken again would end the new flight.
void wsProjectilePool::Free(wsProjectile* projectile)
{
    if (m_jobsRunning == 1)
        LogWhileRunning("Someone is trying to deallocate a projectile whilst projectile job is running (which read "
                        "from the projectiles).\nCallstack:\n");
    if (projectile == nullptr || projectile->slotIndex < 0 || projectile->slotIndex >= wsProjectilePool_SlotCount)
        return;
    projectile->flags &= ~uint32_t(wsProjectileFlag_Active);
    *InUseByte(projectile->slotIndex) = 0;
}

// Fills a batch with pointers to the pool's members rather than their values, so the same batch
// can run frame after frame while PrepareJobs only writes the new time step. The pool must
// therefore stay at its address as long as the batch may run. Motion is added first because the
// two test lists work from the positions it writes.
void wsProjectilePool::AddJobs(JobBatch* batch)
{
    if (batch == nullptr)
        return;
    JobList* motion = batch->AddJobList(kMotionJobs);
    for (int32_t i = 0; i < kMotionJobs && motion != nullptr; ++i)
    {
        Job* job = motion->AddJob(&WS_ProjectileMotionJob);
        if (job == nullptr)
            break;
        job->SetPointer(0, &m_jobTimeStep);
        job->SetPointer(1, &m_battleCamera);
        job->SetPointer(2, &m_projectiles[i * wsProjectileJobs_MotionRun]);
        job->SetWord(24, wsProjectileJobs_MotionRun);
    }
    JobList* tests = batch->AddJobList(kEntityTestJobs);
    for (int32_t i = 0; i < kEntityTestJobs && tests != nullptr; ++i)
    {
        Job* job = tests->AddJob(&WS_ProjectileEntityTestJob);
        if (job == nullptr)
            break;
        // Job 3 covers slots 48 to 63. Each job writes only its own stretch of the hit and near
        // lists, so these need no lock. The two overflow counters are shared by the whole list.
        const int32_t first = i * wsProjectileJobs_EntityTestRun;
        job->SetPointer(0, &m_targets);
        job->SetPointer(1, &m_projectiles[first]);
        job->SetPointer(12, &m_entityHits[first]);
        job->SetPointer(13, GetNearEntities(first));
        job->SetPointer(14, &m_segmentPast);
        job->SetPointer(15, &m_nearPast);
        job->SetWord(24, wsProjectileJobs_EntityTestRun);
    }
    JobList* blasts = batch->AddJobList(kExplosionJobs);
    for (int32_t i = 0; i < kExplosionJobs && blasts != nullptr; ++i)
    {
        Job* job = blasts->AddJob(&WS_ProjectileExplosionJob);
        if (job == nullptr)
            break;
        // The candidate lists are gathered for each run of slots ahead of time, because
        // ProcessProjectile decides only later which shots burst.
        const int32_t first = i * wsProjectileJobs_ExplosionRun;
        job->SetPointer(0, &m_targets);
        job->SetPointer(1, &m_projectiles[first]);
        job->SetPointer(12, GetBlastCandidates(first));
        job->SetPointer(13, &m_blastPast);
        job->SetWord(24, wsProjectileJobs_ExplosionRun);
    }
    // This event is what WaitForJobs waits on.
    batch->AddSignalEvent(&m_completion);
    m_completionPending = 0;
    crLog_Info("GodBatch, Stage 4: The wsProjectilePool set has been added\n");
}

// Call before the batch starts: the jobs read the time step through a pointer. From here until
// WaitForJobs, Allocate and Free log an error with a call stack.
void wsProjectilePool::PrepareJobs(float timeStep)
{
    m_jobTimeStep = timeStep;
    m_jobsRunning = 1;
    m_completionPending = 1;
}

// Waits at most once for each PrepareJobs. A second call, or one in a frame without jobs, returns
// at once instead of waiting for a signal that will not come. Clearing m_jobsRunning is what lets
// ProcessResults free slots without errors.
void wsProjectilePool::WaitForJobs()
{
    if (m_completionPending != 0)
    {
        m_completion.Wait();
        m_completionPending = 0;
    }
    m_jobsRunning = 0;
}

// Warns the entities that the jobs found near a shot. Call it before ProcessResults: slots freed
// there are skipped here, so the shots that ended this frame would give no warning.
void wsProjectilePool::SendNearMissMessages()
{
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        if (!IsActive(slot))
            continue;
        const wsProjectile& projectile = m_projectiles[slot];
        // Either flag is enough, so the player's shots warn even without the near-miss flag.
        if ((projectile.flags & (wsProjectileFlag_PlayerFired | wsProjectileFlag_NearMissWarning)) == 0)
            continue;
        const int32_t sender =
            projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
        const aiEntityMessage warning = aiEntityMessage::MakeMessage(1, sender, maVector3D(0.0f, 0.0f, 0.0f), false);
        const uint16_t* list = GetNearEntities(slot);
        for (int32_t i = 0; i < wsProjectile_NearEntityCount; ++i)
        {
            // Goes on rather than stopping, so the list may have gaps.
            if (list[i] == wsProjectile_NoEntity)
                continue;
            // A full queue drops the warning.
            aiMessagingRights_SendMessage(list[i], warning);
            // Counts warnings sent, including those a full queue drops.
            ++m_nearMissMessages;
        }
    }
}

// Needs the results of a finished job run, so call it after WaitForJobs. For each live slot it
// settles what was struck, entity before world, and leaves the consequences to ProcessProjectile.
void wsProjectilePool::ProcessResults(float timeStep)
{
    // Done before the loop because the area damage applied for bursting shots works with this
    // world.
    wsAreaOfEffect_SetWorld(&m_world);
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        if (!IsActive(slot))
            continue;
        wsProjectile& projectile = m_projectiles[slot];
        // Must come before the spec is dereferenced below. Such a slot is ended at once, otherwise
        // it would stay taken for good.
        if (projectile.spec == nullptr)
        {
            // Never launched: nothing to fly with.
            projectile.deathReason = wsProjectileDeath_OutOfRange;
            if (m_effects != nullptr)
                m_effects->Remove(slot);
            RaiseEnded(projectile, wsWeaponType_Unknown);
            Free(&projectile);
            continue;
        }
        const wsWeaponSpec& spec = *projectile.spec;
        const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        // In this state the player's shots ignore the hits found by the jobs, and
        // TestAceKillTarget alone decides about entities. The world test below still applies.
        if ((projectile.flags & wsProjectileFlag_PlayerFired) != 0 && aceKill != nullptr && aceKill->state == 3)
        {
            if (TestAceKillTarget(projectile))
                projectile.deathReason = wsProjectileDeath_HitEntity;
        }
        else if (projectile.distanceTravelled <= spec.DamageRange)
        {
            // Past DamageRange the stored hit is not looked at: the shot flies on harmlessly
            // through entities but can still strike the world, until VisualRange ends it.
            const wsProjectileEntityHit& hit = m_entityHits[slot];
            // Remote machine-gun and cannon shots pass through entities here, while other remote
            // weapons still strike.
            const bool remoteGun = (projectile.flags & wsProjectileFlag_RemoteFired) != 0 &&
                                   (spec.Type == wsWeaponType_MachineGun || spec.Type == wsWeaponType_Cannon);
            if (hit.entity != wsProjectile_NoEntity && !remoteGun)
            {
                projectile.hitEntity = hit.entity;
                projectile.hitBoxValue = hit.hitBoxValue;
                projectile.hitFraction = hit.fraction;
                // Damage, effects and the blast all use position, so it is pulled back from the
                // end of the step to the point of impact first.
                MoveToFraction(projectile, hit.fraction);
                projectile.deathReason = wsProjectileDeath_HitEntity;
                // A remote rocket's burst is moved ahead by half the struck entity's velocity: at
                // 100 units per second it lands 50 units further on. This follows MoveToFraction
                // so that the shift is added to the impact point.
                if (spec.Type == wsWeaponType_Rocket && (projectile.flags & wsProjectileFlag_RemoteFired) != 0)
                    if (const aiEntity* struck = EntityById(hit.entity))
                        projectile.position = phyAdd(projectile.position, phyMul(struck->GetVelocity(), 0.5f));
            }
        }
        // A shot that has not moved yet has no segment to test. An entity hit stands without a
        // world test, which would overwrite the reason and move the position a second time.
        if (projectile.distanceTravelled > 0.0f && projectile.deathReason != wsProjectileDeath_HitEntity)
            projectile.deathReason = TestWorld(projectile);
        // This may free the slot, so the projectile must not be used after the call.
        ProcessProjectile(projectile, timeStep);
    }
    if (m_debugDisplay)
        TakeDebugDisplay();
}

// Copies what DebugDraw needs, so drawing does not have to read the records while the jobs write
// them.
void wsProjectilePool::TakeDebugDisplay()
{
    m_debugProjectiles.clear();
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        if (!IsActive(slot))
            continue;
        const wsProjectile& projectile = m_projectiles[slot];
        if ((projectile.flags & wsProjectileFlag_Active) != 0)
            m_debugProjectiles.push_back({projectile.position, projectile.previousPosition, projectile.velocity,
                                          projectile.flags, projectile.lastTimeStep});
    }
}

// Returns the number of projectiles drawn, 0 when the option is off.
int32_t wsProjectilePool::DebugDraw()
{
    if (!m_debugDisplay)
        return 0;
    // While the jobs run, the copy from the last ProcessResults is drawn instead of a fresh one.
    if (m_jobsRunning == 0)
        TakeDebugDisplay();
    if (m_debugProjectiles.empty())
        return 0;
    static const float s_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float s_green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float s_blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static const float s_red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    gfxDebugDraw_SetupLineShader();
    gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    for (const DebugProjectile& projectile : m_debugProjectiles)
    {
        const maVector3D& at = projectile.position;
        gfxDebugDraw_Box(maVector3D(at.x - 0.15f, at.y - 0.15f, at.z - 0.15f),
                         maVector3D(at.x + 0.15f, at.y + 0.15f, at.z + 0.15f));
        // The white line is the velocity scaled to one unit, so it shows direction and not speed.
        // The test below avoids dividing by zero for a shot at rest.
        const float speed = std::sqrt(phyDot(projectile.velocity, projectile.velocity));
        if (speed > 0.0f)
            gfxDebugDraw_Line(at, phyAdd(at, phyMul(projectile.velocity, 1.0f / speed)), s_white);
        if ((projectile.flags & wsProjectileFlag_HalfChanceOnPlayer) != 0)
            gfxDebugDraw_Line(at, projectile.previousPosition, s_green);
        // The path of the last step, worked back from the velocity: 600 units per second over 0.02
        // seconds gives a line of 12 units.
        const maVector3D from = phyAdd(at, phyMul(projectile.velocity, -projectile.lastTimeStep));
        gfxDebugDraw_Line(from, at, (projectile.flags & wsProjectileFlag_NearMissWarning) != 0 ? s_blue : s_red);
    }
    return int32_t(m_debugProjectiles.size());
}

// Runs the fly-by check for shots of others that still ask for the sound. When the check clears
// the request, FlybyHeard is set in its place, so that wsProjectile_HashedFlags can tell that the
// request was there.
void wsProjectile_OfferFlyby(wsProjectile& projectile)
{
    const uint32_t mask = wsProjectileFlag_FlybySound | wsProjectileFlag_PlayerFired;
    // Comparing the masked flags with FlybySound alone passes only when that flag is set and
    // PlayerFired is clear.
    if ((projectile.flags & mask) != wsProjectileFlag_FlybySound)
        return;
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || !state->IsSoundEnabled())
        return;
    aiSound_CheckFlyby(&projectile);
    if ((projectile.flags & wsProjectileFlag_FlybySound) == 0)
        projectile.flags |= wsProjectileFlag_FlybyHeard;
}

// Gives flags that do not depend on whether the tracer was drawn or the sound was heard. The
// tracer bit is forced on, and FlybyHeard is turned back into FlybySound, so a flight hashes the
// same before and after either event.
uint32_t wsProjectile_HashedFlags(const wsProjectile& projectile)
{
    // The tracer request is the presentation's to clear, the fly-by flag the sound's.
    uint32_t flags = projectile.flags | wsProjectileFlag_NeedsTracer;
    if ((flags & wsProjectileFlag_FlybyHeard) != 0)
        flags = (flags & ~uint32_t(wsProjectileFlag_FlybyHeard)) | wsProjectileFlag_FlybySound;
    return flags;
}

// Tests landmarks, then water, then ground, and the first test that hits decides. The shot's
// position is moved at most once that way. The fly-by sound is offered only to a shot that struck
// none of them.
uint8_t wsProjectilePool::TestWorld(wsProjectile& projectile)
{
    if ((projectile.flags & wsProjectileFlag_TestLandmarks) != 0 && TestLandmarks(projectile))
        return wsProjectileDeath_HitLandmark;
    // Water and ground are tested only when an end of the step is at or below the highest terrain
    // plus half a unit. With terrainTop 200, a step from 300 to 250 skips both tests and one from
    // 210 to 199 runs them. Landmarks are tested at any height.
    const float top = m_world.terrainTop + 0.5f;
    if (top >= projectile.previousPosition.y || top >= projectile.position.y)
    {
        if ((projectile.flags & wsProjectileFlag_TestWater) != 0 && TestWater(projectile))
            return wsProjectileDeath_HitWater;
        if ((projectile.flags & wsProjectileFlag_TestGround) != 0 && TestGround(projectile))
            return wsProjectileDeath_HitGround;
    }
    wsProjectile_OfferFlyby(projectile);
    return wsProjectileDeath_Flying;
}

bool wsProjectilePool::TestWater(wsProjectile& projectile)
{
    // 1 stands for the full step, so any hit along it lies within the limit.
    float fraction = 1.0f;
    if (m_world.testWater == nullptr || !m_world.testWater(projectile.previousPosition, projectile.position, &fraction))
        return false;
    MoveToFraction(projectile, fraction);
    return true;
}

bool wsProjectilePool::TestGround(wsProjectile& projectile)
{
    float fraction = 1.0f;
    if (m_world.testGround == nullptr ||
        !m_world.testGround(projectile.previousPosition, projectile.position, &fraction))
        return false;
    MoveToFraction(projectile, fraction);
    return true;
}

// Tests the step against landmarks and keeps the result in the entity fields: hitEntity holds the
// landmark number and hitBoxValue the piece. With the reason HitLandmark, hitEntity must not be
// looked up as an entity.
bool wsProjectilePool::TestLandmarks(wsProjectile& projectile)
{
    float fraction = 1.0f;
    int32_t landmark = -1;
    int32_t piece = -1;
    if (m_world.testLandmarks == nullptr ||
        !m_world.testLandmarks(projectile.previousPosition, projectile.position, &fraction, &landmark, &piece))
        return false;
    MoveToFraction(projectile, fraction);
    // A landmark number that does not fit below 0xFFFF is stored as none, and HitLandmark then
    // reports it as -1.
    projectile.hitEntity = landmark >= 0 && landmark < int32_t(wsProjectile_NoEntity) ? uint16_t(landmark)
                                                                                       : wsProjectile_NoEntity;
    projectile.hitBoxValue = piece;
    return true;
}

bool wsProjectilePool::TestAceKillTarget(wsProjectile&)
{
    // The ace-kill mode's target selection comes with the player support; until then no
    // projectile strikes an ace-kill target.
    return false;
}

// Tells the cityscape about the hit through an event, undoing the storage of TestLandmarks to form
// the block key. It must run while the record still holds the landmark and piece.
void wsProjectilePool::HitLandmark(wsProjectile& projectile)
{
    if (OneChanceInThree())
        StartImpact("plane_strafeground", projectile.position);
    const wsWeaponSpec& spec = *projectile.spec;
    evEvent_CityscapeDamage hit;
    hit.blockKey[0] = projectile.hitEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.hitEntity);
    hit.blockKey[1] = projectile.hitBoxValue;
    hit.position[0] = projectile.position.x;
    hit.position[1] = projectile.position.y;
    hit.position[2] = projectile.position.z;
    hit.sizeClass = evEvent_CityscapeDamage::SizeClassOfWeapon(spec.Type);
    // Whole points, at least one: a Damage of 12.9 gives 12, and 0.4 gives 1 instead of a hit
    // without effect.
    hit.damagePoints = std::max(1, int32_t(spec.Damage));
    const int32_t source = projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
    maVector3D forward;
    // The damage direction is the way the projectile faces, not its velocity.
    maQuaternion_GetZAxis(&forward, projectile.orientation);
    hit.damage = evEvent_DamageEffect(source, -1, float(hit.damagePoints), float(hit.damagePoints),
                                      maVector3D(0.0f, 0.0f, 0.0f), forward, 0, 0, spec.Type);
    evEventManager_RaiseEvent(evEventType_CityscapeDamage, &hit);
}

// Runs the damage visitor over the ids the explosion job stored for this slot, without another
// search of the tree. True when the visitor struck another team.
bool wsProjectilePool::TestBlastCandidates(wsProjectile& projectile)
{
    const wsWeaponSpec& spec = *projectile.spec;
    const int32_t source = projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
    SphereDamageTestVisitor visitor(projectile.position, spec.ExplosionDamageRadius, spec.ExplosiveDamage,
                                    spec.HitZoneDamage, source, spec.Type, projectile.flags, -1, nullptr);
    const uint16_t* list = GetBlastCandidates(projectile.slotIndex);
    for (int32_t i = 0; i < wsProjectile_BlastCandidateCount; ++i)
    {
        if (list[i] == wsProjectile_NoEntity)
            continue;
        // Entities may have gone since the jobs ran, so each id is looked up again and missing
        // ones are passed over.
        const aiEntity* target = EntityById(list[i]);
        if (target == nullptr)
            continue;
        aiEntityOccupancyData occupancy = aiQueryManager::MakeOccupancy(*target);
        visitor.Visit(&occupancy);
    }
    return visitor.hitOtherTeam != 0;
}

// Works in two parts: the reason of death sets explode and finish, then the end of the method
// carries them out. Explode must come with finish. The slot may be free on return.
void wsProjectilePool::ProcessProjectile(wsProjectile& projectile, float timeStep)
{
    const wsWeaponSpec& spec = *projectile.spec;
    const int32_t type = spec.Type;
    const int32_t slot = projectile.slotIndex;
    // Taken once on entry, because the branches below change the record's own reason.
    const uint8_t death = projectile.deathReason;
    bool explode = false;
    bool finish = false;
    auto removeEffect = [&]()
    {
        if (m_effects != nullptr)
            m_effects->Remove(slot);
    };

    // WaterSpecial is still set, so this torpedo has not entered the water yet. It breaks up with
    // a ground effect and deals neither entity damage nor a blast. The flag is cleared on entering
    // the water, and later hits go through the switch.
    if (type == wsWeaponType_Torpedo && (projectile.flags & wsProjectileFlag_WaterSpecial) != 0 &&
        (death == wsProjectileDeath_HitEntity || death == wsProjectileDeath_HitGround ||
         death == wsProjectileDeath_HitLandmark))
    {
        StartImpact(SoftGroundEffect(), projectile.position);
        finish = true;
    }
    else
    {
        switch (death)
        {
        case wsProjectileDeath_Flying:
            // Checked before the fuse, so a shell whose fuse point lies past VisualRange ends
            // without a burst.
            if (projectile.distanceTravelled > spec.VisualRange)
            {
                removeEffect();
                projectile.deathReason = wsProjectileDeath_OutOfRange;
                finish = true;
            }
            else if ((projectile.flags & wsProjectileFlag_Fused) != 0 &&
                     (projectile.distanceTravelled > 0.0f ||
                      maVector3D::LengthSquared(projectile.velocity) == 0.0f))
            {
                // A shell that cannot move bursts where it is.
                removeEffect();
                // The motion step takes a fused shell right to its fuse point, so any distance
                // travelled means it has arrived.
                explode = true;
                finish = true;
            }
            else if ((projectile.flags & wsProjectileFlag_LingeringBlast) != 0)
            {
                // The standing blast of a battle cannon shell lives as long as its splash effect
                // and needs m_effects to last beyond one frame.
                slEffectInstance* effect = m_effects != nullptr ? m_effects->GetEffect(slot) : nullptr;
                // A blast whose effect never started (or has ended) is over.
                if (effect == nullptr || effect->IsFinished())
                {
                    removeEffect();
                    RaiseEnded(projectile, type);
                    Free(&projectile);
                    return;
                }
                // The first three values are the low corner and the last three the high corner.
                // With the radius at FLT_MAX, this box is what limits the blast, so the damage
                // area follows the visible effect.
                const float* bounds = effect->GetBoundingBox();
                const maAlignedBox box = {{bounds[0], bounds[1], bounds[2]}, {bounds[3], bounds[4], bounds[5]}};
                const int32_t source =
                    projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
                // Damage counts per second here: 50 at a step of 0.02 gives 1 in this frame, so
                // the total does not depend on the frame rate.
                wsAreaOfEffect_Apply(projectile.position, FLT_MAX, timeStep * spec.Damage,
                                     timeStep * spec.HitZoneDamage, source, type, projectile.flags, false, true,
                                     spec.name, -1, &box);
            }
            break;
        case wsProjectileDeath_HitLandmark:
            HitLandmark(projectile);
            explode = true;
            finish = true;
            break;
        case wsProjectileDeath_HitEntity:
        {
            ApplyEntityDamage(projectile);
            // Looked up after the damage was applied, so null has to be expected.
            const aiEntity* target = EntityById(projectile.hitEntity);
            if (target != nullptr && target->type == aiEntityType_LandMark && OneChanceInThree())
                StartImpact("plane_strafeground", projectile.position);
            if (type == wsWeaponType_Torpedo && target != nullptr && target->type == aiEntityType_Ship)
                StartImpact("torpedo_impact", projectile.position);
            explode = true;
            finish = true;
            break;
        }
        case wsProjectileDeath_HitWater:
            if (IsGunType(type))
            {
                if (OneChanceInThree())
                    StartImpact("Plane_StrafeWaterWide", projectile.position);
            }
            else if (IsHeavyType(type))
                StartImpact("explosion_waterbomb", projectile.position);
            // A torpedo that enters the water properly starts a second run instead of ending. One
            // marked TorpedoFailed takes the last branch and is removed.
            if ((projectile.flags & wsProjectileFlag_WaterSpecial) != 0 && type == wsWeaponType_Torpedo &&
                (projectile.flags & wsProjectileFlag_TorpedoFailed) == 0)
            {
                maVector3D forward;
    maQuaternion_GetZAxis(&forward, projectile.orientation);
                maMatrix4x4 look;
                maMatrix4x4_MakeOrientation(&look, projectile.position, forward, maVector3D(0.0f, 1.0f, 0.0f));
                maQuaternion_FromMatrix(&projectile.orientation, look);
                // Full speed along its own facing, whatever the fall had made of the velocity.
                projectile.velocity = phyMul(forward, spec.ProjectileSpeed);
                // Range counts afresh from the point of entry.
                projectile.distanceTravelled = 0.0f;
                // With TestWater left on, the surface could stop the torpedo again in the next
                // step. NoGravity keeps it from sinking.
                projectile.flags &= ~uint32_t(wsProjectileFlag_WaterSpecial | wsProjectileFlag_TestWater);
                projectile.flags |= wsProjectileFlag_NoGravity;
                projectile.deathReason = wsProjectileDeath_Flying;
                if (m_effects != nullptr)
                {
                    slEffectInstance* wake = wsEffect_Start("torpedo_wake", projectile.position, nullptr);
                    // Filed under the slot, the wake moves along through MoveTo and goes with
                    // Remove. The local reference is not needed after that.
                    m_effects->Add(wake, slot);
                    wsEffect_Release(wake);
                }
            }
            else if ((projectile.flags & wsProjectileFlag_WaterSpecial) != 0 && type == wsWeaponType_BattleCannon)
            {
                // The shell turns into a standing blast: no velocity, no gravity and distance 0,
                // so neither the range check nor the world test ends it. Later frames deal its
                // damage in the Flying case.
                removeEffect();
                projectile.flags &= ~uint32_t(wsProjectileFlag_WaterSpecial | wsProjectileFlag_TestWater);
                projectile.flags |= wsProjectileFlag_NoGravity | wsProjectileFlag_LingeringBlast;
                projectile.deathReason = wsProjectileDeath_Flying;
                projectile.velocity = maVector3D(0.0f, 0.0f, 0.0f);
                projectile.distanceTravelled = 0.0f;
                if (m_effects != nullptr)
                {
                    slEffectInstance* splash = wsEffect_Start("explosion_waterbomb_large", projectile.position, nullptr);
                    m_effects->Add(splash, slot);
                    wsEffect_Release(splash);
                }
            }
            else
            {
                // Other shots end in the water without exploding.
                removeEffect();
                finish = true;
            }
            break;
        case wsProjectileDeath_HitGround:
            if (IsGunType(type))
            {
                if (OneChanceInThree())
                    StartImpact(SoftGroundEffect(), projectile.position);
            }
            else if (type == wsWeaponType_BattleCannon)
                StartImpact("plane_strafeground", projectile.position);
            explode = true;
            finish = true;
            break;
        default:
            break;
        }
    }

    if (type == wsWeaponType_Flare && explode && finish)
    {
        // A flare that lands tells the mission where (water and range ends do not burst).
        if (aiMission* mission = aiMission::GetInstance())
            mission->OnFlareLanded(projectile.sourceEntity == wsProjectile_NoEntity ? -1
                                                                                     : int32_t(projectile.sourceEntity),
                                   projectile.position);
    }
    if (type == wsWeaponType_Flare && !explode)
    {
        // A flare that does not burst only finishes.
    }
    else if (explode)
    {
        // A shot that exploded but kept its slot would burst again in the next frame.
        if (!finish)
            crDebug_FatalError("I've got a projectile here, wants to explode, doesn't want to delete.  DeathReason: %d\n",
                               int32_t(projectile.deathReason));
        if (spec.ExplosionDamageRadius > 0.0f && spec.ExplosiveDamage > 0.0f)
        {
            // Read before the reason is replaced on the next line. The ended event reports the new
            // reason. A weapon without a blast radius or blast damage keeps its original one.
            const bool ground = projectile.deathReason == wsProjectileDeath_HitGround;
            projectile.deathReason = ground ? wsProjectileDeath_ExplodedOnGround : wsProjectileDeath_Exploded;
            const int32_t source =
                projectile.sourceEntity == wsProjectile_NoEntity ? -1 : int32_t(projectile.sourceEntity);
            wsAreaOfEffect_Apply(projectile.position, spec.ExplosionDamageRadius, spec.ExplosiveDamage,
                                 spec.HitZoneDamage, source, type, projectile.flags, ground, false, spec.name, -1,
                                 nullptr);
            // Must come before Free, while the slot and its candidate list still belong to this
            // shot.
            TestBlastCandidates(projectile);
        }
    }

    if (finish)
    {
        removeEffect();
        // The event reads the record, so it comes before Free gives the slot away.
        RaiseEnded(projectile, type);
        Free(&projectile);
    }
    else if (projectile.deathReason != wsProjectileDeath_Exploded &&
             projectile.deathReason != wsProjectileDeath_ExplodedOnGround)
    {
        // Shots that fly on take their effect along and are drawn at the new position.
        if (m_effects != nullptr)
            m_effects->MoveTo(slot, projectile.position);
        UpdateVisualModel(projectile);
    }
}

// The weapons drawn as a model. Other types, and a projectile without a spec, have none.
bool wsProjectile_HasVisualModel(const wsProjectile& projectile)
{
    if (projectile.spec == nullptr)
        return false;
    switch (projectile.spec->Type)
    {
    case wsWeaponType_Rocket:
    case wsWeaponType_Bomb:
    case wsWeaponType_Torpedo:
    case wsWeaponType_Flare:
    case wsWeaponType_BattleCannon:
        return true;
    default:
        return false;
    }
}

// Faces the model along its flight rather than its stored orientation. Velocity (0, 0, 50) gives
// forward (0, 0, 1), side (1, 0, 0) and up (0, 1, 0).
maMatrix4x4 wsProjectile_VisualTransform(const wsProjectile& projectile)
{
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternionAndPosition(&m, projectile.orientation, projectile.position);
    // Holds one over the length, and 0 for a projectile at rest, which keeps its stored
    // orientation.
    const float speed = maVector3D::InverseLength(projectile.velocity);
    if (speed == 0.0f)
        return m;
    maVector3D forward;
    maVector3D::Scale(&forward, speed, projectile.velocity);
    maVector3D side;
    maVector3D::Cross(&side, maVector3D(0.0f, 1.0f, 0.0f), forward);
    const float sideScale = maVector3D::InverseLength(side);
    // Straight up or down, the cross product with the world's up axis vanishes and leaves no side
    // direction, so the stored orientation is used.
    if (sideScale == 0.0f)
        return m;
    maVector3D::Scale(&side, sideScale, side);
    maVector3D up;
    // Forward and side are unit vectors at right angles, so up needs no scaling.
    maVector3D::Cross(&up, forward, side);
    maMatrix4x4_SetAxis(&m, 0, side, 0.0f);
    maMatrix4x4_SetAxis(&m, 1, up, 0.0f);
    maMatrix4x4_SetAxis(&m, 2, forward, 0.0f);
    maMatrix4x4_SetAxis(&m, 3, projectile.position, 1.0f);
    return m;
}

void wsProjectilePool::UpdateVisualModel(const wsProjectile& projectile) const
{
    if (wsProjectile_HasVisualModel(projectile))
        gfxSwarmWeapons_AddInstance(projectile.spec->index, wsProjectile_VisualTransform(projectile), -1, 0);
}

// Empties the pool without raising ended events or bursting anything. Call it with no jobs
// running, or each Free logs an error.
void wsProjectilePool::ReleaseAll()
{
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        if (!IsActive(slot))
            continue;
        if (m_effects != nullptr)
            m_effects->Remove(slot);
        m_projectiles[slot].deathReason = wsProjectileDeath_OutOfRange;
        Free(&m_projectiles[slot]);
    }
}

// Leaves the limit counters alone; TakeCapCounts clears those.
void wsProjectilePool::ResetToStart()
{
    ReleaseAll();
    // A slot taken again keeps what its last flight left in the fields it does not set: a fresh
    // mission's slots start as the pool's first did.
    std::memset(m_blockA, 0, wsProjectilePool_BlockACount);
    std::memset(m_blockB, 0, wsProjectilePool_BlockBCount);
    for (int32_t i = 0; i < wsProjectilePool_SlotCount; ++i)
        m_projectiles[i].Reset();
    // Old hits and lists must go too, or a new shot in the slot could be read with the results of
    // an earlier one.
    std::memset(static_cast<void*>(m_entityHits), 0xff, sizeof(wsProjectileEntityHit) * wsProjectilePool_SlotCount);
    std::memset(m_nearEntities, 0xff, sizeof(uint16_t) * wsProjectilePool_SlotCount * wsProjectile_NearEntityCount);
    std::memset(m_blastCandidates, 0xff,
                sizeof(uint16_t) * wsProjectilePool_SlotCount * wsProjectile_BlastCandidateCount);
    m_jobTimeStep = 0.0f;
}

// Relaxed loads are enough because no other data is read on the strength of these counts. They are
// final for a frame once WaitForJobs has returned.
wsProjectileCapCounts wsProjectilePool::GetCapCounts() const
{
    wsProjectileCapCounts counts{};
    for (int32_t i = 0; i < wsWeaponType_Count; ++i)
        counts.refusedShots[i] = m_refused[i];
    counts.segmentCandidatesPast5 = m_segmentPast.load(std::memory_order_relaxed);
    counts.nearEntitiesPast25 = m_nearPast.load(std::memory_order_relaxed);
    counts.blastCandidatesPast50 = m_blastPast.load(std::memory_order_relaxed);
    return counts;
}

// Reads and then clears in separate steps, so a count added by a job in between would be lost.
// Call it when no jobs run.
wsProjectileCapCounts wsProjectilePool::TakeCapCounts()
{
    const wsProjectileCapCounts counts = GetCapCounts();
    for (uint32_t& refused : m_refused)
        refused = 0;
    m_segmentPast.store(0, std::memory_order_relaxed);
    m_nearPast.store(0, std::memory_order_relaxed);
    m_blastPast.store(0, std::memory_order_relaxed);
    return counts;
}

// Stays silent when no limit was met.
void wsProjectilePool::LogCapCounts() const
{
    const wsProjectileCapCounts c = GetCapCounts();
    uint32_t refused = 0;
    for (uint32_t r : c.refusedShots)
        refused += r;
    if (refused == 0 && c.segmentCandidatesPast5 == 0 && c.nearEntitiesPast25 == 0 && c.blastCandidatesPast50 == 0)
        return;
    // The names in the text are tied to fixed indices, 1 for the machine gun up to 9 for jazz,
    // with 0, unknown, printed last. A new or moved weapon type needs the text and the arguments
    // changed together, though the total already sums every entry.
    crLog_Info("Projectile limits this mission: refused shots %u (machine gun %u, cannon %u, rocket %u, bomb %u, "
               "torpedo %u, flak %u, flare %u, battle cannon %u, jazz %u, unknown %u); segment candidates past 5: "
               "%u; near entities past 25: %u; blast candidates past 50: %u\n",
               refused, c.refusedShots[1], c.refusedShots[2], c.refusedShots[3], c.refusedShots[4],
               c.refusedShots[5], c.refusedShots[6], c.refusedShots[7], c.refusedShots[8], c.refusedShots[9],
               c.refusedShots[0], c.segmentCandidatesPast5, c.nearEntitiesPast25, c.blastCandidatesPast50);
}
