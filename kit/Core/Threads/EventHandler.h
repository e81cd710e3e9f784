#pragma once
// A fixed set of auto-reset events that the scheduler and other kit waiters wait on: one mutex and
// one condition variable for all the slots, so a signal made before a wait is kept until a wait
// takes it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
class EventHandler;

class Event : public RootObject
{
public:
    void Signal();
    void Reset();
    bool IsSignalled() const;
    EventHandler* GetHandler() const { return m_handler; }
    uint32_t GetSlot() const { return m_slot; }
    uint32_t GetFirstWord() const { return m_words[0]; }
    uint32_t GetSecondWord() const { return m_words[1]; }

private:
    friend class EventHandler;
    Event(EventHandler* handler, uint32_t slot, uint32_t first, uint32_t second)
        : m_handler(handler), m_slot(slot), m_words{first, second}
    {
    }
    ~Event() = default;

    EventHandler* m_handler;
    uint32_t m_slot;
    uint32_t m_words[2];
};

class EventHandler : public RootObject
{
public:
    static constexpr uint32_t Infinite = 0xffffffff;

    explicit EventHandler(uint16_t capacity);
    ~EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // The first free slot's event, reset; null when the handler is full.
    Event* CreateEvent(uint32_t first, uint32_t second);
    void DeleteEvent(Event* event);
    // Waits for any event; true with the event (reset) in `event`. False with 0xe000000c
    // signalled when the time runs out.
    bool Wait(uint32_t milliseconds, Event*& event);
    uint16_t GetCapacity() const { return m_capacity; }

private:
    friend class Event;
    void SetSignalled(uint32_t slot, bool on);
    bool IsSignalled(uint32_t slot);

    CriticalSection m_lock;
    std::mutex m_waitLock;
    std::condition_variable m_signal;
    std::atomic<bool>* m_signalled = nullptr;
    Event** m_slots = nullptr;
    uint16_t m_capacity = 0;
};
}  // namespace Ostrel
