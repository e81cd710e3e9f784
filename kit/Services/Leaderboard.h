#pragma once
// The leaderboard context of the lobby binding: the statistics pages the network UI shows (one
// entry per key, with its text id and columns), the key of the page shown (0: none), the rows one
// statistics request asks for, and a registry of each leaderboard's properties.

#include <cstdint>
#include <list>
#include <map>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
struct PropertyInfo
{
    uint32_t propertyId = 0;
    uint32_t second = 1;
    bool operator==(const PropertyInfo&) const = default;
};
typedef std::list<uint32_t, KitAllocator<uint32_t>> PropertyList;
typedef std::list<PropertyInfo, KitAllocator<PropertyInfo>> PropertyInfoList;

struct LeaderboardProperties
{
    uint32_t leaderboardId = 0;
    PropertyInfoList infos;
    bool operator==(const LeaderboardProperties&) const = default;
};
typedef std::list<LeaderboardProperties, KitAllocator<LeaderboardProperties>> LeaderboardPropertiesList;

struct LeaderboardColumn
{
    uint32_t first = 0;
    uint32_t value = 0;
    bool operator==(const LeaderboardColumn&) const = default;
};

struct LeaderboardEntry
{
    uint32_t key = 0;
    uint32_t textId = 0;
    uint32_t extra = 0;
    std::list<LeaderboardColumn, KitAllocator<LeaderboardColumn>> columns;
};

// The info {id, 1} of every property id, in order.
LeaderboardProperties MakeLeaderboardProperties(uint32_t leaderboardId, const PropertyList& properties);

class Leaderboard
{
public:
    static constexpr uint32_t DefaultRowsPerRequest = 20;

    Leaderboard() = default;
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;

    // A key with an entry keeps it; the first non-zero key added becomes current.
    void AddEntry(uint32_t key, uint32_t extra, uint32_t textId);
    void AddEntry(uint32_t key, uint32_t textId) { AddEntry(key, 0, textId); }
    // Appends a column to the key's entry; nothing without one.
    void AddColumn(uint32_t first, uint32_t key, uint32_t value);
    void AddColumn(uint32_t key, uint32_t value) { AddColumn(0, key, value); }
    // Nothing while the UI flow's current state has a call in progress, or for an unknown key.
    void SelectEntry(uint32_t key);
    // Whether the UI flow's current state has a call in progress: the flow installs the answer
    // (null: no call).
    typedef bool (*CallInProgressHook)();
    static void SetCallInProgressHook(CallInProgressHook hook);
    // The current key's entry; null while there is none.
    const LeaderboardEntry* GetCurrentEntry() const;
    const LeaderboardEntry* FindEntry(uint32_t key) const;
    uint32_t GetCurrentKey() const { return m_currentKey; }
    uint32_t GetRowsPerRequest() const { return m_rowsPerRequest; }

    // The property registry. The property-list forms are obsolete (reported, then done as their
    // replacements); every form answers 0.
    uint32_t AddProperties(uint32_t leaderboardId, const PropertyList& properties);
    uint32_t AddProperties(uint32_t leaderboardId, const PropertyInfoList& infos);
    uint32_t AddProperties(uint32_t gameMode, uint32_t leaderboardId, const PropertyList& properties);
    uint32_t AddProperties(uint32_t gameMode, uint32_t leaderboardId, const PropertyInfoList& infos);
    // Every registration in order with the all flag set; otherwise the first registration of
    // each selected leaderboard id, in the selection's order.
    LeaderboardPropertiesList& GetPropertyInfos(LeaderboardPropertiesList& result) const;
    const LeaderboardPropertiesList* GetModeProperties(uint32_t gameMode) const;
    void SetSelection(const std::list<uint32_t, KitAllocator<uint32_t>>& ids, bool all);
    bool IsAllSelected() const { return m_all; }
    const std::list<uint32_t, KitAllocator<uint32_t>>& GetSelection() const { return m_selection; }
    void Trace() const;

private:
    std::map<uint32_t, LeaderboardPropertiesList, std::less<uint32_t>,
             KitAllocator<std::pair<const uint32_t, LeaderboardPropertiesList>>>
        m_modeProperties;
    LeaderboardPropertiesList m_properties;
    std::map<uint32_t, LeaderboardEntry, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, LeaderboardEntry>>>
        m_entries;
    uint32_t m_currentKey = 0;
    std::list<uint32_t, KitAllocator<uint32_t>> m_selection;
    bool m_all = true;
    uint32_t m_rowsPerRequest = DefaultRowsPerRequest;
};
}  // namespace Ostrel
