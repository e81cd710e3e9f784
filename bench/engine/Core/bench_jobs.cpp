// The job system: empty-kernel throughput of batches (one list, and eight lists
// in stages) and pool jobs against a serial loop, a std::thread pool and
// oneTBB's parallel_for; kick-to-complete latency of a one-job batch; inflating
// 16 MiB of 64 KiB raw-deflate blocks through decompression jobs against one
// zlib call and libdeflate.
// Worker counts: 1 (the shipped configuration), 2, 4 ... up to one per processor of the CPU mask.
// Against oneTBB and the thread pools the batches run with the waiting thread only waiting:
// n workers are n threads running jobs, as oneTBB's n (its caller is one of them).
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "bench_jobsystem.h"
#include "Job/JOB_Scheduler.h"
#include "bench_threads.h"

namespace
{
// Divides evenly by the 8 stages (2048 jobs each) and by the 32-call chunks of StdThreadPool (512
// chunks), so each variant runs the same number of calls.
constexpr int kJobs = 16384;

// Does nothing, so the time measured with it is the cost of handing out and finishing jobs.
void EmptyKernel(const JobKernelArgs*) {}
const JobType EmptyJob = {EmptyKernel, "EmptyJob"};

// About half a microsecond of arithmetic, written to the parameter area.
void LightKernel(const JobKernelArgs* args)
{
    // Starting from a value known only at run time stops the compiler from working out the result
    // in advance.
    float x = static_cast<float>(args->threadNumber);
    // Each step needs the result of the one before, so the iterations can't be run side by side.
    for (int i = 0; i < 256; ++i)
        x = x * 0.999f + 0.5f;
    // Storing the result makes the arithmetic count as used; without it the loop could be dropped.
    Job_SetFloat(args->parameterArea, Job_ScalarWord, x);
}
const JobType LightJob = {LightKernel, "LightJob"};

// Wall-clock time is used because the work happens on other threads, which the CPU time of the
// benchmark's own thread would leave out.
void WorkerArgs(benchmark::internal::Benchmark* b)
{
    twBench_ThreadArgs(b);
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// ---------------------------------------------------------------------------
// Throughput of empty jobs.

void BM_SerialLoop(benchmark::State& state)
{
    // One area serves all calls here, since a single thread makes them one after another.
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    // The pointer is volatile, so it is read again for each call and the kernel can't be inlined
    // away. The empty calls would otherwise vanish from the baseline.
    JobKernel volatile kernel = EmptyKernel;
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
        {
            JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
            kernel(&args);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_SerialLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BatchEmptyJobs(benchmark::State& state)
{
    // Declared before the batch, so it is destroyed after it and the batch never outlives the job
    // system.
    ScopedJobSystem system(static_cast<int>(state.range(0)), false);
    JobBatch batch("BenchBatch", kJobs, 0, 128, 1);
    // The batch is filled once, outside the timing. The loop then kicks the same jobs again and
    // again, so the cost of AddJob is not in the result.
    for (int i = 0; i < kJobs; ++i)
        batch.AddJob(&EmptyJob);
    for (auto _ : state)
    {
        batch.Kick();
        // Each round is waited for before the next Kick, so the batch is never kicked while a
        // round of it is pending.
        batch.WaitForAllJobsToFinish(false);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_BatchEmptyJobs)->Apply(WorkerArgs);

// The one-thread baseline for the light jobs. Dividing its time by that of BM_BatchLightJobs gives
// the speed-up for a worker count.
void BM_SerialLightLoop(benchmark::State& state)
{
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    JobKernel volatile kernel = LightKernel;
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
        {
            JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
            kernel(&args);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_SerialLightLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Same shape as BM_BatchEmptyJobs, but with real work in each job, so it shows how far the
// hand-out cost matters once a job does something.
void BM_BatchLightJobs(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)), false);
    JobBatch batch("BenchBatch", kJobs, 0, 128, 1);
    for (int i = 0; i < kJobs; ++i)
        batch.AddJob(&LightJob);
    for (auto _ : state)
    {
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_BatchLightJobs)->Apply(WorkerArgs);

void BM_TbbLightParallelFor(benchmark::State& state)
{
    // The limit holds only while this object lives, so it must stay in scope for the whole loop.
    // It counts the calling thread too.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)));
    // One parameter area per job: LightKernel writes its result there, and threads sharing one
    // area would race on it.
    std::vector<uint8_t> areas(static_cast<size_t>(kJobs) * Job_ParameterAreaSize);
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kJobs), [&](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i != range.end(); ++i)
            {
                uint8_t* area = &areas[static_cast<size_t>(i) * Job_ParameterAreaSize];
                JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
                LightKernel(&args);
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_TbbLightParallelFor)->Apply(WorkerArgs);

void BM_PoolEmptyJobs(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)));
    jobManager* manager = jobManager::GetInstance();
    // Each job gets its own handle, so the waiting cost grows with the number of jobs.
    // BM_InflateJobs shows the other way, with one handle for a whole group.
    std::vector<JobHandle> handles(kJobs);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
            handles[i] = manager->KickJob(manager->AddJob(&EmptyJob, nullptr));
        // Waiting is part of the iteration, so all jobs of a round are done before the next round
        // reuses the handles.
        for (JobHandle& handle : handles)
            handle.Wait();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_PoolEmptyJobs)->Apply(WorkerArgs);

// A plain pool of std::threads: the caller publishes a round, the workers take
// chunks of 32 calls from an atomic counter, the last one to finish wakes the caller.
class StdThreadPool
{
public:
    // The threads start in the constructor body, when the mutex, the condition variables and the
    // counters below are already initialised.
    explicit StdThreadPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    ~StdThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex, so a worker that has just checked its wait condition can't go
            // to sleep and miss the notification.
            m_stop = true;
        }
        m_start.notify_all();
        // The workers use this object's members, so they must all have ended before those are
        // destroyed.
        for (std::thread& t : m_threads)
            t.join();
    }

    void RunRound(int count)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The count of finished calls is cleared before any call of the new
            // round can be taken.
            m_done.store(0);
            m_count = count;
            m_next.store(0);
            // A number instead of a flag lets each worker compare it with the last round it saw,
            // so it takes up a round once and never needs to reset anything.
            ++m_round;
        }
        m_start.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping, so a round that finished before the caller got
        // here is noticed as well.
        m_finished.wait(lock, [&] { return m_done.load() == m_count; });
    }

private:
    // A worker's life: sleep until a new round or the stop flag, copy the round's data under the
    // lock, then take chunks without the lock until none are left.
    void Run()
    {
        alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
        JobKernel volatile kernel = EmptyKernel;
        // Equals the initial m_round, so a worker sleeps until the first round. One that starts
        // late sees 1 against 0 and joins in.
        uint64_t seen = 0;
        for (;;)
        {
            int count;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_stop || m_round != seen; });
                // Tested ahead of the round number, so stopping wins over a round not yet taken
                // up.
                if (m_stop)
                    return;
                seen = m_round;
                count = m_count;
            }
            for (;;)
            {
                // fetch_add hands each chunk to exactly one worker. The counter may run past the
                // count, which the test below turns into the end of the round.
                const int first = m_next.fetch_add(32);
                if (first >= count)
                    break;
                // Cuts the last chunk short when the count is no multiple of 32: a count of 100
                // gives 32, 32, 32 and 4.
                const int last = std::min(first + 32, count);
                for (int i = first; i < last; ++i)
                {
                    JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
                    kernel(&args);
                }
                // fetch_add returns the value before the addition, so this worker's share is added
                // again for the comparison. With 16384 calls, the worker that finds 16352 and adds
                // 32 is the one that wakes the caller.
                if (m_done.fetch_add(last - first) + (last - first) == count)
                {
                    // Taking the mutex keeps the notification from falling between the caller's
                    // test of the condition and its going to sleep.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_finished.notify_one();
                }
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_finished;
    bool m_stop = false;
    uint64_t m_round = 0;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::atomic<int> m_done{0};
};

void BM_StdThreadPool(benchmark::State& state)
{
    // The threads are created before the loop and kept for all rounds, so only publishing, running
    // and finishing a round is timed.
    StdThreadPool pool(static_cast<int>(state.range(0)));
    for (auto _ : state)
        pool.RunRound(kJobs);
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_StdThreadPool)->Apply(WorkerArgs);

void BM_TbbParallelFor(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)));
    // All threads can share this one area because EmptyKernel never writes to it.
    // BM_TbbLightParallelFor needs one area per call.
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    JobKernel volatile kernel = EmptyKernel;
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kJobs),
                          [&](const tbb::blocked_range<int>& range)
                          {
                              for (int i = range.begin(); i != range.end(); ++i)
                              {
                                  JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
                                  kernel(&args);
                              }
                          });
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_TbbParallelFor)->Apply(WorkerArgs);

// ---------------------------------------------------------------------------
// The same empty jobs in stages: lists that run one after another, as a frame's
// simulation batch does, against as many parallel_for calls in a row.

constexpr int kStages = 8;

void BM_BatchStagedEmptyJobs(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)), false);
    // The batch is sized for one stage, 2048 jobs, since each stage has its own list.
    JobBatch batch("StagedBatch", kJobs / kStages, 0, 128, 1);
    for (int stage = 0; stage < kStages; ++stage)
    {
        // The first stage goes into the list the batch starts with; each later stage opens a new
        // one, and the jobs added after that belong to it.
        if (stage > 0)
            batch.AddJobList(kJobs / kStages);
        for (int i = 0; i < kJobs / kStages; ++i)
            batch.AddJob(&EmptyJob);
    }
    for (auto _ : state)
    {
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_BatchStagedEmptyJobs)->Apply(WorkerArgs);

void BM_TbbStagedParallelFor(benchmark::State& state)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(0)));
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    JobKernel volatile kernel = EmptyKernel;
    for (auto _ : state)
    {
        // parallel_for returns only when its whole range is done, which keeps one stage from
        // overlapping the next.
        for (int stage = 0; stage < kStages; ++stage)
            tbb::parallel_for(tbb::blocked_range<int>(0, kJobs / kStages),
                              [&](const tbb::blocked_range<int>& range)
                              {
                                  for (int i = range.begin(); i != range.end(); ++i)
                                  {
                                      JobKernelArgs args{area, area + Job_ParameterAreaSize, nullptr, 2};
                                      kernel(&args);
                                  }
                              });
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_TbbStagedParallelFor)->Apply(WorkerArgs);

// ---------------------------------------------------------------------------
// Latency from Kick to the owner seeing the batch complete.

void BM_KickToComplete(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)));
    JobBatch batch("LatencyBatch", 1, 0, 128, 1);
    // With a single empty job, an iteration is close to the bare round trip of kicking, waking a
    // worker and noticing the end.
    batch.AddJob(&EmptyJob);
    for (auto _ : state)
    {
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
    }
}
BENCHMARK(BM_KickToComplete)->Apply(WorkerArgs);

void BM_PoolJobToComplete(benchmark::State& state)
{
    ScopedJobSystem system(static_cast<int>(state.range(0)));
    jobManager* manager = jobManager::GetInstance();
    for (auto _ : state)
    {
        // A fresh handle for each iteration, tied to the job through AddJob before the kick, so
        // the wait covers this job alone.
        JobHandle handle;
        manager->KickJob(manager->AddJob(&EmptyJob, &handle));
        handle.Wait();
    }
}
BENCHMARK(BM_PoolJobToComplete)->Apply(WorkerArgs);

// ---------------------------------------------------------------------------
// Inflating 16 MiB.

constexpr size_t kInflateBytes = 16u << 20;
// 16 MiB holds exactly 256 of these blocks, so no block is shorter than the rest and the output
// offset of block i is simply i * kBlock.
constexpr uint32_t kBlock = 65536;

std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t size)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // The negative window size asks for raw deflate without the zlib header and checksum. The
    // inflating side has to pass -15 as well.
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings chosen above, so it comes after deflateInit2. Its
    // worst-case size lets a single deflate call with Z_FINISH complete the stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Trims the buffer from the worst-case size to the bytes really written; callers take size()
    // as the compressed length.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct InflateData
{
    std::vector<uint8_t> original;
    std::vector<std::vector<uint8_t>> blocks; // raw deflate, one per 64 KiB
    std::vector<uint8_t> whole;               // one raw deflate stream of everything

    InflateData()
    {
        // The fixed seed makes the data the same on each run. Repeated words give the compressor
        // matches, and a random byte after about one word in four breaks them up.
        std::mt19937 random(42);
        static const char* words[] = {"spitfire ", "hurricane ", "squadron ", "altitude ", "heading ", "flak "};
        original.reserve(kInflateBytes);
        while (original.size() < kInflateBytes)
        {
            const char* w = words[random() % 6];
            // The size is tested for each character, so a word is cut off where needed and the
            // data ends at exactly 16 MiB. The block loop below reads full blocks and depends on
            // that.
            for (const char* c = w; *c != '\0' && original.size() < kInflateBytes; ++c)
                original.push_back(static_cast<uint8_t>(*c));
            if (random() % 4 == 0 && original.size() < kInflateBytes)
                original.push_back(static_cast<uint8_t>(random()));
        }
        for (size_t at = 0; at < kInflateBytes; at += kBlock)
            blocks.push_back(DeflateRaw(original.data() + at, kBlock));
        whole = DeflateRaw(original.data(), original.size());
    }
};

const InflateData& Data()
{
    static InflateData data;
    return data;
}

void BM_InflateJobs(benchmark::State& state)
{
    // Compressing the data happens in this first call, ahead of the loop, and is shared by all the
    // inflate benchmarks.
    const InflateData& data = Data();
    ScopedJobSystem system(static_cast<int>(state.range(0)));
    jobManager* manager = jobManager::GetInstance();
    std::vector<uint8_t> output(kInflateBytes);
    for (auto _ : state)
    {
        JobHandle handle;
        for (size_t i = 0; i < data.blocks.size(); ++i)
        {
            // All 256 jobs are tied to the same handle, so one Wait below covers the whole round.
            Job* job = manager->GetGlobalPool()->AddJobById(JobTypeId_DecompressionJob, &handle);
            job->SetPointer(Job_InputWord, data.blocks[i].data());
            // Each job writes only its own 64 KiB slice, so the jobs need no locking between them
            // and may finish in any order.
            job->SetPointer(Job_OutputWord, output.data() + i * kBlock);
            // The compressed size goes in the first word and the size of the output slice in the
            // next.
            job->SetWord(Job_ScalarWord, static_cast<uint32_t>(data.blocks[i].size()));
            job->SetWord(Job_ScalarWord + 1, kBlock);
            manager->KickJob(job);
        }
        handle.Wait();
    }
    // Compared after the loop, so the check costs no measured time.
    if (output != data.original)
        state.SkipWithError("output differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kInflateBytes));
}
BENCHMARK(BM_InflateJobs)->Apply(WorkerArgs);

void BM_InflateZlibOneCall(benchmark::State& state)
{
    const InflateData& data = Data();
    std::vector<uint8_t> output(kInflateBytes);
    for (auto _ : state)
    {
        z_stream stream;
        // zlib reads the allocator and input fields during initialisation; zero selects its
        // default allocator and says no input is there yet.
        std::memset(&stream, 0, sizeof(stream));
        inflateInit2(&stream, -15);
        stream.next_in = const_cast<Bytef*>(data.whole.data());
        stream.avail_in = static_cast<uInt>(data.whole.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        // The input and the full output space are both present, so one call with Z_FINISH can
        // inflate the entire stream.
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
    }
    if (output != data.original)
        state.SkipWithError("output differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kInflateBytes));
}
BENCHMARK(BM_InflateZlibOneCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_InflateLibdeflate(benchmark::State& state)
{
    const InflateData& data = Data();
    std::vector<uint8_t> output(kInflateBytes);
    // Allocated once and reused, so the loop times only decompression. The zlib version sets up
    // and tears down its stream in each iteration.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // With a null last argument libdeflate expects the output to fill the buffer exactly; a
    // shorter result counts as a failure.
    for (auto _ : state)
        libdeflate_deflate_decompress(decompressor, data.whole.data(), data.whole.size(), output.data(), output.size(),
                                      nullptr);
    libdeflate_free_decompressor(decompressor);
    if (output != data.original)
        state.SkipWithError("output differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kInflateBytes));
}
BENCHMARK(BM_InflateLibdeflate)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer of the decompression jobs: libdeflate on the same 64 KiB blocks, the
// blocks shared out over the given number of threads (the caller is one of them).
void BM_InflateLibdeflateBlocks(benchmark::State& state)
{
    const InflateData& data = Data();
    const int threads = static_cast<int>(state.range(0));
    std::vector<uint8_t> output(kInflateBytes);
    // One per thread, because a libdeflate decompressor must not be used by two threads at once.
    std::vector<libdeflate_decompressor*> decompressors(threads);
    for (libdeflate_decompressor*& d : decompressors)
        d = libdeflate_alloc_decompressor();
    std::atomic<bool> failed{false};
    // Inside this function the name stands for the lambda and hides zlib's inflate.
    auto inflate = [&](int t)
    {
        // Thread t takes every threads-th block. With 3 threads, thread 1 inflates blocks 1, 4, 7
        // and so on, so no block is done twice and no shared counter is needed.
        for (size_t i = static_cast<size_t>(t); i < data.blocks.size(); i += static_cast<size_t>(threads))
            if (libdeflate_deflate_decompress(decompressors[t], data.blocks[i].data(), data.blocks[i].size(),
                                              output.data() + i * kBlock, kBlock, nullptr) != LIBDEFLATE_SUCCESS)
                failed.store(true);
    };
    for (auto _ : state)
    {
        // The helpers are started and joined in each iteration, so thread creation is part of the
        // measured time.
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(inflate, t);
        // The caller takes share 0. With one thread no helper is started and it inflates all the
        // blocks itself.
        inflate(0);
        for (std::thread& h : helpers)
            h.join();
    }
    for (libdeflate_decompressor* d : decompressors)
        libdeflate_free_decompressor(d);
    // The flag catches a failed block in any iteration, while the comparison checks the bytes left
    // at the end.
    if (failed.load() || output != data.original)
        state.SkipWithError("output differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kInflateBytes));
}
BENCHMARK(BM_InflateLibdeflateBlocks)->Apply(WorkerArgs);
} // namespace

BENCHMARK_MAIN();
