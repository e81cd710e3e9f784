#pragma once
// The game's leaderboards for the statistics pages (4034-4037): which one is current, when its
// data must be fetched again and the pace of the actions sent to the flow, and the players'
// statistics handed to the kit's game context at a game's end (the kit sends them with the
// game's ranked end). Online means the network system's active lobby is the online one; off line
// the online-services kit is never called. The online lobby's Initialise makes the singleton and
// its Shutdown deletes it (through hooks this file registers); one made before stays its maker's.

#include <cstdint>
#include <functional>
#include <vector>

#include "NetworkUI/NGUI_ActionID.h"
#include "Utility/CR_Singleton.h"

class ngUiLeaderboard
{
public:
    static constexpr int32_t kMaxColumns = 64;
    static constexpr int32_t kStatisticsPageCount = 4;

    struct Column
    {
        // property 0: hidden on the statistics pages.
        bool hidden = false;
        // property 1: cells shown as numbers with two decimals.
        bool twoDecimals = false;
        int32_t statisticIndex = 0;
    };

    // Online, registered with the kit under the id and the second id (the name's text id).
    ngUiLeaderboard(int32_t id, int32_t secondId);

    // Online only (off line nothing is recorded); false once the 64 columns are taken.
    bool AddColumn(int32_t columnId, int32_t statisticIndex, bool hidden);
    // Property 0 or 1 of the column; false for any other property or column.
    bool GetColumnProperty(int32_t property, int32_t column) const;
    // Property 1 of the first column with the statistic; that column's index (the count when none).
    int32_t SetColumnNumberFormat(int32_t statisticIndex, bool value);
    bool IsDataUpdated() const { return m_dataUpdated; }
    // Also clears the stale flag of the network UI manager's current statistics page.
    void SetDataUpdated(bool value);
    // The stale flag of the manager's current statistics page (false on any other page).
    bool IsPageStale() const;
    void MarkAllPagesStale();
    int32_t GetID() const { return m_id; }
    int32_t GetSecondId() const { return m_secondId; }
    int32_t GetColumnCount() const { return m_columnCount; }
    // Null outside the added columns.
    const Column* GetColumn(int32_t index) const;

private:
    int32_t m_id;
    int32_t m_secondId;
    int32_t m_columnCount = 0;
    Column m_columns[kMaxColumns];
    bool m_dataUpdated = false;
    bool m_pageStale[kStatisticsPageCount] = {true, true, true, true};
};

// One player's statistics at a game's end; the manager frees both lists.
struct ngUiLeaderboardStatistics
{
    int32_t playerKey = 0;
    int32_t playerValue = 0;
    float score = 0.0f;
    std::vector<float> first;
    std::vector<float> values;
};

class ngUiLeaderboardManager : public crSingleton<ngUiLeaderboardManager>
{
public:
    // Seconds between two Refresh actions of a page that is not stale, and between two actions.
    static constexpr float kRefreshInterval = 60.0f;
    static constexpr float kActionInterval = 4.0f;
    // Values of one list handed to the kit; the rest is dropped.
    static constexpr size_t kMaxSubmittedValues = 64;

    ngUiLeaderboardManager() = default;
    ~ngUiLeaderboardManager() override = default;
    ngUiLeaderboardManager(const ngUiLeaderboardManager&) = delete;
    ngUiLeaderboardManager& operator=(const ngUiLeaderboardManager&) = delete;

    // Whether the online lobby is the active one. Tests replace the answer (null restores it).
    static bool IsOnline();
    using OnlineQuery = bool (*)();
    static void SetOnlineQuery(OnlineQuery query);

    // Not owned: whoever adds a leaderboard deletes it.
    ngUiLeaderboard* AddLeaderboard(ngUiLeaderboard* leaderboard);
    // The first entry equal to it leaves the list.
    void RemoveLeaderboard(const ngUiLeaderboard* leaderboard);
    int32_t GetLeaderboardCount() const { return int32_t(m_leaderboards.size()); }
    // Null out of range.
    ngUiLeaderboard* GetLeaderboard(int32_t index) const;
    ngUiLeaderboard* FindLeaderboard(int32_t id) const;
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    // Online: the kit's current leaderboard; else 0.
    int32_t GetCurrentLeaderboardID() const;
    // Online: asks the kit to make the id current (ignored while its flow is busy or for an
    // unregistered id).
    void SelectInKit(int32_t id);
    void SelectFirst();
    // Makes the leaderboard of that id current here and (online) in the kit, without a Refresh
    // action; false for an id no leaderboard has (nothing changes).
    bool SelectById(int32_t id);
    void SelectNext();
    void SelectPrevious();
    // A Refresh action unless one went less than a minute ago and the page is not stale (then
    // only the tables are rebuilt).
    void Refresh();
    // Executed at once when the last action is 4 s old, else queued (replacing a queued one).
    void QueueAction(int32_t action);
    // Executes the queued action once the last is 4 s old.
    void Update();
    bool HasQueuedAction() const { return m_queuedAction != ngUiActionID_Unknown; }
    bool IsRefreshRequested() const { return m_refreshRequested; }
    void SetRefreshRequested(bool value) { m_refreshRequested = value; }

    // Online: the record cut to 64 values a list and cleaned (a value that is not a finite
    // number goes as 0, told once a record), both lists copied into kit lists and reported to the
    // kit's game context under the player key (`Ostrel::CVGameContext::ReportStats`, under the kit
    // core lock), which keeps them for the participant of that principal id until the game's
    // ranked end sends them; without an online game they go nowhere (told once). In every case
    // both of the record's lists are freed.
    void SubmitStatistics(ngUiLeaderboardStatistics& statistics);
    // Online: the game's play time (whole minutes) to the kit's game context
    // (`Ostrel::CVGameContext::ReportPlayTime`, under the kit core lock), which sends it with the
    // game's end; false without an online game.
    bool ReportPlayTime(uint32_t minutes);
    // Sees every record as it goes to the kit (online only; cut and cleaned). Tests set it; an
    // empty one removes it.
    using SubmissionObserver = std::function<void(const ngUiLeaderboardStatistics&)>;
    static void SetSubmissionObserver(SubmissionObserver observer);

private:
    void ExecuteAction(int32_t action);

    int32_t m_currentIndex = 0;
    std::vector<ngUiLeaderboard*> m_leaderboards;
    float m_lastRefreshTime = 0.0f;
    bool m_refreshRequested = false;
    float m_lastActionTime = 0.0f;
    int32_t m_queuedAction = ngUiActionID_Unknown;
    // The statistics found no online game once (told once).
    bool m_warnedUnsent = false;
};
