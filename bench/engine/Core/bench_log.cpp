// Log lines per second into a sink that drops them, against fprintf to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// Times the engine log through a sink that drops its lines, once for a full info line and once for
// a repeat, with fprintf to /dev/null as the yardstick. Both log benchmarks swap NullSink in
// before the timed loop and put the previous sink back after it. main brings up the log and an
// environment with logging forced on before the benchmarks run, and takes them down in reverse
// order.
void NullSink(const char* line)
{
    benchmark::DoNotOptimize(line);
}

void BM_crLog_InfoToNullSink(benchmark::State& state)
{
    crLogOutputSink previous = crLog_SetOutputSink(NullSink);
    int i = 0;
    for (auto _ : state)
    {
        crLog_Info("aiPlane::Update - target %d lost at range %.2f (%s)\n", i++, 1234.5f, "bandit");
    }
    crLog_SetOutputSink(previous);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_crLog_InfoToNullSink);

// A rate-limited call site whose repeats are suppressed: a counter and a comparison.
void BM_crLog_SuppressedRepeat(benchmark::State& state)
{
    crLogOutputSink previous = crLog_SetOutputSink(NullSink);
    int32_t counter = 6;
    for (auto _ : state)
    {
        // The counter stays within 6 to 999: a step from 999 to 1000 falls back to 6, so counts 1
        // to 5 never reach the check.
        if (++counter > 999)
            counter = 6;
        if (crLog_ShouldReportRepeat(crLog_LevelWarning, counter))
            crLog_WarningRepeated(counter, "repeat %d\n", counter);
    }
    crLog_SetOutputSink(previous);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_crLog_SuppressedRepeat);

void BM_fprintf_DevNull(benchmark::State& state)
{
    FILE* file = fopen("/dev/null", "w");
    int i = 0;
    for (auto _ : state)
    {
        fprintf(file, "%s(%d)\t: %-5s\t-\taiPlane::Update - target %d lost at range %.2f (%s)\n", __FILE__, __LINE__,
                "INFO", i++, 1234.5f, "bandit");
    }
    fclose(file);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fprintf_DevNull);
}  // namespace

int main(int argc, char** argv)
{
    // Goes first because it takes the benchmark flags out of argc and argv, leaving the rest for
    // the environment.
    benchmark::Initialize(&argc, argv);
    crLog_Startup();
    enEnvironment_Create(argc, argv)->SetLoggingForced(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    enEnvironment_Delete();
    crLog_Shutdown();
    return 0;
}
