/*
 * Allocates handler records, links them to named signals and keeps them until the destructor runs,
 * so unlinking and freeing are separate steps.
 */
#include "Input/SignalManager/CTL_InputConnectionSet.h"

#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"

ctlInputConnectionSet::~ctlInputConnectionSet()
{
    for (ctlInputConnection* connection : m_connections)
        delete connection;
}

ctlInputConnection* ctlInputConnectionSet::Connect(ctlSignalManager& signals, const char* name, void* object,
                                                   ctlInputMethod method, int32_t priority)
{
    ctlInputConnection* connection = new ctlInputConnection();
    // Set before linking, so the record already carries its priority when it is handed to the
    // signal.
    connection->priority = priority;
    if (!signals.Connect(ctlSignalName_GetIndex(crString(name)), object, method, nullptr, connection))
    {
        // A refused record never enters the set, so each pointer in m_connections was linked at
        // least once.
        delete connection;
        return nullptr;
    }
    m_connections.push_back(connection);
    return connection;
}

void ctlInputConnectionSet::DisconnectAll()
{
    for (ctlInputConnection* connection : m_connections)
        connection->Disconnect();
}

size_t ctlInputConnectionSet::GetLinkedCount() const
{
    size_t linked = 0;
    for (const ctlInputConnection* connection : m_connections)
        linked += connection->IsLinked() ? 1 : 0;
    return linked;
}
