#pragma once
// The lobby screen ("LobbyScreen", type "mmLobbyScreen"): the players of a created or joined game
// wait there until the host starts it. It keeps the slot grid ("TableSlots"), the players with
// their ping ("PlayerTable"), the visible game details ("DetailsTable") and the chosen plane
// pack's planes ("PlanePackTable"); places every player in a team slot; paces the team-swap
// requests; and runs the start: the host checks that every player is connected, tells the peers
// and switches every machine to the wait screen. The test scripts reach the start and the swap
// requests too ("NetworkUI_StartGame", "NetworkUI_LobbySwapTeams").

#include <cstdint>
#include <vector>

#include "MatchMaking/MM_UiScreen.h"

class ngPlayer;
class ngUiManager;

class mmLobbyScreen : public mmUiScreen
{
public:
    static constexpr int32_t kSlotRows = 16;
    static constexpr int32_t kTeamRows = 8;
    static constexpr int32_t kFreeSlot = -1;
    static constexpr int32_t kClosedSlot = -99;
    // Seconds between two team-swap requests.
    static constexpr float kSwapPacingSeconds = 0.5f;

    // Team kinds: 0 not known yet, 1 Allied, 2 Axis, 3 no teams.
    struct ActivePlayer
    {
        int32_t id;
        int32_t teamKind;
        int32_t row;
    };

    mmLobbyScreen();

    void Update(float seconds) override;
    void RegisterScriptFunctions(int32_t previousPage) override;
    void UnregisterScriptFunctions(int32_t nextPage) override;

    // The host's start: deferred (start pending) until every player is connected.
    void StartGame();
    // The host's launch once the checks passed: the peers told, the other players entering the
    // game, a survivor game closed, Start Game executed, "GameHasLaunched" set, the screen changed.
    void LaunchAsHost();
    int32_t GetLobbyState() const { return m_lobbyState; }
    float GetCountDown() const { return m_countDown; }
    bool IsStartPending() const { return m_startPending; }
    bool HasHandicap() const { return m_handicap; }

    // The slot grid for a slot count: in a team game rows 0-7 the first team's and 8-15 the
    // second's (an odd count gives the handicapped team one slot fewer), else the first rows.
    void BuildSlotGrid(bool teamGame, int32_t slotCount, bool handicap, int32_t handicappedTeam);
    int32_t GetSlot(int32_t row) const { return row >= 0 && row < kSlotRows ? m_slots[size_t(row)] : kClosedSlot; }
    // The first free row of the kind's rows, -1 without one.
    int32_t FindFreeSlot(int32_t teamKind) const;
    void AssignSlot(ActivePlayer& player, int32_t row);
    // Players below a free row of the team move up one row each.
    void CompactTeamSlots(int32_t teamKind);
    // Joined (no team yet), team known or changed, left.
    void AddActivePlayer(int32_t id);
    void OnTeamChanged(int32_t id, int32_t teamKind);
    void RemoveActivePlayer(int32_t id);
    // Every player of the lobby placed in a row of its team, in joining order.
    void AssignInitialSlots(const std::vector<ActivePlayer>& players);
    const std::vector<ActivePlayer>& GetActivePlayers() const { return m_players; }
    void ClearActivePlayers() { m_players.clear(); }

    // A player's team kind: 3 in games without teams (modes 0 and 2), else the "Team" property
    // when 1 or 2, else 1 for an odd player id and 2 for an even one.
    static int32_t GetTeamKind(int32_t gameMode, int32_t playerId, int32_t teamProperty);
    // "canStartGame": only the host; more than one player always (both teams peopled in team
    // survivor); one or none only in an unranked game without rounds (not modes 2 and 3).
    static int32_t CanStartGame(bool host, int32_t players, int32_t matchKind, int32_t gameMode, int32_t firstTeam,
                                int32_t secondTeam);
    // The ping class of a round trip in milliseconds (negative: not known).
    static int32_t GetPingClass(float milliseconds);
    // Whether a game detail shows in "DetailsTable": not the mode and map (they have a UI
    // mapping), the session's own flags, the limits in the survivor modes, the rounds elsewhere,
    // the modifiers while they are off.
    static bool ShowsDetail(const char* name, bool hasMapping, int32_t gameMode, int32_t modifiers);
    // "PlayerTable" made again from "NetworkUI_Players": ID, Name, the ping class and the voice.
    void BuildPlayerTable();
    // Each frame on the lobby page: every row's ping class again; the page told of a change at
    // most every quarter second.
    void UpdatePlayerStatus();
    // Each frame on the lobby page while the lobby state is 0: "DetailsTable" made again from
    // "NetworkUI_GameDetails", the details `ShowsDetail` lets through, and the focus moved to its
    // first row (a flow without the details among its elements keeps its own focus: the LAN's).
    void BuildDetailsTable();
    // The transport's round trip to the player's machine in milliseconds; -1 for a local
    // player or one with no direct connection from here.
    static float GetRoundTripMilliseconds(const ngPlayer* player);
    // A player's "Ping": 0 for the local player, else the class of the round trip.
    static int32_t GetPlayerPing(const ngPlayer* player);
    // "PlanePackTable" made again: the planes of the first pack of the lobby's "IDS_plane_pack"
    // for its mode and map; empty without them.
    void BuildPlanePackTable();
    // The lobby's details changed: a client whose host ended the started game leaves the lobby
    // once (logged, error 39 posted); the page is told in every case.
    void OnGameDetailsChanged();
    bool HasHostEnded() const { return m_hostEnded; }

    // The lobby's player listeners (the player's slot): each rebuilds the player table and tells
    // the page.
    void OnPlayerUpdated(uint8_t* slot);
    void OnPlayerJoined(uint8_t* slot);
    void OnPlayerLeft(uint8_t* slot);

    // "ChangeScreen" to the flow node of the screen's focus object (none while not shown).
    void PostChangeScreen();

private:
    void WriteSlotTable() const;
    // The player listeners on the lobby and the details listener on the network UI manager.
    void Listen(bool on);
    void ListenToDetails(bool on);
    // Start pending (logged when it begins).
    void WaitToStart();
    void OnLobbyDetailsChanged(void* unused);
    ActivePlayer* FindPlayer(int32_t id);
    void LiveTeamChanged(int32_t id);

    int32_t m_lobbyState = 0;
    float m_countDown = 10.0f;
    std::vector<ActivePlayer> m_players;
    uint64_t m_lastRefresh = 0;
    ngUiManager* m_detailsManager = nullptr;
    int32_t m_slotCount = 0;
    bool m_handicap = false;
    bool m_hostEnded = false;
    bool m_startPending = false;
    bool m_listening = false;
    int32_t m_slots[kSlotRows] = {};
};

// The "LobbyScreen" screen of the folder, null when the folder or the screen is missing.
mmLobbyScreen* mmLobbyScreen_Find();
// The host asks the lobby page for Start Game (the page waits for another player and retries);
// a client executes Start Game once the host's start reached its lobby (the game launched, or the
// lobby starting), else nothing. False only
// when the screen is missing.
bool mmLobbyScreen_StartGame();
// One more team-swap request when the network game allows swapping teams.
void mmLobbyScreen_RequestTeamSwap();
// The pending requests (odd: a swap is wanted) and their reset (with a warning when any were
// pending).
int32_t mmLobbyScreen_GetPendingTeamSwaps();
void mmLobbyScreen_ClearTeamSwaps();
// The paced request: with an odd count, once more than half a second passed since the last one,
// true (the request goes, the count is cleared and the time kept); an even count stays.
bool mmLobbyScreen_TakeTeamSwapRequest(float now);
// The two calls as the test framework's lobby hooks.
void mmLobbyScreen_SetTestHooks();
