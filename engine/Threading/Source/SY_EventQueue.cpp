/*
 * Moves 32-byte events between threads through a locked ring, with a trigger that lets receivers
 * sleep until something arrives. A push copies the event in under the lock and then signals; a
 * receiver waits on the trigger, copies events out and clears the signal once the ring is empty.
 * Ports stamp themselves into the event, so that the receiver can answer through it and wake the
 * sender. Asynchronous operations use the same queue to hand the result of their thread to Poll.
 */
#include "SY_EventQueue.h"

#include <cstring>
#include <new>

#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

// Copies the whole event into an array, so words 0 and 1 can be read although they overlay the
// port pointer. The index is masked to 0 to 7: 9 reads word 1.
uint32_t syQueueEvent::GetWord(int index) const
{
    uint32_t words[8];
    std::memcpy(words, this, sizeof(words));
    return words[index & 7];
}

// Setting word 0 or 1 changes half of the port pointer, which syEventQueue_SendResponse follows
// unless it is null.
void syQueueEvent::SetWord(int index, uint32_t value)
{
    uint32_t words[8];
    std::memcpy(words, this, sizeof(words));
    words[index & 7] = value;
    std::memcpy(static_cast<void*>(this), words, sizeof(words));
}

// ---------------------------------------------------------------------------
// Queues

void syEventQueue_Initialise(syEventQueue* queue, const char* name, int32_t depth)
{
    if (queue == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_Initialise");
        return;
    }
    if (depth < 1)
    {
        crLog_Fatal("Invalid queue depth value passed to syEventQueue_Initialise: %i", depth);
        return;
    }
    queue->depth = depth;
    queue->ring = static_cast<syQueueEvent*>(::operator new(sizeof(syQueueEvent) * size_t(depth), std::nothrow));
    if (queue->ring == nullptr)
    {
        crLog_Fatal("Out of memory allocating the ring of event queue (%s), depth %i", name ? name : "", depth);
        return;
    }
    // The queue may be raw memory, so the trigger is constructed in place; syEventQueue_Destroy
    // calls its destructor by hand.
    new (&queue->triggers) syEventTrigger();
    syEventTrigger_Initialise(&queue->triggers);
    syMutex_Initialise(&queue->lock);
    queue->readIndex = 0;
    queue->writeIndex = 0;
    queue->name[0] = 0;
    if (name)
        crCStr_Copy(queue->name, name, sizeof(queue->name));
}

syEventQueue* syEventQueue_Create(const char* name, int32_t depth)
{
    void* memory = ::operator new(sizeof(syEventQueue), std::nothrow);
    if (memory == nullptr)
    {
        crLog_Fatal("Out of memory allocating event queue (%s)", name ? name : "");
        return nullptr;
    }
    // With zeroed memory a queue whose initialisation stops early has a null ring, which
    // syEventQueue_Deinitialise checks for.
    std::memset(memory, 0, sizeof(syEventQueue));
    syEventQueue* queue = static_cast<syEventQueue*>(memory);
    syEventQueue_Initialise(queue, name, depth);
    return queue;
}

void syEventQueue_Deinitialise(syEventQueue* queue)
{
    if (queue == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_Deinitialise");
        return;
    }
    if (queue->ring == nullptr)
    {
        crLog_Fatal("SetEvent failed in syEventQueue_Deinitialise. You're probably trying to destroy memory that isn't "
                    "really an event queue, or you're destroying the same event queue more than once.");
        return;
    }
    // Set before the lock is taken, so that receivers asleep on the trigger wake and leave it; the
    // wait for unused below would otherwise never end.
    syEventTrigger_Set(&queue->triggers, syEventQueue_Destroyed);
    // No push or receive may still be inside the queue; the lock is not
    // released, the queue is gone.
    syMutex_Lock(&queue->lock);
    // Receivers woken by the destruction leave the trigger before they stop the
    // program, and a sender may still be signalling an event that has already
    // been received: wait for both so the trigger's memory stays valid.
    syEventTrigger_WaitUntilUnused(&queue->triggers);
    syMutex_Close(&queue->lock);
    ::operator delete(queue->ring);
    // Marks the queue as torn down: a second syEventQueue_Deinitialise on the same memory stops at
    // the ring check.
    queue->ring = nullptr;
}

void syEventQueue_Destroy(syEventQueue* queue)
{
    if (queue == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_Destroy");
        return;
    }
    syEventQueue_Deinitialise(queue);
    queue->triggers.~syEventTrigger();
    ::operator delete(queue);
}

int32_t syEventQueue_GetCount(syEventQueue* queue)
{
    if (queue == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_GetCount");
        return 0;
    }
    syMutex_Lock(&queue->lock);
    // The write index lies behind the read index once the ring has wrapped: depth 4, read 3 and
    // write 1 give -2, plus 4 makes 2 events.
    int32_t count = queue->writeIndex - queue->readIndex;
    if (count < 0)
        count += queue->depth;
    syMutex_Unlock(&queue->lock);
    return count;
}

// Copies the event, so the caller may reuse its own at once. Returns 1 after the push and 0 for a
// null argument.
int32_t syEventQueue_PushBack(syEventQueue* queue, const syQueueEvent* event)
{
    if (queue == nullptr || event == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_PushBack");
        return 0;
    }
    syMutex_Lock(&queue->lock);
    int32_t next = queue->writeIndex + 1;
    if (next == queue->depth)
        next = 0;
    // One slot stays empty, so equal indices can only mean an empty ring. With depth 4, read 0 and
    // write 3, next wraps to 0 and the queue counts as full with 3 events.
    while (next == queue->readIndex)
    {
        int32_t waiting = queue->writeIndex - queue->readIndex;
        if (waiting < 0)
            waiting += queue->depth;
        crLog_Info("WARNING -- queue (%s) is overflowing; filled (%i) entries out of (%i). Yielding until there is "
                   "free space.\n",
                   queue->name, waiting, queue->depth);
        // Receivers need this lock to make room, so it must not be held while yielding.
        syMutex_Unlock(&queue->lock);
        syThread_Yield();
        syMutex_Lock(&queue->lock);
        // Computed afresh because other senders may have moved the write index, and a receive that
        // empties the ring sets both indices to 0.
        next = queue->writeIndex + 1;
        if (next == queue->depth)
            next = 0;
    }
    std::memcpy(static_cast<void*>(&queue->ring[queue->writeIndex]), event, sizeof(syQueueEvent));
    queue->writeIndex = next;
    // Counted under the lock: a receiver may take the event and destroy the
    // queue before the signal below is finished.
    syEventTrigger_BeginSet(&queue->triggers);
    syMutex_Unlock(&queue->lock);
    // Signalled outside the lock, so the bit may be set after a receiver has already emptied the
    // queue; the retry in syEventQueue_ReceiveWithTimeout covers that.
    syEventTrigger_EndSet(&queue->triggers, syEventQueue_NewEvent);
    return 1;
}

// Takes events in the order they were pushed and returns how many. It may wait for the lock but
// not for events.
int32_t syEventQueue_TryReceive(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents)
{
    if (queue == nullptr || buffer == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_TryReceive");
        return 0;
    }
    if (bufferSizeInEvents == 0)
    {
        crLog_Fatal("0 passed for parameter bufferSizeInEvents to syEventQueue_Receive. You must request at least one "
                    "event.");
        return 0;
    }
    syMutex_Lock(&queue->lock);
    const uint32_t depth = static_cast<uint32_t>(queue->depth);
    const uint32_t read = static_cast<uint32_t>(queue->readIndex);
    const uint32_t write = static_cast<uint32_t>(queue->writeIndex);
    uint32_t copied = 0;
    if (read < write)
    {
        copied = write - read < bufferSizeInEvents ? write - read : bufferSizeInEvents;
        std::memcpy(static_cast<void*>(buffer), &queue->ring[read], copied * sizeof(syQueueEvent));
        queue->readIndex = static_cast<int32_t>(read + copied);
    }
    else if (read > write)
    {
        // From the read index to the end of the ring, then from its start.
        const uint32_t first = depth - read < bufferSizeInEvents ? depth - read : bufferSizeInEvents;
        std::memcpy(static_cast<void*>(buffer), &queue->ring[read], first * sizeof(syQueueEvent));
        copied = first;
        // Depth 4, read 3, write 1 and a buffer of 8: first is 1 and reaches the end of the ring,
        // second is 1 from slot 0, so 2 events are copied and the read index becomes 1.
        if (read + first == depth)
        {
            const uint32_t room = bufferSizeInEvents - first;
            // When the first copy has filled the buffer, room and second are 0 and the read index
            // still wraps from depth to 0.
            const uint32_t second = write < room ? write : room;
            std::memcpy(static_cast<void*>(buffer + first), &queue->ring[0], second * sizeof(syQueueEvent));
            copied += second;
            queue->readIndex = static_cast<int32_t>(second);
        }
        else
        {
            queue->readIndex = static_cast<int32_t>(read + first);
        }
    }
    // Runs even when nothing was copied, so a signal that arrived after the queue was emptied is
    // cleared too. Under the lock the reset cannot hide a later push, because that push sets the
    // bit after adding its event.
    if (queue->readIndex == queue->writeIndex)
    {
        queue->readIndex = 0;
        queue->writeIndex = 0;
        syEventTrigger_Reset(&queue->triggers, syEventQueue_NewEvent);
    }
    syMutex_Unlock(&queue->lock);
    return static_cast<int32_t>(copied);
}

// Returns the number of events copied, or 0 on a timeout, after the queue's destruction or for bad
// arguments. Each pass of the loop starts a new wait of timeoutMs.
int32_t syEventQueue_ReceiveWithTimeout(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents,
                                        uint32_t timeoutMs)
{
    if (queue == nullptr || buffer == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_ReceiveWithTimeout");
        return 0;
    }
    if (bufferSizeInEvents == 0)
    {
        crLog_Fatal("0 passed for parameter bufferSizeInEvents to syEventQueue_ReceiveWithTimeout. You must request at "
                    "least one event.");
        return 0;
    }
    for (;;)
    {
        // The bits are left set, so several receivers can wake for one push;
        // syEventQueue_TryReceive clears NewEvent once the ring is empty.
        const uint32_t signalled = syEventTrigger_Wait(&queue->triggers, syEventQueue_NewEvent | syEventQueue_Destroyed,
                                                       timeoutMs, false);
        if (signalled == 0)
            return 0;
        if ((signalled & syEventQueue_NewEvent) == 0)
        {
            crLog_Fatal("Event queue was destroyed while waiting on it in syEventQueue_ReceiveWithTimeout");
            return 0;
        }
        const int32_t count = syEventQueue_TryReceive(queue, buffer, bufferSizeInEvents);
        if (count != 0)
            return count;
        // Another receiver was faster: wait again.
    }
}

int32_t syEventQueue_Receive(syEventQueue* queue, syQueueEvent* buffer, uint32_t bufferSizeInEvents)
{
    if (bufferSizeInEvents == 0)
    {
        crLog_Fatal("0 passed for parameter bufferSizeInEvents to syEventQueue_Receive. You must request at least one "
                    "event.");
        return 0;
    }
    for (;;)
    {
        const int32_t count = syEventQueue_ReceiveWithTimeout(queue, buffer, bufferSizeInEvents, syEventQueue_Infinite);
        if (count != 0)
            return count;
    }
}

void syEventQueue_SendResponse(syEventQueue* queue, const syQueueEvent* event, uint64_t value)
{
    if (queue == nullptr || event == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventQueue_SendResponse");
        return;
    }
    if (event->port != nullptr)
        syEventPort_Microsoft_SendResponse(event->port, value);
}

// ---------------------------------------------------------------------------
// Ports

namespace
{
constexpr uint32_t kResponseBit = 1;

// False also for a thread without valid thread info and for a null owner, so a port connected
// without an owner cannot send.
bool IsCallingThread(const syThread* owner)
{
    const syThreadInfo* info = syThread_GetCurrentInfo();
    return info != nullptr && info->valid && owner != nullptr && info->thread == owner;
}
} // namespace

void syEventPort_Initialise(syEventPort* port, const char* name)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Initialise");
        return;
    }
    port->queue = nullptr;
    port->name[0] = 0;
    port->owner = nullptr;
    new (&port->response) syEventTrigger();
    new (&port->responseValue) std::atomic<uint64_t>(0);
    if (name)
        crCStr_Copy(port->name, name, sizeof(port->name));
}

void syEventPort_Deinitialise(syEventPort* port)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Deinitialise");
        return;
    }
    port->queue = nullptr;
    // A receiver may still be finishing the signal of the last answer.
    syEventTrigger_WaitUntilUnused(&port->response);
    syEventTrigger_Reset(&port->response, kResponseBit);
}

// A port serves one queue at a time: connecting again is fatal until syEventPort_Disconnect or
// syEventPort_Deinitialise has cleared the queue.
void syEventPort_Connect(syEventPort* port, syEventQueue* queue, syThread* owner)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Connect");
        return;
    }
    if (queue == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Connect");
        return;
    }
    if (port->queue != nullptr)
    {
        crLog_Fatal("Port already connected.");
        return;
    }
    port->queue = queue;
    port->owner = owner;
}

void syEventPort_Disconnect(syEventPort* port)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Disconnect");
        return;
    }
    if (port->queue == nullptr)
    {
        crLog_Fatal("Port not connected.");
        return;
    }
    // The owner is kept, so syEventPort_GetConnectedThread still returns it after this.
    port->queue = nullptr;
}

syEventPort* syEventPort_Create(const char* name, syEventQueue* queue, syThread* owner)
{
    void* memory = ::operator new(sizeof(syEventPort), std::nothrow);
    if (memory == nullptr)
    {
        crLog_Fatal("Out of memory allocating event port (%s)", name ? name : "");
        return nullptr;
    }
    syEventPort* port = static_cast<syEventPort*>(memory);
    syEventPort_Initialise(port, name);
    syEventPort_Connect(port, queue, owner);
    return port;
}

// For a port from syEventPort_Create that is still connected; after syEventPort_Disconnect it
// takes the fatal path and frees nothing.
void syEventPort_Destroy(syEventPort* port)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Destroy");
        return;
    }
    if (port->queue == nullptr)
    {
        crLog_Fatal("Port not connected.");
        return;
    }
    port->queue = nullptr;
    // A receiver may still be finishing the signal of the last answer.
    syEventTrigger_WaitUntilUnused(&port->response);
    port->response.~syEventTrigger();
    ::operator delete(port);
}

// Writes the port into the caller's event before it is copied to the queue, replacing words 0 and
// 1. A full queue holds the sender up until there is room.
void syEventPort_Send(syEventPort* port, syQueueEvent* event)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Send");
        return;
    }
    if (port->queue == nullptr)
    {
        crLog_Fatal("Port not attached.");
        return;
    }
    if (!IsCallingThread(port->owner))
    {
        crLog_Fatal("Port owned by another thread.");
        return;
    }
    event->port = port; // words 0 and 1
    syEventQueue_PushBack(port->queue, event);
}

// Pushes the event, then sleeps without a time limit until syEventPort_Microsoft_SendResponse sets
// the response bit. An answer of 0 looks the same as the 0 returned on failure.
uint64_t syEventPort_SendAndWaitForResponse(syEventPort* port, syQueueEvent* event)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_SendAndWaitForResponse");
        return 0;
    }
    if (port->queue == nullptr)
    {
        crLog_Fatal("Queue not attached.");
        return 0;
    }
    if (!IsCallingThread(port->owner))
    {
        crLog_Fatal("Port owned by another thread.");
        return 0;
    }
    // Must come before the push: the receiver may answer as soon as the event is in the ring, and
    // clearing afterwards could erase that answer and leave this thread asleep.
    syEventTrigger_Reset(&port->response, kResponseBit);
    port->responseValue.store(0, std::memory_order_relaxed);
    event->port = port;
    syEventQueue_PushBack(port->queue, event);
    if (syEventTrigger_Wait(&port->response, kResponseBit, syEventTrigger_Infinite, true) == 0)
    {
        crLog_Fatal("Failed while waiting.");
        return 0;
    }
    return port->responseValue.load(std::memory_order_acquire);
}

void syEventPort_Microsoft_SendResponse(syEventPort* port, uint64_t value)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_Microsoft_SendResponse");
        return;
    }
    // The value goes in before the bit is set, so the sender that wakes on the bit reads this
    // answer and not the 0 stored before the push.
    port->responseValue.store(value, std::memory_order_release);
    syEventTrigger_Set(&port->response, kResponseBit);
}

syThread* syEventPort_GetConnectedThread(syEventPort* port)
{
    if (port == nullptr)
    {
        crLog_Fatal("NULL pointer passed to syEventPort_GetConnectedThread");
        return nullptr;
    }
    return port->owner;
}

// ---------------------------------------------------------------------------
// Asynchronous operations

syAsynchronousOperation::syAsynchronousOperation(const char* name)
    : m_name(name ? name : ""), m_thread(nullptr), m_completionQueue(syEventQueue_Create("asyncfinishedqueue", 4)),
      m_started(false)
{
}

// The thread pointer is cleared by Poll when it delivers the result, so the owner must poll to the
// end before destroying the object.
syAsynchronousOperation::~syAsynchronousOperation()
{
    if (m_thread != nullptr)
    {
        crLog_Fatal("An asynchronous operation must be complete before destroying this object.");
        return;
    }
    syEventQueue_Destroy(m_completionQueue);
    m_completionQueue = nullptr;
}

void syAsynchronousOperation::Start(int32_t priority, int32_t option)
{
    if (m_thread != nullptr)
    {
        crLog_Fatal("Cannot run an asynchronous operation multiple times.");
        return;
    }
    // The thread takes its argument as two 32-bit halves: address 0x7F0012345678 passes 0x12345678
    // and 0x7F00.
    const uint64_t user = reinterpret_cast<uintptr_t>(this);
    // Cleared before the thread exists, or on a second run the flag left from the first would let
    // the thread start its work early.
    m_started.store(false, std::memory_order_relaxed);
    m_thread = syThread_New(syAsynchronousOperation_ThreadBody, static_cast<uint32_t>(user),
                            static_cast<uint32_t>(user >> 32), option, syAsynchronousOperation_StackSize,
                            m_name.c_str());
    syThread_SetPriority(m_thread, priority);
    m_started.store(true, std::memory_order_release);
}

// The completion event tells that Run has returned. The thread is then destroyed and forgotten, so
// the object can be started again or deleted.
int32_t syAsynchronousOperation::Poll()
{
    if (m_thread == nullptr)
        return 0;
    syQueueEvent event;
    if (syEventQueue_TryReceive(m_completionQueue, &event, 1) == 0)
        return 0;
    syThread_Destroy(m_thread);
    m_thread = nullptr;
    // Word 2 holds the low half of the result, which is all an int32_t needs: 0xFFFFFFFB comes
    // back as -5.
    return static_cast<int32_t>(event.GetWord(2));
}

uint64_t syAsynchronousOperation_ThreadBody(uint64_t user)
{
    syAsynchronousOperation* operation = reinterpret_cast<syAsynchronousOperation*>(static_cast<uintptr_t>(user));
    do
        syThread_Yield();
    while (!operation->m_started.load(std::memory_order_acquire));
    const int32_t result = operation->Run();
    // Poll uses 0 for an operation that is still running, so a result of 0 could not be told
    // apart.
    if (result == 0)
    {
        crLog_Fatal("Asynchronous operation must return success or failure and didn't.");
        return 0;
    }
    syQueueEvent event;
    // Leaves the port null, so syEventQueue_SendResponse would ignore this event.
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    // Sign-extends the result over words 2 and 3: -5 gives 0xFFFFFFFB and 0xFFFFFFFF.
    const int64_t extended = result;
    event.SetWord(2, static_cast<uint32_t>(static_cast<uint64_t>(extended)));
    event.SetWord(3, static_cast<uint32_t>(static_cast<uint64_t>(extended) >> 32));
    syEventQueue_PushBack(operation->m_completionQueue, &event);
    return 0;
}
