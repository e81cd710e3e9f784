#pragma once
// The game event queue: what happened during the frame (damage, deaths, weapon fire, network
// bookkeeping ...), collected on the main thread and handed to the listeners registered for
// each type at the dispatch points of the step.
//
// Raising copies the payload into one preallocated buffer: records are packed back to back
// (a 32-bit link to the next record of the same type, then the payload), so the records of
// one type form a chain in raise order. Dispatch walks the types in ascending order, and each
// type listener by listener: the first listener receives every event of the type, then the
// second, and so on. The end-of-dispatch marker (type 28) therefore comes last.
//
// Jobs never touch the manager: per-entity code raises through the thread's remote target (a
// pipe), and the main thread re-raises the pipe's messages (ReadJobEvents).

#include <cstdint>

#include "AI/Events/EV_EventTypes.h"
#include "Utility/CR_Singleton.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

struct crArray;

// Receives a pointer to the event's payload (read-only by convention).
typedef void (*evEventListener)(const void* payload);

// What ReadJobEvents found in a pipe.
struct evJobEventCounts
{
    int32_t read = 0;       // messages read
    int32_t recognised = 0; // of those, events re-raised
};

class evEventManager : public crSingleton<evEventManager>
{
public:
    static constexpr uint32_t kBufferBytes = 102400;
    static constexpr uint32_t kJobEventPipeBytes = 102400;
    static constexpr uint32_t kInitialListenerRoom = 5;

    evEventManager();
    ~evEventManager() override;
    evEventManager(const evEventManager&) = delete;
    evEventManager& operator=(const evEventManager&) = delete;

    // Appends one event of the type; a record that would end at or past the buffer's end is
    // dropped with an error. Types outside 0..28 are refused (logged).
    void RaiseEvent(int32_t type, const void* payload);

    // Appends the callback to the type's list (duplicates allowed); false for a type outside 0..28.
    bool AddListener(int32_t type, evEventListener listener);
    // Removes the first registration of the callback; nothing when it is absent.
    void RemoveListener(int32_t type, evEventListener listener);
    uint32_t GetListenerCount(int32_t type) const;

    // Discards the pass: no event is pending afterwards.
    void Reset();
    // Delivers every pending event (job-event pipe included) and empties the queue.
    void DispatchEvents();
    // Re-raises the known events of a received pipe; unknown messages are skipped by their size.
    evJobEventCounts ReadJobEvents(vnReceivePipe* pipe);
    // The pipe the main thread's per-entity code writes its events into; read at dispatch.
    vnPipe* GetJobEventPipe() { return &m_jobEventPipe; }
    // Per-step hook; does nothing.
    void Update() {}

    int32_t GetEventCount() const { return m_eventCount; }
    // Bytes of the event buffer in use.
    uint32_t GetBytesUsed() const { return m_writePosition; }
    // Events raised during dispatch for a type already delivered (never delivered), since construction.
    int32_t GetDiscardCount() const { return m_discarded; }

    // Typed raise and registration per type: RaiseDamageEffect, AddDamageEffectListener,
    // RemoveDamageEffectListener ...
#define EV_EVENT_MEMBERS(number, name)                                                                                 \
    void Raise##name(const evEvent_##name& payload) { RaiseEvent(number, &payload); }                                  \
    bool Add##name##Listener(evEventListener listener) { return AddListener(number, listener); }                       \
    void Remove##name##Listener(evEventListener listener) { RemoveListener(number, listener); }
    EV_EVENT_TYPES(EV_EVENT_MEMBERS)
#undef EV_EVENT_MEMBERS

private:
    static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

    // Every record of the type to every listener; whenNone (if given) stands in for a type
    // without records.
    void Deliver(int32_t type, const void* whenNone);
    void ClearPass();

    crArray* m_listeners[evEventType_Count] = {};
    // Byte offsets into the buffer of each type's first and last record this pass (kNoRecord: none).
    uint32_t m_first[evEventType_Count];
    uint32_t m_last[evEventType_Count];
    uint8_t* m_buffer = nullptr;
    uint32_t m_writePosition = 0;
    int32_t m_eventCount = 0;
    vnPipe m_jobEventPipe = {nullptr, 0, vnPipe_NotOpen};
    // The type being delivered, -1 outside dispatch.
    int32_t m_dispatchType = -1;
    int32_t m_discarded = 0;
};

// The same through the instance; nothing happens while there is none.
void evEventManager_RaiseEvent(int32_t type, const void* payload);
#define EV_EVENT_FREE_RAISE(number, name) void Raise##name(const evEvent_##name& payload);
EV_EVENT_TYPES(EV_EVENT_FREE_RAISE)
#undef EV_EVENT_FREE_RAISE

// ---------------------------------------------------------------------------
// Job side: the calling thread's event pipe. Job kernels set it before running per-entity code
// and clear it (null) afterwards.
void evEventManager_SetRemoteTarget(vnPipe* writer);
// The thread's pipe; fatal (and null) when the thread has none.
vnPipe* evEventManager_GetRemoteTarget();
// Writes the event as a pipe message {evEventPipeIdBase + type, size, 0} and its payload.
void evEventManager_RaiseRemote(int32_t type, const void* payload);
