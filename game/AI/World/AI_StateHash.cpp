/*
 * Folds the simulation's state into one 64-bit number, so that two runs, or the machines of a
 * network game, can be compared by a single value. A StateHasher on the stack takes the fields one
 * 32-bit word at a time, and the helpers feed it entities, projectiles, mission, slots and
 * statistics in a fixed order; another order gives another result for the same state. The local
 * form takes exact positions and clocks, while the network form keeps to coarser facts.
 * aiStateHash_LogFinal picks the form, fetches the running managers and logs the result.
 */
#include "AI/World/AI_StateHash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Start value and multiplier of 64-bit FNV-1a. A change to either makes new hashes incomparable
// with recorded ones.
constexpr uint64_t k_offsetBasis = 0xCBF29CE484222325ull;
constexpr uint64_t k_prime = 0x100000001B3ull;
// Section markers: they keep a missing part from hashing like an empty one.
constexpr uint32_t k_poolMarker = 0x4C4F4F50u;      // "POOL"
constexpr uint32_t k_noPoolMarker = 0x4C4F4F4Eu;    // "NOOL"
constexpr uint32_t k_missionMarker = 0x4E4F494Du;   // "MION"
constexpr uint32_t k_noMissionMarker = 0x4E4F4E4Eu; // "NNON"
constexpr uint32_t k_slotsMarker = 0x544F4C53u;     // "SLOT"
constexpr uint32_t k_noSlotsMarker = 0x544F4C4Eu;   // "NLOT"
constexpr uint32_t k_statsMarker = 0x54415453u;     // "STAT"
constexpr uint32_t k_noStatsMarker = 0x5441544Eu;   // "NTAT"
// An entity no slot controls.
constexpr uint32_t k_noSlot = 16;

struct StateHasher
{
    uint64_t value = k_offsetBasis;

    void Word(uint32_t word)
    {
        // Shifting takes the lowest byte first whatever the machine's byte order: k_poolMarker
        // goes in as 50 4F 4F 4C, which reads POOL.
        for (int shift = 0; shift < 32; shift += 8)
        {
            value ^= (word >> shift) & 0xFFu;
            // Unsigned overflow wraps modulo 2 to the 64th, and the hash relies on it. The
            // exclusive or comes before the multiplication; swapped, they would give a different
            // hash.
            value *= k_prime;
        }
    }
    // The float's bits, with -0 taken as +0 so that equal values hash equal.
    void Float(float number)
    {
        // Not a no-op: -0.0f compares equal to 0.0f, so the bits 0x80000000 become 0. A NaN fails
        // the comparison and goes in with its own bits.
        if (number == 0.0f)
            number = 0.0f;
        uint32_t bits = 0;
        // Copying the bytes is the defined way to read a float's bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&bits, &number, sizeof(bits));
        Word(bits);
    }
    void Double(double number)
    {
        if (number == 0.0)
            number = 0.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof(bits));
        // Low half first: 1.0 is 0x3FF0000000000000 and goes in as 0, then 0x3FF00000.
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

// Walks the ids upwards from 0, so the order depends on ids alone. Values go in bit for bit with
// no tolerance: a position that differs in its last bit changes the hashed words.
void HashEntities(StateHasher& hasher, const aiEntityManager& manager)
{
    const int32_t count = manager.GetEntityCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const aiEntity* entity = manager.GetEntity(id);
        // An unused id adds nothing, but the id word of the next entity still shows the gap: the
        // same entity at id 3 and at id 4 feeds different words.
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
        // Whatever an inactive slot still holds has no influence. The slot number hashed below
        // tells a projectile in slot 2 from the same one in slot 5.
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
    // The clock goes in with all 64 bits, so two runs agree only if their clocks are identical,
    // not merely close.
    hasher.Double(mission->GetMissionTime());
    for (int32_t team = 0; team < 4; ++team)
        hasher.Word(uint32_t(mission->GetLivingCount(team)));
}
// The slot whose owned entities hold the id, k_noSlot for none.
uint32_t ControllingSlot(const aiNetworkController* controller, int32_t id)
{
    // The null test sits in the loop condition, so without a controller the loop never runs and
    // the answer is k_noSlot.
    for (uint32_t index = 0; controller != nullptr && index < uint32_t(aiNetwork_SlotCount); ++index)
    {
        const aiNetworkPlayerSlot* slot = controller->GetSlot(index);
        // The search runs from the lowest index and stops at the first hit, so an id listed under
        // slots 2 and 5 counts as slot 2.
        if (slot != nullptr && std::find(slot->ownedEntities.begin(), slot->ownedEntities.end(), id) != slot->ownedEntities.end())
            return index;
    }
    return k_noSlot;
}

// The network counterpart of HashEntities: the same walk over the ids, but with the life state
// reduced to one bit and the controlling slot in place of flags, placement and health.
void HashNetworkEntities(StateHasher& hasher, const aiEntityManager& manager, const aiNetworkController* controller)
{
    const int32_t count = manager.GetEntityCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const aiEntity* entity = manager.GetEntity(id);
        if (entity == nullptr)
            continue;
        hasher.Word(uint32_t(id));
        hasher.Word(uint32_t(entity->type));
        // Alive or down: a remote copy's crash runs to its end on each machine's own clock (no
        // message carries the death's end), so dying and dead count alike.
        hasher.Word(entity->IsDeadOrDying() ? 1u : 0u);
        hasher.Word(ControllingSlot(controller, id));
    }
}

void HashSlots(StateHasher& hasher, const aiNetworkController* controller, const meStatisticsCollector* statistics)
{
    // A missing controller does not end the function: the statistics part below still adds its
    // marker and the team totals.
    if (controller == nullptr)
        hasher.Word(k_noSlotsMarker);
    else
    {
        hasher.Word(k_slotsMarker);
        // Inactive slots add a 0 rather than nothing, so the word's place in the sequence tells
        // which slot it belongs to.
        for (uint32_t index = 0; index < uint32_t(aiNetwork_SlotCount); ++index)
            hasher.Word(controller->IsSlotActive(index) ? 1u : 0u);
    }
    if (statistics == nullptr)
    {
        hasher.Word(k_noStatsMarker);
        return;
    }
    hasher.Word(k_statsMarker);
    // The ids come from the statistics update message itself, so the hash covers the same
    // statistics in the same order as that message lists them.
    const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
    for (int32_t slot = 0; slot < aiNetwork_SlotCount; ++slot)
    {
        // Without a controller no slot can be known as active, so the player statistics are left
        // out and only the team figures remain.
        if (controller == nullptr || !controller->IsSlotActive(uint32_t(slot)))
            continue;
        hasher.Word(uint32_t(slot));
        for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
            hasher.Float(statistics->GetPlayerStatistic(slot, ids[i]));
    }
    // Team 1 the Allies, team 2 the Axis.
    for (int32_t team = 1; team <= 2; ++team)
    {
        hasher.Float(statistics->GetTeamStatistic(team, meTeamStatistic_Kills));
        hasher.Float(statistics->GetTeamStatistic(team, meTeamStatistic_Deaths));
    }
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

uint64_t aiStateHash_ComputeFinal(const aiEntityManager& manager, const aiNetworkController* controller,
                                  const meStatisticsCollector* statistics, const aiMission* mission)
{
    StateHasher hasher;
    // The entities come first, then slots and statistics, then the mission. The clock and living
    // counts that HashMission adds are left out here, so that helper cannot be reused.
    HashNetworkEntities(hasher, manager, controller);
    HashSlots(hasher, controller, statistics);
    if (mission == nullptr)
        hasher.Word(k_noMissionMarker);
    else
    {
        hasher.Word(k_missionMarker);
        hasher.Word(uint32_t(mission->GetStatus()));
    }
    return hasher.value;
}

namespace
{
// What the network form covers, to the network trace: a difference between machines shows there.
void TraceNetworkItems(const aiEntityManager& manager, const aiNetworkController* controller,
                       const meStatisticsCollector* statistics)
{
    std::string line = "State hash items: entities (id type life slot)";
    // Each piece is formatted here and then appended to the line. snprintf cuts a piece that is
    // too long instead of writing past the end.
    char item[96];
    for (int32_t id = 0; id < manager.GetEntityCount(); ++id)
        if (const aiEntity* entity = manager.GetEntity(id))
        {
            // The life value has three steps here (0 alive, 1 dying, 2 dead), while the hash
            // merges the last two. A 1 on one machine against a 2 on another therefore does not
            // explain differing hashes.
            std::snprintf(item, sizeof(item), " %d:%d:%u:%u", int(id), int(entity->type),
                          entity->IsDead() ? 2u : entity->IsDying() ? 1u : 0u, ControllingSlot(controller, id));
            line += item;
        }
    ngPrintf("%s\n", line.c_str());
    // Not hashed, but the sides decide whom the host's AI attacks and which team a death counts
    // for: a difference shows here.
    line = "State hash items: player aircraft teams (id team)";
    // Without a controller only the heading is printed, so the trace keeps its three lines in
    // either case.
    for (uint32_t slot = 0; controller != nullptr && slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        const aiEntity* aircraft = controller->IsSlotActive(slot) ? manager.GetEntity(controller->GetNetPlayerEntity(slot))
                                                                  : nullptr;
        if (aircraft == nullptr)
            continue;
        std::snprintf(item, sizeof(item), " %d:%d", int(aircraft->GetId()), int(aircraft->team));
        line += item;
    }
    ngPrintf("%s\n", line.c_str());
    line = "State hash items: slots";
    const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
    for (uint32_t slot = 0; controller != nullptr && slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        if (!controller->IsSlotActive(slot))
            continue;
        std::snprintf(item, sizeof(item), " [%u", slot);
        line += item;
        // Without a collector the slot still appears, as an empty pair such as [3], so active
        // slots can be compared even then.
        for (int32_t i = 0; statistics != nullptr && i < NV_StatisticsUpdate::kStatisticCount; ++i)
        {
            std::snprintf(item, sizeof(item), " %g", double(statistics->GetPlayerStatistic(int32_t(slot), ids[i])));
            line += item;
        }
        line += "]";
    }
    for (int32_t team = 1; statistics != nullptr && team <= 2; ++team)
    {
        std::snprintf(item, sizeof(item), " team %d kills %g deaths %g", int(team),
                      double(statistics->GetTeamStatistic(team, meTeamStatistic_Kills)),
                      double(statistics->GetTeamStatistic(team, meTeamStatistic_Deaths)));
        line += item;
    }
    ngPrintf("%s\n", line.c_str());
}
} // namespace

uint64_t aiStateHash_LogFinal()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // Returns 0 with nothing logged, so a caller can take 0 as no state to hash.
    if (manager == nullptr)
        return 0;
    if (aiNetwork_IsNetworkGame())
    {
        // Controller, statistics and mission may each be null; the hash then takes a marker word
        // in place of the part.
        const uint64_t hash = aiStateHash_ComputeFinal(*manager, aiNetworkController::GetInstance(),
                                                       meGameState::GetStatistics(), aiMission::GetInstance());
        crLog_Info("State hash: %016llx (network)\n", static_cast<unsigned long long>(hash));
        TraceNetworkItems(*manager, aiNetworkController::GetInstance(), meGameState::GetStatistics());
        return hash;
    }
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    // No weapon system is treated like no pool: both pass null and add k_noPoolMarker.
    const uint64_t hash = aiStateHash_ComputeFinal(*manager, weapons != nullptr ? weapons->GetProjectilePool() : nullptr,
                                                   aiMission::GetInstance());
    crLog_Info("State hash: %016llx\n", static_cast<unsigned long long>(hash));
    return hash;
}
