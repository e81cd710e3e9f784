/*
 * Runs batches of small jobs on a job system started by the test and checks what ran, how often
 * and in what order. A batch starts with one list, AddJobList opens the next and AddJob appends to
 * the newest. Kick submits the lists as a chain, and the kicking thread then calls
 * WaitForAllJobsToFinish, where true also resets the batch and false keeps its lists. Kernels find
 * their state through pointer word 0 and report by atomics or by slots of their own. The death
 * tests at the end cover fatal misuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "JOB_TestSupport.h"
#include "TW_ReleaseStress.h"
#include "TW_TestSupport.h"

namespace
{
// Records the order in which jobs ran and on which thread.
struct Recorder
{
    // The vectors get their final size here: atomics can't be moved, so runs could not grow later.
    explicit Recorder(int n) : order(n, -1), thread(n, -1), runs(n) {}
    std::atomic<int32_t> sequence{0};
    // Plain integers are enough, because each job writes only the slot of its own index and the
    // test reads them after the wait. A job that ran twice shows in runs.
    std::vector<int32_t> order;
    std::vector<int32_t> thread;
    std::vector<std::atomic<int32_t>> runs;
};

void RecordKernel(const JobKernelArgs* args)
{
    Recorder* r = static_cast<Recorder*>(args->GetPointer(0));
    const uint32_t index = args->GetWord(Job_ScalarWord);
    // The value before the increment is the job's place in the overall order, starting at 0.
    r->order[index] = r->sequence.fetch_add(1);
    r->thread[index] = args->threadNumber;
    r->runs[index].fetch_add(1);
}
const JobType RecordJob = {RecordKernel, "RecordJob"};

// Appends to the newest list of the batch, which must have room for count more jobs. The indexes
// run on across lists, so one Recorder covers the whole batch.
void AddRecordJobs(JobBatch& batch, Recorder& recorder, uint32_t first, uint32_t count)
{
    for (uint32_t i = first; i < first + count; ++i)
    {
        Job* job = batch.AddJob(&RecordJob);
        ASSERT_NE(job, nullptr);
        job->SetPointer(0, &recorder);
        job->SetWord(Job_ScalarWord, i);
    }
}

// After a kick, the code of a command's first job holds the number of jobs in that command, and
// the codes of the others hold 1.
uint32_t CommandSize(const JobList* list, uint32_t i)
{
    return list->GetJob(i)->jobCode->m_jobCountTotal;
}
} // namespace

// With one worker every list becomes commands of at most 32 consecutive jobs
// that run in order; only each command's last job carries the wake-up.
TEST(JobBatch, OneWorkerRunsCommandsOf32InOrder)
{
    jobTestSystem system(1);
    Recorder recorder(106);
    JobBatch batch("OrderBatch", 100, 0, 128, 1);
    AddRecordJobs(batch, recorder, 0, 100);
    ASSERT_NE(batch.AddJobList(5), nullptr);
    AddRecordJobs(batch, recorder, 100, 5);
    ASSERT_NE(batch.AddJobList(1), nullptr);
    AddRecordJobs(batch, recorder, 105, 1);
    batch.Kick();
    // The lists must survive the wait, because the checks below read the job codes the kick left
    // in them.
    batch.WaitForAllJobsToFinish(false);

    for (int i = 0; i < 106; ++i)
    {
        EXPECT_EQ(recorder.order[i], i) << "job " << i;
        EXPECT_EQ(recorder.thread[i], 2);
        EXPECT_EQ(recorder.runs[i].load(), 1);
    }
    const JobList* hundred = batch.GetList(0);
    // 100 jobs make three full commands and a rest of 4, which starts at 96.
    const std::set<uint32_t> starts = {0, 32, 64, 96};
    for (uint32_t i = 0; i < 100; ++i)
    {
        const uint32_t expected = i == 96 ? 4u : (starts.count(i) ? 32u : 1u);
        EXPECT_EQ(CommandSize(hundred, i), expected) << "job " << i;
        const bool lastOfCommand = i == 31 || i == 63 || i == 95 || i == 99;
        EXPECT_EQ(hundred->GetJob(i)->jobCode->event != nullptr, lastOfCommand) << "job " << i;
    }
    EXPECT_EQ(CommandSize(batch.GetList(1), 0), 5u);
    for (uint32_t i = 1; i < 5; ++i)
        EXPECT_EQ(CommandSize(batch.GetList(1), i), 1u);
    // A command of one job is its own first and last job, so the same code holds the count and the
    // wake-up.
    EXPECT_EQ(CommandSize(batch.GetList(2), 0), 1u);
    EXPECT_NE(batch.GetList(2)->GetJob(0)->jobCode->event, nullptr);
}

TEST(JobBatch, CommandSizeSpreadsAListOverTheWorkers)
{
    jobTestSystem system(4);
    Recorder recorder(100);
    JobBatch batch("SpreadBatch", 100, 0, 128, 1);
    AddRecordJobs(batch, recorder, 0, 100);
    batch.Kick();
    batch.WaitForAllJobsToFinish(false);
    // 100 jobs over 4 workers give groups of 25, below the limit of 32, so jobs 0, 25, 50 and 75
    // start commands.
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(CommandSize(batch.GetList(0), i), i % 25 == 0 ? 25u : 1u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(recorder.runs[i].load(), 1);
}

namespace
{
struct Rendezvous
{
    int32_t expected;
    std::atomic<int32_t> arrived{0};
    std::atomic<int32_t> met{0};
};

// Waits (bounded) until every job of the rendezvous has started.
void RendezvousKernel(const JobKernelArgs* args)
{
    Rendezvous* r = static_cast<Rendezvous*>(args->GetPointer(0));
    r->arrived.fetch_add(1);
    // The wait has a limit so that jobs run one after another make the test fail instead of hang.
    // Only a job that saw all the others arrive counts as met.
    if (jobTest_WaitFor([&] { return r->arrived.load() >= r->expected; }, 10000))
        r->met.fetch_add(1);
}
const JobType RendezvousJob = {RendezvousKernel, "RendezvousJob"};

// Both phases draw ticks from one clock. lastEndA collects a maximum and firstStartB a minimum, so
// they start below and above any tick the test can reach.
struct PhaseLog
{
    std::atomic<int32_t> clock{0};
    std::atomic<int32_t> lastEndA{-1};
    std::atomic<int32_t> firstStartB{1 << 30};
};

void PhaseAKernel(const JobKernelArgs* args)
{
    PhaseLog* log = static_cast<PhaseLog*>(args->GetPointer(0));
    std::this_thread::yield();
    const int32_t t = log->clock.fetch_add(1);
    int32_t seen = log->lastEndA.load();
    // Raises lastEndA to t unless it is already higher. A failed exchange reloads seen with the
    // current value, so the loop needs no body and ends as soon as another job has stored a later
    // tick.
    while (t > seen && !log->lastEndA.compare_exchange_weak(seen, t))
    {
    }
}
void PhaseBKernel(const JobKernelArgs* args)
{
    PhaseLog* log = static_cast<PhaseLog*>(args->GetPointer(0));
    // Drawn as the first thing the job does, while phase A draws its tick last. Any overlap of the
    // two lists would therefore tend to show as a B tick below an A tick.
    const int32_t t = log->clock.fetch_add(1);
    int32_t seen = log->firstStartB.load();
    while (t < seen && !log->firstStartB.compare_exchange_weak(seen, t))
    {
    }
}
const JobType PhaseAJob = {PhaseAKernel, "PhaseA"};
const JobType PhaseBJob = {PhaseBKernel, "PhaseB"};
} // namespace

// The jobs of one list run at the same time on several workers; the next list
// starts only when the previous one has finished.
TEST(JobBatch, ListsRunInSequenceAndTheirJobsInParallel)
{
    jobTestSystem system(4);
    Rendezvous rendezvous;
    // Four jobs on four workers make commands of one job each. Were two of them in one command,
    // the first would wait for a second that can't start before it returns.
    rendezvous.expected = 4;
    PhaseLog log;
    JobBatch batch("ParallelBatch", 4, 0, 128, 1);
    for (int i = 0; i < 4; ++i)
        batch.AddJob(&RendezvousJob)->SetPointer(0, &rendezvous);
    batch.AddJobList(64);
    for (int i = 0; i < 64; ++i)
        batch.AddJob(&PhaseAJob)->SetPointer(0, &log);
    batch.AddJobList(64);
    for (int i = 0; i < 64; ++i)
        batch.AddJob(&PhaseBJob)->SetPointer(0, &log);
    batch.Kick();
    batch.WaitForAllJobsToFinish(true);
    EXPECT_EQ(rendezvous.met.load(), 4);
    EXPECT_EQ(log.clock.load(), 128);
    // The lowest tick of phase B must be above the highest of phase A, which holds only if the
    // whole list A ran before any job of B.
    EXPECT_LT(log.lastEndA.load(), log.firstStartB.load());
}

TEST(JobBatch, EmptyBatchCompletesInsideKick)
{
    // No job system is running: an empty batch never reaches the scheduler.
    ASSERT_FALSE(JobSystem_IsStarted());
    JobBatch batch("EmptyBatch", 8, 0, 128, 1);
    batch.AddJobList(4);
    batch.AddJobList(0);
    batch.Kick();
    // Complete is a state of its own: the batch stays in it until the wait turns it to Idle, and
    // that wait must return although no worker exists.
    EXPECT_TRUE(batch.IsComplete());
    EXPECT_EQ(batch.GetState(), JobBatchState_Complete);
    batch.WaitForAllJobsToFinish(true);
    EXPECT_EQ(batch.GetState(), JobBatchState_Idle);
}

TEST(JobBatch, EmptyListsAddNoCommands)
{
    jobTestSystem system(1);
    std::atomic<int32_t> counter{0};
    JobBatch batch("GapBatch", 2, 0, 128, 1);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.AddJobList(4);
    batch.AddJobList(0);
    batch.AddJobList(3);
    for (int i = 0; i < 3; ++i)
        batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.Kick();
    // Looked at before the wait below, which resets the batch. The two empty lists leave neither a
    // list command nor a sync, so the second list command points at list 3.
    const JobChainCommand* commands = batch.GetChain().GetCommands();
    EXPECT_EQ(commands[0].kind, JobChainCommand_JobList);
    EXPECT_EQ(commands[0].pointer, batch.GetList(0));
    EXPECT_EQ(commands[1].kind, JobChainCommand_Sync);
    EXPECT_EQ(commands[2].kind, JobChainCommand_JobList);
    EXPECT_EQ(commands[2].pointer, batch.GetList(3));
    EXPECT_EQ(commands[3].kind, JobChainCommand_Sync);
    EXPECT_EQ(commands[4].kind, JobChainCommand_End);
    batch.WaitForAllJobsToFinish(true);
    EXPECT_EQ(counter.load(), 5);
}

namespace
{
struct SignalProbe
{
    JobEvent* event;
    std::atomic<int32_t>* before;
    std::atomic<int32_t> sawSignal{0};
    std::atomic<int32_t> beforeDone{0};
};

// First job of the list after the signal: the signal must already be set and
// every job before it done.
void ProbeKernel(const JobKernelArgs* args)
{
    SignalProbe* probe = static_cast<SignalProbe*>(args->GetPointer(0));
    // Samples the event without waiting on it: a wait would hide a signal that comes too late.
    probe->sawSignal.store(probe->event->IsSet() ? 1 : 0);
    probe->beforeDone.store(probe->before->load());
}
const JobType ProbeJob = {ProbeKernel, "ProbeJob"};
} // namespace

TEST(JobBatch, SignalEventFiresBetweenItsNeighbours)
{
    // One worker shows the plain order; three let the 40 counting jobs overlap, so that the signal
    // really has to wait for the last of them.
    for (int workers : {1, 3})
    {
        jobTestSystem system(workers);
        // The signal is set once the list before it has finished ...
        std::atomic<int32_t> before{0};
        JobEvent event;
        SignalProbe probe{&event, &before};
        JobBatch batch("SignalBatch", 40, 0, 128, 1);
        for (int i = 0; i < 40; ++i)
            batch.AddJob(&jobTest_CountJob)->SetPointer(0, &before);
        // The signal takes a list of its own with no room for more jobs, so the probe needs
        // another AddJobList after it.
        batch.AddSignalEvent(&event);
        EXPECT_EQ(batch.AddJob(&jobTest_CountJob), nullptr); // the signal list is full
        batch.AddJobList(1);
        batch.AddJob(&ProbeJob)->SetPointer(0, &probe);
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
        EXPECT_EQ(probe.sawSignal.load(), 1) << workers << " workers";
        EXPECT_EQ(probe.beforeDone.load(), 40);

        // ... and before the list after it has finished.
        jobTestGate gate;
        JobBatch second("SignalBatch2", 1, 0, 128, 1);
        second.AddJob(&jobTest_CountJob)->SetPointer(0, &before);
        JobBatch_AddSignalEvent(&second, &event);
        second.AddJobList(1);
        second.AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
        second.Kick();
        event.Wait();
        // The last list is held by the closed gate, so the batch can't be complete yet, whatever
        // the timing.
        EXPECT_FALSE(second.IsComplete());
        gate.Open();
        second.WaitForAllJobsToFinish(true);
    }
}

TEST(JobBatch, KickTwiceWarnsAndDoesNotResubmit)
{
    jobTestSystem system(1);
    std::atomic<int32_t> counter{0};
    jobTestGate gate;
    JobBatch batch("TwiceBatch", 2, 0, 128, 1);
    // Holds the batch in the running state, so the second Kick surely meets one that hasn't
    // finished.
    batch.AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.Kick();
    {
        twLogCapture capture;
        batch.Kick();
        EXPECT_NE(
            capture.Text().find("Kick called on a JobBatch 'TwiceBatch' that was already kicked and wasn't reset."),
            std::string::npos);
    }
    // Must come before the wait, which would otherwise never return.
    gate.Open();
    batch.WaitForAllJobsToFinish(true);
    // A second submission would have counted twice.
    EXPECT_EQ(counter.load(), 1);
}

TEST(JobBatch, CompleteStateIsRememberedUntilWaitedOn)
{
    jobTestSystem system(1);
    std::atomic<int32_t> counter{0};
    JobBatch batch("PollBatch", 4, 0, 128, 1);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    {
        twLogCapture capture;
        // A batch that was never kicked counts as complete, and waiting on it returns at once;
        // both only log a warning.
        EXPECT_TRUE(batch.IsComplete());
        EXPECT_NE(capture.Text().find("IsComplete called on a JobBatch that wasn't kicked."), std::string::npos);
        batch.WaitForAllJobsToFinish(false);
        EXPECT_NE(capture.Text().find("WaitForAllJobsToFinish called on a JobBatch 'PollBatch' that wasn't kicked."),
                  std::string::npos);
    }
    batch.Kick();
    ASSERT_TRUE(jobTest_WaitFor([&] { return batch.IsComplete(); }));
    // The poll above may have used up the completion signal, so the further calls must answer from
    // the state the batch keeps.
    EXPECT_TRUE(batch.IsComplete());
    EXPECT_TRUE(batch.IsComplete());
    batch.WaitForAllJobsToFinish(false); // the signal was consumed: must not block
    EXPECT_EQ(batch.GetState(), JobBatchState_Idle);

    // Kept lists run again.
    batch.Kick();
    batch.WaitForAllJobsToFinish(false);
    // One run from each kick: the wait without a reset left the job and its parameters in the
    // list.
    EXPECT_EQ(counter.load(), 2);
}

TEST(JobBatch, WaitWithResetLeavesOneEmptyFirstList)
{
    jobTestSystem system(1);
    std::atomic<int32_t> counter{0};
    JobBatch batch("ResetBatch", 7, 0, 128, 1);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.AddJobList(3);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.Kick();
    batch.WaitForAllJobsToFinish(true);
    EXPECT_EQ(counter.load(), 2);
    ASSERT_EQ(batch.GetListCount(), 1u);
    EXPECT_EQ(batch.GetList(0)->GetCount(), 0u);
    // The reset drops the second list and empties the first, which keeps the capacity given to the
    // constructor.
    EXPECT_EQ(batch.GetList(0)->GetCapacity(), 7u);
}

TEST(JobBatch, FullListAnswersNull)
{
    JobBatch batch("FullBatch", 2, 0, 128, 1);
    EXPECT_NE(batch.AddJob(&jobTest_CountJob), nullptr);
    EXPECT_NE(batch.AddJob(&jobTest_CountJob), nullptr);
    EXPECT_EQ(batch.AddJob(&jobTest_CountJob), nullptr);
    JobBatch zero("ZeroBatch", 0, 0, 128, 1);
    // A capacity of zero is allowed: the list is simply full from the start.
    EXPECT_EQ(zero.AddJob(&jobTest_CountJob), nullptr);
}

TEST(JobBatch, JobInitZeroesTheParameterArea)
{
    JobBatch batch("InitBatch", 1, 0, 128, 1);
    Job* job = batch.AddJob(&jobTest_CountJob);
    ASSERT_NE(job, nullptr);
    for (uint32_t i = 0; i < Job_ParameterAreaSize; ++i)
        EXPECT_EQ(job->parameterArea[i], 0) << i;
    // The block ends right behind the parameter area, and the cursor for temporary memory starts
    // at that end.
    EXPECT_EQ(job->blockEnd - job->parameterArea, int64_t(Job_ParameterAreaSize));
    EXPECT_EQ(job->temporaryCursor, job->blockEnd);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(job->parameterArea) % 16, 0u);
    EXPECT_STREQ(job->GetName(), "CountJob");
    job->SetJobType(nullptr);
    // A null type is ignored and the former one stays in place.
    EXPECT_EQ(job->jobType, &jobTest_CountJob);
    job->SetJobType(&jobTest_GateJob);
    // The job code must follow the new type, since a code left with the old one would disagree
    // with the job.
    EXPECT_EQ(job->jobCode->jobType, &jobTest_GateJob);
    // Pointers take 8-byte slots inside their regions.
    job->SetPointer(1, job);
    job->SetPointer(13, job);
    job->SetWord(25, 7);
    EXPECT_EQ(Job_PointerSlotOffset(1), 8u);
    // The output region starts at word 12, so word 13 is its second slot, 8 bytes in. Counted in
    // plain 4-byte words, neighbouring pointers would overlap.
    EXPECT_EQ(Job_PointerSlotOffset(13), Job_OutputRegion + 8u);
    EXPECT_EQ(Job_PointerSlotOffset(24), Job_ScalarRegion);
    EXPECT_EQ(job->GetPointer(1), job);
    EXPECT_EQ(job->GetPointer(13), job);
    EXPECT_EQ(job->GetWord(25), 7u);
}

// Every pointer slot holds its own pointer: input words 0-11, output words 12-17 and
// scalar-region words 24-29 all written, then all read back, catches overlapping slots.
TEST(JobBatch, EveryPointerSlotReadsBackItsOwnPointer)
{
    JobBatch batch("SlotBatch", 1, 0, 128, 1);
    Job* job = batch.AddJob(&jobTest_CountJob);
    ASSERT_NE(job, nullptr);
    std::vector<uint32_t> words;
    for (uint32_t w = 0; w < Job_InputPointerSlots; ++w)
        words.push_back(Job_InputWord + w);
    for (uint32_t w = 0; w < Job_OutputPointerSlots; ++w)
        words.push_back(Job_OutputWord + w);
    for (uint32_t w = 0; w < Job_ScalarPointerSlots; ++w)
        words.push_back(Job_ScalarWord + w);
    // Only the addresses are used, as distinct pointer values; the elements are never read.
    uint64_t marks[64];
    for (size_t i = 0; i < words.size(); ++i)
    {
        EXPECT_LE(Job_PointerSlotOffset(words[i]) + 8, Job_ParameterAreaSize) << words[i];
        job->SetPointer(words[i], &marks[i]);
    }
    // Reading back starts only after the last write, because a slot overwritten by a later
    // neighbour would still look right straight after its own write.
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(job->GetPointer(words[i]), &marks[i]) << "word " << words[i];
    // The physics actor-update jobs pass seven input pointers and the entity job sets eleven.
    EXPECT_GE(Job_InputPointerSlots, 11u);
    // A scalar word never shares bytes with a pointer of the input or output regions.
    job->SetWord(Job_ScalarWord + 11, 0xA5A5A5A5u);
    for (size_t i = 0; i < words.size(); ++i)
    {
        // Pointers in the scalar region are left out, as they share that region with the word just
        // written.
        if (words[i] < Job_ScalarWord)
        {
            EXPECT_EQ(job->GetPointer(words[i]), &marks[i]) << "word " << words[i];
        }
    }
    EXPECT_EQ(job->GetWord(Job_ScalarWord + 11), 0xA5A5A5A5u);
}

namespace
{
struct ChainLog
{
    std::atomic<int32_t> clock{0};
    // Indexed by batch, list and job. The entries hold nothing until their job has run, so the
    // ticks mean something only when all 60 jobs were counted.
    int32_t start[10][2][3];
};

void ChainLogKernel(const JobKernelArgs* args)
{
    ChainLog* log = static_cast<ChainLog*>(args->GetPointer(0));
    log->start[args->GetWord(24)][args->GetWord(25)][args->GetWord(26)] = log->clock.fetch_add(1);
}
const JobType ChainLogJob = {ChainLogKernel, "ChainLogJob"};
} // namespace

// More kicked chains than scheduler slots wait in the chain queue and are taken
// up in the order kicked.
TEST(JobBatch, SurplusChainsRunInKickOrder)
{
    jobManagerSettings settings;
    // Ten batches against two slots, so most of the chains have to queue.
    settings.chainSlots = 2;
    jobTestSystem system(1, settings);
    ChainLog log;
    std::vector<std::unique_ptr<JobBatch>> batches;
    for (uint32_t b = 0; b < 10; ++b)
    {
        batches.push_back(std::make_unique<JobBatch>("ChainBatch", 3, 0, 128, 1));
        JobBatch& batch = *batches.back();
        for (uint32_t l = 0; l < 2; ++l)
        {
            // The constructor already made the first list.
            if (l == 1)
                batch.AddJobList(3);
            for (uint32_t j = 0; j < 3; ++j)
            {
                Job* job = batch.AddJob(&ChainLogJob);
                job->SetPointer(0, &log);
                job->SetWord(24, b);
                job->SetWord(25, l);
                job->SetWord(26, j);
            }
        }
    }
    // Everything is kicked before the first wait; kicking and waiting in turn would never fill the
    // queue.
    for (auto& batch : batches)
        batch->Kick();
    for (auto& batch : batches)
        batch->WaitForAllJobsToFinish(true);
    EXPECT_EQ(log.clock.load(), 60);
    for (int b = 0; b < 10; ++b)
    {
        // The single worker runs a list of three as one command in order, so job 0 has the
        // earliest tick of list 1, and every job of list 0 must come before it.
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(log.start[b][0][j], log.start[b][1][0]) << "batch " << b;
        if (b > 0)
        {
            // Only the first jobs are compared. With two slots, two chains may be in progress
            // together, so later jobs of one batch can run after the next batch has begun.
            EXPECT_LT(log.start[b - 1][0][0], log.start[b][0][0]) << "batch " << b;
        }
    }
}

// Several owners kick and wait on their own batches while pool jobs run: every
// job runs exactly once.
TEST(JobBatch, NoJobIsLostUnderLoad)
{
    for (int workers : {1, 2, 3})
    {
        jobTestSystem system(workers);
        constexpr int kThreads = 3;
        constexpr int kRounds = 150;
        std::vector<std::atomic<int32_t>> counters(kThreads);
        std::vector<int64_t> expected(kThreads, 0);
        std::vector<std::thread> owners;
        for (int t = 0; t < kThreads; ++t)
        {
            // The index t is copied because the loop goes on changing it while the thread runs;
            // the rest outlives the threads, which are joined below.
            owners.emplace_back(
                [&, t]
                {
                    std::mt19937 random(1234 + t);
                    // The batch belongs to the thread, since a batch must be waited on by the
                    // thread that kicked it.
                    JobBatch batch("StressBatch", 64, 0, 128, 1);
                    for (int round = 0; round < kRounds; ++round)
                    {
                        const int lists = 1 + static_cast<int>(random() % 5);
                        for (int l = 0; l < lists; ++l)
                        {
                            if (l > 0)
                                batch.AddJobList(64);
                            // 0 to 64 jobs, so empty lists and exactly full ones both occur.
                            const int jobs = static_cast<int>(random() % 65);
                            for (int j = 0; j < jobs; ++j)
                                batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counters[t]);
                            expected[t] += jobs;
                        }
                        batch.Kick();
                        // Every other round polls to completion first, so the wait below also
                        // meets batches whose completion was already seen.
                        if (round % 2 == 0)
                            while (!batch.IsComplete())
                                std::this_thread::yield();
                        batch.WaitForAllJobsToFinish(true);
                        EXPECT_EQ(counters[t].load(), expected[t]) << "round " << round;
                    }
                });
        }
        std::atomic<int32_t> poolCounter{0};
        JobHandle handle;
        for (int i = 0; i < 3000; ++i)
        {
            Job* job = system.Manager()->AddJob(&jobTest_CountJob, &handle);
            // The parameters are written between AddJob and KickJob, because a worker may run the
            // job as soon as it is kicked.
            job->SetPointer(0, &poolCounter);
            system.Manager()->KickJob(job);
        }
        for (std::thread& owner : owners)
            owner.join();
        // The pool jobs belong to no batch, so they need their own wait before their count is
        // read.
        handle.Wait();
        EXPECT_EQ(poolCounter.load(), 3000);
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(counters[t].load(), expected[t]);
    }
}

namespace
{
// Adds to the run count of the job whose index is in word 24, in the array in pointer word 0.
void AddToRunCount(const JobKernelArgs* args, int32_t amount)
{
    static_cast<std::atomic<int32_t>*>(args->GetPointer(0))[args->GetWord(Job_ScalarWord)].fetch_add(amount);
}
void CountRunKernel(const JobKernelArgs* args)
{
    AddToRunCount(args, 1);
}
const JobType CountRunJob = {CountRunKernel, "CountRunJob"};
// Counts a hundred runs at once: tells a job whose type was changed.
void MarkKernel(const JobKernelArgs* args)
{
    AddToRunCount(args, 100);
}
const JobType MarkJob = {MarkKernel, "MarkJob"};
} // namespace

// Lists kicked again as soon as they finish, while the workers (and the waiting
// thread, when it runs jobs) share their groups out and take them from one
// another: every job runs exactly once per kick, and jobs outside the batch
// never. (A lost group shows as a wait that never ends.)
TEST(JobBatch, ListsKickedBackToBackRunEveryJobOnce)
{
    constexpr uint32_t kLists = 4;
    constexpr uint32_t kMax = 2048;
    for (int variant = 0; variant < 4; ++variant)
    {
        // Variants 0 and 2 use two workers, 1 and 3 use four; the first two let the waiting thread
        // run jobs.
        const int workers = variant % 2 == 0 ? 2 : 4;
        jobManagerSettings settings;
        settings.waiterRunsJobs = variant < 2;
        SCOPED_TRACE(settings.waiterRunsJobs ? "the waiting thread runs jobs" : "only the workers run jobs");
        jobTestSystem system(workers, settings);
        std::mt19937 random(99 + workers);
        std::vector<std::atomic<int32_t>> runs(kLists * kMax);
        JobBatch batch("BackToBackBatch", kMax, 0, 128, 1);
        for (int shape = 0; shape < 16; ++shape)
        {
            uint32_t sizes[kLists];
            for (uint32_t l = 0; l < kLists; ++l)
            {
                // Anything from an empty list to a full one of 2048 jobs.
                sizes[l] = static_cast<uint32_t>(random() % (kMax + 1));
                if (l > 0)
                {
                    ASSERT_NE(batch.AddJobList(kMax), nullptr);
                }
                for (uint32_t j = 0; j < sizes[l]; ++j)
                {
                    Job* job = batch.AddJob(&CountRunJob);
                    job->SetPointer(0, runs.data());
                    // List l owns the counters from l * kMax on, so each job has its own and the
                    // unused ones reveal a job that should not exist.
                    job->SetWord(Job_ScalarWord, l * kMax + j);
                }
            }
            for (int kick = 0; kick < 150; ++kick)
            {
                batch.Kick();
                batch.WaitForAllJobsToFinish(false);
                int wrong = 0;
                // Reads and clears each counter in one step, ready for the next kick. Counter 2050
                // belongs to job 2 of list 1, so it must be 1 when that list has more than 2 jobs
                // and 0 otherwise.
                for (uint32_t i = 0; i < kLists * kMax; ++i)
                    if (runs[i].exchange(0) != (i % kMax < sizes[i / kMax] ? 1 : 0))
                        ++wrong;
                ASSERT_EQ(wrong, 0) << workers << " workers, shape " << shape << ", kick " << kick;
            }
            // The next shape counts on a single empty list, the one AddJob fills for l == 0.
            batch.Reset();
        }
    }
}

// A list kicked again runs from what its jobs hold now: a type changed between kicks runs its
// new kernel, and jobs added between kicks run and get the codes of the new group size.
TEST(JobBatch, AListChangedBetweenKicksRunsAsItIsNow)
{
    for (int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        jobTestSystem system(workers);
        std::vector<std::atomic<int32_t>> runs(200);
        // Room for 200 jobs although only 100 are added at first, so the later ones join the same
        // list.
        JobBatch batch("ChangedBatch", 200, 0, 128, 1);
        auto add = [&](uint32_t first, uint32_t count)
        {
            for (uint32_t i = first; i < first + count; ++i)
            {
                Job* job = batch.AddJob(&CountRunJob);
                job->SetPointer(0, runs.data());
                job->SetWord(Job_ScalarWord, i);
            }
        };
        // Kicks once, keeps the list and returns how often each job ran. Taking the counts also
        // sets them back to zero.
        auto kick = [&]
        {
            batch.Kick();
            batch.WaitForAllJobsToFinish(false);
            std::vector<int32_t> counts;
            for (std::atomic<int32_t>& r : runs)
                counts.push_back(r.exchange(0));
            return counts;
        };
        add(0, 100);
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<int32_t> counts = kick();
            for (uint32_t i = 0; i < 200; ++i)
                ASSERT_EQ(counts[i], i < 100 ? 1 : 0) << "kick " << k << ", job " << i;
        }
        JobList* list = batch.GetList(0);
        // Changes jobs 0, 3, 6 and so on up to 99. Their parameters stay, so the new kernel adds
        // its 100 to the same counter.
        for (uint32_t i = 0; i < 100; i += 3)
            list->GetJob(i)->SetJobType(&MarkJob);
        std::vector<int32_t> counts = kick();
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(counts[i], i % 3 == 0 ? 100 : 1) << "job " << i;

        // With four workers, 100 jobs went out in groups of 25. At 200 jobs the share of 50 is cut
        // to 32, so codes left from the earlier kicks would have the wrong sizes.
        add(100, 100);
        for (int k = 0; k < 2; ++k)
        {
            counts = kick();
            for (uint32_t i = 0; i < 200; ++i)
                ASSERT_EQ(counts[i], i < 100 && i % 3 == 0 ? 100 : 1) << "kick " << k << ", job " << i;
        }
        // 200 jobs: groups of 32 (one worker or four alike), the wake-up in each group's last job.
        for (uint32_t i = 0; i < 200; ++i)
        {
            // Six groups of 32 cover jobs 0 to 191, and the last group starts at 192 with the
            // remaining 8.
            const uint32_t expected = i % 32 != 0 ? 1u : std::min(32u, 200 - i);
            EXPECT_EQ(CommandSize(list, i), expected) << "job " << i;
            EXPECT_EQ(list->GetJob(i)->jobCode->event != nullptr, i % 32 == 31 || i == 199) << "job " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Fatal misuse.

using JobBatchDeathTest = ::testing::Test;

TEST_F(JobBatchDeathTest, WaitingFromAnotherThreadIsFatal)
{
    // The job system is started inside the statement because death tests run it in a child
    // process, which needs workers of its own.
    EXPECT_DEATH(
        {
            jobTestSystem system(1);
            std::atomic<int32_t> counter{0};
            JobBatch batch("ForeignBatch", 1, 0, 128, 1);
            batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
            batch.Kick();
            // Even a finished batch may be waited on only by its kicking thread.
            while (!batch.IsComplete())
                std::this_thread::yield();
            std::thread other([&] { batch.WaitForAllJobsToFinish(true); });
            other.join();
        },
        "Job batch 'ForeignBatch' kicked by one thread but waited upon by another, not supported");
}

TEST_F(JobBatchDeathTest, The129thListIsFatal)
{
    // The constructor's list and 127 more make 128. The chain gets 300 commands, more than the
    // lists could need.
    JobBatch batch("ManyLists", 1, 0, 300, 1);
    for (int i = 1; i < 128; ++i)
        ASSERT_NE(batch.AddJobList(1), nullptr);
    EXPECT_EQ(batch.GetListCount(), 128u);
    EXPECT_DEATH(batch.AddJobList(1), "Tried to add too many job lists to job batch ManyLists - maximum number is 128");
}

TEST_F(JobBatchDeathTest, MoreNonEmptyListsThanCommandsIsFatal)
{
    // Each list with jobs takes a list command and a sync, and the chain needs one end command.
    // Three lists need 7, while the 5 given here are enough for two.
    EXPECT_DEATH(
        {
            JobBatch batch("SmallChain", 1, 0, 5, 1);
            std::atomic<int32_t> counter{0};
            for (int l = 0; l < 3; ++l)
            {
                if (l > 0)
                    batch.AddJobList(1);
                batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
            }
            batch.Kick();
        },
        "job batch 'SmallChain' has 3 non-empty job lists");
}

TEST_F(JobBatchDeathTest, ChangingARunningBatchIsFatal)
{
    // Keeps the batch running behind a closed gate while action misuses it. The batch is on the
    // heap because one of the actions deletes it.
    auto runKicked = [](auto&& action)
    {
        jobTestSystem system(1);
        jobTestGate gate;
        JobBatch* batch = new JobBatch("RunningBatch", 1, 0, 128, 1);
        batch->AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
        batch->Kick();
        action(batch);
        // Reached only if the misuse didn't end the process. The gate job can then finish, so the
        // missing death is reported instead of a hang.
        gate.Open();
    };
    EXPECT_DEATH(runKicked([](JobBatch* b) { b->Reset(); }),
                 "Tried to reset JobBatch 'RunningBatch' when it's still running!");
    EXPECT_DEATH(runKicked([](JobBatch* b) { b->AddJob(&jobTest_CountJob); }),
                 "Tried to add job to JobBatch 'RunningBatch' when it's still running!");
    EXPECT_DEATH(runKicked([](JobBatch* b) { b->AddJobList(2); }),
                 "Tried to add job list to JobBatch 'RunningBatch' when it's still running!");
    EXPECT_DEATH(runKicked([](JobBatch* b) { delete b; }),
                 "Tried to destruct JobBatch 'RunningBatch' when it's still running!");
}

TEST_F(JobBatchDeathTest, AJobWithoutKernelIsFatal)
{
    EXPECT_DEATH(
        {
            jobTestSystem system(1);
            JobBatch batch("NoKernel", 1, 0, 128, 1);
            batch.AddJob(JobType_Get(4)); // a particle row without its kernel
            batch.Kick();
            batch.WaitForAllJobsToFinish(true);
        },
        "job 0 of 1 had no start function");
}

TEST_F(JobBatchDeathTest, ChainWithoutEndIsFatal)
{
    // The chain has room for exactly these two commands, so the search for an end must stop at its
    // size.
    JobChain chain(2, "Unterminated", 0, 1);
    chain.GetCommands()[0] = {JobChainCommand_Sync, nullptr};
    chain.GetCommands()[1] = {JobChainCommand_Sync, nullptr};
    EXPECT_DEATH(chain.ContainsJobs(), "ContainsJobs\\(\\): Job chain isn't terminated with 'End' command");
}

TEST_F(JobBatchDeathTest, ScratchRequestAboveTheWorkersScratchIsFatal)
{
    JobBatch batch("Scratch", 1, 0, 128, 1);
    Job* job = batch.AddJob(&jobTest_CountJob);
    job->SetScratchSize(131072); // exactly the default: fine
    // One byte above the limit accepted just before, so the pair of calls fixes the exact
    // boundary.
    EXPECT_DEATH(job->SetScratchSize(131073),
                 "Job::SetScratchSize\\(\\): Amount of memory requested \\(131073 bytes\\) exceeds the amount "
                 "currently supported \\(131072 bytes\\) for this platform");
}

// The kicking thread deletes the batch and what its jobs wrote as soon as the wait returns: a
// worker or the scheduler that touched the batch's lists, codes or chain after the chain's
// completion would write into the freed batch. The first list of each phase goes out as a range
// the workers claim, the others as commands.
TEST(JobBatch, TheOwnerMayDeleteTheBatchOnceItHasFinished)
{
    struct Case
    {
        int32_t workers;
        bool waiterRunsJobs;
    };
    // One to three workers with a waiting thread that runs jobs, and three with one that only
    // waits, since either may be the last to touch the batch.
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, waiter runs jobs " << c.waiterRunsJobs);
        jobManagerSettings settings;
        settings.waiterRunsJobs = c.waiterRunsJobs;
        jobTestSystem system(c.workers, settings);
        twRunReleaseRounds(10000, 1.0, [&](int32_t round) {
            // The sizes change with the round: round 50 gives 3, 7 and 1 jobs. The first list
            // ranges from 1 to 48 jobs and the last from 1 to 5, so completion falls at different
            // moments.
            const uint32_t sizes[] = {1u + uint32_t(round) % 48u, 7u, 1u + uint32_t(round) % 5u};
            const uint32_t total = sizes[0] + sizes[1] + sizes[2];
            std::atomic<int32_t>* counter = new std::atomic<int32_t>(0);
            // Three lists need 7 chain commands, so 16 are plenty.
            JobBatch* batch = new JobBatch("ReleasedBatch", sizes[0], 0, 16, 1);
            for (uint32_t l = 0; l < 3; ++l)
            {
                if (l > 0 && batch->AddJobList(sizes[l]) == nullptr)
                    return false;
                for (uint32_t j = 0; j < sizes[l]; ++j)
                    batch->AddJob(&jobTest_CountJob)->SetPointer(0, counter);
            }
            batch->Kick();
            batch->WaitForAllJobsToFinish(false);
            // Deleted with nothing in between, so that a worker still on its way out of the batch
            // has the best chance of being caught.
            delete batch;
            // Read before the counter is freed, and kept for the checks after it.
            const int32_t counted = counter->load();
            delete counter;
            EXPECT_EQ(counted, int32_t(total));
            return counted == int32_t(total);
        });
    }
}
