#include "AI/Events/EV_EventQueue.h"

#include <cstring>

#include "Containers/CR_Array.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Listener storage comes from the pool that was current when the manager was made, whichever
// pool is current when a list grows.
struct ListenerAllocator
{
    crArrayAllocator functions;
    int32_t pool;
};

void* AllocateFromPool(crArrayAllocator* record, size_t bytes)
{
    mem_PushPool(reinterpret_cast<ListenerAllocator*>(record)->pool);
    void* block = mem_Allocate(bytes);
    mem_PopPool();
    return block;
}

inline uint32_t ReadLink(const uint8_t* record)
{
    uint32_t link;
    std::memcpy(&link, record, sizeof(link));
    return link;
}

inline void WriteLink(uint8_t* record, uint32_t link)
{
    std::memcpy(record, &link, sizeof(link));
}

inline bool IsKnownType(int32_t type)
{
    return type >= 0 && type < evEventType_Count;
}

}  // namespace

evEventManager::evEventManager()
{
    const ListenerAllocator allocator = {{AllocateFromPool, crArrayAllocator_Free}, mem_GetCurrentPool()};
    for (int32_t type = 0; type < evEventType_Count; ++type)
        m_listeners[type] = crArray_Create(sizeof(evEventListener), kInitialListenerRoom, &allocator, sizeof(allocator));
    for (int32_t type = 0; type < evEventType_Count; ++type)
        m_first[type] = m_last[type] = kNoRecord;
    m_buffer = static_cast<uint8_t*>(mem_Allocate(kBufferBytes));
    if (m_buffer == nullptr)
        crLog_Fatal("evEventManager - could not allocate the %u-byte event buffer\n", kBufferBytes);
    vnPipe_Create(&m_jobEventPipe, kJobEventPipeBytes);
    // Written from the start; it is read through a cursor of its own.
    m_jobEventPipe.position = 0;
}

evEventManager::~evEventManager()
{
    vnPipe_Destroy(&m_jobEventPipe);
    mem_Free(m_buffer);
    for (int32_t type = evEventType_Count - 1; type >= 0; --type)
        crArray_Destroy(m_listeners[type]);
}

void evEventManager::RaiseEvent(int32_t type, const void* payload)
{
    if (!IsKnownType(type) || payload == nullptr)
    {
        crLog_Error("evEventManager - raising an event of unknown type %d (or without a payload)\n", type);
        return;
    }
    // The replication text goes to the other players only when there is one.
    if (type == evEventType_VariableReplicationUpdate && static_cast<const char*>(payload)[0] == '\0')
        return;
    // Delivery of this type (and every lower one) is over: the event would only be thrown away.
    if (m_dispatchType > type)
    {
        ++m_discarded;
        crLog_Warning("evEventManager - event of type %i raised during dispatch after its type was delivered; "
                      "discarded (%d so far)\n",
                      type, m_discarded);
        return;
    }
    const uint32_t size = k_evEventPayloadSizes[type];
    if (m_buffer == nullptr || uint64_t(m_writePosition) + size + 4 >= kBufferBytes)
    {
        crLog_Error("Raising event of type %i exceeded buffer size\n", type);
        return;
    }
    ++m_eventCount;
    const uint32_t at = m_writePosition;
    if (m_first[type] == kNoRecord)
        m_first[type] = at;
    else
        WriteLink(m_buffer + m_last[type], at);
    m_last[type] = at;
    WriteLink(m_buffer + at, kNoRecord);
    std::memcpy(m_buffer + at + 4, payload, size);
    m_writePosition = at + 4 + size;
}

bool evEventManager::AddListener(int32_t type, evEventListener listener)
{
    if (!IsKnownType(type))
        return false;
    crArray_Push(m_listeners[type], &listener);
    return true;
}

void evEventManager::RemoveListener(int32_t type, evEventListener listener)
{
    if (!IsKnownType(type))
        return;
    crArray* list = m_listeners[type];
    const uint32_t index = crArray_Find(list, &listener);
    if (index != crArray_NotFound)
        crArray_RemoveRange(list, index, 1);
}

uint32_t evEventManager::GetListenerCount(int32_t type) const
{
    return IsKnownType(type) ? crArray_GetCount(m_listeners[type]) : 0;
}

void evEventManager::ClearPass()
{
    for (int32_t type = 0; type < evEventType_Count; ++type)
        m_first[type] = m_last[type] = kNoRecord;
    m_writePosition = 0;
    m_eventCount = 0;
}

void evEventManager::Reset()
{
    ClearPass();
}

void evEventManager::Deliver(int32_t type, const void* whenNone)
{
    crArray* list = m_listeners[type];
    // A listener may raise more events of this type (read through the links as they come) or
    // register listeners (the list may move): both are read afresh.
    for (uint32_t i = 0; i < crArray_GetCount(list); ++i)
    {
        evEventListener listener;
        std::memcpy(&listener, crArray_GetAt(list, i), sizeof(listener));
        if (m_first[type] == kNoRecord && whenNone != nullptr)
            listener(whenNone);
        for (uint32_t at = m_first[type]; at != kNoRecord; at = ReadLink(m_buffer + at))
            listener(m_buffer + at + 4);
    }
}

void evEventManager::DispatchEvents()
{
    if (m_dispatchType >= 0)
    {
        crLog_Error("evEventManager - DispatchEvents called from a listener; ignored\n");
        return;
    }
    // The main thread's job-event pipe first, so that its events are not lost in a pass that
    // has no other event.
    if (vnPipe_GetCount(&m_jobEventPipe) != 0)
    {
        vnReceivePipe reader = {m_jobEventPipe.buffer, m_jobEventPipe.capacity, 0};
        ReadJobEvents(&reader);
        vnPipe_ClearCount(&m_jobEventPipe);
        m_jobEventPipe.position = 0;
    }
    if (m_eventCount == 0)
        return;

    const evEvent_DispatchEnd end;
    RaiseDispatchEnd(end);
    const bool endQueued = m_first[evEventType_DispatchEnd] != kNoRecord;

    for (int32_t type = 0; type < evEventType_Count; ++type)
    {
        m_dispatchType = type;
        // A full buffer may have refused the marker: its listeners still hear the pass end.
        Deliver(type, type == evEventType_DispatchEnd && !endQueued ? &end : nullptr);
    }
    m_dispatchType = -1;
    ClearPass();
}

evJobEventCounts evEventManager::ReadJobEvents(vnReceivePipe* pipe)
{
    evJobEventCounts counts;
    int32_t unknown = 0;
    pipe->position = 0;
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t value = 0;
    // Large enough for any payload (type 17 is the largest).
    alignas(8) uint8_t payload[1024];
    for (;;)
    {
        // A read the pipe refuses is fatal; should the fatal path return, reading stops there.
        const uint32_t start = pipe->position;
        if (!vnReceivePipe_ReadCommand(pipe, &id, &size, &value))
            break;
        if (pipe->position != start + vnPipe_CommandHeaderSize)
            break;
        ++counts.read;
        const uint32_t type = id - evEventPipeIdBase;
        if (id >= evEventPipeIdBase && type < uint32_t(evEventType_Count))
        {
            const uint32_t expected = k_evEventPayloadSizes[type];
            evEvent_SetDefault(int32_t(type), payload);
            // A message longer than its type's payload: the payload is read, the rest skipped.
            const uint32_t take = size < expected ? size : expected;
            const uint32_t payloadStart = pipe->position;
            vnReceivePipe_Read(pipe, payload, take);
            if (size > take)
                vnReceivePipe_Skip(pipe, size - take);
            if (pipe->position != payloadStart + size)
                break;
            RaiseEvent(int32_t(type), payload);
        }
        else
        {
            const uint32_t payloadStart = pipe->position;
            vnReceivePipe_Skip(pipe, size);
            ++unknown;
            if (pipe->position != payloadStart + size)
                break;
        }
    }
    counts.recognised = counts.read - unknown;
    return counts;
}

// ---------------------------------------------------------------------------

void evEventManager_RaiseEvent(int32_t type, const void* payload)
{
    if (evEventManager* manager = evEventManager::GetInstance())
        manager->RaiseEvent(type, payload);
}

#define EV_EVENT_FREE_RAISE(number, name)                                                                              \
    void Raise##name(const evEvent_##name& payload)                                                                    \
    {                                                                                                                  \
        evEventManager_RaiseEvent(number, &payload);                                                                   \
    }
EV_EVENT_TYPES(EV_EVENT_FREE_RAISE)
#undef EV_EVENT_FREE_RAISE

void evEventManager_SetRemoteTarget(vnPipe* writer)
{
    ivInvoke_Bind(ivInvokeTarget_EventManager, writer);
}

vnPipe* evEventManager_GetRemoteTarget()
{
    return ivInvoke_RequireBinding(ivInvokeTarget_EventManager);
}

void evEventManager_RaiseRemote(int32_t type, const void* payload)
{
    if (!IsKnownType(type))
    {
        crLog_Error("evEventManager - raising an event of unknown type %d\n", type);
        return;
    }
    vnPipe* pipe = evEventManager_GetRemoteTarget();
    if (pipe == nullptr)
        return;
    const uint32_t size = k_evEventPayloadSizes[type];
    // Checked here too: nothing is written past the pipe should the overflow's fatal path return.
    if (uint64_t(pipe->position) + size + vnPipe_CommandHeaderSize >= pipe->capacity)
    {
        vnPipeIterator_ReportOverflow(pipe, uint64_t(size) + vnPipe_CommandHeaderSize);
        return;
    }
    vnPipeIterator_WriteU32Command(pipe, evEventPipeIdBase + uint32_t(type), size, 0);
    vnPipeIterator_WriteBytes(pipe, payload, size);
    // The byte count always covers what was written, so the pipe can be read at any time.
    vnPipe_Close(pipe);
}
