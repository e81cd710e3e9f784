// Component reads: the entity accessors (table lookup with the job-unsafe check, and the cached
// pointer) against a plain pointer walk over the same store.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
constexpr int32_t kEntities = 512;

// Owns the world the three benchmarks share: entity 0 is the player's aircraft and the other 511
// are simple aircraft, counted by type for the manager's constructor.
struct Mission
{
    Mission()
    {
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(0);
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < kEntities; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = i == 0 ? aiEntityType_PlayerAircraft : aiEntityType_SimpleAIAircraft;
            entity->entityID = uint32_t(i);
            entity->currentHealth = 100.0f;
            ++mission.typeCounts[entity->type];
            // The manager works with raw pointers while the vector below owns the entities. Each
            // entity is its own allocation, so its address holds when that vector grows.
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        const aiEntityComponents* table = manager->GetComponents(aiEntityType_SimpleAIAircraft);
        // Writes the slot number into the first float of each physics record, so the sums read
        // known data. Slots 0 to 510 add up to 130,305, which a float holds exactly.
        for (int32_t slot = 0; slot < table->GetCapacity(); ++slot)
            *static_cast<float*>(table->GetElement(slot, aiEntityComponentType_Physics)) = float(slot);
    }
    ~Mission()
    {
        // The manager is released by hand because the game state goes in this body, before the
        // members are destroyed.
        manager.reset();
        meGameState::DestroyInstance();
    }
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
};

Mission& GetMission()
{
    // Built on first use and kept until exit. Cached pointers therefore carry over from one
    // benchmark to the next, and each accessor benchmark sets the cache state it needs.
    static Mission mission;
    return mission;
}

void ClearCaches(Mission& mission)
{
    // A zero mask marks no component as cached, which sends the accessors through the table.
    for (auto& entity : mission.entities)
        entity->m_componentCacheMask = 0;
}

void BM_AccessorTableLookup(benchmark::State& state)
{
    Mission& mission = GetMission();
    ClearCaches(mission);
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Starts at 1 because entity 0 has another type and its record lies outside the simple
        // aircraft's table.
        for (int32_t i = 1; i < kEntities; ++i)
            sum += *static_cast<const float*>(mission.manager->GetPhysics(*mission.entities[size_t(i)]));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kEntities - 1));
}
BENCHMARK(BM_AccessorTableLookup);

void BM_AccessorCached(benchmark::State& state)
{
    Mission& mission = GetMission();
    // Filled before the timed loop, so only reads through the cached pointers are measured.
    for (auto& entity : mission.entities)
        mission.manager->RebuildComponentCache(*entity);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t i = 1; i < kEntities; ++i)
            sum += *static_cast<const float*>(mission.manager->GetPhysics(*mission.entities[size_t(i)]));
        benchmark::DoNotOptimize(sum);
    }
    ClearCaches(mission);
    state.SetItemsProcessed(state.iterations() * (kEntities - 1));
}
BENCHMARK(BM_AccessorCached);

// Baseline: the same records walked with a pointer and the store's stride.
void BM_PlainPointerWalk(benchmark::State& state)
{
    Mission& mission = GetMission();
    const dfStore* store =
        mission.manager->GetComponents(aiEntityType_SimpleAIAircraft)->GetBlock(aiEntityComponentType_Physics).store;
    for (auto _ : state)
    {
        float sum = 0.0f;
        const uint8_t* record = store->GetData();
        // The stride is in bytes, hence the byte pointer. It covers 511 records, as many as the
        // accessor loops read.
        for (int32_t i = 1; i < kEntities; ++i, record += store->GetStride())
            sum += *reinterpret_cast<const float*>(record);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kEntities - 1));
}
BENCHMARK(BM_PlainPointerWalk);
} // namespace

BENCHMARK_MAIN();
