/*
 * Lends pipes to writers and hands each finished stream straight to the consumer function its pipe
 * was built with. A writer acquires a pipe whose data already begins with the barrier's address,
 * appends instructions through the stream writer and finishes it. Submission sets the barrier to
 * 0, stores the byte count and calls the consumer on the submitting thread. The pipe can be
 * acquired again once the barrier is back at 1.
 */
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

#include "Job/JOB_Wait.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Singleton.h"

#include <atomic>
#include <cstring>

namespace
{
vnPipePool* s_pool = nullptr;

constexpr uint32_t k_entryCount = 32;

int32_t LoadBarrier(const int32_t* barrier)
{
    // The const_cast only serves atomic_ref's non-const type; nothing is written. Acquire order
    // keeps later accesses to the pipe from moving ahead of this check.
    return std::atomic_ref<int32_t>(*const_cast<int32_t*>(barrier)).load(std::memory_order_acquire);
}
}  // namespace

// ---------------------------------------------------------------------------
vnPooledPipe::vnPooledPipe(vnPipeConsumer consumer, uint32_t capacity) : m_consumer(consumer), m_jobFinishedBarrier(1)
{
    vnPipe_Create(&m_pipe, capacity);
    // The view copies the buffer pointer once, so the buffer must stay the same for the object's
    // life. After a failed allocation it is null, and Acquire refuses the pipe.
    m_view = {m_pipe.buffer, m_pipe.capacity};
}

vnPooledPipe::~vnPooledPipe()
{
    JobBusyWait wait("Waiting for arrivals at sync barrier");
    while (!IsFree())
        wait.Step(nullptr);
    vnPipe_Destroy(&m_pipe);
}

bool vnPooledPipe::IsFree() const
{
    return LoadBarrier(&m_jobFinishedBarrier) == 1;
}

vnPipe* vnPooledPipe::Acquire()
{
    if (!IsFree() || m_pipe.buffer == nullptr)
        return nullptr;
    vnPipe_ClearCount(&m_pipe);
    m_pipe.position = 0;
    // The stream header: the barrier's address (the completion counter), in two words.
    int32_t* barrier = &m_jobFinishedBarrier;
    static_assert(sizeof(barrier) == dfStream_HeaderSize);
    vnPipeIterator_CheckForOverflow(&m_pipe, dfStream_HeaderSize);
    // These bytes are the barrier's address, not its value, so the object has to stay where it is
    // while a stream is being consumed.
    vnPipeIterator_WriteBytes(&m_pipe, &barrier, sizeof(barrier));
    return &m_pipe;
}

bool vnPooledPipe::Submit(vnPipe* pipe)
{
    if (pipe != &m_pipe)
        return false;
    // This store has to come before the consumer runs: the consumer's increment takes the barrier
    // from 0 to 1, and a later store would wipe that out and leave the pipe busy for good.
    std::atomic_ref<int32_t>(m_jobFinishedBarrier).store(0, std::memory_order_release);
    vnPipe_Close(&m_pipe);
    m_consumer(&m_view, 0);
    return true;
}

// ---------------------------------------------------------------------------
vnPipePool::vnPipePool(uint32_t count, const vnPipePoolRow* rows, uint32_t capacity) : m_entries(k_entryCount, 0)
{
    m_pipes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        m_pipes.push_back(new vnPooledPipe(rows[i].consumer, capacity));
}

vnPipePool::~vnPipePool()
{
    for (vnPooledPipe* pipe : m_pipes)
        delete pipe;
}

vnPipe* vnPipePool::AcquirePipe(int32_t index)
{
    if (m_pipes.empty())
        return nullptr;
    if (index >= int32_t(m_pipes.size()) || index < -1)
    {
        crLog_Error("vnPipePool::AcquirePipe(%d) - the pool has %u pipes\n", int(index), uint32_t(m_pipes.size()));
        return nullptr;
    }
    JobBusyWait wait("vnPipePool::AcquirePipe - waiting for a free pipe");
    // With index -1 and three pipes the order is 0, 1, 2, pause, then 0 again; with a fixed index
    // each failed try is followed by a pause.
    for (size_t next = 0;; next = (next + 1) % m_pipes.size())
    {
        vnPooledPipe* pooled = m_pipes[index == -1 ? next : size_t(index)];
        if (vnPipe* pipe = pooled->Acquire())
            return pipe;
        // One pass over every pipe before each pause.
        if (index != -1 || next + 1 == m_pipes.size())
            wait.Step(nullptr);
    }
}

void vnPipePool::SubmitPipe(vnPipe* pipe)
{
    for (vnPooledPipe* pooled : m_pipes)
        if (pooled->GetPipe() == pipe)
        {
            pooled->Submit(pipe);
            return;
        }
}

void vnPipePool::SetEntry(uint32_t index, uint32_t value)
{
    if (index < m_entries.size())
        m_entries[index] = value;
}

uint32_t vnPipePool::GetEntry(uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : 0;
}

vnPipePool* vnPipePool_Create(uint32_t count, const vnPipePoolRow* rows, uint32_t capacity)
{
    if (s_pool != nullptr)
    {
        crSingleton_ReportCreatedTwice();
        return s_pool;
    }
    s_pool = new vnPipePool(count, rows, capacity);
    return s_pool;
}

void vnPipePool_Destroy()
{
    delete s_pool;
    s_pool = nullptr;
}

vnPipePool* vnPipePool_Get()
{
    return s_pool;
}

// ---------------------------------------------------------------------------
void vnStreamWriter::WriteWord(uint32_t word)
{
    WriteBytes(&word, sizeof(word));
}

void vnStreamWriter::WriteBytes(const void* bytes, uint32_t size)
{
    vnPipeIterator_CheckForOverflow(m_pipe, size);
    vnPipeIterator_WriteBytes(m_pipe, bytes, size);
}

void vnStreamWriter::Finish()
{
    // Markers pushed as 7 then 9 are written as 9 then 7, each behind its own opcode word.
    while (!m_markers.empty())
    {
        WriteWord(dfOpcode_Marker);
        WriteWord(m_markers.back());
        m_markers.pop_back();
    }
    WriteWord(dfOpcode_EndStream);
    if (s_pool != nullptr)
        s_pool->SubmitPipe(m_pipe);
    // Popping leaves the vector's capacity in place; the swap passes that storage to a temporary,
    // which releases it.
    std::vector<uint32_t>().swap(m_markers);
}
