#include "KV_Friends.h"
#include "KV_AccountManagement.h"
#include "KV_Values.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/DetailedFriendInformation.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Records/RecordFields.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/CompetitionProtocol.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsProtocol.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace kitServer
{
namespace
{

std::pair<uint32_t, uint32_t> Pair(uint32_t a, uint32_t b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The most rows one statistics answer holds, whatever the range asks.
constexpr uint32_t MaxRows = 100;

// What a friendship event tells, in its second parameter.
enum Kind : uint32_t
{
    Denied = 0,
    Accepted = 1,
    Asked = 2,
    Deleted = 3
};
}  // namespace

KvFriendships::~KvFriendships()
{
    Clear();
    if (m_db != nullptr)
        sqlite3_close(m_db);
}

bool KvFriendships::Open(const std::string& folder, std::string* why)
{
    const std::string path = folder.empty() ? ":memory:" : folder + "/friends.sqlite";
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
        return *why = "the friendships database does not open", false;
    if (!folder.empty())
        chmod(path.c_str(), 0600);
    char* error = nullptr;
    if (sqlite3_exec(m_db,
                     "CREATE TABLE IF NOT EXISTS friendships (low INTEGER NOT NULL, high INTEGER NOT NULL, "
                     "asker INTEGER NOT NULL, state INTEGER NOT NULL, PRIMARY KEY (low, high))",
                     nullptr, nullptr, &error) != SQLITE_OK)
    {
        sqlite3_free(error);
        return *why = "the friendships table cannot be made", false;
    }
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT low, high, asker, state FROM friendships", -1, &rows, nullptr) != SQLITE_OK)
        return *why = "the friendships do not read", false;
    while (sqlite3_step(rows) == SQLITE_ROW)
        m_relations[{uint32_t(sqlite3_column_int64(rows, 0)), uint32_t(sqlite3_column_int64(rows, 1))}] = {
            uint32_t(sqlite3_column_int64(rows, 2)), sqlite3_column_int(rows, 3)};
    sqlite3_finalize(rows);
    return true;
}

void KvFriendships::Clear()
{
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    for (auto& [id, endPoint] : m_players)
        endPoint->Release();
    m_players.clear();
    m_pushes.clear();
    m_notifier.SetEndPoint(nullptr);
    // The server is going: a request served after this keeps no connection (the stream managers
    // delete theirs, and a reference kept here would be released after them).
    m_closed = true;
}

bool KvFriendships::Store(uint32_t a, uint32_t b, uint32_t asker, int state)
{
    const auto key = Pair(a, b);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO friendships (low, high, asker, state) VALUES (?, ?, ?, ?)", -1,
                           &statement, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(statement, 1, key.first);
    sqlite3_bind_int64(statement, 2, key.second);
    sqlite3_bind_int64(statement, 3, asker);
    sqlite3_bind_int(statement, 4, state);
    const bool stored = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    if (stored)
        m_relations[key] = {asker, state};
    return stored;
}

bool KvFriendships::Remove(uint32_t a, uint32_t b)
{
    const auto key = Pair(a, b);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM friendships WHERE low = ? AND high = ?", -1, &statement, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_int64(statement, 1, key.first);
    sqlite3_bind_int64(statement, 2, key.second);
    const bool removed = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    if (removed)
        m_relations.erase(key);
    return removed;
}

bool KvFriendships::Find(uint32_t a, uint32_t b, uint32_t& asker, int& state) const
{
    auto it = m_relations.find(Pair(a, b));
    if (it == m_relations.end())
        return false;
    asker = it->second.first;
    state = it->second.second;
    return true;
}

bool KvFriendships::Request(uint32_t from, uint32_t to)
{
    if (from == 0 || to == 0 || from == to || !nameOf || nameOf(to).IsEmpty())
        return false;
    uint32_t asker = 0;
    int state = 0;
    if (Find(from, to, asker, state))
        return state == Requested && asker == to && Accept(from, to);
    if (!Store(from, to, from, Requested))
        return false;
    Tell(to, from, Asked);
    return true;
}

bool KvFriendships::Accept(uint32_t by, uint32_t asker)
{
    uint32_t who = 0;
    int state = 0;
    if (!Find(by, asker, who, state) || state != Requested || who != asker || !Store(by, asker, asker, Friends))
        return false;
    Tell(asker, by, Accepted);
    return true;
}

bool KvFriendships::Deny(uint32_t by, uint32_t asker)
{
    uint32_t who = 0;
    int state = 0;
    if (!Find(by, asker, who, state) || state != Requested || who != asker || !Remove(by, asker))
        return false;
    Tell(asker, by, Denied);
    return true;
}

bool KvFriendships::Delete(uint32_t by, uint32_t other)
{
    uint32_t who = 0;
    int state = 0;
    if (!Find(by, other, who, state) || !Remove(by, other))
        return false;
    Tell(other, by, Deleted);
    return true;
}

std::vector<KvFriendships::Relation> KvFriendships::RelationsOf(uint32_t player) const
{
    std::vector<Relation> out;
    for (const auto& [key, value] : m_relations)
        if (key.first == player || key.second == player)
            out.push_back({key.first == player ? key.second : key.first, value.first, value.second});
    return out;
}

void KvFriendships::Tell(uint32_t player, uint32_t about, uint32_t kind)
{
    Ostrel::NotificationEvent event;
    event.m_source = about;
    event.m_type = Ostrel::NotificationEvent::Friendship * 1000;
    event.m_firstParameter = about;
    event.m_secondParameter = kind;
    Push(player, event);
}

void KvFriendships::Send(Ostrel::EndPoint* endPoint, const Ostrel::NotificationEvent& event)
{
    m_pushes.remove_if([](const Ostrel::ProtocolCallContext& call) { return call.IsFinished(); });
    m_pushes.emplace_back();
    m_notifier.SetEndPoint(endPoint);
    m_notifier.CallProcessNotificationEvent(&m_pushes.back(), event);
}

bool KvFriendships::IsOnline(uint32_t player) const
{
    auto it = m_players.find(player);
    return it != m_players.end() && (it->second->IsAccepted() || it->second->IsConnected());
}

void KvFriendships::Push(uint32_t player, const Ostrel::NotificationEvent& event)
{
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    if (IsOnline(player))
        Send(m_players[player], event);
    else
        m_queued[player].push_back(event);
}

void KvFriendships::NoteCaller(uint32_t player, Ostrel::EndPoint* caller)
{
    if (player == 0 || caller == nullptr)
        return;
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    if (m_closed)
        return;
    Ostrel::EndPoint*& known = m_players[player];
    if (known == caller)
        return;
    if (known != nullptr)
        known->Release();
    caller->Acquire();
    known = caller;
    // A new connection: what waited for the player, then its friends told it is online.
    std::vector<Ostrel::NotificationEvent> waiting;
    waiting.swap(m_queued[player]);
    for (const Ostrel::NotificationEvent& event : waiting)
        Send(caller, event);
    for (const Relation& relation : RelationsOf(player))
        if (relation.state == Friends && IsOnline(relation.other))
        {
            Ostrel::NotificationEvent online;
            online.m_source = player;
            online.m_type = Ostrel::NotificationEvent::FriendStatus * 1000;
            online.m_firstParameter = player;
            online.m_text = Ostrel::DetailedFriendInformation::OnlineStatus;
            Send(m_players[relation.other], online);
        }
}

Ostrel::EmbrinStats& KvFriendships::StatsOf(uint32_t leaderboard, uint32_t player)
{
    auto it = m_stats.find({leaderboard, player});
    if (it == m_stats.end())
    {
        Ostrel::EmbrinStats stats(player, nameOf ? nameOf(player) : Ostrel::String(""), 0);
        it = m_stats.emplace(std::make_pair(leaderboard, player), stats).first;
    }
    return it->second;
}

std::vector<uint32_t> KvFriendships::KnownPlayers() const
{
    std::vector<uint32_t> players;
    for (const auto& [id, endPoint] : m_players)
        players.push_back(id);
    for (const auto& [key, value] : m_relations)
    {
        players.push_back(key.first);
        players.push_back(key.second);
    }
    std::sort(players.begin(), players.end());
    players.erase(std::unique(players.begin(), players.end()), players.end());
    return players;
}

KvFriends::KvFriends(uint8_t protocolId, KvFriendships& friendships) : m_friendships(friendships)
{
    SetProtocolId(protocolId);
}

void KvFriends::DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    respond = true;
    {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        m_friendships.NoteCaller(Caller(), GetCurrentCaller());
    }
    bool served = false;
    switch (GetProtocolId())
    {
    case Ostrel::FriendsProtocol::ProtocolId: served = Dispatch20(method & 0xFFFF, request, body); break;
    case Ostrel::CompetitionProtocol::ProtocolId: served = Dispatch26(method & 0xFFFF, request, body); break;
    default: served = Dispatch60(method & 0xFFFF, request, body); break;
    }
    if (!served)
        SetOperationResult(
            Ostrel::Result(request.HasError() ? Ostrel::CallResult::Unknown : Ostrel::CallResult::UnknownMethod));
}

bool KvFriends::Dispatch20(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    typedef Ostrel::FriendsProtocol M;
    uint32_t player = 0;
    uint32_t details = 0;
    Ostrel::String name;
    Ostrel::String text;
    bool done = false;
    switch (method)
    {
    case M::AddFriend:
        if (!Take(request, player) || !Take(request, details) || !Take(request, text))
            return false;
        done = m_friendships.Request(Caller(), player);
        break;
    case M::AddFriendByName:
        if (!Take(request, name) || !Take(request, details) || !Take(request, text))
            return false;
        done = m_friendships.principalOf && m_friendships.Request(Caller(), m_friendships.principalOf(name));
        break;
    case M::AcceptFriendship:
        if (!Take(request, player))
            return false;
        done = m_friendships.Accept(Caller(), player);
        break;
    case M::DenyFriendship:
        if (!Take(request, player))
            return false;
        done = m_friendships.Deny(Caller(), player);
        break;
    case M::DeleteFriend:
        if (!Take(request, player))
            return false;
        done = m_friendships.Delete(Caller(), player);
        break;
    case M::GetRelationshipIds:
    case M::GetRelationships:
    {
        uint8_t relationship = 0;
        bool reversed = false;
        if (!Take(request, relationship) || !Take(request, reversed))
            return false;
        // 1: friends; 3: requests made to the caller.
        Ostrel::FriendIdList ids;
        Ostrel::FriendDataList friends;
        for (const KvFriendships::Relation& relation : m_friendships.RelationsOf(Caller()))
        {
            const bool wanted = relationship == 1 ? relation.state == KvFriendships::Friends
                                                  : relation.state == KvFriendships::Requested &&
                                                        relation.asker == relation.other;
            if (!wanted)
                continue;
            ids.push_back(relation.other);
            Ostrel::FriendData data;
            data.pid = relation.other;
            data.name = m_friendships.nameOf(relation.other);
            data.relationship = relationship;
            friends.push_back(data);
        }
        Answer(body, method);
        if (method == M::GetRelationshipIds)
            Put(body, ids);
        else
            Put(body, friends);
        return true;
    }
    default:
        return false;
    }
    Answer(body, method);
    Put(body, done);
    return true;
}

bool KvFriends::Dispatch26(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    uint32_t value = 0;
    switch (method)
    {
    case 1:
    case 3:
        if (!Take(request, value))
            return false;
        Answer(body, method);
        Put(body, false);
        if (method == 3)
            Put(body, Ostrel::CompetitionValueList());
        return true;
    case 2:
        if (!Take(request, value) || !Take(request, value))
            return false;
        Answer(body, method);
        Put(body, false);
        return true;
    case 4:
        Answer(body, method);
        Put(body, Ostrel::CompetitionTextList());
        return true;
    default:
        return false;
    }
}

bool KvFriends::Dispatch60(uint32_t method, Ostrel::Message& request, Ostrel::Message& body)
{
    typedef Ostrel::EmbrinProtocol M;
    uint32_t leaderboard = 0;
    Ostrel::ResultRange range;
    Ostrel::EmbrinStatsList rows;
    const auto add = [&](uint32_t player) {
        if (rows.size() < MaxRows)
            rows.push_back(m_friendships.StatsOf(leaderboard, player));
    };
    const auto paged = [&](const std::vector<uint32_t>& players) {
        const uint32_t size = std::min(range.m_size, MaxRows);
        for (size_t i = range.m_offset; i < players.size() && rows.size() < size; ++i)
            add(players[i]);
    };
    switch (method)
    {
    case M::GetFriendsStats:
        if (!Take(request, leaderboard))
            return false;
        add(Caller());
        for (const KvFriendships::Relation& relation : m_friendships.RelationsOf(Caller()))
            if (relation.state == KvFriendships::Friends)
                add(relation.other);
        break;
    case M::GetOwnStats:
        if (!Take(request, leaderboard) || !Take(request, range))
            return false;
        paged({Caller()});
        break;
    case M::GetParticipantsStats:
    {
        uint32_t gathering = 0;
        if (!Take(request, leaderboard) || !Take(request, gathering))
            return false;
        if (participantsOf)
            for (uint32_t player : participantsOf(gathering))
                add(player);
        break;
    }
    case M::GetPlayersStats:
    {
        Ostrel::EmbrinIdList players;
        if (!Take(request, leaderboard) || !Take(request, players) || !Take(request, range))
            return false;
        std::vector<uint32_t> known;
        for (uint32_t player : players)
            if (!m_friendships.nameOf(player).IsEmpty())
                known.push_back(player);
        paged(known);
        break;
    }
    case M::GetLeaderboardStats:
        if (!Take(request, leaderboard) || !Take(request, range))
            return false;
        paged(m_friendships.KnownPlayers());
        break;
    case M::GetFriendsDetails:
    {
        Ostrel::DetailedFriendList friends;
        for (const KvFriendships::Relation& relation : m_friendships.RelationsOf(Caller()))
        {
            Ostrel::DetailedFriendInformation information;
            information.pid = relation.other;
            information.name = m_friendships.nameOf(relation.other);
            const bool friendsNow = relation.state == KvFriendships::Friends;
            information.isFriend = friendsNow;
            information.wantsFriendship = !friendsNow && relation.asker == relation.other;
            information.isPending = !friendsNow && relation.asker == Caller();
            information.status = friendsNow && m_friendships.IsOnline(relation.other)
                                     ? Ostrel::DetailedFriendInformation::OnlineStatus
                                     : "";
            friends.push_back(information);
        }
        Answer(body, method);
        Put(body, friends);
        return true;
    }
    case M::GetPlayerStatus:
    {
        uint32_t player = 0;
        if (!Take(request, player))
            return false;
        Ostrel::PlayerStatus status;
        uint32_t asker = 0;
        int state = 0;
        if (m_friendships.Find(Caller(), player, asker, state))
        {
            status.m_isFriend = state == KvFriendships::Friends;
            status.m_friendshipRequested = state == KvFriendships::Requested && asker == player;
            status.m_friendshipPending = state == KvFriendships::Requested && asker == Caller();
        }
        status.m_statusText = m_friendships.IsOnline(player) ? Ostrel::DetailedFriendInformation::OnlineStatus : "";
        if (gameStatusOf)
            gameStatusOf(Caller(), player, status);
        Answer(body, method);
        Put(body, status);
        return true;
    }
    case M::GetSecretQuestion:
    case M::AnswerSecretQuestion:
    {
        Ostrel::String name;
        Ostrel::String email;
        Ostrel::String answer;
        if (!Take(request, name) || !Take(request, email) ||
            (method == M::AnswerSecretQuestion && !Take(request, answer)))
            return false;
        std::string question;
        const bool done = method == M::GetSecretQuestion
                              ? m_friendships.askQuestion && m_friendships.askQuestion(name.CStr(), email.CStr(), question)
                              : m_friendships.answerQuestion &&
                                    m_friendships.answerQuestion(Caller(), GetCurrentCaller(), name.CStr(),
                                                                 email.CStr(), answer.CStr());
        if (!done)
            return SetOperationResult(Ostrel::Result(KvAccountManagement::NotAllowed)), true;
        Answer(body, method);
        if (method == M::GetSecretQuestion)
            Put(body, Ostrel::String(question.c_str()));
        return true;
    }
    default:
    {
        const uint32_t result = games ? games(GetCurrentCaller(), method, request, body) : uint32_t(Ostrel::CallResult::UnknownMethod);
        if (result == Ostrel::CallResult::UnknownMethod || result == Ostrel::CallResult::Unknown)
            return false;
        if (result != 0)
            SetOperationResult(Ostrel::Result(result));
        return true;
    }
    }
    Answer(body, method);
    Put(body, rows);
    return true;
}
}  // namespace kitServer
