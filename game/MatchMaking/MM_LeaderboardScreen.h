#pragma once
// The screen of the online statistics pages ("LeaderboardScreen"): a copy of the current page's
// table per leaderboard, and from it "LeaderboardTable", the columns of one plane class chosen
// with the plane-class buttons, with the list of the eight classes in "PlanePackTable".

#include <cstddef>
#include <cstdint>
#include <string>

#include "MatchMaking/MM_UiScreen.h"

class mmLeaderboardScreen : public mmUiScreen
{
public:
    static constexpr const char* kObjectName = "LeaderboardScreen";
    static constexpr const char* kTable = "LeaderboardTable";
    static constexpr const char* kPlanePackTable = "PlanePackTable";
    static constexpr int32_t kPlaneClassCount = 8;
    // The leaderboards whose rows carry the plane classes' columns.
    static constexpr int32_t kFirstClassBoard = 11;
    static constexpr int32_t kLastClassBoard = 41;

    mmLeaderboardScreen() = default;
    ~mmLeaderboardScreen();
    mmLeaderboardScreen(const mmLeaderboardScreen&) = delete;
    mmLeaderboardScreen& operator=(const mmLeaderboardScreen&) = delete;

    void RegisterScriptFunctions(int32_t previousPage);
    void UnregisterScriptFunctions(int32_t nextPage);
    void Update(float seconds);

    static mmLeaderboardScreen* GetCurrent();
    // The text key of a plane class's row (null outside 0 to 7).
    static const char* GetPlaneClassKey(int32_t planeClass);
    // "%d:%02d" of the minutes and seconds.
    static void FormatFlyingTime(uint32_t seconds, char* out, size_t capacity);
    // The seconds of a flying-time cell: the game's rows carry whole minutes (what the server
    // keeps and its statistics pages show), so a cell of 3 is 180 s, shown "3:00". A fraction
    // is dropped; a cell that is no number or below one minute is 0; a huge one stops at the
    // largest whole minute.
    static uint32_t FlyingSecondsOfCell(const char* cell);

    int32_t GetPlaneClass() const { return m_planeClass; }
    // The next or previous class (wrapping), the table built again and the page-updated signal.
    void StepPlaneClass(bool forward);
    // The table built from the current page's table and leaderboard.
    void BuildTable();
    // The same for a statistics page and a leaderboard id.
    void BuildTable(int32_t pageId, int32_t leaderboardId);
    // "clearTable": every cell of "LeaderboardTable" emptied.
    void ClearTable();

private:
    // A table with rows that differs from the one shown last (another leaderboard, class or
    // row) is logged, and the screen's frame is written again (with "screenshotscreens").
    void NoteShownRows(int32_t leaderboardId);

    int32_t m_planeClass = 0;
    std::string m_shownRows;
};
