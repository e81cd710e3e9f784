// Chunk loading throughput: a compressed WAD chunk requested through the chunk loader (read on the
// "Uncached Async" thread, inflated by decompression jobs) against read(2) of the same packed
// bytes plus a single-threaded zlib inflate of the same blocks. Also the demo data's start-up WAD
// when the build's data tree is beside the benchmark.

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Job/JOB_Manager.h"
#include "PK_Packer.h"
#include "bench_threads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Compares ways of getting a packed chunk from disk into memory, unpacked. Data builds one WAD on
// first use, packs it and writes a table and a big file to a temporary directory. BM_ChunkLoader
// then goes through the engine, with a Loader that must exist for as long as requests are made,
// while the two read-then-inflate benchmarks take the block layout from the packed copy in memory
// and read the big file themselves. Set-up and the comparison with the original bytes stay outside
// the timed loops, and throughput is counted in unpacked bytes.
const size_t k_wadFiles = 96;

// A WAD of about 40 MiB that compresses like game data: text and scripts (about 3:1), vertex
// arrays (smooth floats) and already-compressed texture blocks (random, stored as they are).
pkBytes MakeWad()
{
    static const char* const words[] = {"spitfire ", "hurricane ", "squadron ", "altitude ", "heading ",
                                        "flak ",     "bomber ",    "escort ",   "mission ",  "\n"};
    // The seed is fixed and the numbers are reduced with a plain remainder. The C++ standard
    // defines the output of mt19937, so the WAD's contents do not depend on the standard library
    // in use.
    std::mt19937 random(1);
    std::vector<pkFile> files;
    for (size_t i = 0; i < k_wadFiles; ++i)
    {
        pkFile file;
        file.m_name = "level/asset" + std::to_string(i);
        const size_t size = 200000 + random() % 500000;
        // The kinds take turns, so the 96 files split into 32 of each.
        switch (i % 3)
        {
            case 0:
                while (file.m_data.size() < size)
                {
                    const char* word = words[random() % 10];
                    file.m_data.insert(file.m_data.end(), word, word + std::strlen(word));
                }
                break;
            case 1:
            {
                float x = 0.0f;
                while (file.m_data.size() < size)
                {
                    // Each step adds 0 to 0.99, so neighbouring floats differ little and often
                    // share their high bytes, which gives the compressor something to find.
                    x += static_cast<float>(random() % 100) * 0.01f;
                    const uint8_t* p = reinterpret_cast<const uint8_t*>(&x);
                    file.m_data.insert(file.m_data.end(), p, p + sizeof(x));
                }
                break;
            }
            default:
                file.m_data.resize(size);
                for (uint8_t& b : file.m_data)
                    b = static_cast<uint8_t>(random());
                break;
        }
        // The text and float loops append whole words and whole floats and can run a few bytes
        // over, so the file is cut to its exact size here.
        file.m_data.resize(size);
        files.push_back(std::move(file));
    }
    pkBytes wad;
    std::string error;
    if (!pkBuildWad(files, wad, error))
        std::abort();
    return wad;
}

// The packed WAD in "<dir>/chunks.big.w32" as chunk "wads/bench.wad.w32.chunk".
struct BenchData
{
    BenchData()
    {
        // mkdtemp writes the chosen name into this buffer, so it must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tw_bench_chunkload_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        directory = pattern;
        pkChunk chunk;
        chunk.m_name = "wads/bench.wad.w32.chunk";
        chunk.m_main = MakeWad();
        chunk.m_compress = true;
        unpacked = chunk.m_main.size();
        original = chunk.m_main;
        std::string error;
        // This packed copy is kept so that the read-then-inflate benchmarks know the block layout.
        // The big file is packed separately by pkBuildBigFileToc, and those benchmarks depend on
        // both holding the same bytes for the chunk.
        if (!pkCompressSubChunk(chunk.m_main, packed, error))
            std::abort();
        pkTocOptions options;
        options.m_bigFileName = "chunks";
        pkBytes toc;
        std::vector<pkBytes> bigFiles;
        if (!pkBuildBigFileToc({chunk}, options, toc, bigFiles, error) ||
            !tlWriteFile(directory + "/chunks.toc.w32", toc, error) ||
            !tlWriteFile(directory + "/chunks.big.w32", bigFiles[0], error))
            std::abort();
    }
    ~BenchData()
    {
        // The files go first, since rmdir removes only an empty directory.
        std::remove((directory + "/chunks.toc.w32").c_str());
        std::remove((directory + "/chunks.big.w32").c_str());
        rmdir(directory.c_str());
    }

    std::string directory;
    size_t unpacked = 0;
    pkBytes original; // what every loader must produce
    pkPackedSubChunk packed;
};

// Built by the first benchmark that asks, before its timed loop, and kept until the program exits,
// when the destructor removes the temporary files.
BenchData& Data()
{
    static BenchData data;
    return data;
}

// The job manager with a given number of workers, and the file system on a table.
class Loader
{
public:
    // The job manager starts before the file system. The defaults are filled in before single
    // options are changed, and the big files are opened only if the table has loaded. A failure is
    // kept for Ok, which callers must check before making a request.
    Loader(int32_t workers, const std::string& root, const char* table, const char* bigFiles)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        jobManager::CreateInstance(settings)->Start();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_BigFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        fiSetRootPath(root.c_str());
        m_ok = fiAsync_LoadTableOfContents(table) && fiAsync_OpenBigFiles(bigFiles);
    }
    ~Loader()
    {
        // Reverse order of the constructor: the file system stops while the job manager still
        // exists.
        fiSystem_Shutdown();
        jobManager::DestroyInstance();
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Blocks until the request has finished. The destination must have room for the whole unpacked
// chunk. A status of 0 means still pending, 1 means success, and any other value is reported as
// failure.
bool LoadChunk(const char* name, uint8_t* destination)
{
    const uint32_t id = fiAsync_RequestChunk(name, destination, nullptr, 0);
    int32_t status;
    // Poll as a game frame does, without taking a core from the loader: a waiter that only yields
    // competes with the reading thread and the workers when they fill every core.
    while ((status = fiAsync_GetRequestStatus(id)) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    fiAsync_Update();
    return status == 1;
}

void BM_ChunkLoader(benchmark::State& state)
{
    BenchData& data = Data();
    Loader loader(static_cast<int32_t>(state.range(0)), data.directory, "chunks", "chunks");
    if (!loader.Ok())
    {
        state.SkipWithError("the table does not load");
        return;
    }
    std::vector<uint8_t> destination(data.unpacked);
    for (auto _ : state)
    {
        if (!LoadChunk("wads/bench.wad.w32.chunk", destination.data()))
        {
            state.SkipWithError("the request failed");
            // SkipWithError does not end a range-based loop over the state, so the function has to
            // leave it itself.
            return;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    // Checks what the last iteration left in the buffer, after the loop so that the comparison is
    // not timed.
    if (!std::equal(destination.begin(), destination.end(), data.original.begin(), data.original.end()))
        state.SkipWithError("the loaded chunk differs from the packed WAD");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.unpacked));
    state.counters["ratio"] = static_cast<double>(data.unpacked) / static_cast<double>(data.packed.m_bytes.size());
}
// Reading and inflating happen on other threads while this one mostly sleeps, so its CPU time
// would say little; wall-clock time is used instead.
BENCHMARK(BM_ChunkLoader)->ArgName("workers")->Apply(twBench_ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// read(2) of the packed bytes, then one zlib stream inflating every block in turn.
void BM_ReadThenInflate(benchmark::State& state)
{
    BenchData& data = Data();
    const pkBytes& layout = data.packed.m_bytes;
    // Rounded up, so a partial last block counts: 65,537 bytes make 2 blocks.
    const size_t blocks = (data.unpacked + 65535) / 65536;
    uint32_t words;
    // The first 32-bit word gives the length of the leading word list, itself included, so the
    // block table starts at byte 4 * words.
    std::memcpy(&words, layout.data(), 4);
    std::vector<uint32_t> pieces(1, data.packed.m_firstPiece);
    for (uint32_t i = 1; i < words; ++i)
    {
        uint32_t length;
        std::memcpy(&length, layout.data() + 4 * i, 4);
        pieces.push_back(length);
    }
    // One 16-bit packed length per block. Zero marks a block stored as it is, whose length is then
    // its unpacked size.
    std::vector<uint16_t> table(blocks);
    std::memcpy(table.data(), layout.data() + 4 * words, 2 * blocks);
    // Block data starts at the next multiple of 16 after the table: with 3 words and 5 blocks, 12
    // + 10 = 22 bytes round up to 32.
    const size_t firstBlock = (4 * words + 2 * blocks + 15) / 16 * 16;

    std::vector<uint8_t> packed(layout.size());
    std::vector<uint8_t> destination(data.unpacked);
    const std::string path = data.directory + "/chunks.big.w32";
    z_stream stream = {};
    // Negative window bits tell zlib to expect raw deflate data, without a zlib header or
    // checksum; 15 allows the full 32 KiB window.
    inflateInit2(&stream, -15);
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t got = 0;
        while (got < packed.size())
        {
            // pread may return less than asked, so the loop goes on from what it has got. The
            // chunk's packed bytes start 16 bytes into the big file.
            const ssize_t n = pread(fd, packed.data() + got, packed.size() - got, static_cast<off_t>(16 + got));
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        size_t cursor = firstBlock;
        for (size_t i = 0; i < blocks; ++i)
        {
            // Full blocks hold 65,536 bytes and the last one the rest: of 100,000 bytes, block 1
            // gets 34,464.
            const size_t output = std::min<size_t>(65536, data.unpacked - 65536 * i);
            const size_t length = table[i] != 0 ? table[i] : output;
            if (table[i] == 0)
                std::memcpy(destination.data() + 65536 * i, packed.data() + cursor, output);
            else
            {
                // Every compressed block is a deflate stream of its own. A reset prepares for the
                // next one while keeping the memory zlib has allocated.
                inflateReset(&stream);
                stream.next_in = packed.data() + cursor;
                stream.avail_in = static_cast<uInt>(length);
                stream.next_out = destination.data() + 65536 * i;
                stream.avail_out = static_cast<uInt>(output);
                if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
                {
                    state.SkipWithError("inflate failed");
                    break;
                }
            }
            // Blocks are padded to 16 bytes, so one of 1,000 bytes moves the cursor by 1,008.
            cursor += (length + 15) / 16 * 16;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.unpacked));
}
BENCHMARK(BM_ReadThenInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the chunk loader: pread(2) of the packed bytes, then libdeflate on
// the same 64 KiB blocks shared out over the given number of threads.
void BM_ReadThenLibdeflate(benchmark::State& state)
{
    BenchData& data = Data();
    const pkBytes& layout = data.packed.m_bytes;
    const size_t blocks = (data.unpacked + 65535) / 65536;
    uint32_t words;
    std::memcpy(&words, layout.data(), 4);
    std::vector<uint16_t> table(blocks);
    std::memcpy(table.data(), layout.data() + 4 * words, 2 * blocks);
    // Where each block starts in the packed bytes.
    std::vector<size_t> starts(blocks);
    // A block's place depends on the lengths of all blocks before it. Adding them up in advance
    // lets each thread go straight to its own blocks.
    size_t cursor = (4 * words + 2 * blocks + 15) / 16 * 16;
    for (size_t i = 0; i < blocks; ++i)
    {
        starts[i] = cursor;
        const size_t output = std::min<size_t>(65536, data.unpacked - 65536 * i);
        cursor += ((table[i] != 0 ? table[i] : output) + 15) / 16 * 16;
    }

    const int threads = static_cast<int>(state.range(0));
    // One for each thread, because a libdeflate decompressor must not be used by two threads at
    // once.
    std::vector<libdeflate_decompressor*> decompressors(threads);
    for (libdeflate_decompressor*& d : decompressors)
        d = libdeflate_alloc_decompressor();
    std::vector<uint8_t> packed(layout.size());
    std::vector<uint8_t> destination(data.unpacked);
    const std::string path = data.directory + "/chunks.big.w32";
    std::atomic<bool> failed{false};
    // Thread t takes every block whose index leaves t when divided by the thread count: with 4
    // threads, thread 1 does 1, 5, 9 and so on. Their output ranges do not overlap, so only the
    // failure flag is shared. The null size pointer makes libdeflate demand exactly the expected
    // output length.
    auto inflate = [&](int t)
    {
        for (size_t i = static_cast<size_t>(t); i < blocks; i += static_cast<size_t>(threads))
        {
            const size_t output = std::min<size_t>(65536, data.unpacked - 65536 * i);
            if (table[i] == 0)
                std::memcpy(destination.data() + 65536 * i, packed.data() + starts[i], output);
            else if (libdeflate_deflate_decompress(decompressors[t], packed.data() + starts[i], table[i],
                                                   destination.data() + 65536 * i, output,
                                                   nullptr) != LIBDEFLATE_SUCCESS)
                failed.store(true);
        }
    };
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t got = 0;
        while (got < packed.size())
        {
            const ssize_t n = pread(fd, packed.data() + got, packed.size() - got, static_cast<off_t>(16 + got));
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        // Threads are started anew in each iteration and their cost is timed. The calling thread
        // does share 0, so one thread means no helpers. All are joined before the next read
        // overwrites the packed buffer.
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(inflate, t);
        inflate(0);
        for (std::thread& h : helpers)
            h.join();
        benchmark::DoNotOptimize(destination.data());
    }
    for (libdeflate_decompressor* d : decompressors)
        libdeflate_free_decompressor(d);
    if (failed.load())
        state.SkipWithError("inflate failed");
    else if (!std::equal(destination.begin(), destination.end(), data.original.begin(), data.original.end()))
        state.SkipWithError("the inflated bytes differ from the packed WAD");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.unpacked));
}
BENCHMARK(BM_ReadThenLibdeflate)->ArgName("threads")->Apply(twBench_ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo data's compressed start-up WAD, when the build's data tree is there: per-request cost.
std::string DemoDataRoot()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    // readlink does not terminate the string, which is why one byte of the buffer was held back.
    path[length] = '\0';
    std::string executable(path);
    // The path is relative to the executable and not to the working directory: /b/bin/bench looks
    // in /b/bin/../data. An empty result means the table is not there.
    const std::string root = executable.substr(0, executable.find_last_of('/')) + "/../data";
    struct stat st;
    return stat((root + "/final/chunks.toc.w32").c_str(), &st) == 0 ? root : std::string();
}

void BM_DemoStartupWad(benchmark::State& state)
{
    const std::string root = DemoDataRoot();
    if (root.empty())
    {
        state.SkipWithError("no demo data beside the benchmark");
        return;
    }
    Loader loader(1, root, "final/chunks", "final/chunks");
    // The size comes from the table and sets the size of the buffer; zero is treated as a failed
    // load.
    const uint32_t size = fiAsync_GetChunkSize("wads/startup.wad.w32.chunk");
    if (!loader.Ok() || size == 0)
    {
        state.SkipWithError("the demo data does not load");
        return;
    }
    std::vector<uint8_t> destination(size);
    for (auto _ : state)
    {
        if (!LoadChunk("wads/startup.wad.w32.chunk", destination.data()))
        {
            state.SkipWithError("the request failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_DemoStartupWad)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_MAIN();
