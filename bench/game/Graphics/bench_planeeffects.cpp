// The plane effects handlers' per-frame update: 256 aircraft whose handlers hold every slot the
// update moves (damage smoke, four engine effects, four one-shots, three smoke trails, both
// wing-detach explosions and the fuel-tank fire), against a loop that only copies the same
// aircraft's world matrices (the least any attachment pass must do).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityManager.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Metagame/State/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectPrototype.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Sets up the game singletons, a particle effect manager and a grid of aircraft, fills each
// aircraft's effects handler, and then times one pass of handler updates over them. The peer
// benchmark builds the same mission but only copies the world matrices. Setup order matters: the
// registry and effect ids come before the entities, and the entities are activated before their
// handlers start effects. The mission owns the aircraft, while the entity manager and the handlers
// work with plain pointers to them.
constexpr int32_t kAircraft = 256;

// A function-local static, so the prototypes outlive each mission and the second benchmark finds
// those the first one made.
std::map<std::string, std::unique_ptr<slEffectPrototype>>& Prototypes()
{
    static std::map<std::string, std::unique_ptr<slEffectPrototype>> s_prototypes;
    return s_prototypes;
}

// Finds or creates by name and so never returns null: a new name gets a bare prototype built from
// no data, and a repeated name gets the same pointer again. The flag is ignored.
slEffectPrototype* LookupPrototype(const char* name, bool)
{
    auto& prototypes = Prototypes();
    auto found = prototypes.find(name);
    if (found == prototypes.end())
    {
        auto made = std::make_unique<slEffectPrototype>(nullptr);
        made->SetName(name);
        found = prototypes.emplace(name, std::move(made)).first;
    }
    return found->second.get();
}

maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A mission of 256 fighters in a grid, each with a handler whose slots are all busy.
struct BusyMission
{
    BusyMission()
    {
        meGameState::CreateInstance();
        // The aircraft ids below run from 0 to 255, so none of them is the player's.
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        // The destructor leaves these constants in place, so a second mission in the same process
        // must not initialise them again.
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        gfxSwarmPlaneRegistry::CreateInstance();
        pool = std::make_unique<gfxSwarmPlanePool>(kAircraft);
        type.name = "Spitfire";
        type.pool = pool.get();
        type.flight.unitType = aiUnitType_Fighter;
        // The registry is given the address of a member, which in turn points to the pool, so the
        // destructor takes the registry down before either goes away.
        gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, &type);
        // 256 aircraft with every slot busy hold about 3,800 instances: four times the game's
        // instance capacity and heap.
        const slEffectSystemSettings game = gfxParticleEffectManager_Settings;
        gfxParticleEffectManager_Settings.instanceCapacity = 4 * game.instanceCapacity;
        effects = std::make_unique<gfxParticleEffectManager>(4 * gfxParticleEffectManager::kDefaultHeapSize);
        effects->CreateEffectSystem();
        // The settings are global. Left raised, they would be multiplied again by the next
        // mission, to 16 times the game's capacity.
        gfxParticleEffectManager_Settings.instanceCapacity = game.instanceCapacity;
        gfxLevelEffectIdsSource source;
        source.lookup = &LookupPrototype;
        gfxEffects_LoadLevelEffectIds(source);
        gfxPlaneEffectsListener::CreateInstance();

        aiEntityManagerMission mission;
        for (int32_t i = 0; i < kAircraft; ++i)
        {
            auto aircraft = std::make_unique<aiAircraftEntity>();
            aircraft->type = aiEntityType_ComplexAIAircraft;
            aircraft->entityID = uint32_t(i);
            aircraft->m_placementID = i;
            aircraft->currentHealth = aircraft->maxHealth = aircraft->initialHealth = 100.0f;
            aircraft->SetStatus(aiPlacementStatus_Active);
            // Rows of 16, 40 apart, all at height 500: aircraft 37 is column 5 of row 2, at (200,
            // 500, 80).
            aircraft->position = maVector3D(float(i % 16) * 40.0f, 500.0f, float(i / 16) * 40.0f);
            // The mission record takes a plain pointer; ownership moves to entities below, which
            // leaves the address unchanged.
            mission.entities.push_back(aircraft.get());
            ++mission.typeCounts[aircraft->type];
            entities.push_back(std::move(aircraft));
        }
        manager = std::make_unique<aiEntityManager>(mission);
        manager->ActivateInitialEntities();
        for (auto& aircraft : entities)
        {
            gfxPlaneEffectsHandler* handler =
                gfxPlaneEffectsListener::GetInstance()->CreateHandler(int32_t(aircraft->GetId()));
            handler->OnEntitiesCreated();
            // The three trail points must be set before StartSmokeTrails. An aircraft without a
            // plane instance is passed over here.
            if (gfxSwarmPlaneInstance* instance = aircraft->GetPlaneInstance())
                instance->effectPoints[gfxPlaneEffectPoint_SmokeTrail] = {At(0, 0, -4), At(2, 0, -3), At(-2, 0, -3)};
            aiEntity* entity = aircraft.get();
            const maVector3D point(1.0f, 0.0f, 2.0f);
            handler->SetDamageSmoke(gfxLevelEffect_PlaneDeathMedium, point, entity);
            // Fills both kinds of slot to capacity; with four slots the engine effects sit at x
            // -1.5, -0.5, 0.5 and 1.5. Together with one damage smoke, three trails, two wing
            // explosions and one fire, that makes 15 effects per aircraft, or 3,840 for 256.
            for (int32_t e = 0; e < gfxPlaneEffectsHandler::kVectorCapacity; ++e)
            {
                handler->StartEngineEffectAt(gfxLevelEffect_PlaneDeathLight, maVector3D(float(e) - 1.5f, 0.0f, 1.0f),
                                             entity);
                handler->StartOneShot(entity, gfxLevelEffect_PlaneDeathSmokeOnly, point);
            }
            handler->StartSmokeTrails(gfxLevelEffect_SmokeTrailRed, entity);
            handler->StartWingDetachExplosion(point, entity);
            // The second call is deliberate: it takes the other wing-detach slot.
            handler->StartWingDetachExplosion(point, entity);
            handler->StartFuelTankExplosion(point, entity);
            handlers.push_back(handler);
        }
        // The first update starts the fuel-tank fires.
        Frame();
    }
    ~BusyMission()
    {
        // The listener goes first, while the aircraft, entity manager and effect manager still
        // exist; the pointers in handlers must not be used after it. The aircraft themselves are
        // freed after this body, and before the pool, because members are destroyed in reverse
        // order of declaration.
        gfxPlaneEffectsListener::DestroyInstance();
        manager.reset();
        effects.reset();
        gfxEffects_UnloadLevelEffectIds();
        gfxSwarmPlaneRegistry::DestroyInstance();
        meGameState::DestroyInstance();
    }

    void Frame()
    {
        const uint32_t controls[2] = {0, 0};
        // Handler and aircraft are paired by index, which holds because the constructor adds
        // handlers in the order of entities.
        for (size_t i = 0; i < handlers.size(); ++i)
            handlers[i]->Update(entities[i].get(), controls);
    }

    int32_t LiveEffects() const
    {
        int32_t live = 0;
        for (const gfxPlaneEffectsHandler* handler : handlers)
            live += handler->GetLiveCount();
        return live;
    }

    std::unique_ptr<gfxSwarmPlanePool> pool;
    gfxPlaneType type;
    std::unique_ptr<gfxParticleEffectManager> effects;
    std::vector<std::unique_ptr<aiAircraftEntity>> entities;
    std::unique_ptr<aiEntityManager> manager;
    std::vector<gfxPlaneEffectsHandler*> handlers;
};

void BM_PlaneEffectsUpdate(benchmark::State& state)
{
    BusyMission mission;
    for (auto _ : state)
    {
        mission.Frame();
        benchmark::ClobberMemory();
    }
    // Read after the timed loop, these counts show whether the slots were still busy at the end; a
    // drop would mean the updates had less to move.
    state.counters["live_effects"] = double(mission.LiveEffects());
    state.counters["live_first"] = double(mission.handlers.front()->GetLiveCount());
    state.counters["live_last"] = double(mission.handlers.back()->GetLiveCount());
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(BM_PlaneEffectsUpdate)->Unit(benchmark::kMicrosecond);

void BM_WorldMatrixCopyPeer(benchmark::State& state)
{
    // The same full mission as above, so the matrices are read from aircraft set up in the same
    // way.
    BusyMission mission;
    // Allocated before the loop, so that the timing covers the copies alone.
    std::vector<maMatrix4x4> copies(size_t(kAircraft), maMatrix4x4_Identity);
    for (auto _ : state)
    {
        for (size_t i = 0; i < mission.entities.size(); ++i)
            copies[i] = mission.entities[i]->GetWorldMatrix();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(copies.data());
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(BM_WorldMatrixCopyPeer)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
