#include "AI/World/AI_StateHash.h"

#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
constexpr uint64_t k_offsetBasis = 0xCBF29CE484222325ull;
constexpr uint64_t k_prime = 0x100000001B3ull;
// Section markers: they keep a missing part from hashing like an empty one.
constexpr uint32_t k_poolMarker = 0x4C4F4F50u;      // "POOL"
constexpr uint32_t k_noPoolMarker = 0x4C4F4F4Eu;    // "NOOL"
constexpr uint32_t k_missionMarker = 0x4E4F494Du;   // "MION"
constexpr uint32_t k_noMissionMarker = 0x4E4F4E4Eu; // "NNON"

struct StateHasher
{
    uint64_t value = k_offsetBasis;

    void Word(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            value ^= (word >> shift) & 0xFFu;
            value *= k_prime;
        }
    }
    // The float's bits, with -0 taken as +0 so that equal values hash equal.
    void Float(float number)
    {
        if (number == 0.0f)
            number = 0.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof(bits));
        Word(bits);
    }
    void Double(double number)
    {
        if (number == 0.0)
            number = 0.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof(bits));
        Word(uint32_t(bits));
        Word(uint32_t(bits >> 32));
    }
    void Vector(const maVector3D& vector)
    {
        Float(vector.x);
        Float(vector.y);
        Float(vector.z);
    }
};

void HashEntities(StateHasher& hasher, const aiEntityManager& manager)
{
    const int32_t count = manager.GetEntityCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const aiEntity* entity = manager.GetEntity(id);
        if (entity == nullptr)
            continue;
        hasher.Word(uint32_t(id));
        hasher.Word(uint32_t(entity->type));
        hasher.Word(entity->m_stateFlags);
        hasher.Vector(entity->GetPosition());
        const maQuaternion orientation = entity->GetOrientation();
        hasher.Float(orientation.w);
        hasher.Float(orientation.x);
        hasher.Float(orientation.y);
        hasher.Float(orientation.z);
        hasher.Float(entity->currentHealth);
    }
}

void HashPool(StateHasher& hasher, const wsProjectilePool* pool)
{
    if (pool == nullptr)
    {
        hasher.Word(k_noPoolMarker);
        return;
    }
    hasher.Word(k_poolMarker);
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
    {
        if (!pool->IsActive(slot))
            continue;
        const wsProjectile& projectile = *pool->GetProjectile(slot);
        hasher.Word(uint32_t(slot));
        hasher.Word(wsProjectile_HashedFlags(projectile));
        // The record's index stands for the record: never its address.
        hasher.Word(uint32_t(projectile.spec != nullptr ? projectile.spec->index : -1));
        hasher.Word(projectile.sourceEntity);
        hasher.Word(projectile.hitEntity);
        hasher.Word(projectile.deathReason);
        hasher.Vector(projectile.position);
        hasher.Vector(projectile.velocity);
        hasher.Float(projectile.distanceTravelled);
    }
}

void HashMission(StateHasher& hasher, const aiMission* mission)
{
    if (mission == nullptr)
    {
        hasher.Word(k_noMissionMarker);
        return;
    }
    hasher.Word(k_missionMarker);
    hasher.Word(uint32_t(mission->GetStatus()));
    hasher.Double(mission->GetMissionTime());
    for (int32_t team = 0; team < 4; ++team)
        hasher.Word(uint32_t(mission->GetLivingCount(team)));
}
} // namespace

uint64_t aiStateHash_Compute(const aiEntityManager& manager)
{
    StateHasher hasher;
    HashEntities(hasher, manager);
    return hasher.value;
}

uint64_t aiStateHash_ComputeFinal(const aiEntityManager& manager, const wsProjectilePool* pool,
                                  const aiMission* mission)
{
    StateHasher hasher;
    HashEntities(hasher, manager);
    HashPool(hasher, pool);
    HashMission(hasher, mission);
    return hasher.value;
}

uint64_t aiStateHash_LogFinal()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return 0;
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const uint64_t hash = aiStateHash_ComputeFinal(*manager, weapons != nullptr ? weapons->GetProjectilePool() : nullptr,
                                                   aiMission::GetInstance());
    crLog_Info("State hash: %016llx\n", static_cast<unsigned long long>(hash));
    return hash;
}
