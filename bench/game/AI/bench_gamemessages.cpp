// The game's damage and dying messages written and read per second through their field codings
// into the range coder, against the plain peer: the same event records copied whole as raw bytes
// (their in-memory layout, 108 and 128 bytes) into and out of a buffer. Both sides move the same
// messages; items/s gives the speed ratio and the "bytes/msg" counter the size ratio.
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kMessages = 512;

// Every fourth message a death (with its fatal damage), the rest hits with an impact point,
// a direction and two hit locations, as a dogfight's machine-gun bursts give them.
struct benchMessages
{
    std::vector<NV_DamageEffect> damages;
    std::vector<NV_EntityDying> deaths;
};

benchMessages MakeMessages()
{
    // The fixed seed makes every call build the same messages, so the benchmarks can each make
    // their own set and still move equal data.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    benchMessages messages;
    for (int i = 0; i < kMessages; ++i)
    {
        const int32_t source = int32_t(random() % 64), target = int32_t(random() % 64);
        // The damage is 5 + 40 x (u + 1) with u from -1 to 1, so it runs from 5 to 85, and u = 0
        // gives 45. The flag is multiplied by 0 or 1, which either clears or keeps it.
        evEvent_DamageEffect hit(source, target, 5.0f + 40.0f * (unit(random) + 1.0f), 3.0f,
                                 maVector3D(unit(random) * 8.0f, unit(random) * 2.0f, unit(random) * 6.0f),
                                 maVector3D(unit(random), unit(random), unit(random)), int32_t(random() % 6),
                                 evDamageFlag_Collision * uint32_t(random() % 2), int32_t(random() % 4));
        // The second hit location is set by hand after construction, and before the hit is copied
        // into either kind of message.
        hit.m_hitLocations[1] = 3;
        hit.m_hitLocationDamages[1] = 2.0f;
        // Indices 3, 7, 11 and so on become deaths: 128 of the 512, leaving 384 hits.
        if (i % 4 == 3)
            messages.deaths.emplace_back(evEvent_EntityDying(target, 1, int32_t(random() % 3), hit, -1));
        else
            messages.damages.emplace_back(hit);
    }
    return messages;
}

// Writes all hits and then all deaths, with no counts or type marks between them, so a reader has
// to know both numbers and follow the same order. The reset lets one output be used again, and the
// finish has to come after the last message and before the data is read.
void WriteAll(const benchMessages& messages, ngRangeCoderOutput& out)
{
    ngChunkWriter writer;
    writer.m_stream = &out;
    out.Reset();
    for (const NV_DamageEffect& message : messages.damages)
        message.Serialise(writer);
    for (const NV_EntityDying& message : messages.deaths)
        message.Serialise(writer);
    out.Finish();
}

void BM_GameMessagesCodedWrite(benchmark::State& state)
{
    const benchMessages messages = MakeMessages();
    ngRangeCoderOutput out;
    for (auto _ : state)
    {
        WriteAll(messages, out);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    // Read after the loop, when the output still holds the last iteration's stream. Every
    // iteration writes the same messages, so the last one stands for them all.
    state.counters["bytes/msg"] = double(out.GetSize()) / kMessages;
}

void BM_GameMessagesCodedRead(benchmark::State& state)
{
    const benchMessages messages = MakeMessages();
    ngRangeCoderOutput out;
    // Coded once outside the timing; the loop only reads.
    WriteAll(messages, out);
    ngRangeCoderInput in;
    NV_DamageEffect damage;
    NV_EntityDying dying;
    for (auto _ : state)
    {
        // Reading uses up the input, so each iteration starts again from the full stream. This
        // refill is part of the measured time.
        in.Reset();
        in.Append(out.GetData(), out.GetSize());
        ngChunkReader reader;
        reader.m_stream = &in;
        // Mirrors the order in WriteAll. Swapping the two loops would decode the fields of one
        // message kind from the bits of the other.
        for (size_t i = 0; i < messages.damages.size(); ++i)
            damage.Deserialise(reader);
        for (size_t i = 0; i < messages.deaths.size(); ++i)
            dying.Deserialise(reader);
        benchmark::DoNotOptimize(&damage);
        benchmark::DoNotOptimize(&dying);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The plain peer: the event records as they lie in memory.
struct benchRaw
{
    std::vector<evEvent_DamageEffect> damages;
    std::vector<evEvent_EntityDying> deaths;
};

// Builds the records from the same messages as the coded side, through their own conversion back
// to events. Each record is added empty and then filled in place.
benchRaw MakeRaw()
{
    const benchMessages messages = MakeMessages();
    benchRaw raw;
    for (const NV_DamageEffect& message : messages.damages)
    {
        raw.damages.emplace_back();
        message.ToEvent(raw.damages.back());
    }
    for (const NV_EntityDying& message : messages.deaths)
    {
        raw.deaths.emplace_back();
        message.ToEvent(raw.deaths.back());
    }
    return raw;
}

size_t RawSize(const benchRaw& raw)
{
    // With 384 hits of 108 bytes and 128 deaths of 128 bytes this is 41,472 + 16,384 = 57,856
    // bytes, or 113 bytes a message.
    return raw.damages.size() * sizeof(evEvent_DamageEffect) + raw.deaths.size() * sizeof(evEvent_EntityDying);
}

void BM_GameMessagesRawWrite(benchmark::State& state)
{
    const benchRaw raw = MakeRaw();
    std::vector<uint8_t> buffer(RawSize(raw));
    for (auto _ : state)
    {
        uint8_t* at = buffer.data();
        for (const evEvent_DamageEffect& record : raw.damages)
        {
            // Copied one record at a time, as separate messages would be, not as one block per
            // vector. The buffer was sized for exactly these records, so the pointer ends at its
            // end.
            std::memcpy(at, &record, sizeof(record));
            at += sizeof(record);
        }
        for (const evEvent_EntityDying& record : raw.deaths)
        {
            std::memcpy(at, &record, sizeof(record));
            at += sizeof(record);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["bytes/msg"] = double(buffer.size()) / kMessages;
}

void BM_GameMessagesRawRead(benchmark::State& state)
{
    const benchRaw raw = MakeRaw();
    std::vector<uint8_t> buffer(RawSize(raw));
    // Two block copies are enough for set-up, as vector elements are contiguous. They give the
    // layout the loop reads: hits first, deaths from the end of the hits on.
    std::memcpy(buffer.data(), raw.damages.data(), raw.damages.size() * sizeof(evEvent_DamageEffect));
    std::memcpy(buffer.data() + raw.damages.size() * sizeof(evEvent_DamageEffect), raw.deaths.data(),
                raw.deaths.size() * sizeof(evEvent_EntityDying));
    evEvent_DamageEffect damage;
    evEvent_EntityDying dying;
    for (auto _ : state)
    {
        const uint8_t* at = buffer.data();
        for (size_t i = 0; i < raw.damages.size(); ++i, at += sizeof(damage))
        {
            std::memcpy(&damage, at, sizeof(damage));
            // Each record lands in the same variable, so without this the compiler could drop
            // every copy but the last.
            benchmark::DoNotOptimize(&damage);
        }
        for (size_t i = 0; i < raw.deaths.size(); ++i, at += sizeof(dying))
        {
            std::memcpy(&dying, at, sizeof(dying));
            benchmark::DoNotOptimize(&dying);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
} // namespace

BENCHMARK(BM_GameMessagesCodedWrite);
BENCHMARK(BM_GameMessagesRawWrite);
BENCHMARK(BM_GameMessagesCodedRead);
BENCHMARK(BM_GameMessagesRawRead);
BENCHMARK_MAIN();
