#pragma once
// Pooled pipes: work that normally runs as a job can be run at once by a consumer function
// instead. Each pooled pipe belongs to one consumer, is lent to one writer at a time and
// comes back when the consumer has run it to the end: the first eight bytes of a lent pipe's
// data hold the address of its barrier (the stream's completion counter), so the consumer's
// ordinary end-of-stream increment is what frees it.

#include "systemsproxy/VerennaProxy/VN_Pipe.h"

#include <cstdint>
#include <vector>

// What the consumer receives: the same buffer as the pipe.
struct vnPipeReadView
{
    uint8_t* buffer;
    uint32_t capacity;
};

typedef void (*vnPipeConsumer)(vnPipeReadView* view, uint32_t value);

// One row of the pool's description (the second word is not used).
struct vnPipePoolRow
{
    vnPipeConsumer consumer;
    uint32_t unused;
};

class vnPooledPipe
{
public:
    vnPooledPipe(vnPipeConsumer consumer, uint32_t capacity);
    // Waits until the pipe is free (a consumer may still be running it), then frees it.
    ~vnPooledPipe();
    vnPooledPipe(const vnPooledPipe&) = delete;
    vnPooledPipe& operator=(const vnPooledPipe&) = delete;

    // The write record with the stream header written, or null while the pipe is not free.
    vnPipe* Acquire();
    // False when the record is not this pipe's; otherwise hands the stream to the consumer.
    bool Submit(vnPipe* pipe);
    bool IsFree() const;
    vnPipe* GetPipe() { return &m_pipe; }
    const int32_t* GetBarrier() const { return &m_jobFinishedBarrier; }

private:
    vnPipeConsumer m_consumer;
    vnPipe m_pipe;
    vnPipeReadView m_view;
    int32_t m_jobFinishedBarrier; // 1 free, 0 lent out or being consumed; changed atomically
};

class vnPipePool
{
public:
    vnPipePool(uint32_t count, const vnPipePoolRow* rows, uint32_t capacity);
    virtual ~vnPipePool();
    vnPipePool(const vnPipePool&) = delete;
    vnPipePool& operator=(const vnPipePool&) = delete;

    // Index -1: the first free pipe, trying them in turn; another index: that pipe once it is
    // free. Both wait for as long as it takes. Null when the pool has no pipes (or no such index).
    vnPipe* AcquirePipe(int32_t index);
    // Submits the pooled pipe whose record this is; nothing when none is.
    void SubmitPipe(vnPipe* pipe);

    void SetEntry(uint32_t index, uint32_t value);
    uint32_t GetEntry(uint32_t index) const;
    uint32_t GetPipeCount() const { return uint32_t(m_pipes.size()); }
    vnPooledPipe* GetPooledPipe(uint32_t index) const { return m_pipes[index]; }

private:
    std::vector<uint32_t> m_entries;
    std::vector<vnPooledPipe*> m_pipes;
};

// The one pool; a second creation is fatal.
vnPipePool* vnPipePool_Create(uint32_t count, const vnPipePoolRow* rows, uint32_t capacity);
void vnPipePool_Destroy();
vnPipePool* vnPipePool_Get();

// Writes an instruction stream into a lent pipe, one 32-bit word at a time.
class vnStreamWriter
{
public:
    explicit vnStreamWriter(vnPipe* pipe) : m_pipe(pipe) {}

    void WriteWord(uint32_t word);
    void WriteBytes(const void* bytes, uint32_t size);
    void PushMarker(uint32_t marker) { m_markers.push_back(marker); }
    // Closes the open markers (last first) with marker instructions, ends the stream and submits
    // the pipe to the pool, which runs the consumer at once.
    void Finish();
    vnPipe* GetPipe() const { return m_pipe; }

private:
    std::vector<uint32_t> m_markers;
    vnPipe* m_pipe;
};
