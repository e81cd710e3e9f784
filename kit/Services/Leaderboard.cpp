#include "kit/Services/Leaderboard.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Platform.h"

namespace Ostrel
{
LeaderboardProperties MakeLeaderboardProperties(uint32_t leaderboardId, const PropertyList& properties)
{
    LeaderboardProperties made;
    made.leaderboardId = leaderboardId;
    for (uint32_t id : properties)
        made.infos.push_back(PropertyInfo{id, 1});
    return made;
}

void Leaderboard::AddEntry(uint32_t key, uint32_t extra, uint32_t textId)
{
    LeaderboardEntry entry;
    entry.key = key;
    entry.textId = textId;
    entry.extra = extra;
    if (!m_entries.emplace(key, entry).second)
        return;
    if (m_currentKey == 0)
        m_currentKey = key;
}

void Leaderboard::AddColumn(uint32_t first, uint32_t key, uint32_t value)
{
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        found->second.columns.push_back(LeaderboardColumn{first, value});
}

namespace
{
Leaderboard::CallInProgressHook s_callInProgress = nullptr;
}  // namespace

void Leaderboard::SetCallInProgressHook(CallInProgressHook hook)
{
    s_callInProgress = hook;
}

void Leaderboard::SelectEntry(uint32_t key)
{
    if (s_callInProgress != nullptr && s_callInProgress())
        return;
    if (m_entries.count(key) != 0)
        m_currentKey = key;
}

const LeaderboardEntry* Leaderboard::GetCurrentEntry() const
{
    return FindEntry(m_currentKey);
}

const LeaderboardEntry* Leaderboard::FindEntry(uint32_t key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

uint32_t Leaderboard::AddProperties(uint32_t leaderboardId, const PropertyList& properties)
{
    ReportObsoleteCall("qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 leaderboardId, const PropertyList& "
                       "propertiesList)",
                       "qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 leaderboardId, const "
                       "PropertyInfoList& propertiesInfoList)");
    m_properties.push_back(MakeLeaderboardProperties(leaderboardId, properties));
    return 0;
}

uint32_t Leaderboard::AddProperties(uint32_t leaderboardId, const PropertyInfoList& infos)
{
    m_properties.push_back(LeaderboardProperties{leaderboardId, infos});
    return 0;
}

uint32_t Leaderboard::AddProperties(uint32_t gameMode, uint32_t leaderboardId, const PropertyList& properties)
{
    ReportObsoleteCall("qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 gameMode,qUnsignedInt32 "
                       "leaderboardId, const PropertyList& propertiesList)",
                       "qUnsignedInt32 Leaderboard::AddProperties(qUnsignedInt32 gameMode,qUnsignedInt32 "
                       "leaderboardId, const PropertyInfoList& propertiesInfoList)");
    m_modeProperties[gameMode].push_back(MakeLeaderboardProperties(leaderboardId, properties));
    return 0;
}

uint32_t Leaderboard::AddProperties(uint32_t gameMode, uint32_t leaderboardId, const PropertyInfoList& infos)
{
    m_modeProperties[gameMode].push_back(LeaderboardProperties{leaderboardId, infos});
    return 0;
}

LeaderboardPropertiesList& Leaderboard::GetPropertyInfos(LeaderboardPropertiesList& result) const
{
    if (m_all)
    {
        result.insert(result.end(), m_properties.begin(), m_properties.end());
        return result;
    }
    for (uint32_t id : m_selection)
        for (const LeaderboardProperties& properties : m_properties)
            if (properties.leaderboardId == id)
            {
                result.push_back(properties);
                break;
            }
    return result;
}

const LeaderboardPropertiesList* Leaderboard::GetModeProperties(uint32_t gameMode) const
{
    const auto found = m_modeProperties.find(gameMode);
    return found == m_modeProperties.end() ? nullptr : &found->second;
}

void Leaderboard::SetSelection(const std::list<uint32_t, KitAllocator<uint32_t>>& ids, bool all)
{
    m_selection = ids;
    m_all = all;
}

void Leaderboard::Trace() const
{
    // The selection, the entries, the per-mode registrations and the registrations, each inside
    // the trace log's indentation; no text is written.
    for (int walk = 0; walk < 4; ++walk)
        TraceIndentScope scope(2);
}
}  // namespace Ostrel
