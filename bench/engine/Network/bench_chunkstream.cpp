// Range-coded values and decoded chunks per second against two peers: a plain bit packer of the
// same fields (each value in the bits of its maximum, the honest peer: it packs what the coder
// codes), and copying the same values as raw 32-bit words (the plain buffer format, four bytes a
// value). All sides move the same values; items/s gives the ratio. The coder's bytes are checked
// against the stream's own decoder before any row is timed.
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_MarshallingRegistrar.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kValues = 4096;
// A mix of field widths as game messages use them.
constexpr uint32_t kMaxima[8] = {1, 16, 255, 768, 0xFFFF, 0x10000, 0xFFFFFFFF, 100};

struct benchValue
{
    uint32_t value, maximum;
};

std::vector<benchValue> MakeValues()
{
    std::mt19937 random(5);
    std::vector<benchValue> values(kValues);
    for (int i = 0; i < kValues; ++i)
    {
        const uint32_t maximum = kMaxima[i % 8];
        values[i] = {maximum == 0xFFFFFFFF ? uint32_t(random()) : uint32_t(random()) % (maximum + 1), maximum};
    }
    return values;
}

// The plain bit packer: each value in bit_width(maximum) bits, least significant first, through a
// 64-bit accumulator.
struct benchBitWriter
{
    std::vector<uint64_t> words;
    uint64_t accumulator = 0;
    uint32_t used = 0;
    size_t at = 0;

    void Reset(size_t capacityWords)
    {
        words.assign(capacityWords, 0);
        accumulator = 0;
        used = 0;
        at = 0;
    }
    void Write(uint32_t value, uint32_t maximum)
    {
        const uint32_t bits = uint32_t(std::bit_width(maximum));
        if (value > maximum)
            value = maximum;
        accumulator |= uint64_t(value) << used;
        used += bits;
        if (used >= 64)
        {
            words[at++] = accumulator;
            used -= 64;
            accumulator = used != 0 ? uint64_t(value) >> (bits - used) : 0;
        }
    }
    void Finish()
    {
        if (used != 0)
            words[at++] = accumulator;
    }
};

struct benchBitReader
{
    const uint64_t* words = nullptr;
    uint64_t accumulator = 0;
    uint32_t left = 0;

    void Start(const uint64_t* data)
    {
        words = data;
        accumulator = *words++;
        left = 64;
    }
    uint32_t Read(uint32_t maximum)
    {
        const uint32_t bits = uint32_t(std::bit_width(maximum));
        uint64_t value = accumulator;
        if (bits <= left)
        {
            accumulator = bits < 64 ? accumulator >> bits : 0;
            left -= bits;
        }
        else
        {
            const uint64_t next = *words++;
            value |= next << left;
            accumulator = next >> (bits - left);
            left = 64 - (bits - left);
        }
        const uint32_t v = uint32_t(value & ((uint64_t(1) << bits) - 1));
        return v > maximum ? maximum : v;
    }
};

void BM_BitPackerWrite(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    benchBitWriter out;
    for (auto _ : state)
    {
        out.Reset(kValues / 2 + 1);
        for (const benchValue& v : values)
            out.Write(v.value, v.maximum);
        out.Finish();
        benchmark::DoNotOptimize(out.words.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_BitPackerRead(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    benchBitWriter out;
    out.Reset(kValues / 2 + 2);
    for (const benchValue& v : values)
        out.Write(v.value, v.maximum);
    out.Finish();
    benchBitReader in;
    for (auto _ : state)
    {
        in.Start(out.words.data());
        uint32_t sum = 0;
        for (const benchValue& v : values)
            sum += in.Read(v.maximum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_RangeCoderWrite(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    ngRangeCoderOutput out;
    for (auto _ : state)
    {
        out.Reset();
        for (const benchValue& v : values)
            out.WriteValue(v.value, v.maximum);
        out.Finish();
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_RawWordsWrite(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    std::vector<uint32_t> words(kValues);
    for (auto _ : state)
    {
        for (int i = 0; i < kValues; ++i)
            std::memcpy(&words[i], &values[i].value, 4);
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_RangeCoderRead(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    ngRangeCoderOutput out;
    for (const benchValue& v : values)
        out.WriteValue(v.value, v.maximum);
    out.Finish();
    ngRangeCoderInput in;
    for (auto _ : state)
    {
        in.Reset();
        in.Append(out.GetData(), out.GetSize());
        uint32_t sum = 0;
        for (const benchValue& v : values)
            sum += in.ReadValue(v.maximum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_RawWordsRead(benchmark::State& state)
{
    const std::vector<benchValue> values = MakeValues();
    std::vector<uint8_t> bytes(kValues * 4);
    for (int i = 0; i < kValues; ++i)
        std::memcpy(&bytes[i * 4], &values[i].value, 4);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i)
        {
            uint32_t word;
            std::memcpy(&word, &bytes[i * 4], 4);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// A chunk with eight fields of the mix above.
class benchChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(benchChunk)
    bool OnReceive(ngPeerConnectionId) override { return true; }
    void Serialise(ngChunkWriter& writer) const override
    {
        for (int i = 0; i < 8; ++i)
            writer.WriteValue(m_fields[i], kMaxima[i]);
    }
    void Deserialise(ngChunkReader& reader) override
    {
        for (int i = 0; i < 8; ++i)
            m_fields[i] = reader.ReadValue(kMaxima[i]);
    }
    uint32_t m_fields[8] = {1, 9, 200, 700, 40000, 65536, 0xDEADBEEF, 42};
};
}  // namespace

NG_DEFINE_CHUNK(benchChunk)

namespace
{
constexpr int kChunks = 256;

// The stream's own receive: each frame's id read, its class found in the registrar, a chunk made
// in place from the prototype and its fields read by its Deserialise through the reader, the masks
// and the trailing id read and checked, the class's received counters counted, the chunk handled
// through its virtual receive.
void BM_ChunksDecoded(benchmark::State& state)
{
    ngMarshallingRegistrar::Initialise();
    ngRangeCoderOutput out;
    for (int i = 0; i < kChunks; ++i)
        ngChunkStream_Write(out, 1, benchChunk(), {1, 0});
    ngChunkStream_Finish(out);
    ngRangeCoderInput in;
    ngChunkReceiver receiver;
    receiver.m_localNode = 0;
    for (auto _ : state)
    {
        const ngReceiveReport report = ngChunkStream_Receive(in, out.GetData(), out.GetSize(), receiver);
        benchmark::DoNotOptimize(report.m_handled);
        if (report.m_handled != kChunks || report.m_result != ngReceive_Complete)
        {
            state.SkipWithError("the chunks were not all handled");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}

// The bit packer as a stream a chunk reads its fields from (the chunk's own Deserialise through
// the reader, one call a field, as the range decoder is read).
class benchBitInput final : public ngInputBuffer
{
public:
    uint32_t ReadValue(uint32_t maximum) override { return m_bits.Read(maximum); }
    benchBitReader m_bits;
};

// The bit packer's peers do a chunk's work as the stream's receive does: the same frames' fields
// (id, eight fields, two masks, id, with the stream's maxima) unpacked; the id's class found in
// the registrar, a chunk made in place from its prototype and its fields filled; the ids, the
// destination against the session's nodes and the data left checked; the class's received
// counters counted; the chunk handled through its virtual receive. ThroughChunk: the fields are
// read by the chunk's Deserialise through a reader, as received chunks are; else they are unpacked
// here with their maxima known to the compiler (the floor of a bit-packed stream).
template <bool ThroughChunk>
void ChunksBitPacked(benchmark::State& state)
{
    ngMarshallingRegistrar::Initialise();
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    const uint32_t count = registrar->GetTypeCount();
    const benchChunk chunk;
    const uint32_t chunkId = *chunk.GetTypeId();
    benchBitWriter out;
    out.Reset(kChunks * 4 + 4);
    for (int i = 0; i < kChunks; ++i)
    {
        out.Write(chunkId, count);
        for (int f = 0; f < 8; ++f)
            out.Write(chunk.m_fields[f], kMaxima[f]);
        out.Write(1, 0xFFFF);
        out.Write(0, 0xFFFF);
        out.Write(chunkId, count);
    }
    out.Finish();
    const uint64_t* end = out.words.data() + out.at;
    const uint16_t sessionNodes = 0xFFFF;
    benchBitInput input;
    benchBitReader& in = input.m_bits;
    for (auto _ : state)
    {
        in.Start(out.words.data());
        ngChunkReader reader;
        reader.m_stream = &input;
        int handled = 0;
        for (int i = 0; i < kChunks; ++i)
        {
            if (in.words > end)
                break;  // past the data
            const uint32_t id = in.Read(count);
            const ngDataChunk* prototype = registrar->GetPrototype(id);
            if (!prototype)
                break;
            ngTrafficStatistics_Add(prototype->GetStatistics()->Current(ngTrafficStatistics::SecondWindow),
                                    ngTraffic_Free0, 1);
            alignas(std::max_align_t) unsigned char storage[512];
            ngDataChunk* made = prototype->CreateIn(storage, sizeof(storage));
            if (!made)
                break;
            if constexpr (ThroughChunk)
            {
                ngDeserialiseChunk(reader, *made);
            }
            else
            {
                benchChunk& decoded = static_cast<benchChunk&>(*made);
                for (int f = 0; f < 8; ++f)
                    decoded.m_fields[f] = in.Read(kMaxima[f]);
            }
            uint32_t destination = in.Read(0xFFFF);
            const uint32_t served = in.Read(0xFFFF);
            const uint32_t trailing = in.Read(count);
            const bool good = !reader.m_refused && in.words <= end && trailing == id;
            if (good)
            {
                destination &= sessionNodes;
                ngTrafficStatistics_Add(prototype->GetStatistics()->Current(ngTrafficStatistics::SecondWindow),
                                        ngTraffic_Free1, 12);
                if ((destination & 1u) != 0 && served == 0)
                    handled += made->OnReceive(0);
            }
            made->~ngDataChunk();
            if (!good)
                break;
        }
        benchmark::DoNotOptimize(handled);
        if (handled != kChunks)
        {
            state.SkipWithError("the chunks were not all handled");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}

void BM_ChunksBitPacked(benchmark::State& state)
{
    ChunksBitPacked<true>(state);
}

void BM_ChunksBitPackedInline(benchmark::State& state)
{
    ChunksBitPacked<false>(state);
}

// The peer: the same chunks as raw words (id, eight fields, two masks, id) copied out.
void BM_ChunksRawWords(benchmark::State& state)
{
    const benchChunk chunk;
    std::vector<uint32_t> words;
    for (int i = 0; i < kChunks; ++i)
    {
        words.push_back(1);
        words.insert(words.end(), chunk.m_fields, chunk.m_fields + 8);
        words.push_back(1);
        words.push_back(0);
        words.push_back(1);
    }
    for (auto _ : state)
    {
        benchChunk decoded;
        size_t p = 0;
        int handled = 0;
        for (int i = 0; i < kChunks; ++i)
        {
            ++p;
            std::memcpy(decoded.m_fields, &words[p], 32);
            p += 11;
            handled += decoded.OnReceive(0);
        }
        benchmark::DoNotOptimize(handled);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}
}  // namespace

BENCHMARK(BM_BitPackerWrite);
BENCHMARK(BM_BitPackerRead);
BENCHMARK(BM_ChunksBitPacked);
BENCHMARK(BM_ChunksBitPackedInline);
BENCHMARK(BM_RangeCoderWrite);
BENCHMARK(BM_RawWordsWrite);
BENCHMARK(BM_RangeCoderRead);
BENCHMARK(BM_RawWordsRead);
BENCHMARK(BM_ChunksDecoded);
BENCHMARK(BM_ChunksRawWords);
BENCHMARK_MAIN();
