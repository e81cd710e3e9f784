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
MM_PLAIN_FLOW_PAGE(mmFlowPage_MultiplayerMenu)
MM_PLAIN_FLOW_PAGE(mmFlowPage_CreateGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_BrowseGames)
MM_PLAIN_FLOW_PAGE(mmFlowPage_DeletingGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_Lobby)
MM_PLAIN_FLOW_PAGE(mmFlowPage_GameDebriefing)
MM_PLAIN_FLOW_PAGE(mmFlowPage_FoundGame)
MM_PLAIN_FLOW_PAGE(mmFlowPage_Leaderboard)
#undef MM_PLAIN_FLOW_PAGE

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

class mmFlowPage_Playing : public mmFlowPage_ErrorExit
{
public:
    mmFlowPage_Playing(int32_t pageId, mmNetworkFlowHost* host) : mmFlowPage_ErrorExit(pageId, host, 0) {}
};
