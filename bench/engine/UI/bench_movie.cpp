// Reading a UI movie of 5,000 records (about 1 MB: place commands with long names) from its file,
// against copying the same file into memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI_Movie.h"

namespace
{
// Writes a generated movie to a fixed path once and then times reading it back. One benchmark
// loads the bytes and parses them into an animation, the other only loads them, so the difference
// between the two is the cost of parsing. Prepare must run before either touches the file.
const char* k_path = "/tmp/tw_bench_movie.qla.w32";

std::vector<uint8_t> MakeMovie()
{
    std::string xml = "<movie width=\"1280\" height=\"720\"><timeline>";
    const std::string name(120, 'n');
    // Depths are all different, while the character number repeats every 97 records: record 100
    // refers to character 3.
    for (int i = 0; i < 5000; ++i)
        xml += "<qlnPlaceShape depth=\"" + std::to_string(i) + "\" character=\"" + std::to_string(i % 97) +
               "\" matrix=\"1\" tx=\"" + std::to_string(i) + "\" name=\"" + name + "\"/>";
    xml += "</timeline></movie>";
    std::vector<uint8_t> movie;
    std::string error;
    if (!twuiMovie_Build(xml, movie, error))
        std::abort();
    return movie;
}

bool ReadWhole(std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(k_path, "rb");
    if (file == nullptr)
        return false;
    std::fseek(file, 0, SEEK_END);
    // Seeking to the end gives the size. The caller reuses its vector, so once it has grown, later
    // reads of the same file need no new allocation.
    bytes.resize(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

void Prepare()
{
    // A static initialiser runs once per process, so the second benchmark finds the file written
    // and the resource types registered. Any failure to write aborts, as there would be nothing to
    // measure.
    static const bool made = [] {
        crLog_Startup();
        crLog_SetOutputSink([](const char*) {});
        qlnRegisterResourceTypes();
        const std::vector<uint8_t> movie = MakeMovie();
        std::FILE* file = std::fopen(k_path, "wb");
        if (file == nullptr || std::fwrite(movie.data(), 1, movie.size(), file) != movie.size())
            std::abort();
        std::fclose(file);
        return true;
    }();
    (void)made;
}

void BM_MovieRead(benchmark::State& state)
{
    Prepare();
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        // Constructed inside the loop, so building and destroying the animation are part of the
        // measured time.
        qlnAnimation animation;
        // The record count is checked as well, so a read that reports success with missing
        // commands is still an error.
        if (!ReadWhole(bytes) || !qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), k_path, animation) ||
            animation.m_commands.size() != 5000)
            state.SkipWithError("the movie did not read");
        benchmark::DoNotOptimize(animation.m_commands.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_MovieRead)->Unit(benchmark::kMillisecond);

void BM_FileCopy(benchmark::State& state)
{
    Prepare();
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        if (!ReadWhole(bytes))
            state.SkipWithError("the file did not read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
