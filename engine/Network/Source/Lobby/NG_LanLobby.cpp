/*
 * Runs a lobby on the local network as a state machine, for the host and for joiners. Public calls
 * and received messages queue a state; TransitionTo does the work of entering it, DoStateWork the
 * work of a frame spent in it, and OnExitState the clean-up. A host goes through CreatingGame to
 * InLobby, while a joiner goes through Connecting and RetrievingGameInfo. The host flag in the
 * network system picks the branch in most steps, and m_endReason carries the cause of an ending
 * until PostLobbyEnd reports it.
 */
#include "Network/Lobby/NG_LanLobby.h"

#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{

// Shared by the whole program and null until set. It is asked only in the CancelLobby state while
// connections remain, and true there forces the disconnect.
bool (*s_quittingHook)() = nullptr;

ngSystem* LanSystem()
{
    return ngSystem::GetInstance();
}

bool LanIsHost()
{
    const ngSystem* system = LanSystem();
    return system && system->IsHost();
}

ngRudpInterface* LanTransport()
{
    return ngRudpInterface::GetInstance();
}

void LanResetAllPlayers()
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    for (uint32_t i = 0; players && i < players->GetPlayerCount(); ++i)
        if (ngPlayer* player = players->GetPlayer(i))
            player->Reset();
    // Recounted after the loop, as the resets may have changed which players are active.
    if (players)
        players->RecountActivePlayers();
}

void LanSetActivePlayersReady()
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    for (uint32_t i = 0; players && i < players->GetPlayerCount(); ++i)
        if (ngPlayer* player = players->GetPlayer(i); player && player->m_active)
            player->m_ready = true;
}

void LanResetSystem()
{
    if (ngSystem* system = LanSystem())
        system->Reset();
}
}  // namespace

void ngLanLobby::SetQuittingHook(bool (*hook)())
{
    s_quittingHook = hook;
}

ngLanLobby::ngLanLobby() : ngLobby("lan lobby"), m_discovery(std::make_unique<ngLanLobbyGameDiscovery>())
{
    m_discovery->ClearFoundGames();
}

ngLanLobby::~ngLanLobby()
{
    // The network system must not call a lobby that is gone.
    if (m_delegatesSet)
        if (ngSystem* system = LanSystem())
            system->ClearPeerNodeDelegates();
    m_discovery.reset();
}

void ngLanLobby::PostError(int32_t id) const
{
    const ngSystem* system = LanSystem();
    if (ngErrorManager* errors = system ? system->GetErrorManager() : nullptr)
        errors->PostErrorId(id);
}

// The delegates capture this lobby, so they must be cleared before it goes. m_delegatesSet tells
// the destructor whether that is still to be done; Shutdown clears both.
void ngLanLobby::Initialise(int32_t userIndex)
{
    QueueState(ngLobbyState_Initialised);
    if (ngSystem* system = LanSystem())
    {
        system->SetPeerNodeDelegates([this](ngPeerNodeId node) { OnPeerConnect(node); },
                                     [this](ngPeerNodeId node) { OnPeerDisconnect(node); });
        m_delegatesSet = true;
    }
    m_localUserIndex = userIndex;
}

void ngLanLobby::Shutdown()
{
    // Cancelling comes first, so the local players leave and the peers are told before the
    // delegates are cleared and the discovery socket is closed.
    CancelLobby();
    m_localUserIndex = -1;
    if (ngSystem* system = LanSystem())
        system->ClearPeerNodeDelegates();
    m_delegatesSet = false;
    m_discovery->CloseSocket();
    QueueState(ngLobbyState_Uninitialised);
    Reset();
    m_discovery->ClearFoundGames();
    m_details.Reset();
}

void ngLanLobby::Reset()
{
    ngLobby::Reset();
}

void ngLanLobby::Update()
{
    RunFrame();
}

const ngLobby_GameDetails* ngLanLobby::GetFoundGame(int32_t index) const
{
    return m_discovery->GetFoundGame(index);
}

void ngLanLobby::GetFoundGameNames(std::vector<std::string>& names) const
{
    names.clear();
    const char* const* pointers = m_discovery->GetFoundGameNames();
    // The list has ngLanDiscovery_MaxFoundGames entries whatever was found, with the empty text
    // for a missing name, so each name keeps its index in the discovery's table.
    for (int32_t i = 0; i < ngLanDiscovery_MaxFoundGames; ++i)
        names.emplace_back(pointers[i] ? pointers[i] : "");
}

int32_t ngLanLobby::GetFoundGameCount() const
{
    return m_discovery->GetFoundGameCount();
}

// Discovery answers and joins are switched together, so the host does not advertise a lobby that
// refuses players. On a joiner this does nothing.
void ngLanLobby::EnableJoining()
{
    if (!LanIsHost())
        return;
    m_discovery->EnableAnswers();
    m_playerManagement.EnableJoins();
}

void ngLanLobby::DisableJoining()
{
    if (!LanIsHost())
        return;
    m_discovery->DisableAnswers();
    m_playerManagement.DisableJoins();
}

void ngLanLobby::JoinGame(const ngLobby_GameDetails& details)
{
    if (ngPlayerManager* players = ngPlayerManager::GetInstance())
        players->Clear();
    // Copied before the state is queued, because entering Connecting reads the host's address and
    // port from m_details.
    m_details.CopyFrom(details);
    QueueState(ngLobbyState_Connecting);
}

bool ngLanLobby::CreateGame(const ngLobby_GameDetails& details)
{
    m_playerManagement.LeaveLocalPlayers();
    ResetNetworkStatistics();
    LanResetAllPlayers();
    m_endReason = ngLobbyEnd_None;
    m_details.CopyFrom(details);
    // The caller's address and port are replaced: the address becomes 0 and the port is the one
    // this machine's transport uses, or 0 without a transport.
    m_details.m_hostAddress = 0;
    const ngRudpInterface* transport = LanTransport();
    m_details.m_hostPort = transport ? transport->GetLocalPort() : 0;
    m_details.m_privateSlots = 0;
    // The host flag is set before the state is queued, because entering InLobby checks it to
    // decide whether to open the socket for discovery requests.
    if (ngSystem* system = LanSystem())
        system->SetHost(true);
    QueueState(ngLobbyState_CreatingGame);
    return true;
}

void ngLanLobby::StartGame()
{
    if (m_currentState != ngLobbyState_InLobby)
        return;
    // The reason is kept through the start and the game, until entering InLobby or ClearGameState
    // sets it back to none.
    m_endReason = LanIsHost() ? ngLobbyEnd_HostEnded : ngLobbyEnd_StartFailed;
    QueueState(ngLobbyState_GameStarting);
}

// Does nothing when the lobby is idle or already cancelling, so repeated calls send one end
// message per cancel. It overwrites m_endReason, so a caller that wants another reason reported
// must call PostLobbyEnd first.
void ngLanLobby::CancelLobby()
{
    if (m_currentState == ngLobbyState_Initialised || m_currentState == ngLobbyState_CancelLobby)
        return;
    m_playerManagement.LeaveLocalPlayers();
    m_endReason = ngLobbyEnd_Cancelled;
    ngMessage_LobbyEnded ended;
    ended.m_endReason = ngLobbyEnd_Cancelled;
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers && LanIsHost())
        peers->SendToAll(ended);
    else if (peers)
    {
        // Connection 0 is the host's. A joiner tells only the host, while a host tells all its
        // peers.
        ngPeerConnection* host = peers->GetConnection(0);
        if (host && host->IsInUse())
            host->Send(ended);
    }
    QueueState(ngLobbyState_CancelLobby);
}

bool ngLanLobby::IsConnectedToHost() const
{
    const ngRudpInterface* transport = LanTransport();
    const ngPeerList* peers = ngPeerList::GetInstance();
    // An open connection is not enough: the local node id must have been assigned too.
    return transport && transport->GetConnectedCount() > 0 && peers && peers->GetLocalNodeId() != ngInvalidId;
}

// TransitionTo ignores the result, so an attempt that fails at once still ends through the timeout
// in the Connecting state.
bool ngLanLobby::ConnectToHost()
{
    ResetNetworkStatistics();
    ngRudpInterface* transport = LanTransport();
    if (!transport)
        return false;
    RudpAddress address = {};
    address.host = m_details.m_hostAddress;
    address.port = m_details.m_hostPort;
    return transport->ConnectToAddress(address) != ngRudpStatus_Failed;
}

void ngLanLobby::OnGameCreated()
{
    m_playerManagement.JoinLocalPlayers();
    bool created = true;
    // The listener gets the address of a local variable, so it must read the value during the call
    // and not keep the pointer.
    m_createResult(&created);
}

// Reports an ending once. The posted flag is cleared on entering or leaving InLobby and by
// ClearGameState, after which a new ending can be reported.
void ngLanLobby::PostLobbyEnd()
{
    if (IsLobbyEndPosted())
        return;
    SetLobbyEndPosted(true);
    m_playerManagement.ClearJoinSlots();
    int32_t reason = m_endReason;
    m_lobbyEnded(&reason);
}

void ngLanLobby::AnswerDiscovery(float t)
{
    // Both times count seconds since the state was entered, and TransitionTo sets the last one
    // back to 0. The first answer therefore waits until t passes AnswerInterval.
    if (!LanIsHost() || !(t > m_lastDiscoveryTime + AnswerInterval))
        return;
    m_lastDiscoveryTime = t;
    m_discovery->AnswerRequests(m_details);
}

// Here t is the time spent in the current state, while now is the running clock; CheckJoinTimeouts
// is given now.
void ngLanLobby::DoStateWork()
{
    const float now = crTime_GetSeconds();
    const float t = now - m_stateEntryTime;
    switch (m_currentState)
    {
    case ngLobbyState_CreatingGame:
        QueueState(ngLobbyState_InLobby);
        OnGameCreated();
        break;
    case ngLobbyState_BrowsingGames:
    {
        // Entering the state already sent a request at time 0, so this one follows a full
        // RequestInterval later. Found games age in the same step, once per request.
        if (t >= m_lastDiscoveryTime + RequestInterval)
        {
            crLog_Info("Sending LAN Game discovery Request\n");
            m_discovery->SendRequest(false);
            m_discovery->AgeFoundGames();
            m_lastDiscoveryTime = t;
        }
        // The response's details are not used here; the listener is given the discovery's count on
        // each frame, changed or not.
        ngLobby_GameDetails scratch;
        m_discovery->ReceiveResponse(scratch);
        uint8_t count = uint8_t(m_discovery->GetFoundGameCount());
        m_foundGames(&count);
        break;
    }
    case ngLobbyState_Connecting:
        // The connection is tested before the timeout, so one that completes on the last frame
        // still counts.
        if (IsConnectedToHost())
            QueueState(ngLobbyState_RetrievingGameInfo);
        else if (t > ConnectTimeout)
        {
            QueueState(ngLobbyState_Initialised);
            PostError(ngErrorID_GameJoinResult_JoinTimeout);
            bool joined = false;
            m_joinResult(&joined);
        }
        break;
    case ngLobbyState_RetrievingGameInfo:
        // A host has no information to fetch and goes straight on. A joiner waits while connected,
        // and falls back to Initialised when the connection goes.
        if (LanIsHost())
            QueueState(ngLobbyState_InLobby);
        else if (IsConnectedToHost())
            m_playerManagement.CheckJoinTimeouts(now);
        else
            QueueState(ngLobbyState_Initialised);
        break;
    case ngLobbyState_InLobby:
        SendChangedPlayers();
        SendChangedGameDetails(m_details);
        if (LanIsHost())
            AnswerDiscovery(t);
        else if (IsConnectedToHost())
        {
            // A start message that came during RetrievingGameInfo was only noted; it is acted on
            // here, once the joiner is in the lobby.
            if (m_startingHeard && m_endReason == ngLobbyEnd_None)
            {
                m_startingHeard = false;
                QueueState(ngLobbyState_GameStarting);
            }
            else if (m_endReason == ngLobbyEnd_None)
                m_playerManagement.RecountSlots();
            else if (m_endReason == ngLobbyEnd_HostEnded)
            {
                PostLobbyEnd();
                QueueState(ngLobbyState_LobbyEnded);
            }
            else if (!IsLobbyEndPosted())
            {
                // Posted before cancelling, because CancelLobby replaces the reason. For a kick,
                // listeners thus hear the kick and not a cancellation.
                PostLobbyEnd();
                CancelLobby();
            }
        }
        else
        {
            // The connection to the host is gone, so the ending is reported with whatever reason
            // is held at this point.
            PostLobbyEnd();
            CancelLobby();
            // PostLobbyEnd clears the slots only when it reports, so they are cleared here as well
            // in case the ending had been posted before.
            m_playerManagement.ClearJoinSlots();
        }
        break;
    case ngLobbyState_GameStarting:
        SendChangedPlayers();
        SendChangedGameDetails(m_details);
        AnswerDiscovery(t);
        if (LanIsHost())
            TellPlayersStarting();
        break;
    case ngLobbyState_GamePlaying:
        SendChangedPlayers();
        SendChangedGameDetails(m_details);
        // Entering GameStarting set this flag and it stays set during play, so the host goes on
        // telling players about the start until ClearGameState clears it.
        if (m_transitionToStarting)
        {
            AnswerDiscovery(t);
            if (LanIsHost())
                TellPlayersStarting();
        }
        break;
    case ngLobbyState_CancelLobby:
    {
        const ngRudpInterface* transport = LanTransport();
        const int32_t active = transport ? transport->GetActiveConnectionCount() : 0;
        // The lobby waits here for the connections to close. No transport counts as none, so the
        // state cannot hang without one.
        if (active == 0)
        {
            ngPrintf("Finishing CancelLobby state; 0 active connections in system\n");
            QueueState(ngLobbyState_Initialised);
        }
        else if (s_quittingHook && s_quittingHook())
        {
            ngPrintf("Shutting down but there are still %d active connections: forcing disconnect.\n", int(active));
            LanResetSystem();
            QueueState(ngLobbyState_Initialised);
        }
        break;
    }
    default: break;
    }
}

void ngLanLobby::ClearGameState(ngSystem* system)
{
    if (system)
        system->SetHost(false);
    m_endReason = ngLobbyEnd_None;
    // This replaces the entry time TransitionTo has just set. It happens on entering Initialised
    // and GameEnded, which have no timed work in DoStateWork.
    m_stateEntryTime = 0.0f;
    SetLobbyEndPosted(false);
    m_transitionToStarting = 0;
    m_toldStarting = 0;
    m_startingHeard = false;
}

// The state and its times are set before the entry work, so calls made from the switch see the new
// state. Listeners are told last, when the entry work is done.
void ngLanLobby::TransitionTo(int32_t state, float now)
{
    const int32_t old = m_currentState;
    ngPrintf("Lobby manager state transition: %s->%s\n", GetStateName(old), GetStateName(state));
    m_lastDiscoveryTime = 0.0f;
    m_currentState = state;
    m_stateEntryTime = now;
    ngSystem* system = LanSystem();
    switch (state)
    {
    case ngLobbyState_Initialised:
        // The system is reset only after a cancel; a failed join reaches Initialised without it.
        if (old == ngLobbyState_CancelLobby)
            LanResetSystem();
        m_discovery->CloseSocket();
        ClearGameState(system);
        m_details.Reset();
        m_playerManagement.Reset();
        LanResetAllPlayers();
        break;
    case ngLobbyState_BrowsingGames:
        // A host does not browse: it opens no socket and sends no request.
        if (!LanIsHost())
        {
            m_discovery->OpenSocket(false);
            m_discovery->SendRequest(true);
        }
        break;
    case ngLobbyState_Connecting: ConnectToHost(); break;
    case ngLobbyState_RetrievingGameInfo: m_playerManagement.JoinLocalPlayers(); break;
    case ngLobbyState_InLobby:
        SetLobbyEndPosted(false);
        m_endReason = ngLobbyEnd_None;
        // The old socket is closed for both sides, and the host alone opens one again, in its
        // answering role.
        m_discovery->CloseSocket();
        if (LanIsHost())
        {
            // A lobby closed to new players by its last game opens again.
            m_discovery->EnableAnswers();
            m_discovery->OpenSocket(true);
        }
        break;
    case ngLobbyState_LobbyEnded: LanSetActivePlayersReady(); break;
    case ngLobbyState_GameStarting:
        m_toldStarting = 0;
        if (LanIsHost())
        {
            LanSetActivePlayersReady();
            // The lobby after this game waits for each joiner to come back to it.
            m_playerManagement.ForgetPlayersInLobby();
            TellPlayersStarting();
        }
        m_transitionToStarting = 1;
        break;
    case ngLobbyState_GameEnded:
        ClearGameState(system);
        m_playerManagement.Reset();
        break;
    case ngLobbyState_CancelLobby:
        // Either side starts its disconnection here, and DoStateWork then waits for the connection
        // count to reach 0. A joiner without a peer list announces the invalid id.
        if (system && LanIsHost())
            system->DisconnectAll();
        else if (system)
        {
            const ngPeerList* peers = ngPeerList::GetInstance();
            system->AnnounceDisconnection(peers ? peers->GetLocalNodeId() : ngInvalidId, ngRudpReason_ThisSide);
        }
        break;
    default: break;
    }
    const ngLobbyStateChange change{state, old};
    NotifyStateListeners(&change);
}

void ngLanLobby::OnExitState(int32_t state)
{
    ngPrintf("SimpleLobbyManager exiting state: %s\n", GetStateName(state));
    if (state == ngLobbyState_BrowsingGames && !LanIsHost())
        m_discovery->CloseSocket();
    else if (state == ngLobbyState_InLobby)
        SetLobbyEndPosted(false);
    else if (state == ngLobbyState_LobbyEnded)
    {
        // The transport is stopped on leaving LobbyEnded and not on entering it, so the connection
        // can last through that state.
        if (ngRudpInterface* transport = LanTransport())
            transport->StopHost();
    }
}

void ngLanLobby::OnNetworkInterfaceLost()
{
    const ngSystem* system = LanSystem();
    if (ngErrorManager* errors = system ? system->GetErrorManager() : nullptr)
        errors->PostError(ngErrorID_NetworkInterfaceDisconnected, 3);
}

void ngLanLobby::OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason)
{
    if (LanIsHost())
    {
        if (m_currentState == ngLobbyState_GamePlaying)
            ngPrintf("Host received lobby end message from joiner, reason = %d\n", int(reason));
        return;
    }
    // Node 0 is the host. An end message from another joiner must not end this lobby, so it is
    // dropped.
    if (node != 0)
        return;
    ngPrintf("Received lobby end message, reason = %d\n", int(reason));
    m_endReason = reason;
    if (m_currentState == ngLobbyState_GamePlaying || reason == ngLobbyEnd_Cancelled)
    {
        if (!IsLobbyEndPosted())
        {
            // During play any reason becomes a cancellation. For a joiner in the lobby, the next
            // InLobby frame sees a reason other than none, posts the ending and cancels.
            m_endReason = ngLobbyEnd_Cancelled;
            PostError(ngErrorID_Session_ConnectionToHostLost);
        }
    }
    else if (reason == ngLobbyEnd_Kicked)
    {
        if (!IsLobbyEndPosted())
        {
            // The order matters: the listeners must get the kick as the reason before CancelLobby
            // overwrites it.
            PostLobbyEnd();
            CancelLobby();
        }
    }
    else
        PostError(ngErrorID_GameJoinResult_MatchDoesNotExist);
}

void ngLanLobby::OnReceiveTransitionToStarting(ngPeerNodeId)
{
    ngPrintf("Received OnReceiveTransitionToStarting\n");
    if (LanIsHost())
        return;
    // In the lobby the start is queued at once. While game information is still being fetched it
    // is only noted, as InLobby has to be entered first; in other states the message is ignored.
    if (m_currentState == ngLobbyState_InLobby)
        QueueState(ngLobbyState_GameStarting);
    else if (m_currentState == ngLobbyState_RetrievingGameInfo)
        m_startingHeard = true;
}

void ngLanLobby::OnPeerConnect(ngPeerNodeId node)
{
    ngLobby::OnPeerConnect(node);
    // The new peer needs the details as they stand now; the frame work in the lobby and game
    // states covers later changes.
    SendGameDetailsUpdate(m_details);
}
