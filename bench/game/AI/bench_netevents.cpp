// A frame of 64 aircraft fighting on a client of a three-machine match, turned into network
// messages: this machine's player hits the others in bursts (several hits of a burst land on
// one point and merge), AI aircraft hit this machine's player, and the rest of the fight hits
// aircraft that other machines report. The events go through the event queue, the network
// events listener and the damage batch, merged and written to the peer connections' streams.
// The peer queues the same records into a plain vector. "frame_percent" is the time of one frame
// of events in per cent of the 33.3 ms frame.
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "FZ_NetworkMatch.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/Peers/NG_PeerList.h"
#include "Tracing/CR_Log.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int32_t kAircraft = 64;
constexpr int32_t kLocalPlayer = 2;
constexpr double kFrameSeconds = 1.0 / 30.0;

void Quiet(int32_t, const char*, const char*, int32_t) {}

std::vector<evEvent_DamageEffect> MakeFrame()
{
    std::mt19937 random(194);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<evEvent_DamageEffect> hits;
    const auto hit = [&](int32_t source, int32_t target, const maVector3D& point) {
        hits.emplace_back(source, target, 4.0f + 4.0f * (unit(random) + 1.0f), 2.0f, point,
                          maVector3D(unit(random), unit(random), unit(random)), int32_t(random() % 6), 0u, 1);
    };
    // This machine's player: 16 bursts of 4 hits, two of each burst on one point.
    for (int32_t burst = 0; burst < 16; ++burst)
    {
        const int32_t target = 3 + int32_t(random() % (kAircraft - 3));
        const maVector3D point(unit(random) * 6.0f, unit(random), unit(random) * 4.0f);
        for (int32_t i = 0; i < 4; ++i)
            hit(kLocalPlayer, target, i < 2 ? point : maVector3D(unit(random) * 6.0f, unit(random), unit(random)));
    }
    // AI aircraft on this machine's player, and the rest of the fight.
    for (int32_t i = 0; i < 32; ++i)
        hit(3 + int32_t(random() % (kAircraft - 3)), kLocalPlayer, maVector3D(unit(random), unit(random), unit(random)));
    for (int32_t i = 0; i < 256; ++i)
        hit(int32_t(random() % kAircraft), int32_t(random() % kAircraft), maVector3D(unit(random), 0.0f, unit(random)));
    return hits;
}

struct benchMatch
{
    fzPeerMesh mesh;
    fzNetworkEntities world;

    benchMatch()
    {
        crLog_SetForwardHook(Quiet);
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetNetworkGame(true);
        evEventManager::CreateInstance();
        mesh.Build(false);
        std::vector<aiEntityType> types(kAircraft, aiEntityType_SimpleAIAircraft);
        for (int32_t i = 0; i < 3; ++i)
            types[size_t(i)] = aiEntityType_PlayerAircraft;
        world.Build(types, {}, 1.0e9f);
        mesh.AddPlayers(false);
        aiNetworkController& controller = *aiNetworkController::CreateInstance();
        fzNetworkMatch_FillSlots(controller, 3);
        controller.CompleteInitialSetup();
        aiNetworkEventsListener::CreateInstance();
    }

    void ClearStreams()
    {
        ngPeerList& peers = *mesh.system->GetPeerList();
        for (uint32_t c = 0; c < 3; ++c)
            for (int32_t s = 0; s < 3; ++s)
                peers.GetConnection(c)->GetOutput(s).Reset();
    }
};

benchMatch& Match()
{
    static benchMatch* match = new benchMatch;
    return *match;
}

void BM_NetEventsToMessages(benchmark::State& state)
{
    benchMatch& match = Match();
    const std::vector<evEvent_DamageEffect> frame = MakeFrame();
    evEventManager& events = *evEventManager::GetInstance();
    for (auto _ : state)
    {
        for (const evEvent_DamageEffect& hit : frame)
            events.RaiseDamageEffect(hit);
        events.DispatchEvents();
        match.ClearStreams();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(frame.size()));
    state.counters["frame_percent"] =
        benchmark::Counter(kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NetEventsPlainVector(benchmark::State& state)
{
    const std::vector<evEvent_DamageEffect> frame = MakeFrame();
    std::vector<evEvent_DamageEffect> queued;
    for (auto _ : state)
    {
        queued.clear();
        for (const evEvent_DamageEffect& hit : frame)
            queued.push_back(hit);
        benchmark::DoNotOptimize(queued.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(frame.size()));
    state.counters["frame_percent"] =
        benchmark::Counter(kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_NetEventsToMessages);
BENCHMARK(BM_NetEventsPlainVector);
BENCHMARK_MAIN();
