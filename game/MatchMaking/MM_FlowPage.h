#pragma once
// The multiplayer menus' flow pages: each is a network UI page of its id, added to the network UI
// manager under its table name. They set the meta values and fields the network screens' movies
// and the flows read, fill the kit's pages with the game's defaults, run the steps from a filled
// lobby into a running network game and move the flow on after errors. The movies' own script function "ExecuteUIAction" runs an action on the
// current page: the page may refuse it (it stays, the flow is not asked). The error pages turn a
// severe network error met outside the network UI into the game state's network exit code (3
// after a connection error, 4 after another, 0 on the playing page), which the network front end
// then acts on.

#include <cstdint>

#include "Network/NG_Types.h"

#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"

class mmNetworkFlowHost;
class ngLobby;

// The page's name, "None" for an id without one.
const char* mmFlowPage_PageName(int32_t id);
// The action's name, "Unknown" for a number without one.
const char* mmFlowPage_ActionName(int32_t action);
// The flow's current page (the manager follows it at its next update); 4044 without a flow.
int32_t mmFlowPage_FlowPageId();
// The action through the current page's own handling first: false when the page refused it or
// there is no network UI.
bool mmFlowPage_ExecuteAction(int32_t action);
// The movies' "ExecuteUIAction(action[, element])": the element focused first when given.
void mmFlowPage_PublishScriptFunctions();
void mmFlowPage_WithdrawScriptFunctions();
bool mmFlowPage_AreScriptFunctionsPublished();

class mmFlowPage : public ngUiPage
{
public:
    explicit mmFlowPage(int32_t pageId) : ngUiPage(pageId), m_tableName(GetName()) {}
    ~mmFlowPage() override = default;
    mmFlowPage(const mmFlowPage&) = delete;
    mmFlowPage& operator=(const mmFlowPage&) = delete;

    const char* GetPageName() const { return mmFlowPage_PageName(GetPageId()); }
    // The name of the page's table (the page's name).
    const crString& GetTableName() const { return m_tableName; }
    // The action on the page as current page: false refuses it.
    virtual bool OnAction(int32_t action)
    {
        (void)action;
        return true;
    }

private:
    crString m_tableName;
};

// A page whose resolved errors may leave the network game through the network flow node (the
// exit code is set once the player has answered the error, never as it is raised).
class mmFlowPage_ErrorExit : public mmFlowPage
{
public:
    mmFlowPage_ErrorExit(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage(pageId), m_host(host) {}
    mmNetworkFlowHost* GetHost() const { return m_host; }

private:
    mmNetworkFlowHost* m_host;
};

#define MM_PLAIN_FLOW_PAGE(name)                                                                                        \
    class name : public mmFlowPage                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit name(int32_t pageId) : mmFlowPage(pageId) {}                                                          \
    };
MM_PLAIN_FLOW_PAGE(mmFlowPage_PlayOnline)
MM_PLAIN_FLOW_PAGE(mmFlowPage_GameDebriefing)
#undef MM_PLAIN_FLOW_PAGE

// The Login page (4002): the stored accounts' table and the remembered login while current; the
// profile keeps a changed remembered login when the page is left.
class mmFlowPage_Login : public mmFlowPage
{
public:
    explicit mmFlowPage_Login(int32_t pageId) : mmFlowPage(pageId) {}
    // "setStoredAccount": the 1-based stored account into the name and password fields.
    static bool SetStoredAccount(int32_t number);
    // "pamPerformLogin": false for a blank name off line (nothing done); else the typed login
    // stored in account 0 and Login executed.
    static bool PerformLogin();
    // "pamGetRemainSignedIn": stored account 0's flag, false without one.
    static bool GetRemainSignedIn();
    // Empty or only blanks.
    static bool IsBlank(const crString& text);
    // A blank name field takes "pamUsername" when it holds a name, else the signed-in player's
    // name; a name in the field stays.
    static void ShowUserName();

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnLeave(ngUiPage* next) override;
};

// The waiting pages: the load screen's text and Cancel button by page; the quick match's search
// falls back to creating a game.
class mmFlowPage_Wait : public mmFlowPage
{
public:
    explicit mmFlowPage_Wait(int32_t pageId) : mmFlowPage(pageId) {}
    void OnErrorRaised(ngError& error) override;
    void OnErrorResolved(ngError& error) override;

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;
};

// The multiplayer menu (4005): the lobby cancelled on entering; a lost host within 2 s of the
// network's start is resolved unseen.
class mmFlowPage_MultiplayerMenu : public mmFlowPage
{
public:
    static constexpr float kStartGraceSeconds = 2.0f;
    explicit mmFlowPage_MultiplayerMenu(int32_t pageId) : mmFlowPage(pageId) {}
    void OnErrorRaised(ngError& error) override;

protected:
    void OnEnter(ngUiPage* previous) override;
};

// Create Match (4008): the slots' and ranked defaults; a quick match that fell back to creating
// opens the filter screen in its quick-match state (the hook lives with the page object). While
// it is shown, local user 0 is the player manager's current local user.
class mmFlowPage_CreateGame : public mmFlowPage
{
public:
    explicit mmFlowPage_CreateGame(int32_t pageId);
    ~mmFlowPage_CreateGame() override;
    static void ResetQuickMatchFailure();
    void OnActionExecuted(ngUiExecutedAction* executed);

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_hooked = false;
};

// Browse Matches (4009): ranked as the game type says, any map and mode (-1).
class mmFlowPage_BrowseGames : public mmFlowPage
{
public:
    explicit mmFlowPage_BrowseGames(int32_t pageId) : mmFlowPage(pageId) {}

protected:
    void OnEnter(ngUiPage* previous) override;
};

// Deleting Game (4021): after the lobby, the delete's wait screen and error 38; OK in any case.
class mmFlowPage_DeletingGame : public mmFlowPage
{
public:
    explicit mmFlowPage_DeletingGame(int32_t pageId) : mmFlowPage(pageId) {}

protected:
    void OnEnter(ngUiPage* previous) override;
};

// The lobby (WaitingForPlayers): the local player's properties published on entering. At the
// host (LAN), Start Game asked before it may go is refused and goes once another player is in and
// every joiner's machine has sent its player from its lobby (so it holds the details); a host
// whose lobby fell back cancels. A joiner follows the host's start through the page's logic.
class mmFlowPage_Lobby : public mmFlowPage
{
public:
    explicit mmFlowPage_Lobby(int32_t pageId);
    ~mmFlowPage_Lobby() override;
    bool OnAction(int32_t action) override;
    bool IsStartPending() const { return m_startPending; }
    // Start Game may go now: on the LAN host once the lobby can start and every joiner is in its
    // lobby; always elsewhere.
    bool IsReadyToStart() const;
    void OnErrorResolved(ngError& error) override;
    static void PublishLocalPlayerProperties();
    // The online lobby's connection result (set as its callback while the page lives): entered
    // publishes the local player's properties, a failure nothing.
    static void OnLobbyConnectionResult(bool* entered);

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_startPending = false;
    ngLobby* m_resultLobby = nullptr;
};

// Start Game may go from the network UI's page: not off the lobby page, there the page's
// `IsReadyToStart`; true without the network UI.
bool mmFlowPage_LobbyIsReadyToStart();

class mmFlowPage_QuickMatch : public mmFlowPage
{
public:
    mmFlowPage_QuickMatch(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage(pageId), m_host(host) {}
    mmNetworkFlowHost* GetHost() const { return m_host; }

protected:
    void OnEnter(ngUiPage* previous) override;

private:
    mmNetworkFlowHost* m_host;
};

// Found Game (4028): Join on entering, unless the search said "No game found": then Create, from
// the page's first update of the same frame, after the manager has signalled the new page, so
// that "ngPageUpdated" is left "0".
class mmFlowPage_FoundGame : public mmFlowPage
{
public:
    explicit mmFlowPage_FoundGame(int32_t pageId) : mmFlowPage(pageId) {}

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_createPending = false;
};

// The statistics pages: "netLeaderboardGameMode" of the current leaderboard.
class mmFlowPage_Leaderboard : public mmFlowPage
{
public:
    explicit mmFlowPage_Leaderboard(int32_t pageId) : mmFlowPage(pageId) {}
    // The mode's name of a leaderboard id, the empty text for an id of none.
    static const char* GetGameModeName(int32_t leaderboardId);

protected:
    void OnUpdate() override;
};

class mmFlowPage_ConnectionError : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_ConnectionError(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host) {}
    void OnErrorResolved(ngError& error) override;
};

class mmFlowPage_Error : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_Error(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host) {}
    void OnErrorResolved(ngError& error) override;
};

enum mmPlayingState : int32_t
{
    mmPlayingState_AnnounceInGame = 0,
    mmPlayingState_WaitForSetup = 1,
    mmPlayingState_StartGame = 2,
    mmPlayingState_Settle = 3,
    mmPlayingState_InGame = 4,
    mmPlayingState_Restart = 5,
    mmPlayingState_BackInFrontEnd = 6,
    mmPlayingState_NotStarted = 10,
};

// The playing page (4024): announces the local player in game, waits for the setup, starts the
// network game through the network front end, and after a play-again event (5) starts over
// without telling the lobby a second time.
class mmFlowPage_Playing : public mmFlowPage_ErrorExit
{
public:
    static constexpr float kStepSeconds = 0.5f;
    mmFlowPage_Playing(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host) {}
    ~mmFlowPage_Playing() override;
    // The game was started since the page was last entered.
    bool HasStartedGame() const { return m_started; }
    int32_t GetState() const { return m_state; }
    bool IsRestarting() const { return m_restart; }
    void SetState(int32_t state);
    void OnErrorResolved(ngError& error) override;
    void OnPlayerJoined(uint8_t* slot);

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnLeave(ngUiPage* next) override;
    void OnEvent(int32_t code) override;
    void OnUpdate() override;

private:
    bool Waited() const;
    void StopListening();
    int32_t m_state = mmPlayingState_NotStarted;
    float m_stateTime = 0.0f;
    bool m_restart = false;
    bool m_started = false;
    bool m_listening = false;
};
