// Physics bytes a second for one peer at each distance band of the shipped levels of detail
// ("/global/network/netphysicslod": every update within 1500 m, one in five out to 20000 m, the
// dead-plane distance 2500 m), against sending every update (one band, the game without the
// record). The owner flies at 100 m/s with 30 updates a second and a full update every 300 m of
// flight; its stick moves each update, so the samples code as they do in a fight. Each copy the
// plan sends is range-coded alone and its bytes counted (the stream's chunk header is left out).
// Each row flies the same 60 s twice, by its band and by every update: the counters give its bytes
// a second and their ratio to every update, in one run. The time is the plan and the coding of one
// update.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "AI/Network/AI_NetPhysicsLOD.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_Buffer.h"

namespace
{
constexpr float kDt = 1.0f / 30.0f;
constexpr float kSpeed = 100.0f;
constexpr float kFullUpdateDistance = 300.0f;
constexpr uint32_t kUpdates = 30 * 60;

const aiNetPhysicsLODBand kShipped[] = {{1500.0f, 0}, {20000.0f, 4}};
const aiNetPhysicsLODBand kEveryUpdate[] = {{std::numeric_limits<float>::max(), 0}};

struct Flight
{
    uint64_t bytes = 0;
    uint32_t copies = 0;
};

uint32_t CodedBytes(const aiPhysicsChunk& chunk)
{
    ngRangeCoderOutput output;
    ngChunkWriter writer;
    writer.m_stream = &output;
    chunk.Serialise(writer);
    output.Finish();
    return output.GetSize();
}

// The owner's updates for one peer at the distance: a sample an update, the full update at its
// distance or a full history, and the copies the plan sends (a partial chunk from the first sample
// the peer lacks).
Flight Fly(const aiNetPhysicsLODBand* bands, uint32_t bandCount, float distance, uint32_t updates)
{
    aiPhysicsChunk chunk;
    chunk.m_entityId = 3;
    chunk.m_hasPlayerBlock = true;
    chunk.m_state.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
    chunk.m_state.m_speed = kSpeed;
    const ngQuantiser& controls = aiNetworkPhysics_ControlQuantiser();
    Flight flight;
    uint32_t next = 0;
    uint32_t last = 0;
    float travelled = 0.0f;
    for (uint32_t u = 0; u < updates; ++u)
    {
        if (u == 0 || travelled > kFullUpdateDistance || last + 1 >= aiNetworkPhysics_SampleCount)
        {
            last = 0;
            next = 0;
            travelled = 0.0f;
            chunk.m_state.m_position.z += kSpeed * kDt;
        }
        else
            ++last;
        const float t = float(u) * kDt;
        aiNetworkControlSample& sample = chunk.m_samples[last];
        sample.m_aileron = controls.Dequantise(controls.Quantise(0.6f * std::sin(1.3f * t)));
        sample.m_elevator = controls.Dequantise(controls.Quantise(0.4f * std::sin(0.7f * t + 1.0f)));
        sample.m_rudder = controls.Dequantise(controls.Quantise(0.1f * std::sin(2.1f * t)));
        sample.m_throttle = controls.Dequantise(controls.Quantise(0.8f));
        travelled += kSpeed * kDt;
        // Sample 0 alone is never sent: the next update carries it.
        if (last == 0)
            continue;
        const aiNetPhysicsLODPeer peer = {1, 1, distance * distance, next};
        aiNetPhysicsLODSend sends[aiNetPhysicsLOD_MaxBands];
        const uint32_t copies = aiNetPhysicsLOD_Plan(bands, bandCount, &peer, 1, last, sends);
        for (uint32_t c = 0; c < copies; ++c)
        {
            chunk.m_firstSample = sends[c].m_firstSample;
            chunk.m_lastSample = last;
            flight.bytes += CodedBytes(chunk);
            ++flight.copies;
            next = last + 1;
        }
    }
    return flight;
}

void BM_PhysicsBytesByBand(benchmark::State& state)
{
    const float distance = float(state.range(0));
    Flight banded;
    for (auto _ : state)
    {
        banded = Fly(kShipped, 2, distance, kUpdates);
        benchmark::DoNotOptimize(banded.bytes);
    }
    const Flight every = Fly(kEveryUpdate, 1, distance, kUpdates);
    const double seconds = double(kUpdates) * double(kDt);
    state.counters["bytes_per_s"] = double(banded.bytes) / seconds;
    state.counters["every_update_bytes_per_s"] = double(every.bytes) / seconds;
    state.counters["ratio_to_every_update"] = double(banded.bytes) / double(every.bytes);
    state.counters["chunks_per_s"] = double(banded.copies) / seconds;
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdates);
}
// 400 m (the first band), 2500 m (the dead-plane distance, the second band), 5000 m (the second).
BENCHMARK(BM_PhysicsBytesByBand)->Arg(400)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
