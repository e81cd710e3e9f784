#pragma once
// The main of the benchmarks that measure one game frame's update: each run also reports
// "us_per_frame" (its time) and "frame_fraction" (its share of a 33.3 ms frame; the peer of these
// benchmarks is the frame budget itself).
#include <benchmark/benchmark.h>

#include <vector>

inline int twBench_FrameMain(int argc, char** argv)
{
    constexpr double frameMicroseconds = 1e6 / 30.0;
    benchmark::Initialize(&argc, argv);
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            std::vector<Run> copy = runs;
            for (Run& run : copy)
            {
                const double us = run.GetAdjustedRealTime();
                run.counters["us_per_frame"] = benchmark::Counter(us);
                run.counters["frame_fraction"] = benchmark::Counter(us / frameMicroseconds);
            }
            ConsoleReporter::ReportRuns(copy);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
