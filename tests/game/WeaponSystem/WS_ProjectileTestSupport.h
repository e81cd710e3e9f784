/*
 * Steps projectiles through the job kernels and the pool's result pass on the calling thread,
 * against entities and targets a test builds by hand. A test adds recorders, fills the target set,
 * launches into the pool and then advances frames. The kernels read the pool's slots and leave
 * hits and candidates in its buffers, which the result pass consumes. Damage lands in each
 * recorder's own list, while removal events go to one static list that is emptied at the start of
 * every test.
 */
#pragma once
// A mission of recording entities, a projectile pool, weapon specs and a job-side target set for
// the projectile tests.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "../AI/AI_EntityManagerTestSupport.h"
#include "AI/Events/EV_EventQueue.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_AreaOfEffect.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectileJobs.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// An entity that keeps every damage record it is handed.
struct wsRecordingEntity : aiEntity
{
    // Only stores the record: health is not lowered here, so a recorder keeps its currentHealth
    // however often it is hit.
    void TakeDamage(const evEvent_DamageEffect& damage) override { taken.push_back(damage); }
    std::vector<evEvent_DamageEffect> taken;
};

inline wsWeaponSpec wsTest_Spec(int32_t type, float damage = 10.0f, float damageRange = 1000.0f,
                                float visualRange = 2000.0f)
{
    wsWeaponSpec spec;
    // Fields not set below stay 0, among them Gravity and ExplosionDamageRadius, which Launch
    // copies; a test that needs either sets it on the returned spec.
    std::memset(&spec, 0, sizeof(spec));
    std::strcpy(spec.name, "TestGun");
    spec.index = 1;
    spec.Type = type;
    spec.Damage = damage;
    spec.HitZoneDamage = damage;
    spec.DamageRange = damageRange;
    spec.VisualRange = visualRange;
    // Falloff starts where the range ends (1000 and 1000 by default), which leaves no stretch of
    // reduced damage in between.
    spec.DamageStartFalloffDistance = damageRange;
    spec.ProjectileSpeed = 400.0f;
    return spec;
}

// Events 7 raised since the last Clear.
struct wsEndedEvents
{
    // The listener is a plain function without a context argument, so the list has to be static.
    // It outlives a single test and must be cleared between them.
    static std::vector<evEvent_ProjectileRemoved>& Get()
    {
        static std::vector<evEvent_ProjectileRemoved> events;
        return events;
    }
    static void Listener(const void* payload)
    {
        // The cast holds only for the event type SetUp registers this listener for. The event is
        // copied, so the payload need not outlive the call.
        Get().push_back(*static_cast<const evEvent_ProjectileRemoved*>(payload));
    }
};

class wsProjectileTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        events = evEventManager::CreateInstance();
        events->AddListener(evEventType_ProjectileRemoved, wsEndedEvents::Listener);
        wsEndedEvents::Get().clear();
        wsAreaOfEffect_ResetCounts();
        wsEffect_ResetStartCounts();
        // A fixed seed makes the random draws repeat from run to run. The generator is a member of
        // the fixture, so the previous one is kept and put back before this one dies.
        utlRandom_Seed(&random, 41);
        previousRandom = utlRandom_SetCurrent(&random);
        pool = std::make_unique<wsProjectilePool>();
        wsProjectileWorld world;
        pool->SetWorld(world);
    }
    void TearDown() override
    {
        // The pool holds the address given by SetTargets, so it goes before the targets are
        // destroyed, and while the event manager still exists.
        pool.reset();
        utlRandom_SetCurrent(previousRandom);
        wsProjectileTargets_Destroy(&targets);
        evEventManager::DestroyInstance();
        EntityManagerTest::TearDown();
    }

    // The id is the entity's index in m_entities, taken before the push: the first one added to an
    // empty list gets 0, the next 1. m_entities owns the entity and the returned pointer only
    // borrows it.
    wsRecordingEntity* AddRecorder(aiEntityType type, aiTeam team, float maxHealth = 100.0f)
    {
        auto entity = std::make_unique<wsRecordingEntity>();
        entity->type = type;
        entity->team = team;
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->maxHealth = maxHealth;
        entity->currentHealth = maxHealth;
        entity->SetStatus(aiPlacementStatus_Active);
        wsRecordingEntity* raw = entity.get();
        m_entities.push_back(std::move(entity));
        return raw;
    }

    // Returns null when the pool has no slot left. The projectile keeps a pointer to the spec, so
    // the spec must outlive it.
    wsProjectile* Launch(int32_t source, const wsWeaponSpec& spec, const maVector3D& position,
                         const maVector3D& velocity, uint32_t flags = 0)
    {
        wsProjectile* p = pool->Allocate(source, spec.Type);
        if (p == nullptr)
            return nullptr;
        p->spec = &spec;
        p->flags |= wsProjectileFlag_Launched | flags;
        p->position = position;
        p->previousPosition = position;
        p->velocity = velocity;
        p->acceleration = maVector3D(0.0f, 0.0f, 0.0f);
        p->distanceTravelled = 0.0f;
        p->fuseDistance = -1.0f;
        p->damageScale = 1.0f;
        p->gravity = spec.Gravity;
        p->explosionRadius = spec.ExplosionDamageRadius;
        // Any negative source becomes the no-entity id; a bare cast would turn -2 into 65534, an
        // ordinary id.
        p->sourceEntity = source < 0 ? wsProjectile_NoEntity : uint16_t(source);
        p->sourceOccupancy = wsProjectile_NoEntity;
        p->hitsToKill = 0;
        p->deathReason = wsProjectileDeath_Flying;
        return p;
    }

    // One frame: the three kernels over the whole pool (battle camera step), then the results.
    void Frame(float dt)
    {
        uint32_t past[3] = {};
        // The move comes first because the two tests after it work on the positions it leaves.
        // ProcessResults comes last, once hits, near entities and blast candidates are written.
        wsProjectileJobs_Move(pool->GetProjectile(0), wsProjectilePool_SlotCount, dt, true);
        wsProjectileJobs_TestEntities(pool->GetTargets(), pool->GetProjectile(0), wsProjectilePool_SlotCount,
                                      pool->GetEntityHits(), pool->GetNearEntities(0), &past[0], &past[1]);
        wsProjectileJobs_FindBlastCandidates(pool->GetTargets(), pool->GetProjectile(0), wsProjectilePool_SlotCount,
                                             pool->GetBlastCandidates(0), &past[2]);
        pool->GetSegmentOverflowCounter()->fetch_add(past[0]);
        pool->GetNearOverflowCounter()->fetch_add(past[1]);
        pool->GetBlastOverflowCounter()->fetch_add(past[2]);
        pool->ProcessResults(dt);
    }

    // One box model (family of the type, model index 0) of the half size, for target items.
    void SetTargets(const std::vector<wsProjectileTargetItem>& items, const maVector3D& half)
    {
        // The arrays live in members because wsProjectileTargets_Create is handed raw pointers
        // into them.
        items_ = items;
        models.clear();
        boxes.clear();
        for (int32_t family = 0; family < 8; ++family)
        {
            // boxes.size() is read before the push, so it is the index of the box added just
            // below: family 3 points at box 3, with a count of 1.
            models.push_back({int32_t(boxes.size()), 1, family, 0});
            wsJobHitBox box;
            box.local = maMatrix4x4_Identity;
            box.hitBoxValue = 7;
            box.disabled = 0;
            box.halfExtents = half;
            boxes.push_back(box);
        }
        // A failed assert leaves only this function: the test carries on and the pool is not given
        // the new targets.
        ASSERT_TRUE(wsProjectileTargets_Create(&targets, items_.data(), uint32_t(items_.size()), models.data(),
                                               int32_t(models.size()), boxes.data()));
        pool->SetTargets(&targets);
    }

    static wsProjectileTargetItem Item(uint16_t id, aiEntityType type, aiTeam team, const maVector3D& position,
                                       float radius)
    {
        wsProjectileTargetItem item{};
        item.entityId = id;
        item.team = uint8_t(team);
        item.entityType = uint8_t(type);
        // Index 0 is the only one SetTargets registers for a family.
        item.modelIndex = 0;
        item.radius = radius;
        item.position = position;
        item.orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
        return item;
    }

    evEventManager* events = nullptr;
    utlRandom random;
    utlRandom* previousRandom = nullptr;
    std::unique_ptr<wsProjectilePool> pool;
    wsProjectileTargets targets;
    std::vector<wsProjectileTargetItem> items_;
    std::vector<wsJobCollisionModel> models;
    std::vector<wsJobHitBox> boxes;
};
