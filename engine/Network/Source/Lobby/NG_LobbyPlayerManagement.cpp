/*
 * Keeps the lobby's players in step between the host and its clients: joining, records, ready
 * flags, leaving and kicks. A client sends a request and waits with its slots in Slot_Requested;
 * the host plans the request, adds the players, announces them to its peers and answers, and the
 * answer queues the client's move into the lobby. The player table of ngPlayerManager is the
 * shared state, and the filled slot counts in the game details must agree with it. Listeners are
 * told of each join, update and departure.
 */
#include "Network/Lobby/NG_LobbyPlayerManagement.h"

#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_Trace.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

#include <algorithm>
#include <random>

namespace
{

ngPlayerManager* PmPlayers()
{
    return ngPlayerManager::GetInstance();
}

ngPeerList* PmPeers()
{
    return ngPeerList::GetInstance();
}

// Without a system this machine counts as a client, so the host's decisions are not taken during
// start-up or shutdown.
bool PmIsHost()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system && system->IsHost();
}

ngPeerNodeId PmLocalNode()
{
    const ngPeerList* peers = PmPeers();
    return peers ? peers->GetLocalNodeId() : ngInvalidId;
}

// The states in which a join can be admitted: waiting in the lobby, starting, and a game already
// running.
bool PmInJoinableState(int32_t state)
{
    return state == ngLobbyState_InLobby || state == ngLobbyState_GameStarting || state == ngLobbyState_GamePlaying;
}

// All three fields must match, so two machines behind one host address with different ports count
// as different.
bool PmSameAddress(const rudpAddress& a, const rudpAddress& b)
{
    return a.host == b.host && a.port == b.port && a.reserved == b.reserved;
}

// Visits the table's rows, inactive ones included, and hands over the row itself, not a copy. The
// visitor should not remove players during the walk; OnPeerDisconnect collects indices first for
// that reason. Without a player manager nothing is visited.
template <class Visit>
void PmForEachPlayer(Visit visit)
{
    ngPlayerManager* players = PmPlayers();
    if (!players)
        return;
    for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(ngPlayerManager::MaxPlayers); ++i)
        if (ngPlayer* player = players->GetPlayer(i))
            visit(*player);
}

// The players of the table, active ones only.
template <class Visit>
void PmForEachActivePlayer(Visit visit)
{
    PmForEachPlayer([&](ngPlayer& player) {
        if (player.m_active)
            visit(player);
    });
}
}  // namespace

ngLobbyPlayerManagement::ngLobbyPlayerManagement()
{
    m_updated.reserve(2);
    m_joined.reserve(2);
    m_left.reserve(2);
    m_kicked.reserve(5);
    std::random_device seed;
    // The lowest bit is set because an xorshift state of 0 would stay 0 and leave NewJoinKey
    // looping for ever.
    m_keyState = seed() | 1u;
}

void ngLobbyPlayerManagement::Add(std::vector<Listener>& list, const Listener& listener)
{
    // The scope object must outlive the push_back, which is where the vector may allocate. Without
    // a lobby the pool passed is -1.
    const ngNamedService::PoolScope pool(m_lobby != nullptr ? m_lobby->GetCreationPool() : -1);
    list.push_back(listener);
}

// Takes out the first match only: a listener added twice must be removed twice. False means it was
// not in the list.
bool ngLobbyPlayerManagement::Remove(std::vector<Listener>& list, const Listener& listener)
{
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

void ngLobbyPlayerManagement::Tell(const std::vector<Listener>& list, ngPlayerIndex player)
{
    // A listener may change the list: walk a copy.
    const std::vector<Listener> listeners = list;
    for (const Listener& listener : listeners)
    {
        // Each listener gets a pointer to a fresh copy, so one that writes through it does not
        // change what the next one sees. The pointer is good only during the call.
        uint8_t index = player;
        listener(&index);
    }
}

void ngLobbyPlayerManagement::DetailsChanged() const
{
    if (m_lobby)
        m_lobby->m_gameDetailsChanged(nullptr);
}

// Without a system or an error manager the error is dropped silently.
void ngLobbyPlayerManagement::PostError(int32_t id) const
{
    const ngSystem* system = ngSystem::GetInstance();
    if (ngErrorManager* errors = system ? system->GetErrorManager() : nullptr)
        errors->PostErrorId(id);
}

// Having no lobby reads as Uninitialised, which is not a joinable state, so callers need no test
// of their own for it.
int32_t ngLobbyPlayerManagement::CurrentState() const
{
    return m_lobby ? m_lobby->GetCurrentState() : ngLobbyState_Uninitialised;
}

uint32_t ngLobbyPlayerManagement::NewJoinKey()
{
    // xorshift32, never 0 once seeded odd.
    uint32_t key = 0;
    while (key == 0)
    {
        m_keyState ^= m_keyState << 13;
        m_keyState ^= m_keyState >> 17;
        m_keyState ^= m_keyState << 5;
        // The top bit is dropped, giving keys from 1 to 0x7FFFFFFF. The loop goes round again only
        // when the state is exactly 0x80000000, which masks to 0.
        key = m_keyState & 0x7FFFFFFFu;
    }
    return key;
}

// Asks the system's active lobby, not m_lobby, and needs both the flag and a joinable state.
bool ngLobbyPlayerManagement::IsAcceptingJoins() const
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngLobby* lobby = system ? system->GetActiveLobby() : nullptr;
    return lobby && m_acceptingJoins && PmInJoinableState(lobby->GetCurrentState());
}

// Reopens joining and empties the slots. The listeners, the kicked list and the heard bits are
// left as they are.
void ngLobbyPlayerManagement::Reset()
{
    m_acceptingJoins = 1;
    ClearJoinSlots();
}

// Replaces whole slots, the private wish included, so RequestPrivateSlots has to be called after
// this to have an effect.
void ngLobbyPlayerManagement::ClearJoinSlots()
{
    for (JoinSlot& slot : m_slots)
        slot = JoinSlot();
}

// Only a client's request carries this wish. The host's own players get private slots by what is
// free, in AdmitLocalPlayer.
void ngLobbyPlayerManagement::RequestPrivateSlots()
{
    for (JoinSlot& slot : m_slots)
        slot.m_wantsPrivate = 1;
}

// ---------------------------------------------------------------------------------------------
// Joining

void ngLobbyPlayerManagement::JoinLocalPlayers()
{
    if (!m_lobby)
        return;
    // Goes on when the lobby is retrieving the game's info or is already queued to enter InLobby;
    // either one is enough.
    if (m_lobby->GetCurrentState() != ngLobbyState_RetrievingGameInfo &&
        m_lobby->GetQueuedState() != ngLobbyState_InLobby)
        return;
    // One slot waiting or joined blocks the whole call, so repeated calls do not send a second
    // request. Slots that were refused or timed out do not block, which allows another try.
    for (const JoinSlot& slot : m_slots)
        if (slot.m_state == Slot_Requested || slot.m_state == Slot_Joined)
            return;
    if (PmIsHost())
    {
        ngPrintf("join local player\n");
        HostJoinLocalPlayers();
    }
    else
    {
        ngPrintf("sending client join request\n");
        SendJoinRequest();
    }
}

// Gathers the signed-in accounts into one request for the host. The caller must have checked
// m_lobby, as JoinLocalPlayers does, because the host's address is read from its details.
void ngLobbyPlayerManagement::SendJoinRequest()
{
    const float now = float(crTime_GetSeconds());
    const ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    ngMessage_NetPlayerJoinRequest request;
    bool any = false;
    for (int32_t j = 0; j < MaxJoinEntries; ++j)
    {
        m_slots[j].m_requestTime = 0.0f;
        // Marks the place as not joining until a signed-in account is found for it. Account j
        // stays in place j, which RefuseRequest insists on.
        request.m_entries[j].m_localIndex = ngPlayer::NoLocalIndex;
        const ngUserAccount* account = accounts ? accounts->GetUser(j) : nullptr;
        if (!account || !account->IsSignedIn())
            continue;
        ngJoinEntry& entry = request.m_entries[j];
        entry.m_localIndex = j;
        entry.m_wantsPrivate = m_slots[j].m_wantsPrivate != 0;
        entry.m_name = account->m_userName.c_str();
        entry.m_uniqueId = account->m_id;
        m_slots[j].m_requestTime = now;
        // Set before the connection is looked up. If none is found, nothing is sent and the slot
        // waits until CheckJoinTimeouts ends it.
        m_slots[j].m_state = Slot_Requested;
        any = true;
    }
    // With nobody signed in there is nothing to ask for, and no slot has been marked as waiting.
    if (!any)
        return;
    ngPrintf("Sending message type %s\n", request.GetType()->GetName());
    const ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    rudpAddress host = {};
    host.host = details.m_hostAddress;
    host.port = details.m_hostPort;
    host.reserved = details.m_reserved;
    ngPeerList* peers = PmPeers();
    ngPeerConnection* connection = peers ? peers->FindConnectionByAddress(host) : nullptr;
    char text[32];
    ngPeerList_FormatHost(host.host, text, sizeof(text));
    // The number printed is the connection id plus one, so that 0 can mean no connection.
    ngPrintf("Looking up peer connection for %s:%d, host is %08x", text, int(host.port),
             connection ? unsigned(connection->m_peerConnectionId) + 1u : 0u);
    if (connection)
        connection->Send(request);
}

// Returns the reason for refusing, or null when the request may go on. Past this check the peer
// list and the sender's node are known to exist, and OnJoinRequest uses them untested. Local
// indices of 0, 4, 2, 4 pass, since 4 marks an absent account; a 1 in the first place is refused.
const char* ngLobbyPlayerManagement::RefuseRequest(ngPeerNodeId node, const ngJoinEntry* entries) const
{
    ngPeerList* peers = PmPeers();
    const ngPeerNode* sender = peers ? peers->GetNode(node) : nullptr;
    if (!PmIsHost())
        return "this machine is not the host";
    // The host's own node is turned away because its players join through HostJoinLocalPlayers.
    if (!sender || !sender->m_inUse || node == PmLocalNode())
        return "the sender is not a peer node of this session";
    // Entry j speaks for the sender's local account j: a request names each account at most once.
    for (int32_t j = 0; j < MaxJoinEntries; ++j)
        if (entries[j].m_localIndex != j && entries[j].m_localIndex != ngPlayer::NoLocalIndex)
            return "the request names a local account out of its place";
    return nullptr;
}

// Handles a request in two passes. The first plans slots on local counters without touching the
// table or the details; the second adds the players, and runs only if the plan held for all of
// them. A request is therefore never half planned and then partly admitted for want of slots. Once
// past the first check, every outcome is answered.
void ngLobbyPlayerManagement::OnJoinRequest(ngPeerNodeId p, const ngJoinEntry* entries)
{
    ngPrintf("Received join request...from peer %d\n", int(p));
    if (const char* why = RefuseRequest(p, entries))
    {
        crLog_Warning("ngLobbyPlayerManagement::OnJoinRequest: refusing the request of [peerNodeId %d]: %s", int(p), why);
        // Only the host answers; a client that gets a request by mistake stays silent.
        if (PmIsHost())
            SendJoinResponse(p, ngJoinStatus_Refused, nullptr);
        return;
    }
    PlanEntry plan[MaxJoinEntries];
    for (int32_t i = 0; i < MaxJoinEntries; ++i)
    {
        plan[i].m_private = entries[i].m_wantsPrivate;
        plan[i].m_localIndex = entries[i].m_localIndex;
    }
    // InProgress stands for "nothing against it so far". By the time the response is sent it has
    // become a refusal or Admitted.
    int32_t result = ngJoinStatus_InProgress;
    ngPeerList* peers = PmPeers();
    const ngPeerNode* sender = peers->GetNode(p);
    ngPlayerManager* players = PmPlayers();
    // Tested before the kicked list and the slots, because those steps need the lobby and the
    // player manager.
    if (!m_acceptingJoins || !PmInJoinableState(CurrentState()) || !players || !m_lobby)
        result = ngJoinStatus_Refused;
    else if (std::any_of(m_kicked.begin(), m_kicked.end(),
                         [&](const KickedPlayer& kicked) { return PmSameAddress(kicked.m_address, sender->m_address); }))
    {
        crLog_Info("Received Join Request from kicked Player\n");
        result = ngJoinStatus_Kicked;
    }
    else
    {
        // A reference to the lobby's own details: the filled counts raised further down are the
        // real ones.
        ngLobby_GameDetails& details = m_lobby->GetGameDetails();
        // Kept signed so that a count filled past its total comes out negative and is treated as
        // no room by the tests for more than 0.
        int8_t freePublic = int8_t(details.m_publicSlots - details.m_publicSlotsFilled);
        int8_t freePrivate =
            m_lobby->SupportsPrivateSlots() ? int8_t(details.m_privateSlots - details.m_privateSlotsFilled) : int8_t(0);
        ngPrintf("availablePublicSlots = %d\n", int(freePublic));
        int32_t joining = 0;
        // With one private and one public slot free and three new players wanting private ones,
        // the first takes the private slot, the second falls back to the public one, and the third
        // turns the whole request into NoSlots.
        for (PlanEntry& entry : plan)
        {
            if (entry.m_localIndex == ngPlayer::NoLocalIndex)
                continue;
            // Looks for a player this account already has. If there is one, it takes no new slot
            // and its present record goes back in the response, so a repeated request adds nobody
            // twice.
            PmForEachActivePlayer([&](const ngPlayer& player) {
                if (player.m_peerNodeId == p && player.m_localIndex == entry.m_localIndex)
                    entry.m_playerIndex = player.m_playerIndex;
            });
            if (entry.m_playerIndex != ngInvalidId)
                continue;
            entry.m_joining = true;
            ++joining;
            if (freePrivate > 0 && entry.m_private)
                --freePrivate;
            else
            {
                // The wish is cleared on falling back, because this flag later decides both the
                // player's m_isPrivate and which count is raised.
                entry.m_private = false;
                if (freePublic > 0)
                    --freePublic;
                else
                {
                    result = ngJoinStatus_NoSlots;
                    break;
                }
            }
        }
        // The player table must hold every joining player, or none is added.
        if (result == ngJoinStatus_InProgress &&
            players->GetActivePlayerCount() + joining > ngPlayerManager::MaxPlayers)
            result = ngJoinStatus_NoSlots;
        ngPrintf("A joinResult = %d\n", result);
        if (result == ngJoinStatus_InProgress)
        {
            // One key for all players of this request. OnJoinAnnouncement compares it to tell a
            // repeated announcement from a new join by the same account.
            const uint32_t key = NewJoinKey();
            for (PlanEntry& entry : plan)
            {
                if (!entry.m_joining)
                    continue;
                // The entry's place in the plan, found by pointer subtraction, is also its place
                // in the request.
                const ngJoinEntry& wanted = entries[&entry - plan];
                const ngPlayerIndex index = players->AddPlayer(entry.m_localIndex, wanted.m_uniqueId, p, wanted.m_name);
                ngPlayer* player = players->GetPlayer(index);
                // Without a row the entry is passed over before any slot is counted for it.
                if (!player)
                    continue;
                entry.m_playerIndex = index;
                ngPrintf("New player gets net player id: %d\n", int(index));
                player->m_isPrivate = entry.m_private;
                if (entry.m_private)
                    ++details.m_privateSlotsFilled;
                else
                    ++details.m_publicSlotsFilled;
                player->m_joinKey = key;
                player->m_ready = false;
                // The index may have belonged to someone else before; the new player counts as
                // heard only once its own machine sends an update.
                m_heardInLobby &= ~(1u << (uint32_t(index) & 31u));
                // The row is active by now, so its own index is passed to keep it from clashing
                // with itself.
                player->m_name = MakeUniqueName(wanted.m_name, index);
                ngMessage_NetPlayerJoinAnnouncement announcement;
                // Copied only after the slot, key, ready flag and name are set; anything changed
                // later would be missing from what the peers receive.
                announcement.m_record = *player;
                peers->SendToAll(announcement);
                Tell(m_joined, index);
            }
            // Called once for the request, after all its players are in and counted.
            DetailsChanged();
            result = ngJoinStatus_Admitted;
        }
    }
    ngPrintf("Sending join response result=%d\n", result);
    SendJoinResponse(p, result, plan);
}

// Answers one node. For a success it first brings the joiner up to date with the other players and
// the game details; a refusal goes out with the status alone, and a null plan is fine for it.
void ngLobbyPlayerManagement::SendJoinResponse(ngPeerNodeId p, int32_t status, const PlanEntry* plan)
{
    ngPeerList* peers = PmPeers();
    ngPeerNode* node = peers ? peers->GetNode(p) : nullptr;
    if (!node)
        return;
    ngMessage_NetPlayerJoinResponse response;
    response.m_status = status;
    if (status >= ngJoinStatus_Admitted && plan && m_lobby)
    {
        const ngLobby_GameDetails& details = m_lobby->GetGameDetails();
        response.m_publicSlots = details.m_publicSlots;
        response.m_privateSlots = details.m_privateSlots;
        const ngPlayerManager* players = PmPlayers();
        // Record i answers entry i. A place without a player keeps the default record, and
        // OnJoinResponse tells used places by their local index.
        for (int32_t i = 0; i < MaxJoinEntries; ++i)
            if (const ngPlayer* player = players ? players->GetPlayer(plan[i].m_playerIndex) : nullptr)
                response.m_records[i] = *player;
        PmForEachActivePlayer([&](const ngPlayer& player) {
            // The joiner's own players are left out, since they come in the response. The return
            // ends only this visit, not the walk.
            if (player.m_peerNodeId == p)
                return;
            ngMessage_NetPlayerJoinAnnouncement announcement;
            announcement.m_record = player;
            node->Send(announcement);
        });
        // The game's details as they stand go first: the joiner has them before it is in.
        if (m_lobby)
        {
            ngMessage_GameDetailsUpdate current;
            current.m_details.CopyFrom(m_lobby->GetGameDetails());
            node->Send(current);
        }
    }
    // Sent last. The lobby's messages are ordered, so the joiner has handled the other players and
    // the details before this one queues its entry into the lobby.
    node->Send(response);
}

// Ends the wait that SendJoinRequest began. Every waiting slot gets the same status, because the
// request was answered as a whole.
void ngLobbyPlayerManagement::OnJoinResponse(const ngMessage_NetPlayerJoinResponse& response)
{
    const int32_t s = response.m_status;
    ngPrintf("Received join response...status = %d\n", s);
    bool requested = false;
    for (JoinSlot& slot : m_slots)
    {
        if (slot.m_state != Slot_Requested)
            continue;
        requested = true;
        slot.m_result = s;
        slot.m_state = s <= ngJoinStatus_InProgress ? Slot_Refused : Slot_Joined;
    }
    // With no slot waiting, for example when the answer comes after the timeout, the response
    // changes nothing: its records are not stored and no state is queued.
    if (!requested || !m_lobby)
        return;
    if (s <= ngJoinStatus_InProgress)
    {
        // InProgress also lands in this failure branch but has no error of its own to post.
        if (s == ngJoinStatus_Refused)
            PostError(ngErrorID_GameJoinResult_ErrorServerBusy);
        else if (s == ngJoinStatus_NoSlots)
            PostError(ngErrorID_GameJoinResult_ErrorNoSlotsAvailable);
        else if (s == ngJoinStatus_Kicked)
            PostError(ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked);
        m_lobby->CancelLobby();
        if (ngSystem* system = ngSystem::GetInstance())
            system->AnnounceDisconnection(PmLocalNode(), ngRudpReason_ThisSide);
        return;
    }
    ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    // Only the slot totals are taken from the response. The filled counts are worked out from the
    // table in RecountSlots.
    details.m_privateSlots = response.m_privateSlots;
    details.m_publicSlots = response.m_publicSlots;
    if (ngPlayerManager* players = PmPlayers())
        for (int32_t i = 0; i < MaxJoinEntries; ++i)
        {
            const ngPlayer& record = response.m_records[i];
            // Skips unused places and records the table does not accept, so that only a stored
            // player is tied to a local account.
            if (record.m_localIndex == ngPlayer::NoLocalIndex || !players->SetPlayer(record))
                continue;
            players->SetLocalPlayer(record.m_playerIndex, i);
        }
    // Queued after the local players are in the table, so the lobby is not entered without them.
    m_lobby->QueueState(ngLobbyState_InLobby);
}

// Gives up on requests that have waited longer than JoinTimeout. The time passed in must come from
// the clock SendJoinRequest reads, crTime_GetSeconds. A slot exactly at the limit still waits.
// Leaving Slot_Requested means each slot is reported once, and JoinLocalPlayers may then send
// again.
void ngLobbyPlayerManagement::CheckJoinTimeouts(float now)
{
    for (JoinSlot& slot : m_slots)
    {
        if (slot.m_state != Slot_Requested || !(slot.m_requestTime + JoinTimeout < now))
            continue;
        crLog_Info("clientHandleJoinTimeouts has timed out\n");
        slot.m_state = Slot_TimedOut;
        PostError(ngErrorID_GameJoinResult_JoinTimeout);
    }
}

// Adds the host's signed-in accounts directly, with no request or response. True means the players
// are in and the details were reported as changed.
bool ngLobbyPlayerManagement::HostJoinLocalPlayers()
{
    for (JoinSlot& slot : m_slots)
        slot.m_requestTime = 0.0f;
    const ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    const int32_t signedIn = accounts ? accounts->CountSignedIn() : 0;
    if (signedIn == 0 || !m_lobby)
    {
        crLog_Info("Error! No signed in players inside ngLobbyPlayerManagement::hostJoinLocalPlayer()\n");
        return false;
    }
    const ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    const bool withPrivate = m_lobby->SupportsPrivateSlots();
    const int32_t capacity = details.m_publicSlots + (withPrivate ? details.m_privateSlots : 0);
    const int32_t filled = details.m_publicSlotsFilled + (withPrivate ? details.m_privateSlotsFilled : 0);
    // Checked for the whole group before anyone is added. With 8 public and 2 private slots and 9
    // filled, one is free, so two signed-in accounts are turned away together.
    if (capacity - filled < signedIn)
    {
        PostError(ngErrorID_GameJoinResult_ErrorNoSlotsAvailable);
        return false;
    }
    int32_t r = ngJoinStatus_InProgress;
    for (int32_t j = 0; j < MaxJoinEntries; ++j)
    {
        const ngUserAccount* account = accounts->GetUser(j);
        if (!account || !account->IsSignedIn())
            continue;
        r = AdmitLocalPlayer(j);
        // Stops at the first failure. Since r holds the latest result, the tests after the loop
        // see that failure and not an earlier success.
        if (r < ngJoinStatus_InProgress)
            break;
    }
    if (r > ngJoinStatus_InProgress)
    {
        DetailsChanged();
        return true;
    }
    if (r == ngJoinStatus_NoSlots)
        PostError(ngErrorID_GameJoinResult_ErrorNoSlotsAvailable);
    else
        crLog_Info("Unexpected error value %d in ngLobbyPlayerManagement::hostJoinLocalPlayer()\n", r);
    return false;
}

// Adds local account j to the table and announces it. The caller must already have made sure of
// the lobby, the account manager and a signed-in account at j, because none of them is tested
// here. Returns the join status, which is also stored in the slot.
int32_t ngLobbyPlayerManagement::AdmitLocalPlayer(int32_t j)
{
    ngPlayerManager* players = PmPlayers();
    const ngUserAccount* account = ngUserAccountManager::GetInstance()->GetUser(j);
    if (!players)
        return ngJoinStatus_Refused;
    const ngPlayerIndex index = players->AddPlayer(j, account->m_id, PmLocalNode(), account->m_userName.c_str());
    // No index back from AddPlayer is reported as a lack of slots.
    if (index == ngInvalidId)
        return ngJoinStatus_NoSlots;
    ngPlayer* player = players->GetPlayer(index);
    if (!player || !player->m_active)
    {
        crLog_Info("Attempt to get local player failed\n");
        return ngJoinStatus_Refused;
    }
    players->SetLocalPlayer(index, j);
    // Assumes a running game; any other state turns this into Admitted. Only then is a private
    // slot chosen, and it is taken whenever one is left, before any public one.
    int32_t r = ngJoinStatus_AdmittedPlaying;
    ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    if (m_lobby->GetCurrentState() != ngLobbyState_GamePlaying)
    {
        r = ngJoinStatus_Admitted;
        if (m_lobby->SupportsPrivateSlots() && details.m_privateSlots != details.m_privateSlotsFilled)
            player->m_isPrivate = true;
    }
    // Built after the private flag is settled, so peers count the player in the same kind of slot
    // as the host does below.
    ngMessage_NetPlayerJoinAnnouncement announcement;
    announcement.m_record = *player;
    if (ngPeerList* peers = PmPeers())
        peers->SendToAll(announcement);
    Tell(m_joined, index);
    m_slots[j].m_result = r;
    m_slots[j].m_state = Slot_Joined;
    if (player->m_isPrivate)
        ++details.m_privateSlotsFilled;
    else
        ++details.m_publicSlotsFilled;
    return r;
}

// Gives a joining player a name no other active player holds, by adding or raising a one-digit
// suffix. A name nobody else uses comes back unchanged.
std::string ngLobbyPlayerManagement::MakeUniqueName(const std::string& requested, ngPlayerIndex self)
{
    std::string candidate = requested;
    const ngPlayerManager* players = PmPlayers();
    const size_t rounds = players ? players->GetPlayerCount() : 0;
    // A changed name can clash with a row already passed, so the walk is repeated once per row.
    // With "Ann(1)" and then "Ann" in the table, a new "Ann" becomes "Ann(1)" in the first round
    // and "Ann(2)" in the second.
    for (size_t round = 0; round < rounds; ++round)
    {
        PmForEachActivePlayer([&](const ngPlayer& player) {
            if (player.m_playerIndex == self || player.m_name != candidate)
                return;
            const size_t n = candidate.size();
            // An existing "(1)" is raised to "(2)" in place, not given a second suffix. Otherwise
            // a name of up to 12 characters gets "(1)" added, reaching 15 at most; a longer one
            // loses its last four characters to make room, so 13 become 12.
            if (n >= 3 && candidate[n - 3] == '(' && candidate[n - 2] >= '0' && candidate[n - 2] <= '9' &&
                candidate[n - 1] == ')')
                ++candidate[n - 2];
            else if (n + 3 < 16)
                candidate += "(1)";
            else
                candidate = candidate.substr(0, n - 4) + "(1)";
        });
    }
    return candidate;
}

// Counts the filled slots afresh from the active rows instead of adding or subtracting one. A
// record that arrives twice then cannot be counted twice.
void ngLobbyPlayerManagement::RecountSlots()
{
    uint8_t privateFilled = 0;
    uint8_t publicFilled = 0;
    PmForEachActivePlayer([&](const ngPlayer& player) {
        if (player.m_isPrivate)
            ++privateFilled;
        else
            ++publicFilled;
    });
    if (!m_lobby)
        return;
    ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    details.m_privateSlotsFilled = privateFilled;
    details.m_publicSlotsFilled = publicFilled;
}

// ---------------------------------------------------------------------------------------------
// Records, ready flags and leaving

void ngLobbyPlayerManagement::OnJoinAnnouncement(const ngPlayer& record)
{
    ngPrintf("Received join announcement for net player %d\n", int(record.m_playerIndex));
    ngPlayerManager* players = PmPlayers();
    // A joiner hears the players admitted while it waits for its answer twice: from the host's
    // announcement to every peer and again in its join response. A player already present under
    // the same join is an update, not a second join.
    const ngPlayer* known = players ? players->GetPlayer(record.m_playerIndex) : nullptr;
    // Worked out before SetPlayer overwrites the row it compares with. Both the account's id and
    // the join key must match: the same account with a new key has left and joined again, and is
    // reported as a join.
    const bool present = known && known->m_active && record.m_active && known->m_uniqueId == record.m_uniqueId &&
                         known->m_joinKey == record.m_joinKey;
    // A record the table does not accept changes no counts and reaches no listener.
    if (!players || !players->SetPlayer(record))
        return;
    // Done before the listeners are told, so they find the counts already including this player.
    RecountSlots();
    if (m_lobby)
        ngPrintf("%d public slots filled, %d private slots filled\n", int(m_lobby->GetGameDetails().m_publicSlotsFilled),
                 int(m_lobby->GetGameDetails().m_privateSlotsFilled));
    if (present)
    {
        ngPrintf("Net player %d is present already: its record is updated\n", int(record.m_playerIndex));
        Tell(m_updated, record.m_playerIndex);
    }
    else
        Tell(m_joined, record.m_playerIndex);
    DetailsChanged();
}

void ngLobbyPlayerManagement::OnPlayerUpdate(const ngPlayer& record)
{
    ngPlayerManager* players = PmPlayers();
    // A machine hears of a player first by an update when the player's machine sends its
    // players on connecting: the player joins here then (its join announcement is a repeat).
    const ngPlayer* known = players ? players->GetPlayer(record.m_playerIndex) : nullptr;
    // Taken before SetPlayer, which would otherwise make every player look known. It chooses
    // between the joined and the updated listeners below.
    const bool wasActive = known && known->m_active;
    if (!players || !players->SetPlayer(record))
        return;
    // Only the player's own machine sends a record to the host.
    if (PmIsHost() && record.m_active && !players->IsLocalPlayer(record.m_playerIndex))
        m_heardInLobby |= 1u << (uint32_t(record.m_playerIndex) & 31u);
    if (!wasActive && record.m_active)
        Tell(m_joined, record.m_playerIndex);
    else
        Tell(m_updated, record.m_playerIndex);
}

// Sends the row as it stands in the table, so the caller must change the player first and call
// this afterwards. The listeners on this machine are told directly.
void ngLobbyPlayerManagement::SendPlayerUpdate(ngPlayerIndex index)
{
    const ngPlayerManager* players = PmPlayers();
    if (!players || !players->GetPlayer(index))
        return;
    ngPrintf("Sending change player details (for %d)\n", int(index));
    const ngMessage_PlayerUpdate message(index);
    if (ngPeerList* peers = PmPeers())
        peers->SendToAll(message);
    Tell(m_updated, index);
}

void ngLobbyPlayerManagement::SendLocalPlayerUpdate(int32_t localIndex)
{
    const ngPlayerManager* players = PmPlayers();
    const ngPlayerIndex index = players ? players->GetLocalPlayerIndex(localIndex) : ngInvalidId;
    // An account with no player in the table has nothing to send, so the call does nothing.
    if (index != ngInvalidId)
        SendPlayerUpdate(index);
}

void ngLobbyPlayerManagement::OnReadyStateChange(ngPeerNodeId node, ngPlayerIndex index, bool ready)
{
    ngPrintf("Received net player ready status change for: %d, ready = %d\n", int(index), ready ? 1 : 0);
    ngPlayerManager* players = PmPlayers();
    ngPlayer* player = players ? players->GetPlayer(index) : nullptr;
    if (!player || !player->m_active)
        return;
    const bool host = PmIsHost();
    // The host takes a change only from the player's own node, or from itself. A client makes no
    // such test because ngMessage_NetPlayerReadyStateChange accepts the message only from the host
    // there.
    if (host && node != PmLocalNode() && player->m_peerNodeId != node)
    {
        crLog_Warning("ngLobbyPlayerManagement::OnReadyStateChange: refusing a change of [playerIndex %d peerNodeId %d] "
                      "from [peerNodeId %d]",
                      int(index), int(player->m_peerNodeId), int(node));
        return;
    }
    player->m_ready = ready;
    Tell(m_updated, index);
    // Only the host passes the change on; if clients did so too, each message would set off more.
    if (!host)
        return;
    ngMessage_NetPlayerReadyStateChange forward;
    forward.m_playerIndex = index;
    forward.m_ready = ready;
    if (ngPeerList* peers = PmPeers())
        peers->SendToAll(forward);
}

// Takes this machine's joined players out of the lobby. The host removes them itself; a client
// only asks the host and leaves its own table as it is.
void ngLobbyPlayerManagement::LeaveLocalPlayers()
{
    // Relies on the order of the state values: those below InLobby mean no player of this machine
    // is in yet.
    if (CurrentState() < ngLobbyState_InLobby)
        return;
    const ngPlayerManager* players = PmPlayers();
    for (int32_t j = 0; j < MaxJoinEntries; ++j)
    {
        if (m_slots[j].m_state != Slot_Joined)
            continue;
        const ngPlayerIndex index = players ? players->GetLocalPlayerIndex(j) : ngInvalidId;
        if (index == ngInvalidId)
            continue;
        if (PmIsHost())
        {
            RemovePlayer(index);
            continue;
        }
        ngPrintf("Sending player leaving message for %d", int(index));
        ngPeerList* peers = PmPeers();
        // Node 0 is the host's, as OnPeerDisconnect also assumes.
        ngPeerNode* host = peers ? peers->GetNode(0) : nullptr;
        if (host && host->m_route)
        {
            ngMessage_NetPlayerLeaving leaving;
            leaving.m_playerIndex = index;
            host->Send(leaving);
        }
    }
    // Idle slots let JoinLocalPlayers start afresh. The private wish is kept, unlike in
    // ClearJoinSlots.
    for (JoinSlot& slot : m_slots)
    {
        slot.m_state = Slot_Idle;
        slot.m_result = ngJoinStatus_InProgress;
    }
}

void ngLobbyPlayerManagement::OnPlayerLeaving(ngPeerNodeId node, ngPlayerIndex index)
{
    ngPrintf("Received net player %d leaving\n", int(index));
    const ngPlayerManager* players = PmPlayers();
    const ngPlayer* player = players ? players->GetPlayer(index) : nullptr;
    // An index with no active player is not refused; RemovePlayer then clears the row but
    // announces nothing.
    if (!PmIsHost() || (player && player->m_active && player->m_peerNodeId != node))
    {
        crLog_Warning("ngLobbyPlayerManagement::OnPlayerLeaving: refusing the leaving of [playerIndex %d] from "
                      "[peerNodeId %d]",
                      int(index), int(node));
        return;
    }
    RemovePlayer(index);
}

// The host's way to take a player out: clear it here, then tell the peers.
void ngLobbyPlayerManagement::RemovePlayer(ngPlayerIndex index)
{
    const ngPlayerManager* players = PmPlayers();
    const ngPlayer* player = players ? players->GetPlayer(index) : nullptr;
    // Read before OnPlayerLeft resets the row. Peers are told only about a player who was really
    // there, so a second removal of the same index sends nothing.
    const bool wasActive = player && player->m_active;
    OnPlayerLeft(index);
    if (!wasActive)
        return;
    ngMessage_NetPlayerLeftAnnouncement left;
    left.m_playerIndex = index;
    if (ngPeerList* peers = PmPeers())
        peers->SendToAll(left);
}

bool ngLobbyPlayerManagement::HasBeenHeardInLobby(ngPlayerIndex index) const
{
    // The range test comes first because shifting by 32 or more is undefined; the invalid index
    // gives false.
    return index < ngPlayerManager::MaxPlayers && (m_heardInLobby & (1u << uint32_t(index))) != 0;
}

// True when every active remote player has sent a record to this machine since joining, and also
// when there are none. The bits are set only on the host, in OnPlayerUpdate, so the answer has
// meaning only there.
bool ngLobbyPlayerManagement::AreRemotePlayersInLobby() const
{
    const ngPlayerManager* players = PmPlayers();
    bool all = true;
    PmForEachActivePlayer([&](const ngPlayer& player) {
        if (!players->IsLocalPlayer(player.m_playerIndex) && !HasBeenHeardInLobby(player.m_playerIndex))
            all = false;
    });
    return all;
}

void ngLobbyPlayerManagement::OnPlayerLeft(ngPlayerIndex index)
{
    ngPrintf("Received net player left announcement for: %d\n", int(index));
    m_heardInLobby &= ~(1u << (uint32_t(index) & 31u));
    // Listeners are told while the row still holds the leaving player, so they can read its name
    // or owner; after the Reset that is gone.
    Tell(m_left, index);
    ngPlayerManager* players = PmPlayers();
    if (ngPlayer* player = players ? players->GetPlayer(index) : nullptr)
        player->Reset();
    // Both recounts come after the Reset, because they count active rows and would otherwise still
    // include this player.
    if (players)
        players->RecountActivePlayers();
    RecountSlots();
    if (m_lobby)
        ngPrintf("%d public slots filled, %d private slots filled\n", int(m_lobby->GetGameDetails().m_publicSlotsFilled),
                 int(m_lobby->GetGameDetails().m_privateSlotsFilled));
    DetailsChanged();
}

// ---------------------------------------------------------------------------------------------
// Peers and kicks

void ngLobbyPlayerManagement::OnPeerConnect(ngPeerNodeId q)
{
    ngPrintf("ngLobbyPlayerManagement::OnPeerConnect(%d)\n", int(q));
    const ngPlayerManager* players = PmPlayers();
    ngPeerList* peers = PmPeers();
    ngPeerNode* target = peers ? peers->GetNode(q) : nullptr;
    if (!players)
        return;
    for (int32_t i = 0; i < ngPlayerManager::MaxLocalPlayers; ++i)
    {
        const ngPlayer* player = players->GetLocalPlayer(i);
        if (!player || !player->m_active)
            continue;
        ngPrintf("ngLobbyPlayerManagement::OnPeerConnect(%d)->LocalPlayer(%d)->Index(%d)->Send to new guy\n", int(q), i,
                 int(player->m_playerIndex));
        // A node without a route gets nothing, though the line above is still logged.
        if (target && target->m_route)
            target->Send(ngMessage_PlayerUpdate(player->m_playerIndex));
    }
}

void ngLobbyPlayerManagement::OnPeerDisconnect(ngPeerNodeId q)
{
    const ngPlayerManager* players = PmPlayers();
    if (!players)
        return;
    // The indices are collected first and removed afterwards, since removal resets rows and runs
    // listeners that could disturb the walk.
    std::vector<ngPlayerIndex> leaving;
    if (!PmIsHost())
    {
        // A client acts only on losing the host. It then clears every active player, its own
        // included, through OnPlayerLeft, which sends nothing to other peers.
        if (q != 0)
            return;
        PmForEachActivePlayer([&](const ngPlayer& player) { leaving.push_back(player.m_playerIndex); });
        for (ngPlayerIndex index : leaving)
            OnPlayerLeft(index);
        return;
    }
    const int32_t state = CurrentState();
    // In the lobby only the lost node's active players go. While a game starts or runs, its
    // inactive rows are cleared too. In any other state the list stays empty and nothing happens.
    if (state == ngLobbyState_InLobby)
        PmForEachActivePlayer([&](const ngPlayer& player) {
            if (player.m_peerNodeId == q && !players->IsLocalPlayer(player.m_playerIndex))
                leaving.push_back(player.m_playerIndex);
        });
    else if (state == ngLobbyState_GameStarting || state == ngLobbyState_GamePlaying)
        PmForEachPlayer([&](const ngPlayer& player) {
            if (player.m_peerNodeId == q)
                leaving.push_back(player.m_playerIndex);
        });
    for (ngPlayerIndex index : leaving)
    {
        ngPrintf("Received net player %d leaving\n", int(index));
        RemovePlayer(index);
    }
}

// Asks a remote player's machine to leave and remembers it for later requests. True means the
// message was given to its node; the player's row is not removed here. The message goes to the
// node, so it reaches every player on that machine.
bool ngLobbyPlayerManagement::KickPlayer(ngPlayerIndex index)
{
    const ngPlayerManager* players = PmPlayers();
    const ngPlayer* player = players ? players->GetPlayer(index) : nullptr;
    if (!player || !player->m_active || players->IsLocalPlayer(index))
    {
        crLog_Info("Trying to kick Invalid player!\n");
        return false;
    }
    crLog_Info("Trying to kick player %d.\n", int(index));
    ngPeerList* peers = PmPeers();
    ngPeerNode* node = peers ? peers->GetNode(player->m_peerNodeId) : nullptr;
    KickedPlayer kicked;
    // Both the id and the address are kept, but OnJoinRequest compares only the address.
    kicked.m_uniqueId = player->m_uniqueId;
    if (node)
        kicked.m_address = node->m_address;
    {
        // The scope covers just the push_back, as in Add, and ends before the message is sent.
        const ngNamedService::PoolScope pool(m_lobby != nullptr ? m_lobby->GetCreationPool() : -1);
        m_kicked.push_back(kicked);
    }
    if (!node)
    {
        crLog_Info("Trying to kick Invalid player!\n");
        return false;
    }
    ngMessage_LobbyEnded ended;
    ended.m_endReason = ngLobbyEnd_Kicked;
    node->Send(ended);
    return true;
}
