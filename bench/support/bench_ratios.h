#pragma once
// Runs the benchmarks and, after the usual table, prints how many times faster each run is than
// its plain counterpart: the run whose name has the plain word in place of the fast one (for
// example "BM_SegmentGrid/1" against "BM_SegmentAll/1"), both measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class benchRatioReporter : public benchmark::ConsoleReporter
{
public:
    benchRatioReporter(std::string fast, std::string plain) : m_fast(std::move(fast)), m_plain(std::move(plain)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.report_label};
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nplain / %s (times faster):\n", m_fast.c_str());
        for (const auto& [name, fast] : m_times)
        {
            const size_t at = name.find(m_fast);
            if (at == std::string::npos)
                continue;
            std::string plainName = name;
            plainName.replace(at, m_fast.size(), m_plain);
            const auto plain = m_times.find(plainName);
            if (plain == m_times.end() || !(fast.time > 0.0))
                continue;
            std::printf("  %-40s %-20s %10.1f x\n", name.c_str(), fast.label.c_str(), plain->second.time / fast.time);
        }
    }

private:
    struct Timed
    {
        double time;
        std::string label;
    };
    std::string m_fast, m_plain;
    std::map<std::string, Timed> m_times;
};

// benchmark's own main with the ratio table; false on unknown arguments.
inline bool benchRatios_Run(int argc, char** argv, const char* fast, const char* plain)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchRatioReporter reporter(fast, plain);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
