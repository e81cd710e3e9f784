// Texture packs on llvmpipe (EGL surfaceless). Creation: a pack of 64 DXT1 images of 128 x 128
// with their chains bound to their dictionary records at once, against creating the same DDS
// images one by one by name (pmTexture_CreateFromMemory); both wait for the driver (glFinish).
// Poll: one pmTexturePack_UpdateAll over packs whose reads are all still queued (the loader
// thread is held), against an empty loop over as many records.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PK_Packer.h"
#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackBuild.h"
#include "bench_headless.h"

namespace
{
// Times building a texture pack in one call, building the same images one at a time, and polling
// packs whose data has not arrived. PackBench makes the device, the DDS files and the two pack
// parts once, and the benchmarks share it. The poll run also starts the file system on a temporary
// folder, swaps in file functions that stall the loader thread, queues its loads, times the poll
// and then undoes these steps. The hooks and the hold must be in place before the first load is
// queued.
constexpr int kPackTextures = 64;
constexpr uint32_t kEdge = 128;

struct PackBench
{
    PackBench()
    {
        control = benchHeadlessControl(64, 64);
        pmTexturePack_Startup(256, 2048);
        std::vector<pmTexturePackSource> sources;
        for (int i = 0; i < kPackTextures; ++i)
        {
            pmDdsImage image = {pmD3DFormat_DXT1, kEdge, kEdge, 1, pmDds_FullChain(kEdge, kEdge), 1, false, false,
                                nullptr, 0};
            // Surface 1 would start where surface 0 ends, so its offset is the byte size of one
            // whole chain: DXT1 at 8 bytes per 4 x 4 block gives 8192 + 2048 + 512 + 128 + 32 + 8
            // + 8 + 8 = 10936.
            std::vector<uint8_t> data(pmDds_SurfaceOffset(image, 1, 0));
            // Bits 24 to 31 of the product become the byte: for i = 0, b = 1 gives 158 and b = 2
            // gives 60. Image 1 starts with what is byte 131 of image 0, so the contents differ.
            for (size_t b = 0; b < data.size(); ++b)
                data[b] = uint8_t((b + size_t(i) * 131u) * 2654435761u >> 24);
            image.data = data.data();
            image.dataSize = data.size();
            pmTexturePackSource source;
            source.name = "bench/pack/" + std::to_string(i);
            pmDds_Write(image, &source.image);
            source.info[0] = kEdge;
            // Name and file are copied out before the move below, which may leave source empty.
            names.push_back(source.name);
            files.push_back(source.image);
            sources.push_back(std::move(source));
        }
        std::string error;
        pmTexturePack_BuildParts(sources, &header, &images, &error);
    }

    pmRenderControl* control = nullptr;
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> files;
    std::vector<uint8_t> header;
    std::vector<uint8_t> images;
};

PackBench& GetPackBench()
{
    static PackBench bench;
    return bench;
}

void SetCounters(benchmark::State& state, const PackBench& bench)
{
    // Both creation runs are credited with the pack's image bytes and 64 textures an iteration, so
    // their rates compare directly: 100 iterations in 2 s would show 3200 textures/s.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.images.size()));
    state.counters["textures/s"] =
        benchmark::Counter(double(state.iterations()) * kPackTextures, benchmark::Counter::kIsRate);
}

void BM_PackCreate_Tarnwing(benchmark::State& state)
{
    PackBench& bench = GetPackBench();
    if (bench.control == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        pmTexturePack* pack = pmTexturePack_CreateFromMemorySized(bench.header.data(), uint32_t(bench.header.size()),
                                                                   bench.images.data(), uint32_t(bench.images.size()));
        // The wait is inside the timed loop so that uploads still queued in the driver count. The
        // destroy is timed too, and keeps packs from piling up over the iterations.
        pmGL.Finish();
        pmTexturePack_Destroy(pack);
    }
    SetCounters(state, bench);
}
BENCHMARK(BM_PackCreate_Tarnwing)->Unit(benchmark::kMillisecond);

void BM_PackCreate_OneByOne(benchmark::State& state)
{
    PackBench& bench = GetPackBench();
    if (bench.control == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::vector<pmTexture*> textures(kPackTextures);
    for (auto _ : state)
    {
        for (int i = 0; i < kPackTextures; ++i)
            textures[i] = pmTexture_CreateFromMemory(bench.names[i].c_str(), bench.files[i].data(), bench.files[i].size());
        pmGL.Finish();
        for (pmTexture* texture : textures)
            pmTexture_Destroy(texture);
    }
    SetCounters(state, bench);
}
BENCHMARK(BM_PackCreate_OneByOne)->Unit(benchmark::kMillisecond);

// The loader thread's file access waits while this is set, so every request stays pending.
std::atomic<bool> s_holdLoader{false};
fiPlatformOps s_realOps;
// Only the loader thread waits here; other threads go straight through. Once the flag clears, the
// wait ends after roughly one more sleep.
void HoldLoader()
{
    while (s_holdLoader.load() && fiAsync_IsLoaderThread())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}
void* HeldOpen(const char* path, int32_t mode, int32_t kind)
{
    HoldLoader();
    return s_realOps.m_open(path, mode, kind);
}
size_t HeldRead(void* handle, void* buffer, size_t length)
{
    HoldLoader();
    return s_realOps.m_read(handle, buffer, length);
}
size_t HeldReadAt(void* handle, void* buffer, size_t length, uint64_t offset)
{
    HoldLoader();
    return s_realOps.m_readAt(handle, buffer, length, offset);
}

// As many pending packs as the loader has request slots (one is kept free).
constexpr int kPending = fiAsync_MaxRequests - 1;

void BM_PackPoll_Tarnwing(benchmark::State& state)
{
    PackBench& bench = GetPackBench();
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_LooseFiles;
    options.m_maxAsyncRequests = fiAsync_MaxRequests;
    fiSystem_Startup(&options);
    char folder[] = "/tmp/tw_bench_texpack_XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    fiSetRootPath(folder);
    // A pack of one image: when the loader is let go, every pack is created at once.
    std::vector<uint8_t> header, images;
    std::string error;
    pmTexturePack_BuildParts({pmTexturePackSource{"bench/poll", bench.files[0], {kEdge, 0}}}, &header, &images, &error);
    pkChunk chunk;
    chunk.m_name = "bench/p.texpack.w32.chunk";
    chunk.m_main = header;
    chunk.m_video = images;
    pkTocOptions tocOptions;
    tocOptions.m_seed = 0x35;
    tocOptions.m_bigFileName = "chunks";
    pkBytes toc;
    std::vector<pkBytes> loose;
    const std::string root = folder;
    // The tests run left to right and stop at the first failure, so loose[0] is read only after
    // the build has succeeded, and the table is on disk before it is loaded.
    if (!pkBuildLooseToc({chunk}, tocOptions, toc, error, &loose) || !tlWriteFile(root + "/chunks/chunks.toc.w32", toc, error) ||
        !tlWriteFile(root + "/chunks/" + chunk.m_name, loose[0], error) ||
        !fiAsync_LoadTableOfContents("chunks/chunks") || !fiAsync_OpenBigFiles("chunks/chunks"))
    {
        state.SkipWithError("no table of contents");
        fiSystem_Shutdown();
        return;
    }
    fiPlatformOps* ops = fiSystem_GetPlatformOps();
    // The real table is saved before any entry is replaced, since the held functions forward
    // through this copy; saving it later would make them call themselves.
    s_realOps = *ops;
    ops->m_open = HeldOpen;
    ops->m_read = HeldRead;
    // A null m_readAt stays null: a hook in its place would announce positional reads and then
    // call through a null pointer.
    ops->m_readAt = s_realOps.m_readAt != nullptr ? HeldReadAt : nullptr;
    s_holdLoader = true;
    std::vector<pmTexturePack*> packs;
    std::vector<void*> buffers;
    for (int i = 0; i < kPending; ++i)
    {
        // Buffers go in as pairs, header part at the even index and image part at the odd one:
        // pack 2 uses 4 and 5. The clean-up loop relies on this to hand each half to its matching
        // free function.
        buffers.push_back(mem_Allocate(header.size()));
        buffers.push_back(memVram_AllocateAligned(images.size(), 1));
        packs.push_back(pmTexturePack_LoadAsync(chunk.m_name.c_str(), buffers[buffers.size() - 2], buffers.back(), 0));
    }
    for (auto _ : state)
        pmTexturePack_UpdateAll();
    state.counters["pending"] = double(pmTexturePack_GetPendingCount());
    // The hold is lifted first so the loader can move again, then the packs go before the buffers
    // they were given to load into.
    s_holdLoader = false;
    for (pmTexturePack* pack : packs)
        pmTexturePack_Destroy(pack);
    *ops = s_realOps;
    for (size_t i = 0; i < buffers.size(); i += 2)
    {
        mem_Free(buffers[i]);
        memVram_Free(buffers[i + 1]);
    }
    fiSystem_Shutdown();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PackPoll_Tarnwing)->Unit(benchmark::kMicrosecond);

// The floor: a loop that reads one word of each of as many records.
void BM_PackPoll_EmptyLoop(benchmark::State& state)
{
    std::vector<pmTexturePack> records(kPending);
    for (auto _ : state)
    {
        // The index is signed so that the countdown can end below zero, and DoNotOptimize keeps
        // each read from being removed.
        for (int i = kPending - 1; i >= 0; --i)
            benchmark::DoNotOptimize(records[size_t(i)].flags);
    }
}
BENCHMARK(BM_PackPoll_EmptyLoop)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
