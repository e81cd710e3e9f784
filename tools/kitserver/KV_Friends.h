#pragma once
// The test server's friends (protocol 20), competitions (protocol 26: every list empty, every
// answer false) and the game protocol's statistics, friends' details and player status
// (protocol 60, methods 6 to 11 and 17, and 13 and 14 for the password recovery). Friendships are kept in a database ("friends.sqlite" in
// the data folder, in memory without one): a request, an acceptance, a denial or a deletion is
// stored and pushed to the other player (category 1; the first parameter the player who acted,
// the second 2 request, 1 acceptance, 0 denial, 3 deletion) when that player is connected, else
// when the player next calls. A player's first call pushes "Online" (category 5) to its friends.
// Statistics are kept per leaderboard and player (a known player without any has an empty row).

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/EmbrinStats.h"
#include "kit/Records/PlayerStatus.h"
#include "kit/Services/NotificationEventManager.h"

struct sqlite3;

namespace Ostrel
{
class EndPoint;
}

namespace kitServer
{
class KvFriendships
{
public:
    enum State : int
    {
        Requested = 0,
        Friends = 1
    };
    // The principal of a name (0: none) and the name of a principal.
    std::function<uint32_t(const Ostrel::String&)> principalOf;
    std::function<Ostrel::String(uint32_t)> nameOf;
    // Password recovery (the account service's): the question of the account of a name and
    // e-mail, and the answer checked for the caller on its session (false: refused).
    std::function<bool(const std::string& name, const std::string& email, std::string& question)> askQuestion;
    std::function<bool(uint32_t caller, const void* session, const std::string& name, const std::string& email,
                       const std::string& answer)>
        answerQuestion;

    KvFriendships() = default;
    ~KvFriendships();
    KvFriendships(const KvFriendships&) = delete;
    KvFriendships& operator=(const KvFriendships&) = delete;

    // The database in the folder (in memory for an empty one); false with a reason.
    bool Open(const std::string& folder, std::string* why);
    // Lets go of every player's connection (before the stream goes); none is kept after it.
    void Clear();

    // The relation from a to b: -1 none, else who asked and the state.
    bool Find(uint32_t a, uint32_t b, uint32_t& asker, int& state) const;
    // False for oneself, an unknown player or a relation already there (a request from the other
    // side is accepted instead).
    bool Request(uint32_t from, uint32_t to);
    bool Accept(uint32_t by, uint32_t asker);
    bool Deny(uint32_t by, uint32_t asker);
    bool Delete(uint32_t by, uint32_t other);
    // The players related to one, with the relation.
    struct Relation
    {
        uint32_t other;
        uint32_t asker;
        int state;
    };
    std::vector<Relation> RelationsOf(uint32_t player) const;

    // The caller's connection noted; its queued events delivered; a first call tells its friends
    // it is online.
    void NoteCaller(uint32_t player, Ostrel::EndPoint* caller);
    bool IsOnline(uint32_t player) const;
    void Push(uint32_t player, const Ostrel::NotificationEvent& event);
    Ostrel::NotificationProtocolClient* GetNotifier() { return &m_notifier; }

    Ostrel::EmbrinStats& StatsOf(uint32_t leaderboard, uint32_t player);
    std::vector<uint32_t> KnownPlayers() const;

private:
    bool Store(uint32_t a, uint32_t b, uint32_t asker, int state);
    bool Remove(uint32_t a, uint32_t b);
    void Send(Ostrel::EndPoint* endPoint, const Ostrel::NotificationEvent& event);
    void Tell(uint32_t player, uint32_t about, uint32_t kind);

    sqlite3* m_db = nullptr;
    // Keyed by the lower id first.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, int>> m_relations;
    std::map<uint32_t, Ostrel::EndPoint*> m_players;
    std::map<uint32_t, std::vector<Ostrel::NotificationEvent>> m_queued;
    std::map<std::pair<uint32_t, uint32_t>, Ostrel::EmbrinStats> m_stats;
    Ostrel::NotificationProtocolClient m_notifier;
    std::list<Ostrel::ProtocolCallContext> m_pushes;
    // Set by Clear: no connection is noted after it.
    bool m_closed = false;
};

// One server object per protocol (20, 26, 60), all over the same friendships.
class KvFriends : public Ostrel::ServerProtocol
{
public:
    KvFriends(uint8_t protocolId, KvFriendships& friendships);
    // The game methods of protocol 60 (registered games and their searches) go here when set: 0
    // once answered, else the failure to answer with.
    std::function<uint32_t(Ostrel::EndPoint* caller, uint32_t method, Ostrel::Message& request, Ostrel::Message& body)>
        games;
    // The participants of a gathering, for its participants' statistics.
    std::function<std::vector<uint32_t>(uint32_t gathering)> participantsOf;
    // The game part of a player's status as the caller sees it (the game, joinable, invited).
    std::function<void(uint32_t caller, uint32_t player, Ostrel::PlayerStatus& status)> gameStatusOf;
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override;

private:
    bool Dispatch20(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    bool Dispatch26(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    bool Dispatch60(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    uint32_t Caller() const { return GetCallerPrincipalId(); }

    KvFriendships& m_friendships;
};
}  // namespace kitServer
