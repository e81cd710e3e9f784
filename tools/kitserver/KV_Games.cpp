// The test server's games: the game protocol's game methods over the matchmaking store.

#include "KV_Friends.h"
#include "KV_MatchMaking.h"
#include "KV_RowRecord.h"
#include "KV_Values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/DetailedInvitation.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace kitServer
{
namespace
{
// A game that is not there, and a request the caller may not make.
constexpr uint32_t NoSuchGame = Ostrel::CallResult::InvalidArgument;
constexpr uint32_t NotAllowed = 0x80010006;
// Upper limit on how many games one search answers with, whatever range size the request names.
constexpr uint32_t MaxResults = 100;

// Compares as text, not as numbers: the value is printed in plain decimal and must equal the
// criterion exactly, so a criterion of "7" accepts 7 but "07" does not. An empty criterion accepts
// every value.
bool Criterion(const Ostrel::String& criterion, uint32_t value)
{
    if (criterion.IsEmpty())
        return true;
    // A 32-bit value prints as at most ten digits, so sixteen characters hold it with its
    // terminator.
    char text[16];
    snprintf(text, sizeof(text), "%u", value);
    return criterion == text;
}

// A stored leaderboard value that is no number is 0 (the others' pages show it).
Ostrel::FloatList Finite(const Ostrel::FloatList& values)
{
    // The result keeps the length and order of the input, because a value's position is what
    // identifies it; a NaN or infinity is replaced in place rather than dropped.
    Ostrel::FloatList finite;
    for (const float value : values)
        finite.push_back(std::isfinite(value) ? value : 0.0f);
    return finite;
}

// The leaderboards a ranked end writes: the ones it names (with values), else its game mode's:
// the game's modes 1 to 4 (dogfight, team dogfight, survivor, team survivor) are its
// leaderboards 11, 21, 31 and 41, which its statistics pages ask for; any other mode keeps its
// own number.
std::vector<uint32_t> WrittenLeaderboards(uint32_t gameMode, const Ostrel::EmbrinIdList* named)
{
    // Named leaderboards are kept in their order with repeats removed, so 11, 11, 21 gives 11, 21.
    // A null or empty list falls back to the mode: mode 3 gives 3 * 10 + 1 = 31, while mode 7
    // stays 7. The result therefore holds at least one leaderboard.
    std::vector<uint32_t> leaderboards;
    if (named != nullptr)
        for (const uint32_t leaderboard : *named)
            if (std::find(leaderboards.begin(), leaderboards.end(), leaderboard) == leaderboards.end())
                leaderboards.push_back(leaderboard);
    if (leaderboards.empty())
        leaderboards.push_back(gameMode >= 1 && gameMode <= 4 ? gameMode * 10 + 1 : gameMode);
    return leaderboards;
}

// A copy through the wire form keeps every kind's own bytes.
Ostrel::GatheringHolder Copy(const Ostrel::GatheringHolder& gathering)
{
    // CreateInstance is called on the source object, so the copy is of the same derived kind, not
    // a plain Gathering. The holder takes the new object before anything is read into it.
    Ostrel::GatheringHolder copy(static_cast<Ostrel::Gathering*>(gathering->CreateInstance()));
    Ostrel::Message out;
    gathering->WriteTo(out);
    // A second message is built over the written bytes so that reading starts at their beginning.
    Ostrel::Message back(out.GetBuffer());
    copy->ExtractFrom(back);
    return copy;
}
}  // namespace

// Gives null for an entry without a gathering or with one of another kind. The store holds more
// than games, so callers test the result before using it.
Ostrel::EmbrinGame* KvMatchMaking::GameOf(Entry& entry)
{
    // The kind check is what makes the static_cast below valid; the emptiness test has to come
    // first because the check goes through the holder.
    if (entry.gathering.IsEmpty() || !entry.gathering->IsAKindOf(Ostrel::EmbrinGame::TypeName))
        return nullptr;
    return static_cast<Ostrel::EmbrinGame*>(entry.gathering.Get());
}

// Returns a copy of the list, empty for an unknown id, so the caller holds nothing that a later
// join or leave could invalidate.
std::vector<uint32_t> KvMatchMaking::ParticipantsOf(uint32_t id)
{
    Entry* entry = Find(id);
    return entry != nullptr ? entry->participants : std::vector<uint32_t>();
}

bool KvMatchMaking::IsLive(uint32_t player)
{
    // A player counts as live when its noted connection is accepted or connected; one with no
    // noted connection is not live.
    auto it = m_players.find(player);
    return it != m_players.end() && (it->second->IsAccepted() || it->second->IsConnected());
}

Ostrel::String KvMatchMaking::NameOf(uint32_t player)
{
    // Both the friendships object and its nameOf callback are optional; without either, the name
    // is empty and the events still go out.
    return m_friendships != nullptr && m_friendships->nameOf ? m_friendships->nameOf(player) : Ostrel::String("");
}

// Only open, running games can match. Every criterion that is not empty must hold, so a search
// with none set accepts all open games.
bool KvMatchMaking::Matches(Entry& entry, const Ostrel::EmbrinGameSearch& search)
{
    const Ostrel::EmbrinGame* game = GameOf(entry);
    if (game == nullptr || !entry.open || entry.ended)
        return false;
    // The game's ranked flag is compared as the text "1" or "0", the same form QuickMatchSearch
    // writes into the search.
    if (!search.m_rankedCriterion.IsEmpty() && search.m_rankedCriterion != (game->IsRanked() ? "1" : "0"))
        return false;
    if (!Criterion(search.m_gameModeCriterion, game->GetGameMode()))
        return false;
    // Parameters and attributes are both numbered from 1 and compared pairwise: parameter 2
    // filters on attribute 2.
    for (uint32_t i = 1; i <= search.GetParamCount(); ++i)
        if (!Criterion(search.GetParam(i), game->GetAttrib(i)))
            return false;
    return true;
}

// Hands the gathering to the first live participant in list order, which is the order of joining,
// and removes the old owner. Returns false with the entry unchanged when nobody else is live. The
// old owner must still be in the participant list when this is called.
bool KvMatchMaking::PassOwnership(uint32_t id, Entry& entry)
{
    const uint32_t old = entry.gathering->m_ownerValue;
    for (uint32_t candidate : entry.participants)
    {
        // IsLive also guarantees that the candidate has an entry in m_players, so the lookup below
        // finds a real connection instead of inserting a null one.
        if (candidate == old || !IsLive(candidate))
            continue;
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        Ostrel::EndPoint* endPoint = m_players[candidate];
        // The new owner's connection is acquired before the old one is released, so the entry owns
        // one reference at all times, even if both are the same object.
        endPoint->Acquire();
        if (entry.owner != nullptr)
            entry.owner->Release();
        entry.owner = endPoint;
        entry.gathering->m_ownerValue = candidate;
        entry.gathering->m_hostValue = candidate;
        // Erasing changes the list this loop walks, so the function must return without another
        // iteration. The pushes come after it, when the old owner is no longer listed.
        entry.participants.erase(std::find(entry.participants.begin(), entry.participants.end(), old));
        entry.urlsOf.erase(old);
        PushToParticipants(entry, 0, Ostrel::NotificationEvent::ParticipantChange * 1000, old, id, NameOf(old));
        PushToParticipants(entry, 0, Ostrel::NotificationEvent::OwnershipChanged * 1000, id, candidate);
        return true;
    }
    return false;
}

// An owner's departure either passes the game on or removes it from the store; any other
// participant is just taken off the list. An unknown gathering, or a player who is not in it, is
// ignored. The entry may be gone afterwards, so callers must not keep using a pointer to it.
void KvMatchMaking::Leave(uint32_t id, uint32_t player)
{
    Entry* entry = Find(id);
    if (entry == nullptr)
        return;
    if (entry->gathering->m_ownerValue == player)
    {
        if (!PassOwnership(id, *entry))
        {
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            // The entry's reference to the connection is given back before the erase, since the
            // pointer to it is lost with the entry.
            if (entry->owner != nullptr)
                entry->owner->Release();
            m_store->gatherings.erase(id);
        }
        return;
    }
    auto at = std::find(entry->participants.begin(), entry->participants.end(), player);
    if (at == entry->participants.end())
        return;
    entry->participants.erase(at);
    // The URLs go together with the participant, so that urlsOf does not keep addresses of players
    // who left.
    entry->urlsOf.erase(player);
    PushToParticipants(*entry, player, Ostrel::NotificationEvent::ParticipantChange * 1000, player, id,
                       NameOf(player));
}

// Can run more than once for a game, as each participant may report its end. Later reports replace
// the values, but the play time is added once per leaderboard and player. The game is marked as
// ended and the event pushed even when no statistics could be written.
void KvMatchMaking::StoreResults(uint32_t id, Entry& entry, uint32_t playTime, const Ostrel::EmbrinStatsList& rows,
                                 const Ostrel::EmbrinIdList* named)
{
    Ostrel::EmbrinGame* game = GameOf(entry);
    if (m_friendships != nullptr && game != nullptr)
    {
        const std::vector<uint32_t> leaderboards = WrittenLeaderboards(game->GetGameMode(), named);
        for (const Ostrel::EmbrinStats& row : rows)
        {
            // Only the game's participants' rows count.
            if (std::find(entry.participants.begin(), entry.participants.end(), row.principalId) ==
                entry.participants.end())
                continue;
            for (const uint32_t leaderboard : leaderboards)
            {
                // The insert fails when this leaderboard and player pair was already timed in this
                // game, which is what marks the time as counted.
                const bool counted = !entry.timed.insert({leaderboard, row.principalId}).second;
                Ostrel::EmbrinStats& stored = m_friendships->StatsOf(leaderboard, row.principalId);
                stored.values = Finite(row.values);
                stored.reportedValues = Finite(row.reportedValues);
                // A row without times starts from 0. With 30 stored and a play time of 12, the
                // first report stores 42 and a second report for the same game leaves it at 42.
                const float minutes = stored.times.empty() ? 0.0f : stored.times.front();
                stored.times.assign(1, counted ? minutes : minutes + float(playTime));
            }
        }
    }
    // Ended is final: JoinGame refuses the game, OpenParticipation no longer opens it and searches
    // pass it over.
    entry.ended = true;
    entry.open = false;
    PushToParticipants(entry, 0, Ostrel::NotificationEvent::ResultsProcessed * 1000, id, 0);
}

uint32_t KvMatchMaking::ServeGame(Ostrel::EndPoint* caller, uint32_t method, Ostrel::Message& request,
                                  Ostrel::Message& body)
{
    // Held for the whole call, so the store and the current caller stay consistent. Functions
    // called from here take the same lock again, which relies on it being re-entrant.
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    if (m_closed)
        return Ostrel::CallResult::Unknown;
    // Caller() and NoteCaller() depend on the current caller, so it is set before anything else
    // and cleared once the method is done. DispatchGame's many early returns all come back here,
    // so none of them can skip the clearing.
    SetCurrentCaller(caller);
    Prune();
    NoteCaller();
    const uint32_t result = DispatchGame(method, request, body);
    SetCurrentCaller(nullptr);
    // A method not served here normally reports UnknownMethod, but a request that already failed
    // to read is reported as Unknown instead.
    if (result == Ostrel::CallResult::UnknownMethod && request.HasError())
        return Ostrel::CallResult::Unknown;
    return result;
}

// Each method reads all its arguments before it changes the store, so a request that cannot be
// read leaves no half-made change. Answer comes before any Put, and the order of the Puts is the
// order in which the client reads the results. Returns 0 once answered, else the failure code.
uint32_t KvMatchMaking::DispatchGame(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    typedef Ostrel::EmbrinProtocol M;
    const uint32_t bad = Ostrel::CallResult::Unknown;
    uint32_t id = 0;
    uint32_t playTime = 0;
    switch (method)
    {
    case M::RegisterGame:
    {
        Ostrel::GatheringHolder holder;
        // The flag has to be read to reach the URLs behind it; its value does not affect the
        // registration.
        bool flag = false;
        Ostrel::StationURLList urls;
        if (!Ostrel::ReadGatheringHolder(request, holder) || holder.IsEmpty() || !Take(request, flag) ||
            !Take(request, urls))
            return bad;
        if (!holder->IsAKindOf(Ostrel::EmbrinGame::TypeName) || urls.size() > MaxURLsPerPlayer)
            return NotAllowed;
        // The id, owner and host are set by the server over whatever the client sent, so a game
        // always belongs to the player who registered it.
        const uint32_t newId = m_store->nextId++;
        holder->SetID(newId);
        holder->m_ownerValue = Caller();
        holder->m_hostValue = Caller();
        Entry& entry = m_store->gatherings[newId];
        entry.gathering = std::move(holder);
        entry.game = true;
        {
            Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
            // The entry keeps its own reference to the owner's connection, released when ownership
            // passes or the game is removed.
            entry.owner = GetCurrentCaller();
            if (entry.owner != nullptr)
                entry.owner->Acquire();
        }
        // The creator is the first participant, which the ownership hand-over and the checks for
        // ending a game build on.
        entry.participants.push_back(Caller());
        entry.urls = urls;
        entry.urlsOf[Caller()] = urls;
        Answer(body, method);
        Put(body, newId);
        return 0;
    }
    case M::JoinGame:
    {
        bool byInvitation = false;
        bool flag = false;
        if (!Take(request, id) || !Take(request, byInvitation) || !Take(request, flag))
            return bad;
        Entry* entry = Find(id);
        if (entry == nullptr || !entry->game || entry->ended)
            return NoSuchGame;
        const uint32_t player = Caller();
        const bool present =
            std::find(entry->participants.begin(), entry->participants.end(), player) != entry->participants.end();
        // A player already in the game may join again even when it is closed; it is not listed
        // twice and no event is pushed, but it gets the full answer.
        if (!present && !entry->open && !byInvitation)
            return NotAllowed;
        // Joined: the player's invitations to the game are answered.
        DeclineInvitation(id, player);
        if (!present)
        {
            entry->participants.push_back(player);
            PushToParticipants(*entry, player, Ostrel::NotificationEvent::ParticipantChange * 1000 + 2, player, id,
                               NameOf(player));
        }
        // The rows cover everybody including the caller, the URLs only the others: when 7 joins 5
        // and 6, the answer has three rows and the URLs of 5 and 6.
        Ostrel::URLTextList urls;
        Ostrel::EmbrinStatsList rows;
        for (uint32_t participant : entry->participants)
        {
            rows.push_back(Ostrel::EmbrinStats(participant, NameOf(participant), Ostrel::EmbrinStats::TakingPart));
            if (participant == player)
                continue;
            for (const Ostrel::StationURL& url : entry->urlsOf[participant])
                urls.push_back(Ostrel::String(url.CStr()));
        }
        Answer(body, method);
        Put(body, urls);
        Put(body, rows);
        return Ostrel::WriteGatheringHolder(body, entry->gathering) ? 0 : bad;
    }
    case M::EndRankedGame:
    case M::EndRankedGameWithValues:
    {
        Ostrel::EmbrinStatsList rows;
        Ostrel::EmbrinIdList values;
        // The list of leaderboards is read only for the method that carries one; the shorter
        // request ends after the rows.
        if (!Take(request, id) || !Take(request, playTime) || !Take(request, rows) ||
            (method == M::EndRankedGameWithValues && !Take(request, values)))
            return bad;
        Entry* entry = Find(id);
        if (entry == nullptr || !entry->game)
            return NoSuchGame;
        if (std::find(entry->participants.begin(), entry->participants.end(), Caller()) == entry->participants.end())
            return NotAllowed;
        // The rows are recorded as received, before StoreResults leaves out non-participants and
        // replaces values that are not finite.
        if (m_rowRecord != nullptr)
            m_rowRecord->Record(id, Caller(), method, playTime, rows);
        StoreResults(id, *entry, playTime, rows, method == M::EndRankedGameWithValues ? &values : nullptr);
        Answer(body, method);
        return 0;
    }
    case M::EndGame:
    case M::LeaveGame:
    {
        if (!Take(request, id) || !Take(request, playTime))
            return bad;
        Entry* entry = Find(id);
        if (entry == nullptr || !entry->game)
            return NoSuchGame;
        // EndGame needs a participant and keeps the entry, only marking it as ended. LeaveGame may
        // erase the entry, so it is not used after the branch, and leaving a game one is not in
        // still succeeds.
        if (method == M::EndGame)
        {
            if (std::find(entry->participants.begin(), entry->participants.end(), Caller()) ==
                entry->participants.end())
                return NotAllowed;
            entry->ended = true;
            entry->open = false;
        }
        else
            Leave(id, Caller());
        Answer(body, method);
        return 0;
    }
    case M::GetNextGameCreator:
    {
        if (!Take(request, id))
            return bad;
        Entry* entry = Find(id);
        Answer(body, method);
        // An unknown game is no failure here: the answer is then principal 0.
        Put(body, entry != nullptr && entry->game ? entry->gathering->m_ownerValue : 0u);
        return 0;
    }
    case M::CloseParticipation:
    case M::OpenParticipation:
    case M::ModifyGameAttribute:
    {
        uint32_t index = 0;
        uint32_t value = 0;
        if (!Take(request, id) ||
            (method == M::ModifyGameAttribute && (!Take(request, index) || !Take(request, value))))
            return bad;
        Entry* entry = Find(id);
        if (entry == nullptr || !entry->game)
            return NoSuchGame;
        // Only the current owner may open, close or modify a game; after a hand-over this is the
        // new owner.
        if (entry->gathering->m_ownerValue != Caller())
            return NotAllowed;
        if (method == M::ModifyGameAttribute)
        {
            Ostrel::EmbrinGame* game = GameOf(*entry);
            if (game == nullptr || index < 1 || index > game->GetAttribCount())
                return NotAllowed;
            // Attributes are numbered from 1 in the request, so index 1 maps to FirstAttributeId
            // itself and index 3 to FirstAttributeId + 2.
            game->SetAttribByID(Ostrel::EmbrinGame::FirstAttributeId + index - 1, value);
        }
        else
            entry->open = method == M::OpenParticipation && !entry->ended;
        Answer(body, method);
        return 0;
    }
    case M::BrowseGames:
    case M::QuickMatchSearch:
    {
        Ostrel::EmbrinGameSearch search;
        Ostrel::ResultRange range;
        if (method == M::BrowseGames)
        {
            if (!Take(request, search) || !Take(request, range))
                return bad;
        }
        else
        {
            // The ranked flag; the two numbers are the client's own and do not narrow the search.
            bool ranked = false;
            uint32_t first = 0;
            uint32_t second = 0;
            if (!Take(request, ranked) || !Take(request, first) || !Take(request, second) || !Take(request, range))
                return bad;
            search.m_rankedCriterion = ranked ? "1" : "0";
        }
        Ostrel::GatheringList found;
        Ostrel::GatheringURLsRecordList urls;
        uint32_t skipped = 0;
        // A requested size of 250 is cut to 100; a size of 0 gives an empty but successful answer.
        const uint32_t size = std::min(range.GetSize(), MaxResults);
        for (auto& [gathering, entry] : m_store->gatherings)
        {
            if (found.size() >= size)
                break;
            // The counter moves only for games that match, because a mismatch short-circuits the
            // test. With an offset of 2, the first two matches are skipped and the third is the
            // first one returned.
            if (!Matches(entry, search) || skipped++ < range.GetOffset())
                continue;
            found.push_back(Copy(entry.gathering));
            Ostrel::GatheringURLs record;
            record.m_gatheringId = gathering;
            // The URLs are those of the current owner, so they follow a change of ownership; an
            // owner without any still gets a record, with an empty list.
            record.m_urls = entry.urlsOf[entry.gathering->m_ownerValue];
            urls.push_back(record);
        }
        Answer(body, method);
        if (!Ostrel::WriteGatherings(body, found))
            return bad;
        Put(body, urls);
        return 0;
    }
    case M::GetInvitations:
    {
        // The caller's invitations to games still running, each game's host URLs once (a host
        // without URLs gives no record).
        Ostrel::DetailedInvitationList invitations;
        Ostrel::GatheringURLsRecordList urls;
        std::set<uint32_t> listed;
        const uint32_t player = Caller();
        for (const Invited& kept : m_store->invitations)
        {
            // Invitations to other players are passed over before the game is looked up at all.
            Entry* entry = kept.to == player ? LiveGame(kept.gathering) : nullptr;
            if (entry == nullptr)
                continue;
            Ostrel::DetailedInvitation invitation;
            invitation.m_gatheringId = kept.gathering;
            invitation.m_playerId = kept.from;
            invitation.m_message = kept.text;
            invitation.m_playerName = NameOf(kept.from);
            invitation.m_description = entry->gathering->GetDescription();
            invitations.push_back(invitation);
            const Ostrel::StationURLList& host = entry->urlsOf[entry->gathering->m_ownerValue];
            // The insert succeeds only the first time, so two invitations to one game give two
            // invitations but a single URL record.
            if (!host.empty() && listed.insert(kept.gathering).second)
            {
                Ostrel::GatheringURLs record;
                record.m_gatheringId = kept.gathering;
                record.m_urls = host;
                urls.push_back(record);
            }
        }
        Answer(body, method);
        Put(body, invitations);
        Put(body, urls);
        return 0;
    }
    case M::GetGatheringURLs:
    {
        if (!Take(request, id))
            return bad;
        Entry* entry = Find(id);
        Ostrel::GatheringURLs record;
        // The id is echoed even for an unknown game, which gets an empty URL list instead of a
        // failure.
        record.m_gatheringId = id;
        if (entry != nullptr && entry->game)
            record.m_urls = entry->urlsOf[entry->gathering->m_ownerValue];
        Answer(body, method);
        Put(body, record);
        return 0;
    }
    default:
        return Ostrel::CallResult::UnknownMethod;
    }
}
}  // namespace kitServer
