#pragma once
// The records the leaderboard manager hands the kit while one of these lives (the manager's
// submission observer), in the order handed on.

#include <vector>

#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"

class twLeaderboardRowsSeen
{
public:
    twLeaderboardRowsSeen()
    {
        ngUiLeaderboardManager::SetSubmissionObserver(
            [this](const ngUiLeaderboardStatistics& row) { m_rows.push_back(row); });
    }
    ~twLeaderboardRowsSeen() { ngUiLeaderboardManager::SetSubmissionObserver(nullptr); }
    twLeaderboardRowsSeen(const twLeaderboardRowsSeen&) = delete;
    twLeaderboardRowsSeen& operator=(const twLeaderboardRowsSeen&) = delete;

    const std::vector<ngUiLeaderboardStatistics>& Rows() const { return m_rows; }

private:
    std::vector<ngUiLeaderboardStatistics> m_rows;
};
