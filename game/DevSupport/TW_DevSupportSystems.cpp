/*
 * Keeps profile entries in a map under one mutex, keyed by ids from a counter, and connects the
 * support systems to the system manager. Registering and acquiring use the same two name strings,
 * so a rename has to change both functions.
 */
#include "DevSupport/TW_DevSupportSystems.h"

uint32_t twProfileSystem::RegisterEntry(uint32_t a, uint32_t b, uint32_t c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids start at 0 and an erased one is not handed out again before the counter wraps.
    const uint32_t id = m_nextId++;
    m_entries[id] = Entry{a, b, c};
    return id;
}

void twProfileSystem::UnregisterEntry(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(id);
}

size_t twProfileSystem::GetEntryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

bool twProfileSystem::HasEntry(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(id) != 0;
}

uint32_t twProfileSystem::GetNextId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextId;
}

void twDevSupportSystems_Register(fwSystemManager* manager)
{
    manager->RegisterSystem(&fwSystemHandle_Create<twRemoteDebugManager>, crString("RemoteDebug"));
    manager->RegisterSystem(&fwSystemHandle_Create<twProfileSystem>, crString("Profiler"));
}

fwSystemObject* twDevSupportSystems_AcquireForRun(fwSystemManager* manager)
{
    // Ownership of the holder passes to the caller.
    fwSystemObject* holder = new fwSystemObject();
    holder->AddHandle(manager->Acquire(fwSystemEntry(crString("RemoteDebug"))));
    holder->AddHandle(manager->Acquire(fwSystemEntry(crString("Profiler"))));
    return holder;
}
