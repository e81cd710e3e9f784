#pragma once
// The test server's matchmaking: protocols 21 and 50 over a gathering store in memory. A
// gathering lives while its owner's connection does: gatherings of a connection that is no longer
// connected leave the store before the next request is served. Description searches take the
// pattern as a plain substring (the regular-expression form too), patterns bounded in length.
// Players hear on protocol 14 of the invitations sent to them and of their gatherings' changes:
// a participant joining or leaving, a new owner.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Protocol.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Records/Gathering.h"
#include "kit/Transport/StationURL.h"

namespace Ostrel
{
class EndPoint;
}

namespace kitServer
{
class KvMatchMaking : public Ostrel::ServerProtocol
{
public:
    // Longer description patterns are refused (the search answers nothing).
    static constexpr uint32_t MaxPattern = 256;
    // At most this many gatherings a search answers, whatever the range asks.
    static constexpr uint32_t MaxResults = 100;

    explicit KvMatchMaking(uint8_t protocolId);
    ~KvMatchMaking() override;
    // Lets go of every gathering and its owner's connection (before the stream goes).
    void Clear();
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override;
    // The client that pushes events to the players (registered with the same broker).
    Ostrel::NotificationProtocolClient* GetNotifier() { return &m_notifier; }
    // The store shared by the two protocols (protocol 50 looks into protocol 21's).
    void ShareStoreOf(KvMatchMaking* other) { m_store = other->m_store; }

private:
    struct Entry
    {
        Ostrel::GatheringHolder gathering;
        Ostrel::EndPoint* owner = nullptr;
        std::vector<uint32_t> participants;
        Ostrel::StationURLList urls;
    };
    struct Store
    {
        std::map<uint32_t, Entry> gatherings;
        uint32_t nextId = 1;
    };

    void Prune();
    // Notes the caller's connection under its id; the invitations go to the ids' connections.
    void NoteCaller();
    void Push(uint32_t player, const Ostrel::NotificationEvent& event);
    // An event of the gathering to each of its participants but one (the player who caused it).
    void PushToParticipants(const Entry& entry, uint32_t except, uint32_t type, uint32_t first, uint32_t second);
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
};
}  // namespace kitServer
