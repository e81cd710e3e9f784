/*
 * Answers gathering requests from a store kept in memory. DispatchMethod is the way in: it refuses
 * calls once the service is closed, drops gatherings and players whose connections are gone, notes
 * the caller's connection and hands the call to the dispatcher for this object's protocol. A
 * dispatcher takes its arguments, finds the gathering by id, changes it and writes the answer.
 * Other players are told through Push, over the connection noted when they last called. Gatherings
 * and the player map hold counted references to end points, so each must release its own before it
 * is dropped or replaced.
 */
#include "KV_MatchMaking.h"

#include "KV_Friends.h"
#include "KV_Values.h"

#include <algorithm>
#include <cstring>

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/ParticipantDetails.h"
#include "kit/Records/RecordFields.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace kitServer
{
namespace
{
// Only the id is set in each record, in the order the participants joined; the other fields keep
// their constructed values.
Ostrel::ParticipantDetailsList Details(const std::vector<uint32_t>& participants)
{
    Ostrel::ParticipantDetailsList players;
    for (uint32_t player : participants)
    {
        Ostrel::ParticipantDetails details;
        details.m_id = player;
        players.push_back(details);
    }
    return players;
}

}  // namespace

KvMatchMaking::KvMatchMaking(uint8_t protocolId)
{
    SetProtocolId(protocolId);
}

KvMatchMaking::~KvMatchMaking() = default;

void KvMatchMaking::Clear()
{
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    // This walks the object's own store rather than m_store: one that shares another's store
    // leaves those gatherings, and the references they hold, to the other object.
    for (auto& [id, entry] : m_ownStore.gatherings)
        if (entry.owner != nullptr)
            entry.owner->Release();
    m_ownStore.gatherings.clear();
    // The player map has references of its own, taken in NoteCaller apart from the owners'
    // references above, so an end point found in both is released once for each.
    for (auto& [id, endPoint] : m_players)
        endPoint->Release();
    m_players.clear();
    m_pushes.clear();
    m_notifier.SetEndPoint(nullptr);
    // The server is going: requests served after this are refused before they look at a
    // connection (the stream managers delete theirs).
    m_closed = true;
}

void KvMatchMaking::NoteCaller()
{
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    Ostrel::EndPoint* caller = GetCurrentCaller();
    if (caller == nullptr)
        return;
    // A reference into the map: a new id gets a null entry here, and the assignment at the end
    // writes straight into it.
    Ostrel::EndPoint*& known = m_players[Caller()];
    // The usual case, a further request on the same connection. Without this return the release
    // below could drop the last reference to the very end point about to be acquired.
    if (known == caller)
        return;
    if (known != nullptr)
        known->Release();
    // A player who comes back over another connection replaces the old one, so pushes follow the
    // latest connection.
    caller->Acquire();
    known = caller;
}

void KvMatchMaking::Push(uint32_t player, const Ostrel::NotificationEvent& event)
{
    // Requests reach this with the core lock already held by DispatchMethod, so the lock has to be
    // one that the same thread can enter again.
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    auto it = m_players.find(player);
    if (it == m_players.end() || !(it->second->IsAccepted() || it->second->IsConnected()))
    {
        // A player who has not called this service yet (an invited player, most often) is
        // reached through the connection the friends service knows.
        if (m_friendships != nullptr)
            m_friendships->Push(player, event);
        return;
    }
    // Each call needs a context that outlives this method. Finished ones are cleared at the next
    // push, and a list is used because its elements stay in place while others are added or
    // removed, so the pointer given to the notifier holds.
    m_pushes.remove_if([](const Ostrel::ProtocolCallContext& call) { return call.IsFinished(); });
    m_pushes.emplace_back();
    // One client serves all the players, so it is pointed at this player's connection just before
    // the call; the lock keeps another push from turning it elsewhere in between.
    m_notifier.SetEndPoint(it->second);
    m_notifier.CallProcessNotificationEvent(&m_pushes.back(), event);
}

void KvMatchMaking::PushToParticipants(const Entry& entry, uint32_t except, uint32_t type, uint32_t first,
                                       uint32_t second, const Ostrel::String& text)
{
    // The type arrives complete, category times 1000 plus subtype. A player who has just left is
    // already off the list, so then the exception matches nobody and all who remain are told.
    Ostrel::NotificationEvent event;
    event.m_type = type;
    event.m_firstParameter = first;
    event.m_secondParameter = second;
    event.m_text = text;
    for (uint32_t player : entry.participants)
        if (player != except)
            Push(player, event);
}

KvMatchMaking::Entry* KvMatchMaking::LiveGame(uint32_t id)
{
    // Gatherings registered through Dispatch21 keep their game flag false and so give null here,
    // though Find returns them.
    Entry* entry = Find(id);
    return entry != nullptr && entry->game && !entry->ended ? entry : nullptr;
}

void KvMatchMaking::AddInvitation(uint32_t gathering, uint32_t from, uint32_t to, const Ostrel::String& text)
{
    // A repeated invitation changes nothing: the first text stays, and so does its place in the
    // queue, which decides when it is dropped.
    for (const Invited& kept : m_store->invitations)
        if (kept.gathering == gathering && kept.from == from && kept.to == to)
            return;
    // Bounded: the oldest goes first.
    if (m_store->invitations.size() >= MaxInvitations)
        m_store->invitations.erase(m_store->invitations.begin());
    m_store->invitations.push_back(Invited{gathering, from, to, text.IsNull() ? Ostrel::String("") : text});
}

bool KvMatchMaking::DeclineInvitation(uint32_t gathering, uint32_t to)
{
    auto& kept = m_store->invitations;
    const size_t before = kept.size();
    // Invitations from every inviter go at once: if players 7 and 9 both invited 12 into gathering
    // 3, one call with (3, 12) removes both.
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const Invited& i) { return i.gathering == gathering && i.to == to; }),
               kept.end());
    return kept.size() != before;
}

void KvMatchMaking::GameStatusOf(uint32_t caller, uint32_t player, Ostrel::PlayerStatus& status)
{
    // Reset first, so that a status object used before carries nothing over when the player is in
    // no game.
    status.m_gatheringId = 0;
    status.m_gameJoinable = false;
    status.m_invitedToGame = false;
    // The map runs in id order, so a player who takes part in several games is reported in the one
    // with the lowest id.
    for (auto& [id, entry] : m_store->gatherings)
    {
        if (!entry.game || entry.ended ||
            std::find(entry.participants.begin(), entry.participants.end(), player) == entry.participants.end())
            continue;
        status.m_gatheringId = id;
        status.m_gameJoinable = entry.open;
        break;
    }
    // The invitation must be for the very game found above. The test against 0 matters because 0
    // means no game, and an invitation stored under gathering 0 would otherwise match it.
    for (const Invited& invitation : m_store->invitations)
        if (invitation.from == player && invitation.to == caller && invitation.gathering == status.m_gatheringId &&
            status.m_gatheringId != 0)
            status.m_invitedToGame = true;
}

void KvMatchMaking::Prune()
{
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    for (auto it = m_store->gatherings.begin(); it != m_store->gatherings.end();)
    {
        // Null for a gathering registered without an end point.
        Ostrel::EndPoint* owner = it->second.owner;
        // A connection the server accepted is live until the peer closes it or it faults.
        if (owner != nullptr && (owner->IsAccepted() || owner->IsConnected()))
        {
            ++it;
            continue;
        }
        // A game passes to another participant still there; one registered without a connection
        // (served in-process) stays until it is left.
        if (it->second.game && (owner == nullptr || PassOwnership(it->first, it->second)))
        {
            ++it;
            continue;
        }
        // Reached by plain gatherings whose owner is gone or never had a connection, and by games
        // that PassOwnership could not hand on. The entry holds a bare pointer, so erasing it
        // would not give the reference back.
        if (owner != nullptr)
            owner->Release();
        // Erasing yields the next position, so each turn of the loop advances either here or by
        // the increments above, not by both.
        it = m_store->gatherings.erase(it);
    }
    // Players whose connection is gone are forgotten with the id the server gave them.
    for (auto it = m_players.begin(); it != m_players.end();)
    {
        Ostrel::EndPoint* endPoint = it->second;
        if (endPoint->IsAccepted() || endPoint->IsConnected())
        {
            ++it;
            continue;
        }
        // The anonymous id is keyed by the end point's address, so it goes before the release; a
        // later end point at the same address would otherwise inherit the id.
        m_anonymous.erase(endPoint);
        endPoint->Release();
        it = m_players.erase(it);
    }
}

// The pointer leads into a map, so it stays good while other gatherings come and go, until this
// one is erased. Null for an unknown id.
KvMatchMaking::Entry* KvMatchMaking::Find(uint32_t id)
{
    auto it = m_store->gatherings.find(id);
    return it == m_store->gatherings.end() ? nullptr : &it->second;
}

uint32_t KvMatchMaking::Caller()
{
    // A caller with no principal is known by its connection id, else by an id of the server's
    // own for its end point (a connection that has not logged in).
    if (GetCallerPrincipalId() != 0)
        return GetCallerPrincipalId();
    if (GetCallerConnectionId() != 0)
        return GetCallerConnectionId();
    // With no end point either, the caller is 0.
    Ostrel::EndPoint* caller = GetCurrentCaller();
    if (caller == nullptr)
        return 0;
    // The id stays with the end point from one request to the next: the first such caller gets
    // 0x40000000, the next 0x40000001. Prune forgets it once the connection is gone.
    auto it = m_anonymous.find(caller);
    if (it == m_anonymous.end())
        it = m_anonymous.emplace(caller, m_nextAnonymous++).first;
    return it->second;
}

void KvMatchMaking::DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond)
{
    // A request too short to hold a method number leaves `respond` as it was, and no result is
    // set.
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    respond = true;
    // Refused whole once closed: held from the check to the answer, so that Clear cannot come
    // between them.
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    if (m_closed)
    {
        SetOperationResult(Ostrel::Result(Ostrel::CallResult::Unknown));
        return;
    }
    // Pruning runs before the call is dispatched, so no method below sees a gathering that has
    // just lost its owner and could not be passed on.
    Prune();
    NoteCaller();
    // Only the low 16 bits choose the method: a word of 0x80000015 is dispatched as 0x15, that is
    // 21.
    const bool served = GetProtocolId() == Ostrel::MatchMakingProtocol::ProtocolId
                            ? Dispatch21(method & 0xFFFF, request, body)
                            : Dispatch50(method & 0xFFFF, request, body);
    // A dispatcher returns false both for arguments it could not read and for a method it does not
    // handle; the request's error state decides which result is sent.
    if (!served)
        SetOperationResult(Ostrel::Result(request.HasError() ? Ostrel::CallResult::Unknown : Ostrel::CallResult::UnknownMethod));
}

bool KvMatchMaking::Search(Ostrel::Message& request, Ostrel::Message& body)
{
    // The caller has already written the answer's head, so this adds only the list.
    Ostrel::String pattern;
    Ostrel::ResultRange range;
    if (!Take(request, pattern) || !Take(request, range))
        return false;
    Ostrel::GatheringList found;
    const char* text = pattern.IsNull() ? "" : pattern.CStr();
    // A pattern over the limit skips the scan but is still answered, with an empty list.
    if (strlen(text) <= MaxPattern)
    {
        uint32_t skipped = 0;
        // A range with offset 2 and size 5000 becomes a size of 100: the first two matches are
        // passed over and up to 100 of the following ones returned.
        const uint32_t size = std::min(range.GetSize(), MaxResults);
        for (auto& [id, entry] : m_store->gatherings)
        {
            // Tested before a match is added, so a size of 0 returns nothing.
            if (found.size() >= size)
                break;
            const Ostrel::String& description = entry.gathering->GetDescription();
            // An empty or null pattern is found in every description, so it lists all gatherings,
            // including those without a description.
            if (strstr(description.IsNull() ? "" : description.CStr(), text) == nullptr)
                continue;
            // Only matches reach this count, so the offset pages through the results and not
            // through the store.
            if (skipped++ < range.GetOffset())
                continue;
            found.push_back(Ostrel::GatheringHolder(static_cast<Ostrel::Gathering*>(entry.gathering->CreateInstance())));
            // A copy through the wire form keeps every kind's own bytes.
            Ostrel::Message copy;
            entry.gathering->WriteTo(copy);
            Ostrel::Message back(copy.GetBuffer());
            found.back()->ExtractFrom(back);
            // The type name is carried over by hand, apart from the bytes copied above.
            if (Ostrel::DynamicGathering* dynamic = dynamic_cast<Ostrel::DynamicGathering*>(found.back().Get()))
                dynamic->SetTypeName(entry.gathering->GetTypeName());
        }
    }
    return Ostrel::WriteGatherings(body, found);
}

// Apart from the searches, each case takes all its arguments, in wire order, before it changes the
// store or writes to the body, so a failed read leaves both untouched. An unknown gathering is no
// failure: it is answered with false, an empty list or a bare acknowledgement.
bool KvMatchMaking::Dispatch21(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    typedef Ostrel::MatchMakingProtocol M;
    uint32_t id = 0;
    Ostrel::String text;
    switch (method)
    {
    case M::RegisterGathering:
    {
        Ostrel::GatheringHolder holder;
        if (!Ostrel::ReadGatheringHolder(request, holder) || holder.IsEmpty())
            return false;
        // Ids count up from 1, which leaves 0 free to mean no gathering.
        const uint32_t newId = m_store->nextId++;
        // Whatever id, owner and host the client sent are overwritten, so a client cannot register
        // in another's name.
        holder->SetID(newId);
        holder->m_ownerValue = Caller();
        holder->m_hostValue = Caller();
        Entry& entry = m_store->gatherings[newId];
        entry.gathering = std::move(holder);
        {
            // The entry takes its own reference to the connection; unregistering, migration, Prune
            // or Clear gives it back.
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            entry.owner = GetCurrentCaller();
            if (entry.owner != nullptr)
                entry.owner->Acquire();
        }
        // Whoever registers is also the first participant.
        entry.participants.push_back(Caller());
        Answer(body, method);
        Put(body, newId);
        return true;
    }
    case M::UnregisterGathering:
    {
        if (!Take(request, id))
            return false;
        Entry* entry = Find(id);
        // Ownership is judged by the caller's id, not by the connection; anyone else gets false
        // and the gathering stays.
        const bool mine = entry != nullptr && entry->gathering->m_ownerValue == Caller();
        if (mine)
        {
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            // Released before the erase, as the entry does not do so when destroyed. Participants
            // are not told of the removal.
            if (entry->owner != nullptr)
                entry->owner->Release();
            m_store->gatherings.erase(id);
        }
        Answer(body, method);
        Put(body, mine);
        return true;
    }
    case M::Invite:
    {
        Ostrel::PrincipalList players;
        if (!Take(request, id) || !Take(request, players) || !Take(request, text))
            return false;
        const bool found = Find(id) != nullptr;
        if (found)
        {
            // Only the invited players hear of it: a received invitation (category 3, subtype 3).
            Ostrel::NotificationEvent event;
            // With category 3 this comes to 3003.
            event.m_type = Ostrel::NotificationEvent::GameInvitation * 1000 + 3;
            event.m_firstParameter = id;
            event.m_secondParameter = Caller();
            event.m_text = text;
            for (uint32_t player : players)
            {
                // The invitation is kept whether or not the push reaches the player, so
                // GameStatusOf can report it later. A repeat is not stored twice but is pushed
                // again.
                AddInvitation(id, Caller(), player, text);
                Push(player, event);
            }
        }
        Answer(body, method);
        Put(body, found);
        return true;
    }
    case M::DeclineInvitation:
    {
        // The text is not used, but it is part of the request and one without it is refused.
        if (!Take(request, id) || !Take(request, text))
            return false;
        const bool declined = DeclineInvitation(id, Caller());
        Answer(body, method);
        Put(body, declined);
        return true;
    }
    case M::Participate:
    case M::CancelParticipation:
    {
        if (!Take(request, id) || !Take(request, text))
            return false;
        Entry* entry = Find(id);
        // Ends up false for an unknown gathering, a second join, or leaving without having joined;
        // in those cases nobody is told. A join is pushed as 900002 and a departure as 900000.
        bool done = entry != nullptr;
        if (entry != nullptr)
        {
            auto& players = entry->participants;
            auto at = std::find(players.begin(), players.end(), Caller());
            if (method == M::Participate && at == players.end())
                players.push_back(Caller());
            else if (method == M::CancelParticipation && at != players.end())
                players.erase(at);
            else
                done = false;
            // The other participants hear of it: joined (900, subtype 2) or left (subtype 0),
            // with the player and the gathering.
            if (done)
                PushToParticipants(*entry, Caller(),
                                   Ostrel::NotificationEvent::ParticipantChange * 1000 + (method == M::Participate ? 2 : 0),
                                   Caller(), id);
        }
        Answer(body, method);
        Put(body, done);
        return true;
    }
    case M::GetParticipants:
    case M::GetDetailedParticipants:
    {
        if (!Take(request, id))
            return false;
        // An unknown id is answered with an empty list, which the client cannot tell from a
        // gathering without participants.
        Entry* entry = Find(id);
        Answer(body, method);
        if (method == M::GetParticipants)
        {
            Ostrel::PrincipalList players;
            if (entry != nullptr)
                players.assign(entry->participants.begin(), entry->participants.end());
            Put(body, players);
        }
        else
            Put(body, entry != nullptr ? Details(entry->participants) : Ostrel::ParticipantDetailsList());
        return true;
    }
    case 17:
    case M::FindByDescription:
    case M::FindByDescriptionRegex:
    case M::FindByDescriptionLike:
        Answer(body, method);
        return Search(request, body);
    case M::FindGatheringById:
    {
        if (!Take(request, id))
            return false;
        Entry* entry = Find(id);
        Answer(body, method);
        // The flag and a gathering are written in both outcomes, so the reader can take the same
        // two values either way.
        Put(body, entry != nullptr);
        if (entry != nullptr)
            return Ostrel::WriteGatheringHolder(body, entry->gathering);
        // Nothing found: an empty plain gathering.
        return Ostrel::WriteGatheringHolder(body, Ostrel::GatheringHolder(new Ostrel::Gathering()));
    }
    case M::MigrateOwnership:
    {
        Ostrel::PrincipalList candidates;
        if (!Take(request, id) || !Take(request, candidates))
            return false;
        Entry* entry = Find(id);
        // Only the present owner may hand the gathering on.
        bool done = entry != nullptr && entry->gathering->m_ownerValue == Caller();
        if (done)
        {
            // The first candidate taking part becomes the owner; with none the gathering keeps
            // its owner and the answer says so.
            done = false;
            // The candidates' order decides: with candidates 8 and 5 and participants 3 and 5, 8
            // is passed over and 5 takes over. The others then get event 4000, carrying the
            // gathering's id and the new owner's.
            for (uint32_t candidate : candidates)
                if (std::find(entry->participants.begin(), entry->participants.end(), candidate) !=
                    entry->participants.end())
                {
                    // The gathering now lives with the new owner's connection.
                    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
                    auto player = m_players.find(candidate);
                    if (player != m_players.end())
                    {
                        // Acquired before the old one is released: both may be the same end point,
                        // and releasing first could drop its last reference.
                        player->second->Acquire();
                        if (entry->owner != nullptr)
                            entry->owner->Release();
                        entry->owner = player->second;
                    }
                    entry->gathering->m_ownerValue = candidate;
                    done = true;
                    break;
                }
            // Every participant but the old owner hears of the new one (category 4).
            if (done)
                PushToParticipants(*entry, Caller(), Ostrel::NotificationEvent::OwnershipChanged * 1000, id,
                                   entry->gathering->m_ownerValue);
        }
        Answer(body, method);
        Put(body, done);
        return true;
    }
    case M::RegisterURLs:
    {
        Ostrel::StationURLList urls;
        if (!Take(request, id) || !Take(request, urls))
            return false;
        if (Entry* entry = Find(id))
        {
            // The gathering has one list, replaced whole by whichever caller registered last. In a
            // game the list is also kept under the caller's id, if it has at most 8 URLs.
            entry->urls = urls;
            if (entry->game && urls.size() <= MaxURLsPerPlayer)
                entry->urlsOf[Caller()] = urls;
        }
        Answer(body, method);
        return true;
    }
    case M::UpdateSessionHost:
    {
        if (!Take(request, id))
            return false;
        // Only the host moves; the owner, and the connection the gathering lives by, stay the
        // same.
        if (Entry* entry = Find(id))
            entry->gathering->m_hostValue = Caller();
        Answer(body, method);
        return true;
    }
    case 16:
    case 41:
    {
        if (!Take(request, id))
            return false;
        Entry* entry = Find(id);
        Answer(body, method);
        // Returns the list last set through RegisterURLs, empty if there was none or the id is
        // unknown.
        Put(body, entry != nullptr ? entry->urls : Ostrel::StationURLList());
        return true;
    }
    default:
        return false;
    }
}

bool KvMatchMaking::Dispatch50(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    typedef Ostrel::MatchMakingProtocol M;
    // Checked before any argument is read, so the request has no error and DispatchMethod answers
    // that the method is unknown.
    if (method != M::GetParticipantsExt && method != M::GetDetailedParticipantsExt)
        return false;
    uint32_t id = 0;
    bool flag = false;
    // The flag has to be read for the request to be accepted, but the answer does not depend on
    // it.
    if (!Take(request, id) || !Take(request, flag))
        return false;
    // Looks into m_store, which after ShareStoreOf is the other object's store.
    Entry* entry = Find(id);
    Answer(body, method);
    if (method == M::GetParticipantsExt)
    {
        Ostrel::PrincipalList players;
        if (entry != nullptr)
            players.assign(entry->participants.begin(), entry->participants.end());
        Put(body, players);
        return true;
    }
    Put(body, entry != nullptr ? Details(entry->participants) : Ostrel::ParticipantDetailsList());
    return true;
}
}  // namespace kitServer
