// The token system's grant pass (sort by score, requester and target, then one request and
// answer per reservation) against std::sort of the same reservations by score alone. Both
// start each round from the same list and the same emptied token records.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "Metagame/State/ME_GameState.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// n complex aircraft, two attack tokens on each; reservation i: aircraft i on aircraft
// (7i + 1) mod n with a pseudo-random score.
struct Mission
{
    // Builds the global systems first, then the entities, then the manager that refers to them.
    // The benchmarks construct a Mission outside their timed loops.
    explicit Mission(int32_t count)
    {
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        // The destructor leaves the constants in place, so a later Mission in the same process
        // finds them initialised and skips this.
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        aiTokenSystem::CreateInstance();
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < count; ++i)
        {
            auto entity = std::make_unique<aiEntity>();
            entity->type = aiEntityType_ComplexAIAircraft;
            entity->entityID = uint32_t(i);
            entity->currentHealth = 100.0f;
            entity->attackTokensOnMe = 2;
            entity->SetStatus(aiPlacementStatus_Active);
            ++mission.typeCounts[entity->type];
            // The mission description gets raw pointers while the entities vector keeps ownership,
            // so the entities must outlive the manager.
            mission.entities.push_back(entity.get());
            entities.push_back(std::move(entity));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
        uint32_t seed = 12345;
        for (int32_t i = 0; i < count; ++i)
        {
            // A fixed seed and wrapping 32-bit arithmetic give the same scores on every run. The
            // first step turns 12345 into 87628868.
            seed = seed * 1664525u + 1013904223u;
            // With 4 aircraft the targets are 1, 0, 3 and 2. For the power-of-two counts used here
            // each aircraft is targeted exactly once and none targets itself.
            const int32_t target = int32_t((7u * uint32_t(i) + 1u) % uint32_t(count));
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the score lies in
            // [0, 1). The first is 342300 / 16777216, about 0.020.
            reservations.push_back({ivResult_None, i, target, float(seed >> 8) / 16777216.0f});
        }
    }
    ~Mission()
    {
        // The manager goes before the token system and the game state, in reverse order of
        // creation.
        manager.reset();
        aiTokenSystem::DestroyInstance();
        meGameState::DestroyInstance();
    }
    void ResetTokens()
    {
        // Puts back the two tokens that each entity was created with. Entities without a token
        // record are skipped.
        for (int32_t i = 0; i < int32_t(entities.size()); ++i)
            if (aiTokens* tokens = aiTokens_OfEntity(i))
                aiTokens_InitialiseWith(*tokens, -1, 2, 0);
    }
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
    std::vector<aiTokenReservation> reservations;
};

void BM_GrantPass(benchmark::State& state)
{
    Mission mission(int32_t(state.range(0)));
    // The system exists only once the Mission above has created it, and it is destroyed along with
    // it.
    aiTokenSystem& system = *aiTokenSystem::GetInstance();
    for (auto _ : state)
    {
        // Timed in both benchmarks, so the reset adds the same cost to each side.
        mission.ResetTokens();
        for (const aiTokenReservation& reservation : mission.reservations)
            system.AddReservation(reservation);
        system.GrantReservations();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdSortByScore(benchmark::State& state)
{
    Mission mission(int32_t(state.range(0)));
    std::vector<aiTokenReservation> list;
    // Capacity is taken up front so that the assign in the loop never allocates.
    list.reserve(mission.reservations.size());
    for (auto _ : state)
    {
        mission.ResetTokens();
        // Sorting needs a fresh copy each round, because the second round would otherwise sort a
        // list already in order.
        list.assign(mission.reservations.begin(), mission.reservations.end());
        std::sort(list.begin(), list.end(),
                  [](const aiTokenReservation& a, const aiTokenReservation& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_GrantPass)->RangeMultiplier(4)->Range(4, 1024);
BENCHMARK(BM_StdSortByScore)->RangeMultiplier(4)->Range(4, 1024);
} // namespace

BENCHMARK_MAIN();
