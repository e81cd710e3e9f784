#pragma once
// The network front end (the root's child "NetworkFrontEnd"): its start brings the network
// system up (the LAN lobby active, the transport host on the first free game port from 1301),
// makes the network update focus object (which makes the network UI manager and the flow pages)
// and publishes the network script functions to the UI movies; its stop takes them down again.
// It shows the matchmaking screen of the network UI's current page, one queued page change at a
// time, and turns network errors into the end of a game. Its children "NetworkOnline" and
// "NetworkLAN" each hold the node "NetworkGame" in which a network mission runs (its own
// "InGame").

#include <cstdint>
#include <vector>

#include "GameFlow/FW_FlowNode.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Network/Lobby/NG_Lobby.h"

class meInGameFlowNode;
class meNetworkFlowNode;
class meNetworkUpdateFocusObject;
class mmFlowPage;
class mmNetworkErrorDialog;
class muloQuillaneFocusObject;
class pdrArgumentList;
class pdrCallContext;
class mmUiScreen;

// The mission node of a network game: its start stops the network UI and activates its "InGame";
// its stop applies the network front end's pool configuration again.
class meNetworkInGameFlowNode : public fwFlowNode
{
public:
    explicit meNetworkInGameFlowNode(meNetworkFlowNode* owner);

    meInGameFlowNode* GetInGameNode() const { return m_inGameNode; }

protected:
    void OnStart() override;
    void OnStop() override;

private:
    meNetworkFlowNode* m_owner;
    meInGameFlowNode* m_inGameNode;
};

// "NetworkOnline" and "NetworkLAN": their start brings the network UI up and plays online (the
// network UI's action PlayOnline); their stop takes the UI down.
class meNetworkModeFlowNode : public fwFlowNode
{
public:
    meNetworkModeFlowNode(meNetworkFlowNode* owner, bool lan);

    meNetworkInGameFlowNode* GetGameNode() const { return m_gameNode; }

protected:
    void OnStart() override;
    void OnStop() override;

private:
    meNetworkFlowNode* m_owner;
    meNetworkInGameFlowNode* m_gameNode;
    bool m_lan;
};

class meNetworkOnlineFlowNode : public meNetworkModeFlowNode
{
public:
    explicit meNetworkOnlineFlowNode(meNetworkFlowNode* owner) : meNetworkModeFlowNode(owner, false) {}
};

class meNetworkLANFlowNode : public meNetworkModeFlowNode
{
public:
    explicit meNetworkLANFlowNode(meNetworkFlowNode* owner) : meNetworkModeFlowNode(owner, true) {}
};

class meNetworkFlowNode : public fwFlowNode, public mmNetworkFlowHost
{
public:
    // The network error a page change raises in LAN mode without a network interface.
    static constexpr int32_t kNoInterfaceError = 35;
    // Seconds the online shutdown may take before it is fatal.
    static constexpr double kShutdownLimitSeconds = 300.0;

    // The database folder of the stored accounts.
    static constexpr const char* kStoredAccountsFolder = "/network/accounts";

    meNetworkFlowNode();
    ~meNetworkFlowNode() override;

    // "PerformQueuedPageTransitions", "StartNetworkGame", "ExitNetworkFrontEnd",
    // "ExitNetworkGame", "RebootNetworkFrontEnd" and "ChangeScreen"; the rest is the standard
    // handling.
    void OnReceiveSignal(const crString& signal, const crString& argument) override;

    void StartNetworkUI();
    void StopNetworkUI();

    // The 44 pages of ids 4000-4043 (4041-4043 none) in pool "Network", each registered with
    // the network UI manager by name.
    void CreateFlowPages();
    // The network UI's page changed: false when the change must be offered again.
    bool HandlePageChange(int32_t previous, int32_t page);
    // The queued page changes, in order; a change that has to wait stays queued.
    void PerformQueuedPageTransitions();
    // The game state's network exit code acted on by the current page.
    void HandleNetworkExit();
    // Walks the online services back to External and waits for the transport to empty.
    void ShutdownOnline() override;
    // Leaves the page with the action until the page changes; the page reached.
    int32_t ExitPage(int32_t page, int32_t action);
    void ShowScreen(mmUiScreen* screen);
    // The screen's focus object removed, the current screen left, the pages deleted.
    void ReleaseScreens();
    // The first screen of "global/ui/network/screens" that shows the page; null without one.
    static mmUiScreen* FindScreenForPage(int32_t pageId);
    // The clock the online shutdown's limits and the network frame limiter read (seconds);
    // tests replace it (null: the tick counter).
    using Clock = double (*)();
    static void SetClock(Clock clock);
    static double Now();
    // Whether a network interface is connected (the transport's answer unless a test sets one).
    using InterfaceProbe = bool (*)();
    static void SetInterfaceProbe(InterfaceProbe probe);

    bool IsNetworkUIActive() const override { return m_uiActive; }
    bool IsHandlingNetworkExit() const { return m_exitHandling; }
    bool IsShutdownRunning() const { return m_shutdownRunning; }
    bool IsShuttingDownOnline() const override { return m_shutdownRunning; }
    bool IsExitPending() const { return m_exitPending; }
    const std::vector<mmFlowPage*>& GetPages() const { return m_pages; }
    mmFlowPage* GetCurrentFlowPage() const { return m_currentPage; }
    mmUiScreen* GetCurrentScreen() const { return m_currentScreen; }
    muloQuillaneFocusObject* GetScreenFocusObject() const { return m_screenFocus; }
    bool HasScreenFocusObject() const override { return m_screenFocus != nullptr; }
    meNetworkUpdateFocusObject* GetUpdateFocusObject() const { return m_updateFocus; }
    mmNetworkErrorDialog* GetErrorDialog() const { return m_errorDialog; }
    const std::vector<int32_t>& GetPageQueue() const { return m_pageQueue; }

    meNetworkOnlineFlowNode* GetOnlineNode() const { return m_onlineNode; }
    meNetworkLANFlowNode* GetLANNode() const { return m_lanNode; }
    bool IsStarted() const { return m_started; }
    bool IsUIActive() const { return m_uiActive; }
    bool IsExiting() const { return m_exiting; }
    // The port the transport host took, 0 without a host.
    uint16_t GetHostPort() const { return m_hostPort; }
    // Set by the network error dialog: the LAN node leaves for the front end when it starts.
    void SetLeaveOnLANStart(bool leave) override { m_leaveOnLANStart = leave; }
    // Posts "StartNetworkGame" to itself.
    void StartNetworkGame() override;
    void ExitNetworkFrontEnd() override;
    // The LAN account a player without one signs in with.
    static constexpr const char* kLanPlayerName = "Pilot";
    bool IsLeavingOnLANStart() const { return m_leaveOnLANStart; }
    // The online server's settings the start read ("network.ini").
    const ngLobbyServerSettings& GetServerSettings() const { return m_serverSettings; }

    // The node whose script functions are published (the started one), or null.
    static meNetworkFlowNode* GetPublished();

protected:
    void OnStart() override;
    void OnStop() override;

private:
    // With "-netlog": the "net" channel into networkLog_<pid>.txt in the working folder, once.
    void OpenNetworkLog();
    void SetFrontEndDefaultChild(const char* child);
    // The stored accounts' database folder made and named to the account manager, which reads
    // accounts.xml into it.
    void UseStoredAccounts();
    // User 0 signed in with a LAN account of the profile's name unless signed in already.
    void SignInLanUser();

    // The screen focus object goes from the focus stack and is deleted.
    void RemoveScreenFocusObject();
    // A screen becomes current and its focus object replaces the old one.
    void ReplaceScreenFocusObject(mmUiScreen* screen, int32_t enteredFrom);
    // The controller exists on the pages that need it and nowhere else.
    void UpdateNetworkController(int32_t page);
    // Until the current page is neither Error nor ConnectionError: Ok, else Back, Cancel, Next.
    void ClearPageErrors(bool okOnly);
    // The loading animation after a second; fatal past the limit.
    void CheckShutdownTime();
    void RunUpdateFrame();

    meNetworkOnlineFlowNode* m_onlineNode;
    meNetworkLANFlowNode* m_lanNode;
    muloQuillaneFocusObject* m_screenFocus = nullptr;
    meNetworkUpdateFocusObject* m_updateFocus = nullptr;
    mmNetworkErrorDialog* m_errorDialog = nullptr;
    std::vector<mmFlowPage*> m_pages;
    mmUiScreen* m_currentScreen = nullptr;
    mmFlowPage* m_currentPage = nullptr;
    std::vector<int32_t> m_pageQueue;
    double m_shutdownStart = 0.0;
    // "netlog": the network trace's own file, closed again at destruction.
    bool m_networkLog = false;
    bool m_shutdownRunning = false;
    bool m_rebootPosted = false;
    uint16_t m_hostPort = 0;
    bool m_uiActive = false;
    bool m_exitPending = false;
    bool m_exiting = false;
    bool m_exitHandling = false;
    bool m_leaveOnLANStart = false;
    bool m_saveProfile = false;
    bool m_rebooting = false;
    bool m_started = false;
    bool m_createdSystem = false;
    ngLobbyServerSettings m_serverSettings;
};

// The script functions the started network front end publishes (no arguments; a call with any
// is reported through the machine and fails): "IsDisconnectionComplete" (1 when the transport
// has no connected peer left), "NetworkCancelLobby" ("mpQuittingGame" "true", then the active
// lobby leaves), "NetworkDisconnect" (the lobby leaves), "NetworkCancelOperation" (posts
// "RebootNetworkFrontEnd" to the node unless the game quits) and "IsOperationInProgress"
// (1 while the network UI reports an operation in progress).
bool meNetworkFlowNode_IsDisconnectionComplete(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkCancelLobby(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkDisconnect(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkCancelOperation(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_IsOperationInProgress(pdrArgumentList& arguments, pdrCallContext& context);
