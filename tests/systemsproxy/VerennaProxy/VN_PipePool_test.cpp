/*
 * Checks the pool of pipes that carries instruction streams to consumers, and the request path
 * from a job to the main thread and back. A pipe is acquired, filled, and submitted, which runs
 * its consumer before returning; the pipe stays busy until the consumer raises the barrier whose
 * address opens the payload. One test runs the same operation as a job and through the pool and
 * compares the results. The last one lets a job ask a question in one run and read the answer in
 * the next.
 */
#include "systemsproxy/DataFlow/DF_CompiledOperation.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DF_TestSupport.h"
#include "JOB_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// What the recording consumer was handed.
struct Consumed
{
    int calls = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
    const int32_t* barrier = nullptr;
};
Consumed g_consumed;

void RecordingConsumer(vnPipeReadView* view, uint32_t value)
{
    EXPECT_EQ(value, 0u);
    ++g_consumed.calls;
    // The buffer opens with a 32-bit byte count, followed by that many bytes of payload. The
    // payload's first bytes are the barrier's address.
    std::memcpy(&g_consumed.count, view->buffer, 4);
    g_consumed.data.assign(view->buffer + 4, view->buffer + 4 + g_consumed.count);
    int32_t* barrier = nullptr;
    std::memcpy(&barrier, view->buffer + 4, sizeof(barrier));
    g_consumed.barrier = barrier;
    EXPECT_EQ(*barrier, 0) << "lent out while being consumed";
    // This is what gives the pipe back: 0 means lent out, and the increment makes it free.
    std::atomic_ref<int32_t>(*barrier).fetch_add(1);
}

// A consumer that keeps the pipe (never releases it).
void KeepingConsumer(vnPipeReadView*, uint32_t)
{
}

class VnPipePool : public ::testing::Test
{
protected:
    // The record is global because a consumer is a plain function, so it must be reset between
    // tests.
    void SetUp() override { g_consumed = Consumed(); }
    // There is one pool per process, and creating a second while the first exists is fatal, so
    // each test has to remove its own.
    void TearDown() override { vnPipePool_Destroy(); }
};
}  // namespace

TEST_F(VnPipePool, AnAcquiredAndSubmittedPipeHandsOverJustTheHeader)
{
    const vnPipePoolRow rows[] = {{RecordingConsumer, 0}};
    vnPipePool* pool = vnPipePool_Create(1, rows, 64);
    ASSERT_EQ(pool, vnPipePool_Get());
    EXPECT_EQ(pool->GetPipeCount(), 1u);
    vnPipe* pipe = pool->AcquirePipe(-1);
    ASSERT_NE(pipe, nullptr);
    // The barrier's address is already written, 8 bytes; the count word in front is not included.
    EXPECT_EQ(pipe->position, 8u);
    pool->SubmitPipe(pipe);
    // The consumer has run by the time SubmitPipe returns, so its record can be read without
    // waiting.
    EXPECT_EQ(g_consumed.calls, 1);
    EXPECT_EQ(g_consumed.count, 8u);
    EXPECT_EQ(g_consumed.barrier, pool->GetPooledPipe(0)->GetBarrier());
    EXPECT_TRUE(pool->GetPooledPipe(0)->IsFree()) << "the consumer's increment freed it";

    // A record of no pooled pipe is ignored.
    vnPipe stranger = {};
    pool->SubmitPipe(&stranger);
    EXPECT_EQ(g_consumed.calls, 1);
    EXPECT_FALSE(pool->GetPooledPipe(0)->Submit(&stranger));
    pool->SetEntry(31, 5);
    EXPECT_EQ(pool->GetEntry(31), 5u);
    EXPECT_EQ(pool->GetEntry(32), 0u);
}

TEST_F(VnPipePool, AcquireSkipsPipesThatAreLentOut)
{
    const vnPipePoolRow rows[] = {{KeepingConsumer, 0}, {RecordingConsumer, 0}};
    vnPipePool* pool = vnPipePool_Create(2, rows, 64);
    vnPipe* first = pool->AcquirePipe(0);
    ASSERT_EQ(first, pool->GetPooledPipe(0)->GetPipe());
    pool->SubmitPipe(first); // kept by its consumer: stays busy
    EXPECT_FALSE(pool->GetPooledPipe(0)->IsFree());
    EXPECT_EQ(pool->AcquirePipe(-1), pool->GetPooledPipe(1)->GetPipe());
    // An index asks for that very pipe and -1 for a free one. With two pipes, index 2 is out of
    // range and gives null.
    EXPECT_EQ(pool->AcquirePipe(2), nullptr);
    // Let the kept pipe go, so the pool can be destroyed.
    std::atomic_ref<int32_t>(*const_cast<int32_t*>(pool->GetPooledPipe(0)->GetBarrier())).store(1);
}

TEST_F(VnPipePool, MisuseAndEmptyPools)
{
    vnPipePool* empty = vnPipePool_Create(0, nullptr, 64);
    EXPECT_EQ(empty->AcquirePipe(-1), nullptr);
    EXPECT_DEATH(vnPipePool_Create(0, nullptr, 64),
                 "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
    // Removes the empty pool so that another can be made; TearDown destroys the second one.
    vnPipePool_Destroy();
    const vnPipePoolRow rows[] = {{RecordingConsumer, 0}};
    vnPipePool* pool = vnPipePool_Create(1, rows, 16);
    vnPipe* pipe = pool->AcquirePipe(0);
    vnStreamWriter writer(pipe);
    writer.WriteWord(1);
    // The address and one word already take 8 + 4 = 12 of the 16 bytes, and 8 more would need 20.
    EXPECT_DEATH(writer.WriteBytes("12345678", 8), "out of pipe memory, check your pipe sizes");
}

TEST_F(VnPipePool, TheStreamWriterClosesMarkersAndEndsTheStream)
{
    const vnPipePoolRow rows[] = {{RecordingConsumer, 0}};
    vnPipePool* pool = vnPipePool_Create(1, rows, 128);
    vnStreamWriter writer(pool->AcquirePipe(-1));
    // Pushing writes nothing yet: the marker is held back until the stream is finished, so the
    // first word in the data is the one from WriteWord.
    writer.PushMarker(0x10);
    writer.WriteWord(dfOpcode_EndOperation);
    writer.PushMarker(0x20);
    // Writes the held markers, last pushed first, then the end of the stream, and submits the pipe
    // itself.
    writer.Finish();
    ASSERT_EQ(g_consumed.calls, 1);
    const uint32_t expected[] = {dfOpcode_EndOperation, dfOpcode_Marker, 0x20, dfOpcode_Marker, 0x10,
                                 dfOpcode_EndStream};
    ASSERT_EQ(g_consumed.data.size(), 8 + sizeof(expected));
    EXPECT_EQ(std::memcmp(g_consumed.data.data() + 8, expected, sizeof(expected)), 0);
}

// ---------------------------------------------------------------------------
namespace
{
struct Particle
{
    float value;
    float result;
};
struct Group
{
    float scale;
};

// out = value x the run's scale + small constant 5.
void Step(void* element, void* group)
{
    Particle* p = static_cast<Particle*>(element);
    p->result = p->value * static_cast<Group*>(group)->scale + dfConstants_GetFloat(5);
}
const dfKernelRecord k_step = {reinterpret_cast<dfFunction>(Step)};

// Results start at -1, a value Step cannot give for these inputs, so particles that were skipped
// can be recognised.
void Fill(dfBuffer& particles)
{
    for (uint32_t i = 0; i < particles.GetCount(); ++i)
        *static_cast<Particle*>(particles.GetObject(i)) = {float(i) * 0.25f + 1.0f, -1.0f};
}

std::vector<float> Results(const dfBuffer& particles)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < particles.GetCount(); ++i)
        out.push_back(static_cast<const Particle*>(particles.GetObject(i))->result);
    return out;
}
}  // namespace

TEST_F(VnPipePool, AnOperationGivesTheSameResultsAsAJobAndThroughAPooledPipe)
{
    // Step reads constant 5, so the constants must be in place before either route runs.
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    dfConstants_SetFloat(5, 0.5f);
    dfBuffer particles(200, sizeof(Particle));
    dfBuffer groups(4, sizeof(Group));
    for (uint32_t i = 0; i < 4; ++i)
        static_cast<Group*>(groups.GetObject(i))->scale = 1.5f + float(i);
    // Four runs of 50; the third is switched off.
    dfRunList* list = dfRunList_Create(4, 50, true);
    *dfRunList_GetByte(list, 2) = 50;
    // Each run of 50 particles goes with one group. Run 2 covers particles 100 to 149, whose
    // results must stay at -1.
    dfExecute operation(k_step, list, dfInput{&particles, 0}, dfInput{&groups, 0});

    std::vector<float> asJob;
    {
        // The job system lives in this block only, so it is gone before the pooled route starts.
        jobTestSystem system(1);
        Fill(particles);
        dfTestStream stream(operation.GetSize() + 64);
        operation.AppendTo(stream.Pipe());
        stream.End();
        JobBatch batch("dfStreamBatch", 1, 0, 8, 1);
        Job* job = batch.AddJob(&dfInstructionStreamJob);
        ASSERT_NE(job, nullptr);
        job->SetPointer(Job_InputWord, stream.Pipe()->buffer);
        job->SetWord(Job_ScalarWord, stream.Pipe()->capacity);
        batch.Kick();
        batch.WaitForAllJobsToFinish(false);
        // The finished job has raised the stream's counter, the same signal that frees a pooled
        // pipe.
        EXPECT_EQ(stream.Counter(), 1);
        asJob = Results(particles);
    }

    // Both routes write to the same particles. Without this refill the second could pass on
    // results left by the first.
    Fill(particles);
    const vnPipePoolRow rows[] = {{dfInstructionProcessor_Consume, 0}};
    vnPipePool* pool = vnPipePool_Create(1, rows, 10240);
    vnPipe* pipe = pool->AcquirePipe(-1);
    operation.AppendTo(pipe);
    vnStreamWriter writer(pipe);
    // Ends the stream and submits the pipe, so the operation has run when this returns.
    writer.Finish();
    EXPECT_TRUE(pool->GetPooledPipe(0)->IsFree());
    const std::vector<float> pooled = Results(particles);

    EXPECT_EQ(asJob, pooled);
    for (uint32_t i = 0; i < 200; ++i)
    {
        const float value = float(i) * 0.25f + 1.0f;
        // For particle 10 the value is 3.5 and the scale 1.5, so 3.5 x 1.5 + 0.5 = 5.75.
        const float expected = i / 50 == 2 ? -1.0f : value * (1.5f + float(i / 50)) + 0.5f;
        EXPECT_EQ(pooled[i], expected) << i;
    }
    dfRunList_Free(list);
    dfConstants_Shutdown();
}

// ---------------------------------------------------------------------------
namespace
{
constexpr uint32_t k_doubleRequest = 0xD0;

// The job side of a request: the first run asks, a later run reads the answer.
struct Asker
{
    // Outlives the job runs. The handle doubles as the state: null means the question has yet to
    // be asked, otherwise an answer is awaited.
    ivResultsBuffer* results;
    vnPipe* output;
    ivResult handle;
    uint32_t question;
    uint32_t answer;
    bool answered;
};

void AskKernel(const JobKernelArgs* args)
{
    Asker* asker = static_cast<Asker*>(args->GetPointer(Job_InputWord));
    // The current buffer belongs to the thread, so it is set by the thread that runs the kernel
    // and cleared again at the end.
    ivResults_SetCurrentBuffer(asker->results);
    vnPipe_Open(asker->output);
    // Drops what the previous run wrote, so the reader does not meet an old request again.
    vnPipe_ClearCount(asker->output);
    if (asker->handle == ivResult_None)
    {
        asker->handle = ivResult_Allocate(k_doubleRequest);
        // The command carries a code, the payload's size and the handle; the four payload bytes
        // must follow at once.
        vnPipeIterator_WriteU32Command(asker->output, k_doubleRequest, 4, asker->handle);
        vnPipeIterator_WriteBytes(asker->output, &asker->question, 4);
    }
    else if (const uint8_t* data = ivResult_GetData(asker->handle))
    {
        // Reached only when the answer has arrived. Until then a run does nothing and keeps the
        // handle for the next one.
        std::memcpy(&asker->answer, data, 4);
        asker->answered = true;
        ivResult_Release(&asker->handle);
    }
    vnPipe_Close(asker->output);
    ivResults_SetCurrentBuffer(nullptr);
}
const JobType k_askJob = {AskKernel, "AskJob"};

void RunAsker(Asker* asker)
{
    JobBatch batch("AskBatch", 1, 0, 8, 1);
    Job* job = batch.AddJob(&k_askJob);
    job->SetPointer(Job_InputWord, asker);
    batch.Kick();
    // Waiting here is what lets the caller read the asker and its pipe without a lock.
    batch.WaitForAllJobsToFinish(false);
}
}  // namespace

TEST(VnRequest, AJobsRequestIsAnsweredByTheMainThreadAndReadInTheNextRun)
{
    jobTestSystem system(1);
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 2);
    ivResultsBuffer_Create(&registry, 1, 4); // another job's buffer, so IDs differ from 0
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 4, 4);
    vnPipe output;
    vnPipe_Create(&output, 256);
    Asker asker = {results, &output, ivResult_None, 21, 0, false};

    RunAsker(&asker);
    ASSERT_NE(asker.handle, ivResult_None);
    EXPECT_EQ(ivResult_GetBufferID(asker.handle), 1u);

    // The main thread reads the job's requests and answers through the registry.
    vnPipe_Open(&output);
    uint32_t code, size, value;
    int requests = 0;
    while (vnReceivePipe_ReadCommand(&output, &code, &size, &value))
    {
        ASSERT_EQ(code, k_doubleRequest);
        ASSERT_EQ(size, 4u);
        uint32_t question;
        // The payload must be taken out, or the next command would be read from the middle of it.
        vnReceivePipe_Read(&output, &question, 4);
        const uint32_t answer = question * 2;
        // The command's value is the handle, sent back as it came. The registry finds the buffer,
        // since this thread has not set a current one.
        ivResult_Send(&registry, value, &answer, 4);
        ++requests;
    }
    EXPECT_EQ(requests, 1);

    RunAsker(&asker);
    EXPECT_TRUE(asker.answered);
    EXPECT_EQ(asker.answer, 42u);
    EXPECT_EQ(asker.handle, ivResult_None);
    // Slot 1 is the first that a fresh buffer gives out, so it is the one the request used.
    EXPECT_EQ(ivResultSlot_GetOffsetWord(ivResultsBuffer_GetSlotByIndex(results, 1)), 0u) << "released";

    vnPipe_Destroy(&output);
    for (uint32_t i = 0; i < registry.count; ++i)
        ivResultsBuffer_Free(registry.buffers[i]);
    ivResultDatabase_Free(&registry);
}
