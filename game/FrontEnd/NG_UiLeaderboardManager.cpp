/*
 * Holds a leaderboard's columns in a fixed array, the registered leaderboards as borrowed pointers
 * in the order they were added, and written rows in a bounded queue. Lookups by index or id answer
 * null when nothing fits, so callers must test the result. Rows are copied in at the back, and a
 * full queue gives up its front row first.
 */
#include "FrontEnd/NG_UiLeaderboardManager.h"

#include <algorithm>

#include "Tracing/CR_Log.h"

bool ngUiLeaderboard::AddColumn(int32_t columnId, int32_t statisticIndex, bool hidden)
{
    if (m_columnCount >= kMaxColumns)
        return false;
    Column& column = m_columns[m_columnCount++];
    column.hidden = hidden;
    column.twoDecimals = false;
    column.statisticIndex = statisticIndex;
    column.columnId = columnId;
    return true;
}

const ngUiLeaderboard::Column* ngUiLeaderboard::GetColumn(int32_t index) const
{
    // The bound is the number of added columns, not the array's 64, so unfilled entries stay
    // hidden.
    return index >= 0 && index < m_columnCount ? &m_columns[index] : nullptr;
}

ngUiLeaderboard* ngUiLeaderboardManager::AddLeaderboard(ngUiLeaderboard* leaderboard)
{
    m_leaderboards.push_back(leaderboard);
    return leaderboard;
}

void ngUiLeaderboardManager::RemoveLeaderboard(const ngUiLeaderboard* leaderboard)
{
    // Addresses are compared and the record itself is not read; one that is not listed changes
    // nothing.
    const auto found = std::find(m_leaderboards.begin(), m_leaderboards.end(), leaderboard);
    if (found != m_leaderboards.end())
        m_leaderboards.erase(found);
}

ngUiLeaderboard* ngUiLeaderboardManager::GetLeaderboard(int32_t index) const
{
    return index >= 0 && index < GetLeaderboardCount() ? m_leaderboards[size_t(index)] : nullptr;
}

ngUiLeaderboard* ngUiLeaderboardManager::FindLeaderboard(int32_t id) const
{
    // With two leaderboards of the same id, the one registered earlier is found.
    for (ngUiLeaderboard* leaderboard : m_leaderboards)
        if (leaderboard->GetID() == id)
            return leaderboard;
    return nullptr;
}

void ngUiLeaderboardManager::WriteStats(uint32_t onlineIdLow, uint32_t onlineIdHigh, float performance,
                                        const std::vector<float>& first, const std::vector<float>& values)
{
    if (m_rows.size() >= kMaxQueuedRows)
    {
        if (!m_warnedFull)
            crLog_Warning("ngUiLeaderboardManager - more than %d rows queued, the oldest are dropped\n",
                          int(kMaxQueuedRows));
        m_warnedFull = true;
        // Dropping before the push keeps the queue at 64: the 65th row pushes out the first.
        m_rows.pop_front();
    }
    constexpr size_t kMaxValues = size_t(ngUiLeaderboard::kMaxColumns);
    ngUiLeaderboardRow row;
    row.onlineIdLow = onlineIdLow;
    row.onlineIdHigh = onlineIdHigh;
    row.performance = performance;
    // The smaller of size and 64 bounds the copy: 70 values keep the first 64, 3 keep all 3.
    // Without it a short list would be read past its end.
    row.first.assign(first.begin(), first.begin() + std::ptrdiff_t(std::min(first.size(), kMaxValues)));
    row.values.assign(values.begin(), values.begin() + std::ptrdiff_t(std::min(values.size(), kMaxValues)));
    m_rows.push_back(std::move(row));
}
