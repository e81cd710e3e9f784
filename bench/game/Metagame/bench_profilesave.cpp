// A full player profile measured, serialised and saved through the profile manager and the save
// service (byte sum, atomic write with its fsyncs and rename) against the bare atomic write of a
// save file's 32776 bytes: what the profile's own work adds to the disc's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "FileIO/FI_AtomicFile.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "UTL_Serializer.h"

namespace
{
// A temporary XDG_DATA_HOME for the run.
struct SaveHome
{
    SaveHome()
    {
        char pattern[] = "/tmp/bench_profilesave.XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~SaveHome()
    {
        const std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0)
            std::fprintf(stderr, "bench_profilesave: %s was not removed\n", path.c_str());
    }
    std::string path;
};

uint32_t ProfileBytes(mePlayerProfile& profile)
{
    utlSerialSizer sizer;
    profile.Serialise(sizer);
    return sizer.GetSize();
}

// Options, settings, network totals, the planes and ace kills, then missions with their
// statistics until the next would not fit the save.
void FillProfile(mePlayerProfile& profile)
{
    meStatisticsRecord record;
    for (size_t id = 0; id < record.values.size(); ++id)
        record.values[id] = float(id) * 1.5f;
    profile.StoreSetting("GameMode", "Dogfight");
    profile.StoreSetting("Rounds", "3");
    for (int32_t map = 0; map < 8; ++map)
        profile.AddKeyedStatistics(map % 3, ("network_map_" + std::to_string(map)).c_str(), record);
    for (int plane = 0; plane < 45; ++plane)
        profile.UnlockPlane(("plane_unlocked_" + std::to_string(plane)).c_str());
    for (int plane = 0; plane < 40; ++plane)
        profile.RewardPlane(("plane_rewarded_" + std::to_string(plane)).c_str());
    for (int ace = 0; ace < 30; ++ace)
        profile.AddAceKilledAircraft(("ace_" + std::to_string(ace)).c_str());
    profile.StoredAccountName = "pilot@example.org";
    profile.StoredAccountPassword = "hunter2";
    const uint32_t missionBytes = 300;
    for (int mission = 0; ProfileBytes(profile) + missionBytes < mePlayerProfileManager::kProfileBytes; ++mission)
        profile.SetMissionCompleted(("campaign_mission_" + std::to_string(mission)).c_str(), &record, mission % 3, 0);
}

void BM_FullProfileSave(benchmark::State& state)
{
    SaveHome home;
    mePlayerProfileManager* manager = mePlayerProfileManager::CreateInstance(0);
    FillProfile(*manager->GetProfile());
    state.counters["profile_bytes"] = double(ProfileBytes(*manager->GetProfile()));
    for (auto _ : state)
    {
        manager->SaveProfile(1);
        for (int frame = 0; frame < 8 && !manager->IsReady(); ++frame)
            manager->Update(0.0f);
        // The frame that finds it Ready again.
        manager->Update(0.0f);
        if (!manager->IsReady())
            state.SkipWithError("the save did not finish");
    }
    mePlayerProfileManager::DestroyInstance();
}
BENCHMARK(BM_FullProfileSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The profile's share alone: measured and serialised into the save's block.
void BM_FullProfileSerialise(benchmark::State& state)
{
    mePlayerProfileManager* manager = mePlayerProfileManager::CreateInstance(0);
    FillProfile(*manager->GetProfile());
    std::vector<uint8_t> block(mePlayerProfileManager::kDataBytes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ProfileBytes(*manager->GetProfile()));
        utlSerialSaver saver(block.data(), mePlayerProfileManager::kProfileBytes);
        manager->GetProfile()->Serialise(saver);
        benchmark::DoNotOptimize(block.data());
    }
    mePlayerProfileManager::DestroyInstance();
}
BENCHMARK(BM_FullProfileSerialise)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AtomicWriteOfASaveFile(benchmark::State& state)
{
    SaveHome home;
    const std::string path = home.path + "/TRWSAVE.DAT";
    std::vector<uint8_t> bytes(8 + mePlayerProfileManager::kDataBytes, 0x5a);
    const fiAtomicBlock block = {bytes.data(), bytes.size()};
    for (auto _ : state)
        if (fiFile_WriteAtomic(path.c_str(), &block, 1) != 0)
            state.SkipWithError("the write failed");
}
BENCHMARK(BM_AtomicWriteOfASaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
} // namespace

BENCHMARK_MAIN();
