#pragma once
// The network front end (the root's child "NetworkFrontEnd"), least form for LAN play: its start
// brings the network system up (the LAN lobby active, the transport host on the first free game
// port from 1301) and publishes the network script functions to the UI movies; its stop takes
// them down again. Its children "NetworkOnline" and "NetworkLAN" each hold the node "NetworkGame"
// in which a network mission runs (its own "InGame"). The network UI's pages, screens, update
// focus object and the online services' shutdown walk are not built yet: no screen is shown and
// page changes are not followed.

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"

class meInGameFlowNode;
class meNetworkFlowNode;
class pdrArgumentList;
class pdrCallContext;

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

class meNetworkFlowNode : public fwFlowNode
{
public:
    // The database folder of the stored accounts.
    static constexpr const char* kStoredAccountsFolder = "/network/accounts";

    meNetworkFlowNode();
    ~meNetworkFlowNode() override;

    // "StartNetworkGame", "ExitNetworkFrontEnd", "ExitNetworkGame" and "RebootNetworkFrontEnd";
    // the rest is the standard handling.
    void OnReceiveSignal(const crString& signal, const crString& argument) override;

    void StartNetworkUI();
    void StopNetworkUI();

    meNetworkOnlineFlowNode* GetOnlineNode() const { return m_onlineNode; }
    meNetworkLANFlowNode* GetLANNode() const { return m_lanNode; }
    bool IsStarted() const { return m_started; }
    bool IsUIActive() const { return m_uiActive; }
    bool IsExiting() const { return m_exiting; }
    // The port the transport host took, 0 without a host.
    uint16_t GetHostPort() const { return m_hostPort; }
    // Set by the network error dialog: the LAN node leaves for the front end when it starts.
    void SetLeaveOnLANStart(bool leave) { m_leaveOnLANStart = leave; }
    bool IsLeavingOnLANStart() const { return m_leaveOnLANStart; }

    // The node whose script functions are published (the started one), or null.
    static meNetworkFlowNode* GetPublished();

protected:
    void OnStart() override;
    void OnStop() override;

private:
    void SetFrontEndDefaultChild(const char* child);
    // The stored accounts' database folder made and named to the account manager, which reads
    // accounts.xml into it.
    void UseStoredAccounts();

    meNetworkOnlineFlowNode* m_onlineNode;
    meNetworkLANFlowNode* m_lanNode;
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
};

// The script functions the started network front end publishes (no arguments; a call with any
// is reported through the machine and fails): "IsDisconnectionComplete" (1 when the transport
// has no connected peer left), "NetworkCancelLobby" ("mpQuittingGame" "true", then the active
// lobby leaves), "NetworkDisconnect" (the lobby leaves), "NetworkCancelOperation" (posts
// "RebootNetworkFrontEnd" to the node unless the game quits) and "IsOperationInProgress"
// (0: the network UI has no operations yet).
bool meNetworkFlowNode_IsDisconnectionComplete(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkCancelLobby(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkDisconnect(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_NetworkCancelOperation(pdrArgumentList& arguments, pdrCallContext& context);
bool meNetworkFlowNode_IsOperationInProgress(pdrArgumentList& arguments, pdrCallContext& context);
