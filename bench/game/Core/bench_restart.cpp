// A restart of the demo mission ("About to Restart Mission" to "Restart Mission Complete", the
// restart's own timing line) against a fresh load of it (the in-game flow's "loaded in" line), in
// milliseconds, from one run of the game itself on the null device (no sound, every frame): the
// mission loads, plays 60 frames, restarts and plays 60 more.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <string>

namespace
{
// The run's log; empty when the game did not exit cleanly.
std::string RunGame()
{
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string command = std::string("TW_GFX_DEVICE=null ") + build +
                                "/tarnwing -trace -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " +
                                build + "/data -restartAtFrame 60 -frames 120 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::string();
    std::string log;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        log += line;
    return pclose(pipe) == 0 ? log : std::string();
}

double Milliseconds(const std::string& log, const std::regex& pattern)
{
    std::smatch match;
    return std::regex_search(log, match, pattern) ? std::stod(match[1].str()) : -1.0;
}

void BM_DemoRestartVsFreshLoad(benchmark::State& state)
{
    const std::regex load(R"(mission <demo_dogfight> loaded in ([0-9.]+) ms)");
    const std::regex restart(R"(RestartMission - the restart took ([0-9.]+) ms)");
    double loadMs = 0.0;
    double restartMs = 0.0;
    for (auto _ : state)
    {
        const std::string log = RunGame();
        loadMs = Milliseconds(log, load);
        restartMs = Milliseconds(log, restart);
        if (loadMs <= 0.0 || restartMs < 0.0)
        {
            state.SkipWithError("the game run failed or logged no load or restart time");
            return;
        }
    }
    state.counters["fresh_load_ms"] = loadMs;
    state.counters["restart_ms"] = restartMs;
    state.counters["restart_vs_load"] = restartMs / loadMs;
}
BENCHMARK(BM_DemoRestartVsFreshLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
