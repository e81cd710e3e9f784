// The game event queue: one frame's raise + dispatch, per event, against two plain
// std::vector forms of the same job:
//  - PerTypeVectors: one std::vector<uint8_t> of payloads per type (capacity kept between
//    frames), delivered in the same order (types ascending, listener-major);
//  - VectorSwitch: one std::vector of {type, payload} records in raise order, delivered by a
//    switch on the type (raise order, not type order: the cheapest possible delivery).
// Every type of the mix has two listeners that read the payload's first word.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "AI/Events/EV_EventQueue.h"

namespace
{
// A frame's mix: hits, projectiles and weapon fire, by count per frame.
struct MixEntry
{
    int32_t type;
    int32_t count;
};
// The counts add up to 75 events a frame, so with two listeners on each type one iteration makes
// 150 listener calls.
const MixEntry k_mix[] = {
    {evEventType_DamageEffect, 8},     {evEventType_ProjectileFired, 24}, {evEventType_ProjectileRemoved, 24},
    {evEventType_FiringStarted, 4},    {evEventType_FiringStopped, 4},    {evEventType_StatisticChange, 8},
    {evEventType_DogfightAttackCue, 2}, {evEventType_EntityDying, 1},
};
// The frame's events in raise order (types interleaved).
std::vector<int32_t> FrameOrder()
{
    // Takes one event from each type that has any left, round after round. The first round gives
    // all eight types and the second seven, as the single EntityDying is used up; from the ninth
    // round on only the two projectile types alternate.
    std::vector<int32_t> order;
    int32_t left[sizeof(k_mix) / sizeof(k_mix[0])];
    for (size_t i = 0; i < sizeof(k_mix) / sizeof(k_mix[0]); ++i)
        left[i] = k_mix[i].count;
    bool any = true;
    while (any)
    {
        any = false;
        for (size_t i = 0; i < sizeof(k_mix) / sizeof(k_mix[0]); ++i)
        {
            // The decrement also runs for types already used up, which just go further below zero.
            // The loop ends after a round that adds nothing, here the 25th.
            if (left[i]-- > 0)
            {
                order.push_back(k_mix[i].type);
                any = true;
            }
        }
    }
    return order;
}

// A sink that makes the listeners' reads count. It is never reset and mixes adding with xor, so
// its value depends on delivery order and is not comparable between the benchmarks.
int64_t g_sum = 0;
void ListenerA(const void* payload)
{
    int32_t word;
    std::memcpy(&word, payload, sizeof(word));
    g_sum += word;
}
void ListenerB(const void* payload)
{
    int32_t word;
    std::memcpy(&word, payload, sizeof(word));
    g_sum ^= word;
}

// One default payload per type, filled once and only read afterwards. A row has to hold the
// largest payload, and since 1024 is a multiple of 8, the alignment of the array holds for each
// row too.
struct Payloads
{
    alignas(8) uint8_t bytes[evEventType_Count][1024];
    Payloads()
    {
        for (int32_t type = 0; type < evEventType_Count; ++type)
            evEvent_SetDefault(type, bytes[type]);
    }
};

void BM_evEventManager_RaiseDispatch(benchmark::State& state)
{
    const std::vector<int32_t> order = FrameOrder();
    const Payloads payloads;
    evEventManager* manager = evEventManager::CreateInstance();
    // Listeners are added once, before timing, so an iteration covers only raising and
    // dispatching.
    for (const MixEntry& entry : k_mix)
    {
        manager->AddListener(entry.type, ListenerA);
        manager->AddListener(entry.type, ListenerB);
    }
    for (auto _ : state)
    {
        for (int32_t type : order)
            manager->RaiseEvent(type, payloads.bytes[type]);
        manager->DispatchEvents();
    }
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
    evEventManager::DestroyInstance();
}
BENCHMARK(BM_evEventManager_RaiseDispatch);

void BM_PerTypeVectors_RaiseDispatch(benchmark::State& state)
{
    const std::vector<int32_t> order = FrameOrder();
    const Payloads payloads;
    std::array<std::vector<uint8_t>, evEventType_Count> events;
    std::array<std::vector<evEventListener>, evEventType_Count> listeners;
    for (const MixEntry& entry : k_mix)
        listeners[size_t(entry.type)] = {ListenerA, ListenerB};
    for (auto _ : state)
    {
        for (int32_t type : order)
        {
            const uint8_t* bytes = payloads.bytes[type];
            // Payloads of one type lie end to end with no header, so the size table is the only
            // thing that separates them when they are read back.
            events[size_t(type)].insert(events[size_t(type)].end(), bytes, bytes + k_evEventPayloadSizes[type]);
        }
        for (int32_t type = 0; type < evEventType_Count; ++type)
        {
            std::vector<uint8_t>& queued = events[size_t(type)];
            const uint32_t size = k_evEventPayloadSizes[type];
            // The listeners get pointers straight into the queue, which works because they do not
            // append to it. Types without events cost only the walk over their listeners, if they
            // have any.
            for (evEventListener listener : listeners[size_t(type)])
                for (size_t at = 0; at < queued.size(); at += size)
                    listener(queued.data() + at);
            queued.clear();
        }
    }
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}
BENCHMARK(BM_PerTypeVectors_RaiseDispatch);

void BM_VectorSwitch_RaiseDispatch(benchmark::State& state)
{
    const std::vector<int32_t> order = FrameOrder();
    const Payloads payloads;
    // The payload is kept as an offset and not a pointer, because the byte vector may move its
    // storage while the frame is still being raised.
    struct Record
    {
        int32_t type;
        uint32_t offset;
    };
    std::vector<Record> records;
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        for (int32_t type : order)
        {
            // The offset is the size before the insert: the first event gets 0 and the second gets
            // the payload size of the first.
            records.push_back({type, uint32_t(bytes.size())});
            bytes.insert(bytes.end(), payloads.bytes[type], payloads.bytes[type] + k_evEventPayloadSizes[type]);
        }
        for (const Record& record : records)
        {
            const uint8_t* payload = bytes.data() + record.offset;
            switch (record.type)
            {
            // These cases have to match the types in the mix. One added only to the table would
            // fall to the default and go undelivered here, while the other two benchmarks would
            // deliver it.
            case evEventType_DamageEffect:
            case evEventType_EntityDying:
            case evEventType_ProjectileFired:
            case evEventType_ProjectileRemoved:
            case evEventType_FiringStarted:
            case evEventType_FiringStopped:
            case evEventType_StatisticChange:
            case evEventType_DogfightAttackCue:
                ListenerA(payload);
                ListenerB(payload);
                break;
            default:
                break;
            }
        }
        // Both vectors are emptied together, since the offsets only make sense for the bytes of
        // the same frame. Clearing keeps their capacity for the next one.
        records.clear();
        bytes.clear();
    }
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}
BENCHMARK(BM_VectorSwitch_RaiseDispatch);
} // namespace

BENCHMARK_MAIN();
