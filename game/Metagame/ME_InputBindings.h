#pragma once
// A fixed-capacity block that binds a table of input-action names to an owner's member functions:
// Bind connects every action of the table to a receiver at once, Unbind disconnects them all.
// The records belong to the block; a bind takes them from the first unused one on.

#include <cstdint>

#include "Input/SignalManager/CTL_InputConnection.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Tracing/CR_Log.h"

// One action of a block's table: the signal name and the thunk of the owner's member
// (ctlInputMethodOf<Owner, &Owner::Member>), which receives the owner as its object.
struct meInputBinding
{
    const char* action;
    ctlInputMethod handler;
};

template <class Owner, uint32_t Capacity>
class meInputBindings
{
public:
    // The table is not copied: it must outlive the block (a static table of the owner's).
    meInputBindings(Owner* owner, const meInputBinding* table, uint32_t count)
        : m_owner(owner), m_table(table), m_count(count)
    {
    }
    ~meInputBindings() { Unbind(); }
    meInputBindings(const meInputBindings&) = delete;
    meInputBindings& operator=(const meInputBindings&) = delete;

    // Connects every action of the table at the priority, in table order, from the next unused
    // record. A second bind without an unbind between, or a table the records left cannot hold,
    // is refused with an error and changes nothing.
    bool Bind(ctlSignalManager& receiver, int32_t priority)
    {
        if (m_bound)
        {
            crLog_Error("meInputBindings::Bind - already bound (%u record(s)); unbind first\n", m_used);
            return false;
        }
        if (m_count > Capacity - m_used)
        {
            crLog_Error("meInputBindings::Bind - %u action(s) do not fit the %u record(s) left\n", m_count,
                        Capacity - m_used);
            return false;
        }
        for (uint32_t action = 0; action < m_count; ++action)
        {
            ctlInputConnection& record = m_records[m_used];
            record.Disconnect();
            record.priority = priority;
            // A signal the receiver does not publish leaves the record unlinked.
            receiver.Connect(ctlSignalName_GetIndex(crString(m_table[action].action)), m_owner,
                             m_table[action].handler, nullptr, &record);
            ++m_used;
        }
        m_bound = true;
        return true;
    }

    // Disconnects every record and clears the used ones.
    void Unbind()
    {
        for (uint32_t index = 0; index < m_used; ++index)
        {
            ctlInputConnection& record = m_records[index];
            record.Disconnect();
            record.object = nullptr;
            record.method = nullptr;
            record.function = nullptr;
        }
        m_used = 0;
        m_bound = false;
    }

    bool IsBound() const { return m_bound; }
    uint32_t GetUsedCount() const { return m_used; }
    uint32_t GetActionCount() const { return m_count; }
    static constexpr uint32_t GetCapacity() { return Capacity; }
    const ctlInputConnection& GetRecord(uint32_t index) const { return m_records[index]; }
    uint32_t GetLinkedCount() const
    {
        uint32_t linked = 0;
        for (uint32_t index = 0; index < m_used; ++index)
            linked += m_records[index].IsLinked() ? 1u : 0u;
        return linked;
    }

private:
    ctlInputConnection m_records[Capacity];
    Owner* m_owner;
    const meInputBinding* m_table;
    uint32_t m_count;
    uint32_t m_used = 0;
    bool m_bound = false;
};
