// Serialiser file layer: pointer fix-ups of memory hunks and in-place data
// against memcpy of the same image, and the LZ and Huffman codecs against zlib
// at its default level (ratio and throughput).

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "SF_Codec.h"
#include "SF_Hunk.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
// A 1 MiB image of 32-byte records, each with one pointer to another record.
const uint32_t k_records = 32768;
struct Record
{
    uint32_t id;
    crRelPtr<Record> next;
    float values[6];
};
static_assert(sizeof(Record) == 32, "32-byte records");

struct HunkData
{
    std::vector<uint8_t> file;
    HunkData()
    {
        std::vector<Record> records(k_records);
        std::mt19937 r(5);
        sfHunk hunk;
        const void* key = hunk.RegisterBlock(records.data(), uint32_t(records.size() * sizeof(Record)));
        for (uint32_t i = 0; i < k_records; ++i)
        {
            records[i].id = i;
            hunk.RegisterPointer(&records[i].next, &records[r() % k_records], key);
        }
        uint32_t size;
        uint8_t* bytes = hunk.SaveToMemory(&size, 1);
        file.assign(bytes, bytes + size);
        mem_Free(bytes);
    }
};

const HunkData& Hunk()
{
    static HunkData data;
    return data;
}

struct IpdData
{
    uint8_t* image = nullptr;
    uint32_t size = 0;
    IpdData()
    {
        static std::vector<Record> records(k_records);
        std::mt19937 r(6);
        crInPlaceDataBuilder b;
        b.SerialiseArray<Record>(nullptr, records.data(), k_records, [&](crInPlaceDataBuilder& b, Record& rec) {
            b.AddMember32(&rec.id);
            b.AddPointerMember(&rec.next, &records[r() % k_records]);
        });
        image = b.GetImage(crInPlaceData_LittleEndian, &size);
    }
};

const IpdData& Ipd()
{
    static IpdData data;
    return data;
}

void BM_MemcpyImage(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Hunk().file;
    const size_t imageSize = file.size() - 32 - k_records * 4;
    std::vector<uint8_t> out(imageSize);
    for (auto _ : state)
    {
        std::memcpy(out.data(), file.data() + 32, imageSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageSize));
    state.SetItemsProcessed(int64_t(state.iterations()) * k_records);
}
BENCHMARK(BM_MemcpyImage);

// Allocation, copy and fix-ups.
void BM_HunkLoadCopy(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Hunk().file;
    for (auto _ : state)
    {
        uint8_t* image = sfHunk::LoadCopy(file.data(), file.size(), sfHunk_DefaultLoadCallback);
        benchmark::DoNotOptimize(image);
        sfHunk_Free(image);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * k_records);
}
BENCHMARK(BM_HunkLoadCopy);

// Copy into a buffer, then fix-ups in place.
void BM_HunkLoadInPlace(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Hunk().file;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(file.size() + 64, 64));
    for (auto _ : state)
    {
        std::memcpy(block + 32, file.data(), file.size());
        benchmark::DoNotOptimize(sfHunk::LoadInPlace(block + 32, file.size(), sfHunk_DefaultLoadCallback));
    }
    mem_Free(block);
    state.SetItemsProcessed(int64_t(state.iterations()) * k_records);
}
BENCHMARK(BM_HunkLoadInPlace);

// Copy into a buffer, then resolve the in-place data image.
void BM_InPlaceDataResolve(benchmark::State& state)
{
    const IpdData& ipd = Ipd();
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(ipd.size, 64));
    for (auto _ : state)
    {
        std::memcpy(block, ipd.image, ipd.size);
        benchmark::DoNotOptimize(crInPlaceDataBuilder::Resolve(block, ipd.size));
    }
    mem_Free(block);
    state.SetItemsProcessed(int64_t(state.iterations()) * k_records);
}
BENCHMARK(BM_InPlaceDataResolve);

// ---------------------------------------------------------------------------
// Codecs on 1 MiB of mixed game-like data: text and binary records.

const std::vector<uint8_t>& Corpus()
{
    static std::vector<uint8_t> data = [] {
        static const char* const words[] = {"squadron", "altitude", "bomber", "escort", "fuel", "the", "of", "and",
                                            "heading", "mission", "cloud", "engine", "Spitfire", "Hurricane", "radio",
                                            "wing", "flak", "returning", "base", "target"};
        std::mt19937 r(11);
        std::vector<uint8_t> out;
        while (out.size() < (1u << 20))
        {
            if (r() % 2 == 0)
            {
                for (int i = 0; i < 40; ++i)
                {
                    const char* w = words[r() % 20];
                    out.insert(out.end(), w, w + std::strlen(w));
                    out.push_back(r() % 9 == 0 ? '.' : ' ');
                }
            }
            else
            {
                for (int i = 0; i < 32; ++i)
                {
                    const float f[4] = {float(r() % 1000) * 0.5f, 1.0f, 0.0f, float(i)};
                    const uint8_t* b = reinterpret_cast<const uint8_t*>(f);
                    out.insert(out.end(), b, b + sizeof(f));
                }
            }
        }
        out.resize(1u << 20);
        return out;
    }();
    return data;
}

struct Packed
{
    std::vector<uint8_t> bytes;
    uint32_t size;
};

void Report(benchmark::State& state, size_t packedSize)
{
    const size_t n = Corpus().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["ratio"] = double(packedSize) / double(n);
}

void BM_ZlibCompress(benchmark::State& state)
{
    const auto& in = Corpus();
    std::vector<uint8_t> out(compressBound(uLong(in.size())));
    uLongf n = 0;
    for (auto _ : state)
    {
        n = out.size();
        compress2(out.data(), &n, in.data(), uLong(in.size()), Z_DEFAULT_COMPRESSION);
    }
    Report(state, n);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state)
{
    const auto& in = Corpus();
    std::vector<uint8_t> packed(compressBound(uLong(in.size())));
    uLongf n = packed.size();
    compress2(packed.data(), &n, in.data(), uLong(in.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
    {
        uLongf m = out.size();
        uncompress(out.data(), &m, packed.data(), n);
    }
    Report(state, n);
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_LzCompress(benchmark::State& state)
{
    const auto& in = Corpus();
    sfCodec_AllocWorkArea(uint32_t(in.size()));
    std::vector<uint8_t> out(sfLz_CompressBound(uint32_t(in.size())));
    uint32_t n = 0;
    for (auto _ : state)
        n = sfLz_Compress(in.data(), out.data(), uint32_t(in.size()), uint32_t(out.size()));
    Report(state, n);
}
BENCHMARK(BM_LzCompress)->Unit(benchmark::kMillisecond);

void BM_LzDecompress(benchmark::State& state)
{
    const auto& in = Corpus();
    sfCodec_AllocWorkArea(uint32_t(in.size()));
    std::vector<uint8_t> packed(sfLz_CompressBound(uint32_t(in.size())));
    const uint32_t n = sfLz_Compress(in.data(), packed.data(), uint32_t(in.size()), uint32_t(packed.size()));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(sfLz_Decompress(packed.data(), out.data(), n, uint32_t(out.size())));
    Report(state, n);
}
BENCHMARK(BM_LzDecompress)->Unit(benchmark::kMillisecond);

void BM_HuffmanEncode(benchmark::State& state)
{
    const auto& in = Corpus();
    std::vector<uint8_t> out(in.size() * 2 + 1024);
    uint32_t n = 0;
    for (auto _ : state)
        n = sfHuffman_Encode(in.data(), uint32_t(in.size()), out.data(), uint32_t(out.size()));
    Report(state, n);
}
BENCHMARK(BM_HuffmanEncode)->Unit(benchmark::kMillisecond);

void BM_HuffmanDecode(benchmark::State& state)
{
    const auto& in = Corpus();
    std::vector<uint8_t> packed(in.size() * 2 + 1024);
    const uint32_t n = sfHuffman_Encode(in.data(), uint32_t(in.size()), packed.data(), uint32_t(packed.size()));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(sfHuffman_Decode(packed.data(), n, out.data(), uint32_t(out.size())));
    Report(state, n);
}
BENCHMARK(BM_HuffmanDecode)->Unit(benchmark::kMillisecond);

// The demo data: every file of the source tree's data/ in path order, packed in 64 KiB chunks as
// a compressed stream would pack them. The LZ encoder against zlib at level 6 on the same chunks.
const uint32_t k_demoChunk = 65536;

const std::vector<uint8_t>& DemoCorpus()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(TW_BENCH_DATA_DIR))
        {
            if (entry.is_regular_file())
                paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        std::vector<uint8_t> out;
        for (const auto& path : paths)
        {
            std::ifstream file(path, std::ios::binary);
            out.insert(out.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return data;
}

void ReportDemo(benchmark::State& state, size_t packedSize)
{
    const size_t n = DemoCorpus().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["ratio"] = double(packedSize) / double(n);
    state.counters["MB"] = double(n) / 1e6;
}

void BM_DemoLzCompress(benchmark::State& state)
{
    const auto& in = DemoCorpus();
    sfCodec_AllocWorkArea(k_demoChunk);
    std::vector<uint8_t> out(sfLz_CompressBound(k_demoChunk));
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (size_t at = 0; at < in.size(); at += k_demoChunk)
        {
            const uint32_t n = uint32_t(std::min<size_t>(k_demoChunk, in.size() - at));
            total += 4 + sfLz_Compress(in.data() + at, out.data(), n, uint32_t(out.size()));
        }
    }
    sfCodec_FreeWorkArea();
    ReportDemo(state, total);
}
BENCHMARK(BM_DemoLzCompress)->Unit(benchmark::kMillisecond);

void BM_DemoZlib6Compress(benchmark::State& state)
{
    const auto& in = DemoCorpus();
    std::vector<uint8_t> out(compressBound(k_demoChunk));
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (size_t at = 0; at < in.size(); at += k_demoChunk)
        {
            uLongf n = out.size();
            compress2(out.data(), &n, in.data() + at, uLong(std::min<size_t>(k_demoChunk, in.size() - at)), 6);
            total += 4 + n;
        }
    }
    ReportDemo(state, total);
}
BENCHMARK(BM_DemoZlib6Compress)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
