#pragma once
// The two developer support systems flow nodes acquire by name: "RemoteDebug"
// (twRemoteDebugManager, the holder of the mission's remote debug hooks) and "Profiler"
// (twProfileSystem, a registry of profile entries any thread may fill). The game holds one handle
// of each for the whole run, so a flow node's handle never deletes them.

#include <cstdint>
#include <map>
#include <mutex>

#include "GameFlow/FW_SystemManager.h"

class twRemoteDebugManager : public fwSystem<twRemoteDebugManager>
{
public:
    ~twRemoteDebugManager() override = default;

    // The mission loader after loading and the teardown: nothing to do yet.
    void OnMissionLoaded() {}
    void OnMissionTeardown() {}
};

class twProfileSystem : public fwSystem<twProfileSystem>
{
public:
    struct Entry
    {
        uint32_t a, b, c;
    };

    ~twProfileSystem() override = default;

    // Thread safe: each holds the mutex for the whole operation.
    uint32_t RegisterEntry(uint32_t a, uint32_t b, uint32_t c);
    void UnregisterEntry(uint32_t id);
    size_t GetEntryCount() const;
    bool HasEntry(uint32_t id) const;
    uint32_t GetNextId() const;

private:
    uint32_t m_nextId = 0;
    std::map<uint32_t, Entry> m_entries;
    mutable std::mutex m_mutex;
};

// Registers both systems with the system manager (a manager is required).
void twDevSupportSystems_Register(fwSystemManager* manager);
// The game's own handles (created after the system manager, deleted before it).
fwSystemObject* twDevSupportSystems_AcquireForRun(fwSystemManager* manager);
