// The network object manager's update for 8, 32 and 64 replicated aircraft (a health and an
// effects object each, four peers) against a plain loop that sends every dirty object to every
// node it is dirty for. Both send through the same counting sender, so the rows compare the
// scoring, sorting and budget against the plain walk; the counters give the bytes per update.

#include "Network/NG_DataChunk.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/Peers/NG_PeerList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kChunkBytes = 14;
constexpr int kNodes = 5;

struct Replicated
{
    ngDataChunk chunk;
    ngNetworkObject object;
    uint32_t computations = 0;
    bool forced = false;

    // The health objects' rule: straight to the top when forced or dirty, otherwise after 30
    // computations by the accumulated time.
    void Priority(ngPeerNodeId node, ngNetworkObject& o, float time)
    {
        ++computations;
        if (computations > 30 || forced || o.IsDirty(node))
            o.SetPriority(node, forced || o.IsDirty(node) ? 32768.0f : o.GetPriority(node) + time * 0.002f);
    }
};

struct Scene
{
    std::unique_ptr<ngPeerList> peers;
    std::unique_ptr<ngObjectManager> manager;
    std::vector<std::unique_ptr<Replicated>> objects;
    uint64_t bytes = 0;
    uint32_t step = 0;

    explicit Scene(int aircraft)
    {
        ngMarshallingRegistrar::Initialise();
        peers = std::make_unique<ngPeerList>(16, 15);
        peers->SetLocalNodeId(0);
        for (int n = 0; n < kNodes; ++n)
            peers->GetNode(uint32_t(n))->m_inUse = true;
        manager = std::make_unique<ngObjectManager>();
        manager->SetSender([this](ngPeerList&, ngRouteMasks& masks, const ngDataChunk&)
                           { return Count(masks.m_destination); });
        for (int i = 0; i < 2 * aircraft; ++i)
        {
            auto r = std::make_unique<Replicated>();
            r->object.Register(&r->chunk, true, *manager, 16);
            r->object.SetPriorityDelegate(ngPriorityDelegate::FromMember<Replicated, &Replicated::Priority>(r.get()));
            objects.push_back(std::move(r));
        }
    }
    uint32_t Count(uint16_t destinations)
    {
        const uint32_t sent = kChunkBytes * uint32_t(__builtin_popcount(destinations));
        bytes += sent;
        return sent;
    }
    // A fixed pattern of changes: every seventh object changes each update.
    void Change()
    {
        ++step;
        for (size_t i = step % 7; i < objects.size(); i += 7)
            objects[i]->object.SetDirtyForAll(true);
    }
};

void BM_ObjectManagerUpdate(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state)
    {
        scene.Change();
        scene.manager->Update(1.0f / 30.0f, *scene.peers, true);
    }
    state.counters["bytes/update"] = benchmark::Counter(double(scene.bytes) / double(state.iterations()));
}

void BM_PlainDirtyLoop(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state)
    {
        scene.Change();
        for (const auto& r : scene.objects)
        {
            uint16_t destinations = 0;
            for (int n = 1; n < kNodes; ++n)
                if (r->object.IsDirty(ngPeerNodeId(n)))
                    destinations = uint16_t(destinations | (1u << n));
            if (destinations != 0)
            {
                scene.Count(destinations);
                r->object.SetDirtyForAll(false);
            }
        }
        benchmark::DoNotOptimize(scene.bytes);
    }
    state.counters["bytes/update"] = benchmark::Counter(double(scene.bytes) / double(state.iterations()));
}
}  // namespace

BENCHMARK(BM_ObjectManagerUpdate)->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(BM_PlainDirtyLoop)->Arg(8)->Arg(32)->Arg(64);

BENCHMARK_MAIN();
