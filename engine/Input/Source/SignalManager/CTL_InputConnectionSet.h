#pragma once
// A set of handler connections owned by a screen or system: each Connect makes a record of the
// set's own and links it to a named signal; DisconnectAll unlinks them (they stay allocated
// until the set goes).

#include <cstdint>
#include <vector>

#include "Input/SignalManager/CTL_InputConnection.h"

class ctlSignalManager;

class ctlInputConnectionSet
{
public:
    ctlInputConnectionSet() = default;
    ~ctlInputConnectionSet();
    ctlInputConnectionSet(const ctlInputConnectionSet&) = delete;
    ctlInputConnectionSet& operator=(const ctlInputConnectionSet&) = delete;

    // Links a new record of the set to the signal of that name at the priority; null when the
    // manager does not publish the signal.
    ctlInputConnection* Connect(ctlSignalManager& signals, const char* name, void* object, ctlInputMethod method,
                                int32_t priority);
    void DisconnectAll();
    size_t GetCount() const { return m_connections.size(); }
    size_t GetLinkedCount() const;

private:
    std::vector<ctlInputConnection*> m_connections;
};
