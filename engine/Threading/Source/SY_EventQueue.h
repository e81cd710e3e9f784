#pragma once
// Event queues, event ports and asynchronous operations.
//
// An event queue is a fixed ring of 32-byte events with its own lock and a
// wake-up signal; a queue of depth d holds d - 1 events, and a sender on a
// full queue yields until a receiver makes room (events are never dropped).
// An event port binds one sending thread to a queue and adds a synchronous
// send that blocks until the receiver answers with a 64-bit value. An
// asynchronous operation runs its work once on a thread of its own and
// reports the result through a small completion queue.

#include <atomic>
#include <cstdint>

#include "String/CR_String.h"
#include "SY_EventTrigger.h"
#include "SY_Mutex.h"

struct syEventPort;
struct syThread;

constexpr uint32_t syEventQueue_Infinite = syEventTrigger_Infinite;
constexpr int syEventQueue_NameSize = 32;

// One event: 32 bytes. Events sent through a port carry the port in the first
// 8 bytes (words 0 and 1) so the receiver can answer; words 2 to 7 are the
// sender's data. Events pushed directly carry whatever the sender put in all
// 32 bytes (port must then be null for syEventQueue_SendResponse to ignore it).
struct syQueueEvent
{
    syEventPort* port;
    uint32_t data[6]; // words 2 to 7

    uint32_t GetWord(int index) const;
    void SetWord(int index, uint32_t value);
};
static_assert(sizeof(syQueueEvent) == 32, "events are 32 bytes");

struct syEventQueue
{
    int32_t depth;      // ring slots; holds at most depth - 1 events
    int32_t readIndex;  // next slot to receive
    int32_t writeIndex; // next slot to fill
    syQueueEvent* ring;
    syMutex lock;
    // Bit syEventQueue_NewEvent: manual reset, set by every push and reset
    // when a receive empties the queue. Bit syEventQueue_Destroyed: set when
    // the queue is deinitialised.
    syEventTrigger triggers;
    char name[syEventQueue_NameSize];
};

constexpr uint32_t syEventQueue_NewEvent = 1;
constexpr uint32_t syEventQueue_Destroyed = 2;

void syEventQueue_Initialise(syEventQueue* queue, const char* name, int32_t depth);
syEventQueue* syEventQueue_Create(const char* name, int32_t depth);
void syEventQueue_Deinitialise(syEventQueue* queue);
void syEventQueue_Destroy(syEventQueue* queue);
int32_t syEventQueue_PushBack(syEventQueue* queue, const syQueueEvent* event);
int32_t syEventQueue_TryReceive(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents);
int32_t syEventQueue_ReceiveWithTimeout(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents,
                                        uint32_t timeoutMs);
int32_t syEventQueue_Receive(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents);
void syEventQueue_SendResponse(syEventQueue* queue, const syQueueEvent* event, uint64_t value);
int32_t syEventQueue_GetCount(syEventQueue* queue);

struct syEventPort
{
    syEventQueue* queue; // null when not connected
    char name[syEventQueue_NameSize];
    syThread* owner;     // the only thread allowed to send
    syEventTrigger response; // auto-reset
    std::atomic<uint64_t> responseValue;
};

void syEventPort_Initialise(syEventPort* port, const char* name);
void syEventPort_Deinitialise(syEventPort* port);
void syEventPort_Connect(syEventPort* port, syEventQueue* queue, syThread* owner);
void syEventPort_Disconnect(syEventPort* port);
syEventPort* syEventPort_Create(const char* name, syEventQueue* queue, syThread* owner);
void syEventPort_Destroy(syEventPort* port);
void syEventPort_Send(syEventPort* port, syQueueEvent* event);
uint64_t syEventPort_SendAndWaitForResponse(syEventPort* port, syQueueEvent* event);
void syEventPort_Microsoft_SendResponse(syEventPort* port, uint64_t value);
syThread* syEventPort_GetConnectedThread(syEventPort* port);

// Stack of an asynchronous operation's thread. The engine gives its threads at
// least 256 KiB on this platform.
constexpr int32_t syAsynchronousOperation_StackSize = 256 * 1024;

class syAsynchronousOperation
{
public:
    explicit syAsynchronousOperation(const char* name);
    virtual ~syAsynchronousOperation();
    syAsynchronousOperation(const syAsynchronousOperation&) = delete;
    syAsynchronousOperation& operator=(const syAsynchronousOperation&) = delete;

    // The work; runs on the operation's own thread and must not return 0.
    virtual int32_t Run() = 0;

    // Starts the thread; fatal while a thread exists.
    void Start(int32_t priority, int32_t option);
    // 0 while running; the result once (the thread is then gone); 0 again after.
    int32_t Poll();
    bool IsRunning() const { return m_thread != nullptr; }
    const crString& GetName() const { return m_name; }

private:
    friend uint64_t syAsynchronousOperation_ThreadBody(uint64_t user);

    crString m_name;
    syThread* m_thread;
    syEventQueue* m_completionQueue;
    // Set once Start has applied the priority: the thread waits for it, so the
    // priority is never set on a thread that has already finished.
    std::atomic<bool> m_started;
};

uint64_t syAsynchronousOperation_ThreadBody(uint64_t user);
