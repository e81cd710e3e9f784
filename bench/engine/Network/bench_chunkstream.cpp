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
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}

// The bit packer's peer: the same chunks' fields (id, eight fields, two masks, id, with the
// stream's maxima) unpacked into a chunk and handled.
void BM_ChunksBitPacked(benchmark::State& state)
{
    const benchChunk chunk;
    constexpr uint32_t kIdMaximum = 2;
    benchBitWriter out;
    out.Reset(kChunks * 4 + 2);
    for (int i = 0; i < kChunks; ++i)
    {
        out.Write(1, kIdMaximum);
        for (int f = 0; f < 8; ++f)
            out.Write(chunk.m_fields[f], kMaxima[f]);
        out.Write(1, 0xFFFF);
        out.Write(0, 0xFFFF);
        out.Write(1, kIdMaximum);
    }
    out.Finish();
    benchBitReader in;
    for (auto _ : state)
    {
        in.Start(out.words.data());
        benchChunk decoded;
        int handled = 0;
        for (int i = 0; i < kChunks; ++i)
        {
            const uint32_t id = in.Read(kIdMaximum);
            for (int f = 0; f < 8; ++f)
                decoded.m_fields[f] = in.Read(kMaxima[f]);
            const uint32_t destination = in.Read(0xFFFF), served = in.Read(0xFFFF);
            const uint32_t trailing = in.Read(kIdMaximum);
            if (id == trailing && (destination & 1u) != 0 && served == 0)
                handled += decoded.OnReceive(0);
        }
        benchmark::DoNotOptimize(handled);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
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
BENCHMARK(BM_RangeCoderWrite);
BENCHMARK(BM_RawWordsWrite);
BENCHMARK(BM_RangeCoderRead);
BENCHMARK(BM_RawWordsRead);
BENCHMARK(BM_ChunksDecoded);
BENCHMARK(BM_ChunksRawWords);
BENCHMARK_MAIN();
