#pragma once
// The network UI's flow pages, least forms: each is a page of its id registered with the network
// UI manager. The error pages turn a severe network error met outside the network UI into the
// game state's network exit code (3 after a connection error, 4 after another, 0 on the playing
// page), which the network front end then acts on.

#include <cstdint>

#include "FrontEnd/NG_UiManager.h"

class mmNetworkFlowHost;

class mmFlowPage : public ngUiPage
{
public:
    explicit mmFlowPage(int32_t pageId) : m_pageId(pageId) {}
    ~mmFlowPage() override = default;
    mmFlowPage(const mmFlowPage&) = delete;
    mmFlowPage& operator=(const mmFlowPage&) = delete;

    int32_t GetPageId() const override { return m_pageId; }
    const char* GetName() const { return ngUiManager::GetPageName(m_pageId); }
    // A network error of the severity reached the page (nothing on most pages).
    virtual void OnNetworkError(int32_t severity) { (void)severity; }

private:
    int32_t m_pageId;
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
#undef MM_PLAIN_FLOW_PAGE

// The LAN path's pages (MM_LanMatch.h): the multiplayer menu creates a game (CreateMatch) or
// browses (BrowseMatches); the browser joins the first game found (Select; asked before one is
// found, it joins when one is); the joining page reaches the lobby once the host has taken this
// machine in (Next) or gives up when the lobby falls back (Cancel); the lobby starts the game at
// the host (StartGame; asked alone, it starts a second after another player is in) and follows
// the host's start at a joiner (Next).
class mmFlowPage_MultiplayerMenu : public mmFlowPage
{
public:
    explicit mmFlowPage_MultiplayerMenu(int32_t pageId) : mmFlowPage(pageId) {}
    bool OnAction(int32_t action) override;
};

class mmFlowPage_BrowseGames : public mmFlowPage
{
public:
    explicit mmFlowPage_BrowseGames(int32_t pageId) : mmFlowPage(pageId) {}
    bool OnAction(int32_t action) override;
    void OnEnter(int32_t previous) override;
    void Update() override;
    bool IsJoinPending() const { return m_joinPending; }

private:
    bool m_joinPending = false;
};

class mmFlowPage_JoiningGame : public mmFlowPage_Wait
{
public:
    explicit mmFlowPage_JoiningGame(int32_t pageId) : mmFlowPage_Wait(pageId) {}
    void Update() override;
};

class mmFlowPage_Lobby : public mmFlowPage
{
public:
    // Seconds another player has been in before a pending start goes.
    static constexpr double kStartDelaySeconds = 1.0;

    explicit mmFlowPage_Lobby(int32_t pageId) : mmFlowPage(pageId) {}
    bool OnAction(int32_t action) override;
    void OnEnter(int32_t previous) override;
    void Update() override;
    bool IsStartPending() const { return m_startPending; }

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
    void OnEnter(int32_t previous) override;
    void Update() override;
    bool HasStartedGame() const { return m_started; }

private:
    bool m_started = false;
};
