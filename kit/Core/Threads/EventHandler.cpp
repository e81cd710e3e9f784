/*
 * Hands out events that are slots of one handler: an Event only forwards to its slot's flag, and
 * Wait sleeps until a flag is set, clears it and looks up the event in that slot. Two locks split
 * the work: m_lock covers the slot table, m_waitLock the sleep on the condition variable. They are
 * not held together, so they need no order between them.
 */
#include "kit/Core/Threads/EventHandler.h"

#include <chrono>

#include "kit/Core/Diagnostics/ErrorSignal.h"

namespace Ostrel
{
EventHandler::EventHandler(uint16_t capacity)
{
    void* flags = MemoryManager::AllocateCountedArray(capacity, sizeof(std::atomic<bool>));
    if (flags != nullptr)
    {
        m_signalled = static_cast<std::atomic<bool>*>(flags);
        // The array is raw memory, so each atomic has to be constructed before its first use.
        for (uint16_t i = 0; i < capacity; ++i)
            new (&m_signalled[i]) std::atomic<bool>(false);
    }
    m_slots = static_cast<Event**>(MemoryManager::AllocateCountedArray(capacity, sizeof(Event*)));
    // The capacity stays 0 unless both arrays exist; the loops and slot checks then see no slots,
    // and CreateEvent returns null.
    if (m_signalled != nullptr && m_slots != nullptr)
        m_capacity = capacity;
}

EventHandler::~EventHandler()
{
    for (uint16_t i = 0; i < m_capacity; ++i)
        delete m_slots[i];
    MemoryManager::FreeCounted(m_signalled);
    MemoryManager::FreeCounted(m_slots);
}

Event* EventHandler::CreateEvent(uint32_t first, uint32_t second)
{
    ScopedCS hold(m_lock);
    for (uint16_t i = 0; i < m_capacity; ++i)
    {
        if (m_slots[i] != nullptr)
            continue;
        Event* event = new ("EventHandler", 110) Event(this, i, first, second);
        if (event == nullptr)
            return nullptr;
        m_slots[i] = event;
        SetSignalled(i, false);
        return event;
    }
    return nullptr;
}

void EventHandler::DeleteEvent(Event* event)
{
    if (event == nullptr || event->m_handler != this)
        return;
    ScopedCS hold(m_lock);
    // Clears the flag so that a pending signal does not pass to the next event created in this
    // slot.
    SetSignalled(event->m_slot, false);
    if (event->m_slot < m_capacity && m_slots[event->m_slot] == event)
        m_slots[event->m_slot] = nullptr;
    delete event;
}

void EventHandler::SetSignalled(uint32_t slot, bool on)
{
    if (slot >= m_capacity)
        return;
    if (!on)
    {
        m_signalled[slot].store(false);
        return;
    }
    // A signal already set is kept for the next wait: nothing to wake.
    if (m_signalled[slot].exchange(true))
        return;
    {
        // Taken so that a waiter between its test and its sleep cannot miss the signal.
        std::lock_guard<std::mutex> hold(m_waitLock);
    }
    m_signal.notify_all();
}

bool EventHandler::IsSignalled(uint32_t slot)
{
    return slot < m_capacity && m_signalled[slot].load();
}

bool EventHandler::Wait(uint32_t milliseconds, Event*& event)
{
    // Fixed once before the loop, so a retry after a free slot's signal does not lengthen the
    // wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        uint32_t slot = m_capacity;
        {
            std::unique_lock<std::mutex> hold(m_waitLock);
            auto signalledSlot = [this, &slot] {
                // The lowest slot wins: with 2 and 5 both signalled, one Wait returns slot 2 and
                // the next returns 5, unless a lower slot is signalled in between.
                for (uint16_t i = 0; i < m_capacity; ++i)
                {
                    if (m_signalled[i].load())
                    {
                        slot = i;
                        return true;
                    }
                }
                return false;
            };
            const bool woken = milliseconds == Infinite ? (m_signal.wait(hold, signalledSlot), true)
                                                        : m_signal.wait_until(hold, until, signalledSlot);
            if (!woken)
            {
                hold.unlock();
                SignalError(nullptr, 0, ErrorTimeout, 0);
                return false;
            }
            // Auto-reset: the wait takes the signal.
            m_signalled[slot].store(false);
        }
        ScopedCS hold(m_lock);
        if (m_slots[slot] != nullptr)
        {
            event = m_slots[slot];
            return true;
        }
        // A free slot's signal: wait again.
    }
}

void Event::Signal()
{
    m_handler->SetSignalled(m_slot, true);
}

void Event::Reset()
{
    m_handler->SetSignalled(m_slot, false);
}

bool Event::IsSignalled() const
{
    return m_handler->IsSignalled(m_slot);
}
}  // namespace Ostrel
