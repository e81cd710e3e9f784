#pragma once
// Least form of the network UI's manager: a current page that moves along a small page graph
// when actions are executed (the LAN path "PlayOnline" from External to Multiplayer and back), the
// pages registered by name, the operation-in-progress state, and a record of the executed
// actions, the values handed to the current page, updates and script-function publishing.

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/CR_Singleton.h"

// The network UI's page ids; 4044 is no page.
enum ngUiPageId : int32_t
{
    ngUiPageId_PlayOnline = 4000,
    ngUiPageId_Login = 4002,
    ngUiPageId_ConnectionError = 4004,
    ngUiPageId_Multiplayer = 4005,
    ngUiPageId_CreateMatch = 4008,
    ngUiPageId_BrowseMatches = 4009,
    ngUiPageId_CreatingGame = 4019,
    ngUiPageId_JoiningGame = 4020,
    ngUiPageId_WaitingForPlayers = 4022,
    ngUiPageId_Playing = 4024,
    ngUiPageId_GameDebriefing = 4025,
    ngUiPageId_External = 4039,
    ngUiPageId_Error = 4040,
    ngUiPageId_AccessDenied = 4043,
    ngUiPageId_None = 4044,
    ngUiPageId_First = 4000,
    // Entries of the page table: ids 4000 to 4043.
    ngUiPageId_Count = 44,
};

// The page actions.
enum ngUiAction : int32_t
{
    ngUiAction_Select = 0,
    ngUiAction_Next = 1,
    ngUiAction_Back = 2,
    ngUiAction_Cancel = 4,
    ngUiAction_Ok = 5,
    ngUiAction_QuitGame = 21,
    ngUiAction_ExitOnline = 22,
    ngUiAction_PlayOnline = 23,
    ngUiAction_CreateMatch = 24,
    ngUiAction_StartGame = 25,
    // This form's number: the multiplayer menu's way to the LAN games found.
    ngUiAction_BrowseMatches = 26,
    ngUiAction_Quit = 30,
    ngUiAction_GameOver = 38,
    ngUiAction_Error = 40,
};
enum ngUiValue : int32_t
{
    ngUiValue_Ok = 5,
};

// What the manager holds of a registered flow page.
class ngUiPage
{
public:
    virtual ~ngUiPage() = default;
    virtual int32_t GetPageId() const = 0;
    // The action on the page as current page: false refuses it (the page stays).
    virtual bool OnAction(int32_t action)
    {
        (void)action;
        return true;
    }
    // The page became current, coming from the other.
    virtual void OnEnter(int32_t previous) { (void)previous; }
    // Each update of the manager while the page is current.
    virtual void Update() {}
};

class ngUiManager : public crSingleton<ngUiManager>
{
public:
    // The page's name ("PlayOnline" .. "AccessDenied"), "None" for 4044 and any other id.
    static const char* GetPageName(int32_t id);
    // The action's name ("Select", "Back" ...), "Unknown" for an action without one.
    static const char* GetActionName(int32_t action);

    // The LAN path's page graph; the current page becomes External.
    void Start(bool online, const char* path);
    void Shutdown();
    bool IsStarted() const { return m_started; }
    bool IsOnline() const { return m_online; }
    const std::string& GetPath() const { return m_path; }
    // Counts and updates the current page.
    void Update();
    uint32_t GetUpdateCount() const { return m_updates; }

    // True: the action was taken (recorded; the current page moves along the graph's edge). The
    // current page's own handling comes first: a page that refuses it leaves the page in place.
    bool ExecuteAction(int32_t action);
    // Hands the value to the current page.
    void SendToCurrentPage(int32_t value);
    int32_t GetCurrentPageId() const { return m_currentPage; }
    // The page moves (the least UI's own pages, and tests, move it).
    void SetCurrentPage(int32_t id) { m_currentPage = id; }
    // An edge of the page graph: the action on the page leads to the other page.
    void AddTransition(int32_t page, int32_t action, int32_t to);
    void ClearTransitions() { m_transitions.clear(); }
    void FocusOnElement(int32_t element) { m_focusedElement = element; }
    int32_t GetFocusedElement() const { return m_focusedElement; }

    void RegisterPage(const char* name, ngUiPage* page);
    void UnregisterPages() { m_pages.clear(); }
    ngUiPage* FindPage(const char* name) const;
    ngUiPage* FindPage(int32_t id) const;
    uint32_t GetPageCount() const { return uint32_t(m_pages.size()); }

    bool IsOperationInProgress() const { return m_operationInProgress; }
    void SetOperationInProgress(bool busy) { m_operationInProgress = busy; }

    // The UI's own script functions leave the movies (a screen goes) and come back (a screen
    // comes): "ExecuteUIAction" (one whole number, the action) runs the action on the current page.
    void WithdrawScriptFunctions();
    void PublishScriptFunctions();
    bool AreScriptFunctionsPublished() const { return m_published; }
    uint32_t GetWithdrawalCount() const { return m_withdrawals; }
    uint32_t GetPublicationCount() const { return m_publications; }

    const std::vector<int32_t>& GetExecutedActions() const { return m_actions; }
    const std::vector<int32_t>& GetPageValues() const { return m_values; }

private:
    struct Transition
    {
        int32_t page, action, to;
    };
    struct NamedPage
    {
        std::string name;
        ngUiPage* page;
    };
    std::vector<int32_t> m_actions;
    std::vector<int32_t> m_values;
    std::vector<Transition> m_transitions;
    std::vector<NamedPage> m_pages;
    std::string m_path;
    int32_t m_currentPage = ngUiPageId_None;
    int32_t m_focusedElement = -1;
    uint32_t m_updates = 0;
    uint32_t m_withdrawals = 0;
    uint32_t m_publications = 0;
    bool m_started = false;
    bool m_online = false;
    bool m_operationInProgress = false;
    bool m_published = false;
};
