#pragma once
// The test server's matchmaking: protocols 21 and 50 over a gathering store in memory. A
// gathering lives while its owner's connection does: gatherings of a connection that is no longer
// connected leave the store before the next request is served. Description searches take the
// pattern as a plain substring (the regular-expression form too), patterns bounded in length.
// Players hear on protocol 14 of the invitations sent to them and of their gatherings' changes:
// a participant joining or leaving, a new owner.
//
// The game protocol's games (protocol 60, served through ServeGame) are gatherings of the same
// store with their participants' URLs and the game's attributes: registered closed, opened and
// closed by their owner, found by browse and quick-match searches among the open games only,
// joined (the others' URLs, the participants' statistics rows and the game), left and ended. The
// ranked ends update the stored statistics of the game's participants (the leaderboards an end
// with values names, else the one of the game's mode: modes 1 to 4 write 11, 21, 31 and 41; a
// player's play time is added once a game to each, whichever end brings it first) and tell every
// participant the results were processed (901); joining and leaving are told to the others with
// the player's name (900), a new owner to all (4). A game whose owner's connection drops passes
// to the first other participant still connected, or ends.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Protocol.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Records/Gathering.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class EndPoint;
}

namespace kitServer
{
class KvFriendships;
class KvRowRecord;

class KvMatchMaking : public Ostrel::ServerProtocol
{
public:
    // Longer description patterns are refused (the search answers nothing).
    static constexpr uint32_t MaxPattern = 256;
    // At most this many gatherings a search answers, whatever the range asks.
    static constexpr uint32_t MaxResults = 100;
    // At most this many game invitations are kept (the oldest dropped first).
    static constexpr size_t MaxInvitations = 4096;

    explicit KvMatchMaking(uint8_t protocolId);
    ~KvMatchMaking() override;
    // Lets go of every gathering and its owner's connection (before the stream goes); requests
    // after it are refused.
    void Clear();
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override;
    // The client that pushes events to the players (registered with the same broker).
    Ostrel::NotificationProtocolClient* GetNotifier() { return &m_notifier; }
    // The store shared by the two protocols (protocol 50 looks into protocol 21's).
    void ShareStoreOf(KvMatchMaking* other) { m_store = other->m_store; }

    // The players' names and statistics the games use.
    void SetFriendships(KvFriendships* friendships) { m_friendships = friendships; }
    // Where the rows of the ranked ends are recorded as they arrived (none: not recorded).
    void SetRowRecord(KvRowRecord* record) { m_rowRecord = record; }
    // One game method for the caller on its end point: 0 once answered in the body, else the
    // failure to answer with (0x80010002 for a method that is not a game's).
    uint32_t ServeGame(Ostrel::EndPoint* caller, uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    // The participants of a gathering, none for an unknown one.
    std::vector<uint32_t> ParticipantsOf(uint32_t id);

    // Game invitations, kept until the invited player declines or joins the game (or the game
    // ends): one per game, inviter and invited player.
    void AddInvitation(uint32_t gathering, uint32_t from, uint32_t to, const Ostrel::String& text);
    // The invited player's invitations to the game gone; whether there was one.
    bool DeclineInvitation(uint32_t gathering, uint32_t to);
    // What the caller may do about the player's game: the game the player takes part in (0: none),
    // whether it is open to joins, whether the player invited the caller into it.
    void GameStatusOf(uint32_t caller, uint32_t player, Ostrel::PlayerStatus& status);
    size_t GetInvitationCount() const { return m_store->invitations.size(); }
    // Longest list of URLs a participant may register with a game.
    static constexpr uint32_t MaxURLsPerPlayer = 8;

private:
    struct Entry
    {
        Ostrel::GatheringHolder gathering;
        Ostrel::EndPoint* owner = nullptr;
        std::vector<uint32_t> participants;
        Ostrel::StationURLList urls;
        // Games only: registered through the game protocol, open to joins and searches, ended.
        bool game = false;
        bool open = false;
        bool ended = false;
        std::map<uint32_t, Ostrel::StationURLList> urlsOf;
        // The leaderboards and participants whose play time a ranked end of this game has
        // counted: every participant's end brings every row, and a player's time counts once a
        // game in each leaderboard.
        std::set<std::pair<uint32_t, uint32_t>> timed;
    };
    struct Invited
    {
        uint32_t gathering = 0;
        uint32_t from = 0;
        uint32_t to = 0;
        Ostrel::String text{""};
    };
    struct Store
    {
        std::map<uint32_t, Entry> gatherings;
        uint32_t nextId = 1;
        std::vector<Invited> invitations;
    };
    // A game still taking players in (registered, not ended); null for anything else.
    Entry* LiveGame(uint32_t id);

    void Prune();
    // Notes the caller's connection under its id; the invitations go to the ids' connections.
    void NoteCaller();
    void Push(uint32_t player, const Ostrel::NotificationEvent& event);
    // An event of the gathering to each of its participants but one (the player who caused it).
    void PushToParticipants(const Entry& entry, uint32_t except, uint32_t type, uint32_t first, uint32_t second,
                            const Ostrel::String& text = Ostrel::String(""));
    uint32_t DispatchGame(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    // The game's EmbrinGame, null for another kind.
    static Ostrel::EmbrinGame* GameOf(Entry& entry);
    bool Matches(Entry& entry, const Ostrel::EmbrinGameSearch& search);
    bool IsLive(uint32_t player);
    Ostrel::String NameOf(uint32_t player);
    // The player leaves the game: the others hear of it; an owner's game passes on or ends.
    void Leave(uint32_t id, uint32_t player);
    // The first other participant still connected owns the game (told to all); false for none.
    bool PassOwnership(uint32_t id, Entry& entry);
    // The ranked ends: the rows of the game's participants stored, everyone told.
    // The rows under each leaderboard the end writes (`named`: the ones an end with values names).
    void StoreResults(uint32_t id, Entry& entry, uint32_t playTime, const Ostrel::EmbrinStatsList& rows,
                      const Ostrel::EmbrinIdList* named);
    bool Dispatch21(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    bool Dispatch50(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    Entry* Find(uint32_t id);
    uint32_t Caller();
    bool Search(Ostrel::Message& request, Ostrel::Message& body);

    Store m_ownStore;
    Ostrel::NotificationProtocolClient m_notifier;
    std::map<uint32_t, Ostrel::EndPoint*> m_players;
    // Ids of the callers with neither a principal nor a connection id, by end point (held while
    // the end point is known as a player).
    static constexpr uint32_t AnonymousIds = 0x40000000;
    std::map<Ostrel::EndPoint*, uint32_t> m_anonymous;
    uint32_t m_nextAnonymous = AnonymousIds;
    std::list<Ostrel::ProtocolCallContext> m_pushes;
    Store* m_store = &m_ownStore;
    KvFriendships* m_friendships = nullptr;
    KvRowRecord* m_rowRecord = nullptr;
    // Set by Clear: requests are refused from then on.
    bool m_closed = false;
};
}  // namespace kitServer
