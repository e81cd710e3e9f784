#include "FrontEnd/NG_UiLeaderboardManager.h"

#include <algorithm>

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
    return index >= 0 && index < m_columnCount ? &m_columns[index] : nullptr;
}

ngUiLeaderboard* ngUiLeaderboardManager::AddLeaderboard(ngUiLeaderboard* leaderboard)
{
    m_leaderboards.push_back(leaderboard);
    return leaderboard;
}

void ngUiLeaderboardManager::RemoveLeaderboard(const ngUiLeaderboard* leaderboard)
{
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
    for (ngUiLeaderboard* leaderboard : m_leaderboards)
        if (leaderboard->GetID() == id)
            return leaderboard;
    return nullptr;
}
