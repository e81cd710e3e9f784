#pragma once
// The traffic profiler: a buffer of samples (message class, running byte total before and after
// the message, the difference) that message sends append to and that the network debug pages
// fold into their per-second figures and flush. Buffers are handed over through a locked queue
// of one slot.

#include <cstdint>

struct syMutex;

struct ngProfilerSample
{
    const char* m_name = nullptr;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    uint32_t m_difference = 0;
};

class ngProfilerBuffer
{
public:
    static constexpr int32_t Capacity = 3072;

    // False when full: the first refusal after a flush warns once, later ones say nothing.
    bool Add(const char* name, uint32_t start, uint32_t end);
    void Flush();
    int32_t GetCount() const { return m_count; }
    const ngProfilerSample& Get(int32_t index) const { return m_samples[index]; }

private:
    ngProfilerSample m_samples[Capacity];
    int32_t m_count = 0;
    bool m_reportedFull = false;
};

// A locked queue of one buffer: a put waits while the slot is taken, a take while it is empty.
class ngProfilerQueue
{
public:
    ngProfilerQueue();
    ~ngProfilerQueue();  // frees a buffer left in the slot
    ngProfilerQueue(const ngProfilerQueue&) = delete;
    ngProfilerQueue& operator=(const ngProfilerQueue&) = delete;

    void Put(ngProfilerBuffer* buffer);
    ngProfilerBuffer* Take();
    // The slot's buffer, or null, without waiting.
    ngProfilerBuffer* TryTake();

private:
    syMutex* m_lock;
    ngProfilerBuffer* m_slot = nullptr;
};

// The buffer message sends append to (null: samples are not kept).
void ngProfiler_SetCurrent(ngProfilerBuffer* buffer);
ngProfilerBuffer* ngProfiler_GetCurrent();
// Appends a sample to the current buffer, if any.
void ngProfiler_Sample(const char* name, uint32_t start, uint32_t end);
