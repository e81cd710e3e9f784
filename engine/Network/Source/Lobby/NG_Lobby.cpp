#include "Network/Lobby/NG_Lobby.h"

#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

#include <algorithm>

namespace
{
// Indexed directly by state number, so the order has to follow the ngLobbyState values.
const char* const kStateNames[ngLobbyState_Count] = {
    "ngLobbyState_Uninitialised",  "ngLobbyState_Initialised",      "ngLobbyState_CreatingGame",
    "ngLobbyState_BrowsingGames",  "ngLobbyState_Connecting",       "ngLobbyState_RetrievingGameInfo",
    "ngLobbyState_InLobby",        "ngLobbyState_LobbyEnded",       "ngLobbyState_GameStarting",
    "ngLobbyState_GamePlaying",    "ngLobbyState_GameEnded",        "ngLobbyState_CancelLobby",
    "ngLobbyState_QuittingCreateGame",
};
}  // namespace

const char* ngLobby::GetStateName(int32_t state)
{
    return state >= 0 && state < ngLobbyState_Count ? kStateNames[state] : "ngLobbyState_Invalid";
}

ngLobby::ngLobby(const char* name) : ngNamedService(name)
{
    m_stateListeners.reserve(8);
    m_playerManagement.SetLobby(this);
    SetLobbyEndPosted(false);
}

ngLobby::~ngLobby() = default;

void ngLobby::BrowseGames()
{
    QueueState(ngLobbyState_BrowsingGames);
}

void ngLobby::StopBrowsing()
{
    QueueState(ngLobbyState_Initialised);
}

void ngLobby::SetGamePlaying()
{
    QueueState(ngLobbyState_GamePlaying);
}

void ngLobby::Prepare(int32_t userIndex)
{
    // The queued state is checked too: after Initialise has queued a state the current one is
    // still Uninitialised, and a second call must not initialise again.
    if (m_currentState != ngLobbyState_Uninitialised || m_queuedState != ngLobbyState_Uninitialised)
        return;
    Initialise(userIndex);
    Update();
}

// There is one slot, not a list: a later request replaces an earlier one. Browsing followed by
// Initialised before the next RunFrame enters only Initialised.
void ngLobby::QueueState(int32_t state)
{
    ngPrintf("ngLobby queued transition to state %s\n", GetStateName(state));
    m_queuedState = state;
}

void ngLobby::SetLobbyEndPosted(bool posted)
{
    crLog_Info("SetLobyEndPosted=%d", posted ? 1 : 0);
    m_lobbyEndPosted = posted ? 1 : 0;
}

void ngLobby::NotifyStateListeners(const ngLobbyStateChange* change)
{
    // Listeners get a pointer to this copy, so one that writes to it cannot alter the caller's
    // record.
    ngLobbyStateChange copy = *change;
    // A listener may add or remove listeners: walk a copy of the list.
    const std::vector<crDelegate<ngLobbyStateChange>> listeners = m_stateListeners;
    // Because the copied list is walked, a listener removed during the walk is still called this
    // time, and one added is first called at the next change.
    for (const auto& listener : listeners)
        listener(&copy);
}

// Duplicates are not filtered: a listener added twice is called twice, and
// RemoveStateChangeListener takes out one entry per call.
void ngLobby::AddStateChangeListener(const crDelegate<ngLobbyStateChange>& listener)
{
    const PoolScope pool(*this);
    m_stateListeners.push_back(listener);
}

bool ngLobby::RemoveStateChangeListener(const crDelegate<ngLobbyStateChange>& listener)
{
    const auto found = std::find(m_stateListeners.begin(), m_stateListeners.end(), listener);
    if (found == m_stateListeners.end())
        return false;
    m_stateListeners.erase(found);
    return true;
}

void ngLobby::ResetNetworkStatistics()
{
    if (const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get())
        for (uint32_t id = 0; id < registrar->GetTypeCount(); ++id)
            if (const ngDataChunk* prototype = registrar->GetPrototype(id))
                prototype->GetStatistics()->Reset();
    if (ngTimeManager* time = ngTimeManager::GetInstance())
        time->Restart();
}

void ngLobby::HandleNetworkInterfaceLost()
{
    // The hook runs before Reset, while the state and end reason it may need are still there.
    OnNetworkInterfaceLost();
    Reset();
}

void ngLobby::Reset()
{
    // Both states are set directly, so no transition follows and no listener is told. Setting only
    // one would make the next RunFrame start a transition.
    m_currentState = ngLobbyState_Uninitialised;
    m_queuedState = ngLobbyState_Uninitialised;
    m_endReason = ngLobbyEnd_None;
    m_stateEntryTime = 0.0f;
    SetLobbyEndPosted(false);
    m_transitionToStarting = 0;
    m_playerManagement.Reset();
}

void ngLobby::RunFrame()
{
    if (m_queuedState != m_currentState)
        TransitionTo(m_queuedState, crTime_GetSeconds());
    DoStateWork();
    if (m_queuedState != m_currentState)
        OnExitState(m_currentState);
}

// The shared part of every TransitionTo. It returns the state being left because m_currentState no
// longer holds it, and listeners are told both.
int32_t ngLobby::BeginTransition(int32_t state, float now)
{
    const int32_t old = m_currentState;
    ngPrintf("ngLobby transition from state %s to state %s\n", GetStateName(old), GetStateName(state));
    m_currentState = state;
    m_stateEntryTime = now;
    return old;
}

// ---------------------------------------------------------------------------------------------
// Messages and peers

void ngLobby::OnReceiveJoinRequest(ngPeerNodeId node, const ngJoinEntry* entries)
{
    m_playerManagement.OnJoinRequest(node, entries);
}

void ngLobby::OnReceiveJoinResponse(ngPeerNodeId, const ngMessage_NetPlayerJoinResponse& response)
{
    m_playerManagement.OnJoinResponse(response);
}

void ngLobby::OnReceiveJoinAnnouncement(ngPeerNodeId, const ngPlayer& record)
{
    m_playerManagement.OnJoinAnnouncement(record);
}

void ngLobby::OnReceivePlayerLeaving(ngPeerNodeId node, ngPlayerIndex player)
{
    m_playerManagement.OnPlayerLeaving(node, player);
}

void ngLobby::OnReceivePlayerLeftAnnouncement(ngPeerNodeId, ngPlayerIndex player)
{
    m_playerManagement.OnPlayerLeft(player);
}

void ngLobby::OnReceiveReadyStateChange(ngPeerNodeId node, ngPlayerIndex player, bool ready)
{
    m_playerManagement.OnReadyStateChange(node, player, ready);
}

void ngLobby::OnReceivePlayerUpdate(const ngPlayer& record)
{
    m_playerManagement.OnPlayerUpdate(record);
}

void ngLobby::OnReceiveGameDetails(ngLobby_GameDetails& details)
{
    const ngLobby_GameDetails& own = GetGameDetails();
    // The received details are copied whole, so the fields that identify the game here are first
    // overwritten with this machine's own. The caller's details are changed by this.
    details.m_hostAddress = own.m_hostAddress;
    details.m_hostPort = own.m_hostPort;
    details.m_reserved = own.m_reserved;
    details.SetName(own.GetName());
    GetGameDetails().CopyFrom(details);
    m_gameDetailsChanged(nullptr);
}

void ngLobby::RemovePlayer(ngPlayerIndex player)
{
    m_playerManagement.RemovePlayer(player);
}

void ngLobby::OnPeerConnect(ngPeerNodeId node)
{
    ngPrintf("ngLobby::OnPeerConnect[peerNodeId %d]\n", int(node));
    m_playerManagement.OnPeerConnect(node);
}

void ngLobby::OnPeerDisconnect(ngPeerNodeId node)
{
    ngPrintf("ngLobby::OnPeerDisconnect[peerNodeId %d]\n", int(node));
    // Player records are dealt with first, on hosts and clients alike; what follows concerns only
    // a client that may have lost its host.
    m_playerManagement.OnPeerDisconnect(node);
    const ngSystem* system = ngSystem::GetInstance();
    if (!system || system->IsHost())
        return;
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPeerNode* host = peers ? peers->GetNode(0) : nullptr;
    // Node 0 is the host. Besides its own disconnect, a missing or unused node 0 counts as a lost
    // host when some other node goes.
    const bool lostHost = node == 0 || !host || !host->m_inUse;
    // Used for the trace line only; the decision below rests on this lobby's own flag.
    const ngLobby* active = system->GetActiveLobby() ? system->GetActiveLobby() : this;
    ngPrintf("ngLobby::OnPeerDisconnect[peerNodeId %d]: lobbyEndPosted=%d, lostHost=%d", int(node),
             active->IsLobbyEndPosted() ? 1 : 0, lostHost ? 1 : 0);
    if (IsLobbyEndPosted() || !lostHost)
        return;
    crLog_Info("Setting lobby end flag.");
    // Set before the delegate is called, so another disconnect arriving during that call returns
    // early and the end is not posted twice.
    SetLobbyEndPosted(true);
    // Kept because the delegate may change m_endReason. With no reason before and none set by the
    // delegate, the reason becomes Cancelled and the lost connection is reported. If it was
    // already Cancelled, the end was expected and no error is posted.
    const int32_t before = m_endReason;
    int32_t reason = ngLobbyEnd_Cancelled;
    m_lobbyEnded(&reason);
    ngErrorManager* errors = system->GetErrorManager();
    if (m_endReason == ngLobbyEnd_Kicked)
    {
        if (errors)
            errors->PostErrorId(ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked);
    }
    else if (m_endReason != ngLobbyEnd_Cancelled)
    {
        m_endReason = ngLobbyEnd_Cancelled;
        if (before != ngLobbyEnd_Cancelled && errors)
            errors->PostErrorId(ngErrorID_Session_ConnectionToHostLost);
    }
    // A cancel already running is left alone, so it is not entered a second time.
    if (m_currentState != ngLobbyState_CancelLobby)
    {
        ngPrintf("ngLobby::OnPeerDisconnect[peerNodeId %d]: cancelling lobby", int(node));
        QueueState(ngLobbyState_CancelLobby);
    }
}

// ---------------------------------------------------------------------------------------------
// Change broadcasting

void ngLobby::SendChangedPlayers()
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngSystem* system = ngSystem::GetInstance();
    if (!players)
        return;
    const bool host = system && system->IsHost();
    for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(ngPlayerManager::MaxPlayers); ++i)
    {
        ngPlayer* player = players->GetPlayer(i);
        // The host sends changes of every active player, a client only those of its own local
        // players.
        if (!player || !player->m_active || !(host || players->IsLocalPlayer(ngPlayerIndex(i))))
            continue;
        if (!player->m_properties.AnyChanged())
            continue;
        // Cleared before sending, so the same change is not sent again on the next pass.
        player->m_properties.ClearChanged();
        m_playerManagement.SendPlayerUpdate(ngPlayerIndex(i));
    }
}

void ngLobby::SendChangedGameDetails(ngLobby_GameDetails& details)
{
    if (!details.m_values.AnyChanged())
        return;
    details.m_values.ClearChanged();
    SendGameDetailsUpdate(details);
}

void ngLobby::SendGameDetailsUpdate(const ngLobby_GameDetails& details)
{
    const ngSystem* system = ngSystem::GetInstance();
    // The host may send in any state, any other machine only while in the lobby.
    if (m_currentState != ngLobbyState_InLobby && !(system && system->IsHost()))
        return;
    ngMessage_GameDetailsUpdate message;
    message.m_details.CopyFrom(details);
    if (ngPeerList* peers = ngPeerList::GetInstance())
        peers->SendToAll(message);
    // Local listeners are told even when there is no peer list to send to.
    m_gameDetailsChanged(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The stand-in lobbies

void ngLobbyServerSettings::Copy(char (&to)[MaxTextLength + 1], const char* text)
{
    size_t length = 0;
    // Null text gives an empty string and longer text is cut at MaxTextLength; the extra element
    // of the array keeps room for the terminator.
    while (text != nullptr && length < MaxTextLength && text[length] != '\0')
    {
        to[length] = text[length];
        ++length;
    }
    to[length] = '\0';
}

void ngLobbyStandIn::Initialise(int32_t)
{
    QueueState(ngLobbyState_Initialised);
}

// In Initialised there is nothing to cancel, and a cancel under way is not queued again.
void ngLobbyStandIn::CancelLobby()
{
    if (m_currentState != ngLobbyState_Initialised && m_currentState != ngLobbyState_CancelLobby)
        QueueState(ngLobbyState_CancelLobby);
}

void ngLobbyStandIn::JoinGame(const ngLobby_GameDetails& details)
{
    m_details.CopyFrom(details);
    QueueState(ngLobbyState_Connecting);
}

bool ngLobbyStandIn::CreateGame(const ngLobby_GameDetails& details)
{
    m_details.CopyFrom(details);
    m_details.m_inUse = 1;
    QueueState(ngLobbyState_CreatingGame);
    return true;
}

void ngLobbyStandIn::StartGame()
{
    QueueState(ngLobbyState_GameStarting);
}

void ngLobbyStandIn::TransitionTo(int32_t state, float now)
{
    // BeginTransition runs while the record is built, so listeners are called with the new state
    // already current.
    const ngLobbyStateChange change{state, BeginTransition(state, now)};
    NotifyStateListeners(&change);
}

void ngLobbyStandIn::DoStateWork()
{
    switch (m_currentState)
    {
    case ngLobbyState_CreatingGame: QueueState(ngLobbyState_InLobby); break;
    case ngLobbyState_CancelLobby:
    {
        const ngRudpInterface* transport = ngRudpInterface::GetInstance();
        // Checked on every frame until the last connection has gone. Without a transport there is
        // nothing to wait for.
        if (!transport || transport->GetActiveConnectionCount() == 0)
            QueueState(ngLobbyState_Initialised);
        break;
    }
    default: break;
    }
}

void ngLobbyStandIn::OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason)
{
    ngPrintf("ngLobbyStandIn::OnReceiveLobbyEnded[peerNodeId %d] reason %d\n", int(node), int(reason));
    // Only the reason is passed on; no state is queued here, so the lobby stays where it is until
    // something else moves it.
    SetEndReason(reason);
}

void ngLobbyStandIn::OnReceiveTransitionToStarting(ngPeerNodeId node)
{
    ngPrintf("ngLobbyStandIn::OnReceiveTransitionToStarting[peerNodeId %d]\n", int(node));
    // A message that arrives late or twice, after the lobby state has been left, is ignored.
    if (m_currentState == ngLobbyState_InLobby)
        QueueState(ngLobbyState_GameStarting);
}

// Can be called repeatedly: m_toldStarting holds one bit per node told by earlier calls, so only
// newcomers get the message. With players on nodes 1 and 3 the mask becomes 2 + 8 = 10. If node 3
// has left by the next call it becomes 2, and a new player on node 3 is told.
void ngLobby::TellPlayersStarting()
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    uint32_t present = 0;
    for (uint32_t i = 0; players && peers && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        // Node ids run to the node count (16), one more than the connections (15): the last
        // joiner of a full game is node 15.
        if (!player || !player->m_active || player->m_peerNodeId >= uint32_t(peers->GetNodeCount()) ||
            player->m_peerNodeId >= 32 || player->m_peerNodeId == peers->GetLocalNodeId())
            continue;
        ngPeerNode* node = peers->GetNode(player->m_peerNodeId);
        // A node without a route is skipped before its bit is set, so a later call tells it once
        // the route exists.
        if (!node || !node->m_route)
            continue;
        // The mask has 32 bits, which is why ids of 32 and above are passed over earlier: a shift
        // that wide would be undefined.
        const uint32_t bit = 1u << player->m_peerNodeId;
        present |= bit;
        if ((m_toldStarting & bit) == 0)
        {
            ngPrintf("Telling peer node %d the game is starting\n", int(player->m_peerNodeId));
            node->Send(ngMessage_LobbyTransitionToStarting());
        }
    }
    // A node that left is told again when its id comes back with another player.
    m_toldStarting = present;
}
