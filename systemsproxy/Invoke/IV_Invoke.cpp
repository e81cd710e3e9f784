/*
 * Records calls made on one thread so that they can be replayed on another. An ivInvokeScope puts
 * pipe cursors in the calling thread's record, ivInvoke_Post finds the cursor for its target there
 * and appends a record, and the scope's end writes the final byte counts and puts the old bindings
 * back. The game's results registry and the waits on arrival counters are also kept here.
 */
#include "systemsproxy/Invoke/IV_Invoke.h"

#include "Job/JOB_Wait.h"
#include "Tracing/CR_Log.h"

#include <cstring>

namespace
{
// Zeroed for each new thread: no target bound and no results buffer.
thread_local ivThreadRecord t_record = {};

const char* const k_targetNames[ivInvokeTarget_Count] = {
    "aiEntityManager", "aiTokenSystem", "evEventManager", "aiQueryManager", "aiEntityModify",
};

// The AI's job groups take one buffer per 8 entities: 4,096 aircraft need 512, and the other
// systems a few more.
constexpr uint32_t k_gameRegistryCapacity = 1024;
ivResultDatabase s_gameRegistry = {};
} // namespace

const char* ivInvoke_GetTargetName(ivInvokeTarget target)
{
    return target < ivInvokeTarget_Count ? k_targetNames[target] : "?";
}

ivThreadRecord& ivInvoke_GetThreadRecord()
{
    return t_record;
}

void ivInvoke_Bind(ivInvokeTarget target, vnPipe* cursor)
{
    // Stores the pointer only: the cursor must outlive the binding, and the earlier one is not
    // saved as ivInvokeScope does. Null unbinds.
    if (target < ivInvokeTarget_Count)
        t_record.bindings[target] = cursor;
}

vnPipe* ivInvoke_GetBinding(ivInvokeTarget target)
{
    return target < ivInvokeTarget_Count ? t_record.bindings[target] : nullptr;
}

vnPipe* ivInvoke_RequireBinding(ivInvokeTarget target)
{
    vnPipe* cursor = ivInvoke_GetBinding(target);
    if (cursor == nullptr)
    {
        const char* name = ivInvoke_GetTargetName(target);
        crLog_Fatal("Tried to call %s via Invoke - main thread must call %s's methods directly\n", name, name);
    }
    return cursor;
}

bool ivInvoke_Post(ivInvokeTarget target, uint32_t procedure, const void* payload, uint32_t size, ivResult result)
{
    vnPipe* pipe = ivInvoke_RequireBinding(target);
    if (pipe == nullptr)
        return false;
    // Checked before writing: should the overflow's fatal path return, nothing lands past the pipe.
    const uint64_t needed = uint64_t(size) + vnPipe_CommandHeaderSize;
    // The sum is 64-bit so a huge size cannot wrap. An exact fit is refused: position 40 plus a
    // 12-byte header and 12 of payload is 64, too much for a capacity of 64.
    if (uint64_t(pipe->position) + needed >= pipe->capacity)
    {
        vnPipeIterator_ReportOverflow(pipe, needed);
        return false;
    }
    vnPipeIterator_WriteU32Command(pipe, procedure, size, result);
    if (size != 0)
        vnPipeIterator_WriteBytes(pipe, payload, size);
    return true;
}

// ---------------------------------------------------------------------------
ivInvokeScope::ivInvokeScope(ivResultsBuffer* results)
    : m_previousResults(ivResults_GetCurrentBuffer()), m_previousResultsId(t_record.resultsBufferId)
{
    if (results != nullptr)
    {
        // The thread's buffer pointer and the ID in its record change together here and in the
        // destructor.
        ivResults_SetCurrentBuffer(results);
        t_record.resultsBufferId = results->id;
    }
}

ivInvokeScope::~ivInvokeScope()
{
    // The test comes before the decrement, so the unsigned index runs from the last target to 0
    // without wrapping.
    for (uint32_t t = ivInvokeTarget_Count; t-- > 0;)
    {
        if (m_bound[t] == nullptr)
            continue;
        // Targets sharing a pipe share its cursor, so the same count is simply stored again.
        vnPipe_SetCount(m_bound[t], m_bound[t]->position);
        t_record.bindings[t] = m_previous[t];
    }
    ivResults_SetCurrentBuffer(m_previousResults);
    t_record.resultsBufferId = m_previousResultsId;
}

void ivInvokeScope::Bind(uint32_t targetMask, const ivPipeBlock& pipe)
{
    if (m_cursorCount == ivInvokeTarget_Count || pipe.buffer == nullptr)
        return;
    // Slots point into this object's own array, so the scope must stay in place while bound.
    vnPipe* cursor = &m_cursors[m_cursorCount++];
    *cursor = {pipe.buffer, pipe.capacity, 0};
    vnPipe_ClearCount(cursor);
    for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
    {
        if ((targetMask & (1u << t)) == 0)
            continue;
        // Saved on the first bind only; a second would save this scope's own cursor and restore it
        // after the scope had gone.
        if (m_bound[t] == nullptr)
            m_previous[t] = t_record.bindings[t];
        m_bound[t] = cursor;
        t_record.bindings[t] = cursor;
    }
}

uint32_t ivInvokeScope::GetBytesWritten(ivInvokeTarget target) const
{
    // For a shared pipe this is the total of all its targets.
    return target < ivInvokeTarget_Count && m_bound[target] != nullptr ? m_bound[target]->position : 0;
}

// ---------------------------------------------------------------------------
ivResultDatabase* ivResults_GetGameRegistry()
{
    // A failed allocation leaves the table null, so the next call tries again.
    if (s_gameRegistry.buffers == nullptr)
        ivResultDatabase_Initialise(&s_gameRegistry, k_gameRegistryCapacity);
    return &s_gameRegistry;
}

void ivResults_ResetGameRegistry()
{
    // The table came from the pool current at its first use (a mission's): it goes with the
    // mission, and the next use makes it again.
    if (s_gameRegistry.buffers != nullptr)
        ivResultDatabase_Free(&s_gameRegistry);
}

void ivInvoke_WaitForCounter(const std::atomic<int32_t>& counter, int32_t value)
{
    if (counter.load(std::memory_order_acquire) == value)
        return;
    JobBusyWait wait("Waiting for arrivals at sync barrier");
    // Waits for equality, so a counter that passes the value between polls does not end the wait.
    while (counter.load(std::memory_order_acquire) != value)
        wait.Step(nullptr);
}

void ivInvoke_WaitForCounter(const int32_t* counter, int32_t value)
{
    // std::atomic_ref takes a non-const object here; the counter is only loaded.
    std::atomic_ref<int32_t> ref(*const_cast<int32_t*>(counter));
    if (ref.load(std::memory_order_acquire) == value)
        return;
    JobBusyWait wait("Waiting for arrivals at sync barrier");
    while (ref.load(std::memory_order_acquire) != value)
        wait.Step(nullptr);
}
