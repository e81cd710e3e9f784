#pragma once
// The screen after a network game ("DebriefScreen"): the players ranked by their results, the best
// three, a statistics table the player narrows with the filters of "DebriefScreenFilters", who
// won, and where and when the mission took place; it leaves back to the lobby or out to the
// online menu.

#include <cstdint>
#include <vector>

#include "MatchMaking/MM_UiScreen.h"
#include "String/CR_String.h"

class mmFilterEntries;
class mmFilterEntry;

// One player's results, read once on entering.
struct mmDebriefResultRow
{
    crString name;
    uint8_t slot = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t assists = 0;
    // The UI id (700000 + slot).
    int32_t playerId = 0;
    int32_t team = 0;
    int32_t aiKills = 0;
    int32_t exp = 0;
    int32_t accuracy = 0;
};

// A chosen filter: a statistics column tested against a value.
struct mmDebriefActiveFilter
{
    int32_t column = 0;
    int32_t value = 0;
    int32_t comparison = 0;
};

class mmDebriefScreen : public mmUiScreen
{
public:
    static constexpr const char* kObjectName = "DebriefScreen";
    static constexpr const char* kFiltersFolder = "global/network/Filters";
    static constexpr const char* kFiltersObject = "DebriefScreenFilters";
    static constexpr const char* kBestPlayersTable = "DebriefBestPlayersTable";
    static constexpr const char* kStatsTable = "DebriefStatsTable";
    static constexpr const char* kFilterOptionsTable = "FilterOptionsTable";
    static constexpr int32_t kBestPlayerCount = 3;
    // Seconds after "exitToPlayOnline" the movie is hidden behind the loading animation.
    static constexpr double kExitHideSeconds = 1.0;

    enum State : int32_t
    {
        State_BestPlayers = 0,
        State_Statistics = 1,
        State_None = 2,
    };

    mmDebriefScreen() = default;
    ~mmDebriefScreen();
    mmDebriefScreen(const mmDebriefScreen&) = delete;
    mmDebriefScreen& operator=(const mmDebriefScreen&) = delete;

    // The screen's calls while it is current: entering reads the players' results and builds the
    // tables, and publishes the script functions; leaving removes both.
    void RegisterScriptFunctions(int32_t previousPage);
    void UnregisterScriptFunctions(int32_t nextPage);
    void Update(float seconds);

    // The screen whose script functions are published (null when none is current).
    static mmDebriefScreen* GetCurrent();

    // Entering with these rows, game mode and local player (network id, team) in place of the
    // network game's: for the tests and the demo walks. Null rows read the network game's.
    void SetRowSource(const std::vector<mmDebriefResultRow>* rows, int32_t gameMode, int32_t localNetId = 16,
                      int32_t localTeam = 4);
    int32_t GetGameMode() const { return m_gameMode; }

    int32_t GetState() const { return m_state; }
    void RequestState(int32_t state) { m_requestedState = state; }
    // The requested state's table built when it differs from the state; "ngPageUpdated" set.
    void ChangeState();
    const std::vector<mmDebriefResultRow>& GetRows() const { return m_rows; }
    const std::vector<int32_t>& GetHiddenPlayers() const { return m_hidden; }
    // Ranks the rows for the game mode (the survivor modes by fewest deaths first).
    static void SortRows(std::vector<mmDebriefResultRow>& rows, int32_t gameMode);

    void BuildBestPlayersTable();
    void BuildStatsTable(bool filtered);
    void BuildFilterOptions();
    // "filterResultsTable": the choices of "FilterOptionsTable" applied to the statistics table;
    // a row naming no filter entry is refused (false, with a warning).
    bool ApplyFilters();
    // "filterIncrementTable" / "filterDecrementTable": the named filter's next or previous
    // option; false (nothing chosen) when no entry has the name.
    bool StepFilter(const char* name, bool forward, int32_t* value);

    // "exitToPlayOnline": the lobby is cancelled; the updates then quit the flow from the lobby's
    // first state and acknowledge error pages.
    void RequestExit();
    bool IsExitRequested() const { return m_exitRequested; }
    // When it was asked (the UI clock's seconds).
    double GetExitTime() const { return m_exitTime; }
    // The clock of the exit (null: the UI clock).
    static void SetClock(double (*clock)());

    // The player-updated report of the lobby: the slot's row takes the player's current name.
    void OnPlayerUpdated(uint8_t* slot);

private:
    void ReadRows();
    mmFilterEntry* FindEntry(const char* name) const;
    void ComputeHiddenPlayers();

    int32_t m_state = State_None;
    int32_t m_requestedState = 0;
    bool m_exitRequested = false;
    double m_exitTime = 0.0;
    std::vector<mmDebriefResultRow> m_rows;
    mmFilterEntries* m_filters = nullptr;
    std::vector<mmDebriefActiveFilter> m_activeFilters;
    std::vector<int32_t> m_hidden;
    bool m_quitSent = false;
    int32_t m_gameMode = 0;
    const std::vector<mmDebriefResultRow>* m_rowSource = nullptr;
    int32_t m_rowSourceMode = 0;
    int32_t m_rowSourceNetId = 16;
    int32_t m_rowSourceTeam = 4;
    bool m_listening = false;
};
