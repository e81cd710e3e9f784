// The frame's AI program (built, sent and run through the callback bindings on the main
// thread) against plain loops that call the same number of per-entity routines over the same
// component tables.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// The manager is built from raw pointers to entities that this struct owns, so the entities have
// to outlive it. The mission description is a local of the constructor and is gone once the set-up
// ends.
struct Mission
{
    explicit Mission(int32_t count)
    {
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        // Nothing here shuts the constants down again, and a Mission is built for every benchmark
        // run in the process, so later ones find them already initialised and skip this.
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < count; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = aiEntityType_SimpleAIAircraft;
            entity->entityID = uint32_t(i);
            entity->currentHealth = 100.0f;
            entity->SetStatus(aiPlacementStatus_Active);
            // The count per type has to agree with the entities pushed below, because both go to
            // the manager in one description.
            ++mission.typeCounts[entity->type];
            // The raw pointer is taken before the move. Moving the unique_ptr leaves the entity at
            // the same heap address, so the pointer stays good.
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
    }
    ~Mission()
    {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // manager would outlive the game state.
        manager.reset();
        meGameState::DestroyInstance();
    }
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
};

// Kept out of line, with both arguments marked as used, so that the loop pays for a real call and
// for both component look-ups.
[[gnu::noinline]] void Routine(void* a, void* b)
{
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
}

void BM_NonJobbedProgram(benchmark::State& state)
{
    Mission mission(int32_t(state.range(0)));
    for (auto _ : state)
        mission.manager->UpdateNonJobbedAI(1.0f / 30.0f, 1.0f / 30.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The three simple-aircraft routines of the program (knowledge, flight physics, logic).
void BM_PlainLoops(benchmark::State& state)
{
    Mission mission(int32_t(state.range(0)));
    aiEntityComponents* table = mission.manager->GetComponents(aiEntityType_SimpleAIAircraft);
    // The walk covers the whole capacity and calls only for slots with the top bit of the active
    // byte set. With 64 active aircraft that is 3 x 64 = 192 calls an iteration, counted as 64
    // items.
    for (auto _ : state)
        for (int pass = 0; pass < 3; ++pass)
            for (int32_t slot = 0; slot < table->GetCapacity(); ++slot)
                if ((table->GetActiveByte(slot) & 0x80) != 0)
                    Routine(table->GetElement(slot, aiEntityComponentType_Physics),
                            table->GetElement(slot, aiEntityComponentType_Knowledge));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_NonJobbedProgram)->Arg(64)->Arg(512);
BENCHMARK(BM_PlainLoops)->Arg(64)->Arg(512);
} // namespace

BENCHMARK_MAIN();
