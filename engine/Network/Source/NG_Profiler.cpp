/*
 * Appends timing-free samples of a running total to a fixed-capacity buffer and passes whole
 * buffers along through a one-slot queue guarded by a mutex. ngProfiler_Sample writes to the
 * buffer last given to ngProfiler_SetCurrent and drops the sample when that is null. The queue
 * frees just the buffer still in its slot, so one that was taken is no longer its concern.
 */
#include "Network/NG_Profiler.h"

#include "SY_Mutex.h"
#include "Tracing/CR_Log.h"

#include <thread>

namespace
{
ngProfilerBuffer* s_currentProfilerBuffer = nullptr;
}

bool ngProfilerBuffer::Add(const char* name, uint32_t start, uint32_t end)
{
    if (m_count >= Capacity)
    {
        if (!m_reportedFull)
        {
            m_reportedFull = true;
            crLog_Info("Warning : Profiler either doesn't have enough working space or isn't being flushed!\n");
        }
        return false;
    }
    ngProfilerSample& sample = m_samples[m_count++];
    // Keeps the pointer, not the text, so the name must outlive the sample.
    sample.m_name = name;
    sample.m_start = start;
    sample.m_end = end;
    // Unsigned subtraction stays right when the total wraps: 0xFFFFFFF0 to 0x10 gives 0x20.
    sample.m_difference = end - start;
    return true;
}

void ngProfilerBuffer::Flush()
{
    m_count = 0;
    m_reportedFull = false;
}

ngProfilerQueue::ngProfilerQueue() : m_lock(syMutex_Create()) {}

ngProfilerQueue::~ngProfilerQueue()
{
    delete m_slot;
    syMutex_Destroy(m_lock);
}

void ngProfilerQueue::Put(ngProfilerBuffer* buffer)
{
    for (;;)
    {
        syMutex_Lock(m_lock);
        if (!m_slot)
        {
            m_slot = buffer;
            syMutex_Unlock(m_lock);
            return;
        }
        // Released before yielding, so that a taker can get the lock and empty the slot.
        syMutex_Unlock(m_lock);
        std::this_thread::yield();
    }
}

ngProfilerBuffer* ngProfilerQueue::TryTake()
{
    syMutex_Lock(m_lock);
    ngProfilerBuffer* buffer = m_slot;
    m_slot = nullptr;
    syMutex_Unlock(m_lock);
    return buffer;
}

ngProfilerBuffer* ngProfilerQueue::Take()
{
    for (;;)
    {
        if (ngProfilerBuffer* buffer = TryTake())
            return buffer;
        std::this_thread::yield();
    }
}

void ngProfiler_SetCurrent(ngProfilerBuffer* buffer)
{
    s_currentProfilerBuffer = buffer;
}

ngProfilerBuffer* ngProfiler_GetCurrent()
{
    return s_currentProfilerBuffer;
}

void ngProfiler_Sample(const char* name, uint32_t start, uint32_t end)
{
    if (s_currentProfilerBuffer)
        s_currentProfilerBuffer->Add(name, start, end);
}
