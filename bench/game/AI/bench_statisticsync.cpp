// A joiner's catch-up on the host of a match with 16 active slots: the collector's
// BroadcastAllStatistics sends ids 12-14 and the snapshot of every slot's aircraft and the armies'
// totals through the network events' non-entity handler onto the joiner's connection stream
// (range coded, as the transport would carry it; the peers never connected, so nothing leaves the
// process). The plain side writes the same sixteen snapshots into one buffer. "bytes" is what the
// joiner's connection holds after one catch-up (the plain side: the buffer); the time column is
// one catch-up.
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "FZ_NetworkMatch.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Peers/NG_PeerList.h"
#include "Tracing/CR_Log.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kSlots = 16;
constexpr uint8_t kJoiner = 1;

void Quiet(int32_t, const char*, const char*, int32_t) {}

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
        aiNetworkGameHooks hooks;
        hooks.matchTime = [] { return 93.5f; };
        aiNetwork_SetGameHooks(hooks);
        mesh.Build(true);
        aiNetwork_SetHost(true);
        world.Build(std::vector<aiEntityType>(kSlots, aiEntityType_PlayerAircraft), {}, 100.0f);
        mesh.AddPlayers(true);
        aiNetworkController& controller = *aiNetworkController::CreateInstance();
        fzNetworkMatch_FillSlots(controller, kSlots);
        controller.CompleteInitialSetup();
        aiNetworkEventsListener::CreateInstance();
        meStatisticsCollector& statistics = *meGameState::GetStatistics();
        statistics.BeginMissionRecords(nullptr);
        for (int32_t slot = 0; slot < kSlots; ++slot)
        {
            statistics.RegisterPlayer(slot, slot, 1 + slot % 2);
            const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
            for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
                statistics.SetStatistic(slot, ids[i], float(slot * 3 + i));
        }
    }

    ngRangeCoderOutput& Joiner(int32_t stream) { return mesh.system->GetPeerList()->GetConnection(kJoiner)->GetOutput(stream); }
    uint32_t TakeBytes()
    {
        uint32_t bytes = 0;
        for (int32_t stream = 0; stream < 3; ++stream)
        {
            bytes += Joiner(stream).GetSize();
            Joiner(stream).Reset();
        }
        return bytes;
    }
};

benchMatch& Match()
{
    static benchMatch* match = new benchMatch;
    return *match;
}

void BM_JoinerCatchUp(benchmark::State& state)
{
    benchMatch& match = Match();
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    uint32_t bytes = 0;
    for (auto _ : state)
    {
        statistics.BroadcastAllStatistics(kJoiner);
        bytes = match.TakeBytes();
    }
    state.counters["bytes"] = double(bytes);
}

void BM_JoinerCatchUpPlainBuffer(benchmark::State& state)
{
    const meStatisticsCollector& statistics = *meGameState::GetStatistics();
    Match();
    std::vector<uint8_t> buffer(size_t(kSlots) * sizeof(evEvent_StatisticsUpdate));
    for (auto _ : state)
    {
        uint8_t* at = buffer.data();
        for (int32_t slot = 0; slot < kSlots; ++slot)
        {
            evEvent_StatisticsUpdate record;
            record.ownerId = slot;
            record.playerSlot = kJoiner;
            const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
            for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
                record.values[i] = statistics.GetStatistic(slot, ids[i]);
            record.values[NV_StatisticsUpdate::kStatisticCount] = 93.5f;
            std::memcpy(at, &record, sizeof(record));
            at += sizeof(record);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(buffer.size());
}
} // namespace

BENCHMARK(BM_JoinerCatchUp);
BENCHMARK(BM_JoinerCatchUpPlainBuffer);
BENCHMARK_MAIN();
