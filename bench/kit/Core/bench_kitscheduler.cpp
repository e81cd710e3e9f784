// The kit scheduler against the plain hand-offs it stands for: 10,000 empty jobs queued from the
// main thread and run by the kit's worker thread, against a std::mutex and std::deque hand-off to
// one consumer thread (woken through a condition variable at each push, as a queued job wakes the
// worker); and one job's round trip (queued, run, its completion seen by the main thread) against
// a std::condition_variable ping-pong between two threads. The kit's jobs are made once and
// queued again each time, as the hand-off's items are plain values.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"

namespace
{
constexpr int kBatch = 10000;

std::atomic<int> g_benchRuns{0};

class benchEmptyJob : public Ostrel::Job
{
public:
    void Execute() override { g_benchRuns.fetch_add(1, std::memory_order_relaxed); }
};

// Holds a kit core with its worker thread for one benchmark.
class benchKitCore
{
public:
    benchKitCore()
    {
        Ostrel::SetUseThreads(true);
        m_core = Ostrel::Core::AcquireInstance();
    }
    ~benchKitCore() { Ostrel::Core::ReleaseInstance(); }
    Ostrel::Scheduler* Scheduler() const { return m_core->GetScheduler(); }

private:
    Ostrel::Core* m_core;
};

void BM_KitScheduler10000Jobs(benchmark::State& state)
{
    benchKitCore kit;
    std::vector<benchEmptyJob*> jobs(kBatch);
    for (benchEmptyJob*& job : jobs)
        job = new benchEmptyJob();
    for (auto _ : state)
    {
        g_benchRuns.store(0);
        for (benchEmptyJob* job : jobs)
        {
            job->Reset();
            job->AddRef();
            kit.Scheduler()->Queue(job);
        }
        while (g_benchRuns.load() < kBatch)
            std::this_thread::yield();
    }
    // The last jobs may still be about to be released by the worker.
    while (kit.Scheduler()->GetTotalQueueSize() > 0)
        std::this_thread::yield();
    for (benchEmptyJob* job : jobs)
        job->WaitForCompletion(Ostrel::Scheduler::NoTimeout), job->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_KitScheduler10000Jobs)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct benchTask
{
    void (*run)(int);
    int argument;
};

void benchCount(int)
{
    g_benchRuns.fetch_add(1, std::memory_order_relaxed);
}

void BM_MutexDequeHandOff10000(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<benchTask> tasks;
    bool stop = false;
    std::thread consumer([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            wake.wait(hold, [&] { return stop || !tasks.empty(); });
            if (tasks.empty())
                return;
            const benchTask task = tasks.front();
            tasks.pop_front();
            hold.unlock();
            task.run(task.argument);
            hold.lock();
        }
    });
    for (auto _ : state)
    {
        g_benchRuns.store(0);
        for (int i = 0; i < kBatch; ++i)
        {
            {
                std::lock_guard<std::mutex> hold(lock);
                tasks.push_back(benchTask{&benchCount, i});
            }
            wake.notify_one();
        }
        while (g_benchRuns.load() < kBatch)
            std::this_thread::yield();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    wake.notify_one();
    consumer.join();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_MutexDequeHandOff10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The main thread waits on a condition variable in both round trips.
struct benchSignal
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
};

void BM_KitJobRoundTrip(benchmark::State& state)
{
    benchKitCore kit;
    static benchSignal* s_signal;
    benchSignal signal;
    s_signal = &signal;
    benchEmptyJob* job = new benchEmptyJob();
    job->SetCompletionCallback(
        [](Ostrel::Job*, uintptr_t*) {
            std::lock_guard<std::mutex> hold(s_signal->lock);
            s_signal->done = true;
            s_signal->changed.notify_one();
        },
        0);
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> hold(signal.lock);
            signal.done = false;
        }
        job->Reset();
        job->AddRef();
        kit.Scheduler()->Queue(job);
        std::unique_lock<std::mutex> hold(signal.lock);
        signal.changed.wait(hold, [&] { return signal.done; });
    }
    while (job->GetRefCount() > 1)
        std::this_thread::yield();
    job->Release();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_KitJobRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ConditionVariablePingPong(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable changed;
    bool request = false;
    bool done = false;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            changed.wait(hold, [&] { return stop || request; });
            if (stop)
                return;
            request = false;
            benchCount(0);
            done = true;
            changed.notify_all();
        }
    });
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> hold(lock);
        done = false;
        request = true;
        changed.notify_all();
        changed.wait(hold, [&] { return done; });
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_all();
    worker.join();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    Ostrel::EventLog::SetLevel(7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
