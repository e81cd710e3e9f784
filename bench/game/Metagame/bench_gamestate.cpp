// A game-state switch read by its attribute name through the database against the same value
// read as a member: what a screen or a script pays for asking the database.

#include <benchmark/benchmark.h>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
struct GameStateFixture
{
    GameStateFixture()
    {
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        object = types->CreateObject("meGameState", "GameState");
    }
    ~GameStateFixture()
    {
        if (object != nullptr)
            object->GetObjectType()->DestroyInstance(object, false);
    }
    dbNamedObject* object = nullptr;
};

void BM_GameStateAttributeByName(benchmark::State& state)
{
    GameStateFixture fixture;
    char text[32];
    for (auto _ : state)
    {
        fixture.object->GetAttributeText("DefaultFOV", text, sizeof(text));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GameStateAttributeByName);

void BM_GameStateMemberRead(benchmark::State& state)
{
    GameStateFixture fixture;
    const meGameState* gameState = meGameState::GetInstance();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gameState);
        float fov = gameState->GetDefaultFOV();
        benchmark::DoNotOptimize(fov);
    }
}
BENCHMARK(BM_GameStateMemberRead);
} // namespace

BENCHMARK_MAIN();
