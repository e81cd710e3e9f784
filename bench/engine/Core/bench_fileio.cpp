// File-system benchmarks: fiRead against read(2) on a WAD in the page cache, WAD lookup by name
// against std::unordered_map, and CSV parsing throughput.

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "PK_Packer.h"
#include "Utility/CR_Csv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
// 67,108,864 bytes. Each size from ReadSizes divides it without remainder.
const size_t k_fileSize = 64u << 20;
const int k_lookupFiles = 10000;

// A temporary directory holding "read.wad.w32" (one 64 MiB file) and "names.wad.w32" (10000 empty
// files), with the file system started on it. Made once for the whole run.
struct BenchData
{
    BenchData()
    {
        char pattern[] = "/tmp/tw_bench_fileio_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        directory = pattern;
        // The fixed seed gives the same file contents on each run, so results can be compared.
        std::mt19937 random(1);
        std::vector<pkFile> files(1);
        files[0].m_name = "big.bin";
        files[0].m_data.resize(k_fileSize);
        for (uint8_t& b : files[0].m_data)
            b = static_cast<uint8_t>(random());
        pkBytes wad;
        std::string error;
        // The || makes the write depend on a successful build. Either failure aborts, since the
        // benchmarks can't run without the file.
        if (!pkBuildWad(files, wad, error) || !tlWriteFile(directory + "/read.wad.w32", wad, error))
            std::abort();
        // Drops the 64 MiB entry so the second WAD holds only the empty files.
        files.clear();
        for (int i = 0; i < k_lookupFiles; ++i)
        {
            char name[64];
            // Spreads the files over 37 directories. Index 40 gives
            // "textures/level03/file00040.dds"; the index in the file name keeps each name unique.
            std::snprintf(name, sizeof(name), "textures/level%02d/file%05d.dds", i % 37, i);
            files.push_back(pkFile{name, {}});
            names.push_back(name);
        }
        if (!pkBuildWad(files, wad, error) || !tlWriteFile(directory + "/names.wad.w32", wad, error))
            std::abort();

        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        // The benchmarks open the WADs by bare names such as "read", so the root has to point at
        // this directory before any of them runs.
        fiSetRootPath(directory.c_str());
    }
    // rmdir removes only an empty directory, so a further file written by the constructor needs
    // its own remove here.
    ~BenchData()
    {
        fiSystem_Shutdown();
        std::remove((directory + "/read.wad.w32").c_str());
        std::remove((directory + "/names.wad.w32").c_str());
        rmdir(directory.c_str());
    }

    std::string directory;
    std::vector<std::string> names;
};

BenchData& Data()
{
    static BenchData data;
    return data;
}

void ReadSizes(benchmark::internal::Benchmark* b)
{
    // Gives 16, 64, 256 and so on up to 1,048,576, each four times the last.
    for (int64_t size = 16; size <= (1 << 20); size *= 4)
        b->Arg(size);
}

void BM_fiRead(benchmark::State& state)
{
    // Called for its side effect: it starts the file system and sets the root that fiOpenWad
    // relies on.
    Data();
    fiOpenWad("read", false);
    fiHandle* handle = fiOpen("big.bin", fiOpen_Existing, fiKind_Read);
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> buffer(size);
    for (auto _ : state)
    {
        // A short read marks the end of the file, and the seek starts it over for the next
        // iteration. At 1 MiB, 64 full reads use up the file and the 65th rewinds.
        if (fiRead(handle, buffer.data(), size) != size)
            fiSeek(handle, 0, 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    // The handle belongs to a file inside the WAD, so it is closed before the WAD.
    fiClose(handle);
    fiCloseWad();
}
BENCHMARK(BM_fiRead)->Apply(ReadSizes);

void BM_read2(benchmark::State& state)
{
    // Reads the WAD file from its first byte, not the entry inside it, with the same loop shape as
    // BM_fiRead.
    const int fd = open((Data().directory + "/read.wad.w32").c_str(), O_RDONLY);
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> buffer(size);
    for (auto _ : state)
    {
        if (read(fd, buffer.data(), size) != static_cast<ssize_t>(size))
            lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    close(fd);
}
BENCHMARK(BM_read2)->Apply(ReadSizes);

void BM_WadLookup(benchmark::State& state)
{
    BenchData& data = Data();
    fiOpenWad("names", false);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fiWad_FindEntry(data.names[i].c_str()));
        // 7919 and 10000 share no factor, so each name is visited once before any repeats. The
        // order jumps about: 0, 7919, 5838, 3757.
        i = (i + 7919) % data.names.size();
    }
    fiCloseWad();
}
BENCHMARK(BM_WadLookup);

// The name-key half of a WAD lookup.
void BM_WadNameKey(benchmark::State& state)
{
    BenchData& data = Data();
    size_t i = 0;
    for (auto _ : state)
    {
        // Needs no open WAD, as only the name text is worked on. The step through the names
        // matches BM_WadLookup, so the two times can be set against each other.
        benchmark::DoNotOptimize(fiNormaliseName(0, data.names[i].c_str()));
        i = (i + 7919) % data.names.size();
    }
}
BENCHMARK(BM_WadNameKey);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    BenchData& data = Data();
    std::unordered_map<std::string_view, size_t> map;
    // The keys are views into data.names and own no text. That holds because the names live in a
    // static and are not changed after construction.
    for (size_t n = 0; n < data.names.size(); ++n)
        map.emplace(data.names[n], n);
    size_t i = 0;
    for (auto _ : state)
    {
        // The caller holds a zero-terminated name, as a file-system caller does; no copy is made.
        benchmark::DoNotOptimize(map.find(std::string_view(data.names[i].c_str())));
        i = (i + 7919) % data.names.size();
    }
}
BENCHMARK(BM_UnorderedMapLookup);

// A string-table-like file: a header line, then quoted keys and texts with commas, doubled
// quotes and the odd line break inside quotes.
std::string MakeCsv(size_t bytes)
{
    // Whole rows are added until the size is reached, so the text is never cut inside a quoted
    // field and may run past the requested size by part of a row.
    std::string text = "key,value\n";
    std::mt19937 random(3);
    for (int row = 0; text.size() < bytes; ++row)
    {
        text += "\"UI_TEXT_" + std::to_string(row) + "\",\"";
        // 4 to 15 words a row.
        const int words = 4 + static_cast<int>(random() % 12);
        for (int w = 0; w < words; ++w)
        {
            text += (w > 0 ? " " : "");
            // One word in 17 becomes a doubled-quote text with a comma. For the others a second
            // number is drawn, and one in 29 of them gets a line break.
            text += (random() % 17 == 0) ? "\"\"quoted\"\"," : (random() % 29 == 0 ? "line\nbreak" : "word");
        }
        text += "\"\r\n";
    }
    return text;
}

void BM_CsvParse(benchmark::State& state)
{
    const std::string text = MakeCsv(4u << 20);
    for (auto _ : state)
    {
        // Declared inside the loop so each parse starts with no rows; freeing them is therefore
        // part of the measured time.
        utlCSVParser::Rows rows;
        benchmark::DoNotOptimize(utlCSVParser::Parse(text.data(), text.size(), rows));
        benchmark::DoNotOptimize(rows.data());
    }
    // Uses the real length of the text, which can be a little over 4 MiB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CsvParse)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
