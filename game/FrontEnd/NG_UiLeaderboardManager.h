#pragma once
// Least form of the network UI's leaderboards: a leaderboard record (its id, its name's text id
// and up to 64 columns) and the singleton that holds the registered ones in order. The manager
// keeps pointers only: whoever registers a leaderboard deletes it. The rows written at a game's
// end are queued here (bounded); nothing reaches the online services yet (no data is fetched or
// sent).

#include <cstdint>
#include <deque>
#include <vector>

#include "Utility/CR_Singleton.h"

class ngUiLeaderboard
{
public:
    static constexpr int32_t kMaxColumns = 64;

    struct Column
    {
        // Hidden on the statistics pages.
        bool hidden = false;
        // Cells shown as numbers with two decimals.
        bool twoDecimals = false;
        int32_t statisticIndex = 0;
        int32_t columnId = 0;
    };

    ngUiLeaderboard(int32_t id, int32_t nameTextId) : m_id(id), m_nameTextId(nameTextId) {}

    // False (nothing added) once the 64 columns are taken.
    bool AddColumn(int32_t columnId, int32_t statisticIndex, bool hidden);
    int32_t GetID() const { return m_id; }
    int32_t GetNameTextId() const { return m_nameTextId; }
    int32_t GetColumnCount() const { return m_columnCount; }
    // Null outside the added columns.
    const Column* GetColumn(int32_t index) const;

private:
    int32_t m_id;
    int32_t m_nameTextId;
    int32_t m_columnCount = 0;
    Column m_columns[kMaxColumns];
};

// One player's leaderboard row as written at a game's end.
struct ngUiLeaderboardRow
{
    uint32_t onlineIdLow = 0;
    uint32_t onlineIdHigh = 0;
    float performance = 0.0f;
    std::vector<float> first;
    std::vector<float> values;
};

class ngUiLeaderboardManager : public crSingleton<ngUiLeaderboardManager>
{
public:
    // Rows kept until sent; past this the oldest goes (with one warning per manager).
    static constexpr size_t kMaxQueuedRows = 64;

    // Queues a row (the values as given, at most 64 of each list).
    void WriteStats(uint32_t onlineIdLow, uint32_t onlineIdHigh, float performance, const std::vector<float>& first,
                    const std::vector<float>& values);
    const std::deque<ngUiLeaderboardRow>& GetQueuedRows() const { return m_rows; }

    ngUiLeaderboard* AddLeaderboard(ngUiLeaderboard* leaderboard);
    // The first entry equal to it leaves the list (later ones move down); not deleted.
    void RemoveLeaderboard(const ngUiLeaderboard* leaderboard);
    int32_t GetLeaderboardCount() const { return int32_t(m_leaderboards.size()); }
    // Null when the index is not below the count.
    ngUiLeaderboard* GetLeaderboard(int32_t index) const;
    ngUiLeaderboard* FindLeaderboard(int32_t id) const;

private:
    std::vector<ngUiLeaderboard*> m_leaderboards;
    std::deque<ngUiLeaderboardRow> m_rows;
    bool m_warnedFull = false;
};
