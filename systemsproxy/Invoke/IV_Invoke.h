#pragma once
// Per-thread invoke bindings: code that may run on a job thread never calls the main thread's
// managers; it writes a call record into the pipe bound to that manager's slot of the thread's
// record, and the main thread replays the pipe later. A slot is null while nothing is bound
// (the main thread outside a dispatch): a call through it is fatal.
//
// A call record is three 32-bit words {procedure id, payload bytes, result handle (0: none)}
// followed by the payload. Pipe buffers are vnPipe blocks: a 32-bit count of bytes written,
// then the records.

#include <atomic>
#include <cstdint>

#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

// The remote-call targets, in the order the dispatcher reads their pipe blocks.
enum ivInvokeTarget : uint32_t
{
    ivInvokeTarget_EntityManager = 0,
    ivInvokeTarget_TokenSystem,
    ivInvokeTarget_EventManager,
    ivInvokeTarget_QueryManager,
    ivInvokeTarget_EntityModify,
    ivInvokeTarget_Count,
};

constexpr uint32_t ivInvokeTargetBit(ivInvokeTarget target)
{
    return 1u << uint32_t(target);
}
constexpr uint32_t ivInvokeTarget_All = (1u << ivInvokeTarget_Count) - 1;

// The manager's class name ("aiEntityManager", "aiTokenSystem" ...).
const char* ivInvoke_GetTargetName(ivInvokeTarget target);

// One thread's record: a write cursor per target (null: unbound) and the current results
// buffer id (0 when none is current).
struct ivThreadRecord
{
    vnPipe* bindings[ivInvokeTarget_Count];
    uint32_t resultsBufferId;
};
ivThreadRecord& ivInvoke_GetThreadRecord();

void ivInvoke_Bind(ivInvokeTarget target, vnPipe* cursor);
vnPipe* ivInvoke_GetBinding(ivInvokeTarget target);
// The bound cursor; unbound: fatal "Tried to call %s via Invoke - main thread must call %s's
// methods directly\n" and null.
vnPipe* ivInvoke_RequireBinding(ivInvokeTarget target);

// Appends one call record to the target's bound pipe. False when nothing is bound (fatal) or
// the record does not fit (the pipe's overflow fatal).
bool ivInvoke_Post(ivInvokeTarget target, uint32_t procedure, const void* payload, uint32_t size,
                   ivResult result = ivResult_None);

// A pipe as the {pipe, capacity} blocks of a stream carry it: the buffer (count word first)
// and the bytes of records it holds.
struct ivPipeBlock
{
    uint8_t* buffer;
    uint32_t capacity;
};
static_assert(sizeof(ivPipeBlock) == 16);

// Binds pipes for the life of the scope: each bound pipe's count word is zeroed and a cursor
// {buffer, capacity, 0} is put in the targets' slots; the destructor unbinds in reverse target
// order, stores the bytes written in each pipe's count word and restores what the slots held
// before. The results buffer given (if any) is current meanwhile.
class ivInvokeScope
{
public:
    explicit ivInvokeScope(ivResultsBuffer* results = nullptr);
    ~ivInvokeScope();
    ivInvokeScope(const ivInvokeScope&) = delete;
    ivInvokeScope& operator=(const ivInvokeScope&) = delete;

    // One pipe shared by every target of the mask (a job's result pipe).
    void Bind(uint32_t targetMask, const ivPipeBlock& pipe);
    // One pipe per target.
    void Bind(ivInvokeTarget target, const ivPipeBlock& pipe) { Bind(ivInvokeTargetBit(target), pipe); }
    // The bytes written so far into the target's pipe (0 when the scope did not bind it).
    uint32_t GetBytesWritten(ivInvokeTarget target) const;

private:
    vnPipe m_cursors[ivInvokeTarget_Count];
    uint32_t m_cursorCount = 0;
    vnPipe* m_bound[ivInvokeTarget_Count] = {};
    vnPipe* m_previous[ivInvokeTarget_Count] = {};
    ivResultsBuffer* m_previousResults;
    uint32_t m_previousResultsId;
};

// The game's registry of results buffers (IDs 0-255), made on first use. Reset forgets every
// buffer (the owners free them) and frees the table; done when a mission's buffers have gone.
ivResultDatabase* ivResults_GetGameRegistry();
void ivResults_ResetGameRegistry();

// Polls, yielding, until the counter reaches the value ("Waiting for arrivals at sync barrier").
void ivInvoke_WaitForCounter(const std::atomic<int32_t>& counter, int32_t value);
void ivInvoke_WaitForCounter(const int32_t* counter, int32_t value);
