#include "AI/Mission/AI_MissionManagers.h"

#include "Tracing/CR_Log.h"

std::vector<std::string>& aiManagerRecord_Get()
{
    static std::vector<std::string> record;
    return record;
}

void aiManagerRecord_Add(const char* name, bool created)
{
    aiManagerRecord_Get().push_back(std::string(created ? "+" : "-") + name);
}

std::vector<std::string>& aiStandInCalls_Get()
{
    static std::vector<std::string> calls;
    return calls;
}

void aiStandInCalls_Add(const char* call)
{
    // The record serves tests, which clear it before they read; in a running game nobody
    // clears it, so it stops growing once full instead of taking memory every frame.
    constexpr size_t kMaxRecordedCalls = 4096;
    std::vector<std::string>& calls = aiStandInCalls_Get();
    if (calls.size() < kMaxRecordedCalls)
        calls.emplace_back(call);
}
