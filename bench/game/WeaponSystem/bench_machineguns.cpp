// Machine-gun job steps of one frame over 1024 firing guns: the weapon system's stage-5 jobs
// run by the job system with 1 worker and with one per core, against a plain loop that does the
// same arithmetic (shot timer, rate of fire, heat) over plain records on one thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "bench_jobsystem.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "bench_threads.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Measures the gun step in three ways: a hand-written loop, the weapon system's jobs run inline on
// the calling thread, and the same jobs kicked to workers. The last two each build a Guns,
// register its jobs with a batch once, then repeat prepare, run and wait for each step. Gun state
// carries over from pass to pass, so the timers and heat keep moving during a run.
constexpr int32_t kGuns = 1024;
constexpr float kStep = 1.0f / 60.0f;

// The weapon system over one gun record, with one group of kGuns firing guns, all active; half
// are player guns (they heat up).
class Guns
{
public:
    Guns()
    {
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        // Guns is built more than once in a run and its destructor leaves the constants up, so a
        // later one skips this and only sets the two values below.
        if (!dfConstants_IsInitialised())
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        dfConstants_SetFloat(2, kStep);
        dfConstants_SetFloat(3, kStep);
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/weapons");
        m_record = new wsWeaponSpecProxy();
        m_record->SetName("BenchGun");
        m_record->Type = wsWeaponType_MachineGun;
        // The plain loop repeats this 20, 5, 0.5 and the 0.05 of HeatUpRate as literals; change
        // them together or the comparison no longer holds.
        m_record->RateOfFire = 20.0f;
        m_record->OverheatRateOfFire = 5.0f;
        m_record->OverheatThreshold = 0.5f;
        m_record->HeatUpRate = 0.05f;
        m_record->CoolDownRate = 0.1f;
        m_folder->AddObject(m_record, false);
        m_system = wsWeaponSystem::CreateInstance();
        wsWeaponPoint point;
        point.WeaponSpec = m_record;
        for (int32_t i = 0; i < kGuns; ++i)
            m_group.AddWeaponPoint(point);
        m_system->AddMachineGunGroup(&m_group, -1, 0);
        m_system->Initialise();
        for (int32_t i = 0; i < kGuns; ++i)
        {
            m_system->SetMachineGunWeaponActive(i, 1);
            // Staggers the guns in eight groups, 0 to 0.875 in steps of 0.125, so they don't all
            // fire on the same step.
            m_system->GetMachineGunWeapon(i)->StartFiring(float(i % 8) / 8.0f);
        }
    }
    ~Guns()
    {
        // The system goes first because its weapon points refer to the record; the record then
        // leaves the folder before it is deleted, so neither holds a dead pointer.
        wsWeaponSystem::DestroyInstance();
        m_folder->RemoveObject(m_record);
        delete m_record;
    }
    wsWeaponSystem* System() const { return m_system; }

private:
    dbFolder* m_folder;
    wsWeaponSpecProxy* m_record;
    // Passed to the system by address, so it is a member and outlives the system, which the
    // destructor's body destroys.
    wsWeaponGroupProperties m_group;
    wsWeaponSystem* m_system;
};

// The same per-gun work as the kernel, over plain records.
struct PlainGun
{
    bool player;
    bool hot;
    float timer;
    float heat, velocity, velocityLimit;
};

void BM_MachineGunStepPlainLoop(benchmark::State& state)
{
    std::vector<PlainGun> guns(kGuns);
    // Timers start at eighths of the 0.05 s firing period. Gun 0 starts at 0.05 and fires on the
    // first step; gun 7 starts at 0.00625 and fires on the third.
    for (int32_t i = 0; i < kGuns; ++i)
        guns[size_t(i)] = {i % 2 == 0, false, float(8 - i % 8) / 8.0f / 20.0f, 0.0f, 0.0f, 0.05f};
    std::vector<uint8_t> fired(kGuns);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kGuns; ++i)
        {
            PlainGun& g = guns[size_t(i)];
            g.timer += kStep;
            const float h = g.hot ? std::clamp(g.heat, 0.0f, 1.0f) : 0.0f;
            // The share of the way from the 0.5 threshold to full heat. At heat 0.75 it is 0.5, so
            // the rate drops from 20 to 12.5; at full heat it is 5.
            const float o = h > 0.5f ? (h - 0.5f) / 0.5f : 0.0f;
            const float rate = o > 0.0f ? 20.0f + o * (5.0f - 20.0f) : 20.0f;
            bool shot = false;
            if (rate > 0.0f && g.timer > 1.0f / rate)
            {
                // Takes off one period and keeps the rest, so the average rate holds. One shot a
                // step is enough, as a step of 1/60 s is shorter than the shortest period, 0.05 s.
                g.timer -= 1.0f / rate;
                shot = true;
            }
            if (g.player)
            {
                // Steers heat towards 1 with limited acceleration and speed. From rest the wanted
                // 3600 is cut to 3, which brings the velocity to its 0.05 limit in one step, so
                // heat passes the threshold after about 600 steps.
                const float a = std::clamp(((1.0f - g.heat) / kStep - g.velocity) / kStep, -3.0f, 3.0f);
                g.velocity = std::clamp(g.velocity + kStep * a, -g.velocityLimit, g.velocityLimit);
                g.heat += kStep * g.velocity;
                g.hot = g.hot || g.heat > 0.0f;
            }
            fired[size_t(i)] = shot ? 1 : 0;
        }
        benchmark::DoNotOptimize(fired.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
BENCHMARK(BM_MachineGunStepPlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The kernel's loop called directly on one thread (the job system's share is the difference).
void BM_MachineGunStepKernelInline(benchmark::State& state)
{
    Guns guns;
    wsWeaponSystem* system = guns.System();
    std::unique_ptr<JobBatch> batch = std::make_unique<JobBatch>("SimulationGodBatch", 0, 0, 128, 1);
    system->AddJobs(*batch);
    for (auto _ : state)
    {
        system->PrepareJobs(kStep);
        JobBatch_RunInline(*batch);
        system->WaitForJobs();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
BENCHMARK(BM_MachineGunStepKernelInline)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MachineGunStepJobs(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the batch and the weapon system that use
    // its workers.
    ScopedJobSystem jobs(static_cast<int>(state.range(0)));
    Guns guns;
    wsWeaponSystem* system = guns.System();
    JobBatch batch("SimulationGodBatch", 0, 0, 128, 1);
    system->AddJobs(batch);
    for (auto _ : state)
    {
        system->PrepareJobs(kStep);
        batch.Kick();
        system->WaitForJobs();
        // Both waits end before the next pass prepares and kicks the same batch again.
        batch.WaitForAllJobsToFinish(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
// Real time is used because the work is done on worker threads, which the main thread's CPU time
// would not show.
BENCHMARK(BM_MachineGunStepJobs)->Arg(1)->Arg(twBench_Cores())->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
