// The effect system's five frame steps (visibility, schedules, the emitter jobs, their wait,
// bounds) over 1,024 live instances of an effect of four timed components, against the 33.3 ms
// frame of the game. One iteration is one frame; the instances are held and restart when they
// finish, so the pool stays full. "frame_fraction" is the share of a 33.3 ms frame (the peer of
// this benchmark is the frame budget itself). Run with and without job workers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Job/JOB_Manager.h"
#include "SL_Effects.h"
#include "System/SL_TimedComponent.h"
#include "bench_frame.h"

namespace
{
std::unique_ptr<slEffectPrototype> benchParticles_Prototype()
{
    auto prototype = std::make_unique<slEffectPrototype>(nullptr);
    prototype->SetName("bench");
    for (int32_t i = 0; i < 4; ++i)
    {
        auto* component = new slTimedComponentPrototype(0.5f + 0.25f * float(i));
        prototype->AddComponent(component);
        slEffectScheduleItem& item = prototype->GetSchedule().AddItem();
        item.component = component;
        item.begin = 0.1f * float(i);
        item.lifetime = 2.0f;
    }
    slEffectScheduleEvent& event = prototype->GetSchedule().AddEvent();
    event.time = 0.5f;
    return prototype;
}

void BM_EffectFrame(benchmark::State& state)
{
    const int32_t workers = int32_t(state.range(0));
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    if (workers > 0)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        manager.reset(jobManager::CreateInstance(settings));
        manager->Start();
    }
    auto prototype = benchParticles_Prototype();
    {
        slEffectSystem system(slEffectSystemSettings{6291456u, 4, 1024, 1024});
        std::vector<slEffectInstance*> live;
        for (int32_t i = 0; i < 1024; ++i)
        {
            slEffectInstance* instance = system.CreateInstance(prototype.get(), nullptr);
            ++instance->useCount;
            instance->SetPosition(float(i % 32) * 10.0f, 0.0f, float(i / 32) * 10.0f);
            live.push_back(instance);
        }
        constexpr float dt = 1.0f / 30.0f;
        for (auto _ : state)
        {
            system.UpdateVisibility(dt, nullptr, 0, nullptr);
            system.UpdateSchedules(dt);
            system.KickEmitters(dt);
            system.WaitForEmitters(dt);
            system.UpdateBounds(dt);
            for (slEffectInstance* instance : live)
                if (instance->IsFinished() && (instance->GetFlags() & slEffectInstanceFlag_RestartRequested) == 0)
                    instance->Restart();
        }
        state.counters["instances"] = double(system.GetInstanceCount());
        for (slEffectInstance* instance : live)
            --instance->useCount;
    }
}
BENCHMARK(BM_EffectFrame)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    return twBench_FrameMain(argc, argv);
}
