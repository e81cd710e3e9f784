#pragma once
// The multiplayer menus' flow pages, least forms: each is a network UI page of its id, added to
// the network UI manager. The movies' own script function "ExecuteUIAction" runs an action on the
// current page: the page may refuse it (it stays, the flow is not asked). The error pages turn a
// severe network error met outside the network UI into the game state's network exit code (3
// after a connection error, 4 after another, 0 on the playing page), which the network front end
// then acts on.

#include <cstdint>

#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"

class mmNetworkFlowHost;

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
    explicit mmFlowPage(int32_t pageId) : ngUiPage(pageId) {}
    ~mmFlowPage() override = default;
    mmFlowPage(const mmFlowPage&) = delete;
    mmFlowPage& operator=(const mmFlowPage&) = delete;

    const char* GetPageName() const { return mmFlowPage_PageName(GetPageId()); }
    // The action on the page as current page: false refuses it.
    virtual bool OnAction(int32_t action)
    {
        (void)action;
        return true;
    }
    // A network error of the severity reached the page (nothing on most pages).
    virtual void OnNetworkError(int32_t severity) { (void)severity; }
};

// A page that sets the exit code for errors of severity 3 and 4 while the network UI is down.
class mmFlowPage_ErrorExit : public mmFlowPage
{
public:
    mmFlowPage_ErrorExit(int32_t pageId, mmNetworkFlowHost* host, int32_t exitCode)
        : mmFlowPage(pageId), m_host(host), m_exitCode(exitCode)
    {
    }
    void OnNetworkError(int32_t severity) override;
    mmNetworkFlowHost* GetHost() const { return m_host; }

private:
    mmNetworkFlowHost* m_host;
    int32_t m_exitCode;
};

#define MM_PLAIN_FLOW_PAGE(name)                                                                                        \
    class name : public mmFlowPage                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit name(int32_t pageId) : mmFlowPage(pageId) {}                                                          \
    };
MM_PLAIN_FLOW_PAGE(mmFlowPage_PlayOnline)
MM_PLAIN_FLOW_PAGE(mmFlowPage_Login)
MM_PLAIN_FLOW_PAGE(mmFlowPage_Wait)
MM_PLAIN_FLOW_PAGE(mmFlowPage_CreateGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_DeletingGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_GameDebriefing)
MM_PLAIN_FLOW_PAGE(mmFlowPage_FoundGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_Leaderboard)
MM_PLAIN_FLOW_PAGE(mmFlowPage_MultiplayerMenu)
MM_PLAIN_FLOW_PAGE(mmFlowPage_JoiningGame)
#undef MM_PLAIN_FLOW_PAGE

// The games found (BrowseMatchesResult): Join asked before a game is found is refused and goes
// once one is (on the row the focus rests on).
class mmFlowPage_BrowseGames : public mmFlowPage
{
public:
    explicit mmFlowPage_BrowseGames(int32_t pageId) : mmFlowPage(pageId) {}
    bool OnAction(int32_t action) override;
    bool IsJoinPending() const { return m_joinPending; }

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_joinPending = false;
};

// The lobby (WaitingForPlayers): at the host, Start Game asked alone is refused and goes a second
// after another player is in; a host whose lobby fell back cancels. A joiner follows the host's
// start through the page's logic.
class mmFlowPage_Lobby : public mmFlowPage
{
public:
    // Seconds another player has been in before a pending start goes.
    static constexpr double kStartDelaySeconds = 1.0;

    explicit mmFlowPage_Lobby(int32_t pageId) : mmFlowPage(pageId) {}
    bool OnAction(int32_t action) override;
    bool IsStartPending() const { return m_startPending; }

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_startPending = false;
    double m_fullSince = -1.0;
};

class mmFlowPage_QuickMatch : public mmFlowPage
{
public:
    mmFlowPage_QuickMatch(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage(pageId), m_host(host) {}
    mmNetworkFlowHost* GetHost() const { return m_host; }

private:
    mmNetworkFlowHost* m_host;
};

class mmFlowPage_ConnectionError : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_ConnectionError(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host, 3) {}
};

class mmFlowPage_Error : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_Error(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host, 4) {}
};

// The playing page: once the lobby's game plays (the start confirmed here), the network game
// starts through the network front end, once for each time the page is entered.
class mmFlowPage_Playing : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_Playing(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host, 0) {}
    bool HasStartedGame() const { return m_started; }

protected:
    void OnEnter(ngUiPage* previous) override;
    void OnUpdate() override;

private:
    bool m_started = false;
};
